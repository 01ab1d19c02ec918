/*
 * Checks the dental chart widget against a fake host: loading and saving through it, caption
 * naming, layout, hit testing, mouse and keyboard selection, dentition switching and painting. The
 * fixture fills a 66-entry status block in the host, loads the chart from it and shows the widget
 * before a test body runs. Tests then change the host's block or numbering mode and reload, or
 * send Qt events to points computed from the chart's own layout, and read the result back from the
 * chart's lists or the host's recorded values. Expected coordinates belong to a given widget size,
 * so a test that resizes the chart does so before using them.
 */
#include "viewer/status/O3ToothStatus.h"
#include "viewer/status/tests/ToothChartGeometry.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>

#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "model/fields/ToothUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

// The acquisition host's side: hands out a block as its reader would build one without an ini
// section, and records what the chart asked for.
class TTestHost : public IToothStatusHost {
public:
    // The order of the block is what the index checks rely on: 0-31 permanent teeth, 32-35 their
    // bitewings, 36-55 primary teeth, 56-59 the same four bitewings again, 60-65 the other types.
    TTestHost()
    {
        static const char* const Bitewings[] = {"bwR1", "bwR2", "bwL1", "bwL2"};
        static const char* const Others[] = {"PAN", "CEPH", "OCCLU", "OCCLL", "TOMO", "PAS"};
        // Two-digit codes are built as quadrant then position: i = 0 gives 11, i = 8 gives 21 and
        // i = 31 gives 3 + 1 = 4 and 7 + 1 = 8, so 48.
        for (int i = 0; i < 32; ++i) Block[i].Code = std::to_string((i / 8 + 1) * 10 + i % 8 + 1);
        // Primary quadrants start at 5 and hold five teeth each: i = 0 gives 51 and i = 19 gives
        // 85.
        for (int i = 0; i < 20; ++i) Block[36 + i].Code = std::to_string((i / 5 + 5) * 10 + i % 5 + 1);
        // Both dentitions get their own entries for the same four bitewing codes, so a code alone
        // does not identify an entry; its index does.
        for (int b = 0; b < 4; ++b) {
            Block[32 + b].Code = Block[56 + b].Code = Bitewings[b];
            Block[32 + b].Kind = Block[56 + b].Kind = 1;
        }
        for (int i = 0; i < 6; ++i) {
            Block[60 + i].Code = Others[i];
            Block[60 + i].Kind = 2;
        }
    }

    void LoadToothStatus(const TCustomIniFile* Ini, uint8_t Kind, uint8_t DefaultAcquisitionMode,
                         const TCategoryScaleFactors& CategoryScaleFactors, const TDefaultRotations& DefaultRotations,
                         TToothStatusBlock& Out) override
    {
        // Only the address is kept. The fake never reads the ini, so the data a test gets comes
        // from Block alone.
        LoadedIni = Ini;
        LoadedKind = Kind;
        LoadedMode = DefaultAcquisitionMode;
        LoadedFactors = CategoryScaleFactors;
        LoadedRotations = DefaultRotations;
        // Replaces the caller's whole block, so a test has to edit Block before it calls
        // LoadFromIni.
        Out = Block;
    }
    void SaveToothStatus(TCustomIniFile& Ini, uint8_t Kind, const TToothStatusBlock& In) override
    {
        SavedIni = &Ini;
        SavedKind = Kind;
        Saved = In;
        // Counting the calls lets a test tell a skipped save from one that stored the same data
        // again.
        ++Saves;
    }
    // Read afresh on each call, so a test can switch the numbering system on a live chart and then
    // reload it or rebuild its names.
    int32_t GetToothNumberMode() override { return NumberMode; }

    TToothStatusBlock Block;
    // FDI is the starting system; tests that need other tooth names set this before loading or
    // renaming.
    int32_t NumberMode = tnsFdi;
    const TCustomIniFile* LoadedIni = nullptr;
    uint8_t LoadedKind = 0;
    // Starts at 0, so the 2 that the load test expects can only have come from the chart.
    uint8_t LoadedMode = 0;
    TCategoryScaleFactors LoadedFactors{};
    TDefaultRotations LoadedRotations{};
    TCustomIniFile* SavedIni = nullptr;
    uint8_t SavedKind = 0;
    TToothStatusBlock Saved;
    int Saves = 0;
};

