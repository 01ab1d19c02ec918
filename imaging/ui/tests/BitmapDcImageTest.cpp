#include "imaging/ui/BitmapDcImage.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <string>
#include <vector>

#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/tests/DibTestSupport.h"
#include "imaging/tests/ImageDataTestSupport.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing::MakeDib;
using testing::TBlockPtr;
using testing_support::MessageOf;

class BitmapDcImageTest : public ::testing::Test {
protected:
    testing::TProgramVersionScope version_;
};

// The mask's rows from the top of the picture, one character per pixel ('#' 255, '.' 0).
std::vector<std::string> Rows(TImageData& mask)
{
    IntfPtr<IHvxMemoryIpp> buffer = mask.GetIppBuffer();
    const TPoint size = buffer->GetDimensions();
    std::vector<std::string> rows;
    for (int y = size.Y - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < size.X; ++x) {
            const int v = testing::SampleAt(buffer.get(), x, y, 0);
            row += v == 255 ? '#' : v == 0 ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(BitmapDcImageTest, AllocatesGrayOrColourAndRefusesOtherFormats)
{
    TBitmapDcImage bitmap;
    EXPECT_EQ("AllocDc: invalid pixel format", MessageOf([&] { bitmap.AllocDc(TPoint{4, 4}, IppFormat16uC1); }));
    EXPECT_EQ(nullptr, bitmap.Dc());
    EXPECT_EQ(nullptr, bitmap.Pixels());

    bitmap.AllocDc(TPoint{5, 2}, IppFormat8uC3);
    EXPECT_EQ(16, bitmap.RowSize());  // 15 bytes padded to 4
    bitmap.Dc()->fillRect(0, 0, 1, 1, QColor(10, 20, 30));
    const uint8_t* pixels = bitmap.Pixels();
    EXPECT_EQ((std::vector<int>{30, 20, 10, 0}), (std::vector<int>{pixels[0], pixels[1], pixels[2], pixels[3]}));

    bitmap.AllocDc(TPoint{3, 3}, IppFormat8uC1);
    EXPECT_EQ(4, bitmap.RowSize());
    EXPECT_EQ(IppFormat8uC1, bitmap.PixelFormat());
    bitmap.FreeDc();
    EXPECT_EQ(nullptr, bitmap.Dc());
    EXPECT_EQ(0, bitmap.Width());
}

TEST_F(BitmapDcImageTest, RoundRectMaskCoverage)
{
    // Inset 0 and radius 0: every pixel.
    std::unique_ptr<TImageData> whole = CreateRoundRectMaskImage(TPoint{100, 50}, 0, 0);
    EXPECT_EQ(std::vector<std::string>(50, std::string(100, '#')), Rows(*whole));
    EXPECT_TRUE(whole->GetCore().IsIpp());

    // Inset 2, radius 0: exactly the inner rectangle.
    std::unique_ptr<TImageData> inset = CreateRoundRectMaskImage(TPoint{8, 6}, 2, 0);
    EXPECT_EQ((std::vector<std::string>{"........", "........", "..####..", "..####..", "........", "........"}),
              Rows(*inset));

    // A radius cuts the corners alike on every side and leaves the middles of the sides.
    std::unique_ptr<TImageData> round = CreateRoundRectMaskImage(TPoint{20, 12}, 1, 4);
    const std::vector<std::string> rows = Rows(*round);
    EXPECT_EQ('.', rows[1][1]);
    EXPECT_EQ('.', rows[10][18]);
    EXPECT_EQ('#', rows[1][10]);
    EXPECT_EQ('#', rows[6][1]);
    EXPECT_EQ(std::string(20, '.'), rows[0]);
    for (size_t y = 0; y < rows.size(); ++y) {
        EXPECT_EQ(std::string(rows[y].rbegin(), rows[y].rend()), rows[y]) << y;  // left-right symmetric
        EXPECT_EQ(rows[y], rows[rows.size() - 1 - y]) << y;                     // top-bottom symmetric
    }
}

TEST_F(BitmapDcImageTest, ApplyRoundRectMaskInMillimetres)
{
    // Without a pixel size every pixel stays.
    TBlockPtr plain = MakeDib(40, 30, 8, [](int x, int row) { return 1 + (x + row) % 200u; });
    TBlockPtr same(ApplyRoundRectMask(plain.get(), 1.0, 2.0));
    ASSERT_TRUE(same);
    EXPECT_EQ(testing::DibPixels(plain.get()), testing::DibPixels(same.get()));

    // 100 um pixels: 0.5 mm is an inset of 5 pixels; the pixel size stays with the result.
    TBlockPtr sized = MakeDib(40, 30, 8, [](int x, int row) { return 1 + (x + row) % 200u; });
    testing::SetResolution(sized.get(), 10000, 10000);
    TBlockPtr masked(ApplyRoundRectMask(sized.get(), 0.5, 0.0));
    ASSERT_TRUE(masked);
    EXPECT_EQ(10000, testing::DibHeaderOf(masked.get()).biXPelsPerMeter);
    const void* dib = GlobalLock(masked.get());
    const void* original = GlobalLock(sized.get());
    for (int row = 0; row < 30; ++row) {
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 5 && x < 35 && row >= 5 && row < 25;
            ASSERT_EQ(inside ? testing::DibPixelAt(original, x, row) : 0u, testing::DibPixelAt(dib, x, row)) << x << "," << row;
        }
    }
    GlobalUnlock(sized.get());
    GlobalUnlock(masked.get());
}

}  // namespace
}  // namespace orbenta
