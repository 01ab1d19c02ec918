// The image window on a 3000 x 2000 16-bit X-ray shown in a 1600 x 1000 window (the image fitted
// by height into 1500 x 1000). A window/level change up to the repainted frame: the record's
// levels mapped again (the filtered pixels kept) and the window painted into a frame; beside it
// OpenCV producing the same frame from the same DIB (the 2:1 area resize of the grey levels, then
// the level table, the rows flipped, the frame in 32-bit) and checking that its frame's pixels
// equal the window's. Like the window, which keeps the resampled values of a gray image so that a
// level change only maps them again, OpenCV keeps its images from call to call, the resized one
// included; a full repaint (the window resampling too, as after a resize or an expose) is timed
// beside OpenCV resizing too. Both sides keep freed memory (KeepFreedMemory) and run on the same
// thread count, one and four. Opening an image: the stored JPEG decoded, shown and first painted,
// beside decoding it alone. The pairs also run in turns, frame by frame, for a ratio that a busy
// machine disturbs less (InTurns.h). The memory a shown image holds is a figure of its own.
//
// OursOverOpenCv of the in-turns pairs, median (range) of 10 runs, `taskset -c 0-3` on a shared
// 8-processor machine (load 4 to 7), before / after the window mapped a gray image without
// overlays straight into the painter's image and turned its resampled rows over on several threads:
//   level change   1 thread   1.06 (0.97-1.09) / 0.57 (0.54-0.63)
//                  4 threads  1.23 (1.20-1.25) / 0.80 (0.63-0.87)
//   full repaint   1 thread   1.11 (1.08-1.20) / 0.90 (0.87-1.02)
//                  4 threads  1.51 (1.45-1.53) / 1.06 (1.01-1.17)
// A full repaint is mostly the area resize, the same OpenCV call on both sides; at four threads
// the rest waits for the row-band helpers to wake after it, where OpenCV's own pool still spins.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <malloc.h>

#include <memory>
#include <string>

