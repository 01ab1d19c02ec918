/*
 * Drives the scanner library through a ladder of numbered states, from unloaded over loaded,
 * locked and opened to those that mirror the scanner's status. MoveUpTo and MoveDownTo store a
 * goal and walk towards it step by step; above opened, status events set the state. The library's
 * callbacks copy their data and post it, under a global lock, to the object registered last, and a
 * queued call brings it to HandleEvent on the thread of notifier_. The shared instance is kept
 * here too.
 */
#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspSdk.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspTexts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <mutex>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "foundation/util/TextUtils.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta::VatechVsp {
namespace {

namespace fs = std::filesystem;

// The object the library's callbacks reach; guarded, since they run on the library's threads.
std::mutex& InstanceLock()
{
    static std::mutex lock;
    return lock;
}
TVspSdk*& CallbackTarget()
{
    static TVspSdk* target = nullptr;
    return target;
}

// The lock is held throughout, so the target cannot be destroyed between the lookup and PostEvent;
// the destructor needs the same lock to unregister. With no target the event is dropped.
void Post(int32_t Event, int32_t WParam, std::shared_ptr<void> Data = {})
{
    const std::lock_guard<std::mutex> guard(InstanceLock());
    if (TVspSdk* sdk = CallbackTarget()) sdk->PostEvent(Event, WParam, std::move(Data));
}

extern "C" {
void StatusCallback(int32_t Status) { Post(veScannerStatus, Status); }
// The event is handled after this function has returned, so the pixels are copied here and the
// library's record is not referred to later.
void ImageCallback(const void* Record)
{
    if (Record == nullptr) return;
    const auto* bytes = static_cast<const uint8_t*>(Record);
    auto image = std::make_shared<TVspImage>();
    const TVspImageRecordHeader header = DecodeVspImageRecordHeader(bytes);
    image->Offset = header.Offset;
    image->PlateSize = header.PlateSize;
    image->Resolution = header.Resolution;
    const uint16_t* pixels = nullptr;
    // The pointer lies at byte 12, right after the header, which is not aligned for an 8-byte
    // pointer; it is therefore copied out instead of read through a cast.
    std::memcpy(&pixels, bytes + 12, sizeof(pixels));
    if (const size_t count = VspImagePixelCount(header); count > 0 && pixels != nullptr) {
        image->Width = header.Width;
        image->Height = header.Height;
        image->Pixels.assign(pixels, pixels + count);
    }
    Post(veImageReceived, 0, image);
}
// The fixed-size record is copied undecoded; HandleEvent picks the decoder later.
void ListCallback(const void* Record)
{
    if (Record == nullptr) return;
    const auto* bytes = static_cast<const uint8_t*>(Record);
    Post(veImageList, 0, std::make_shared<std::vector<uint8_t>>(bytes, bytes + VspImageListRecordSize));
}
void ListWithNameCallback(const void* Record)
{
    if (Record == nullptr) return;
    const auto* bytes = static_cast<const uint8_t*>(Record);
    Post(veImageListWithName, 0, std::make_shared<std::vector<uint8_t>>(bytes, bytes + VspImageListRecordSize));
}
void ProgressCallback(int32_t Value) { Post(veProgress, Value); }
void TwainScanCallback(const char* FileName)
{
    // A file name is a path, never longer than the system allows.
    Post(veTwainScan, 0, std::make_shared<std::string>(FileName != nullptr ? std::string(FileName, strnlen(FileName, 4096)) : ""));
}
void TwainCancelCallback() { Post(veTwainCancel, 0); }
}

const TVspCallbacks& LibraryCallbacks()
{
    // Static, so the address given to the library stays valid after OpenScanner returns. The
    // entries must follow the member order of TVspCallbacks.
    static const TVspCallbacks table{StatusCallback,   ImageCallback,     ListCallback,       ListWithNameCallback,
                                     ProgressCallback, TwainScanCallback, TwainCancelCallback};
    return table;
}

std::unique_ptr<TVspSdk>& LibraryInstance()
{
    static std::unique_ptr<TVspSdk> instance;
    return instance;
}

}  // namespace

