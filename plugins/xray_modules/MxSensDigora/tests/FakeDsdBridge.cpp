// The vendor bridge of the tests: a scanner that reports an inserted plate when it opens and scans
// the test picture (FakeDsdOcx.h). The calls it received are readable through FakeDsdBridgeCalls.
#include <memory>
#include <string>
#include <vector>

#include "platform/win/PluginNote.h"
#include "plugins/xray_modules/MxSensDigora/DsdBridge.h"
#include "plugins/xray_modules/MxSensDigora/tests/FakeDsdOcx.h"

OB_PLUGIN_NOTE("DsdBridge", "Scripted DSD engine of the tests", "1.55.7")

namespace {

using namespace orbenta;
using namespace orbenta::MxSensDigora;

class TFakeBridgeEngine : public IDsdBridgeEngine {
public:
    std::unique_ptr<IDsdControl> MakeControl(uint8_t, IDsdControlEvents&) override { return nullptr; }
    std::unique_ptr<IDsdOcx> MakeOcx(TObHandle, IDsdOcxEvents& Events) override
    {
        Calls.push_back("MakeOcx");
        return std::make_unique<test::TFakeDsdOcx>(Events, Calls);
    }
    std::vector<std::string> Calls;
};

TFakeBridgeEngine& Engine()
{
    static TFakeBridgeEngine engine;
    return engine;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) orbenta::MxSensDigora::IDsdBridgeEngine* DsdBridgeEngine() { return &Engine(); }

extern "C" __attribute__((visibility("default"))) const std::vector<std::string>* FakeDsdBridgeCalls() { return &Engine().Calls; }
