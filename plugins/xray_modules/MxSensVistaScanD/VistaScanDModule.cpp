/*
 * Connects the host's X-ray module interface to the scanner dialog. Opening a configured device
 * copies its parameter sets and closing delay into the state shared through VistaScanState(), and
 * preparing an exposure puts the scan kind there. Starting the exposure picks the parameter set
 * from that state and runs the dialog, which hands every scanned picture back through a callback
 * that turns it, copies it into a block and delivers it to the host. Opening and preparing must
 * therefore come before the start. The device also reads and writes its settings, including those
 * taken over from an older layout.
 */
#include "plugins/xray_modules/MxSensVistaScanD/VistaScanDModule.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>

#include "acquisition/blocks/MxBlockCopies.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/NumberTexts.h"
#include "imaging/dib/DibGeometry.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/xray_modules/MxSensVistaScanD/VistaScanDInstFrame.h"
#include "plugins/xray_modules/MxSensVistaScanD/VistaScannerDlg.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::MxSensVistaScanD {

namespace {

// The first is the state while the scanner dialog runs, the second the state during the delivery
// of a picture.
constexpr uint8_t ScanningState = 3, DeliveringState = 6;
constexpr int32_t TurnHalf = 4, TurnQuarterClockwise = 5;

// The keys of the five parameter-set choices, in the order of the table.
constexpr const char* ParamKeyLetters[VistaScanParamKindCount] = {"I", "E", "O", "P", "C"};

// This computer's address as the name service resolves its host name; empty when it cannot.
std::string LocalAddress()
{
    // The buffer is zeroed and its last byte withheld from gethostname, so the name is terminated
    // even if it was cut off.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return {};
    addrinfo hints{};
    // Restricting the search to IPv4 is what makes the cast to sockaddr_in and the size of the
    // text buffer right.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    // The text is copied out before the list is freed, because the address points into that list.
    // Only the first entry found is used.
    const bool ok = ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    ::freeaddrinfo(found);
    return ok ? text : std::string();
}

// The input form's window among the application's top-level widgets: the host hands out the
// form's own object address.
QWidget* InputFormWidget(IMxXRayModuleManager* Host)
{
    const TObHandle handle = Host != nullptr ? Host->GetInputFormHandle() : nullptr;
    if (handle == nullptr) return QApplication::activeWindow();
    // The cast to void* gives the address of the complete object, which with multiple inheritance
    // can differ from the address of its QWidget part; comparing the widget pointer itself could
    // miss the form. When no widget matches, the active window is taken, which may be null.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (dynamic_cast<void*>(widget) == handle) return widget;
    return QApplication::activeWindow();
}

}  // namespace

// Categories without a case of their own count as intra-oral. For the five kinds named here,
// ScanKindToCategory leads back to the same category.
int32_t CategoryToScanKind(TXrayDeviceCategory Category)
{
    switch (Category) {
    case TXrayDeviceCategory::dtPan: return vkPanoramic;
    case TXrayDeviceCategory::dtCeph: return vkCephalometric;
    case TXrayDeviceCategory::dtTomo: return vkTomographic;
    case TXrayDeviceCategory::dtOcclusal: return vkOcclusal;
    default: return vkIntraOral;
    }
}

// The way back, used when a picture is delivered. An unknown kind becomes intra-oral.
TXrayDeviceCategory ScanKindToCategory(int32_t ScanKind)
{
    switch (ScanKind) {
    case vkPanoramic: return TXrayDeviceCategory::dtPan;
    case vkCephalometric: return TXrayDeviceCategory::dtCeph;
    case vkOcclusal: return TXrayDeviceCategory::dtOcclusal;
    case vkTomographic: return TXrayDeviceCategory::dtTomo;
    default: return TXrayDeviceCategory::dtIntraOral;
    }
}

// The mode matters for intra-oral scans alone, where 2 selects the endo set. Tomographic scans
// share the panoramic set, as there is none of their own. An unknown kind gives -1, which callers
// must check before using it as an index.
int32_t ParamKindForScan(int32_t ScanKind, uint8_t Mode)
{
    switch (ScanKind) {
    case vkIntraOral: return Mode == 2 ? vpEndo : vpIntraOral;
    case vkPanoramic:
    case vkTomographic: return vpPanoramic;
    case vkCephalometric: return vpCephalometric;
    case vkOcclusal: return vpOcclusal;
    default: return -1;
    }
}

