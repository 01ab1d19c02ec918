// The image codec library's primitives as the program's Parts use them, through the binding:
// axis, anchor and kernel conventions, levels and rounding, checked against OpenCV or by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "imaging/codecs/HvxImgLib.h"

namespace orbenta {
namespace {

// Feeds fixed-seed or hand-made rasters to the image primitives and compares what comes back with
// an OpenCV result, a plain loop in the test, or literal values. The helpers here turn a cv::Mat
// into the pointer, byte step and width-first size the entries take, so most tests run the same
// path: build a raster, aim the source pointer at the anchor of the first window, call, check the
// status, then compare pixels. The Ipl tests go through Header instead, which lays an IplImage
// over a matrix's pixels without owning them. Padding filled with marker values shows whether a
// call reads or writes beyond a row's own samples.
template <class T>
T* Ptr(cv::Mat& m, int x = 0, int y = 0)
{
    // T is the type of one sample, not of a pixel, because x is scaled by the channel count here.
    // For a CV_8UC3 matrix Ptr<Ipp8u>(m, 1, 1) lands 3 bytes into row 1; a three-byte T would
    // advance three times too far.
    return reinterpret_cast<T*>(m.ptr(y)) + x * m.channels();
}

int Step(const cv::Mat& m)
{
    // The step is in bytes and, for a view made with colRange or a Rect, is that of the matrix
    // behind it. A 33-column view of a 40-column CV_16UC1 matrix gives 80, not 66.
    return static_cast<int>(m.step);
}

IppiSize SizeOf(const cv::Mat& m)
{
    return IppiSize{m.cols, m.rows};
}

// The fixed seed makes the raster the same on each run, and two calls with equal arguments give
// equal rasters. Pass another seed where two rasters in one test must differ, as for an image and
// its kernel.
cv::Mat RandomMat(int rows, int cols, int type, double max, unsigned seed = 5)
{
    cv::Mat m(rows, cols, type);
    cv::RNG rng(seed);
    // The upper bound of a uniform fill is exclusive, so a max of 256 covers all 8-bit values and
    // 65536 all 16-bit ones, while a max of 3 gives the values 0, 1 and 2.
    rng.fill(m, cv::RNG::UNIFORM, 0, max);
    return m;
}

TEST(ImgLibPrimitivesTest, EvenHistogramLevelsSpreadTheRemainderFirst)
{
    cv::Mat image = RandomMat(10, 10, CV_8UC1, 256);
    std::vector<Ipp32s> hist(12), levels(13);
    // Thirteen levels bound twelve bins. The range 255 is 12 * 21 + 3, so the first three bins are
    // 22 wide (0, 22, 44, 66) and the other nine are 21 wide, ending at 255.
    ASSERT_EQ(ippiHistogramEven_8u_C1R(image.data, Step(image), SizeOf(image), hist.data(), levels.data(), 13, 0, 255), 0);
    EXPECT_EQ(levels, (std::vector<Ipp32s>{0, 22, 44, 66, 87, 108, 129, 150, 171, 192, 213, 234, 255}));
    for (int b = 0; b < 12; ++b) {
        // The upper level is exclusive for the last bin too, so samples of 255 belong to no bin
        // here and the counts may add up to less than the 100 pixels.
        const int expected = cv::countNonZero((image >= levels[b]) & (image < levels[b + 1]));
        EXPECT_EQ(hist[b], expected) << b;
    }
}

// Channel c's counts over the levels the entry gave back (bin k: levels[k] <= v < levels[k + 1]),
// one sample at a time.
template <class T>
std::vector<Ipp32s> CountedByHand(const cv::Mat& image, int c, const std::vector<Ipp32s>& levels)
{
    std::vector<Ipp32s> hist(levels.size() - 1, 0);
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x) {
            // A 64-bit value holds any sample type this template is used with and compares with
            // the signed 32-bit levels without a change of sign.
            const int64_t v = image.ptr<T>(y)[x * image.channels() + c];
            // The bin whose lower level is the last one not above v, if v is below its upper level.
            const auto above = std::upper_bound(levels.begin(), levels.end(), v);
            // Samples below the first level or at or above the last one are dropped. With levels
            // {0, 1, 1, 2} a sample of 1 makes upper_bound return index 3, so it goes to bin 2;
            // the zero-width bin 1 stays empty, which matters when there are more bins than
            // values.
            if (above != levels.begin() && above != levels.end()) ++hist[static_cast<size_t>(above - levels.begin() - 1)];
        }
    return hist;
}

TEST(ImgLibPrimitivesTest, EvenHistogramEqualsCountingEverySample)
{
    cv::Mat full16(37, 53, CV_16UC1);
    cv::RNG(3).fill(full16, cv::RNG::UNIFORM, 0, 65536);
    // Both ends of the 16-bit range are planted, so the first and the last bin have something to
    // count whatever the random fill produced.
    full16.at<uint16_t>(0, 0) = 0;
    full16.at<uint16_t>(36, 52) = 65535;
    cv::Mat narrow16(41, 61, CV_16UC1);
    // The samples cluster within a few hundred levels around 30000, so with a bin per level nearly
    // all of the 65536 bins must come back as zero.
    cv::RNG(4).fill(narrow16, cv::RNG::NORMAL, 30000, 40);
    cv::Mat runs16(9, 103, CV_16UC1, cv::Scalar(1000));
    // Each row becomes 50 samples of 1000 followed by 53 of 1001, long runs of equal neighbours
    // whose change falls inside the row.
    runs16.colRange(50, 103).setTo(cv::Scalar(1001));
    // A raster with padding after each row: the entry reads only the row's own samples.
    cv::Mat padded(19, 40, CV_16UC1, cv::Scalar(65535));
    // The view shares its pixels with the padded matrix, so the fill below changes only the first
    // 33 columns. The other 7 keep 65535, a value the fill never produces, and reading them would
    // show up in the last bin.
    cv::Mat inner = padded.colRange(0, 33);
    cv::RNG(6).fill(inner, cv::RNG::UNIFORM, 200, 900);
    const struct {
        // The count is the number of levels, one more than the number of bins: 257 levels over 0
        // to 256 give one bin for each 8-bit value.
        const char* name;
        cv::Mat image;
        int count;
        Ipp32s lower, upper;
    } cases[] = {
        {"16-bit full range, a bin per level", full16, 65537, 0, 65536},
        {"16-bit full range, 256 bins", full16, 257, 0, 65536},
        {"16-bit full range, uneven bins", full16, 1001, 0, 65536},
        {"16-bit narrow range, 256 bins", narrow16, 257, 0, 65536},
        {"16-bit, bins of 16 below most samples", full16, 65, 0, 1024},
        {"16-bit, bins of 4 from an odd level", narrow16, 101, 29801, 30201},
        {"16-bit narrow range, a bin per level", narrow16, 65537, 0, 65536},
        {"16-bit narrow range, part of it binned", narrow16, 11, 29990, 30010},
        {"16-bit constant", cv::Mat(7, 5, CV_16UC1, cv::Scalar(4242)), 65537, 0, 65536},
        {"16-bit constant outside the levels", cv::Mat(7, 5, CV_16UC1, cv::Scalar(4242)), 101, 0, 100},
        {"16-bit two runs", runs16, 65537, 0, 65536},
        {"16-bit padded rows", inner, 65537, 0, 65536},
        {"16-bit below zero to above the top", full16, 9, -1000, 70000},
        {"8-bit random", RandomMat(23, 31, CV_8UC1, 256), 257, 0, 256},
        {"8-bit more bins than levels", RandomMat(23, 31, CV_8UC1, 256), 400, 0, 256},
        {"8-bit, bins of 16", RandomMat(23, 31, CV_8UC1, 256), 17, 0, 256},
        {"8-bit constant", cv::Mat(3, 3, CV_8UC1, cv::Scalar(255)), 257, 0, 256},
        {"one pixel", cv::Mat(1, 1, CV_8UC1, cv::Scalar(7)), 257, 0, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bins start at -1, which no count can equal, so a bin that the entry leaves unwritten
        // fails the comparison even where the right answer is 0.
        std::vector<Ipp32s> hist(static_cast<size_t>(c.count - 1), -1), levels(static_cast<size_t>(c.count));
        // This copies only the matrix header. It still refers to the case's pixels but is not
        // const, so it can give out the plain pointers the calls take.
        cv::Mat image = c.image;
        if (image.depth() == CV_16U) {
            ASSERT_EQ(ippiHistogramEven_16u_C1R(image.ptr<Ipp16u>(), Step(image), SizeOf(image), hist.data(), levels.data(), c.count,
                                                c.lower, c.upper),
                      0);
            // The levels compared against are the entry's own output, so this proves the counts
            // agree with the levels it reports. How the levels are spaced is checked only by the
            // test above, with literal values.
            EXPECT_EQ(hist, CountedByHand<uint16_t>(image, 0, levels));
        } else {
            ASSERT_EQ(ippiHistogramEven_8u_C1R(image.data, Step(image), SizeOf(image), hist.data(), levels.data(), c.count, c.lower,
                                               c.upper),
                      0);
            EXPECT_EQ(hist, CountedByHand<uint8_t>(image, 0, levels));
        }
    }

    cv::Mat colour = RandomMat(17, 29, CV_8UC3, 256, 9);
    colour.at<cv::Vec3b>(0, 0) = cv::Vec3b(0, 128, 255);
    std::vector<Ipp32s> hist[3], levels[3];
    // The three-channel entry takes arrays of pointers, one histogram and one level array per
    // channel. The vectors own the storage and must not be resized after their addresses are
    // stored here.
    Ipp32s* hists[3];
    Ipp32s* bounds[3];
    // The channels get different bin counts so that a mix-up between them shows. The last one has
    // 299 bins for 256 possible values, so some of its bins hold no value at all.
    int counts[3] = {257, 17, 300};
    Ipp32s lowers[3] = {0, 0, 0}, uppers[3] = {256, 256, 256};
    for (int c = 0; c < 3; ++c) {
        hist[c].assign(static_cast<size_t>(counts[c] - 1), -1);
        levels[c].assign(static_cast<size_t>(counts[c]), 0);
        hists[c] = hist[c].data();
        bounds[c] = levels[c].data();
    }
    ASSERT_EQ(ippiHistogramEven_8u_C3R(colour.data, Step(colour), SizeOf(colour), hists, bounds, counts, lowers, uppers), 0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(hist[c], CountedByHand<uint8_t>(colour, c, levels[c])) << c;
}

TEST(ImgLibPrimitivesTest, MaximumOfEveryRowIncludingTheirLastSamples)
{
    cv::Mat wide(13, 101, CV_16UC1);
    cv::RNG(8).fill(wide, cv::RNG::UNIFORM, 1000, 2000);
    // The clone keeps the planted top value out of the first raster, so the loop sees both an
    // ordinary maximum and one that sits in the very last sample.
    cv::Mat last = wide.clone();
    last.at<uint16_t>(12, 100) = 65535;  // the last sample of the last row
    // Padding after each row holds more than any sample: it is not read.
    cv::Mat padded(9, 70, CV_16UC1, cv::Scalar(65535));
    cv::Mat inner = padded.colRange(0, 37);
    cv::RNG(2).fill(inner, cv::RNG::UNIFORM, 500, 600);
    for (const cv::Mat& image : {wide, last, inner, cv::Mat(1, 1, CV_16UC1, cv::Scalar(77)), cv::Mat(4, 3, CV_16UC1, cv::Scalar(0))}) {
        // Starting from 1 makes the all-zero raster a real check: the entry has to write a 0 there
        // rather than leave the variable alone or only ever raise it.
        Ipp16u top = 1;
        ASSERT_EQ(ippiMax_16u_C1R(image.ptr<Ipp16u>(), Step(image), SizeOf(image), &top), 0);
        double lo = 0, hi = 0;
        cv::minMaxLoc(image, &lo, &hi);
        EXPECT_EQ(top, hi);
    }
    cv::Mat bytes = RandomMat(7, 45, CV_8UC1, 200);
    // The random fill stays below 200, so this last sample is the only 255. A row of 45 samples is
    // also no multiple of a usual vector length, so the tail of the row has to be looked at.
    bytes.at<uint8_t>(6, 44) = 255;
    Ipp8u top = 0;
    ASSERT_EQ(ippiMax_8u_C1R(bytes.data, Step(bytes), SizeOf(bytes), &top), 0);
    EXPECT_EQ(top, 255);
}

TEST(ImgLibPrimitivesTest, GeneralFilterIsAConvolution)
{
    // The coefficient at the top-left meets the pixel below and right of the anchor.
    cv::Mat image = RandomMat(8, 9, CV_8UC1, 256);
    const Ipp32s corner[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    // A 3 x 3 mask fits at 7 x 6 positions in the 9 x 8 image. With the source pointer at (1, 1)
    // the windows stay inside the image.
    cv::Mat out(6, 7, CV_8UC1, cv::Scalar(0));
    ASSERT_EQ(ippiFilter_8u_C1R(Ptr<Ipp8u>(image, 1, 1), Step(image), out.data, Step(out), SizeOf(out), corner, IppiSize{3, 3},
                                IppiPoint{1, 1}, 1),
              0);
    // Output (0, 0) has its anchor at image pixel (1, 1), and the single coefficient picks (2, 2),
    // hence the rectangle's offset. A correlation would have picked (0, 0) instead.
    EXPECT_EQ(cv::norm(out, image(cv::Rect(2, 2, 7, 6)), cv::NORM_INF), 0);

    // The emboss kernel on colour equals OpenCV's correlation with the kernel turned half round.
    cv::Mat colour = RandomMat(10, 12, CV_8UC3, 256);
    // The kernel is not symmetric under a half turn, so convolution and correlation give different
    // pictures. Its sums can leave 0 to 255, so the comparison also covers clamping to the 8-bit
    // range.
    const Ipp32s emboss[9] = {2, 2, -2, 2, 1, -2, 2, -2, -2};
    cv::Mat embossed(8, 10, CV_8UC3);
    ASSERT_EQ(ippiFilter_8u_C3R(Ptr<Ipp8u>(colour, 1, 1), Step(colour), embossed.data, Step(embossed), SizeOf(embossed), emboss,
                                IppiSize{3, 3}, IppiPoint{1, 1}, 1),
              0);
    cv::Mat kernel(3, 3, CV_32F), expected;
    // Cell i moves to cell 8 - i, which mirrors both axes at once: the top-left coefficient ends
    // up at the bottom-right.
    for (int i = 0; i < 9; ++i) kernel.at<float>(8 - i) = static_cast<float>(emboss[i]);
    cv::filter2D(colour, expected, -1, kernel, cv::Point(1, 1));
    // Only the inner 10 x 8 pixels are compared, because OpenCV makes up a border for the
    // outermost ones while the entry reads real neighbours.
    EXPECT_EQ(cv::norm(embossed, expected(cv::Rect(1, 1, 10, 8)), cv::NORM_INF), 0);
    EXPECT_NE(ippiFilter_8u_C1R(image.data, Step(image), out.data, Step(out), IppiSize{2, 2}, corner, IppiSize{3, 3},
                                IppiPoint{1, 1}, 0),
              0);  // divisor 0
}

TEST(ImgLibPrimitivesTest, BoxMaskEndsAtTheAnchor)
{
    // A 2 x 2 box with anchor (1, 1) averages the pixel with its upper and left neighbours.
    cv::Mat image = RandomMat(6, 7, CV_16UC1, 65536);
    cv::Mat out(5, 6, CV_16UC1);
    // The source pointer stands at (1, 1) and the anchor is the box's last cell, so output (x, y)
    // covers image columns x to x + 1 and rows y to y + 1, and nothing before the image is read.
    ASSERT_EQ(ippiFilterBox_16u_C1R(Ptr<Ipp16u>(image, 1, 1), Step(image), Ptr<Ipp16u>(out), Step(out), SizeOf(out), IppiSize{2, 2},
                                    IppiPoint{1, 1}),
              0);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const double mean = (image.at<uint16_t>(y, x) + image.at<uint16_t>(y, x + 1) + image.at<uint16_t>(y + 1, x) +
                                 image.at<uint16_t>(y + 1, x + 1)) / 4.0;
            // Half a level of tolerance accepts the mean rounded to nearest, whichever way a tie
            // such as 10.5 goes.
            ASSERT_NEAR(out.at<uint16_t>(y, x), mean, 0.5) << x << "," << y;
        }
    }
}

TEST(ImgLibPrimitivesTest, SeparableGaussianMatchesOpenCv)
{
    cv::Mat image = RandomMat(30, 40, CV_8UC3, 256);
    const int k = 7, h = 3;
    std::vector<float> taps(k);
    float sum = 0;
    // The exponent parses as (-t) * t, so it is minus t squared over twice sigma squared with a
    // sigma of 1.2. The sum collects the stored float values, so the division below brings the
    // taps to a total of 1 within float rounding.
    for (int t = -h; t <= h; ++t) sum += taps[t + h] = std::exp(-t * t / (2 * 1.2f * 1.2f));
    for (float& tap : taps) tap /= sum;
    cv::Mat bordered;
    // Three pixels go before and four after each axis, so the 40 x 30 image becomes 47 x 37. A
    // centred 7-tap filter reads three on each side, so both passes stay inside the raster.
    cv::copyMakeBorder(image, bordered, h, k - h, h, k - h, cv::BORDER_REPLICATE);
    cv::Mat column(bordered.size(), bordered.type()), result(image.size(), image.type());
    // The column pass over the bordered rows, then the row pass.
    ASSERT_EQ(ippiFilterColumn32f_8u_C3R(Ptr<Ipp8u>(bordered, 0, h), Step(bordered), Ptr<Ipp8u>(column, 0, h), Step(column),
                                         IppiSize{bordered.cols, image.rows}, taps.data(), k, h),
              0);
    ASSERT_EQ(ippiFilterRow32f_8u_C3R(Ptr<Ipp8u>(column, h, h), Step(column), result.data, Step(result), SizeOf(result), taps.data(),
                                      k, h),
              0);
    cv::Mat expected;
    const cv::Mat kernel(1, k, CV_32F, taps.data());
    cv::sepFilter2D(image, expected, -1, kernel, kernel.t(), cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    // The intermediate raster is 8-bit, so the column pass rounds before the row pass does. One
    // level of difference from OpenCV is accepted for that.
    EXPECT_LE(cv::norm(result, expected, cv::NORM_INF), 1);
}

TEST(ImgLibPrimitivesTest, MediansOfEveryMaskShape)
{
    cv::Mat image = RandomMat(12, 14, CV_8UC1, 256);
    for (const int n : {3, 4, 5}) {
        SCOPED_TRACE(n);
        // With the anchor at n / 2 and the source pointer at the same offset, the window of output
        // (0, 0) starts at image (0, 0) for odd and even masks alike. The output size counts the
        // positions where the whole mask fits, 9 x 11 rows by columns for n = 4.
        const int a = n / 2;
        cv::Mat out(12 - n + 1, 14 - n + 1, CV_8UC1);
        ASSERT_EQ(ippiFilterMedian_8u_C1R(Ptr<Ipp8u>(image, a, a), Step(image), out.data, Step(out), SizeOf(out), IppiSize{n, n},
                                          IppiPoint{a, a}),
                  0);
        for (int y = 0; y < out.rows; ++y) {
            for (int x = 0; x < out.cols; ++x) {
                std::vector<uint8_t> values;
                for (int j = 0; j < n; ++j) {
                    for (int i = 0; i < n; ++i) values.push_back(image.at<uint8_t>(y + j, x + i));
                }
                // An even mask has two middle values and this takes the upper one: 16 samples for
                // n = 4 give index 8. The entry has to make the same choice.
                std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
                ASSERT_EQ(out.at<uint8_t>(y, x), values[values.size() / 2]);
            }
        }
    }
    // The colour median keeps a whole pixel of the neighbourhood: an outlier disappears.
    cv::Mat colour(5, 5, CV_8UC3, cv::Scalar(10, 20, 30));
    // Output (1, 1) is centred on this pixel, and the other eight pixels of its window are alike,
    // so the outlier cannot win.
    colour.at<cv::Vec3b>(2, 2) = cv::Vec3b(250, 0, 250);
    cv::Mat out(3, 3, CV_8UC3);
    ASSERT_EQ(ippiFilterMedianColor_8u_C3R(Ptr<Ipp8u>(colour, 1, 1), Step(colour), out.data, Step(out), SizeOf(out), ippMskSize3x3), 0);
    EXPECT_EQ(out.at<cv::Vec3b>(1, 1), cv::Vec3b(10, 20, 30));
}

// Masks that OpenCV's median does not take (even, off-centre, 16-bit above 5 x 5) run on a
// sliding histogram; widely spread 16-bit samples make its median walk across empty levels.
TEST(ImgLibPrimitivesTest, SlidingMedianOfAnyMaskAndAnchor)
{
    struct Case {
        int width, height, anchorX, anchorY;
    };
    // Each case is width, height and anchor. The anchor need not be central: {3, 5, 0, 4} puts it
    // in the left column of the bottom row and {6, 2, 5, 1} in the last cell. The 1 x 1 mask must
    // give the image back.
    const Case cases[] = {{7, 7, 3, 3}, {9, 9, 4, 4}, {4, 4, 2, 2}, {3, 5, 0, 4}, {6, 2, 5, 1}, {1, 1, 0, 0}};
    cv::Mat wide = RandomMat(21, 26, CV_16UC1, 65536, 8);
    cv::Mat narrow = RandomMat(21, 26, CV_16UC1, 40, 9);  // many equal values
    for (cv::Mat* image : {&wide, &narrow}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " at " << c.anchorX << ", " << c.anchorY);
            cv::Mat out(image->rows - c.height + 1, image->cols - c.width + 1, CV_16UC1);
            // The source pointer is moved by the anchor itself, so the window of output (x, y)
            // always begins at image (x, y). That is why the expected value below needs no anchor.
            ASSERT_EQ(ippiFilterMedian_16u_C1R(Ptr<Ipp16u>(*image, c.anchorX, c.anchorY), Step(*image), Ptr<Ipp16u>(out), Step(out),
                                               SizeOf(out), IppiSize{c.width, c.height}, IppiPoint{c.anchorX, c.anchorY}),
                      0);
            for (int y = 0; y < out.rows; ++y) {
                for (int x = 0; x < out.cols; ++x) {
                    std::vector<uint16_t> values;
                    for (int j = 0; j < c.height; ++j) {
                        for (int i = 0; i < c.width; ++i) values.push_back(image->at<uint16_t>(y + j, x + i));
                    }
                    // The order statistic is size / 2 for every mask, the upper middle value when
                    // the count is even: index 6 of the 12 samples of the 6 x 2 mask.
                    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
                    ASSERT_EQ(out.at<uint16_t>(y, x), values[values.size() / 2]) << x << ", " << y;
                }
            }
        }
    }
}

TEST(ImgLibPrimitivesTest, WienerSmoothsNoiseAndKeepsFlatAreas)
{
    cv::Mat flat(12, 12, CV_8UC1, cv::Scalar(90));
    cv::Mat noisy = flat.clone();
    cv::RNG rng(3);
    cv::Mat noise(12, 12, CV_8SC1);
    rng.fill(noise, cv::RNG::NORMAL, 0, 10);
    // The noise is signed and the image unsigned, so the output depth must be given. The sum
    // saturates to 0 to 255, which around 90 with a spread of 10 hardly ever comes into play.
    cv::add(noisy, noise, noisy, cv::noArray(), CV_8U);
    int bufferSize = 0;
    // The buffer is sized for a 10 x 10 region, a 3 x 3 mask and one channel. Both filter calls
    // use those same sizes and share the buffer; a larger region or mask needs a new query.
    ASSERT_EQ(ippiFilterWienerGetBufferSize(IppiSize{10, 10}, IppiSize{3, 3}, 1, &bufferSize), 0);
    std::vector<Ipp8u> buffer(static_cast<size_t>(bufferSize));
    Ipp32f level[1] = {0};
    cv::Mat out(10, 10, CV_8UC1);
    ASSERT_EQ(ippiFilterWiener_8u_C1R(Ptr<Ipp8u>(flat, 1, 1), Step(flat), out.data, Step(out), SizeOf(out), IppiSize{3, 3},
                                      IppiPoint{1, 1}, level, buffer.data()),
              0);
    // The comparison gives a mask of changed pixels. In a flat area each window has a mean of 90
    // and no variance, so not a single pixel may move.
    EXPECT_EQ(cv::countNonZero(out != 90), 0);
    ASSERT_EQ(ippiFilterWiener_8u_C1R(Ptr<Ipp8u>(noisy, 1, 1), Step(noisy), out.data, Step(out), SizeOf(out), IppiSize{3, 3},
                                      IppiPoint{1, 1}, level, buffer.data()),
              0);
    cv::Scalar meanBefore, spreadBefore, meanAfter, spreadAfter;
    // The statistics before filtering cover only the inner 10 x 10 pixels, the ones the output
    // corresponds to. Including the outer ring would compare two different sets of pixels.
    cv::meanStdDev(noisy(cv::Rect(1, 1, 10, 10)), meanBefore, spreadBefore);
    cv::meanStdDev(out, meanAfter, spreadAfter);
    EXPECT_LT(spreadAfter[0], spreadBefore[0]);
    EXPECT_NEAR(meanAfter[0], meanBefore[0], 2);
}

TEST(ImgLibPrimitivesTest, ValidConvolutionAndFourierTransform)
{
    cv::Mat image = RandomMat(9, 11, CV_32FC1, 1);
    cv::Mat kernel = RandomMat(3, 3, CV_32FC1, 1, 9);
    // Only positions where the kernel lies wholly inside the image count: 9 - 3 + 1 = 7 rows and
    // 11 - 3 + 1 = 9 columns.
    cv::Mat valid(7, 9, CV_32FC1);
    ASSERT_EQ(ippiConvValid_32f_C1R(Ptr<Ipp32f>(image), Step(image), SizeOf(image), Ptr<Ipp32f>(kernel), Step(kernel), SizeOf(kernel),
                                    Ptr<Ipp32f>(valid), Step(valid)),
              0);
    cv::Mat turned, expected;
    cv::flip(kernel, turned, -1);
    // OpenCV correlates, so the kernel is turned first. Anchoring it at (0, 0) makes result pixel
    // (x, y) start its window at image (x, y), which puts the valid part in the top-left 9 x 7
    // pixels; the constant border only affects the pixels beyond it.
    cv::filter2D(image, expected, CV_32F, turned, cv::Point(0, 0), 0, cv::BORDER_CONSTANT);
    EXPECT_LT(cv::norm(valid, expected(cv::Rect(0, 0, 9, 7)), cv::NORM_INF), 1e-4);

    // A kernel large enough for OpenCV's Fourier path still reads only real pixels.
    cv::Mat large = RandomMat(30, 40, CV_32FC1, 1, 6), bigKernel = RandomMat(15, 15, CV_32FC1, 1, 7);
    cv::Mat largeValid(16, 26, CV_32FC1);
    ASSERT_EQ(ippiConvValid_32f_C1R(Ptr<Ipp32f>(large), Step(large), SizeOf(large), Ptr<Ipp32f>(bigKernel), Step(bigKernel),
                                    SizeOf(bigKernel), Ptr<Ipp32f>(largeValid), Step(largeValid)),
              0);
    cv::flip(bigKernel, turned, -1);
    cv::filter2D(large, expected, CV_32F, turned, cv::Point(0, 0), 0, cv::BORDER_CONSTANT);
    // The tolerance is wider than for the small kernel because each result now adds 225 products
    // instead of 9, and float rounding grows with the sum.
    EXPECT_LT(cv::norm(largeValid, expected(cv::Rect(0, 0, 26, 16)), cv::NORM_INF), 1e-3);

    // Forward and inverse, each divided by the square root of the size, give the data back.
    cv::Mat complex(8, 6, CV_32FC2);
    cv::randu(complex, -1, 1);
    // The transforms work in place, so the input has to be copied before the first call.
    const cv::Mat original = complex.clone();
    IppiDFTSpec_C_32fc* spec = nullptr;
    // The size is width first, so a matrix of 8 rows and 6 columns is {6, 8}. The normalisation is
    // fixed in the spec, which serves both directions and is freed once the inverse has run.
    ASSERT_EQ(ippiDFTInitAlloc_C_32fc(&spec, IppiSize{6, 8}, IPP_FFT_DIV_BY_SQRTN, ippAlgHintAccurate), 0);
    auto* data = reinterpret_cast<Ipp32fc*>(complex.data);
    ASSERT_EQ(ippiDFTFwd_CToC_32fc_C1IR(data, Step(complex), spec, nullptr), 0);
    // Parseval: the energy is kept by the symmetric normalisation.
    EXPECT_NEAR(cv::norm(complex), cv::norm(original), 1e-4);
    ASSERT_EQ(ippiDFTInv_CToC_32fc_C1IR(data, Step(complex), spec, nullptr), 0);
    EXPECT_LT(cv::norm(complex, original, cv::NORM_INF), 1e-5);
    EXPECT_EQ(ippiDFTFree_C_32fc(spec), 0);

    cv::Mat magnitude(8, 6, CV_32FC1);
    ASSERT_EQ(ippiMagnitude_32fc32f_C1R(data, Step(complex), Ptr<Ipp32f>(magnitude), Step(magnitude), IppiSize{6, 8}), 0);
    // By now the raster holds the restored data, not the spectrum. That does not matter here,
    // since the magnitude is taken sample by sample; row 3, column 4 stands for the rest.
    const cv::Vec2f z = complex.at<cv::Vec2f>(3, 4);
    EXPECT_FLOAT_EQ(magnitude.at<float>(3, 4), std::hypot(z[0], z[1]));
}

// The packed spectrum of a real raster written from its full complex spectrum (h x w, CV_64FC2):
// the pairs of frequency columns 1 .. (w - 1) / 2 of every row, and frequency columns 0 and (for
// an even width) w / 2 packed the same way down the rows into pack columns 0 and w - 1.
cv::Mat PackedFrom(const cv::Mat& full)
{
    const int w = full.cols, h = full.rows;
    cv::Mat pack(h, w, CV_64F, cv::Scalar(0));
    for (int y = 0; y < h; ++y)
        for (int k = 1; k <= (w - 1) / 2; ++k) {
            pack.at<double>(y, 2 * k - 1) = full.at<cv::Vec2d>(y, k)[0];
            pack.at<double>(y, 2 * k) = full.at<cv::Vec2d>(y, k)[1];
        }
    std::vector<std::pair<int, int>> columns{{0, 0}};
    // An even width has a middle frequency that pairs with itself. For w = 6 this adds pack column
    // 5 for frequency 3; an odd width such as 5 has filled columns 1 to 4 already and adds
    // nothing.
    if (w % 2 == 0 && w > 1) columns.emplace_back(w - 1, w / 2);
    for (const auto& [column, frequency] : columns) {
        pack.at<double>(0, column) = full.at<cv::Vec2d>(0, frequency)[0];
        // Frequency columns 0 and w / 2 are conjugate symmetric down the rows, so half of each is
        // enough. For h = 8, row 0 holds a real value, rows 1 to 6 the pairs of frequencies 1 to
        // 3, and row 7 the real value of frequency 4.
        for (int k = 1; k <= (h - 1) / 2; ++k) {
            pack.at<double>(2 * k - 1, column) = full.at<cv::Vec2d>(k, frequency)[0];
            pack.at<double>(2 * k, column) = full.at<cv::Vec2d>(k, frequency)[1];
        }
        if (h % 2 == 0 && h > 1) pack.at<double>(h - 1, column) = full.at<cv::Vec2d>(h / 2, frequency)[0];
    }
    return pack;
}

TEST(ImgLibPrimitivesTest, RealFourierTransformPacksTheConjugateSymmetricHalfAndReturns)
{
    struct Case {
        int width, height;
    };
    // The sizes combine even and odd widths and heights, then go down to a single column, a single
    // row and a single pixel, where one or both packing loops have nothing to do.
    for (const Case& c : {Case{6, 8}, Case{5, 7}, Case{6, 7}, Case{5, 8}, Case{2, 3}, Case{1, 9}, Case{12, 1}, Case{1, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        const cv::Mat original = RandomMat(c.height, c.width, CV_32FC1, 10, 9);
        cv::Mat full, precise;
        // The reference spectrum is computed in doubles, so the differences measured below come
        // almost wholly from the float transform.
        original.convertTo(precise, CV_64F);
        cv::dft(precise, full, cv::DFT_COMPLEX_OUTPUT);
        const double n = static_cast<double>(c.width) * c.height;

        // Forward divided by N in place, then the inverse without a division: the data again.
        cv::Mat values = original.clone();
        IppiDFTSpec_R_32f* spec = nullptr;
        ASSERT_EQ(ippiDFTInitAlloc_R_32f(&spec, IppiSize{c.width, c.height}, IPP_FFT_DIV_FWD_BY_N, ippAlgHintAccurate), 0);
        ASSERT_EQ(ippiDFTFwd_RToPack_32f_C1IR(Ptr<Ipp32f>(values), Step(values), spec, nullptr), 0);
        cv::Mat packed;
        // The scale factor n undoes the forward transform's division by N, so the packed values
        // can be compared with OpenCV's undivided spectrum.
        values.convertTo(packed, CV_64F, n);
        EXPECT_LT(cv::norm(packed, PackedFrom(full), cv::NORM_INF), 1e-3);
        // The normalisation belongs to the spec, so changing it means freeing this one and making
        // another. The forward pass has already divided by N, and the inverse must not divide
        // again.
        EXPECT_EQ(ippiDFTFree_R_32f(spec), 0);
        ASSERT_EQ(ippiDFTInitAlloc_R_32f(&spec, IppiSize{c.width, c.height}, IPP_FFT_NODIV_BY_ANY, ippAlgHintAccurate), 0);
        ASSERT_EQ(ippiDFTInv_PackToR_32f_C1IR(Ptr<Ipp32f>(values), Step(values), spec, nullptr), 0);
        EXPECT_LT(cv::norm(values, original, cv::NORM_INF), 1e-4);
        EXPECT_EQ(ippiDFTFree_R_32f(spec), 0);

        // Each direction divided by the square root of N, and the inverse's division by N alone.
        for (const int flag : {IPP_FFT_DIV_BY_SQRTN, IPP_FFT_DIV_INV_BY_N}) {
            values = original.clone();
            ASSERT_EQ(ippiDFTInitAlloc_R_32f(&spec, IppiSize{c.width, c.height}, flag, ippAlgHintNone), 0);
            ASSERT_EQ(ippiDFTFwd_RToPack_32f_C1IR(Ptr<Ipp32f>(values), Step(values), spec, nullptr), 0);
            ASSERT_EQ(ippiDFTInv_PackToR_32f_C1IR(Ptr<Ipp32f>(values), Step(values), spec, nullptr), 0);
            EXPECT_LT(cv::norm(values, original, cv::NORM_INF), 1e-4) << "flag " << flag;
            EXPECT_EQ(ippiDFTFree_R_32f(spec), 0);
        }
    }

    // Refused: no size, an unknown normalisation, no transform set-up, a row step below the width.
    IppiDFTSpec_R_32f* spec = nullptr;
    EXPECT_EQ(ippiDFTInitAlloc_R_32f(&spec, IppiSize{0, 4}, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone), ippStsSizeErr);
    EXPECT_EQ(ippiDFTInitAlloc_R_32f(&spec, IppiSize{4, 4}, 3, ippAlgHintNone), ippStsBadArgErr);
    // Both refused set-ups must leave the pointer null, so nothing is there to free before the
    // valid set-up below reuses the variable.
    EXPECT_EQ(spec, nullptr);
    cv::Mat values(4, 4, CV_32FC1, cv::Scalar(1));
    EXPECT_EQ(ippiDFTFwd_RToPack_32f_C1IR(Ptr<Ipp32f>(values), Step(values), nullptr, nullptr), ippStsNullPtrErr);
    ASSERT_EQ(ippiDFTInitAlloc_R_32f(&spec, IppiSize{4, 4}, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone), 0);
    // Four floats take 16 bytes, so a step of 8 would make the rows overlap. The next check reads
    // the first sample to see that the refused call left it as it was.
    EXPECT_EQ(ippiDFTInv_PackToR_32f_C1IR(Ptr<Ipp32f>(values), 8, spec, nullptr), ippStsStepErr);
    EXPECT_EQ(values.at<float>(0, 0), 1.0f);
    EXPECT_EQ(ippiDFTFree_R_32f(spec), 0);
}

TEST(ImgLibPrimitivesTest, CompositionComparisonAndBitReduction)
{
    const Ipp8u a[3] = {200, 10, 100}, b[3] = {50, 250, 100};
    Ipp8u out[3];
    ASSERT_EQ(ippiAlphaCompC_8u_C1R(a, 3, 255, b, 3, 0, out, 3, IppiSize{3, 1}, ippAlphaPlus), 0);
    EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{200, 10, 100}));
    ASSERT_EQ(ippiAlphaCompC_8u_C1R(a, 3, 0, b, 3, 255, out, 3, IppiSize{3, 1}, ippAlphaPlus), 0);
    EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{50, 250, 100}));
    ASSERT_EQ(ippiAlphaCompC_8u_C1R(a, 3, 128, b, 3, 127, out, 3, IppiSize{3, 1}, ippAlphaPlus), 0);
    // Each input is weighted by its own alpha and the sum is divided by 255: (128 * 200 + 127 *
    // 50) / 255 = 31950 / 255, about 125.3, so 125 is expected.
    EXPECT_EQ(out[0], std::lround((128 * 200 + 127 * 50) / 255.0));

    const Ipp32f values[4] = {-1.0f, 2.5f, 3.0f, 2.49f};
    Ipp8u mask[4];
    // Steps are in bytes: 16 for four floats, 4 for four mask bytes. The sample equal to the limit
    // 2.5 passes and 2.49 does not, which pins down greater-or-equal.
    ASSERT_EQ(ippiCompareC_32f_C1R(values, 16, 2.5f, mask, 4, IppiSize{4, 1}, ippCmpGreaterEq), 0);
    EXPECT_EQ(std::vector<int>(mask, mask + 4), (std::vector<int>{0, 255, 255, 0}));

    const Ipp16u deep[4] = {0, 128, 65535, 32896};
    Ipp8u reduced[4];
    // The 16-bit range is 257 times the 8-bit one, so a sample is divided by 257 and rounded. 128
    // is just under half a step and becomes 0, while 32896 = 128 * 257 becomes exactly 128.
    ASSERT_EQ(ippiReduceBits_16u8u_C1R(deep, 8, reduced, 4, IppiSize{4, 1}, 0, ippDitherNone, 256), 0);
    EXPECT_EQ(std::vector<int>(reduced, reduced + 4), (std::vector<int>{0, 0, 255, 128}));  // nearest of 256 levels

    const Ipp8u shiftIn[2] = {0x81, 0x03};
    Ipp8u shiftOut[2];
    // 0x81 shifted left by 2 is 0x204, of which the low byte 0x04 stays; 0x03 becomes 0x0C.
    ASSERT_EQ(ippiLShiftC_8u_C1R(shiftIn, 2, 2, shiftOut, 2, IppiSize{2, 1}), 0);
    EXPECT_EQ(shiftOut[0], 0x04);  // bits shifted out are dropped
    EXPECT_EQ(shiftOut[1], 0x0C);

    Ipp32f ramp[3] = {1, 2, 0};
    // The zero in the last place gives a warning rather than a failure: the status is not 0, yet
    // the other samples are still converted, as the next line checks.
    EXPECT_EQ(ippiLn_32f_C1IR(ramp, 12, IppiSize{3, 1}), ippStsLnZeroArg);  // a warning status
    EXPECT_FLOAT_EQ(ramp[1], std::log(2.0f));
}

