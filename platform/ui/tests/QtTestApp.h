// The application object of the Qt tests: created on first use on the test's main thread, with
// the offscreen platform unless the environment chose another, so the tests run without a screen.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QTimer>

#include <chrono>
#include <functional>

namespace orbenta::testing {

inline QApplication& TestApp()
{
    static int argc = 1;
    static char name[] = "orbenta_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);  // lives until the process ends
    }();
    return *app;
}

// Processes the GUI thread's events until done() holds or the time runs out; false on time-out.
// Between events the thread sleeps: a tick every 2 ms wakes it to look at done() again, which may
// also hang on other threads or processes. Polling without waiting kept a processor busy for the
// whole wait.
inline bool ProcessEventsUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace orbenta::testing
