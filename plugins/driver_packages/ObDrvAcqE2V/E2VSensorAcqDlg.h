// The acquisition dialog of the CCD driver: it activates the shared CCD sensor driver for the
// chosen sensor size as soon as it runs, shows the driver's state, hands each image to the host's
// manager and arms again (posted, never inside the image event) until the host's sequence is
// done, then closes. On close the sensor stays connected, disarmed.
#pragma once

#include <memory>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2VSensorDialog.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2VSettings.h"

namespace orbenta::ObDrvAcqBase {
class TImageAcquireDriver;
}

namespace orbenta::ObDrvAcqE2V {

class TE2VSensorAcqDlg : public TE2VSensorDialog {
public:
    explicit TE2VSensorAcqDlg(QWidget* Parent);
    ~TE2VSensorAcqDlg() override;

    // Runs the dialog modally for Driver's configuration; true when it closed with OK.
    bool Run(ObDrvAcqBase::TImageAcquireDriver& Driver, IAcquisitionMgr& Manager);

private:
    void ActivateSensor();
    void DeactivateSensor();
    void DriverStateChanged(int32_t NewState);
    void ImageReceived(const uint16_t* Image, double PixelSize, int32_t Width, int32_t Height);
    void Finish();

    ObDrvAcqBase::TImageAcquireDriver* driver_ = nullptr;
    IAcquisitionMgr* manager_ = nullptr;
    std::unique_ptr<TE2VSettings> settings_;
    bool activating_ = false;
};

}  // namespace orbenta::ObDrvAcqE2V
