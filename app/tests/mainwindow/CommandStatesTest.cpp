// The command states as a function of the facts and the role: which blocks a change kind runs, the
// database, clinic, patient and image-window facts, refused role functions, and the application
// to actions and controls by name.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/CoreStages.h"
#include "app/mainwindow/CommandStates.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

// The facts of a database open with a current clinic, as a role-free user sees them.
TCommandFacts ClinicOpen()
{
    // Only these four facts are set. Everything else keeps the defaults of TCommandFacts, so a
    // test that depends on another fact sets it itself.
    TCommandFacts facts;
    facts.DatabaseOpen = facts.ClinicCurrent = facts.MayOpenPatients = facts.AccessAllowed = true;
    return facts;
}

// Builds on ClinicOpen(), so a patient here always comes with an open database, a current clinic
// and the access grant. Tests that need a patient without one of these clear that fact afterwards.
TCommandFacts PatientOpen()
{
    TCommandFacts facts = ClinicOpen();
    facts.PatientOpen = true;
    return facts;
}

// Builds a role check from the function numbers it turns down. Every number outside the set is
// granted, and an empty set refuses nothing.
std::function<bool(int32_t)> Refusing(std::set<int32_t> Refused)
{
    // The set is captured by value because the returned function is stored in the facts and called
    // long after the parameter is gone.
    return [Refused](int32_t Function) { return !Refused.contains(Function); };
}

// A command's expected state; none: the run must not touch it.
struct TExpected {
    // The name is also the key for TCommandStates::Find, so it must match the command's name
    // exactly.
    const char* Name;
    // Left empty together with Visible, this means that the run must hold no state for the command
    // at all. Left empty beside a set Visible, it means that only the visibility is compared.
    std::optional<bool> Enabled;
    // The default lets a two-value entry check enabling alone: {"ViewMenu", true} says nothing
    // about visibility, while {"SelectPatItem", false, false} checks both.
    std::optional<bool> Visible = std::nullopt;
};

// One run of UpdateCommandStates: the kinds select the blocks, the facts feed their rules, and
// Expected lists only the commands of interest. A command that is not listed is not checked.
struct TCase {
    const char* What;
    TChangeKinds Kinds;
    TCommandFacts Facts;
    std::vector<TExpected> Expected;
};

