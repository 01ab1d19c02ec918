// The reader against independent tools: files written by pydicom are read into the elements
// that dcmdump (dcmtk) and pydicom show.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <unistd.h>

#include "imaging/dicom/DicomReader.h"
#include "imaging/tests/DicomTestSupport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"

namespace orbenta::dicom_tools_test {
namespace {

using namespace dicomtest;

const std::string kScripts = std::string(OB_TEST_DATA_DIR) + "/dicom";

// One test parameter. The file is named relative to folder_, and bigEndian is passed on to
// CanonicalDump; it is true for the two big endian files.
struct ToolFixture {
    const char* file;
    bool bigEndian;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ToolFixture. Without it a failing test would show the struct as raw bytes.
void PrintTo(const ToolFixture& fixture, std::ostream* os)
{
    *os << fixture.file;
}

// The files are written once per suite and shared through static members. The helpers turn our
// reader's elements into a list of lines, which ExpectSame compares with the list from an
// independent tool.
class DicomTools : public ::testing::TestWithParam<ToolFixture> {
public:
    // Runs before the first test of a suite, and again for the suites of the derived classes. The
    // order matters, because dcmconv converts files that make_fixtures.py has to write first.
    // Failures are stored here and reported by SetUp.
    static void SetUpTestSuite()
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        folder_ = std::filesystem::temp_directory_path() / Format("ob_dicom_fixtures_%d", static_cast<int>(getpid()));
        int code = -1;
        const std::string output = RunCommand(Format("%s %s %s 2>&1", ShellQuote(OB_PYTHON3),
                                                     ShellQuote(kScripts + "/make_fixtures.py"),
                                                     ShellQuote(folder_.string())),
                                              &code);
        generated_ = code == 0;
        generatorOutput_ = output;
        // Without the pydicom files dcmconv would have no input, and its errors would bury the
        // generator's own message.
        if (!generated_) return;
        // A second independent writer: dcmtk re-encodes the implicit file as explicit big endian
        // with every sequence and item of undefined length.
        const std::string converted = RunCommand(
            Format("%s +tb -e %s %s 2>&1", ShellQuote(OB_DCMCONV), ShellQuote((folder_ / "implicit_le.dcm").string()),
                   ShellQuote((folder_ / "dcmtk_big_undefined.dcm").string())),
            &code);
        generated_ = code == 0;
        generatorOutput_ += converted;
        // Implicit-VR twins written by dcmtk (defined lengths throughout): every sequence must be
        // found through the dictionary.
        for (const char* source : {"explicit_le", "native_ob8"}) {
            // For "explicit_le" this reads explicit_le.dcm and writes
            // dcmtk_implicit_explicit_le.dcm, the name used in the parameter list.
            const std::string twin = RunCommand(
                Format("%s +ti %s %s 2>&1", ShellQuote(OB_DCMCONV),
                       ShellQuote((folder_ / (std::string(source) + ".dcm")).string()),
                       ShellQuote((folder_ / ("dcmtk_implicit_" + std::string(source) + ".dcm")).string())),
                &code);
            // code holds the latest exit status, so the earlier result has to be combined with it
            // or a later success would hide a failure.
            generated_ = generated_ && code == 0;
            generatorOutput_ += twin;
        }
    }
    static void TearDownTestSuite()
    {
        // With an error_code remove_all reports a failure instead of throwing, so a folder that
        // cannot be removed does not disturb the test results.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to open
        // a file that was not written.
        ASSERT_TRUE(generated_) << "pydicom or dcmconv could not write the fixtures (run scripts/install-deps.sh):\n"
                                << generatorOutput_;
    }
    // GetParam() works only inside TEST_P tests; the TEST_F tests below build their paths from
    // folder_ directly.
    std::string Path() const { return (folder_ / GetParam().file).string(); }
    std::vector<std::string> Ours() const
    {
        auto stream = std::make_unique<TMemoryStream>();
        stream->LoadFromFile(Path());
        TDicomReader reader(stream.release(), 1, true);
        return CanonicalDump(*reader.DataElements, GetParam().bigEndian);
    }
    // Compares by position and prints both lists side by side, with "!!" before rows that differ.
    // An extra element in the middle shifts the rows after it, so the first marked row is the one
    // to look at.
    static void ExpectSame(const std::vector<std::string>& ours, const std::vector<std::string>& oracle)
    {
        std::string report;
        const size_t lines = std::max(ours.size(), oracle.size());
        bool same = ours.size() == oracle.size();
        for (size_t i = 0; i < lines; ++i) {
            const std::string a = i < ours.size() ? ours[i] : "<none>";
            const std::string b = i < oracle.size() ? oracle[i] : "<none>";
            const bool match = i < ours.size() && i < oracle.size() && SameLine(a, b);
            same = same && match;
            report += (match ? "   " : "!! ") + a + "   |   " + b + "\n";
        }
        EXPECT_TRUE(same) << "ours | oracle\n" << report;
    }