TEST(ImgLibPrimitivesTest, ClaheStretchesLowContrast)
{
    cv::Mat image(64, 96, CV_8UC1);
    for (int y = 0; y < image.rows; ++y) {
        // The diagonal bands run from 100 to 119, so the contrast is only 19 levels. The test asks
        // for more than 60 after equalising.
        for (int x = 0; x < image.cols; ++x) image.at<uint8_t>(y, x) = static_cast<uint8_t>(100 + (x + y) % 20);
    }
    double lo = 0, hi = 0;
    cv::Mat equalised = image.clone();
    // Source and destination are the same raster. The 96 x 64 image divides evenly into 8 x 8
    // regions of 12 x 8 pixels, which the call requires; the width of 90 further down is refused
    // for that reason.
    ASSERT_EQ(Clahe8u(equalised.data, Step(equalised), equalised.data, Step(equalised), 96, 64, 0, 255, 8, 8, 256, 4.0), 0);
    cv::minMaxLoc(equalised, &lo, &hi);
    EXPECT_GT(hi - lo, 60);
    // Brighter input stays brighter within a region.
    EXPECT_LT(equalised.at<uint8_t>(4, 0), equalised.at<uint8_t>(4, 15));
    EXPECT_NE(Clahe8u(equalised.data, Step(equalised), equalised.data, Step(equalised), 90, 64, 0, 255, 8, 8, 256, 4.0), 0);  // 90 is no multiple of 8

    cv::Mat deep;
    // Scaling by 100 gives 10000 to 11900, a spread of 1900 that has to grow to more than 20000.
    // The smaller number of regions, 4 x 4, also divides 96 x 64 evenly.
    image.convertTo(deep, CV_16U, 100);
    ASSERT_EQ(Clahe16u(Ptr<Ipp16u>(deep), Step(deep), Ptr<Ipp16u>(deep), Step(deep), 96, 64, 0, 65535, 4, 4, 1024, 100.0), 0);  // no clipping
    cv::minMaxLoc(deep, &lo, &hi);
    EXPECT_GT(hi - lo, 20000);
}

