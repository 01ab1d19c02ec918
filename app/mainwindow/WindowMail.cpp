#include "app/mainwindow/WindowMail.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/WindowCommands.h"
#include "exchange/mail/EmailOptions.h"
#include "exchange/mail/GetMailForm.h"
#include "exchange/mail/MailProgram.h"
#include "foundation/base/HvxApp.h"
#include "foundation/settings/ProgramSettings.h"

namespace orbenta {

namespace {

// The import of every package the mailbox delivers, through the window's import wizard.
class TWindowMailHost : public IPop3MailHost {
public:
    explicit TWindowMailHost(TObWindow& Window) : window_(Window) {}
    bool ImportTransportPackages(TPhotoTransport& Transport, QWidget*) override
    {
        return window_.ImportTransportPackages(Transport);
    }
    // The program keeps no list of received images; like its menu item, this opens nothing.
    void ShowReceivedList() override {}

private:
    TObWindow& window_;
};

class TMailServices : public TForwardingServices {
public:
    TMailServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others)
        : TForwardingServices(std::move(Others)), window_(Window)
    {
    }

    void ReceiveTransportMail() override
    {
        std::unique_ptr<TEMailOptions> options = CreateEmailOptions(MainSettings().UseCentralEmailCfg);
        // As for sending: settings kept for all workstations but not stored there yet are the
        // workstation's.
        try {
            options->Load(true);
        } catch (const std::exception& error) {
            ShowErrorMsg(error.what());
            return;
        }
        switch (options->EmailModeR) {
        case emDirect: {
            // The packages it receives go to patients its wizards choose: no link changes the
            // patient under them while the mail is read.
            const std::shared_ptr<TPatientHold> hold = window_.TakePatientHold("Receive mail");
            TWindowMailHost host(window_);
            ReceivePop3Mail(&window_, *options, host);
            break;
        }
        case emExternal: RunEmailProgram(*options); break;
        default:
            // Neither the mail program nor Outlook lets another program read its inbox here.
            ShowMailStepError("MAPI-init", MapiInitFromOptions(1, *options));
            break;
        }
    }

private:
    TObWindow& window_;
};

}  // namespace

std::unique_ptr<ILaterServices> MakeMailServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others)
{
    return std::make_unique<TMailServices>(Window, std::move(Others));
}

}  // namespace orbenta
