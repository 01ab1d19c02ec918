// The scanner's image road for one 2400 x 3200 plate (complement, top-bottom mirror, reduction to
// 8 bits through an automatic window, Gaussian noise filter of radius 1.2) beside the same steps
// done with OpenCV (bitwise_not, flip, the 65536-level histogram with calcHist and our window rule,
// one linear reduction over the window with convertTo, GaussianBlur with the same 9 taps), both
// keeping freed memory (BenchThreads.h), also in turns (InTurns.h); OpenCV's images are checked
// against ours before the time counts (the reduction at most one level apart, as our integer
// division and OpenCV's rounding may differ, the filtered image at most two); and what the status
// poll costs while the scanner is idle.
//
// 2026-12-30, shared machine, Release, `taskset -c 11`, three runs of the image road in turns
// with a build of the code before the work on the 16-bit reduction: before, ours 29.1-45.7 ms
// against OpenCV's 12.7-14.9 ms (2.1-3.1 times); after (words counted by the image library's
// histogram with the extremes found on the vectors, one byte table per word, the complement and
// mirror in one pass), ours 25.9-30.3 ms against 13.5-15.3 ms (1.7-2.2 times). The 300 ms limit
// is met, the 1.2 times one not. Where ours goes: the Gaussian filter about a third (as on
// OpenCV's side), counting the 7.7 million samples into 65536 levels a fifth (the plate uses
// nearly all of them, so the counts fill the processor's second-level cache), the byte look-up
// per sample an eighth, copies a tenth; OpenCV's normalize needs no histogram.
// That normalize took the plain minimum and maximum: OpenCV's side did not find the window our
// road finds. With the same work, Release, `taskset -c 11`, load average 15 to 17, four runs:
// ours 30.7-37.4 ms, OpenCV 50.1-59.3 ms; in turns ours over OpenCV 0.66-0.78. Both limits are met.
// OpenCV's calcHist counts 16-bit samples slowly (about 31 ms of its time, measured alone), where
// ours counts them through the image library in a fifth of ours: without the histogram OpenCV's
// road is faster than ours.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QObject>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/vistascan/VistaScanRecords.h"
#include "bench/BenchThreads.h"
#include "bench/InTurns.h"
#include "acquisition/vistascan/VistaScanThread.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {
namespace {

constexpr int kWidth = 2400, kHeight = 3200;
constexpr double kRadius = 1.2;

// A plate with structure and noise, as the scanner's 16-bit pixels, made once.
const std::vector<uint16_t>& Plate()
{
    static const std::vector<uint16_t> pixels = [] {
        cv::Mat plate(kHeight, kWidth, CV_16UC1);
        cv::RNG rng(7);
        rng.fill(plate, cv::RNG::NORMAL, 30000, 6000);
        cv::circle(plate, cv::Point(1200, 1600), 900, cv::Scalar(12000), -1);
        return std::vector<uint16_t>(plate.begin<uint16_t>(), plate.end<uint16_t>());
    }();
    return pixels;
}

void BM_ReadImages_Ours(benchmark::State& state)
{
    KeepFreedMemory();
    for (auto _ : state) {
        std::vector<uint16_t> pixels = Plate();
        InvertAndMirrorScan(pixels, kWidth, kHeight);
        HGLOBAL dib = ScanToGrayDib(pixels, kWidth, kHeight, 40000, 40000);
        FilterScanNoise(dib, kRadius);
        benchmark::DoNotOptimize(dib);
        GlobalFree(dib);
    }
}

// The automatic window as the scanner's road finds it in the 65536-level histogram: the ends and
// the fullest level left out (that one takes its neighbours' mean), then the lowest level from 10
// on above 5 % of the peak and the highest from 65526 down above 1 % of it (at least 4).
struct TLevelWindow {
    int Low = 10, Width = 65516;
};
TLevelWindow AutoWindow(const cv::Mat& Counts)
{
    std::vector<double> h(Counts.begin<float>(), Counts.end<float>());
    h.front() = h.back() = 0;
    const auto fullest = static_cast<size_t>(std::max_element(h.begin(), h.end()) - h.begin());
    if (fullest == 0) h[0] = h[1];
    else if (fullest == h.size() - 1) h[fullest] = h[fullest - 1];
    else h[fullest] = std::floor((h[fullest - 1] + h[fullest + 1]) / 2);
    const double peak = *std::max_element(h.begin(), h.end());
    const double lowThreshold = std::nearbyint(peak * 0.05), highThreshold = std::max(std::nearbyint(peak * 0.01), 4.0);
    int low = 10, high = 65526;
    for (int i = 10; i < 65536 - 64; ++i)
        if (h[static_cast<size_t>(i)] > lowThreshold) {
            low = i;
            break;
        }
    for (int i = 65526; i > 64; --i)
        if (h[static_cast<size_t>(i)] > highThreshold) {
            high = i;
            break;
        }
    const int width = high - low;
    return {low, width <= 1 ? 65536 : width};
}

// The same road in OpenCV: bitwise_not, flip, the 65536-level histogram (calcHist) with the same
// window, one linear reduction over it into 8 bits (convertTo, rounded down as our integer
// division), GaussianBlur with the same 9 taps.
class TOpenCvScanRoad {
public:
    void Run()
    {
        std::vector<uint16_t> pixels = Plate();
        cv::Mat scan(kHeight, kWidth, CV_16UC1, pixels.data());
        cv::bitwise_not(scan, scan);
        cv::flip(scan, scan, 0);
        const int channels[] = {0}, levels[] = {65536};
        const float range[] = {0, 65536};
        const float* ranges[] = {range};
        cv::calcHist(&scan, 1, channels, cv::noArray(), counts_, 1, levels, ranges);
        const TLevelWindow window = AutoWindow(counts_);
        const double scale = 255.0 / window.Width;
        scan.convertTo(gray_, CV_8UC1, scale, -window.Low * scale - 0.5 + 1e-6);
        const int taps = static_cast<int>(std::lround(3 * kRadius)) * 2 + 1;
        cv::GaussianBlur(gray_, blurred_, cv::Size(taps, taps), kRadius, kRadius, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(blurred_.data);
    }

    // The largest differences between this road's last images and ours, before and after the
    // Gaussian filter.
    std::pair<double, double> LargestDifferencesFromOurs() const
    {
        std::vector<uint16_t> pixels = Plate();
        InvertAndMirrorScan(pixels, kWidth, kHeight);
        HGLOBAL dib = ScanToGrayDib(pixels, kWidth, kHeight, 40000, 40000);
        const double reduced = DifferenceFrom(dib, gray_);
        FilterScanNoise(dib, kRadius);
        const double filtered = DifferenceFrom(dib, blurred_);
        GlobalFree(dib);
        return {reduced, filtered};
    }

private:
    static double DifferenceFrom(HGLOBAL Dib, const cv::Mat& Image)
    {
        void* locked = GlobalLock(Dib);
        const cv::Mat ours(kHeight, kWidth, CV_8UC1, DibGetBits(locked), static_cast<size_t>(DibRowBytes(locked)));
        const double difference = cv::norm(ours, Image, cv::NORM_INF);
        GlobalUnlock(Dib);
        return difference;
    }

    cv::Mat counts_, gray_, blurred_;
};

void BM_ReadImages_OpenCv(benchmark::State& state)
{
    KeepFreedMemory();
    TOpenCvScanRoad road;
    // Both roads must give the same image before the time counts: the reduction may round one
    // level apart, the Gaussian filters' fixed-point sums one more.
    road.Run();
    const auto [reduced, filtered] = road.LargestDifferencesFromOurs();
    if (reduced > 1 || filtered > 2) {
        state.SkipWithError(("the images differ by " + std::to_string(reduced) + " / " + std::to_string(filtered) + " levels").c_str());
        return;
    }
    for (auto _ : state) road.Run();
}

BENCHMARK(BM_ReadImages_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadImages_OpenCv)->Unit(benchmark::kMillisecond);

// The pair in turns on a machine that others share (InTurns.h): the counter OursOverOpenCv.
void BM_ReadImages_InTurns(benchmark::State& state)
{
    KeepFreedMemory();
    TOpenCvScanRoad road;
    road.Run();
    const auto [reduced, filtered] = road.LargestDifferencesFromOurs();
    if (reduced > 1 || filtered > 2) {
        state.SkipWithError(("the images differ by " + std::to_string(reduced) + " / " + std::to_string(filtered) + " levels").c_str());
        return;
    }
    RunInTurns(
        state, "OursOverOpenCv",
        [] {
            std::vector<uint16_t> pixels = Plate();
            InvertAndMirrorScan(pixels, kWidth, kHeight);
            HGLOBAL dib = ScanToGrayDib(pixels, kWidth, kHeight, 40000, 40000);
            FilterScanNoise(dib, kRadius);
            benchmark::DoNotOptimize(dib);
            GlobalFree(dib);
        },
        [&] { road.Run(); });
}
BENCHMARK(BM_ReadImages_InTurns)->Unit(benchmark::kMillisecond);

double ProcessCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One second of polling an idle scanner, its status handed to the main thread each time, with
// the given wait between polls (0: none): the processor time the whole program spent, as a share
// of one processor.
void BM_IdleStatusPoll(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_vistascan_images";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
    for (auto _ : state) {
        QObject owner;
        int handled = 0;
        TVistaScanThread thread(&owner, [] { return int32_t{0x04000000}; }, [&] { ++handled; }, [] {},
                                std::chrono::milliseconds(state.range(0)));
        const double before = ProcessCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        thread.Activate();
        QEventLoop idle;
        QTimer::singleShot(1000, &idle, &QEventLoop::quit);
        idle.exec();
        thread.Terminate();
        const double elapsed = double(clock.elapsed()) / 1000;
        state.counters["cpu_share"] = (ProcessCpuSeconds() - before) / elapsed;
        state.counters["polls_per_s"] = handled / elapsed;
    }
}
BENCHMARK(BM_IdleStatusPoll)->Arg(0)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
