/*
 * Watches udev for USB devices on a thread of its own and queues Changed to the main thread for
 * each event. Start sets up the monitor and an eventfd and returns the watch only when all of it
 * works; the thread sleeps in poll on both until the destructor writes to the eventfd and joins
 * it. Without libudev, Start only logs and answers none.
 */
#include "acquisition/imagedevices/UdevWatch.h"

#include <poll.h>

#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

#include "foundation/util/LogCategories.h"
#include "platform/ui/MainThreadDispatcher.h"

#ifdef OB_HAVE_LIBUDEV
#include <libudev.h>
#endif

namespace orbenta {

#ifdef OB_HAVE_LIBUDEV

struct TUdevWatch::TState {
    udev* Udev = nullptr;
    udev_monitor* Monitor = nullptr;
    int StopFd = -1;
    std::function<void()> Changed;
    ~TState()
    {
        // The monitor was made from the udev context, so it goes first. Members not yet set are
        // skipped, which lets Start drop a half-built state.
        if (Monitor) udev_monitor_unref(Monitor);
        if (Udev) udev_unref(Udev);
        if (StopFd >= 0) close(StopFd);
    }
};

std::unique_ptr<TUdevWatch> TUdevWatch::Start(std::function<void()> Changed)
{
    auto state = std::make_unique<TState>();
    state->Changed = std::move(Changed);
    state->Udev = udev_new();
    if (state->Udev) state->Monitor = udev_monitor_new_from_netlink(state->Udev, "udev");
    if (state->Monitor == nullptr ||
        udev_monitor_filter_add_match_subsystem_devtype(state->Monitor, "usb", "usb_device") < 0 ||
        udev_monitor_enable_receiving(state->Monitor) < 0) {
        LogGeneral("Device hot-plug is not watched: udev cannot be reached.", llInfo);
        return nullptr;
    }
    state->StopFd = eventfd(0, EFD_CLOEXEC);
    if (state->StopFd < 0) return nullptr;
    return std::unique_ptr<TUdevWatch>(new TUdevWatch(std::move(state)));
}

TUdevWatch::TUdevWatch(std::unique_ptr<TState> State) : state_(std::move(State))
{
    // The thread uses the raw state, which stays valid because the destructor joins before state_
    // is destroyed.
    thread_ = std::thread([state = state_.get()] {
        pollfd fds[2] = {{udev_monitor_get_fd(state->Monitor), POLLIN, 0}, {state->StopFd, POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;  // the descriptors are gone: nothing more to watch
            }
            // Tested before the monitor, so a stop wins over a pending device event.
            if (fds[1].revents != 0) return;
            if (udev_device* device = udev_monitor_receive_device(state->Monitor)) {
                udev_device_unref(device);
                QueueToMainThread(state->Changed);
            }
        }
    });
}

TUdevWatch::~TUdevWatch()
{
    const uint64_t one = 1;
    // The descriptor is ours and open: the write cannot fail short of the counter overflowing.
    [[maybe_unused]] const ssize_t written = write(state_->StopFd, &one, sizeof one);
    thread_.join();
}

#else

struct TUdevWatch::TState {};

std::unique_ptr<TUdevWatch> TUdevWatch::Start(std::function<void()>)
{
    LogGeneral("Device hot-plug is not watched: built without udev.", llInfo);
    return nullptr;
}

TUdevWatch::TUdevWatch(std::unique_ptr<TState> State) : state_(std::move(State)) {}

TUdevWatch::~TUdevWatch() = default;

#endif

}  // namespace orbenta
