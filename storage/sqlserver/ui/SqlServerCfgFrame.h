// The pages on which a user edits where the SQL Server database is and how to log in: server
// (host, or host\instance), database, authentication, user name and password (used with SQL
// Server logins only), provider, encryption and the server certificate. Trusting the server's
// certificate unchecked is the user's explicit choice, with a warning beside it.
// TSqlServerDacCfgFrame adds the button that tries the connection. GUI thread only.
#pragma once

#include "foundation/ui/ObjectSettingsFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orbenta {

class TSqlServerCfgFrame : public TObjectSettingsFrame {
public:
    explicit TSqlServerCfgFrame(QWidget* Owner);

    QLabel* ServerLabel;
    QLineEdit* ServerEdit;
    QLabel* DatabaseLabel;
    QLineEdit* DatabaseEdit;
    QLabel* AuthenticationLabel;
    QComboBox* AuthenticationComboBox;
    QLabel* UserNameLabel;
    QLineEdit* UserNameEdit;
    QLabel* PasswordLabel;
    QLineEdit* PasswordEdit;
    QLabel* ProviderLabel;
    QComboBox* ProviderComboBox;
    QLabel* EncryptLabel;
    QComboBox* EncryptComboBox;
    QCheckBox* TrustServerCertificateCk;
    QLabel* TrustServerCertificateWarning;
    QCheckBox* PersistSecurityInfoCk;

    // User name and password are editable with SQL Server and Azure password logins only.
    void UpdateCredentialControls();

protected:
    // A provider outside the table raises "TSqlServerCfgFrame.SettingsToView: Provider %d not
    // handled"; an authentication outside it leaves the combo box as it is.
    void SettingsToControls() override;
    // Items outside the tables leave the values as they are.
    void ControlsToSettings() override;
};

class TSqlServerDacCfgFrame : public TSqlServerCfgFrame {
public:
    explicit TSqlServerDacCfgFrame(QWidget* Owner);

    QPushButton* TestConnectionBtn;

    // Opens a connection of this page's values as the program would (rights and schema version
    // checked), and shows how many patients and images the database holds and the folder of its
    // data file; a failure is shown as an error with its message. The connection works on a
    // worker while a progress window ("ConnectionTestProgress") waits with Cancel, which ends
    // the wait at once and shows nothing.
    void TestConnectionBtnClick();
};

}  // namespace orbenta
