/*
 * Sends one mail over SMTP from a modal dialog that shows each step. SendMailBySmtp refuses a
 * blank sender and then runs the dialog; its first show event queues StartNetwork, NetworkReady
 * enters Send, and Send ends the dialog with Accepted or Rejected. The client works inside Send on
 * the GUI thread, so its callbacks have to repaint the widgets and pump events themselves. While
 * sending_ is set, the Cancel button, Escape and the window's close button only raise
 * cancelRequested_, which the next OnWork call passes to the client.
 */
#include "exchange/mail/SendMailForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

#include "exchange/mail/EmailOptions.h"
#include "exchange/mail/MailClients.h"
#include "exchange/mail/MailProgram.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Numbers of language texts, with their English wording beside them. OnStatus fills the %s of the
// locating, connecting and connected texts with the text the client passes along.
constexpr int32_t SendingMailText = 767;    // "Sending mail"
constexpr int32_t CancelText = 119;         // "Cancel"
constexpr int32_t StatusText = 768;         // "Status:"
constexpr int32_t ConnectingToText = 769;   // "Connecting to %s"
constexpr int32_t ConnectedToText = 770;    // "Connected to %s"
constexpr int32_t SendingText = 771;        // "Sending"
constexpr int32_t DoneSendingText = 772;    // "Done sending"
constexpr int32_t LocatingText = 773;       // "Locating server %s"
constexpr int32_t DisconnectedText = 785;   // "Disconnected"
constexpr int32_t DisconnectingText = 1787; // "Disconnecting"
constexpr int32_t SenderAddressText = 540;  // "Email address:"
constexpr int32_t SenderGroupText = 1977;   // "Your information (only used by SMTP connection)"

}  // namespace

TSendMailForm::TSendMailForm(QWidget* Owner, const std::string& Recipients, const std::string& Subject,
                             const std::string& Body, const std::vector<std::string>& Attachments,
                             const TEMailOptions& Options)
    : TMailDialForm(Owner, Options),
      recipients_(Recipients),
      subject_(Subject),
      body_(Body),
      attachments_(Attachments),
      client_(std::make_unique<TSmtpClient>())
{
    setObjectName("SendMailForm");
    setWindowTitle(LangText(SendingMailText, "..."));
    setModal(true);
    auto* layout = new QGridLayout(this);
    StatusLabel = new QLabel(LangText(StatusText), this);
    StatusLabel->setObjectName("StatusLabel");
    CurStatusLabel = new QLabel(LangText(SendingText, "..."), this);
    CurStatusLabel->setObjectName("CurStatusLabel");
    // A QLabel guesses the format by default; plain text keeps a status that contains markup
    // characters from being shown as rich text.
    CurStatusLabel->setTextFormat(Qt::PlainText);
    CurStatusLabel->setMinimumWidth(320);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    CancelBtn = DialogButton("process-stop", LangText(CancelText), "CancelBtn", this);
    // Enabled while the mail is on its way: a click stops the transfer.
    CancelBtn->setEnabled(false);
    layout->addWidget(StatusLabel, 0, 0);
    layout->addWidget(CurStatusLabel, 0, 1);
    layout->addWidget(ProgressBar, 1, 0, 1, 2);
    layout->addWidget(CancelBtn, 2, 0, 1, 2, Qt::AlignHCenter);
    // The click only sets the flag; it takes effect when the transfer next calls OnWork.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { cancelRequested_ = true; });

    // The callbacks capture this, which holds because the form owns the client and the client is
    // not handed out.
    client_->OnStatus = [this](TMailClientStatus Status, const std::string& Text) {
        switch (Status) {
        case TMailClientStatus::Resolving: SetStatus(Format(GetLangStr(LocatingText), Text)); break;
        case TMailClientStatus::Connecting: SetStatus(Format(GetLangStr(ConnectingToText), Text)); break;
        case TMailClientStatus::Connected: SetStatus(Format(GetLangStr(ConnectedToText), Text)); break;
        case TMailClientStatus::Sending: SetStatus(GetLangStr(SendingText) + "..."); break;
        case TMailClientStatus::Done: SetStatus(GetLangStr(DoneSendingText)); break;
        case TMailClientStatus::Disconnecting: SetStatus(GetLangStr(DisconnectingText)); break;
        case TMailClientStatus::Disconnected: SetStatus(GetLangStr(DisconnectedText)); break;
        }
    };
    // The total must be kept here because OnWork is told only the amount done.
    client_->OnWorkBegin = [this](int64_t Total) {
        totalSize_ = Total;
        SetProgress(0);
        SetStatus(GetLangStr(SendingText) + "...");
    };
    client_->OnWork = [this](int64_t Done) {
        // Multiplying before dividing keeps the integer result useful: 512000 of 2048000 gives 25,
        // while dividing first would give 0 until the end. A total of 0 shows 0 instead of
        // dividing by it.
        SetProgress(totalSize_ > 0 ? static_cast<int>(Done * 100 / totalSize_) : 0);
        // The transfer holds the GUI thread: let a click on Cancel arrive.
        QApplication::processEvents();
        // False tells the client that the user wants to stop. It is read after processEvents, so a
        // click handled just now already counts.
        return !cancelRequested_;
    };
    // Fills the bar whatever OnWork reported last; with a total of 0 it would otherwise stay at 0.
    client_->OnWorkEnd = [this] { SetProgress(100); };
}

// Defined here because the header only declares TSmtpClient, and unique_ptr needs the complete
// type to delete it.
TSendMailForm::~TSendMailForm() = default;

