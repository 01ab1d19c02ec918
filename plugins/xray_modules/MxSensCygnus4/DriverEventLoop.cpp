/*
 * Implements the drivers' timer, clock and work queue on Qt. Both the timer's tick and the posted
 * work are run inside a handler that turns a standard exception into an error box.
 */
#include "plugins/xray_modules/MxSensCygnus4/DriverEventLoop.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>

#include "foundation/base/HvxApp.h"

namespace orbenta::MxSensCygnus4 {
namespace {

class TEventLoopTimer : public TProgenyDriverTimer {
public:
    explicit TEventLoopTimer(std::function<void()> Tick)
    {
        timer_.setInterval(1000);
        // Nothing may unwind into the event loop.
        QObject::connect(&timer_, &QTimer::timeout, [tick = std::move(Tick)] {
            try {
                tick();
            } catch (const std::exception& e) {
                ShowErrorMsg(e.what());
            }
        });
    }
    // Starting a QTimer that already runs begins its interval anew, so the next tick comes a full
    // second after the latest enabling.
    void SetEnabled(bool Enabled) override
    {
        if (Enabled)
            timer_.start();
        else
            timer_.stop();
    }
    bool Enabled() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

}  // namespace

// The starting point of this clock is arbitrary: only differences between two readings mean
// anything.
uint64_t SteadyMilliseconds()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

std::unique_ptr<TProgenyDriverTimer> MakeEventLoopTimer(std::function<void()> Tick)
{
    return std::make_unique<TEventLoopTimer>(std::move(Tick));
}

// The queued connection defers Work even when the caller is on the main thread. The application
// object must exist, as Work runs in its thread.
void PostToEventLoop(std::function<void()> Work)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [work = std::move(Work)] {
            try {
                work();
            } catch (const std::exception& e) {
                ShowErrorMsg(e.what());
            }
        },
        Qt::QueuedConnection);
}

}  // namespace orbenta::MxSensCygnus4
