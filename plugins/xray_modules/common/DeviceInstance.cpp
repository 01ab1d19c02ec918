#include "plugins/xray_modules/common/DeviceInstance.h"

#include <string_view>

#include "platform/rtl/Format.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/MessageDialog.h"
#include "plugins/xray_modules/common/PluginHost.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxModuleBase {
namespace {

// Calls Visit(category, value) for each item "Name:Value" of a list whose name is a category
// name ("Tmj" and "TMJ" alike); items without ":" or with another name are skipped.
template <class F>
void ForEachCategoryItem(std::string_view List, F Visit)
{
    while (!List.empty()) {
        const size_t comma = List.find(',');
        const std::string item = Trim(List.substr(0, comma));
        List = comma == std::string_view::npos ? std::string_view() : List.substr(comma + 1);
        const size_t colon = item.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = item.substr(0, colon);
        for (uint8_t category = 0; category < XrayDeviceCategoryCount; ++category)
            if (SameText(name, ImageKindName(category))) {
                Visit(category, item.substr(colon + 1));
                break;
            }
    }
}

template <class F>
std::string CategoryList(F Value)
{
    std::string list;
    for (uint8_t category = 0; category < XrayDeviceCategoryCount; ++category) {
        if (category > 0) list += ",";
        list += ImageKindName(category) + ":" + Value(category);
    }
    return list;
}

}  // namespace

TXRayDeviceInstance::TXRayDeviceInstance(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID)
    : Module(Module), Host(Module != nullptr ? Module->Host : nullptr)
{
    CommandController = Host != nullptr ? Host->GetDeviceCommandController() : nullptr;
    Connection = Module != nullptr ? Module->DevicesInfo.FindByDeviceID(ClassDeviceID) : nullptr;
    if (Connection == nullptr && ShowError)
        MessageDlg(Format("Cannot find DeviceInfo object for device %s", ClassDeviceID), TMsgDlgType::mtError,
                   {TMsgDlgBtn::mbOK}, 0);
    InstanceID = TGUID::NewGuid().ToString();
}

TXRayDeviceInstance::~TXRayDeviceInstance()
{
    if (Connection != nullptr && Connection->ActiveInstance == this) Connection->ActiveInstance = nullptr;
    CommandController = nullptr;
    Host = nullptr;
    Module = nullptr;
    Connection = nullptr;
}

HRESULT TXRayDeviceInstance::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IXrayDeviceInstanceEx, IXrayDeviceInstance>(this, iid, obj);
}

void TXRayDeviceInstance::Initialize()
{
    ResetGamma();
    InitDefaults();
}

void TXRayDeviceInstance::ResetGamma()
{
    for (TGammaSetting& gamma : Gamma) gamma = {false, GammaNotSet};
}

std::string TXRayDeviceInstance::GetDeviceID() { return Connection != nullptr ? Connection->GetDeviceID() : std::string(); }

TButtonAppearance* TXRayDeviceInstance::GetButtonAppearance()
{
    return Connection != nullptr ? &Connection->Button : nullptr;
}

TGammaSetting* TXRayDeviceInstance::GetGammaSetting(TXrayDeviceCategory Category)
{
    const auto index = static_cast<size_t>(Category);
    return index < Gamma.size() ? &Gamma[index] : nullptr;
}

IntfPtr<IXRayDeviceInfo> TXRayDeviceInstance::GetDeviceInfo() { return Connection; }

IntfPtr<IXRayModule> TXRayDeviceInstance::GetModule() { return Module; }

bool TXRayDeviceInstance::IsActive() const { return Connection != nullptr && Connection->ActiveInstance == this; }

bool TXRayDeviceInstance::KeepsGammas() const { return Connection != nullptr && Connection->GetCapability11(); }

uint8_t TXRayDeviceInstance::GetAcquireState() { return IsActive() ? Connection->AcquireState : as_idle; }

void TXRayDeviceInstance::SetAcquireState(uint8_t State)
{
    if (IsActive()) SetDeviceAcquireState(Connection, State);
}

void TXRayDeviceInstance::QueueStopDevice()
{
    if (CommandController != nullptr) CommandController->AddStopDevice(this);
}

void TXRayDeviceInstance::QueueStartDevice()
{
    if (CommandController != nullptr) CommandController->AddStartDevice(this);
}

void TXRayDeviceInstance::Activate()
{
    if (Connection == nullptr || IsActive()) return;
    if (TXRayDeviceInstance* other = Connection->ActiveInstance) other->Deactivate();
    Connection->SetActiveInstance(this);
}

void TXRayDeviceInstance::Deactivate()
{
    if (!IsActive()) return;
    SetDeviceAcquireState(Connection, as_idle);
    Connection->ResetButtonAppearance({});
    Connection->SetActiveInstance(nullptr);
}

