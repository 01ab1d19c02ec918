// The session data dialog: shows the facts that select this workstation's settings scope
// (computer, user, terminal client, location) and lets the user override them for the running
// session. An override selects whose settings apply, so it passes the role gate and is written to
// the user log. Main thread only.
#pragma once

#include <QDialog>

#include "model/ui/DialogSupport.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace orbenta {

class TDbConnection;
class TSessionData;

class TScopeParametersForm : public QDialog {
public:
    // Storage is the storage controller, Session the program's session facts; both outlive the
    // form. Raises "Cannot load/store settings: database is not opened" when the storage is not
    // open and "Database does not support DbSettingsConnection" without its settings interface.
    TScopeParametersForm(QWidget* Parent, TDbConnection& Storage, TSessionData& Session, TFunctionGate Gate);

    // True when closed with OK and the session facts then hold the edited values; a changed value
    // the role gate refuses changes nothing and answers false.
    bool Execute();

    QLabel* ComputerNameLabel;
    QLabel* UserNameLabel;
    QLabel* ClientNameLabel;
    QLabel* LocationIDLabel;
    QLineEdit* OldComputerNameEdit;
    QLineEdit* OldUserNameEdit;
    QLineEdit* OldClientNameEdit;
    QLineEdit* OldLocationIDEdit;
    // Not used: kept hidden beside the edits in use.
    QLineEdit* NewComputerNameEdit;
    QLineEdit* NewUserNameEdit;
    QLineEdit* NewClientNameEdit;
    QLineEdit* NewLocationIDEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    void FormCreate();

    TSessionData& session_;
    TFunctionGate gate_;
};

}  // namespace orbenta
