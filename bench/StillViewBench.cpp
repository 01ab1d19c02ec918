// The still view's display work, each run in turns beside OpenCV doing the same work (InTurns.h:
// the counter OursOverOpenCv is the median ratio of the two sides' times), on one thread and the
// row-band default (BenchThreads.h):
// - a 16-bit 2000 x 1500 picture shown in a 1000 x 750 view: the intensity table from 16-bit
//   levels into 24-bit colour (OpenCV: the same table gathered row by row on its pool), the cubic
//   zoom of a 500 x 375 part to the view's size and the area down-scale of the whole picture
//   (cv::resize INTER_CUBIC, INTER_AREA); a move of the view (resample, table, bitmap) should take
//   below 16 ms;
// - on a 1700 x 1200 16-bit picture: CLAHE of 4 x 4 tiles (cv::createCLAHE), the 3 x 3 median
//   (cv::medianBlur) and the homomorphic filter through the DFT (cv::log, cv::dft, the same
//   weights, the inverse cv::dft, cv::exp). Each should take at most 1.2 times OpenCV's time.
//
// 2026-12-31, shared 15-processor machine (load average 8-13 from other builds), ratios on one
// and eight threads: table 0.86 and 0.80 (3.66 on eight threads before its rows were banded), cubic zoom
// 1.01 and 1.03, area down-scale 1.03 and 1.04, a move 4.3 and 3.9 ms, CLAHE 0.88 and 0.94,
// median 2.76 and 0.78, homomorphic 2.35 and 2.38 (ours transforms a complex raster, OpenCV the
// real one: half its work). The median on one thread and the homomorphic filter miss the mark.
//
// 2026-12-31, the same machine (load average 6-11), Release, commit 2c842aac plus this work;
// one thread under `taskset -c 9`, eight without. The 3 x 3 median's vector network read each
// window through the stack: its nine vectors were filled in a loop, stored in halves and read back
// whole, a stalled store forward for each (62 % of ours). Loaded whole, the median is 1.09-1.20
// times OpenCV's on one thread (six runs, median 1.15; 2.93 before) and 0.64-0.66 on eight (three
// runs); the samples are the same (checked after the runs). Other pairs in three one-thread runs:
// table 0.85-0.91, cubic zoom 1.00, area down-scale 1.00-1.02, CLAHE 0.91-0.95 (0.96-0.97 on
// eight). The homomorphic filter stays at 2.1-2.9 times: 73 % of the pair's time is OpenCV's DFT,
// ours two complex transforms of the whole raster against its two real ones; the real transform
// is not among the image library's entries and would change the filtered samples at float
// rounding, so it is left as it is.
//
// 2026-12-31, the same 15-processor AMD EPYC machine (13 usable here, load average 6-24), Release,
// commit 9de178fa: the homomorphic filter now transforms the real raster into its packed
// conjugate-symmetric half and back (the library's real entries on cv::dft), its samples within
// one level of the complex transform's (imaging test) and of OpenCV's (checked after the runs).
// One thread under `taskset -c 9`: 0.98-1.06 times OpenCV in fourteen runs, median 1.02; eight
// threads under `taskset -c 2-9`: 0.97-1.09 in ten runs, median 0.99. The complex transform of
// commit d8e59b0f, run in the same hour the same way: 2.13-2.26 on one thread (four runs, median
// 2.19) and 2.17-2.27 on eight (three runs, median 2.23). Under perf the image library's ln and
// exp of ours (one libm call a sample) take 8 % of the pair's time on one thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/BenchThreads.h"
#include "bench/InTurns.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/codecs/HvxImgLib.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/core/ImgLut.h"
#include "imaging/pipeline/ImagePipeline.h"

