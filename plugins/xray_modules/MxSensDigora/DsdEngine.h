// Our DSD engine: drives the maker's DSD control (the facade of DsdOcx.h, which the vendor bridge
// supplies) for one device type. It climbs through the driver states up to the one its driver
// asks for (load the control, take the device lock, open the scanner), follows the status codes
// the control reports (polled every 500 ms as well), fetches each finished image with its
// parameters and hands it to its driver, and climbs back down on request, with the wait form
// (TDigoraWaitForCloseForm) while the scanner refuses to close. The idle time-out closes a
// connected scanner nobody uses.
//
// Main thread only. The control's events and the timers arrive through the event loop, also
// while a caller waits in one, so every step reads the state anew.
#pragma once

#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/system/LockFiles.h"
#include "plugins/xray_modules/MxSensDigora/DsdControl.h"
#include "plugins/xray_modules/MxSensDigora/DsdModels.h"
#include "plugins/xray_modules/MxSensDigora/DsdOcx.h"

namespace orbenta::MxSensDigora {

class TDigoraWaitForCloseForm;

// Milliseconds of a steady clock; the tests give their own.
using TDsdClock = std::function<int64_t()>;

class TDsdEngine : public IDsdControl, private IDsdOcxEvents {
public:
    TDsdEngine(uint8_t DeviceType, IDsdControlEvents& Events, TDsdClock Clock = {});
    ~TDsdEngine() override;
    TDsdEngine(const TDsdEngine&) = delete;
    TDsdEngine& operator=(const TDsdEngine&) = delete;

    // ---- IDsdControl ----
    void Open(uint8_t Target, const TDsdOpenSettings& Settings) override;
    void Close(uint8_t Target, bool Force) override;
    int32_t ActivateScan(int32_t Mode) override;
    void SetPatientName(const std::string& Name) override;
    int32_t ActivateSetup(int32_t Mode) override;
    int32_t ActivateSM(int32_t Mode) override;
    std::string LockHolder() const override { return lockHolder_; }

    uint8_t State() const { return state_; }
    int32_t Status() const { return status_; }
    // The timer's handler: the lock retried while locking, else the status polled and the idle
    // time-out counted.
    void CheckTimeout();
    // The control's events.
    void DsdStatusEvent(int32_t ScannerStatus) override;
    void DsdEndOfImage(int32_t ScanStatus) override;

private:
    friend class TDigoraWaitForCloseForm;

    void StepUp();
    bool Load();
    bool CheckDsdVersion();
    void Unload();
    // The model's settings put in order before it opens; false stops the opening.
    bool BeforeOpen();
    bool OpenScanner();
    void ApplyImageFormat(int32_t Bits, int32_t Format);
    void ApplyPatientName();
    void CloseScanner();
    void AfterClose();
    void ShowWaitForm();
    void FreeWaitForm();
    void Reopen();
    void UpdateStatus(int32_t Code);
    void PollState();
    void SetState(uint8_t New);
    bool InitLockFolder();
    bool AcquireLock();
    void ReleaseLock();
    bool Locking() const { return settings_.UseLocking && model_ != nullptr && model_->LockSupported; }
    std::string TypeName() const { return DsdDeviceTypeName(deviceType_); }

    const uint8_t deviceType_;
    const TDsdModel* model_;
    IDsdControlEvents& events_;
    TDsdClock clock_;
    TDsdOpenSettings settings_;
    std::unique_ptr<IDsdOcx> ocx_;
    QTimer timer_;
    QPointer<TDigoraWaitForCloseForm> waitForm_;
    std::string imageFolder_;
    uint16_t dsdVersion_ = 0;
    uint16_t scannerVersion_ = 0;
    uint8_t state_ = dsdUnloaded;
    uint8_t targetUp_ = dsdUnloaded;
    uint8_t targetDown_ = dsdUnloaded;
    bool forceClose_ = false;
    bool stitchMode_ = false;
    bool closeCalled_ = false;
    int32_t status_ = -1, lastRawStatus_ = -1, previousStatus_ = -1;
    int32_t connectCount_ = 0;
    int64_t connectTick_ = 0;
    int32_t lastReportedSeconds_ = 0;
    std::string lockFilePath_;
    TFileLockHandle lockFile_;
    std::string lockHolder_;
};

}  // namespace orbenta::MxSensDigora
