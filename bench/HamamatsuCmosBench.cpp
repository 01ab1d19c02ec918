// The CMOS sensor's road from a large sensor's raw frame to the 8-bit DIB the module delivers:
// the dark frame subtracted from the image (clamped at 0), the rows flipped and the pixels
// complemented (SubtractCmosDark), then the histogram stretch into 8 bits (RawCmosImageToDib
// without pre-filters: a 256-bin histogram, its two end bins and its fullest bin left out, the
// window past 0.01 % from below and 0.1 % from above); beside OpenCV doing the same steps with
// subtract, flip, bitwise_not, the same 256-bin histogram (calcHist over each sample's bin) and
// window, and one reduction over the window into 8 bits (convertTo). Both sides start from the
// same 1300 x 1706 frames (the pixels from byte 14 on) and end in a new 8-bit image, on one
// thread, keeping freed memory (BenchThreads.h), also in turns (InTurns.h); OpenCV's image is
// checked against ours before the time counts (at most one level apart: our window table is drawn
// as a line, OpenCV's reduction is linear). The target is at most 300 ms a frame and at most 1.2
// times OpenCV's time.
//
// 2026-12-30, shared machine, Release, `taskset -c 11`, three runs in turns with a build of the
// code before the histogram and road work: before, ours 6.5-7.5 ms against OpenCV's 1.8-2.3 ms
// (3.3-3.7 times; the lead measured 3.3-5.1 times); after, ours 5.0-7.4 ms against 1.7-2.8 ms
// (2.7-3.0 times). The 300 ms limit is met, the 1.2 times one not. OpenCV's four steps
// are four vector passes; ours makes eight over the frame: the subtraction with its flip and
// complement 13 %, loading the rows into the image (copy and shift) 14 %, zeroing the new image
// buffer 9 %, the 256-bin histogram 20 % (its extremes 4 % more), the stretch's 65536-entry table
// (built 5 %, looked up 16 %) and the reduction to 8 bits 12 %.
// Until then OpenCV's side did less than ours: normalize took the plain minimum and maximum,
// without the histogram and its percentile window. With the same work, Release, `taskset -c 11`,
// load average 15 to 17, seven runs: ours 5.4-8.2 ms, OpenCV 5.8-6.7 ms (0.90-1.27 times); in
// turns ours over OpenCV 0.92-1.30 (median 1.22). The 300 ms limit is met; the 1.2 times one is
// not met reliably on the busy machine. Where ours goes: the 256-bin
// count 17 %, the subtraction with its flip and complement 16 %, the stretch table's look-up 14 %,
// zeroing the new image buffer 11 %, the reduction to 8 bits 10 %, loading the rows (copy and
// shift) 14 %, the extremes 5 %, building the table 4 %.
// 2026-12-31, shared 15-processor machine (load average 6-15 from other builds), Release,
// `taskset -c 10`, commit 457b62e3 plus the stretch into 8 bits: the image's own buffer is no
// longer cleared before the rows are loaded into it, the rows are shifted on the way (one pass
// instead of a copy and a shift), and the stretch goes straight into the DIB's 8-bit rows through
// one table from each 16-bit level to its 8-bit sample (StretchTo8u, the same samples as the
// stretch followed by the reduction) instead of a 16-bit table pass, a maximum over the stretched
// image and the reduction pass. Before, on the same machine the same hour, seven runs in turns:
// 1.05-1.30 (median 1.22). After: ours 4.2-6.9 ms, OpenCV 5.0-6.2 ms, in turns 0.78-1.19 over
// seven runs, median 0.85: both limits are met. Where ours goes now: the 256-bin count 22 %, the
// 8-bit look-up 19 %, the subtraction with its flip and complement 17 %, the row load with its
// shift 17 %, the stretch table 7 %, the image's maximum 6 %.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchThreads.h"
#include "bench/InTurns.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/win/GlobalMemory.h"
#include "plugins/xray_modules/MxSensHamamatsu/CmosUsbSdk.h"
#include "plugins/xray_modules/MxSensHamamatsu/HamamatsuModule.h"

