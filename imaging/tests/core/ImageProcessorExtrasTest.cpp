// The still view's processor, table and histogram helpers: Gaussian kernels, mirror and turns into
// other buffers, in-place Wiener and flatten, window by brightness and contrast, negative tables,
// gray table mapping and the smoothed histogram.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <numeric>

#include "foundation/values/HvxMemory.h"
#include "imaging/core/ImageHistogram.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/core/ImgLut.h"
#include "imaging/tests/ProcessorTestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing::Difference;
using testing::FromMat;
using testing::NewBuffer;
using testing::Random;
using testing::View;
using testing_support::MessageOf;

// View shares the buffer's pixels, so a copy that has to outlive an in-place filter needs its own
// memory.
cv::Mat Clone(IHvxMemoryIpp* buffer) { return View(buffer).clone(); }

TEST(ImageProcessorExtras, GaussianKernelSizes)
{
    struct TCase {
        double sigma;
        int32_t size, radius;
    };
    // Each size is 2 x radius + 1. The neighbours 0.75 and 0.8 lie on the two sides of the step
    // from radius 2 to 3, and sigma 0 gives a single tap, which the sum check below forces to 1.
    for (const TCase c : {TCase{0.625, 5, 2}, TCase{3.0, 19, 9}, TCase{0.0, 1, 0}, TCase{0.8, 7, 3}, TCase{0.75, 5, 2}}) {
        SCOPED_TRACE(c.sigma);
        const TGaussianKernel kernel = GaussianKernel(c.sigma);
        EXPECT_EQ(kernel.Size, c.size);
        EXPECT_EQ(kernel.Radius, c.radius);
        ASSERT_EQ(kernel.Taps.size(), size_t(c.size));
        EXPECT_NEAR(std::accumulate(kernel.Taps.begin(), kernel.Taps.end(), 0.0), 1.0, 1e-6);
        // The loop stops before the centre, so i + 1 is at most the radius. The taps must mirror
        // each other and rise strictly towards the middle.
        for (int32_t i = 0; i < c.radius; ++i) {
            EXPECT_FLOAT_EQ(kernel.Taps[size_t(i)], kernel.Taps[size_t(c.size - 1 - i)]);
            EXPECT_LT(kernel.Taps[size_t(i)], kernel.Taps[size_t(i + 1)]);
        }
        // Normalising cancels out in the ratio of two taps, so it tests sigma itself: for 3.0 the
        // first neighbour is exp(-1/18), about 0.946 of the centre. Sigma 0 is left out because it
        // would divide by zero and its kernel has no neighbour tap.
        if (c.sigma > 0) {
            EXPECT_NEAR(kernel.Taps[size_t(c.radius + 1)] / kernel.Taps[size_t(c.radius)], std::exp(-1 / (2 * c.sigma * c.sigma)), 1e-5);
        }
    }
}

TEST(ImageProcessorExtras, MirrorAndTurnsIntoOtherBuffersMatchOpenCv)
{
    for (const int32_t format : {1, 2, 4, 10}) {
        SCOPED_TRACE(format);
        // Width and height differ, so a turn that mixes up rows and columns cannot pass.
        const IntfPtr<IHvxMemoryIpp> image = Random(format, 7, 4, format == 4 ? 65536 : 256);
        const std::unique_ptr<TImageProcessor> processor = TImageProcessor::CreateForBuffer(image.get());
        IntfPtr<IHvxMemoryIpp> mirrored = NewBuffer(format, 7, 4);
        // Only a pointer and a step are handed over, so the destination must already have the
        // image's size and format.
        processor->MirrorXTo(mirrored->GetData(), mirrored->GetStep());
        cv::Mat expected;
        cv::flip(View(image.get()), expected, 1);
        EXPECT_EQ(Difference(View(mirrored.get()), expected), 0);
        struct TTurn {
            int32_t angle;
            int code;
        };
        // Positive angles turn clockwise.
        for (const TTurn t : {TTurn{90, cv::ROTATE_90_CLOCKWISE}, TTurn{-90, cv::ROTATE_90_COUNTERCLOCKWISE}, TTurn{180, cv::ROTATE_180}}) {
            // This buffer starts without pixels. RotateToImage has to allocate it, and for the
            // quarter turns the 7 x 4 image needs a 4 x 7 result.
            IntfPtr<IHvxMemoryIpp> turned = THvxMemoryIpp::Create();
            processor->RotateToImage(t.angle, turned.get());
            cv::rotate(View(image.get()), expected, t.code);
            EXPECT_EQ(Difference(View(turned.get()), expected), 0) << t.angle;
        }
    }
    // A single column has nothing to swap, so its mirror image is the column itself.
    const IntfPtr<IHvxMemoryIpp> column = Random(1, 1, 5);
    IntfPtr<IHvxMemoryIpp> copy = NewBuffer(1, 1, 5);
    TImageProcessor::CreateForBuffer(column.get())->MirrorXTo(copy->GetData(), copy->GetStep());
    EXPECT_EQ(Difference(View(copy.get()), View(column.get())), 0);
}

