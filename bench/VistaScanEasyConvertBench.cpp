// One 3000 x 4000 plate of VistaScan Easy converted as the Duerr package does (the plate mask
// drawn, the intensity window from a 256-level histogram over the rounded plate area, the
// reduction to 8 bits, the Gaussian noise filter of radius 1.2, the mirror into row order and the
// quarter turn of an intra-oral plate) beside the same steps done with OpenCV (the mask drawn with
// rectangle and circle, calcHist with it and the package's window rule, the reduction with
// convertTo and a gamma table with LUT, GaussianBlur with the same 9 taps, rotate and flip), both
// keeping freed memory (BenchThreads.h), also in turns (InTurns.h). OpenCV's picture is checked
// against ours before the time counts: the same size and orientation, each pixel at most one level
// apart (the reduction and the filter round differently). The target is at most 1.2 times OpenCV.
//
// 2026-12-31, shared 15-processor machine (load average 5-15 from other builds), Release,
// `taskset -c 11`, commit f984201d plus this work. First runs: ours 89-93 ms against OpenCV's
// 77 ms, in turns 1.14-1.53 (median 1.41; 1.20 before the OpenCV side drew its mask in each run
// and kept the rows in the DIB's order). 36 % of ours was the quarter turn: the image library's
// transpose copied pixel by pixel down the destination's columns, a cache miss for each. With
// OpenCV's blocked transpose in the image library (and the raw rows loaded without clearing the
// buffer first), commit 2c842aac: ours 72-84 ms (median 80 ms), OpenCV 74-81 ms (median 79 ms);
// in turns 0.80-1.19 over five short runs (median 0.95) and 1.00-1.07 over three runs of 17
// turns (median 1.01): the 1.2 times goal is met. Where ours goes now: OpenCV's transpose and flip
// 26 %, the masked copy 13 %, copies and zeroing of new buffers 17 %, the Gaussian 10 %, the
// 16-bit window table 6 %, the histogram 6 %, the extremes 4 %, the reduction to 8 bits 4 %.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "bench/BenchThreads.h"
#include "bench/InTurns.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/win/GlobalMemory.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanConvert.h"

namespace orbenta {
namespace {

using ObDrvAcqDuerr::ConvertVistaScanImage;
using ObDrvAcqDuerr::MaskPixels;
using ObDrvAcqDuerr::TVistaScanConvertOptions;
using ObDrvAcqDuerr::TVistaScanEasyImageData;

constexpr int kWidth = 3000, kHeight = 4000;
constexpr double kPixelSize = 25, kRadius = 1.2;

// A plate with structure and noise, as the raw image's 16-bit samples, made once.
const std::vector<uint16_t>& Plate()
{
    static const std::vector<uint16_t> samples = [] {
        cv::Mat plate(kHeight, kWidth, CV_16UC1);
        cv::RNG rng(11);
        rng.fill(plate, cv::RNG::NORMAL, 30000, 6000);
        cv::circle(plate, cv::Point(1500, 2000), 1100, cv::Scalar(12000), -1);
        return std::vector<uint16_t>(plate.begin<uint16_t>(), plate.end<uint16_t>());
    }();
    return samples;
}

TVistaScanEasyImageData PlateImage()
{
    TVistaScanEasyImageData image;
    image.Pixels = reinterpret_cast<const uint8_t*>(Plate().data());
    image.Width = kWidth;
    image.Height = kHeight;
    image.ResX = image.ResY = kPixelSize;
    image.DeviceType = "VSCAN";
    image.Modality = 1;
    return image;
}

TVistaScanConvertOptions Options()
{
    TVistaScanConvertOptions options;
    options.NoiseFilter = true;
    options.NoiseStrength = kRadius;
    return options;
}

void OurConvert()
{
    HGLOBAL dib = ConvertVistaScanImage(PlateImage(), Options());
    benchmark::DoNotOptimize(dib);
    GlobalFree(dib);
}

// The same steps in OpenCV, the plate mask drawn for each plate as ours is.
class TOpenCvConvert {
public:
    TOpenCvConvert()
    {
        gamma_ = cv::Mat(1, 256, CV_8UC1);
        for (int i = 0; i < 256; ++i) gamma_.at<uint8_t>(i) = static_cast<uint8_t>(i);
    }

