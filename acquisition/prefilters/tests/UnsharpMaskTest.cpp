#include "acquisition/prefilters/UnsharpMask.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

#include "imaging/tests/DibTestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ParallelRows.h"

namespace orbenta {
namespace {

using testing::DibPixels;
using testing::MakeDib;
using testing::TBlockPtr;

// An amount of -1 turns the mask into the blur alone: Source - (Source - Blurred).
cv::Mat Blurred(const cv::Mat& source, double radius)
{
    cv::Mat result(source.size(), CV_8UC1);
    UnsharpMask(source.ptr<uint8_t>(), static_cast<int64_t>(source.step), source.cols, source.rows, radius, -1.0, 0,
                result.ptr<uint8_t>(), static_cast<int64_t>(result.step));
    return result;
}

cv::Mat Texture(int width, int height)
{
    cv::Mat image(height, width, CV_8UC1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.at<uint8_t>(y, x) = static_cast<uint8_t>((x * 37 + y * 101 + x * y * 7) % 251);
    return image;
}

TEST(UnsharpMaskTest, KernelTapsFollowTheRadius)
{
    struct Case {
        double radius;
        size_t taps;
    };
    // sigma |r| + 1, reach 2 sigma, 2 ceil(reach - 0.5) + 1 taps.
    for (const Case& c : {Case{4.0, 21}, Case{0.0, 5}, Case{-4.0, 21}, Case{0.2, 5}, Case{0.3, 7}, Case{20.0, 85}}) {
        SCOPED_TRACE(c.radius);
        const std::vector<double> kernel = UnsharpKernel(c.radius);
        ASSERT_EQ(c.taps, kernel.size());
        EXPECT_NEAR(1.0, std::accumulate(kernel.begin(), kernel.end(), 0.0), 1e-12);
        const size_t m = kernel.size() / 2;
        for (size_t j = 1; j <= m; ++j) {
            EXPECT_EQ(kernel[m - j], kernel[m + j]);
            EXPECT_LT(kernel[m + j], kernel[m + j - 1]);
        }
    }
    // Sigma 1: each tap the mean of the Gaussian over its pixel.
    const std::vector<double> five = UnsharpKernel(0);
    const double expected[5] = {0.045683598594, 0.252661287963, 0.403310226886, 0.252661287963, 0.045683598594};
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(expected[j], five[j], 1e-11) << j;
    // Sigma 5: the outer taps (offsets 9.5 .. 10.5) lose their sub-samples beyond the reach of 10,
    // so they fall to well under half their neighbour's weight.
    const std::vector<double> wide = UnsharpKernel(4);
    EXPECT_NEAR(0.083567830404, wide[10], 1e-11);
    EXPECT_NEAR(0.016568788324, wide[19], 1e-11);
    EXPECT_NEAR(0.006235505947, wide[20], 1e-11);
}

TEST(UnsharpMaskTest, RadiusOutOfRangeIsRefused)
{
    for (const double radius : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e6, -2e9}) {
        SCOPED_TRACE(radius);
        try {
            UnsharpKernel(radius);
            FAIL() << "no error";
        } catch (const Exception& e) {
            EXPECT_NE(std::string::npos, e.Message.find("UnsharpMask: radius")) << e.Message;
        }
    }
}

TEST(UnsharpMaskTest, ThresholdTruncationAndClamp)
{
    struct Case {
        int source, blurred;
        double amount;
        int threshold;
        int expected;
    };
    const Case cases[] = {
        {100, 96, 2.0, 10, 100},   // |2 x 4| < 10: left as it is
        {96, 100, 2.0, 10, 96},
        {100, 95, 2.0, 10, 110},   // |2 x 5| = 10: sharpened
        {95, 100, 2.0, 10, 85},
        {200, 150, 2.0, 0, 255},   // 300 limited
        {10, 40, 2.0, 0, 0},       // -50 limited
        {100, 97, 0.5, 0, 101},    // 101.5 truncated
        {100, 103, 0.5, 0, 98},    // 98.5 truncated toward zero
        {0, 1, 0.5, 0, 0},         // -0.5
        {128, 128, 2.0, 0, 128},
        {50, 60, std::numeric_limits<double>::quiet_NaN(), 0, 50},
        {50, 60, 1e300, 0, 0},
        {60, 50, -1e300, 0, 0},
        {60, 50, 1e300, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source << " " << c.blurred << " " << c.amount << " " << c.threshold);
        EXPECT_EQ(c.expected, UnsharpPixel(c.source, c.blurred, c.amount, c.threshold));
    }
}

TEST(UnsharpMaskTest, LinesShorterThanTheKernelRenormalise)
{
    // Three pixels and five taps: every position drops the taps beyond the ends. Along a row and
    // down a column alike.
    const cv::Mat row = (cv::Mat_<uint8_t>(1, 3) << 0, 90, 180);
    const cv::Mat expected = (cv::Mat_<uint8_t>(1, 3) << 44, 90, 136);
    EXPECT_EQ(0, cv::norm(expected, Blurred(row, 0), cv::NORM_INF));
    EXPECT_EQ(0, cv::norm(expected.t(), Blurred(row.t(), 0), cv::NORM_INF));
    // A flat image stays flat at every size, the edges included.
    for (const cv::Size size : {cv::Size(1, 1), cv::Size(7, 3), cv::Size(30, 25), cv::Size(3, 40)}) {
        SCOPED_TRACE(size);
        const cv::Mat flat(size, CV_8UC1, cv::Scalar(77));
        EXPECT_EQ(0, cv::norm(flat, Blurred(flat, 4.0), cv::NORM_INF));
        cv::Mat sharpened(size, CV_8UC1);
        UnsharpMask(flat.ptr<uint8_t>(), static_cast<int64_t>(flat.step), size.width, size.height, 4.0, 2.0, 0,
                    sharpened.ptr<uint8_t>(), static_cast<int64_t>(sharpened.step));
        EXPECT_EQ(0, cv::norm(flat, sharpened, cv::NORM_INF));
    }
}

TEST(UnsharpMaskTest, InnerBlurMatchesOpenCvSeparableFilter)
{
    // Away from the edges the blur is the plain separable convolution; ours rounds after each
    // pass, OpenCV once at the end.
    for (const double radius : {0.0, 4.0}) {
        SCOPED_TRACE(radius);
        const cv::Mat source = Texture(97, 61);
        const std::vector<double> kernel = UnsharpKernel(radius);
        const int m = static_cast<int>(kernel.size() / 2);
        cv::Mat expected;
        cv::sepFilter2D(source, expected, CV_8U, cv::Mat(kernel), cv::Mat(kernel));
        const cv::Rect inner(m, m, source.cols - 2 * m, source.rows - 2 * m);
        EXPECT_LE(cv::norm(expected(inner), Blurred(source, radius)(inner), cv::NORM_INF), 1);
    }
}

TEST(UnsharpMaskTest, RowBandsGiveTheResultOfOneThread)
{
    // Large enough to be shared among threads: the bands meet in the column pass.
    const cv::Mat source = Texture(1200, 700);
    cv::Mat shared(source.size(), CV_8UC1), single(source.size(), CV_8UC1);
    UnsharpMask(source.ptr<uint8_t>(), static_cast<int64_t>(source.step), source.cols, source.rows, 4.0, 2.0, 3,
                shared.ptr<uint8_t>(), static_cast<int64_t>(shared.step));
    SetRowBandThreadLimit(1);
    UnsharpMask(source.ptr<uint8_t>(), static_cast<int64_t>(source.step), source.cols, source.rows, 4.0, 2.0, 3,
                single.ptr<uint8_t>(), static_cast<int64_t>(single.step));
    SetRowBandThreadLimit(0);
    EXPECT_EQ(0, cv::norm(single, shared, cv::NORM_INF));
}

// A pixel whose taps all fall inside the image depends on its neighbours alone: cut out of a
// larger image at other offsets and widths (pixels running in blocks with a shorter last one),
// it comes out with the same level.
TEST(UnsharpMaskTest, InnerPixelsDoNotDependOnWhereTheyLie)
{
    const cv::Mat source = Texture(160, 90);
    const int m = static_cast<int>(UnsharpKernel(4.0).size() / 2);
    const auto sharpened = [](const cv::Mat& image) {
        cv::Mat result(image.size(), CV_8UC1);
        UnsharpMask(image.ptr<uint8_t>(), static_cast<int64_t>(image.step), image.cols, image.rows, 4.0, 1.7, 2,
                    result.ptr<uint8_t>(), static_cast<int64_t>(result.step));
        return result;
    };
    const cv::Mat whole = sharpened(source);
    for (const cv::Rect part : {cv::Rect(0, 0, 53, 40), cv::Rect(7, 3, 64, 50), cv::Rect(33, 11, 95, 79), cv::Rect(1, 1, 2 * m + 1, 2 * m + 1)}) {
        SCOPED_TRACE(::testing::Message() << part);
        const cv::Mat cut = sharpened(source(part).clone());
        const cv::Rect inner(m, m, part.width - 2 * m, part.height - 2 * m);
        EXPECT_EQ(0, cv::norm(cut(inner), whole(part)(inner), cv::NORM_INF));
    }
}

TEST(UnsharpMaskTest, DibRowsFollowTheirPaddedStride)
{
    // 13 pixels in rows of 16 bytes: the padding must neither be read as pixels nor be written.
    const cv::Mat texture = Texture(13, 9);
    TBlockPtr source = MakeDib(13, 9, 8, [&](int x, int row) { return texture.at<uint8_t>(row, x); });
    TBlockPtr dest = MakeDib(13, 9, 8, [](int, int) { return 0u; });
    {
        const TLockedDib s(source.get()), d(dest.get());
        DibUnsharpMask(s.Dib(), d.Dib(), 1.0, 1.5, 4);
    }
    cv::Mat expected(9, 13, CV_8UC1);
    UnsharpMask(texture.ptr<uint8_t>(), static_cast<int64_t>(texture.step), 13, 9, 1.0, 1.5, 4, expected.ptr<uint8_t>(),
                static_cast<int64_t>(expected.step));
    const std::vector<uint32_t> pixels = DibPixels(dest.get());
    for (int row = 0; row < 9; ++row)
        for (int x = 0; x < 13; ++x) ASSERT_EQ(expected.at<uint8_t>(row, x), pixels[static_cast<size_t>(row * 13 + x)]);
    {
        const TLockedDib d(dest.get());
        const auto* bits = static_cast<const uint8_t*>(DibGetBits(d.Dib()));
        for (int row = 0; row < 9; ++row)
            for (int x = 13; x < 16; ++x) EXPECT_EQ(0, bits[row * 16 + x]);
    }
}

TEST(UnsharpMaskTest, OtherDibsAreLeftAsTheyAre)
{
    TBlockPtr colour = MakeDib(8, 8, 24, [](int x, int row) { return static_cast<uint32_t>(x * 30 + row) * 0x010101u; });
    TBlockPtr colourDest = MakeDib(8, 8, 24, [](int, int) { return 0x123456u; });
    TBlockPtr gray = MakeDib(8, 8, 8, [](int x, int) { return static_cast<uint32_t>(x * 30); });
    TBlockPtr otherSize = MakeDib(9, 8, 8, [](int, int) { return 5u; });
    const std::vector<uint32_t> before = DibPixels(colourDest.get());
    const std::vector<uint32_t> otherBefore = DibPixels(otherSize.get());
    {
        const TLockedDib c(colour.get()), cd(colourDest.get()), g(gray.get()), o(otherSize.get());
        DibUnsharpMask(c.Dib(), cd.Dib(), 4, 2, 0);
        DibUnsharpMask(g.Dib(), o.Dib(), 4, 2, 0);
    }
    EXPECT_EQ(before, DibPixels(colourDest.get()));
    EXPECT_EQ(otherBefore, DibPixels(otherSize.get()));
}

}  // namespace
}  // namespace orbenta
