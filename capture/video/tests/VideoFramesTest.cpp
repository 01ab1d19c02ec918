// The frame steps of the video form: pixel size, orientation, gray reduction and the 24-bit check.
#include <gtest/gtest.h>

#include <vector>

#include "capture/video/VideoFrames.h"
#include "imaging/dib/DibHelpers.h"

namespace orbenta {
namespace {

// The fields stand in the byte order of a 24-bit DIB pixel, so {12, 2, 1} is blue 12, green 2, red
// 1. The defaulted comparison lets EXPECT_EQ compare whole pictures.
struct TPx {
    uint8_t rgbtBlue, rgbtGreen, rgbtRed;
    friend bool operator==(const TPx&, const TPx&) = default;
};
// A picture as rows top to bottom of (blue, green, red).
using TPicture = std::vector<std::vector<TPx>>;

// Builds a 24-bit DIB from the picture, which needs at least one row because the width is taken
// from row 0. The caller owns the handle and frees it with GlobalFree. The padding value is a
// parameter so that a test can choose what stands behind the pixels of a row; three pixels take 9
// bytes and the row 12, which leaves 3 bytes of it.
HGLOBAL MakeDib(const TPicture& Picture, int32_t XPels = 0, int32_t YPels = 0, uint8_t Padding = 0x77)
{
    const auto height = static_cast<int32_t>(Picture.size());
    const auto width = static_cast<int32_t>(Picture[0].size());
    size_t size = 0;
    HGLOBAL dib = DibCreateHandle(width, height, 24, 0, size);
    auto* header = static_cast<TBitmapInfoHeader*>(GlobalLock(dib));
    header->biXPelsPerMeter = XPels;
    header->biYPelsPerMeter = YPels;
    auto* bits = static_cast<uint8_t*>(DibGetBits(header));
    const int64_t rowBytes = DibRowBytes(header);
    for (int32_t y = 0; y < height; ++y) {
        // DIB rows are stored bottom first, so picture row y goes to stored row height - 1 - y:
        // with two rows, the top one is written second.
        uint8_t* row = bits + (height - 1 - y) * rowBytes;
        std::fill(row, row + rowBytes, Padding);  // the padding is no pixel
        for (int32_t x = 0; x < width; ++x) {
            row[3 * x] = Picture[y][x].rgbtBlue;
            row[3 * x + 1] = Picture[y][x].rgbtGreen;
            row[3 * x + 2] = Picture[y][x].rgbtRed;
        }
    }
    GlobalUnlock(dib);
    return dib;
}

// The reverse of MakeDib: it undoes the bottom-up order and skips the padding, so two DIBs that
// differ only in padding give equal pictures. The handle stays with the caller.
TPicture PictureOf(HGLOBAL Dib)
{
    const TLockedBlock block(Dib);
    const auto* header = reinterpret_cast<const TBitmapInfoHeader*>(block.Data());
    EXPECT_EQ(24, header->biBitCount);
    const TDibSize size = DibGetSize(header);
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(header));
    TPicture picture(static_cast<size_t>(size.Height), std::vector<TPx>(static_cast<size_t>(size.Width)));
    for (int32_t y = 0; y < size.Height; ++y) {
        const uint8_t* row = bits + (size.Height - 1 - y) * DibRowBytes(header);
        for (int32_t x = 0; x < size.Width; ++x) picture[y][x] = {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    }
    return picture;
}

// The picture turned a quarter counter-clockwise as shown (the program's 90 degrees).
TPicture QuarterTurn(const TPicture& P)
{
    const size_t h = P.size(), w = P[0].size();
    TPicture r(w, std::vector<TPx>(h));
    // The last column becomes the first row. For a picture 3 wide and 2 high the result is 2 wide
    // and 3 high, and r[0][0] takes P[0][2], the old top right corner.
    for (size_t y = 0; y < w; ++y)
        for (size_t x = 0; x < h; ++x) r[y][x] = P[x][w - 1 - y];
    return r;
}
TPicture MirrorLeftRight(TPicture P)
{
    for (auto& row : P) std::reverse(row.begin(), row.end());
    return P;
}
TPicture MirrorTopBottom(TPicture P)
{
    std::reverse(P.begin(), P.end());
    return P;
}

// Each of the six pixels is different (row 1, column 2 is {12, 2, 1}) and the width is not the
// height, so a wrong turn or mirror cannot pass for the expected one. The odd width also gives
// every row padding.
TPicture Asymmetric()
{
    TPicture p(2, std::vector<TPx>(3));
    for (uint8_t y = 0; y < 2; ++y)
        for (uint8_t x = 0; x < 3; ++x) p[y][x] = {static_cast<uint8_t>(10 * y + x), static_cast<uint8_t>(x), static_cast<uint8_t>(y)};
    return p;
}

TEST(VideoFramesTest, PixelSizeFromTheResolution)
{
    // The size is 1,000,000 divided by the pixels per metre, thus in micrometres: 4000 gives 250
    // and 8000 gives 125. An axis without a resolution takes the other axis's size, and with
    // neither set both are 100.
    const struct {
        int32_t X, Y;
        double SizeX, SizeY;
    } cases[] = {{10000, 0, 100, 100}, {0, 10000, 100, 100}, {0, 0, 100, 100}, {20000, 20000, 50, 50}, {4000, 8000, 250, 125}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.X) + " " + std::to_string(c.Y));
        TBitmapInfoHeader header{};
        header.biXPelsPerMeter = c.X;
        header.biYPelsPerMeter = c.Y;
        const TFramePixelSize size = FramePixelSize(header);
        EXPECT_DOUBLE_EQ(c.SizeX, size.X);
        EXPECT_DOUBLE_EQ(c.SizeY, size.Y);
    }
}

