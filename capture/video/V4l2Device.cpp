/*
 * Opens video devices through libv4l2 or through an opener given by the caller, and finds the
 * nodes that can capture. OpenVideoCaptureDevice is the common gate: it opens a path, asks for the
 * capabilities and keeps the device only if it streams video; VideoCaptureDevices puts every
 * candidate node through it. The opener and the folder for the whole process sit together in one
 * slot record. Callers fetch them and pass them in, as the search does not read the slot itself.
 */
#include "capture/video/V4l2Device.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <poll.h>
#include <sys/mman.h>

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "acquisition/interfaces/ProcessSlots.h"
#include "foundation/util/LogCategories.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

namespace {

// libv4l2 is loaded where a video device is first opened: linked, it and the format conversion
// library beneath it would be mapped and linked at every start of the program.
#define OB_V4L2_ENTRIES(X) \
    X(Open, v4l2_open)     \
    X(Close, v4l2_close)   \
    X(Ioctl, v4l2_ioctl)   \
    X(Mmap, v4l2_mmap)     \
    X(Munmap, v4l2_munmap)
OB_SYSTEM_LIBRARY(TV4l2Entries, V4l2, OB_LIBV4L2_PATH, OB_V4L2_ENTRIES)

class TLibV4l2Device final : public IV4l2Device {
public:
    // Takes over the descriptor; the destructor closes it through the library that opened it.
    explicit TLibV4l2Device(int Fd) : fd_(Fd) {}
    ~TLibV4l2Device() override { V4l2().Close(fd_); }
    TLibV4l2Device(const TLibV4l2Device&) = delete;
    TLibV4l2Device& operator=(const TLibV4l2Device&) = delete;

    int Ioctl(unsigned long Request, void* Arg) override { return V4l2().Ioctl(fd_, Request, Arg); }
    void* Mmap(size_t Length, int64_t Offset) override
    {
        return V4l2().Mmap(nullptr, Length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, Offset);
    }
    int Munmap(void* Start, size_t Length) override { return V4l2().Munmap(Start, Length); }
    int WaitReadable(int TimeoutMs) override
    {
        pollfd entry{fd_, POLLIN, 0};
        for (;;) {
            const int ready = poll(&entry, 1, TimeoutMs);
            // An interrupted wait starts again with the full timeout.
            if (ready < 0 && errno == EINTR) continue;
            // poll itself succeeds when the device is gone and sets no errno, so one is supplied.
            // If data is readable as well, the result is 1 and the dequeue tells what is wrong.
            if (ready > 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (entry.revents & POLLIN) == 0) {
                errno = ENODEV;
                return -1;
            }
            return ready > 0 ? 1 : ready;
        }
    }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<IV4l2Device> OpenLibV4l2Device(const std::string& Path, int& Error)
{
    int fd = -1;
    // The first use of V4l2() loads the library, and a failed load arrives as an exception.
    try {
        fd = V4l2().Open(Path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    } catch (const std::exception& e) {
        // Without libv4l2 no device opens: the callers tell of a device that cannot be reached.
        LogVideo(std::string("No video devices: ") + e.what(), llInfo);
        Error = ELIBACC;
        return nullptr;
    }
    if (fd < 0) {
        Error = errno;
        return nullptr;
    }
    Error = 0;
    return std::make_unique<TLibV4l2Device>(fd);
}

namespace {

// The program's video devices, in a slot of the process: the module libraries, with their own copy
// of this code, reach the same devices (and a test's fake camera) as the program.
constexpr const char* kVideoDevicesSlot = "orbenta.capture.video-devices";

struct TProgramVideoDevices {
    TV4l2Opener Opener;
    std::string Folder = "/dev";
};

// Returns a copy, or the defaults while nothing has been set. The local pointer keeps the record
// alive during the copy, even if another one is stored meanwhile.
TProgramVideoDevices ProgramVideoDevices()
{
    const std::shared_ptr<void> slot = ProcessSlot(kVideoDevicesSlot);
    return slot ? *static_cast<const TProgramVideoDevices*>(slot.get()) : TProgramVideoDevices{};
}

void SetProgramVideoDevices(TProgramVideoDevices Devices)
{
    SetProcessSlot(kVideoDevicesSlot, std::make_shared<TProgramVideoDevices>(std::move(Devices)));
}

}  // namespace

TV4l2Opener VideoDeviceOpener() { return ProgramVideoDevices().Opener; }

void SetVideoDeviceOpener(TV4l2Opener Opener)
{
    // The record is replaced as a whole, so the folder set earlier is carried over;
    // SetVideoDeviceFolder does the same for the opener.
    TProgramVideoDevices devices = ProgramVideoDevices();
    devices.Opener = std::move(Opener);
    SetProgramVideoDevices(std::move(devices));
}

std::string VideoDeviceFolder() { return ProgramVideoDevices().Folder; }

void SetVideoDeviceFolder(const std::string& Folder)
{
    TProgramVideoDevices devices = ProgramVideoDevices();
    devices.Folder = Folder;
    SetProgramVideoDevices(std::move(devices));
}

int V4l2Xioctl(IV4l2Device& Device, unsigned long Request, void* Arg)
{
    int result;
    do {
        // Other failures return with errno untouched, for the caller to read at once.
        result = Device.Ioctl(Request, Arg);
    } while (result == -1 && errno == EINTR);
    return result;
}

TVideoCaptureDevice OpenVideoCaptureDevice(const std::string& Path, const TV4l2Opener& Opener, int& Error)
{
    std::unique_ptr<IV4l2Device> device = Opener ? Opener(Path, Error) : OpenLibV4l2Device(Path, Error);
    if (!device) return {};
    v4l2_capability caps{};
    if (V4l2Xioctl(*device, VIDIOC_QUERYCAP, &caps) < 0) {
        Error = errno;
        return {};
    }
    // capabilities describes the whole hardware, device_caps this node alone. A camera's metadata
    // node would pass for a capture node by the first.
    const uint32_t what = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? caps.device_caps : caps.capabilities;
    if ((what & V4L2_CAP_VIDEO_CAPTURE) == 0 || (what & V4L2_CAP_STREAMING) == 0) {
        Error = EINVAL;
        return {};
    }
    Error = 0;
    const auto* card = reinterpret_cast<const char*>(caps.card);
    return {std::move(device), std::string(card, strnlen(card, sizeof caps.card))};
}

std::vector<std::string> VideoCaptureDevices(const TV4l2Opener& Opener, const std::string& Folder)
{
    std::vector<std::pair<unsigned long, std::string>> found;
    std::error_code ec;
    // With the error code a missing folder gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(Folder, ec)) {
        const std::string name = entry.path().filename().string();
        // Accepts "video" and one to seven digits, so "video10" passes and "video" or "video1a"
        // does not; seven digits always fit the stoul below.
        if (!name.starts_with("video") || name.size() == 5 || name.size() > 12 ||
            name.find_first_not_of("0123456789", 5) != std::string::npos)
            continue;
        int error = 0;
        // Opened only for the check; the device closes again at the end of the condition.
        if (OpenVideoCaptureDevice(entry.path().string(), Opener, error).Device)
            found.emplace_back(std::stoul(name.substr(5)), entry.path().string());
    }
    // Sorted by the number, as video10 would come before video2 by name.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [number, path] : found) paths.push_back(std::move(path));
    return paths;
}

}  // namespace orbenta