std::string VspSdkStateName(int32_t State)
{
    static const char* const names[] = {"csssUnloaded", "cssLoaded",       "cssLocking", "cssLocked",
                                        "cssSdkOpened", "cssDisconnected", "cssWaiting", "cssReady",
                                        "cssScan",      "cssTransfer",     "cssBusy",    "cssSystem"};
    return State >= 0 && State <= cssSystem ? names[State] : std::to_string(State);
}

std::string VspScannerStatusName(int32_t Status)
{
    static const char* const names[] = {"ss_disconnected", "ss_waiting", "ss_ready", "ss_scan",
                                        "ss_transfer",     "ss_busy",    "ss_system"};
    return Status >= 0 && Status <= 6 ? names[Status] : std::to_string(Status);
}

std::string VspResolutionText(int32_t Resolution)
{
    if (Resolution == 0) return "SR";
    if (Resolution == 1) return "HR";
    return std::to_string(Resolution);
}

double VspResolutionPixelSize(int32_t Resolution)
{
    if (Resolution == 0) return 25;
    if (Resolution == 1) return 50;
    return 0;
}

std::string VspEventName(int32_t Event)
{
    static const char* const names[] = {"scanner_status_event", "image_rcv_done_event", "image_list_rcv_done_event",
                                        "image_list_with_name_rcv_done_event", "image_progress_event",
                                        "twain_scan_event", "twain_cancel_event"};
    return Event >= veScannerStatus && Event <= veTwainCancel ? names[Event - veScannerStatus] : std::to_string(Event);
}

void TVspScannerSdkImageList::Assign(const std::vector<TVspImageListEntry>& Entries)
{
    items_.clear();
    const int32_t count = static_cast<int32_t>(Entries.size());
    for (int32_t i = 0; i < count; ++i) {
        const TVspImageListEntry& entry = Entries[size_t(i)];
        items_.push_back({entry.Index, entry.Time, entry.Resolution, entry.Name, entry.Number, entry.PlateSize});
    }
}

// ---- the object ----

TVspSdk::TVspSdk(TVspSdkDriverFunctions* Table, bool Owns) : table_(Table), owns_(Owns)
{
    InitLockFileRec(lock_);
    retryTimer_.setInterval(1000);
    // RetryLock starts the timer again after a failed try, so tries do not overlap.
    retryTimer_.setSingleShot(true);
    QObject::connect(&retryTimer_, &QTimer::timeout, [this] { RetryLock(); });
    const std::lock_guard<std::mutex> guard(InstanceLock());
    CallbackTarget() = this;
}

// Steps down first, while the table and notifier_ still exist. notifier_ is then reset under the
// lock, which waits out a callback in progress, and Qt drops the calls still queued to it, so
// HandleEvent cannot reach a dead object. The table goes last, and just when owned.
TVspSdk::~TVspSdk()
{
    try {
        MoveDownTo(csssUnloaded);
    } catch (const std::exception& e) {
        LogDevice(VspTexts().Scanner + " scanner: " + e.what(), llError);
    }
    {
        const std::lock_guard<std::mutex> guard(InstanceLock());
        // A newer object may have registered since and must stay the target.
        if (CallbackTarget() == this) CallbackTarget() = nullptr;
        notifier_.reset();
    }
    retryTimer_.stop();
    if (owns_) delete table_;
}

std::string TVspSdk::VspSdkConfigDir()
{
    // A single user without the machine-wide folder (or no right to it) keeps it in her own.
    const std::string common = SystemFolderPath(TSystemFolder::CommonData) + "/Halvernix/Orbenta/" + VspTexts().ConfigFolder;
    // An error is left to the next line, which asks whether the folder is there and writable. The
    // fallback folder is not created here; OpenScanner does that.
    std::error_code error;
    fs::create_directories(common, error);
    if (fs::is_directory(common, error) && ::access(common.c_str(), W_OK) == 0) return common;
    return SystemFolderPath(TSystemFolder::UserData) + "/Halvernix/Orbenta/" + VspTexts().ConfigFolder;
}

