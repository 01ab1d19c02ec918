// The DICOM image loader against independent tools: native files written by pydicom decode as
// dcmtk's dcm2pnm renders them, and their compressed twins made by dcmtk (dcmcrle, dcmcjpeg) and
// GDCM (gdcmconv) decode to the same pixels, or within a stated tolerance when lossy; the tools'
// own decompression (dcmdrle, dcmdjpeg, gdcmconv --raw) of each twin agrees with ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/values/HvxMemoryIntf.h"
#include "imaging/core/ImageData.h"
#include "imaging/dicom/DicomImageLoader.h"
#include "imaging/tests/CodecTestSupport.h"
#include "imaging/tests/DicomTestSupport.h"
#include "imaging/tests/ImageDataTestSupport.h"
#include "platform/rtl/Format.h"

namespace orbenta {
namespace {

using testing::ReadPnm;
using testing::RunTool;
using testing::TPnm;

const std::string kScripts = std::string(OB_TEST_DATA_DIR) + "/dicom";

// How a file is made from another one: the tool's arguments around input and output.
struct TMake {
    std::string Output;
    std::string Input;
    std::vector<std::string> Before;  // tool and options before the input
    std::vector<std::string> After;   // options after the output
};

// Twins and their tools' decompressions. Every name is a file in the fixture folder.
std::vector<TMake> Makes()
{
    std::vector<TMake> makes = {
        {"mono12_be.dcm", "mono12.dcm", {"dcmconv", "+tb"}, {}},
        {"mono12_implicit.dcm", "mono12.dcm", {"dcmconv", "+ti"}, {}},
    };
    for (const char* name : {"mono8", "mono1_8", "mono12", "mono1_12", "signed16", "rgb", "rgb_planar", "multiframe"}) {
        const std::string n = name;
        makes.push_back({n + ".rle.dcm", n + ".dcm", {"dcmcrle"}, {}});
        makes.push_back({n + ".rle.tool.dcm", n + ".rle.dcm", {"dcmdrle"}, {}});
        // JPEG lossless (process 14, first-order prediction) by dcmtk and by GDCM, JPEG 2000
        // lossless by GDCM.
        makes.push_back({n + ".jll.dcm", n + ".dcm", {"dcmcjpeg", "+e1"}, {}});
        makes.push_back({n + ".jll.tool.dcm", n + ".jll.dcm", {"dcmdjpeg"}, {}});
        makes.push_back({n + ".gjpeg.dcm", n + ".dcm", {"gdcmconv", "--jpeg"}, {}});
        makes.push_back({n + ".gjpeg.tool.dcm", n + ".gjpeg.dcm", {"gdcmconv", "--raw"}, {}});
        makes.push_back({n + ".j2k.dcm", n + ".dcm", {"gdcmconv", "--j2k"}, {}});
        makes.push_back({n + ".j2k.tool.dcm", n + ".j2k.dcm", {"gdcmconv", "--raw"}, {}});
    }
    // Lossy: baseline for 8 bits, extended (12-bit) for 12 bits, irreversible JPEG 2000.
    for (const char* name : {"mono8", "rgb", "mono1_8"}) {
        const std::string n = name;
        makes.push_back({n + ".jb.dcm", n + ".dcm", {"dcmcjpeg", "+eb", "+q", "95"}, {}});
        makes.push_back({n + ".jb.tool.dcm", n + ".jb.dcm", {"dcmdjpeg"}, {}});
    }
    for (const char* name : {"mono12", "mono1_12"}) {
        const std::string n = name;
        makes.push_back({n + ".je.dcm", n + ".dcm", {"dcmcjpeg", "+ee", "+q", "95"}, {}});
        makes.push_back({n + ".je.tool.dcm", n + ".je.dcm", {"dcmdjpeg"}, {}});
    }
    // GDCM's quality is a PSNR in dB over the codestream's range (16 bits for 12-bit samples).
    for (const auto& [name, quality] : {std::pair{"mono8", "40"}, std::pair{"mono12", "70"}, std::pair{"rgb", "40"}}) {
        const std::string n = name;
        makes.push_back({n + ".j2ky.dcm", n + ".dcm", {"gdcmconv", "--j2k", "--lossy", "-q", quality}, {}});
        makes.push_back({n + ".j2ky.tool.dcm", n + ".j2ky.dcm", {"gdcmconv", "--raw"}, {}});
    }
    return makes;
}

// The fixtures, made once per build and kept in the build tree: every test runs in a process of
// its own, and making them takes seconds. The folder's name carries a hash of the script and the
// table of tool calls, so a change to either makes them anew.
std::string FixtureFolder(std::string& report)
{
    namespace fs = std::filesystem;
    const std::string script = kScripts + "/make_image_fixtures.py";
    std::string key;
    for (uint8_t b : testing::ReadBytes(script)) key += static_cast<char>(b);
    for (const TMake& make : Makes()) {
        key += make.Output + '|' + make.Input;
        for (const auto& a : make.Before) key += '|' + a;
        for (const auto& a : make.After) key += '|' + a;
    }
    const fs::path cache = OB_IMAGING_TEST_CACHE;
    const fs::path folder = cache / Format("dicom-images-%x", std::hash<std::string>{}(key));
    if (fs::exists(folder / "done")) return folder.string();

    fs::create_directories(cache);
    std::string temporary = (cache / "making-XXXXXX").string();
    if (::mkdtemp(temporary.data()) == nullptr) {
        report = "cannot create a folder in " + cache.string();
        return {};
    }
    auto in = [&](const std::string& name) { return (fs::path(temporary) / name).string(); };
    if (RunTool({OB_PYTHON3, script, temporary}) != 0) report += "make_image_fixtures.py failed (python3-pydicom?)\n";
    for (const TMake& make : Makes()) {
        std::vector<std::string> args = make.Before;
        args.push_back(in(make.Input));
        args.push_back(in(make.Output));
        args.insert(args.end(), make.After.begin(), make.After.end());
        if (RunTool(args) != 0) report += "failed: " + args.front() + " " + make.Output + "\n";
    }
    std::error_code ignored;
    if (!report.empty()) {
        fs::remove_all(temporary, ignored);
        return {};
    }
    testing::WriteBytes(in("done"), "", 0);
    // Another test process may have made them meanwhile: then its folder stays.
    fs::rename(temporary, folder, ignored);
    fs::remove_all(temporary, ignored);
    return folder.string();
}

class DicomLoaderTools : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        InstallDicomImageLoader();
        if (folder_.empty()) folder_ = FixtureFolder(report_);
    }

protected:
    void SetUp() override { ASSERT_TRUE(report_.empty()) << report_ << "run scripts/install-deps.sh"; }
    static std::string File(const std::string& name) { return (std::filesystem::path(folder_) / name).string(); }

