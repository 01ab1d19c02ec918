/*
 * Checks the image, JPEG and HD Photo processors against results computed independently by OpenCV,
 * libjpeg-turbo or plain arithmetic. Most tests fill a buffer, attach a processor to it, run one
 * operation and compare the pixels through View, which looks straight into the buffer's memory.
 * Since many operations work in place, the expected picture comes from a matrix that does not
 * share the buffer's memory, or from a clone taken before the call. Refusals are checked by their
 * exact message text. Formats are passed as bare numbers: 1 is one 8-bit sample, 2 three 8-bit
 * samples, 3 adds alpha, 4 is one 16-bit sample and 10 one 32-bit float.
 */
#include "imaging/core/ImageProcessor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "foundation/values/HvxMemory.h"
#include "imaging/core/ImageHistogram.h"
#include "imaging/tests/ProcessorTestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"

namespace orbenta::image_processor_test {
namespace {

using Buffer = IntfPtr<IHvxMemoryIpp>;
using namespace orbenta::testing;

using testing_support::MessageOf;

// The formats that turning and mirroring must handle. Format 3 is left out because those
// operations refuse it, as UnsupportedFormatsRaiseAndChangeNothing checks.
const int32_t kGeometryFormats[] = {1, 2, 4, 10};

// RotateTo and MirrorYToImage write to a separate destination, while MirrorX and MirrorY change
// the attached buffer. The copying calls therefore run first, while the source still equals the
// original. Angles outside 0 to 270 are reduced by whole turns: 450 - 360 = 90 and -90 + 360 =
// 270.
TEST(ImageProcessorTest, QuarterTurnsAndMirrorsOfEveryFormat)
{
    struct Turn {
        int32_t angle;
        int cvCode;  // cv::rotate code, -1 for a copy
    };
    // Stored rows: 90 is dest(i, j) = src(j, H - 1 - i), OpenCV's clockwise turn of the rows.
    const Turn turns[] = {{0, -1}, {90, cv::ROTATE_90_CLOCKWISE}, {180, cv::ROTATE_180}, {270, cv::ROTATE_90_COUNTERCLOCKWISE},
                          {450, cv::ROTATE_90_CLOCKWISE}, {-90, cv::ROTATE_90_COUNTERCLOCKWISE}};
    for (int32_t format : kGeometryFormats) {
        for (const cv::Size size : {cv::Size(3, 2), cv::Size(5, 3), cv::Size(1, 4)}) {
            SCOPED_TRACE(::testing::Message() << "format " << format << ", " << size.width << " x " << size.height);
            const Buffer source = Random(format, size.width, size.height, 1000, format * 7 + size.width);
            // View shares the buffer's memory, so without the clone the in-place mirrors further
            // down would change the reference along with the image.
            const cv::Mat original = View(source.get()).clone();
            TImageProcessor processor;
            processor.AttachBuffer(source.get());

            for (const Turn& turn : turns) {
                SCOPED_TRACE(turn.angle);
                cv::Mat expected;
                if (turn.cvCode >= 0) cv::rotate(original, expected, turn.cvCode);
                else expected = original.clone();
                // The destination takes its size from the turned reference, because a quarter turn
                // swaps the sides: a 3 x 2 source needs a 2 x 3 destination, while a 180 degree
                // turn keeps 3 x 2.
                Buffer dest = NewBuffer(format, expected.cols, expected.rows);
                processor.RotateTo(turn.angle, dest->GetData(), dest->GetStep());
                EXPECT_EQ(Difference(View(dest.get()), expected), 0);
            }
            EXPECT_EQ(Difference(View(source.get()), original), 0);  // RotateTo leaves the source alone

            cv::Mat expected;
            Buffer mirrored = NewBuffer(format, size.width, size.height);
            processor.MirrorYToImage(mirrored.get());
            cv::flip(original, expected, 0);
            EXPECT_EQ(Difference(View(mirrored.get()), expected), 0);

            processor.MirrorX();  // about the vertical axis: left and right change places
            cv::flip(original, expected, 1);
            EXPECT_EQ(Difference(View(source.get()), expected), 0);
            processor.MirrorY();
            // MirrorY starts from pixels that MirrorX has already flipped, so the reference is the
            // original flipped about both axes, which is flip code -1.
            cv::flip(original, expected, -1);
            EXPECT_EQ(Difference(View(source.get()), expected), 0);
        }
    }
}

// Rotate, unlike RotateTo, replaces the image in the attached buffer. A 7 x 3 image becomes 3 x 7,
// so the row step changes and the buffer must be laid out anew; the processor has to pick up the
// new size and data pointer itself, without another AttachBuffer.
TEST(ImageProcessorTest, RotateReallocatesThroughTheBuffer)
{
    for (int32_t format : kGeometryFormats) {
        SCOPED_TRACE(format);
        const Buffer buffer = Random(format, 7, 3, 1000);
        const cv::Mat original = View(buffer.get()).clone();
        TImageProcessor processor;
        processor.AttachBuffer(buffer.get());
        // No normalized angle is negative, so -1 shows that the callback has not run yet.
        int32_t reported = -1;
        processor.OnRotate = [&](TObject* sender, int32_t angle) {
            EXPECT_EQ(sender, &processor);
            reported = angle;
        };
        processor.Rotate(-90);
        // The callback receives the normalized angle, not the one passed in: -90 arrives as 270.
        EXPECT_EQ(reported, 270);
        EXPECT_EQ(buffer->GetDimensions(), (TPoint{3, 7}));
        EXPECT_EQ(processor.Width(), 3);
        // If the processor kept the pointer from before the turn, later operations would work on
        // memory the buffer no longer uses.
        EXPECT_EQ(processor.Data(), buffer->GetData());
        cv::Mat expected;
        cv::rotate(original, expected, cv::ROTATE_90_COUNTERCLOCKWISE);
        EXPECT_EQ(Difference(View(buffer.get()), expected), 0);
        processor.Rotate(180);
        EXPECT_EQ(reported, 180);
        // The second turn starts from the already turned pixels, so the reference accumulates both
        // turns instead of starting again from the original.
        cv::rotate(expected, expected, cv::ROTATE_180);
        EXPECT_EQ(Difference(View(buffer.get()), expected), 0);
    }
}

// With a bare pointer attached there is no buffer through which a quarter turn could obtain memory
// of the new shape, so it must raise. The message names 270 for a request of -90, which shows that
// the angle is normalized before the check.
TEST(ImageProcessorTest, RotateWithoutBufferAndOtherAngles)
{
    const Buffer buffer = Random(1, 4, 4);
    TImageProcessor processor;
    processor.Attach(buffer->GetData(), 1, TPoint{4, 4}, buffer->GetStep());
    EXPECT_EQ(MessageOf([&] { processor.Rotate(-90); }),
              "Error in TImageProcessor.Rotate: cannot rotate 270 degrees without reallocating image memory");
    EXPECT_EQ(MessageOf([&] { processor.RotateTo(45, buffer->GetData(), buffer->GetStep()); }), "Rotate: Invalid rotation 45");
    // NormalizeAngle brings angles into the range from 0 up to but not including 360, also over
    // several turns: -450 + 2 * 360 = 270, and 720 - 2 * 360 = 0.
    EXPECT_EQ(NormalizeAngle(-450), 270);
    EXPECT_EQ(NormalizeAngle(720), 0);
}

// A refused Attach must leave the pixel pointer and the buffer of the earlier image in place, so
// the processor can go on being used after the exception.
TEST(ImageProcessorTest, AttachingNothingKeepsThePreviousImage)
{
    const Buffer buffer = Random(1, 4, 2);
    TImageProcessor processor;
    processor.AttachBuffer(buffer.get());
    EXPECT_EQ(MessageOf([&] { processor.Attach(nullptr, 1, TPoint{1, 1}, 1); }), "Image processor: cannot attach empty image");
    EXPECT_EQ(processor.Data(), buffer->GetData());
    EXPECT_EQ(processor.Buffer(), buffer.get());
    // An address is the row number times the step plus the column times the pixel size. For (2, 1)
    // in an 8-bit image that is one step plus two bytes; the step replaces the width because rows
    // may be padded.
    EXPECT_EQ(processor.PixelPtrAt(2, 1), static_cast<uint8_t*>(buffer->GetData()) + 2 + buffer->GetStep());
}

TEST(ImageProcessorTest, DegenerateSizesOfTheMirrors)
{
    // One pixel wide: MirrorX changes nothing; one row: MirrorY changes nothing, MirrorYTo copies.
    const Buffer column = Random(4, 1, 5, 60000);
    const cv::Mat original = View(column.get()).clone();
    TImageProcessor processor;
    processor.AttachBuffer(column.get());
    processor.MirrorX();
    EXPECT_EQ(Difference(View(column.get()), original), 0);

    const Buffer row = Random(2, 6, 1);
    const cv::Mat rowPixels = View(row.get()).clone();
    processor.AttachBuffer(row.get());
    processor.MirrorY();
    EXPECT_EQ(Difference(View(row.get()), rowPixels), 0);
    // Unlike the in-place mirror, which has nothing to do for a single row, the copying mirror
    // must still fill its destination.
    Buffer copy = NewBuffer(2, 6, 1);
    processor.MirrorYTo(copy->GetData(), copy->GetStep());
    EXPECT_EQ(Difference(View(copy.get()), rowPixels), 0);
}

// Each operation must reject a format it cannot handle before it touches a pixel. The cases share
// four processors, so a refusal must also leave its processor fit for the next case.
TEST(ImageProcessorTest, UnsupportedFormatsRaiseAndChangeNothing)
{
    const Buffer alpha = Random(3, 4, 4);    // 8u AC4
    const Buffer floats = Random(10, 4, 4);  // 32f C1
    const Buffer signedGray = Random(6, 4, 4);
    const Buffer gray = Random(1, 4, 4);
    TImageProcessor a, f, s, raw;
    a.AttachBuffer(alpha.get());
    f.AttachBuffer(floats.get());
    s.AttachBuffer(signedGray.get());
    raw.Attach(alpha->GetData(), 3, TPoint{4, 4}, alpha->GetStep());  // no buffer to reallocate through
    // Taken before the cases run, so that the comparison at the end shows whether a refused
    // in-place operation such as Invert or FillColor still altered the float image.
    const cv::Mat before = View(floats.get()).clone();
    TImageHistogram histogram;
    // The message names the method that detects the problem, which may differ from the one called:
    // ReduceToBits reports as ReducePrec, ResampleWholeTo as ResampleTo, and CopyToImage as
    // CopyTo. Renaming an inner method's message therefore affects callers of the outer ones too.
    const struct {
        std::function<void()> action;
        const char* message;
    } cases[] = {
        {[&] { a.CopyTo(gray->GetData(), gray->GetStep()); }, "CopyTo: format not supported"},
        {[&] { a.MirrorX(); }, "MirrorX: format not supported"},
        {[&] { a.MirrorY(); }, "MirrorY: format not supported"},
        {[&] { a.MirrorYTo(gray->GetData(), gray->GetStep()); }, "MirrorYTo: format not supported"},
        {[&] { a.Rotate(90); }, "Rotate: format not supported"},
        {[&] { raw.Rotate(90); }, "Rotate: format not supported"},  // the format is checked first
        {[&] { f.Invert(); }, "Invert: format not supported"},
        {[&] { f.FillColor(1); }, "FillColor: format not supported"},
        {[&] { f.ReducePrec(1); }, "ReducePrec: format not supported"},
        {[&] { f.ExpandPrec(1); }, "ExpandPrec: format not supported"},
        {[&] { s.ReduceToBits(4); }, "ReducePrec: format not supported"},
        {[&] { f.CopyMaskedTo(gray->GetData(), gray->GetData(), 4, 4, IppiRect{0, 0, 1, 1}, TPoint{}); }, "CopyMaskedTo: format not supported"},
        {[&] { a.Threshold8uITo(gray->GetData(), gray->GetStep(), 1); }, "Threshold8uITo: format not supported"},
        {[&] { a.AlphaBlendTo(gray->GetData(), gray->GetData(), 4, 4, 4, 4); }, "AlphaBlendTo: format not supported"},
        {[&] { f.Downscale(gray.get(), 8); }, "Downscale: format not supported"},
        {[&] { f.DetectPrecision(); }, "DetectPrecision: format not supported"},
        {[&] { f.ResampleWholeTo(2, gray->GetData(), gray->GetStep(), 2, 2); }, "ResampleTo: format not supported"},
        {[&] { f.GetHistogram(histogram, 256, false, false, false); }, "GetHistogram: format not supported"},
        {[&] { f.StripAlphaChannel(); }, "StripAlphaChannel: not 4 channel image"},
        {[&] { f.CopyToImage(gray.get()); }, "CopyTo: images must have same formats"},
        {[&] { f.Threshold8uIToImage(floats.get(), 1); }, "Threshold8uITo: dest image must be 8u"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(MessageOf(c.action), c.message);
    }
    EXPECT_EQ(Difference(View(floats.get()), before), 0);
}

// Null pointers and impossible level counts must surface as exceptions carrying the Ipp status
// number, name and text, instead of crashing or being ignored. The images here have supported
// formats, so the format checks pass and the arguments themselves are what gets refused.
TEST(ImageProcessorTest, BadArgumentsRaiseTheLibrarysStatus)
{
    const Buffer gray = Random(1, 4, 3);
    const Buffer colour = Random(2, 4, 3);
    TImageProcessor g, c;
    g.AttachBuffer(gray.get());
    c.AttachBuffer(colour.get());
    TImageHistogram histogram;
    // Gives the histogram a known size of 64 levels first, so the checks after the refused calls
    // can tell whether a request for 0 or -3 levels resized it before failing.
    g.GetHistogram(histogram, 64, false, false, false);
    const char* const nullPointer = "Ipp error: (-8) ippStsNullPtrErr: Null pointer error";
    const char* const noLevels = "Ipp error: (-106) ippStsLUTNofLevelsErr: Number of levels for LUT is less than 2";
    const struct {
        const char* name;
        std::function<void()> action;
        const char* message;
    } cases[] = {
        {"histogram of no levels", [&] { g.GetHistogram(histogram, 0, false, false, false); }, noLevels},
        {"histogram of negative levels", [&] { g.GetHistogram(histogram, -3, true, true, false); }, noLevels},
        {"copy to nothing", [&] { g.CopyTo(nullptr, 4); }, nullPointer},
        {"threshold to nothing", [&] { g.Threshold8uITo(nullptr, 4, 1); }, nullPointer},
        {"blend into nothing", [&] { g.AlphaBlendTo(nullptr, gray->GetData(), 4, 3, 4, gray->GetStep()); }, nullPointer},
        {"blend without mask", [&] { g.AlphaBlendTo(gray->GetData(), nullptr, 4, 3, gray->GetStep(), 4); }, nullPointer},
        {"CMYK from nothing", [&] { c.CopyFromCmyk(nullptr, 16, 5, TPoint{4, 1}); }, nullPointer},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MessageOf(row.action), row.message);
    }
    // A refused histogram keeps its size.
    EXPECT_EQ(histogram.LevelCount, 64);
    EXPECT_EQ(histogram.Source.Channels[0]->Counts.size(), 64u);
    // The same null pointer raises with colour space 5 in the table above but not with 4 here, so
    // the colour space has to be tested before the source pointer is looked at.
    EXPECT_NO_THROW(c.CopyFromCmyk(nullptr, 16, 4, TPoint{4, 1}));  // other colour spaces: nothing at all
}

// Each Ipp interpolation number is paired with the OpenCV mode that must give the same picture. A
// difference of one level per sample is tolerated, since two implementations may round their
// weighted sums differently.
TEST(ImageProcessorTest, ResampleModesMatchOpenCv)
{
    const struct {
        int32_t ipp;
        int cv;
    } modes[] = {{1, cv::INTER_NEAREST_EXACT}, {2, cv::INTER_LINEAR}, {4, cv::INTER_CUBIC}, {16, cv::INTER_LANCZOS4}};
    for (int32_t format : {1, 2, 4}) {
        const Buffer source = Random(format, 40, 30, format == 4 ? 65536 : 256, 3);
        const cv::Mat pixels = View(source.get());
        TImageProcessor processor;
        processor.AttachBuffer(source.get());
        // From a 40 x 30 source these sizes shrink both sides, enlarge both sides, and widen while
        // lowering the height. The last one, 50 x 20, is the mixed case that decides which method
        // super-sampling uses.
        for (const cv::Size size : {cv::Size(23, 17), cv::Size(61, 47), cv::Size(50, 20)}) {
            for (const auto& mode : modes) {
                SCOPED_TRACE(::testing::Message() << "format " << format << " mode " << mode.ipp << " to " << size.width << "x" << size.height);
                Buffer dest = NewBuffer(format, size.width, size.height);
                processor.ResampleToImage(dest.get(), mode.ipp);
                cv::Mat expected;
                cv::resize(pixels, expected, size, 0, 0, mode.cv);
                EXPECT_LE(Difference(View(dest.get()), expected), 1);
            }
            // Super-sampling reduces by area averaging; when either side grows it is cubic.
            SCOPED_TRACE(::testing::Message() << "format " << format << " super-sampling to " << size.width << "x" << size.height);
            Buffer dest = NewBuffer(format, size.width, size.height);
            processor.ResampleToImage(dest.get(), 8);
            // Both sides must shrink for area averaging. 23 x 17 qualifies; 50 x 20 does not,
            // because the width grows from 40 to 50, so cubic interpolation is expected although
            // the height shrinks.
            const bool reduces = size.width < 40 && size.height < 30;
            cv::Mat expected;
            cv::resize(pixels, expected, size, 0, 0, reduces ? cv::INTER_AREA : cv::INTER_CUBIC);
            EXPECT_LE(Difference(View(dest.get()), expected), 1);
        }
        // A rectangle of the source, from its top-left pixel.
        Buffer part = NewBuffer(format, 9, 7);
        // The 18 x 14 rectangle at (5, 4) shrinks to 9 x 7, exactly two to one, so each result
        // pixel is the mean of a 2 x 2 block. Taking the rectangle from the wrong origin would
        // show at once in random pixels.
        processor.ResampleTo(5, 4, 18, 14, 8, part->GetData(), part->GetStep(), 9, 7);
        cv::Mat expected;
        cv::resize(pixels(cv::Rect(5, 4, 18, 14)), expected, cv::Size(9, 7), 0, 0, cv::INTER_AREA);
        EXPECT_LE(Difference(View(part.get()), expected), 1);
        EXPECT_NO_THROW(processor.ResampleTo(0, 0, 0, 10, 2, part->GetData(), part->GetStep(), 9, 7));  // empty source: nothing
        // A rectangle that leaves the source is an error, unlike an empty one: it starts at column
        // 30 and is 18 wide, so it would end at 48 in an image 40 wide.
        EXPECT_THROW(processor.ResampleTo(30, 0, 18, 14, 2, part->GetData(), part->GetStep(), 9, 7), Exception);
    }
}

// The counts of one channel of an 8-bit or 16-bit matrix, by OpenCV.
std::vector<uint32_t> CountsOf(const cv::Mat& plane, int levels, float upper)
{
    // The upper bound of an OpenCV range is exclusive, so 256 takes in sample 255. Each bin covers
    // upper / levels values: 64 levels over 256 gives 4 values per bin, and 256 levels over 65536
    // gives 256. OpenCV stores the counts as floats, which hold whole numbers exactly far beyond
    // the pixel counts used here, so the cast back loses nothing.
    cv::Mat hist;
    const int channels[] = {0};
    const int sizes[] = {levels};
    const float range[] = {0, upper};
    const float* ranges[] = {range};
    cv::calcHist(&plane, 1, channels, cv::Mat(), hist, 1, sizes, ranges);
    std::vector<uint32_t> counts(static_cast<size_t>(levels));
    for (int i = 0; i < levels; ++i) counts[i] = static_cast<uint32_t>(hist.at<float>(i));
    return counts;
}

// Follows one 30 x 20 image, 600 pixels, through the histogram options: plain counts, cleared ends
// with the peak dropped, reversed order and fewer levels. The two fixed pixels make sure that
// levels 0 and 255 are both occupied, so clearing the ends really removes something.
TEST(ImageProcessorTest, HistogramCountsEveryLevel)
{
    cv::Mat pixels(20, 30, CV_8UC1);
    cv::randu(pixels, 0, 256);
    pixels.at<uint8_t>(0, 0) = 255;  // the top level is counted
    pixels.at<uint8_t>(0, 1) = 0;
    const Buffer buffer = FromMat(1, pixels);
    TImageProcessor processor;
    processor.AttachBuffer(buffer.get());
    TImageHistogram histogram;

    processor.GetHistogram(histogram, 256, false, false, false);
    const std::vector<uint32_t> expected = CountsOf(pixels, 256, 256);
    const THistogramChannel* channel = histogram.Source.Channels[0].get();
    EXPECT_EQ(channel->Counts, expected);
    EXPECT_EQ(channel->Total, 600u);
    // max_element returns the first of equal maxima, so when several levels tie, the lowest one is
    // expected as PeakLevel.
    const auto peak = std::max_element(expected.begin(), expected.end());
    EXPECT_EQ(channel->PeakLevel, peak - expected.begin());
    EXPECT_EQ(channel->PeakCount, *peak);

    // Clear ends, drop the peak: the peak keeps its count as found.
    processor.GetHistogram(histogram, 256, true, true, false);
    channel = histogram.Source.Channels[0].get();  // the histogram was sized anew
    std::vector<uint32_t> cleared = expected;
    // The ends go first and the peak is searched afterwards, so a crowded level 0 or 255 cannot be
    // taken for the peak. Total leaves out all that was removed: with 3 and 2 pixels at the ends
    // and a peak of 8, it would be 600 - 3 - 2 - 8 = 587.
    cleared.front() = cleared.back() = 0;
    const auto clearedPeak = std::max_element(cleared.begin(), cleared.end());
    const uint32_t peakCount = *clearedPeak;
    const int peakLevel = static_cast<int>(clearedPeak - cleared.begin());
    cleared[peakLevel] = 0;
    EXPECT_EQ(channel->Counts, cleared);
    EXPECT_EQ(channel->PeakLevel, peakLevel);
    EXPECT_EQ(channel->PeakCount, peakCount);
    EXPECT_EQ(channel->Total, 600u - expected.front() - expected.back() - peakCount);

    // Reversed levels; 64 levels of four values each.
    processor.GetHistogram(histogram, 256, false, false, true);
    // Reversing moves the count of level v to 255 - v, so the pixels of value 0 are found at index
    // 255.
    EXPECT_EQ(histogram.Source.Channels[0]->Counts, std::vector<uint32_t>(expected.rbegin(), expected.rend()));
    processor.GetHistogram(histogram, 64, false, false, false);
    EXPECT_EQ(histogram.Source.Channels[0]->Counts, CountsOf(pixels, 64, 256));
}

TEST(ImageProcessorTest, HistogramOfColourAndSixteenBitImages)
{
    cv::Mat colour(9, 11, CV_8UC3);
    cv::randu(colour, 0, 256);
    const Buffer buffer = FromMat(2, colour);
    TImageProcessor processor;
    processor.AttachBuffer(buffer.get());
    TImageHistogram histogram;
    processor.GetHistogram(histogram, 256, false, false, false);
    // Stops the test here if the channel count is wrong, because the lines below index three
    // channels.
    ASSERT_EQ(histogram.ChannelCount(), 3);
    std::vector<cv::Mat> planes;
    cv::split(colour, planes);  // blue, green, red as stored
    // Histogram channels run red, green, blue while the pixels are stored blue, green, red, so
    // channel 0 is compared with plane 2 and channel 2 with plane 0.
    EXPECT_EQ(histogram.Source.Channels[0]->Counts, CountsOf(planes[2], 256, 256));
    EXPECT_EQ(histogram.Source.Channels[1]->Counts, CountsOf(planes[1], 256, 256));
    EXPECT_EQ(histogram.Source.Channels[2]->Counts, CountsOf(planes[0], 256, 256));

    cv::Mat deep(13, 17, CV_16UC1);
    cv::randu(deep, 0, 65536);
    deep.at<uint16_t>(3, 3) = 65535;
    const Buffer wide = FromMat(4, deep);
    processor.AttachBuffer(wide.get());
    // The histogram still holds three channels of 256 levels from the colour image, so this call
    // must also reshape it for one channel of 65536 levels.
    processor.GetHistogram(histogram, 65536, false, false, false);
    EXPECT_EQ(histogram.Source.Channels[0]->Counts, CountsOf(deep, 65536, 65536));
    processor.GetHistogram(histogram, 256, false, false, false);
    // With 256 levels each one gathers 256 neighbouring 16-bit values, so sample 65535 falls into
    // level 65535 / 256 = 255.
    EXPECT_EQ(histogram.Source.Channels[0]->Counts, CountsOf(deep, 256, 65536));
}

// The result is the number of bits needed for the largest sample: 4095 fits in 12 bits, 4096 needs
// 13, and an all-zero image gives 0.
TEST(ImageProcessorTest, DetectPrecisionIsTheBitLengthOfTheMaximum)
{
    const struct {
        int32_t format;
        int value;
        int expected;
    } cases[] = {{1, 0, 0}, {1, 1, 1}, {1, 255, 8}, {1, 100, 7}, {4, 4095, 12}, {4, 4096, 13}, {4, 65535, 16}, {2, 200, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format << ": " << c.value);
        Buffer buffer = NewBuffer(c.format, 5, 4);
        cv::Mat view = View(buffer.get());
        // With the rest of the image at zero, one sample alone decides the maximum. For format 1
        // it sits in the last row and column, which a scan that stops short would miss; for format
        // 2 it sits in the third channel, so all three must be searched.
        view.setTo(0);
        if (c.format == 2) view.at<cv::Vec3b>(2, 3)[2] = static_cast<uint8_t>(c.value);
        else if (c.format == 1) view.at<uint8_t>(3, 4) = static_cast<uint8_t>(c.value);
        else view.at<uint16_t>(1, 1) = static_cast<uint16_t>(c.value);
        TImageProcessor processor;
        processor.AttachBuffer(buffer.get());
        EXPECT_EQ(processor.DetectPrecision(), c.expected);
    }
}

// ReducePrec and ExpandPrec take a shift, while ReduceToBits and ExpandFromBits take a bit count
// and derive the shift from the width of the sample type, not from the data. For 16-bit samples
// ReduceToBits(8) shifts by 16 - 8 = 8, so the 12-bit value 4095 becomes 15, not 255.
TEST(ImageProcessorTest, PrecisionShiftsByFormat)
{
    cv::Mat twelve(3, 4, CV_16UC1);
    cv::randu(twelve, 0, 4096);
    const struct {
        const char* name;
        std::function<void(TImageProcessor&)> action;
        std::function<int(int)> expected;
    } cases[] = {
        {"ExpandPrec 4", [](TImageProcessor& p) { p.ExpandPrec(4); }, [](int v) { return (v << 4) & 0xFFFF; }},
        {"ExpandFromBits 12", [](TImageProcessor& p) { p.ExpandFromBits(12); }, [](int v) { return (v << 4) & 0xFFFF; }},
        {"ReducePrec 3", [](TImageProcessor& p) { p.ReducePrec(3); }, [](int v) { return v >> 3; }},
        {"ReduceToBits 8", [](TImageProcessor& p) { p.ReduceToBits(8); }, [](int v) { return v >> 8; }},
        {"ReduceToBits 6", [](TImageProcessor& p) { p.ReduceToBits(6); }, [](int v) { return v >> 10; }},
        {"ReduceToBits 16", [](TImageProcessor& p) { p.ReduceToBits(16); }, [](int v) { return v; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The operations change the buffer in place, so each case starts from a fresh copy of the
        // twelve-bit pixels.
        const Buffer buffer = FromMat(4, twelve);
        TImageProcessor processor;
        processor.AttachBuffer(buffer.get());
        c.action(processor);
        const cv::Mat result = View(buffer.get());
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) ASSERT_EQ(result.at<uint16_t>(y, x), c.expected(twelve.at<uint16_t>(y, x)));
        }
    }
    // 8-bit colour: per channel.
    cv::Mat colour(2, 3, CV_8UC3);
    cv::randu(colour, 0, 256);
    const Buffer buffer = FromMat(2, colour);
    TImageProcessor processor;
    processor.AttachBuffer(buffer.get());
    // For 8-bit samples the shift is 8 - 5 = 3, applied to each channel separately: 203 becomes
    // 25.
    processor.ReduceToBits(5);
    cv::Mat shifted = colour.clone();
    shifted.forEach<cv::Vec3b>([](cv::Vec3b& p, const int*) { p = cv::Vec3b(p[0] >> 3, p[1] >> 3, p[2] >> 3); });
    EXPECT_EQ(Difference(View(buffer.get()), shifted), 0);
    processor.ExpandFromBits(5);
    // Expanding shifts back by the same 3 bits, but the dropped low bits stay zero: 203 became 25
    // and now becomes 200. The largest value, 31 * 8 = 248, still fits, so OpenCV's saturation
    // does not distort the reference.
    EXPECT_EQ(Difference(View(buffer.get()), shifted * 8), 0);
}

TEST(ImageProcessorTest, SixteenToEightBitConversions)
{
    cv::Mat deep(4, 5, CV_16UC1);
    cv::randu(deep, 0, 4096);
    // Convert16uTo8uAuto is given no bit count and must find it from the data; this pixel fixes
    // the maximum at 4095, hence 12 bits, whatever the random samples are.
    deep.at<uint16_t>(0, 0) = 4095;
    deep.at<uint16_t>(0, 1) = 0;
    const Buffer source = FromMat(4, deep);
    Buffer dest = NewBuffer(1, 5, 4);
    TImageProcessor::Convert16uTo8uAuto(static_cast<Ipp16u*>(source->GetData()), source->GetStep(), IppiSize{5, 4}, dest->GetStep(),
                                        static_cast<Ipp8u*>(dest->GetData()));
    // 12 significant bits: shifted to fill 16 bits, then the nearest of 256 levels.
    cv::Mat expected;
    // Multiplying by 16 is the shift by 16 - 12 = 4 bits. The brightest pixel becomes 4095 * 16 =
    // 65520, and 65520 * 255 / 65535 is about 254.9, which rounds to 255.
    cv::Mat(deep * 16).convertTo(expected, CV_8U, 255.0 / 65535.0);
    EXPECT_EQ(Difference(View(dest.get()), expected), 0);
    EXPECT_EQ(View(dest.get()).at<uint8_t>(0, 0), 255);

    // Downscale of a 16-bit image with 12 significant bits goes the same way.
    TImageProcessor processor;
    processor.AttachBuffer(source.get());
    Buffer display = NewBuffer(1, 5, 4);
    processor.Downscale(display.get(), 12);
    EXPECT_EQ(Difference(View(display.get()), expected), 0);

    // An all-zero image stays black.
    Buffer zeros = NewBuffer(4, 3, 2);
    TImageProcessor::Convert16uTo8uAuto(static_cast<Ipp16u*>(zeros->GetData()), zeros->GetStep(), IppiSize{3, 2}, dest->GetStep(),
                                        static_cast<Ipp8u*>(dest->GetData()));
    // The destination is the 5 x 4 image of the first conversion, whose top-left pixel was 255, so
    // the zeros found here must have been written by this call. Only the 3 x 2 corner is examined,
    // as the rest keeps its earlier values.
    EXPECT_EQ(cv::countNonZero(View(dest.get())(cv::Rect(0, 0, 3, 2))), 0);

    // 8-bit samples with 6 significant bits are shifted up by 2.
    cv::Mat six(2, 3, CV_8UC1);
    cv::randu(six, 0, 64);
    const Buffer small = FromMat(1, six);
    processor.AttachBuffer(small.get());
    Buffer shown = NewBuffer(1, 3, 2);
    processor.Downscale(shown.get(), 6);
    EXPECT_EQ(Difference(View(shown.get()), six * 4), 0);
}

TEST(ImageProcessorTest, PointOperations)
{
    cv::Mat gray(3, 4, CV_8UC1);
    cv::randu(gray, 0, 256);
    Buffer buffer = FromMat(1, gray);
    TImageProcessor processor;
    processor.AttachBuffer(buffer.get());
    processor.Invert();
    EXPECT_EQ(Difference(View(buffer.get()), 255 - gray), 0);
    processor.FillColor(0x1234);  // the low byte for 8-bit samples
    // The comparison yields a mask that is non-zero where a pixel differs from 0x34, so a count of
    // zero means the whole image was filled.
    EXPECT_EQ(cv::countNonZero(View(buffer.get()) != 0x34), 0);

    cv::Mat colour(2, 2, CV_8UC3, cv::Scalar(10, 20, 30));
    buffer = FromMat(2, colour);
    // Assigning a new buffer to the variable does not redirect the processor, which has to be
    // attached again before each new image.
    processor.AttachBuffer(buffer.get());
    processor.Invert();
    EXPECT_EQ(View(buffer.get()).at<cv::Vec3b>(1, 1), cv::Vec3b(245, 235, 225));
    processor.FillColor(7);
    EXPECT_EQ(View(buffer.get()).at<cv::Vec3b>(0, 1), cv::Vec3b(7, 7, 7));

    cv::Mat deep(2, 3, CV_16UC1, cv::Scalar(1000));
    deep.at<uint16_t>(1, 2) = 40000;
    buffer = FromMat(4, deep);
    processor.AttachBuffer(buffer.get());
    Buffer mask = NewBuffer(1, 3, 2);
    // The mask is always 8-bit, even for a 16-bit source: 40000 lies above the threshold of 32768
    // and gives 255, while 1000 gives 0.
    processor.Threshold8uIToImage(mask.get(), 32768);
    EXPECT_EQ(View(mask.get()).at<uint8_t>(1, 2), 255);
    EXPECT_EQ(View(mask.get()).at<uint8_t>(0, 0), 0);
    processor.Invert();
    EXPECT_EQ(View(buffer.get()).at<uint16_t>(1, 2), 65535 - 40000);
}

// Each sample becomes ((255 - m) * dest + m * source) >> 8. The shift divides by 256 although the
// weights add up to 255, so even a full mask loses a little: 255 * 200 >> 8 is 199, not 200.
// Replacing the shift by a division by 255 would change these results.
TEST(ImageProcessorTest, AlphaBlendWeighsByTheMask)
{
    cv::Mat source(1, 4, CV_8UC1, cv::Scalar(200)), dest(1, 4, CV_8UC1, cv::Scalar(100));
    const Buffer from = FromMat(1, source);
    const Buffer to = FromMat(1, dest);
    const Buffer mask = FromMat(1, (cv::Mat_<uint8_t>(1, 4) << 0, 128, 255, 100));
    TImageProcessor processor;
    processor.AttachBuffer(from.get());
    processor.AlphaBlendToImage(to.get(), mask.get());
    const cv::Mat result = View(to.get());
    EXPECT_EQ(result.at<uint8_t>(0, 0), (255 * 100) >> 8);             // 99
    EXPECT_EQ(result.at<uint8_t>(0, 1), (127 * 100 + 128 * 200) >> 8);  // 149
    EXPECT_EQ(result.at<uint8_t>(0, 2), (255 * 200) >> 8);             // 199
    EXPECT_EQ(result.at<uint8_t>(0, 3), (155 * 100 + 100 * 200) >> 8);

    const Buffer deepFrom = FromMat(4, cv::Mat(1, 2, CV_16UC1, cv::Scalar(60000)));
    const Buffer deepTo = FromMat(4, cv::Mat(1, 2, CV_16UC1, cv::Scalar(20000)));
    processor.AttachBuffer(deepFrom.get());
    processor.AlphaBlendToImage(deepTo.get(), mask.get());
    // A 16-bit image is still weighted by the 8-bit mask, so the sum needs more than 16 bits:
    // 2540000 + 7680000 = 10220000, and shifted by 8 that is 39921.
    EXPECT_EQ(View(deepTo.get()).at<uint16_t>(0, 1), (127 * 20000 + 128 * 60000) >> 8);
}

TEST(ImageProcessorTest, MaskedCopyAndAlphaStrip)
{
    cv::Mat source(4, 5, CV_16UC1);
    cv::randu(source, 0, 65536);
    const Buffer from = FromMat(4, source);
    Buffer to = FromMat(4, cv::Mat(6, 6, CV_16UC1, cv::Scalar(7)));
    const Buffer mask = FromMat(1, (cv::Mat_<uint8_t>(2, 3) << 1, 0, 1, 0, 9, 0));
    TImageProcessor processor;
    processor.AttachBuffer(from.get());
    // The rectangle picks 3 x 2 source pixels from (1, 1) and the point places them at (2, 3). The
    // mask is read from its own corner: its entry at row 1, column 1 joins source row 2, column 2
    // to destination row 4, column 3. That entry is 9, since any non-zero value copies and not
    // just 255.
    processor.CopyMaskedToImage(to.get(), mask.get(), TPoint{2, 3}, IppiRect{1, 1, 3, 2});
    const cv::Mat result = View(to.get());
    EXPECT_EQ(result.at<uint16_t>(3, 2), source.at<uint16_t>(1, 1));
    EXPECT_EQ(result.at<uint16_t>(3, 3), 7);
    EXPECT_EQ(result.at<uint16_t>(4, 3), source.at<uint16_t>(2, 2));
    EXPECT_EQ(cv::countNonZero(result != 7), 3);
    // A rectangle that would reach past the destination is refused.
    EXPECT_EQ(MessageOf([&] { processor.CopyMaskedToImage(to.get(), mask.get(), TPoint{5, 5}, IppiRect{1, 1, 3, 2}); }),
              "CopyMaskedTo: images must have same formats");

    cv::Mat withAlpha(2, 3, CV_8UC4);
    cv::randu(withAlpha, 0, 256);
    const Buffer four = FromMat(3, withAlpha);
    processor.AttachBuffer(four.get());
    // The buffer itself changes from format 3 to 2, so both the buffer and the processor must
    // report the new format afterwards. The three colour samples keep their order; only the fourth
    // is dropped.
    processor.StripAlphaChannel();
    EXPECT_EQ(four->GetPixelFormat(), 2);
    EXPECT_EQ(processor.PixelFormat(), 2);
    cv::Mat expected;
    cv::cvtColor(withAlpha, expected, cv::COLOR_BGRA2BGR);
    EXPECT_EQ(Difference(View(four.get()), expected), 0);
}

// A colour image counts as gray when the samples of a pixel differ by no more than the tolerance,
// limit included. For (100, 102, 99) the spread is 102 - 99 = 3, so 3 passes and 2 fails.
TEST(ImageProcessorTest, GrayTestsAndConversions)
{
    cv::Mat colour(2, 3, CV_8UC3, cv::Scalar(100, 102, 99));
    Buffer buffer = FromMat(2, colour);
    TImageProcessor processor;
    processor.AttachBuffer(buffer.get());
    EXPECT_TRUE(processor.IsGrayColor(3));
    EXPECT_FALSE(processor.IsGrayColor(2));
    Buffer gray = THvxMemoryIpp::Create();
    EXPECT_FALSE(processor.ColorToGrayTo(2, gray.get()));
    // When the image is too colourful the conversion returns false without allocating the
    // destination, so the same empty object can serve the next attempt.
    EXPECT_FALSE(gray->IsAssigned());
    EXPECT_TRUE(processor.ColorToGrayTo(3, gray.get()));
    EXPECT_EQ(gray->GetPixelFormat(), 1);
    // The mean is cut off, not rounded: 301 / 3 gives 100.
    EXPECT_EQ(View(gray.get()).at<uint8_t>(1, 2), (100 + 102 + 99) / 3);

    const Buffer mono = Random(1, 2, 2);
    processor.AttachBuffer(mono.get());
    // A one-channel image answers false even with the widest tolerance; the question applies to
    // colour images.
    EXPECT_FALSE(processor.IsGrayColor(255));
}

TEST(ImageProcessorTest, RgbToGrayIsTheMeanOfTheThreeSamplesAtAnyWidth)
{
    // Widths around the vector lengths, and rows split into bands on several threads.
    for (const int width : {1, 31, 32, 33, 97, 1601}) {
        SCOPED_TRACE(width);
        const Buffer colour = Random(2, width, 203, 256, width);
        TImageProcessor processor;
        processor.AttachBuffer(colour.get());
        Buffer gray = THvxMemoryIpp::Create();
        processor.RgbToGrayTo(gray.get());
        const cv::Mat source = View(colour.get()), result = View(gray.get());
        int wrong = 0;
        for (int y = 0; y < source.rows; ++y)
            for (int x = 0; x < width; ++x) {
                const cv::Vec3b p = source.at<cv::Vec3b>(y, x);
                // The samples are added as int, because their sum can reach 765, and the division
                // drops the remainder. Mismatches are counted and checked once per width, so a
                // fault does not print a message for each of up to 1601 * 203 pixels.
                if (result.at<uint8_t>(y, x) != (p[0] + p[1] + p[2]) / 3) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ImageProcessorTest, CmykBecomesBlueGreenRed)
{
    // (b0, b1, b2, k) = (0, 128, 255, 51): k' = 0.8; byte 2 = 255 * 0.8 = 204,
    // byte 1 = round(127 * 0.8) = round(101.6) = 102, byte 0 = 0.
    const uint8_t cmyk[8] = {0, 128, 255, 51, 10, 20, 30, 0};
    Buffer buffer = NewBuffer(2, 2, 1);
    TImageProcessor processor;
    processor.AttachBuffer(buffer.get());
    processor.CopyFromCmyk(cmyk, 8, 4, TPoint{2, 1});  // other colour spaces: nothing
    EXPECT_EQ(View(buffer.get()).at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0));
    processor.CopyFromCmyk(cmyk, 8, 5, TPoint{2, 1});
    EXPECT_EQ(View(buffer.get()).at<cv::Vec3b>(0, 0), cv::Vec3b(0, 102, 204));
    // The second pixel (10, 20, 30, 0) has no black, so each value is simply 255 minus the ink,
    // written in reverse order: 255 - 30 = 225, 255 - 20 = 235 and 255 - 10 = 245.
    EXPECT_EQ(View(buffer.get()).at<cv::Vec3b>(0, 1), cv::Vec3b(225, 235, 245));
}

// A gray JPEG: the left half black, the right half white.
std::vector<uint8_t> HalfBlackJpeg(int width, int height)
{
    // With a width of 32 the edge lies at column 16, on a border between the 8 x 8 blocks of a
    // JPEG. Each block is then one flat colour, and compression leaves the black and white nearly
    // exact.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = x < width / 2 ? 0 : 255;
    }
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(compressor, pixels.data(), width, 0, height, TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 95, 0);
    // The compressor allocates the output because it is handed a null pointer, so the bytes are
    // copied out before tjFree releases it.
    std::vector<uint8_t> bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(compressor);
    return bytes;
}

// Width, height and the gray value at (x, y) of a JPEG.
struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Decoded Decode(IHvxMemoryRtl* buffer)
{
    Decoded d;
    tjhandle decompressor = tjInitDecompress();
    int subsampling = 0, colourspace = 0;
    const auto* data = static_cast<const unsigned char*>(buffer->GetData());
    // The header has to be read first: it supplies the width and height from which the pixel array
    // is sized before decompression writes into it.
    tjDecompressHeader3(decompressor, data, static_cast<unsigned long>(buffer->GetSize()), &d.width, &d.height, &subsampling, &colourspace);
    d.pixels.resize(static_cast<size_t>(d.width) * d.height);
    tjDecompress2(decompressor, data, static_cast<unsigned long>(buffer->GetSize()), d.pixels.data(), d.width, 0, d.height, TJPF_GRAY, 0);
    tjDestroy(decompressor);
    return d;
}

// Turns the compressed data itself and decodes the result to see where the black half went. Both
// sides, 32 and 16, are multiples of 8, so there are no partial blocks at the edges to hinder a
// lossless turn. The samples lie well inside each half, and the limits 30 and 225 leave room for
// compression error.
TEST(ImageProcessorTest, JpegProcessorTurnsLosslessly)
{
    const std::vector<uint8_t> jpeg = HalfBlackJpeg(32, 16);
    IntfPtr<IHvxMemoryRtl> buffer = MakeIntf<THvxMemoryRtl>();
    // A successful turn replaces the bytes in the buffer, so the original is loaded again before
    // each one; otherwise the turns would add up.
    auto load = [&] {
        buffer->Allocate(static_cast<int32_t>(jpeg.size()));
        std::memcpy(buffer->GetData(), jpeg.data(), jpeg.size());
    };
    TJpegProcessor processor;
    // The processor is attached once, before the buffer holds any data, and load allocates again
    // later. It must therefore ask the buffer for its data and size at each call instead of
    // remembering them.
    processor.Attach(buffer.get());
    int32_t reported = -1;
    processor.OnRotate = [&](TObject*, int32_t angle) { reported = angle; };

    // -90 is code 5, a clockwise quarter turn: the black left half comes to the top.
    load();
    ASSERT_TRUE(processor.JpegRotate(-90));
    EXPECT_EQ(reported, 270);
    Decoded d = Decode(buffer.get());
    EXPECT_EQ(d.width, 16);
    EXPECT_EQ(d.height, 32);
    EXPECT_LT(d.At(8, 4), 30);
    EXPECT_GT(d.At(8, 28), 225);

    // 90 is code 7: the black half goes to the bottom.
    load();
    ASSERT_TRUE(processor.JpegRotate(90));
    EXPECT_EQ(reported, 90);
    d = Decode(buffer.get());
    EXPECT_GT(d.At(8, 4), 225);
    EXPECT_LT(d.At(8, 28), 30);

    load();
    ASSERT_TRUE(processor.MirrorX());  // the black half moves right
    d = Decode(buffer.get());
    EXPECT_GT(d.At(4, 8), 225);
    EXPECT_LT(d.At(28, 8), 30);

    // An angle that is no quarter turn raises an exception, whereas data that cannot be
    // transformed makes the call return false.
    EXPECT_EQ(MessageOf([&] { processor.JpegRotate(45); }), "JpegRotate: unsupported angle: 45");

    // Not a JPEG: the transform fails and the bytes stay.
    buffer->Allocate(100);
    std::memset(buffer->GetData(), 0x5A, 100);
    // Reset so that the check below can tell that a failed turn does not reach the callback.
    reported = -1;
    EXPECT_FALSE(processor.JpegRotate(180));
    EXPECT_EQ(reported, -1);
    EXPECT_EQ(buffer->GetSize(), 100);
    EXPECT_EQ(static_cast<uint8_t*>(buffer->GetData())[99], 0x5A);
}

TEST(ImageProcessorTest, HdPhotoProcessorOnlyReportsTurns)
{
    THdpProcessor processor;
    int32_t reported = -1;
    processor.OnRotate = [&](TObject*, int32_t angle) { reported = angle; };
    // Nothing is attached, so Rotate must get by without an image: it normalizes -90 to 270 and
    // passes that to the callback.
    processor.Rotate(-90);
    EXPECT_EQ(reported, 270);
}

// A work raster has the format, size and aligned step of any buffer; its pixels are left as the
// allocator gives them, but the bytes past each row's pixels are zero, as in a new buffer.
TEST(ImageProcessorTest, WorkRastersClearTheirRowPadding)
{
    for (const int32_t format : {IppFormat8uC1, IppFormat8uC3, IppFormat16uC1, IppFormat32fC1}) {
        SCOPED_TRACE(format);
        const Buffer raster = NewWorkRaster(format, 37, 5);
        ASSERT_EQ((TPoint{37, 5}), raster->GetDimensions());
        EXPECT_EQ(format, raster->GetPixelFormat());
        const int32_t rowBytes = 37 * IppBytes(format);
        // Guarantees that there is padding to inspect. If a row filled its step exactly, the inner
        // loop would have no bytes to visit and the test would pass without checking anything.
        ASSERT_GT(raster->GetStep(), rowBytes);
        EXPECT_EQ(0, raster->GetStep() % HvxIppStepAlignment);
        for (int32_t y = 0; y < 5; ++y) {
            const auto* row = static_cast<const uint8_t*>(raster->GetData()) + static_cast<ptrdiff_t>(y) * raster->GetStep();
            for (int32_t i = rowBytes; i < raster->GetStep(); ++i) ASSERT_EQ(0, row[i]) << "row " << y << ", byte " << i;
        }
    }
    // A width of zero still yields a raster object, but one without pixel memory.
    EXPECT_EQ(nullptr, NewWorkRaster(IppFormat8uC1, 0, 5)->GetData());
}

}  // namespace
}  // namespace orbenta::image_processor_test