// Builds the variants first and then the table. Each variant starts from a complete set of facts
// and changes only what its row is about, so a failing row points to that change.
std::vector<TCase> Cases()
{
    // Nothing is set, not even Allowed. The table still expects AboutItem to be on here, so facts
    // without a role check must not refuse that function.
    TCommandFacts closed;
    TCommandFacts dbOnly;
    dbOnly.DatabaseOpen = true;
    TCommandFacts statusPage = PatientOpen();
    // The patient stays open, so printing and photo properties remain on, while the commands that
    // work on the page's image, such as RotateMirrorMenu and ResetImgItem, go off.
    statusPage.StatusPage = true;
    TCommandFacts greyImage = PatientOpen();
    greyImage.ImageWindowActive = true;
    greyImage.ActiveImageColour = false;
    // Copied from the grey image so that the colour flag is the only difference. ToothWhitenerItem
    // and SmileBtn must change from off to on through that flag alone.
    TCommandFacts colourImage = greyImage;
    colourImage.ActiveImageColour = true;
    TCommandFacts noXrays = PatientOpen();
    // Refusing 2512 must switch off both the button and the menu item of this one view; SvColorBtn
    // and SvCompareBtn stay on.
    noXrays.Allowed = Refusing({2512});
    TCommandFacts noViews = PatientOpen();
    // 2500 stands above the single views: with it refused, the listed view buttons and items go
    // off as well, although their own function numbers are still granted.
    noViews.Allowed = Refusing({2500});
    TCommandFacts noAcquire = PatientOpen();
    // 3001 covers acquiring, importing from diskette and the filters, but not printing: PrintBtn
    // stays on in this row.
    noAcquire.Allowed = Refusing({3001});
    TCommandFacts noSettings = closed;
    // Starts from closed facts and runs with ckRoles only, which shows that the role block needs
    // no database. LogWindowsMenu is hidden here, whereas a closed database alone leaves it
    // visible but disabled.
    noSettings.Allowed = Refusing({6004, 5000});
    TCommandFacts profiles = PatientOpen();
    profiles.Allowed = Refusing({2511, 3027});
    // The checked setting keeps CompLeftTopIVPanel visible although the item that belongs to the
    // profiles is refused, so panel and item follow different inputs.
    profiles.ImageAreaProfilesChecked = true;
    TCommandFacts noAccess = ClinicOpen();
    noAccess.MayOpenPatients = noAccess.AccessAllowed = false;
    // The patient is set after access is withdrawn, which gives an open patient without a grant.
    // RefreshPatItem stays on, but moving and closing the patient do not.
    noAccess.PatientOpen = true;
    TCommandFacts options = PatientOpen();
    options.EnableRecentPatients = options.EnableDeletePhotos = options.AutoImportEnabled = true;
    options.HasImageDeviceManager = true;
    options.PatReplicationClient = options.WaitingRoom = true;
    TCommandFacts oldBackend = options;
    // Copied after all the options are set, so PatReplicationClient is still true. ReplicateBtn
    // must be hidden all the same: the client setting is not enough without a backend that
    // replicates.
    oldBackend.ReplicationBackend = false;

    // Most rows run ckAll. The last three run a single kind and use entries without any expected
    // value to prove that the other blocks stayed out, for example PrintBtn in the ckImage row.
    return {
        {"before the database opens only commands without it are on", ckAll, closed,
         {{"ViewMenu", false}, {"ImageMenu", false}, {"DatabaseMenu", false}, {"CfgAppSettingsItem", false},
          {"CfgDevSettingsItem", false}, {"IniFileSettingsItem", false, false}, {"PatientMenu", false},
          {"PrintBtn", false}, {"SvCompareBtn", false}, {"AboutItem", true}, {"CfgDbSettingsItem", true},
          {"MonitorTestItem", true}, {"LogWindowsMenu", false, true}, {"SelectPatItem", false, false},
          {"ViewImageAreaProfilesItem", true}, {"DentistsItem", std::nullopt, false}}},
        {"an open database without a clinic opens no patient", ckAll, dbOnly,
         {{"ViewMenu", true}, {"DatabaseMenu", true}, {"StatisticsItem", true}, {"SvXraysBtn", true},
          {"SvXraysItem", true}, {"PatientMenu", false}, {"SelectPatItem", false, false},
          {"LogWindowsMenu", false, true}, {"ClosePatientItem", false}, {"DentistsItem", std::nullopt, true}}},
        {"a clinic lets patients be opened", ckAll, ClinicOpen(),
         {{"PatientMenu", true}, {"SelectPatItem", true, true}, {"DentistsItem", std::nullopt, true},
          {"NewPatientItem", true}, {"FromDisketteItem", true}, {"SearchImagesBtn", true},
          {"ClosePatientItem", false}, {"PrintBtn", false}, {"MainPrintMenu", false}, {"ToothWhitenerItem", false},
          {"OpenRecentPatientMenu", std::nullopt, false}}},
        {"an open patient on the compare page, no image window", ckAll, PatientOpen(),
         {{"ClosePatientItem", true}, {"PrintBtn", true}, {"PrintProfBtn", true}, {"MainPrintMenu", true},
          {"PaintBtn", true}, {"NewPhoto3Btn", true}, {"Acquire3Item", true}, {"RotateMirrorMenu", true},
          {"EffectsMenu", true}, {"BwCloseAllItem", true}, {"ToothWhitenerItem", true}, {"SmileBtn", true},
          {"ExportOriginalItem", false}, {"DuplicateItem", false}, {"BwCloseItem", false},
          {"DeletePatientItem", false}, {"AutoImportBtn", false}, {"ReplicateBtn", std::nullopt, false}}},
        {"a status page has no image of its own", ckAll, statusPage,
         {{"RotateMirrorMenu", false}, {"EffectsMenu", false}, {"BwCloseAllItem", false},
          {"ResetImgItem", false}, {"ToothWhitenerItem", false}, {"PrintBtn", true}, {"PhotoPropItem", true}}},
        {"a grey image cannot be whitened", ckAll, greyImage,
         {{"ToothWhitenerItem", false}, {"SmileBtn", false}, {"ExportOriginalItem", true}, {"CopyItem", true},
          {"DuplicateItem", true}, {"BwCloseItem", true}, {"BwRotate90Item", true}}},
        {"a colour image can", ckAll, colourImage, {{"ToothWhitenerItem", true}, {"SmileBtn", true}}},
        {"a refused view leaves the others", ckAll, noXrays,
         {{"SvXraysBtn", false}, {"SvXraysItem", false}, {"SvColorBtn", true}, {"SvCompareBtn", true},
          {"StatusViewMenu", true}}},
        {"a refused status-view menu takes every view button with it", ckAll, noViews,
         {{"StatusViewMenu", false}, {"SvCompareBtn", false}, {"SvCompareItem", false}, {"SvColorBtn", false},
          {"svNotificationsBtn", false}, {"SvCtViewItem", false}}},
        {"without image rights nothing acquires or filters", ckAll, noAcquire,
         {{"PaintBtn", false}, {"NewPhoto1Btn", false}, {"Acquire1Item", false}, {"VideoBtn", false},
          {"ScannerBtn", false}, {"DocScanBtn", false}, {"FromDisketteItem", false}, {"EffectsMenu", false},
          {"DuplicateItem", false}, {"PrintBtn", true}, {"ResetImgItem", false}}},
        {"refused help and log functions hide their items", ckRoles, noSettings,
         {{"AboutItem", false}, {"LogWindowsMenu", false, false}, {"WindowsExplorerItem", true, true},
          {"FDbLbOpenExplorerHereItem", true, true}}},
        {"image-area profiles and printing follow their own functions", ckAll, profiles,
         {{"ViewImageAreaProfilesItem", false}, {"CompLeftTopIVPanel", std::nullopt, true},
          {"CompLeftTopIVCb", true}, {"PrintBtn", false}, {"MainPrintMenu", false}, {"FlbPrintCurrentItem", false},
          {"EmailBtn", true}}},
        {"a patient open without the access grant cannot be moved", ckAll, noAccess,
         {{"MoveToPatientItem", false}, {"MoveFromPatientItem", false}, {"ClosePatientItem", false},
          {"RefreshPatItem", true}, {"PatientMenu", false}, {"DentistsItem", std::nullopt, false}}},
        {"the settings the rules read", ckAll, options,
         {{"OpenRecentPatientMenu", std::nullopt, true}, {"DeletePatientItem", true}, {"AutoImportBtn", true},
          {"AutoImportItem", true}, {"ReplicateBtn", std::nullopt, true}, {"WaitingRoomItem", true},
          {"IniFileSettingsItem", true, true}}},
        {"a backend without replication hides the button", ckAll, oldBackend,
         {{"ReplicateBtn", std::nullopt, false}, {"IniFileSettingsItem", true, true}}},
        {"an image change runs the image block and the zoom buttons only", ckImage, PatientOpen(),
         {{"ZoomInBtn", true}, {"LoupeBtn", true}, {"RotateMirrorMenu", true}, {"PrintBtn", std::nullopt},
          {"PatientMenu", std::nullopt}, {"ViewMenu", std::nullopt}, {"AboutItem", std::nullopt}}},
        {"a clinic change runs the clinic, patient and image blocks", ckClinic, PatientOpen(),
         {{"PatientMenu", true}, {"PrintBtn", true}, {"RotateMirrorMenu", true}, {"ViewMenu", std::nullopt},
          {"DatabaseMenu", std::nullopt}, {"AboutItem", std::nullopt}, {"ZoomInBtn", std::nullopt}}},
        {"a patient change runs the patient and image blocks", ckPatient, PatientOpen(),
         {{"PrintBtn", true}, {"ResetImgItem", true}, {"PatientMenu", std::nullopt},
          {"SvCompareBtn", std::nullopt}}},
    };
}

