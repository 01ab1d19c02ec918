/*
 * Builds the mail settings dialog and runs its two test pages against the values currently in the
 * fields. Load copies the options into the widgets, blocks in exec() and writes them back only
 * after OK, so the tests work on unsaved input. One POP3 client lives as long as the dialog:
 * CheckMail opens a session on it, DeleteMail uses the mail numbers of that same session, and
 * Logoff or the destructor ends it. SendMail needs none of this and creates its own SMTP client
 * for each attempt. Port texts pass through PortOf both when testing and when saving, so both use
 * the same number.
 */
#include "exchange/mail/PopSmtpCfgForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "exchange/mail/DialUp.h"
#include "exchange/mail/EmailOptions.h"
#include "exchange/mail/MailClients.h"
#include "exchange/mail/MailMessageReader.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/util/CursorStack.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// The parent widget owns the edit, as with the other controls built here, so the raw pointers kept
// in the form are not deleted by hand.
QLineEdit* CfgEdit(const char* Name, QWidget* Parent)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    return edit;
}

// The items in the order of TMailSecurity.
QComboBox* SecurityChoice(const char* Name, QWidget* Parent)
{
    auto* box = new QComboBox(Parent);
    box->setObjectName(Name);
    // The index is cast straight to TMailSecurity and also stored as a number in the options.
    // Picking STARTTLS gives index 2 and saves 2, so inserting or reordering items would change
    // the meaning of settings already stored.
    box->addItems({"By the port (SSL/TLS on 995 and 465, else STARTTLS)", "SSL/TLS", "STARTTLS", "None"});
    return box;
}

// The caption is the visible text and the object name a fixed identifier, so a translated caption
// does not change the name.
QCheckBox* CfgCheck(const QString& Caption, const char* Name, QWidget* Parent)
{
    auto* box = new QCheckBox(Caption, Parent);
    box->setObjectName(Name);
    return box;
}

// A port field's number, Default when it holds none.
int32_t PortOf(const QLineEdit* Edit, int32_t Default)
{
    bool ok = false;
    // toInt clears ok for an empty text, for anything that is not a whole number and for a value
    // too large for int.
    const int value = Edit->text().trimmed().toInt(&ok);
    // " 995 " gives 995, while "", "abc", "0" and "70000" give Default. The caller is not told
    // that the text was replaced.
    return ok && value > 0 && value <= 65535 ? value : Default;
}

}  // namespace

