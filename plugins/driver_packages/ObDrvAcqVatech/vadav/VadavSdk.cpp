/*
 * Drives a sensor from loading the enumerator to delivering a processed image by moving state_ one
 * step at a time. MoveUpTo climbs until the target is reached, a step fails or the libraries have
 * to work. From there VadavCallback hands each event to CallbackEvent, Post queues a message, and
 * HandleMessage changes the state and climbs on towards the same target. MoveDownTo undoes the
 * steps in reverse, so whatever a climbing step opens must be released by the matching descending
 * one. The set of live objects and its lock tie the two sides together: callbacks hold the lock
 * while they use an object, and the destructor takes it to withdraw the object.
 */
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavSdk.h"

#include <QMetaObject>

#include <filesystem>
#include <set>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavCaptureSettings.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavIniBackups.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavSensorChoice.h"

namespace orbenta::VatechVadav {
namespace {

namespace fs = std::filesystem;

// Initialise selects this section before its first ReadIni call, since ReadIni passes only a key
// and a default.
constexpr const char* kCaptureSection = "Capture application";

// The objects the libraries' callbacks may reach; guarded, since they run on the libraries' threads.
std::mutex& LiveLock()
{
    static std::mutex lock;
    return lock;
}
std::set<uintptr_t>& LiveObjects()
{
    static std::set<uintptr_t> live;
    return live;
}

// Kind and Wide are template arguments because the library receives a plain function pointer,
// which cannot carry them. Each instance therefore decodes exactly one record layout, and the form
// registered must match the A or W function it is passed to.
template <TVadavCallbackKind Kind, bool Wide>
void VadavCallback(uint8_t* Record)
{
    if (Record == nullptr) return;
    const TVadavCallbackRecord event = DecodeVadavCallbackRecord(Record, Kind, Wide);
    // The lock stays held through CallbackEvent, so the destructor cannot withdraw the object
    // between the lookup and the end of the call. The lock is not recursive, so nothing reached
    // from CallbackEvent may take it again.
    const std::lock_guard<std::mutex> guard(LiveLock());
    // The user parameter is only ever compared with the live objects, never followed.
    if (LiveObjects().count(event.UserParam) == 0) return;
    // The stop function captures the raw Record pointer, so it has to be called before this
    // callback returns and must not be kept or queued.
    reinterpret_cast<TVadavSdk*>(event.UserParam)->CallbackEvent(Kind, event, [Record] {
        ClearVadavCallbackContinue(Record, Kind, Wide);
    });
}

}  // namespace

// The array is indexed by the state's number, so it must follow TVadavSdkState in order and
// without gaps. For example, 6 gives "vdsSensorConnected", while -1 and 14 fail the range check
// and come back as "-1" and "14". A state added at the end needs both a name here and a new upper
// bound.
std::string VadavSdkStateName(int32_t State)
{
    static const char* const names[] = {
        "vdsNone",           "vdsEnumLibLoaded",      "vdsEnumerated",      "vdsSensorSelected",
        "vdsSensorSdkLoaded", "vdsSensorInitialized", "vdsSensorConnected", "vdsAcquisitionStarted",
        "vdsExposingImage",  "vdsImageAcquired",      "vdsCalibratingImage", "vdsImageCalibrated",
        "vdsProcessingImage", "vdsImageProcessed",
    };
    return State >= 0 && State <= vdsImageProcessed ? names[State] : std::to_string(State);
}

// A failure to create the folder is kept in the error code and not thrown, and the path is
// returned either way. It has no trailing slash; LoadSensorSdk adds one before opening the log.
std::string VadavLogFolder()
{
    const std::string folder = SystemFolderPath(TSystemFolder::UserData) + "/Halvernix/Orbenta/Vadav";
    std::error_code error;
    fs::create_directories(folder, error);
    return folder;
}

TVadavSdk::TVadavSdk()
    : TVadavSdk(new TMyVadavIntfSdkFunctionsLog(new TVadavIntfSdkFunctionsDll, true, this), true,
                new TVadavEnumSdkFunctionsLog(new TVadavEnumSdkFunctionsDll, true), true)
{
}

TVadavSdk::TVadavSdk(TVadavIntfSdkFunctions* Intf, bool OwnsIntf, TVadavEnumSdkFunctions* Enum, bool OwnsEnum)
    : intf_(Intf), ownsIntf_(OwnsIntf), enum_(Enum), ownsEnum_(OwnsEnum)
{
    const std::lock_guard<std::mutex> guard(LiveLock());
    LiveObjects().insert(reinterpret_cast<uintptr_t>(this));
}

// The descent runs first because it still calls through both tables, which are deleted last. The
// lock is taken only after it, so callbacks arriving while the libraries close are not held up by
// this thread. Exceptions are caught because one leaving a destructor would end the process.
TVadavSdk::~TVadavSdk()
{
    try {
        MoveDownTo(vdsNone);
    } catch (const std::exception& e) {
        LogDevice(std::string("VADAV SDK: ") + e.what(), llError);
    }
    {
        const std::lock_guard<std::mutex> guard(LiveLock());
        LiveObjects().erase(reinterpret_cast<uintptr_t>(this));
        // Destroying the notifier also discards the calls still queued for it, so no HandleMessage
        // runs later with a pointer to this object. It happens under the lock because Post reads
        // the pointer from the libraries' threads.
        notifier_.reset();
    }
    if (ownsIntf_) delete intf_;
    if (ownsEnum_) delete enum_;
}

// The target outlasts this call. When the climb stops to wait for a library, the StepUp calls in
// HandleMessage carry on towards the value stored here. Success has to be read from State(), as
// nothing is returned.
void TVadavSdk::MoveUpTo(int32_t State)
{
    target_ = State;
    StepUp();
}

void TVadavSdk::MoveDownTo(int32_t State)
{
    showPendingErrors_ = true;
    stop_ = State;
    StepDown();
}

// From vdsNone this loads the enumerator, lists the sensors, copies them and unloads it again.
// From vdsEnumerated or above no step runs, so the list is the one already held. If enumerating
// fails, the state stays at vdsEnumLibLoaded and List stays empty.
void TVadavSdk::GetSensors(TVadavSensorInfoList& List)
{
    List.Clear();
    const int32_t remembered = state_;
    MoveUpTo(vdsEnumerated);
    if (state_ > vdsEnumLibLoaded)
        for (const TVadavSensorInfo& sensor : sensors_) List.Add(sensor);
    if (remembered < vdsEnumerated) MoveDownTo(remembered);
}

// Each pass does the work for one step and sets the new state only afterwards, so a failed step
// leaves the object in the last state it really reached. A later MoveUpTo then tries the same step
// again.
void TVadavSdk::StepUp()
{
    while (state_ < target_) {
        switch (state_) {
        case vdsNone:
            if (!enum_->Load()) return;
            SetState(vdsEnumLibLoaded);
            break;
        case vdsEnumLibLoaded:
            if (!Enumerate()) return;
            SetState(vdsEnumerated);
            break;
        case vdsEnumerated:
            if (!SelectSensor()) return;
            SetState(vdsSensorSelected);
            break;
        case vdsSensorSelected:
            if (!LoadSensorSdk()) return;
            SetState(vdsSensorSdkLoaded);
            break;
        case vdsSensorSdkLoaded:
            // Unlike the other steps, this one reports failure by throwing. The exception skips
            // SetState and leaves through MoveUpTo, or is caught in HandleMessage when a message
            // started the climb.
            Initialise();
            SetState(vdsSensorInitialized);
            break;
        case vdsSensorInitialized:
            if (!Connect()) return;
            SetState(vdsSensorConnected);
            break;
        case vdsSensorConnected:
            // An error the library reports while it waits is shown once the object steps down.
            showPendingErrors_ = false;
            if (!(intfWide_ ? intf_->AcqStartFrameW(acqHandle_) : intf_->AcqStartFrameA(acqHandle_))) {
                ShowErrorMsg("Could not start acquisition (VDACQ_StartFrame)");
                return;
            }
            SetState(vdsAcquisitionStarted);
            break;
        case vdsImageAcquired:
            if (StartCalibration()) SetState(vdsCalibratingImage);
            return;
        case vdsImageCalibrated:
            if (!StartProcessing()) return;
            SetState(vdsProcessingImage);
            break;
        default:
            // The libraries' messages move on from here.
            return;
        }
    }
}

// Resources are released before the state is lowered, so a handler of OnStateChanged sees the step
// already undone. The states above vdsSensorConnected do not go down one by one but fall straight
// to it: from vdsImageProcessed (13) to vdsSensorSdkLoaded (4) the path is 13, 6, 5, 4.
void TVadavSdk::StepDown()
{
    while (state_ > stop_ && state_ != vdsNone) {
        switch (state_) {
        case vdsEnumLibLoaded:
            enum_->Unload();
            SetState(vdsNone);
            break;
        case vdsEnumerated: SetState(vdsEnumLibLoaded); break;
        case vdsSensorSelected:
            // chosen_ indexes sensors_, so it is reset once the selection is given up;
            // LoadSensorSdk's checked access would throw on -1.
            chosen_ = -1;
            SetState(vdsEnumerated);
            break;
        case vdsSensorSdkLoaded:
            intf_->LogClose();
            intf_->Unload();
            SetState(vdsSensorSelected);
            break;
        case vdsSensorInitialized:
            // The buffers can go here because the acquisition handle, whose library was given a
            // pointer into frame_, was closed one step earlier.
            FreeBuffers();
            RestoreBackups();
            SetState(vdsSensorSdkLoaded);
            break;
        case vdsSensorConnected:
            intfWide_ ? intf_->AcqCloseW(acqHandle_) : intf_->AcqCloseA(acqHandle_);
            acqHandle_ = 0;
            SetState(vdsSensorInitialized);
            break;
        case vdsAcquisitionStarted:
        case vdsExposingImage:
        case vdsImageAcquired:
            // Aborting keeps acqHandle_, as the connection itself is closed only when
            // vdsSensorConnected is left.
            intfWide_ ? intf_->AcqAbortW(acqHandle_) : intf_->AcqAbortA(acqHandle_);
            ReportPendingError();
            SetState(vdsSensorConnected);
            break;
        case vdsCalibratingImage:
            intfWide_ ? intf_->CalCloseW(calHandle_) : intf_->CalCloseA(calHandle_);
            calHandle_ = 0;
            ReportPendingError();
            SetState(vdsSensorConnected);
            break;
        case vdsProcessingImage:
            intfWide_ ? intf_->IpCloseW(ipHandle_) : intf_->IpCloseA(ipHandle_);
            ipHandle_ = 0;
            ReportPendingError();
            SetState(vdsSensorConnected);
            break;
        default:  // vdsImageCalibrated, vdsImageProcessed
            SetState(vdsSensorConnected);
            break;
        }
    }
}

void TVadavSdk::SetState(int32_t State)
{
    if (State == state_) return;
    const int32_t old = state_;
    // The new state is stored before the handler runs, so State() already gives it there. The
    // handler is called synchronously in the middle of a climb or descent.
    state_ = State;
    LogDevice(Format("VADAV SDK state changed from '%s' to '%s'", VadavSdkStateName(old), VadavSdkStateName(State)),
              llInfo);
    if (OnStateChanged) OnStateChanged(*this, old, State);
}

// enumWide_ fixes the record size and the function family for this list, and SelectSensor relies
// on both later. The buffer always has room for ten records, 7320 bytes in the ANSI form and 14360
// in the wide one. A negative count is an error code; zero is a success with an empty list.
bool TVadavSdk::Enumerate()
{
    enumWide_ = enum_->IsUnicode();
    records_.assign(VadavSensorRecordSize(enumWide_) * VadavMaxSensors, 0);
    const int32_t count = enumWide_ ? enum_->EnumConnectedW(VadavMaxSensors, records_.data())
                                    : enum_->EnumConnectedA(VadavMaxSensors, records_.data());
    if (count < 0) {
        ShowErrorMsg(Format("Error %d enumerating sensors: %s", count,
                            enumWide_ ? enum_->GetErrMsgTextW(count) : enum_->GetErrMsgTextA(count)));
        return false;
    }
    // More than the records asked for are cut.
    sensors_ = DecodeVadavSensorRecords(records_.data(), records_.size(), count, enumWide_);
    return true;
}

// The choice is made on the decoded sensors, but the enumerator is given its own raw record back,
// which is why records_ is kept after decoding. Both share one index: in the wide form, sensor 2
// starts at byte 2 * 1436 = 2872.
bool TVadavSdk::SelectSensor()
{
    const TVadavSensorChoice choice = ChooseVadavSensor(sensors_, IntfDllPath, VadavSensorStatusText);
    if (!choice.Ok) {
        ShowErrorMsg(choice.Error);
        return false;
    }
    const TVadavSensorInfo& sensor = sensors_[choice.Index];
    calibrationFolder_ = sensor.CalibrationFolder;
    sensorIniFile_ = sensor.IniName;
    serialId_ = sensor.SerialId;
    // Without a serial number the second path stays empty, and the backup and restore loops skip
    // empty paths.
    secondIniFile_ = serialId_.empty() ? std::string() : calibrationFolder_ + "/" + VadavFileNamePart(sensorIniFile_);
    const uint8_t* record = records_.data() + choice.Index * VadavSensorRecordSize(enumWide_);
    const int32_t prepared = enumWide_ ? enum_->PrepareW(record) : enum_->PrepareA(record);
    if (const std::string message = VadavPrepareMessage(prepared, sensorIniFile_); !message.empty()) {
        ShowErrorMsg(message);
        // After a failed preparation the list is dropped while the state stays at vdsEnumerated,
        // so a new enumeration needs a descent below that state first.
        sensors_.clear();
        return false;
    }
    chosen_ = int32_t(choice.Index);
    return true;
}

// The path and name must be set before Load, and intfWide_ is known only after it. The log is
// opened last, once the library is bound, and StepDown closes it before unloading.
bool TVadavSdk::LoadSensorSdk()
{
    const std::string reported = sensors_.at(size_t(chosen_)).DllName;
    if (VadavFileNamePart(reported).empty()) {
        ShowErrorMsg("Acquisition library name is not set");
        return false;
    }
    // The library the enumerator names is loaded only from the enumerator's installed SDK folder.
    const std::string sdkFolder = enum_->GetSdkPath();
    const TVadavInterfaceLibrary library = VadavInterfaceLibrary(
        reported, VendorSdkFolder(VadavSdkName) + (sdkFolder.empty() ? "" : "/" + sdkFolder));
    if (!library.Ok) {
        ShowErrorMsg(library.Error);
        return false;
    }
    intf_->SetSdkPath(sdkFolder);
    intf_->SetSdkName(library.File);
    if (!intf_->Load()) return false;
    intfWide_ = intf_->IsUnicode();
    const std::string folder = VadavLogFolder() + "/";
    intfWide_ ? intf_->LogOpenW(folder, 10, "OB") : intf_->LogOpenA(folder, 10, "OB");
    return true;
}

// A failed read is shown and answered with the default, so one unreadable key does not end the
// initialising.
std::string TVadavSdk::ReadIni(const std::string& Key, const std::string& Default)
{
    try {
        return intfWide_ ? intf_->IniProfGetStrW(Key, Default) : intf_->IniProfGetStrA(Key, Default);
    } catch (const std::exception& e) {
        ShowErrorMsg(Format("Error reading Vadav ini value '%s': %s", Key, e.what()));
        return Default;
    }
}

// Backups are restored before the first ini value is read, so the values come from the restored
// files. New backups are made at the very end, after the dimension checks, so a sensor whose sizes
// are refused throws before any are written.
void TVadavSdk::Initialise()
{
    RestoreBackups();
    if (!calibrationFolder_.empty())
        intfWide_ ? intf_->SetCalibrationDirectoryW(calibrationFolder_) : intf_->SetCalibrationDirectoryA(calibrationFolder_);
    intfWide_ ? intf_->IniProfSetSectionW(kCaptureSection) : intf_->IniProfSetSectionA(kCaptureSection);
    const TVadavPixelSpacing spacing = ParseVadavPixelSpacing(ReadIni("DICOMPixSpacing", ""));
    for (const std::string& message : spacing.Messages) ShowErrorMsg(message);
    pixelSpacingX_ = spacing.X;
    pixelSpacingY_ = spacing.Y;
    std::vector<std::string> messages;
    const char* const cropKeys[] = {"BMPCropLeft", "BMPCropTop", "BMPCropRight", "BMPCropBottom"};
    for (size_t i = 0; i < 4; ++i) crop_[i] = ParseVadavIniInteger(ReadIni(cropKeys[i], "0"), cropKeys[i], messages);
    for (const std::string& message : messages) ShowErrorMsg(message);
    ipReIndex_ = ReadIni("IPReIndex", "");

    intf_->GetFrameDim(frameWidth_, frameHeight_);
    if (frameWidth_ == 0 || frameHeight_ == 0) throw Exception("VADAV frame dimension should not be 0");
    intf_->GetImageDim(imageWidth_, imageHeight_);
    if (imageWidth_ == 0 || imageHeight_ == 0) throw Exception("VADAV image with/height should not be 0");
    // Sizes the library reports are checked before anything is allocated for them.
    const size_t frameBytes = VadavBufferBytes(frameWidth_, frameHeight_);
    const size_t imageBytes = VadavBufferBytes(imageWidth_, imageHeight_);
    if (frameBytes == 0 || imageBytes == 0)
        throw Exception(Format("VADAV frame of %d x %d or image of %d x %d pixels cannot be taken", frameWidth_,
                               frameHeight_, imageWidth_, imageHeight_));
    FreeBuffers();
    // Sizes are in bytes and the elements are 16 bits wide, hence the halving: 2,000,000 bytes
    // become 1,000,000 samples. The vectors must not be resized while a library holds their data
    // pointers.
    frame_.assign(frameBytes / 2, 0);
    image_.assign(imageBytes / 2, 0);
    MakeBackups();
}

// The mode is settled before the hardware is touched, so an unusable choice fails without opening
// a handle. Errors left from an earlier run are cleared before the library can report new ones.
bool TVadavSdk::Connect()
{
    const TVadavProcessingMode mode = ChooseVadavProcessingMode(ipReIndex_, ImageProcessingModeIndex);
    if (!mode.Warning.empty()) ShowWarningMsg(mode.Warning);
    if (!mode.Ok) {
        ShowErrorMsg(mode.Error);
        return false;
    }
    processingMode_ = mode.Mode;
    ClearPendingError();
    {
        // The notifier has to exist before the library gets its callback, since Post drops
        // messages without one. It belongs to the thread that runs this, and that thread's event
        // loop later delivers the messages. The lock is released before connecting, because a
        // callback made during the connect call needs it too.
        const std::lock_guard<std::mutex> guard(LiveLock());
        if (notifier_ == nullptr) {
            LogDevice("Allocating Vadav message window", llInfo);
            notifier_ = std::make_unique<QObject>();
        }
    }
    acqHandle_ = intfWide_ ? intf_->AcqConnectW(1, VadavCallback<TVadavCallbackKind::Acquisition, true>, this, frame_.data())
                           : intf_->AcqConnectA(1, VadavCallback<TVadavCallbackKind::Acquisition, false>, this, frame_.data());
    if (acqHandle_ == 0) {
        ShowErrorMsg("Could not connect to the sensor (VDACQ_Connect)");
        return false;
    }
    return true;
}

// Calibration works on the same frame_ buffer the acquisition was given. A zero handle means
// failure, and the state then stays at vdsImageAcquired.
bool TVadavSdk::StartCalibration()
{
    ClearPendingError();
    const uint32_t flags = VadavCalibrationFlags(processingMode_);
    calHandle_ = intfWide_ ? intf_->CalProcessW(flags, VadavCallback<TVadavCallbackKind::Calibration, true>, this, frame_.data())
                           : intf_->CalProcessA(flags, VadavCallback<TVadavCallbackKind::Calibration, false>, this, frame_.data());
    if (calHandle_ == 0) {
        ShowErrorMsg("Cannot start image calibration");
        return false;
    }
    return true;
}

bool TVadavSdk::StartProcessing()
{
    // The calibrated frame is cut into image_ first, because processing runs on image_ and OnImage
    // later receives that buffer.
    intf_->CutImage(frame_.data(), image_.data());
    if (processingMode_ < 0) return false;
    ipHandle_ = intfWide_ ? intf_->IpProcessW(7, VadavCallback<TVadavCallbackKind::Processing, true>, this, image_.data(), processingMode_)
                          : intf_->IpProcessA(7, VadavCallback<TVadavCallbackKind::Processing, false>, this, image_.data(), processingMode_);
    if (ipHandle_ == 0) {
        ShowErrorMsg("Cannot start processing image");
        return false;
    }
    return true;
}

// A file that cannot be restored is only logged, and the loop goes on with the other one.
void TVadavSdk::RestoreBackups()
{
    if (!BackupSensorIniF) return;
    for (const std::string& file : {sensorIniFile_, secondIniFile_})
        if (!file.empty() && !RestoreVadavIniBackup(file)) LogDevice("Could not restore the backup of " + file, llError);
}

void TVadavSdk::MakeBackups()
{
    if (!BackupSensorIniF) return;
    for (const std::string& file : {sensorIniFile_, secondIniFile_})
        if (!file.empty() && !MakeVadavIniBackup(file)) LogDevice("Could not back up " + file, llError);
}

void TVadavSdk::FreeBuffers()
{
    frame_ = {};
    image_ = {};
}

// ---- callbacks and messages ----

void TVadavSdk::CallbackEvent(TVadavCallbackKind Kind, const TVadavCallbackRecord& Event,
                              const std::function<void()>& Stop)
{
    const bool error = Event.EventKind >= VadavEventErrorFirst && Event.EventKind <= VadavEventErrorLast;
    if (Kind == TVadavCallbackKind::Acquisition) {
        // An acquisition error with code 1 fails this test and matches no other branch, so it is
        // ignored and the acquisition goes on.
        if (error && Event.EventCode != 1) {
            Stop();
            // The text is stored before the abort is posted, so it is in place when the descent
            // reports it.
            SetPendingError(Event.Message);
            Post(vmAbort, 0);
        } else if (Event.EventKind == VadavEventInformation) {
            // A data event counts as a received frame only above 100: a Count of 100 posts
            // nothing, 101 posts vmFrameReceived.
            if (Event.EventCode == VadavEventCodeData && Event.Count > 100) Post(vmFrameReceived, 0);
            else if (Event.EventCode == VadavEventCodeExposureProgress) Post(vmExposureProgress, Event.Count);
        }
        return;
    }
    // Calibration and processing report their progress only to handlers this system has none of.
    if (Event.EventKind == VadavEventCompletion && Event.EventCode == VadavEventCodeData && Event.Count > 100) {
        Stop();
        Post(Kind == TVadavCallbackKind::Calibration ? vmCalibrated : vmProcessed, 0);
    } else if (Event.EventKind == VadavEventErrorFirst) {
        Stop();
        SetPendingError(Event.Message);
        Post(vmAbort, 0);
    }
}

void TVadavSdk::Post(int32_t Message, int32_t Value)
{
    // Called with the live objects' lock held, from the libraries' threads.
    if (notifier_ == nullptr) return;
    // The queued connection makes the call return at once and run HandleMessage on the notifier's
    // thread. Both numbers are captured by value, as the callback's record may be gone by then.
    QMetaObject::invokeMethod(notifier_.get(), [this, Message, Value] { HandleMessage(Message, Value); },
                              Qt::QueuedConnection);
}

// The state checks drop messages that arrive late or twice: a second vmCalibrated finds the state
// already moved on and does not close the handle again. Exceptions are caught here because they
// must not pass through Qt's event loop.
void TVadavSdk::HandleMessage(int32_t Message, int32_t Value)
{
    try {
        switch (Message) {
        case vmAbort: MoveDownTo(vdsNone); break;
        case vmExposureProgress:
            // The first positive value marks the start of the exposure; a value of 0 leaves the
            // state alone but still reaches OnProgress.
            if (state_ == vdsAcquisitionStarted && Value > 0) SetState(vdsExposingImage);
            if (OnProgress) OnProgress(*this, Value);
            break;
        case vmFrameReceived:
            if (state_ != vdsExposingImage) break;
            SetState(vdsImageAcquired);
            StepUp();
            break;
        case vmCalibrated:
            if (state_ != vdsCalibratingImage) break;
            intfWide_ ? intf_->CalCloseW(calHandle_) : intf_->CalCloseA(calHandle_);
            calHandle_ = 0;
            ReportPendingError();
            SetState(vdsImageCalibrated);
            StepUp();
            break;
        case vmProcessed: {
            if (state_ != vdsProcessingImage) break;
            intfWide_ ? intf_->IpCloseW(ipHandle_) : intf_->IpCloseA(ipHandle_);
            ipHandle_ = 0;
            ReportPendingError();
            SetState(vdsImageProcessed);
            bool again = false;
            // The handler gets a pointer into image_, valid only during the call, since both
            // branches below free the buffer. Without a handler, again stays false and everything
            // is unloaded.
            if (OnImage) OnImage(*this, image_.data(), imageWidth_, imageHeight_, pixelSpacingX_, again);
            if (again) {
                // Stopping at vdsSensorSdkLoaded keeps both libraries loaded. The climb then
                // initialises, connects and starts a new acquisition, and returns while the
                // library waits for the exposure.
                MoveDownTo(vdsSensorSdkLoaded);
                MoveUpTo(vdsImageProcessed);
            } else {
                MoveDownTo(vdsNone);
            }
            break;
        }
        default: break;
        }
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

void TVadavSdk::SetPendingError(const std::string& Text)
{
    const std::lock_guard<std::mutex> guard(errorLock_);
    pendingError_ = true;
    pendingErrorText_ = Text;
}

void TVadavSdk::ClearPendingError()
{
    const std::lock_guard<std::mutex> guard(errorLock_);
    pendingError_ = false;
    pendingErrorText_.clear();
}

// The pending error is cleared even when showing is switched off, so it is dropped then, not kept
// for later. The text is copied out first so that the message is shown without errorLock_, which a
// callback may need meanwhile.
void TVadavSdk::ReportPendingError()
{
    std::string text;
    bool shown = false;
    {
        const std::lock_guard<std::mutex> guard(errorLock_);
        shown = pendingError_ && showPendingErrors_;
        text = pendingErrorText_;
        pendingError_ = false;
        pendingErrorText_.clear();
    }
    if (shown) ShowErrorMsg(text);
}

// ---- the package's object ----

namespace {
std::unique_ptr<TVadavSdk>& LibraryInstance()
{
    static std::unique_ptr<TVadavSdk> instance;
    return instance;
}
}  // namespace

TVadavSdk* LibraryVadavSdk() { return LibraryInstance().get(); }

// The check and the creation are not guarded by a lock, so callers have to stay on one thread.
TVadavSdk& PrepareLibraryVadavSdk()
{
    if (LibraryInstance() == nullptr) LibraryInstance() = std::make_unique<TVadavSdk>();
    return *LibraryInstance();
}

void SetLibraryVadavSdk(std::unique_ptr<TVadavSdk> Sdk)
{
    // The old object is destroyed while the instance is already empty, so handlers run by its
    // descent get null from LibraryVadavSdk and not the new object.
    LibraryInstance().reset();
    LibraryInstance() = std::move(Sdk);
}

}  // namespace orbenta::VatechVadav