TEST(CommandStatesTest, FactsAndRoleGiveTheStatesOfEveryBlockThatMeetsTheKinds)
{
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.What);
        // Each row gets its own result, so no state can carry over from one row to the next.
        const TCommandStates states = UpdateCommandStates(c.Kinds, c.Facts);
        for (const TExpected& expected : c.Expected) {
            SCOPED_TRACE(expected.Name);
            const TCommandState* state = states.Find(expected.Name);
            // An entry without expectations demands a missing state, not a disabled one: a state
            // that is present would overwrite what an earlier run had set on the command.
            if (!expected.Enabled && !expected.Visible) {
                EXPECT_EQ(nullptr, state);
                continue;
            }
            // The pointer is used below, so a missing state has to end the test here. The rows
            // after it are then not run.
            ASSERT_NE(nullptr, state);
            if (expected.Enabled) {
                // Both sides are optional values, so a state that exists but leaves Enabled unset
                // fails against an expected false as well as against true.
                EXPECT_EQ(expected.Enabled, state->Enabled);
            }
            if (expected.Visible) {
                EXPECT_EQ(expected.Visible, state->Visible);
            }
        }
    }
}

TEST(CommandStatesTest, CtChangesTouchNoCommandOfTheWindowAndOnlyClinicBlocksLog)
{
    // A CT change yields no command states, yet the table below expects CtPageStates for it: the
    // two results are independent of each other.
    EXPECT_TRUE(UpdateCommandStates(ckCt, PatientOpen()).States.empty());
    // The CT page's own commands follow database, CT and role changes, nothing else.
    const std::pair<TChangeKinds, bool> ctPage[] = {{ckCt, true},       {ckDatabase, true}, {ckRoles, true},
                                                    {ckClinic, false},  {ckPatient, false}, {ckImage, false},
                                                    {ckAll, true},      {ckClinic | ckImage, false}};
    // The kinds are combined as bits. One matching bit is enough, as in ckAll, while ckClinic |
    // ckImage contains none of the three that refresh the CT page. The number is printed to
    // identify a failing row.
    for (const auto& [kinds, refreshed] : ctPage)
        EXPECT_EQ(refreshed, UpdateCommandStates(kinds, PatientOpen()).CtPageStates) << int(kinds);
    EXPECT_TRUE(UpdateCommandStates(ckPatient, PatientOpen()).LogLines.empty());
    TCommandFacts facts = ClinicOpen();
    facts.MayOpenPatients = false;
    facts.FullAccess = true;
    // The whole vector is compared, so the wording, the order and the number of lines all count.
    EXPECT_EQ(std::vector<std::string>({"CanOpenPatients: false", "Full access: true"}),
              UpdateCommandStates(ckClinic, facts).LogLines);
}

