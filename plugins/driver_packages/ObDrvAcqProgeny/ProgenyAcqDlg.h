// The acquisition dialog of the MPSe/VisionDX driver: it arms the sensor box's MPS4 driver as soon
// as it shows, tells the driver's state in its status line, hands each image to the host (16 bits
// from 12, upright, with the box's pixel size) and arms again until the host's sequence is done.
// A close asked while the box works stops it first: the dialog closes once the driver is back in
// Session started, or after a bounded wait.
#pragma once

#include <QDialog>

#include <cstdint>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "plugins/xray_modules/MxSensCygnus4/Mps4Driver.h"

class QCloseEvent;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace orbenta::ObDrvAcqBase {
class TImageSequenceControl;
}

namespace orbenta::ObDrvAcqProgeny {

class TMps4StateForm;
class TProgenyDriver;

// The dialog waits this long for the driver to stop before it closes anyway.
inline constexpr int32_t ProgenyCloseWaitMs = 15000;

class TProgenyAcqDlg : public QDialog {
public:
    TProgenyAcqDlg(QWidget* Parent, TObHandle AppHandle);
    ~TProgenyAcqDlg() override;

    // Runs the dialog modally; true when it closed with OK.
    bool Run(TProgenyDriver& Driver, MxSensCygnus4::TMps4Driver& Mps4, IAcquisitionMgr& Mgr);

    // A close request: see the header comment.
    void reject() override;

    QToolButton* SettingsBtn;
    QToolButton* StateViewerBtn;
    QToolButton* StartBtn;
    ObDrvAcqBase::TImageSequenceControl* Sequence;
    QLabel* pnStatusText;
    QPushButton* bnClose;
    TMps4StateForm* StateForm = nullptr;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void StartXray();
    void EditSettings();
    void ShowStateViewer();
    void StateChanged(uint16_t PreviousState);
    void ImageReceived(const uint16_t* Data, double PixelSizeX, double PixelSizeY, int32_t Height, int32_t Width,
                       int32_t CcdType);
    // Arms again now, or once the driver is back in Session started.
    void Rearm();

    TObHandle appHandle_;
    TProgenyDriver* driver_ = nullptr;
    MxSensCygnus4::TMps4Driver* mps4_ = nullptr;
    IAcquisitionMgr* manager_ = nullptr;
    bool closePending_ = false;
    bool rearmPending_ = false;
    QTimer* closeWait_;
};

}  // namespace orbenta::ObDrvAcqProgeny
