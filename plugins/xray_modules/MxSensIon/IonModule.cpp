/*
 * Joins the host's X-ray module interface to the single video capture session. Opening a
 * connection binds its handlers to the session and shows the live window; exposure requests then
 * become snapshots, which come back through ImageReady and go on to the host as DIB blocks.
 * Session states are passed on as acquisition states along the way. The three scanner generations
 * share all of this and differ in their names, IDs and default video source, while TIonDevice
 * keeps the user's settings. The first exposure request after an opening is swallowed.
 */
#include "plugins/xray_modules/MxSensIon/IonModule.h"

#include <algorithm>

#include "acquisition/blocks/MxBlockCopies.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/xray_modules/MxSensIon/IonImage.h"
#include "plugins/xray_modules/MxSensIon/IonInstFrame.h"
#include "plugins/xray_modules/common/LastImages.h"

namespace orbenta::MxSensIon {
namespace {

// The acquisition state while the snapshot is handed over.
constexpr uint8_t kLoadingImage = 6;

}  // namespace

// ---- connections ----

TIonConnection::TIonConnection(TXRayModule* Module, const std::string& Name, const std::string& Description)
    : TXRayDeviceInfo(Module)
{
    DeviceName = Name;
    this->Description = Description;
    SupportedCategories = CategoryBit(TXrayDeviceCategory::dtIntraOral);
}

bool TIonConnection::DoOpenConnection()
{
    // All connections share this session, so each opening replaces the handlers of the one before.
    // They are set before Open because Open reports its first state change while it is still
    // running.
    TIonVideoSdk& sdk = CreateIonVideoSdk();
    sdk.SetCloseOnError(false);
    sdk.OnImage = [this](TIonVideoSdk&, HGLOBAL Dib, size_t Size) { ImageReady(Dib, Size); };
    sdk.OnClick = [this](TIonVideoSdk&) { WindowClicked(); };
    sdk.OnStateChanged = [this](TIonVideoSdk&, TIonVideoState, TIonVideoState New) { SdkStateChanged(New); };
    auto* device = dynamic_cast<TIonDevice*>(ActiveInstance);
    // The host is given at least 1 ms, so a stored period of 0 becomes 1. Without an active Ion
    // device no interval is set and the source name passed to Open is empty.
    if (Host != nullptr && device != nullptr) Host->SetAutoSaveInterval(device, std::max(device->AutosavePeriod, 1));
    const bool opened = sdk.Open(nullptr, Description, device != nullptr ? device->SourceName : std::string());
    // Open also answers true when the window is already showing, so the next exposure request is
    // skipped in that case too.
    if (opened) JustOpened = true;
    return opened;
}

bool TIonConnection::DoCloseConnection(bool)
{
    // Asks for the existing session and doesn't create one, so closing a connection that was never
    // opened does nothing. Close comes while OnStateChanged is still bound, which is how the
    // change to as_idle gets reported. The force flag is ignored and the answer is true in either
    // case.
    if (TIonVideoSdk* sdk = IonVideoSdk()) {
        sdk->Close();
        sdk->OnImage = nullptr;
    }
    return true;
}

void TIonConnection::DoStartXray(uint8_t, uint8_t)
{
    // The live window has just appeared: this request is its opening.
    if (JustOpened) {
        JustOpened = false;
        return;
    }
    // The snapshot isn't returned here: the window hands it to the session, whose OnImage handler
    // calls ImageReady.
    if (TIonVideoSdk* sdk = IonVideoSdk()) sdk->Snapshot();
}

bool TIonConnection::GetAutoAcquireSupport(bool& Forced, bool& Default)
{
    Forced = true;
    Default = true;
    return true;
}

bool TIonConnection::GetMultiImageSupport(bool& Forced, bool& Default)
{
    Forced = false;
    Default = false;
    return false;
}

void TIonConnection::SdkStateChanged(TIonVideoState New)
{
    // One snapshot runs from as_expose to kLoadingImage and back to as_expose, with ImageReady
    // called in between, so the image is delivered while the loading state is set.
    switch (New) {
    case TIonVideoState::ivsClosed: SetAcquireState(as_idle); break;
    case TIonVideoState::ivsOpening: SetAcquireState(as_Prepare); break;
    case TIonVideoState::ivsOpened: SetAcquireState(as_expose); break;
    case TIonVideoState::ivsLoadingImage: SetAcquireState(kLoadingImage); break;
    }
}

void TIonConnection::ImageReady(HGLOBAL Dib, size_t)
{
    // This method owns Dib. The last-image copy and the block copy must both be made before the
    // handle is freed, and freeing it ahead of the null test means a failed block copy doesn't
    // leak it. In that case the image is kept as the last one but not delivered.
    KeepLastImage(Dib);
    HMXBLOCK block = MxBlockCopyOfGlobal(Dib);
    GlobalFree(Dib);
    if (block == nullptr) return;
    DeliverImage(block, MxFormatDib, Module->DeviceCategory, IonSnapshotPixelSize, IonSnapshotPixelSize, false, -1.0, 0,
                 {}, {}, 0.0, 1.0, 0.0, 0.0);
}

void TIonConnection::WindowClicked()
{
    // A click in the live window calls off the host's pending autosave for the active device.
    if (Host != nullptr) Host->CancelAutoSave(ActiveInstance);
}

TIonV1Connection::TIonV1Connection(TXRayModule* Module) : TIonConnection(Module, "Ion Mk1", "Ion Slides2PC(Mk1)") {}

std::unique_ptr<TXRayDeviceInfo> TIonV1Connection::NewOfSameClass(TXRayModule* Module) const
{
    // Makes a fresh connection for the given module; no state such as JustOpened is carried over.
    return std::make_unique<TIonV1Connection>(Module);
}

TIonV2Connection::TIonV2Connection(TXRayModule* Module) : TIonConnection(Module, "Ion Mk2", "Ion Slides2PCMk2") {}

std::unique_ptr<TXRayDeviceInfo> TIonV2Connection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TIonV2Connection>(Module);
}

