// The RSV3 sensor's image road on a 1300 x 1706 frame of 15-bit samples (the large sensor): our
// road (inversion, histogram stretch, equalisation, the 8-bit DIB, the Gaussian noise filter and the
// Laplacian-of-Gaussian sharpening of the "Intra" set) beside the same steps in OpenCV in the same
// process: bitwise_not, the 65536-level histogram (calcHist) with our stretch's window (the ends,
// the fullest level and the reference pixel's level left out, BlackClip and WhiteClip percent cut),
// the stretch and the equalisation as one table over the levels looked up once per sample (the
// equalisation's counts follow from the first histogram, as the stretch moves whole levels),
// GaussianBlur and the image less its Laplacian of a Gaussian (GaussianBlur, Laplacian). The
// OpenCV side's equalised image is checked against ours (filters off) before the time counts: at
// most one level apart (our stretch table is drawn as a line, OpenCV's is linear). Both sides start
// from the same samples and end in a new 8-bit image, on the same thread count (BenchThreads.h),
// also in turns (InTurns.h). The target: ours at most 300 ms and at most 1.2 times OpenCV.
//
// 2026-12-30, shared machine (load average 7), Release: ours 41.4 ms on one thread and 28.9 ms on
// eight, OpenCV 11.4 ms and 6.8 ms: 3.6 and 4.3 times. A profile of ours on one thread: a quarter
// of the time in the histogram's intensity window over its 65536 levels
// (TImageHistogram::ComputeIntensityWindow), an eighth in filling the 16-bit histogram, a sixth in
// the Laplacian-of-Gaussian passes, a tenth in the stretch's 65536-entry table.
// Later that day, after the histogram work (the even histogram counted over the levels the image
// uses, the display histogram and the window tables drawn once per level, the stretch and the
// equalisation in place, the raw rows loaded in one pass), Release, `taskset -c 11`, three runs in
// turns with a build of the code before it on the busy machine: before, ours 38.8-40.3 ms on one
// thread against OpenCV's 11.8-13.3 ms (2.9-3.4 times); after, ours 18.9-19.2 ms against
// 10.9-11.4 ms (1.7 times). The 300 ms limit is met, the 1.2 times one not. Where ours goes now:
// the Laplacian-of-Gaussian passes 30 %, the two 16-bit histograms (stretch and equalisation)
// 12 %, row copies 9 %, the two 65536-entry table look-ups 9 %, the Gaussian noise filter and the
// window tables 4 % each.
// Until then OpenCV's side did less than ours: normalize took the plain minimum and maximum and
// counted no histogram, and it equalised 8-bit samples. With the same work (above), and the
// equalisation's blend made once per level instead of over an image-sized copy, Release,
// `taskset -c 11`, load average 15 to 17, three runs: ours 20.5-30.6 ms, OpenCV 18.6-29.1 ms; in
// turns ours over OpenCV 1.07-1.12 (six runs 1.06-1.12); on eight threads (`taskset -c 4-11`)
// ours 20.3 ms, OpenCV 23.2 ms, in turns 1.05. Both limits are met. OpenCV's calcHist counts
// 16-bit samples slowly (about 10 ms of its 18 ms, measured alone), where ours counts them in a
// few milliseconds: without the histogram OpenCV's road is faster than ours. Where ours goes now:
// the Laplacian-of-Gaussian passes a third, the two 65536-level counts 11 %, the two 65536-entry
// look-ups 9 %, copies 7 %, zeroing new buffers 4 %, building the tables 6 %.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "acquisition/prefilters/PreFiltersCfg.h"
#include "bench/BenchThreads.h"
#include "bench/InTurns.h"
#include "imaging/codecs/HvxImgLib.h"
#include "imaging/dib/DibHelpers.h"
#include "plugins/xray_modules/MxSensRsv/Rsv3Image.h"

