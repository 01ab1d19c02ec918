#include "imaging/codecs/HdPhoto.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imaging/core/ImageData.h"
#include "imaging/tests/CodecTestSupport.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing::ReadBytes;
using testing::RunTool;
using testing::TScratchDir;
using testing::WriteBytes;

struct TBuffer {
    int32_t Width, Height, Step, Format;
    std::vector<uint8_t> Bytes;
};

int32_t BytesPerPixel(int32_t format) { return format == 0 ? 1 : (format == 1 ? 2 : 3); }

// Synthetic pixels with a padded row step.
TBuffer MakeBuffer(int32_t width, int32_t height, int32_t format, int32_t step = 0)
{
    const int32_t bpp = BytesPerPixel(format);
    TBuffer b{width, height, step != 0 ? step : width * bpp, format, {}};
    b.Bytes.assign(static_cast<size_t>(b.Step) * height, 0);
    const int channels = format == 2 ? 3 : 1;
    const std::vector<uint16_t> s = testing::SyntheticSamples(width, height, channels, format == 1 ? 65535 : 255);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const uint16_t v = s[(static_cast<size_t>(y) * width + x) * channels + c];
                uint8_t* p = b.Bytes.data() + static_cast<size_t>(y) * b.Step + static_cast<size_t>(x) * bpp;
                if (format == 1) {
                    std::memcpy(p, &v, 2);
                } else {
                    p[c] = static_cast<uint8_t>(v);
                }
            }
        }
    }
    return b;
}

// The pixel bytes of each row, without the padding.
std::vector<uint8_t> Rows(const TBuffer& b)
{
    std::vector<uint8_t> r;
    const size_t rowBytes = static_cast<size_t>(b.Width) * BytesPerPixel(b.Format);
    for (int y = 0; y < b.Height; ++y) {
        const uint8_t* p = b.Bytes.data() + static_cast<size_t>(y) * b.Step;
        r.insert(r.end(), p, p + rowBytes);
    }
    return r;
}

std::vector<uint8_t> Compress(const TBuffer& b, bool lossless, double quality, double pixelX = 0, double pixelY = 0)
{
    size_t size = 0;
    HGLOBAL block = HdCompress(b.Bytes.data(), b.Bytes.size(), b.Width, size, lossless, quality, pixelX, pixelY,
                               b.Format, b.Height, b.Step);
    EXPECT_NE(nullptr, block);
    EXPECT_EQ(size, GlobalSize(block));
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    std::vector<uint8_t> file(p, p + size);
    GlobalUnlock(block);
    GlobalFree(block);
    return file;
}

TBuffer Decompress(const std::vector<uint8_t>& file, int32_t padding = 0)
{
    THdImageProps props;
    HdGetImageProps(file.data(), file.size(), props);
    TBuffer b{props.Width, props.Height, props.Width * BytesPerPixel(props.PixelFormat) + padding, props.PixelFormat, {}};
    b.Bytes.assign(static_cast<size_t>(b.Step) * b.Height, 0xAB);
    HdDecompress(file.data(), file.size(), b.Step, b.Bytes.size(), b.Bytes.data());
    return b;
}

std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EHdPhotoError& e) {
        return e.Message;
    }
    return "no error";
}

TEST(HdPhotoTest, LosslessRoundTripOfEveryPixelFormat)
{
    struct Case {
        int32_t format, width, height, step;
    };
    // The 16-bit gray case of 100 x 50 with a row step of 200, and padded steps.
    for (const Case& c : {Case{1, 100, 50, 200}, Case{1, 37, 21, 80}, Case{0, 45, 19, 48}, Case{2, 33, 17, 100}}) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format << ", " << c.width << " x " << c.height);
        const TBuffer source = MakeBuffer(c.width, c.height, c.format, c.step);
        const std::vector<uint8_t> file = Compress(source, true, 1.0);
        THdImageProps props;
        HdGetImageProps(file.data(), file.size(), props);
        EXPECT_EQ(c.width, props.Width);
        EXPECT_EQ(c.height, props.Height);
        EXPECT_EQ(c.format, props.PixelFormat);
        const TBuffer decoded = Decompress(file, 6);
        EXPECT_TRUE(Rows(source) == Rows(decoded));
    }
}

