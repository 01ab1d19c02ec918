#include "foundation/util/FormPlacement.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/util/CursorStack.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {
namespace {

// Two 1920 x 1080 monitors side by side, the primary on the left; a 40-pixel task bar at the
// bottom of each.
TMonitorLayout TwoMonitors()
{
    TMonitorLayout layout;
    // Each entry holds the whole monitor first and its work area second, as left, top, right and
    // bottom. Forms are fitted to the second, hence the 1040 in the results below.
    layout.Monitors.push_back({{0, 0, 1920, 1080}, {0, 0, 1920, 1040}});
    layout.Monitors.push_back({{1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}});
    return layout;
}

TEST(Monitors, NearestMonitor)
{
    const TMonitorLayout layout = TwoMonitors();
    EXPECT_EQ(0, layout.NearestToRect({100, 100, 500, 500}));
    EXPECT_EQ(1, layout.NearestToRect({2000, 100, 2500, 500}));
    // Of its 400 pixels of width, 120 lie on the first monitor and 280 on the second.
    EXPECT_EQ(1, layout.NearestToRect({1800, 0, 2200, 100}));  // more of it on the second
    EXPECT_EQ(0, layout.NearestToRect({-5000, 10, -4000, 20}));  // off-screen: the closest
    EXPECT_EQ(1, layout.NearestToRect({9000, 2000, 9100, 2100}));
    // The right edge does not belong to a monitor: x = 1920 is already the first column of the
    // second.
    EXPECT_EQ(1, layout.NearestToPoint(1920, 0));
    // Without monitors the index is -1, the value the last row of the clip cases passes as its
    // monitor.
    EXPECT_EQ(-1, TMonitorLayout{}.NearestToRect({0, 0, 1, 1}));
}

// The first four numbers are the stored placement and the last four the expected one. As the rows
// show, alignment 0 means left or top, 1 right or bottom, 2 centred and 3 stretched.
struct ClipCase {
    const char* name;
    int32_t left, top, width, height;
    TFormShape form;
    int monitor;
    int32_t hAlign, vAlign;
    int32_t left2, top2, width2, height2;
};

TEST(ClipFormToMonitor, Cases)
{
    const TMonitorLayout layout = TwoMonitors();
    const TFormShape sizeable{true, 0, 0};
    const TFormShape fixed{false, 300, 200};
    // Centring 800 x 600 in 1920 x 1040 gives (1920 - 800) / 2 = 560 and (1040 - 600) / 2 = 220;
    // the second monitor adds its origin, 1920 + 560 = 2480. A position that is refused in one
    // direction is aligned anew in both: the form at -5000, 100 ends at 0, 0 and loses its valid
    // top.
    const ClipCase cases[] = {
        {"inside stays", 100, 50, 800, 600, sizeable, 0, 2, 2, 100, 50, 800, 600},
        {"unset centres", UnsetFormPos, UnsetFormPos, 800, 600, sizeable, 0, 2, 2, 560, 220, 800, 600},
        {"unset on the second monitor", UnsetFormPos, UnsetFormPos, 800, 600, sizeable, 1, 2, 2, 2480, 220, 800, 600},
        // Stored on the primary at 100 and placed for the second monitor: moved by its origin.
        {"re-based onto the second monitor", 100, 50, 800, 600, sizeable, 1, 0, 0, 2020, 50, 800, 600},
        // Stored on the second monitor, the main form now on the primary: moved back.
        {"re-based onto the primary", 2020, 50, 800, 600, sizeable, 0, 0, 0, 100, 50, 800, 600},
        {"far off-screen to the left", -5000, 100, 800, 600, sizeable, 0, 0, 0, 0, 0, 800, 600},
        {"far off-screen, aligned right", -5000, 100, 800, 600, sizeable, 0, 1, 1, 1120, 440, 800, 600},
        {"far off-screen, stretched", -5000, 100, 800, 600, sizeable, 0, 3, 3, 0, 0, 1920, 1040},
        {"too big is limited", 10, 10, 3000, 2000, sizeable, 0, 0, 0, 10, 10, 1920, 1040},
        {"fixed size keeps its size", 100, 100, 999, 999, fixed, 0, 0, 0, 100, 100, 300, 200},
        {"fixed size asked to stretch is centred", UnsetFormPos, UnsetFormPos, 999, 999, fixed, 0, 3, 3, 810, 420,
         300, 200},
        {"too close to the right edge", 1900, 100, 800, 600, sizeable, 0, 2, 0, 560, 0, 800, 600},
        {"too close to the bottom edge", 100, 990, 800, 600, sizeable, 0, 0, 1, 0, 440, 800, 600},
        {"just inside the right margin", 1880, 100, 30, 600, sizeable, 0, 2, 2, 1880, 100, 30, 600},
        // Mostly on the second monitor, so it counts as stored there and is moved by its origin.
        {"mostly on the other monitor", 1880, 100, 800, 600, sizeable, 0, 0, 0, 0, 0, 800, 600},
        {"no monitor: a 1920 x 1080 area", -50, 0, 800, 600, sizeable, -1, 2, 2, 560, 240, 800, 600},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        // ClipFormToMonitor changes these four in place, so it works on copies and the row keeps
        // its input.
        int32_t left = c.left, top = c.top, width = c.width, height = c.height;
        ClipFormToMonitor(left, top, width, height, c.form, layout, c.monitor, c.hAlign, c.vAlign);
        EXPECT_EQ(c.left2, left);
        EXPECT_EQ(c.top2, top);
        EXPECT_EQ(c.width2, width);
        EXPECT_EQ(c.height2, height);
    }
}

TEST(FitPointToWorkArea, Cases)
{
    const TRect wa{0, 0, 1920, 1040};
    // The right edge may reach 1920, so the left one is at most 1920 - 400 = 1520.
    EXPECT_EQ((TPoint{1520, 100}), FitPointToWorkArea(1800, 100, 400, 300, wa));
    EXPECT_EQ((TPoint{100, 100}), FitPointToWorkArea(100, 100, 400, 300, wa));
    EXPECT_EQ((TPoint{0, 0}), FitPointToWorkArea(-30, -20, 400, 300, wa));
    EXPECT_EQ((TPoint{1520, 740}), FitPointToWorkArea(1700, 900, 400, 300, wa));
    // When the form is wider than the area the right edge wins: 1920 - 2000 = -80, so the left
    // part is cut off.
    EXPECT_EQ((TPoint{-80, 0}), FitPointToWorkArea(-10, 0, 2000, 300, wa));  // wider than the area
}

TEST(PlaceBesideArea, Cases)
{
    const TRect wa{0, 0, 1280, 800};
    struct Case {
        TRect area;
        int32_t width, height;
        TPoint expected;
    };
    // In the third row 1280 - 1100 = 180 pixels are free on the right and 200 on the left, both
    // less than 300. The left side wins, and 200 - 300 = -100 is pulled in to 0. In the last row
    // the top moves from 600 to 800 - 400 = 400.
    const Case cases[] = {
        {{100, 50, 800, 600}, 300, 400, {800, 50}},   // room on the right
        {{400, 50, 1100, 600}, 300, 400, {100, 50}},  // room only on the left
        {{200, 50, 1100, 600}, 300, 400, {0, 50}},    // neither: the wider side (left), pulled in
        {{150, 50, 1000, 600}, 300, 400, {980, 50}},  // neither, more room on the right
        {{100, 600, 800, 790}, 300, 400, {800, 400}}, // would reach below the work area
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, PlaceBesideArea(c.area, c.width, c.height, wa)) << c.area.Left << " " << c.area.Top;
}

class IniPlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the file name, so two tests of this fixture do not share a
        // file. One left by an earlier run is removed before the ini object is made, or its
        // entries could show up in this test.
        path = std::filesystem::temp_directory_path() /
               ("placement-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini");
        std::filesystem::remove(path);
        ini = std::make_unique<TMemIniFile>(path.string());
    }
    void TearDown() override { std::filesystem::remove(path); }

    std::filesystem::path path;
    std::unique_ptr<TMemIniFile> ini;
};

