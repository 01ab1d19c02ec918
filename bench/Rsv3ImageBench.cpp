// The RSV3 sensor's image road on a 1300 x 1706 frame of 15-bit samples (the large sensor): our
// road (inversion, histogram stretch, equalisation, the 8-bit DIB, the Gaussian noise filter and the
// Laplacian-of-Gaussian sharpening of the "Intra" set) beside the same steps in OpenCV in the same
// process: bitwise_not, normalize to 8 bits over the stretch's window, equalizeHist, GaussianBlur
// and the image less its Laplacian of a Gaussian (GaussianBlur, Laplacian). Both sides start from
// the same samples and end in a new 8-bit image, on the same thread count (BenchThreads.h). The
// target: ours at most 300 ms and at most 1.2 times OpenCV.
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
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

#include "acquisition/prefilters/PreFiltersCfg.h"
#include "bench/BenchThreads.h"
#include "imaging/codecs/HvxImgLib.h"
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

void BM_Rsv3Road_OpenCv(benchmark::State& state)
{
    KeepFreedMemory();
    const TThreadsForRun threads(state);
    const cv::Mat frame(kHeight, kWidth, CV_16UC1, const_cast<uint16_t*>(Frame().data()));
    for (auto _ : state) {
        cv::Mat inverted, stretched, equalized, blurred, smooth, laplacian, sharpened;
        cv::bitwise_not(frame, inverted);
        cv::normalize(inverted, stretched, 0, 255, cv::NORM_MINMAX, CV_8U);
        cv::equalizeHist(stretched, equalized);
        cv::GaussianBlur(equalized, blurred, cv::Size(0, 0), 1.1);
        cv::GaussianBlur(blurred, smooth, cv::Size(0, 0), 2.0);
        cv::Laplacian(smooth, laplacian, CV_16S);
        cv::subtract(blurred, laplacian * 2.0, sharpened, cv::noArray(), CV_8U);
        benchmark::DoNotOptimize(sharpened.data);
    }
}

}  // namespace
}  // namespace orbenta

BENCHMARK(orbenta::BM_Rsv3Road_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(orbenta::PairRuns);
BENCHMARK(orbenta::BM_Rsv3Road_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(orbenta::PairRuns);

int main(int argc, char** argv)
{
    orbenta::LoadImgLib();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