// Owns a fresh host and chart for each test, while the application, the language manager and the
// tooth name globals are set up once for the suite.
class ToothChart : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt needs an application object before a widget can be constructed, so this comes ahead
        // of everything else.
        orbenta::testing::TestApp();
        // The language manager is shared by the whole process and another suite may have activated
        // it already; the check keeps the section from being added twice.
        if (!GlobalLangManager->IsActive()) {
            GlobalLangManager->SetLangId(9);
            GlobalLangManager->AddResourceSection("glob", HInstance());
            GlobalLangManager->SetActive(true);
        }
        // Built from the language manager, so it follows the activation above. TearDownTestSuite
        // releases it after the last test of the suite.
        CreateToothUtilsGlb(*GlobalLangManager);
    }
    static void TearDownTestSuite() { FreeToothUtilsGlb(); }

    // A chart of 600 x 440: centre (248, 220), arch 302 x 420 (narrowed for the bitewings beside
    // the buttons).
    void SetUp() override
    {
        Chart = std::make_unique<TO3ToothStatus>(Host);
        // The size is set before the teeth are loaded, so the first layout is already the 600 x
        // 440 one that the tests start from.
        Chart->resize(600, 440);
        Chart->LoadTeeth(Host.Block);
        Chart->show();
        // Mouse and paint tests need a window that is really on screen. A failed assertion here
        // makes the framework skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Chart.get()));
    }

    // The widget point of an item's centre.
    QPoint At(const TTooth& Tooth) const
    {
        // The buttons for the other types store widget coordinates, whereas teeth and bitewings
        // store offsets from the arch centre. At 700 x 440 tooth 0 has the offset (-15, -196) and
        // the centre is (298, 220), which gives (283, 24).
        if (Tooth.Shape == TTooth::ShapeAbsoluteRect) return {Tooth.X, Tooth.Y};
        return {Chart->CenterX() + Tooth.X, Chart->CenterY() + Tooth.Y};
    }
    // The index refers to the active dentition, so the same number means a different tooth after
    // SetDentition(true).
    QPoint AtTooth(int Index) const { return At(*Chart->ActiveList().Items(Index)); }
    // Looks at the active list only and returns rising indices, whatever the order of the clicks.
    // Selected buttons of the other types do not show up here and are checked on their own list.
    std::vector<int> Selected() const
    {
        std::vector<int> result;
        for (int i = 0; i < Chart->ActiveList().Count(); ++i)
            if (Chart->ActiveList().Items(i)->Selected) result.push_back(i);
        return result;
    }

    // Declared before the chart, so it is destroyed after it; the chart calls back into this host
    // while it lives.
    TTestHost Host;
    std::unique_ptr<TO3ToothStatus> Chart;
};

TEST_F(ToothChart, LoadsThroughTheHostWithTheChartsDefaults)
{
    TMemIniFile ini("");
    Host.Block[5].Caption = "Mine";
    Host.Block[5].ScaleFactor = 1.25;
    Chart->LoadFromIni(3, &ini);
    EXPECT_EQ(&ini, Host.LoadedIni);
    EXPECT_EQ(3, Host.LoadedKind);
    EXPECT_EQ(2, Host.LoadedMode);
    EXPECT_EQ((TCategoryScaleFactors{1.0, 1.3, 1.05, 1.0, 1.0, 1.0, 1.0, 1.0}), Host.LoadedFactors);
    EXPECT_EQ(TDefaultRotations{}, Host.LoadedRotations);

    // 32 teeth plus 4 bitewings, 20 teeth plus 4 bitewings, and 6 others: together the 66 entries
    // of the block.
    ASSERT_EQ(36, Chart->PermanentTeeth().Count());
    ASSERT_EQ(24, Chart->PrimaryTeeth().Count());
    ASSERT_EQ(6, Chart->OtherTypes().Count());
    EXPECT_EQ("Mine", Chart->PermanentTeeth().Items(5)->Caption);
    EXPECT_DOUBLE_EQ(1.25, Chart->PermanentTeeth().Items(5)->Status.ScaleFactor);
    struct TCase {
        TToothList& List;
        int Index;
        const char* Code;
        uint8_t Shape;
    } Cases[] = {
        {Chart->PermanentTeeth(), 0, "11", TTooth::ShapeRound},
        {Chart->PermanentTeeth(), 31, "48", TTooth::ShapeRound},
        {Chart->PermanentTeeth(), 32, "bwR1", TTooth::ShapeSplitRect},
        {Chart->PrimaryTeeth(), 19, "85", TTooth::ShapeRound},
        {Chart->PrimaryTeeth(), 23, "bwL2", TTooth::ShapeSplitRect},
        {Chart->OtherTypes(), 0, "PAN", TTooth::ShapeAbsoluteRect},
        {Chart->OtherTypes(), 5, "PAS", TTooth::ShapeAbsoluteRect},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Code);
        EXPECT_EQ(C.Code, C.List.Items(C.Index)->Code);
        EXPECT_EQ(C.Shape, C.List.Items(C.Index)->Shape);
    }
    // Loading puts the focus on the first permanent item, which is where the keyboard test starts
    // from.
    EXPECT_EQ(Chart->PermanentTeeth().Items(0), Chart->FocusItem());
}

