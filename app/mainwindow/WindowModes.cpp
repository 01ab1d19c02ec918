/*
 * Works out window placements, monitor moves and wake-ups as plain values, which WakeUp then
 * applies to the real window. PlanWakeUp decides what must change and WakeUp carries it out
 * through the host, in an order that matters: show, switch mode, set state, select view, then
 * raise and activate.
 */
#include "app/mainwindow/WindowModes.h"

#include <QCursor>
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <cstdio>

#include "foundation/ui/FormPlacementUi.h"
#include "foundation/util/LogCategories.h"

namespace orbenta {

namespace {

// State 2 with previous state 1 gives 2 | 1 << 8 = 258; the shift binds tighter than the or.
int StateWord(const TWindowPlacement& P) { return P.State | P.PreviousState << 8; }

}  // namespace

TModeMinimumSize ModeMinimumSize(int32_t Mode)
{
    return Mode == TinyWindowMode ? TModeMinimumSize{140, 120} : TModeMinimumSize{380, 380};
}

bool NoteWindowMoved(TWindowPlacement& Placement, int32_t Left, int32_t Top, const TMoveFacts& Facts)
{
    if (Facts.LayoutBusy || !Facts.PlacementLoaded || Facts.Maximized || !Facts.Visible || !Facts.Active ||
        Facts.Closing)
        return false;
    Placement.Left = Left;
    Placement.Top = Top;
    return true;
}

void NoteWindowMinimized(TWindowPlacement& Placement)
{
    // The old state must be copied before it is overwritten. A second call without a restore
    // between would record minimised as the previous state.
    Placement.PreviousState = Placement.State;
    Placement.State = PlacementMinimized;
}

TStartPlacement StartPlacement(bool LinkedMode, int32_t StartupMonitor, uint8_t NormalState, bool StartMaximized,
                               int CurrentMonitor)
{
    // Monitor settings count from 1 and indexes from 0: a setting of 2 gives index 1, and 0 gives
    // -1, the default monitor. When linked, 0 gives CurrentMonitor instead.
    if (!LinkedMode) return {StartupMonitor - 1, UnlinkedStartState(NormalState, StartMaximized)};
    return {StartupMonitor >= 1 ? StartupMonitor - 1 : CurrentMonitor, PlacementMinimized};
}

std::optional<TMonitorMove> NextMonitorMove(const TMonitorLayout& Layout, int CurrentMonitor)
{
    const int count = static_cast<int>(Layout.Monitors.size());
    if (count == 0) return std::nullopt;
    // Wraps around: with three monitors, index 2 is followed by 0. With one monitor, index 0 leads
    // back to itself, so there is no move.
    const int next = (CurrentMonitor + 1) % count;
    if (next == CurrentMonitor) return std::nullopt;
    return TMonitorMove{next, Layout.Monitors[next].Bounds};
}

std::string MonitorMoveLogLine(const TMonitorMove& Move)
{
    char line[128];
    // Right and bottom become width and height: index 1 with bounds 1920, 0, 3840, 1080 is logged
    // as monitor (2): 1920, 0, 1920, 1080.
    std::snprintf(line, sizeof line, "Moving to monitor (%d): %d, %d, %d, %d", Move.MonitorIndex + 1, Move.Bounds.Left,
                  Move.Bounds.Top, Move.Bounds.Right - Move.Bounds.Left, Move.Bounds.Bottom - Move.Bounds.Top);
    return line;
}

TWakeUpPlan PlanWakeUp(int32_t CurrentMode, int32_t Mode, int32_t ViewMode, int32_t CurrentViewMode, bool Show,
                       bool StartMaximized)
{
    TWakeUpPlan plan;
    plan.SwitchMode = CurrentMode != Mode;
    // On a mode switch State stays empty, because the switch applies the new mode's own placement,
    // which a state set here would override.
    if (!plan.SwitchMode && Show)
        plan.State = Mode == NormalWindowMode && StartMaximized ? PlacementMaximized : PlacementNormal;
    const int32_t view = Mode == TinyWindowMode ? 0 : ViewMode;
    // Tiny mode with ViewMode 2 while view 0 is showing leaves this empty, so the view is not
    // selected again.
    if (view != CurrentViewMode) plan.ViewMode = view;
    return plan;
}

std::string WakeUpLogLine(int32_t Mode, const TWindowPlacement (&Placements)[2], bool Show)
{
    const TWindowPlacement& n = Placements[0];
    const TWindowPlacement& t = Placements[1];
    char line[256];
    std::snprintf(line, sizeof line, "Wakeup. mode=%s, n(%d,%d,%d,%d/%d), t(%d,%d,%d,%d/%d), f=%s",
                  Mode == TinyWindowMode ? "tiny" : "normal", n.Left, n.Top, n.Width, n.Height, StateWord(n), t.Left,
                  t.Top, t.Width, t.Height, StateWord(t), Show ? "yes" : "no");
    return line;
}

void WakeUp(IWakeUpHost& Host, const TWindowPlacement (&Placements)[2], int32_t Mode, int32_t ViewMode, bool Show,
            bool CenterCursor, bool StartMaximized)
{
    LogLink(WakeUpLogLine(Mode, Placements, Show), llInfo);
    QWidget* window = Host.MainWindow();
    if (CenterCursor) QCursor::setPos(window->frameGeometry().center());
    if (Show) {
        if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->setVisible(true);
        window->raise();
        window->update();
    }
    const TWakeUpPlan plan =
        PlanWakeUp(Host.WindowMode(), Mode, ViewMode, Host.ViewMode(), Show, StartMaximized);
    if (plan.SwitchMode) Host.SetWindowMode(Mode, true);
    if (plan.State) {
        // Only the minimised and maximised flags are replaced; others, such as full screen,
        // survive.
        const Qt::WindowStates others = window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
        window->setWindowState(*plan.State == PlacementMaximized ? others | Qt::WindowMaximized : others);
    }
    if (plan.ViewMode) Host.SelectStatusView(*plan.ViewMode);
    if (!plan.SwitchMode && Show) window->show();
    for (QWidget* form : Host.FormsToFront()) form->raise();
    if (Show) {
        // X11 raises and activates at once; a Wayland compositor decides itself whether the
        // activation request is granted.
        ForceForegroundWindow(window);
        // If another window of the program is active, such as an open dialog, it is activated last
        // so that it does not end up behind the main window.
        if (QWidget* active = QApplication::activeWindow(); active != nullptr && active != window)
            ForceForegroundWindow(active);
    }
    // Runs even when Show is false.
    window->setEnabled(true);
}

}  // namespace orbenta
