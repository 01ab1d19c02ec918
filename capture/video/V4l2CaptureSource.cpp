// CaptureSource on a V4L2 device: formats, inputs, standards and controls through the ioctl
// table, streaming with mmap buffers on a capture thread.
#include <linux/videodev2.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "capture/video/CaptureSource.h"
#include "capture/video/FrameToDib.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

// Takes the raw number, so a value outside the enumeration simply gives false. The test is a range
// with both ends included, so it relies on the order of the enumerators between SchickUsb and
// Iris.
bool CameraKindHasPath(uint8_t Kind)
{
    return Kind >= static_cast<uint8_t>(TCameraKind::SchickUsb) && Kind <= static_cast<uint8_t>(TCameraKind::Iris);
}

std::string NoCapturePathMessage(uint8_t Kind)
{
    return "FireWire DV cameras (camera kind " + std::to_string(Kind) + ") cannot be used on this system";
}

namespace {

// Reads a fixed-size driver field up to its zero byte or its end, so a 32-byte name that fills the
// field without a terminator gives 32 characters.
std::string Text(const uint8_t* Chars, size_t Size)
{
    return std::string(reinterpret_cast<const char*>(Chars), strnlen(reinterpret_cast<const char*>(Chars), Size));
}

// Callers pass errno directly after the failing call, before any cleanup that could overwrite it.
std::string ErrnoText(const char* Step, int Error)
{
    return std::string(Step) + ": " + SysErrorMessage(Error);
}

// Classifies an input as 1 for a tuner, 3 for S-Video, 2 for composite and 0 for the rest. Only
// the tuner has a type of its own in V4L2; the others are told apart by name without case. S-Video
// is tried first, so "Composite/S-Video" gives 3.
int32_t PhysicalTypeOf(const v4l2_input& Input)
{
    if (Input.type == V4L2_INPUT_TYPE_TUNER) return 1;
    std::string name = Text(Input.name, sizeof Input.name);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.find("s-video") != std::string::npos || name.find("svideo") != std::string::npos ||
        name.find("s video") != std::string::npos)
        return 3;
    if (name.find("composite") != std::string::npos) return 2;
    return 0;
}

struct TMappedBuffer {
    void* Start = MAP_FAILED;
    size_t Length = 0;
};

// The number asked for; the driver may grant another, and MapBuffers works with the granted count.
constexpr uint32_t BufferCount = 4;
// How long the capture thread waits for a frame before it looks whether it is to stop.
constexpr int FrameWaitMs = 100;

// Runs one opened device. The owner's thread sets it up and calls Start and Stop; between those
// two the capture thread alone uses convert_ and reads buffers_, which is why neither needs a
// lock. convert_ holds on to the device from construction, so device_ must stay declared before
// it.
class TV4l2CaptureSource final : public CaptureSource {
public:
    TV4l2CaptureSource(TCameraKind Kind, std::unique_ptr<IV4l2Device> Device, std::string Name)
        : kind_(Kind), device_(std::move(Device)), name_(std::move(Name)), convert_(*device_)
    {
    }
    // The capture thread works on this object's members, so it has to be gone before they are
    // destroyed.
    ~TV4l2CaptureSource() override { Stop(); }

    TCameraKind Kind() const override { return kind_; }
    std::string Name() const override { return name_; }

    // Succeeds only when the device takes exactly the wanted format. VIDIOC_S_FMT has already
    // applied the driver's own choice by then, so after a mismatch the device stays on that one:
    // asked for 1280 x 720 it may now stand at 640 x 480.
    bool SetFormat(const TCaptureFormat& Format, std::string& Error) override
    {
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = static_cast<uint32_t>(Format.Width);
        format.fmt.pix.height = static_cast<uint32_t>(Format.Height);
        format.fmt.pix.pixelformat = Format.PixelFormat;
        format.fmt.pix.field = V4L2_FIELD_ANY;
        if (V4l2Xioctl(*device_, VIDIOC_S_FMT, &format) < 0) {
            Error = ErrnoText("VIDIOC_S_FMT", errno);
            return false;
        }
        // A driver answers an unsupported request with the nearest format it has.
        if (format.fmt.pix.pixelformat != Format.PixelFormat || format.fmt.pix.width != static_cast<uint32_t>(Format.Width) ||
            format.fmt.pix.height != static_cast<uint32_t>(Format.Height)) {
            Error = "The device offers " + std::to_string(format.fmt.pix.width) + " x " +
                    std::to_string(format.fmt.pix.height) + " instead";
            return false;
        }
        return true;
    }

