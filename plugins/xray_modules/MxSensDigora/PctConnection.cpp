/*
 * Drives a Digora scanner through the vendor's control and turns its events into images for the
 * host. The connection owns the control, the sink that receives its events and one use of a hidden
 * host window; opening creates them, and closing frees them unless the scanner is busy. Status
 * reaches the display by two paths, polling and events, and both end in ApplyDsdStatus. Events
 * also go on to the active device, which can request a scan when a plate is detected and, at the
 * end of an image, loads the stored bitmap and delivers it.
 */
#include "plugins/xray_modules/MxSensDigora/PctConnection.h"

#include <QWidget>

#include "acquisition/blocks/MxBlockCopies.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "imaging/dib/ImageFileHelpers.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/GlobalMemory.h"
#include "plugins/xray_modules/MxSensDigora/DigoraDevice.h"
#include "plugins/xray_modules/MxSensDigora/DigoraFrames.h"
#include "plugins/xray_modules/MxSensDigora/DsdBridge.h"
#include "plugins/xray_modules/MxSensDigora/DsdDriver.h"
#include "plugins/xray_modules/MxSensDigora/DsdImage.h"
#include "plugins/xray_modules/common/PluginHost.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxSensDigora {
namespace {

// The same numbering as in DsdStatusCodeName, where 12 is "SoS_PLATEINSERTED".
constexpr int32_t kPctStatusOk = 1, kPctStatusNotOpened = 6, kPctStatusDisconnected = 8, kPctStatusPlateInserted = 12;
constexpr double kDefaultPixelSize = 150.0;
// Bits 1 to 5 set, bit 0 clear: 2 + 4 + 8 + 16 + 32.
constexpr TXrayDeviceCategories kPctFiveCategories = 0x3E;

void ShowPctError(const std::string& Text) { AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }

void LogPct(const std::string& Text) { LogDevice(Text, llInfo); }

// The major number is in the upper byte and the minor one in the lower: 311 is 1 x 256 + 55, shown
// as 1.55.
std::string VersionText(int32_t Version) { return Format("%d.%0.2d", Version >> 8, Version & 255); }

// One window serves all controls of the library; Uses counts the controls living on it.
struct TContainer {
    std::unique_ptr<QWidget> Window;
    int Uses = 0;
};
TContainer& Container()
{
    static TContainer container;
    return container;
}

// A control that was never opened answers "not opened", which is as good as closed for the
// callers.
bool ClosedOrNotOpened(int32_t Status) { return Status == kPctStatusOk || Status == kPctStatusNotOpened; }

}  // namespace

// Each call must be matched by one ReleaseControlContainer; the window is made for the first use
// and destroyed with the last.
QWidget* AcquireControlContainer()
{
    TContainer& container = Container();
    if (!container.Window) {
        container.Window = std::make_unique<QWidget>(nullptr, Qt::Tool);
        container.Window->setWindowTitle("CtrlContainer");
        container.Window->setObjectName(
            QString::fromStdString("Container_" + ChangeFileExt(ExtractFileName(ModuleLibraryPath()), "")));
        // Off the screen: the controls need a window, the user needs none.
        container.Window->move(0, -1000);
        container.Window->show();
    }
    ++container.Uses;
    return container.Window.get();
}

void ReleaseControlContainer()
{
    TContainer& container = Container();
    // A surplus release has no effect and cannot take the count below zero.
    if (container.Uses == 0) return;
    if (--container.Uses == 0) container.Window.reset();
}

QWidget* ExistingControlContainer() { return Container().Window.get(); }

// Forwards the control's events to the connection holding the control; moves with the control
// when a clone takes it over, and hears nothing until the opening binds it.
class TDigoraDeviceConnection::TEventSink final : public IDsdOcxEvents {
public:
    explicit TEventSink(TDigoraDeviceConnection* Target) : Target(Target) {}
    void DsdEndOfImage(int32_t ScanStatus) override
    {
        if (Bound && Target != nullptr) Target->HandleEndOfImage(ScanStatus);
    }
    void DsdStatusEvent(int32_t ScannerStatus) override
    {
        if (Bound && Target != nullptr) Target->HandleStatusEvent(ScannerStatus);
    }
    // Changed by AssignFrom when the control moves to another connection; the sink object stays
    // where it is, so the reference the control was given remains valid.
    TDigoraDeviceConnection* Target;
    // Once set it stays set for the life of the sink, also while a busy control is kept between
    // two openings.
    bool Bound = false;
};

// ---- the connection ----

TDigoraDeviceConnection::TDigoraDeviceConnection(TXRayModule* Module) : TXRayDeviceInfo(Module) {}

TDigoraDeviceConnection::~TDigoraDeviceConnection() { FreeControl(); }

IDsdOcx* TDigoraDeviceConnection::Dsd() const { return dsd_.get(); }

