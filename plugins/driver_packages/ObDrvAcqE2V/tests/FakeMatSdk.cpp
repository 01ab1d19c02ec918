// A scripted fake of the CCD sensor SDK: its exports carry the Windows standard-call names
// ("_MAT_Connect@8"; the build gives them these names after linking, see
// tests/fakesdk/StdcallNames.py) and its note the version FAKE_MAT_VERSION. The script (file named
// by OB_FAKE_MAT_SCRIPT) holds, one a line:
//   size <width> <height>        the sensor's full image (halved when binning is on); 12 x 8 without
//   arm <status> <status> ...     the statuses the next arming gives, one per poll, the last kept;
//                                 an arming without its line gives 2 3 4 5 6
//   fail <operation> <code>       the operation (e.g. MAT_Connect) answers the code
// The image is the asymmetric test picture in 12 bits. Every call is appended to the file named by
// OB_FAKE_MAT_LOG, when set.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/PluginNote.h"
#include "tests/fakesdk/FakeImages.h"

OB_PLUGIN_NOTE("CcdDll", "Fake CCD sensor SDK", FAKE_MAT_VERSION)

#define FAKE_MAT(Type, Name, Bytes, Arguments)                                                         \
    extern "C" __attribute__((visibility("default"))) Type Fake##Name Arguments __asm__("_" #Name "$" #Bytes); \
    extern "C" Type Fake##Name Arguments

namespace {

struct TScript {
    int32_t Width = 12;
    int32_t Height = 8;
    std::vector<std::vector<int32_t>> Armings;
    std::map<std::string, int32_t> Failures;
};

TScript Script;
size_t NextArming = 0;
std::vector<int32_t> Statuses;
size_t NextStatus = 0;
int32_t Status = -1;
int32_t Type = -1;
bool Binning = false;
uint16_t* Image = nullptr;

void Record(const std::string& Line)
{
    if (const char* log = std::getenv("OB_FAKE_MAT_LOG"); log != nullptr && *log != '\0') {
        std::ofstream out(log, std::ios::app);
        out << Line << '\n';
    }
}

void ReadScript()
{
    Script = {};
    NextArming = 0;
    const char* file = std::getenv("OB_FAKE_MAT_SCRIPT");
    if (file == nullptr || *file == '\0') return;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind)) continue;
        if (kind == "size") {
            words >> Script.Width >> Script.Height;
        } else if (kind == "arm") {
            std::vector<int32_t> statuses;
            for (int32_t status = 0; words >> status;) statuses.push_back(status);
            Script.Armings.push_back(statuses);
        } else if (kind == "fail") {
            std::string operation;
            int32_t code = 0;
            words >> operation >> code;
            Script.Failures[operation] = code;
        }
    }
}

// The scripted answer of Operation, logged with its value.
int32_t Answer(const std::string& Operation, const std::string& Value = {})
{
    Record(Value.empty() ? Operation : Operation + " " + Value);
    const auto failure = Script.Failures.find(Operation);
    return failure == Script.Failures.end() ? 1 : failure->second;
}

int32_t Width() { return Binning ? Script.Width / 2 : Script.Width; }
int32_t Height() { return Binning ? Script.Height / 2 : Script.Height; }

}  // namespace

FAKE_MAT(int32_t, MAT_Initialise, 0, ())
{
    ReadScript();
    return Answer("MAT_Initialise");
}

FAKE_MAT(int32_t, MAT_Connect, 8, (uint32_t * Handle, int32_t SensorType))
{
    const int32_t result = Answer("MAT_Connect", std::to_string(SensorType));
    if (result != 1) return result;
    *Handle = 0x4D41;
    Type = SensorType;
    Status = 0;
    return 1;
}

FAKE_MAT(int32_t, MAT_Disconnect, 4, (uint32_t))
{
    Status = -1;
    return Answer("MAT_Disconnect");
}

