// The image processor's enhancement filters: checked against OpenCV where the numbers agree
// (Gaussian blur, median, box average, emboss convolution, CLAHE) or against a reference written
// from the filter's definition (LoG sharpening, equalisation, structure and percentile windows).
#include "imaging/core/ImageProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "foundation/util/NumericHelpers.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/codecs/HvxImgLib.h"
#include "imaging/core/ImageHistogram.h"
#include "imaging/core/ImgLut.h"
#include "imaging/tests/ProcessorTestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ParallelRows.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using Buffer = IntfPtr<IHvxMemoryIpp>;
using namespace orbenta::testing;
using testing_support::MessageOf;

// A radiograph-like test image: gradient, two discs, noise; 8u C1, 8u C3 or 16u C1.
Buffer Structured(int32_t format, int width = 67, int height = 45, unsigned seed = 11)
{
    const double top = format == 4 ? 60000 : 230;
    cv::Mat plane(height, width, CV_64F);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) plane.at<double>(y, x) = top * (0.2 + 0.5 * x / width + 0.2 * y / height);
    }
    cv::circle(plane, cv::Point(width / 3, height / 2), height / 4, cv::Scalar(top * 0.95), -1);
    cv::circle(plane, cv::Point(2 * width / 3, height / 3), height / 6, cv::Scalar(top * 0.1), -1);
    cv::Mat noise(height, width, CV_64F);
    cv::RNG(seed).fill(noise, cv::RNG::NORMAL, 0, top / 40);
    plane += noise;
    cv::Mat pixels;
    plane.convertTo(pixels, format == 4 ? CV_16U : CV_8U);
    if (format == 2) {
        cv::Mat colour;
        cv::Mat shifted = pixels * 0.7 + 20;
        cv::merge(std::vector<cv::Mat>{pixels, shifted, 255 - pixels}, colour);
        pixels = colour;
    }
    return FromMat(format, pixels);
}

// A colour buffer whose three samples all equal the gray buffer's.
Buffer GrayAsColour(const Buffer& gray)
{
    cv::Mat colour;
    cv::cvtColor(View(gray.get()), colour, cv::COLOR_GRAY2BGR);
    return FromMat(2, colour);
}

cv::Mat Clone(const Buffer& buffer)
{
    return View(buffer.get()).clone();
}

cv::Mat RoundToFormat(const cv::Mat& values, int type)
{
    cv::Mat result;
    values.convertTo(result, type);  // nearest, halves to even, saturated
    return result;
}

// --- Laplacian of Gaussian -------------------------------------------------------------------

// The sharpening kernel written from its definition: c (1 - d) exp(-d) with the sum taken from
// the centre, GaussKernelSize(sigma) but at least 11 entries a side.
cv::Mat LoGKernel(double sigma, double amount)
{
    const int n = static_cast<int>(std::nearbyint(6 * sigma));
    const int k = std::max(n % 2 == 0 ? n + 1 : n + 2, 11);
    const int h = k / 2;
    const double c = -10 * amount / (std::numbers::pi * std::pow(sigma, 4));
    cv::Mat kernel(k, k, CV_64F);
    for (int dy = -h; dy <= h; ++dy) {
        for (int dx = -h; dx <= h; ++dx) {
            const double d = (dx * dx + dy * dy) / (2 * sigma * sigma);
            kernel.at<double>(dy + h, dx + h) = c * (1 - d) * std::exp(-d);
        }
    }
    kernel.at<double>(h, h) -= cv::sum(kernel)[0];
    return kernel;
}

struct LoGReference {
    cv::Mat sharpened;  // rounded, in the image's type
    cv::Mat response;   // 2 |C|
};

