// The Digora acquisition dialog: opens the scanner of one device type through the library's DSD
// drivers as soon as it is shown, mirrors the driver's state in its status line, turns each image
// the scanner delivers into image data for the host's acquisition manager and closes once the
// host's sequence is done (or, for the network scanners with "CloseIfNotUsed", after the idle
// time while the scanner stays connected). Closing brings the scanner back to unloaded.
#pragma once

#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "plugins/driver_packages/ObDrvAcqDigora/DigoraSettings.h"

class QLabel;
class QSlider;
class QToolButton;

namespace orbenta::ObDrvAcqBase {
class TImageAcquireDriver;
class TImageSequenceControl;
}  // namespace orbenta::ObDrvAcqBase

namespace orbenta::MxSensDigora {
class TDsdDriver;
struct TDsdImageParms;
}  // namespace orbenta::MxSensDigora

namespace orbenta::ObDrvAcqDigora {

// The status line for a DSD driver state; Text is shown while locking (state 2).
void SetDigoraStatusPanel(uint8_t State, QLabel& Panel, const std::string& Text);

// The patient's name as the scanner shows it: first and last name, else whichever is set.
std::string DigoraPatientName(const std::string& FirstName, const std::string& LastName);

class TDigoraAcqDlg : public QDialog {
public:
    explicit TDigoraAcqDlg(QWidget* Parent);
    ~TDigoraAcqDlg() override;

    // Runs the dialog modally for the scanner of DeviceType; true when it closed with OK.
    bool Execute(uint8_t DeviceType, ObDrvAcqBase::TImageAcquireDriver& Driver, IAcquisitionMgr& Mgr);

    QToolButton* bnEnableBrightnessOffset;
    QToolButton* bnScanPlate;
    QToolButton* bnClose;
    QToolButton* SetupBtn;
    QWidget* DigoraBcPanel;
    QSlider* DigoraBrOffsetTb;
    QLabel* BrOffsetLabel;
    ObDrvAcqBase::TImageSequenceControl* ImageSequenceControl;
    QLabel* pnStatusText;
    QTimer CloseIfNotUsedTimer;

private:
    void StateChanged(uint8_t NewState);
    void ImageReceived(const MxSensDigora::TDsdImageParms& Parms);
    void UpdateBrightnessControls();
    void Finish();

    uint8_t deviceType_ = 0;
    ObDrvAcqBase::TImageAcquireDriver* driver_ = nullptr;
    IAcquisitionMgr* mgr_ = nullptr;
    std::unique_ptr<TDigoraSettings> settings_;
    MxSensDigora::TDsdDriver* dsd_ = nullptr;
    bool closeWhenUnused_ = false;
};

}  // namespace orbenta::ObDrvAcqDigora