void TSendMailForm::SetStatus(const std::string& Text)
{
    CurStatusLabel->setText(QString::fromStdString(Text));
    // setText only schedules a paint, which would wait for the event loop while Send holds the GUI
    // thread.
    CurStatusLabel->repaint();
}

void TSendMailForm::SetProgress(int Percent)
{
    // Several OnWork calls can fall on the same percent. With a total of 1000000, one percent
    // covers 10000 bytes, and further calls within it cost no repaint.
    if (ProgressBar->value() == Percent) return;
    ProgressBar->setValue(Percent);
    ProgressBar->repaint();
}

void TSendMailForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Qt can send further show events, for example when a minimised window is restored; only the
    // first may start the network.
    if (started_) return;
    started_ = true;
    // Queued so that the show event is finished and the loop of exec is running first; called
    // directly, the transfer could run inside the show event.
    QMetaObject::invokeMethod(this, [this] { StartNetwork(); }, Qt::QueuedConnection);
}

void TSendMailForm::closeEvent(QCloseEvent* Event)
{
    if (sending_) {
        // The transfer ends first; the dialog then closes with the cancel result.
        cancelRequested_ = true;
        // Send is still on the stack below this event and goes on using the form, so the window
        // has to stay until Send calls done.
        Event->ignore();
        return;
    }
    QDialog::closeEvent(Event);
}

// Escape reaches reject without a close event, so the guard of closeEvent is needed here as well.
// The dialog's result is left to Send.
void TSendMailForm::reject()
{
    if (sending_) {
        cancelRequested_ = true;
        return;
    }
    QDialog::reject();
}

void TSendMailForm::NetworkReady() { Send(); }

void TSendMailForm::Send()
{
    // The transfer pumps events, so a second NetworkReady could arrive in the middle of it; it
    // must not start another mail.
    if (sending_) return;
    sending_ = true;
    cancelRequested_ = false;
    CancelBtn->setEnabled(true);
    const TEMailOptions& options = Options();
    std::string password;
    // The password is asked for only when the server needs a login; otherwise it stays empty.
    // Without an answer nothing is sent, and the state is taken back as at the normal end.
    if (options.SMTPAuthentification && !AccountPassword(options.SmtpHost, password)) {
        sending_ = false;
        CancelBtn->setEnabled(false);
        HangUp();
        done(QDialog::Rejected);
        return;
    }
    client_->CaFile = options.CaFile;
    ConfigureSmtp(*client_, options.SmtpHost, options.SmtpServerPort, options.SMTPAuthentification,
                  options.UserName, password, options.SmtpEncryption, static_cast<TMailSecurity>(options.SmtpSecurity));
    TOutgoingMail mail;
    mail.From = options.ReturnAddress;
    mail.FromName = options.DisplayName;
    mail.Recipients = recipients_;
    mail.Subject = subject_;
    mail.Body = body_;
    // Bcc and Cc come from the options, not from the caller, so they apply to each mail sent
    // through this dialog.
    mail.Bcc = options.SmtpBcc;
    mail.Cc = options.SmtpCc;
    for (const std::string& attachment : attachments_) {
        TMailAttachmentFile file;
        SplitAttachmentSpec(attachment, file.DisplayName, file.Path);
        mail.Attachments.push_back(file);
    }
    SetStatus("Connecting to smtp server...");
    bool sent = false;
    try {
        SetStatus("Sending Message...");
        // Returns only when the transfer is over; the status and progress callbacks run during
        // this call.
        client_->Send(mail);
        sent = true;
    } catch (const EMailClientError& error) {
        // The stage chooses the message. A cancelled transfer stays silent, since the user asked
        // for it, but still ends as Rejected because sent was not set.
        switch (error.Stage) {
        case TMailStage::Connect:
        case TMailStage::Login: ShowErrorMsg("Unable to connect to SMTP-server: " + error.Message); break;
        case TMailStage::Transfer: ShowErrorMsg("Error sending Email: \r\n\r\n" + error.Message); break;
        case TMailStage::Cancelled: break;
        }
    }
    // Cleared before done, because closeEvent and reject keep the dialog open as long as it is
    // set.
    sending_ = false;
    CancelBtn->setEnabled(false);
    HangUp();
    done(sent ? QDialog::Accepted : QDialog::Rejected);
}

bool SendMailBySmtp(QWidget* Parent, const std::string& Recipients, const std::string& Subject,
                    const std::string& Body, const std::vector<std::string>& Attachments,
                    const TEMailOptions& Options)
{
    LogGeneral("Sending Email by SMTP", 1);
    // A sender of blanks counts as empty. The test comes before the dialog exists, so no
    // connection is dialled for a mail that cannot go out.
    if (Trim(Options.ReturnAddress).empty()) {
        // The field of the communication settings that names the sender, without its colon.
        std::string field = GetLangStr(SenderAddressText);
        // "Email address:" becomes "Email address"; a translation without a colon stays as it is.
        // The empty test is needed because back() is undefined on an empty string.
        if (!field.empty() && field.back() == ':') field.pop_back();
        ShowErrorMsg(Format("The mail has no sender: \"%s\" of \"%s\" in the communication settings is empty.", field,
                            GetLangStr(SenderGroupText)));
        return false;
    }
    TSendMailForm form(Parent, Recipients, Subject, Body, Attachments, Options);
    const bool sent = form.exec() == QDialog::Accepted;
    LogGeneral("Sending Email by SMTP done", 1);
    return sent;
}

}  // namespace orbenta
