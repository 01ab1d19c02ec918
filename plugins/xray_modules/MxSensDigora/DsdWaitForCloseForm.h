// The box shown while a DSD scanner refuses to close: every second it asks the engine again to
// close, and closes itself once the engine is unloaded; Cancel closes the engine at once, without
// waiting for the scanner. One box at a time for the whole library.
#pragma once

#include <QDialog>
#include <QTimer>

namespace orbenta::MxSensDigora {

class TDsdEngine;

class TDigoraWaitForCloseForm : public QDialog {
public:
    explicit TDigoraWaitForCloseForm(QWidget* Parent);

    // Keeps Engine, starts the timer and shows the box without modality.
    void StartWaiting(TDsdEngine& Engine);
    // The box that is shown, if any.
    static TDigoraWaitForCloseForm* Current();
    // Lets the engine go and deletes the box once the event loop is free (the engine releases
    // it inside the box's own handlers).
    void Release();

    QTimer Timer;

private:
    void Tick();
    void CancelClick();

    TDsdEngine* engine_ = nullptr;
};

}  // namespace orbenta::MxSensDigora
