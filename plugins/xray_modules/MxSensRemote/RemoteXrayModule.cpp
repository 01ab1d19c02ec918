/*
 * Lets the host acquire images through an X-ray server as if it were a local device. The module
 * creates devices, which hold the settings, and one connection, which runs requests for the active
 * device. DoStartXray checks the device and modality, then RunRequest collects driver, patient and
 * clinic data, connects, and either opens the worklist window or acquires directly.
 * CurrentXrayServerApi exists for the length of one request and marks the module as busy.
 * LoadLastImages uses a connection of its own, and its images pass through DeliverServerImage like
 * those of the worklist window.
 */
#include "plugins/xray_modules/MxSensRemote/RemoteXrayModule.h"

#include <QApplication>

#include <filesystem>
#include <system_error>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "foundation/util/TextUtils.h"
#include "foundation/values/HvxPersistentValuesFactory.h"
#include "model/records/ObImageData.h"
#include "model/records/ObPersistentValuesClass.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/PluginNote.h"
#include "plugins/xray_modules/MxSensRemote/PaintingWait.h"
#include "plugins/xray_modules/MxSensRemote/RemoteXrayConnectForm.h"
#include "plugins/xray_modules/MxSensRemote/RemoteXrayInstFrame.h"
#include "plugins/xray_modules/MxSensRemote/ServerImage.h"
#include "plugins/xray_modules/MxSensRemote/XrayServerStatusWindow.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"
#include "plugins/xray_modules/common/PluginHost.h"

OB_PLUGIN_NOTE("Remote Xray", "Remote Xray", "15.3.0")

namespace orbenta::MxSensRemote {
namespace {

// The start kind that leaves AutoClose off, so that further images can follow.
constexpr uint8_t kMultiImageStart = 1;

IntfPtr<IPersistentValues> NewValues() { return PvFactory().CreateValues(std::string()); }

// The pieces of Text between Separator characters, trimmed, empty ones left out.
std::vector<std::string> Pieces(const std::string& Text, char Separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // "11  12" split at blanks gives "11", an empty piece that is dropped, and "12". The last
    // piece has no separator after it; substr then takes the rest and the loop returns.
    for (;;) {
        const size_t end = Text.find(Separator, start);
        std::string piece = Trim(std::string_view(Text).substr(start, end == std::string::npos ? end : end - start));
        if (!piece.empty()) pieces.push_back(std::move(piece));
        if (end == std::string::npos) return pieces;
        start = end + 1;
    }
}

// Calls one of the link's text getters, chosen by member pointer; without a link the text is
// empty.
std::string Text(IConfigLink* Link, void (IConfigLink::*Get)(std::string&))
{
    std::string text;
    if (Link != nullptr) (Link->*Get)(text);
    return text;
}

// The open patient's link: the link's patient id text, else its padded key without the padding.
std::string PatientLinkOf(IConfigLink* Link)
{
    // Used for new requests and for LoadLastImages alike, so that the server is asked for images
    // under the same id they were acquired with. The text of IConfigLink3 is final even when it is
    // empty; the padded key is used only where that interface is not supported.
    std::string text;
    if (IntfPtr<IConfigLink3> patient = Supports<IConfigLink3>(Link)) {
        patient->GetPatientIdText(text);
        return text;
    }
    return UnpadIdKey(Text(Link, &IConfigLink::GetPatientID));
}

// Frees the request's API object, whatever ends the request.
struct TCurrentApiScope {
    ~TCurrentApiScope() { CurrentXrayServerApi.reset(); }
};

// Null for no instance and for an instance of another class, so callers need only one test.
TRemoteXrayDevice* RemoteDeviceOf(TXRayDeviceInstance* Instance) { return dynamic_cast<TRemoteXrayDevice*>(Instance); }

// The host's current clinic id as decimal text.
std::string ClinicIdOf(IConfigLink* Link) { return std::to_string(Link != nullptr ? Link->GetClinicID() : 0); }

// Host and port of the device into Api; raises "Host required" and "Port required".
void SetServer(TXrayServerApiTcp& Api, const TRemoteXrayDevice& Device) { Api.SetServer(Device.XrayHost, Device.XrayPort); }

}  // namespace

// ---- configured devices ----

TRemoteXrayDevice::TRemoteXrayDevice(TXRayModule* Module, bool ShowError)
    : TXRayDeviceInstance(Module, ShowError, RemoteXrayID)
{
}

std::unique_ptr<TXRayDeviceInstance> TRemoteXrayDevice::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TRemoteXrayDevice>(Module, true);
}