namespace orbenta {
namespace {

constexpr int kWidth = 1300, kHeight = 1706;

// A sensor frame: a dark background (much exposure) with brighter teeth, and noise.
const std::vector<uint16_t>& Frame()
{
    static const std::vector<uint16_t> frame = [] {
        cv::Mat values(kHeight, kWidth, CV_32F, cv::Scalar(6000));
        for (int tooth = 0; tooth < 3; ++tooth)
            cv::ellipse(values, cv::Point(300 + tooth * 350, 850), cv::Size(140, 600), 0, 0, 360, cv::Scalar(22000), -1);
        cv::GaussianBlur(values, values, cv::Size(0, 0), 8);
        cv::Mat noise(kHeight, kWidth, CV_32F);
        cv::RNG(7).fill(noise, cv::RNG::NORMAL, 0, 300);
        values += noise;
        cv::Mat samples;
        values.convertTo(samples, CV_16U);
        return std::vector<uint16_t>(samples.begin<uint16_t>(), samples.end<uint16_t>());
    }();
    return frame;
}

TPreFiltersCfg Intra()
{
    TPreFiltersCfg intra("Intra");
    intra.BlackClip = intra.WhiteClip = 0.1;
    intra.EqualizeEnabled = true;
    intra.EqualizeStrength = 100;
    intra.NoiseFilterEnabled = true;
    intra.NoiseRadius = 1.1;
    intra.SuperFilterEnabled = true;
    intra.SuperFilterSd = 2.0;
    intra.SuperFilterAm = 2.0;
    return intra;
}

void BM_Rsv3Road_Ours(benchmark::State& state)
{
    KeepFreedMemory();
    const TThreadsForRun threads(state);
    const TPreFiltersCfg intra = Intra();
    for (auto _ : state) {
        HGLOBAL dib = MxSensRsv::Rsv3ImageToDib(Frame().data(), kWidth, kHeight, 19.0, &intra, false);
        benchmark::DoNotOptimize(dib);
        GlobalFree(dib);
    }
}

// The stretch and equalisation as one table over the complemented samples c (bitwise_not of the
// 15-bit samples), from their 65536-level histogram. Our road works on the samples shifted up by
// one bit and then complemented, level L = 2 c - 65535: its histogram (ends, fullest level and the
// reference pixel's level left out) gives the window between the levels past BlackClip % from below
// and WhiteClip % from above, each level L is stretched linearly over it (S), and the equalisation
// maps S(L) to the share of all pixels at or below it (E); the DIB keeps the upper byte of E(S(L)).
std::vector<uint8_t> StretchAndEqualiseTable(const cv::Mat& Counts, int Reference, const TPreFiltersCfg& Intra)
{
    const auto level = [](int c) { return 2 * c - 65535; };
    std::vector<double> h(65536, 0), all(65536, 0);
    for (int c = 32768; c < 65536; ++c) h[static_cast<size_t>(level(c))] = all[static_cast<size_t>(level(c))] = Counts.at<float>(c);
    h.front() = h.back() = 0;
    h[static_cast<size_t>(std::max_element(h.begin(), h.end()) - h.begin())] = 0;
    double total = 0;
    for (double count : h) total += count;
    h[static_cast<size_t>(level(Reference))] = 0;
    const double blackLimit = std::nearbyint(Intra.BlackClip * total / 100), whiteLimit = std::nearbyint(Intra.WhiteClip * total / 100);
    int low = 0, high = 65536;
    double accumulated = 0;
    for (int k = 0; k < 65536; ++k)
        if ((accumulated += h[static_cast<size_t>(k)]) > blackLimit) {
            low = k;
            break;
        }
    accumulated = 0;
    for (int k = 65535; k >= 0; --k)
        if ((accumulated += h[static_cast<size_t>(k)]) > whiteLimit) {
            high = k + 1;
            break;
        }
    const auto stretched = [&](int L) {
        if (L < low) return 0;
        if (L >= high - 1) return 65535;
        return static_cast<int>(std::lround(double(L - low) * 65535 / (high - 1 - low)));
    };
    std::vector<double> equalised(65536, 0);
    for (int L = 0; L < 65536; ++L) equalised[static_cast<size_t>(stretched(L))] += all[static_cast<size_t>(L)];
    double pixels = 0;
    for (double& count : equalised) count = pixels += count;
    std::vector<uint8_t> table(65536, 0);
    for (int c = 32768; c < 65536; ++c)
        table[static_cast<size_t>(c)] =
            static_cast<uint8_t>(std::lround(equalised[static_cast<size_t>(stretched(level(c)))] * 65535 / pixels) >> 8);
    return table;
}

// The same road in OpenCV: bitwise_not, the 65536-level histogram (calcHist), the stretch and
// equalisation as one table looked up once per sample (OpenCV has no 16-bit table look-up: a plain
// loop on its row pool), GaussianBlur, and the image less its Laplacian of a Gaussian (GaussianBlur,
// Laplacian).
class TOpenCvRsv3Road {
public:
    explicit TOpenCvRsv3Road(const TPreFiltersCfg& Intra) : intra_(Intra), frame_(kHeight, kWidth, CV_16UC1, const_cast<uint16_t*>(Frame().data())) {}

