// The main window's rules that need no window: its command-line switches, whether it may close,
// and its placements in the ini.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mainwindow/CloseQuery.h"
#include "app/mainwindow/MainCaption.h"
#include "app/mainwindow/PatientCheckClock.h"
#include "app/mainwindow/ToolBarFlowPanel.h"
#include "app/mainwindow/WindowPlacement.h"
#include "app/mainwindow/WindowSwitches.h"
#include "foundation/settings/ProgramSettings.h"
#include "model/records/DentistData.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/PatientData.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

// Feeds the window's rules with plain values and compares their answers, several of them row by
// row from a table. Switches are scanned into a TGd, closing is decided from a state of five
// flags, and tool bars and captions are worked out without a widget. Placements make a round trip
// through an ini file in a temporary folder, and their bookkeeping is followed through a series of
// size changes on one placement. The patient clock also keeps its count from call to call, so the
// order of its ticks matters.
TEST(WindowSwitchesTest, LinkReplicationAndDatabaseCheckSwitches)
{
    struct TCase {
        std::vector<std::string> Args;
        bool Linked, Replication, SkipCheck;
    };
    const TCase cases[] = {
        {{}, false, false, false},
        {{"-dde"}, true, false, false},
        {{"/DDE"}, true, false, false},
        {{"-ddex"}, false, false, false},  // "dde" only as the whole switch
        {{"/LINK:pms 7"}, true, false, false},
        {{"-Link:"}, true, false, false},
        {{"link:x", "dde"}, false, false, false},  // without "-" or "/" nothing counts
        {{"-SkipDbCheck"}, false, false, true},
        {{"/skipdbcheckplease"}, false, false, true},
        {{"-replicationserver"}, false, true, false},
        {{"-link:pms", "/ReplicationServer"}, false, true, false},  // a replication server never runs linked
        {{"-replicationserverx"}, false, false, false},
    };
    for (const TCase& c : cases) {
        // A new TGd for each row: the scan leaves a flag on when no switch touches it, as the last
        // check shows, so a shared one would carry linked mode into later rows.
        TGd data;
        ScanWindowSwitches(c.Args, data);
        const std::string args = c.Args.empty() ? "(none)" : c.Args.front();
        EXPECT_EQ(c.Linked, data.LinkedMode) << args;
        EXPECT_EQ(c.Replication, data.ReplicationServerStart) << args;
        EXPECT_EQ(c.SkipCheck, data.SkipDatabaseCheck) << args;
    }
    // Linked mode from the settings stays on without switches.
    TGd data;
    data.LinkedMode = true;
    ScanWindowSwitches({"-pid:3"}, data);
    EXPECT_TRUE(data.LinkedMode);
}

// The flags have an order of rank. A forced close wins over everything, then tiny mode returns to
// normal whatever the link does. The question comes only when linked mode and an active link meet
// and the warning is not turned off; each of these missing alone gives a plain close.
TEST(CloseQueryTest, TinyModeLinkedModeAndForcedClose)
{
    using A = TCloseQueryAnswer;
    struct TCase {
        TCloseQueryState State;
        A Answer;
    };
    // Forced, tiny, linked, link active, no warning.
    const TCase cases[] = {
        {{false, false, false, false, false}, A::Close},
        {{false, true, false, false, false}, A::ReturnToNormalMode},
        {{false, true, true, true, true}, A::ReturnToNormalMode},
        {{true, true, true, true, false}, A::Close},  // a forced close never asks, not even tiny
        {{false, false, true, true, false}, A::Ask},
        {{false, false, true, false, false}, A::Close},  // linked, but no link is open
        {{false, false, false, true, false}, A::Close},
        {{false, false, true, true, true}, A::Close},  // CloseBtnNoWarning
        {{true, false, true, true, false}, A::Close},
    };
    int row = 0;
    for (const TCase& c : cases) EXPECT_EQ(c.Answer, DecideCloseQuery(c.State)) << "row " << row++;
}

class WindowPlacementTest : public ::testing::Test {
protected:
    // Must stay above file, whose initialiser asks it for the path; members are initialised in the
    // order they are declared.
    testing_support::TTempFolder temp{"placement"};
    std::string file = temp.PathOf("user.ini");
};

