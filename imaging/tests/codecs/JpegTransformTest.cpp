#include "imaging/codecs/JpegTransform.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "imaging/tests/CodecTestSupport.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/Streams.h"

namespace orbenta {
namespace {

using testing::ReadBytes;
using testing::RunTool;
using testing::TScratchDir;
using testing::WriteBytes;

struct TDecoded {
    int Width = 0;
    int Height = 0;
    int Subsampling = -1;
    int Colorspace = -1;
    std::vector<uint8_t> Rgb;
};

TDecoded Decode(const std::vector<uint8_t>& jpeg)
{
    TDecoded d;
    tjhandle h = tjInitDecompress();
    int sub = 0, cs = 0;
    if (tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &d.Width, &d.Height, &sub, &cs) == 0) {
        d.Subsampling = sub;
        d.Colorspace = cs;
        d.Rgb.resize(static_cast<size_t>(d.Width) * d.Height * 3);
        if (tjDecompress2(h, jpeg.data(), jpeg.size(), d.Rgb.data(), d.Width, 0, d.Height, TJPF_RGB, 0) != 0) d.Rgb.clear();
    }
    tjDestroy(h);
    return d;
}

// A colour JPEG whose size is no multiple of the 16 x 16 blocks of 4:2:0, so that the edge
// handling of every transform shows.
std::vector<uint8_t> MakeJpeg(int width, int height)
{
    const std::vector<uint16_t> s = testing::SyntheticSamples(width, height, 3, 255);
    std::vector<uint8_t> rgb(s.begin(), s.end());
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(h, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420, 85, 0);
    std::vector<uint8_t> jpeg(out, out + size);
    tjFree(out);
    tjDestroy(h);
    return jpeg;
}

std::vector<uint8_t> BlockBytes(HGLOBAL block, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    std::vector<uint8_t> bytes(p, p + size);
    GlobalUnlock(block);
    return bytes;
}

class JpegTransformTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testing::ToolExists("jpegtran")) << "jpegtran (libjpeg-turbo-progs) is needed"; }

    // Runs jpegtran with the arguments on the input, its result in out.jpg; true when it succeeded.
    bool JpegtranSucceeds(const std::vector<uint8_t>& input, std::vector<std::string> args)
    {
        const std::string in = dir_.File("in.jpg");
        const std::string out = dir_.File("out.jpg");
        std::filesystem::remove(out);
        WriteBytes(in, input.data(), input.size());
        args.insert(args.begin(), "jpegtran");
        args.insert(args.end(), {"-outfile", out, in});
        return RunTool(args) == 0;
    }

    // The result of jpegtran with the arguments on the same input, decoded.
    TDecoded Jpegtran(const std::vector<uint8_t>& input, std::vector<std::string> args)
    {
        EXPECT_TRUE(JpegtranSucceeds(input, std::move(args)));
        return Decode(ReadBytes(dir_.File("out.jpg")));
    }

    TScratchDir dir_;
};

// Each transform code, as the program passes it (Option2 -1), either gives the pixels of
// jpegtran -perfect at the full size or, where the partial edge blocks do not allow an exact
// transform (jpegtran -perfect refuses too), fails: an image is never cropped.
TEST_F(JpegTransformTest, EveryTransformCodeIsExactOrFailsAsJpegtranPerfect)
{
    struct Transform {
        int32_t code;
        std::vector<std::string> args;
    };
    const Transform transforms[] = {
        {0, {}},
        {1, {"-flip", "horizontal"}},
        {2, {"-flip", "vertical"}},
        {3, {"-transpose"}},
        {4, {"-transverse"}},
        {5, {"-rotate", "90"}},
        {6, {"-rotate", "180"}},
        {7, {"-rotate", "270"}},
    };
    struct Size {
        int width, height;
        const char* expectedToSucceed;  // by code 0..7
    };
    // 4:2:0 colour: blocks of 16 x 16 pixels. Turning right moves the bottom edge, turning left
    // the right edge, mirroring the edge it mirrors; transposing keeps both edges where they are.
    const Size sizes[] = {
        {48, 32, "11111111"},
        {45, 31, "10010000"},
        {48, 31, "11010001"},
        {45, 32, "10110100"},
        {101, 75, "10010000"},
    };
    for (const Size& size : sizes) {
        const std::vector<uint8_t> input = MakeJpeg(size.width, size.height);
        for (const Transform& t : transforms) {
            SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + ", code " +
                         std::to_string(t.code));
            std::vector<std::string> args = t.args;
            args.insert(args.begin(), "-perfect");
            const bool toolSucceeds = JpegtranSucceeds(input, args);
            const bool expected = size.expectedToSucceed[t.code] == '1';
            EXPECT_EQ(expected, toolSucceeds) << "jpegtran -perfect disagrees with the table";

            HGLOBAL block = reinterpret_cast<HGLOBAL>(1);
            size_t bytes = 99;
            const int32_t result =
                JpegTransformBuffer(input.data(), input.size(), block, bytes, t.code, t.code == 0 ? 0 : -1, 0);
            if (!expected) {
                EXPECT_EQ(1, result);
                EXPECT_EQ(nullptr, block);
                EXPECT_EQ(0u, bytes);
                continue;
            }
            ASSERT_EQ(0, result);
            ASSERT_NE(nullptr, block);
            EXPECT_EQ(bytes, GlobalSize(block));
            const TDecoded actual = Decode(BlockBytes(block, bytes));
            GlobalFree(block);
            const bool turned = t.code >= 3 && t.code != 6;
            EXPECT_EQ(turned ? size.height : size.width, actual.Width);
            EXPECT_EQ(turned ? size.width : size.height, actual.Height);
            const TDecoded reference = Decode(ReadBytes(dir_.File("out.jpg")));
            EXPECT_EQ(reference.Width, actual.Width);
            EXPECT_EQ(reference.Height, actual.Height);
            ASSERT_FALSE(actual.Rgb.empty());
            EXPECT_TRUE(reference.Rgb == actual.Rgb);
        }
    }
}

