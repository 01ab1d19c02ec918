// The settings dialog of the Sirona drivers: the link (JW SDX, SIDIIN or SLIDA) and a setup
// button per link. The link forms edit working copies; only OK of this dialog writes them into
// the driver's settings.
#pragma once

#include <QDialog>

#include "foundation/values/HvxPersistentValuesIntf.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace orbenta::ObDrvAcqSirona {

class TImageAcquireDriverSirona;

class TSironaCfgDlg : public QDialog {
public:
    explicit TSironaCfgDlg(QWidget* Parent);

    // Runs the dialog on Driver's settings; true when OK stored them.
    bool Execute(TImageAcquireDriverSirona& Driver);

    QGroupBox* AcqGroup;
    QRadioButton* UseJwSdxCk;
    QRadioButton* UseSidiinCk;
    QRadioButton* UseSlidaCk;
    QPushButton* SetupJxSdkBtn;
    QPushButton* SetupSidiinSdkBtn;
    QPushButton* SetupSlidaSdkBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    void SetupJxSdk();
    void SetupSidiin();
    void SetupSlida();
    int32_t CheckedSdk() const;

    IntfPtr<IPersistentValues> working_;
};

}  // namespace orbenta::ObDrvAcqSirona