// The POP3 client is created with the dialog but stays unconnected until CheckMail. The widgets
// are built page by page, then the signals are connected, and the stored placement is applied
// last, when the layout is complete.
TPopSmtpCfgForm::TPopSmtpCfgForm(QWidget* Owner) : QDialog(Owner), pop3_(std::make_unique<TPop3Client>())
{
    setObjectName("PopSmtpCfgForm");
    setWindowTitle(LangText(752));
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    layout->addWidget(Pages);

    auto* connection = new QWidget(Pages);
    auto* connectionLayout = new QVBoxLayout(connection);
    auto* typeGroup = new QGroupBox(LangText(754), connection);
    auto* typeLayout = new QVBoxLayout(typeGroup);
    DialUpRb = new QRadioButton(LangText(755), typeGroup);
    DialUpRb->setObjectName("DialUpRb");
    LanRb = new QRadioButton(LangText(756), typeGroup);
    LanRb->setObjectName("LanRb");
    typeLayout->addWidget(DialUpRb);
    typeLayout->addWidget(LanRb);
    connectionLayout->addWidget(typeGroup);
    connectionLayout->addWidget(new QLabel(LangText(757), connection));
    RasEntryCb = new QComboBox(connection);
    RasEntryCb->setObjectName("RasEntryCb");
    connectionLayout->addWidget(RasEntryCb);
    DisconnectWhenDoneCb = CfgCheck(LangText(758), "DisconnectWhenDoneCb", connection);
    connectionLayout->addWidget(DisconnectWhenDoneCb);
    connectionLayout->addStretch();

    auto* servers = new QWidget(Pages);
    auto* serversLayout = new QVBoxLayout(servers);
    auto* account = new QFormLayout();
    UserNameEd = CfgEdit("UserNameEd", servers);
    PasswordEd = CfgEdit("PasswordEd", servers);
    // Only the display is masked; text() still returns the real password, which Load and both
    // tests read.
    PasswordEd->setEchoMode(QLineEdit::Password);
    account->addRow("User name:", UserNameEd);
    account->addRow("Password:", PasswordEd);
    // The CA certificates the servers' certificates are checked against; empty: the system's.
    CaFileEd = CfgEdit("CaFileEd", servers);
    CaFileBtn = DialogButton("document-open", "...", "CaFileBtn", servers);
    auto* caRow = new QHBoxLayout();
    caRow->addWidget(CaFileEd);
    caRow->addWidget(CaFileBtn);
    account->addRow("CA certificates (PEM):", caRow);
    serversLayout->addLayout(account);
    auto* popGroup = new QGroupBox(LangText(1880), servers);
    auto* popLayout = new QFormLayout(popGroup);
    PopHostEd = CfgEdit("PopHostEd", popGroup);
    PopPortEd = CfgEdit("PopPortEd", popGroup);
    PopEncryptionCb = CfgCheck(LangText(1883), "PopEncryptionCb", popGroup);
    PopSecurityCb = SecurityChoice("PopSecurityCb", popGroup);
    popLayout->addRow(LangText(3209, ":"), PopHostEd);
    popLayout->addRow(LangText(3210, ":"), PopPortEd);
    popLayout->addRow(PopEncryptionCb);
    popLayout->addRow("Connection security:", PopSecurityCb);
    serversLayout->addWidget(popGroup);
    auto* smtpGroup = new QGroupBox(LangText(1881), servers);
    auto* smtpLayout = new QFormLayout(smtpGroup);
    SmtpHostEd = CfgEdit("SmtpHostEd", smtpGroup);
    SmtpPortEd = CfgEdit("SmtpPortEd", smtpGroup);
    SmtpAuthCb = CfgCheck(LangText(1271), "SmtpAuthCb", smtpGroup);
    SmtpEncryptionCb = CfgCheck(LangText(1883), "SmtpEncryptionCb", smtpGroup);
    BccEd = CfgEdit("BccEd", smtpGroup);
    CcEd = CfgEdit("CcEd", smtpGroup);
    smtpLayout->addRow(LangText(3209, ":"), SmtpHostEd);
    smtpLayout->addRow(LangText(3210, ":"), SmtpPortEd);
    smtpLayout->addRow(SmtpAuthCb);
    smtpLayout->addRow(SmtpEncryptionCb);
    SmtpSecurityCb = SecurityChoice("SmtpSecurityCb", smtpGroup);
    smtpLayout->addRow("Connection security:", SmtpSecurityCb);
    smtpLayout->addRow("BCC:", BccEd);
    smtpLayout->addRow("CC:", CcEd);
    serversLayout->addWidget(smtpGroup);

    auto* testRead = new QWidget(Pages);
    auto* readLayout = new QVBoxLayout(testRead);
    CheckMailBtn = DialogButton("mail-receive", "Check mail", "CheckMailBtn", testRead);
    NewMailsLabel = new QLabel(testRead);
    NewMailsLabel->setObjectName("NewMailsLabel");
    // Plain text keeps Qt from interpreting anything in the label as markup.
    NewMailsLabel->setTextFormat(Qt::PlainText);
    MailsLb = new QListWidget(testRead);
    MailsLb->setObjectName("MailsLb");
    DeleteBtn = DialogButton("edit-delete", "Delete", "DeleteBtn", testRead);
    LogoffBtn = DialogButton("system-log-out", "Logoff", "LogoffBtn", testRead);
    auto* readButtons = new QHBoxLayout();
    readButtons->addWidget(CheckMailBtn);
    readButtons->addWidget(DeleteBtn);
    readButtons->addWidget(LogoffBtn);
    readLayout->addLayout(readButtons);
    readLayout->addWidget(NewMailsLabel);
    readLayout->addWidget(MailsLb);

    auto* testSend = new QWidget(Pages);
    auto* sendLayout = new QFormLayout(testSend);
    SubjectEd = CfgEdit("SubjectEd", testSend);
    SubjectEd->setText("Test-subject");
    TextEd = CfgEdit("TextEd", testSend);
    TextEd->setText("Test-Text");
    ToEd = CfgEdit("ToEd", testSend);
    ToEd->setText("support@orbenta.example");
    AttachEd = CfgEdit("AttachEd", testSend);
    // This is a relative path, looked up from the working directory of the process. SendMail
    // attaches it only when such a file exists, so the default does no harm where there is none.
    AttachEd->setText("data.bin");
    SendMailBtn = DialogButton("mail-send", "Send mail", "SendMailBtn", testSend);
    SendLogLb = new QListWidget(testSend);
    SendLogLb->setObjectName("SendLogLb");
    sendLayout->addRow("Subj:", SubjectEd);
    sendLayout->addRow("Text:", TextEd);
    sendLayout->addRow("To:", ToEd);
    sendLayout->addRow("Attach:", AttachEd);
    sendLayout->addRow(SendMailBtn);
    sendLayout->addRow(SendLogLb);

    Pages->addTab(connection, LangText(753));
    Pages->addTab(servers, LangText(759));
    Pages->addTab(testRead, "Test Read");
    Pages->addTab(testSend, "Test Send");
    // The servers page is shown first although it is the second tab.
    Pages->setCurrentWidget(servers);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    OkBtn = DialogButton("dialog-ok", LangText(118), "OkBtn", this);
    CancelBtn = DialogButton("dialog-cancel", LangText(119), "CancelBtn", this);
    HelpBtn = DialogButton("help-browser", LangText(29), "HelpBtn", this);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    layout->addLayout(buttons);
    // accept() and reject() end the exec() call in Load, and its result decides whether the
    // options are written.
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // What the user types in a port field sets the boxes that go with the port; filling the
    // fields from the options does not (setText emits no textEdited).
    connect(PopPortEd, &QLineEdit::textEdited, this, [this](const QString& Text) {
        if (Text.trimmed() == "110") PopEncryptionCb->setChecked(false);
        if (Text.trimmed() == "995") PopEncryptionCb->setChecked(true);
    });
    // Port 25 only clears the encryption box and leaves the authentication box alone, while 465
    // and 587 tick both. The user can still change the boxes afterwards, as nothing sets them
    // again until the port is edited.
    connect(SmtpPortEd, &QLineEdit::textEdited, this, [this](const QString& Text) {
        const QString port = Text.trimmed();
        if (port == "25") SmtpEncryptionCb->setChecked(false);
        if (port == "465" || port == "587") {
            SmtpEncryptionCb->setChecked(true);
            SmtpAuthCb->setChecked(true);
        }
    });
    // A cancelled file dialog returns an empty string, and the path already in the field is then
    // kept.
    connect(CaFileBtn, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(this, "CA certificates", CaFileEd->text(),
                                                            "PEM certificates (*.pem *.crt);;All files (*)");
        if (!chosen.isEmpty()) CaFileEd->setText(chosen);
    });
    connect(CheckMailBtn, &QPushButton::clicked, this, [this] { CheckMail(); });
    // DeleteMail and Logoff let mail errors out and rely on ShowingErrors here, whereas CheckMail
    // and SendMail catch theirs themselves. A new caller of the first two needs the same wrapping.
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { DeleteMail(); }); });
    connect(LogoffBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { Logoff(); }); });
    connect(SendMailBtn, &QPushButton::clicked, this, [this] { SendMail(); });
    RestoreFormPlacement(this);
}

