// Drives a modal form of the program that a command opens: Body runs once the form is shown, then
// the form's close button is pressed until it goes (a first press may only stop a started device);
// a form still shown after five presses fails the test and is closed.
// OnNextModal runs a body on the modal window the next command opens.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <functional>

#include "platform/ui/tests/QtTestApp.h"

namespace orbenta::window_flow_test {

// Triggers Command and runs Body on the modal form of type T it opened; false when none showed.
template <class T>
bool WithModalForm(const std::function<void()>& Command, const std::function<void(T&)>& Body,
                   const char* CloseButton = "CloseBtn")
{
    bool ran = false;
    int polls = 0;
    // Polled from the event loop until the form is shown: events also run while the form is being
    // made, before it shows.
    std::function<void()> poll = [&] {
        auto* form = dynamic_cast<T*>(QApplication::activeModalWidget());
        if ((form == nullptr || !form->isVisible()) && ++polls < 3000) {
            QTimer::singleShot(10, poll);
            return;
        }
        ran = true;
        ASSERT_NE(nullptr, form);
        Body(*form);
        for (int press = 0; press < 5 && form->isVisible(); ++press) {
            form->template findChild<QPushButton*>(CloseButton)->click();
            // A press that closes the form hides it at once; one that only stops a device or goes
            // back to the chart leaves it shown, and the next press follows once the events it
            // queued have run.
            orbenta::testing::ProcessEventsUntil([&] { return !form->isVisible(); }, std::chrono::milliseconds(200));
        }
        // A form that stays (a question answered No) would keep Command's modal loop running
        // for ever: the test fails and the form goes.
        if (form->isVisible() && QApplication::activeModalWidget() == form) {
            ADD_FAILURE() << "the form did not close";
            static_cast<QDialog*>(form)->done(QDialog::Rejected);
        }
    };
    QTimer::singleShot(0, poll);
    Command();
    return ran;
}

// Runs Body on the next modal window of type T once the command the caller runs next shows it; a
// window Body left open (after a failure) is closed, so that the test ends.
template <typename T>
void OnNextModal(const std::function<void(T&)>& Body)
{
    QTimer::singleShot(0, [Body] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* shown = dynamic_cast<T*>(modal);
        if (shown == nullptr) {
            ADD_FAILURE() << (modal != nullptr ? modal->objectName().toStdString() : "no modal window");
            if (modal != nullptr) modal->close();
            return;
        }
        Body(*shown);
        if (QApplication::activeModalWidget() == shown) shown->close();
    });
}

}  // namespace orbenta::window_flow_test