bool TXRayDeviceInstance::OpenDevice()
{
    if (Connection == nullptr) return false;
    if (Module->DeviceStartMode != 0 && !Connection->Supports(Module->DeviceCategory)) {
        TXrayDeviceCategory lowest = TXrayDeviceCategory::dtIntraOral;
        for (int category = 0; category < XrayDeviceCategoryCount; ++category)
            if (Connection->Supports(static_cast<TXrayDeviceCategory>(category))) {
                lowest = static_cast<TXrayDeviceCategory>(category);
                break;
            }
        Module->SetDeviceCategory(lowest);
    }
    bool result = false;
    try {
        result = DoOpenDevice();
    } catch (const std::exception& e) {
        TXRayModule::ReportModuleException(e);
        result = false;
    }
    if (!result) Connection->SetConnectionState(csError);
    return result;
}

void TXRayDeviceInstance::SaveSettings()
{
    try {
        TMemIniFile ini(ModuleIniFileName());
        SaveSettings(ini);
        MakeFolders(ExtractFilePath(ini.FileName()));
        ini.UpdateFile();
    } catch (const std::exception& e) {
        TXRayModule::ReportModuleException(e);
    }
}

std::string TXRayDeviceInstance::GetLockFileName()
{
    const std::string name = GetLockName();
    return name.empty() ? std::string() : name + ".lck";
}

std::string TXRayDeviceInstance::GetSectionName() const
{
    const int position = Module != nullptr ? Module->Instances.IndexOf(this) : -1;
    return Format("%s;%d", Module != nullptr ? Module->ModuleName() : std::string(), position);
}

void TXRayDeviceInstance::AssignFrom(TXRayDeviceInstance& Source)
{
    InstanceID = Source.InstanceID;
    Description = Source.Description;
    Gamma = Source.Gamma;
    LocationDescription = Source.LocationDescription;
}

void TXRayDeviceInstance::LoadSettings(const TCustomIniFile& Ini)
{
    Initialize();
    const std::string section = GetSectionName();
    Description = Ini.ReadString(section, "Description", "");
    LocationDescription = Ini.ReadString(section, "LocationDescription", "");
    if (!KeepsGammas()) return;
    ForEachCategoryItem(Ini.ReadString(section, "GammaEnabled", ""), [&](uint8_t category, const std::string& value) {
        Gamma[category].Enabled = StrToIntDef(value, 0) == 1;
    });
    ForEachCategoryItem(Ini.ReadString(section, "GammaValues", ""), [&](uint8_t category, const std::string& value) {
        Gamma[category].Gamma = StrToFloatDef(value, GammaNotSet);
    });
}

void TXRayDeviceInstance::SaveSettings(TCustomIniFile& Ini)
{
    const std::string section = GetSectionName();
    Ini.WriteString(section, "Description", Description);
    if (!KeepsGammas()) return;
    Ini.WriteString(section, "GammaValues", CategoryList([&](uint8_t c) { return FloatToStr(Gamma[c].Gamma); }));
    Ini.WriteString(section, "GammaEnabled",
                    CategoryList([&](uint8_t c) { return std::string(Gamma[c].Enabled ? "1" : "0"); }));
}

void TXRayDeviceInstance::DeliverImage(HMXBLOCK Memory, int32_t Format, TXrayDeviceCategory Category,
                                       double PixelSizeX, double PixelSizeY, bool PixelSizeFromBitmap,
                                       double DeviceFactor, TDateTime AcquisitionTime, const std::string& ToothPosition,
                                       const std::string& Notes)
{
    if (Connection == nullptr) {
        MxBlockFree(Memory);
        return;
    }
    Connection->DeliverImage(Memory, Format, Category, PixelSizeX, PixelSizeY, PixelSizeFromBitmap, DeviceFactor,
                             AcquisitionTime, ToothPosition, Notes, 0.0, 1.0, 0.0, 0.0);
}

int TXRayDeviceInstances::IndexOf(const TXRayDeviceInstance* Instance) const
{
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i].get() == Instance) return static_cast<int>(i);
    return -1;
}

void TXRayDeviceInstances::Remove(TXRayDeviceInstance* Instance)
{
    const int index = IndexOf(Instance);
    if (index >= 0) Items.erase(Items.begin() + index);
}

void TXRayDeviceInstances::Clear() { Items.clear(); }

TXRayDeviceInstance* TXRayDeviceInstances::FindByID(const std::string& InstanceID) const
{
    for (const auto& item : Items)
        if (item->InstanceID == InstanceID) return item.get();
    return nullptr;
}

void TXRayDeviceInstances::AssignFrom(const TXRayDeviceInstances& Source)
{
    Clear();
    for (const auto& item : Source.Items) {
        std::unique_ptr<TXRayDeviceInstance> clone = item->NewOfSameClass(Module);
        clone->Initialize();
        clone->AssignFrom(*item);
        Items.push_back(std::move(clone));
    }
}

}  // namespace orbenta::MxModuleBase
