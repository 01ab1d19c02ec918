/*
 * Runs one scanner control through a ladder of states: load the control, take the device lock
 * where locking is used, open the scanner. Open and Close set a target; StepUp and CloseScanner
 * then move rung by rung, calling themselves until the target is reached or a step has to wait.
 * One timer serves both the lock retries and the status polling. Polled and reported codes meet in
 * UpdateStatus, which corrects them and lets PollState turn them into states, and SetState tells
 * the driver. A finished image is read, handed to the driver and only then discarded.
 */
#include "plugins/xray_modules/MxSensDigora/DsdEngine.h"

#include <QWidget>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/system/SessionData.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "foundation/util/TextUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/xray_modules/MxSensDigora/DsdBridge.h"
#include "plugins/xray_modules/MxSensDigora/DsdDriver.h"
#include "plugins/xray_modules/MxSensDigora/DsdParams.h"
#include "plugins/xray_modules/MxSensDigora/DsdVendorSettings.h"
#include "plugins/xray_modules/MxSensDigora/DsdWaitForCloseForm.h"

namespace orbenta::MxSensDigora {
namespace {

namespace fs = std::filesystem;

// Status codes as DigoraStatusText numbers them. kNotSupportedFormat is the odd one: it is
// compared with the lower half of GetImageFormat's result, not with a scanner status.
constexpr int32_t kOk = 1, kBadParm = 2, kSystemError = 3, kNotOpen = 6, kInit = 7, kDisconnected = 8,
                  kConnected = 9, kSetup = 10, kImageReadout = 11, kPlateInserted = 12, kImagePending = 18,
                  kPlateEject = 19, kNoIpAddress = 20, kScanStarted = 30, kNotSupportedFormat = 15;
// Both intervals belong to the same timer: the first while a scanner is open, the second while the
// device lock is awaited.
constexpr int kPollMs = 500, kLockRetryMs = 1000;

void EngineError(const std::string& Text) { AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }
void EngineTrace(const std::string& Text) { LogDevice(Text, llTrace); }
void EngineInfo(const std::string& Text) { LogDevice(Text, llInfo); }

// A steady clock, so setting the computer's time neither shortens nor stretches a running
// disconnect time-out.
int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Take apart the control's packed values: 0x04B00640 gives 1200 from High and 1600 from Low. The
// unsigned cast keeps a set top bit from acting as a sign.
uint16_t High(int32_t Value) { return static_cast<uint16_t>(static_cast<uint32_t>(Value) >> 16); }
uint16_t Low(int32_t Value) { return static_cast<uint16_t>(static_cast<uint32_t>(Value) & 0xFFFF); }

}  // namespace

// An empty Clock falls back to SteadyMs. Any other clock must count in milliseconds too, because
// CheckTimeout calculates with them.
TDsdEngine::TDsdEngine(uint8_t DeviceType, IDsdControlEvents& Events, TDsdClock Clock)
    : deviceType_(DeviceType), model_(DsdModelOf(DeviceType)), events_(Events),
      clock_(Clock ? std::move(Clock) : TDsdClock(SteadyMs))
{
    InitLockFileRec(lockFile_);
    timer_.setInterval(kPollMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { CheckTimeout(); });
}

TDsdEngine::~TDsdEngine()
{
    // Stopped first so that no poll can reach an engine half taken down.
    timer_.stop();
    FreeWaitForm();
    // A scanner still open is closed once, without waiting and without reporting to a driver
    // that is going itself.
    if (ocx_ && state_ > dsdLocked) {
        try {
            EngineTrace("Dsd.CloseScanner");
            ocx_->CloseScanner();
        } catch (const std::exception& e) {
            EngineInfo(std::string("Exception calling DSD CloseScanner: ") + e.what());
        }
    }
    // Released only after the close call, so another station cannot get the lock while this one
    // still has the scanner open.
    ReleaseLockFile(lockFile_);
    ocx_.reset();
}

// ---- requests of the driver ----

void TDsdEngine::Open(uint8_t Target, const TDsdOpenSettings& Settings)
{
    // When the engine is already at the target StepUp returns at once, but the new copy still
    // counts: the time-outs and AutoScan are read from it on later polls.
    settings_ = Settings;
    targetUp_ = Target;
    StepUp();
}

void TDsdEngine::Close(uint8_t Target, bool Force)
{
    // The target and the force flag are kept as members because a close that has to wait is taken
    // up again from PollState, without its caller.
    targetDown_ = Target;
    forceClose_ = Force;
    CloseScanner();
}

int32_t TDsdEngine::ActivateScan(int32_t Mode)
{
    if (!ocx_) return 0;
    EngineTrace(Format("Dsd.ActivateScan(%d)", Mode));
    return ocx_->ActivateScan(Mode);
}

void TDsdEngine::SetPatientName(const std::string& Name)
{
    // Stored in any state; before the scanner is open the name waits here, and OpenScanner applies
    // it.
    settings_.PatientName = Name;
    if (state_ > dsdLocked) ApplyPatientName();
}

int32_t TDsdEngine::ActivateSetup(int32_t Mode)
{
    if (!ocx_) return 0;
    EngineTrace(Format("Dsd.ActivateSetup(%d)", Mode));
    return ocx_->ActivateSetup(Mode);
}

int32_t TDsdEngine::ActivateSM(int32_t Mode)
{
    if (!ocx_) return 0;
    EngineTrace(Format("Dsd.ActivateSM(%d)", Mode));
    return ocx_->ActivateSM(Mode);
}

// ---- climbing up ----

void TDsdEngine::StepUp()
{
    // One rung per call, then a call to itself. Without locking, Open(dsdOpened) passes dsdLoaded,
    // dsdLocked and dsdOpened, each reported to the driver. A rung that fails makes no further
    // call, so the engine stays on the last rung it reached.
    if (state_ >= targetUp_) return;
    switch (state_) {
    case dsdUnloaded:
        if (Load()) {
            SetState(dsdLoaded);
            StepUp();
        }
        break;
    case dsdLoaded:
        if (Locking()) {
            // Without a usable lock folder the engine stays at dsdLoaded and does not retry; a new
            // Open is needed.
            if (!InitLockFolder()) return;
            if (!AcquireLock()) {
                // The lock is held elsewhere. CheckTimeout tries again each second and continues
                // the climb once it gets the lock.
                SetState(dsdLocking);
                timer_.start(kLockRetryMs);
                return;
            }
        }
        // Passed through without locking as well, so opening the scanner has a single rung to
        // start from.
        SetState(dsdLocked);
        StepUp();
        break;
    case dsdLocked:
        if (OpenScanner()) {
            SetState(dsdOpened);
            StepUp();
        }
        break;
    // An Open that arrives during a close turns the close into a reopening.
    case dsdClosing: Reopen(); break;
    default: break;
    }
}

bool TDsdEngine::Load()
{
    // The later steps read model_ without testing it, so an unknown device type has to end here.
    if (model_ == nullptr) {
        EngineError(Format("Unknown DSD device %d", deviceType_));
        return false;
    }
    if (settings_.ParentWindow == nullptr) {
        EngineError("Must set DsdParent property before starting DSD device");
        return false;
    }
    // Done before the control is created. The result is not used: a failure is logged and the
    // loading goes on.
    if (deviceType_ == dsdExcelD) DisableMoritaEmbossFilter();
    EngineTrace("Creating DSD (" + TypeName() + ")");
    ocx_ = MakeDsdOcx(settings_.ParentWindow, *this);
    if (!ocx_) {
        const std::string reason = DsdBridgeProblem().empty() ? "no DSD control available" : DsdBridgeProblem();
        EngineError("Error opening DSD driver: " + reason + "\r\n\r\nIs DSD installed?");
        return false;
    }
    EngineTrace("DSD.GetScannerVersion");
    // The upper half is the version of the control, with major and minor in one byte each: 0x031A
    // reads as 3.26. The lower half, the scanner's own version, is read in PollState on
    // connecting.
    dsdVersion_ = High(ocx_->GetScannerVersion());
    EngineTrace(Format("%s: DSD Version=%d.%0.2d.", TypeName(), dsdVersion_ >> 8, dsdVersion_ & 0xFF));
    EngineTrace("DSD OCX file: " + DsdBridgeFile());
    if (CheckDsdVersion()) return true;
    // The control is given up again while the state is still dsdUnloaded, so a later Open starts
    // from the beginning.
    Unload();
    return false;
}

bool TDsdEngine::CheckDsdVersion()
{
    if (!ocx_) return false;
    // A minimum of 0 means the model accepts any version. Major and minor lie in order of weight,
    // so the packed numbers can be compared directly.
    if (model_->MinDsdVersion == 0 || dsdVersion_ >= model_->MinDsdVersion) return true;
    EngineTrace("Dsd.GetScannerLabel");
    EngineError("DSD OCX version (" + DsdVersionText(dsdVersion_) + ") too low: " + ocx_->GetScannerLabel() +
              "\r\n\r\nIt should be at least " + DsdVersionText(model_->MinDsdVersion) + ".\r\n\r\nFile: " +
              DsdBridgeFile());
    return false;
}

void TDsdEngine::Unload()
{
    if (!ocx_) return;
    EngineTrace("Freeing DSD");
    ocx_.reset();
}

bool TDsdEngine::BeforeOpen()
{
    if (IsDsdNetworkDevice(deviceType_)) {
        // The defaults are written before the stitch mode is read, so the value read here already
        // includes them. The mode is kept for the whole session and decides in PollState how a
        // system error is taken.
        WriteDsdUidDefaults();
        stitchMode_ = ReadDsdStitchMode();
    } else if (deviceType_ == dsdToto) {
        // The vendor's driver knows the Toto's two sizes only from its device list.
        bool changed = false, declined = false;
        for (const int index : {18, 19}) AdjustDsdDeviceIDs(index, DsdBridgeFolder(), changed, declined, false);
    }
    return true;
}

bool TDsdEngine::OpenScanner()
{
    try {
        if (!BeforeOpen()) return false;
        imageFolder_ = settings_.WorkingDir.empty() ? DsdTempFolder(deviceType_) : ExpandEnvVars(settings_.WorkingDir);
        // File names are added with a leading "/", so trailing separators would double. The size
        // test keeps a bare "/" intact.
        while (imageFolder_.size() > 1 && (imageFolder_.back() == '/' || imageFolder_.back() == '\\'))
            imageFolder_.pop_back();
        std::error_code error;
        fs::create_directories(imageFolder_, error);
        // The models that need calibration files find them in the image folder; they come from the
        // program data's folder of the model.
        if (*model_->CalibrationFileName != '\0' && !HasDsdCalibrationFiles(imageFolder_))
            CopyDsdCalibrationFiles(SystemFolderPath(TSystemFolder::CommonData) + "/Dsd/" + TypeName(), imageFolder_);
        // Set to a value no status has, so the first poll counts as a change even if the scanner
        // reports the same code as at the end of the last session.
        status_ = lastRawStatus_ = previousStatus_ = -1;
        closeCalled_ = false;
        // The Cranex-D's open option is the driver's simulation switch.
        const int32_t parameter =
            deviceType_ == dsdCranexD ? (settings_.Simulation ? 0x10000 : 0) : model_->OpenParameter;
        EngineTrace(Format("DSD.OpenScanner(%s,%d,%s)", TypeName(), parameter, imageFolder_));
        const int32_t result = ocx_->OpenScanner(DsdDeviceCode(deviceType_), parameter, imageFolder_);
        if (result == kOk) {
            // Counted from each opening, so the first connection gets FirstTimeout and the later
            // ones NextTimeout.
            connectCount_ = 0;
            if (settings_.EnableTimeout)
                EngineInfo(Format("Timeout enabled (First period: %d s, next period: %d s)", settings_.FirstTimeout,
                            settings_.NextTimeout));
            else
                EngineInfo("Timeout disabled");
            // The format and the patient name are applied only now, on a scanner that has opened;
            // trouble with either is logged and does not undo the opening.
            ApplyImageFormat(settings_.DefaultImageBits, settings_.DefaultImageFormat);
            ApplyPatientName();
            // Also puts the interval back to 500 ms if the timer last ran for lock retries.
            timer_.start(kPollMs);
            return true;
        }
        // The timer stops before the message, so no poll can come in while it is shown. The state
        // stays dsdLocked.
        timer_.stop();
        if (result == kBadParm)
            EngineError(Format("OpenScannerError: The '%s' device is not supported in this version of the DSD driver",
                             TypeName()) +
                      "\r\n\r\nDriver\t: " + DsdBridgeFile());
        else
            EngineError(Format("Error opening '%s': %s", TypeName(), DigoraStatusText(result)));
        return false;
    } catch (const std::exception& e) {
        timer_.stop();
        EngineError(std::string("Exception in DsdDriver.Open: ") + e.what());
        return false;
    }
}

void TDsdEngine::ApplyImageFormat(int32_t Bits, int32_t Format)
{
    static const char* const files[] = {"/DsdImage.raw", "/DsdImage.bmp", "/DsdImage.dcm"};
    // The format picks the file name by position, counting from 1. Other formats set no image
    // store but are still passed to SetImageFormat.
    if (Format >= DsdFormatRaw && Format <= DsdFormatDicom) {
        const std::string file = imageFolder_ + files[Format - 1];
        EngineTrace("DSD.SetImageStore(" + file + ")");
        ocx_->SetImageStore(file);
    }
    // Bits go in the upper half and the format in the lower: 16 bits with format 1 give
    // 0x00100001. DsdEndOfImage takes the same layout apart.
    const int32_t argument = static_cast<int32_t>((static_cast<uint32_t>(Bits) << 16) | static_cast<uint32_t>(Format));
    // The parameter Format hides the function of that name, hence the qualified call.
    EngineTrace(orbenta::Format("DSD.SetImageFormat(0x%0.8x: type=%s, Bits=%d)", argument, DsdImageFormatName(Format), Bits));
    const int32_t status = ocx_->SetImageFormat(argument);
    // Only an accepted format is kept in settings_; after a refusal the earlier values stay.
    if (status == kOk) {
        settings_.DefaultImageBits = Bits;
        settings_.DefaultImageFormat = Format;
    } else {
        EngineInfo("DSD.SetImageFormat returned error \"" + DigoraStatusText(status) + "\"");
    }
}

void TDsdEngine::ApplyPatientName()
{
    if (!ocx_) return;
    // For these types the call is left out altogether and only logged.
    switch (deviceType_) {
    case dsdFmx:
    case dsdPct:
    case dsdCranexD:
    case dsdToto:
    case dsdSnapshot: EngineInfo("SetPatientName skipped"); return;
    default: break;
    }
    try {
        EngineTrace("Dsd.SetPatientName(\"" + settings_.PatientName + "\")");
        const int32_t result = ocx_->SetPatientName(settings_.PatientName);
        // Both 0 and 1 count as success here. Failures are only logged, since a scan works without
        // the name.
        if (result != 0 && result != kOk) EngineInfo("DSD.SetPatientName returned error \"" + DigoraStatusText(result) + "\"");
    } catch (const std::exception& e) {
        EngineInfo(std::string("DSD.SetPatientName returned exception \"") + e.what() + "\"");
    }
}

// ---- climbing down ----

void TDsdEngine::CloseScanner()
{
    // Ends the calls this method makes to itself: each rung lowers state_ and calls again until
    // the target is reached.
    if (targetDown_ >= state_) return;
    switch (state_) {
    case dsdLoaded:
        FreeWaitForm();
        Unload();
        SetState(dsdUnloaded);
        return;
    case dsdLocking:
        // While the lock is awaited the timer serves the retries, so it has to stop before the
        // state falls, and there is no lock to release.
        timer_.stop();
        SetState(dsdLoaded);
        CloseScanner();
        return;
    case dsdLocked:
        FreeWaitForm();
        ReleaseLock();
        SetState(dsdLoaded);
        CloseScanner();
        return;
    default: break;
    }
    // From here on the scanner is open. A target above dsdLoaded leaves it open.
    if (targetDown_ > dsdLoaded) return;
    // A forced close skips the control's CloseScanner call and its waiting; the lower rungs then
    // release the lock and free the control as usual.
    if (forceClose_) {
        timer_.stop();
        AfterClose();
        return;
    }
    // A scanner that is still initializing is not asked to close yet. The state becomes
    // dsdClosing, and PollState tries again when the status changes.
    if (status_ == kInit) {
        if (!waitForm_) ShowWaitForm();
        return;
    }
    int32_t result = 0;
    try {
        EngineTrace("Dsd.CloseScanner");
        result = ocx_->CloseScanner();
        closeCalled_ = true;
        EngineTrace("Dsd.CloseScanner result: " + DigoraStatusText(result));
    } catch (const std::exception& e) {
        // The control failed, so the scanner is taken as closed. The state falls before the
        // message appears, and the driver does not wait for the user.
        timer_.stop();
        AfterClose();
        EngineError(std::string("Exception calling DSD CloseScanner: ") + e.what());
        return;
    }
    // A scanner that says it is not open is as good as closed. Any other result means it is still
    // busy, and the close stays pending behind the wait box.
    if (result == kOk || result == kNotOpen) {
        settings_.PatientName.clear();
        timer_.stop();
        AfterClose();
    } else if (!waitForm_) {
        ShowWaitForm();
    }
}

void TDsdEngine::AfterClose()
{
    // Falls to the rung where the lock is released when one is used, else straight to dsdLoaded.
    // The call below continues towards the target.
    SetState(Locking() ? dsdLocked : dsdLoaded);
    CloseScanner();
}

void TDsdEngine::ShowWaitForm()
{
    // Set before the test for another box, because it is this state, not the box, that makes
    // PollState retry the close.
    SetState(dsdClosing);
    // One box for the library: a box of another engine is left to it.
    if (TDigoraWaitForCloseForm::Current() != nullptr) return;
    auto* form = new TDigoraWaitForCloseForm(static_cast<QWidget*>(settings_.ParentWindow));
    waitForm_ = form;
    form->StartWaiting(*this);
}

void TDsdEngine::FreeWaitForm()
{
    if (waitForm_) waitForm_->Release();
    waitForm_ = nullptr;
}

void TDsdEngine::Reopen()
{
    // An open scanner is first brought down to dsdLoaded, which keeps the control but releases the
    // lock. If that finishes at once, the second block climbs again in the same call.
    if (state_ > dsdLocked) {
        SetState(dsdReopening);
        targetDown_ = dsdLoaded;
        CloseScanner();
    }
    if (state_ < dsdOpened) {
        targetUp_ = dsdOpened;
        StepUp();
    }
}

// ---- what the scanner reports ----

void TDsdEngine::DsdStatusEvent(int32_t ScannerStatus)
{
    EngineInfo("Dsd StatusEvent");
    UpdateStatus(ScannerStatus);
}

void TDsdEngine::UpdateStatus(int32_t Code)
{
    // Compared with the raw code, not the corrected one, so a steady status is handled once
    // however often it is polled. It also stops a poll from repeating an error while its message
    // is still open.
    if (Code == lastRawStatus_) return;
    lastRawStatus_ = Code;
    // The corrected former status, which PollState needs to tell a harmless system error from a
    // real one.
    previousStatus_ = status_;
    int32_t corrected = Code;
    const auto swap = [&] {
        if (corrected == kConnected)
            corrected = kSetup;
        else if (corrected == kSetup)
            corrected = kConnected;
    };
    // For the Excel-D, initializing is taken as connected, so the time-out and the connected state
    // start from it.
    if (deviceType_ == dsdExcelD && corrected == kInit) corrected = kConnected;
    // Optime controls below 3.26 have the codes 9 and 10 exchanged. The scanner version is known
    // only after a first connection, so until then the codes are taken as they come.
    if (deviceType_ == dsdOptime && scannerVersion_ != 0 && dsdVersion_ < 0x031A) swap();
    status_ = corrected;
    EngineTrace(Format("%s: DSD status changed from '%s' to '%s'", TypeName(), DsdStatusCodeName(previousStatus_),
                 DsdStatusCodeName(status_)));
    // The driver must have the status before PollState runs, because a scan requested there ends
    // in StartScan, which reads it: the PCT chooses mode 4096 only if it already sees 18.
    events_.DsdScannerStatusReported(status_);
    PollState();
}

void TDsdEngine::PollState()
{
    // During a close or a reopening a new status means only that the next try may succeed; it is
    // not turned into a state of its own.
    if (state_ == dsdClosing) {
        CloseScanner();
        return;
    }
    if (state_ == dsdReopening) {
        Reopen();
        return;
    }
    switch (status_) {
    case kBadParm:
    case kSystemError:
    case 4:
    case 5:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case kNoIpAddress:
        // With stitching on, a system error right after a readout or scan start belongs to the
        // stitching: 11 followed by 3 gives dsdStitching and no message. This has to come before
        // the general error handling.
        if (status_ == kSystemError && stitchMode_ && (previousStatus_ == kImageReadout || previousStatus_ == kScanStarted)) {
            SetState(dsdStitching);
            return;
        }
        // Some devices report a system error in normal work. For the four types named, 9 or 11
        // followed by 3 leaves the state as it is; for the others it is an error.
        if (status_ == kSystemError && (previousStatus_ == kConnected || previousStatus_ == kImageReadout)) {
            const char* ignored = deviceType_ == dsdExcelD         ? "Ignoring Sos_SYSTEMERROR for Cranex Excel-D"
                                  : deviceType_ == dsdCranexD      ? "Ignoring Sos_SYSTEMERROR for Cranex-D"
                                  : deviceType_ == dsdCranexNovusE ? "Ignoring Sos_SYSTEMERROR for Cranex Novus e"
                                  : deviceType_ == dsdToto         ? "Ignoring Sos_SYSTEMERROR for Toto"
                                                                   : nullptr;
            if (ignored != nullptr) {
                EngineTrace(ignored);
                return;
            }
        }
        // The driver learns of the error before the message is shown, not after the user has
        // closed it.
        SetState(dsdError);
        EngineError(DigoraStatusText(status_));
        return;
    case kNotOpen:
        SetState(dsdError);
        EngineError("DSD driver closed itself");
        return;
    case kInit: SetState(dsdInitializing); return;
    case kDisconnected: SetState(dsdDisconnected); return;
    case kSetup: SetState(dsdInSetup); return;
    case kPlateEject: SetState(dsdRemovePlate); return;
    case kScanStarted: SetState(dsdScanning); return;
    case kConnected: {
        // The time-out starts anew with each connection. Clearing the last reported seconds makes
        // sure that the first count-down value goes out.
        connectTick_ = clock_();
        lastReportedSeconds_ = 0;
        ++connectCount_;
        EngineTrace("DSD.GetScannerVersion");
        scannerVersion_ = ocx_ ? Low(ocx_->GetScannerVersion()) : 0;
        if (scannerVersion_ != 0)
            EngineTrace(Format("%s: Scanner version=%d.%0.2d.", TypeName(), scannerVersion_ >> 8, scannerVersion_ & 0xFF));
        else
            EngineTrace(Format("%s: Scanner version=0", TypeName()));
        // Reported last, so a handler already finds the start time, the count and the scanner
        // version of this connection.
        SetState(dsdConnected);
        return;
    }
    case kImageReadout:
        // For the types listed, the readout is the scan itself; for the others, the image is
        // already being transferred.
        switch (deviceType_) {
        case dsdFmx:
        case dsdPct:
        case dsdOptime:
        case dsdExpress:
        case dsdPspix:
        case dsdScanExam:
        case dsdScanExamOne:
        case dsdExpressOrigo: SetState(dsdScanning); break;
        default: SetState(dsdGettingImage); break;
        }
        return;
    case kPlateInserted:
        SetState(dsdPlateDetected);
        // With AutoScan off, an inserted plate only changes the state, and the scan waits for a
        // call from the driver's side. A pending image below is always requested.
        if (settings_.AutoScan) events_.DsdScanRequested();
        return;
    case kImagePending: events_.DsdScanRequested(); return;
    default: return;
    }
}

void TDsdEngine::SetState(uint8_t New)
{
    if (New == state_) return;
    const uint8_t old = state_;
    // Changed before the driver is told, so a handler that calls Open or Close at once works from
    // the new state. Code after a SetState call must therefore read state_ again and not rely on
    // New.
    state_ = New;
    EngineTrace(Format("'%s' state changed from '%s' to '%s'", TypeName(), DsdStateName(old), DsdStateName(New)));
    events_.DsdStateReported(New);
    EngineInfo("Done OnStateChanged");
}

void TDsdEngine::CheckTimeout()
{
    switch (state_) {
    case dsdLocking:
        // On success the retry timer stops first; OpenScanner starts it again with the polling
        // interval.
        if (AcquireLock()) {
            timer_.stop();
            SetState(dsdLocked);
            StepUp();
        }
        return;
    // No scanner is open on these rungs, so a timer still running has nothing to poll.
    case dsdUnloaded:
    case dsdLoaded:
    case dsdLocked: timer_.stop(); return;
    default: break;
    }
    if (!ocx_) return;
    UpdateStatus(ocx_->GetScannerStatus());
    // Tested after UpdateStatus, which may just have changed the state. Only a connected, idle
    // scanner counts down; a scan in progress is not cut off.
    if (!settings_.EnableTimeout || state_ != dsdConnected) return;
    const int64_t period = static_cast<int64_t>(connectCount_ > 1 ? settings_.NextTimeout : settings_.FirstTimeout) * 1000;
    // Whole seconds, rounded down: with a period of 40 s and 10.5 s gone, 29500 / 1000 gives 29.
    // The time-out therefore falls as soon as less than one full second is left.
    const int64_t left = (period + connectTick_ - clock_()) / 1000;
    const int32_t seconds = left > 0 ? static_cast<int32_t>(left) : 0;
    if (seconds == 0) {
        EngineInfo("DSD timeout occurred");
        // Shown to the driver as a state of its own before the close. Leaving dsdConnected also
        // keeps the next poll from timing out again.
        SetState(dsdTimeOut);
        Close(dsdUnloaded, false);
    } else if (seconds != lastReportedSeconds_) {
        events_.DsdCountdownReported(seconds);
        lastReportedSeconds_ = seconds;
    }
}

void TDsdEngine::DsdEndOfImage(int32_t)
{
    EngineInfo("DSD EndOfImageEvent");
    if (!ocx_) return;
    try {
        TDsdImageParms parms;
        EngineTrace("Dsd.GetImageStore");
        parms.FileName = ocx_->GetImageStore();
        EngineTrace("Dsd.GetImageFormat");
        const int32_t format = ocx_->GetImageFormat();
        // The control may not know its format; the model's usual bits and format are used then.
        if (Low(format) == kNotSupportedFormat) {
            parms.Bits = model_->DefaultBits;
            parms.Format = model_->DefaultFormat;
        } else {
            parms.Bits = High(format);
            parms.Format = Low(format);
        }
        EngineTrace("Dsd.GetImageSize");
        const int32_t size = ocx_->GetImageSize();
        // The width is in the upper half and the height in the lower, so 0x04B00640 is 1200 by
        // 1600.
        parms.Width = High(size);
        parms.Height = Low(size);
        EngineTrace("Dsd.GetImageStatus");
        const int32_t imageStatus = ocx_->GetImageStatus();
        int32_t pixelSize = 0;
        // The image type and pixel size are asked for only when the lower half says the status is
        // valid. In all other cases pixelSize stays 0 and leads to the model's default.
        if (Low(imageStatus) == 1) {
            parms.ImageType = High(imageStatus);
            EngineTrace("Dsd.GetPixelSize");
            pixelSize = ocx_->GetPixelSize();
        }
        if (pixelSize != 0) {
            parms.PixelSizeH = High(pixelSize);
            parms.PixelSizeV = Low(pixelSize);
        } else {
            parms.PixelSizeH = parms.PixelSizeV = model_->DefaultPixelSize;
        }
        std::string text;
        // A try of its own, because the parameters are an extra: if they fail, text stays empty
        // and the image is still delivered.
        try {
            EngineTrace("Dsd.GetImageParms");
            text = ocx_->GetImageParms();
        } catch (const std::exception& e) {
            EngineInfo(std::string("DsdGetImageParms failed with error: ") + e.what());
        }
        for (const std::string& error : ParseDsdParams(text, parms)) EngineError(error);
        EngineTrace(Format("%s: ReadImage '%s'", TypeName(), parms.FileName));
        if (!parms.Params.empty()) {
            std::string lines;
            for (const std::string& line : parms.Params) lines += line + "\r\n";
            EngineTrace(Format("%s: Params: %s", TypeName(), lines));
        }
        // The driver's handler must be done with the image when this returns, since DiscardImage
        // follows.
        events_.DsdImageReported(parms);
    } catch (const std::exception& e) {
        EngineError(std::string("Error reading DSD ImageData\r\n\r\n") + e.what());
    }
    // Kept apart from the reading, so an image that could not be read is discarded too. ocx_ is
    // tested again because the handler may have closed the engine meanwhile.
    try {
        if (ocx_) {
            EngineTrace("Dsd.DiscardImage");
            ocx_->DiscardImage();
        }
    } catch (const std::exception& e) {
        EngineError(std::string("Exception in Dsd DiscardImage: ") + e.what());
    }
    // For the Cranex-D the parent window can still be disabled at this point; without this step
    // the user could not go on working in it.
    if (deviceType_ == dsdCranexD) {
        auto* parent = static_cast<QWidget*>(settings_.ParentWindow);
        if (parent != nullptr && !parent->isEnabled()) {
            EngineTrace("DsdParent window is disabled: enabling it...");
            parent->setEnabled(true);
        }
    }
}

// ---- device locking ----

bool TDsdEngine::InitLockFolder()
{
    try {
        std::string folder = settings_.LockFolder;
        if (folder.empty()) {
            EngineError("Digora lock folder is not set");
            return false;
        }
        while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
        std::string address = settings_.IpAddress;
        // An empty address is reported but does not stop the locking. The file name then holds
        // "{no ip}", so devices of one type without an address share one lock.
        if (address.empty()) {
            EngineError(Format("Unable to lock %s device because its IP-address is empty.", TypeName()));
            address = "{no ip}";
        } else if (!IsValidDsdIpAddress(address)) {
            // The address names the lock file: nothing else than an address may reach the path.
            EngineError(Format("The %s IP address '%s' is not valid", TypeName(), address));
            return false;
        }
        std::error_code error;
        fs::create_directories(folder, error);
        // The result of the creation is not looked at, since the folder may exist already; what
        // counts is that it is there now.
        if (!fs::is_directory(folder, error)) {
            EngineError("Unable to create folder: " + folder);
            return false;
        }
        lockFilePath_ = folder + "/" + Format("Digora %s-%s.lck", TypeName(), address);
        // Tested here so that a folder without write access fails once with a clear message,
        // instead of looking like a lock held by someone else and being retried each second.
        if (::access(folder.c_str(), W_OK) != 0)
            throw std::runtime_error("The folder " + folder + " cannot be written to: " + SysErrorMessage(errno));
        return true;
    } catch (const std::exception& e) {
        EngineError(std::string("Exception initializing Digora lock folder: ") + e.what());
        return false;
    }
}

bool TDsdEngine::AcquireLock()
{
    try {
        // A lock already held counts as acquired, so a repeated call does not try to open the file
        // against itself.
        if (lockFile_.Handle >= 0) return true;
        // The owner text is what other stations can show as the holder; the computer's name stands
        // in when none is set.
        const std::string owner = settings_.LockOwnerText.empty() ? SystemComputerName() : settings_.LockOwnerText;
        std::string holder;
        if (OpenLockFile(lockFilePath_, owner, lockFile_, false, true, holder)) {
            lockHolder_.clear();
            EngineTrace("Acquired lock for " + TypeName() + ": " + lockFilePath_);
            return true;
        }
        // Kept for LockHolder, so the driver can show who has the device during the wait; it is
        // cleared once the lock is acquired or released.
        lockHolder_ = holder;
        EngineTrace("Unable to Acquire lock for " + TypeName() + ": " + lockFilePath_ + ":" + SysErrorMessage(errno));
        return false;
    } catch (const std::exception& e) {
        EngineError(std::string("Exception locking Digora device: ") + e.what());
        return false;
    }
}

void TDsdEngine::ReleaseLock()
{
    // An error here ends in a message and is not passed on, so CloseScanner can still go down to
    // dsdLoaded and further.
    try {
        ReleaseLockFile(lockFile_);
        lockHolder_.clear();
    } catch (const std::exception& e) {
        EngineError(std::string("Exception releasing file lock: ") + e.what());
    }
}

}  // namespace orbenta::MxSensDigora
