// The scanner's image road for one 2400 x 3200 plate (complement, top-bottom mirror, reduction to
// 8 bits through an automatic window, Gaussian noise filter of radius 1.2) beside the same steps
// done with OpenCV (bitwise_not, flip, normalize, GaussianBlur with the same 9 taps); and what the
// status poll costs while the scanner is idle.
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
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QObject>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

#include "acquisition/vistascan/VistaScanRecords.h"
#include "acquisition/vistascan/VistaScanThread.h"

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
    for (auto _ : state) {
        std::vector<uint16_t> pixels = Plate();
        InvertAndMirrorScan(pixels, kWidth, kHeight);
        HGLOBAL dib = ScanToGrayDib(pixels, kWidth, kHeight, 40000, 40000);
        FilterScanNoise(dib, kRadius);
        benchmark::DoNotOptimize(dib);
        GlobalFree(dib);
    }
}

void BM_ReadImages_OpenCv(benchmark::State& state)
{
    const int taps = static_cast<int>(std::lround(3 * kRadius)) * 2 + 1;
    for (auto _ : state) {
        std::vector<uint16_t> pixels = Plate();
        cv::Mat scan(kHeight, kWidth, CV_16UC1, pixels.data());
        cv::bitwise_not(scan, scan);
        cv::flip(scan, scan, 0);
        cv::Mat gray;
        cv::normalize(scan, gray, 0, 255, cv::NORM_MINMAX, CV_8UC1);
        cv::Mat blurred;
        cv::GaussianBlur(gray, blurred, cv::Size(taps, taps), kRadius, kRadius, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(blurred.data);
    }
}

BENCHMARK(BM_ReadImages_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadImages_OpenCv)->Unit(benchmark::kMillisecond);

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
