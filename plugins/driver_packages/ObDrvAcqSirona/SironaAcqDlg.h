// The acquisition dialog of the Sirona drivers. It does not talk to the unit: once shown it
// starts the link its settings name ("SdkUsed": JW SDX, SIDIIN or SLIDA) and hands every image the
// link delivers to the host, re-arming itself by a queued call for each further image until the
// host's sequence is done. Through SLIDA it asks Sidexis for the exposure and takes the images
// Sidexis sends back for the open patient while the link polls. A failed acquisition ends it with
// Cancel; Abort ends it at any time.
#pragma once

#include <QDialog>

#include <memory>

#include "acquisition/interfaces/DriverPackageIntf.h"

class QLabel;
class QPushButton;
class QShowEvent;

namespace orbenta {
class TSlidaOrder;
}

namespace orbenta::ObDrvAcqBase {
class TImageSequenceControl;
}

namespace orbenta::ObDrvAcqSirona {

class TImageAcquireDriverSirona;
class TSidexisLink;
class TSironaSettings;

// The JW SDX image type of a modality (letter case ignored): "Pan" 2, "Ceph" 3, else 1.
int32_t JwSdxImageTypeOf(const std::string& Modality);
// The SIDIIN image type of a modality: "Pan" "XP", "Ceph" "XC", else "XI".
std::string SidiinImageTypeOf(const std::string& Modality);
// The SLIDA image type of a modality: as SIDIIN's, and "Tomo" "XV".
std::string SlidaImageTypeOf(const std::string& Modality);
// The modality of an image Sidexis sent: from a four-letter image type "..X?" ("C" Ceph, "I"
// Intra, "P" Pan), else Current.
std::string ModalityOfSlidaImageType(const std::string& ImageType, const std::string& Current);
// The SLIDA gender letter of a patient's gender text: "M", "F" (for "F" or "V"), else "O".
std::string SlidaGenderOf(const std::string& Gender);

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
    void AcquireSlida();
    void SendSlidaOrders(TSidexisLink& Link);
    void SlidaOrder(TSidexisLink& Link, TSlidaOrder& Order);
    void ShowSlidaReady(TSidexisLink& Link);
    void HandOver(IPersistentValues* Image);
    // A delivered file without pixels: the next exposure, unless the sequence is done.
    void NoImage();

    TImageAcquireDriverSirona* driver_ = nullptr;
    IAcquisitionMgr* manager_ = nullptr;
    std::unique_ptr<TSironaSettings> settings_;
    IntfPtr<IPersistentValues> values_;
    // The images of the SLIDA batch being read.
    int slidaImages_ = 0;
};

}  // namespace orbenta::ObDrvAcqSirona