TEST_F(ToothChart, EmptyCaptionsShowTheNameOfTheNumberingSystem)
{
    Host.NumberMode = tnsUniversal;
    Chart->LoadTeeth(Host.Block);
    // The block's captions are empty here, so the chart fills them in from the numbering system;
    // bitewings show their code and the other types a language string instead.
    EXPECT_EQ("8", Chart->PermanentTeeth().Items(0)->Caption);    // 11
    EXPECT_EQ("32", Chart->PermanentTeeth().Items(31)->Caption);  // 48
    EXPECT_EQ("E", Chart->PrimaryTeeth().Items(0)->Caption);      // 51
    EXPECT_EQ("bwR1", Chart->PermanentTeeth().Items(32)->Caption);
    EXPECT_EQ(GetLangStr(1120), Chart->OtherTypes().Items(0)->Caption);

    // BuildToothNames renames the teeth only.
    Chart->PermanentTeeth().Items(32)->Caption = "left";
    // Changing the mode alone renames nothing; the names follow at the next BuildToothNames or
    // LoadTeeth.
    Host.NumberMode = tnsHaderup;
    Chart->BuildToothNames();
    EXPECT_EQ("1+", Chart->PermanentTeeth().Items(0)->Caption);
    EXPECT_EQ("05-", Chart->PrimaryTeeth().Items(19)->Caption);
    // A rebuild leaves a bitewing's own caption alone.
    EXPECT_EQ("left", Chart->PermanentTeeth().Items(32)->Caption);
}

TEST_F(ToothChart, CaptionsEqualToTheAutomaticNameAreStoredEmpty)
{
    Host.Block[3].Rotation = 2;
    Host.Block[3].ScannerProfile = "A4";
    Host.Block[61].DefaultPixelSize = 96.5;
    Chart->LoadTeeth(Host.Block);
    // Set on the loaded items rather than in the block, so the save has to collect them from the
    // chart.
    Chart->PermanentTeeth().Items(1)->Caption = "Front";
    Chart->PrimaryTeeth().Items(2)->Caption = std::string(30, 'x');

    TMemIniFile ini("");
    Chart->SaveToIni(7, &ini);
    ASSERT_EQ(1, Host.Saves);
    EXPECT_EQ(&ini, Host.SavedIni);
    EXPECT_EQ(7, Host.SavedKind);
    const TToothStatusBlock& saved = Host.Saved;
    // Loading had filled this caption with the automatic name. Saving turns it back into an empty
    // one, so that the tooth is not tied to the numbering system in use at the time.
    EXPECT_EQ("", saved[0].Caption);
    EXPECT_EQ("Front", saved[1].Caption);
    // Saved index 38 is primary item 2, as the primary teeth start at 36; the 30 characters set
    // above are cut to 25.
    EXPECT_EQ(std::string(25, 'x'), saved[38].Caption);  // short strings hold 25 characters
    EXPECT_EQ("", saved[32].Caption);
    EXPECT_EQ("", saved[60].Caption);
    EXPECT_EQ("12", saved[1].Code);
    EXPECT_EQ(2, saved[3].Rotation);
    EXPECT_EQ("A4", saved[3].ScannerProfile);
    EXPECT_DOUBLE_EQ(96.5, saved[61].DefaultPixelSize);
    EXPECT_EQ(2, saved[65].Kind);

    // Loaded again under another numbering system, the stored-empty caption follows it.
    Host.Block = saved;
    // The saved block is now the input, which makes this a full round trip: the empty caption of
    // tooth 11 becomes "ur1", while the custom "Front" stays.
    Host.NumberMode = tnsQuadrantLetters;
    Chart->LoadTeeth(Host.Block);
    EXPECT_EQ("ur1", Chart->PermanentTeeth().Items(0)->Caption);
    EXPECT_EQ("Front", Chart->PermanentTeeth().Items(1)->Caption);

    // Without an ini there is nowhere to save to, so the host must not be called and the count
    // stays at 1.
    Chart->SaveToIni(7, nullptr);
    EXPECT_EQ(1, Host.Saves);
}