LoGReference ReferenceLoG(const cv::Mat& image, double sigma, double amount)
{
    cv::Mat values, response;
    image.convertTo(values, CV_64F);
    cv::filter2D(values, response, CV_64F, LoGKernel(sigma, amount), cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    return {RoundToFormat(values - response, image.type()), 2 * cv::abs(response)};
}

TEST(ImageProcessorFiltersTest, LoGKernelReachesHalfItsSizeAndNoFurther)
{
    // A single bright pixel on a flat field changes exactly the pixels within the kernel's reach:
    // sigma 1 gives 7 entries but at least 11 are used (reach 5); sigma 2.4 gives 15 (reach 7),
    // sigma 3 gives 19.
    struct Case {
        double sigma;
        int reach;
    };
    for (const Case& c : {Case{1.0, 5}, Case{2.4, 7}, Case{3.0, 9}}) {
        SCOPED_TRACE(c.sigma);
        cv::Mat field(41, 41, CV_16UC1, cv::Scalar(20000));
        field.at<uint16_t>(20, 20) = 60000;
        const Buffer image = FromMat(4, field);
        TImageProcessor processor;
        processor.AttachBuffer(image.get());
        processor.LoGFilterConv(c.sigma, 1.0, 0);
        const cv::Mat result = View(image.get());
        for (int d = 1; d <= 10; ++d) {
            const bool changed = result.at<uint16_t>(20, 20 + d) != 20000 || result.at<uint16_t>(20 - d, 20) != 20000;
            EXPECT_EQ(changed, d <= c.reach) << "distance " << d;
        }
        EXPECT_EQ(cv::countNonZero(result(cv::Rect(0, 0, 41, 20 - c.reach)) != 20000), 0);
    }
}

TEST(ImageProcessorFiltersTest, LoGWithoutEffect)
{
    for (const int32_t format : {1, 2, 4}) {
        SCOPED_TRACE(format);
        const Buffer image = Structured(format);
        const cv::Mat original = Clone(image);
        TImageProcessor processor;
        processor.AttachBuffer(image.get());
        processor.LoGFilterConv(0.005, 3.0, 0);  // sigma below 0.01: nothing at all
        processor.LoGFilterConv(2.0, -1.0, 0);   // negative amount: nothing
        EXPECT_EQ(Difference(View(image.get()), original), 0);
        if (format == 2) continue;  // the HSV round trip of a colour image is not exact
        processor.LoGFilterConv(2.0, 0.0, 0);    // amount 0: the kernel is all zero
        EXPECT_EQ(Difference(View(image.get()), original), 0);
    }
}

TEST(ImageProcessorFiltersTest, LoGMatchesTheTwoDimensionalKernel)
{
    // The filter runs the kernel in separable passes over strips of rows; the full k x k
    // convolution (OpenCV's filter2D in double precision, edges replicated) gives the same image
    // within rounding. The sizes take two strips, and fewer rows than the kernel reaches.
    struct Case {
        int32_t format;
        double sigma, amount;
    };
    for (const cv::Size size : {cv::Size(67, 45), cv::Size(9, 4)}) {
        for (const Case& c : {Case{1, 1.1, 0.2}, Case{1, 2.4, 3.0}, Case{4, 2.7, 3.0}, Case{4, 3.0, 5.0}, Case{4, 1.0, 0.2}}) {
            SCOPED_TRACE(::testing::Message() << "format " << c.format << ", sigma " << c.sigma << ", " << size);
            const Buffer image = Structured(c.format, size.width, size.height);
            const cv::Mat original = Clone(image);
            const LoGReference expected = ReferenceLoG(original, c.sigma, c.amount);
            TImageProcessor processor;
            processor.AttachBuffer(image.get());
            processor.LoGFilterConv(c.sigma, c.amount, 0);
            EXPECT_LE(Difference(View(image.get()), expected.sharpened), 1);
            EXPECT_GT(Difference(expected.sharpened, original), 2);  // the filter did something
        }
    }
}

TEST(ImageProcessorFiltersTest, LoGThresholdKeepsWeakEdges)
{
    // Only pixels whose response 2 |C| reaches the threshold (8-bit levels; scaled by 65535 / 255
    // for 16-bit images) change. Pixels within a hair of the threshold may go either way.
    for (const int32_t format : {1, 4}) {
        SCOPED_TRACE(format);
        const double threshold = 12;
        const double level = format == 4 ? std::nearbyint(threshold * 65535 / 255) : threshold;
        const Buffer image = Structured(format);
        const cv::Mat original = Clone(image);
        const LoGReference full = ReferenceLoG(original, 2.4, 3.0);
        TImageProcessor processor;
        processor.AttachBuffer(image.get());
        processor.LoGFilterConv(2.4, 3.0, threshold);
        const cv::Mat result = View(image.get());
        int kept = 0, sharpened = 0;
        for (int y = 0; y < result.rows; ++y) {
            for (int x = 0; x < result.cols; ++x) {
                const double response = full.response.at<double>(y, x);
                if (std::abs(response - level) < 0.01) continue;
                const bool strong = response >= level;
                const cv::Mat& expected = strong ? full.sharpened : original;
                const double got = format == 4 ? result.at<uint16_t>(y, x) : result.at<uint8_t>(y, x);
                const double want = format == 4 ? expected.at<uint16_t>(y, x) : expected.at<uint8_t>(y, x);
                ASSERT_LE(std::abs(got - want), 1) << x << ", " << y;
                (strong ? sharpened : kept) += 1;
            }
        }
        EXPECT_GT(kept, 100);
        EXPECT_GT(sharpened, 100);
    }
}

// The separable float chain of the sharpening over the whole image: two row passes (c g, c q),
// the column passes of c g by q and of c (g - q) by g, each edge replicated and, the kernels being
// symmetric, the two values that meet one tap added before they are multiplied by it; then
// C = (that - this) - S x F, F - C where 2 |C| reaches the threshold (any pixel for 0), rounded to
// the image's type. The filter runs these steps over strips of rows in bands; every pixel must
// come out the same to the last bit.
cv::Mat SeparableLoG(const cv::Mat& image, double sigma, double amount, float threshold)
{
    const int k = std::max(GaussKernelSize(sigma), 11), h = k / 2;
    const double c = -10 * amount / (std::numbers::pi * std::pow(sigma, 4));
    cv::Mat cg(1, k, CV_32F), cq(1, k, CV_32F), plainG(k, 1, CV_32F), plainQ(k, 1, CV_32F);
    double sumG = 0, sumQ = 0;
    for (int t = -h; t <= h; ++t) {
        const double d = t * t / (2 * sigma * sigma), g = std::exp(-d);
        sumG += g;
        sumQ += d * g;
        cg.at<float>(t + h) = static_cast<float>(c * g);
        cq.at<float>(t + h) = static_cast<float>(c * d * g);
        plainG.at<float>(t + h) = static_cast<float>(g);
        plainQ.at<float>(t + h) = static_cast<float>(d * g);
    }
    const auto centreSum = static_cast<float>(c * (sumG * sumG - 2 * sumQ * sumG));
    // One pass of the taps (k values) along the rows or the columns.
    const auto pass = [h](const cv::Mat& in, const cv::Mat& taps, bool alongRows) {
        cv::Mat out(in.size(), CV_32F);
        for (int y = 0; y < in.rows; ++y) {
            for (int x = 0; x < in.cols; ++x) {
                const auto at = [&](int d) {
                    return alongRows ? in.at<float>(y, std::clamp(x + d, 0, in.cols - 1))
                                     : in.at<float>(std::clamp(y + d, 0, in.rows - 1), x);
                };
                float sum = taps.at<float>(h) * at(0);
                for (int d = 1; d <= h; ++d) sum += taps.at<float>(h + d) * (at(-d) + at(d));
                out.at<float>(y, x) = sum;
            }
        }
        return out;
    };
    cv::Mat values, scaled;
    image.convertTo(values, CV_32F);
    const cv::Mat rowsG = pass(values, cg, true), rowsQ = pass(values, cq, true);
    const cv::Mat crossed = pass(rowsG, plainQ, false);
    cv::Mat separable = pass(cv::Mat(rowsG - rowsQ), plainG, false);
    cv::subtract(separable, crossed, separable);
    cv::multiply(values, centreSum, scaled);
    cv::subtract(separable, scaled, separable);
    cv::Mat sharpened = values - separable;
    if (threshold != 0) {
        const cv::Mat strong = cv::abs(separable) * 2.0f >= threshold;
        values.copyTo(sharpened, ~strong);
    }
    return RoundToFormat(sharpened, image.type());
}

TEST(ImageProcessorFiltersTest, LoGIsTheSeparableFloatChainToTheBit)
{
    // Tall enough for several strips in several bands; the overshoot at the discs' edges
    // reaches both ends of the levels.
    struct Case {
        int32_t format;
        double threshold;
    };
    for (const Case& c : {Case{1, 0}, Case{1, 12}, Case{4, 0}, Case{4, 12}}) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format << ", threshold " << c.threshold);
        const Buffer image = Structured(c.format, 203, 150);
        const cv::Mat original = Clone(image);
        const double level = c.format == 4 ? std::nearbyint(c.threshold * 65535 / 255) : c.threshold;
        const cv::Mat expected = SeparableLoG(original, 2.4, 3.0, static_cast<float>(level));
        TImageProcessor processor;
        processor.AttachBuffer(image.get());
        processor.LoGFilterConv(2.4, 3.0, c.threshold);
        const cv::Mat result = View(image.get());
        EXPECT_EQ(Difference(result, expected), 0);
        const double top = c.format == 4 ? 65535 : 255;
        EXPECT_GT(cv::countNonZero(result == 0), 0);
        EXPECT_GT(cv::countNonZero(result == top), 0);
        EXPECT_GT(cv::countNonZero(result != original), 1000);
    }
}