TEST(ImgLibPrimitivesTest, ClaheIntoAnotherRasterEqualsInPlace)
{
    // The source inside a wider matrix and the destination with a step of its own: the rows must
    // be found by each raster's step, and the source must stay as it was.
    cv::Mat wide = RandomMat(48, 80, CV_16UC1, 4000);
    // The view starts at column 8 and has a step of 160 bytes for rows of 128, so code that
    // derived the step from the width would drift into the wrong pixels from row 1 on.
    cv::Mat source = wide(cv::Rect(8, 0, 64, 48));
    const cv::Mat before = source.clone();
    // The clone has tightly packed rows with a step of 128 bytes, so the reference result comes
    // from a different memory layout than the run it is compared with.
    cv::Mat inPlace = source.clone();
    ASSERT_EQ(Clahe16u(Ptr<Ipp16u>(inPlace), Step(inPlace), Ptr<Ipp16u>(inPlace), Step(inPlace), 64, 48, 0, 65535, 4, 4,
                       65536, 2.0),
              0);
    // The destination is 8 columns wider than the result and filled with 7. Those columns must
    // still hold 7 afterwards.
    cv::Mat destWide(48, 72, CV_16UC1, cv::Scalar(7));
    cv::Mat dest = destWide(cv::Rect(0, 0, 64, 48));
    ASSERT_EQ(Clahe16u(Ptr<Ipp16u>(source), Step(source), Ptr<Ipp16u>(dest), Step(dest), 64, 48, 0, 65535, 4, 4, 65536, 2.0),
              0);
    EXPECT_EQ(cv::norm(dest, inPlace, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(source, before, cv::NORM_INF), 0);
    EXPECT_EQ(cv::countNonZero(destWide(cv::Rect(64, 0, 8, 48)) != 7), 0);  // nothing past the row's end
}

// An IPL header over a matrix's pixels (bottom-left origin, as over a DIB).
IplImage* Header(cv::Mat& m, int depth)
{
    const bool gray = m.channels() == 1;
    // Only a header is made. The matrix keeps ownership of the pixels and must outlive the header,
    // so callers release it with IPL_IMAGE_HEADER and not with a flag that would free the image
    // data too.
    IplImage* image = iplCreateImageHeader(m.channels(), 0, depth, const_cast<char*>(gray ? "GRAY" : "RGB"),
                                           const_cast<char*>(gray ? "G" : "BGR"), IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_BL,
                                           IPL_ALIGN_4BYTES, m.cols, m.rows, nullptr, nullptr, nullptr, nullptr);
    image->imageData = reinterpret_cast<char*>(m.data);
    // The step worked out for 4-byte alignment is replaced by the matrix's own. A gray matrix of 5
    // columns has a step of 5, while aligned rows would be 8 bytes apart.
    image->widthStep = Step(m);
    return image;
}

TEST(ImgLibPrimitivesTest, IplDibConversionsRoundTrip)
{
    // A 4-bit DIB, 5 x 2, with a gray palette of 16 entries (entry i = 17 i).
    std::vector<uint8_t> dib(sizeof(TBitmapInfoHeader) + 16 * 4, 0);
    auto* header = reinterpret_cast<TBitmapInfoHeader*>(dib.data());
    header->biSize = 40;
    header->biWidth = 5;
    header->biHeight = 2;
    header->biPlanes = 1;
    header->biBitCount = 4;
    // Blue, green and red of entry i get the same value and the fourth byte stays 0. The entries
    // run from 0 to 255 in steps of 17.
    for (int i = 0; i < 16; ++i) std::memset(&dib[40 + 4 * i], 17 * i, 3);
    // The high four bits come first, so 0x01, 0x23, 0x40 are the indices 0, 1, 2, 3, 4. Five
    // pixels need two and a half bytes, and each row is padded to four.
    const uint8_t bits[8] = {0x01, 0x23, 0x40, 0, 0xFE, 0xDC, 0xB0, 0};  // rows of 4 bytes
    cv::Mat gray(2, 5, CV_8UC1, cv::Scalar(0));
    IplImage* image = Header(gray, IPL_DEPTH_8U);
    ASSERT_EQ(iplConvertFromDIBSep(header, reinterpret_cast<const char*>(bits), image), 0);
    EXPECT_EQ(gray.at<uint8_t>(0, 0), 0);  // stored row 0 is image row 0 (both bottom-up)
    EXPECT_EQ(gray.at<uint8_t>(0, 1), 17);
    EXPECT_EQ(gray.at<uint8_t>(0, 4), 4 * 17);
    EXPECT_EQ(gray.at<uint8_t>(1, 0), 15 * 17);
    uint8_t back[8] = {};
    ASSERT_EQ(iplConvertToDIBSep(image, header, reinterpret_cast<char*>(back), 0, 0), 0);
    // Only the three bytes that hold pixels are compared in each row; the fourth is padding whose
    // content is left open.
    EXPECT_EQ(std::memcmp(back, bits, 3), 0);
    EXPECT_EQ(std::memcmp(back + 4, bits + 4, 3), 0);
    iplDeallocate(image, IPL_IMAGE_HEADER);

    // 24-bit into a three-channel image and back.
    header->biBitCount = 24;
    cv::Mat colour = RandomMat(2, 5, CV_8UC3, 256);
    std::vector<uint8_t> rows(2 * 16, 0);
    for (int y = 0; y < 2; ++y) std::memcpy(&rows[16 * y], colour.ptr(y), 15);
    cv::Mat read(2, 5, CV_8UC3, cv::Scalar::all(0));
    image = Header(read, IPL_DEPTH_8U);
    ASSERT_EQ(iplConvertFromDIBSep(header, reinterpret_cast<const char*>(rows.data()), image), 0);
    EXPECT_EQ(cv::norm(read, colour, cv::NORM_INF), 0);
    iplDeallocate(image, IPL_IMAGE_HEADER);
}

// An 8-bit image reads each pixel through its palette: as a colour image the entry's colour, as
// a gray one the entry's luminance exactly as the same colours read from a 24-bit image; an index
// past a short palette reads its last entry.
TEST(ImgLibPrimitivesTest, IplPaletteDibReadsLikeTheSameColoursIn24Bits)
{
    const uint8_t palette[3][3] = {{10, 20, 30}, {200, 100, 50}, {0, 0, 255}};  // blue, green, red
    // The indices 7, 255 and 128 lie past the three palette entries, and one of them is in the
    // last column of its row.
    const uint8_t indices[2][6] = {{0, 1, 2, 7, 255, 1}, {2, 2, 0, 1, 0, 128}};
    std::vector<uint8_t> dib(sizeof(TBitmapInfoHeader) + 3 * 4, 0);
    auto* header = reinterpret_cast<TBitmapInfoHeader*>(dib.data());
    header->biSize = 40;
    header->biWidth = 6;
    header->biHeight = 2;
    header->biPlanes = 1;
    header->biBitCount = 8;
    // Without this count an 8-bit DIB is taken to have 256 entries, while the buffer has room for
    // just three.
    header->biClrUsed = 3;
    for (int i = 0; i < 3; ++i) std::memcpy(&dib[40 + 4 * i], palette[i], 3);
    std::vector<uint8_t> rows(2 * 8, 0xEE);  // rows of 8 bytes, padding that is no pixel
    for (int y = 0; y < 2; ++y) std::memcpy(&rows[8 * y], indices[y], 6);

    // The same picture as 24-bit pixels.
    TBitmapInfoHeader trueColour = *header;
    trueColour.biBitCount = 24;
    trueColour.biClrUsed = 0;
    std::vector<uint8_t> colourRows(2 * 20, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) std::memcpy(&colourRows[20 * y + 3 * x], palette[std::min<int>(indices[y][x], 2)], 3);

    for (const int channels : {1, 3}) {
        SCOPED_TRACE(channels);
        cv::Mat fromPalette(2, 6, channels == 1 ? CV_8UC1 : CV_8UC3, cv::Scalar::all(0));
        cv::Mat fromColours = fromPalette.clone();
        IplImage* image = Header(fromPalette, IPL_DEPTH_8U);
        // The header passed here is the one inside the buffer, because its palette has to follow
        // it. The 24-bit header below can be a separate copy, as it needs no palette.
        ASSERT_EQ(iplConvertFromDIBSep(header, reinterpret_cast<const char*>(rows.data()), image), 0);
        iplDeallocate(image, IPL_IMAGE_HEADER);
        image = Header(fromColours, IPL_DEPTH_8U);
        ASSERT_EQ(iplConvertFromDIBSep(&trueColour, reinterpret_cast<const char*>(colourRows.data()), image), 0);
        iplDeallocate(image, IPL_IMAGE_HEADER);
        EXPECT_EQ(cv::norm(fromPalette, fromColours, cv::NORM_INF), 0);
        if (channels == 3) {
            EXPECT_EQ(fromPalette.at<cv::Vec3b>(0, 4), cv::Vec3b(0, 0, 255));  // past the palette
        }
    }
}

TEST(ImgLibPrimitivesTest, IplBitFieldMasksAfterOrInsideTheHeader)
{
    // One 16-bit 5-6-5 pixel of pure red: the masks follow a 40-byte header, but a 56-byte
    // header holds them itself; a header between the two sizes cannot say where they are.
    const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
    // The pixel is stored low byte first, so 0x00, 0xF8 is 0xF800, which sets all five red bits.
    // The last two bytes pad the row to four.
    const uint8_t bits[4] = {0x00, 0xF8, 0, 0};
    for (uint32_t headerSize : {40u, 56u, 44u}) {
        SCOPED_TRACE(headerSize);
        std::vector<uint8_t> dib(headerSize + sizeof masks, 0);
        auto* header = reinterpret_cast<TBitmapInfoHeader*>(dib.data());
        header->biSize = headerSize;
        header->biWidth = 1;
        header->biHeight = 1;
        header->biPlanes = 1;
        header->biBitCount = 16;
        header->biCompression = 3;
        // The masks start at byte 40 for the 40-byte and the 56-byte header: behind the first,
        // inside the second. For 44 they are put behind the header at byte 44, and the conversion
        // has to refuse them.
        std::memcpy(&dib[headerSize >= 52 ? 40 : headerSize], masks, sizeof masks);
        cv::Mat colour(1, 1, CV_8UC3, cv::Scalar::all(0));
        IplImage* image = Header(colour, IPL_DEPTH_8U);
        const IPLStatus status = iplConvertFromDIBSep(header, reinterpret_cast<const char*>(bits), image);
        if (headerSize == 44) {
            EXPECT_NE(status, 0);
        } else {
            ASSERT_EQ(status, 0);
            // A full five-bit field of 31 must widen to 255, not to 248 as a plain shift by three
            // would give.
            EXPECT_EQ(colour.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 255));  // blue, green, red
        }
        iplDeallocate(image, IPL_IMAGE_HEADER);
    }
}