// The placement is stored while the window still exists. The disconnect sits in a try block
// because an exception leaving a destructor would terminate the program.
TPopSmtpCfgForm::~TPopSmtpCfgForm()
{
    StoreFormPlacement(this);
    try {
        pop3_->Disconnect();
    } catch (const Exception&) {
        // Closing: the server ends the session by itself.
    }
}

// Options must outlive the use of the dialog, because the pointer kept here is read again by
// SendMail for the sender address. The port fields are filled with setText, so the saved
// encryption boxes are shown as stored and not derived from the port.
bool TPopSmtpCfgForm::Load(TEMailOptions& Options)
{
    options_ = &Options;
    PopHostEd->setText(QString::fromStdString(Options.PopHost));
    PopPortEd->setText(QString::number(Options.PopPort));
    SmtpHostEd->setText(QString::fromStdString(Options.SmtpHost));
    UserNameEd->setText(QString::fromStdString(Options.UserName));
    PasswordEd->setText(QString::fromStdString(Options.UserPassword));
    SmtpAuthCb->setChecked(Options.SMTPAuthentification);
    PopEncryptionCb->setChecked(Options.PopEncryption);
    SmtpEncryptionCb->setChecked(Options.SmtpEncryption);
    PopSecurityCb->setCurrentIndex(Options.PopSecurity);
    SmtpSecurityCb->setCurrentIndex(Options.SmtpSecurity);
    SmtpPortEd->setText(QString::number(Options.SmtpServerPort));
    BccEd->setText(QString::fromStdString(Options.SmtpBcc));
    CcEd->setText(QString::fromStdString(Options.SmtpCc));
    CaFileEd->setText(QString::fromStdString(Options.CaFile));
    (Options.ConnectUsingLan ? LanRb : DialUpRb)->setChecked(true);
    // The list of dial-up entries is read anew on each call, so it shows the connections that
    // exist now and not those known when the options were saved.
    TStringList entries;
    DialUpConnections().RasListEntries(entries);
    RasEntryCb->clear();
    for (int32_t i = 0; i < entries.Count(); ++i) RasEntryCb->addItem(QString::fromStdString(entries[i]));
    // findText returns -1 for an entry that no longer exists, which leaves the box without a
    // selection. If the user then presses OK, the empty name is stored below.
    RasEntryCb->setCurrentIndex(RasEntryCb->findText(QString::fromStdString(Options.DefaultRasEntry)));
    DisconnectWhenDoneCb->setChecked(Options.DisconnectWhenDone);
    // Everything above touches only the widgets, so leaving here on Cancel keeps Options
    // unchanged.
    if (exec() != QDialog::Accepted) return false;
    Options.ConnectUsingLan = LanRb->isChecked();
    Options.UserName = UserNameEd->text().toStdString();
    Options.UserPassword = PasswordEd->text().toStdString();
    Options.PopHost = PopHostEd->text().toStdString();
    // A port field without a usable number is saved as 110 here and as 25 for SMTP below, the same
    // defaults the tests use.
    Options.PopPort = PortOf(PopPortEd, 110);
    Options.PopEncryption = PopEncryptionCb->isChecked();
    Options.SmtpHost = SmtpHostEd->text().toStdString();
    Options.SmtpServerPort = PortOf(SmtpPortEd, 25);
    Options.SMTPAuthentification = SmtpAuthCb->isChecked();
    Options.SmtpEncryption = SmtpEncryptionCb->isChecked();
    Options.PopSecurity = PopSecurityCb->currentIndex();
    Options.SmtpSecurity = SmtpSecurityCb->currentIndex();
    Options.SmtpBcc = BccEd->text().toStdString();
    Options.SmtpCc = CcEd->text().toStdString();
    // Trimmed as in both tests, so the path saved is the one that was tried.
    Options.CaFile = CaFileEd->text().trimmed().toStdString();
    Options.DefaultRasEntry = RasEntryCb->currentIndex() < 0 ? std::string() : RasEntryCb->currentText().toStdString();
    Options.DisconnectWhenDone = DisconnectWhenDoneCb->isChecked();
    return true;
}