// Goes as far as is possible now, which may be short of the goal: the retry timer or the scanner's
// status carries on later. Callers have to check the state instead of relying on it.
void TVspSdk::MoveUpTo(int32_t State)
{
    target_ = State;
    StepUp();
}

void TVspSdk::MoveDownTo(int32_t State)
{
    stop_ = State;
    StepDown();
}

// Without locking the path is 0, 1, 4; with locking it is 0, 1, 3, 4, or a halt at 2 when the lock
// was not taken. A failed step returns and leaves the last state reached. For a goal of 7, ready,
// the rest comes from status events.
void TVspSdk::StepUp()
{
    while (state_ < target_) {
        switch (state_) {
        case csssUnloaded:
            if (!table_->Load()) return;
            SetState(cssLoaded);
            break;
        case cssLoaded:
            if (UseLocking) {
                if (!PrepareLockFolder()) return;
                if (!TakeLock()) {
                    SetState(cssLocking);
                    retryTimer_.start();
                    return;
                }
                SetState(cssLocked);
                break;
            }
            [[fallthrough]];
        case cssLocked:
            if (!OpenScanner()) return;
            SetState(cssSdkOpened);
            break;
        default:
            // A scanner left opened reports no status it already had: it is asked for once.
            if (state_ == cssSdkOpened && keptOpened_) {
                keptOpened_ = false;
                // Status 2 gives state 5 + 2 = 7, ready; a number outside 0 to 6 leaves the state
                // at opened until an event comes.
                const int32_t status = table_->GetScannerStatus();
                if (status >= 0 && status <= 6) {
                    SetState(cssDisconnected + status);
                    break;
                }
            }
            // The retry timer and the scanner's status move on from here.
            return;
        }
    }
}

// Undoes the steps in reverse until state_ is no longer above stop_. From ready to 0 with a lock
// held it goes 7, 3, 1, 0: close the scanner, release the lock, unload. The order matters: the
// lock has to cover the time the scanner is open, and closing needs the library loaded.
void TVspSdk::StepDown()
{
    while (state_ > stop_ && state_ != csssUnloaded) {
        switch (state_) {
        case cssLoaded:
            table_->Unload();
            SetState(csssUnloaded);
            break;
        case cssLocking:
            retryTimer_.stop();
            SetState(cssLoaded);
            break;
        case cssLocked:
            // A failed release is shown and the descent goes on, so that the library can still be
            // unloaded.
            try {
                ReleaseLockFile(lock_);
            } catch (const std::exception& e) {
                ShowErrorMsg(std::string("Exception releasing file lock: ") + e.what());
            }
            SetState(cssLoaded);
            break;
        default:
            if (state_ > cssSdkOpened && stop_ >= cssSdkOpened) {
                // The scanner stays opened; only its status is no longer followed.
                SetState(cssSdkOpened);
                keptOpened_ = true;
                break;
            }
            keptOpened_ = false;
            table_->CloseScannerSdk();
            SetState(UseLocking && lock_.Handle >= 0 ? cssLocked : cssLoaded);
            break;
        }
    }
}

// state_ changes before the handler runs, so the handler sees the new state. Repeating a state
// does nothing, so the patient name is sent once for each entry into ready.
void TVspSdk::SetState(int32_t State)
{
    if (State == state_) return;
    const int32_t old = state_;
    state_ = State;
    LogDevice(Format("%s Scanner SDK state changed from '%s' to '%s'", VspTexts().Scanner, VspSdkStateName(old), VspSdkStateName(State)), llInfo);
    if (OnStateChanged) OnStateChanged(*this, old, State);
    if (State == cssReady) table_->SetPatientName(PatientName);
}

