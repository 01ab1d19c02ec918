/*
 * Connects NewTom devices to the host by handing the work to other programs instead of reading a
 * sensor. A start in the tomography category asks the host's link to take the recording; in the
 * other categories it launches the bridge program with the open patient's data. The module owns
 * one connection, and the active TNewTomDevice supplies the program path, which it keeps in the
 * ini file. Failures in preparing a start are raised as exceptions.
 */
#include "plugins/xray_modules/MxSensNewTom/NewTomModule.h"

#include "acquisition/interfaces/ConfigLinkIntf.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/xray_modules/MxSensNewTom/NewTomCfgFrame.h"
#include "plugins/xray_modules/MxSensNewTom/NntBridge.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::MxSensNewTom {

namespace {

// The open patient as the host's link gives it; raises Exception when the host offers no
// patient data.
TNntPatient OpenPatient(IConfigLink* Link)
{
    // A null link and a link without this interface end the same way, in the exception below.
    const IntfPtr<IConfigLink7> data = Link != nullptr ? orbenta::Supports<IConfigLink7>(Link) : IntfPtr<IConfigLink7>();
    if (!data) throw Exception("The program offers no patient data to the NewTom module");
    TNntPatient patient;
    data->GetFirstName(patient.FirstName);
    data->GetLastName(patient.Surname);
    patient.BirthDate = data->GetBirthDate();
    data->GetGender(patient.Sex);
    data->GetSsn(patient.SocialSecurityNumber);
    // The patient id comes from a separate, optional interface; without it the other data is still
    // returned.
    if (const IntfPtr<IConfigLink3> ids = orbenta::Supports<IConfigLink3>(Link)) ids->GetPatientIdText(patient.PatientId);
    return patient;
}

}  // namespace

// ---- connection ----

TNewTomConnection::TNewTomConnection(TXRayModule* Module) : TXRayDeviceInfo(Module)
{
    DeviceName = "NewTom";
    Description = "NewTom";
    SupportedCategories = CategoryBit(TXrayDeviceCategory::dtPan) | CategoryBit(TXrayDeviceCategory::dtCeph) |
                          CategoryBit(TXrayDeviceCategory::dtTomo);
}

std::unique_ptr<TXRayDeviceInfo> TNewTomConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TNewTomConnection>(Module);
}

void TNewTomConnection::DoStartXray(uint8_t, uint8_t)
{
    // Set first, so that the connection is idle whichever way the start ends, including by an
    // exception.
    SetAcquireState(as_idle);
    IConfigLink* link = PluginLink();
    // Tomography needs neither an active device nor the bridge, so it returns before both are
    // looked at.
    if (Module != nullptr && Module->DeviceCategory == TXrayDeviceCategory::dtTomo) {
        if (link != nullptr) link->TakeRecording(NewTomCtID, 4);
        return;
    }
    auto* device = dynamic_cast<TNewTomDevice*>(ActiveInstance);
    if (device == nullptr) throw Exception("No NewTom device is active");
    // The patient is read before the bridge function is entered, so missing patient data raises
    // its exception before any program is started.
    StartNntBridge(device->NntBridgeFn, OpenPatient(link));
}

// Changes only the connection's state; a bridge program already started is not touched here.
void TNewTomConnection::DoStopXray() { SetAcquireState(as_Prepared); }

// ---- configured device ----

TNewTomDevice::TNewTomDevice(TXRayModule* Module, bool ShowError) : TXRayDeviceInstance(Module, ShowError, NewTomDeviceID)
{
}

std::unique_ptr<TXRayDeviceInstance> TNewTomDevice::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TNewTomDevice>(Module, true);
}

void TNewTomDevice::InitDefaults()
{
    NntScanCfgIndex = 0;
    NntBridgeFn = DefaultNntBridgeFn;
}

void TNewTomDevice::AssignFrom(TXRayDeviceInstance& Source)
{
    TXRayDeviceInstance::AssignFrom(Source);
    // A source of another class passes on only the base settings, and this device keeps its own
    // index and path.
    if (auto* device = dynamic_cast<TNewTomDevice*>(&Source)) {
        NntScanCfgIndex = device->NntScanCfgIndex;
        NntBridgeFn = device->NntBridgeFn;
    }
}

void TNewTomDevice::LoadSettings(const TCustomIniFile& Ini)
{
    TXRayDeviceInstance::LoadSettings(Ini);
    const std::string section = GetSectionName();
    // A missing key gives the same value as InitDefaults.
    NntScanCfgIndex = Ini.ReadInteger(section, "NntScanCfgIndex", 0);
    NntBridgeFn = Ini.ReadString(section, "NntBridgeFn", DefaultNntBridgeFn);
}

void TNewTomDevice::SaveSettings(TCustomIniFile& Ini)
{
    TXRayDeviceInstance::SaveSettings(Ini);
    const std::string section = GetSectionName();
    Ini.WriteInteger(section, "NntScanCfgIndex", NntScanCfgIndex);
    Ini.WriteString(section, "NntBridgeFn", NntBridgeFn);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TNewTomDevice::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TNewTomCfgFrame>(Owner);
}

// ---- module ----

TNewTomModule::TNewTomModule(IMxXRayModuleManager* Host) : TXRayModule(Host)
{
    ModuleOpenMode = 1;
    DeviceStartMode = 1;
    UsesAllDevices = true;
    PollMode = 0;
    XrayTriggerMode = 2;
    StoresCategory = true;
    DevicesInfo.Add(std::make_unique<TNewTomConnection>(this));
}

std::unique_ptr<TXRayDeviceInstance> TNewTomModule::MakeDeviceInstance(const std::string& DeviceID)
{
    // Returns null for an id of another module, so no device is created.
    if (DeviceID != NewTomDeviceID) return nullptr;
    return std::make_unique<TNewTomDevice>(this, true);
}

}  // namespace orbenta::MxSensNewTom