void TDigoraDeviceConnection::FreeControl()
{
    if (!dsd_) return;
    // The control goes first because it was given a reference to the sink; the window it was made
    // on is released last.
    dsd_.reset();
    sink_.reset();
    // One use of the host window per control.
    ReleaseControlContainer();
}

// Makes the control if none was kept, checks its version, closes whatever is open, then opens the
// scanner and sets the image file. A control kept from an earlier busy close is used again and
// skips the version check. Failures are shown to the user and give false.
bool TDigoraDeviceConnection::DoOpenConnection()
{
    SetDeviceAcquireState(this, as_Prepare);
    try {
        if (!dsd_) {
            QWidget* container = AcquireControlContainer();
            sink_ = std::make_unique<TEventSink>(this);
            dsd_ = MakeDsdOcx(reinterpret_cast<TObHandle>(container->winId()), *sink_);
            if (!dsd_) {
                sink_.reset();
                ReleaseControlContainer();
                const std::string problem = DsdBridgeProblem();
                throw Exception(problem.empty() ? std::string("No DSD control is installed on this computer") : problem);
            }
            // The control's version is the upper half of the word, the scanner's the lower.
            // Shifting it unsigned keeps a set top bit from spreading: 0x01370203 gives 0x0137,
            // which is 311 or version 1.55.
            DsdVersion = static_cast<int32_t>(static_cast<uint32_t>(dsd_->GetScannerVersion()) >> 16);
            LogPct(Format("%s: OpenScanner, DSD Version=%s.", GetDeviceID(), VersionText(DsdVersion)));
            // With the major number in the higher byte, a plain comparison orders versions
            // correctly: 1.55 (311) is below 2.03 (515).
            if (DsdVersion < MinimumVersion) {
                // Read now, because the control no longer exists after the next line.
                const std::string label = dsd_->GetScannerLabel();
                FreeControl();
                ShowPctError(Format("The version of the Digora OCX driver is too low (%s): %s\r\n\r\nIt should be at least %s.",
                                 VersionText(DsdVersion), label, VersionText(MinimumVersion)));
                return false;
            }
        }
        // Also done on a new control, whose "not opened" answer is accepted; any other answer
        // means the scanner is still at work.
        const int32_t closed = dsd_->CloseScanner();
        if (!ClosedOrNotOpened(closed)) {
            FreeControl();
            ShowPctError(Format("Digora scanner is busy with the image plate (Msg=%s)", DigoraStatusText(closed)));
            return false;
        }
        // Set before OpenScanner, so that events following from the opening are passed on.
        sink_->Bound = true;
        // The scanner's files go to the user's private folder: the current folder may be shared,
        // read-only or another program's.
        const std::string folder = ExcludeTrailingPathDelimiter(PrivateRuntimeFolder());
        LogPct("OpenScanner");
        const int32_t status = dsd_->OpenScanner(DeviceCode, OpenOption, folder);
        if (status != kPctStatusOk) {
            FreeControl();
            ShowPctError(GetDeviceID() + "-error: " + DigoraStatusText(status));
            return false;
        }
        const std::string store = folder + "/" + ImageFileName;
        LogPct("Imagestore: " + store);
        dsd_->SetImageStore(store);
        // Serves as "no status seen yet": the next Poll finds a difference and applies the current
        // status, whatever it was before.
        LastStatus = INT_MAX;
        return true;
    } catch (const std::exception& e) {
        FreeControl();
        ShowPctError(std::string("Fatal error loading Digora OCX: \r\n\r\n") + e.what());
        return false;
    }
}

// The result is true even when the control is kept; in that case neither the connection nor its
// state is reset. Force drops the control whatever the scanner answers.
bool TDigoraDeviceConnection::DoCloseConnection(bool Force)
{
    if (!dsd_) return true;
    LogPct("Going to Close Dsd " + GetDeviceID());
    const int32_t status = dsd_->CloseScanner();
    // A busy scanner keeps its control for the next opening.
    if (!ClosedOrNotOpened(status) && !Force) return true;
    LogPct("Freeing Dsd " + GetDeviceID());
    FreeControl();
    LogPct("Dsd Freed" + GetDeviceID());
    ResetConnection();
    SetConnectionState(csClosed);
    return true;
}

// Acts on changes only. It updates the display but does not call the device's OnScannerStatus, so
// a plate seen by polling alone starts no automatic scan. Events leave LastStatus as it is, so a
// status that came as an event may be applied once more here.
void TDigoraDeviceConnection::Poll()
{
    if (!dsd_) return;
    const int32_t status = dsd_->GetScannerStatus();
    if (status == LastStatus) return;
    LastStatus = status;
    LogPct(Format("%s device status: %s", GetDeviceID(), DigoraStatusText(status)));
    ApplyDsdStatus(status);
}

