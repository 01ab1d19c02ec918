// Receiving transport packages by mail over POP3: the modal dialog that reaches the network (as
// the sending dialog does), logs in to the POP3 server of the mail options, lists the mailbox,
// downloads the mails whose subject begins with "%OB%", has the program import the packages
// attached to them (the import wizard, where the user confirms each patient) and deletes a mail
// once every package of it was imported, ending the session there so that the server carries the
// deletion out at once; a mail whose package could not be read or imported, that was cut off on
// the way or that is larger than the options allow stays on the server.
// GUI thread only.
#pragma once

#include "exchange/mail/MailDialForm.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace orbenta {

class TEMailOptions;
class TPhotoTransport;
class TPop3Client;
struct TReceivedMail;

// What the receiving needs of the main window.
class IPop3MailHost {
public:
    virtual ~IPop3MailHost() = default;
    // Imports every patient package of Transport, asking the user (dialogs owned by Owner); true
    // when all were imported.
    virtual bool ImportTransportPackages(TPhotoTransport& Transport, QWidget* Owner) = 0;
    // The main window's list of received packages.
    virtual void ShowReceivedList() = 0;
};

class TGetMailForm : public TMailDialForm {
public:
    TGetMailForm(QWidget* Owner, const TEMailOptions& Options, IPop3MailHost& Host);
    ~TGetMailForm() override;

    void SetStatus(const std::string& Text) override;
    // Whether a package was imported.
    bool Received() const { return received_; }

    QLabel* StatusLabel;
    QLabel* CurStatusLabel;
    QLabel* IdLabel;
    QLabel* FromLabel;
    QLabel* SubjectLabel;
    QTreeWidget* EmailsLb;
    QProgressBar* ProgressBar;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;

private:
    void NetworkReady() override;
    void ReceiveMails();
    // Reads the packages of mail Index (whose header is Header); true when it held packages and
    // every one was imported. A mail over the size limit is told and not downloaded.
    bool ImportPackagesOf(int32_t Index, const TReceivedMail& Header);
    void Finish();
    void SetProgress(int Percent);

    IPop3MailHost& host_;
    std::unique_ptr<TPop3Client> client_;
    bool received_ = false;
    bool receiving_ = false;
    bool cancelRequested_ = false;
    bool started_ = false;
    int64_t progressMax_ = 0;
};

// Shows TGetMailForm over MainWindow; when a package was imported and OpenRecListOnTr is set,
// opens the received list. True when the mailbox was read.
bool ReceivePop3Mail(QWidget* MainWindow, const TEMailOptions& Options, IPop3MailHost& Host);

}  // namespace orbenta