    std::optional<TCaptureFormat> CurrentFormat() override
    {
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (V4l2Xioctl(*device_, VIDIOC_G_FMT, &format) < 0) return std::nullopt;
        return TCaptureFormat{format.fmt.pix.pixelformat, static_cast<int32_t>(format.fmt.pix.width),
                              static_cast<int32_t>(format.fmt.pix.height)};
    }

    std::vector<TCaptureInput> Inputs() override
    {
        std::vector<TCaptureInput> inputs;
        // The driver ends the list by refusing an index; the limit of 256 ends it for a driver
        // that never does.
        for (uint32_t index = 0; index < 256; ++index) {
            v4l2_input input{};
            input.index = index;
            if (V4l2Xioctl(*device_, VIDIOC_ENUMINPUT, &input) < 0) break;
            inputs.push_back({input.index, Text(input.name, sizeof input.name), PhysicalTypeOf(input)});
        }
        return inputs;
    }

    std::optional<uint32_t> CurrentInput() override
    {
        int index = 0;
        if (V4l2Xioctl(*device_, VIDIOC_G_INPUT, &index) < 0 || index < 0) return std::nullopt;
        return static_cast<uint32_t>(index);
    }

    bool SelectInput(uint32_t Index, std::string& Error) override
    {
        int index = static_cast<int>(Index);
        if (V4l2Xioctl(*device_, VIDIOC_S_INPUT, &index) < 0) {
            Error = ErrnoText("VIDIOC_S_INPUT", errno);
            return false;
        }
        return true;
    }

    // A device without analog standards refuses even the first entry of the list.
    bool HasAnalogStandards() override
    {
        v4l2_standard standard{};
        standard.index = 0;
        return V4l2Xioctl(*device_, VIDIOC_ENUMSTD, &standard) == 0;
    }

    bool SetStandard(uint64_t Standard, std::string& Error) override
    {
        v4l2_std_id id = Standard;
        if (V4l2Xioctl(*device_, VIDIOC_S_STD, &id) < 0) {
            Error = ErrnoText("VIDIOC_S_STD", errno);
            return false;
        }
        return true;
    }

    std::vector<TCaptureControl> Controls() override
    {
        std::vector<TCaptureControl> controls;
        v4l2_queryctrl query{};
        // With this flag the driver answers with the first control whose id is above the given
        // one, and writes that id back into the query.
        query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
        while (controls.size() < 1024 && V4l2Xioctl(*device_, VIDIOC_QUERYCTRL, &query) == 0) {
            const uint32_t id = query.id;
            // Set again before the filters below: a continue without it would query the same
            // control over and over.
            query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
            if ((query.flags & V4L2_CTRL_FLAG_DISABLED) != 0) continue;
            // Other types, such as buttons, strings and class headings, are left out, so a caller
            // meets only numbers, switches and menus.
            if (query.type != V4L2_CTRL_TYPE_INTEGER && query.type != V4L2_CTRL_TYPE_BOOLEAN &&
                query.type != V4L2_CTRL_TYPE_MENU)
                continue;
            TCaptureControl control;
            control.Id = id;
            control.Name = Text(query.name, sizeof query.name);
            control.Type = query.type;
            control.Minimum = query.minimum;
            control.Maximum = query.maximum;
            control.Step = query.step;
            control.Default = query.default_value;
            v4l2_control value{id, 0};
            // A control that cannot be read, for instance a write-only one, shows its default.
            control.Value = V4l2Xioctl(*device_, VIDIOC_G_CTRL, &value) == 0 ? value.value : query.default_value;
            if (query.type == V4L2_CTRL_TYPE_MENU)
                for (int32_t item = std::max(query.minimum, 0); item <= query.maximum && item < 256; ++item) {
                    v4l2_querymenu menu{};
                    menu.id = id;
                    menu.index = static_cast<uint32_t>(item);
                    // Menus may have holes: with a range of 0 to 3 and index 2 refused, the items
                    // are 0, 1 and 3, each kept with its own value.
                    if (V4l2Xioctl(*device_, VIDIOC_QUERYMENU, &menu) == 0)
                        control.MenuItems.emplace_back(item, Text(menu.name, sizeof menu.name));
                }
            controls.push_back(std::move(control));
        }
        return controls;
    }

