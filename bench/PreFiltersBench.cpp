// The acquisition pre-filter chain (negative, 3 x 3 median, Gaussian noise filter, LoG super filter,
// unsharp mask, each at its default values) on a 3000 x 1500 8-bit panoramic image, beside OpenCV
// doing the same five filters with the same kernels: bitwise_not, medianBlur, GaussianBlur, the
// image less its response to the image library's LoG kernel (two sepFilter2D calls, split as the
// library splits it) and the unsharp combination over sepFilter2D with the unsharp kernel. Both
// sides start from the same 8-bit pixels and end in a new 8-bit image; one thread and the row-band
// default on both sides (BenchThreads.h). OpenCV runs these functions on one thread whatever its
// thread count, so its side runs each step on row bands over its pool, one band per thread, as our
// chain does; its runs check that the bands give the one-band result exactly. The OpenCV side checks its result against ours once its
// runs are done: each filter alone gives the same levels within one, but the super filter and the
// unsharp mask amplify what the ones before leave apart, so the check asks 85 % of the pixels to
// lie within one level and all within 12 (91 % and 10 when written). The InTurns entry gives the
// median ratio ours / OpenCV.
//
// The BM_PreFilter entries run each filter alone (second argument: 0 negative, 1 median, 2 noise,
// 3 super, 4 unsharp) on the panoramic, to show where the chain's time goes.
//
// 2026-12-19, shared 15-processor machine under load, InTurns medians: the chain 1.04-1.14 on one
// thread (ours 46 ms, OpenCV 46 ms when run apart) and 0.53-0.80 on eight. Alone, on one thread:
// the negative 1.7 (ours copies the image first: 0.3 ms against 0.14), the median 2.6 (2.2 ms
// against 0.9: the bordered copy the filter reads and the copy the chain writes into), the noise
// filter 2.4 (11 ms against 4: the Gaussian blur of DIBs scales the image into a float image,
// convolves it into a second one and scales back, three passes over four bytes a pixel, where
// OpenCV blurs the bytes in one pass of 16-bit fixed point), the super filter 0.8 and the unsharp
// mask 1.4 (16.5 ms against 12: float taps and a rounding after each pass against OpenCV's fixed
// point). Before the float convolution, the median straight into its destination and the unsharp
// blur in vector registers: the chain 2.4-3.1 on one thread, 1.4-2.4 on eight; the noise filter
// alone 20.7 (it convolved in doubles over a bordered copy), the median 3.1, the unsharp mask 1.6.
//
// 2026-12-29, quiet 15-processor machine, InTurns medians: the noise filter alone 3.0 on one thread
// and 7.8 on eight while it went through two float images of the whole picture, 2.2 and 3.0 since
// it blurs band by band (ours alone 16.8 ms, then 13.4 ms); the chain 1.05-1.20 before and
// 1.08-1.13 after on one thread, 2.34 before and 1.88 after on eight.
//
// 2026-12-29, the machine shared (load average 15-27), `taskset -c 12-14`, one thread, three runs
// each: with the 3 x 3 median on 64 lanes but still reading a bordered copy of the whole image,
// the median alone 2.15-2.40 (ours 4.2-5.3 ms) and the chain 1.09-1.31; reading the image itself
// inside and bordered copies of its edge strips only, the median alone 1.97-2.04 (ours 2.8-2.9 ms,
// OpenCV 1.4-1.8) and the chain 1.13-1.22, within what the load moves it. What is left of the
// median's time is mostly the chain's copy of the image it filters. The noise filter alone, its
// blur written into a new block that copies the header and row padding but not the pixels:
// 1.73-1.97 in three runs (load average 7-15; 2.2 before on the quiet machine), the chain then
// 1.05-1.17.
//
// 2026-12-29, evening (load average 3-10), `taskset -c 12`, one thread: the super filter's passes
// on its symmetric taps paired, in loops of its own instead of four 2-D filter calls that copy each
// row first: the super filter alone 0.58 (0.85 before; ours 37.6 ms, OpenCV 78.8 ms apart), the
// chain 0.90-0.96 in three runs (1.08-1.10 just before) and 0.84-0.90 in two at load average 1;
// eight threads (`taskset -c 4-11`) 1.37.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "acquisition/prefilters/PreFiltersCfg.h"
#include "acquisition/prefilters/UnsharpMask.h"
#include "bench/BenchThreads.h"
#include "bench/InTurns.h"
#include "foundation/util/NumericHelpers.h"
#include "imaging/codecs/HvxImgLib.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"

