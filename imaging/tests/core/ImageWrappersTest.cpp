/*
 * Exercises an image wrapper that ties image data to a processor working on the same buffer. The
 * first case wraps data the test itself keeps, while the others start from a wrapper that is
 * handed no data. Results are read back through the buffer, the core and the processor. Comparing
 * the buffer's data pointer with the processor's shows that both still see the same memory after a
 * load or a reallocation.
 */
#include "imaging/core/ImageWrappers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/values/HvxMemory.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/tests/DibTestSupport.h"
#include "imaging/tests/ImageDataTestSupport.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing::TBlockPtr;
using testing_support::MessageOf;

class ImageWrappersTest : public ::testing::Test {
protected:
    // Being a member, it is constructed before a test body runs and destroyed after it, so no test
    // has to name it.
    testing::TProgramVersionScope version_;
};

TEST_F(ImageWrappersTest, CreateOnBorrowsAnUncompressedImage)
{
    std::unique_ptr<TImageData> jpeg = TImageData::Create(true);
    jpeg->GetCore().InitJpeg();
    EXPECT_EQ("Imagedata is not IPP", MessageOf([&] { TIppImage::CreateOn(*jpeg); }));

    std::unique_ptr<TImageData> data = TImageData::Create(true);
    data->GetCore().GetIppBuffer()->AllocateWH(IppFormat8uC1, 6, 4);
    {
        // The inner scope ends the wrapper before the last checks, which then read the data
        // through its owner. Had the wrapper freed what it borrowed, those reads would touch a
        // dead object.
        std::unique_ptr<TIppImage> image = TIppImage::CreateOn(*data);
        EXPECT_FALSE(image->OwnsImageData());
        EXPECT_EQ(data.get(), image->GetImageData());
        EXPECT_EQ(data->GetIppBuffer()->GetData(), image->Processor()->Data());
    }
    // Still alive, and its format is fixed now.
    EXPECT_FALSE(data->GetCore().FormatChangeAllowed);
    EXPECT_EQ((TPoint{6, 4}), data->GetIppBuffer()->GetDimensions());
}

TEST_F(ImageWrappersTest, QuarterTurnsThroughTheProcessorExchangePixelSizesOnce)
{
    TIppImage image(IppFormat8uC1, TPoint{5, 3});
    // Unequal values make an exchange visible: 90 turns (20, 30) into (30, 20), 180 keeps it, and
    // 270 exchanges it again.
    image.GetCore().SetImageRes(20, 30);
    image.Processor()->Rotate(90);
    EXPECT_EQ((TPoint{3, 5}), image.GetIppBuffer()->GetDimensions());
    EXPECT_EQ((TDPoint{30, 20}), image.GetCore().GetImageRes());
    image.Processor()->Rotate(180);
    EXPECT_EQ((TDPoint{30, 20}), image.GetCore().GetImageRes());
    image.Processor()->Rotate(-90);  // 270 after normalising
    EXPECT_EQ((TDPoint{20, 30}), image.GetCore().GetImageRes());
}

TEST_F(ImageWrappersTest, NewImagesAreZeroAndFollowReallocation)
{
    std::unique_ptr<TIppImage> image = TIppImage::CreateWH(IppFormat16uC1, 7, 2);
    EXPECT_TRUE(image->OwnsImageData());
    EXPECT_EQ(std::vector<int>(14, 0), testing::Samples(image->GetIppBuffer().get()));
    IntfPtr<IHvxMemoryIpp> source = testing::TestImage(IppFormat8uC3, 9, 4);
    std::unique_ptr<TIppImage> like = TIppImage::CreateLike(*source);
    EXPECT_EQ(IppFormat8uC3, like->GetIppBuffer()->GetPixelFormat());
    EXPECT_EQ(std::vector<int>(9 * 4 * 3, 0), testing::Samples(like->GetIppBuffer().get()));
    // A new size and format may move the pixels, so the processor has to be pointed at the new
    // buffer as well.
    like->Reallocate(IppFormat8uC1, TPoint{3, 3});
    EXPECT_EQ(like->GetIppBuffer()->GetData(), like->Processor()->Data());
    EXPECT_EQ(3, like->Processor()->Width());
}

TEST_F(ImageWrappersTest, LoadingEndsInGrayAndSquarePixelsWithTheProcessorFollowing)
{
    // A colour DIB whose channels agree, 2:1 pixels (x 50 um, y 100 um).
    TBlockPtr dib = testing::MakeDib(40, 20, 24, [](int x, int row) { return 0x010101u * ((x * 6 + row) % 256); });
    testing::SetResolution(dib.get(), 20000, 10000);
    TIppImage image;
    image.LoadFromGlobalHandle(dib.get(), static_cast<int64_t>(GlobalSize(dib.get())), 0, 0, true, true);
    IntfPtr<IHvxMemoryIpp> buffer = image.GetIppBuffer();
    EXPECT_EQ(IppFormat8uC1, buffer->GetPixelFormat());
    // 20 rows of 100 um cover 2000 um, which takes 40 rows of 50 um; the width already has the
    // finer pitch.
    EXPECT_EQ((TPoint{40, 40}), buffer->GetDimensions());
    EXPECT_EQ(buffer->GetData(), image.Processor()->Data());
    EXPECT_EQ(40, image.Processor()->Height());

    // Without the options the image stays as loaded.
    TIppImage plain;
    plain.LoadFromGlobalHandle(dib.get(), static_cast<int64_t>(GlobalSize(dib.get())), 0, -1, false, false);
    EXPECT_EQ(IppFormat8uC3, plain.GetIppBuffer()->GetPixelFormat());
    EXPECT_EQ((TPoint{40, 20}), plain.GetIppBuffer()->GetDimensions());
    // And back to a DIB.
    size_t size = 0;
    TBlockPtr back(plain.ConvertToDib(size, false));
    EXPECT_EQ(testing::DibPixels(dib.get()), testing::DibPixels(back.get()));
}

}  // namespace
}  // namespace orbenta
