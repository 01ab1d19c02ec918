// The snapshot road on DIBs of known pixels: sizes, the gray of (R + G + B) / 3, the resolution
// of 100 micrometres, and frames longer or shorter than the capture format.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "plugins/xray_modules/MxSensIon/IonImage.h"

namespace orbenta::MxSensIon {
namespace {

// Frees its handle at the end of the scope. The tests declare it before the TLockedDib on the same
// handle, so the lock is released first, destruction running in reverse order.
struct TDibBlock {
    HGLOBAL Handle;
    ~TDibBlock() { GlobalFree(Handle); }
};

// A 24-bit DIB whose pixel (X, Y), Y counted from the top, is blue X, green Y, red X + Y (mod 256).
HGLOBAL PatternDib(int32_t Width, int32_t Height)
{
    size_t size = 0;
    HGLOBAL dib = DibCreateHandle(Width, Height, 24, 0, size);
    const TLockedDib locked(dib);
    auto* bits = static_cast<uint8_t*>(DibGetBits(locked.Dib()));
    const int64_t step = DibRowBytes(locked.Dib());
    for (int32_t y = 0; y < Height; ++y) {
        // Rows lie bottom-up in memory: with a height of 800, the top row y = 0 is written at row
        // 799 and y = 799 at row 0.
        uint8_t* row = bits + (Height - 1 - y) * step;
        for (int32_t x = 0; x < Width; ++x) {
            // Samples are stored blue, green, red. The casts wrap at 256, so x = 300 is stored as
            // 44.
            row[3 * x] = static_cast<uint8_t>(x);
            row[3 * x + 1] = static_cast<uint8_t>(y);
            row[3 * x + 2] = static_cast<uint8_t>(x + y);
        }
    }
    return dib;
}

struct TSizeCase {
    int32_t Width, Height, ExpectedWidth, ExpectedHeight;
};

class IonSnapshotSizeTest : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(IonSnapshotSizeTest, TheLongerSideIsAtMostAThousand)
{
    const TSizeCase& c = GetParam();
    const TDibBlock frame{PatternDib(c.Width, c.Height)};
    std::vector<std::string> log;
    size_t size = 0;
    const TDibBlock snapshot{IonSnapshotDib(frame.Handle, size, [&](const std::string& Line) { log.push_back(Line); })};
    ASSERT_NE(nullptr, snapshot.Handle);
    const TLockedDib locked(snapshot.Handle);
    EXPECT_EQ(8, DibBitCount(locked.Dib()));
    EXPECT_EQ(c.ExpectedWidth, DibWidth(locked.Dib()));
    EXPECT_EQ(c.ExpectedHeight, DibHeight(locked.Dib()));
    // The reported size has to cover the whole DIB, as it is handed on together with the handle.
    EXPECT_EQ(static_cast<size_t>(DibTotalSize(locked.Dib())), size);
    // 10000 pixels per metre is one pixel every 100 micrometres.
    EXPECT_EQ(10000, locked.Info()->biXPelsPerMeter);
    EXPECT_EQ(10000, locked.Info()->biYPelsPerMeter);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ("Converting to gray scale", log[0]);
    EXPECT_EQ("Original image dimension: " + std::to_string(c.Width) + " X " + std::to_string(c.Height), log[1]);
    const bool resampled = c.Width != c.ExpectedWidth || c.Height != c.ExpectedHeight;
    // The third log line appears only when the size changes. Asserting the count first also keeps
    // log[2] within range.
    ASSERT_EQ(resampled ? 3u : 2u, log.size());
    if (resampled) {
        EXPECT_EQ("Resampling image to: " + std::to_string(c.ExpectedWidth) + " X " + std::to_string(c.ExpectedHeight),
                  log[2]);
    }
}

// 1600 x 1200 shrinks by 1000 / 1600 = 0.625 to 1000 x 750, and the upright case does the same
// with the sides swapped. 1001 x 3 gives a height of 3 * 1000 / 1001 = 2.997, which has to be
// rounded to 3, not cut to 2. Frames within the limit keep their size and are not enlarged.
INSTANTIATE_TEST_SUITE_P(Sizes, IonSnapshotSizeTest,
                         ::testing::Values(TSizeCase{1600, 1200, 1000, 750}, TSizeCase{1000, 800, 1000, 800},
                                           TSizeCase{1200, 1600, 750, 1000}, TSizeCase{1001, 3, 1000, 3},
                                           TSizeCase{640, 480, 640, 480}));

// 1000 x 800 is exactly at the limit, so no resampling blurs the values and single pixels can be
// compared.
TEST(IonSnapshotTest, AnUnchangedSizeKeepsEveryPixelsMeanOfItsThreeSamplesUpright)
{
    const TDibBlock frame{PatternDib(1000, 800)};
    size_t size = 0;
    const TDibBlock snapshot{IonSnapshotDib(frame.Handle, size, [](const std::string&) {})};
    const TLockedDib locked(snapshot.Handle);
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(locked.Dib()));
    const int64_t step = DibRowBytes(locked.Dib());
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {999, 0}, {0, 799}, {300, 200}, {999, 799}}) {
        // For (300, 200) the samples are 44, 200 and 500 - 256 = 244; their sum 488 divided by 3
        // gives 162, the fraction dropped. That pixel lies in memory row 799 - 200 = 599.
        const int expected = ((x & 255) + (y & 255) + ((x + y) & 255)) / 3;
        EXPECT_EQ(expected, bits[(799 - y) * step + x]) << x << "," << y;
    }
    // With this table a pixel's index is also its brightness, so the bytes compared above are the
    // gray values themselves.
    EXPECT_TRUE(DibHasIdentityGrayTable(locked.Dib()));
}

