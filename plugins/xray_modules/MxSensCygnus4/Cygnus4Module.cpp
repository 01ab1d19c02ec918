/*
 * Registers the module of the Cygnus 4 sensors with its five device kinds and ties their settings,
 * detection and driver installation to two drivers shared across the library. The constructor
 * announces the devices, and MakeDeviceInstance builds the object behind an ID. Detection and
 * installation both judge by FindVendorFile whether a vendor library is there. DoClose quiets the
 * shared drivers without freeing them; the destructor and ReleaseCygnus4Drivers do the freeing.
 */
#include "plugins/xray_modules/MxSensCygnus4/Cygnus4Module.h"

#include <filesystem>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/system/FileOperations.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/PluginNote.h"
#include "plugins/xray_modules/MxSensCygnus4/MpseSensor.h"
#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkConnection.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"
#include "plugins/xray_modules/common/PluginHost.h"

OB_PLUGIN_NOTE("Progeny Mps4", "Progeny Mps4", "15.3.0")

namespace orbenta::MxSensCygnus4 {
namespace {

// The section in which the old settings keep both the addresses and the sensor's filters.
constexpr const char* kLegacySection = "Xray";
constexpr const char* kMps4Files = "Drivers/Dental/Progeny/SDK/Mps4";
constexpr const char* kDeviceSuiteSetup = "Drivers/Dental/Progeny/SDK/DeviceSuite/Setup.exe";
// A configuration that uses one of these IDs needs the device suite; DoInstallDriver tests each
// category against the list.
constexpr std::array<const char*, 4> kSdkDeviceIDs = {ProgenyDx500ID, ProgenyDx600ID, ProgenyClearVisionID,
                                                     ProgenyGenericDeviceID};

}  // namespace

// The error_code form of is_regular_file keeps an unreadable path from throwing: it counts as not
// there, like a missing file or a folder of that name.
std::string FindVendorFile(const std::string& Sdk, const std::string& File)
{
    const std::string folder = ModuleVendorFolder(Sdk);
    // Without a vendor folder, File alone would give a path outside it, so the search ends here.
    if (folder.empty()) return {};
    const std::string path = IncludeTrailingPathDelimiter(folder) + File;
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) ? path : std::string();
}

// A destroyed module has already freed the MPS4 driver, so the second call must cope with finding
// none.
void ReleaseCygnus4Drivers()
{
    FreeSharedProgenySdkDriver();
    FreeSharedMps4Driver();
}

// The connections added here and the IDs known to MakeDeviceInstance belong together: a new device
// needs an entry in both, and in kSdkDeviceIDs too when it runs on the device suite.
TCygnus4Module::TCygnus4Module(IMxXRayModuleManager* Host) : TXRayModule(Host)
{
    StoresCategory = false;
    ModuleOpenMode = 1;
    DeviceStartMode = 1;
    UsesAllDevices = false;
    PollMode = 0;
    XrayTriggerMode = 2;
    NeedsModulePath = true;
    DevicesInfo.Add(std::make_unique<TMpseSensorConnection>(this));
    DevicesInfo.Add(std::make_unique<TProgenyDx500Connection>(this));
    DevicesInfo.Add(std::make_unique<TProgenyDx600Connection>(this));
    DevicesInfo.Add(std::make_unique<TProgenyClearVisionConnection>(this));
    // Held in a variable first because its categories must be set before ownership passes to the
    // list. The device is named by the user, so it is offered for intra-oral, panoramic and
    // cephalometric use alike.
    auto generic = std::make_unique<TProgenyGenericDeviceConnection>(this);
    generic->SupportedCategories = CategoryBit(TXrayDeviceCategory::dtIntraOral) |
                                   CategoryBit(TXrayDeviceCategory::dtPan) | CategoryBit(TXrayDeviceCategory::dtCeph);
    DevicesInfo.Add(std::move(generic));
}

TCygnus4Module::~TCygnus4Module() { FreeSharedMps4Driver(); }

// The comparison is exact, including case. An unknown ID gives nullptr, which the caller has to
// expect.
std::unique_ptr<TXRayDeviceInstance> TCygnus4Module::MakeDeviceInstance(const std::string& DeviceID)
{
    if (DeviceID == MpseSensorID) return std::make_unique<TMpseSensor>(this, true);
    if (DeviceID == ProgenyDx500ID) return std::make_unique<TProgenyVisionDx500>(this, true);
    if (DeviceID == ProgenyDx600ID) return std::make_unique<TProgenyVisionDx600>(this, true);
    if (DeviceID == ProgenyClearVisionID) return std::make_unique<TProgenyClearVision>(this, true);
    if (DeviceID == ProgenyGenericDeviceID) return std::make_unique<TProgenyGenericDevice>(this, true);
    return nullptr;
}

// The position in the list decides which tooth a value belongs to, so the order must stay: two
// bitewings, then four quadrants of eight. Within a quadrant the first three entries share one
// value and the last five another, as in quadrant 1 with 0 three times and 1 five times.
TDefaultRotations TCygnus4Module::GetToothDefaults()
{
    return {3, 1,                        // bitewings left, right
            0, 0, 0, 1, 1, 1, 1, 1,      // quadrant 1
            0, 0, 0, 3, 3, 3, 3, 3,      // quadrant 2
            2, 2, 2, 3, 3, 3, 3, 3,      // quadrant 3
            2, 2, 2, 1, 1, 1, 1, 1};     // quadrant 4
}