// The input form's frames: only a frame without any resolution gets the default one.
TEST(VideoFramesTest, AFrameWithoutResolutionGetsTheDefaultOne)
{
    // The axes are not filled in separately: {20000, 0} keeps its zero, although only one axis is
    // known.
    const struct {
        int32_t X, Y, ResultX, ResultY;
    } cases[] = {{0, 0, 10000, 10000}, {20000, 0, 20000, 0}, {0, 5000, 0, 5000}, {4000, 8000, 4000, 8000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.X) + " " + std::to_string(c.Y));
        HGLOBAL dib = MakeDib(Asymmetric(), c.X, c.Y);
        const TPicture before = PictureOf(dib);
        SetMissingResolution(dib, 10000);
        {
            const TLockedBlock block(dib);
            const auto* header = reinterpret_cast<const TBitmapInfoHeader*>(block.Data());
            EXPECT_EQ(c.ResultX, header->biXPelsPerMeter);
            EXPECT_EQ(c.ResultY, header->biYPelsPerMeter);
        }
        // Only the header may change; the pixels must read the same as before the call.
        EXPECT_EQ(before, PictureOf(dib));
        GlobalFree(dib);
    }
}

// The two rotate flags add up, 90 + 180 = 270, and the mirrors work on the turned picture. The
// order shows in "90 and mirror x": its top left pixel is p[1][2], {12, 2, 1}, while mirroring
// first would put p[0][0] there.
TEST(VideoFramesTest, OrientationButtonsTurnThenMirror)
{
    const TPicture p = Asymmetric();
    const struct {
        const char* Name;
        TFrameOrientation Orientation;
        int32_t Degrees;
        TPicture Expected;
    } cases[] = {
        {"none", {}, 0, p},
        {"rotate 90", {true, false, false, false}, 90, QuarterTurn(p)},
        {"rotate 180", {false, true, false, false}, 180, QuarterTurn(QuarterTurn(p))},
        {"both: 270", {true, true, false, false}, 270, QuarterTurn(QuarterTurn(QuarterTurn(p)))},
        {"mirror x", {false, false, true, false}, 0, MirrorLeftRight(p)},
        {"mirror y", {false, false, false, true}, 0, MirrorTopBottom(p)},
        {"90 and mirror x", {true, false, true, false}, 90, MirrorLeftRight(QuarterTurn(p))},
        {"180, both mirrors", {false, true, true, true}, 180, p},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Degrees, c.Orientation.Degrees());
        HGLOBAL dib = MakeDib(p, 5000, 10000);
        HGLOBAL oriented = ApplyOrientation(dib, c.Orientation);
        ASSERT_NE(nullptr, oriented);
        // Even with no button set the result is a DIB of its own, so both handles have to be
        // freed.
        EXPECT_NE(dib, oriented);
        EXPECT_EQ(c.Expected, PictureOf(oriented));
        EXPECT_EQ(p, PictureOf(dib)) << "the frame itself stays";
        GlobalFree(oriented);
        GlobalFree(dib);
    }
}