TEST(CommandStatesTest, DeleteCommandsNeedThePatientTheSettingAndASelectionTheRoleMayDelete)
{
    // Only the order of the dates matters here: the cases compare this value with itself and with
    // created + 1.
    const TDateTime created = 46000;
    // Produces the facts for one deletion case. ViewMode 6 is the file page, where the selected
    // entry counts; the cases with mode 0 look at the selected image instead.
    auto facts = [&](int32_t ViewMode, bool FileSelected, std::optional<TDateTime> Image, std::set<int32_t> Refused,
                     TDateTime OwnFrom) {
        TCommandFacts f = PatientOpen();
        f.EnableDeletePhotos = true;
        f.ViewMode = ViewMode;
        f.FileEntrySelected = FileSelected;
        f.SelectedImageCreated = Image;
        f.Allowed = Refusing(Refused);
        // Grants a function only from OwnFrom onwards. With 3002 refused, OwnFrom = created gives
        // 46000 >= 46000 and deletion is allowed; created + 1 gives 46000 >= 46001 and it is not.
        // Refusing 3000 too closes this second way.
        f.AllowedForDate = [Refused, OwnFrom](int32_t Function, TDateTime Date) {
            return !Refused.contains(Function) && Date >= OwnFrom;
        };
        return f;
    };
    struct TDeleteCase {
        const char* What;
        TCommandFacts Facts;
        bool Enabled;
    };
    // This and the next variant start from the row that allows deletion and clear one fact each,
    // so only that fact can explain the refusal.
    TCommandFacts noPatient = facts(0, false, created, {}, 0);
    noPatient.PatientOpen = false;
    TCommandFacts notEnabled = facts(0, false, created, {}, 0);
    notEnabled.EnableDeletePhotos = false;
    const TDeleteCase cases[] = {
        {"any image may go", facts(0, false, created, {}, 0), true},
        {"no image selected", facts(0, false, std::nullopt, {}, 0), false},
        {"only own images, this one is recent enough", facts(0, false, created, {3002}, created), true},
        {"only own images, this one is older", facts(0, false, created, {3002}, created + 1), false},
        {"neither function", facts(0, false, created, {3002, 3000}, 0), false},
        {"file page with an entry selected", facts(6, true, std::nullopt, {3002, 3000}, 0), true},
        {"file page without one, an image selected elsewhere", facts(6, false, created, {}, 0), false},
        {"a file entry means nothing on the compare page", facts(0, true, std::nullopt, {}, 0), false},
        {"no patient open", noPatient, false},
        {"deleting photos switched off", notEnabled, false},
    };
    for (const TDeleteCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(c.Enabled, DeleteCommandsEnabled(c.Facts));
        // ckImage alone must refresh the three delete commands, since selecting another image can
        // change the answer without a change of patient.
        const TCommandStates states = UpdateCommandStates(ckImage, c.Facts);
        for (const char* name : {"FlbDeleteItem", "DeleteBtn", "DeleteItem"})
            EXPECT_EQ(c.Enabled, states.Find(name)->Enabled) << name;
    }
}

