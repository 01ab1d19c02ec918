#include "capture/video/V4l2Device.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <poll.h>
#include <sys/mman.h>

#include <cerrno>

namespace orbenta {

namespace {

class TLibV4l2Device final : public IV4l2Device {
public:
    explicit TLibV4l2Device(int Fd) : fd_(Fd) {}
    ~TLibV4l2Device() override { v4l2_close(fd_); }
    TLibV4l2Device(const TLibV4l2Device&) = delete;
    TLibV4l2Device& operator=(const TLibV4l2Device&) = delete;

    int Ioctl(unsigned long Request, void* Arg) override { return v4l2_ioctl(fd_, Request, Arg); }
    void* Mmap(size_t Length, int64_t Offset) override
    {
        return v4l2_mmap(nullptr, Length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, Offset);
    }
    int Munmap(void* Start, size_t Length) override { return v4l2_munmap(Start, Length); }
    int WaitReadable(int TimeoutMs) override
    {
        pollfd entry{fd_, POLLIN, 0};
        for (;;) {
            const int ready = poll(&entry, 1, TimeoutMs);
            if (ready < 0 && errno == EINTR) continue;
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
    const int fd = v4l2_open(Path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Error = errno;
        return nullptr;
    }
    Error = 0;
    return std::make_unique<TLibV4l2Device>(fd);
}

int V4l2Xioctl(IV4l2Device& Device, unsigned long Request, void* Arg)
{
    int result;
    do {
        result = Device.Ioctl(Request, Arg);
    } while (result == -1 && errno == EINTR);
    return result;
}

}  // namespace orbenta