// A pixel passes as gray while its channels lie at most 4 apart: 100, 104, 102 passes and 100,
// 100, 105 does not. One pixel beyond the limit is enough for the whole frame to be refused with
// null.
TEST(VideoFramesTest, FramesWithoutColourWithinFourBecomeGray)
{
    const struct {
        const char* Name;
        TPx Odd;
        bool Gray;
    } cases[] = {{"equal", {100, 100, 100}, true},
                 {"within 4", {100, 104, 102}, true},
                 {"blue off by 4", {104, 100, 100}, true},
                 {"red off by 5", {100, 100, 105}, false},
                 {"green off by 5", {105, 100, 102}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPicture picture(3, std::vector<TPx>(3, TPx{50, 51, 52}));
        // The pixel under test is the middle one of the bottom row, which is stored first, so its
        // gray value is found at bits[1]. The other pixels spread by only 2 and never decide the
        // case.
        picture[2][1] = c.Odd;
        HGLOBAL dib = MakeDib(picture, 20000, 20000, 0x10);  // padding far from gray
        HGLOBAL gray = ReduceToGray(dib, 4);
        EXPECT_EQ(c.Gray, gray != nullptr);
        if (gray != nullptr) {
            const TLockedBlock block(gray);
            const auto* header = reinterpret_cast<const TBitmapInfoHeader*>(block.Data());
            EXPECT_EQ(8, header->biBitCount);
            // The reduced frame must keep the resolution, since the pixel size is worked out from
            // it.
            EXPECT_EQ(20000, header->biXPelsPerMeter);
            EXPECT_TRUE(DibHasGrayPalette(header, 0));
            const auto* bits = static_cast<const uint8_t*>(DibGetBits(header));
            EXPECT_EQ(51, bits[2 * DibRowBytes(header)]);  // top row, (50 + 51 + 52) / 3
            // The gray value is the mean of the channels, rounded down: 104 + 100 + 100 = 304
            // gives 101.
            EXPECT_EQ((c.Odd.rgbtBlue + c.Odd.rgbtGreen + c.Odd.rgbtRed) / 3, bits[1]);  // bottom row
            GlobalFree(gray);
        }
        GlobalFree(dib);
    }
}

// Zero means the frame is accepted; otherwise the frame's own bit count comes back, 8 here.
// ReduceToGray also answers null for a frame that is not 24-bit, so its null does not by itself
// mean that the frame has colour.
TEST(VideoFramesTest, OnlyTwentyFourBitFramesPass)
{
    HGLOBAL colour = MakeDib(Asymmetric());
    EXPECT_EQ(0, FrameBitCountIfNot24(colour));
    size_t size = 0;
    HGLOBAL gray = DibCreateGrayHandle(4, 4, 8, size);
    EXPECT_EQ(8, FrameBitCountIfNot24(gray));
    EXPECT_EQ(nullptr, ReduceToGray(gray, 4));
    GlobalFree(gray);
    GlobalFree(colour);
}

}  // namespace
}  // namespace orbenta