TEST_F(ToothChart, LaysTheArchOutAroundTheCentre)
{
    // Wide enough for the whole arch beside the buttons.
    Chart->resize(700, 440);
    // The button column takes 104 pixels off the width: (700 - 104) / 2 = 298. At the fixture's
    // 600 the centre is 248, less than the 255 to the outer bitewing, which is why the full arch
    // needs the wider chart.
    EXPECT_EQ(298, Chart->CenterX());
    EXPECT_EQ(220, Chart->CenterY());
    EXPECT_EQ(340, Chart->ArchWidth());
    EXPECT_EQ(420, Chart->ArchHeight());
    // X and Y are offsets of an item's centre from the arch centre, with Y growing downwards. The
    // quadrants mirror each other: item 0 is at (-15, -196), item 8 at (15, -196) and item 16 at
    // (15, 196).
    struct TCase {
        bool Primary;
        int Index;
        int X, Y, Width, Height;
    } Cases[] = {
        {false, 0, -15, -196, 26, 26},   // upper right central incisor, at the top middle
        {false, 1, -46, -189, 26, 26},
        {false, 7, -156, -19, 26, 26},   // quadrant 1 ends at the left
        {false, 8, 15, -196, 26, 26},
        {false, 16, 15, 196, 26, 26},
        {false, 31, -156, 19, 26, 26},
        {false, 32, -200, 0, 39, 78},    // bitewings on the centre line
        {false, 33, -255, 0, 39, 78},
        {false, 34, 200, 0, 39, 78},
        {false, 35, 255, 0, 39, 78},
        {true, 0, -20, -165, 26, 26},    // primary teeth: narrower arch
        {true, 9, 124, -26, 26, 26},
        {true, 17, -89, 118, 26, 26},
        {true, 20, -200, 0, 39, 78},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << (C.Primary ? "primary " : "permanent ") << C.Index);
        const TTooth& t = *(C.Primary ? Chart->PrimaryTeeth() : Chart->PermanentTeeth()).Items(C.Index);
        EXPECT_EQ(C.X, t.X);
        EXPECT_EQ(C.Y, t.Y);
        EXPECT_EQ(C.Width, t.Width);
        EXPECT_EQ(C.Height, t.Height);
    }
    // Buttons at the right edge, hidden ones leave no gap.
    Chart->OtherTypes().Items(1)->Visible = false;
    // Visible is a plain field, so the buttons move up only when the layout is run again.
    Chart->LayoutTeeth();
    EXPECT_EQ(QPoint(642, 26), At(*Chart->OtherTypes().Items(0)));
    // Buttons stand 52 pixels apart from y = 26. With button 1 hidden, button 2 takes the second
    // place at 78 and button 5 the fifth at 26 + 4 * 52 = 234.
    EXPECT_EQ(QPoint(642, 78), At(*Chart->OtherTypes().Items(2)));
    EXPECT_EQ(QPoint(642, 234), At(*Chart->OtherTypes().Items(5)));

    Chart->SetShowOtherTypes(false);
    // Without the button column the arch is centred on the full width, 700 / 2.
    EXPECT_EQ(350, Chart->CenterX());

    // A small chart narrows the arch.
    Chart->resize(320, 200);
    // The buttons are still hidden here, so the whole 320 pixels count and 170 remain for the
    // arch.
    EXPECT_EQ(320 - 20 - 130, Chart->ArchWidth());
    EXPECT_EQ(192, Chart->ArchHeight());
}

// A chart as wide as the input form makes it beside its image list, and wider, keeps every tooth,
// bitewing and button whole inside it and apart from each other.
TEST_F(ToothChart, AtEveryWidthEachItemLiesWholeInsideAndApart)
{
    for (const bool buttons : {true, false}) {
        Chart->SetShowOtherTypes(buttons);
        for (const int width : {600, 700, 900}) {
            SCOPED_TRACE(::testing::Message() << width << (buttons ? " with buttons" : ""));
            Chart->resize(width, 440);
            // Comparing with an empty list, rather than testing a flag, makes a failure print each
            // layout fault by name.
            EXPECT_EQ(std::vector<std::string>{}, orbenta::testing::ToothChartLayoutFaults(*Chart));
        }
    }
}