TEST(ImageProcessorFiltersTest, ColourFiltersWorkOnTheBrightness)
{
    // A gray picture in a colour buffer has hue and saturation 0: the value-plane filters give
    // the gray result in every channel.
    const Buffer gray = Structured(1);
    const Buffer colour = GrayAsColour(gray);
    TImageProcessor grayProcessor, colourProcessor;
    grayProcessor.AttachBuffer(gray.get());
    colourProcessor.AttachBuffer(colour.get());

    Buffer grayEqualised = NewBuffer(1, 67, 45), colourEqualised = NewBuffer(2, 67, 45);
    grayProcessor.EqualizeTo(grayEqualised.get(), 0.7, 0.5);
    colourProcessor.EqualizeTo(colourEqualised.get(), 0.7, 0.5);
    cv::Mat expected;
    cv::cvtColor(View(grayEqualised.get()), expected, cv::COLOR_GRAY2BGR);
    EXPECT_EQ(Difference(View(colourEqualised.get()), expected), 0);

    grayProcessor.LoGFilterConv(2.4, 3.0, 0);
    colourProcessor.LoGFilterConv(2.4, 3.0, 0);
    cv::cvtColor(View(gray.get()), expected, cv::COLOR_GRAY2BGR);
    EXPECT_EQ(Difference(View(colour.get()), expected), 0);
}

// --- lookup-table filters ----------------------------------------------------------------------

TEST(ImageProcessorFiltersTest, EqualizeCountsEveryLevelAndBlendsByStrength)
{
    // Four levels, a quarter of the pixels each: the table is 255 x the share at or below a level
    // (the top level counts too, so it reaches 255).
    struct Case {
        int32_t format;
        std::vector<int> levels;
        std::vector<int> equalised;
    };
    const Case cases[] = {{1, {10, 20, 30, 255}, {64, 128, 191, 255}},
                          {4, {1000, 20000, 30000, 65535}, {16384, 32768, 49151, 65535}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        cv::Mat pixels(4, 8, c.format == 4 ? CV_16UC1 : CV_8UC1);
        for (int i = 0; i < 32; ++i) {
            if (c.format == 4) pixels.at<uint16_t>(i / 8, i % 8) = static_cast<uint16_t>(c.levels[i % 4]);
            else pixels.at<uint8_t>(i / 8, i % 8) = static_cast<uint8_t>(c.levels[i % 4]);
        }
        const Buffer image = FromMat(c.format, pixels);
        TImageProcessor processor;
        processor.AttachBuffer(image.get());
        Buffer dest = NewBuffer(c.format, 8, 4);
        processor.EqualizeTo(dest.get(), 1.0, 0);
        const cv::Mat equalised = Clone(dest);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(c.format == 4 ? equalised.at<uint16_t>(0, i) : equalised.at<uint8_t>(0, i), c.equalised[i]) << i;
        }
        processor.EqualizeTo(dest.get(), 0.0, 0);
        EXPECT_EQ(Difference(View(dest.get()), pixels), 0);
        processor.EqualizeTo(dest.get(), 0.7, 0);
        const cv::Mat blended = Clone(dest);
        processor.Equalize(1.0, 0);  // in place: the same as into a destination
        EXPECT_EQ(Difference(View(image.get()), equalised), 0);
        const Buffer again = FromMat(c.format, pixels);
        processor.AttachBuffer(again.get());
        processor.Equalize(0.7, 0);  // blended in place too
        EXPECT_EQ(Difference(View(again.get()), blended), 0);
    }
}

TEST(ImageProcessorFiltersTest, EqualizeBlendsEachPixelAsTheAlphaCompositionWould)
{
    // The blend of the equalised image with its source, taken pixel by pixel with the library's
    // additive composition at the strength's alphas, on images of every level count and a width
    // that leaves a tail beyond the vectors. The equalised image: each pixel through the table of
    // the image's cumulative level counts.
    for (const int32_t format : {1, 4}) {
        const double top = format == 4 ? 65535 : 255;
        for (const double strength : {0.3, 0.7, 1.0}) {
            SCOPED_TRACE(::testing::Message() << "format " << format << ", strength " << strength);
            const Buffer source = Structured(format, 93, 41, 5);
            const cv::Mat pixels = Clone(source);
            std::vector<uint32_t> counts(format == 4 ? 65536 : 256, 0);
            for (int y = 0; y < pixels.rows; ++y)
                for (int x = 0; x < pixels.cols; ++x) ++counts[format == 4 ? pixels.at<uint16_t>(y, x) : pixels.at<uint8_t>(y, x)];
            TImgLut table(format, format == 4 ? TImgLut::Mode16 : TImgLut::Mode8);
            table.SetCurvePointsRel(true, counts, 0, 1);
            table.BuildWindowRel(0, 1, 0.4, 0.5);
            Buffer equalised = NewBuffer(format, 93, 41), blended = NewBuffer(format, 93, 41);
            cv::Mat equalisedPixels = View(equalised.get());
            for (int y = 0; y < pixels.rows; ++y)
                for (int x = 0; x < pixels.cols; ++x) {
                    if (format == 4) equalisedPixels.at<uint16_t>(y, x) = static_cast<uint16_t>(table.Entry(pixels.at<uint16_t>(y, x)));
                    else equalisedPixels.at<uint8_t>(y, x) = static_cast<uint8_t>(table.Entry(pixels.at<uint8_t>(y, x)));
                }
            TImageProcessor processor;
            processor.AttachBuffer(source.get());
            processor.EqualizeTo(blended.get(), strength, 0.4);
            const auto alphaA = static_cast<int>(std::nearbyint(strength * top)), alphaB = static_cast<int>(std::nearbyint((1 - strength) * top));
            Buffer expected = NewBuffer(format, 93, 41);
            const IppiSize size{93, 41};
            if (format == 1) {
                ASSERT_EQ(ippiAlphaCompC_8u_C1R(static_cast<const Ipp8u*>(equalised->GetData()), equalised->GetStep(), static_cast<Ipp8u>(alphaA),
                                                static_cast<const Ipp8u*>(source->GetData()), source->GetStep(), static_cast<Ipp8u>(alphaB),
                                                static_cast<Ipp8u*>(expected->GetData()), expected->GetStep(), size, ippAlphaPlus),
                          0);
            } else {
                ASSERT_EQ(ippiAlphaCompC_16u_C1R(static_cast<const Ipp16u*>(equalised->GetData()), equalised->GetStep(),
                                                 static_cast<Ipp16u>(alphaA), static_cast<const Ipp16u*>(source->GetData()), source->GetStep(),
                                                 static_cast<Ipp16u>(alphaB), static_cast<Ipp16u*>(expected->GetData()), expected->GetStep(),
                                                 size, ippAlphaPlus),
                          0);
            }
            EXPECT_EQ(Difference(View(blended.get()), View(expected.get())), 0);
            // In place the same.
            processor.Equalize(strength, 0.4);
            EXPECT_EQ(Difference(View(source.get()), View(expected.get())), 0);
        }
    }
}

