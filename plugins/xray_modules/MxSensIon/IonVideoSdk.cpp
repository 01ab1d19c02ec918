/*
 * Keeps one capture window and its state in step and passes the window's events on to whoever set
 * the handlers. Open creates the window and binds its callbacks; a snapshot travels from the
 * window through ImageTaken to OnImage, with the loading state set around it. The window can go in
 * two ways, by Close or by the user, and both end in ivsClosed. State changes all pass through
 * SetState.
 */
#include "plugins/xray_modules/MxSensIon/IonVideoSdk.h"

#include <exception>
#include <memory>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "plugins/xray_modules/MxSensIon/IonVideoSdkDlg.h"

namespace orbenta::MxSensIon {
namespace {

std::unique_ptr<TIonVideoSdk>& Session()
{
    // Built on first use. Freeing the session only empties this pointer, so a later
    // CreateIonVideoSdk can make a new one.
    static std::unique_ptr<TIonVideoSdk> session;
    return session;
}

}  // namespace

std::string IonVideoStateName(TIonVideoState State)
{
    switch (State) {
    case TIonVideoState::ivsClosed: return "ivsClosed";
    case TIonVideoState::ivsOpening: return "ivsOpening";
    case TIonVideoState::ivsOpened: return "ivsOpened";
    case TIonVideoState::ivsLoadingImage: return "ivsLoadingImage";
    }
    return std::to_string(static_cast<int32_t>(State));
}

TIonVideoSdk::~TIonVideoSdk() { Close(); }

TIonVideoSdkForm* TIonVideoSdk::Window() const { return window_.data(); }

bool TIonVideoSdk::Open(QWidget* Owner, const std::string& Caption, const std::string& SourceName)
{
    if (window_) return true;
    try {
        SetState(TIonVideoState::ivsOpening);
        auto* window = new TIonVideoSdkForm(Owner);
        // Stored before the device is opened, so that Close in the handler below can find and
        // delete the window if OpenDevice throws.
        window_ = window;
        window->setWindowTitle(QString::fromStdString(Caption));
        window->CloseOnError = closeOnError_;
        window->OnImage = [this](HGLOBAL Dib, size_t Size) { ImageTaken(Dib, Size); };
        window->OnClick = [this] {
            if (OnClick) OnClick(*this);
        };
        window->OnClose = [this] { WindowClosed(); };
        window->OpenDevice(SourceName);
        window->show();
        SetState(TIonVideoState::ivsOpened);
        return true;
    } catch (const std::exception& e) {
        // The half-opened window is removed and ivsClosed reported before the message box waits
        // for the user.
        Close();
        AppMessageDlg(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
}

void TIonVideoSdk::Close()
{
    if (TIonVideoSdkForm* window = window_) {
        // The pointer and the callback are cleared before the delete, so that destroying the
        // window can't lead back into WindowClosed.
        window_ = nullptr;
        window->OnClose = nullptr;
        delete window;
    }
    SetState(TIonVideoState::ivsClosed);
}

void TIonVideoSdk::Snapshot()
{
    if (window_) window_->Snapshot();
}

void TIonVideoSdk::SetCloseOnError(bool Value)
{
    closeOnError_ = Value;
    if (window_) window_->CloseOnError = Value;
}

void TIonVideoSdk::SetState(TIonVideoState New)
{
    // A repeated state is neither logged nor reported, so calling Close twice reports ivsClosed
    // once.
    if (New == state_) return;
    const TIonVideoState old = state_;
    // Set before the handler runs, so a handler that asks for State() sees the new value.
    state_ = New;
    LogDevice(Format("ION state changed from '%s' to '%s'", IonVideoStateName(old), IonVideoStateName(New)), 1);
    if (OnStateChanged) OnStateChanged(*this, old, New);
}

void TIonVideoSdk::ImageTaken(HGLOBAL Dib, size_t Size)
{
    SetState(TIonVideoState::ivsLoadingImage);
    // Ownership of the DIB passes to the handler; with none set it is freed here.
    if (OnImage) OnImage(*this, Dib, Size);
    else GlobalFree(Dib);
    SetState(TIonVideoState::ivsOpened);
}

void TIonVideoSdk::WindowClosed()
{
    // The window goes by itself once the user closed it.
    if (TIonVideoSdkForm* window = window_) {
        window_ = nullptr;
        // This runs inside the window's own callback, so deletion must wait for the event loop;
        // deleting at once would destroy an object still in use.
        window->deleteLater();
    }
    SetState(TIonVideoState::ivsClosed);
}

TIonVideoSdk* IonVideoSdk() { return Session().get(); }

TIonVideoSdk& CreateIonVideoSdk()
{
    if (!Session()) Session() = std::make_unique<TIonVideoSdk>();
    return *Session();
}

// The destructor closes the window, so a handler that is still bound hears ivsClosed during this
// call.
void FreeIonVideoSdk() { Session().reset(); }

}  // namespace orbenta::MxSensIon
