// The page on which a user edits where the Firebird database is: server (with its port),
// user, password and database file. The client library is not edited here.
#pragma once

#include <string>

#include "foundation/ui/ObjectSettingsFrame.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace orbenta {

class TFirebirdDbCfgFrame : public TObjectSettingsFrame {
public:
    explicit TFirebirdDbCfgFrame(QWidget* Owner);

    QLabel* ServerLabel;
    QLineEdit* ServerEdit;
    QLabel* UsernameLabel;
    QLineEdit* UserNameEdit;
    QLabel* PasswordLabel;
    QLineEdit* PasswordEdit;
    QLabel* DbPathLabel;
    QLineEdit* DbPathEdit;
    QToolButton* SelectDbPathBtn;

    // The file the user chose in the database dialog: a file on a network path raises "Path to
    // the database must be a local path on the database computer" and leaves the edit as it was;
    // any other replaces the edit's text. An empty choice (cancelled) changes nothing.
    void DbPathChosen(const std::string& FileName);

protected:
    void SettingsToControls() override;
    void ControlsToSettings() override;

private:
    // Opens the file dialog on the edit's file name.
    void SelectDbPathBtnClick();
};

// The page of the "Ob3Firebird" backend: empty user and password mean the defaults.
class TOb3FirebirdDbCfgFrame : public TFirebirdDbCfgFrame {
public:
    explicit TOb3FirebirdDbCfgFrame(QWidget* Owner);
};

}  // namespace orbenta