TEST(ImageProcessorFiltersTest, StretchUsesTheHistogramWindow)
{
    // A ramp over levels 50..199: the histogram window (the default clips cut almost nothing)
    // spans it, and the stretch maps it onto the whole range.
    cv::Mat ramp(10, 150, CV_8UC1);
    for (int x = 0; x < 150; ++x) ramp.col(x).setTo(50 + x);
    for (const int32_t format : {1, 2}) {
        SCOPED_TRACE(format);
        const Buffer image = format == 1 ? FromMat(1, ramp) : GrayAsColour(FromMat(1, ramp));
        TImageProcessor processor;
        processor.AttachBuffer(image.get());
        TImageHistogram histogram;
        processor.GetHistogram(histogram, 256, false, false, false);
        Buffer dest = NewBuffer(format, 150, 10);
        processor.StretchTo(dest.get(), histogram);
        EXPECT_NEAR(histogram.Props->Intensity->WindowBottom, 50.0 / 256, 1e-9);
        EXPECT_NEAR(histogram.Props->Intensity->WindowTop, 200.0 / 256, 1e-9);
        const cv::Mat stretched = View(dest.get());
        cv::Mat first;
        cv::extractChannel(stretched, first, 0);
        double lo = 0, hi = 0;
        cv::minMaxLoc(first, &lo, &hi);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 255);
        for (int x = 1; x < 150; ++x) EXPECT_GE(first.at<uint8_t>(0, x), first.at<uint8_t>(0, x - 1));
        processor.Stretch(histogram);
        EXPECT_EQ(Difference(View(image.get()), stretched), 0);
    }
}

// The stretch into 8-bit rows gives the samples of the stretch in place followed by the automatic
// reduction to 8 bits: for a window over the image, one that leaves the stretched samples below
// half the range (the reduction then shifts them up), a gamma, clips that cross (a falling
// table) and a black image.
TEST(ImageProcessorFiltersTest, StretchInto8BitsEqualsTheStretchThenTheReduction)
{
    struct Case {
        const char* name;
        double scale;  // of the structured 16-bit image
        double gamma, blackClip, whiteClip;
        bool wide;     // the window forced to the whole range
    };
    const Case cases[] = {{"window", 1.0, 0, 0.01, 0.1, false},
                          {"low samples", 0.3, 0, 0, 0, true},
                          {"gamma", 1.0, 0.6, 1, 1, false},
                          {"crossing clips", 1.0, 0, 80, 80, false},
                          {"black", 0.0, 0, 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Buffer image = Structured(4, 203, 41);
        View(image.get()) *= c.scale;
        const cv::Mat original = Clone(image);
        TImageProcessor processor;
        processor.AttachBuffer(image.get());
        TImageHistogram histogram;
        processor.GetHistogram(histogram, 256, true, true, false);
        histogram.Props->BlackClip = c.blackClip;
        histogram.Props->WhiteClip = c.whiteClip;
        histogram.Props->Intensity->Gamma = c.gamma;
        cv::Mat ours(41, 203 + 5, CV_8UC1, cv::Scalar(7));
        if (c.wide) {
            // Every level counted once: the window spans all 16 bits.
            for (auto& channel : histogram.Source.Channels) {
                std::fill(channel->Counts.begin(), channel->Counts.end(), 1u);
                channel->ComputeTotals();
            }
        }
        processor.StretchTo8u(histogram, ours.data, static_cast<int32_t>(ours.step));
        EXPECT_EQ(Difference(View(image.get()), original), 0) << "the image stays as it was";
        // The window is computed again from the same counts.
        processor.Stretch(histogram);
        cv::Mat expected(41, 203, CV_8UC1);
        TImageProcessor::Convert16uTo8uAuto(static_cast<const Ipp16u*>(image->GetData()), image->GetStep(), IppiSize{203, 41},
                                            static_cast<int32_t>(expected.step), expected.data);
        EXPECT_EQ(Difference(ours(cv::Rect(0, 0, 203, 41)), expected), 0);
        EXPECT_EQ(cv::countNonZero(ours(cv::Rect(203, 0, 5, 41)) != 7), 0) << "nothing past the rows' pixels";
    }
}

TEST(ImageProcessorFiltersTest, StructureFilterThresholdAndEffect)
{
    struct Case {
        int32_t format;
        int below, at;               // one level under the threshold, the threshold itself
        int effect;
        int expectedBelow, expectedAt;
    };
    // Threshold 100 is level 128 (8-bit) or 32768 (16-bit). Effect 100 brightens to white where
    // the mask is set; effect 0 leaves the brightened copy equal to the source, so every pixel
    // becomes (255 x v) >> 8 whatever the mask.
    const Case cases[] = {{1, 127, 128, 100, 254, 127},       {4, 32767, 32768, 100, 65279, 32640},
                          {1, 127, 128, 0, 126, 127},         {1, 255, 255, 0, 254, 254},
                          {4, 32767, 32768, 0, 32639, 32640}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format << ", effect " << c.effect);
        const int type = c.format == 4 ? CV_16UC1 : CV_8UC1;
        cv::Mat pixels(20, 40, type, cv::Scalar(c.at));
        pixels(cv::Rect(0, 0, 20, 20)).setTo(c.below);
        const Buffer image = FromMat(c.format, pixels);
        Buffer dest = FromMat(c.format, pixels);  // the filter's destination holds the unfiltered image
        TImageProcessor processor;
        processor.AttachBuffer(image.get());
        processor.StFilterTo(dest->GetData(), dest->GetStep(), 0, 100, c.effect);
        const cv::Mat result = View(dest.get());
        auto at = [&](int x) { return c.format == 4 ? int(result.at<uint16_t>(10, x)) : int(result.at<uint8_t>(10, x)); };
        EXPECT_EQ(at(5), c.expectedBelow);
        EXPECT_EQ(at(35), c.expectedAt);
    }
}

TEST(ImageProcessorFiltersTest, PercentileWindowOfTheBrightestLevels)
{
    // 90 % at 1000, 5 % at 50000, 5 % at 60000: the brightest 10 % span 50000..60000, which the
    // window spreads over the range; darker pixels keep their value; every pixel then passes the
    // mask blend, (255 x v) >> 8.
    cv::Mat pixels(10, 10, CV_16UC1, cv::Scalar(1000));
    pixels.row(0).colRange(0, 5).setTo(50000);
    pixels.row(0).colRange(5, 10).setTo(60000);
    const Buffer image = FromMat(4, pixels);
    TImageProcessor processor;
    processor.AttachBuffer(image.get());
    Buffer dest = NewBuffer(4, 10, 10);
    processor.KodakFilterTo(dest.get(), 10);
    const cv::Mat result = View(dest.get());
    // The window's line climbs steeply from its bottom level, which keeps the last few steps drawn there.
    EXPECT_LT(result.at<uint16_t>(0, 0), 8);
    EXPECT_EQ(result.at<uint16_t>(0, 9), (255 * 65535) >> 8);
    EXPECT_EQ(result.at<uint16_t>(5, 5), (255 * 1000) >> 8);
    // Above 100 % the window reaches down to level 0 and takes in every pixel.
    processor.KodakFilterTo(dest.get(), 150);
    EXPECT_NEAR(result.at<uint16_t>(5, 5), (255 * 1092) >> 8, 2);  // 1000 x 65535 / 60000
    EXPECT_EQ(result.at<uint16_t>(0, 9), (255 * 65535) >> 8);
}

// --- neighbourhood filters compared with OpenCV ------------------------------------------------