// A file whose scan data ends early decodes with gray rows and a warning; the transform must not
// pass it on as a good image. jpegtran transforms it with a warning (exit code 2).
TEST_F(JpegTransformTest, DamagedScanDataFailsTheTransform)
{
    const std::vector<uint8_t> cut = testing::CutScanData(MakeJpeg(48, 32));
    const std::string in = dir_.File("cut.jpg");
    WriteBytes(in, cut.data(), cut.size());
    EXPECT_EQ(2, RunTool({"jpegtran", "-rotate", "180", "-outfile", dir_.File("out.jpg"), in}));
    for (int32_t code : {0, 1, 6}) {
        SCOPED_TRACE(code);
        HGLOBAL block = nullptr;
        size_t size = 0;
        EXPECT_EQ(1, JpegTransformBuffer(cut.data(), cut.size(), block, size, code, code == 0 ? 0 : -1, 0));
        EXPECT_EQ(nullptr, block);
    }
}

TEST_F(JpegTransformTest, GrayOptionMatchesJpegtranGrayscale)
{
    const std::vector<uint8_t> input = MakeJpeg(40, 24);
    const TDecoded expected = Jpegtran(input, {"-grayscale"});
    HGLOBAL source = GlobalAlloc(GHND, input.size());
    std::memcpy(GlobalLock(source), input.data(), input.size());
    GlobalUnlock(source);
    HGLOBAL block = nullptr;
    size_t size = 0;
    ASSERT_EQ(0, JpegTransformHandle(source, block, size, 0, 0, -1));
    GlobalFree(source);
    const TDecoded actual = Decode(BlockBytes(block, size));
    GlobalFree(block);
    EXPECT_EQ(TJCS_GRAY, actual.Colorspace);
    EXPECT_EQ(TJSAMP_GRAY, actual.Subsampling);
    EXPECT_TRUE(expected.Rgb == actual.Rgb);
}

TEST_F(JpegTransformTest, RejectedInputGivesOneAndNoBlock)
{
    const std::vector<uint8_t> input = MakeJpeg(16, 16);
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int32_t code;
    };
    const Case cases[] = {
        {"not a JPEG", {'P', 'N', 'G', 0, 1, 2, 3}, 5},
        {"empty", {}, 5},
        {"truncated header", std::vector<uint8_t>(input.begin(), input.begin() + 20), 5},
        {"unknown transform", input, 8},
        {"negative transform", input, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL block = reinterpret_cast<HGLOBAL>(1);
        size_t size = 99;
        EXPECT_EQ(1, JpegTransformBuffer(c.data.data(), c.data.size(), block, size, c.code, -1, 0));
        EXPECT_EQ(nullptr, block);
        EXPECT_EQ(0u, size);
    }
}

// The transformer needs memory for every coefficient of the image: a header claiming a huge
// image fails at once (a 300-byte file of 60000 x 60000 pixels used to cost 14 GB and minutes).
TEST_F(JpegTransformTest, ImagesBeyondThePixelBufferLimitFail)
{
    std::vector<uint8_t> huge = MakeJpeg(16, 16);
    for (size_t i = 2; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {  // the frame header: height, then width
            for (size_t k : {i + 5, i + 7}) {
                huge[k] = 60000 >> 8;
                huge[k + 1] = 60000 & 0xFF;
            }
            break;
        }
    }
    HGLOBAL block = nullptr;
    size_t size = 0;
    EXPECT_EQ(1, JpegTransformBuffer(huge.data(), huge.size(), block, size, 5, -1, 0));
    EXPECT_EQ(nullptr, block);

    // The limit decides: 16 x 16 colour pixels need 1536 bytes of coefficients.
    const std::vector<uint8_t> input = MakeJpeg(16, 16);
    SetPixelBufferLimit(1535);
    EXPECT_EQ(1, JpegTransformBuffer(input.data(), input.size(), block, size, 5, -1, 0));
    SetPixelBufferLimit(1536);
    EXPECT_EQ(0, JpegTransformBuffer(input.data(), input.size(), block, size, 5, -1, 0));
    SetPixelBufferLimit(0);
    GlobalFree(block);
}

TEST_F(JpegTransformTest, StreamsAreReadFromTheirPositionAndWriterFailuresFail)
{
    const std::vector<uint8_t> input = MakeJpeg(16, 16);
    TMemoryStream source;
    source.WriteBuffer("junk", 4);
    source.WriteBuffer(input.data(), static_cast<int64_t>(input.size()));
    source.SetPosition(4);
    TMemoryStream destination;
    EXPECT_EQ(0, JpegTransformStream(source, destination, 6, -1, 0));
    EXPECT_GT(destination.Size(), 0);

    // A destination that refuses every byte.
    uint8_t tiny[1];
    TPointerStream full(tiny, 0);
    source.SetPosition(4);
    EXPECT_EQ(1, JpegTransformStream(source, full, 6, -1, 0));
}

}  // namespace
}  // namespace orbenta
