// A V4L2 camera or grabber of our own behind the calls of capture/video/V4l2Device.h, for the
// tests, the benchmark and the fuzz target (no camera on the build machines). It answers the
// ioctl table a USB camera or an analog grabber answers (capabilities, formats and frame sizes,
// inputs, standards, controls, mmap buffers) and produces frames of a known pattern at a set rate.
//
// TFakeCamera is the device's state, shared by every open of it; tests set it up, open it through
// Opener() and read back what the capture code set. Thread-safe.
#pragma once

#include <linux/videodev2.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "capture/video/V4l2Device.h"

namespace orbenta::fakecam {

struct TFakeInput {
    std::string Name;
    uint32_t Type = V4L2_INPUT_TYPE_CAMERA;
};

struct TFakeControl {
    uint32_t Id = 0;
    std::string Name;
    uint32_t Type = V4L2_CTRL_TYPE_INTEGER;
    int32_t Minimum = 0, Maximum = 255, Step = 1, Default = 128;
    std::vector<std::string> MenuItems;  // for menu controls, index = value
};

// The pattern of frame Sequence at pixel (X, Y), counted from the top left: blue, green, red.
// YUYV frames carry the gray of the pattern's green (Y = green, U = V = 128).
struct TFakePixel {
    uint8_t Blue, Green, Red;
};
TFakePixel FakePatternPixel(uint32_t X, uint32_t Y, uint64_t Sequence);
using TFakePattern = TFakePixel (*)(uint32_t X, uint32_t Y, uint64_t Sequence);

struct TFakeCameraConfig {
    std::string Card = "Fake Camera";
    // The formats in the device's order; every one at every size.
    std::vector<uint32_t> PixelFormats = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_BGR24};
    std::vector<std::pair<uint32_t, uint32_t>> Sizes = {{640, 480}, {1280, 720}};
    std::vector<TFakeInput> Inputs = {{"Camera 1", V4L2_INPUT_TYPE_CAMERA}};
    // Empty: the device has no TV standards (VIDIOC_ENUMSTD and VIDIOC_S_STD fail with ENODATA).
    std::vector<v4l2_std_id> Standards;
    std::vector<TFakeControl> Controls;
    // Frames per second; 0 delivers a frame whenever one is asked for.
    double FramesPerSecond = 30;
    // Only the frame counter in the first row changes from frame to frame (the benchmark's
    // frames cost the device next to nothing).
    bool StaticFrames = false;
    // The frames' pattern (FakePatternPixel unless set).
    TFakePattern Pattern = FakePatternPixel;
};

class TFakeCamera : public std::enable_shared_from_this<TFakeCamera> {
public:
    static std::shared_ptr<TFakeCamera> Create(TFakeCameraConfig Config = {});

    // Opens succeed from the (Failures + 1)-th try on; before that they fail with Error.
    void FailOpens(int Failures, int Error = ENOENT);
    // Called on every open try, before its result (from the opening thread).
    void OnOpen(std::function<void(int Try)> Hook);
    // Makes the streaming device fail as an unplugged one does (ENODEV).
    void Unplug();

    TV4l2Opener Opener();

    int OpenTries() const;
    // What the capture code set.
    v4l2_pix_format Format() const;
    uint32_t Input() const;
    v4l2_std_id Standard() const;
    int32_t ControlValue(uint32_t Id) const;
    // Every S_FMT request in order (the format asked for, before adjusting).
    std::vector<v4l2_pix_format> FormatRequests() const;
    uint64_t FramesDelivered() const;

private:
    explicit TFakeCamera(TFakeCameraConfig Config);
    friend class TFakeV4l2Device;

    mutable std::mutex mutex_;
    std::condition_variable frameWake_;
    TFakeCameraConfig config_;
    int failOpens_ = 0;
    int openError_ = ENOENT;
    int openTries_ = 0;
    std::function<void(int)> onOpen_;
    bool unplugged_ = false;
    v4l2_pix_format format_{};
    uint32_t input_ = 0;
    v4l2_std_id standard_ = 0;
    std::vector<std::pair<uint32_t, int32_t>> controls_;
    std::vector<v4l2_pix_format> formatRequests_;
    uint64_t sequence_ = 0;
};

}  // namespace orbenta::fakecam