TIonO3Connection::TIonO3Connection(TXRayModule* Module) : TIonConnection(Module, "Ion Mk3", "Ion Slides2PCMk3") {}

std::unique_ptr<TXRayDeviceInfo> TIonO3Connection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TIonO3Connection>(Module);
}

// ---- configured devices ----

TIonDevice::TIonDevice(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID,
                       std::string DefaultSourceName)
    : TXRayDeviceInstance(Module, ShowError, ClassDeviceID), defaultSourceName_(std::move(DefaultSourceName))
{
}

void TIonDevice::InitDefaults()
{
    // Both values match the fallbacks in LoadSettings, so a new device and one loaded from an
    // empty section agree.
    AutosavePeriod = IonDefaultAutosavePeriod;
    SourceName = defaultSourceName_;
}

void TIonDevice::AssignFrom(TXRayDeviceInstance& Source)
{
    TXRayDeviceInstance::AssignFrom(Source);
    // Any Ion generation is accepted as the source, so settings can pass from an IonMk1 device to
    // an IonMk2 one. For another kind of device only the base class's part is taken. The default
    // source name stays this object's own.
    const auto* source = dynamic_cast<const TIonDevice*>(&Source);
    if (source == nullptr) return;
    SourceName = source->SourceName;
    AutosavePeriod = source->AutosavePeriod;
}

void TIonDevice::LoadSettings(const TCustomIniFile& Ini)
{
    TXRayDeviceInstance::LoadSettings(Ini);
    // A missing key falls back to the generation's own source name, or to 4000 ms for the period.
    // The key names must stay the same as in SaveSettings, or stored settings would no longer be
    // found.
    SourceName = Ini.ReadString(GetSectionName(), "DvDeviceDescription", defaultSourceName_);
    AutosavePeriod = Ini.ReadInteger(GetSectionName(), "AutosavePeriod", IonDefaultAutosavePeriod);
}

void TIonDevice::SaveSettings(TCustomIniFile& Ini)
{
    TXRayDeviceInstance::SaveSettings(Ini);
    Ini.WriteString(GetSectionName(), "DvDeviceDescription", SourceName);
    Ini.WriteInteger(GetSectionName(), "AutosavePeriod", AutosavePeriod);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TIonDevice::CreateConfigFrame(QWidget* Owner)
{
    // The frame finds its values by casting the edited instance to TIonDevice, so it serves all
    // three generations.
    return std::make_unique<TIonInstFrame>(Owner);
}

// The last argument is the source name used until the user picks another. The first and third
// generations share theirs; the second has its own.
TIonV1Device::TIonV1Device(TXRayModule* Module, bool ShowError) : TIonDevice(Module, ShowError, "IonMk1", "OVT Scanner") {}

std::unique_ptr<TXRayDeviceInstance> TIonV1Device::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TIonV1Device>(Module, true);
}

TIonV2Device::TIonV2Device(TXRayModule* Module, bool ShowError)
    : TIonDevice(Module, ShowError, "IonMk2", "35mm Film Scanner")
{
}

std::unique_ptr<TXRayDeviceInstance> TIonV2Device::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TIonV2Device>(Module, true);
}

TIonO3Device::TIonO3Device(TXRayModule* Module, bool ShowError) : TIonDevice(Module, ShowError, "IonMk3", "OVT Scanner") {}

std::unique_ptr<TXRayDeviceInstance> TIonO3Device::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TIonO3Device>(Module, true);
}

// ---- module ----

TIonModule::TIonModule(IMxXRayModuleManager* Host) : TXRayModule(Host)
{
    ModuleOpenMode = 1;
    DeviceStartMode = 1;
    UsesAllDevices = false;
    PollMode = 0;
    XrayTriggerMode = 2;
    // The module's folder on the search path, as the scanners' modules ask: a documented no-op here
    // (the search path is never changed, and the scanner needs no vendor library).
    NeedsModulePath = true;
    StoresCategory = false;
    // One connection for each generation. Their ClassDeviceID values are the IDs that
    // MakeDeviceInstance accepts, so a new generation needs an entry in both places.
    DevicesInfo.Add(std::make_unique<TIonV1Connection>(this));
    DevicesInfo.Add(std::make_unique<TIonV2Connection>(this));
    DevicesInfo.Add(std::make_unique<TIonO3Connection>(this));
}

std::unique_ptr<TXRayDeviceInstance> TIonModule::MakeDeviceInstance(const std::string& DeviceID)
{
    // The comparison is exact and case-sensitive: "ionmk1" gives null, which the caller must
    // expect.
    if (DeviceID == "IonMk1") return std::make_unique<TIonV1Device>(this, true);
    if (DeviceID == "IonMk2") return std::make_unique<TIonV2Device>(this, true);
    if (DeviceID == "IonMk3") return std::make_unique<TIonO3Device>(this, true);
    return nullptr;
}

}  // namespace orbenta::MxSensIon
