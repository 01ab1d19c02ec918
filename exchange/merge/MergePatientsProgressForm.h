// The window a merge shows while it runs: one line of progress and a Cancel button, enabled only
// while a handler is set. Showing a text lets the event loop deliver a click on Cancel, since the
// merge runs on the GUI thread. GUI thread only.
#pragma once

#include <QDialog>

#include <chrono>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace orbenta {

class TMergePatientsProgressForm : public QDialog {
public:
    explicit TMergePatientsProgressForm(QWidget* Parent);

    // A handler enables the button; none disables it.
    void SetOnCancel(std::function<void()> Handler);
    // Shows Text (plain) when Force or at least UpdateInterval has passed since the last text shown,
    // then processes pending events.
    void ShowProgress(const std::string& Text, bool Force);

    std::chrono::milliseconds UpdateInterval{300};
    QLabel* InfoLabel;
    QPushButton* CancelButton;

private:
    std::function<void()> onCancel_;
    std::chrono::steady_clock::time_point lastShown_{};
    bool shownOnce_ = false;
};

}  // namespace orbenta
