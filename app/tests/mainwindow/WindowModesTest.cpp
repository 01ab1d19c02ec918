// The placement bookkeeping of the two window modes against monitor layouts given by the test,
// and a wake-up applied to a real window offscreen.
#include <gtest/gtest.h>

#include <QWidget>

#include <vector>

#include "app/mainwindow/WindowModes.h"
#include "foundation/testing/CoreTestDouble.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

// Checks the placement functions against monitor lists and window facts made by hand. Layout gives
// each monitor a work area 40 pixels shorter than its bounds. The note functions change the
// placement they are handed, while the start, monitor and wake-up planners return a result for the
// caller to apply. The last test opens a real window: WakeUp reaches it through TWakeHost, which
// keeps mode and view, so the second wake-up starts from what the first one left.
TMonitorLayout Layout(const std::vector<TRect>& Bounds)
{
    TMonitorLayout layout;
    for (const TRect& r : Bounds) layout.Monitors.push_back({r, {r.Left, r.Top, r.Right, r.Bottom - 40}});
    return layout;
}

TEST(WindowModesTest, OnlyTheUsersOwnMovesOfANormalWindowAreKept)
{
    // Every fact here favours keeping the move. Each refused case changes exactly one of them, so
    // a failing name points to one condition.
    const TMoveFacts user{.LayoutBusy = false, .PlacementLoaded = true, .Maximized = false, .Visible = true,
                          .Active = true, .Closing = false};
    struct Case {
        const char* name;
        TMoveFacts facts;
        bool kept;
    };
    auto with = [&](auto Change) {
        TMoveFacts f = user;
        Change(f);
        return f;
    };
    const Case cases[] = {
        {"the user's move", user, true},
        {"maximised", with([](TMoveFacts& f) { f.Maximized = true; }), false},
        {"not active", with([](TMoveFacts& f) { f.Active = false; }), false},
        {"during a mode switch", with([](TMoveFacts& f) { f.LayoutBusy = true; }), false},
        {"before the placement is loaded", with([](TMoveFacts& f) { f.PlacementLoaded = false; }), false},
        {"hidden", with([](TMoveFacts& f) { f.Visible = false; }), false},
        {"closing", with([](TMoveFacts& f) { f.Closing = true; }), false},
    };
    for (const Case& c : cases) {
        // A new placement for each case: a kept move writes 300, 400 into it, and a refused one
        // must still find 10, 20.
        TWindowPlacement p{10, 20, 800, 600, PlacementNormal, PlacementNormal};
        EXPECT_EQ(c.kept, NoteWindowMoved(p, 300, 400, c.facts)) << c.name;
        EXPECT_EQ(c.kept ? 300 : 10, p.Left) << c.name;
        EXPECT_EQ(c.kept ? 400 : 20, p.Top) << c.name;
        EXPECT_EQ(800, p.Width) << c.name;
    }
}

TEST(WindowModesTest, MinimisingKeepsTheEarlierStateAndARestoreTheNewSize)
{
    // Each change pushes the old state into PreviousState: minimising leaves maximised there, and
    // the restore to 1000 x 700 then leaves minimised.
    TWindowPlacement p{0, 0, 800, 600, PlacementMaximized, PlacementNormal};
    NoteWindowMinimized(p);
    EXPECT_EQ(PlacementMinimized, p.State);
    EXPECT_EQ(PlacementMaximized, p.PreviousState);
    NoteWindowSized(p, PlacementNormal, 1000, 700, true);
    EXPECT_EQ(PlacementNormal, p.State);
    EXPECT_EQ(PlacementMinimized, p.PreviousState);
    EXPECT_EQ(1000, p.Width);
    EXPECT_EQ(700, p.Height);
}

// The start monitor counts from 1 and the result from 0, so 2 gives index 1; 0 names no monitor
// and gives -1, or the current index in a linked start. The maximise flag lifts only a normal
// state: a minimised one starts normal despite it, and a maximised one stays so without it.
TEST(WindowModesTest, TheFirstPlacementFollowsTheStartMonitorAndLinkedMode)
{
    struct Case {
        bool linked;
        int32_t startupMonitor;
        uint8_t state;
        bool startMaximized;
        int current;
        TStartPlacement expected;
    };
    const Case cases[] = {
        {false, 0, PlacementNormal, true, 1, {-1, PlacementMaximized}},
        {false, 2, PlacementNormal, false, 0, {1, PlacementNormal}},
        {false, 1, PlacementMinimized, true, 0, {0, PlacementNormal}},
        {false, 0, PlacementMaximized, false, 0, {-1, PlacementMaximized}},
        // A linked start never shows the window on its own; with monitor 0 it stays where it is.
        {true, 0, PlacementNormal, true, 1, {1, PlacementMinimized}},
        {true, 2, PlacementMaximized, false, 0, {1, PlacementMinimized}},
    };
    for (const Case& c : cases) {
        const TStartPlacement got = StartPlacement(c.linked, c.startupMonitor, c.state, c.startMaximized, c.current);
        EXPECT_EQ(c.expected.MonitorIndex, got.MonitorIndex) << c.linked << " " << c.startupMonitor;
        EXPECT_EQ(c.expected.State, got.State) << c.linked << " " << c.startupMonitor;
    }
}