namespace {

using namespace orbenta::MxSensHamamatsu;

constexpr int kWidth = 1300, kHeight = 1706;

// A frame whose 12-bit pixels (from byte 14) follow a smooth field plus Offset.
std::vector<uint8_t> Frame(int Offset)
{
    std::vector<uint8_t> frame(static_cast<size_t>(CmosBufferSize), 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const auto v = static_cast<uint16_t>((x * 3 + y * 2 + Offset + (x * y) % 97) & 0x0FFF);
            std::memcpy(frame.data() + CmosPixelOffset + (static_cast<size_t>(y) * kWidth + x) * 2, &v, 2);
        }
    return frame;
}

const std::vector<uint8_t>& Image()
{
    static const std::vector<uint8_t> image = Frame(600);
    return image;
}
const std::vector<uint8_t>& Dark()
{
    static const std::vector<uint8_t> dark = Frame(0);
    return dark;
}

void BM_CmosRoadOurs(benchmark::State& State)
{
    orbenta::KeepFreedMemory();
    std::vector<uint16_t> result(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : State) {
        SubtractCmosDark(Image().data(), Image().size(), Dark().data(), Dark().size(), 2, kWidth, kHeight, result.data(),
                         result.size());
        orbenta::HGLOBAL dib = RawCmosImageToDib(result.data(), kWidth, kHeight, CmosPixelSize, nullptr);
        benchmark::DoNotOptimize(dib);
        orbenta::GlobalFree(dib);
    }
}
BENCHMARK(BM_CmosRoadOurs)->Unit(benchmark::kMillisecond);

// The percentile window of the stretch read from a 256-bin histogram as the module reads it: the
// bins of the two ends and the fullest one left out, then the lowest bin past 0.01 % of the rest
// from below and the highest past 0.1 % from above (the window's edges in bins).
struct TBinWindow {
    int Bottom = 0, Top = 256;
};
TBinWindow StretchWindow(cv::Mat Counts)
{
    std::vector<double> bins(Counts.begin<float>(), Counts.end<float>());
    bins.front() = bins.back() = 0;
    bins[static_cast<size_t>(std::max_element(bins.begin(), bins.end()) - bins.begin())] = 0;
    double all = 0;
    for (double count : bins) all += count;
    const double blackLimit = std::nearbyint(0.01 * all / 100), whiteLimit = std::nearbyint(0.1 * all / 100);
    TBinWindow window;
    double accumulated = 0;
    for (int k = 0; k < 256; ++k)
        if ((accumulated += bins[static_cast<size_t>(k)]) > blackLimit) {
            window.Bottom = k;
            break;
        }
    accumulated = 0;
    for (int k = 255; k >= 0; --k)
        if ((accumulated += bins[static_cast<size_t>(k)]) > whiteLimit) {
            window.Top = k + 1;
            break;
        }
    return window;
}

// The OpenCV road: subtract, flip, bitwise_not, the 256-bin histogram of the complemented 12-bit
// samples (calcHist over each sample's bin) with the module's window, and one linear reduction over that window into 8
// bits (convertTo), rounded down as the module's table and 16-to-8 shift round.
class TOpenCvCmosRoad {
public:
    TOpenCvCmosRoad() : image_(kHeight, kWidth, CV_16UC1), dark_(kHeight, kWidth, CV_16UC1)
    {
        // The frames' pixels as OpenCV sees them (an unaligned start is copied once, outside the runs).
        std::memcpy(image_.data, Image().data() + CmosPixelOffset, static_cast<size_t>(kWidth) * kHeight * 2);
        std::memcpy(dark_.data, Dark().data() + CmosPixelOffset, static_cast<size_t>(kWidth) * kHeight * 2);
    }

