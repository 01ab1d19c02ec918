// The acquisition dialog of the RVG sensor: it arms the sensor through the process's GIP driver
// or, by the device's "SdkUsed", through the Trophy acquisition SDK, shows the sensor's state in
// its status line and hands every image to the host, arming again until the host's sequence is
// done or the user closes it (on the Trophy SDK also once an acquisition brought no image). The
// GIP SDK stays loaded afterwards, only the sensor is closed; the Trophy SDK falls back to the
// device's stop state.
#pragma once

#include <QDialog>

#include <string>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "platform/win/GlobalMemory.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakRvgDriver.h"

class QLabel;
class QPushButton;
class QShowEvent;

namespace orbenta::ObDrvAcqBase {
class TImageSequenceControl;
}

namespace orbenta::ObDrvAcqKodak {

class TKodakRvg;
class TTrophyAcqDriver;
struct TImageInfo;

// The status line's look for the sensor's state change: busy while it opens and climbs towards
// the exposure, expose, retrieving, else at rest.
void ShowRvgStatus(QLabel& Panel, TKodakRvgState OldState, TKodakRvgState NewState);

class TKodakRvgAcqDlg : public QDialog {
public:
    explicit TKodakRvgAcqDlg(QWidget* Parent);
    ~TKodakRvgAcqDlg() override;

    // True when the dialog closed with OK.
    bool Execute(TKodakRvg& Device, IAcquisitionMgr& Mgr);

    QPushButton* bnClose;
    QLabel* Image1;
    QLabel* pnStatusText;
    ObDrvAcqBase::TImageSequenceControl* ImageSequenceControl;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void BindGip(TKodakDriver& Driver);
    void UnbindGip(TKodakDriver& Driver);
    void BindTrophy(TTrophyAcqDriver& Driver);
    void UnbindTrophy(TTrophyAcqDriver& Driver);
    void AcquireThroughTrophy();
    // The start step: arms the sensor; a sensor that could not even be opened ends the dialog.
    void bnStartXrayClick();
    void GipImageReceived(void* SgipImage, HGLOBAL Dib);
    void DriverStateChanged(TKodakRvgState OldState, TKodakRvgState NewState);
    void SensorButtonPressed();
    void SdkImageReceived(const std::string& FileName, const std::string& AssociatedData, const TImageInfo& Info);
    void SdkStateChanged(uint8_t NewState);
    void ShowStatusCaption();

    TKodakRvg* device_ = nullptr;
    IAcquisitionMgr* manager_ = nullptr;
    std::string statusCaption_;
    std::string sensorSizeText_;
    bool trophy_ = false;
    bool imageAcquired_ = false;
};

}  // namespace orbenta::ObDrvAcqKodak
