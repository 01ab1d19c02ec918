// The drivers' surroundings in the program: the module library's folders, the steady clock, a
// timer and the queue of the main thread's event loop.
#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <thread>

#include "foundation/base/HvxApp.h"
#include "plugins/xray_modules/MxSensCygnus4/Mps4Driver.h"
#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkDriver.h"
#include "plugins/xray_modules/common/PluginHost.h"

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

}  // namespace

TProgenyDriverEnvironment DefaultProgenyDriverEnvironment()
{
    TProgenyDriverEnvironment environment;
    environment.WrapperFolder = std::filesystem::path(MxModuleBase::ModuleLibraryPath()).parent_path().string();
    environment.VendorFolder = MxModuleBase::ModuleVendorFolder(ProgenySdkName);
    environment.Now = SteadyMilliseconds;
    environment.Wait = [](uint32_t Milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds)); };
    environment.MakeTimer = MakeEventLoopTimer;
    return environment;
}

TMps4DriverEnvironment DefaultMps4DriverEnvironment()
{
    TMps4DriverEnvironment environment;
    environment.ProtocolFolder = MxModuleBase::ModuleVendorFolder(Mps4SdkName);
    environment.Now = SteadyMilliseconds;
    environment.MakeTimer = MakeEventLoopTimer;
    environment.Post = [](std::function<void()> Work) {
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
    };
    return environment;
}

}  // namespace orbenta::MxSensCygnus4
