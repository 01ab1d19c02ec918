// The RVG intra-oral sensor over the GIP SDK: opens the sensor driver, sets binning, CCX and
// image-processing modes, launches the grab, hands each grabbed image to its image event as a
// bitmap and closes again; a state machine advanced by the SDK's messages.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <string>

#include "plugins/driver_packages/ObDrvAcqKodak/KodakDriver.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipImage.h"

class QLabel;
class QTimer;

namespace orbenta::ObDrvAcqKodak {

enum TKodakRvgState : int32_t {
    rvgClosed = 0,
    rvgClosing = 1,
    rvgOpening = 2,
    rvgOpened = 3,
    rvgDriverParametersSet = 4,
    rvgWaitingForExposure = 5,
    rvgWaitingForImages = 6,
    rvgImageGrabbed = 7,
};
std::string KodakRvgStateName(int32_t State);
// The text of an error code of MSG_GIP_RVG_ERROR_RVG.
std::string RvgErrorText(int32_t Code);

class TKodakRvgDriver : public TKodakSubDriver {
public:
    explicit TKodakRvgDriver(TKodakDriver& Owner) : TKodakSubDriver(Owner) {}

    void StartUntil(TKodakRvgState Target);
    void StopUntil(TKodakRvgState Target);
    TKodakRvgState State() const { return state_; }
    // Whether the SDK has the grab that runs its own dialog (GIP_RVGLaunchImageGrabEx).
    bool UsesNewAcquisition() const;
    // The serial number of sensor Index (0 to 2); empty when the sensor cannot be opened.
    std::string GetSensorSerialNumber(int32_t Index);
    uint8_t CurrentSensorSize() const { return sensorSize_; }

    bool HandleMessage(uint32_t Message, intptr_t First, intptr_t Second) override;
    void StopUntilClosed() override { StopUntil(rvgClosed); }
    bool IsClosed() const override { return state_ == rvgClosed; }

    std::function<void(TKodakRvgState Old, TKodakRvgState New)> OnStateChange;
    TKodakImageEvent OnImage;
    std::function<void()> OnSensorButton;

    // From the device settings; the patient's names stay empty for the RVG.
    std::string PatientFirstName;
    std::string PatientLastName;
    bool Binning = true;
    bool CcxInstalled = false;
    bool FilterEnabled = true;
    uint8_t FilterMode = 1;
    bool Sharpness = false;
    bool Rvg7OldContrast = false;
    bool Rvg6HigherSharpness = false;
    bool ConvertImages = true;

private:
    void SetState(TKodakRvgState State);
    void HandleStartEvent();
    void HandleStopEvent();
    bool OpenDriver();
    void CloseDriver();
    bool SetDriverParameters();
    bool StartImageGrab();
    void CancelAcquisition();
    void ImageGrabbed(void* Image);
    // A timer-controlled sensor without CCX exposes on its own: nothing is launched.
    bool ExposesByItself() const { return timerControlled_ && !CcxInstalled; }

    TKodakRvgState state_ = rvgClosed;
    TKodakRvgState startTarget_ = rvgClosed;
    TKodakRvgState stopTarget_ = rvgClosed;
    uint8_t sensorSize_ = 0;
    bool timerControlled_ = false;
    bool inHandler_ = false;
};

// "RVG Info": the serial numbers of the connected sensors.
class TRvgSensorInfoDlg : public QDialog {
public:
    explicit TRvgSensorInfoDlg(TKodakRvgDriver& Driver, QWidget* Parent = nullptr);
    // Opens the sensor for the dialog (and closes it again when it was closed); nothing without
    // the process's GIP driver.
    static void Execute(QWidget* Parent = nullptr);

    const std::array<QLabel*, 3>& Values() const { return values_; }
    QTimer* Timer() const { return timer_; }

private:
    void TimerTick();

    TKodakRvgDriver& driver_;
    std::array<QLabel*, 3> values_{};
    QTimer* timer_ = nullptr;
};

}  // namespace orbenta::ObDrvAcqKodak