TEST(ImageProcessorFiltersTest, BlurMatchesGaussianBlur)
{
    for (const int32_t format : {1, 2, 4}) {
        for (const double sigma : {0.8, 1.5, 3.2}) {
            SCOPED_TRACE(::testing::Message() << "format " << format << ", sigma " << sigma);
            const Buffer image = Structured(format);
            const int n = static_cast<int>(std::nearbyint(6 * sigma));
            const int k = n % 2 == 0 ? n + 1 : n + 2;
            cv::Mat expected;
            cv::GaussianBlur(Clone(image), expected, cv::Size(k, k), sigma, sigma, cv::BORDER_REPLICATE);
            TImageProcessor processor;
            processor.AttachBuffer(image.get());
            processor.Blur(sigma);
            EXPECT_LE(Difference(View(image.get()), expected), 1);
        }
    }
    const Buffer image = Structured(1);
    const cv::Mat original = Clone(image);
    TImageProcessor processor;
    processor.AttachBuffer(image.get());
    processor.Blur(0);
    EXPECT_EQ(Difference(View(image.get()), original), 0);
    Buffer other = NewBuffer(1, 66, 45);
    EXPECT_EQ(MessageOf<Exception>([&] { processor.BlurToImage(other.get(), 1.0); }), "BlurTo: images must have same formats");
}

// Median with the edges replicated, written out.
template <class T>
cv::Mat ReferenceMedian(const cv::Mat& image, int n)
{
    cv::Mat result(image.size(), image.type());
    const int a = n / 2;
    std::vector<T> values;
    for (int y = 0; y < image.rows; ++y) {
        for (int x = 0; x < image.cols; ++x) {
            values.clear();
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    values.push_back(image.at<T>(std::clamp(y - a + j, 0, image.rows - 1), std::clamp(x - a + i, 0, image.cols - 1)));
                }
            }
            std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
            result.at<T>(y, x) = values[values.size() / 2];
        }
    }
    return result;
}

TEST(ImageProcessorFiltersTest, GrayMedianOfEverySize)
{
    for (const int32_t format : {1, 4}) {
        for (const int n : {1, 2, 3, 4, 5, 7, 8}) {
            SCOPED_TRACE(::testing::Message() << "format " << format << ", n " << n);
            const Buffer image = Structured(format, 37, 23);
            const cv::Mat original = Clone(image);
            cv::Mat expected = format == 4 ? ReferenceMedian<uint16_t>(original, n) : ReferenceMedian<uint8_t>(original, n);
            if (n % 2 == 1 && (format == 1 || n <= 5)) {
                cv::Mat opencv;
                cv::medianBlur(original, opencv, n);
                EXPECT_EQ(Difference(opencv, expected), 0);  // the reference agrees with OpenCV where it has the size
            }
            TImageProcessor processor;
            processor.AttachBuffer(image.get());
            processor.MedianFilter(n);
            EXPECT_EQ(Difference(View(image.get()), expected), 0);
        }
    }
}

// The vector median: the neighbour (edges replicated) with the least sum of L1 distances.
cv::Mat ReferenceColourMedian(const cv::Mat& image, int side)
{
    cv::Mat result(image.size(), image.type());
    const int a = side / 2;
    for (int y = 0; y < image.rows; ++y) {
        for (int x = 0; x < image.cols; ++x) {
            std::vector<cv::Vec3b> pixels;
            for (int j = 0; j < side; ++j) {
                for (int i = 0; i < side; ++i) {
                    pixels.push_back(image.at<cv::Vec3b>(std::clamp(y - a + j, 0, image.rows - 1), std::clamp(x - a + i, 0, image.cols - 1)));
                }
            }
            int best = 0, bestSum = INT32_MAX;
            for (size_t p = 0; p < pixels.size(); ++p) {
                int sum = 0;
                for (const cv::Vec3b& q : pixels) {
                    for (int c = 0; c < 3; ++c) sum += std::abs(pixels[p][c] - q[c]);
                }
                if (sum < bestSum) {
                    bestSum = sum;
                    best = static_cast<int>(p);
                }
            }
            result.at<cv::Vec3b>(y, x) = pixels[best];
        }
    }
    return result;
}

TEST(ImageProcessorFiltersTest, ColourMedianTakesTheSmallOrTheLargeMask)
{
    // n below 4 takes the 3 x 3 vector median, anything else the 5 x 5 one (n 1 and 2 included:
    // the border follows the mask in use).
    cv::Mat noisy(19, 23, CV_8UC3);
    cv::RNG(4).fill(noisy, cv::RNG::UNIFORM, 0, 256);
    const cv::Mat small = ReferenceColourMedian(noisy, 3), large = ReferenceColourMedian(noisy, 5);
    ASSERT_GT(Difference(small, large), 0);
    for (const int n : {1, 2, 3, 4, 5, 9}) {
        SCOPED_TRACE(n);
        const Buffer image = FromMat(2, noisy);
        TImageProcessor processor;
        processor.AttachBuffer(image.get());
        processor.MedianFilter(n);
        EXPECT_EQ(Difference(View(image.get()), n < 4 ? small : large), 0);
    }
}

// Into another image the median reads the image itself inside and bordered copies of the edge
// strips only: the same result as in place (which reads a bordered copy of all), for every
// format and mask, on images just wider and taller than two strips, narrower ones (one bordered
// copy) and large ones; the source stays as it was.
TEST(ImageProcessorFiltersTest, MedianIntoAnotherImageEqualsTheMedianInPlace)
{
    struct Size {
        int width, height;
    };
    for (const int32_t format : {1, 2, 4}) {
        for (const int n : {1, 2, 3, 4, 5, 7}) {
            for (const Size size : {Size{37, 23}, Size{5, 5}, Size{6, 3}, Size{3, 9}, Size{2, 2}, Size{130, 70}}) {
                SCOPED_TRACE(::testing::Message() << "format " << format << ", n " << n << ", " << size.width << " x " << size.height);
                const Buffer image = Structured(format, size.width, size.height);
                const cv::Mat original = Clone(image);
                const Buffer inPlace = FromMat(format, original);
                TImageProcessor processor;
                processor.AttachBuffer(inPlace.get());
                processor.MedianFilter(n);
                const Buffer dest = NewBuffer(format, size.width, size.height);
                processor.AttachBuffer(image.get());
                processor.MedianFilterTo(dest->GetData(), dest->GetStep(), n);
                EXPECT_EQ(Difference(View(dest.get()), View(inPlace.get())), 0);
                EXPECT_EQ(Difference(View(image.get()), original), 0);
            }
        }
    }
}

TEST(ImageProcessorFiltersTest, AverageUsesAnEvenBoxEndingAtTheAnchor)
{
    // N 0 and 1 both give a 2 x 2 box with anchor (1, 1); N 3 a 4 x 4 box with anchor (2, 2).
    struct Case {
        int n, box;
    };
    for (const int32_t format : {1, 2, 4}) {
        for (const Case& c : {Case{0, 2}, Case{1, 2}, Case{3, 4}, Case{4, 4}}) {
            SCOPED_TRACE(::testing::Message() << "format " << format << ", n " << c.n);
            const Buffer image = Structured(format, 31, 17);
            cv::Mat expected;
            cv::boxFilter(Clone(image), expected, -1, cv::Size(c.box, c.box), cv::Point(c.box / 2, c.box / 2), true, cv::BORDER_REPLICATE);
            TImageProcessor processor;
            processor.AttachBuffer(image.get());
            processor.AverageI(c.n);
            EXPECT_LE(Difference(View(image.get()), expected), format == 4 ? 1 : 0);
        }
    }
}