// Blocks the GUI thread until the headers are in. The error handling has two levels: the inner one
// covers Connect and tells a refused login from an unreachable server, the outer one takes every
// other program exception.
void TPopSmtpCfgForm::CheckMail()
{
    NewMailsLabel->setText("New mails: wait...");
    // The calls below do not return to the event loop, so without an immediate repaint the waiting
    // text would not appear until they are done.
    NewMailsLabel->repaint();
    MailsLb->clear();
    try {
        // A session from an earlier check may still be open. It is ended first, so that the
        // settings below apply to a fresh connection and the mail numbers start over.
        pop3_->Disconnect();
        pop3_->CaFile = CaFileEd->text().trimmed().toStdString();
        ConfigurePop3(*pop3_, PopHostEd->text().toStdString(), PortOf(PopPortEd, 110), UserNameEd->text().toStdString(),
                      PasswordEd->text().toStdString(), PopEncryptionCb->isChecked(),
                      static_cast<TMailSecurity>(PopSecurityCb->currentIndex()));
        const IntfPtr<IInterface> hourGlass = AutoHourGlass();
        try {
            pop3_->Connect();
        } catch (const EMailClientError& error) {
            // The Login stage means that the server was reached and refused the account, so the
            // message points at user and password; other stages point at the server field.
            if (error.Stage == TMailStage::Login)
                ShowErrorMsg("Unable to Login. Check user+pass.\r\n" + error.Message);
            else
                ShowErrorMsg("Unable to connect to POP-server. Check the pop server field.\r\n" + error.Message);
            NewMailsLabel->clear();
            // The list was cleared at the start, so after a failed connection no rows with numbers
            // of an older session remain.
            return;
        }
        const int32_t count = pop3_->CheckMessages();
        NewMailsLabel->setText(QString::fromStdString(Format("mails: %d", count)));
        // POP3 numbers the mails from 1, hence the inclusive upper bound; with a count of 0 the
        // list stays empty.
        for (int32_t i = 1; i <= count; ++i) {
            // Only the header is fetched, as the row shows just sender and subject. If one
            // retrieval fails, the loop ends and the rows added so far stay in the list.
            const TReceivedMail header = ReadMailHeader(pop3_->RetrieveHeader(i));
            auto* item = new QListWidgetItem(QString::fromStdString(Format("%s, %s", header.From, header.Subject)), MailsLb);
            // The mail's number in this session: numbers do not move when a mail is deleted.
            item->setData(Qt::UserRole, i);
        }
        // The session stays open for "Delete"; "Logoff" (or closing the dialog) ends it.
    } catch (const Exception& error) {
        NewMailsLabel->setText("New mails: Error");
        ShowErrorMsg("Unexpected exception: \r\n\r\n" + error.Message);
    }
}

