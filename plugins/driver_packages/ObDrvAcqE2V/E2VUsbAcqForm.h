// The acquisition dialog of the USB-SDK driver: it activates the shared IO USB sensor driver for
// the chosen sensor size as soon as it runs, shows the driver's state, hands each image to the
// host's manager and re-arms (posted, never inside the image event) until the host's sequence is
// done, then closes. On close the driver drops to the configured stop state.
#pragma once

#include <memory>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2VSensorDialog.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2VUsbSettings.h"

namespace orbenta::ObDrvAcqBase {
class TImageAcquireDriver;
}

namespace orbenta::ObDrvAcqE2V {

class TE2VUsbAcqForm : public TE2VSensorDialog {
public:
    explicit TE2VUsbAcqForm(QWidget* Parent);
    ~TE2VUsbAcqForm() override;

    // Runs the dialog modally for Driver's configuration; true when it closed with OK.
    bool Run(ObDrvAcqBase::TImageAcquireDriver& Driver, IAcquisitionMgr& Manager);

private:
    void ActivateSensor();
    void DeactivateSensor();
    void DriverStateChanged(int32_t OldState, int32_t NewState);
    void ImageReceived(const uint16_t* Buffer, int32_t Width, int32_t Height, double PixelSize);
    void PostActivation();

    ObDrvAcqBase::TImageAcquireDriver* driver_ = nullptr;
    IAcquisitionMgr* manager_ = nullptr;
    std::unique_ptr<TE2VUsbSettings> settings_;
    bool activating_ = false;
    bool lastSmall_ = false;  // the dialog starts as if the large sensor had been used
};

}  // namespace orbenta::ObDrvAcqE2V
