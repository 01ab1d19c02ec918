// What a wait for a remote result does on the program's main thread. The engine knows no window
// system; the application layer installs a hook that repaints windows without taking user input,
// and the engine calls it between slices of its wait (the wait itself still wakes at once when
// data arrives). Worker threads never call it.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace orbenta {

using TWaitPaintHook = std::function<void()>;

// Installs hook for waits on thread mainThread (an empty hook removes it). Thread-safe.
void SetMainThreadWaitHook(std::thread::id mainThread, TWaitPaintHook hook,
                           std::chrono::milliseconds slice = std::chrono::milliseconds(50));
// The hook when the calling thread is the main thread and one is installed; its slice in slice.
TWaitPaintHook CurrentWaitHook(std::chrono::milliseconds& slice);

}  // namespace orbenta
