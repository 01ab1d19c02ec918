// The acquisition dialog of the Sirona drivers. It does not talk to the unit: once shown it
// starts the link its settings name ("SdkUsed": JW SDX or SIDIIN) and hands every image the link
// delivers to the host, re-arming itself by a queued call for each further image until the host's
// sequence is done. A failed acquisition ends it with Cancel; Abort ends it at any time.
#pragma once

#include <QDialog>

#include <memory>

#include "acquisition/interfaces/DriverPackageIntf.h"

class QLabel;
class QPushButton;
class QShowEvent;

namespace orbenta::ObDrvAcqBase {
class TImageSequenceControl;
}

namespace orbenta::ObDrvAcqSirona {

class TImageAcquireDriverSirona;
class TSironaSettings;

// The JW SDX image type of a modality (letter case ignored): "Pan" 2, "Ceph" 3, else 1.
int32_t JwSdxImageTypeOf(const std::string& Modality);
// The SIDIIN image type of a modality: "Pan" "XP", "Ceph" "XC", else "XI".
std::string SidiinImageTypeOf(const std::string& Modality);

class TSironaAcqDlg : public QDialog {
public:
    explicit TSironaAcqDlg(QWidget* Parent);
    ~TSironaAcqDlg() override;

    // Shows the dialog modally; true when it ended with OK.
    bool Run(TImageAcquireDriverSirona& Driver, IAcquisitionMgr& Mgr);

    ObDrvAcqBase::TImageSequenceControl* Sequence;
    QLabel* pnStatus;
    QPushButton* AbortBtn;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void Rearm();
    void StartLink();
    void AcquireJwSdx();
    void AcquireSidiin();
    void SidiinImage(const std::string& File);
    void SidiinState(int32_t State);
    void HandOver(IPersistentValues* Image);
    // A delivered file without pixels: the next exposure, unless the sequence is done.
    void NoImage();

    TImageAcquireDriverSirona* driver_ = nullptr;
    IAcquisitionMgr* manager_ = nullptr;
    std::unique_ptr<TSironaSettings> settings_;
    IntfPtr<IPersistentValues> values_;
};

}  // namespace orbenta::ObDrvAcqSirona
