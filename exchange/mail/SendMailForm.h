// Direct sending of one mail through the SMTP server of the mail options: the modal dialog that
// dials the network connection when the options ask for it, sends the mail with its attachments
// and shows the server's steps and the progress. The transfer runs on the GUI thread and lets the
// event loop run between its steps, so that the dialog repaints and Cancel (or closing the window)
// stops it. GUI thread only; the dial-up state callback may arrive on another thread and only
// posts to the dialog.
#pragma once

#include "exchange/mail/MailDialForm.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orbenta {

class TEMailOptions;
class TSmtpClient;

class TSendMailForm : public TMailDialForm {
public:
    // Attachments: "display name|path" or bare paths. Options must outlive the dialog.
    TSendMailForm(QWidget* Owner, const std::string& Recipients, const std::string& Subject, const std::string& Body,
                  const std::vector<std::string>& Attachments, const TEMailOptions& Options);
    ~TSendMailForm() override;

    QLabel* StatusLabel;
    QLabel* CurStatusLabel;
    QProgressBar* ProgressBar;
    QPushButton* CancelBtn;

    // Shows Text as the current status and repaints it at once.
    void SetStatus(const std::string& Text) override;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;

private:
    void NetworkReady() override;
    void Send();
    void SetProgress(int Percent);

    std::string recipients_;
    std::string subject_;
    std::string body_;
    std::vector<std::string> attachments_;
    std::unique_ptr<TSmtpClient> client_;
    int64_t totalSize_ = 0;
    bool sending_ = false;
    bool cancelRequested_ = false;
    bool started_ = false;
};

// Logs "Sending Email by SMTP", runs TSendMailForm modally over Parent and logs "Sending Email by
// SMTP done"; true when the mail was sent.
bool SendMailBySmtp(QWidget* Parent, const std::string& Recipients, const std::string& Subject,
                    const std::string& Body, const std::vector<std::string>& Attachments,
                    const TEMailOptions& Options);

}  // namespace orbenta
