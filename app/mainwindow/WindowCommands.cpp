/*
 * Gives the window's parts a common way to read settings and to run commands, where each triggered
 * action goes through RunGuarded and a standard exception ends in an error box.
 */
#include "app/mainwindow/WindowCommands.h"

#include <QAction>
#include <QWidget>

#include <exception>
#include <utility>

#include "app/core/StartupGlobals.h"
#include "app/mainwindow/MainMessageBoxes.h"
#include "foundation/settings/ProgramSettings.h"

namespace orbenta {

const TProgramSettings& MainSettings()
{
    // Made once at the first call, so the returned reference stays valid.
    static const TProgramSettings defaults;
    return GdSettings ? *GdSettings : defaults;
}

void RunGuarded(const std::function<void()>& Run)
{
    try {
        Run();
    } catch (const std::exception& e) {
        ShowAppErrorBox(e.what());
    }
}

void ConnectCommand(QWidget& Window, const char* Name, std::function<void()> Run)
{
    ConnectCommand(Window, Window.findChildren<QAction*>(Name), std::move(Run));
}

void ConnectCommand(QWidget& Window, const QList<QAction*>& Actions, std::function<void()> Run)
{
    // Each connection keeps its own copy of Run and ends with Window, even if the action lives
    // longer.
    for (QAction* action : Actions) QObject::connect(action, &QAction::triggered, &Window, [Run] { RunGuarded(Run); });
}

}  // namespace orbenta