TEST_F(WindowPlacementTest, MissingKeysTakeTheCurrentBoundsMaximisedAndTheTinyWindowStartsNormal)
{
    TMemIniFile ini(file);
    // A state is stored for the tiny window and must be ignored, while the width next to it is
    // used. The values are read back from memory, so no UpdateFile is needed.
    ini.WriteInteger("TinyWindow", "State", 2);
    ini.WriteInteger("TinyWindow", "Width", 150);
    TWindowPlacement placements[2];
    ReadWindowPlacements(ini, {10, 20, 800, 600, 0, 0}, placements);
    EXPECT_EQ(10, placements[0].Left);
    EXPECT_EQ(20, placements[0].Top);
    EXPECT_EQ(800, placements[0].Width);
    EXPECT_EQ(600, placements[0].Height);
    // The bounds handed in carry state 0, yet a missing State key reads as maximised: only
    // position and size fall back to the current window.
    EXPECT_EQ(PlacementMaximized, placements[0].State);
    EXPECT_EQ(150, placements[1].Width);
    EXPECT_EQ(PlacementNormal, placements[1].State);
}

TEST_F(WindowPlacementTest, AWindowClosedMinimisedIsStoredInItsStateBefore)
{
    struct TCase {
        uint8_t State, Previous, Written;
    };
    // A minimised window takes its previous state, or normal when that is minimised as well. In
    // the last row 0x82 without bit 7 is 2, the maximised state.
    const TCase cases[] = {
        {PlacementMinimized, PlacementMaximized, PlacementMaximized},
        {PlacementMinimized, PlacementNormal, PlacementNormal},
        {PlacementMinimized, PlacementMinimized, PlacementNormal},  // never stored as an icon
        {PlacementMaximized, PlacementNormal, PlacementMaximized},
        {0x82, PlacementNormal, PlacementMaximized},  // bit 7 is no state
    };
    for (const TCase& c : cases) {
        TWindowPlacement placements[2];
        placements[0] = {-5, 7, 640, 480, c.State, c.Previous};
        placements[1] = {1, 2, 140, 120, PlacementNormal, PlacementNormal};
        {
            // The writer has to reach the file before the second ini object reads it; without
            // UpdateFile the reader would find the row before, or nothing at all.
            TMemIniFile ini(file);
            WriteWindowPlacements(ini, placements);
            ini.UpdateFile();
        }
        TMemIniFile ini(file);
        // No row expects -1, so a missing key cannot pass for a stored state.
        EXPECT_EQ(c.Written, ini.ReadInteger("Window", "State", -1)) << int(c.State) << "/" << int(c.Previous);
        TWindowPlacement back[2];
        // The fallback bounds are all zero, so -5, 480 and 140 can only come from the file.
        ReadWindowPlacements(ini, {}, back);
        EXPECT_EQ(-5, back[0].Left);
        EXPECT_EQ(480, back[0].Height);
        EXPECT_EQ(140, back[1].Width);
    }
}

TEST(WindowPlacementBookkeepingTest, SizesAndStatesFollowTheWindow)
{
    TWindowPlacement p{0, 0, 800, 600, PlacementNormal, PlacementNormal};
    NoteWindowSized(p, PlacementNormal, 700, 500, false);  // before the placement is loaded
    EXPECT_EQ(800, p.Width);
    NoteWindowSized(p, PlacementNormal, 700, 500, true);
    EXPECT_EQ(700, p.Width);
    EXPECT_EQ(500, p.Height);
    // The state is taken although the size is not, which is why the minimising below finds
    // maximised as the previous state.
    NoteWindowSized(p, PlacementMaximized, 1920, 1080, true);
    EXPECT_EQ(700, p.Width);  // a maximised size is not the user's
    NoteWindowSized(p, PlacementMinimized, 0, 0, true);
    EXPECT_EQ(PlacementMinimized, p.State);
    EXPECT_EQ(PlacementMaximized, p.PreviousState);
    NoteWindowSized(p, PlacementNormal, 710, 510, true);
    EXPECT_EQ(710, p.Width);
    EXPECT_EQ(PlacementMinimized, p.PreviousState);

    EXPECT_EQ(PlacementMaximized, UnlinkedStartState(PlacementNormal, true));
    EXPECT_EQ(PlacementNormal, UnlinkedStartState(PlacementNormal, false));
    EXPECT_EQ(PlacementNormal, UnlinkedStartState(PlacementMinimized, true));
    EXPECT_EQ(PlacementMaximized, UnlinkedStartState(PlacementMaximized, false));
}