TEST(ImageProcessorExtras, OnlyQuarterAndHalfTurnsGoIntoABuffer)
{
    const IntfPtr<IHvxMemoryIpp> image = Random(1, 4, 3);
    const std::unique_ptr<TImageProcessor> processor = TImageProcessor::CreateForBuffer(image.get());
    IntfPtr<IHvxMemoryIpp> turned = THvxMemoryIpp::Create();
    // The message names 0, not 360: the angle is reduced to one turn before it is checked, and a
    // turn by 0 is refused as well.
    EXPECT_EQ(MessageOf<Exception>([&] { processor->RotateToImage(360, turned.get()); }), "Rotate: Invalid rotation 0");
    EXPECT_EQ(MessageOf<Exception>([&] { processor->RotateToImage(45, turned.get()); }), "Rotate: Invalid rotation 45");
    // The angle is refused before the destination is allocated, so a failed call leaves it empty.
    EXPECT_FALSE(turned->IsAssigned());
    const IntfPtr<IHvxMemoryIpp> floats = Random(11, 4, 3);
    EXPECT_EQ(MessageOf<Exception>([&] { TImageProcessor::CreateForBuffer(floats.get())->MirrorXTo(turned->GetData(), 0); }),
              "MirrorXTo: format not supported");
}

TEST(ImageProcessorExtras, InPlaceWienerAndFlattenEqualTheirDestinationForms)
{
    for (const int32_t format : {1, 2, 4}) {
        SCOPED_TRACE(format);
        const IntfPtr<IHvxMemoryIpp> image = Random(format, 30, 20, format == 4 ? 65536 : 256);
        const cv::Mat source = Clone(image.get());
        IntfPtr<IHvxMemoryIpp> expected = NewBuffer(format, 30, 20);
        const std::unique_ptr<TImageProcessor> processor = TImageProcessor::CreateForBuffer(image.get());
        // This must run before the in-place call, which overwrites the image; in the other order
        // the expected result would be filtered twice.
        processor->WienerToImage(expected.get(), 5, 0.02);
        processor->Wiener(5, 0.02);
        EXPECT_EQ(Difference(View(image.get()), View(expected.get())), 0);

        // The view already has the right size and type, so copyTo keeps its memory and writes
        // through it into the image. This restores the unfiltered pixels for Flatten.
        source.copyTo(View(image.get()));
        processor->Flatten();
        // Flatten leaves formats 1 and 2 unchanged; for format 4 it must equal a Blur of 25.0 on
        // the same pixels.
        if (format != 4) {
            EXPECT_EQ(Difference(View(image.get()), source), 0);
        } else {
            const IntfPtr<IHvxMemoryIpp> blurred = FromMat(4, source);
            TImageProcessor::CreateForBuffer(blurred.get())->Blur(25.0);
            EXPECT_EQ(Difference(View(image.get()), View(blurred.get())), 0);
        }
    }
    const IntfPtr<IHvxMemoryIpp> small = Random(1, 5, 5);
    // The formats agree and only the width differs, 6 against 5, yet the message speaks of
    // formats.
    IntfPtr<IHvxMemoryIpp> other = NewBuffer(1, 6, 5);
    EXPECT_EQ(MessageOf<Exception>([&] { TImageProcessor::CreateForBuffer(small.get())->WienerToImage(other.get(), 3, 0); }),
              "WienerTo: images must have same formats");
    const IntfPtr<IHvxMemoryIpp> floats = Random(10, 5, 5);
    EXPECT_EQ(MessageOf<Exception>([&] { TImageProcessor::CreateForBuffer(floats.get())->Flatten(); }), "FlattenTo: format not supported");
}

