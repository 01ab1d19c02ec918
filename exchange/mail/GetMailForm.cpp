/*
 * Runs one POP3 session after another from a modal dialog until each mail of the mailbox has been
 * looked at. The first show event queues the network start, NetworkReady enters ReceiveMails, and
 * this hands each marked mail to ImportPackagesOf, whose result alone decides on deletion. The
 * work runs on the GUI thread and the client's progress callback pumps events, so receiving_ and
 * cancelRequested_ turn a close or Cancel during the work into a request that the loop and the
 * callback check. Finish ends the session and hangs up, whatever the outcome.
 */
#include "exchange/mail/GetMailForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "exchange/mail/EmailOptions.h"
#include "exchange/mail/MailClients.h"
#include "exchange/mail/MailFiles.h"
#include "exchange/mail/MailMessageReader.h"
#include "exchange/mail/PhotoTransport.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr int32_t GettingMailText = 776;     // "Getting mail"
constexpr int32_t PopSmtpCaptionText = 752;  // "POP/SMTP configuration"
constexpr int32_t IncomingServerText = 1880; // "Incoming mail server (POP3)"
constexpr int32_t CancelMailText = 119;      // "Cancel"
constexpr int32_t StatusMailText = 768;      // "Status:"
constexpr int32_t IdMailText = 283;          // "ID"
constexpr int32_t FromMailText = 330;        // "From"
constexpr int32_t SubjectMailText = 775;     // "Subject:"
constexpr int32_t SendingMailText2 = 771;    // "Sending"
constexpr int32_t ConnectingMailText = 769;  // "Connecting to %s"
constexpr int32_t ConnectedMailText = 770;   // "Connected to %s"
constexpr int32_t LocatingMailText = 773;    // "Locating server %s"

// Package mails are marked by their subject, whatever its case.
bool IsPackageMail(const std::string& Subject) { return UpperCase(Subject).rfind("%OB%", 0) == 0; }

// Widened before the shift, since 2048 MB would already exceed 32 bits. 10 MB gives 10485760
// bytes.
int64_t AttachmentLimit(const TEMailOptions& Options) { return int64_t(Options.MaxAttachmentsMB) << 20; }
// A mail carries its attachments in base64: four bytes for three, in lines of 76 characters and a
// line break, with some room for the text and the headers.
int64_t MailLimit(const TEMailOptions& Options) { return AttachmentLimit(Options) / 57 * 78 + (int64_t(1) << 20); }

}  // namespace

