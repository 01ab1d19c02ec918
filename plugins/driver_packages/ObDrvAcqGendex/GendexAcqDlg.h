// The acquisition dialog of the Gendex devices: it selects the device on the library's GxPicture
// driver, climbs to the started acquisition once shown and shows the driver's state in its status
// line; every image file the control reports is loaded and handed to the host. Scanners close the
// dialog at the end of their image set, sensors when the host's sequence is done. The control is
// freed after every acquisition.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "plugins/driver_packages/ObDrvAcqGendex/GxPictureTables.h"

class QLabel;
class QPushButton;
class QShowEvent;

namespace orbenta::ObDrvAcqBase {
class TImageAcquireDriver;
class TImageSequenceControl;
}  // namespace orbenta::ObDrvAcqBase

namespace orbenta::ObDrvAcqGendex {

class TGendexAcqDlg : public QDialog {
public:
    explicit TGendexAcqDlg(QWidget* Parent);
    ~TGendexAcqDlg() override;

    // True when the dialog closed with OK.
    bool Execute(uintptr_t ParentOverride, int32_t DeviceCode, IAcquisitionMgr& AcqMgr,
                 ObDrvAcqBase::TImageAcquireDriver& Driver);

    QWidget* Panel1;
    ObDrvAcqBase::TImageSequenceControl* ImageSequenceControl;
    QPushButton* AbortBtn;
    QLabel* pnStatusText;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void StateChanged(TGxPictureState NewState, TGxPictureState OldState);
    void ImageReadyFile(const std::string& FileName, double Resolution);
    void Finish();

    int32_t deviceCode_ = 0;
    IAcquisitionMgr* manager_ = nullptr;
    ObDrvAcqBase::TImageAcquireDriver* driver_ = nullptr;
    bool climbed_ = false;
};

}  // namespace orbenta::ObDrvAcqGendex