    void Run()
    {
        DrawMask();
        const cv::Mat plate(kHeight, kWidth, CV_16UC1, const_cast<uint16_t*>(Plate().data()));
        const int channels[] = {0}, levels[] = {256};
        const float range[] = {0, 65536};
        const float* ranges[] = {range};
        cv::calcHist(&plate, 1, channels, mask_, counts_, 1, levels, ranges);
        // The window by the package's rule: the end levels and the fullest level left out, then
        // the first and last of the 256 levels that hold samples.
        counts_.at<float>(0) = counts_.at<float>(255) = 0;
        cv::Point peak;
        cv::minMaxLoc(counts_, nullptr, nullptr, nullptr, &peak);
        counts_.at<float>(peak.y) = 0;
        int low = 0, high = 255;
        while (low < 255 && counts_.at<float>(low) == 0) ++low;
        while (high > low && counts_.at<float>(high) == 0) --high;
        const double bottom = low * 256.0, top = (high + 1) * 256.0;
        const double scale = 255.0 / (top - bottom);
        plate.convertTo(gray_, CV_8UC1, scale, -bottom * scale);
        cv::LUT(gray_, gamma_, gray_);
        cv::GaussianBlur(gray_, blurred_, cv::Size(9, 9), kRadius, kRadius, cv::BORDER_REPLICATE);
        // The quarter turn of the upright plate, then its rows in a DIB's order (bottom row first).
        cv::rotate(blurred_, turned_, cv::ROTATE_90_CLOCKWISE);
        cv::flip(turned_, turned_, 0);
        benchmark::DoNotOptimize(turned_.data);
    }

    const cv::Mat& Result() const { return turned_; }

private:
    void DrawMask()
    {
        const int inset = MaskPixels(1.0, kPixelSize), radius = MaskPixels(6.0, kPixelSize);
        mask_ = cv::Mat::zeros(kHeight, kWidth, CV_8UC1);
        const cv::Rect inner(inset + radius, inset, kWidth - 2 * (inset + radius), kHeight - 2 * inset);
        cv::rectangle(mask_, inner, cv::Scalar(255), cv::FILLED);
        cv::rectangle(mask_, cv::Rect(inset, inset + radius, kWidth - 2 * inset, kHeight - 2 * (inset + radius)),
                      cv::Scalar(255), cv::FILLED);
        for (const cv::Point corner : {cv::Point(inset + radius, inset + radius), cv::Point(kWidth - inset - radius, inset + radius),
                                       cv::Point(inset + radius, kHeight - inset - radius),
                                       cv::Point(kWidth - inset - radius, kHeight - inset - radius)})
            cv::circle(mask_, corner, radius, cv::Scalar(255), cv::FILLED);
    }

    cv::Mat mask_, gamma_, counts_, gray_, blurred_, turned_;
};

// The pictures must have the same size and orientation and agree pixel by pixel: at most one
// level apart (the reduction and the filter round differently), nowhere more.
std::string Mismatch(TOpenCvConvert& Peer)
{
    Peer.Run();
    HGLOBAL dib = ConvertVistaScanImage(PlateImage(), Options());
    if (dib == nullptr) return "our conversion gave no image";
    void* locked = GlobalLock(dib);
    const int width = DibWidth(locked), height = DibHeight(locked);
    std::string problem;
    if (width != Peer.Result().cols || height != Peer.Result().rows) {
        problem = "the sizes differ";
    } else {
        const cv::Mat ours(height, width, CV_8UC1, DibGetBits(locked), static_cast<size_t>(DibRowBytes(locked)));
        cv::Mat difference;
        cv::absdiff(ours, Peer.Result(), difference);
        double largest = 0;
        cv::minMaxLoc(difference, nullptr, &largest);
        if (largest > 1) problem = "the pictures differ by up to " + std::to_string(static_cast<int>(largest)) + " levels";
    }
    GlobalUnlock(dib);
    GlobalFree(dib);
    return problem;
}

void BM_Convert_Ours(benchmark::State& state)
{
    KeepFreedMemory();
    for (auto _ : state) OurConvert();
}

void BM_Convert_OpenCv(benchmark::State& state)
{
    KeepFreedMemory();
    TOpenCvConvert peer;
    if (const std::string problem = Mismatch(peer); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    for (auto _ : state) peer.Run();
}

void BM_Convert_InTurns(benchmark::State& state)
{
    KeepFreedMemory();
    TOpenCvConvert peer;
    if (const std::string problem = Mismatch(peer); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    RunInTurns(state, "OursOverOpenCv", OurConvert, [&] { peer.Run(); }, [](int) {});
}

BENCHMARK(BM_Convert_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_OpenCv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_InTurns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
