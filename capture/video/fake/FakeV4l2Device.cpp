/*
 * Imitates a V4L2 capture device in memory, answering the ioctl, mmap and wait calls a capture
 * client makes. TFakeCamera holds what belongs to the camera (format, input, standard, control
 * values, frame counter), while each TFakeV4l2Device from its Opener has its own buffers, queue
 * and streaming flag; the camera's mutex guards both. A client requests buffers, maps and queues
 * them, starts streaming, then waits and dequeues. No thread produces frames: a frame falls due by
 * the clock and is drawn into the buffer during the dequeue call.
 */
#include "capture/video/fake/FakeV4l2Device.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

namespace orbenta::fakecam {

namespace {

constexpr int OffsetShift = 12;  // buffer i lies at offset i << 12, as a driver's page offsets

// Cuts the text to Size - 1 bytes, so the cleared target keeps a terminating zero. Size must be at
// least 1.
void CopyTextTo(uint8_t* Target, size_t Size, const std::string& Text)
{
    std::memset(Target, 0, Size);
    std::memcpy(Target, Text.data(), std::min(Text.size(), Size - 1));
}

template <size_t N>
void CopyText(uint8_t (&Target)[N], const std::string& Text)
{
    CopyTextTo(Target, N, Text);
}

// Reports an error as a system call does, through errno and a result of -1.
int Fail(int Error)
{
    errno = Error;
    return -1;
}

// A format other than the two 24-bit ones counts as 2 bytes, which fits YUYV.
uint32_t BytesPerPixel(uint32_t PixelFormat) { return PixelFormat == V4L2_PIX_FMT_BGR24 || PixelFormat == V4L2_PIX_FMT_RGB24 ? 3 : 2; }

// Writes rows top first. YUYV stores two pixels in four bytes (Y, U, Y, V): the pattern's green
// serves as brightness and the chroma stays at the neutral 128, so the picture is gray. The pair
// loop leaves the last column of an odd width untouched.
void FillFrame(uint8_t* Data, const v4l2_pix_format& Format, uint64_t Sequence, TFakePattern Pattern)
{
    for (uint32_t y = 0; y < Format.height; ++y) {
        uint8_t* row = Data + static_cast<size_t>(y) * Format.bytesperline;
        if (Format.pixelformat == V4L2_PIX_FMT_YUYV) {
            for (uint32_t x = 0; x + 1 < Format.width; x += 2) {
                row[2 * x] = Pattern(x, y, Sequence).Green;
                row[2 * x + 1] = 128;
                row[2 * x + 2] = Pattern(x + 1, y, Sequence).Green;
                row[2 * x + 3] = 128;
            }
        } else {
            for (uint32_t x = 0; x < Format.width; ++x) {
                const TFakePixel pixel = Pattern(x, y, Sequence);
                row[3 * x] = pixel.Blue;
                row[3 * x + 1] = pixel.Green;
                row[3 * x + 2] = pixel.Red;
            }
        }
    }
}

}  // namespace

// Each channel wraps at 256: X = 5, Y = 3, Sequence = 254 gives 3 (from 259), 3 and 6. Since
// Sequence enters the first channel, consecutive frames differ and a reader can tell them apart.
TFakePixel FakePatternPixel(uint32_t X, uint32_t Y, uint64_t Sequence)
{
    return {static_cast<uint8_t>(X + Sequence), static_cast<uint8_t>(Y), static_cast<uint8_t>(X ^ Y)};
}

// One opened handle of the camera. It shares ownership of the camera, which therefore lives at
// least as long as the handle.
class TFakeV4l2Device final : public IV4l2Device {
public:
    explicit TFakeV4l2Device(std::shared_ptr<TFakeCamera> Camera) : camera_(std::move(Camera)) {}
    ~TFakeV4l2Device() override
    {
        const std::lock_guard lock(camera_->mutex_);
        streaming_ = false;
    }

