// The one capture session of the library: the live capture window of a scanner (IonVideoSdkDlg.h)
// with its state, which every change logs ("ION state changed from '%s' to '%s'") and reports,
// and the images its snapshots make. Created by the first connection that opens; freed when the
// program closes and when the library unloads. Main thread only.
#pragma once

#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/GlobalMemory.h"

class QWidget;

namespace orbenta::MxSensIon {

class TIonVideoSdkForm;

enum class TIonVideoState : int32_t { ivsClosed = 0, ivsOpening = 1, ivsOpened = 2, ivsLoadingImage = 3 };
// "ivsClosed" ...; another value as its number.
std::string IonVideoStateName(TIonVideoState State);

class TIonVideoSdk {
public:
    TIonVideoSdk() = default;
    ~TIonVideoSdk();
    TIonVideoSdk(const TIonVideoSdk&) = delete;
    TIonVideoSdk& operator=(const TIonVideoSdk&) = delete;

    // Shows the capture window titled Caption on the scanner SourceName; true when it is shown
    // (at once when it is already). On failure the window goes, the user is told why and the
    // answer is false.
    bool Open(QWidget* Owner, const std::string& Caption, const std::string& SourceName);
    void Close();
    // The window's snapshot; nothing without a window.
    void Snapshot();
    void SetCloseOnError(bool Value);

    TIonVideoState State() const { return state_; }
    TIonVideoSdkForm* Window() const;

    // Owns the DIB of Size bytes from then on.
    std::function<void(TIonVideoSdk& Sender, HGLOBAL Dib, size_t Size)> OnImage;
    std::function<void(TIonVideoSdk& Sender, TIonVideoState Old, TIonVideoState New)> OnStateChanged;
    std::function<void(TIonVideoSdk& Sender)> OnClick;

private:
    void SetState(TIonVideoState New);
    void ImageTaken(HGLOBAL Dib, size_t Size);
    void WindowClosed();

    TIonVideoState state_ = TIonVideoState::ivsClosed;
    bool closeOnError_ = false;
    QPointer<TIonVideoSdkForm> window_;
};

// The library's session; none before the first connection opened.
TIonVideoSdk* IonVideoSdk();
TIonVideoSdk& CreateIonVideoSdk();
void FreeIonVideoSdk();

}  // namespace orbenta::MxSensIon
