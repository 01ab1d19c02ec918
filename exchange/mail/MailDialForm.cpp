/*
 * Connects a mail dialog to the network and carries the dial-up service's reports from a static
 * callback to the dialog's thread. StartNetwork records the dialog in dialForm, DialState posts an
 * event to the dialog recorded there, and that event calls NetworkReady once connected. HangUp
 * clears the record, so later reports are dropped. dialFormMutex guards the pointer.
 */
#include "exchange/mail/MailDialForm.h"

#include <QMetaObject>

#include <mutex>

#include "exchange/mail/DialUp.h"
#include "exchange/mail/EmailOptions.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/CursorStack.h"
#include "platform/rtl/Format.h"
#include "viewer/lists/GetStrDg.h"

namespace orbenta {

namespace {

constexpr int32_t ErrorDialingText = 786;   // "Error dialing %s: %s"
constexpr int32_t NoDialEntryText = 795;    // "You must select a dialup connection first"

// The dialog that is working now, for the dial-up callback.
std::mutex dialFormMutex;
TMailDialForm* dialForm = nullptr;

}  // namespace

TMailDialForm::TMailDialForm(QWidget* Owner, const TEMailOptions& Options) : QDialog(Owner), options_(Options) {}

// HangUp reads options_, a reference, so the options must outlive the dialog.
TMailDialForm::~TMailDialForm() { HangUp(); }

bool TMailDialForm::AccountPassword(const std::string& Server, std::string& Password)
{
    Password = options_.UserPassword;
    if (!options_.UserPasswordToEnter) return true;
    std::string typed;
    if (!InputStringDialog(this, windowTitle().toStdString(),
                           "The stored mail password was set for other servers and is not sent to these.\r\n"
                           "Password of " + options_.UserName + " for " + Server + ":",
                           true, typed))
        return false;
    Password = typed;
    try {
        // Password is already set, so a failed store is only logged and the typed password still
        // serves this call.
        options_.SaveUserPassword(typed);
    } catch (const std::exception& e) {
        CoreLogMessage(std::string("The mail password cannot be stored: ") + e.what(), 0, 1);
    }
    return true;
}

void TMailDialForm::StartNetwork()
{
    {
        const std::lock_guard lock(dialFormMutex);
        // Set before dialing, because DialState drops reports while dialForm is null. The lock
        // ends with this block: a HangUp from within NetworkReady would otherwise lock the same
        // mutex twice.
        dialForm = this;
    }
    if (options_.ConnectUsingLan) {
        NetworkReady();
        return;
    }
    if (options_.DefaultRasEntry.empty()) {
        ShowErrorMsg(GetLangStr(NoDialEntryText));
        return;
    }
    int32_t error = 0;
    rasHandle_ = DialUpConnections().RasDialConnection(options_.DefaultRasEntry, DialState, error);
    if (rasHandle_ == 0)
        ShowErrorMsg(Format(GetLangStr(ErrorDialingText), options_.DefaultRasEntry,
                            DialUpConnections().RasStateText(0, error)));
}

void TMailDialForm::DialState(uint32_t, int32_t State, int32_t Error)
{
    // Held until the event is posted: the destructor's HangUp needs this mutex too, so the dialog
    // cannot go away between the check and the posting.
    const std::lock_guard lock(dialFormMutex);
    if (dialForm == nullptr) return;
    const std::string text = DialUpConnections().RasStateText(State, Error);
    TMailDialForm* form = dialForm;
    QMetaObject::invokeMethod(
        form,
        [form, text, State] {
            {
                const std::lock_guard formLock(dialFormMutex);
                // HangUp may have run since the event was posted, so the pointer is compared
                // again.
                if (dialForm != form) return;
            }
            form->SetStatus(text);
            if (State == RasStateConnected) form->NetworkReady();
        },
        Qt::QueuedConnection);
}

void TMailDialForm::HangUp()
{
    if (options_.DisconnectWhenDone && rasHandle_ != 0) {
        const IntfPtr<IInterface> hourGlass = AutoHourGlass();
        DialUpConnections().RasHangUp(rasHandle_, options_.DefaultRasEntry);
    }
    const std::lock_guard lock(dialFormMutex);
    // Another dialog may have taken the reference over; it is then left in place.
    if (dialForm == this) dialForm = nullptr;
}

}  // namespace orbenta