TEST(CommandStatesTest, NarrowWindowsHideTheWideButtons)
{
    struct TWidthCase {
        bool Maximized;
        int32_t Screen, Placement;
        bool Wide;
    };
    // The limit lies between 690 and 691. A maximized window is judged by the screen width, so 690
    // stays narrow even with a placement of 2000; otherwise the placement width decides, and a
    // screen of 4000 does not help.
    const TWidthCase cases[] = {
        {true, 691, 100, true},  {true, 690, 2000, false}, {false, 400, 691, true},
        {false, 4000, 690, false}, {false, 4000, 0, false},
    };
    for (const TWidthCase& c : cases)
        EXPECT_EQ(c.Wide, IsWideWindow(c.Maximized, c.Screen, c.Placement))
            << c.Maximized << " " << c.Screen << " " << c.Placement;
    for (bool wide : {false, true})
        for (bool autoImport : {false, true}) {
            // All four combinations are run, because AutoImportBtn needs both a wide window and
            // the setting, while the other buttons depend on the width alone.
            const TCommandStates states = WidthRuleStates(wide, autoImport);
            for (const char* name : {"PaintBtn", "DeleteBtn", "VideoBtn", "ScannerBtn"})
                EXPECT_EQ(wide, states.Find(name)->Visible) << name;
            EXPECT_EQ(wide && autoImport, states.Find("AutoImportBtn")->Visible);
            // The width rule sets visibility only. Leaving Enabled empty keeps it from overriding
            // what the role and patient rules decided.
            EXPECT_EQ(std::nullopt, states.Find("PaintBtn")->Enabled);
        }
}