// Files of ours decode with the reference decoder, and its encoder's files with ours.
TEST(HdPhotoTest, CrossDecodesWithTheReferenceTools)
{
    ASSERT_TRUE(testing::ToolExists("JxrDecApp"));
    ASSERT_TRUE(testing::ToolExists("JxrEncApp"));
    TScratchDir dir;
    for (int32_t format : {1, 0}) {
        SCOPED_TRACE(format);
        const TBuffer source = MakeBuffer(40, 24, format, format == 1 ? 84 : 40);
        const std::vector<uint8_t> file = Compress(source, true, 1.0);
        THdImageProps props;
        HdGetImageProps(file.data(), file.size(), props);
        EXPECT_TRUE(props.OwnEncoder);
        WriteBytes(dir.File("ours.jxr"), file.data(), file.size());
        ASSERT_EQ(0, RunTool({"JxrDecApp", "-i", dir.File("ours.jxr"), "-o", dir.File("theirs.pnm"), "-c",
                              format == 1 ? "3" : "2"}));
        // The tool's PNM header does not always name the gray kind, and its 16-bit samples are in
        // the machine's byte order (little-endian) rather than PNM's; the samples end the file.
        const std::vector<uint8_t> pnm = ReadBytes(dir.File("theirs.pnm"));
        const size_t sampleBytes = static_cast<size_t>(40) * 24 * BytesPerPixel(format);
        ASSERT_GE(pnm.size(), sampleBytes);
        std::vector<uint8_t> theirs;
        for (size_t i = pnm.size() - sampleBytes; i < pnm.size(); i += BytesPerPixel(format)) {
            theirs.push_back(pnm[i]);
            if (format == 1) theirs.push_back(pnm[i + 1]);
        }
        EXPECT_TRUE(Rows(source) == theirs);

        // The other way round: a PGM (in the tool's byte order) through JxrEncApp, lossless,
        // decoded by us.
        const std::string header = format == 1 ? "P5\n40 24\n65535\n" : "P5\n40 24\n255\n";
        std::vector<uint8_t> pgm(header.begin(), header.end());
        const std::vector<uint8_t> rows = Rows(source);
        pgm.insert(pgm.end(), rows.begin(), rows.end());
        WriteBytes(dir.File("in.pgm"), pgm.data(), pgm.size());
        ASSERT_EQ(0, RunTool({"JxrEncApp", "-i", dir.File("in.pgm"), "-o", dir.File("ref.jxr"), "-q", "1"}));
        const std::vector<uint8_t> theirFile = ReadBytes(dir.File("ref.jxr"));
        EXPECT_TRUE(Rows(source) == Rows(Decompress(theirFile)));
        HdGetImageProps(theirFile.data(), theirFile.size(), props);
        EXPECT_FALSE(props.OwnEncoder);
    }
}

TEST(HdPhotoTest, QualityBelowOneIsLossyAndSmaller)
{
    const TBuffer source = MakeBuffer(64, 48, 0);
    const std::vector<uint8_t> lossless = Compress(source, true, 1.0);
    const std::vector<uint8_t> lossy = Compress(source, false, 0.5);
    EXPECT_LT(lossy.size(), lossless.size());
    const std::vector<uint8_t> a = Rows(source), b = Rows(Decompress(lossy));
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    EXPECT_GT(worst, 0);
    EXPECT_LT(worst, 64);
}

