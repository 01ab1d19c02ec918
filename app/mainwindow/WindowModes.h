// The main window's two modes (normal, and tiny: image views only, on top of a practice program
// that drives the program), the bookkeeping of each mode's placement on moves, sizes and
// minimising, the first placement on the start monitor, the move to the next monitor and the
// wake-up that other programs and instances ask for.
//
// The rules are functions of placements and a monitor layout, so that they hold without a
// screen; WakeUp applies them to a window through its host. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/mainwindow/WindowPlacement.h"
#include "foundation/util/FormPlacement.h"

class QWidget;

namespace orbenta {

inline constexpr int32_t NormalWindowMode = 0;
inline constexpr int32_t TinyWindowMode = 1;

struct TModeMinimumSize {
    int32_t Width = 0;
    int32_t Height = 0;
};
// 380 x 380 in normal mode, 140 x 120 in tiny mode.
TModeMinimumSize ModeMinimumSize(int32_t Mode);

// What decides whether a move of the window is the user's.
struct TMoveFacts {
    bool LayoutBusy = false;
    bool PlacementLoaded = false;
    bool Maximized = false;
    bool Visible = false;
    bool Active = false;
    bool Closing = false;
};
// A move of the window: the new position is kept in the current mode's placement unless the
// window re-arranges itself, its placement is not loaded yet, it is maximised, hidden or not
// active, or it closes. True when kept.
bool NoteWindowMoved(TWindowPlacement& Placement, int32_t Left, int32_t Top, const TMoveFacts& Facts);

// The application was minimised: the state before goes into PreviousState.
void NoteWindowMinimized(TWindowPlacement& Placement);

// Where and how the window first shows.
struct TStartPlacement {
    int MonitorIndex = -1;  // -1: the default monitor
    uint8_t State = PlacementNormal;
};
// Not linked: on monitor StartupMonitor - 1, maximised when StartMaximized asks for it, never
// minimised. Linked: minimised until the practice program wakes the window, on StartupMonitor - 1
// when one is set, else on CurrentMonitor (the one that shows the window now).
TStartPlacement StartPlacement(bool LinkedMode, int32_t StartupMonitor, uint8_t NormalState, bool StartMaximized,
                               int CurrentMonitor);

// The "Switch monitor" command: the next monitor after CurrentMonitor, its bounds filling the
// window; nothing with one monitor (or none).
struct TMonitorMove {
    int MonitorIndex = 0;
    TRect Bounds;
};
std::optional<TMonitorMove> NextMonitorMove(const TMonitorLayout& Layout, int CurrentMonitor);
// "Moving to monitor (%d): %d, %d, %d, %d" with the 1-based monitor and its left, top, width, height.
std::string MonitorMoveLogLine(const TMonitorMove& Move);

// What a wake-up does, worked out before it is applied.
struct TWakeUpPlan {
    // The mode differs from the current one: switch and re-apply its placement.
    bool SwitchMode = false;
    // The state to give the window when the mode stays and it is to be shown.
    std::optional<uint8_t> State;
    // The view mode to select, when it differs from the current one.
    std::optional<int32_t> ViewMode;
};
// Tiny mode always shows view mode 0, whatever ViewMode says.
TWakeUpPlan PlanWakeUp(int32_t CurrentMode, int32_t Mode, int32_t ViewMode, int32_t CurrentViewMode, bool Show,
                       bool StartMaximized);
// "Wakeup. mode=%s, n(%d,%d,%d,%d/%d), t(%d,%d,%d,%d/%d), f=%s": each placement's bounds and its
// state word (state in the low byte, previous state in the next).
std::string WakeUpLogLine(int32_t Mode, const TWindowPlacement (&Placements)[2], bool Show);

// What a wake-up needs of the main window.
class IWakeUpHost {
public:
    virtual ~IWakeUpHost() = default;
    virtual QWidget* MainWindow() = 0;
    virtual int32_t WindowMode() const = 0;
    virtual void SetWindowMode(int32_t Mode, bool ApplyPlacement) = 0;
    virtual int32_t ViewMode() const = 0;
    virtual void SelectStatusView(int32_t ViewMode) = 0;
    // The import form, the X-ray input form, the video form and the log window, those that exist.
    virtual std::vector<QWidget*> FormsToFront() = 0;
};

// Brings the window forward in Mode and ViewMode. Under X11 the window is raised and activated;
// under Wayland it asks for activation, which the compositor may refuse.
void WakeUp(IWakeUpHost& Host, const TWindowPlacement (&Placements)[2], int32_t Mode, int32_t ViewMode, bool Show,
            bool CenterCursor, bool StartMaximized);

}  // namespace orbenta
