// The vendor bridge of the tests: its controls are the scripted scanner of FakeDsdOcx.h. Without
// a script it reports an inserted plate when it opens and scans the test picture; the script named
// by OB_FAKE_DSD_SCRIPT, read for every control made, sets it up line by line:
//   version <n>          what GetScannerVersion answers (DSD version in the high 16 bits)
//   statuses <code>...   the statuses the scanner reports one by one once it is open
//   image                then it writes its image and reports its end
//   size <w> <h>         the image's size
//   format <bits> <fmt>  the format it writes whatever it is asked for
//   pixelsize <n>        what GetPixelSize answers
//   parms <name> <value> one more line of GetImageParms
//   close <code>...      what CloseScanner answers in turn
// The calls it received are readable through FakeDsdBridgeCalls.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/PluginNote.h"
#include "plugins/xray_modules/MxSensDigora/DsdBridge.h"
#include "plugins/xray_modules/MxSensDigora/tests/FakeDsdOcx.h"

OB_PLUGIN_NOTE("DsdBridge", "Scripted DSD engine of the tests", "1.55.7")

namespace {

using namespace orbenta;
using namespace orbenta::MxSensDigora;

void ApplyScript(test::TFakeDsdOcx& Control)
{
    const char* file = std::getenv("OB_FAKE_DSD_SCRIPT");
    if (file == nullptr) return;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        int32_t n = 0;
        if (word == "version") {
            words >> n;
            Control.Version = n;
        } else if (word == "statuses") {
            while (words >> n) Control.OpenStatuses.push_back(n);
        } else if (word == "image") {
            Control.ImageAfterStatuses = true;
        } else if (word == "size") {
            words >> Control.Width >> Control.Height;
        } else if (word == "format") {
            words >> Control.Bits >> Control.Format;
            Control.KeepFormat = true;
        } else if (word == "pixelsize") {
            words >> Control.PixelSize;
        } else if (word == "parms") {
            std::string rest;
            std::getline(words >> std::ws, rest);
            Control.Parms += rest + "\r\n";
        } else if (word == "close") {
            while (words >> n) Control.CloseResults.push_back(n);
        }
    }
}

class TFakeBridgeEngine : public IDsdBridgeEngine {
public:
    std::unique_ptr<IDsdOcx> MakeOcx(TObHandle, IDsdOcxEvents& Events) override
    {
        Calls.push_back("MakeOcx");
        auto control = std::make_unique<test::TFakeDsdOcx>(Events, Calls);
        ApplyScript(*control);
        return control;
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