TEST(WindowModesTest, SwitchingMonitorGoesRoundAndDoesNothingOnOneMonitor)
{
    EXPECT_FALSE(NextMonitorMove(Layout({{0, 0, 1920, 1080}}), 0));
    EXPECT_FALSE(NextMonitorMove(Layout({}), 0));
    // The third monitor lies left of the first. The order of the list decides, not the position:
    // index 0 leads to 1, and 2 wraps to 0.
    const TMonitorLayout three = Layout({{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}, {-1024, 0, 0, 768}});
    const std::optional<TMonitorMove> second = NextMonitorMove(three, 0);
    ASSERT_TRUE(second);
    EXPECT_EQ(1, second->MonitorIndex);
    // The line counts monitors from 1 and prints a width, not the right edge: 3200 - 1920 = 1280.
    // The height 1024 comes from the full bounds; the work area would give 984.
    EXPECT_EQ("Moving to monitor (2): 1920, 0, 1280, 1024", MonitorMoveLogLine(*second));
    const std::optional<TMonitorMove> wrapped = NextMonitorMove(three, 2);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(0, wrapped->MonitorIndex);
}

TEST(WindowModesTest, AWakeUpPlansTheModeStateAndView)
{
    struct Case {
        const char* name;
        int32_t current, mode, view, currentView;
        bool show, startMaximized;
        bool switchMode;
        std::optional<uint8_t> state;
        std::optional<int32_t> viewMode;
    };
    // An empty state or view leaves the window's own alone: asking for view 1 while it shows plans
    // no view, and a mode switch plans no state even when the window is to be shown.
    const Case cases[] = {
        {"same normal mode, shown maximised", 0, 0, 3, 1, true, true, false, PlacementMaximized, 3},
        {"same normal mode, shown normal", 0, 0, 1, 1, true, false, false, PlacementNormal, std::nullopt},
        {"same mode, not shown", 0, 0, 2, 1, false, true, false, std::nullopt, 2},
        {"tiny forces view 0", 1, 1, 5, 3, true, true, false, PlacementNormal, 0},
        {"into tiny: placement re-applied, view 0", 0, 1, 4, 2, true, true, true, std::nullopt, 0},
        {"into normal", 1, 0, 4, 0, true, true, true, std::nullopt, 4},
    };
    for (const Case& c : cases) {
        const TWakeUpPlan plan = PlanWakeUp(c.current, c.mode, c.view, c.currentView, c.show, c.startMaximized);
        EXPECT_EQ(c.switchMode, plan.SwitchMode) << c.name;
        EXPECT_EQ(c.state, plan.State) << c.name;
        EXPECT_EQ(c.viewMode, plan.ViewMode) << c.name;
    }
    const TWindowPlacement placements[2] = {{10, 20, 800, 600, PlacementMaximized, PlacementMinimized},
                                            {5, 6, 140, 120, PlacementNormal, PlacementNormal}};
    // The figure after the slash combines both states: 258 is more than the one byte of State can
    // hold, and normal after normal prints 0.
    EXPECT_EQ("Wakeup. mode=tiny, n(10,20,800,600/258), t(5,6,140,120/0), f=yes", WakeUpLogLine(1, placements, true));
    EXPECT_EQ(380, ModeMinimumSize(0).Width);
    EXPECT_EQ(120, ModeMinimumSize(1).Height);
}

// A window in the mode it is woken into: shown, restored from minimised, the view selected; the
// mode is not switched again.
class TWakeHost : public IWakeUpHost {
public:
    QWidget window;
    int32_t mode = 0;
    int32_t view = 2;
    // Records every switch, so that a needless switch to the mode already set would show up too.
    std::vector<int32_t> switches;
    QWidget* MainWindow() override { return &window; }
    int32_t WindowMode() const override { return mode; }
    void SetWindowMode(int32_t Mode, bool) override
    {
        switches.push_back(Mode);
        mode = Mode;
    }
    int32_t ViewMode() const override { return view; }
    void SelectStatusView(int32_t ViewMode) override { view = ViewMode; }
    std::vector<QWidget*> FormsToFront() override { return {}; }
};

TEST(WindowModesTest, AWakeUpShowsAMinimisedWindowInItsMode)
{
    // The host holds a QWidget, which Qt allows only once an application object exists.
    testing::TestApp();
    TCoreTestDouble core;
    const TWindowPlacement placements[2] = {};
    TWakeHost host;
    host.window.showMinimized();
    WakeUp(host, placements, 0, 4, true, false, false);
    EXPECT_TRUE(host.window.isVisible());
    EXPECT_FALSE(host.window.isMinimized());
    EXPECT_TRUE(host.window.isEnabled());
    EXPECT_TRUE(host.switches.empty());
    EXPECT_EQ(4, host.view);

    // View 4 is asked for again, but tiny mode turns it into 0. The single entry in switches also
    // shows that the first wake-up added none.
    WakeUp(host, placements, 1, 4, true, false, false);
    EXPECT_EQ(std::vector<int32_t>{1}, host.switches);
    EXPECT_EQ(0, host.view);
}

}  // namespace
}  // namespace orbenta