TEST(ImageProcessorFiltersTest, EmbossIsAConvolutionSummingToOne)
{
    for (const int32_t format : {1, 2, 4}) {
        for (const int strength : {1, 2}) {
            SCOPED_TRACE(::testing::Message() << "format " << format << ", strength " << strength);
            cv::Mat kernel = (cv::Mat_<float>(3, 3) << 1, 1, -1, 1, 1, -1, 1, -1, -1) * strength;
            kernel.at<float>(1, 1) = 1;
            cv::Mat turned, expected;
            cv::flip(kernel, turned, -1);  // a convolution: the kernel turned half round
            const Buffer image = Structured(format);
            cv::filter2D(Clone(image), expected, -1, turned, cv::Point(1, 1), 0, cv::BORDER_REPLICATE);
            TImageProcessor processor;
            processor.AttachBuffer(image.get());
            processor.EmbossFilter(strength);
            EXPECT_EQ(Difference(View(image.get()), expected), 0);
        }
    }
}

TEST(ImageProcessorFiltersTest, WienerSmoothsNoiseAndKeepsFlatAreas)
{
    for (const int32_t format : {1, 2, 4}) {
        SCOPED_TRACE(format);
        const double level = format == 4 ? 30000 : 100;
        cv::Mat flat(24, 30, CvType(format), cv::Scalar::all(level));
        const Buffer flatImage = FromMat(format, flat);
        TImageProcessor processor;
        processor.AttachBuffer(flatImage.get());
        Buffer dest = NewBuffer(format, 30, 24);
        processor.WienerTo(dest->GetData(), dest->GetStep(), 0, 5);
        EXPECT_EQ(Difference(View(dest.get()), flat), 0);

        cv::Mat noise(24, 30, CV_MAKETYPE(CV_64F, IppNumChannels(format)));
        cv::RNG(8).fill(noise, cv::RNG::NORMAL, 0, level / 10);
        cv::Mat noisy;
        cv::Mat(flat + 0).convertTo(noisy, noise.type());
        noisy += noise;
        noisy.convertTo(noisy, flat.type());
        const Buffer noisyImage = FromMat(format, noisy);
        processor.AttachBuffer(noisyImage.get());
        processor.WienerTo(dest->GetData(), dest->GetStep(), 0, 5);
        cv::Scalar meanBefore, spreadBefore, meanAfter, spreadAfter;
        cv::meanStdDev(noisy, meanBefore, spreadBefore);
        cv::meanStdDev(View(dest.get()), meanAfter, spreadAfter);
        EXPECT_LT(spreadAfter[0], spreadBefore[0] * 0.7);
        EXPECT_NEAR(meanAfter[0], meanBefore[0], level / 50);
    }
}

// --- adaptive equalisation -------------------------------------------------------------------

TEST(ImageProcessorFiltersTest, ClahePadsToWholeRegionsAndMatchesOpenCv)
{
    // 100 x 50 with 8 regions: the last columns and rows are repeated up to 104 x 56, which
    // OpenCV's CLAHE then equalises in 8 x 8 tiles of 13 x 7; 96 x 48 needs no padding. One bin
    // per level, strength 1 and an identity table leave the equalised pixels as they are.
    struct Case {
        int32_t format;
        int32_t bins;
        double clip;
        int32_t width;
        int32_t height;
    };
    // On one thread every region's counts follow the last region's in the same buffer.
    struct TThreads {
        explicit TThreads(int Count) { cv::setNumThreads(Count); }
        ~TThreads() { cv::setNumThreads(-1); }
    };
    for (const int threads : {1, -1}) {
        for (const Case& c : {Case{1, 256, 2.0, 100, 50}, Case{1, 256, 40.0, 100, 50}, Case{4, 65536, 2.0, 100, 50},
                              Case{1, 256, 2.0, 96, 48}, Case{4, 65536, 2.0, 96, 48}}) {
            SCOPED_TRACE(::testing::Message() << "format " << c.format << ", clip " << c.clip << ", " << c.width
                                              << " x " << c.height << ", threads " << threads);
            const TThreads limit(threads);
            const Buffer image = Structured(c.format, c.width, c.height);
            const cv::Mat original = Clone(image);
            cv::Mat padded;
            cv::copyMakeBorder(original, padded, 0, (8 - c.height % 8) % 8, 0, (8 - c.width % 8) % 8,
                               cv::BORDER_REPLICATE);
            cv::Mat expected;
            cv::createCLAHE(c.clip, cv::Size(8, 8))->apply(padded, expected);
            TImageProcessor processor;
            processor.AttachBuffer(image.get());
            Buffer dest = NewBuffer(c.format, c.width, c.height);
            processor.ClaheFilterTo(dest.get(), 8, c.bins, c.clip, 1.0, 0, 1, 0);  // the same numbers: no tolerance
            EXPECT_EQ(Difference(View(dest.get()), expected(cv::Rect(0, 0, c.width, c.height))), 0);
            EXPECT_EQ(Difference(View(image.get()), original), 0);  // the source stays as it was
        }
    }
}

TEST(ImageProcessorFiltersTest, ClaheStrengthRegionsAndWindow)
{
    const Buffer image = Structured(4, 64, 48);
    const cv::Mat original = Clone(image);
    TImageProcessor processor;
    processor.AttachBuffer(image.get());
    Buffer dest = FromMat(4, cv::Mat(48, 64, CV_16UC1, cv::Scalar(7)));
    processor.ClaheFilterTo(dest.get(), 1, 256, 2.0, 1.0, 0, 1, 0);  // one region: nothing happens
    EXPECT_EQ(cv::countNonZero(View(dest.get()) != 7), 0);
    processor.ClaheFilterTo(dest.get(), 4, 256, 2.0, 0.0, 0, 1, 0);  // strength 0: the source
    EXPECT_EQ(Difference(View(dest.get()), original), 0);
    // A 16-bit result passes the window: everything at or above its top becomes white.
    processor.ClaheFilterTo(dest.get(), 4, 256, 2.0, 0.0, 0, 0.5, 0);
    cv::Mat expected = original * 2;
    EXPECT_LE(Difference(View(dest.get()), expected), 2);
    processor.ClaheFilter(4, 1024, 3.0, 0.5, 0, 1, 0);
    EXPECT_GT(Difference(View(image.get()), original), 100);
}

// --- homomorphic filter ------------------------------------------------------------------------