// Slot 0 stands for no slot and gives an empty text instead of "0".
std::string SlotText(uint8_t Mask)
{
    const int32_t slot = VistaScanSlot(Mask);
    return slot == 0 ? std::string() : std::to_string(slot);
}

// Text that is no number gives InvalidRadius, and the callers decide what follows: the settings
// frame keeps the old radius, while reading the settings takes 1.2.
double ReadRadius(const std::string& Text) { return StrToFloatCommaDef(Text, InvalidRadius); }

// ---- connection ----

TVistaScanConnection::TVistaScanConnection(TXRayModule* Module) : TXRayDeviceInfo(Module)
{
    DeviceName = "VistaScan";
    Description = "VistaScan";
    SupportedCategories = CategoryBit(TXrayDeviceCategory::dtIntraOral) | CategoryBit(TXrayDeviceCategory::dtPan) |
                          CategoryBit(TXrayDeviceCategory::dtCeph) | CategoryBit(TXrayDeviceCategory::dtOcclusal);
}

std::unique_ptr<TXRayDeviceInfo> TVistaScanConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TVistaScanConnection>(Module);
}

// Both flags are set even though the answer is no, so the caller does not read values left
// undefined.
bool TVistaScanConnection::GetAutoAcquireSupport(bool& Forced, bool& Default)
{
    Forced = false;
    Default = false;
    return false;
}

bool TVistaScanConnection::GetMultiImageSupport(bool& Forced, bool& Default)
{
    Forced = false;
    Default = false;
    return true;
}

// Null when no device is active or the active one is of another class, so callers have to check.
TVistaScanDDevice* TVistaScanConnection::Device() const { return dynamic_cast<TVistaScanDDevice*>(ActiveInstance); }

void TVistaScanConnection::DoStartXray(uint8_t Mode, uint8_t)
{
    // The parameter sets were put here by DoOpenDevice and the scan kind by DoPrepareXray; the
    // device itself is asked only for the radius.
    const TVistaScanState& S = VistaScanState();
    const int32_t kind = ParamKindForScan(S.ScanKind, Mode);
    const TVistaScanParamSet set = kind >= 0 ? S.ParamSets[size_t(kind)] : TVistaScanParamSet{};
    // A negative number means that no set was chosen. The start ends here with a message, before
    // the dialog is opened.
    if (set.Index < 0) {
        AppMessageDlg("Cannot scan images: VistaScan device mode is not set", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        SetAcquireState(as_idle);
        return;
    }
    // The destructor returns the connection to idle however the function is left, also when the
    // dialog or a delivery throws. Without it an exception would leave the host waiting in the
    // scanning state.
    struct TIdle {
        ~TIdle() { connection->SetAcquireState(as_idle); }
        TVistaScanConnection* connection;
    } idle{this};
    SetAcquireState(ScanningState);
    IConfigLink* link = PluginLink();
    if (link != nullptr) SetPluginAppHandle(link->GetApplicationHandle());
    TVistaScanRequest request;
    request.Parent = InputFormWidget(Host);
    request.ParamIndex = set.Index;
    // The callback holds a plain pointer to this connection, so the connection must live as long
    // as the request can still deliver pictures.
    request.OnImage = [this](TVistaScannerForm&, HGLOBAL Dib, const TVistaScanFeatures& Features,
                             const TVistaScanInfo& Info) { DeliverScannedImage(Dib, Features, Info); };
    // Modes 1 and 3 scan several pictures in one run; mode 2, the endo mode of intra-oral scans,
    // takes one.
    request.ScanMany = Mode == 1 || Mode == 3;
    request.NoiseFilter = set.NoiseFilter;
    const TVistaScanDDevice* device = Device();
    request.GaussianRadius = device != nullptr ? device->GaussianRadius : 1.2;
    request.ReadOnClose = link != nullptr && link->GetReservedFlag();
    ExecuteVistaScan(request);
}

// The global handle belongs to this method, which frees it after a failed turn and, in the normal
// course, once its content was copied into the block.
void TVistaScanConnection::DeliverScannedImage(HGLOBAL Dib, const TVistaScanFeatures& Features, const TVistaScanInfo& Info)
{
    LogDevice("VistaScan new image.", 1);
    SetAcquireState(DeliveringState);
    const int32_t kind = VistaScanState().ScanKind;
    // Pictures of this one model are delivered as they come. For the others the turn depends on
    // the kind: a quarter for intra-oral, a half for the rest.
    if (Features.Model() != VistaScanModelUnturned) {
        HGLOBAL turned = RotateMirrorDib(Dib, kind == vkIntraOral ? TurnQuarterClockwise : TurnHalf, true);
        if (turned == nullptr) {
            GlobalFree(Dib);
            throw Exception("VistaScan image could not be turned");
        }
        Dib = turned;
    }
    TDateTime time = 0;
    // When the scanner's information holds no usable scan time, the moment of delivery is taken.
    if (!Info.ScanTime(time)) time = orbenta::Now();
    HMXBLOCK block = MxBlockCopyOfGlobal(Dib);
    // The handle is freed before the block is checked, so a failed copy does not leave it behind.
    GlobalFree(Dib);
    if (block == nullptr) throw Exception("VistaScan image could not be handed over");
    const TXrayDeviceCategory category = ScanKindToCategory(kind);
    // The module's category is set to that of the scan kind before the delivery, so both name the
    // same category to the host.
    if (Module != nullptr) Module->DeviceCategory = category;
    DeliverImage(block, MxFormatDib, category, 0.0, 0.0, true, category == TXrayDeviceCategory::dtIntraOral ? 1.0 : 0.0,
                 time, {}, SlotText(Info.SlotMask()), 0.0, 1.0, 0.0, 0.0);
    // The dialog may go on to deliver further pictures, so the state returns to scanning; idle
    // follows when DoStartXray ends.
    SetAcquireState(ScanningState);
}

// ---- configured scanner ----

TVistaScanDDevice::TVistaScanDDevice(TXRayModule* Module, bool ShowError)
    : TXRayDeviceInstance(Module, ShowError, VistaScanDeviceID)
{
}

std::unique_ptr<TXRayDeviceInstance> TVistaScanDDevice::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TVistaScanDDevice>(Module, true);
}