    // The derived suites use these same variables. TearDownTestSuite deletes the folder, which is
    // why each suite has to generate it afresh.
    static inline std::filesystem::path folder_;
    static inline bool generated_ = false;
    static inline std::string generatorOutput_;
};

// A final newline adds no empty entry, but an empty line in the middle is kept: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t end = text.find('\n', begin);
        // Without a further newline end is npos; the count is then huge and substr clips it to the
        // rest of the text.
        lines.push_back(text.substr(begin, end - begin));
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return lines;
}

TEST_P(DicomTools, SameElementsAsPydicom)
{
    int code = -1;
    // No 2>&1 here, unlike in the generator commands: this output is compared line by line, and a
    // warning mixed into it would count as an element.
    const std::string output = RunCommand(
        Format("%s %s %s", ShellQuote(OB_PYTHON3), ShellQuote(kScripts + "/pydicom_dump.py"), ShellQuote(Path())),
        &code);
    ASSERT_EQ(code, 0) << output;
    ExpectSame(Ours(), Lines(output));
}

TEST_P(DicomTools, SameElementsAsDcmdump)
{
    ASSERT_STRNE(OB_DCMDUMP, "") << "dcmdump not found; run scripts/install-deps.sh";
    int code = -1;
    // -Un keeps UIDs as numbers instead of names and +L prints long values in full, so that values
    // can be compared with ours.
    const std::string output = RunCommand(Format("%s -q -Un +L %s", ShellQuote(OB_DCMDUMP), ShellQuote(Path())), &code);
    ASSERT_EQ(code, 0) << output;
    ExpectSame(Ours(), CanonicalFromDcmdump(output));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DicomTools,
                         ::testing::Values(ToolFixture{"implicit_le.dcm", false}, ToolFixture{"explicit_le.dcm", false},
                                         ToolFixture{"explicit_be.dcm", true},
                                         ToolFixture{"dcmtk_big_undefined.dcm", true}, ToolFixture{"encaps_bot.dcm", false},
                                         ToolFixture{"encaps_nobot.dcm", false},
                                         ToolFixture{"encaps_nobot_frames.dcm", false},
                                         ToolFixture{"native_ob8.dcm", false},
                                         ToolFixture{"dcmtk_implicit_explicit_le.dcm", false},
                                         ToolFixture{"dcmtk_implicit_native_ob8.dcm", false}),
                         [](const ::testing::TestParamInfo<ToolFixture>& info) {
                             std::string name = info.param.file;
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so the text is cut at the dot: "encaps_bot.dcm" becomes
                             // "encaps_bot".
                             return name.substr(0, name.find('.'));
                         });

// Tests on single fixture files (the suite writes them again for itself).
class DicomToolsFiles : public DicomTools {
protected:
    static std::unique_ptr<TDicomReader> Read(const char* file)
    {
        auto stream = std::make_unique<TMemoryStream>();
        stream->LoadFromFile((folder_ / file).string());
        return std::make_unique<TDicomReader>(stream.release(), 0, true);
    }
};

// 8-bit native pixel data whose last pixel is 0: every byte is part of the value.
TEST_F(DicomToolsFiles, OBPixelDataKeepsItsLastZeroByte)
{
    auto reader = Read("native_ob8.dcm");
    TDicomVR_OB* pixels = reader->DataElements->GetOB(0x7FE00010);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(pixels->Length, 1024u);
    // Filled with 'x' so that the zero checked at the end must have come from ReadBytes.
    std::string bytes(1024, 'x');
    ASSERT_EQ(pixels->ReadBytes(bytes.data(), 0, 1024), 1024);
    EXPECT_EQ(bytes.back(), '\0');
    // Pixel 1022 is 13287 % 256 = 231. The same formula would give 244 for index 1023, so the
    // final 0 is an exception to the pattern.
    EXPECT_EQ(static_cast<uint8_t>(bytes[1022]), (1022 * 13 + 1) % 256);
}

// In dcmtk's implicit-VR twin the defined-length sequences unknown to the old, partial
// dictionary are walked: their items and nested sequences are reachable.
TEST_F(DicomToolsFiles, ImplicitTwinSequencesAreReachable)
{
    auto reader = Read("dcmtk_implicit_explicit_le.dcm");
    const TDicomDataElements& list = *reader->DataElements;
    // Guards the premise: in an explicit VR file the sequences would be marked as such, and the
    // dictionary would not be put to the test.
    ASSERT_EQ(list.GetUI(DicomTag::TransferSyntaxUID), kImplicitLE);
    TDicomVR_SQ* referenced = list.GetSQ(0x00081199);
    ASSERT_NE(referenced, nullptr);
    ASSERT_EQ(referenced->GetItemCount(), 1);
    TDicomDataElement* scheme = referenced->GetItem(0)->FindElement(0x00080102);
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(scheme->VR, DicomVr::SH);
    EXPECT_EQ(dynamic_cast<TDicomStringVR&>(*scheme->GetValue(0)).Value, "DCM");
    TDicomVR_SQ* otherIds = list.GetSQ(0x00101002);
    ASSERT_NE(otherIds, nullptr);
    EXPECT_EQ(otherIds->GetItem(0)->GetCS(0x00100022), "TEXT");
    TDicomVR_SQ* shared = list.GetSQ(DicomTag::SharedFunctionalGroupsSequence);
    ASSERT_NE(shared, nullptr);
    TDicomVR_SQ* measures = shared->GetItem(0)->GetSQ(DicomTag::PixelMeasuresSequence);
    ASSERT_NE(measures, nullptr);
    double row = 0, column = 0;
    ASSERT_TRUE(measures->GetItem(0)->GetPixelSpacing(row, column));
    EXPECT_EQ(row, 0.05);
    EXPECT_EQ(column, 0.05);
}

// The frames pydicom encapsulated, as make_fixtures.py builds them.
std::string Frame(int seed, int size)
{
    std::string bytes;
    // Frame(1, 40) starts 31, 38, 45 and wraps at index 32, where 255 % 251 gives 4. Different
    // seeds make swapped frames visible.
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((seed * 31 + i * 7) % 251);
    return bytes;
}

// A suite of its own, so that the frame test runs for the encapsulated files alone and not for the
// whole list of DicomTools.
class DicomToolsFrames : public DicomTools {};

TEST_P(DicomToolsFrames, FramesComeBackWhole)
{
    struct Expected {
        const char* file;
        std::vector<std::string> frames;
        int fragmentsPerFrame;
    };
    const Expected all[] = {
        {"encaps_bot.dcm", {Frame(1, 40), Frame(2, 64), Frame(3, 18)}, 2},
        {"encaps_nobot.dcm", {Frame(4, 90)}, 3},
        {"encaps_nobot_frames.dcm", {Frame(5, 20), Frame(6, 30), Frame(7, 12)}, 1},
    };
    const Expected* expected = nullptr;
    for (const Expected& e : all)
        if (std::string(e.file) == GetParam().file) expected = &e;
    // A fixture added to the suite without an entry in the table above stops here.
    ASSERT_NE(expected, nullptr);

    auto stream = std::make_unique<TMemoryStream>();
    stream->LoadFromFile(Path());
    TDicomReader reader(stream.release(), 0, true);
    const int32_t frames = reader.DataElements->GetIS(0x00280008);
    ASSERT_EQ(frames, static_cast<int32_t>(expected->frames.size()));
    TDicomVR_OB* pixels = reader.DataElements->GetOB(0x7FE00010);
    ASSERT_NE(pixels, nullptr);
    // TEncapsulatedPixelData is given no position, so the stream has to stand at the start of the
    // pixel value before it is built.
    reader.GetStream()->Seek(pixels->StartPosition, TSeekOrigin::soBeginning);
    TEncapsulatedPixelData data(reader.GetStreamReader(), frames);
    // Going from the last frame to the first shows that a frame can be found without reading the
    // ones before it.
    for (int32_t frame = frames - 1; frame >= 0; --frame) {
        SCOPED_TRACE(frame);
        auto fragments = data.GetFrameFragments(frame);
        std::string bytes;
        int count = 0;
        while (!fragments->EndOfFrame) {
            std::string chunk(fragments->FragmentLength, '\0');
            // The fragment's bytes have to be read before NextFragment moves on to the next one or
            // sets EndOfFrame.
            reader.GetStream()->ReadBuffer(chunk.data(), static_cast<int64_t>(chunk.size()));
            bytes += chunk;
            ++count;
            fragments->NextFragment();
        }
        EXPECT_EQ(bytes, expected->frames[static_cast<size_t>(frame)]);
        // The joined bytes would be equal for other splits too, so the count is checked as well:
        // the 90 bytes of encaps_nobot.dcm must arrive in 3 fragments.
        EXPECT_EQ(count, expected->fragmentsPerFrame);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DicomToolsFrames,
                         ::testing::Values(ToolFixture{"encaps_bot.dcm", false}, ToolFixture{"encaps_nobot.dcm", false},
                                         ToolFixture{"encaps_nobot_frames.dcm", false}),
                         [](const ::testing::TestParamInfo<ToolFixture>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace orbenta::dicom_tools_test
