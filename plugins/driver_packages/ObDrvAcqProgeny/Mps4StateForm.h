// "Progeny State Viewer": the MPS4 driver's state and sensor status, refreshed every second while
// shown. Closing only hides it; its owner frees it.
#pragma once

#include <QDialog>

class QLabel;
class QTimer;

namespace orbenta::MxSensCygnus4 {
class TMps4Driver;
}

namespace orbenta::ObDrvAcqProgeny {

class TMps4StateForm : public QDialog {
public:
    TMps4StateForm(QWidget* Owner, MxSensCygnus4::TMps4Driver* Driver);

    void Refresh();

    QLabel* StateLabel;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    MxSensCygnus4::TMps4Driver* driver_;
    QTimer* timer_;
};

}  // namespace orbenta::ObDrvAcqProgeny
