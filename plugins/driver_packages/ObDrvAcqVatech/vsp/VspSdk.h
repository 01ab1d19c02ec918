// The VSP scanner object: owns a table of the scanner library's calls and climbs or descends a
// chain of states (library loaded, lock file held, scanner opened, the scanner's own status).
// The library's callbacks, which may run on its threads, only copy what they are given and post
// it to the object's notifier; everything else runs on the main thread. One object exists at a
// time; the package keeps it between acquisitions.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/system/LockFiles.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspSdkFunctions.h"

namespace orbenta::VatechVsp {

enum TVspSdkState : int32_t {
    csssUnloaded = 0,
    cssLoaded,
    cssLocking,
    cssLocked,
    cssSdkOpened,
    cssDisconnected,
    cssWaiting,
    cssReady,
    cssScan,
    cssTransfer,
    cssBusy,
    cssSystem,
};
// The state's name as the state log line writes it.
std::string VspSdkStateName(int32_t State);
// "ss_disconnected" ... "ss_system" for 0 to 6, else the number.
std::string VspScannerStatusName(int32_t Status);
// "SR" (0), "HR" (1), else the number.
std::string VspResolutionText(int32_t Resolution);
// 25 (SR) or 50 (HR) micrometres, 0 for other codes.
double VspResolutionPixelSize(int32_t Resolution);

// The scanner events, as their messages are numbered.
enum TVspEvent : int32_t {
    veScannerStatus = 1125,
    veImageReceived,
    veImageList,
    veImageListWithName,
    veProgress,
    veTwainScan,
    veTwainCancel,
};
std::string VspEventName(int32_t Event);

// One buffered image; Index is the scanner's own (counted from the end of the list).
struct TVspImageInfo {
    int32_t Index = 0;
    TDateTime Time = 0;
    int32_t Resolution = 0;
    std::string Name;
    int32_t Number = 0;
    int32_t PlateSize = 0;
};

class TVspScannerSdkImageList {
public:
    // Rebuilt from a list record in record order.
    void Assign(const std::vector<TVspImageListEntry>& Entries);
    const std::vector<TVspImageInfo>& Items() const { return items_; }

private:
    std::vector<TVspImageInfo> items_;
};

class TVspSdk {
public:
    // Owns Table when Owns.
    TVspSdk(TVspSdkDriverFunctions* Table, bool Owns);
    ~TVspSdk();
    TVspSdk(const TVspSdk&) = delete;
    TVspSdk& operator=(const TVspSdk&) = delete;

    void MoveUpTo(int32_t State);
    void MoveDownTo(int32_t State);
    int32_t State() const { return state_; }

    std::string GetSdkPath() { return table_->GetSdkPath(); }
    void SetSdkPath(const std::string& Path) { table_->SetSdkPath(Path); }
    TVspSdkDriverFunctions& Table() const { return *table_; }

    // Only once the scanner is opened; false otherwise.
    bool RequestImageList();
    bool ShowImageListDlg();
    bool ShowOptionDlg();
    // The image then received keeps Time.
    bool RequestImage(int32_t Index, TDateTime Time);

    std::string PatientName;
    bool UseLocking = false;
    std::string LockFolder;
    // The name written into the lock file; empty: "user@host".
    std::string WorkplaceName;
    // Who holds the lock while the state is cssLocking.
    const std::string& LockOwner() const { return lockOwner_; }
    const std::string& LockFileName() const { return lockFileName_; }
    // The configuration folder the scanner is opened with.
    static std::string VspSdkConfigDir();
    void SetLockRetryInterval(int32_t Milliseconds) { retryTimer_.setInterval(Milliseconds); }

    std::function<void(TVspSdk&, int32_t OldState, int32_t NewState)> OnStateChanged;
    std::function<void(TVspSdk&, const TVspImage& Image, TDateTime Time)> OnImage;
    std::function<void(TVspSdk&, int32_t Value)> OnProgress;
    std::function<void(TVspSdk&, const std::vector<TVspImageListEntry>& List)> OnImageList;

    // Posts Event to the notifier (logged); nothing without one. Any thread.
    void PostEvent(int32_t Event, int32_t WParam, std::shared_ptr<void> Data);

private:
    void StepUp();
    void StepDown();
    void SetState(int32_t State);
    bool PrepareLockFolder();
    bool TakeLock();
    bool OpenScanner();
    void RetryLock();
    void HandleEvent(int32_t Event, int32_t WParam, const std::shared_ptr<void>& Data);

    TVspSdkDriverFunctions* table_;
    bool owns_;
    std::unique_ptr<QObject> notifier_;
    int32_t state_ = csssUnloaded;
    int32_t target_ = csssUnloaded;
    int32_t stop_ = csssUnloaded;
    // Taken down to cssSdkOpened with the scanner left open.
    bool keptOpened_ = false;
    TDateTime requestedTime_ = 0;
    std::string lockFileName_;
    TFileLockHandle lock_;
    std::string lockOwner_;
    QTimer retryTimer_;
};

// The library's one scanner object; none until made.
TVspSdk* LibraryVspSdk();
// Replaces it (none frees it).
void SetLibraryVspSdk(std::unique_ptr<TVspSdk> Sdk);

}  // namespace orbenta::VatechVsp
