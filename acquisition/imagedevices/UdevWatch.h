// Hot-plug of USB devices through udev: each device added or removed calls Changed on the main
// thread (queued, so the watch never waits for the main thread). Without udev (a build without
// libudev, or a system whose udev cannot be reached) Start answers none and nothing is watched.
#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace orbenta {

class TUdevWatch {
public:
    static std::unique_ptr<TUdevWatch> Start(std::function<void()> Changed);
    // Stops the watch thread and waits for it (it wakes at once).
    ~TUdevWatch();
    TUdevWatch(const TUdevWatch&) = delete;
    TUdevWatch& operator=(const TUdevWatch&) = delete;

private:
    struct TState;
    explicit TUdevWatch(std::unique_ptr<TState> State);
    std::unique_ptr<TState> state_;
    std::thread thread_;
};

}  // namespace orbenta