TEST(HdPhotoTest, EncoderOptionsFollowTheQuality)
{
    THdPropertyBag exact;
    HdSetEncoderOptions(exact, true, 1.0);
    EXPECT_FLOAT_EQ(1.0f, static_cast<float>(exact.Value("ImageQuality")));
    EXPECT_EQ(THdVarType::VT_R4, exact.Type("ImageQuality"));
    EXPECT_EQ(1, exact.Value("Lossless"));
    EXPECT_EQ(THdVarType::VT_BOOL, exact.Type("Lossless"));

    THdPropertyBag lossy;
    HdSetEncoderOptions(lossy, false, 0.8);
    EXPECT_FLOAT_EQ(0.8f, static_cast<float>(lossy.Value("ImageQuality")));
    EXPECT_EQ(0, lossy.Value("Lossless"));

    THdPropertyBag bag;
    EXPECT_EQ("HdCompress failed setting property 'Overlap': property not found",
              ErrorOf([&] { HdSetEncoderProperty(bag, "Overlap", 1, THdVarType::VT_R4); }));
    EXPECT_EQ("HdCompress failed setting property 'ImageQuality': invalid parameter",
              ErrorOf([&] { HdSetEncoderProperty(bag, "ImageQuality", 1.5, THdVarType::VT_R4); }));
    EXPECT_EQ("HdCompress failed setting property 'Lossless': property unexpected type",
              ErrorOf([&] { HdSetEncoderProperty(bag, "Lossless", 1, THdVarType::VT_R4); }));
    // Through HdCompress: a quality beyond 1 is refused before anything is coded.
    const TBuffer source = MakeBuffer(8, 8, 0);
    size_t size = 0;
    EXPECT_EQ("HdCompress failed setting property 'ImageQuality': invalid parameter", ErrorOf([&] {
                  HdCompress(source.Bytes.data(), source.Bytes.size(), 8, size, false, 2.0, 0, 0, 0, 8, 8);
              }));
}

TEST(HdPhotoTest, ResolutionTravelsAsDotsPerInch)
{
    const TBuffer source = MakeBuffer(16, 16, 0);
    THdImageProps props;
    const std::vector<uint8_t> with = Compress(source, true, 1.0, 25400.0 / 300, 25400.0 / 150);
    HdGetImageProps(with.data(), with.size(), props);
    EXPECT_NEAR(25400.0 / 300, props.PixelSizeX, 1e-3);
    EXPECT_NEAR(25400.0 / 150, props.PixelSizeY, 1e-3);
    // A pixel size of 0 in either direction writes none: the codec's default resolution shows,
    // which for this codec is none (0 dots per inch, pixel size 0).
    const std::vector<uint8_t> without = Compress(source, true, 1.0, 50, 0);
    HdGetImageProps(without.data(), without.size(), props);
    EXPECT_EQ(0, props.PixelSizeX);
    EXPECT_EQ(0, props.PixelSizeY);
}

TEST(HdPhotoTest, FailuresRaiseTheirTexts)
{
    const TBuffer source = MakeBuffer(16, 8, 1);
    size_t size = 0;
    EXPECT_EQ("HdCompress invalid source buffer format", ErrorOf([&] {
                  HdCompress(source.Bytes.data(), source.Bytes.size(), 16, size, true, 1, 0, 0, 5, 8, 32);
              }));
    // A buffer too short for its rows.
    EXPECT_EQ("HdCompress failed: invalid parameter", ErrorOf([&] {
                  HdCompress(source.Bytes.data(), 100, 16, size, true, 1, 0, 0, 1, 8, 32);
              }));
    EXPECT_EQ(0u, size);

    const std::vector<uint8_t> garbage(64, 0x42);
    THdImageProps props;
    props.Width = 77;
    props.PixelSizeX = 5;
    EXPECT_EQ(0u, ErrorOf([&] { HdGetImageProps(garbage.data(), garbage.size(), props); }).find("HdGetImageProps failed: "));
    EXPECT_EQ(0, props.Width);  // zeroed before the read
    EXPECT_EQ(0, props.PixelSizeX);

    const std::vector<uint8_t> file = Compress(source, true, 1.0);
    std::vector<uint8_t> small(100);
    EXPECT_EQ("HdPhoto Decompress failed: insufficient buffer",
              ErrorOf([&] { HdDecompress(file.data(), file.size(), 32, small.size(), small.data()); }));
    const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
    std::vector<uint8_t> out(256);
    EXPECT_EQ("HdPhoto Decompress failed: stream read",
              ErrorOf([&] { HdDecompress(cut.data(), cut.size(), 32, out.size(), out.data()); }));

    // Without the codec factory every operation says so.
    HdDoneImagingFactory();
    EXPECT_EQ("HdCompress: WIC not installed.", ErrorOf([&] {
                  HdCompress(source.Bytes.data(), source.Bytes.size(), 16, size, true, 1, 0, 0, 1, 8, 32);
              }));
    EXPECT_EQ("HdGetImageProps: WIC not installed.", ErrorOf([&] { HdGetImageProps(file.data(), file.size(), props); }));
    EXPECT_EQ("HdPhoto Decompress: WIC not installed.",
              ErrorOf([&] { HdDecompress(file.data(), file.size(), 32, out.size(), out.data()); }));
    EXPECT_TRUE(HdInitImagingFactory());
    EXPECT_EQ("no error", ErrorOf([&] { HdGetImageProps(file.data(), file.size(), props); }));
}

