/*
 * Keeps one process-wide handler behind a mutex, swaps it on installation and runs it on request.
 */
#include "platform/win/MessageLoop.h"

#include <mutex>
#include <utility>

namespace orbenta {
namespace {

std::mutex& HandlerMutex()
{
    static std::mutex mutex;
    return mutex;
}

TProcessMessagesHandler& Handler()
{
    static TProcessMessagesHandler handler;
    return handler;
}

}  // namespace

TProcessMessagesHandler SetProcessMessagesHandler(TProcessMessagesHandler NewHandler)
{
    std::lock_guard lock(HandlerMutex());
    std::swap(Handler(), NewHandler);
    return NewHandler;
}

void ProcessMessages()
{
    TProcessMessagesHandler handler;
    {
        // Only the copy is made under the lock: a handler that installs another or calls
        // ProcessMessages again would otherwise deadlock.
        std::lock_guard lock(HandlerMutex());
        handler = Handler();
    }
    if (handler) handler();
}

}  // namespace orbenta
