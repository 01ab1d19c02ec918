// The layout both E2V acquisition dialogs share: the buttons that activate and deactivate the
// sensor, the choice of the small or the large sensor, the host's sequence, the status line and
// Close (which cancels).
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace orbenta::ObDrvAcqBase {
class TImageSequenceControl;
}

namespace orbenta::ObDrvAcqE2V {

class TE2VSensorDialog : public QDialog {
public:
    TE2VSensorDialog(QWidget* Parent, const char* Name, const char* Caption);

    QToolButton* ActivateSensorBtn;
    QToolButton* DeactivateSensorBtn;
    QRadioButton* SmallSensorBtn;
    QRadioButton* LargeSensorBtn;
    ObDrvAcqBase::TImageSequenceControl* Sequence;
    QLabel* pnStatusText;
    QPushButton* bnClose;
};

}  // namespace orbenta::ObDrvAcqE2V
