#include "imaging/dib/DibGeometry.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <functional>
#include <string>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/tests/CodecTestSupport.h"
#include "imaging/tests/DibTestSupport.h"

namespace orbenta {
namespace {

using testing::DibPixels;
using testing::MakeDib;
using testing::TBlockPtr;

// A pixel value for each depth that differs for every position (within the depth's range).
uint32_t Pattern(int bits, int x, int row)
{
    switch (bits) {
    case 4: return static_cast<uint32_t>(x * 3 + row * 5) % 16;
    case 8: return static_cast<uint32_t>(x * 29 + row * 53) % 256;
    default: return 0x10000u * (x * 20 + 3) + 0x100u * (row * 30 + 7) + static_cast<uint32_t>((x + row) * 11);
    }
}

TBlockPtr Fixture(int bits, int width = 7, int height = 5)
{
    TBlockPtr dib = MakeDib(width, height, bits, [bits](int x, int row) { return Pattern(bits, x, row); });
    testing::SetResolution(dib.get(), 3000, 5000);
    return dib;
}

// The colour of displayed pixel (x, y), y counted from the top, as 0xRRGGBB.
uint32_t ShownColour(HGLOBAL block, int x, int y)
{
    const void* dib = GlobalLock(block);
    const uint32_t colour = testing::DibColourAt(dib, x, DibGetSize(dib).Height - 1 - y);
    GlobalUnlock(block);
    return colour;
}

std::vector<std::string> ImageMagickArguments(int code)
{
    switch (code) {
    case 3: return {"-rotate", "270"};
    case 4: return {"-rotate", "180"};
    case 5: return {"-rotate", "90"};
    case 1: return {"-flop"};
    default: return {"-flip"};
    }
}

using TOrientationFunction = std::function<HGLOBAL(HGLOBAL, int32_t, bool)>;

// Both orientation functions, codes 1-5, 4-, 8- and 24-bit fixtures of odd size, against
// ImageMagick's -flop, -flip and -rotate of the same DIB written as a BMP file.
TEST(DibGeometryTest, OrientationCodesMatchImageMagick)
{
    ASSERT_TRUE(testing::ToolExists("convert")) << "ImageMagick's convert (imagemagick) is needed";
    testing::TScratchDir dir;
    const std::pair<const char*, TOrientationFunction> functions[] = {{"RotateMirrorDib", RotateMirrorDib},
                                                                      {"DibRotateMirrorHandle", DibRotateMirrorHandle}};
    for (int bits : {4, 8, 24}) {
        TBlockPtr source = Fixture(bits);
        const std::string input = dir.File("in" + std::to_string(bits) + ".bmp");
        testing::WriteBmpFile(input, source.get());
        for (int code = 1; code <= 5; ++code) {
            std::vector<std::string> args = {"convert", input};
            for (const std::string& a : ImageMagickArguments(code)) args.push_back(a);
            const std::string output = dir.File("out" + std::to_string(bits) + "_" + std::to_string(code) + ".ppm");
            args.insert(args.end(), {"-depth", "8", "ppm:" + output});  // a 4-bit BMP would give 4-bit samples
            ASSERT_EQ(0, testing::RunTool(args));
            const testing::TPnm reference = testing::ReadPnm(output);
            for (const auto& [name, function] : functions) {
                SCOPED_TRACE(::testing::Message() << name << " " << bits << " bits, code " << code);
                TBlockPtr result(function(source.get(), code, false));
                ASSERT_TRUE(result);
                const TBitmapInfoHeader header = testing::DibHeaderOf(result.get());
                ASSERT_EQ(reference.Width, header.biWidth);
                ASSERT_EQ(reference.Height, header.biHeight);
                for (int y = 0; y < reference.Height; ++y) {
                    for (int x = 0; x < reference.Width; ++x) {
                        const uint32_t expected = static_cast<uint32_t>(reference.At(x, y, 0)) << 16 |
                                                  reference.At(x, y, reference.Channels > 1 ? 1 : 0) << 8 |
                                                  reference.At(x, y, reference.Channels > 1 ? 2 : 0);
                        ASSERT_EQ(expected, ShownColour(result.get(), x, y)) << "at " << x << "," << y;
                    }
                }
            }
        }
    }
}

// What each function keeps of the header: bit count, colour table, resolution.
TEST(DibGeometryTest, QuarterTurnsExchangeOrKeepTheResolution)
{
    struct Case {
        const char* name;
        TOrientationFunction function;
        int bits;
        int code;
        int resultBits;
        int32_t xPels;
        int32_t yPels;
    };
    const Case cases[] = {
        {"RotateMirrorDib 24-bit turn", RotateMirrorDib, 24, 3, 24, 5000, 3000},
        {"RotateMirrorDib 8-bit turn", RotateMirrorDib, 8, 5, 8, 5000, 3000},
        {"RotateMirrorDib 4-bit turn", RotateMirrorDib, 4, 3, 8, 5000, 3000},
        {"RotateMirrorDib 4-bit mirror", RotateMirrorDib, 4, 1, 4, 3000, 5000},
        {"RotateMirrorDib half turn", RotateMirrorDib, 24, 4, 24, 3000, 5000},
        {"DibRotateMirrorHandle 24-bit turn", DibRotateMirrorHandle, 24, 3, 24, 3000, 5000},
        {"DibRotateMirrorHandle 4-bit turn", DibRotateMirrorHandle, 4, 5, 4, 3000, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBlockPtr source = Fixture(c.bits, 640, 480);
        TBlockPtr result(c.function(source.get(), c.code, false));
        ASSERT_TRUE(result);
        const TBitmapInfoHeader header = testing::DibHeaderOf(result.get());
        const bool turn = c.code == 3 || c.code == 5;
        EXPECT_EQ(turn ? 480 : 640, header.biWidth);
        EXPECT_EQ(turn ? 640 : 480, header.biHeight);
        EXPECT_EQ(c.resultBits, header.biBitCount);
        EXPECT_EQ(static_cast<uint32_t>(DibWidthBytes(int64_t{c.resultBits} * header.biWidth) * header.biHeight),
                  header.biSizeImage);
        EXPECT_EQ(c.xPels, header.biXPelsPerMeter);
        EXPECT_EQ(c.yPels, header.biYPelsPerMeter);
    }
}

// Ownership: mirrors change the input (InPlace) or a returned copy; turns always make a block and
// free the input with InPlace.
TEST(DibGeometryTest, InPlaceRules)
{
    for (const TOrientationFunction& function : {TOrientationFunction(RotateMirrorDib),
                                                 TOrientationFunction(DibRotateMirrorHandle)}) {
        TBlockPtr source = Fixture(8);
        const std::vector<uint32_t> before = DibPixels(source.get());
        TBlockPtr copy(function(source.get(), 2, false));
        ASSERT_TRUE(copy);
        EXPECT_NE(source.get(), copy.get());
        EXPECT_EQ(before, DibPixels(source.get()));
        EXPECT_EQ(source.get(), function(source.get(), 2, true));
        EXPECT_EQ(DibPixels(copy.get()), DibPixels(source.get()));

        HGLOBAL input = source.release();
        TBlockPtr turned(function(input, 3, true));
        ASSERT_TRUE(turned);
        EXPECT_EQ(GMEM_INVALID_HANDLE, GlobalFlags(input));  // freed
        EXPECT_EQ(0u, GlobalFlags(turned.get()) & GMEM_LOCKCOUNT);
    }
    // A one-pixel-wide DIB mirrored left to right is unchanged.
    TBlockPtr narrow = Fixture(24, 1, 4);
    const std::vector<uint32_t> before = DibPixels(narrow.get());
    EXPECT_EQ(narrow.get(), RotateMirrorDib(narrow.get(), 1, true));
    EXPECT_EQ(before, DibPixels(narrow.get()));
    EXPECT_EQ(nullptr, RotateMirrorDib(nullptr, 3, true));
}

// 16- and 32-bit pixels move unchanged through RotateMirrorDib; the own loops refuse them with the
// message and hand the input back.
// Quarter turns of a raster larger than the blocks the transpose works in, with odd sides and
// padded rows, at every pixel size: each pixel lands where the turn puts it.
TEST(DibGeometryTest, QuarterTurnsOfALargeRasterMoveEveryPixel)
{
    constexpr int width = 203, height = 97;
    for (int bits : {8, 16, 24, 32}) {
        const uint32_t mask = bits == 32 ? 0xFFFFFFu : (1u << bits) - 1;
        TBlockPtr source = MakeDib(width, height, bits, [mask](int x, int row) {
            return static_cast<uint32_t>(x * 40503u + row * 9973u + 17u) & mask;
        });
        for (int code : {3, 5}) {
            SCOPED_TRACE(::testing::Message() << bits << " bits, code " << code);
            TBlockPtr turned(RotateMirrorDib(source.get(), code, false));
            ASSERT_TRUE(turned);
            const void* s = GlobalLock(source.get());
            const void* t = GlobalLock(turned.get());
            ASSERT_EQ(height, DibGetSize(t).Width);
            ASSERT_EQ(width, DibGetSize(t).Height);
            int wrong = 0;
            for (int row = 0; row < width; ++row)
                for (int x = 0; x < height; ++x) {
                    // In stored rows (bottom first): code 5 takes column width-1-row, code 3 column row.
                    const uint32_t expected = code == 5 ? testing::DibPixelAt(s, width - 1 - row, x)
                                                        : testing::DibPixelAt(s, row, height - 1 - x);
                    wrong += (testing::DibPixelAt(t, x, row) & mask) != expected;
                }
            EXPECT_EQ(0, wrong);
            GlobalUnlock(turned.get());
            GlobalUnlock(source.get());
        }
    }
}

TEST(DibGeometryTest, DeepPixelsMoveWholeOrAreRefused)
{
    for (int bits : {16, 32}) {
        SCOPED_TRACE(bits);
        TBlockPtr source = MakeDib(3, 2, bits, [bits](int x, int row) {
            return bits == 16 ? static_cast<uint32_t>(0x1234 + x + 16 * row) : 0x80112233u + x + 256 * row;
        });
        TBlockPtr turned(RotateMirrorDib(source.get(), 5, false));
        ASSERT_TRUE(turned);
        const void* s = GlobalLock(source.get());
        const void* t = GlobalLock(turned.get());
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 2; ++i) EXPECT_EQ(testing::DibPixelAt(s, 3 - 1 - j, i), testing::DibPixelAt(t, i, j));
        GlobalUnlock(turned.get());
        GlobalUnlock(source.get());
    }
    TCoreTestDouble core;
    TBlockPtr wide = MakeDib(3, 2, 16, [](int, int) { return 7; });
    EXPECT_EQ(wide.get(), DibRotateMirrorHandle(wide.get(), 2, true));
    ASSERT_EQ(1u, core.LogsAt(3).size());
    EXPECT_EQ("Error: Can't rotate/mirror 16bpp images.", core.LogsAt(3)[0]);
}

// Pixels that are coded (an unknown compression value here) are no rows to move: refused, also
// when the stated image size would make a copy shorter than the rows.
TEST(DibGeometryTest, DibsWithCodedPixelsAreRefused)
{
    for (const uint32_t compression : {0x05040400u, 1u /* run lengths */}) {
        SCOPED_TRACE(compression);
        TBlockPtr coded = MakeDib(3, 1, 24, [](int x, int) { return 0x101010u * static_cast<uint32_t>(x); });
        auto* header = static_cast<TBitmapInfoHeader*>(GlobalLock(coded.get()));
        header->biCompression = compression;
        header->biSizeImage = 5;
        GlobalUnlock(coded.get());
        const std::vector<uint32_t> before = DibPixels(coded.get());
        for (int32_t code = 1; code <= 5; ++code) {
            for (const bool inPlace : {false, true}) {
                EXPECT_EQ(nullptr, RotateMirrorDib(coded.get(), code, inPlace)) << code;
                EXPECT_EQ(nullptr, DibRotateMirrorHandle(coded.get(), code, inPlace)) << code;
            }
        }
        EXPECT_EQ(before, DibPixels(coded.get())) << "left as it was";
    }
    // A plain DIB whose stated image size is short of its rows: its copy is no whole DIB.
    TBlockPtr shortSize = MakeDib(3, 2, 24, [](int, int) { return 7; });
    static_cast<TBitmapInfoHeader*>(GlobalLock(shortSize.get()))->biSizeImage = 5;
    GlobalUnlock(shortSize.get());
    EXPECT_EQ(nullptr, RotateMirrorDib(shortSize.get(), 2, false));
    EXPECT_EQ(nullptr, DibRotateMirrorHandle(shortSize.get(), 2, false));
}

cv::Mat AsMat(HGLOBAL block)
{
    const void* dib = GlobalLock(block);
    const TDibSize size = DibGetSize(dib);
    const int channels = DibBitCount(dib) / 8;
    cv::Mat m(size.Height, size.Width, CV_8UC(channels), const_cast<void*>(DibGetBits(dib)),
              static_cast<size_t>(DibRowBytes(dib)));
    cv::Mat copy = m.clone();
    GlobalUnlock(block);
    return copy;
}

// Halving uses super-sampling, enlarging without Smooth linear interpolation (super-sampling
// cannot enlarge), enlarging with Smooth cubic: each compared with OpenCV's resize.
TEST(DibGeometryTest, ResizeChoosesTheInterpolation)
{
    TBlockPtr source = MakeDib(40, 30, 24, [](int x, int row) {
        return static_cast<uint32_t>((x * 6) << 16 | (row * 8) << 8 | ((x * row) % 256));
    });
    struct Case {
        int width, height;
        bool smooth;
        int cv;
    };
    for (const Case& c : {Case{20, 15, false, cv::INTER_AREA}, Case{20, 15, true, cv::INTER_AREA},
                          Case{80, 60, false, cv::INTER_LINEAR}, Case{80, 60, true, cv::INTER_CUBIC},
                          Case{20, 60, false, cv::INTER_LINEAR}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << (c.smooth ? " smooth" : ""));
        TBlockPtr result(ResizeDib(source.get(), c.width, c.height, c.smooth));
        ASSERT_TRUE(result);
        cv::Mat expected;
        cv::resize(AsMat(source.get()), expected, cv::Size(c.width, c.height), 0, 0, c.cv);
        cv::Mat difference;
        cv::absdiff(AsMat(result.get()), expected, difference);
        double worst = 0;
        cv::minMaxLoc(difference.reshape(1), nullptr, &worst);
        EXPECT_LE(worst, 1);
        EXPECT_EQ(0, testing::DibHeaderOf(result.get()).biXPelsPerMeter);
    }
    // Low depths become 8-bit gray; an 8-bit colour table is not carried over.
    TBlockPtr four = MakeDib(8, 8, 4, [](int x, int) { return x; });
    TBlockPtr fourResized(ResizeDib(four.get(), 4, 4, false));
    ASSERT_TRUE(fourResized);
    EXPECT_EQ(8, testing::DibHeaderOf(fourResized.get()).biBitCount);
    const std::vector<uint32_t> levels = DibPixels(fourResized.get());
    EXPECT_EQ((std::vector<uint32_t>{9, 43, 77, 111}), std::vector<uint32_t>(levels.begin(), levels.begin() + 4));
    struct Refused {
        HGLOBAL block;
        int width, height;
    };
    TBlockPtr wide = MakeDib(4, 4, 16, [](int, int) { return 0; });
    for (const Refused& r : {Refused{source.get(), 1, 10}, Refused{source.get(), 10, 1}, Refused{nullptr, 10, 10},
                             Refused{wide.get(), 10, 10}}) {
        EXPECT_EQ(nullptr, ResizeDib(r.block, r.width, r.height, true));
    }
}

TEST(DibGeometryTest, CropAndCopyRectCountRowsFromOppositeEnds)
{
    std::vector<TRGBQuad> table(256);
    for (int i = 0; i < 256; ++i) table[i] = {static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i), 0};
    TBlockPtr source = MakeDib(6, 5, 8, [](int x, int row) { return x + 10 * row; }, table);
    testing::SetResolution(source.get(), 111, 222);