TEST_F(IniPlacementTest, WritesPositionsOnlyForNormalForms)
{
    // The flag after the name says whether the form is sizeable: such a form stores four numbers,
    // a fixed one only its position. The state is stored in every case, but the position only for
    // a normal window, since the bounds of a maximised one are not those to return to.
    WriteFormPlacement(*ini, "MainForm", true, TWindowState::wsNormal, 100, 50, 800, 600);
    WriteFormPlacement(*ini, "Dialog", false, TWindowState::wsNormal, -20, 7, 300, 200);
    WriteFormPlacement(*ini, "Viewer", true, TWindowState::wsMaximized, 1, 2, 3, 4);
    EXPECT_EQ("100 50 800 600", ini->ReadString("WindowPositions", "MainForm", ""));
    EXPECT_EQ("0", ini->ReadString("WindowStates", "MainForm", ""));
    EXPECT_EQ("-20 7", ini->ReadString("WindowPositions", "Dialog", ""));
    EXPECT_FALSE(ini->ValueExists("WindowPositions", "Viewer"));
    EXPECT_EQ("2", ini->ReadString("WindowStates", "Viewer", ""));

    // A maximised form keeps its earlier position.
    WriteFormPlacement(*ini, "MainForm", true, TWindowState::wsMaximized, 9, 9, 9, 9);
    EXPECT_EQ("100 50 800 600", ini->ReadString("WindowPositions", "MainForm", ""));
}