// Does nothing without a selected row or after the session has ended, since the number stored in
// the row is valid only in the session that listed it.
void TPopSmtpCfgForm::DeleteMail()
{
    QListWidgetItem* item = MailsLb->currentItem();
    if (item == nullptr || !pop3_->Connected()) return;
    pop3_->Delete(item->data(Qt::UserRole).toInt());
    // Reached only when the server call did not raise, so a failed deletion leaves its row in
    // place. Deleting the item also removes it from the list widget.
    delete item;
}

// The rows stay visible after the logoff, but DeleteMail then ignores them because the client is
// no longer connected.
void TPopSmtpCfgForm::Logoff()
{
    if (pop3_->Connected()) pop3_->Disconnect();
}

// Sends one mail with the current field values, without saving them. The POP3 session of the other
// test page is not touched, and user name, password and CA file are shared by both servers.
void TPopSmtpCfgForm::SendMail()
{
    TSmtpClient smtp;
    smtp.CaFile = CaFileEd->text().trimmed().toStdString();
    ConfigureSmtp(smtp, SmtpHostEd->text().toStdString(), PortOf(SmtpPortEd, 25), SmtpAuthCb->isChecked(),
                  UserNameEd->text().toStdString(), PasswordEd->text().toStdString(), SmtpEncryptionCb->isChecked(),
                  static_cast<TMailSecurity>(SmtpSecurityCb->currentIndex()));
    TOutgoingMail mail;
    // The sender is not among the dialog's fields; it comes from the options given to Load and is
    // empty if Load has not run.
    mail.From = options_ != nullptr ? options_->ReturnAddress : std::string();
    mail.Recipients = "<" + ToEd->text().trimmed().toStdString() + ">";
    mail.Subject = SubjectEd->text().toStdString();
    mail.Body = TextEd->text().toStdString();
    const std::string attachment = AttachEd->text().trimmed().toStdString();
    // The error_code overload reports a path that cannot be examined as false instead of raising.
    // A missing file or a directory is left out, and the mail goes without an attachment.
    std::error_code error;
    if (!attachment.empty() && std::filesystem::is_regular_file(attachment, error))
        mail.Attachments.push_back({"", attachment});
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    SendLogLb->addItem("Connecting...");
    // The client connects and sends in one go; the log shows both steps as they went.
    try {
        SendLogLb->addItem("Sending...");
        smtp.Send(mail);
        SendLogLb->addItem("Message is sent.");
    } catch (const EMailClientError& failure) {
        // Failures before the mail itself is handed over open a box, while later ones, such as a
        // refused recipient, become a line in the log. Handlers are tried in order, so the mail
        // error has to stand before the general one.
        if (failure.Stage == TMailStage::Connect || failure.Stage == TMailStage::Login)
            ShowErrorMsg("Unable to connect to SMTP-server: " + failure.Message);
        else
            SendLogLb->addItem(QString::fromStdString("Error sending Message: " + failure.Message));
    } catch (const Exception& failure) {
        ShowErrorMsg("Unexpected exception: \r\n\r\n" + failure.Message);
    }
    // Reached after success and after the handled failures alike, so each attempt closes its block
    // in the log, which is not cleared between attempts.
    SendLogLb->addItem("Disconnecting...");
}

}  // namespace orbenta