TGetMailForm::TGetMailForm(QWidget* Owner, const TEMailOptions& Options, IPop3MailHost& Host)
    : TMailDialForm(Owner, Options), host_(Host), client_(std::make_unique<TPop3Client>())
{
    setObjectName("GetMailForm");
    setWindowTitle(LangText(GettingMailText, "..."));
    setModal(true);
    auto* layout = new QGridLayout(this);
    StatusLabel = new QLabel(LangText(StatusMailText), this);
    StatusLabel->setObjectName("StatusLabel");
    CurStatusLabel = new QLabel("idle", this);
    CurStatusLabel->setObjectName("CurStatusLabel");
    // Without this, QLabel would guess the format and could render a text that looks like markup.
    CurStatusLabel->setTextFormat(Qt::PlainText);
    IdLabel = new QLabel(LangText(IdMailText, ":"), this);
    IdLabel->setObjectName("IdLabel");
    FromLabel = new QLabel(LangText(FromMailText, ":"), this);
    FromLabel->setObjectName("FromLabel");
    SubjectLabel = new QLabel(LangText(SubjectMailText), this);
    SubjectLabel->setObjectName("SubjectLabel");
    // Columns as the mail list shows them: the mark (<?> other mail, <ob> package mail), the
    // sender, the subject; texts from the mails are plain text.
    EmailsLb = new QTreeWidget(this);
    EmailsLb->setObjectName("EmailsLb");
    EmailsLb->setColumnCount(3);
    EmailsLb->setHeaderHidden(true);
    EmailsLb->setRootIsDecorated(false);
    EmailsLb->setColumnWidth(0, 48);
    EmailsLb->setColumnWidth(1, 350);
    EmailsLb->setMinimumSize(560, 160);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    CancelBtn = DialogButton("process-stop", LangText(CancelMailText), "CancelBtn", this);
    layout->addWidget(StatusLabel, 0, 0);
    layout->addWidget(CurStatusLabel, 0, 1, 1, 2);
    layout->addWidget(IdLabel, 1, 0);
    layout->addWidget(FromLabel, 1, 1);
    layout->addWidget(SubjectLabel, 1, 2);
    layout->addWidget(EmailsLb, 2, 0, 1, 3);
    layout->addWidget(ProgressBar, 3, 0, 1, 3);
    layout->addWidget(CancelBtn, 4, 0, 1, 3, Qt::AlignHCenter);
    // Cancel goes through reject(), where receiving_ decides between closing and only asking the
    // work to stop.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    RestoreFormPlacement(this);
    SetStatus(GetLangStr(SendingMailText2) + "...");

    // The callbacks capture this; the form owns the client, so they do not outlive it.
    client_->OnStatus = [this](TMailClientStatus Status, const std::string&) {
        // The constructor's parameter hides the inherited Options(), and it may be gone when the
        // callback runs; this-> reaches the method.
        const std::string& host = this->Options().PopHost;
        switch (Status) {
        case TMailClientStatus::Resolving: SetStatus(Format(GetLangStr(LocatingMailText), host)); break;
        case TMailClientStatus::Connecting: SetStatus(Format(GetLangStr(ConnectingMailText), host)); break;
        case TMailClientStatus::Connected: SetStatus(Format(GetLangStr(ConnectedMailText), host)); break;
        default: break;
        }
    };
    client_->OnWorkBegin = [this](int64_t Total) {
        progressMax_ = Total;
        SetProgress(0);
    };
    client_->OnWork = [this](int64_t Done) {
        // 512 of 2048 bytes show as 25. A total of 0 keeps the bar at 0 instead of dividing by
        // zero.
        SetProgress(progressMax_ > 0 ? static_cast<int>(Done * 100 / progressMax_) : 0);
        // The transfer holds the GUI thread: let a click on Cancel arrive.
        QApplication::processEvents();
        // Read after the events were processed, so a click that has just arrived already counts
        // for this step.
        return !cancelRequested_;
    };
    client_->OnWorkEnd = [this] { SetProgress(0); };
}

TGetMailForm::~TGetMailForm()
{
    StoreFormPlacement(this);
    // Also covers a form destroyed before ReceiveMails ran. It must run in the destructor's body,
    // while client_ and the labels its callbacks write to still exist.
    Finish();
}

void TGetMailForm::SetStatus(const std::string& Text)
{
    LogGeneral("mail: " + Text, 1);
    CurStatusLabel->setText(QString::fromStdString(Text));
    // Painted at once: a normal update would wait for the event loop, which the transfer keeps
    // from running.
    CurStatusLabel->repaint();
}

void TGetMailForm::SetProgress(int Percent)
{
    // Progress can be reported far more often than the percentage changes; equal values skip the
    // costly immediate repaint.
    if (ProgressBar->value() == Percent) return;
    ProgressBar->setValue(Percent);
    ProgressBar->repaint();
}

void TGetMailForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // A dialog can be shown more than once, for instance after being hidden; the network is
    // started only the first time.
    if (started_) return;
    started_ = true;
    // Queued, so that the show event returns and the event loop runs before the blocking work
    // begins.
    QMetaObject::invokeMethod(this, [this] { StartNetwork(); }, Qt::QueuedConnection);
}

void TGetMailForm::closeEvent(QCloseEvent* Event)
{
    // ReceiveMails is still on the stack when this event arrives through processEvents, so the
    // dialog has to stay open until it returns.
    if (receiving_) {
        cancelRequested_ = true;
        Event->ignore();
        return;
    }
    QDialog::closeEvent(Event);
}

void TGetMailForm::reject()
{
    // While receiving, the current step ends first; the mails done so far stay done.
    if (receiving_) {
        cancelRequested_ = true;
        return;
    }
    QDialog::reject();
}

void TGetMailForm::NetworkReady() { ReceiveMails(); }