FAKE_MAT(int32_t, MAT_GetXSize, 4, (uint32_t)) { return Width(); }
FAKE_MAT(int32_t, MAT_GetYSize, 4, (uint32_t)) { return Height(); }

FAKE_MAT(uint16_t*, MAT_GetImage, 4, (uint32_t))
{
    Record("MAT_GetImage");
    const std::vector<uint16_t> picture = orbenta::fakesdk::FakeRaw16(Width(), Height());
    delete[] Image;
    Image = new uint16_t[picture.size()];
    for (size_t i = 0; i < picture.size(); ++i) Image[i] = static_cast<uint16_t>(picture[i] >> 4);
    return Image;
}

FAKE_MAT(int32_t, MAT_FreeImage, 8, (uint32_t, uint16_t* Freed))
{
    if (Freed != Image) {
        Record("MAT_FreeImage unknown");
        return 104;
    }
    delete[] Image;
    Image = nullptr;
    return Answer("MAT_FreeImage");
}

FAKE_MAT(int32_t, MAT_GetStatus, 8, (uint32_t, int32_t* Value))
{
    if (NextStatus < Statuses.size()) Status = Statuses[NextStatus++];
    *Value = Status;
    return 1;
}

FAKE_MAT(int32_t, MAT_Arm, 4, (uint32_t))
{
    const int32_t result = Answer("MAT_Arm");
    if (result != 1) return result;
    Statuses = NextArming < Script.Armings.size() ? Script.Armings[NextArming] : std::vector<int32_t>{2, 3, 4, 5, 6};
    ++NextArming;
    NextStatus = 0;
    return 1;
}

FAKE_MAT(int32_t, MAT_EnableBinning, 8, (uint32_t, int32_t On))
{
    Binning = On != 0;
    return Answer("MAT_EnableBinning", std::to_string(On));
}

FAKE_MAT(int32_t, MAT_Reset, 4, (uint32_t))
{
    Statuses.clear();
    Status = 0;
    return Answer("MAT_Reset");
}

FAKE_MAT(int32_t, MAT_SetIntegrationTime, 8, (uint32_t, int32_t Code))
{
    return Answer("MAT_SetIntegrationTime", std::to_string(Code));
}
FAKE_MAT(int32_t, MAT_SetGain, 8, (uint32_t, int32_t Code)) { return Answer("MAT_SetGain", std::to_string(Code)); }
FAKE_MAT(int32_t, MAT_SetPreamp, 8, (uint32_t, int32_t Code)) { return Answer("MAT_SetPreamp", std::to_string(Code)); }

// Bound by the driver, never called.
FAKE_MAT(int32_t, MAT_IsArmed, 4, (uint32_t)) { return Answer("MAT_IsArmed"); }
FAKE_MAT(int32_t, MAT_EnableManualTrigger, 8, (uint32_t, int32_t)) { return Answer("MAT_EnableManualTrigger"); }
FAKE_MAT(int32_t, MAT_ForceTrigger, 4, (uint32_t)) { return Answer("MAT_ForceTrigger"); }
FAKE_MAT(int32_t, MAT_EnableSubDarkImage, 8, (uint32_t, int32_t)) { return Answer("MAT_EnableSubDarkImage"); }
FAKE_MAT(int32_t, MAT_SetDarkImage, 8, (uint32_t, void*)) { return Answer("MAT_SetDarkImage"); }
FAKE_MAT(int32_t, MAT_SoftwareId, 12, (uint32_t, void*, int32_t)) { return Answer("MAT_SoftwareId"); }
FAKE_MAT(int32_t, MAT_GetGain, 8, (uint32_t, int32_t*)) { return Answer("MAT_GetGain"); }
#ifndef FAKE_MAT_WITHOUT_GET_PREAMP
FAKE_MAT(int32_t, MAT_GetPreamp, 8, (uint32_t, int32_t*)) { return Answer("MAT_GetPreamp"); }
#endif