void TDigoraDeviceConnection::SetConnectionState(uint8_t State)
{
    if (ActiveInstance == nullptr) return;
    // Other states are dropped here; the scanner's own reports set them through ApplyDsdStatus.
    if (State == 0 || State == 3) SetDeviceAcquireState(this, State);
}

void TDigoraDeviceConnection::ApplyDsdStatus(int32_t Status)
{
    // Codes without a case, such as 1, 18 and 20, leave the display as it is.
    switch (Status) {
    case 2: case 3: case 4: case 5: case 6: case 13: case 14: case 15: case 16: case 17:
        ShowButtonMessage({}, 945, 0);
        return;
    case 7: SetAcquireState(as_Prepare); return;
    case 8: SetAcquireState(8); return;   // disconnected
    case 9: case 10: SetAcquireState(as_expose2); return;
    case 11: SetAcquireState(5); return;  // scanning an image plate
    case 12: SetAcquireState(9); return;  // image plate detected
    case 19: SetAcquireState(11); return; // remove the image plate
    default: return;
    }
}

// -1 stands for no control; it equals none of the codes compared with here.
int32_t TDigoraDeviceConnection::GetScannerStatus() const { return dsd_ ? dsd_->GetScannerStatus() : -1; }

void TDigoraDeviceConnection::HandleStatusEvent(int32_t Status)
{
    ApplyDsdStatus(Status);
    // The cast gives null both without an active device and for a device of another class, and the
    // event then ends with the display update.
    if (auto* device = dynamic_cast<TDigoraDevice*>(ActiveInstance)) device->OnScannerStatus(Status);
}

void TDigoraDeviceConnection::HandleEndOfImage(int32_t ScanStatus)
{
    ApplyDsdStatus(ScanStatus);
    if (auto* device = dynamic_cast<TDigoraDevice*>(ActiveInstance)) device->OnEndOfImage(ScanStatus);
}

// Takes the control over instead of sharing it: the source is left without one, and its use of the
// host window comes along uncounted.
void TDigoraDeviceConnection::AssignFrom(TXRayDeviceInfo& Source)
{
    TXRayDeviceInfo::AssignFrom(Source);
    auto* source = dynamic_cast<TDigoraDeviceConnection*>(&Source);
    if (source == nullptr) return;
    if (dsd_) LogPct("Dsd was no nil when assigning");
    // Gives back this connection's own control and its window use before the pointers are
    // overwritten.
    FreeControl();
    dsd_ = std::move(source->dsd_);
    sink_ = std::move(source->sink_);
    if (sink_) sink_->Target = this;
    LastStatus = source->LastStatus;
    MinimumVersion = source->MinimumVersion;
    DeviceCode = source->DeviceCode;
    ImageFileName = source->ImageFileName;
    RegistryKey = source->RegistryKey;
    OpenOption = source->OpenOption;
}

// ---- PCT ----

TPctConnection::TPctConnection(TXRayModule* Module) : TDigoraDeviceConnection(Module)
{
    DeviceName = Description = "PCT";
    SupportedCategories = kPctFiveCategories;
    DeviceNumber = 0;
    Setting2 = 13;
    MinimumVersion = 311;  // 1.55
    DeviceCode = 2;
    ImageFileName = "DigoraPct.bmp";
    RegistryKey = "PCT";
}

std::unique_ptr<TXRayDeviceInfo> TPctConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TPctConnection>(Module);
}

bool TPctConnection::DoOpenConnection()
{
    // OnEndOfImage reads the result as a bitmap file, so the driver's defaults are set to 8-bit
    // bitmaps before every opening; without a PCT driver this step is skipped.
    if (TDsdDriver* driver = DsdDrivers().FindDriverQuiet(dsdPct)) {
        driver->DefaultImageBits = 8;
        driver->DefaultImageFormat = DsdFormatBitmap;
    }
    return TDigoraDeviceConnection::DoOpenConnection();
}

void TPctConnection::DoStartXray(uint8_t, uint8_t)
{
    // A scan needs a plate in the scanner. Without a control the status is -1, so the call ends
    // here too.
    if (GetScannerStatus() != kPctStatusPlateInserted) return;
    SetDeviceAcquireState(this, as_expose);
    if (IDsdOcx* dsd = Dsd()) {
        const int32_t status = dsd->ActivateScan(8192);
        if (status != kPctStatusOk) ShowPctError("Digora PCT-error: " + DigoraStatusText(status));
    }
}

void TPctConnection::ApplyDsdStatus(int32_t Status)
{
    // The common handling sets the state first; the text is then added for the disconnected case
    // alone.
    TDigoraDeviceConnection::ApplyDsdStatus(Status);
    if (Status == kPctStatusDisconnected) SetStatusText(GetLangStr(1782));
}