namespace orbenta {
namespace {

constexpr int kWidth = 3000, kHeight = 1500;

// A panoramic-like picture: a soft bright arch of teeth over a darker, noisy background.
HGLOBAL NewPanoramic()
{
    cv::Mat values(kHeight, kWidth, CV_32F, cv::Scalar(70));
    cv::ellipse(values, cv::Point(1500, 300), cv::Size(1300, 900), 0, 0, 180, cv::Scalar(170), 220);
    for (int tooth = 0; tooth < 16; ++tooth) {
        cv::rectangle(values, cv::Rect(300 + tooth * 150, 500, 110, 420), cv::Scalar(215), -1);
    }
    cv::GaussianBlur(values, values, cv::Size(0, 0), 6);
    cv::Mat noise(kHeight, kWidth, CV_32F);
    cv::RNG(11).fill(noise, cv::RNG::NORMAL, 0, 5);
    values += noise;
    size_t size = 0;
    HGLOBAL dib = DibCreateGrayHandle(kWidth, kHeight, 8, size);
    void* locked = GlobalLock(dib);
    cv::Mat pixels(kHeight, kWidth, CV_8UC1, DibGetBits(locked), static_cast<size_t>(DibRowBytes(locked)));
    values.convertTo(pixels, CV_8U);
    GlobalUnlock(dib);
    return dib;
}

HGLOBAL Panoramic()
{
    static const HGLOBAL dib = NewPanoramic();
    return dib;
}

cv::Mat PixelsOf(HGLOBAL dib)
{
    const TLockedDib locked(dib);
    return cv::Mat(kHeight, kWidth, CV_8UC1, DibGetBits(locked.Dib()), static_cast<size_t>(DibRowBytes(locked.Dib())))
        .clone();
}

// The filters of the chain in their order.
enum : int32_t { kNegative, kMedian, kNoise, kSuper, kUnsharp };

// The set with only Filter enabled.
TPreFiltersCfg OneFilter(int32_t Filter)
{
    TPreFiltersCfg cfg;
    cfg.Negative = Filter == kNegative;
    cfg.MedianEnabled = Filter == kMedian;
    cfg.NoiseFilterEnabled = Filter == kNoise;
    cfg.SuperFilterEnabled = Filter == kSuper;
    cfg.UnsharpEnabled = Filter == kUnsharp;
    return cfg;
}

TPreFiltersCfg AllFilters()
{
    TPreFiltersCfg cfg;
    cfg.Negative = cfg.MedianEnabled = cfg.NoiseFilterEnabled = cfg.SuperFilterEnabled = cfg.UnsharpEnabled = true;
    return cfg;
}

void OursOnce(const TPreFiltersCfg& cfg)
{
    HGLOBAL dib = CopyDibHandle(Panoramic());
    cfg.ApplyFilters(dib);
    benchmark::DoNotOptimize(dib);
    GlobalFree(dib);
}

// Step over row bands of Rows rows, one band per thread of OpenCV's pool: OpenCV runs the
// filters and arithmetic of the chain on one thread each, our chain on row bands of all threads,
// so both sides get the same thread count. On one thread the step runs once over all rows.
template <class Step>
void InRowBands(int Rows, Step&& step)
{
    cv::parallel_for_(cv::Range(0, Rows), [&](const cv::Range& band) { step(band); }, cv::getNumThreads());
}

// Filter applied to the rows Band of From into the same rows of To (made From's size first), on
// a copy of the band with Margin rows beyond it where the image has them: the bands then make the
// whole image's result, border rows included. The copy is a matrix of its own, as the whole image
// is: OpenCV filters a part of a larger matrix on another path, whose results differ by one level.
template <class Filter>
void FilterRows(const cv::Mat& From, cv::Mat& To, const cv::Range& Band, int Margin, Filter&& filter)
{
    cv::Mat rows = To.rowRange(Band);
    if (Band.start == 0 && Band.end == From.rows) {
        filter(From, rows);
        return;
    }
    const int top = std::max(0, Band.start - Margin), bottom = std::min(From.rows, Band.end + Margin);
    static thread_local cv::Mat input, output;
    From.rowRange(top, bottom).copyTo(input);
    filter(input, output);
    output.rowRange(Band.start - top, Band.end - top).copyTo(rows);
}

// The same chain in OpenCV; the matrices keep their buffers from run to run.
class TOpenCvChain {
public:
    explicit TOpenCvChain(const TPreFiltersCfg& cfg)
        : cfg_(cfg), source_(PixelsOf(Panoramic())), kernel_(UnsharpKernel(cfg.UnsharpRadius)),
          log_(cfg.SuperFilterSd, cfg.SuperFilterAm)
    {
    }