    // The first frame as our loader gives it.
    static std::unique_ptr<TImageData> Load(const std::string& name)
    {
        const std::vector<uint8_t> bytes = testing::ReadBytes(File(name));
        auto image = TImageData::Create(false);
        image->LoadFromMemory(bytes.data(), static_cast<int64_t>(bytes.size()));
        return image;
    }

    static inline std::string folder_;
    static inline std::string report_;
};

// Samples of our buffer in a PNM's order: top row first, red, green, blue.
std::vector<int> TopDownRgb(IHvxMemoryIpp* buffer)
{
    const TPoint size = buffer->GetDimensions();
    const int channels = IppNumChannels(buffer->GetPixelFormat());
    std::vector<int> out;
    for (int y = size.Y - 1; y >= 0; --y)
        for (int x = 0; x < size.X; ++x)
            for (int c = channels - 1; c >= 0; --c) out.push_back(testing::SampleAt(buffer, x, y, c));
    return out;
}

struct TNative {
    const char* File;
    int32_t Format;
    int32_t BitsStored;
    int32_t BitsAllocated;
    // dcmtk renders MONOCHROME1 samples of the upper half one higher than max - v (its inverse
    // presentation rounds); the exact rule is tested against the MONOCHROME2 twin below.
    int Tolerance = 0;
};

