// The wait while the Trophy acquisition library works on its own (an asynchronous acquisition):
// the library's state on the status line, Close to end the wait, and a button that processes the
// last acquisition's output again when its images did not come. Main thread only.
#pragma once

#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace orbenta::ObDrvAcqKodak {

class TKodakWaitForAcqForm : public QDialog {
public:
    explicit TKodakWaitForAcqForm(QWidget* Parent = nullptr);

    // Shows the wait modally while the package's Trophy driver exists (false at once without
    // one); the driver's state changes reach the status line meanwhile, its earlier handler
    // still called and put back afterwards. True when closed with OK.
    bool Execute();
    // Shows the wait as made ("Waiting for acquisition", Cancel) modally while Step, run every
    // 500 ms, answers true. True when Step ended it, false when cancelled.
    bool WaitWhile(const std::function<bool()>& Step);
    // The status line for a state of the library (its highest bit ignored); states it does not
    // know leave the line as it is.
    void ShowState(uint8_t State);

    QLabel* StatusLabel;
    QToolButton* ReloadImageBtn;
    QPushButton* CloseBtn;
    QLabel* StatusPanel;
    QTimer Timer;

private:
    void TimerTick();
};

}  // namespace orbenta::ObDrvAcqKodak