    // Runs each request completely under the camera's mutex and returns 0, or -1 with errno set.
    // Arg must point to the structure that V4L2 defines for the request, which is often input and
    // output at once.
    int Ioctl(unsigned long Request, void* Arg) override
    {
        std::unique_lock lock(camera_->mutex_);
        TFakeCamera& c = *camera_;
        // Checked ahead of the request, so a handle opened before the camera was unplugged fails
        // from then on, whatever it asks.
        if (c.unplugged_) return Fail(ENODEV);
        switch (Request) {
        case VIDIOC_QUERYCAP: {
            auto& caps = *static_cast<v4l2_capability*>(Arg);
            std::memset(&caps, 0, sizeof caps);
            CopyText(caps.driver, "fakecam");
            CopyText(caps.card, c.config_.Card);
            CopyText(caps.bus_info, "fake:0");
            caps.version = 0x060100;
            caps.device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
            // V4L2_CAP_DEVICE_CAPS tells the client that device_caps is filled in.
            caps.capabilities = caps.device_caps | V4L2_CAP_DEVICE_CAPS;
            return 0;
        }
        case VIDIOC_ENUM_FMT: {
            auto& desc = *static_cast<v4l2_fmtdesc*>(Arg);
            // EINVAL past the last entry is how a V4L2 client learns that an enumeration has
            // ended.
            if (desc.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || desc.index >= c.config_.PixelFormats.size()) return Fail(EINVAL);
            // The index is saved because the memset clears the structure it came in.
            const uint32_t index = desc.index;
            std::memset(&desc, 0, sizeof desc);
            desc.index = index;
            desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            desc.pixelformat = c.config_.PixelFormats[index];
            CopyText(desc.description, desc.pixelformat == V4L2_PIX_FMT_YUYV ? "YUYV 4:2:2" : "24-bit BGR 8-8-8");
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES: {
            auto& size = *static_cast<v4l2_frmsizeenum*>(Arg);
            if (!HasFormat(size.pixel_format) || size.index >= c.config_.Sizes.size()) return Fail(EINVAL);
            size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
            size.discrete.width = c.config_.Sizes[size.index].first;
            size.discrete.height = c.config_.Sizes[size.index].second;
            return 0;
        }
        case VIDIOC_ENUM_FRAMEINTERVALS: {
            auto& interval = *static_cast<v4l2_frmivalenum*>(Arg);
            if (interval.index != 0 || !HasFormat(interval.pixel_format)) return Fail(EINVAL);
            interval.type = V4L2_FRMIVAL_TYPE_DISCRETE;
            interval.discrete.numerator = 1;
            // A rate of 0 or less means frames without pacing, which is advertised as 1/1000 s.
            interval.discrete.denominator = c.config_.FramesPerSecond > 0 ? static_cast<uint32_t>(c.config_.FramesPerSecond) : 1000;
            return 0;
        }
        case VIDIOC_G_FMT: {
            auto& format = *static_cast<v4l2_format*>(Arg);
            if (format.type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return Fail(EINVAL);
            format.fmt.pix = c.format_;
            return 0;
        }
        // Both requests answer with the nearest supported format rather than an error. Only
        // VIDIOC_S_FMT stores it, and it also records the format as asked, before the adjustment.
        case VIDIOC_TRY_FMT:
        case VIDIOC_S_FMT: {
            auto& format = *static_cast<v4l2_format*>(Arg);
            if (format.type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return Fail(EINVAL);
            if (Request == VIDIOC_S_FMT) {
                // The buffers were sized for the current format, so it is locked while they exist.
                // VIDIOC_REQBUFS with a count of 0 releases them.
                if (!buffers_.empty()) return Fail(EBUSY);
                c.formatRequests_.push_back(format.fmt.pix);
            }
            format.fmt.pix = Adjusted(format.fmt.pix);
            if (Request == VIDIOC_S_FMT) c.format_ = format.fmt.pix;
            return 0;
        }
        case VIDIOC_ENUMINPUT: {
            auto& input = *static_cast<v4l2_input*>(Arg);
            if (input.index >= c.config_.Inputs.size()) return Fail(EINVAL);
            const uint32_t index = input.index;
            std::memset(&input, 0, sizeof input);
            input.index = index;
            CopyText(input.name, c.config_.Inputs[index].Name);
            input.type = c.config_.Inputs[index].Type;
            for (const v4l2_std_id id : c.config_.Standards) input.std |= id;
            input.capabilities = c.config_.Standards.empty() ? 0 : V4L2_IN_CAP_STD;
            return 0;
        }
        case VIDIOC_G_INPUT: *static_cast<int*>(Arg) = static_cast<int>(c.input_); return 0;
        case VIDIOC_S_INPUT: {
            const int index = *static_cast<int*>(Arg);
            if (index < 0 || static_cast<size_t>(index) >= c.config_.Inputs.size()) return Fail(EINVAL);
            c.input_ = static_cast<uint32_t>(index);
            return 0;
        }
        case VIDIOC_ENUMSTD: {
            auto& standard = *static_cast<v4l2_standard*>(Arg);
            if (c.config_.Standards.empty()) return Fail(ENODATA);
            if (standard.index >= c.config_.Standards.size()) return Fail(EINVAL);
            standard.id = c.config_.Standards[standard.index];
            CopyText(standard.name, "standard " + std::to_string(standard.index));
            return 0;
        }
        case VIDIOC_G_STD:
            if (c.config_.Standards.empty()) return Fail(ENODATA);
            *static_cast<v4l2_std_id*>(Arg) = c.standard_;
            return 0;
        case VIDIOC_S_STD: {
            if (c.config_.Standards.empty()) return Fail(ENODATA);
            const v4l2_std_id wanted = *static_cast<v4l2_std_id*>(Arg);
            v4l2_std_id supported = 0;
            for (const v4l2_std_id id : c.config_.Standards) supported |= id;
            if ((wanted & supported) == 0) return Fail(EINVAL);
            // Of the standards asked for, the supported ones are kept, so the stored value can
            // hold several bits; a request without a supported one has failed above.
            c.standard_ = wanted & supported;
            return 0;
        }
        case VIDIOC_QUERYCTRL: {
            auto& query = *static_cast<v4l2_queryctrl*>(Arg);
            // With the next flag the search returns the smallest Id above the given one, so a
            // client walks the controls in ascending order whatever their order in the
            // configuration. With Ids 9, 5 and 12, asking for the next after 5 finds 9. Without
            // the flag the Id must match exactly.
            const bool next = (query.id & V4L2_CTRL_FLAG_NEXT_CTRL) != 0;
            const uint32_t id = query.id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
            const TFakeControl* found = nullptr;
            for (const TFakeControl& control : c.config_.Controls)
                if (next ? control.Id > id && (found == nullptr || control.Id < found->Id) : control.Id == id) found = &control;
            if (found == nullptr) return Fail(EINVAL);
            std::memset(&query, 0, sizeof query);
            query.id = found->Id;
            query.type = found->Type;
            CopyText(query.name, found->Name);
            query.minimum = found->Minimum;
            query.maximum = found->Maximum;
            query.step = found->Step;
            query.default_value = found->Default;
            return 0;
        }
        case VIDIOC_QUERYMENU: {
            auto& menu = *static_cast<v4l2_querymenu*>(Arg);
            for (const TFakeControl& control : c.config_.Controls)
                if (control.Id == menu.id && menu.index < control.MenuItems.size()) {
                    CopyTextTo(menu.name, sizeof menu.name, control.MenuItems[menu.index]);
                    return 0;
                }
            return Fail(EINVAL);
        }
        case VIDIOC_G_CTRL:
        case VIDIOC_S_CTRL: {
            auto& value = *static_cast<v4l2_control*>(Arg);
            const TFakeControl* control = nullptr;
            for (const TFakeControl& candidate : c.config_.Controls)
                if (candidate.Id == value.id) control = &candidate;
            if (control == nullptr) return Fail(EINVAL);
            // The camera's constructor stored a value for each configured control, so one found in
            // the loop above has its entry here.
            auto stored = std::find_if(c.controls_.begin(), c.controls_.end(), [&](const auto& e) { return e.first == value.id; });
            if (Request == VIDIOC_G_CTRL) {
                value.value = stored->second;
                return 0;
            }
            // An out-of-range value is refused rather than clamped, and the stored one stays.
            if (value.value < control->Minimum || value.value > control->Maximum) return Fail(ERANGE);
            stored->second = value.value;
            return 0;
        }
        case VIDIOC_REQBUFS: {
            auto& request = *static_cast<v4l2_requestbuffers*>(Arg);
            if (request.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || request.memory != V4L2_MEMORY_MMAP) return Fail(EINVAL);
            // Replacing the buffers would pull the memory away from a running stream.
            if (streaming_) return Fail(EBUSY);
            queue_.clear();
            // At most 8 buffers are given, and the count written back tells the client how many it
            // got. Assigning new vectors ends the life of the old buffers, so pointers from
            // earlier Mmap calls must no longer be used.
            buffers_.assign(std::min<uint32_t>(request.count, 8), std::vector<uint8_t>(c.format_.sizeimage));
            // Static frames are drawn once here, which spares the drawing of a whole picture at
            // each dequeue.
            if (c.config_.StaticFrames)
                for (auto& buffer : buffers_) FillFrame(buffer.data(), c.format_, 0, c.config_.Pattern);
            request.count = static_cast<uint32_t>(buffers_.size());
            return 0;
        }
        case VIDIOC_QUERYBUF:
        case VIDIOC_QBUF: {
            auto& buffer = *static_cast<v4l2_buffer*>(Arg);
            if (buffer.index >= buffers_.size() || buffer.memory != V4L2_MEMORY_MMAP) return Fail(EINVAL);
            buffer.length = static_cast<uint32_t>(buffers_[buffer.index].size());
            // Buffer 2 gets the offset 8192; Mmap shifts it back to find the index.
            buffer.m.offset = buffer.index << OffsetShift;
            if (Request == VIDIOC_QBUF) {
                // A buffer may wait in the queue only once, or two dequeues would hand out the
                // same memory.
                if (std::find(queue_.begin(), queue_.end(), buffer.index) != queue_.end()) return Fail(EINVAL);
                queue_.push_back(buffer.index);
                // A waiter that found the queue empty sleeps until its own timeout; waking it lets
                // it wait for the next frame's time instead.
                c.frameWake_.notify_all();
            }
            return 0;
        }
        case VIDIOC_DQBUF: {
            auto& buffer = *static_cast<v4l2_buffer*>(Arg);
            if (!streaming_) return Fail(EINVAL);
            // Dequeuing does not block, as on a device opened non-blocking: the client gets EAGAIN
            // and is expected to use WaitReadable.
            if (!FrameReady()) return Fail(EAGAIN);
            const uint32_t index = queue_.front();
            queue_.pop_front();
            uint8_t* data = buffers_[index].data();
            // The counter belongs to the camera, so numbers run on across stream restarts and
            // reopened devices.
            const uint64_t sequence = c.sequence_++;
            // Only the first bytes of a static picture change, to the frame's number in the
            // machine's byte order; the rest stays as drawn by VIDIOC_REQBUFS.
            if (c.config_.StaticFrames) std::memcpy(data, &sequence, std::min<size_t>(sizeof sequence, buffers_[index].size()));
            else FillFrame(data, c.format_, sequence, c.config_.Pattern);
            ScheduleNext();
            buffer.index = index;
            buffer.bytesused = c.format_.sizeimage;
            buffer.length = static_cast<uint32_t>(buffers_[index].size());
            buffer.m.offset = index << OffsetShift;
            buffer.sequence = static_cast<uint32_t>(sequence);
            buffer.flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_DONE;
            buffer.field = V4L2_FIELD_NONE;
            return 0;
        }
        case VIDIOC_STREAMON:
            if (buffers_.empty()) return Fail(EINVAL);
            streaming_ = true;
            // The first frame falls due one interval after the start.
            nextFrame_ = std::chrono::steady_clock::now() + Interval();
            return 0;
        case VIDIOC_STREAMOFF:
            streaming_ = false;
            // Stopping drops the queued indices but keeps the buffers, so a restart has to queue
            // them again.
            queue_.clear();
            return 0;
        default: return Fail(ENOTTY);
        }
    }

    // Hands out the buffer's own memory, so what a dequeue draws is visible there directly. The
    // pointer holds until the next successful VIDIOC_REQBUFS or the end of the device.
    void* Mmap(size_t Length, int64_t Offset) override
    {
        const std::lock_guard lock(camera_->mutex_);
        const auto index = static_cast<size_t>(Offset >> OffsetShift);
        if (Offset < 0 || index >= buffers_.size() || Length > buffers_[index].size()) {
            errno = EINVAL;
            return MAP_FAILED;
        }
        return buffers_[index].data();
    }

    // Nothing to undo: buffers_ owns the memory.
    int Munmap(void*, size_t) override { return 0; }

    // Returns 1 when a frame can be dequeued or the camera is unplugged, 0 at the timeout.
    // Unplugging counts as readable so that the reader goes on to an Ioctl and meets ENODEV there.
    int WaitReadable(int TimeoutMs) override
    {
        std::unique_lock lock(camera_->mutex_);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        while (!camera_->unplugged_ && !FrameReady()) {
            auto until = end;
            // No one signals when a frame falls due, so the wait itself must end at that time.
            if (streaming_ && !queue_.empty()) until = std::min(until, nextFrame_);
            // A timeout at nextFrame_ only goes round the loop, where FrameReady then holds; just
            // one at or past the caller's own end leaves here.
            if (camera_->frameWake_.wait_until(lock, until) == std::cv_status::timeout &&
                std::chrono::steady_clock::now() >= end)
                return FrameReady() || camera_->unplugged_ ? 1 : 0;
        }
        return 1;
    }

private:
    bool HasFormat(uint32_t PixelFormat) const
    {
        const auto& formats = camera_->config_.PixelFormats;
        return std::find(formats.begin(), formats.end(), PixelFormat) != formats.end();
    }

    // Takes the asked pixel format if the camera has it, else its first, and the size with the
    // least sum of width and height differences. With 640 x 480 and 1280 x 720 on offer, 800 x 600
    // gets 640 x 480 (160 + 120 = 280 against 480 + 120 = 600); on a tie the earlier size wins.
    // The configuration must name at least one format and one size.
    v4l2_pix_format Adjusted(v4l2_pix_format Asked) const
    {
        const TFakeCameraConfig& config = camera_->config_;
        v4l2_pix_format format{};
        format.pixelformat = HasFormat(Asked.pixelformat) ? Asked.pixelformat : config.PixelFormats.front();
        auto best = config.Sizes.front();
        int64_t bestDistance = INT64_MAX;
        for (const auto& size : config.Sizes) {
            const int64_t distance = std::abs(int64_t{size.first} - Asked.width) + std::abs(int64_t{size.second} - Asked.height);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = size;
            }
        }
        format.width = best.first;
        format.height = best.second;
        format.field = V4L2_FIELD_NONE;
        format.bytesperline = format.width * BytesPerPixel(format.pixelformat);
        format.sizeimage = format.bytesperline * format.height;
        format.colorspace = V4L2_COLORSPACE_SRGB;
        return format;
    }

    // 25 frames per second give 40 ms. Zero makes a frame due as soon as a buffer is queued on a
    // running stream.
    std::chrono::steady_clock::duration Interval() const
    {
        const double fps = camera_->config_.FramesPerSecond;
        if (fps <= 0) return std::chrono::steady_clock::duration::zero();
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / fps));
    }