void PrintTo(const TNative& c, std::ostream* os) { *os << c.File; }

class DicomLoaderNative : public DicomLoaderTools, public ::testing::WithParamInterface<TNative> {};

// dcm2pnm without windowing writes the stored range as it is (MONOCHROME1 inverted, signed
// samples from the most negative up), with as many bits as are stored.
TEST_P(DicomLoaderNative, DecodesAsDcm2pnmRendersIt)
{
    const TNative& c = GetParam();
    const std::string pnm = File(std::string(c.File) + ".pnm");
    ASSERT_EQ(RunTool({"dcm2pnm", "+opn", std::to_string(c.BitsStored), File(c.File), pnm}), 0);
    const TPnm expected = ReadPnm(pnm);

    auto image = Load(c.File);
    IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->GetPixelFormat(), c.Format);
    EXPECT_EQ(buffer->GetDimensions().X, expected.Width);
    EXPECT_EQ(buffer->GetDimensions().Y, expected.Height);
    EXPECT_EQ(image->GetCore().GetOrgPrecision(), c.BitsStored);
    EXPECT_EQ(image->GetCore().GetPrecision(), c.BitsAllocated);
    const std::vector<int> ours = TopDownRgb(buffer.get());
    ASSERT_EQ(ours.size(), expected.Samples.size());
    for (size_t i = 0; i < ours.size(); ++i) ASSERT_NEAR(ours[i], expected.Samples[i], c.Tolerance) << "sample " << i;

    // Read from the file, the rows go straight into the image: the same pixels.
    auto fromFile = TImageData::Create(false);
    LoadDicomFromFile(*fromFile, File(c.File), false, false);
    EXPECT_EQ(TopDownRgb(fromFile->GetIppBuffer().get()), ours);
    EXPECT_EQ(fromFile->GetCore().GetOrgPrecision(), c.BitsStored);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DicomLoaderNative,
    ::testing::Values(TNative{"mono8.dcm", IppFormat8uC1, 8, 8}, TNative{"mono1_8.dcm", IppFormat8uC1, 8, 8, 1},
                      TNative{"mono12.dcm", IppFormat16uC1, 12, 16}, TNative{"mono1_12.dcm", IppFormat16uC1, 12, 16, 1},
                      TNative{"signed16.dcm", IppFormat16uC1, 16, 16}, TNative{"rgb.dcm", IppFormat8uC3, 8, 8},
                      TNative{"rgb_planar.dcm", IppFormat8uC3, 8, 8}, TNative{"multiframe.dcm", IppFormat16uC1, 16, 16},
                      TNative{"mono12_be.dcm", IppFormat16uC1, 12, 16},
                      TNative{"mono12_implicit.dcm", IppFormat16uC1, 12, 16}),
    [](const ::testing::TestParamInfo<TNative>& info) {
        std::string name = info.param.File;
        return name.substr(0, name.find('.'));
    });

struct TTwin {
    const char* Twin;
    const char* Native;
    const char* ToolDecoded;  // the twin as the tool decompresses it; nullptr: not comparable
    double Tolerance;         // mean absolute difference to the native samples (0: exact)
};

void PrintTo(const TTwin& c, std::ostream* os) { *os << c.Twin; }

#define LOSSLESS_TWIN(name, kind) TTwin{name "." kind ".dcm", name ".dcm", name "." kind ".tool.dcm", 0}
#define LOSSLESS_TWINS(kind)                                                                                 \
    LOSSLESS_TWIN("mono8", kind), LOSSLESS_TWIN("mono1_8", kind), LOSSLESS_TWIN("mono12", kind),             \
        LOSSLESS_TWIN("mono1_12", kind), LOSSLESS_TWIN("signed16", kind), LOSSLESS_TWIN("rgb", kind),        \
        LOSSLESS_TWIN("rgb_planar", kind), LOSSLESS_TWIN("multiframe", kind)

