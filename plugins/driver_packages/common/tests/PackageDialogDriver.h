// Driving a package's modal dialog from a test: the dialog a command opens is found by its object
// name once it shows, a body runs on it and a button may close it; or a dialog left to close
// itself is rejected when it has not done so in time.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <functional>

namespace orbenta::ObDrvAcqBase::testing {

// Runs Body on the modal dialog named Name that Command opens, then lets it close (Close: the
// button pressed afterwards, none to leave it to the dialog).
inline bool WithModalDialog(const std::function<void()>& Command, const char* Name,
                            const std::function<void(QDialog&)>& Body, const char* Close = nullptr)
{
    bool ran = false;
    int polls = 0;
    std::function<void()> poll = [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if ((dialog == nullptr || !dialog->isVisible() || dialog->objectName() != Name) && ++polls < 3000) {
            QTimer::singleShot(10, poll);
            return;
        }
        ran = true;
        ASSERT_NE(nullptr, dialog);
        ASSERT_EQ(Name, dialog->objectName().toStdString());
        Body(*dialog);
        if (Close != nullptr && dialog->isVisible()) dialog->findChild<QPushButton*>(Close)->click();
    };
    // A timer, not a posted call: the dialog's own posted work runs while Body waits.
    QTimer::singleShot(10, poll);
    Command();
    return ran;
}

// Runs Command, which opens a dialog that should close itself; a modal dialog still open after
// Limit is rejected, so that the test fails instead of waiting for ever.
inline void WithinDialogTimeLimit(const std::function<void()>& Command,
                                  std::chrono::milliseconds Limit = std::chrono::seconds(20))
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    guard.start(Limit);
    Command();
}

}  // namespace orbenta::ObDrvAcqBase::testing