TEST_F(ToothChart, ToothHitWithinSeventeenPixelsBitewingInsideItsRectangle)
{
    // At 700 x 440 (the whole arch): tooth 0's centre is (283, 24), bitewing 32's (98, 220) with
    // 39 x 78.
    Chart->resize(700, 440);
    struct TCase {
        int X, Y;
        int Hit;  // index in the permanent list, -1 none
    } Cases[] = {
        {283, 24, 0},  {283, 41, 0},  {283, 42, -1}, {266, 24, 0}, {295, 36, 0},  // 12,12: 16.97
        {296, 37, -1},                                                             // 13,13: 18.4
        {79, 181, 32}, {78, 181, -1}, {118, 260, 32}, {119, 220, -1}, {98, 261, -1},
    };
    // The tooth limit is inclusive: 17 pixels below the centre hits and 18 misses. The bitewing
    // covers x 79 to 118 and y 181 to 260, both ends included, so it reaches 19 pixels to the left
    // of its centre but 20 to the right.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << C.X << "," << C.Y);
        // A hit from the previous case would otherwise still be selected and spoil the comparison
        // for a miss.
        Chart->ClearSelection();
        EXPECT_EQ(C.Hit >= 0, Chart->SelectToothAt(C.X, C.Y));
        EXPECT_EQ(C.Hit >= 0 ? std::vector<int>{C.Hit} : std::vector<int>{}, Selected());
    }
}

TEST_F(ToothChart, ClickSelectsOneShiftAddsDraggingAddsEachTooth)
{
    int changes = 0;
    Chart->SetOnChange([&] { ++changes; });
    QTest::mouseClick(Chart.get(), Qt::LeftButton, {}, AtTooth(3));
    EXPECT_EQ(std::vector<int>{3}, Selected());
    EXPECT_EQ(Chart->ActiveList().Items(3), Chart->FocusItem());
    EXPECT_EQ(Chart->ActiveList().Items(3), Chart->Anchor());
    EXPECT_EQ(1, changes);

    QTest::mouseClick(Chart.get(), Qt::LeftButton, Qt::ShiftModifier, AtTooth(10));
    EXPECT_EQ((std::vector<int>{3, 10}), Selected());
    // Once Shift is let go, the owner's clearing clears.
    QTest::keyRelease(Chart.get(), Qt::Key_Shift);
    // The Shift click carried the modifier in the mouse event only, with no key events, so the
    // release had to be sent separately for this call to clear anything.
    Chart->ClearSelection();
    EXPECT_EQ(std::vector<int>{}, Selected());
    QTest::mouseClick(Chart.get(), Qt::LeftButton, Qt::ShiftModifier, AtTooth(3));
    QTest::mouseClick(Chart.get(), Qt::LeftButton, Qt::ShiftModifier, AtTooth(10));
    EXPECT_EQ((std::vector<int>{3, 10}), Selected());
    QTest::mouseClick(Chart.get(), Qt::LeftButton, {}, AtTooth(12));
    // A plain click replaces the earlier selection {3, 10} instead of adding to it.
    EXPECT_EQ(std::vector<int>{12}, Selected());

    // Dragging across three teeth and releasing over an empty spot: all three, no change event.
    changes = 0;
    // The press has no Shift, so it drops tooth 12 and starts a new selection with 16; the moves
    // then add 17 and 18.
    QTest::mousePress(Chart.get(), Qt::LeftButton, {}, AtTooth(16));
    QTest::mouseMove(Chart.get(), AtTooth(17));
    QTest::mouseMove(Chart.get(), AtTooth(18));
    QTest::mouseRelease(Chart.get(), Qt::LeftButton, {}, QPoint(Chart->CenterX(), Chart->CenterY()));
    EXPECT_EQ((std::vector<int>{16, 17, 18}), Selected());
    EXPECT_EQ(0, changes);

    // A click on an empty spot clears the selection; a click on a button selects only it.
    QTest::mouseClick(Chart.get(), Qt::LeftButton, {}, QPoint(Chart->CenterX(), Chart->CenterY()));
    EXPECT_EQ(std::vector<int>{}, Selected());
    QTest::mouseClick(Chart.get(), Qt::LeftButton, {}, At(*Chart->OtherTypes().Items(1)));
    EXPECT_TRUE(Chart->OtherTypes().Items(1)->Selected);
    // The drag raised no event, and the two clicks after it, on the empty spot and on the button,
    // raise one between them.
    EXPECT_EQ(1, changes);
    QTest::mouseClick(Chart.get(), Qt::LeftButton, {}, AtTooth(0));
    // Selecting a tooth also deselects the buttons, although they live in a list of their own.
    EXPECT_FALSE(Chart->OtherTypes().Items(1)->Selected);
    EXPECT_EQ(std::vector<int>{0}, Selected());
}