TEST(CommandStatesTest, ThePatientStatusMarksTheSubItemOfTheOpenPatientsStatus)
{
    struct TStatusCase {
        int32_t Base, Status;
        std::array<int32_t, 7> Indexes;
    };
    // Each of the seven sub-items has two neighbouring images, the second being the marked one:
    // Base + 2 * position, plus 1 if marked. Base 58 with status 350 marks position 2, so 58 + 4 +
    // 1 = 63. Statuses without an item of their own, such as 450 or -999, mark position 0.
    const TStatusCase cases[] = {
        {0, -999, {1, 2, 4, 6, 8, 10, 12}},   {0, 300, {0, 3, 4, 6, 8, 10, 12}},
        {0, 700, {0, 2, 4, 6, 8, 10, 13}},    {58, 350, {58, 60, 63, 64, 66, 68, 70}},
        {58, 0, {59, 60, 62, 64, 66, 68, 70}}, {58, 450, {59, 60, 62, 64, 66, 68, 70}},
    };
    for (const TStatusCase& c : cases) EXPECT_EQ(c.Indexes, PatientStatusImageIndexes(c.Base, c.Status)) << c.Status;

    // Qt needs an application object before the first widget is created, and QMenu is a widget, so
    // this call comes first.
    orbenta::testing::TestApp();
    QMenu menu;
    QAction item("status");
    item.setMenu(&menu);
    // The marks are assigned by position, so the menu needs exactly the seven entries that the
    // index array describes.
    for (int i = 0; i < 7; ++i) menu.addAction(QString::number(i));
    SetPatientStatusImages(item, 58, 500);
    std::vector<bool> checks;
    for (QAction* sub : menu.actions()) checks.push_back(sub->isChecked());
    EXPECT_EQ(std::vector<bool>({false, false, false, false, true, false, false}), checks);
    // 12 matches no sub-item and falls back to the first one. The mark set for 500 must be cleared
    // at the same time, so that a single item stays checked.
    SetPatientStatusImages(item, 58, 12);
    EXPECT_TRUE(menu.actions()[0]->isChecked());
    EXPECT_FALSE(menu.actions()[4]->isChecked());
    // An item without sub-items is left alone.
    QAction plain("plain");
    SetPatientStatusImages(plain, 0, 300);
    EXPECT_FALSE(plain.isCheckable());

    // Only a run that may show the status sets the marks again.
    TCommandFacts facts = PatientOpen();
    EXPECT_TRUE(UpdateCommandStates(ckPatient, facts).PatientStatusMarks);
    EXPECT_FALSE(UpdateCommandStates(ckImage, facts).PatientStatusMarks);
    // With 2004 refused, even a patient change with an open patient must not ask for the marks;
    // the last check shows the same for a missing patient.
    facts.Allowed = Refusing({2004});
    EXPECT_FALSE(UpdateCommandStates(ckPatient, facts).PatientStatusMarks);
    EXPECT_FALSE(UpdateCommandStates(ckPatient, ClinicOpen()).PatientStatusMarks);
}

