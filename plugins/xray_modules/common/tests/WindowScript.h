// Drives a modal window of a module offscreen while the call that shows it waits: a script of
// steps, each acting once its condition holds for the open window.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

#include "acquisition/interfaces/MxIntf.h"
#include <string>
#include <vector>

namespace orbenta::MxTest {

struct TStep {
    std::function<bool(QWidget&)> Ready;
    std::function<void(QWidget&)> Act;
};

inline std::function<bool(QWidget&)> Always()
{
    return [](QWidget&) { return true; };
}

template <typename T = QWidget>
T* Child(QWidget& Window, const char* Name)
{
    T* child = Window.findChild<T*>(Name);
    EXPECT_NE(nullptr, child) << Name;
    return child;
}

// Runs Show (which opens the window named WindowName modally and returns when it closed) with
// Steps acting on the window. A step not reached within 30 seconds fails the test and closes the
// window; so does a window still open after the last step for that long. The number of steps done.
inline size_t RunWithScript(const char* WindowName, std::vector<TStep> Steps, const std::function<void()>& Show)
{
    size_t next = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* window = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == WindowName && widget->isVisible()) window = widget;
        if (window == nullptr) return;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << WindowName << ": step " << next << " not reached";
            window->close();
            return;
        }
        if (next < Steps.size() && Steps[next].Ready(*window)) Steps[next++].Act(*window);
    });
    driver.start(10);
    Show();
    driver.stop();
    return next;
}

// The device dialog of Instance as the host opens it, with Steps; the dialog's result. Every step
// must run; the last one closes the dialog.
inline bool ShowDeviceDialog(IXrayDeviceInstance& Instance, std::vector<TStep> Steps)
{
    const size_t steps = Steps.size();
    bool confirmed = false;
    const size_t done =
        RunWithScript("DevInstCfgDlg", std::move(Steps), [&] { confirmed = Instance.ShowConfigDialog(1, nullptr); });
    EXPECT_EQ(steps, done);
    return confirmed;
}

}  // namespace orbenta::MxTest
