#include "imaging/ui/BitmapHelpers.h"

#include <gtest/gtest.h>

#include "foundation/testing/CoreTestDouble.h"
#include "imaging/tests/DibTestSupport.h"
#include "imaging/ui/DibDrawing.h"
#include "platform/rtl/PixelAllocGate.h"

namespace orbenta {
namespace {

using testing::TBlockPtr;

QImage Filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

TEST(BitmapHelpersTest, ImageListItemsAndCentredGraphics)
{
    TImageList list{4, 3, {Filled(4, 3, qRgb(255, 0, 0)), Filled(2, 2, qRgb(0, 0, 255))}};
    QImage bitmap;
    ImageListItemToBitmap(list, 1, bitmap);
    EXPECT_EQ(QSize(4, 3), bitmap.size());
    EXPECT_EQ(qRgb(0, 0, 255), bitmap.pixel(1, 1));
    EXPECT_EQ(0, qAlpha(bitmap.pixel(3, 2)));  // the rest stays transparent
    ImageListItemToBitmap(list, 5, bitmap);
    EXPECT_EQ(0, qAlpha(bitmap.pixel(0, 0)));

    const QImage centred = CenterGraphicOnBitmap(Filled(2, 2, qRgb(0, 255, 0)), 7, 5);
    EXPECT_EQ(QSize(7, 5), centred.size());
    EXPECT_EQ(0, qAlpha(centred.pixel(1, 1)));
    EXPECT_EQ(qRgb(0, 255, 0), centred.pixel(2, 1));  // (7 - 2) div 2, (5 - 2) div 2
    EXPECT_EQ(qRgb(0, 255, 0), centred.pixel(3, 2));
    EXPECT_EQ(0, qAlpha(centred.pixel(4, 2)));
}

// The file form of a 32-bit BMP that declares Width x Height pixels and holds Pixels bytes of them.
QByteArray BmpDeclaring(int32_t Width, int32_t Height, int PixelBytes)
{
    QByteArray bytes(54 + PixelBytes, '\0');
    auto put32 = [&](int at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = char((value >> (8 * i)) & 0xff);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, uint32_t(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(Width));
    put32(22, uint32_t(Height));
    bytes[26] = 1;   // planes
    bytes[28] = 32;  // bits per pixel
    return bytes;
}

// A stored picture of a few bytes may declare far more pixels than it holds: its size meets the
// pixel limit before anything is decoded, as a toolbar button picture from the database does.
TEST(BitmapHelpersTest, StoredPicturesMeetThePixelLimitBeforeDecoding)
{
    const QByteArray small = BmpDeclaring(2, 2, 16);
    const QImage decoded = DecodeStoredPicture(small.constData(), small.size(), "BMP", "Test picture");
    EXPECT_EQ(QSize(2, 2), decoded.size());
    EXPECT_TRUE(DecodeStoredPicture("not a picture", 13, "BMP", "Test picture").isNull());

    const QByteArray tall = BmpDeclaring(2, 16777214, 16);  // 128 MiB of pixels in 70 bytes
    SetPixelBufferLimit(int64_t{64} << 20);
    EXPECT_THROW(DecodeStoredPicture(tall.constData(), tall.size(), "BMP", "Test picture"), EImageTooLarge);
    SetPixelBufferLimit(0);
}

TEST(BitmapHelpersTest, GrayPalettesAndStrictDibConversion)
{
    QImage indexed(3, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(10, 10, 11), qRgb(255, 255, 255)});
    int32_t count = 0;
    EXPECT_FALSE(GetBitmapGrayPalette(indexed, count, 0));
    EXPECT_EQ(3, count);
    EXPECT_TRUE(GetBitmapGrayPalette(indexed, count, 1));
    EXPECT_FALSE(GetBitmapGrayPalette(Filled(2, 2, 0), count, 255));
    EXPECT_EQ(0, count);

    TCoreTestDouble core;
    size_t size = 0;
    QImage mono(9, 2, QImage::Format_Mono);
    mono.fill(1);
    EXPECT_EQ(nullptr, BitmapToDibHandle(mono, size));
    EXPECT_EQ(0u, size);
    ASSERT_EQ(1u, core.LogsAt(3).size());
    EXPECT_EQ("BitmapToDib: unsupported pixel format", core.LogsAt(3)[0]);
    TBlockPtr colour(BitmapToDibHandle(Filled(3, 2, qRgb(1, 2, 3)), size));
    ASSERT_TRUE(colour);
    EXPECT_EQ(24, testing::DibHeaderOf(colour.get()).biBitCount);
    EXPECT_EQ(std::vector<uint32_t>(6, 0x010203u), testing::DibPixels(colour.get()));
}

}  // namespace
}  // namespace orbenta
