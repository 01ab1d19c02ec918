// The acquisition dialog of the Cygnus Ray sensor: it arms the sensor as soon as it shows, tells
// the driver's state in its status line, hands each image to the host (16 bits, upright, with the
// sensor's pixel size) and arms again until the host's sequence is done; on leaving it powers the
// sensor down and frees the library.
#pragma once

#include <QDialog>

#include <cstdint>

#include "acquisition/interfaces/DriverPackageIntf.h"

class QLabel;
class QPushButton;
class QShowEvent;

namespace orbenta::ObDrvAcqBase {
class TImageSequenceControl;
}

namespace orbenta::ObDrvAcqProgeny {

class TCygnusRayAcquireDriver;
class TCygnusRayDriver;

class TCygnusRayAcqDlg : public QDialog {
public:
    explicit TCygnusRayAcqDlg(QWidget* Parent);
    ~TCygnusRayAcqDlg() override;

    // Runs the dialog modally; true when it closed with OK.
    bool Run(TCygnusRayAcquireDriver& Driver, TCygnusRayDriver& Sensor, IAcquisitionMgr& Mgr);

    ObDrvAcqBase::TImageSequenceControl* Sequence;
    QLabel* pnStatusText;
    QPushButton* bnClose;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void StateChanged(uint8_t OldState, uint8_t NewState);
    void ImageReceived(const uint16_t* Pixels, double PixelSize, int32_t BitsPerPixel, int32_t RowBytes, int32_t Height,
                       int32_t Width);

    TCygnusRayAcquireDriver* driver_ = nullptr;
    TCygnusRayDriver* sensor_ = nullptr;
    IAcquisitionMgr* manager_ = nullptr;
};

}  // namespace orbenta::ObDrvAcqProgeny