TEST(ImgLibPrimitivesTest, IplBlurConvolutionAndScaling)
{
    cv::Mat image = RandomMat(9, 10, CV_8UC1, 256);
    cv::Mat blurred(9, 10, CV_8UC1);
    IplImage* src = Header(image, IPL_DEPTH_8U);
    IplImage* dst = Header(blurred, IPL_DEPTH_8U);
    // The border mode is stored in the source header, so it stays in force for the convolution
    // below and has to be set separately on any other source.
    iplSetBorderMode(src, IPL_BORDER_REPLICATE, IPL_SIDE_ALL, 0);
    iplBlur(src, dst, 3, 3, 1, 1);
    cv::Mat expected;
    cv::blur(image, expected, cv::Size(3, 3), cv::Point(1, 1), cv::BORDER_REPLICATE);
    EXPECT_LE(cv::norm(blurred, expected, cv::NORM_INF), 1);

    // One kernel, anchor at its first cell: dst(x, y) = sum of K(i, j) src(x + i, y + j).
    int values[4] = {1, 1, 1, 1};
    // Four coefficients of 1 and a right shift by 2 make the mean of a 2 x 2 block whose top-left
    // cell is the anchor.
    IplConvKernel* kernel = iplCreateConvKernel(2, 2, 0, 0, values, 2);  // the sum shifted right by 2
    iplConvolve2D(src, dst, &kernel, 1, IPL_SUM);
    // The expected block lies to the right of and below the pixel, so the kernel is applied
    // unturned, unlike in ippiFilter above.
    EXPECT_NEAR(blurred.at<uint8_t>(3, 4),
                (image.at<uint8_t>(3, 4) + image.at<uint8_t>(3, 5) + image.at<uint8_t>(4, 4) + image.at<uint8_t>(4, 5)) / 4.0, 0.5);
    iplDeleteConvKernel(kernel);

    // 8-bit to 0..1 floats, a separable smoothing, and back.
    cv::Mat floats(9, 10, CV_32FC1), smooth(9, 10, CV_32FC1), restored(9, 10, CV_8UC1);
    IplImage* f = Header(floats, IPL_DEPTH_32F);
    IplImage* s = Header(smooth, IPL_DEPTH_32F);
    IplImage* r = Header(restored, IPL_DEPTH_8U);
    iplScaleFP(src, f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(floats.at<float>(2, 3), image.at<uint8_t>(2, 3) / 255.0f);
    // The float image is a new source with a header of its own, so the mode set on the 8-bit
    // header does not reach it.
    iplSetBorderMode(f, IPL_BORDER_REPLICATE, IPL_SIDE_ALL, 0);
    float taps[3] = {0.25f, 0.5f, 0.25f};
    // One set of taps serves both directions: 3 x 1 with its anchor at x = 1, then 1 x 3 with its
    // anchor at y = 1.
    IplConvKernelFP* across = iplCreateConvKernelFP(3, 1, 1, 0, taps);
    IplConvKernelFP* down = iplCreateConvKernelFP(1, 3, 0, 1, taps);
    iplConvolveSep2DFP(f, s, across, down);
    cv::Mat reference;
    const cv::Mat k(1, 3, CV_32F, taps);
    cv::sepFilter2D(floats, reference, CV_32F, k, k.t(), cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    EXPECT_LT(cv::norm(smooth, reference, cv::NORM_INF), 1e-5);
    // This converts the unsmoothed floats, so the 8-bit image must come back exactly: v / 255 *
    // 255 lies close enough to v to round to it.
    iplScaleFP(f, r, 0.0f, 1.0f);
    EXPECT_EQ(cv::norm(restored, image, cv::NORM_INF), 0);
    iplDeleteConvKernelFP(across);
    iplDeleteConvKernelFP(down);
    for (IplImage* header : {src, dst, f, s, r}) iplDeallocate(header, IPL_IMAGE_HEADER);
}

// A float separable convolution computed by hand in doubles: dst(x, y) = sum over i, j of
// across[i] down[j] src(x - ax + i, y - ay + j), the source read through Pixel.
template <class Pixel>
double SeparableAt(const Pixel& pixel, int x, int y, const std::vector<float>& across, int ax,
                   const std::vector<float>& down, int ay)
{
    double sum = 0;
    for (size_t j = 0; j < down.size(); ++j) {
        for (size_t i = 0; i < across.size(); ++i) {
            // The loop indices are cast to int because x - ax can be negative near the left edge,
            // and mixing it with size_t would wrap it to a huge value. Widening the first factor
            // makes the whole product a double.
            sum += double{across[i]} * down[j] * pixel(x - ax + static_cast<int>(i), y - ay + static_cast<int>(j));
        }
    }
    return sum;
}

// The float convolution reads the pixels around a region of interest from the image and, past
// the image, takes the border mode; a destination that is the source gets the same values.
TEST(ImgLibPrimitivesTest, IplSeparableFloatConvolutionOfRegionsBordersAndInPlace)
{
    const std::vector<float> across = {0.1f, 0.2f, 0.4f, 0.2f, 0.1f}, down = {0.25f, 0.5f, 0.25f};
    // The two kernels are shared by all the cases and released after the loop. The casts only
    // satisfy the parameter type; the taps are declared const.
    IplConvKernelFP* row = iplCreateConvKernelFP(5, 1, 2, 0, const_cast<float*>(across.data()));
    IplConvKernelFP* column = iplCreateConvKernelFP(1, 3, 0, 1, const_cast<float*>(down.data()));
    struct Case {
        const char* name;
        int mode;            // of every side
        cv::Rect roi;        // of source and destination
        bool inPlace;
    };
    const cv::Rect whole(0, 0, 13, 11);
    const Case cases[] = {
        {"replicated edges", IPL_BORDER_REPLICATE, whole, false},
        {"reflected edges", IPL_BORDER_REFLECT, whole, false},
        {"a region inside the image", IPL_BORDER_REPLICATE, cv::Rect(3, 2, 6, 5), false},
        {"a region at the image's corner", IPL_BORDER_REPLICATE, cv::Rect(0, 0, 4, 3), false},
        {"in place", IPL_BORDER_REPLICATE, whole, true},
        {"wrapped edges", IPL_BORDER_WRAP, whole, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat source = RandomMat(11, 13, CV_32FC1, 1.0, 21);
        const cv::Mat original = source.clone();
        // The source values lie between 0 and 1 and the taps are positive, so -7 cannot be a
        // result and marks a pixel that was not written.
        cv::Mat result(11, 13, CV_32FC1, cv::Scalar(-7));
        cv::Mat& target = c.inPlace ? source : result;
        IplImage* src = Header(source, IPL_DEPTH_32F);
        IplImage* dst = Header(target, IPL_DEPTH_32F);
        iplSetBorderMode(src, c.mode, IPL_SIDE_ALL, 0);
        src->roi = iplCreateROI(0, c.roi.x, c.roi.y, c.roi.width, c.roi.height);
        dst->roi = iplCreateROI(0, c.roi.x, c.roi.y, c.roi.width, c.roi.height);
        iplConvolveSep2DFP(src, dst, row, column);
        const auto pixel = [&](int x, int y) {
            const auto inside = [&](int v, int n) {
                // A coordinate inside the image is used as it is, even when it lies outside the
                // region of interest. For the region at (3, 2), the leftmost results read columns
                // 1 and 2 of the image.
                if (v >= 0 && v < n) return v;
                // Reflection does not repeat the edge pixel: for n = 13, -1 maps to 1 and 13 maps
                // to 11. Wrapping maps -1 to 12, and replication maps it to 0.
                if (c.mode == IPL_BORDER_REFLECT) return v < 0 ? -v : 2 * (n - 1) - v;
                if (c.mode == IPL_BORDER_WRAP) return (v + n) % n;
                return std::clamp(v, 0, n - 1);
            };
            return double{original.at<float>(inside(y, original.rows), inside(x, original.cols))};
        };
        for (int y = 0; y < 11; ++y) {
            for (int x = 0; x < 13; ++x) {
                if (!c.roi.contains(cv::Point(x, y))) {
                    // Pixels outside the region must keep what they had: the marker in a separate
                    // destination, the source values when working in place.
                    ASSERT_EQ(target.at<float>(y, x), c.inPlace ? original.at<float>(y, x) : -7.0f) << x << ", " << y;
                    continue;
                }
                // The expected value reads the untouched copy. In place, the source matrix has
                // already been overwritten when this runs.
                ASSERT_NEAR(target.at<float>(y, x), SeparableAt(pixel, x, y, across, 2, down, 1), 1e-5) << x << ", " << y;
            }
        }
        iplDeleteROI(src->roi);
        iplDeleteROI(dst->roi);
        // The regions were just deleted, so the headers must not keep pointing at them when they
        // are released.
        src->roi = dst->roi = nullptr;
        iplDeallocate(src, IPL_IMAGE_HEADER);
        iplDeallocate(dst, IPL_IMAGE_HEADER);
    }
    iplDeleteConvKernelFP(row);
    iplDeleteConvKernelFP(column);
}

// Floats outside the scaled range end at the integer type's limits (the 32-bit top among them,
// which a float product would carry past the range).
TEST(ImgLibPrimitivesTest, IplScalingBackClampsToTheRange)
{
    cv::Mat floats = (cv::Mat_<float>(1, 6) << -0.5f, 0.0f, 0.25f, 0.5f, 1.0f, 1.5f);
    IplImage* f = Header(floats, IPL_DEPTH_32F);
    struct Case {
        int depth, type;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {IPL_DEPTH_8U, CV_8UC1, {0, 0, 64, 128, 255, 255}},
        {IPL_DEPTH_16U, CV_16UC1, {0, 0, 16384, 32768, 65535, 65535}},
        {IPL_DEPTH_16S, CV_16SC1, {-32768, -32768, -16384, 0, 32767, 32767}},
        {IPL_DEPTH_32S, CV_32SC1, {-2147483648.0, -2147483648.0, -1073741824.0, 0, 2147483647.0, 2147483647.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        cv::Mat out(1, 6, c.type, cv::Scalar(3));
        IplImage* o = Header(out, c.depth);
        iplScaleFP(f, o, 0.0f, 1.0f);
        cv::Mat values;
        // A double holds each 32-bit integer exactly, so one comparison serves all four depths.
        out.convertTo(values, CV_64F);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(values.at<double>(i), c.expected[static_cast<size_t>(i)], 1.0) << i;
        iplDeallocate(o, IPL_IMAGE_HEADER);
    }
    iplDeallocate(f, IPL_IMAGE_HEADER);
}

// The middle value of the side x side window of `area` whose top-left corner is (x, y).
template <class T>
T SortedMiddle(const cv::Mat& area, int x, int y, int side)
{
    std::vector<T> values;
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) values.push_back(area.at<T>(y + j, x + i));
    }
    // The sides used are odd, so this is the true median: index 4 of 9 or index 12 of 25. The sort
    // follows T, so unsigned samples above half the range count as large.
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The 3 x 3 and 5 x 5 medians run whole vectors of windows: widths below one vector, of one, and
// with a last vector that overlaps the one before it; samples over the whole range (unsigned
// order) and few levels (many equal values). The destination's padding stays untouched.
TEST(ImgLibPrimitivesTest, VectorMediansEqualTheMiddleValueAtEveryWidth)
{
    struct Case {
        int type, side, width;
    };
    // The widths lie around multiples of 32 for bytes and 16 for 16-bit samples: one below,
    // exactly on, and a little past, such as 97 = 3 * 32 + 1.
    const Case cases[] = {{CV_8UC1, 3, 31}, {CV_8UC1, 3, 32},  {CV_8UC1, 5, 47},  {CV_8UC1, 3, 64},   {CV_8UC1, 5, 64},
                          {CV_8UC1, 3, 97}, {CV_8UC1, 5, 130}, {CV_16UC1, 5, 15}, {CV_16UC1, 3, 16},  {CV_16UC1, 5, 16},
                          {CV_16UC1, 5, 25}, {CV_16UC1, 3, 32}, {CV_16UC1, 5, 32}, {CV_16UC1, 5, 33}, {CV_16UC1, 3, 70}};
    for (const Case& c : cases) {
        const bool bytes = c.type == CV_8UC1;
        for (const double levels : {bytes ? 256.0 : 65536.0, 3.0}) {
            SCOPED_TRACE(::testing::Message() << (bytes ? "8" : "16") << "-bit " << c.side << " x " << c.side << ", width "
                                              << c.width << ", " << levels << " levels");
            const int a = c.side / 2, height = 9;
            // The area is larger than the output by side - 1 in both directions, so each window
            // lies wholly inside it and no border rule comes into play.
            const cv::Mat area = RandomMat(height + c.side - 1, c.width + c.side - 1, c.type, levels, 11);
            cv::Mat padded(height, c.width + 40, c.type, cv::Scalar(7));
            cv::Mat out = padded(cv::Rect(0, 0, c.width, height));
            const IppiSize mask{c.side, c.side};
            const IppiPoint anchor{a, a};
            // The call works on a copy so that the area can serve both as the reference for the
            // medians and as the check that the source was not written to.
            cv::Mat source = area.clone();
            if (bytes) {
                ASSERT_EQ(ippiFilterMedian_8u_C1R(Ptr<Ipp8u>(source, a, a), Step(source), out.data, Step(out), SizeOf(out), mask, anchor), 0);
            } else {
                ASSERT_EQ(ippiFilterMedian_16u_C1R(Ptr<Ipp16u>(source, a, a), Step(source), Ptr<Ipp16u>(out), Step(out), SizeOf(out),
                                                   mask, anchor),
                          0);
            }
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    if (bytes) {
                        ASSERT_EQ(out.at<uint8_t>(y, x), SortedMiddle<uint8_t>(area, x, y, c.side)) << x << ", " << y;
                    } else {
                        ASSERT_EQ(out.at<uint16_t>(y, x), SortedMiddle<uint16_t>(area, x, y, c.side)) << x << ", " << y;
                    }
                }
            }
            EXPECT_EQ(cv::countNonZero(padded(cv::Rect(c.width, 0, 40, height)) != 7), 0);
            EXPECT_EQ(cv::norm(source, area, cv::NORM_INF), 0);
        }
    }
}

// Over a border that repeats the region's edge pixels, as a bordered copy's does, the median
// still reads every border pixel: one that differs changes the result near it.
TEST(ImgLibPrimitivesTest, MedianReadsTheBorderItIsGiven)
{
    // Stripes of two levels: every 3 x 3 window holds both, so one border pixel can tip it.
    cv::Mat region(6, 7, CV_8UC1);
    for (int y = 0; y < 6; ++y) {
        // A checkerboard of 200 and 10 makes the counts in each window nearly equal, five against
        // four, so a single changed sample can switch the median.
        for (int x = 0; x < 7; ++x) region.at<uint8_t>(y, x) = (x + y) % 2 == 0 ? 200 : 10;
    }
    // Window (x, y) of the bordered area is centred on region pixel (x, y), as the border is one
    // pixel wide. Index 4 is the middle of nine samples.
    const auto medians = [](const cv::Mat& bordered) {
        cv::Mat expected(6, 7, CV_8UC1);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 7; ++x) {
                std::vector<uint8_t> values;
                for (int j = 0; j < 3; ++j) {
                    for (int i = 0; i < 3; ++i) values.push_back(bordered.at<uint8_t>(y + j, x + i));
                }
                std::nth_element(values.begin(), values.begin() + 4, values.end());
                expected.at<uint8_t>(y, x) = values[4];
            }
        }
        return expected;
    };
    cv::Mat repeated;
    cv::copyMakeBorder(region, repeated, 1, 1, 1, 1, cv::BORDER_REPLICATE);
    struct Case {
        const char* name;
        cv::Point changed;  // in the bordered area; (-1, -1) for none
    };
    const Case cases[] = {{"repeated edges", {-1, -1}},
                          {"a corner that differs", {0, 0}},
                          {"a left border pixel that differs", {0, 3}},
                          {"a bottom border pixel that differs", {4, 7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat bordered = repeated.clone();
        // The changed pixel takes the other of the two levels, so it always differs from the
        // repeated edge value it replaces.
        if (c.changed.x >= 0) bordered.at<uint8_t>(c.changed) = bordered.at<uint8_t>(c.changed) == 200 ? 10 : 200;
        const cv::Mat expected = medians(bordered);
        // The fixture shows the border pixel's part.
        if (c.changed.x >= 0) {
            // This guards the fixture itself. If the changed pixel did not alter any expected
            // median, an entry that ignored the border would pass unnoticed.
            ASSERT_GT(cv::countNonZero(expected != medians(repeated)), 0);
        }
        for (const bool rowsOfTheirOwn : {false, true}) {
            // A destination of the region's size and one with padded rows.
            cv::Mat wide(6, 12, CV_8UC1, cv::Scalar(9));
            // The first form has rows packed tightly at 7 bytes, the second steps by 12 and leaves
            // 5 marker columns to the right, which are checked after the call.
            cv::Mat out = rowsOfTheirOwn ? wide(cv::Rect(0, 0, 7, 6)) : cv::Mat(6, 7, CV_8UC1);
            ASSERT_EQ(ippiFilterMedian_8u_C1R(Ptr<Ipp8u>(bordered, 1, 1), Step(bordered), out.data, Step(out), SizeOf(out),
                                              IppiSize{3, 3}, IppiPoint{1, 1}),
                      0);
            EXPECT_EQ(cv::norm(out, expected, cv::NORM_INF), 0);
            if (rowsOfTheirOwn) {
                EXPECT_EQ(cv::countNonZero(wide(cv::Rect(7, 0, 5, 6)) != 9), 0);
            }
        }
    }
}

}  // namespace
}  // namespace orbenta