TEST(ImageProcessorFiltersTest, HomomorphicWithEqualGainsIsAPowerOfTheImage)
{
    // With one gain g everywhere the filter is exp(g ln(1 + v)) - 1: g = 1 gives the image back.
    struct Case {
        int32_t format;
        double gain;
    };
    for (const Case& c : {Case{1, 1.0}, Case{4, 1.0}, Case{4, 0.5}, Case{1, 0.8}}) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format << ", gain " << c.gain);
        const Buffer image = Structured(c.format, 40, 30);
        cv::Mat values, expected;
        Clone(image).convertTo(values, CV_64F);
        cv::pow(values + 1, c.gain, values);
        expected = RoundToFormat(values - 1, CvType(c.format));
        TImageProcessor processor;
        processor.AttachBuffer(image.get());
        processor.FilterHomomorphic(nullptr, 0.3, 1.0, c.gain, c.gain);
        EXPECT_LE(Difference(View(image.get()), expected), 1);
    }
}

TEST(ImageProcessorFiltersTest, HomomorphicSpectrumAndHighPass)
{
    const Buffer image = Structured(4, 40, 30);
    const cv::Mat original = Clone(image);
    TImageProcessor processor;
    processor.AttachBuffer(image.get());
    Buffer spectrum = THvxMemoryIpp::Create();
    processor.FilterHomomorphic(spectrum.get(), 0.1, 1.0, 1.5, 0.5);
    ASSERT_EQ(spectrum->GetPixelFormat(), 4);
    ASSERT_EQ(spectrum->GetDimensions(), (TPoint{40, 30}));
    const cv::Mat weights = View(spectrum.get());
    EXPECT_EQ(weights.at<uint16_t>(15, 20), 16384);  // frequency 0 in the middle: the low gain
    EXPECT_NEAR(weights.at<uint16_t>(0, 0), 1.5 * 32768, 50);  // far corners: nearly the high gain
    // Lowering the low frequencies darkens the image as a whole.
    EXPECT_LT(cv::mean(View(image.get()))[0], cv::mean(original)[0] * 0.5);
    EXPECT_EQ(MessageOf<Exception>([&] { processor.FilterHomomorphic(nullptr, 0, 1.0, 1.5, 0.5); }),
              "FilterHomomorphic: cut-off 0 must be above 0");
}

// The filter through a complex transform of the whole raster: ln(1 + image) as the real parts,
// the weights with the quadrants exchanged (frequency 0 at the origin) on both parts, the
// inverse, its real parts, exp - 1, rounded into the image's format.
cv::Mat HomomorphicByComplexTransform(const cv::Mat& image, double cutOff, double sharpness, double highGain, double lowGain)
{
    const int w = image.cols, h = image.rows;
    const IppiSize size{w, h};
    cv::Mat values;
    image.convertTo(values, CV_32F);
    EXPECT_EQ(ippiAddC_32f_C1IR(1.0f, values.ptr<Ipp32f>(), static_cast<int>(values.step), size), 0);
    EXPECT_EQ(ippiLn_32f_C1IR(values.ptr<Ipp32f>(), static_cast<int>(values.step), size), 0);
    cv::Mat transform, weights(h, w, CV_32FC2);
    cv::merge(std::vector<cv::Mat>{values, cv::Mat::zeros(h, w, CV_32F)}, transform);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = static_cast<double>((x + w / 2) % w) / w - 0.5, v = static_cast<double>((y + h / 2) % h) / h - 0.5;
            const double weight = lowGain + (1 - std::exp(-sharpness * (u * u + v * v) / (cutOff * cutOff))) * (highGain - lowGain);
            weights.at<cv::Vec2f>(y, x) = cv::Vec2f(static_cast<float>(weight), 0.0f);
        }
    auto* data = reinterpret_cast<Ipp32fc*>(transform.data);
    const int step = static_cast<int>(transform.step);
    IppiDFTSpec_C_32fc* spec = nullptr;
    EXPECT_EQ(ippiDFTInitAlloc_C_32fc(&spec, size, IPP_FFT_DIV_BY_SQRTN, ippAlgHintAccurate), 0);
    EXPECT_EQ(ippiDFTFwd_CToC_32fc_C1IR(data, step, spec, nullptr), 0);
    EXPECT_EQ(ippiMul_32fc_C1IR(reinterpret_cast<const Ipp32fc*>(weights.data), static_cast<int>(weights.step), data, step, size), 0);
    EXPECT_EQ(ippiDFTInv_CToC_32fc_C1IR(data, step, spec, nullptr), 0);
    EXPECT_EQ(ippiDFTFree_C_32fc(spec), 0);
    cv::extractChannel(transform, values, 0);
    EXPECT_EQ(ippiExp_32f_C1IR(values.ptr<Ipp32f>(), static_cast<int>(values.step), size), 0);
    EXPECT_EQ(ippiSubC_32f_C1IR(1.0f, values.ptr<Ipp32f>(), static_cast<int>(values.step), size), 0);
    // The library's rounding: an overflow to infinity saturates.
    cv::Mat result(h, w, image.type());
    const auto* from = values.ptr<Ipp32f>();
    const auto fromStep = static_cast<int>(values.step), toStep = static_cast<int>(result.step);
    EXPECT_EQ(image.type() == CV_8U ? ippiConvert_32f8u_C1R(from, fromStep, result.ptr<Ipp8u>(), toStep, size, ippRndNear)
                                    : ippiConvert_32f16u_C1R(from, fromStep, result.ptr<Ipp16u>(), toStep, size, ippRndNear),
              0);
    return result;
}

TEST(ImageProcessorFiltersTest, HomomorphicEqualsTheFilterThroughTheComplexTransform)
{
    // Odd, even, power-of-two and one-sample-wide sizes, both formats, two filters.
    struct Size {
        int width, height;
    };
    struct Filter {
        double cutOff, sharpness, highGain, lowGain;
    };
    const std::vector<Size> sizes{{40, 30}, {67, 45}, {33, 20}, {20, 33}, {128, 64}, {97, 1}, {1, 31}, {2, 2}};
    for (const int32_t format : {4, 1})
        for (const Size& size : sizes)
            for (const Filter& f : {Filter{0.1, 1.0, 1.5, 0.5}, Filter{0.3, 2.0, 2.0, 0.25}}) {
                SCOPED_TRACE(::testing::Message() << "format " << format << ", " << size.width << " x " << size.height << ", cut-off "
                                                  << f.cutOff);
                const Buffer image = Structured(format, size.width, size.height);
                const cv::Mat original = Clone(image);
                const cv::Mat expected = HomomorphicByComplexTransform(original, f.cutOff, f.sharpness, f.highGain, f.lowGain);
                TImageProcessor processor;
                processor.AttachBuffer(image.get());
                processor.FilterHomomorphic(nullptr, f.cutOff, f.sharpness, f.highGain, f.lowGain);
                ASSERT_EQ(image->GetDimensions(), (TPoint{size.width, size.height}));
                EXPECT_LE(Difference(View(image.get()), expected), 1);
                EXPECT_GT(Difference(View(image.get()), original), 1);
            }
}

// --- formats -----------------------------------------------------------------------------------