TEST(ImageProcessorExtras, KodakWindowOfAnImageBelowTheMiddleStartsAtTheMiddle)
{
    // 99 pixels at 1000, one at 20000: the top stops at 32768 (nothing lies above it), the count
    // reaches half of the pixels at 1000, so the window is 1000 .. 32768.
    cv::Mat pixels(10, 10, CV_16UC1, cv::Scalar(1000));
    pixels.at<uint16_t>(3, 3) = 20000;
    const IntfPtr<IHvxMemoryIpp> image = FromMat(4, pixels);
    IntfPtr<IHvxMemoryIpp> dest = NewBuffer(4, 10, 10);
    TImageProcessor::CreateForBuffer(image.get())->KodakFilterTo(dest.get(), 50);
    const cv::Mat result = View(dest.get());
    // 1000 is the bottom of the window and maps to 0.
    EXPECT_EQ(result.at<uint16_t>(0, 0), 0);
    // 20000 lies 19000 above the bottom of a window 31768 wide: 19000 x 65535 / 31768 is about
    // 39196, and the factor 255/256 brings it to about 39042.
    EXPECT_NEAR(result.at<uint16_t>(3, 3), (255 * (19000.0 * 65535 / 31768)) / 256, 3);
}

TEST(ImgLutExtras, WindowByBrightnessAndContrast)
{
    TImgLut byWidth(1, TImgLut::Mode8), byBounds(1, TImgLut::Mode8);
    // Both calls describe a window of width 0.5 centred on 0.6, which is 0.35 to 0.85; the
    // negative second argument moves it up from the middle.
    byWidth.BuildWindowBC(0.5, -0.2, 0.3, 0.6);
    byBounds.BuildWindowRel(0.35, 0.85, 0.3, 0.6);
    EXPECT_EQ(byWidth.Table(), byBounds.Table());
    EXPECT_EQ(byWidth.WindowLow(), 90);   // Round(256 x 0.35)
    EXPECT_EQ(byWidth.WindowHigh(), 218);  // Round(256 x 0.85)
}

TEST(ImgLutExtras, InvertComplementsEveryEntry)
{
    for (const uint8_t mode : {TImgLut::Mode8, TImgLut::ModeColor}) {
        TImgLut lut(1, mode);
        lut.BuildWindowRel(0.2, 0.7, 0, 0.5);
        // A copy, because Invert changes the table in place.
        const std::vector<uint8_t> before = lut.Table();
        lut.Invert();
        for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(lut.Table()[i], 255 - before[i]) << i;
    }
    TImgLut wide(4, TImgLut::Mode16);
    wide.BuildWindow(1000, 40000, 0, 0.5);
    std::vector<int32_t> before;
    for (int32_t p = 0; p < 65536; ++p) before.push_back(wide.Entry(p));
    wide.Invert();
    // A step of 97 samples 676 entries spread over the whole range.
    for (int32_t p = 0; p < 65536; p += 97) ASSERT_EQ(wide.Entry(p), 65535 - before[size_t(p)]) << p;
}