void TCygnus4Module::LoadLegacySettings(IInformConfig* Config, const TCustomIniFile& Ini, const std::string&)
{
    // The interface pointer keeps the device alive while the raw pointer is used below. The cast
    // is unchecked and relies on MpseSensorID standing for a TMpseSensor, as in
    // MakeDeviceInstance.
    IntfPtr<IXrayDeviceInstance> made = CreateDeviceInstance(MpseSensorID);
    auto* device = made ? static_cast<TMpseSensor*>(made->GetInstanceObject()) : nullptr;
    if (device == nullptr) return;
    // A missing key falls back to the factory address, port 104 or local port 1000. All values are
    // read before the device is assigned, so the configuration gets it complete.
    device->HostIP = Ini.ReadString(kLegacySection, "MPS4HostIP", Mps4FactoryHostAddress);
    device->HostPort = Ini.ReadInteger(kLegacySection, "MPS4HostPort", 104);
    device->LocalPort = Ini.ReadInteger(kLegacySection, "MPS4LocalPort", 1000);
    ReadMpseFilters(Ini, kLegacySection, device->Filters);
    if (Config != nullptr) Config->AssignInstance(device, -1);
}

void TCygnus4Module::DoClose()
{
    // Passing false asks only for a driver that already exists, as closing should not make one.
    // The handlers are removed after the step down, so they still hear of the state changes on the
    // way.
    if (TProgenySdkDriver* driver = SharedProgenySdkDriver(false)) {
        driver->StepDown(ProgenyDriverDxState::dsUnloaded);
        driver->OnStateChanged = nullptr;
        driver->OnMessage = nullptr;
        driver->OnImage = nullptr;
    }
    // StopXray ends the exposure but keeps the session and the loaded component, so a later start
    // is shorter. The sensor's answer to the close may arrive after the handlers are gone.
    if (TMps4Driver* driver = SharedMps4Driver(false)) {
        driver->StopXray();
        ClearMps4DriverHandlers(*driver);
    }
}

// With a null Config the method only answers whether a vendor library is installed; otherwise it
// also offers a device for each one found. The device suite is represented by the generic device
// alone, since its library does not tell which sensor is connected. The result is set before each
// offer, so an exception there does not undo the finding.
bool TCygnus4Module::DoDetectDevices(IInformConfig* Config)
{
    bool result = false;
    try {
        if (!FindVendorFile(Mps4SdkName, Mps4ProtocolFileName).empty()) {
            result = true;
            if (Config != nullptr) OfferDetectedInstance(std::make_unique<TMpseSensor>(this, true), *Config);
        }
        if (!FindVendorFile(ProgenySdkName, ProgenySdk1FileName).empty()) {
            result = true;
            if (Config != nullptr) OfferDetectedInstance(std::make_unique<TProgenyGenericDevice>(this, true), *Config);
        }
    } catch (const std::exception& e) {
        LogDevice(std::string("Device detection ended: ") + e.what(), llError);
    }
    return result;
}

bool TCygnus4Module::DoInstallDriver(IInformConfig* Config, const std::string& InstallFolder,
                                     const std::string& TargetFolder)
{
    if (Config == nullptr) return false;
    bool result = false;
    try {
        // One device can serve several categories, so the whole configuration is scanned first and
        // each installation step runs at most once.
        bool mpseAssigned = false;
        bool sdkAssigned = false;
        for (int32_t c = 0; c < XrayDeviceCategoryCount; ++c) {
            const std::string id = Config->GetDeviceID(static_cast<TXrayDeviceCategory>(c));
            mpseAssigned = mpseAssigned || SameText(id, MpseSensorID);
            for (const char* sdkID : kSdkDeviceIDs) sdkAssigned = sdkAssigned || SameText(id, sdkID);
        }
        if (mpseAssigned) {
            const std::string existing = FindVendorFile(Mps4SdkName, Mps4ProtocolFileName);
            // The user is asked only when the component is already present. Answering No skips the
            // copying but still ends in true, because the files are there.
            bool install = true;
            if (!existing.empty()) {
                install = AppMessageDlg(Format("Progeny SDK found in folder '%s'", ExtractFilePath(existing)) +
                                            "\r\n\r\nInstall the SDK anyway?",
                                        TMsgDlgType::mtInformation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) == mrYes;
            }
            if (install) {
                CopyDirTree(IncludeTrailingPathDelimiter(InstallFolder) + kMps4Files, "*.*", TargetFolder, true, false,
                            CopyModeIfSameOrNewerVersion);
                LogDevice(Format("%s needs no registration on this system",
                                 IncludeTrailingPathDelimiter(TargetFolder) + Mps4ProtocolFileName),
                          llInfo);
            }
            result = true;
        }
        // This branch only informs the user and leaves the result alone: with device suite sensors
        // and no MPSe sensor assigned, the method returns false.
        if (sdkAssigned) {
            AppMessageDlg(Format("The device suite's set-up \"%s\" runs only on Windows: install the device "
                                 "suite's libraries into the folder '%s'",
                                 IncludeTrailingPathDelimiter(InstallFolder) + kDeviceSuiteSetup, ModuleVendorFolder(ProgenySdkName)),
                          TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        }
    } catch (const std::exception& e) {
        LogDevice(std::string("Driver installation ended: ") + e.what(), llError);
    }
    return result;
}

}  // namespace orbenta::MxSensCygnus4

OB_MX_MODULE_LIBRARY_RELEASING(orbenta::MxSensCygnus4::TCygnus4Module, orbenta::MxSensCygnus4::ReleaseCygnus4Drivers,
                               "cygnus3")