TEST(IonSnapshotTest, AResampledSnapshotKeepsTheTopOfThePictureOnTop)
{
    // Gray 50 in the top half, 200 in the bottom half.
    size_t size = 0;
    const TDibBlock frame{DibCreateHandle(1600, 1200, 24, 0, size)};
    {
        const TLockedDib locked(frame.Handle);
        auto* bits = static_cast<uint8_t*>(DibGetBits(locked.Dib()));
        const int64_t step = DibRowBytes(locked.Dib());
        // The lower 600 memory rows are the bottom half of the picture. All three samples of a
        // pixel are equal, so their mean is again 200 or 50.
        for (int32_t row = 0; row < 1200; ++row) std::memset(bits + row * step, row < 600 ? 200 : 50, 1600 * 3);
    }
    const TDibBlock snapshot{IonSnapshotDib(frame.Handle, size, [](const std::string&) {})};
    const TLockedDib locked(snapshot.Handle);
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(locked.Dib()));
    const int64_t step = DibRowBytes(locked.Dib());
    // The result is 1000 x 750, so memory row 749 is the top. Both probed rows are far from the
    // edge between the halves, where resampling could mix the two grays.
    EXPECT_EQ(50, bits[749 * step + 500]) << "top row";
    EXPECT_EQ(200, bits[0 * step + 500]) << "bottom row";
}

TEST(IonSnapshotTest, OnlyA24BitDibGivesASnapshot)
{
    size_t size = 0;
    const TDibBlock gray{DibCreateGrayHandle(16, 16, 8, size)};
    // Input of the wrong depth is refused with a null result and a size of 0, not an exception. A
    // null handle is refused in the same way.
    EXPECT_EQ(nullptr, IonSnapshotDib(gray.Handle, size, [](const std::string&) {}));
    EXPECT_EQ(0u, size);
    EXPECT_EQ(nullptr, IonSnapshotDib(nullptr, size, [](const std::string&) {}));
}

TEST(IonFrameToDibTest, ALongerFrameIsCutAndAShorterOneLeavesTheRestBlack)
{
    // 4 x 2 pixels: rows of 12 bytes, 24 pixel bytes.
    std::vector<uint8_t> longer(100, 7);
    const TDibBlock cut{FrameToDib24(longer.data(), longer.size(), 4, 2)};
    ASSERT_NE(nullptr, cut.Handle);
    {
        const TLockedDib locked(cut.Handle);
        const auto* bits = static_cast<const uint8_t*>(DibGetBits(locked.Dib()));
        EXPECT_EQ(std::vector<uint8_t>(24, 7), std::vector<uint8_t>(bits, bits + 24));
        // The surplus 76 of the 100 bytes do not enlarge the block either: it is exactly as long
        // as the DIB.
        EXPECT_EQ(static_cast<size_t>(DibTotalSize(locked.Dib())), GlobalSize(cut.Handle));
    }
    std::vector<uint8_t> shorter(10, 9);
    const TDibBlock padded{FrameToDib24(shorter.data(), shorter.size(), 4, 2)};
    const TLockedDib locked(padded.Handle);
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(locked.Dib()));
    std::vector<uint8_t> expected(24, 0);
    // Ten bytes fill three whole pixels and the first sample of the fourth; the other 14 stay 0.
    std::fill(expected.begin(), expected.begin() + 10, 9);
    EXPECT_EQ(expected, std::vector<uint8_t>(bits, bits + 24));
    // A width of 0 gives no DIB at all, not an empty one.
    EXPECT_EQ(nullptr, FrameToDib24(shorter.data(), shorter.size(), 0, 2));
}

}  // namespace
}  // namespace orbenta::MxSensIon
