#include "remoting/protocol/WaitHook.h"

#include <mutex>

namespace orbenta {

namespace {
std::mutex g_hookMutex;
std::thread::id g_mainThread;
TWaitPaintHook g_hook;
std::chrono::milliseconds g_slice{50};
}  // namespace

void SetMainThreadWaitHook(std::thread::id mainThread, TWaitPaintHook hook, std::chrono::milliseconds slice)
{
    std::lock_guard lock(g_hookMutex);
    g_mainThread = mainThread;
    g_hook = std::move(hook);
    g_slice = slice;
}

TWaitPaintHook CurrentWaitHook(std::chrono::milliseconds& slice)
{
    std::lock_guard lock(g_hookMutex);
    if (!g_hook || std::this_thread::get_id() != g_mainThread) return {};
    slice = g_slice;
    return g_hook;
}

}  // namespace orbenta