TEST(ImgLutExtras, PerformLutMapsGrayImagesOnly)
{
    const IntfPtr<IHvxMemoryIpp> image = Random(4, 9, 7, 65536);
    TImgLut lut(4, TImgLut::Mode16);
    lut.BuildWindow(5000, 50000, 0.4, 0.5);
    IntfPtr<IHvxMemoryIpp> mapped = NewBuffer(4, 9, 7);
    lut.PerformLut(image.get(), mapped.get());
    const cv::Mat source = View(image.get()), result = View(mapped.get());
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(result.at<uint16_t>(y, x), lut.Entry(source.at<uint16_t>(y, x)));
    const IntfPtr<IHvxMemoryIpp> colour = Random(2, 4, 4);
    IntfPtr<IHvxMemoryIpp> colourOut = NewBuffer(2, 4, 4);
    // Table and buffers all have format 2 and equal sizes, so only the colour format can cause the
    // refusal.
    TImgLut colourLut(2, TImgLut::Mode8);
    EXPECT_EQ(MessageOf<Exception>([&] { colourLut.PerformLut(colour.get(), colourOut.get()); }), "PerformLut: format not supported");
    IntfPtr<IHvxMemoryIpp> smaller = NewBuffer(4, 8, 7);
    EXPECT_EQ(MessageOf<Exception>([&] { lut.PerformLut(image.get(), smaller.get()); }), "PerformLut: images must have same formats");
}

TEST(ImageHistogramExtras, SmoothedCountsAreAMovingAverageEndingPastEachBin)
{
    TImageHistogram histogram;
    histogram.Props->DisplayValue = 0.25;  // 3 of 10 bins (rounded up), ending one bin further
    THistogramChannel raw, smoothed;
    raw.Counts = {9, 0, 3, 30, 6, 0, 0, 12, 3, 300};
    // The 7 is a marker: bin 0 has no full window before it and must keep whatever it held.
    smoothed.Counts.assign(10, 7);
    histogram.SmoothChannel(raw, smoothed);
    EXPECT_EQ(smoothed.Counts[0], 7u);
    for (int j = 1; j < 10; ++j) {
        uint64_t sum = 0;
        // Bins past the end count as 0 while the divisor stays 3. Bin 3 gives (3 + 30 + 6) / 3 =
        // 13, and the last gives (3 + 300) / 3 = 101.
        for (int i = j - 1; i <= j + 1; ++i) sum += i < 10 ? raw.Counts[size_t(i)] : 0;
        EXPECT_EQ(smoothed.Counts[size_t(j)], sum / 3) << j;
    }
}

TEST(ImageHistogramExtras, UpdateCountsTheImageAndTheWindowFollowsTheAutomaticOne)
{
    cv::Mat pixels(40, 40, CV_8UC1, cv::Scalar(10));
    // Ten of the 40 rows, 400 pixels, become 200; the other 1200 stay at 10.
    pixels.rowRange(0, 10).setTo(200);
    const IntfPtr<IHvxMemoryIpp> image = FromMat(1, pixels);
    TImageHistogram histogram;
    histogram.SetImage(image.get());
    // This and DropPeak are on by default; with both off, the expected values follow from plain
    // counting and averaging.
    histogram.Props->ClearEnds = false;
    histogram.Props->DropPeak = false;
    histogram.Update();
    EXPECT_EQ(histogram.Source.Channels[0]->Counts[10], 1200u);
    EXPECT_EQ(histogram.Source.Channels[0]->Counts[200], 400u);
    // 26 bins of the 256 are averaged: 400 / 26.
    EXPECT_EQ(histogram.Source.SecondChannels[0]->Counts[200], 15u);

    TImgPropsIntensity& intensity = *histogram.Props->Intensity;
    intensity.Value1 = 0.25;
    intensity.Value2 = 0.75;
    intensity.WindowBottom = 0.2;
    intensity.WindowTop = 0.6;
    double low = 0, high = 0;
    // Without the automatic flag the two values are the window itself, and WindowBottom and
    // WindowTop play no part.
    histogram.GetWindow(low, high);
    EXPECT_DOUBLE_EQ(low, 0.25);
    EXPECT_DOUBLE_EQ(high, 0.75);
    // With the flag the values become fractions of the automatic window 0.2 to 0.6: 0.2 + 0.25 x
    // 0.4 = 0.3 and 0.2 + 0.75 x 0.4 = 0.5.
    intensity.Flags |= IntensityFlagAutoWindow;
    histogram.GetWindow(low, high);
    EXPECT_DOUBLE_EQ(low, 0.3);
    EXPECT_DOUBLE_EQ(high, 0.5);
}

}  // namespace
}  // namespace orbenta
