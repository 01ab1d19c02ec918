// The drivers' surroundings in the program: the module library's folders, the steady clock, a
// timer and the queue of the main thread's event loop.
#include <filesystem>
#include <thread>

#include "plugins/xray_modules/MxSensCygnus4/Mps4Driver.h"
#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkDriver.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::MxSensCygnus4 {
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
    environment.Post = PostToEventLoop;
    return environment;
}

}  // namespace orbenta::MxSensCygnus4
