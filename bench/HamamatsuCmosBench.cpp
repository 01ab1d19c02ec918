// The CMOS sensor's road from a large sensor's raw frame to the 8-bit DIB the module delivers:
// the dark frame subtracted from the image (clamped at 0), the rows flipped and the pixels
// complemented (SubtractCmosDark), then the histogram stretch into 8 bits (RawCmosImageToDib
// without pre-filters); beside OpenCV doing the same steps with subtract, flip, bitwise_not and
// normalize. Both sides start from the same 1300 x 1706 frames (the pixels from byte 14 on) and end
// in a new 8-bit image, on one thread. The target is at most 300 ms a frame and at most 1.2 times
// OpenCV's time.
//
// 2026-12-30, shared machine, Release, `taskset -c 11`, three runs in turns with a build of the
// code before the histogram and road work: before, ours 6.5-7.5 ms against OpenCV's 1.8-2.3 ms
// (3.3-3.7 times; the lead measured 3.3-5.1 times); after, ours 5.0-7.4 ms against 1.7-2.8 ms
// (2.7-3.0 times). The 300 ms limit is met, the 1.2 times one not. OpenCV's four steps
// are four vector passes; ours makes eight over the frame: the subtraction with its flip and
// complement 13 %, loading the rows into the image (copy and shift) 14 %, zeroing the new image
// buffer 9 %, the 256-bin histogram 20 % (its extremes 4 % more), the stretch's 65536-entry table
// (built 5 %, looked up 16 %) and the reduction to 8 bits 12 %.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <cstring>
#include <vector>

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

void BM_CmosRoadOpenCv(benchmark::State& State)
{
    cv::setNumThreads(1);
    // The frames' pixels as OpenCV sees them (an unaligned start is copied once, outside the runs).
    cv::Mat image(kHeight, kWidth, CV_16UC1), dark(kHeight, kWidth, CV_16UC1);
    std::memcpy(image.data, Image().data() + CmosPixelOffset, static_cast<size_t>(kWidth) * kHeight * 2);
    std::memcpy(dark.data, Dark().data() + CmosPixelOffset, static_cast<size_t>(kWidth) * kHeight * 2);
    cv::Mat difference, flipped, complemented, result;
    for (auto _ : State) {
        cv::subtract(image, dark, difference);
        cv::flip(difference, flipped, 0);
        cv::bitwise_not(flipped, complemented);
        cv::normalize(complemented, result, 0, 255, cv::NORM_MINMAX, CV_8U);
        benchmark::DoNotOptimize(result.data);
    }
}
BENCHMARK(BM_CmosRoadOpenCv)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
