// What the sensor drivers of this vendor take from the main thread's event loop: a timer that
// ticks every second while enabled, the steady clock and a queue of work for later. Shared by the
// Cygnus 4 module and the Progeny driver package (static library ob_mps4).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace orbenta::MxSensCygnus4 {

// The driver's timer: once enabled, it calls its tick function every second on the main thread
// until disabled.
class TProgenyDriverTimer {
public:
    virtual ~TProgenyDriverTimer() = default;
    virtual void SetEnabled(bool Enabled) = 0;
    virtual bool Enabled() const = 0;
};

// Milliseconds of the steady clock.
uint64_t SteadyMilliseconds();
// A one-second timer of the event loop; what Tick raises is shown in an error box.
std::unique_ptr<TProgenyDriverTimer> MakeEventLoopTimer(std::function<void()> Tick);
// Runs Work later from the main thread's event loop; what it raises is shown in an error box.
void PostToEventLoop(std::function<void()> Work);

}  // namespace orbenta::MxSensCygnus4