// The radius, the timeout and the locking default appear again in ReadKeys as the values for
// missing keys, so a change here has to be made there too.
void TVistaScanDDevice::InitDefaults()
{
    ParamSets = {};
    GaussianRadius = 1.2;
    DeviceTimeout = 1000;
    EnableLocking = false;
}

void TVistaScanDDevice::AssignFrom(TXRayDeviceInstance& Source)
{
    TXRayDeviceInstance::AssignFrom(Source);
    auto* device = dynamic_cast<TVistaScanDDevice*>(&Source);
    // A source of another class passes on just what the base class copies; the scanner's own
    // fields stay as they are.
    if (device == nullptr) return;
    ParamSets = device->ParamSets;
    GaussianRadius = device->GaussianRadius;
    DeviceTimeout = device->DeviceTimeout;
    EnableLocking = device->EnableLocking;
}

// The key names are built from the kind's letter, so the second set is read from
// VistaScanEScanMode and VistaScanENoiseFilter. A missing set number becomes -1, not chosen, and a
// missing filter key means on. Without WithLocking the locking flag keeps its value.
void TVistaScanDDevice::ReadKeys(const TCustomIniFile& Ini, const std::string& Section, bool WithLocking)
{
    for (size_t i = 0; i < ParamSets.size(); ++i) {
        const std::string letter = ParamKeyLetters[i];
        ParamSets[i].Index = Ini.ReadInteger(Section, "VistaScan" + letter + "ScanMode", -1);
        ParamSets[i].NoiseFilter = Ini.ReadBool(Section, "VistaScan" + letter + "NoiseFilter", true);
    }
    // Read as text and converted by ReadRadius, so that the result can be checked for not being a
    // number.
    GaussianRadius = ReadRadius(Ini.ReadString(Section, "VistaScanGaussianRadius", "1.2"));
    // A stored radius that is no number would blur nothing: the default stands in for it.
    if (GaussianRadius == InvalidRadius) GaussianRadius = 1.2;
    DeviceTimeout = Ini.ReadInteger(Section, "VistaScanDeviceTimeout", 1000);
    if (WithLocking) EnableLocking = Ini.ReadBool(Section, "VistaScanEnableLocking", false);
}

void TVistaScanDDevice::LoadSettings(const TCustomIniFile& Ini)
{
    TXRayDeviceInstance::LoadSettings(Ini);
    ReadKeys(Ini, GetSectionName(), true);
}