TEST(CommandStatesTest, TheAcquisitionManagersButtonsFollowTheRoleAndThePatient)
{
    orbenta::testing::TestApp();
    QWidget root;
    auto* bar = new QToolBar(&root);
    // The manager's buttons have no fixed names, so they are found through this toolbar's name and
    // their position in it.
    bar->setObjectName("AcquisitionToolBar");
    // The text alone would not do: commands are looked up by object name, so each action gets one.
    // The bar is a child of root and is therefore reached from there.
    auto add = [&](const char* Name) {
        QAction* action = bar->addAction(Name);
        action->setObjectName(Name);
        return action;
    };
    QAction* autoImport = add("AutoImportBtn");
    QAction* first = add("Sensor1");
    QAction* second = add("Sensor2");
    QAction* video = add("VideoBtn");
    // Stands behind VideoBtn, where the run of manager's buttons has already ended. It must
    // therefore stay enabled in every case below.
    QAction* after = add("Sensor3");

    struct TAcquireCase {
        const char* What;
        TCommandFacts Facts;
        bool Enabled;
    };
    TCommandFacts noVideoRole = PatientOpen();
    noVideoRole.Allowed = Refusing({3012});
    TCommandFacts noImageRole = PatientOpen();
    noImageRole.Allowed = Refusing({3001});
    // The buttons need the patient and both functions, 3012 and 3001; each of the last three rows
    // takes away one of them. The order matters, as the checks after the loop see what the last
    // row left behind.
    const TAcquireCase cases[] = {
        {"a patient open", PatientOpen(), true},
        {"no patient", ClinicOpen(), false},
        {"no video acquisition", noVideoRole, false},
        {"no image rights", noImageRole, false},
    };
    for (const TAcquireCase& c : cases) {
        SCOPED_TRACE(c.What);
        ApplyCommandStates(root, UpdateCommandStates(ckPatient, c.Facts));
        EXPECT_EQ(c.Enabled, first->isEnabled());
        EXPECT_EQ(c.Enabled, second->isEnabled());
        EXPECT_TRUE(after->isEnabled());
    }
    // The first entry is no manager's button: its own rule decides (automatic import is off).
    EXPECT_FALSE(autoImport->isEnabled());
    // The last case refused 3001, which switches VideoBtn off through its own rule.
    EXPECT_FALSE(video->isEnabled());

    // A separator ends the manager's buttons; an image change leaves them alone.
    bar->insertSeparator(second);
    ApplyCommandStates(root, UpdateCommandStates(ckPatient, PatientOpen()));
    EXPECT_TRUE(first->isEnabled());
    EXPECT_FALSE(second->isEnabled());
    // The facts have no patient, so a run of the patient block would switch the button off. It
    // stays on because ckImage does not include that block.
    ApplyCommandStates(root, UpdateCommandStates(ckImage, ClinicOpen()));
    EXPECT_TRUE(first->isEnabled());
}

TEST(CommandStatesTest, TheDentitionItemsFollowTheOpenPatient)
{
    TCommandFacts facts = PatientOpen();
    facts.PrimaryDentition = true;
    TCommandStates states = UpdateCommandStates(ckPatient, facts);
    // The two items exclude each other, so both are checked after each change: setting one mark
    // without clearing the other would fail.
    EXPECT_EQ(true, states.Find("PatientDentitionPrimaryItem")->Checked);
    EXPECT_EQ(false, states.Find("PatientDentitionPermanentItem")->Checked);
    facts.PrimaryDentition = false;
    states = UpdateCommandStates(ckPatient, facts);
    EXPECT_EQ(false, states.Find("PatientDentitionPrimaryItem")->Checked);
    EXPECT_EQ(true, states.Find("PatientDentitionPermanentItem")->Checked);
    // No patient: the marks are left as they are.
    EXPECT_EQ(nullptr, UpdateCommandStates(ckPatient, ClinicOpen()).Find("PatientDentitionPrimaryItem"));
}