void TGetMailForm::ReceiveMails()
{
    // Events processed during a transfer could lead back here; a second run would use the same
    // client in the middle of its session.
    if (receiving_) return;
    receiving_ = true;
    cancelRequested_ = false;
    // Becomes Accepted as soon as the mailbox has been counted. A later error or a cancel leaves
    // it so, because it says that the mailbox was read, not that each mail was imported.
    int result = QDialog::Rejected;
    const TEMailOptions& options = Options();
    std::string password;
    // Without a password the server is not contacted, but the network may already be up, so Finish
    // still has to hang up.
    if (!AccountPassword(options.PopHost, password)) {
        Finish();
        receiving_ = false;
        done(QDialog::Rejected);
        return;
    }
    client_->CaFile = options.CaFile;
    ConfigurePop3(*client_, options.PopHost, options.PopPort, options.UserName, password, options.PopEncryption,
                  static_cast<TMailSecurity>(options.PopSecurity));
    EmailsLb->clear();
    {
        IntfPtr<IInterface> hourGlass = AutoHourGlass();
        bool loggedIn = false;
        try {
            SetStatus("Connecting to POP server...");
            client_->Connect();
            loggedIn = true;
        } catch (const EMailClientError& error) {
            // Releases the hourglass before a message box waits for the user.
            hourGlass = nullptr;
            // Connect covers the login too, so the stage tells a refused account from an
            // unreachable server. A cancel is the user's own wish and brings no message.
            if (error.Stage == TMailStage::Login) {
                ShowErrorMsg("Error logging in to POP server: " + error.Message);
            } else if (error.Stage != TMailStage::Cancelled) {
                ShowErrorMsg("Error connecting to POP server: " + error.Message);
            }
        }
        if (loggedIn) {
            try {
                SetProgress(0);
                LogGeneral("Mail: RetrieveHeaders", 1);
                int32_t count = client_->CheckMessages();
                result = QDialog::Accepted;
                SetStatus(Format("Reading %d mails", count));
                // Number: the mail's number in the current session. Each imported mail is deleted
                // and the session ended at once (QUIT commits the deletion), so that a connection
                // that breaks later cannot bring it back; the next session numbers the rest anew.
                for (int32_t number = 1; number <= count && !cancelRequested_ && client_->Connected();) {
                    bool deleted = false;
                    // An error stays with its mail: it is shown, and the loop goes on to the next
                    // one.
                    try {
                        const TReceivedMail header = ReadMailHeader(client_->RetrieveHeader(number));
                        auto* item = new QTreeWidgetItem(
                            EmailsLb, QStringList{"", QString::fromStdString(header.From),
                                                  QString::fromStdString(header.Subject)});
                        EmailsLb->setCurrentItem(item);
                        item->setText(0, IsPackageMail(header.Subject) ? "<ob>" : "<?>");
                        EmailsLb->repaint();
                        // The subject is tested first, so other mails cost only their header and
                        // are listed without being downloaded or deleted.
                        if (IsPackageMail(header.Subject) && ImportPackagesOf(number, header)) {
                            client_->Delete(number);
                            client_->Disconnect();
                            deleted = true;
                        }
                    } catch (const Exception& error) {
                        ShowErrorMsg(error.Message);
                    }
                    EmailsLb->repaint();
                    // Reached without a connection after a deletion as well as after a break. A
                    // cancel skips the new login; if the login fails, the outer handler shows the
                    // error and ends the loop.
                    if (!client_->Connected() && !cancelRequested_) {
                        // A broken connection left every mail of its session on the server.
                        client_->Connect();
                        count = client_->CheckMessages();
                    }
                    // After a deletion the number stands still, since the rest moves up. With
                    // three mails, deleting number 2 leaves two in the next session, and number 2
                    // is then the former third. A mail that stays is stepped over, so it is not
                    // tried again in this run.
                    if (!deleted) ++number;
                }
            } catch (const Exception& error) {
                ShowErrorMsg(error.Message);
            }
            SetProgress(0);
        }
    }
    Finish();
    SetStatus("Done");
    // Cleared only after Finish, so until then a Cancel is noted and does not close the dialog.
    receiving_ = false;
    done(result);
}

