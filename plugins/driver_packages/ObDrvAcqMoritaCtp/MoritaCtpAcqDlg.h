// The acquisition dialog of the Morita units: it links the library's daemon link once, waits for
// the one image the daemon reports, hands it to the host with the pixel size of its information
// text and closes with OK; Abort closes it with Cancel. The link is dropped when it closes.
#pragma once

#include <QDialog>

#include <string>

#include "acquisition/interfaces/DriverPackageIntf.h"

class QLabel;
class QPushButton;

namespace orbenta::ObDrvAcqBase {
class TImageAcquireDriver;
class TImageSequenceControl;
}  // namespace orbenta::ObDrvAcqBase

namespace orbenta::ObDrvAcqMoritaCtp {

class TMoritaCtpDriver;

class TMoritaCtpAcqDlg : public QDialog {
public:
    explicit TMoritaCtpAcqDlg(QWidget* Parent);
    ~TMoritaCtpAcqDlg() override;

    // True when an image arrived and the dialog closed with OK. An error while linking ends it
    // before the dialog is shown (thrown on).
    bool Execute(IAcquisitionMgr& AcqMgr, ObDrvAcqBase::TImageAcquireDriver& Driver);

    QWidget* Panel1;
    ObDrvAcqBase::TImageSequenceControl* ImageSequenceControl;
    QPushButton* AbortBtn;
    QLabel* pnStatusText;

private:
    void ImageReceived(TMoritaCtpDriver& Link, const std::string& ImageName, const std::string& ImageInfo);

    IAcquisitionMgr* manager_ = nullptr;
    ObDrvAcqBase::TImageAcquireDriver* driver_ = nullptr;
};

}  // namespace orbenta::ObDrvAcqMoritaCtp