#include "bench/BenchThreads.h"
#include "bench/InTurns.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/IntensityPalette.h"
#include "model/records/PhotoData.h"
#include "platform/win/GlobalMemory.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {
namespace {

constexpr int kWidth = 3000, kHeight = 2000;
constexpr int kWindowWidth = 1600, kWindowHeight = 1000;

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_image_window";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        testing_support::ActivateEnglishGlobTexts();
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A radiograph-like 16-bit image: noise over a gradient with a bright disc, 12 significant bits.
TImageDataCore& Radiograph() {
    static const std::unique_ptr<TImageDataCore> core = [] {
        cv::Mat values(kHeight, kWidth, CV_32F);
        cv::RNG(7).fill(values, cv::RNG::NORMAL, 0, 1500);
        for (int y = 0; y < kHeight; ++y) values.row(y) += 12000 + 10 * y;
        cv::circle(values, cv::Point(1500, 1000), 600, cv::Scalar(50000), -1);
        std::unique_ptr<TImageDataCore> made = TImageDataCore::Create();
        IntfPtr<IHvxMemoryIpp> buffer = made->GetIppBuffer();
        buffer->AllocateWH(IppFormat16uC1, kWidth, kHeight);
        cv::Mat view(kHeight, kWidth, CV_16UC1, buffer->GetData(), static_cast<size_t>(buffer->GetStep()));
        values.convertTo(view, CV_16U);
        made->SetPrecision(16);
        return made;
    }();
    return *core;
}

HGLOBAL DisplayDib() {
    size_t size = 0;
    return Radiograph().ConvertToDib(size, false);
}

// The level settings of iteration I: two windows in turn, so every change is a real one.
void SetLevels(TPhotoData& Record, int64_t I) {
    Record.Display.Shadow = I % 2 ? 0.1 : 0.15;
    Record.Display.Highlight = I % 2 ? 0.9 : 0.8;
}

struct TShownImage {
    TShownImage() : Record(TPhotoData::CreateEmpty(GlobalLangManager.get())), Window(nullptr) {
        Window.Options = 0;
        Window.resize(kWindowWidth, kWindowHeight);
        Window.DoResize();
    }
    std::unique_ptr<TPhotoData> Record;
    TO3BitmapWindow Window;
    QImage Frame{kWindowWidth, kWindowHeight, QImage::Format_RGB32};
};

// The window's level change: the levels of iteration I, the enhancement, the frame painted.
void PaintLevels(TShownImage& Shown, int64_t I) {
    SetLevels(*Shown.Record, I);
    Shown.Window.UpdateEnhancement({}, true, false, true);
    Shown.Window.render(&Shown.Frame);
    benchmark::DoNotOptimize(Shown.Frame.constBits());
}

void BM_WindowLevel_Repaint(benchmark::State& state) {
    KeepFreedMemory();
    App();
    const TThreadsForRun threads(state);
    TShownImage shown;
    shown.Window.SetDibHandle(DisplayDib(), shown.Record.get(), true, true);
    int64_t i = 0;
    for (auto _ : state) PaintLevels(shown, i++);
}
BENCHMARK(BM_WindowLevel_Repaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(OneAndFourThreads);

// The window's full repaint: the resampling again, the frame painted.
void PaintAll(TShownImage& Shown) {
    Shown.Window.InvalidateImage(true);
    Shown.Window.render(&Shown.Frame);
    benchmark::DoNotOptimize(Shown.Frame.constBits());
}

// The window with its image shown under the levels of iteration 0.
void ShowForRepaint(TShownImage& Shown) {
    Shown.Window.SetDibHandle(DisplayDib(), Shown.Record.get(), true, true);
    SetLevels(*Shown.Record, 0);
    Shown.Window.UpdateEnhancement({}, true, false, true);
}

void BM_FullRepaint_Window(benchmark::State& state) {
    KeepFreedMemory();
    App();
    const TThreadsForRun threads(state);
    TShownImage shown;
    ShowForRepaint(shown);
    for (auto _ : state) PaintAll(shown);
}
BENCHMARK(BM_FullRepaint_Window)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(OneAndFourThreads);

// OpenCV producing the window's frame from the same DIB: the 2:1 area resize of the grey levels
// (Resample), the level table (Levels), then the table applied, the rows flipped and the frame
// made 32-bit (Map). DIB rows run bottom-up: the picture is the stored rows flipped, which OpenCV
// reads as they lie and the frame gets upright. Like the window, it keeps its images from call to
// call, the resized values included: a level change maps them again, a full repaint resizes too.
class TOpenCvLevelFrame {
public:
    TOpenCvLevelFrame()
        : dib_(DisplayDib()), locked_(GlobalLock(dib_)), record_(TPhotoData::CreateEmpty(nullptr)),
          stored_(kHeight, kWidth, CV_8UC1, DibGetBits(locked_), static_cast<size_t>(DibRowBytes(locked_))),
          lut_(1, 256, CV_8UC1), frame_(kWindowHeight, kWindowWidth, CV_8UC4, cv::Scalar(0, 0, 0, 255)),
          dest_(frame_(cv::Rect(50, 0, 1500, 1000))) {
        Resample();
        Levels(0);
    }
    ~TOpenCvLevelFrame() {
        GlobalUnlock(dib_);
        GlobalFree(dib_);
    }
    TOpenCvLevelFrame(const TOpenCvLevelFrame&) = delete;
    TOpenCvLevelFrame& operator=(const TOpenCvLevelFrame&) = delete;

    void Resample() { cv::resize(stored_, small_, cv::Size(1500, 1000), 0, 0, cv::INTER_AREA); }
    // The level table of iteration I.
    void Levels(int64_t I) {
        SetLevels(*record_, I);
        for (int v = 0; v < 256; ++v) table_[v] = {uint8_t(v), uint8_t(v), uint8_t(v), 0};
        ApplyIntensityToPalette({}, table_, 256, record_->GetIntensity());
        for (int v = 0; v < 256; ++v) lut_.at<uint8_t>(v) = table_[v].rgbRed;
    }
    void Map() {
        cv::LUT(small_, lut_, mapped_);
        cv::flip(mapped_, upright_, 0);
        cv::cvtColor(upright_, dest_, cv::COLOR_GRAY2BGRA);
        benchmark::DoNotOptimize(frame_.data);
    }
    // A level change: the frame of the levels of iteration I from the kept resized values.
    void PaintLevels(int64_t I) {
        Levels(I);
        Map();
    }
    // A full repaint under the levels last set.
    void PaintAll() {
        Resample();
        Map();
    }
    const cv::Mat& Frame() const { return frame_; }

private:
    HGLOBAL dib_;
    void* locked_;
    std::unique_ptr<TPhotoData> record_;
    const cv::Mat stored_;
    cv::Mat lut_, mapped_, small_, upright_;
    cv::Mat frame_;
    cv::Mat dest_;
    TRGBQuad table_[256];
};

// Fails the run unless the window's frame equals OpenCV's; the largest difference as the counter
// MaxPixelDifference.
void CheckSameFrame(benchmark::State& state, const TShownImage& Shown, const TOpenCvLevelFrame& OpenCv) {
    const cv::Mat ours(kWindowHeight, kWindowWidth, CV_8UC4, const_cast<uchar*>(Shown.Frame.constBits()),
                       static_cast<size_t>(Shown.Frame.bytesPerLine()));
    const double difference = cv::norm(ours, OpenCv.Frame(), cv::NORM_INF);
    state.counters["MaxPixelDifference"] = difference;
    if (difference != 0) {
        cv::Mat delta;
        cv::absdiff(ours, OpenCv.Frame(), delta);
        const std::string where = std::to_string(cv::countNonZero(delta.reshape(1))) + " bytes differ, at most by " +
                                  std::to_string(difference);
        state.SkipWithError(("the frames differ: " + where).c_str());
    }
}

void BM_WindowLevel_OpenCv(benchmark::State& state) {
    KeepFreedMemory();
    App();
    const TThreadsForRun threads(state);
    TOpenCvLevelFrame opencv;
    int64_t i = 0;
    for (auto _ : state) opencv.PaintLevels(i++);
    // The window's frame of the same last levels.
    TShownImage shown;
    shown.Window.SetDibHandle(DisplayDib(), shown.Record.get(), true, true);
    PaintLevels(shown, i - 1);
    CheckSameFrame(state, shown, opencv);
}
BENCHMARK(BM_WindowLevel_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(OneAndFourThreads);

void BM_FullRepaint_OpenCv(benchmark::State& state) {
    KeepFreedMemory();
    App();
    const TThreadsForRun threads(state);
    TOpenCvLevelFrame opencv;
    for (auto _ : state) opencv.PaintAll();
    TShownImage shown;
    ShowForRepaint(shown);
    PaintAll(shown);
    CheckSameFrame(state, shown, opencv);
}
BENCHMARK(BM_FullRepaint_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(OneAndFourThreads);

// The level-change pair in turns (InTurns.h), the same steps as above (whose frames were checked
// equal there): the counter OursOverOpenCv.
void BM_WindowLevel_InTurns(benchmark::State& state) {
    KeepFreedMemory();
    App();
    const TThreadsForRun threads(state);
    TShownImage shown;
    shown.Window.SetDibHandle(DisplayDib(), shown.Record.get(), true, true);
    TOpenCvLevelFrame opencv;
    int64_t ourTurns = 0, theirTurns = 0;
    RunInTurns(
        state, "OursOverOpenCv", [&] { PaintLevels(shown, ourTurns++); }, [&] { opencv.PaintLevels(theirTurns++); });
}
BENCHMARK(BM_WindowLevel_InTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(OneAndFourThreads);

// The full-repaint pair in turns: the counter OursOverOpenCv.
void BM_FullRepaint_InTurns(benchmark::State& state) {
    KeepFreedMemory();
    App();
    const TThreadsForRun threads(state);
    TShownImage shown;
    ShowForRepaint(shown);
    TOpenCvLevelFrame opencv;
    RunInTurns(
        state, "OursOverOpenCv", [&] { PaintAll(shown); }, [&] { opencv.PaintAll(); });
}
BENCHMARK(BM_FullRepaint_InTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(OneAndFourThreads);

// The heap's bytes in use (small blocks and mapped large ones).
size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What one shown gray image holds beside its 16-bit data, once its levels changed and the frame
// was painted: the heap's growth from showing it (the display DIB, any copy of it, the restore
// and paint buffers), as the counter HeldMB. No pair: a figure to hold against the display DIB
// and one paint buffer.
void BM_ShownImage_Memory(benchmark::State& state) {
    App();
    Radiograph();
    for (auto _ : state) {
        TShownImage shown;
        const size_t before = HeapInUse();
        shown.Window.SetDibHandle(DisplayDib(), shown.Record.get(), true, true);
        for (int64_t i = 0; i < 2; ++i) PaintLevels(shown, i);
        state.counters["HeldMB"] = static_cast<double>(HeapInUse() - before) / 1e6;
    }
}
BENCHMARK(BM_ShownImage_Memory)->Unit(benchmark::kMillisecond)->Iterations(3);

// The stored form of the image: JPEG as the archive keeps grey radiographs.
struct TStoredJpeg {
    TStoredJpeg() {
        HGLOBAL dib = DisplayDib();
        Block = CompressDibToJpeg(dib, 90, Size, 0);
        GlobalFree(dib);
    }
    ~TStoredJpeg() { GlobalFree(Block); }
    HGLOBAL Block = nullptr;
    size_t Size = 0;
};

HGLOBAL Decode(const TStoredJpeg& Stored) {
    HGLOBAL dib = nullptr;
    size_t count = 0;
    GetExpandedDib(TPhotoData::DefaultFlags, Stored.Block, Stored.Size, count, PhotoFormatJpeg, dib, false, 0);
    return dib;
}

void BM_OpenImage_DecodeShowPaint(benchmark::State& state) {
    App();
    const TThreadsForRun threads(state);
    const TStoredJpeg stored;
    TShownImage shown;
    for (auto _ : state) {
        shown.Window.SetDibHandle(Decode(stored), shown.Record.get(), true, true);
        shown.Window.render(&shown.Frame);
        benchmark::DoNotOptimize(shown.Frame.constBits());
    }
}
BENCHMARK(BM_OpenImage_DecodeShowPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);

void BM_OpenImage_DecodeAlone(benchmark::State& state) {
    App();
    const TThreadsForRun threads(state);
    const TStoredJpeg stored;
    for (auto _ : state) {
        HGLOBAL dib = Decode(stored);
        benchmark::DoNotOptimize(dib);
        GlobalFree(dib);
    }
}
BENCHMARK(BM_OpenImage_DecodeAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);

// The open pair in turns (InTurns.h): the counter OpenOverDecode.
void BM_OpenImage_InTurns(benchmark::State& state) {
    App();
    const TThreadsForRun threads(state);
    const TStoredJpeg stored;
    TShownImage shown;
    RunInTurns(
        state, "OpenOverDecode",
        [&] {
            shown.Window.SetDibHandle(Decode(stored), shown.Record.get(), true, true);
            shown.Window.render(&shown.Frame);
            benchmark::DoNotOptimize(shown.Frame.constBits());
        },
        [&] {
            HGLOBAL dib = Decode(stored);
            benchmark::DoNotOptimize(dib);
            GlobalFree(dib);
        });
}
BENCHMARK(BM_OpenImage_InTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(PairRuns);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
