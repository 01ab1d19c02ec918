// The modal wait box: "Please wait" over a short text, closed by its own timer. The box is modal,
// so the user cannot act meanwhile, but the event loop runs: the program's windows stay painted
// and timers and queued calls are delivered. GUI thread only.
#pragma once

#include <QDialog>

#include <string>

class QLabel;

namespace orbenta {

class Twaitbusyform : public QDialog {
public:
    explicit Twaitbusyform(QWidget* Owner);
    QLabel* MessageLabel;
};

// Longest time the box is shown; a longer (or no) time shows nothing.
inline constexpr int32_t WaitBusyFormMaxMilliseconds = 60000;

// When Milliseconds is 1 to 60000: shows the box with Text, owned by the application's main form
// (else the active window), and returns once its timer closed it after Milliseconds. Otherwise
// returns at once. Without an application object it only waits that long.
void ShowWaitBusyForm(const std::string& Text, int32_t Milliseconds);

}  // namespace orbenta