void TVistaScanDDevice::SaveSettings(TCustomIniFile& Ini)
{
    TXRayDeviceInstance::SaveSettings(Ini);
    const std::string section = GetSectionName();
    for (size_t i = 0; i < ParamSets.size(); ++i) {
        const std::string letter = ParamKeyLetters[i];
        Ini.WriteInteger(section, "VistaScan" + letter + "ScanMode", ParamSets[i].Index);
        Ini.WriteBool(section, "VistaScan" + letter + "NoiseFilter", ParamSets[i].NoiseFilter);
    }
    // Written with a dot whatever the locale, so the file reads the same on a machine with other
    // regional settings.
    Ini.WriteString(section, "VistaScanGaussianRadius", FloatToStrDot(GaussianRadius));
    Ini.WriteInteger(section, "VistaScanDeviceTimeout", DeviceTimeout);
}

bool TVistaScanDDevice::DoOpenDevice()
{
    TVistaScanState& S = VistaScanState();
    // The choices must be in the shared state before VistaScanLoadCfg runs, because it may correct
    // them there. Corrected ones are then copied back into the device and saved, so that the next
    // opening starts from them.
    S.ParamSets = ParamSets;
    S.CloseDelay = DeviceTimeout;
    bool changed = false;
    VistaScanLoadCfg(changed);
    // The installation is read-only: the cleaned choices go to this scanner's own settings (the
    // module's settings file in the user's configuration) instead of a file beside the module.
    if (changed) {
        ParamSets = S.ParamSets;
        SaveSettings();
    }
    // The lock name joins the device ID and this computer's address with a hyphen, so two
    // computers with different addresses get different names. With locking off the name is
    // cleared, which also removes one set by an earlier opening.
    if (Connection != nullptr)
        Connection->LockName = EnableLocking ? Format("%s-%s", std::string(VistaScanDeviceID), LocalAddress()) : "";
    return true;
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TVistaScanDDevice::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TVistaScanDInstFrame>(Owner);
}

// ---- module ----

TVistaScanDModule::TVistaScanDModule(IMxXRayModuleManager* Host) : TXRayModule(Host)
{
    ModuleOpenMode = 1;
    DeviceStartMode = 1;
    UsesAllDevices = false;
    PollMode = 0;
    XrayTriggerMode = 2;
    StoresCategory = false;
    // The library folder is set when the module is constructed, before a device is opened or a
    // settings frame loads the library.
    SetVistaScanFolder(ModuleVendorFolder(VistaScanSdkName));
    // The list takes over the connection, which holds a plain pointer back to this module.
    DevicesInfo.Add(std::make_unique<TVistaScanConnection>(this));
}

// Must run before DoStartXray, which reads the kind from the shared state and not from the
// module's category.
bool TVistaScanDModule::DoPrepareXray()
{
    VistaScanState().ScanKind = CategoryToScanKind(DeviceCategory);
    return true;
}

// Each opening starts with intra-oral, so a category left from the last delivered picture does not
// carry over.
bool TVistaScanDModule::DoOpen()
{
    DeviceCategory = TXrayDeviceCategory::dtIntraOral;
    return true;
}

std::unique_ptr<TXRayDeviceInstance> TVistaScanDModule::MakeDeviceInstance(const std::string& DeviceID)
{
    // The ID must match exactly; for another one no device is made.
    if (DeviceID != VistaScanDeviceID) return nullptr;
    return std::make_unique<TVistaScanDDevice>(this, true);
}

// Takes a scanner over from the older layout, in which the same keys stood in the section "Xray".
// The device is created by the module first, so that it is registered like any other, and then
// filled from that section.
void TVistaScanDModule::LoadLegacySettings(IInformConfig* Settings, const TCustomIniFile& Ini, const std::string&)
{
    const IntfPtr<IXrayDeviceInstance> instance = CreateDeviceInstance(VistaScanDeviceID);
    auto* device = instance ? dynamic_cast<TVistaScanDDevice*>(static_cast<TXRayDeviceInstance*>(instance->GetInstanceObject()))
                            : nullptr;
    if (device == nullptr) return;
    // The locking key is not read from the old section, so the flag keeps the value it had after
    // creation.
    device->ReadKeys(Ini, "Xray", false);
    // Without an input-form configuration the device still exists in the module but is assigned to
    // no position.
    if (Settings != nullptr) Settings->AssignInstance(instance.get(), -1);
}

}  // namespace orbenta::MxSensVistaScanD
