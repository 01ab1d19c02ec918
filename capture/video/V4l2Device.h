// The calls of libv4l2 that the capture code makes on a video device: open, the ioctl table,
// mmap streaming and waiting for a frame. Cameras and grabbers are reached through libv4l2,
// which converts formats the device lacks (RGB 24 from YUYV or MJPEG) in the library; tests put
// a fake device of ours (capture/video/fake) behind the same calls.
//
// A device is used by one thread at a time for streaming (the capture thread) and by the main
// thread for everything else; the owner does not overlap the two on one request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orbenta {

class IV4l2Device {
public:
    virtual ~IV4l2Device() = default;
    // As ioctl(2): 0 (or a non-negative count) on success, -1 with errno set on failure.
    virtual int Ioctl(unsigned long Request, void* Arg) = 0;
    // A buffer of the device (VIDIOC_QUERYBUF's length and offset) in our address space;
    // MAP_FAILED with errno on failure.
    virtual void* Mmap(size_t Length, int64_t Offset) = 0;
    virtual int Munmap(void* Start, size_t Length) = 0;
    // Waits until a buffer can be dequeued: 1 ready, 0 after TimeoutMs, -1 with errno on failure.
    virtual int WaitReadable(int TimeoutMs) = 0;
};

// Opens a device by its path: the device, or nullptr with Error the errno of the failure.
using TV4l2Opener = std::function<std::unique_ptr<IV4l2Device>(const std::string& Path, int& Error)>;

// The device at Path through libv4l2 (read and write, non-blocking, closed on exec).
std::unique_ptr<IV4l2Device> OpenLibV4l2Device(const std::string& Path, int& Error);

// The program's opener of video devices (libv4l2 unless one was set) and the folder its devices
// are found in ("/dev" unless one was set), shared with the module libraries the program loads:
// tests of the whole program put a fake camera in the place of a device here.
TV4l2Opener VideoDeviceOpener();
void SetVideoDeviceOpener(TV4l2Opener Opener);
std::string VideoDeviceFolder();
void SetVideoDeviceFolder(const std::string& Folder);

// ioctl retried while a signal interrupts it.
int V4l2Xioctl(IV4l2Device& Device, unsigned long Request, void* Arg);

// A device that captures video by streaming, and its card name.
struct TVideoCaptureDevice {
    std::unique_ptr<IV4l2Device> Device;
    std::string Card;
};
// Opens the device at Path through Opener (libv4l2 when empty) when it captures video by streaming;
// no device, with Error the errno (EINVAL for a device that does not capture), otherwise.
TVideoCaptureDevice OpenVideoCaptureDevice(const std::string& Path, const TV4l2Opener& Opener, int& Error);

// The paths of the video capture devices among the nodes "video<number>" of Folder, in number
// order; Opener as above.
std::vector<std::string> VideoCaptureDevices(const TV4l2Opener& Opener = {}, const std::string& Folder = "/dev");

}  // namespace orbenta