// The codec crashes or aborts on many damaged files (a flipped bit in the coded data, a bad value
// in the container): every one of them must fail with a text, or decode, and leave the program
// running; a failed decoding leaves the output as it was.
TEST(HdPhotoTest, DamagedFilesFailWithoutTakingTheProgramDown)
{
    const TBuffer source = MakeBuffer(40, 30, 2);
    const std::vector<uint8_t> file = Compress(source, false, 0.8);
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    int failures = 0;
    int badImages = 0;
    for (int round = 0; round < 100; ++round) {
        std::vector<uint8_t> damaged = file;
        if (round < 60) {
            // The container: a few bytes of the first 200 replaced.
            for (int k = 0; k < 3; ++k) damaged[next() % 200] = static_cast<uint8_t>(next());
        } else {
            // The coded data: a few bits flipped anywhere.
            for (int k = 0; k < 3; ++k) damaged[next() % damaged.size()] ^= static_cast<uint8_t>(1u << (next() % 8));
        }
        std::vector<uint8_t> out(static_cast<size_t>(source.Step) * source.Height, 0x5A);
        const std::string error = ErrorOf([&] {
            THdImageProps props;
            HdGetImageProps(damaged.data(), damaged.size(), props);
            if (props.PixelFormat == 2 && props.Width == 40 && props.Height == 30) {
                HdDecompress(damaged.data(), damaged.size(), source.Step, out.size(), out.data());
            }
        });
        if (error == "no error") continue;
        ++failures;
        if (error == "HdGetImageProps failed: bad image" || error == "HdPhoto Decompress failed: bad image") ++badImages;
        EXPECT_EQ(0u, error.find("Hd")) << error;
        EXPECT_EQ(std::vector<uint8_t>(out.size(), 0x5A), out) << "a failed decoding changed the output";
    }
    EXPECT_GT(failures, 0);
    EXPECT_GT(badImages, 0);  // some of them brought the codec down
}

// Reading runs in the helper beside the program (in the build tree: where it was built).
TEST(HdPhotoTest, TheDecoderHelperIsFound)
{
    const std::string program = HdDecoderProgram();
    EXPECT_EQ("ObHdPhotoDecoder", std::filesystem::path(program).filename().string());
    EXPECT_EQ(0, access(program.c_str(), X_OK)) << program;
}

// Sets a decoder program, a timeout and the stand-in's behaviour for one scope.
class TDecoderScope {
public:
    TDecoderScope(const std::string& program, const char* mode, std::chrono::milliseconds timeout = {})
    {
        HdSetDecoderProgram(program);
        HdSetDecoderTimeout(timeout);
        setenv("OB_HDPHOTO_DOUBLE", mode, 1);
    }
    ~TDecoderScope()
    {
        HdSetDecoderProgram("");
        HdSetDecoderTimeout({});
        unsetenv("OB_HDPHOTO_DOUBLE");
    }
    TDecoderScope(const TDecoderScope&) = delete;
    TDecoderScope& operator=(const TDecoderScope&) = delete;
};