// Assigns the settings part alone; what the device holds as a TXRayDeviceInstance, such as its
// InstanceID, is kept.
void TRemoteXrayDevice::InitDefaults() { static_cast<TRemoteXraySettings&>(*this) = TRemoteXraySettings(); }

// Built from host and port, not from the instance, so two configured devices on the same server
// share one lock. Host "xray" and port 31000 give "remote_xray_31000" before MakeFileNameSafe.
// With LockEnabled off the name is empty.
std::string TRemoteXrayDevice::GetLockName()
{
    if (!LockEnabled) return {};
    return MakeFileNameSafe(Format("remote_%s_%d", XrayHost, XrayPort));
}

void TRemoteXrayDevice::AssignFrom(TXRayDeviceInstance& Source)
{
    TXRayDeviceInstance::AssignFrom(Source);
    auto* remote = RemoteDeviceOf(&Source);
    // A source of another class has no remote settings; this device then keeps its own.
    if (remote == nullptr) return;
    static_cast<TRemoteXraySettings&>(*this) = *remote;
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TRemoteXrayDevice::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TRemoteXrayInstFrame>(Owner);
}

// Compares exactly, including case. The reference points into Cfgs, so changes made through it
// change the device.
TRemoteXrayCfg& TRemoteXrayDevice::CfgOf(const std::string& Modality)
{
    for (size_t i = 0; i < ModalityNames.size(); ++i)
        if (Modality == ModalityNames[i]) return Cfgs[i];
    throw Exception(Format("Unknown modality '%s'", Modality));
}

// Builds the settings in layers: defaults, then the machine-wide file, then the user's file on
// top. If the machine-wide file gives a host and the user's file only a ReadTimeout, the device
// ends up with that host and that time-out.
void TRemoteXrayDevice::LoadSettings(const TCustomIniFile& Ini)
{
    TXRayDeviceInstance::LoadSettings(Ini);
    InitDefaults();
    const std::string name = DeviceSettingsFileName(InstanceID);
    const std::optional<TRemoteXraySettings> system = SystemRemoteXraySettings(name);
    if (system) static_cast<TRemoteXraySettings&>(*this) = *system;
    const std::string file = IncludeTrailingPathDelimiter(RemoteXraySettingsFolder()) + name;
    const std::string earlier = IncludeTrailingPathDelimiter(RemoteXrayUserSettingsFolder()) + name;
    std::error_code error;
    // Takes over a file from the earlier folder once, when the present folder has none. A failed
    // copy raises nothing: the next test looks for the file again and otherwise goes on without
    // it.
    if (!std::filesystem::exists(file, error) && std::filesystem::is_regular_file(earlier, error))
        std::filesystem::copy_file(earlier, file, std::filesystem::copy_options::skip_existing, error);
    if (std::filesystem::exists(file, error)) {
        IntfPtr<IPersistentValues> values = NewValues();
        values->LoadFromFile(file);
        ApplyValues(*values);
    } else if (!system) {
        // The machine-wide file, where there is one, takes the place of an earlier version's keys.
        LoadFromIni(Ini, GetSectionName());
        // Written at once in full, so the next load finds the file and no longer reads the ini
        // keys.
        SaveToFile(file, nullptr);
    }
}

void TRemoteXrayDevice::SaveSettings(TCustomIniFile& Ini)
{
    TXRayDeviceInstance::SaveSettings(Ini);
    const std::string name = DeviceSettingsFileName(InstanceID);
    // Read again at each save, so the differences are worked out against the machine-wide file as
    // it is now. The pointer passed below refers to this local copy, which outlives the call.
    const std::optional<TRemoteXraySettings> system = SystemRemoteXraySettings(name);
    SaveToFile(IncludeTrailingPathDelimiter(RemoteXraySettingsFolder()) + name, system ? &*system : nullptr);
}