    bool FrameReady() const { return streaming_ && !queue_.empty() && std::chrono::steady_clock::now() >= nextFrame_; }

    void ScheduleNext()
    {
        const auto now = std::chrono::steady_clock::now();
        // Counting from the due time and not from now keeps the rate steady. At 40 ms a frame due
        // at 100 and read at 110 is followed by one at 140; read at 200, the next is moved from
        // 140 to 200.
        nextFrame_ += Interval();
        if (nextFrame_ < now) nextFrame_ = now;  // a slow reader gets no burst of frames
    }

    std::shared_ptr<TFakeCamera> camera_;
    // Under the camera's mutex.
    std::vector<std::vector<uint8_t>> buffers_;
    // Indices of the buffers the client has handed over, oldest first; the front one is filled
    // next.
    std::deque<uint32_t> queue_;
    bool streaming_ = false;
    std::chrono::steady_clock::time_point nextFrame_{};
};

// The camera has to be owned by a shared_ptr, because Opener calls shared_from_this.
std::shared_ptr<TFakeCamera> TFakeCamera::Create(TFakeCameraConfig Config)
{
    return std::shared_ptr<TFakeCamera>(new TFakeCamera(std::move(Config)));
}

// Starts with the first configured pixel format, size and standard and with each control at its
// default. Formats and sizes must not be empty; standards may be.
TFakeCamera::TFakeCamera(TFakeCameraConfig Config) : config_(std::move(Config))
{
    for (const TFakeControl& control : config_.Controls) controls_.emplace_back(control.Id, control.Default);
    v4l2_pix_format first{};
    first.pixelformat = config_.PixelFormats.front();
    first.width = config_.Sizes.front().first;
    first.height = config_.Sizes.front().second;
    first.bytesperline = first.width * BytesPerPixel(first.pixelformat);
    first.sizeimage = first.bytesperline * first.height;
    first.field = V4L2_FIELD_NONE;
    format_ = first;
    if (!config_.Standards.empty()) standard_ = config_.Standards.front();
}

// Failures is compared with the count of all open attempts so far, not only those after this call:
// with 2, the camera's first and second attempts fail and the third succeeds.
void TFakeCamera::FailOpens(int Failures, int Error)
{
    const std::lock_guard lock(mutex_);
    failOpens_ = Failures;
    openError_ = Error;
}

void TFakeCamera::OnOpen(std::function<void(int)> Hook)
{
    const std::lock_guard lock(mutex_);
    onOpen_ = std::move(Hook);
}

void TFakeCamera::Unplug()
{
    const std::lock_guard lock(mutex_);
    unplugged_ = true;
    // Wakes readers inside WaitReadable, which would otherwise notice only at their next wake-up.
    frameWake_.notify_all();
}

TV4l2Opener TFakeCamera::Opener()
{
    // The function holds the camera by shared_ptr, so it may be called after its creator has let
    // go. The device path is ignored.
    return [self = shared_from_this()](const std::string&, int& Error) -> std::unique_ptr<IV4l2Device> {
        std::function<void(int)> hook;
        int attempt = 0;
        bool fail = false;
        {
            const std::lock_guard lock(self->mutex_);
            attempt = ++self->openTries_;
            hook = self->onOpen_;
            fail = attempt <= self->failOpens_ || self->unplugged_;
            // ENODEV takes precedence over the error set by FailOpens.
            Error = fail ? (self->unplugged_ ? ENODEV : self->openError_) : 0;
        }
        // Called on a copy and after the mutex is released, so the hook can use the camera's own
        // methods without a deadlock. The outcome is already decided: a hook that unplugs the
        // camera still lets this open succeed, and the device then fails at its first Ioctl.
        if (hook) hook(attempt);
        if (fail) return nullptr;
        return std::make_unique<TFakeV4l2Device>(self);
    };
}

// Failed attempts count too.
int TFakeCamera::OpenTries() const
{
    const std::lock_guard lock(mutex_);
    return openTries_;
}

v4l2_pix_format TFakeCamera::Format() const
{
    const std::lock_guard lock(mutex_);
    return format_;
}

uint32_t TFakeCamera::Input() const
{
    const std::lock_guard lock(mutex_);
    return input_;
}

v4l2_std_id TFakeCamera::Standard() const
{
    const std::lock_guard lock(mutex_);
    return standard_;
}

// An unknown Id gives 0, the same as a control whose value is 0.
int32_t TFakeCamera::ControlValue(uint32_t Id) const
{
    const std::lock_guard lock(mutex_);
    for (const auto& [id, value] : controls_)
        if (id == Id) return value;
    return 0;
}

// The formats as clients asked for them, in order. VIDIOC_TRY_FMT and requests refused with EBUSY
// leave no entry.
std::vector<v4l2_pix_format> TFakeCamera::FormatRequests() const
{
    const std::lock_guard lock(mutex_);
    return formatRequests_;
}

// Counts dequeued frames over all handles, which is also the number the next frame will carry.
uint64_t TFakeCamera::FramesDelivered() const
{
    const std::lock_guard lock(mutex_);
    return sequence_;
}

}  // namespace orbenta::fakecam