    void Run()
    {
        cv::bitwise_not(frame_, inverted_);
        const int channels[] = {0}, levels[] = {65536};
        const float range[] = {0, 65536};
        const float* ranges[] = {range};
        cv::calcHist(&inverted_, 1, channels, cv::noArray(), counts_, 1, levels, ranges);
        // The sensor's reference pixel: the first of the last row.
        const std::vector<uint8_t> table = StretchAndEqualiseTable(counts_, inverted_.at<uint16_t>(kHeight - 1, 0), intra_);
        equalized_.create(kHeight, kWidth, CV_8UC1);
        cv::parallel_for_(cv::Range(0, kHeight), [&](const cv::Range& rows) {
            for (int y = rows.start; y < rows.end; ++y) {
                const uint16_t* in = inverted_.ptr<uint16_t>(y);
                uint8_t* out = equalized_.ptr<uint8_t>(y);
                for (int x = 0; x < kWidth; ++x) out[x] = table[in[x]];
            }
        });
        cv::GaussianBlur(equalized_, blurred_, cv::Size(0, 0), intra_.NoiseRadius);
        cv::GaussianBlur(blurred_, smooth_, cv::Size(0, 0), intra_.SuperFilterSd);
        cv::Laplacian(smooth_, laplacian_, CV_16S);
        cv::subtract(blurred_, laplacian_ * intra_.SuperFilterAm, sharpened_, cv::noArray(), CV_8U);
        benchmark::DoNotOptimize(sharpened_.data);
    }

    // The largest difference between this road's last equalised image and ours before the filters
    // (whose kernels differ in their rounding and in the Laplacian's form).
    double LargestDifferenceFromOurs() const
    {
        TPreFiltersCfg unfiltered = intra_;
        unfiltered.NoiseFilterEnabled = unfiltered.SuperFilterEnabled = false;
        HGLOBAL dib = MxSensRsv::Rsv3ImageToDib(Frame().data(), kWidth, kHeight, 19.0, &unfiltered, false);
        void* locked = GlobalLock(dib);
        // The DIB's rows go bottom-up.
        const cv::Mat ours(kHeight, kWidth, CV_8UC1, DibGetBits(locked), static_cast<size_t>(DibRowBytes(locked)));
        cv::Mat upright;
        cv::flip(ours, upright, 0);
        GlobalUnlock(dib);
        GlobalFree(dib);
        return cv::norm(upright, equalized_, cv::NORM_INF);
    }

private:
    const TPreFiltersCfg& intra_;
    const cv::Mat frame_;
    cv::Mat inverted_, counts_, equalized_, blurred_, smooth_, laplacian_, sharpened_;
};

void BM_Rsv3Road_OpenCv(benchmark::State& state)
{
    KeepFreedMemory();
    const TThreadsForRun threads(state);
    const TPreFiltersCfg intra = Intra();
    TOpenCvRsv3Road road(intra);
    // Both roads must give the same equalised image before the time counts (the stretch table
    // drawn as a line and the linear stretch may round one level apart).
    road.Run();
    if (const double difference = road.LargestDifferenceFromOurs(); difference > 1) {
        state.SkipWithError(("the equalised images differ by " + std::to_string(difference) + " levels").c_str());
        return;
    }
    for (auto _ : state) road.Run();
}

// The pair in turns on a machine that others share (InTurns.h): the counter OursOverOpenCv.
void BM_Rsv3Road_InTurns(benchmark::State& state)
{
    KeepFreedMemory();
    const TThreadsForRun threads(state);
    const TPreFiltersCfg intra = Intra();
    TOpenCvRsv3Road road(intra);
    road.Run();
    if (const double difference = road.LargestDifferenceFromOurs(); difference > 1) {
        state.SkipWithError(("the equalised images differ by " + std::to_string(difference) + " levels").c_str());
        return;
    }
    RunInTurns(
        state, "OursOverOpenCv",
        [&] {
            HGLOBAL dib = MxSensRsv::Rsv3ImageToDib(Frame().data(), kWidth, kHeight, 19.0, &intra, false);
            benchmark::DoNotOptimize(dib);
            GlobalFree(dib);
        },
        [&] { road.Run(); });
}

}  // namespace
}  // namespace orbenta

BENCHMARK(orbenta::BM_Rsv3Road_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(orbenta::PairRuns);
BENCHMARK(orbenta::BM_Rsv3Road_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(orbenta::PairRuns);
BENCHMARK(orbenta::BM_Rsv3Road_InTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(orbenta::PairRuns);

int main(int argc, char** argv)
{
    orbenta::LoadImgLib();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