// LoG sharpening and blur run in row bands, the equalisation's regions and rows on OpenCV's
// threads: every pixel comes out as on one thread, also where a band is shorter than the
// kernel's reach (20 rows in up to 8 bands) and its edge rows are overwritten by its neighbours.
TEST(ImageProcessorFiltersTest, BandedFiltersGiveTheSameResultOnAnyNumberOfThreads)
{
    struct Case {
        const char* name;
        int32_t format;
        std::function<void(TImageProcessor&, IHvxMemoryIpp*)> filter;
    };
    const Case cases[] = {
        {"LoG 8u", 1, [](TImageProcessor& p, IHvxMemoryIpp*) { p.LoGFilterConv(2.4, 3.0, 0); }},
        {"LoG 16u threshold", 4, [](TImageProcessor& p, IHvxMemoryIpp*) { p.LoGFilterConv(1.0, 0.2, 5); }},
        {"LoG 8u C3", 2, [](TImageProcessor& p, IHvxMemoryIpp*) { p.LoGFilterConv(2.4, 3.0, 0); }},
        {"blur 8u", 1, [](TImageProcessor& p, IHvxMemoryIpp* d) { p.BlurToImage(d, 2.0); }},
        {"blur 8u C3", 2, [](TImageProcessor& p, IHvxMemoryIpp* d) { p.BlurToImage(d, 1.3); }},
        {"blur 16u", 4, [](TImageProcessor& p, IHvxMemoryIpp* d) { p.BlurToImage(d, 2.0); }},
        {"CLAHE 16u", 4, [](TImageProcessor& p, IHvxMemoryIpp* d) { p.ClaheFilterTo(d, 4, 65536, 2.0, 0.7, 0.1, 0.9, 0.3); }},
        {"CLAHE 8u", 1, [](TImageProcessor& p, IHvxMemoryIpp* d) { p.ClaheFilterTo(d, 4, 256, 2.0, 1.0, 0, 1, -0.2); }},
    };
    for (const int32_t height : {20, 67}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << height << " rows");
            const Buffer source = Structured(c.format, 1200, height);
            auto run = [&](int32_t threads) {
                SetRowBandThreadLimit(threads);
                cv::setNumThreads(threads);
                Buffer image = FromMat(c.format, Clone(source));
                Buffer dest = NewBuffer(c.format, 1200, height);
                TImageProcessor processor;
                processor.AttachBuffer(image.get());
                c.filter(processor, dest.get());
                return std::pair{Clone(image), Clone(dest)};
            };
            const auto one = run(1);
            const auto many = run(8);
            SetRowBandThreadLimit(0);
            cv::setNumThreads(-1);
            EXPECT_EQ(Difference(one.first, many.first), 0);
            EXPECT_EQ(Difference(one.second, many.second), 0);
        }
    }
}

TEST(ImageProcessorFiltersTest, UnsupportedFormatsRaiseAndChangeNothing)
{
    struct Case {
        int32_t format;
        std::string message;
        std::function<void(TImageProcessor&, IHvxMemoryIpp*)> run;
    };
    TImageHistogram histogram;
    const Case cases[] = {
        {10, "StretchTo: format not supported", [&](TImageProcessor& p, IHvxMemoryIpp* d) { p.StretchTo(d, histogram); }},
        {10, "StretchTo: format not supported", [&](TImageProcessor& p, IHvxMemoryIpp*) { p.Stretch(histogram); }},
        {10, "EqualizeTo: format not supported", [](TImageProcessor& p, IHvxMemoryIpp* d) { p.EqualizeTo(d, 1, 0); }},
        {10, "EqualizeTo: format not supported", [](TImageProcessor& p, IHvxMemoryIpp*) { p.Equalize(1, 0); }},
        {10, "AverageI: format not supported", [](TImageProcessor& p, IHvxMemoryIpp*) { p.AverageI(3); }},
        {2, "StFilterTo: Datatype must be 8/16 bpp gray",
         [](TImageProcessor& p, IHvxMemoryIpp* d) { p.StFilterTo(d->GetData(), d->GetStep(), 10, 100, 50); }},
        {10, "LoGFilterConv: format not supported", [](TImageProcessor& p, IHvxMemoryIpp*) { p.LoGFilterConv(1, 1, 0); }},
        {1, "KodakFilterTo: format not supported", [](TImageProcessor& p, IHvxMemoryIpp* d) { p.KodakFilterTo(d, 10); }},
        {10, "BlurTo: format not supported", [](TImageProcessor& p, IHvxMemoryIpp* d) { p.BlurTo(d->GetData(), d->GetStep(), 1); }},
        {10, "BlurTo: format not supported", [](TImageProcessor& p, IHvxMemoryIpp*) { p.Blur(1); }},
        {10, "WienerTo: format not supported",
         [](TImageProcessor& p, IHvxMemoryIpp* d) { p.WienerTo(d->GetData(), d->GetStep(), 0, 3); }},
        {10, "EmbossFilter: format not supported", [](TImageProcessor& p, IHvxMemoryIpp*) { p.EmbossFilter(1); }},
        {10, "MedianFilter: format not supported", [](TImageProcessor& p, IHvxMemoryIpp*) { p.MedianFilter(3); }},
        {2, "ClaheFilter: format not supported",
         [](TImageProcessor& p, IHvxMemoryIpp* d) { p.ClaheFilterTo(d, 8, 256, 2, 1, 0, 1, 0); }},
        {2, "FilterHomomorphic: format not supported",
         [](TImageProcessor& p, IHvxMemoryIpp*) { p.FilterHomomorphic(nullptr, 0.1, 1, 1.5, 0.5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Buffer image = Random(c.format, 16, 12, 200);
        const cv::Mat original = Clone(image);
        Buffer dest = NewBuffer(c.format, 16, 12);
        TImageProcessor processor;
        processor.AttachBuffer(image.get());
        EXPECT_EQ(MessageOf<Exception>([&] { c.run(processor, dest.get()); }), c.message);
        EXPECT_EQ(Difference(View(image.get()), original), 0);
    }
}

TEST(ImageProcessorFiltersTest, DestinationsMustMatchTheImage)
{
    const Buffer image = Structured(4, 20, 10);
    TImageProcessor processor;
    processor.AttachBuffer(image.get());
    Buffer narrow = NewBuffer(4, 19, 10), eightBit = NewBuffer(1, 20, 10);
    EXPECT_EQ(MessageOf<Exception>([&] { processor.EqualizeTo(narrow.get(), 1, 0); }), "EqualizeTo: images must have same formats");
    EXPECT_EQ(MessageOf<Exception>([&] { processor.KodakFilterTo(eightBit.get(), 5); }), "KodakFilterTo: images must have same formats");
    EXPECT_EQ(MessageOf<Exception>([&] { processor.ClaheFilterTo(narrow.get(), 4, 256, 2, 1, 0, 1, 0); }),
              "ClaheFilter: images must have same formats");
    EXPECT_EQ(MessageOf<Exception>([&] { processor.LoGFilterConv(1e7, 1, 0); }), "LoGFilterConv: sigma 10000000 is out of range");
}

}  // namespace
}  // namespace orbenta