// However the helper fails (crashes, hangs, prints something else, claims more pixels than asked
// for, floods its output), reading fails with the load error, in bounded time, with no child left
// behind and the caller's memory unchanged.
TEST(HdPhotoTest, AFailingHelperGivesTheLoadErrorNeverAHang)
{
    using namespace std::chrono_literals;
    const TBuffer source = MakeBuffer(8, 8, 1);
    const std::vector<uint8_t> file = Compress(source, true, 1.0);
    for (const char* mode : {"abort", "hang", "garbage", "exit-1", "claim-huge", "claim-wider", "flood"}) {
        SCOPED_TRACE(mode);
        // Only the hanging helper meets the timeout; the others end by themselves.
        const bool hangs = std::string(mode) == "hang";
        TDecoderScope scope(OB_HDPHOTO_DECODER_DOUBLE, mode, hangs ? 400ms : 20s);
        const auto start = std::chrono::steady_clock::now();
        THdImageProps props;
        props.Width = 5;
        EXPECT_EQ("HdGetImageProps failed: bad image", ErrorOf([&] { HdGetImageProps(file.data(), file.size(), props); }));
        EXPECT_EQ(0, props.Width);
        std::vector<uint8_t> out(256, 0x5A);
        EXPECT_EQ("HdPhoto Decompress failed: bad image",
                  ErrorOf([&] { HdDecompress(file.data(), file.size(), 16, out.size(), out.data()); }));
        EXPECT_EQ(std::vector<uint8_t>(256, 0x5A), out);
        EXPECT_TRUE(!hangs || std::chrono::steady_clock::now() - start < 5s);
        int status = 0;
        EXPECT_EQ(-1, waitpid(-1, &status, WNOHANG)) << "a helper was left behind";
    }
    // Through the image core the failure is the core's load error.
    {
        TDecoderScope scope(OB_HDPHOTO_DECODER_DOUBLE, "abort");
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        EXPECT_EQ("HdGetImageProps failed: bad image", ErrorOf([&] {
                      image->LoadFromMemory(file.data(), static_cast<int64_t>(file.size()));
                  }));
    }
    // The real helper again.
    EXPECT_TRUE(Rows(source) == Rows(Decompress(file)));
}

TEST(HdPhotoTest, AMissingHelperMeansTheCodecIsNotInstalled)
{
    const TBuffer source = MakeBuffer(8, 8, 0);
    const std::vector<uint8_t> file = Compress(source, true, 1.0);
    TDecoderScope scope("/nonexistent/ObHdPhotoDecoder", "");
    THdImageProps props;
    EXPECT_EQ("HdGetImageProps: HdPhoto not installed",
              ErrorOf([&] { HdGetImageProps(file.data(), file.size(), props); }));
    std::vector<uint8_t> out(64);
    EXPECT_EQ("HdPhoto Decompress: HdPhoto not installed",
              ErrorOf([&] { HdDecompress(file.data(), file.size(), 8, out.size(), out.data()); }));
    // Encoding does not need the helper.
    EXPECT_EQ(file, Compress(source, true, 1.0));
}

// A decoder that others could change could run their code as the user: it is refused, the image
// fails with why, and the program goes on with the next one.
TEST(HdPhotoTest, ADecoderOthersCouldChangeIsRefusedAndTheImageFailsWithWhy)
{
    const TBuffer source = MakeBuffer(8, 8, 0);
    const std::vector<uint8_t> file = Compress(source, true, 1.0);
    testing_support::TTempFolder folder("open-decoder");
    const std::string decoder = folder.PathOf("ObHdPhotoDecoder");
    std::filesystem::copy_file(HdDecoderProgram(), decoder);
    ASSERT_EQ(0, ::chmod(folder.Path().c_str(), 0777));
    {
        TDecoderScope scope(decoder, "");
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        EXPECT_EQ("HdGetImageProps: the helper program " + decoder + " is refused: its folder " +
                      folder.Path().string() + " can be written by others than root and its owner",
                  ErrorOf([&] { image->LoadFromMemory(file.data(), static_cast<int64_t>(file.size())); }));
    }
    ::chmod(folder.Path().c_str(), 0700);
    EXPECT_TRUE(Rows(source) == Rows(Decompress(file)));
}

TEST(HdPhotoTest, ErrorTexts)
{
    struct Case {
        uint32_t status;
        const char* text;
    };
    for (const Case& c : {Case{0x88982F50, "component not found"}, Case{0x80004001, "not implemented"},
                          Case{0x8007000E, "out of memory"}, Case{0x88982F93, "invalid query character"},
                          Case{0x88982F8C, "insufficient buffer"}, Case{0x12345678, "unknown error: 12345678"},
                          Case{0x88982F4A, "unknown error: 88982F4A"}, Case{0, "unknown error: 00000000"}}) {
        EXPECT_EQ(c.text, HdErrorText(c.status));
    }
}

}  // namespace
}  // namespace orbenta