TEST_F(IniPlacementTest, ReadsWhatWasWritten)
{
    WriteFormPlacement(*ini, "MainForm", true, TWindowState::wsNormal, 100, 50, 800, 600);
    TStoredPlacement p = ReadFormPlacement(*ini, "MainForm", true, 1, 2);
    EXPECT_EQ(100, p.X);
    EXPECT_EQ(50, p.Y);
    EXPECT_EQ(800, p.Width);
    EXPECT_EQ(600, p.Height);
    EXPECT_EQ(TWindowState::wsNormal, p.State);

    // A fixed-size form ignores a stored size; a short entry leaves the defaults.
    p = ReadFormPlacement(*ini, "MainForm", false, 1, 2);
    // The stored width is 800, but the form is read as fixed here, so the caller's default of 1
    // comes back.
    EXPECT_EQ(1, p.Width);
    ini->WriteString("WindowPositions", "Short", "10 20");
    p = ReadFormPlacement(*ini, "Short", true, 640, 480);
    EXPECT_EQ(10, p.X);
    EXPECT_EQ(480, p.Height);

    p = ReadFormPlacement(*ini, "Missing", true, 640, 480);
    EXPECT_EQ(UnsetFormPos, p.X);
    EXPECT_EQ(UnsetFormPos, p.Y);
    EXPECT_EQ(640, p.Width);

    // 7 is not a known state, and reading it gives a normal window instead of an error.
    ini->WriteInteger("WindowStates", "Odd", 7);
    EXPECT_EQ(TWindowState::wsNormal, ReadFormPlacement(*ini, "Odd", true, 1, 1).State);
}

TEST_F(IniPlacementTest, AnEntryThatIsNoListOfIntegersRaises)
{
    // Two or four integers separated by blanks are accepted in the tests above; one, three, a
    // comma or a word raises. A caller of ReadFormPlacement must expect EConvertError when the
    // entry was edited by hand.
    for (const char* entry : {"10", "10,20", "x 20", "10 20 abc 5", "10 20 30"}) {
        SCOPED_TRACE(entry);
        ini->WriteString("WindowPositions", "Bad", entry);
        EXPECT_THROW(ReadFormPlacement(*ini, "Bad", true, 1, 1), EConvertError);
    }
}

class CursorStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = SetScreenCursorAccess({[this] { return screen; }, [this](TCursor c) {
                                              screen = c;
                                              shown.push_back(c);
                                          }});
    }
    void TearDown() override
    {
        while (CursorStackDepth() > 0) PopCursor();
        SetScreenCursorAccess(previous);
    }
    TCursor screen = crDefault;
    std::vector<TCursor> shown;
    TScreenCursorAccess previous;
};

TEST_F(CursorStackTest, PushAndPopRestoreInOrder)
{
    screen = crHandPoint;
    PushCursor(crCross);
    PushHourGlass();
    EXPECT_EQ(crHourGlass, screen);
    PopCursor();
    EXPECT_EQ(crCross, screen);
    PopCursor();
    EXPECT_EQ(crHandPoint, screen);
    PopCursor();  // empty: nothing happens
    EXPECT_EQ(crHandPoint, screen);
    // Two pushes and two pops give four entries; the pop on the empty stack adds none.
    EXPECT_EQ((std::vector<TCursor>{crCross, crHourGlass, crCross, crHandPoint}), shown);
}

TEST_F(CursorStackTest, NestedAutoHourGlassesRestoreWhenTheOuterEnds)
{
    {
        IntfPtr<IInterface> outer = AutoHourGlass();
        {
            IntfPtr<IInterface> inner = AutoHourGlass();
            IntfPtr<IInterface> copy = inner;
            inner.reset();
            // Resetting inner drops one of two references. The cursor is popped only when copy,
            // the last one, ends with the block.
            EXPECT_EQ(2, CursorStackDepth());  // still referenced
        }
        EXPECT_EQ(crHourGlass, screen);
        EXPECT_EQ(1, CursorStackDepth());
    }
    EXPECT_EQ(crDefault, screen);
    EXPECT_EQ(0, CursorStackDepth());
}

TEST(CursorStack, WorksWithoutAScreen)
{
    const TCursor before = GetScreenCursor();
    {
        // The result has to be kept in a variable: dropped at once, it would restore the cursor at
        // the end of this statement.
        auto busy = AutoCursor(crSQLWait);
        EXPECT_EQ(crSQLWait, GetScreenCursor());
    }
    EXPECT_EQ(before, GetScreenCursor());
}

}  // namespace
}  // namespace orbenta