void TRemoteXrayDevice::SaveToFile(const std::string& FileName, const TRemoteXraySettings* Base) const
{
    // Starts from an empty set and does not merge with the old file, so a value that has become
    // equal to Base is not carried over.
    IntfPtr<IPersistentValues> values = NewValues();
    SaveToValues(*values, Base);
    values->SaveToFile(FileName);
}

// ---- the connection ----

TRemoteXrayConnection::TRemoteXrayConnection(TXRayModule* Module) : TXRayDeviceInfo(Module)
{
    DeviceName = "Remote";
    Description = "Remote";
    // Sets the lowest XrayDeviceCategoryCount bits, one per category; a count of 5 would give
    // binary 11111.
    SupportedCategories = static_cast<TXrayDeviceCategories>((1u << XrayDeviceCategoryCount) - 1u);
}

HRESULT TRemoteXrayConnection::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IXRayDeviceInfoEx, IXRayDeviceInfo, IAcquisitionEvents>(this, iid, obj);
}

std::unique_ptr<TXRayDeviceInfo> TRemoteXrayConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TRemoteXrayConnection>(Module);
}

bool TRemoteXrayConnection::GetMultiImageSupport(bool& Forced, bool& Default)
{
    Forced = false;
    Default = true;
    return true;
}

bool TRemoteXrayConnection::SupportsMultiXray()
{
    return !static_cast<TRemoteXrayModule*>(Module)->DisableMultiButton;
}

bool TRemoteXrayConnection::LockDevice()
{
    // Worked out anew at each lock, since host, port, the lock switch or the active device may
    // have changed since the last one.
    LockName = ActiveInstance != nullptr ? ActiveInstance->GetLockName() : std::string();
    return TXRayDeviceInfo::LockDevice();
}

