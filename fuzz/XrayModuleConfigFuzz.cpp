// Feeds arbitrary text as an X-ray module's configuration (its section, the instance sections
// with their gamma lists, the category, the tooth status) through the module base's loader, then
// writes the loaded configuration back. Nothing crashes, leaks or hangs; the module never holds
// more instances than the file has sections, and what it saves reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/FuzzInputFile.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"

using namespace orbenta;
using namespace orbenta::MxModuleBase;

namespace {

class TFuzzConnection : public TXRayDeviceInfo {
public:
    TFuzzConnection(TXRayModule* Module, std::string ID, bool Gammas)
        : TXRayDeviceInfo(Module), id_(std::move(ID)), gammas_(Gammas)
    {
    }
    std::string ClassDeviceID() const override { return id_; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override
    {
        return std::make_unique<TFuzzConnection>(Module, id_, gammas_);
    }
    bool GetCapability11() override { return gammas_; }

private:
    std::string id_;
    bool gammas_;
};

class TFuzzInstance : public TXRayDeviceInstance {
public:
    TFuzzInstance(TXRayModule* Module, const std::string& DeviceID)
        : TXRayDeviceInstance(Module, false, DeviceID), deviceID_(DeviceID)
    {
    }
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override
    {
        return std::make_unique<TFuzzInstance>(Module, deviceID_);
    }
    void InitDefaults() override {}

private:
    std::string deviceID_;
};

class TFuzzModule : public TXRayModule {
public:
    TFuzzModule() : TXRayModule(nullptr)
    {
        StoresCategory = true;
        DevicesInfo.Add(std::make_unique<TFuzzConnection>(this, "S", false));
        DevicesInfo.Add(std::make_unique<TFuzzConnection>(this, "P", true));
    }
    std::string ModuleName() const override { return "M"; }
    std::string ModuleCode() const override { return "M"; }
    TXRayModule* NewOfSameClass(IMxXRayModuleManager*) const override { return new TFuzzModule; }
    std::unique_ptr<TXRayDeviceInstance> MakeDeviceInstance(const std::string& DeviceID) override
    {
        if (DeviceID != "S" && DeviceID != "P") return nullptr;
        return std::make_unique<TFuzzInstance>(this, DeviceID);
    }
    void LoadLegacySettings(IInformConfig*, const TCustomIniFile&, const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool bound = [] {
        InitModuleLibrary(nullptr, nullptr, {});
        return true;
    }();
    static_cast<void>(bound);
    TMemIniFile ini(fuzzing::WriteNamedInputFile("module.ini", data, size));
    TStringList sections;
    ini.ReadSections(sections);

    IntfPtr<IXRayModule> module(new TFuzzModule);
    module->LoadConfigFromIni(ini, true, true, nullptr);
    module->GetToothStatus()->LoadFromIni(ini);
    if (module->GetDeviceInstanceCount() > sections.Count()) std::abort();

    // What was loaded saves and loads again to the same instances (a NUL byte in a value is a
    // text the ini form cannot hold: its save is refused and reported).
    if (std::memchr(data, 0, size) != nullptr) return 0;
    TMemIniFile saved("");
    module->SaveConfigToIni(saved, true);
    IntfPtr<IXRayModule> again(new TFuzzModule);
    again->LoadConfigFromIni(saved, true, true, nullptr);
    if (again->GetDeviceInstanceCount() != module->GetDeviceInstanceCount()) std::abort();
    for (int32_t i = 0; i < module->GetDeviceInstanceCount(); ++i)
        if (again->GetDeviceInstance(i)->GetInstanceID() != module->GetDeviceInstance(i)->GetInstanceID() ||
            again->GetDeviceInstance(i)->GetDescription() != module->GetDeviceInstance(i)->GetDescription())
            std::abort();
    return 0;
}
