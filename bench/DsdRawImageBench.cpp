// A Digora scanner's 12-bit raw image of 1500 x 2000 samples (rows bottom first) turned into the
// upright 16-bit samples of the package's image data, beside OpenCV doing the same work into a
// buffer of the same size: the samples multiplied by 16 (convertTo) and the rows turned top to
// bottom (flip). Counter "ratio": our time over OpenCV's, the median of turns taken alternately.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/InTurns.h"
#include "plugins/driver_packages/ObDrvAcqDigora/DsdImageData.h"

namespace orbenta {
namespace {

constexpr int kWidth = 1500;
constexpr int kHeight = 2000;

void BM_ExpandDsdRaw12(benchmark::State& state)
{
    std::vector<uint16_t> raw(static_cast<size_t>(kWidth) * kHeight);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> sample(0, 4095);
    for (uint16_t& v : raw) v = static_cast<uint16_t>(sample(rng));
    std::vector<uint16_t> ours(raw.size());
    const cv::Mat in(kHeight, kWidth, CV_16UC1, raw.data());
    cv::Mat scaled(kHeight, kWidth, CV_16UC1);
    cv::Mat peer(kHeight, kWidth, CV_16UC1);
    RunInTurns(
        state, "ratio",
        [&] { ObDrvAcqDigora::ExpandDsdRaw12(reinterpret_cast<const uint8_t*>(raw.data()), kWidth, kHeight, ours.data()); },
        [&] {
            in.convertTo(scaled, CV_16UC1, 16.0);
            cv::flip(scaled, peer, 0);
        });
    benchmark::DoNotOptimize(ours.data());
    benchmark::DoNotOptimize(peer.data);
}
BENCHMARK(BM_ExpandDsdRaw12)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