TEST(ToolBarFlowTest, BarsFlowIntoRowsThatFitThePanel)
{
    const std::vector<QSize> bars{{300, 30}, {200, 40}, {250, 30}, {100, 30}};
    struct TCase {
        int Width;
        std::vector<QPoint> Positions;
        int Height;
    };
    // The widths add up to 850, and a row must stay narrower than the panel, so 851 holds all four
    // bars and 850 sends the last one down. A row is as high as its tallest bar: at 560 the second
    // row starts at 40 and the height is 40 + 30 = 70. At 250 each bar has its own row, 30 + 40 +
    // 30 + 30 = 130.
    const TCase cases[] = {
        {1000, {{0, 0}, {300, 0}, {500, 0}, {750, 0}}, 40},
        {851, {{0, 0}, {300, 0}, {500, 0}, {750, 0}}, 40},  // the last pixel column stays free
        {850, {{0, 0}, {300, 0}, {500, 0}, {0, 40}}, 70},
        {560, {{0, 0}, {300, 0}, {0, 40}, {250, 40}}, 70},
        {250, {{0, 0}, {0, 30}, {0, 70}, {0, 100}}, 130},  // too wide for the panel: alone in its row
    };
    for (const TCase& c : cases) {
        const TFlowLayout layout = FlowToolBars(bars, c.Width);
        EXPECT_EQ(c.Positions, layout.Positions) << c.Width;
        EXPECT_EQ(c.Height, layout.Height) << c.Width;
    }
    EXPECT_EQ(0, FlowToolBars({}, 500).Height);
}

TEST(MainCaptionTest, LabelClinicAndPatientAsTheSettingsAsk)
{
    TProgramSettings settings;
    TDentistData clinic;
    clinic.ClinicID = 4;
    clinic.ClinicName = "Dental Care North";
    TPatientData patient;
    patient.PatientID = "17";
    patient.PatientSrcID = "P-17";
    patient.FirstName = "Jan";
    patient.LastName = "Berg, van der";

    // The patient's id and name show only where the user's role allows them.
    const TRoleFunctionCheck previous = SetRoleFunctionCheck([](int32_t, int32_t) { return true; });
    EXPECT_EQ("Orbenta", MainWindowCaption(settings, nullptr, nullptr));
    settings.CaptionLabel = "Room 3";
    EXPECT_EQ("Orbenta - Room 3 - Dental Care North", MainWindowCaption(settings, &clinic, nullptr))
        << "the clinic is named unless the user asks otherwise";
    settings.DisplayDentistName = false;
    EXPECT_EQ("Orbenta - Room 3", MainWindowCaption(settings, &clinic, nullptr));
    settings.DisplayDentistName = true;
    EXPECT_EQ("Orbenta - Room 3 - Dental Care North", MainWindowCaption(settings, &clinic, nullptr));
    // The caption shows PatientSrcID, not PatientID, and moves the part after the comma in front
    // of the last name.
    EXPECT_EQ("Orbenta - Room 3 - Dental Care North - P-17: Jan van der Berg",
              MainWindowCaption(settings, &clinic, &patient));
    settings.DisplayPatientID = false;
    EXPECT_EQ("Orbenta - Room 3 - Dental Care North - Jan van der Berg", MainWindowCaption(settings, &clinic, &patient));
    settings.DisplayPatientName = false;  // nothing of the patient left to show
    EXPECT_EQ("Orbenta - Room 3 - Dental Care North", MainWindowCaption(settings, &clinic, &patient));

    clinic.ClinicID = 0;  // no clinic chosen
    settings.DisplayPatientName = true;
    // The pointer is still set and the names are still filled: an empty PatientID alone means that
    // no patient is open, as ClinicID 0 does for the clinic.
    patient.PatientID.clear();  // no patient open
    EXPECT_EQ("Orbenta - Room 3", MainWindowCaption(settings, &clinic, &patient));
    SetRoleFunctionCheck(previous);
}

TEST(PatientCheckClockTest, ChecksRunOnlyAfterTheIntervalAndWhenAllowed)
{
    TPatientCheckClock clock;
    std::vector<bool> due;
    // Three ticks of 100 only reach the interval of 300; the fourth is due and starts the count
    // again, so the eighth is the next.
    for (int tick = 0; tick < 8; ++tick) due.push_back(clock.Tick(100, 300, true, true));
    EXPECT_EQ((std::vector<bool>{false, false, false, true, false, false, false, true}), due);
    // Disabled or without storage the time still counts and starts again, but nothing runs.
    for (int tick = 0; tick < 3; ++tick) EXPECT_FALSE(clock.Tick(100, 300, false, true));
    // This fourth tick would have been due. It is dropped, not saved up: otherwise the first tick
    // of the next round, or the allowed one at the end, would answer true.
    EXPECT_FALSE(clock.Tick(100, 300, false, true));
    for (int tick = 0; tick < 3; ++tick) EXPECT_FALSE(clock.Tick(100, 300, true, false));
    EXPECT_FALSE(clock.Tick(100, 300, true, false));
    EXPECT_FALSE(clock.Tick(100, 300, true, true));
}

}  // namespace
}  // namespace orbenta