    bool SetControl(uint32_t Id, int32_t Value, std::string& Error) override
    {
        v4l2_control control{Id, Value};
        if (V4l2Xioctl(*device_, VIDIOC_S_CTRL, &control) < 0) {
            Error = ErrnoText("VIDIOC_S_CTRL", errno);
            return false;
        }
        return true;
    }

    // Reads the format the device has now, prepares the converter for it, maps and queues the
    // buffers, switches the stream on and only then starts the thread; each failure releases what
    // was set up before it. Sink and Lost are called on the capture thread. If it is already
    // streaming, the call returns true and the new Sink and Lost are not used.
    bool Start(TFrameSink Sink, std::function<void(const std::string&)> Lost, std::string& Error) override
    {
        if (Streaming()) return true;
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (V4l2Xioctl(*device_, VIDIOC_G_FMT, &format) < 0) {
            Error = ErrnoText("VIDIOC_G_FMT", errno);
            return false;
        }
        if (!convert_.SetFormat(format.fmt.pix, Error)) return false;
        if (!MapBuffers(Error)) {
            // MapBuffers may fail halfway, with some buffers already mapped.
            UnmapBuffers();
            return false;
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (V4l2Xioctl(*device_, VIDIOC_STREAMON, &type) < 0) {
            Error = ErrnoText("VIDIOC_STREAMON", errno);
            UnmapBuffers();
            return false;
        }
        thread_ = std::jthread([this, sink = std::move(Sink), lost = std::move(Lost)](std::stop_token Stop) {
            Capture(Stop, sink, lost);
        });
        return true;
    }

    // Ends the thread before switching the stream off and unmapping, because Capture reads the
    // mapped memory. The wait is at most about one FrameWaitMs plus the frame in hand. Not to be
    // called from Sink or Lost, as a thread cannot join itself.
    void Stop() override
    {
        if (!thread_.joinable()) return;
        thread_.request_stop();
        thread_.join();
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        V4l2Xioctl(*device_, VIDIOC_STREAMOFF, &type);
        UnmapBuffers();
    }

    // Stays true after the capture thread has ended through Lost, since the thread is still to be
    // joined; Stop has to come before a new Start.
    bool Streaming() const override { return thread_.joinable(); }

private:
    bool MapBuffers(std::string& Error)
    {
        v4l2_requestbuffers request{};
        request.count = BufferCount;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (V4l2Xioctl(*device_, VIDIOC_REQBUFS, &request) < 0) {
            Error = ErrnoText("VIDIOC_REQBUFS", errno);
            return false;
        }
        // The driver has written the granted count back into the request.
        if (request.count == 0 || request.count > 32) {
            Error = "The device gave " + std::to_string(request.count) + " capture buffers";
            return false;
        }
        for (uint32_t index = 0; index < request.count; ++index) {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = index;
            if (V4l2Xioctl(*device_, VIDIOC_QUERYBUF, &buffer) < 0) {
                Error = ErrnoText("VIDIOC_QUERYBUF", errno);
                return false;
            }
            TMappedBuffer mapped;
            mapped.Start = device_->Mmap(buffer.length, buffer.m.offset);
            if (mapped.Start == MAP_FAILED) {
                Error = ErrnoText("mmap", errno);
                return false;
            }
            mapped.Length = buffer.length;
            // Recorded before it is queued, so that UnmapBuffers also releases it when VIDIOC_QBUF
            // fails.
            buffers_.push_back(mapped);
            // The driver fills only queued buffers, so all of them are handed over before the
            // stream starts.
            if (V4l2Xioctl(*device_, VIDIOC_QBUF, &buffer) < 0) {
                Error = ErrnoText("VIDIOC_QBUF", errno);
                return false;
            }
        }
        return true;
    }

    void UnmapBuffers()
    {
        // Unmapped first, as a driver may refuse to free buffers that are still mapped. The
        // request for 0 buffers below then frees them, without which a later change of format can
        // be refused as busy.
        for (const TMappedBuffer& buffer : buffers_) device_->Munmap(buffer.Start, buffer.Length);
        buffers_.clear();
        v4l2_requestbuffers request{};
        request.count = 0;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        V4l2Xioctl(*device_, VIDIOC_REQBUFS, &request);
    }

    // The body of the capture thread: waits, dequeues a buffer, converts it, hands the rows to
    // Sink and queues the buffer again. It ends on a stop request or after reporting one failure
    // through Lost.
    void Capture(const std::stop_token& Stop, const TFrameSink& Sink,
                 const std::function<void(const std::string&)>& Lost)
    {
        const auto start = std::chrono::steady_clock::now();
        while (!Stop.stop_requested()) {
            const int ready = device_->WaitReadable(FrameWaitMs);
            // A timeout is no error; it only brings the loop back to the stop request.
            if (ready == 0) continue;
            if (ready < 0) {
                if (Lost) Lost(ErrnoText("poll", errno));
                return;
            }
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            if (V4l2Xioctl(*device_, VIDIOC_DQBUF, &buffer) < 0) {
                // The device is opened non-blocking, so a wake-up without a finished buffer ends
                // here and the loop waits again.
                if (errno == EAGAIN) continue;
                if (Lost) Lost(ErrnoText("VIDIOC_DQBUF", errno));
                return;
            }
            // A frame the driver marks as damaged is not shown, but its buffer still goes back
            // below.
            if (buffer.index < buffers_.size() && (buffer.flags & V4L2_BUF_FLAG_ERROR) == 0) {
                const TMappedBuffer& mapped = buffers_[buffer.index];
                // The driver's byte count is capped by the mapping: 700000 bytes reported in a
                // buffer of 614400 are read as 614400.
                const size_t used = std::min<size_t>(buffer.bytesused, mapped.Length);
                if (const uint8_t* rows = convert_.Convert(static_cast<const uint8_t*>(mapped.Start), used)) {
                    TCaptureFrame frame;
                    frame.Rows = rows;
                    frame.Length = convert_.ImageBytes();
                    frame.Width = convert_.Width();
                    frame.Height = convert_.Height();
                    // Seconds since the thread began, on a clock that changes of the system time
                    // do not move.
                    frame.Time = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    Sink(frame);
                }
            }
            // Only after Sink has returned, so the driver cannot overwrite the buffer during the
            // conversion. A slow Sink therefore keeps one buffer from the driver. Skipped frames
            // pass here too, or with 4 buffers four of them would leave the driver none to fill.
            if (V4l2Xioctl(*device_, VIDIOC_QBUF, &buffer) < 0) {
                if (Lost) Lost(ErrnoText("VIDIOC_QBUF", errno));
                return;
            }
        }
    }

    TCameraKind kind_;
    std::unique_ptr<IV4l2Device> device_;
    std::string name_;
    TFrameToDib convert_;  // used by the capture thread while streaming
    std::vector<TMappedBuffer> buffers_;
    std::jthread thread_;  // last: joined before the rest goes
};

}  // namespace

// The source takes over the device and is named after its card; on failure the result is nullptr
// and Error holds the errno. No format is set and no stream started yet.
std::unique_ptr<CaptureSource> OpenCaptureSource(TCameraKind Kind, const std::string& Path, const TV4l2Opener& Opener,
                                                 int& Error)
{
    TVideoCaptureDevice opened = OpenVideoCaptureDevice(Path, Opener, Error);
    if (!opened.Device) return nullptr;
    return std::make_unique<TV4l2CaptureSource>(Kind, std::move(opened.Device), std::move(opened.Card));
}

}  // namespace orbenta