TEST_F(ToothChart, RightClickSelectsAndOpensTheMenuAtTheTooth)
{
    QMenu menu;
    menu.addAction("x");
    Chart->SetPopupMenu(&menu);
    QTest::mouseClick(Chart.get(), Qt::RightButton, {}, AtTooth(9));
    EXPECT_EQ(std::vector<int>{9}, Selected());
    EXPECT_EQ(Chart->ActiveList().Items(9), Chart->Anchor());
    EXPECT_TRUE(menu.isVisible());
    // Hidden again so that the next visibility check can only pass if the second click reopens the
    // menu.
    menu.hide();
    QTest::mouseClick(Chart.get(), Qt::RightButton, {}, QPoint(Chart->CenterX(), Chart->CenterY()));
    // A right click on an empty spot still opens the menu but leaves no anchor, so code behind the
    // menu has to expect null.
    EXPECT_EQ(nullptr, Chart->Anchor());
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

// Needs no widget: the move is a function of index, item count and key, and an index returned
// unchanged means that the focus stays.
TEST(ToothChartKeyMove, FollowsTheArchTable)
{
    constexpr int L = Qt::Key_Left, R = Qt::Key_Right, U = Qt::Key_Up, D = Qt::Key_Down;
    struct TCase {
        int Count, Index, Key, Expected;
    } Cases[] = {
        {36, 0, R, 8},   {36, 0, L, 1},   {36, 0, U, 0},   {36, 0, D, 1},   {36, 3, L, 4},   {36, 3, U, 2},
        {36, 7, D, 32},  {36, 7, L, 32},  {36, 7, R, 6},   {36, 8, L, 0},   {36, 8, U, 8},   {36, 12, L, 11},
        {36, 15, R, 34}, {36, 16, L, 24}, {36, 16, U, 17}, {36, 20, U, 21}, {36, 20, D, 19}, {36, 23, U, 34},
        {36, 24, R, 16}, {36, 27, L, 28}, {36, 31, U, 32}, {36, 31, D, 30}, {36, 32, U, 7},  {36, 32, L, 33}, {36, 33, L, 33},
        {36, 33, R, 32}, {36, 34, L, 23}, {36, 34, U, 15}, {36, 35, R, 35}, {36, 35, L, 34},
        // The primary list takes the table as it is; moves outside the list stay put.
        {24, 0, R, 8},   {24, 7, D, 20},  {24, 15, R, 22}, {24, 23, R, 22}, {24, 23, U, 22}, {24, 16, L, 16},
        {24, 22, R, 23},
    };
    // Bitewing targets sit 12 lower in the short list: Down from 7 gives 32 of 36 items but 20 of
    // 24. Left from 16 leads to 24, which is past the last index 23 of the short list, so the
    // focus stays at 16.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << C.Count << " items, index " << C.Index << " key " << C.Key);
        EXPECT_EQ(C.Expected, ToothChartKeyMove(C.Index, C.Count, C.Key));
    }
}

