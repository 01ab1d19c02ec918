// The frame every still-image acquisition dialog of the packages embeds: the host's current
// sequence step (counter, modality and positions, notes) with buttons to the previous and next
// step. It holds no sequence of its own; it reads and commands the bound manager. Main thread
// only.
#pragma once

#include <QFrame>

#include <memory>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "model/records/AcquisitionValues.h"

class QLabel;
class QPushButton;

namespace orbenta::ObDrvAcqBase {

class TImageSequenceControl : public QFrame {
public:
    explicit TImageSequenceControl(QWidget* Owner);
    ~TImageSequenceControl() override;

    // Keeps Mgr and shows its current step.
    void SetAcquisitionMgr(IAcquisitionMgr* Mgr);
    // Shows the bound manager's current step; nothing while none is bound.
    void Refresh();
    // The current step's positions; an empty list without a manager.
    IntfPtr<IPersistentValues> GetElements();

    QPushButton* ImgSeqPrevBtn;
    QLabel* ImgSeqCntLabel;
    QPushButton* ImgSeqNextBtn;
    QLabel* ElementDescription;
    QLabel* ImgSeqNotesLabel;

private:
    void PrevClick();
    void NextClick();

    IntfPtr<IAcquisitionMgr> mgr_;
    std::unique_ptr<TImageSequenceStep> step_;
};

}  // namespace orbenta::ObDrvAcqBase
