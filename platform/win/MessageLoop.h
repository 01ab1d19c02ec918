// The application's message loop, for code that waits on the main thread (a started program, a
// lock held by another workstation) and must keep the user interface alive meanwhile.
//
// A GUI program installs a handler that processes its pending events; without one, processing
// does nothing, so tools, services and tests wait plainly.
#pragma once

#include <functional>

namespace orbenta {

using TProcessMessagesHandler = std::function<void()>;

// Installs a handler (an empty one restores doing nothing) and returns the one installed before.
TProcessMessagesHandler SetProcessMessagesHandler(TProcessMessagesHandler Handler);

// Lets the application process its pending messages (Application.ProcessMessages).
void ProcessMessages();

}  // namespace orbenta