TEST_F(ToothChart, KeysMoveTheFocusAndSpaceSelects)
{
    int clicks = 0;
    Chart->SetOnClick([&] { ++clicks; });
    Chart->setFocus();
    QTest::keyClick(Chart.get(), Qt::Key_Right);
    // Focus starts on item 0, and Right crosses the midline to item 8, the first tooth of the next
    // quadrant, as in the arch table.
    EXPECT_EQ(Chart->ActiveList().Items(8), Chart->FocusItem());
    QTest::keyClick(Chart.get(), Qt::Key_Space);
    EXPECT_EQ(std::vector<int>{8}, Selected());
    QTest::keyClick(Chart.get(), Qt::Key_Down);
    QTest::keyClick(Chart.get(), Qt::Key_Space, Qt::ShiftModifier);
    // Moving the focus does not touch the selection; Shift with Space adds the focused item 9 to
    // it.
    EXPECT_EQ((std::vector<int>{8, 9}), Selected());
    QTest::keyClick(Chart.get(), Qt::Key_Space);
    EXPECT_EQ(std::vector<int>{9}, Selected());
    QTest::keyClick(Chart.get(), Qt::Key_Space, Qt::ShiftModifier);
    // Shift with Space toggles: item 9 was the only one selected, so pressing it again leaves
    // nothing.
    EXPECT_EQ(std::vector<int>{}, Selected());
    QTest::keyClick(Chart.get(), Qt::Key_Return);
    // One click event over the whole sequence, so arrows and Space must not raise their own on top
    // of the one for Return.
    EXPECT_EQ(1, clicks);
}

TEST_F(ToothChart, SwitchingTheDentitionFiresOnceAndFocusesItsFirstItem)
{
    int switches = 0;
    Chart->SetOnDentitionChange([&] { ++switches; });
    Chart->SetDentition(true);
    Chart->SetDentition(true);
    // The second call asks for the dentition already shown and must not notify again.
    EXPECT_EQ(1, switches);
    EXPECT_TRUE(Chart->Primary());
    EXPECT_EQ(&Chart->PrimaryTeeth(), &Chart->ActiveList());
    EXPECT_EQ(Chart->PrimaryTeeth().Items(0), Chart->FocusItem());
    // Hits now go to the primary teeth.
    QTest::mouseClick(Chart.get(), Qt::LeftButton, {}, AtTooth(9));
    EXPECT_EQ(std::vector<int>{9}, Selected());
    // Index 9 exists in both lists, so the permanent one is checked too, to show that the hit went
    // to the visible teeth alone.
    EXPECT_FALSE(Chart->PermanentTeeth().AnySelected());
    Chart->SetDentition(false);
    EXPECT_EQ(2, switches);
}

TEST_F(ToothChart, PaintsSelectedTeethWhiteOthersSilver)
{
    Chart->SelectToothAt(AtTooth(2).x(), AtTooth(2).y());
    const QImage image = Chart->grab().toImage();
    // Below the caption, inside the tooth.
    const auto inside = [&](int Index) { return image.pixelColor(AtTooth(Index) + QPoint(1, 9)); };
    // The probe lies about 9 pixels from the centre, within the 13-pixel radius of a 26-pixel
    // tooth and clear of the caption text.
    EXPECT_EQ(QColor(Qt::white), inside(2));
    EXPECT_EQ(QColor(192, 192, 192), inside(3));
}

TEST_F(ToothChart, WithoutPermanentItemsTheChartStaysEmpty)
{
    Chart->ClearTeeth();
    Chart->resize(500, 300);
    Chart->LayoutTeeth();
    // A fresh layout at 500 would give (500 - 104) / 2 = 198; with no permanent items, neither the
    // resize nor the explicit call recomputes the centre.
    EXPECT_EQ(248, Chart->CenterX());  // the layout of the loaded size stayed
    EXPECT_FALSE(Chart->SelectToothAt(248, 220));
    // Clearing the teeth also drops the focus item, so it cannot point at an item that is gone.
    EXPECT_EQ(nullptr, Chart->FocusItem());
}

TEST(ToothNumberingName, NamesTheFourSystemsAndFallsBackToFdi)
{
    // This suite does not use the fixture, so it prepares the application and the language manager
    // itself and also works when run alone.
    orbenta::testing::TestApp();
    if (!GlobalLangManager->IsActive()) {
        GlobalLangManager->SetLangId(9);
        GlobalLangManager->AddResourceSection("glob", HInstance());
        GlobalLangManager->SetActive(true);
    }
    const std::pair<int32_t, const char*> Cases[] = {{0, "FDI"}, {1, "USA"}, {2, "Danish"},
                                                     {3, "British"}, {4, "FDI"}, {-1, "FDI"}};
    // Values on both sides of the range, 4 and -1, fall back to FDI, so a bad stored setting still
    // yields a name.
    for (const auto& [System, Name] : Cases) EXPECT_EQ(Name, ToothNumberingName(System)) << System;
}

}  // namespace
}  // namespace orbenta
