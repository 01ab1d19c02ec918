// The acquisition dialog of the PSPIX2 scanner: it starts MAP2W through the library's launcher (or
// uses the one that runs), shows the launcher's state in its status line and hands every plate
// image MAP2W leaves in the image folder to the host, until the host's sequence is done. MAP2W
// keeps running when the dialog closes. With "CloseIfNotUsed" the dialog closes itself when no
// image came for "CloseIfNotUsedTimeOut" while MAP2W waits for plates; each image starts that
// time again.
#pragma once

#include <QDialog>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "plugins/driver_packages/ObDrvAcqActeon/Map2wLaunch.h"

class QLabel;
class QPushButton;
class QShowEvent;
class QTimer;

namespace orbenta::ObDrvAcqBase {
class TImageSequenceControl;
}

namespace orbenta::ObDrvAcqActeon {

class TActeonPsPix2AcquireDriver;
class TMap2wSdk;
struct TImageInfo;

class TActeonAcqDlg : public QDialog {
public:
    explicit TActeonAcqDlg(QWidget* Parent);
    ~TActeonAcqDlg() override;

    // Starts MAP2W with the patient and dentist of Mgr and shows the dialog modally once it runs;
    // true when the dialog ended with OK. Without a running MAP2W (the launcher has told why) the
    // dialog is not shown and the result is false.
    bool Run(TActeonPsPix2AcquireDriver& Driver, IAcquisitionMgr& Mgr);

    ObDrvAcqBase::TImageSequenceControl* Sequence;
    QLabel* pnStatusText;
    QPushButton* bnClose;
    QTimer* CloseIfNotUsedTimer;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void SetLaunchInputs(TMap2wSdk& Sdk, IPersistentValues* Settings);
    void StateChanged(TMap2wState OldState, TMap2wState NewState);
    void ShowState(TMap2wState OldState, TMap2wState NewState);
    void ImageReceived(TMap2wSdk& Sdk, const TImageInfo& Info);

    TActeonPsPix2AcquireDriver* driver_ = nullptr;
    IAcquisitionMgr* manager_ = nullptr;
    bool closeIfNotUsed_ = false;
};

}  // namespace orbenta::ObDrvAcqActeon
