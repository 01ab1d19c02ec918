// The camera's capture thread at 1280 x 720 from the fake device (frames as fast as they are
// asked for, the device's own work a counter per frame): each frame dequeued, turned into DIB
// rows (BGR24 reordered, YUYV converted by libv4lconvert), offered to the grabber and handed to
// the video window, as TDvVideo runs it with the window live. Beside it, as a budget and not a
// peer (it does far less work: no reorder, no conversion, no window), one thread copying the
// same frames with a plain memcpy, into the same DIB-sized buffer. Reported per run of 120
// frames: frames per second and the capture thread's processor time per frame (the process's
// processor time less the main thread's, which only waits and repaints).
//
// Release build, a shared 8-processor machine under load, 2026-12-29 (frames per second, processor
// time of the capture thread per frame):
//   BGR24 frames   capture thread 1461 fps, 1.59 ms   plain memcpy 4369 fps, 0.23 ms
//   YUYV frames    capture thread  331 fps, 4.58 ms   plain memcpy 6586 fps, 0.15 ms
// The capture thread reorders the rows into DIB order and copies the frame for the window (YUYV
// frames are converted first, most of their time): far more than a camera's 30 frames per second.
// 2026-12-30, `taskset -c 8,9`, load average 4-6, main c1b15a06: BGR24 966 fps, 1.05 ms (budget
// 10351 fps, 0.10 ms); YUYV 280 fps, 4.48 ms (budget 17507 fps, 0.06 ms). One run: a budget.
#include <benchmark/benchmark.h>

#include <linux/videodev2.h>
#include <time.h>

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "capture/video/DvVideo.h"
#include "capture/video/fake/FakeV4l2Device.h"
#include "foundation/testing/EnglishTexts.h"

namespace orbenta {
namespace {

constexpr uint32_t kWidth = 1280, kHeight = 720;
constexpr int kFramesPerRun = 120;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_video_capture";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* created = new QApplication(argc, argv);
        testing_support::ActivateEnglishGlobTexts();
        return created;
    }();
    return *app;
}

double CpuSeconds(clockid_t Clock)
{
    timespec t{};
    clock_gettime(Clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Report(benchmark::State& State, double CaptureCpu, int64_t Frames, double Wall)
{
    State.counters["fps"] = benchmark::Counter(static_cast<double>(Frames) / Wall);
    State.counters["cpu_us_per_frame"] = benchmark::Counter(CaptureCpu * 1e6 / static_cast<double>(Frames));
}

void BM_CaptureThread(benchmark::State& State)
{
    App();
    const uint32_t pixelFormat = State.range(0) == 0 ? V4L2_PIX_FMT_BGR24 : V4L2_PIX_FMT_YUYV;
    fakecam::TFakeCameraConfig config;
    config.PixelFormats = {pixelFormat};
    config.Sizes = {{kWidth, kHeight}};
    config.FramesPerSecond = 0;
    config.StaticFrames = true;
    auto camera = fakecam::TFakeCamera::Create(config);
    QWidget form;
    form.resize(800, 600);
    auto* panel = new QWidget(&form);
    panel->resize(800, 600);
    form.show();
    TDvVideoServices services;
    services.Opener = camera->Opener();
    TDvVideo video(&form, panel, services);
    bool found = false;
    if (video.Connect("/dev/video-fake", 0, 0, found, 6) < 0) {
        State.SkipWithError("the fake camera did not connect");
        return;
    }
    double captureCpu = 0, wall = 0;
    int64_t frames = 0;
    for (auto _ : State) {
        const double process0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID), main0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const auto start = std::chrono::steady_clock::now();
        const uint64_t first = camera->FramesDelivered();
        video.SetLive(true);
        while (camera->FramesDelivered() < first + kFramesPerRun) QApplication::processEvents(QEventLoop::AllEvents, 5);
        video.SetLive(false);
        const uint64_t done = camera->FramesDelivered() - first;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        captureCpu += (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0) - (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main0);
        frames += static_cast<int64_t>(done);
    }
    Report(State, captureCpu, frames, wall);
    State.SetLabel("ours");
}
BENCHMARK(BM_CaptureThread)->Arg(0)->Arg(1)->ArgNames({"yuyv"})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BudgetPlainMemcpy(benchmark::State& State)
{
    const size_t frameBytes = static_cast<size_t>(kWidth) * kHeight * (State.range(0) == 0 ? 3 : 2);
    std::vector<uint8_t> device(frameBytes, 0x5A);
    std::vector<uint8_t> rows(static_cast<size_t>(kWidth) * kHeight * 3);
    double captureCpu = 0, wall = 0;
    int64_t frames = 0;
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        double cpu = 0;
        std::thread copier([&] {
            const double cpu0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            for (int frame = 0; frame < kFramesPerRun; ++frame) {
                device[0] = static_cast<uint8_t>(frame);
                std::memcpy(rows.data(), device.data(), frameBytes);
                benchmark::DoNotOptimize(rows.data());
                benchmark::ClobberMemory();
            }
            cpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
        });
        copier.join();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        captureCpu += cpu;
        frames += kFramesPerRun;
    }
    Report(State, captureCpu, frames, wall);
    State.SetLabel("budget, not a peer: a bare copy of the frame");
}
BENCHMARK(BM_BudgetPlainMemcpy)->Arg(0)->Arg(1)->ArgNames({"yuyv"})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
