#include "imaging/codecs/JpegTransform.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstring>
#include <string>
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

    // The result of jpegtran with the arguments on the same input, decoded.
    TDecoded Jpegtran(const std::vector<uint8_t>& input, std::vector<std::string> args)
    {
        const std::string in = dir_.File("in.jpg");
        const std::string out = dir_.File("out.jpg");
        WriteBytes(in, input.data(), input.size());
        args.insert(args.begin(), "jpegtran");
        args.insert(args.end(), {"-outfile", out, in});
        EXPECT_EQ(0, RunTool(args));
        return Decode(ReadBytes(out));
    }

    TScratchDir dir_;
};

// Each transform code, as the program passes it (Option2 -1), gives the pixels of jpegtran -trim.
TEST_F(JpegTransformTest, EveryTransformCodeMatchesJpegtran)
{
    const std::vector<uint8_t> input = MakeJpeg(45, 31);
    struct Case {
        int32_t code;
        std::vector<std::string> args;
        int width, height;
    };
    const Case cases[] = {
        {0, {}, 45, 31},
        {1, {"-flip", "horizontal"}, 32, 31},
        {2, {"-flip", "vertical"}, 45, 16},
        {3, {"-transpose"}, 31, 45},
        {4, {"-transverse"}, 16, 32},
        {5, {"-rotate", "90"}, 16, 45},
        {6, {"-rotate", "180"}, 32, 16},
        {7, {"-rotate", "270"}, 31, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "-trim");
        const TDecoded expected = Jpegtran(input, args);
        HGLOBAL block = nullptr;
        size_t size = 0;
        ASSERT_EQ(0, JpegTransformBuffer(input.data(), input.size(), block, size, c.code, c.code == 0 ? 0 : -1, 0));
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(size, GlobalSize(block));
        const TDecoded actual = Decode(BlockBytes(block, size));
        GlobalFree(block);
        EXPECT_EQ(c.width, actual.Width);
        EXPECT_EQ(c.height, actual.Height);
        EXPECT_EQ(expected.Width, actual.Width);
        EXPECT_EQ(expected.Height, actual.Height);
        ASSERT_FALSE(actual.Rgb.empty());
        EXPECT_TRUE(expected.Rgb == actual.Rgb);
    }
}

TEST_F(JpegTransformTest, WithoutTrimEdgeBlocksStayAsJpegtranLeavesThem)
{
    const std::vector<uint8_t> input = MakeJpeg(45, 31);
    const TDecoded expected = Jpegtran(input, {"-flip", "horizontal"});
    HGLOBAL block = nullptr;
    size_t size = 0;
    ASSERT_EQ(0, JpegTransformBuffer(input.data(), input.size(), block, size, 1, 0, 0));
    const TDecoded actual = Decode(BlockBytes(block, size));
    GlobalFree(block);
    EXPECT_EQ(45, actual.Width);
    EXPECT_TRUE(expected.Rgb == actual.Rgb);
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