    const cv::Mat& Run()
    {
        Negative(source_, inverted_);
        Median(inverted_, median_);
        Noise(median_, noise_);
        Super(noise_, sharp_);
        Unsharp(sharp_, result_);
        return result_;
    }

    // One filter of the chain, from the panoramic's own pixels.
    const cv::Mat& RunOne(int32_t Filter)
    {
        switch (Filter) {
        case kNegative: Negative(source_, result_); break;
        case kMedian: Median(source_, result_); break;
        case kNoise: Noise(source_, result_); break;
        case kSuper: Super(source_, result_); break;
        default: Unsharp(source_, result_); break;
        }
        return result_;
    }

private:
    void Negative(const cv::Mat& from, cv::Mat& to)
    {
        to.create(from.size(), CV_8U);
        InRowBands(from.rows, [&](const cv::Range& band) {
            cv::Mat rows = to.rowRange(band);
            cv::bitwise_not(from.rowRange(band), rows);
        });
    }
    void Median(const cv::Mat& from, cv::Mat& to)
    {
        to.create(from.size(), CV_8U);
        InRowBands(from.rows, [&](const cv::Range& band) {
            FilterRows(from, to, band, 1, [](const cv::Mat& in, cv::Mat& out) { cv::medianBlur(in, out, 3); });
        });
    }
    void Noise(const cv::Mat& from, cv::Mat& to)
    {
        // round(3 x 1.1) x 2 + 1 taps, as the noise filter has.
        const int noiseTaps = static_cast<int>(std::lround(3 * cfg_.NoiseRadius)) * 2 + 1;
        to.create(from.size(), CV_8U);
        InRowBands(from.rows, [&](const cv::Range& band) {
            FilterRows(from, to, band, noiseTaps / 2, [&](const cv::Mat& in, cv::Mat& out) {
                cv::GaussianBlur(in, out, cv::Size(noiseTaps, noiseTaps), cfg_.NoiseRadius, cfg_.NoiseRadius,
                                 cv::BORDER_REPLICATE);
            });
        });
    }
    // The image less its response to the image library's LoG kernel, split as it splits it. The
    // filters read the float image's rows beyond their band (a band of a larger image is filtered
    // with its neighbours' rows): the whole float image is made first.
    void Super(const cv::Mat& from, cv::Mat& to)
    {
        values_.create(from.size(), CV_32F);
        separable_.create(from.size(), CV_32F);
        crossed_.create(from.size(), CV_32F);
        to.create(from.size(), CV_8U);
        InRowBands(from.rows, [&](const cv::Range& band) {
            cv::Mat values = values_.rowRange(band);
            from.rowRange(band).convertTo(values, CV_32F);
        });
        InRowBands(from.rows, [&](const cv::Range& band) {
            const cv::Mat values = values_.rowRange(band);
            cv::Mat separable = separable_.rowRange(band), crossed = crossed_.rowRange(band), out = to.rowRange(band);
            cv::sepFilter2D(values, separable, CV_32F, log_.gMinusQ, log_.g, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
            cv::sepFilter2D(values, crossed, CV_32F, log_.crossedRow, log_.q, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
            cv::subtract(separable, crossed, separable);
            cv::scaleAdd(values, -log_.centreSum, separable, separable);
            // Into the response's rows: the float image stays whole for the other bands' filters.
            cv::subtract(values, separable, separable);
            separable.convertTo(out, CV_8U);
        });
    }
    // Threshold 0: the unsharp combination is (1 + Amount) x source - Amount x blurred.
    void Unsharp(const cv::Mat& from, cv::Mat& to)
    {
        blurred_.create(from.size(), CV_8U);
        to.create(from.size(), CV_8U);
        InRowBands(from.rows, [&](const cv::Range& band) {
            cv::Mat blurred = blurred_.rowRange(band), out = to.rowRange(band);
            cv::sepFilter2D(from.rowRange(band), blurred, CV_8U, cv::Mat(kernel_), cv::Mat(kernel_), cv::Point(-1, -1), 0,
                            cv::BORDER_REPLICATE);
            cv::addWeighted(from.rowRange(band), 1 + cfg_.UnsharpAmount, blurred, -cfg_.UnsharpAmount, 0, out);
        });
    }

    TPreFiltersCfg cfg_;
    cv::Mat source_;
    std::vector<double> kernel_;
    // The LoG kernel c (1 - d) exp(-d), d = (x^2 + y^2) / (2 sd^2), c = -10 am / (pi sd^4), over
    // 13 x 13 taps less its sum at the centre: c [g g - q g - g q] with g(t) = exp(-t^2 / (2 sd^2))
    // and q(t) = t^2 / (2 sd^2) g(t).
    struct TLoG {
        cv::Mat g, q, gMinusQ;
        double centreSum = 0;
        TLoG(double sd, double am)
        {
            const int h = std::max(GaussKernelSize(sd), 11) / 2;
            const double c = -10 * am / (std::numbers::pi * std::pow(sd, 4));
            double sumG = 0, sumQ = 0;
            g.create(2 * h + 1, 1, CV_32F);
            q.create(2 * h + 1, 1, CV_32F);
            gMinusQ.create(2 * h + 1, 1, CV_32F);
            for (int t = -h; t <= h; ++t) {
                const double d = t * t / (2 * sd * sd);
                sumG += std::exp(-d);
                sumQ += d * std::exp(-d);
                g.at<float>(t + h) = static_cast<float>(std::exp(-d));
                q.at<float>(t + h) = static_cast<float>(d * std::exp(-d));
                gMinusQ.at<float>(t + h) = static_cast<float>(c * (1 - d) * std::exp(-d));
            }
            centreSum = c * (sumG * sumG - 2 * sumQ * sumG);
            // c goes with the row taps of both parts.
            q *= 1.0;
            crossedRow = g * c;
        }
        cv::Mat crossedRow;
    } log_;
    cv::Mat inverted_, median_, noise_, values_, separable_, crossed_, sharp_, blurred_, result_;
};

void CheckClose(benchmark::State& state, const cv::Mat& theirs)
{
    HGLOBAL dib = CopyDibHandle(Panoramic());
    AllFilters().ApplyFilters(dib);
    const cv::Mat ours = PixelsOf(dib);
    GlobalFree(dib);
    cv::Mat difference, far;
    cv::absdiff(ours, theirs, difference);
    cv::compare(difference, 1, far, cv::CMP_GT);
    if (static_cast<size_t>(cv::countNonZero(far)) > ours.total() * 15 / 100 || cv::norm(difference, cv::NORM_INF) > 12) {
        state.SkipWithError("the results differ");
    }
}

// Whether Banded, the chain's result (Filter < 0) or one filter's on the run's thread count, is
// the result on one thread, where the OpenCV side makes one band of the whole image.
bool SameAsOneBand(const cv::Mat& Banded, int32_t Filter)
{
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    TOpenCvChain single(AllFilters());
    const bool same = cv::norm(Filter < 0 ? single.Run() : single.RunOne(Filter), Banded, cv::NORM_INF) == 0;
    cv::setNumThreads(threads);
    return same;
}

void BM_PreFilters_Ours(benchmark::State& state)
{
    KeepFreedMemory();
    const TThreadsForRun threads(state);
    const TPreFiltersCfg cfg = AllFilters();
    for (auto _ : state) OursOnce(cfg);
}

void BM_PreFilters_OpenCv(benchmark::State& state)
{
    KeepFreedMemory();
    const TThreadsForRun threads(state);
    TOpenCvChain chain(AllFilters());
    for (auto _ : state) benchmark::DoNotOptimize(chain.Run().data);
    CheckClose(state, chain.Run());
    if (!SameAsOneBand(chain.Run(), -1)) state.SkipWithError("the row bands change OpenCV's result");
}

void BM_PreFilters_InTurns(benchmark::State& state)
{
    KeepFreedMemory();
    const TThreadsForRun threads(state);
    const TPreFiltersCfg cfg = AllFilters();
    TOpenCvChain chain(cfg);
    RunInTurns(
        state, "OursOverOpenCv", [&] { OursOnce(cfg); }, [&] { benchmark::DoNotOptimize(chain.Run().data); });
}

// One filter alone on both sides (the second argument, in the chain's order), the panoramic its
// input: where the chain's time goes.
void BM_PreFilter_Ours(benchmark::State& state)
{
    KeepFreedMemory();
    const TThreadsForRun threads(state);
    const TPreFiltersCfg cfg = OneFilter(static_cast<int32_t>(state.range(1)));
    for (auto _ : state) OursOnce(cfg);
}

void BM_PreFilter_OpenCv(benchmark::State& state)
{
    KeepFreedMemory();
    const TThreadsForRun threads(state);
    const auto filter = static_cast<int32_t>(state.range(1));
    TOpenCvChain chain(AllFilters());
    for (auto _ : state) benchmark::DoNotOptimize(chain.RunOne(filter).data);
    if (!SameAsOneBand(chain.RunOne(filter), filter)) state.SkipWithError("the row bands change OpenCV's result");
}

void BM_PreFilter_InTurns(benchmark::State& state)
{
    KeepFreedMemory();
    const TThreadsForRun threads(state);
    const auto filter = static_cast<int32_t>(state.range(1));
    const TPreFiltersCfg cfg = OneFilter(filter);
    TOpenCvChain chain(AllFilters());
    RunInTurns(
        state, "OursOverOpenCv", [&] { OursOnce(cfg); }, [&] { benchmark::DoNotOptimize(chain.RunOne(filter).data); });
}

void EachFilter(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"threads", "filter"});
    for (int32_t filter = kNegative; filter <= kUnsharp; ++filter) {
        b->Args({1, filter});
        if (RowBandThreadLimit() > 1) b->Args({RowBandThreadLimit(), filter});
    }
    b->MinWarmUpTime(0.2);
}

BENCHMARK(BM_PreFilters_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_PreFilters_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_PreFilters_InTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);
BENCHMARK(BM_PreFilter_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(EachFilter);
BENCHMARK(BM_PreFilter_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(EachFilter);
BENCHMARK(BM_PreFilter_InTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(EachFilter);

}  // namespace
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