bool TVspSdk::PrepareLockFolder()
{
    if (LockFolder.empty()) {
        ShowErrorMsg(VspTexts().Scanner + " lock folder is not set");
        return false;
    }
    // "/locks//" becomes "/locks", while "/" alone is kept.
    std::string folder = LockFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder, error)) {
        ShowErrorMsg("Unable to create folder: " + folder);
        return false;
    }
    lockFileName_ = folder + "/" + VspTexts().LockFileName;
    try {
        // A folder can exist and still refuse writing, so a file is really created. Its fresh name
        // and O_EXCL keep it from touching an existing file or another workplace's probe.
        const std::string probe = folder + "/" + NewGuidStr(true, false) + ".txt";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) throw Exception("Unable to write to folder " + folder + ": " + SysErrorMessage(errno));
        ::close(fd);
        ::unlink(probe.c_str());
    } catch (const std::exception& e) {
        ShowErrorMsg("Exception initializing " + VspTexts().Scanner + " lock folder: " + e.what());
        return false;
    }
    return true;
}

// False means that another owner holds the file, whose name goes to lockOwner_, or that an
// exception was shown; StepUp and RetryLock treat both alike and try again a second later.
bool TVspSdk::TakeLock()
{
    const std::string workplace = WorkplaceName.empty() ? DefaultLockOwner() : WorkplaceName;
    try {
        std::string owner;
        if (OpenLockFile(lockFileName_, workplace, lock_, false, true, owner)) {
            lockOwner_.clear();
            LogDevice("Acquired lock for " + VspTexts().Scanner + " scanner: " + lockFileName_, llTrace);
            LogDevice("Workplace name: " + workplace, llInfo);
            return true;
        }
        lockOwner_ = owner;
        LogDevice("Unable to Acquire lock for " + VspTexts().Scanner + " scanner: " + lockFileName_ + ":" + SysErrorMessage(EWOULDBLOCK), llTrace);
    } catch (const std::exception& e) {
        ShowErrorMsg("Exception locking " + VspTexts().Scanner + " scanner: " + e.what());
    }
    return false;
}

void TVspSdk::RetryLock()
{
    retryTimer_.stop();
    // In another state the lock is either held already or no longer wanted.
    if (state_ != cssLocking) return;
    if (TakeLock()) {
        SetState(cssLocked);
        StepUp();
    } else {
        retryTimer_.start();
    }
}