    // Crop: Top counts stored rows from the first one (the bottom of the picture).
    TBlockPtr cropped(CropDibHandle(source.get(), TRect{4, 3, 1, 1}));  // normalised to (1, 1)-(4, 3)
    ASSERT_TRUE(cropped);
    EXPECT_EQ((std::vector<uint32_t>{11, 12, 13, 21, 22, 23}), DibPixels(cropped.get()));
    const TBitmapInfoHeader header = testing::DibHeaderOf(cropped.get());
    EXPECT_EQ(111, header.biXPelsPerMeter);
    EXPECT_EQ(222, header.biYPelsPerMeter);
    EXPECT_EQ(0xF4000Bu, ShownColour(cropped.get(), 0, 1));  // the source's colour table came along

    // DibCopyRect: Top and Bottom count from the top of the picture.
    const void* dib = GlobalLock(source.get());
    TBlockPtr copied(DibCopyRect(dib, TRect{1, 1, 4, 3}));
    GlobalUnlock(source.get());
    ASSERT_TRUE(copied);
    EXPECT_EQ((std::vector<uint32_t>{21, 22, 23, 31, 32, 33}), DibPixels(copied.get()));

    TCoreTestDouble core;
    TBlockPtr four = MakeDib(4, 4, 4, [](int, int) { return 0; });
    EXPECT_EQ(nullptr, CropDibHandle(four.get(), TRect{0, 0, 2, 2}));
    ASSERT_EQ(1u, core.LogsAt(3).size());
    EXPECT_EQ("Error: unable to Copy image with 4 bpp.", core.LogsAt(3)[0]);
    for (const TRect& outside : {TRect{0, 0, 7, 2}, TRect{2, 2, 2, 4}, TRect{-1, 0, 2, 2}}) {
        EXPECT_EQ(nullptr, CropDibHandle(source.get(), outside));
    }
}

}  // namespace
}  // namespace orbenta