std::string ReadDsdDeviceIp(const TDigoraDeviceConnection& Connection) { return ReadDsdScIp(Connection.RegistryKey); }

// ---- the configured devices ----

bool TDigoraDevice::DoOpenDevice()
{
    // The name contains the scanner's configured IP address, so it is worked out again at each
    // opening.
    if (Connection != nullptr) Connection->LockName = GetLockName();
    return true;
}

std::string TDigoraDevice::GetLockName()
{
    const auto* connection = dynamic_cast<const TDigoraDeviceConnection*>(Connection);
    return connection != nullptr ? FormatDeviceLockName(GetDeviceID(), ReadDsdDeviceIp(*connection)) : std::string();
}

TDigoraPct::TDigoraPct(TXRayModule* Module, bool ShowError) : TDigoraDevice(Module, ShowError, "Digora PCT") {}

std::unique_ptr<TXRayDeviceInstance> TDigoraPct::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TDigoraPct>(Module, true);
}

void TDigoraPct::AssignFrom(TXRayDeviceInstance& Source)
{
    TDigoraDevice::AssignFrom(Source);
    // A source of another class has no such setting, and the present value is kept.
    if (const auto* pct = dynamic_cast<const TDigoraPct*>(&Source)) AutoScan = pct->AutoScan;
}

void TDigoraPct::LoadSettings(const TCustomIniFile& Ini)
{
    TDigoraDevice::LoadSettings(Ini);
    // On when the settings hold no entry.
    AutoScan = Ini.ReadBool(GetSectionName(), "EnableAutoScanIP", true);
}

void TDigoraPct::SaveSettings(TCustomIniFile& Ini)
{
    TDigoraDevice::SaveSettings(Ini);
    Ini.WriteBool(GetSectionName(), "EnableAutoScanIP", AutoScan);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TDigoraPct::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TDigoraPctInstFrame>(Owner);
}

void TDigoraPct::OnScannerStatus(int32_t Status)
{
    // The scan is requested from the command controller and not started from inside the control's
    // event.
    if (AutoScan && Status == kPctStatusPlateInserted && CommandController != nullptr) CommandController->AddStartXray(1, 0);
}

// Runs in a fixed order: image data is queried, the image is discarded in the control, then the
// file is loaded, copied for the host's keeper and delivered. Any status but OK ends it at once.
void TDigoraPct::OnEndOfImage(int32_t ScanStatus)
{
    if (ScanStatus != kPctStatusOk) return;
    auto* connection = dynamic_cast<TDigoraDeviceConnection*>(Connection);
    IDsdOcx* dsd = connection != nullptr ? connection->Dsd() : nullptr;
    if (dsd != nullptr) {
        // The size counts only when the low half of the status says that an image is available; 0
        // selects the default below.
        const int32_t pixelSize = (dsd->GetImageStatus() & 0xFFFF) == 1 ? dsd->GetPixelSize() : 0;
        // The type is the upper half: 0x00020001 means an available image of type 2, panoramic.
        const int32_t imageType = static_cast<int32_t>(static_cast<uint32_t>(dsd->GetImageStatus()) >> 16);
        // Pixel size and type are asked for before this call, while the control still holds the
        // image.
        dsd->DiscardImage();
        const std::string fileName = dsd->GetImageStore();
        HGLOBAL dib = nullptr;
        TDateTime fileDate = 0;
        if (LoadDibFromBitmapFile(fileName, dib, false, fileDate)) {
            // Width is the upper half and height the lower, in micrometres: 0x00960096 gives 150
            // by 150, the same as the default.
            const double sizeH = pixelSize == 0 ? kDefaultPixelSize : static_cast<double>(static_cast<uint32_t>(pixelSize) >> 16);
            const double sizeV = pixelSize == 0 ? kDefaultPixelSize : static_cast<double>(pixelSize & 0xFFFF);
            KeepLastImageDib(dib, sizeH);
            HMXBLOCK block = MxBlockCopyOfGlobal(dib);
            // The block is a copy of its own, so the DIB is freed here whether or not the copy
            // succeeded.
            GlobalFree(dib);
            if (block != nullptr) {
                // The fallback of -1 is not above 0 and so is never used: an image type of 0
                // becomes intra-oral.
                DeliverImage(block, MxFormatDib, DsdImageTypeToCategory(imageType, -1), sizeH, sizeV, false, -1.0, 0,
                             {}, {});
                // Makes the next Poll apply the scanner's status again even if it has not changed
                // since the scan.
                connection->LastStatus = INT_MAX;
            }
        }
    }
    // Reached also when no image could be loaded, so the button does not stay in its scanning
    // look.
    if (IsActive()) Connection->ResetButtonAppearance({});
}

}  // namespace orbenta::MxSensDigora