bool TVspSdk::OpenScanner()
{
    try {
        const std::string config = VspSdkConfigDir();
        std::error_code error;
        fs::create_directories(config, error);
        if (!fs::is_directory(config, error)) throw Exception("Error creating " + VspTexts().Scanner + " configPath: " + config);
        // Must exist before the library is opened: callbacks can come from then on, and PostEvent
        // drops an event without it. Being created on this thread, it makes HandleEvent run here.
        if (notifier_ == nullptr) {
            const std::lock_guard<std::mutex> guard(InstanceLock());
            notifier_ = std::make_unique<QObject>();
        }
        if (table_->OpenScannerSdk2(0, &LibraryCallbacks(), Utf8ToUtf16(config)) == 0) {
            const std::string text = Format("Failed to execute %s", "OpenScanner");
            LogDevice(text, llError);
            ShowErrorMsg(text);
            try {
                // Closes after the failed open too; an exception from it is just logged, so the
                // caller still gets false.
                table_->CloseScannerSdk();
            } catch (const std::exception& e) {
                LogDevice(std::string("CloseScannerSDK: ") + e.what(), llError);
            }
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

// Returns without waiting for the handler, so a library thread is not held up by a dialog. The
// queued call shares ownership of Data, which therefore lives until it has been handled.
void TVspSdk::PostEvent(int32_t Event, int32_t WParam, std::shared_ptr<void> Data)
{
    // Called with the instance lock held, from any thread.
    if (notifier_ == nullptr) return;
    LogDevice(Format("Event(%s,%d,%d)", VspEventName(Event), WParam, 0), llInfo);
    QMetaObject::invokeMethod(
        notifier_.get(), [this, Event, WParam, Data = std::move(Data)] { HandleEvent(Event, WParam, Data); },
        Qt::QueuedConnection);
}

// Data is untyped, so a case must cast to exactly what the callback of that event posted: a
// TVspImage, a byte vector or a string. Changing one side means changing the other.
void TVspSdk::HandleEvent(int32_t Event, int32_t WParam, const std::shared_ptr<void>& Data)
{
    switch (Event) {
    case veScannerStatus:
        LogDevice(Format("%s scanner status event '%s'", VspTexts().Scanner, VspScannerStatusName(WParam)), llInfo);
        // An event still queued when the scanner is closed must not lift the state again. While it
        // is opened, status 3 sets 5 + 3 = 8, scan.
        if (state_ > cssLocked && WParam >= 0 && WParam <= 6) SetState(cssDisconnected + WParam);
        break;
    case veImageReceived: {
        const auto& image = *static_cast<const TVspImage*>(Data.get());
        LogDevice(VspTexts().Scanner + " scanner rcv done event", llInfo);
        LogDevice(Format("width: %d, height: %d, res: %d, ip: %x, offset: %d)", image.Width, image.Height, image.Resolution,
                         image.PlateSize, image.Offset),
                  llInfo);
        // A requested image gets the time of its list entry, a fresh scan the present one. The
        // value is used once, so that the next scan is not misdated.
        const TDateTime time = requestedTime_ != 0 ? requestedTime_ : Now();
        requestedTime_ = 0;
        if (OnImage) OnImage(*this, image, time);
        break;
    }
    case veImageList:
    case veImageListWithName: {
        const auto& record = *static_cast<const std::vector<uint8_t>*>(Data.get());
        const std::vector<TVspImageListEntry> list = VspTexts().RingImageList ? DecodeVspImageRing(record.data(), record.size())
                                                                              : DecodeVspImageList(record.data(), record.size());
        LogDevice(Format(Event == veImageList ? "OnImageListRcvDone(%d)" : "OnImageListWithNameRcvDone(%d)",
                         static_cast<int32_t>(list.size())),
                  llInfo);
        if (OnImageList) OnImageList(*this, list);
        break;
    }
    case veProgress:
        if (OnProgress) OnProgress(*this, WParam);
        break;
    case veTwainScan:
        LogDevice(Format("%s scanner twain scan event: %s", VspTexts().Scanner, *static_cast<const std::string*>(Data.get())), llInfo);
        break;
    case veTwainCancel: LogDevice(VspTexts().Scanner + " scanner twain cancel event", llInfo); break;
    default: break;
    }
}

// True means just that the library took the request; the list arrives later through OnImageList.
bool TVspSdk::RequestImageList()
{
    if (state_ < cssSdkOpened) return false;
    return table_->RequestImageList() != 0;
}

bool TVspSdk::ShowImageListDlg()
{
    if (state_ < cssSdkOpened) return false;
    return table_->ShowImageListDlg(0) != 0;
}

bool TVspSdk::ShowOptionDlg()
{
    if (state_ < cssSdkOpened) return false;
    return table_->ShowOptionDlg(0) != 0;
}

bool TVspSdk::RequestImage(int32_t Index, TDateTime Time)
{
    if (state_ < cssSdkOpened) return false;
    if (table_->RequestImage(Index) == 0) return false;
    // Kept just for an accepted request, or the next scan would take over this time. The image's
    // event is queued, so it is handled after this line.
    requestedTime_ = Time;
    return true;
}

TVspSdk* LibraryVspSdk() { return LibraryInstance().get(); }

// The old object is taken down before the new one becomes reachable here. Its destructor leaves
// the callback target alone if Sdk has already registered itself.
void SetLibraryVspSdk(std::unique_ptr<TVspSdk> Sdk)
{
    LibraryInstance().reset();
    LibraryInstance() = std::move(Sdk);
}

}  // namespace orbenta::VatechVsp
