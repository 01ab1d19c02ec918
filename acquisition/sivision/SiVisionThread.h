// The worker that makes the camera server's wrapper calls when the driver lives on the GUI thread
// (whose event loop must not be mixed with the vendor client's threads). One call at a time; a
// call owns what it captures, so a call that outlasts the caller's wait harms nothing when it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/rtl/Interface.h"

namespace orbenta {

class TSiVisionThread {
public:
    enum class TOutcome { Done, Raised, TimedOut, Busy };

    TSiVisionThread();
    // Ends the worker; one still in a call is left to end on its own.
    ~TSiVisionThread();
    TSiVisionThread(const TSiVisionThread&) = delete;
    TSiVisionThread& operator=(const TSiVisionThread&) = delete;

    // Whether a call is waiting or running.
    bool Busy() const;
    // Runs Call on the worker and waits at most TimeoutMs for it: Done with its Result, Raised with
    // the text of what it raised, TimedOut (it goes on running), or Busy when an earlier call has
    // not ended (Call is not run).
    TOutcome Run(std::function<HRESULT()> Call, int32_t TimeoutMs, HRESULT& Result, std::string& Raised);

private:
    struct TShared;
    static void Loop(TShared& Shared);

    std::shared_ptr<TShared> shared_;
    std::thread thread_;
};

}  // namespace orbenta
