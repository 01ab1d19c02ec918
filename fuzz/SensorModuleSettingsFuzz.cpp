// The sensor modules' own readers of their settings, as the host hands them a configuration ini
// that any database writer can change: each module's device sections through the module base
// (the vendor keys of every connection type: timings, ports and addresses, filter strengths,
// pre-filters, gammas) and the keys an old program ini held. Every input must end in a loaded
// module, never in a crash, a leak or a hang; what a module saves loads and saves again to the
// same text.
//
// Input: the first byte chooses the module (Cygnus 3, Cygnus 4, Digora) and, with bit 2, the old
// program ini's keys instead; the rest is the ini's text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/FuzzValues.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "plugins/xray_modules/MxSensCygnus3/Cygnus3Module.h"
#include "plugins/xray_modules/MxSensCygnus4/Cygnus4Module.h"
#include "plugins/xray_modules/MxSensDigora/DigoraModule.h"
#include "plugins/xray_modules/MxSensDigora/DsdSettingsStore.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"

using namespace orbenta;
using namespace orbenta::MxModuleBase;

namespace {

// The Digora driver's registry settings stay in memory: the run touches no user's files.
class TSensorFuzzDsdStore final : public MxSensDigora::IDsdSettingsStore {
public:
    bool KeyExists(const std::string& Key) const override { return keys_.count(Key) != 0; }
    std::optional<std::string> ReadValue(const std::string& Key, const std::string& Name) const override
    {
        const auto key = keys_.find(Key);
        if (key == keys_.end()) return {};
        const auto value = key->second.find(Name);
        if (value == key->second.end()) return {};
        return value->second;
    }
    void WriteValue(const std::string& Key, const std::string& Name, const std::string& Value) override
    {
        keys_[Key][Name] = Value;
    }

private:
    std::map<std::string, std::map<std::string, std::string>> keys_;
};

const std::function<TXRayModule*()> SensorModules[] = {
    [] { return new MxSensCygnus3::TCygnus3Module(nullptr); },
    [] { return new MxSensCygnus4::TCygnus4Module(nullptr); },
    [] { return new MxSensDigora::TDigoraModule(nullptr); },
};

// Every section with its lines, in file order.
std::string SensorIniText(const TCustomIniFile& Ini)
{
    TStringList sections, lines;
    Ini.ReadSections(sections);
    std::string text;
    for (int32_t i = 0; i < sections.Count(); ++i) {
        text += "[" + sections[i] + "]\n";
        Ini.ReadSectionValues(sections[i], lines);
        for (int32_t j = 0; j < lines.Count(); ++j) text += lines[j] + "\n";
    }
    return text;
}

std::string SavedSettings(const std::function<TXRayModule*()>& Make, TCustomIniFile& Ini)
{
    IntfPtr<IXRayModule> module(Make());
    module->LoadConfigFromIni(Ini, true, true, nullptr);
    TMemIniFile saved("");
    module->SaveConfigToIni(saved, true);
    return SensorIniText(saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietRecordReaders();
    static const bool bound = [] {
        InitModuleLibrary(nullptr, nullptr, {});
        MxSensDigora::SetDsdSettingsStore(std::make_unique<TSensorFuzzDsdStore>());
        return true;
    }();
    static_cast<void>(bound);
    if (size < 1) return 0;
    const auto& make = SensorModules[(data[0] & 3) % std::size(SensorModules)];
    TMemIniFile ini("", std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    if ((data[0] & 4) != 0) {
        TXRayModule* module = make();
        const IntfPtr<IXRayModule> held(module);
        module->LoadLegacySettings(nullptr, ini, "");
        return 0;
    }
    const std::string once = SavedSettings(make, ini);
    // A NUL byte in a value is a text the ini form cannot hold: its save is refused and reported.
    if (std::memchr(data, 0, size) != nullptr) return 0;
    TMemIniFile saved("", once);
    const std::string twice = SavedSettings(make, saved);
    if (twice != once) {
        std::fprintf(stderr, "saved once:\n%s\nsaved again:\n%s\n", once.c_str(), twice.c_str());
        std::abort();
    }
    return 0;
}
