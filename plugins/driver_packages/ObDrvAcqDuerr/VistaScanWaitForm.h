// The box shown while VistaScan Easy runs a job: it closes itself as soon as the job driver is
// below its checking state; Cancel makes the job driver close the scan window and go back to its
// loaded state, which then closes the box.
#pragma once

#include <QDialog>

class QTimer;

namespace orbenta::ObDrvAcqDuerr {

class TVistaScanEasyDriver;

class TVistaScanWaitForm : public QDialog {
public:
    TVistaScanWaitForm(QWidget* Parent, TVistaScanEasyDriver& Driver);

    void CancelJob();
    // Escape and the window's close go the way of Cancel.
    void reject() override { CancelJob(); }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void CheckState();

    TVistaScanEasyDriver& driver_;
    QTimer* timer_;
};

}  // namespace orbenta::ObDrvAcqDuerr
