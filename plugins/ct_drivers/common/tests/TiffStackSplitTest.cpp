// Multi-frame CT files split into one classic CT file per frame: native and RLE-encapsulated
// sources, the functional groups merged per frame, judged by dcmdump, dcmdrle and pydicom.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "imaging/dicom/DicomReader.h"
#include "imaging/dicom/DicomWriter.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "plugins/ct_drivers/common/tests/TiffStackFiles.h"
#include "plugins/ct_drivers/common/tiffstack/PalodexNciSplitDicomFile.h"
#include "plugins/ct_drivers/common/tiffstack/PdxTiffToDcm.h"

namespace orbenta::tiffstack_split_test {
namespace {

using namespace tiffstack_files;
using ::testing::HasSubstr;

// Splits multi-frame CT files into single-frame ones and checks header, pixels and identifiers of
// the results. Most sources come from converting a small TIFF stack, in some tests re-encoded by a
// DCMTK tool first; one is written element by element, to control which values compete in the
// merge. The source is opened through this helper, handed to SplitFile or WriteFrame, and the
// written files are then judged by outside tools and by reading them back. A source must be
// completely written before it is opened, and its reader must live until the split is done.
std::unique_ptr<TDicomReader> Read(const std::string& file)
{
    return std::make_unique<TDicomReader>(new TFileStream(file, fmOpenRead), 1, true, file);
}

// A converted stack of three 256 x 256 pages.
std::string ConvertedVolume(const TTempFolder& folder)
{
    const std::string tiff = folder.File("vol.tif"), dcm = folder.File("vol.dcm");
    TNciVolume volume;
    // At 256 x 256 with 16 bits a frame holds 131072 bytes, and the default voxel of 0.2 puts the
    // first corner at -25.6.
    volume.Columns = volume.Rows = 256;
    volume.Depth = 3;
    WriteStack(tiff, {256, 256, 3, 16, false, NciDescription(volume)});
    TPdxTiffToDcmOrbenta converter;
    converter.Convert(tiff, dcm);
    return dcm;
}

// Hands the files to the check script in one call, in the given order. A non-zero exit code is
// recorded here as a failure of the running test, so callers may ignore the returned text.
std::string Frames(const std::vector<std::string>& files)
{
    std::string command = std::string(OB_SYSTEM_PYTHON3) + " " + Quote(OB_CHECK_CT_FRAMES) + " 16 0";
    for (const std::string& file : files) command += " " + Quote(file);
    int code = -1;
    const std::string output = RunTool(command, &code);
    EXPECT_EQ(code, 0) << output;
    return output;
}

TEST(TiffStackSplit, OneClassicCtFilePerFrame)
{
    const TTempFolder folder("ob_tiffstack_split");
    const std::string source = ConvertedVolume(folder);
    const std::string target = folder.File("out");
    // The target folder is made beforehand, so the test does not depend on SplitFile creating it.
    std::filesystem::create_directories(target);
    {
        const auto reader = Read(source);
        TPalodexNciSplitDicomFile::SplitFile(*reader, target, "CT_");
    }
    std::vector<std::string> files;
    // Collects the instance UIDs; a set drops duplicates, so a size of three at the end proves
    // that no two frames share one.
    std::set<std::string> uids;
    for (int i = 1; i <= 3; ++i) {
        // File numbers start at one and have three digits; the fixed "00" suits the single-digit
        // numbers of this loop.
        const std::string file = target + "/CT_00" + std::to_string(i) + ".dcm";
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        files.push_back(file);
        const std::string dump = RunTool("dcmdump -q " + Quote(file));
        // The class is stated in the file meta group and again in the data set, and both must have
        // changed from Enhanced CT to classic CT.
        EXPECT_THAT(dump, HasSubstr("(0002,0002) UI =CTImageStorage"));
        EXPECT_THAT(dump, HasSubstr("(0008,0016) UI =CTImageStorage"));
        EXPECT_THAT(dump, HasSubstr("(0002,0010) UI =LittleEndianExplicit"));
        EXPECT_THAT(dump, HasSubstr("(0020,0013) IS [" + std::to_string(i) + "]"));
        EXPECT_THAT(dump, HasSubstr("(0028,0008) IS [1]"));
        // 256 * 256 * 2 = 131072 bytes: one frame, not the 393216 of the whole source.
        EXPECT_THAT(dump, HasSubstr("# 131072, 1 PixelData"));
        EXPECT_THAT(dump, HasSubstr("(0018,0050) DS [0.2]"));
        EXPECT_THAT(dump, HasSubstr("(0028,0030) DS [0.2\\0.2]"));
        // Three slices of 0.2 are centred on zero: the first lies at 3 * 0.2 / 2 = 0.3, the next
        // at 0.1 and -0.1. A frame given its neighbour's position would fail here.
        EXPECT_THAT(dump, HasSubstr(std::string("(0020,0032) DS [-25.6\\-25.6\\") + (i == 1 ? "0.3]" : i == 2 ? "0.1]" : "-0.1]")));
        EXPECT_THAT(dump, ::testing::Not(HasSubstr("PerFrameFunctionalGroupsSequence")));
        EXPECT_THAT(dump, ::testing::Not(HasSubstr("E: ")));
        const auto reader = Read(file);
        const std::string uid = reader->DataElements->GetUI(0x00080018);
        // The meta group repeats the instance UID of the data set, so a new UID has to be written
        // in both places.
        EXPECT_EQ(reader->DataElements->GetUI(0x00020003), uid);
        uids.insert(uid);
        int code = -1;
        const std::string gdcm = RunTool("gdcminfo " + Quote(file), &code);
        EXPECT_EQ(code, 0) << gdcm;
    }
    EXPECT_EQ(uids.size(), 3u);
    EXPECT_THAT(Frames(files), HasSubstr("CT_003.dcm 1 256 256"));
    std::cout << "dciodvfy:\n" << RunTool("dciodvfy " + Quote(files[0])) << std::endl;
}

// A hand-made source: top-level Pixel Spacing with a value, an empty Slice Thickness, a shared
// plane position that the per-frame ones replace, and a short instance UID.
TEST(TiffStackSplit, MergesGroupsAndMeasuresTheMetaGroup)
{
    const TTempFolder folder("ob_tiffstack_merge");
    const std::string source = folder.File("src.dcm");
    {
        TDicomWriter writer(source, nullptr);
        // The instance UID has just five characters. The frame gets a longer one, so its meta
        // group grows and a group length copied from this source would be wrong.
        writer.WriteFileMetaInformation("1.2.840.10008.5.1.4.1.1.2.1", "1.2.3", DicomTransferSyntaxUid::ExplicitVrLittleEndian,
                                        "OB_101", "1.2.3.4");
        TDicomDataElements data;
        data.AddUI(0x00080016, "1.2.840.10008.5.1.4.1.1.2.1");
        data.AddUI(0x00080018, "1.2.3");
        // Present but empty: the merge has to fill it with the 0.3 of the shared group and not
        // take it for a value.
        data.AddEmpty(0x00180050, DicomVr::DS);
        data.AddIS(0x00280008, 3);
        data.AddUS(0x00280010, 2);
        data.AddUS(0x00280011, 2);
        // This value competes with the 0.2 of the shared group below, and the top-level one is
        // expected to win.
        data.AddDS(0x00280030, {0.5, 0.5});
        // Keeps a plain pointer to the item before ownership moves into the sequence, so the item
        // can still be filled afterwards; it stays valid as long as data does.
        TDicomDataElements& shared = *[&] {
            auto item = std::make_unique<TDicomDataElements>();
            TDicomDataElements* raw = item.get();
            data.AddSQ(0x52009229)->AddItem(std::move(item));
            return raw;
        }();
        auto measures = std::make_unique<TDicomDataElements>();
        measures->AddDS(0x00180050, {0.3});
        measures->AddDS(0x00280030, {0.2, 0.2});
        shared.AddSQ(0x00289110)->AddItem(std::move(measures));
        auto sharedPosition = std::make_unique<TDicomDataElements>();
        // No frame has this position, so a 9 in the output would mean that the shared group had
        // overridden the per-frame one.
        sharedPosition->AddDS(0x00200032, {9, 9, 9});
        shared.AddSQ(0x00209113)->AddItem(std::move(sharedPosition));
        TDicomVR_SQ* perFrame = data.AddSQ(0x52009230);
        for (int i = 0; i < 3; ++i) {
            auto item = std::make_unique<TDicomDataElements>();
            auto position = std::make_unique<TDicomDataElements>();
            // The z value equals the frame's index, so the output tells which item was merged.
            position->AddDS(0x00200032, {0, 0, static_cast<double>(i)});
            item->AddSQ(0x00209113)->AddItem(std::move(position));
            perFrame->AddItem(std::move(item));
        }
        writer.WriteDataElements(data);
        // Three frames of 2 x 2 samples of 2 bytes are 24 bytes, 8 per frame. The letters differ
        // between frames, so the bytes show where a copy began.
        const std::string pixels = "aabbccddeeffgghhiijjkkll";
        // Pixel data has the highest tag used here and must follow the other elements, as a data
        // set is kept in ascending tag order.
        writer.WriteElementHeader(DicomTag::PixelData, DicomVr::OW, static_cast<uint32_t>(pixels.size()));
        writer.WriteBytes(pixels.data(), static_cast<int64_t>(pixels.size()));
        // The bytes have to reach the disk before the same path is opened for reading below.
        writer.Flush();
    }
    const auto reader = Read(source);
    const std::string out = folder.File("frame.dcm");
    // Frame indexes count from zero, so 2 is the last of the three.
    TPalodexNciSplitDicomFile::WriteFrame(*reader, 2, out, 3);
    const std::string dump = RunTool("dcmdump -q " + Quote(out));
    EXPECT_THAT(dump, HasSubstr("(0028,0030) DS [0.5\\0.5]"));
    EXPECT_THAT(dump, HasSubstr("(0018,0050) DS [0.3]"));
    EXPECT_THAT(dump, HasSubstr("(0020,0032) DS [0\\0\\2]"));
    EXPECT_THAT(dump, HasSubstr("#   8, 1 PixelData"));
    const auto split = Read(out);
    const TDicomDataElements& elements = *split->DataElements;
    EXPECT_EQ(elements.GetOW(DicomTag::PixelData)->Length, 8u);
    std::string bytes(8, '\0');
    elements.GetOW(DicomTag::PixelData)->ReadBytes(bytes.data(), 0, 8);
    // Frame 2 starts at byte 2 * 8 = 16, and the eight bytes from there are these.
    EXPECT_EQ(bytes, "iijjkkll");
    // The group length reaches exactly to the data set's first element.
    const TDicomDataElement* groupLength = elements.FindElement(DicomTag::FileMetaGroupLength);
    const TDicomDataElement* first = elements.FindElement(0x00080016);
    // The group length counts the bytes after its own element. That element takes 12 bytes in
    // explicit VR: 4 for the tag, 2 for the VR, 2 for the length and 4 for the value.
    EXPECT_EQ(static_cast<const TDicomVR_UL*>(groupLength->GetValue(0))->Value,
              first->HeaderPosition - (groupLength->HeaderPosition + 12));
    // A UID copied from the source would have five characters, so this length shows that a new one
    // was made.
    EXPECT_GT(elements.GetUI(0x00080018).size(), 40u);

    try {
        // With items 0 to 2, index 3 is the first one past the end, and it must be refused with an
        // exception.
        TPalodexNciSplitDicomFile::WriteFrame(*reader, 3, folder.File("none.dcm"), 4);
        ADD_FAILURE() << "a fourth frame was written";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Sequence item 3 out of range");
    }
}

// Sources in implicit VR or big endian (re-encoded by dcmconv) give explicit little-endian
// frames with the same pixels.
TEST(TiffStackSplit, OtherEncodingsBecomeExplicitLittleEndian)
{
    const TTempFolder folder("ob_tiffstack_encodings");
    const std::string native = ConvertedVolume(folder);
    for (const char* option : {"+ti", "+tb"}) {
        // Adds the option to failure messages, as both passes run the same checks.
        SCOPED_TRACE(option);
        // The option is part of the file and folder names, so the second pass cannot pick up
        // results of the first.
        const std::string source = folder.File(std::string("source") + option + ".dcm");
        int code = -1;
        const std::string converted = RunTool(std::string("dcmconv ") + option + " " + Quote(native) + " " + Quote(source), &code);
        ASSERT_EQ(code, 0) << converted;
        const std::string out = folder.File(std::string("out") + option);
        std::filesystem::create_directories(out);
        {
            const auto reader = Read(source);
            TPalodexNciSplitDicomFile::SplitFile(*reader, out, "f_");
        }
        std::vector<std::string> files;
        for (int i = 1; i <= 3; ++i) files.push_back(out + "/f_00" + std::to_string(i) + ".dcm");
        // Index 1 is the second file, hence instance number 2 below.
        const std::string dump = RunTool("dcmdump -q " + Quote(files[1]));
        EXPECT_THAT(dump, HasSubstr("(0002,0010) UI =LittleEndianExplicit"));
        EXPECT_THAT(dump, HasSubstr("(0020,0013) IS [2]"));
        EXPECT_THAT(dump, ::testing::Not(HasSubstr("E: ")));
        // Compares sample values, so big-endian bytes copied unswapped would fail: page 2 starts
        // with 262, 0x0106, which would then read as 0x0601, or 1537.
        Frames(files);
    }
}

// Compressed frames are to be passed on as they are: the files keep the RLE syntax, and decoding
// them afterwards shows that each got usable fragments.
TEST(TiffStackSplit, RleFramesKeepTheirFragmentsAndSyntax)
{
    const TTempFolder folder("ob_tiffstack_rle");
    const std::string native = ConvertedVolume(folder);
    const std::string rle = folder.File("rle.dcm");
    int code = -1;
    const std::string compressed = RunTool("dcmcrle " + Quote(native) + " " + Quote(rle), &code);
    ASSERT_EQ(code, 0) << compressed;
    {
        const auto reader = Read(rle);
        // The output goes next to the source; the underscore in the prefix keeps the new names
        // apart from rle.dcm.
        TPalodexNciSplitDicomFile::SplitFile(*reader, folder.Path().string(), "rle_");
    }
    std::vector<std::string> files;
    for (int i = 1; i <= 3; ++i) {
        const std::string file = folder.File("rle_00" + std::to_string(i) + ".dcm");
        files.push_back(file);
        const std::string dump = RunTool("dcmdump -q " + Quote(file));
        EXPECT_THAT(dump, HasSubstr("(0002,0010) UI =RLELossless"));
        // Encapsulated pixel data begins with an item for the offset table, which has to be there
        // even when it holds nothing.
        EXPECT_THAT(dump, HasSubstr("(fffe,e000) pi (no value available)"));  // empty offset table
        EXPECT_THAT(dump, ::testing::Not(HasSubstr("E: ")));
        // The decoder has to accept the file by itself, so a missing or cut fragment would show in
        // its exit code.
        const std::string decoded = RunTool("dcmdrle " + Quote(file) + " " + Quote(file + ".raw.dcm"), &code);
        EXPECT_EQ(code, 0) << decoded;
    }
    // The list holds the split files that are still compressed, not the decoded copies, so the
    // script has to decode the RLE data on its own.
    Frames(files);
}

}  // namespace
}  // namespace orbenta::tiffstack_split_test