class DicomLoaderTwins : public DicomLoaderTools, public ::testing::WithParamInterface<TTwin> {};

TEST_P(DicomLoaderTwins, DecodeToTheNativePixels)
{
    const TTwin& c = GetParam();
    const auto native = Load(c.Native);
    const auto twin = Load(c.Twin);
    const std::vector<int> expected = testing::Samples(native->GetIppBuffer().get());
    const std::vector<int> ours = testing::Samples(twin->GetIppBuffer().get());
    ASSERT_EQ(ours.size(), expected.size());
    if (c.Tolerance == 0) {
        EXPECT_EQ(ours, expected);
    } else {
        EXPECT_LE(testing::MeanAbsDiff(ours, expected), c.Tolerance) << "mean " << testing::MeanAbsDiff(ours, expected);
    }
    EXPECT_EQ(twin->GetCore().GetOrgPrecision(), native->GetCore().GetOrgPrecision());
    EXPECT_EQ(twin->GetIppBuffer()->GetPixelFormat(), native->GetIppBuffer()->GetPixelFormat());
    // The tool's own decompression of the twin gives exactly our pixels.
    if (c.ToolDecoded) {
        EXPECT_EQ(testing::Samples(Load(c.ToolDecoded)->GetIppBuffer().get()), ours);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DicomLoaderTwins,
    ::testing::Values(TTwin{"mono8.rle.dcm", "mono8.dcm", "mono8.rle.tool.dcm", 0},
                      TTwin{"mono1_8.rle.dcm", "mono1_8.dcm", "mono1_8.rle.tool.dcm", 0},
                      TTwin{"mono12.rle.dcm", "mono12.dcm", "mono12.rle.tool.dcm", 0},
                      TTwin{"mono1_12.rle.dcm", "mono1_12.dcm", "mono1_12.rle.tool.dcm", 0},
                      TTwin{"signed16.rle.dcm", "signed16.dcm", "signed16.rle.tool.dcm", 0},
                      TTwin{"rgb.rle.dcm", "rgb.dcm", "rgb.rle.tool.dcm", 0},
                      TTwin{"rgb_planar.rle.dcm", "rgb_planar.dcm", "rgb_planar.rle.tool.dcm", 0},
                      TTwin{"multiframe.rle.dcm", "multiframe.dcm", "multiframe.rle.tool.dcm", 0},
                      LOSSLESS_TWINS("jll"), LOSSLESS_TWINS("gjpeg"), LOSSLESS_TWIN("mono8", "j2k"),
                      LOSSLESS_TWIN("mono1_8", "j2k"), LOSSLESS_TWIN("mono12", "j2k"),
                      // GDCM's decompression states the codestream's 16 bits as Bits Stored, which
                      // changes what MONOCHROME1 inverts: not comparable.
                      TTwin{"mono1_12.j2k.dcm", "mono1_12.dcm", nullptr, 0}, LOSSLESS_TWIN("signed16", "j2k"),
                      LOSSLESS_TWIN("rgb", "j2k"), LOSSLESS_TWIN("rgb_planar", "j2k"),
                      LOSSLESS_TWIN("multiframe", "j2k"),
                      // Lossy twins: a mean sample error of 1-2% of the range at most (the
                      // texture is random noise, the hardest case for these coders); the tools' own
                      // decoding must still match ours exactly.
                      TTwin{"mono8.jb.dcm", "mono8.dcm", "mono8.jb.tool.dcm", 2.5},
                      TTwin{"mono1_8.jb.dcm", "mono1_8.dcm", "mono1_8.jb.tool.dcm", 2.5},
                      TTwin{"rgb.jb.dcm", "rgb.dcm", "rgb.jb.tool.dcm", 5},  // chroma at half resolution
                      TTwin{"mono12.je.dcm", "mono12.dcm", "mono12.je.tool.dcm", 40},
                      TTwin{"mono1_12.je.dcm", "mono1_12.dcm", "mono1_12.je.tool.dcm", 40},
                      TTwin{"mono8.j2ky.dcm", "mono8.dcm", "mono8.j2ky.tool.dcm", 2.5},
                      TTwin{"mono12.j2ky.dcm", "mono12.dcm", "mono12.j2ky.tool.dcm", 40},
                      TTwin{"rgb.j2ky.dcm", "rgb.dcm", "rgb.j2ky.tool.dcm", 2.5}),
    [](const ::testing::TestParamInfo<TTwin>& info) {
        std::string name = info.param.Twin;
        name = name.substr(0, name.rfind('.'));
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

// MONOCHROME1 samples v become (2^BitsStored - 1) - v of the same pixels in MONOCHROME2.
TEST_F(DicomLoaderTools, Monochrome1IsInvertedWithinBitsStored)
{
    for (const auto& [inverted, plain, top] : {std::tuple{"mono1_8.dcm", "mono8.dcm", 255},
                                              std::tuple{"mono1_12.dcm", "mono12.dcm", 4095}}) {
        SCOPED_TRACE(inverted);
        const std::vector<int> a = testing::Samples(Load(inverted)->GetIppBuffer().get());
        const std::vector<int> b = testing::Samples(Load(plain)->GetIppBuffer().get());
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], top - b[i]) << "sample " << i;
    }
}

// Pixel Spacing 0.1\0.2 is 0.1 mm between rows and 0.2 mm between columns: 200 micrometres
// across, 100 down. The image time is the content date and time.
TEST_F(DicomLoaderTools, PixelSpacingAndImageTime)
{
    const auto image = Load("mono12.dcm");
    EXPECT_DOUBLE_EQ(image->GetCore().GetImageRes().X, 200.0);
    EXPECT_DOUBLE_EQ(image->GetCore().GetImageRes().Y, 100.0);
    EXPECT_DOUBLE_EQ(image->GetMeta().GetImageTime(), EncodeDate(2024, 2, 29) + EncodeTime(10, 30, 0, 0));
}


// One signed 12-bit picture stored native, as lossless JPEG and as a JPEG 2000 code stream of 16
// signed bits: each loads as pydicom decodes it, moved up by 2^11 (the sign taken at Bits Stored),
// so all three give the same pixels.
TEST(DicomLoaderSigned, EveryTransferSyntaxTakesTheSignAtBitsStored)
{
    const std::vector<std::string> names = {"signed12_native.dcm", "signed12_jpeg_lossless.dcm",
                                            "signed12_j2k_codestream16.dcm"};
    std::string command = dicomtest::ShellQuote(OB_PYTHON3) + " " + dicomtest::ShellQuote(kScripts + "/pydicom_pixels.py");
    for (const std::string& name : names) command += " " + dicomtest::ShellQuote(kScripts + "/" + name);
    int code = 0;
    const std::string output = dicomtest::RunCommand(command, &code);
    ASSERT_EQ(code, 0) << "pydicom cannot decode the files (run scripts/install-deps.sh)\n" << output;
    std::istringstream in(output);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        int rows = 0, columns = 0, bitsStored = 0;
        in >> rows >> columns >> bitsStored;
        ASSERT_GT(bitsStored, 0);
        std::vector<int> expected(static_cast<size_t>(rows) * columns);
        for (int& v : expected) {
            in >> v;
            v += 1 << (bitsStored - 1);
        }
        auto image = TImageData::Create(false);
        LoadDicomFromFile(*image, kScripts + "/" + name, false, false);
        IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->GetDimensions().X, columns);
        EXPECT_EQ(image->GetCore().GetOrgPrecision(), bitsStored);
        EXPECT_EQ(TopDownRgb(buffer.get()), expected);
    }
}

}  // namespace
}  // namespace orbenta