    void Run()
    {
        cv::subtract(image_, dark_, difference_);
        cv::flip(difference_, flipped_, 0);
        cv::bitwise_not(flipped_, complemented_);
        // The complement of a 12-bit sample lies in 0xF000..0xFFFF; the module's 256 bins are 16
        // levels each. OpenCV counts 8-bit samples far faster than 16-bit ones (a table against
        // a bin computation per sample), so each sample's bin is made first, rounded down exactly
        // (its sixteenths never reach the rounding's half).
        complemented_.convertTo(bins_, CV_8U, 1.0 / 16, -0xF00 - 0.5 + 1.0 / 32);
        const int channels[] = {0}, bins[] = {256};
        const float range[] = {0, 256};
        const float* ranges[] = {range};
        cv::calcHist(&bins_, 1, channels, cv::noArray(), counts_, 1, bins, ranges);
        const TBinWindow window = StretchWindow(counts_);
        // The module's samples are the 12 bits shifted up by 4; its window runs from 256 Bottom to
        // 256 Top - 1 on them and onto 0..65535, whose upper byte is kept.
        const double low = 256.0 * window.Bottom, span = 256.0 * window.Top - 1 - low;
        const double scale = 16 * 65535 / span / 256;
        complemented_.convertTo(result_, CV_8U, scale, -(0xF000 * 16 + low) * 65535 / span / 256 - 0.5 + 1e-6);
        benchmark::DoNotOptimize(result_.data);
    }

    // The largest difference between this road's last result and ours on the same frames.
    double LargestDifferenceFromOurs() const
    {
        std::vector<uint16_t> samples(static_cast<size_t>(kWidth) * kHeight);
        SubtractCmosDark(Image().data(), Image().size(), Dark().data(), Dark().size(), 2, kWidth, kHeight, samples.data(),
                         samples.size());
        orbenta::HGLOBAL dib = RawCmosImageToDib(samples.data(), kWidth, kHeight, CmosPixelSize, nullptr);
        void* locked = orbenta::GlobalLock(dib);
        // The DIB's rows go bottom-up.
        cv::Mat ours(kHeight, kWidth, CV_8UC1, orbenta::DibGetBits(locked), static_cast<size_t>(orbenta::DibRowBytes(locked)));
        cv::Mat upright;
        cv::flip(ours, upright, 0);
        const double difference = cv::norm(upright, result_, cv::NORM_INF);
        orbenta::GlobalUnlock(dib);
        orbenta::GlobalFree(dib);
        return difference;
    }

private:
    cv::Mat image_, dark_, difference_, flipped_, complemented_, bins_, counts_, result_;
};

void BM_CmosRoadOpenCv(benchmark::State& State)
{
    orbenta::KeepFreedMemory();
    cv::setNumThreads(1);
    TOpenCvCmosRoad road;
    // Both roads must give the same image before the time counts (the module's window table and
    // OpenCV's linear reduction may round one level apart).
    road.Run();
    if (const double difference = road.LargestDifferenceFromOurs(); difference > 1) {
        State.SkipWithError(("the images differ by " + std::to_string(difference) + " levels").c_str());
        return;
    }
    for (auto _ : State) road.Run();
}
BENCHMARK(BM_CmosRoadOpenCv)->Unit(benchmark::kMillisecond);

// The pair in turns on a machine that others share (InTurns.h): the counter OursOverOpenCv.
void BM_CmosRoadInTurns(benchmark::State& State)
{
    orbenta::KeepFreedMemory();
    cv::setNumThreads(1);
    TOpenCvCmosRoad road;
    road.Run();
    if (const double difference = road.LargestDifferenceFromOurs(); difference > 1) {
        State.SkipWithError(("the images differ by " + std::to_string(difference) + " levels").c_str());
        return;
    }
    std::vector<uint16_t> result(static_cast<size_t>(kWidth) * kHeight);
    orbenta::RunInTurns(
        State, "OursOverOpenCv",
        [&] {
            SubtractCmosDark(Image().data(), Image().size(), Dark().data(), Dark().size(), 2, kWidth, kHeight, result.data(),
                             result.size());
            orbenta::HGLOBAL dib = RawCmosImageToDib(result.data(), kWidth, kHeight, CmosPixelSize, nullptr);
            benchmark::DoNotOptimize(dib);
            orbenta::GlobalFree(dib);
        },
        [&] { road.Run(); });
}
BENCHMARK(BM_CmosRoadInTurns)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
