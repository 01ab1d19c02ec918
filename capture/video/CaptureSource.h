// A camera or video grabber as the video form's capture code sees it: the camera kind the form
// gives it, its capture format, its inputs (the crossbar of a grabber), the analog TV standard,
// its controls, and streaming on a capture thread of its own that hands each frame, as the rows
// of a 24-bit DIB, to a sink.
//
// Kinds 3 to 10 are USB cameras and grabbers, reached through V4L2 (OpenCaptureSource). The
// FireWire DV kinds 0 to 2 have no path on this system: choosing one gives NoCapturePathMessage.
//
// Thread rules: every call is made on the main thread; the sink runs on the capture thread
// between Start and the return of Stop, and must not call back into the source.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/video/V4l2Device.h"

namespace orbenta {

// The camera kinds of the video form's sources.
enum class TCameraKind : uint8_t {
    DvNtsc = 0,       // FireWire DV, 525 lines
    DvPal = 1,        // FireWire DV, 625 lines
    DvYCrCb = 2,      // FireWire DV through a YCrCb converter
    SchickUsb = 3,    // capture format RGB 24 640 x 480 (YUY2 as the fallback)
    SoproUsb = 4,     // camera register button
    PointNixUsb = 5,
    VistaCamUsb = 6,
    WinusGrabber = 7,
    VistaCamIx = 8,
    DiagnoCam = 9,
    Iris = 10,
};

// Whether the kind has a capture path on this system (3 to 10).
bool CameraKindHasPath(uint8_t Kind);
// The message for a kind without a path: "FireWire DV cameras (camera kind %d) cannot be used on
// this system".
std::string NoCapturePathMessage(uint8_t Kind);

struct TCaptureFormat {
    uint32_t PixelFormat = 0;  // V4L2 pixel format
    int32_t Width = 0;
    int32_t Height = 0;
};

// One input of the device. PhysicalType is the crossbar connector type it stands for (1 tuner,
// 2 composite, 3 S-Video; 0 when its name tells none).
struct TCaptureInput {
    uint32_t Index = 0;
    std::string Name;
    int32_t PhysicalType = 0;
};

struct TCaptureControl {
    uint32_t Id = 0;
    std::string Name;
    uint32_t Type = 0;  // V4L2 control type: integer, boolean, menu
    int32_t Minimum = 0, Maximum = 0, Step = 1, Default = 0, Value = 0;
    std::vector<std::pair<int32_t, std::string>> MenuItems;
};

// One frame as DIB rows (bottom row first, rows padded to 4 bytes, 24-bit BGR), valid during the
// sink's call only. Time is the capture time in seconds.
struct TCaptureFrame {
    const uint8_t* Rows = nullptr;
    size_t Length = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    double Time = 0;
};
using TFrameSink = std::function<void(const TCaptureFrame&)>;

class CaptureSource {
public:
    virtual ~CaptureSource() = default;

    virtual TCameraKind Kind() const = 0;
    // The device's name ("card"), for logs and captions.
    virtual std::string Name() const = 0;

    // Sets width, height and pixel format; false (with Error) when the device refuses or answers
    // with another format.
    virtual bool SetFormat(const TCaptureFormat& Format, std::string& Error) = 0;
    virtual std::optional<TCaptureFormat> CurrentFormat() = 0;

    // The inputs; empty when the device has no choice of inputs.
    virtual std::vector<TCaptureInput> Inputs() = 0;
    virtual std::optional<uint32_t> CurrentInput() = 0;
    virtual bool SelectInput(uint32_t Index, std::string& Error) = 0;

    // Whether the current input has analog TV standards to choose from.
    virtual bool HasAnalogStandards() = 0;
    // Standard is a V4L2 standard set.
    virtual bool SetStandard(uint64_t Standard, std::string& Error) = 0;

    virtual std::vector<TCaptureControl> Controls() = 0;
    virtual bool SetControl(uint32_t Id, int32_t Value, std::string& Error) = 0;

    // Starts streaming in the current format; Sink gets each frame on the capture thread. When the
    // device is lost while streaming, Lost (may be empty) is called once on the capture thread
    // with the reason, and no frame follows.
    virtual bool Start(TFrameSink Sink, std::function<void(const std::string&)> Lost, std::string& Error) = 0;
    // Stops streaming; returns once the capture thread has ended. Nothing while stopped.
    virtual void Stop() = 0;
    virtual bool Streaming() const = 0;
};

// The V4L2 device at Path opened through Opener (libv4l2 when empty) for a kind with a path:
// nullptr with Error (the errno of the failure) when it cannot be opened or is no video capture
// device (EINVAL then).
std::unique_ptr<CaptureSource> OpenCaptureSource(TCameraKind Kind, const std::string& Path, const TV4l2Opener& Opener,
                                                 int& Error);

}  // namespace orbenta