namespace orbenta {
namespace {

cv::Mat View(IHvxMemoryIpp* buffer)
{
    const TPoint size = buffer->GetDimensions();
    const int type = buffer->GetPixelFormat() == IppFormat16uC1 ? CV_16UC1 : CV_8UC3;
    return cv::Mat(size.Y, size.X, type, buffer->GetData(), static_cast<size_t>(buffer->GetStep()));
}

// A radiograph-like 16-bit picture: noise over a gradient with a bright disc.
IntfPtr<IHvxMemoryIpp> Radiograph(int width, int height)
{
    cv::Mat values(height, width, CV_32F);
    cv::RNG(7).fill(values, cv::RNG::NORMAL, 0, 1500);
    for (int y = 0; y < height; ++y) values.row(y) += 12000 + 10 * y;
    cv::circle(values, cv::Point(width / 2, height / 2), height / 3, cv::Scalar(50000), -1);
    IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::CreateAllocatedWH(IppFormat16uC1, width, height);
    cv::Mat view = View(buffer.get());
    values.convertTo(view, CV_16U);
    return buffer;
}

template <class Ours, class Peer>
void Pair(benchmark::State& state, Ours&& ours, Peer&& peer)
{
    const TThreadsForRun threads(state);
    KeepFreedMemory();
    RunInTurns(state, "OursOverOpenCv", ours, peer);
}

// --- the view's stages -----------------------------------------------------------------------------

void BM_IntensityTable16To24(benchmark::State& state)
{
    const IntfPtr<IHvxMemoryIpp> image = Radiograph(1000, 750);
    TImgLut lut(IppFormat16uC1, TImgLut::ModeColor);
    lut.BuildWindowRel(0.1, 0.8, 0.5, 0.6);
    IntfPtr<IHvxMemoryIpp> ours = THvxMemoryIpp::CreateAllocatedWH(IppFormat8uC3, 1000, 750);
    cv::Mat theirs(750, 1000, CV_8UC3);
    const cv::Mat source = View(image.get());
    const uint8_t* table = lut.Table().data();
    Pair(
        state,
        [&] {
            lut.PerformLut8uC3(image->GetData(), image->GetStep(), IppiSize{1000, 750}, IppFormat16uC1, ours->GetStep(),
                               static_cast<Ipp8u*>(ours->GetData()));
            benchmark::DoNotOptimize(ours->GetData());
        },
        [&] {
            cv::parallel_for_(cv::Range(0, source.rows), [&](const cv::Range& rows) {
                for (int y = rows.start; y < rows.end; ++y) {
                    const uint16_t* s = source.ptr<uint16_t>(y);
                    uint8_t* d = theirs.ptr<uint8_t>(y);
                    for (int x = 0; x < source.cols; ++x) std::memcpy(d + 3 * x, table + 3 * size_t(s[x]), 3);
                }
            });
            benchmark::DoNotOptimize(theirs.data);
        });
    if (cv::norm(View(ours.get()), theirs, cv::NORM_INF) != 0) state.SkipWithError("the results differ");
}

void BM_CubicZoom(benchmark::State& state)
{
    const IntfPtr<IHvxMemoryIpp> image = Radiograph(2000, 1500);
    const std::unique_ptr<TImageProcessor> processor = TImageProcessor::CreateForBuffer(image.get());
    IntfPtr<IHvxMemoryIpp> ours = THvxMemoryIpp::CreateAllocatedWH(IppFormat16uC1, 1000, 750);
    cv::Mat theirs;
    const cv::Mat part = View(image.get())(cv::Rect(700, 500, 500, 375));
    Pair(
        state,
        [&] {
            processor->ResampleTo(700, 500, 500, 375, 4, ours->GetData(), ours->GetStep(), 1000, 750);
            benchmark::DoNotOptimize(ours->GetData());
        },
        [&] {
            cv::resize(part, theirs, cv::Size(1000, 750), 0, 0, cv::INTER_CUBIC);
            benchmark::DoNotOptimize(theirs.data);
        });
}

void BM_AreaDownScale(benchmark::State& state)
{
    const IntfPtr<IHvxMemoryIpp> image = Radiograph(2000, 1500);
    const std::unique_ptr<TImageProcessor> processor = TImageProcessor::CreateForBuffer(image.get());
    IntfPtr<IHvxMemoryIpp> ours = THvxMemoryIpp::CreateAllocatedWH(IppFormat16uC1, 1000, 750);
    cv::Mat theirs;
    const cv::Mat whole = View(image.get());
    Pair(
        state,
        [&] {
            processor->ResampleTo(0, 0, 2000, 1500, 8, ours->GetData(), ours->GetStep(), 1000, 750);
            benchmark::DoNotOptimize(ours->GetData());
        },
        [&] {
            cv::resize(whole, theirs, cv::Size(1000, 750), 0, 0, cv::INTER_AREA);
            benchmark::DoNotOptimize(theirs.data);
        });
}

// One scroll of a zoomed view: resampler, intensity table and bitmap (no peer: the figure is the
// time of a move).
void BM_PipelineMove(benchmark::State& state)
{
    const TThreadsForRun threads(state);
    std::unique_ptr<TImageData> data = TImageData::Create(false);
    data->GetCore().InitIpp();
    data->GetCore().SetBuffer(Radiograph(2000, 1500).get());
    TImagePipeline pipeline(nullptr);
    pipeline.SetViewRect({0, 0, 1000, 750});
    pipeline.SetImage(*data);
    pipeline.SetZoom(2);
    int32_t step = 0;
    for (auto _ : state) {
        pipeline.SetHScrollPos(100 + (step++ % 50));
        benchmark::DoNotOptimize(pipeline.RenderSource().Output.get());
    }
}

// --- the enhancement filters -------------------------------------------------------------------------

void BM_Clahe4(benchmark::State& state)
{
    const IntfPtr<IHvxMemoryIpp> image = Radiograph(1700, 1200);
    const std::unique_ptr<TImageProcessor> processor = TImageProcessor::CreateForBuffer(image.get());
    IntfPtr<IHvxMemoryIpp> ours = THvxMemoryIpp::CreateAllocatedWH(IppFormat16uC1, 1700, 1200);
    const cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(2.0, cv::Size(4, 4));
    cv::Mat theirs;
    const cv::Mat source = View(image.get());
    Pair(
        state,
        [&] {
            processor->ClaheFilterTo(ours.get(), 4, 65536, 2.0, 1.0, 0, 1, 0);
            benchmark::DoNotOptimize(ours->GetData());
        },
        [&] {
            clahe->apply(source, theirs);
            benchmark::DoNotOptimize(theirs.data);
        });
}

void BM_Median3(benchmark::State& state)
{
    const IntfPtr<IHvxMemoryIpp> image = Radiograph(1700, 1200);
    const std::unique_ptr<TImageProcessor> processor = TImageProcessor::CreateForBuffer(image.get());
    IntfPtr<IHvxMemoryIpp> ours = THvxMemoryIpp::CreateAllocatedWH(IppFormat16uC1, 1700, 1200);
    cv::Mat theirs;
    const cv::Mat source = View(image.get());
    Pair(
        state,
        [&] {
            processor->MedianFilterTo(ours->GetData(), ours->GetStep(), 3);
            benchmark::DoNotOptimize(ours->GetData());
        },
        [&] {
            cv::medianBlur(source, theirs, 3);
            benchmark::DoNotOptimize(theirs.data);
        });
    if (cv::norm(View(ours.get()), theirs, cv::NORM_INF) != 0) state.SkipWithError("the results differ");
}

// OpenCV's homomorphic filter: ln(1 + image), forward DFT, the same weights with frequency 0 at
// the corner, inverse DFT, exp - 1, rounded into 16 bits.
void OpenCvHomomorphic(const cv::Mat& source, const cv::Mat& weights, cv::Mat& result)
{
    cv::Mat values;
    source.convertTo(values, CV_32F, 1, 1);
    cv::log(values, values);
    cv::Mat spectrum;
    cv::dft(values, spectrum, cv::DFT_COMPLEX_OUTPUT);
    cv::Mat planes[2];
    cv::split(spectrum, planes);
    planes[0] = planes[0].mul(weights);
    planes[1] = planes[1].mul(weights);
    cv::merge(planes, 2, spectrum);
    cv::dft(spectrum, values, cv::DFT_INVERSE | cv::DFT_REAL_OUTPUT | cv::DFT_SCALE);
    cv::exp(values, values);
    values.convertTo(result, CV_16U, 1, -1);
}

void BM_Homomorphic(benchmark::State& state)
{
    constexpr int w = 1700, h = 1200;
    const IntfPtr<IHvxMemoryIpp> image = Radiograph(w, h);
    const cv::Mat original = View(image.get()).clone();
    cv::Mat weights(h, w, CV_32F);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = double((x + w / 2) % w) / w - 0.5, v = double((y + h / 2) % h) / h - 0.5;
            weights.at<float>(y, x) = float(0.25 + (1 - std::exp(-(u * u + v * v) / (0.3 * 0.3))) * (2.0 - 0.25));
        }
    cv::Mat theirs;
    const std::unique_ptr<TImageProcessor> processor = TImageProcessor::CreateForBuffer(image.get());
    Pair(
        state,
        [&] {
            // In place: each turn filters the original again (the copy is part of both sides).
            cv::Mat view = View(image.get());
            original.copyTo(view);
            processor->FilterHomomorphic(nullptr, 0.3, 1.0, 2.0, 0.25);
            benchmark::DoNotOptimize(image->GetData());
        },
        [&] {
            cv::Mat copy = original.clone();
            OpenCvHomomorphic(copy, weights, theirs);
            benchmark::DoNotOptimize(theirs.data);
        });
    // The two sides round differently, by at most one level.
    if (cv::norm(View(image.get()), theirs, cv::NORM_INF) > 1) state.SkipWithError("the results differ");
}

}  // namespace

BENCHMARK(BM_IntensityTable16To24)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_CubicZoom)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_AreaDownScale)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_PipelineMove)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_Clahe4)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_Median3)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_Homomorphic)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);

}  // namespace orbenta

int main(int argc, char** argv)
{
    orbenta::LoadImgLib();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
