// The settings of the direct mail method ("POP/SMTP configuration"): the connection (LAN or a
// dial-up entry), the account and the POP3 and SMTP servers, and two test pages that read the
// mailbox and send a test mail with the values typed in, before they are stored. The dialog edits
// the options only on OK; the caller saves them. GUI thread only.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace orbenta {

class TEMailOptions;
class TPop3Client;

class TPopSmtpCfgForm : public QDialog {
public:
    explicit TPopSmtpCfgForm(QWidget* Owner);
    ~TPopSmtpCfgForm() override;

    // Fills the dialog from Options, shows it modally and on OK writes the edited values back into
    // Options; true on OK.
    bool Load(TEMailOptions& Options);

    QTabWidget* Pages;
    // Connection
    QRadioButton* DialUpRb;
    QRadioButton* LanRb;
    QComboBox* RasEntryCb;
    QCheckBox* DisconnectWhenDoneCb;
    // Mail servers
    QLineEdit* UserNameEd;
    QLineEdit* PasswordEd;
    QLineEdit* PopHostEd;
    QLineEdit* PopPortEd;
    QCheckBox* PopEncryptionCb;
    QComboBox* PopSecurityCb;
    QLineEdit* SmtpHostEd;
    QLineEdit* SmtpPortEd;
    QCheckBox* SmtpAuthCb;
    QCheckBox* SmtpEncryptionCb;
    QComboBox* SmtpSecurityCb;
    QLineEdit* BccEd;
    QLineEdit* CcEd;
    QLineEdit* CaFileEd;
    QPushButton* CaFileBtn;
    // Test Read
    QPushButton* CheckMailBtn;
    QLabel* NewMailsLabel;
    QListWidget* MailsLb;
    QPushButton* DeleteBtn;
    QPushButton* LogoffBtn;
    // Test Send
    QLineEdit* SubjectEd;
    QLineEdit* TextEd;
    QLineEdit* ToEd;
    QLineEdit* AttachEd;
    QPushButton* SendMailBtn;
    QListWidget* SendLogLb;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

private:
    void CheckMail();
    void DeleteMail();
    void Logoff();
    void SendMail();

    std::unique_ptr<TPop3Client> pop3_;
    // The options given to Load: the sender of the test mail and the CA file of both tests.
    TEMailOptions* options_ = nullptr;
};

}  // namespace orbenta