TEST(CommandStatesTest, FactsComeFromStageClinicPatientAndViewMode)
{
    struct TFactCase {
        const char* What;
        // In order: stage, clinic, access grant, patient ID, a flag that is false in every row,
        // and view mode.
        TFactSources Sources;
        // Expected DatabaseOpen, ClinicCurrent, MayOpenPatients, PatientOpen and StatusPage, as
        // the checks below pair them.
        bool D, C, P, Q, M;
    };
    const std::string id = "17";
    // The facts build on each other: without an open database or a clinic, patient ID "17" still
    // gives no open patient. The access grant is separate, so without it MayOpenPatients is false
    // while PatientOpen stays true. View modes 1, 2 and 7 count as status pages, 0 and 3 do not.
    const TFactCase cases[] = {
        {"stage 7: no database", {StageDbAccepted, 1, true, id, false, 0}, false, false, false, false, false},
        {"stage 8: open", {StageDbOpen, 1, true, id, false, 0}, true, true, true, true, false},
        {"patient stage", {StagePatient, 1, true, id, false, 0}, true, true, true, true, false},
        {"letting go of the database", {StageDbClosing, 1, true, id, false, 0}, false, false, false, false, false},
        {"clinic 0 is none", {StageDbOpen, 0, true, id, false, 0}, true, false, false, false, false},
        {"no clinic record", {StageDbOpen, std::nullopt, true, id, false, 0}, true, false, false, false, false},
        {"empty patient ID", {StageDbOpen, 2, true, std::string(), false, 1}, true, true, true, false, true},
        {"no access grant", {StageDbOpen, 2, false, id, false, 2}, true, true, false, true, true},
        {"acquisition page", {StageDbOpen, 2, true, std::nullopt, false, 7}, true, true, true, false, true},
        {"implant page", {StageDbOpen, 2, true, std::nullopt, false, 3}, true, true, true, false, false},
    };
    for (const TFactCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Fresh facts for each row, so a value that EvaluateFacts failed to write could not be
        // masked by the row before.
        TCommandFacts facts;
        EvaluateFacts(c.Sources, facts);
        EXPECT_EQ(c.D, facts.DatabaseOpen);
        EXPECT_EQ(c.C, facts.ClinicCurrent);
        EXPECT_EQ(c.P, facts.MayOpenPatients);
        EXPECT_EQ(c.Q, facts.PatientOpen);
        EXPECT_EQ(c.M, facts.StatusPage);
    }
}

TEST(CommandStatesTest, StatesReachActionsAndControlsByNameButNeverPopUpAMenu)
{
    orbenta::testing::TestApp();
    QWidget root;
    auto* print = new QAction(&root);
    print->setObjectName("PrintBtn");
    auto* profiles = new QWidget(&root);
    profiles->setObjectName("CompLeftTopIVPanel");
    // Hidden at the start, so that the first run has to show it actively. The checks use
    // isHidden() because root is never shown, and isVisible() would be false for its children in
    // any case.
    profiles->hide();
    auto* combo = new QWidget(&root);
    combo->setObjectName("CompLeftTopIVCb");
    auto* menu = new QMenu(&root);
    menu->setObjectName("RotateMirrorMenu");
    // The menu and its action share one name, so a lookup finds both. Showing the menu widget
    // itself would pop it up, so the state has to reach the action while the menu stays closed.
    menu->menuAction()->setObjectName("RotateMirrorMenu");
    auto* primary = new QAction(&root);
    primary->setObjectName("PatientDentitionPrimaryItem");

    TCommandFacts facts = ClinicOpen();
    facts.ImageAreaProfilesChecked = true;
    // No patient is open: the print action, the combo and the menu's action go off, while the
    // checked profiles setting makes the panel appear.
    ApplyCommandStates(root, UpdateCommandStates(ckAll, facts));
    EXPECT_FALSE(print->isEnabled());
    EXPECT_FALSE(profiles->isHidden());
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_FALSE(menu->menuAction()->isEnabled());
    EXPECT_FALSE(menu->isVisible());

    // Starting again from PatientOpen() also drops ImageAreaProfilesChecked, which is why the
    // panel must be hidden again after this run.
    facts = PatientOpen();
    facts.PrimaryDentition = true;
    ApplyCommandStates(root, UpdateCommandStates(ckAll, facts));
    EXPECT_TRUE(print->isEnabled());
    EXPECT_TRUE(profiles->isHidden());
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_TRUE(menu->menuAction()->isEnabled());
    EXPECT_FALSE(menu->isVisible());
    // A QAction is not checkable when created, so applying a Checked state has to make it
    // checkable as well as set the mark.
    EXPECT_TRUE(primary->isCheckable());
    EXPECT_TRUE(primary->isChecked());
}

}  // namespace
}  // namespace orbenta
