// A sensor's raw image of 1500 x 2000 samples turned into the inverted 16-bit image the E2V
// drivers hand to the host, beside OpenCV doing the same arithmetic into a buffer of the same
// size: the IO USB sensor's samples inverted (65535 - v, OpenCV's subtract from a scalar), and the
// CCD sensor's 12 significant bits stretched to 16 and inverted (OpenCV: the 12 bits masked,
// scaled by 65535 / 4095 and subtracted from 65535). Counter "ratio": our time over OpenCV's, the
// median of turns taken alternately.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/InTurns.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2VCcdImage.h"
#include "plugins/driver_packages/common/e2vio/E2vIoImage.h"

namespace orbenta {
namespace {

constexpr int kWidth = 1500;
constexpr int kHeight = 2000;

// Sensor-like samples of Bits significant bits.
std::vector<uint16_t> RawImage(int Bits)
{
    std::vector<uint16_t> raw(static_cast<size_t>(kWidth) * kHeight);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> sample(0, (1 << Bits) - 1);
    for (uint16_t& v : raw) v = static_cast<uint16_t>(sample(rng));
    return raw;
}

void BM_InvertUsbRaw(benchmark::State& state)
{
    std::vector<uint16_t> raw = RawImage(15);
    std::vector<uint16_t> ours(raw.size());
    const cv::Mat in(kHeight, kWidth, CV_16UC1, raw.data());
    cv::Mat peer(kHeight, kWidth, CV_16UC1);
    RunInTurns(
        state, "ratio", [&] { E2vIo::InvertRaw16(raw.data(), ours.data(), raw.size()); },
        [&] { cv::subtract(cv::Scalar(65535), in, peer); });
    benchmark::DoNotOptimize(ours.data());
    benchmark::DoNotOptimize(peer.data);
}
BENCHMARK(BM_InvertUsbRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StretchInvertCcdRaw(benchmark::State& state)
{
    std::vector<uint16_t> raw = RawImage(12);
    std::vector<uint16_t> ours(raw.size());
    const cv::Mat in(kHeight, kWidth, CV_16UC1, raw.data());
    cv::Mat masked(kHeight, kWidth, CV_16UC1);
    cv::Mat stretched(kHeight, kWidth, CV_16UC1);
    cv::Mat peer(kHeight, kWidth, CV_16UC1);
    RunInTurns(
        state, "ratio", [&] { ObDrvAcqE2V::Expand12Inverted(raw.data(), ours.data(), raw.size()); },
        [&] {
            cv::bitwise_and(in, cv::Scalar(0x0FFF), masked);
            masked.convertTo(stretched, CV_16UC1, 65535.0 / 4095.0);
            cv::subtract(cv::Scalar(65535), stretched, peer);
        });
    benchmark::DoNotOptimize(ours.data());
    benchmark::DoNotOptimize(peer.data);
}
BENCHMARK(BM_StretchInvertCcdRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
