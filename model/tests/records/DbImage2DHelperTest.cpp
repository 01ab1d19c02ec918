/*
 * Checks how thumbnails are made from a decoded image and handed over for storage. A fake record
 * supplies colour-marked pixels, the helper returns a handle with kind, format, block and size,
 * and the test loads that block again to see its dimensions and which way up it is. Small
 * thumbnails are plain DIBs and large ones are JPEGs. The meaning of the produced flag beside a
 * null handle depends on the case, so the last test sets it before most calls.
 */
#include "model/records/DbImage2DHelper.h"

#include <gtest/gtest.h>

#include "foundation/testing/CoreTestDouble.h"
#include "imaging/tests/ImageDataTestSupport.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "model/records/ObImageData.h"
#include "model/records/PhotoData.h"
#include "platform/win/Dib.h"

namespace orbenta {
namespace {

using testing::MakeBuffer;
using testing::SampleAt;
using testing::TProgramVersionScope;

TEST(DbImage2DHelperTest, ComputeThumbnailSize)
{
    struct TCase {
        int32_t width, height, limit;
        bool resize;
        int32_t newWidth, newHeight;
    };
    // The longer side shrinks to the limit and the other follows, cut down to a whole number: 185
    // x 100 gives 160 x 86, from 86.48. An excess of up to 24 over the limit is tolerated, so 184
    // stays and 185 is scaled. A 16 x 400 picture is left alone. A side of zero or less gives 0 x
    // 0. The last row needs arithmetic wider than 32 bits, as 2000000000 times 160 doesn't fit.
    const TCase cases[] = {
        {1000, 500, 160, true, 160, 80},   {500, 1000, 160, true, 80, 160},
        {1000, 999, 160, true, 160, 159},  {500, 506, 160, true, 160, 161},  // 158 raised to 160
        {150, 100, 160, false, 150, 100},  {184, 100, 160, false, 184, 100},  // exceeds by 24 only
        {185, 100, 160, true, 160, 86},    {16, 400, 160, false, 16, 400},
        {1000, 500, 312, true, 312, 156},  {100000, 1, 160, true, 160, 1},  // height at least 1
        {0, 100, 160, false, 0, 0},        {100, -1, 160, false, 0, 0},
        {2000000000, 2000000000, 160, true, 160, 160},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "/" + std::to_string(c.limit));
        // Starts as the opposite of the expected value, and the sizes at -1, so an output that the
        // function fails to write shows up.
        bool resize = !c.resize;
        int32_t width = -1, height = -1;
        TDbImage2DHelper::ComputeThumbnailSize(c.width, c.height, c.limit, resize, width, height);
        EXPECT_EQ(c.resize, resize);
        EXPECT_EQ(c.newWidth, width);
        EXPECT_EQ(c.newHeight, height);
    }
}

// An image record that holds a decoded image and nothing stored.
class TFakeRecord : public IDbImage2DRecord {
public:
    // A null pointer leaves the image data empty while the record still reports a picture, which
    // gives the case of a record whose pixels can't be had.
    explicit TFakeRecord(IHvxMemoryIpp* pixels) : image_(TObImageData::Create())
    {
        // Callers pass the pointer of a temporary smart pointer that ends with their statement, so
        // from then on the buffer lives by what the image core holds.
        if (pixels != nullptr) image_->GetCore().SetBuffer(pixels);
    }
    TObImageData& GetImageData() override { return *image_; }
    bool HasImageBitmap() const override { return true; }
    bool HasThumbnail() const override { return false; }
    // The record says it has no thumbnail, so a call here means the helper didn't heed that
    // answer, and the test fails.
    void DecodeThumbnailInto(TObImageData&) override { FAIL() << "no thumbnail is stored"; }

private:
    std::unique_ptr<TObImageData> image_;
};

// Colour rows: the top line (the last row of a bottom-up buffer) is red, the rest blue.
IntfPtr<IHvxMemoryIpp> MarkedColourImage(int width, int height)
{
    // Channels run blue, green, red, so channel 2 is red and channel 0 blue. The red band is an
    // eighth of the height: for 500 rows it is rows 438 to 499. That is thick enough to survive
    // scaling, about ten rows of an 80-row thumbnail.
    return MakeBuffer(IppFormat8uC3, width, height, [height](int, int row, int c) {
        const bool top = row >= height - height / 8;
        return (top ? c == 2 : c == 0) ? 255 : 0;
    });
}

TEST(DbImage2DHelperTest, TheSmallThumbnailIsAnUprightDib)
{
    TProgramVersionScope version;
    // A wide and a tall picture that must shrink, and one below the limit that keeps its 150 x
    // 100.
    for (const auto& [width, height] : {std::pair{1000, 500}, std::pair{500, 1000}, std::pair{150, 100}}) {
        SCOPED_TRACE(width);
        TFakeRecord record(MarkedColourImage(width, height).get());
        TDbImage2DHelper helper;
        helper.SetImage(&record);
        bool produced = false;
        std::unique_ptr<TObDbImageHandle> handle = helper.GetHandleForStorage(DbImageKindThumbnail, produced);
        ASSERT_TRUE(produced);
        ASSERT_NE(nullptr, handle);
        EXPECT_EQ(DbImageKindThumbnail, handle->Kind);
        EXPECT_EQ(DbImageFormatDib, handle->Format);
        // The size handed over is that of the whole memory block, not one worked out from the
        // dimensions.
        EXPECT_EQ(GlobalSize(handle->Block), handle->Size);

        auto decoded = TObImageData::Create();
        decoded->LoadFromGlobalHandle(handle->Block, static_cast<int64_t>(handle->Size));
        IntfPtr<IHvxMemoryIpp> pixels = decoded->GetIppBuffer();
        const TPoint size = pixels->GetDimensions();
        bool resize = false;
        int32_t expectedWidth = 0, expectedHeight = 0;
        // The expected size comes from the function that the first test checks against fixed
        // numbers, so this test only asks whether the helper applies it with limit 160.
        TDbImage2DHelper::ComputeThumbnailSize(width, height, 160, resize, expectedWidth, expectedHeight);
        EXPECT_EQ(expectedWidth, size.X);
        EXPECT_EQ(expectedHeight, size.Y);
        // Rows are stored from the bottom up, so the last row is the top of the picture. An exact
        // 255 can be asked for because a DIB loses nothing and the sampled rows lie well inside
        // their colour.
        EXPECT_EQ(255, SampleAt(pixels.get(), size.X / 2, size.Y - 1, 2));  // red on top
        EXPECT_EQ(255, SampleAt(pixels.get(), size.X / 2, 0, 0));           // blue at the bottom
    }
}

// Large thumbnails are expanded with bit 3 alone, as every installation stores them: the JPEG
// holds the picture upside down and expands upright.
TEST(DbImage2DHelperTest, ColourImagesGetALargeJpegThatExpandsUpright)
{
    TProgramVersionScope version;
    // One picture above the large limit of 312 and one below it, which must get a large thumbnail
    // all the same.
    for (const auto& [width, height] : {std::pair{1000, 500}, std::pair{300, 200}}) {
        SCOPED_TRACE(width);
        TFakeRecord record(MarkedColourImage(width, height).get());
        TDbImage2DHelper helper;
        helper.SetImage(&record);
        bool produced = false;
        std::unique_ptr<TObDbImageHandle> handle = helper.GetHandleForStorage(DbImageKindLargeThumbnail, produced);
        ASSERT_TRUE(produced);
        ASSERT_NE(nullptr, handle);
        EXPECT_EQ(DbImageFormatJpeg, handle->Format);
        EXPECT_EQ(DbImageKindLargeThumbnail, handle->Kind);
        const auto* bytes = static_cast<const uint8_t*>(GlobalLock(handle->Block));
        EXPECT_TRUE(IsJpegSignature(bytes, static_cast<int64_t>(handle->Size)));
        GlobalUnlock(handle->Block);

        auto decoded = TObImageData::Create();
        decoded->LoadFromGlobalHandle(handle->Block, static_cast<int64_t>(handle->Size));
        // The loaded block is still a JPEG, so it is decompressed before its pixels are read.
        decoded->GetCore().Decompress();
        IntfPtr<IHvxMemoryIpp> pixels = decoded->GetIppBuffer();
        const TPoint size = pixels->GetDimensions();
        // 336 is the limit 312 plus the tolerance of 24: 1000 shrinks to 312, 300 stays.
        EXPECT_EQ(width > 336 ? 312 : width, size.X);
        // JPEG changes colours a little, so the samples need only exceed 200.
        EXPECT_GT(SampleAt(pixels.get(), size.X / 2, 0, 2), 200);           // the file: red at the bottom
        EXPECT_GT(SampleAt(pixels.get(), size.X / 2, size.Y - 1, 0), 200);  // blue on top

        HGLOBAL dib = nullptr;
        size_t dibSize = 0;
        // The row order flag is the only one passed, and it makes the expansion turn the rows
        // over. The checks below therefore expect the colours the other way round from those of
        // the file. The expanded DIB belongs to the test, which frees it.
        ASSERT_TRUE(GetExpandedDib(PhotoFlagRowOrder, handle->Block, handle->Size, dibSize, StoredFormatJpeg, dib,
                                   true, 2));
        auto shown = TObImageData::Create();
        shown->LoadFromGlobalHandle(dib, static_cast<int64_t>(dibSize));
        GlobalFree(dib);
        IntfPtr<IHvxMemoryIpp> expanded = shown->GetIppBuffer();
        EXPECT_GT(SampleAt(expanded.get(), size.X / 2, size.Y - 1, 2), 200);  // shown: red on top
        EXPECT_GT(SampleAt(expanded.get(), size.X / 2, 0, 0), 200);           // blue at the bottom
    }
}

TEST(DbImage2DHelperTest, GreyAndTinyImagesAndNoRecord)
{
    TProgramVersionScope version;
    TDbImage2DHelper helper;
    bool produced = false;
    // Without a record the handle is null although produced is true, so a caller must look at the
    // handle as well as the flag.
    EXPECT_EQ(nullptr, helper.GetHandleForStorage(DbImageKindThumbnail, produced));
    EXPECT_TRUE(produced);

    // A grey image has a small thumbnail but no large one; produced stays as it was.
    TFakeRecord grey(MakeBuffer(IppFormat8uC1, 400, 300, [](int x, int, int) { return x & 0xFF; }).get());
    helper.SetImage(&grey);
    produced = false;
    EXPECT_NE(nullptr, helper.GetHandleForStorage(DbImageKindThumbnail, produced));
    EXPECT_TRUE(produced);
    produced = false;
    EXPECT_EQ(nullptr, helper.GetHandleForStorage(DbImageKindLargeThumbnail, produced));
    EXPECT_FALSE(produced);

    TCoreTestDouble core;
    // Two records that yield no thumbnail: one only 16 pixels wide, one with no pixels at all.
    // Each pointer is taken over by the unique_ptr at the top of the loop body, which frees it at
    // the end of the round.
    for (TFakeRecord* record : {new TFakeRecord(MarkedColourImage(16, 400).get()), new TFakeRecord(nullptr)}) {
        std::unique_ptr<TFakeRecord> owned(record);
        helper.SetImage(record);
        // Set to true so that the false expected below must come from the call. This differs from
        // the grey picture's large thumbnail, where the flag isn't touched.
        produced = true;
        EXPECT_EQ(nullptr, helper.GetHandleForStorage(DbImageKindThumbnail, produced));
        EXPECT_FALSE(produced);
    }
    const std::vector<std::string> lines = core.LogsAt(1);
    // Each of the two records logs one line. The count is asserted first because the next check
    // reads the first line.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("TDbImage2DHelper.GetHandleForO3DbStorage: skipping image with low dimensions", lines[0]);
}

}  // namespace
}  // namespace orbenta