// Refuses a second connection, a foreign device and an incomplete driver choice with exceptions,
// before anything is created. A missing modality only shows a message and returns.
void TRemoteXrayConnection::DoStartXray(uint8_t Kind, uint8_t)
{
    // Has to stay ahead of the scope object below, which would otherwise free an object that
    // belongs to another request or to the settings frame.
    if (CurrentXrayServerApi) throw Exception("There is already a connection with the Orbenta Server");
    SetAcquireState(as_idle);
    TRemoteXrayDevice* device = RemoteDeviceOf(ActiveInstance);
    if (device == nullptr) throw Exception("No remote X-ray device is active");
    // The names must match TRemoteXraySettings::ModalityNames, because CfgOf looks them up and
    // raises for any other.
    switch (Module->DeviceCategory) {
        case TXrayDeviceCategory::dtIntraOral: modality_ = "Intra"; break;
        case TXrayDeviceCategory::dtPan: modality_ = "Pan"; break;
        case TXrayDeviceCategory::dtCeph: modality_ = "Ceph"; break;
        case TXrayDeviceCategory::dtTomo: modality_ = "Tomo"; break;
        case TXrayDeviceCategory::dtOcclusal: modality_ = "Occl"; break;
        default:
            AppMessageDlg("Please choose a modality", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
            return;
    }
    const TRemoteXrayCfg& cfg = device->CfgOf(modality_);
    // All three are needed to name the driver and its configuration in SetDriver; one missing part
    // makes the choice unusable.
    if (cfg.DriverPackageFn.empty() || cfg.DriverID.empty() || cfg.DriverCfgID.empty())
        throw Exception("Please choose a remote driver for this modality");
    // Set up before RunRequest creates the object, so it is freed on return and on an exception.
    // Being declared first it is destroyed last, after the painting guard.
    const TCurrentApiScope scope;
    // The request waits for the server on the host's thread, its windows kept painted.
    const TPaintingWait painting;
    RunRequest(*device, cfg, Kind);
}

// Collects all the data before it connects, so a host that cannot supply patient data is turned
// away without contacting the server. Expects CurrentXrayServerApi to be empty and leaves freeing
// it to the caller's scope object.
void TRemoteXrayConnection::RunRequest(TRemoteXrayDevice& Device, const TRemoteXrayCfg& Cfg, uint8_t Kind)
{
    CurrentXrayServerApi = std::make_unique<TXrayServerApiTcp>(
        TXrayServerApiTcp::ClientName, static_cast<uint32_t>(Device.WaitForDataTimeOut),
        static_cast<uint32_t>(Device.ReadTimeout), static_cast<uint32_t>(Device.WriteTimeout),
        TXrayServerApiTcp::ReconnectAttempts, TXrayServerApiTcp::ReconnectWait);
    auto& api = static_cast<TXrayServerApiTcp&>(*CurrentXrayServerApi);
    IConfigLink* link = PluginLink();

    TImageAcquireParameters parameters;
    std::string dataFolder;
    // Without IConfigLink4 the folder stays empty and is passed on like that.
    if (IntfPtr<IConfigLink4> files = orbenta::Supports<IConfigLink4>(link)) files->GetDataFolder(dataFolder);
    parameters.SetDriver(Cfg.DriverPackageFn, Cfg.DriverID, Cfg.DriverCfgID,
                         Text(link, &IConfigLink::GetWorkplaceName), dataFolder);
    parameters.AutoClose = Kind != kMultiImageStart;
    LogDevice(parameters.AutoClose ? "Autoclose enabled" : "Autoclose disabled", 1);
    parameters.Modality = modality_;

    if (Host != nullptr) {
        TXrayDeviceCategory category{};
        std::string teeth;
        // Teeth are passed on only for an intraoral selection; "11 12" adds the two entries "11"
        // and "12".
        if (Host->GetSelectedTeeth(category, teeth) && category == TXrayDeviceCategory::dtIntraOral) {
            LogDevice("Selected toothpos: " + teeth, 1);
            for (const std::string& tooth : Pieces(teeth, ' ')) parameters.SubModalities->AddStringItem(tooth);
        }
        std::string sequenceName, sequenceSteps;
        if (Host->GetImageSequence(sequenceName, sequenceSteps)) {
            parameters.ImageSequence->SetString("ImageSequenceName", sequenceName);
            IntfPtr<IPersistentValues> steps = parameters.ImageSequence->GetValues("Steps", true);
            // Each code becomes a step of its own, in the given order: "11,12" gives two "Intra"
            // steps, the first with code "11" and the second with "12".
            const std::vector<std::string> codes = Pieces(sequenceSteps, ',');
            for (const std::string& code : codes) {
                IntfPtr<IPersistentValues> step = steps->AddValuesItem();
                step->SetString("Modality", "Intra");
                // The server reads a step's codes as a set of texts, here the one of the step.
                step->GetValues("SubModalityCodes", true)->AddStringItem(code);
            }
            LogDevice(Format("Image sequence with %d steps", static_cast<int32_t>(codes.size())), 1);
        }
    }

    // The same id goes into the clinic as DENTISTID and into the patient as PAT_DENTISTLINK, which
    // ties the two records together.
    const std::string clinicId = ClinicIdOf(link);
    IntfPtr<IPersistentValues> clinic = NewValues();
    clinic->SetString("DENTISTID", clinicId);
    clinic->SetString("DENT_DESCRIPTION", "");
    clinic->SetString("DENT_NAME", "");
    IntfPtr<IPersistentValues> patient = NewValues();
    patient->SetString("PAT_DENTISTLINK", clinicId);
    patient->SetString("PAT_PATIENTID", PatientLinkOf(link));

    const IntfPtr<IConfigLink7> patientData = orbenta::Supports<IConfigLink7>(link);
    if (!patientData) {
        AppMessageDlg("Orbenta is unable to pass patient info. Please upgrade.", TMsgDlgType::mtError,
                      {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    std::string text;
    patientData->GetFirstName(text);
    patient->SetString("PAT_FIRSTNAME", text);
    patientData->GetLastName(text);
    patient->SetString("PAT_LASTNAME", text);
    patientData->GetGender(text);
    patient->SetString("PAT_GENDER", text);
    patient->SetDateTime("PAT_DATEOFBIRTH", patientData->GetBirthDate());

    SetServer(api, Device);
    ConnectShowingServer(api);

    api.GetDriverInfo(Cfg.DriverPackageFn, Cfg.DriverID);
    // Stays 0 when the query fails. The error is only logged and the request goes on with direct
    // acquisition, so a server that cannot answer this question can still be used.
    int32_t workingMode = 0;
    try {
        workingMode = api.GetXrayServerWorkingMode();
    } catch (const std::exception& e) {
        LogDevice(std::string("Error x-ray server workingmode: ") + e.what(), 1);
    }
    if (workingMode == 1) {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
            throw Exception("The X-ray server works in worklist mode, which needs the program's windows");
        TXrayServerStatusWindow window(api, parameters.WorkplaceName);
        // The window hands each image to DeliverServerImage through this callback, whose result
        // tells it whether the image was taken. The window works on the request's api object, so
        // it must not outlive RunRequest.
        window.Execute(parameters, [this](IPersistentValues* Image) { return DeliverServerImage(Image); },
                       Cfg.DisplayText, patient.get(), clinic.get());
        return;
    }
    IntfPtr<IPersistentValues> result;
    // In direct mode the connection passes itself along as the receiver of events; result is not
    // read afterwards.
    api.AcquireImages(parameters, this, result, patient.get(), clinic.get());
}

// Turns a server image into a block the host understands and delivers it with pixel size, time,
// teeth and notes. Returns whether there was a block and an active device to deliver it for.
bool TRemoteXrayConnection::DeliverServerImage(IPersistentValues* Values)
{
    std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(Values);
    int32_t format = 0;
    TXrayDeviceCategory category{};
    size_t size = 0;
    // Owns the block until release(), so an exception while the teeth are collected frees it.
    TMxBlockOwner block(ConvertServerImage(*image, format, category, size));
    const TDPoint pixelSize = image->GetCore().GetImageRes();
    LogDevice(Format("Sending image: format=%d, size=%d", format, static_cast<int32_t>(size)), 1);
    std::string teeth;
    if (category == TXrayDeviceCategory::dtIntraOral)
        if (IntfPtr<IPersistentValues> subs = image->GetImageMeta().GetModalitySubs())
            for (int32_t i = 0; i < subs->GetCount(); ++i)
                teeth += (teeth.empty() ? "" : " ") + subs->GetStringAt(i, "");
    // Must be worked out before the delivery, because release() leaves the owner empty and
    // block.get() would then be null.
    const bool taken = block.get() != nullptr && ActiveInstance != nullptr;
    // Ownership of the block passes on here. Teeth are cut to 15 characters and notes to 50: six
    // two-digit codes take 17 characters, so five of them and a blank remain.
    DeliverImage(block.release(), format, category, pixelSize.X, pixelSize.Y, false, -1.0,
                 image->GetMeta().GetImageTime(), teeth.substr(0, 15), image->GetImageMeta().GetNotes().substr(0, 50),
                 0, 1.0, 0, 0);
    return taken;
}

// ---- the module ----

TRemoteXrayModule::TRemoteXrayModule(IMxXRayModuleManager* Host) : TXRayModule(Host)
{
    // The library's own copy of the data model reads server images only at the program's version.
    SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
    ModuleOpenMode = 1;
    DeviceStartMode = 1;
    UsesAllDevices = false;
    PollMode = 0;
    XrayTriggerMode = 2;
    StoresCategory = false;
    // One connection serves all configured devices; the settings for a request come from its
    // ActiveInstance.
    DevicesInfo.Add(std::make_unique<TRemoteXrayConnection>(this));
}

std::unique_ptr<TXRayDeviceInstance> TRemoteXrayModule::MakeDeviceInstance(const std::string& DeviceID)
{
    // Null tells the caller that the id is not one of this module's devices.
    if (DeviceID != RemoteXrayID) return nullptr;
    return std::make_unique<TRemoteXrayDevice>(this, true);
}

void TRemoteXrayModule::LoadConfig(const TCustomIniFile& Ini, bool LoadInstances, IInformConfig* Filter,
                                   bool ClearFirst)
{
    TXRayModule::LoadConfig(Ini, LoadInstances, Filter, ClearFirst);
    // Kept once per module in the section named by RemoteXrayID, and read whether or not the
    // instances are loaded. Absent means false, so the multi button is available.
    DisableMultiButton = Ini.ReadBool(RemoteXrayID, "DisableMultiButton", false);
}

void TRemoteXrayModule::SaveConfig(TCustomIniFile& Ini, bool SaveInstances)
{
    TXRayModule::SaveConfig(Ini, SaveInstances);
    Ini.WriteBool(RemoteXrayID, "DisableMultiButton", DisableMultiButton);
}

bool TRemoteXrayModule::DoOpen()
{
    // Gives DoStartXray a modality it can map even if none has been chosen since opening.
    DeviceCategory = TXrayDeviceCategory::dtIntraOral;
    return true;
}

void TRemoteXrayModule::AssignFrom(TXRayModule& Source)
{
    TXRayModule::AssignFrom(Source);
    // The switch is copied only from another remote module; any other source leaves it as it is.
    if (auto* remote = dynamic_cast<TRemoteXrayModule*>(&Source)) DisableMultiButton = remote->DisableMultiButton;
}

// Fetches the server's last images of the open patient and delivers them one by one. False means
// that there is no usable remote device; an empty list still gives true, and connection errors are
// raised.
bool TRemoteXrayModule::LoadLastImages()
{
    TRemoteXrayDevice* device = RemoteDeviceOf(CurrentInstance);
    if (device == nullptr || device->Connection == nullptr) return false;
    // DeliverServerImage counts an image as taken only with an ActiveInstance, so the device is
    // activated before the first one arrives.
    device->Activate();
    auto& connection = static_cast<TRemoteXrayConnection&>(*device->Connection);
    // Its own connection: a running request keeps CurrentXrayServerApi.
    TXrayServerApiTcp api(TXrayServerApiTcp::ClientName, 300000, static_cast<uint32_t>(device->ReadTimeout),
                          static_cast<uint32_t>(device->ReadTimeout), 5, 30000);
    SetServer(api, *device);
    LogDevice(Format("Connecting to Orbenta server %s:%d", device->XrayHost, device->XrayPort), 1);
    // Covers the list and image calls too; the guard inside ConnectShowingServer ends with the
    // connect.
    const TPaintingWait painting;
    ConnectShowingServer(api);
    IConfigLink* link = PluginLink();
    const std::string clinicId = ClinicIdOf(link);
    const std::string patientLink = PatientLinkOf(link);
    LogDevice("Sending GetLastImagesList command", 1);
    const IntfPtr<IPersistentValues> list = api.GetLastImagesList(clinicId, patientLink);
    LogDevice(Format("%d last images found for DentistID=%s and PatientID=%s", list->GetCount(), clinicId, patientLink),
              1);
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        // A list entry is used only for its GUID, and the image itself is then requested by it.
        // This way one full image at a time is held here, however long the list is.
        const std::unique_ptr<TObImageData> entry = TObImageData::CreateFromValues(list->GetValuesAt(i, false).get());
        const std::string guid = entry->GetSysMeta().GetImageGUID();
        LogDevice(Format("Sending GetLastImage command (ImageGuid=%s)", guid), 1);
        const IntfPtr<IPersistentValues> image = api.GetLastImage(clinicId, patientLink, guid);
        // The result is not looked at, so an image that is not taken does not stop the ones after
        // it; an exception does.
        connection.DeliverServerImage(image.get());
    }
    return true;
}

}  // namespace orbenta::MxSensRemote

OB_MX_MODULE_LIBRARY(orbenta::MxSensRemote::TRemoteXrayModule, "remotexray")