bool TGetMailForm::ImportPackagesOf(int32_t Index, const TReceivedMail& Header)
{
    const TEMailOptions& options = Options();
    // The size is asked before the download, so an oversized mail costs no transfer. The message
    // rounds up to whole megabytes: 14.7 is told as 15.
    if (client_->Size(Index) > MailLimit(options)) {
        ShowErrorMsg(Format("The mail \"%s\" from %s is not received: at %d MB it is larger than the mails this "
                            "workstation takes (\"MaxAttachmentsMB\" of section DirectPOP: %d MB of attachments).\r\n\r\n"
                            "The mail stays on the server.",
                            Header.Subject, Header.From, (client_->Size(Index) + (1 << 20) - 1) >> 20,
                            options.MaxAttachmentsMB));
        return false;
    }
    TReceivedMail mail;
    {
        const IntfPtr<IInterface> hourGlass = AutoHourGlass();
        TMailReadOptions reading;
        reading.MaxAttachmentBytes = AttachmentLimit(options);
        // The mail is downloaded into a file instead of memory. The descriptor must stay open
        // until ReadMailFile has parsed it, hence the shared block.
        const TUniqueFd file = NewUnnamedMailFile();
        try {
            client_->Retrieve(Index, file.Get(), MailLimit(options));
        } catch (const EMailClientError& error) {
            // A cancel is passed on unchanged; other failures are reworded to name the mail and
            // then caught per mail in ReceiveMails.
            if (error.Stage == TMailStage::Cancelled) throw;
            throw Exception(Format("The mail \"%s\" from %s is not received: %s\r\n\r\nThe mail stays on the server.",
                                   Header.Subject, Header.From, error.Message));
        }
        mail = ReadMailFile(file.Get(), reading);
    }
    // Every attachment of a package mail is meant as a package.
    const int32_t packages = static_cast<int32_t>(mail.Attachments.size());
    int32_t imported = 0;
    std::string unreadable;
    for (TReceivedAttachment& attachment : mail.Attachments) {
        TPhotoTransport transport;
        // The stream is given the address of the attachment's bytes, so these must not change or
        // go while transport is being loaded.
        TPointerStream stream(attachment.Bytes.data(), static_cast<int64_t>(attachment.Bytes.size()));
        // An attachment that loads but holds no patient package counts as unreadable too, which
        // keeps the mail on the server.
        if (!transport.LoadFromStream(stream) || transport.PatientPackages().empty()) {
            const std::string why = transport.LastError().empty() ? "no package" : transport.LastError();
            unreadable += "\r\n" + (attachment.FileName.empty() ? std::string("?") : attachment.FileName) + ": " + why;
            continue;
        }
        // A refused or incomplete import adds no text to unreadable; it shows only as imported
        // falling short of packages.
        if (!host_.ImportTransportPackages(transport, this)) continue;
        ++imported;
        // Set per package, so the received list can open even if the rest of the mail fails.
        received_ = true;
    }
    // Without this text a mail with no attachments would pass the test below, 0 of 0 imported, and
    // be deleted.
    if (packages == 0) unreadable += "\r\nno attachment";
    // Attachments left out by the reader must block the deletion in the same way, as the count may
    // not include them.
    if (mail.AttachmentsTooLarge) unreadable += "\r\nattachments over the size limit, left out";
    // Said once for the mail, which stays on the server to be read otherwise.
    if (!unreadable.empty())
        ShowErrorMsg(Format("The mail \"%s\" from %s holds what cannot be read as a package:%s\r\n\r\nThe mail "
                            "stays on the server.",
                            mail.Subject, mail.From, unreadable));
    // A mail goes only when nothing of it is left to import: a package that failed stays on the
    // server with the ones that were imported beside it.
    const bool whole = unreadable.empty() && imported == packages;
    if (!whole && imported > 0)
        LogGeneral(Format("mail: %d of %d packages of mail %d imported; the mail stays on the server", imported,
                          packages, Index),
                   1);
    return whole;
}

void TGetMailForm::Finish()
{
    {
        const IntfPtr<IInterface> hourGlass = AutoHourGlass();
        try {
            // A failing disconnect is only logged, so that HangUp below is still reached.
            client_->Disconnect();
        } catch (const Exception& error) {
            LogGeneral("mail: " + error.Message, 1);
        }
    }
    HangUp();
}

bool ReceivePop3Mail(QWidget* MainWindow, const TEMailOptions& Options, IPop3MailHost& Host)
{
    // Said at once, naming what to fill in, rather than as the mail library's complaint.
    if (Trim(Options.PopHost).empty()) {
        ShowErrorMsg(Format("No incoming mail server is set: \"%s\" of the \"%s\" is empty.",
                            GetLangStr(IncomingServerText), GetLangStr(PopSmtpCaptionText)));
        return false;
    }
    TGetMailForm form(MainWindow, Options, Host);
    const bool read = form.exec() == QDialog::Accepted;
    // Asked separately from read, and only after exec has returned, so the list does not open
    // under the modal dialog.
    if (form.Received() && Options.OpenRecListOnTr) Host.ShowReceivedList();
    return read;
}

}  // namespace orbenta
