// The Shining 3D scanner link: case folders below the patient folder, the order of a new case,
// the choice of an existing one in its dialog, and the launcher settings.
#include "links/ioscan/Shining3DIoScanLink.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "foundation/testing/EnglishTexts.h"
#include "foundation/testing/SettingsMgrTestDouble.h"
#include "foundation/util/RecordKeys.h"
#include "links/ioscan/CaseFolders.h"
#include "links/ioscan/IoScanLocal.h"
#include "links/ioscan/IoScanOrder.h"
#include "links/ioscan/Shining3DSelectCaseForm.h"
#include "links/tests/ioscan/IoScanTestSupport.h"
#include "platform/rtl/StringList.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using testing_support::ReadWholeFile;
using testing_support::TTempFolder;

// An order file whose root carries a date element, as the scanner program writes its cases.
void WriteDatedOrder(const std::string& CaseFolder, const char* DateTime)
{
    // Missing parents are created too, so a test can start with a case folder before the Shining3D
    // folder exists.
    std::filesystem::create_directories(CaseFolder);
    const std::string name = std::filesystem::path(CaseFolder).filename().string();
    // The file takes its folder's name. A null date leaves the element out, while any other text
    // is written as it is, so "no date" gives an order with an unreadable date.
    std::ofstream(CaseFolder + "/" + name + ".inproject")
        << "<SnDentalOrder>" << (DateTime != nullptr ? std::string("<DateTime>") + DateTime + "</DateTime>" : "")
        << "<Patient><PatientName>Ann</PatientName></Patient></SnDentalOrder>";
}

// The links built in these tests take their launcher and port from an ini file in the temporary
// folder, reached through a settings double that stands in for the program-wide settings manager.
class Shining3DIoScanLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        // The tests compare window titles, button texts and messages in English, so the language
        // has to be fixed first.
        testing_support::ActivateEnglishGlobTexts();
        // The settings manager is a global pointer. The old one is kept here and put back in
        // TearDown, which runs before the double, a member of the fixture, is destroyed.
        savedSettings_ = ObSettingsMgr;
        ObSettingsMgr = &settings_;
        // The user may see names and numbers.
        savedRoles_ = SetRoleFunctionCheck([](int32_t, int32_t) { return true; });
        // Port 0 leaves the choice to the system, so a test run can't collide with a listener that
        // is already active.
        WriteLinkSettings(launcher.Program(), 0);
        patientFolder = folder.PathOf("files/1/815");
        std::filesystem::create_directories(patientFolder);
        // This is just the path. The folder is not created, so a first case has to make it.
        caseRoot = patientFolder + "/Shining3D";
    }
    void TearDown() override
    {
        ObSettingsMgr = savedSettings_;
        SetRoleFunctionCheck(savedRoles_);
    }

    void WriteLinkSettings(const std::string& Launcher, int32_t Port)
    {
        // Opening the stream replaces the old file, so a second call in one test leaves no earlier
        // values behind. The file lies directly in the folder the settings double was given.
        std::ofstream(folder.PathOf("15_ext.ini")) << "[IoScanLocalLink]\nExeFn=" << Launcher << "\nPort=" << Port
                                                   << "\n";
    }

    TTempFolder folder{"ioscan-shining"};
    TFakeIoScanLauncher launcher{folder};
    std::string patientFolder;
    std::string caseRoot;

private:
    TSettingsMgrTestDouble settings_{folder.Path().string()};
    IObSettingsMgr* savedSettings_ = nullptr;
    TRoleFunctionCheck savedRoles_;
};

TEST_F(Shining3DIoScanLinkTest, NewCaseFillsTheFirstGapAndStartsTheScannerOnItsOrder)
{
    // Numbers 0 and 2 are taken, so the new case has to become case_0001 and not case_0003.
    std::filesystem::create_directories(caseRoot + "/case_0000");
    std::filesystem::create_directories(caseRoot + "/case_0002");
    TShining3DIoScanLink link;
    // The last name is passed before the first name, but the order says "Ann Smith".
    link.NewCase(patientFolder, EncodeDate(1980, 5, 17), "f", "Smith", "Ann");
    const std::string caseFolder = caseRoot + "/case_0001";
    const std::string orderFile = caseFolder + "/case_0001.inproject";
    const std::string configFile = caseFolder + "/IoScanOrderCfg.json";
    const std::vector<std::string> arguments = launcher.WaitForArguments();
    // The checks below index into the list and take ranges from it, so a shorter list has to end
    // the test here. Four switches with one value each make eight.
    ASSERT_EQ(8u, arguments.size());
    EXPECT_EQ((std::vector<std::string>{"--source", "Common3rd", "--order", orderFile, "--udpPort"}),
              std::vector<std::string>(arguments.begin(), arguments.begin() + 5));
    // The setting is 0, but a launcher told 0 could not send its events anywhere; it has to get
    // the number the system chose.
    EXPECT_NE("0", arguments[5]) << "the listener's port";
    EXPECT_EQ((std::vector<std::string>{"--cfg", configFile}), std::vector<std::string>(arguments.begin() + 6, arguments.end()));
    EXPECT_EQ("Ann Smith", IoScanXPath(orderFile, "string(/SnDentalOrder/Patient/PatientName)").Output);
    EXPECT_EQ("1980/05/17", IoScanXPath(orderFile, "string(/SnDentalOrder/Patient/PatientAge)").Output);
    EXPECT_EQ("female", IoScanXPath(orderFile, "string(/SnDentalOrder/Patient/PatientSex)").Output);
    const testing_support::TToolResult config =
        testing_support::RunToolCapture({OB_JQ, "-c", "[.UI.useCloud, .UI.useOrderSystem, .UI.visibility]", configFile});
    // The configuration class starts with both switches on, so the false values show that this
    // link turns them off itself.
    EXPECT_EQ("[false,false,\"FullScreen\"]\n", config.Output);
}

TEST_F(Shining3DIoScanLinkTest, GenderTextsAndMissingBirthDate)
{
    struct TGenderCase {
        const char* Gender;
        bool Assigned;
        TIoScanGender Sex;
    };
    // The whole text is compared and not its first letter: F, f and V mean female, but "Female"
    // counts as male like the other non-empty texts. An empty text leaves the field unassigned.
    const TGenderCase cases[] = {
        {"F", true, TIoScanGender::sgFemale},      {"V", true, TIoScanGender::sgFemale},
        {"f", true, TIoScanGender::sgFemale},      {"Female", true, TIoScanGender::sgMale},
        {"m", true, TIoScanGender::sgMale},        {"", false, TIoScanGender::sgMale},
    };
    for (const TGenderCase& c : cases) {
        SCOPED_TRACE(c.Gender);
        TShining3DIoScanLink link;
        link.NewCase(patientFolder, 0, c.Gender, "Smith", "Ann");
        // Reading the record also deletes it. Without this the next round would find the old
        // record and take it for its own start.
        launcher.WaitForArguments();
        EXPECT_EQ(!c.Assigned, link.Order().PatientSex->IsNull());
        if (c.Assigned) {
            EXPECT_EQ(c.Sex, link.Order().PatientSex->GetValue());
        }
        // A birth date of 0 means unknown and must not be written as a real day.
        EXPECT_TRUE(link.Order().PatBirthDate->IsNull());
    }
    // Six rounds each made a case of their own, numbered 0 to 5. The last one had an empty gender,
    // so its order has neither of the two elements counted next.
    EXPECT_TRUE(std::filesystem::is_directory(caseRoot + "/case_0005"));
    EXPECT_EQ("0",
              IoScanXPath(caseRoot + "/case_0005/case_0005.inproject", "count(//PatientSex|//PatientAge)").Output);
}

TEST_F(Shining3DIoScanLinkTest, LauncherSettingsDecideWhatStarts)
{
    // PATH is pointed at an empty folder so that a launcher installed on the machine can't be
    // found once the setting is empty.
    TTempFolder emptyPath("ioscan-nopath");
    TScopedIoScanSearchPath path(emptyPath.Path().string());
    WriteLinkSettings("", 0);
    {
        TShining3DIoScanLink link;
        EXPECT_EQ("DentalLauncher.exe does not exist: ",
                  MessageOf([&] { link.NewCase(patientFolder, 0, "", "Smith", "Ann"); }));
    }
    EXPECT_FALSE(launcher.Started());
    // UDP ports end at 65535, so 70000 can't be used. The message names section and key, and it
    // has to come instead of a number cut down to 16 bits: 70000 - 65536 would silently give 4464.
    WriteLinkSettings(launcher.Program(), 70000);
    {
        TShining3DIoScanLink link;
        EXPECT_EQ("The scanner events port 70000 (section IoScanLocalLink, key Port) is no UDP port",
                  MessageOf([&] { link.NewCase(patientFolder, 0, "", "Smith", "Ann"); }));
    }
    // The listener's port is the setting's.
    TIoScanEventsListener probe;
    probe.SetPort(0);
    probe.SetActive(true);
    const uint16_t port = probe.BoundPort();
    // The port is given back before the link is built. The link doesn't bind it in this test
    // anyway, as it just loads its settings.
    probe.SetActive(false);
    WriteLinkSettings(launcher.Program(), port);
    TShining3DIoScanLink link;
    link.LoadLocalSettings();
    // GetPort returns the configured number, which is there as soon as the settings are loaded.
    // BoundPort would need an active listener.
    EXPECT_EQ(port, link.Local().Listener().GetPort());
}

TEST_F(Shining3DIoScanLinkTest, NoPatientFolderNoCase)
{
    TShining3DIoScanLink link;
    EXPECT_EQ("Not possible without a patient.", MessageOf([&] { link.NewCase("", 0, "", "Smith", "Ann"); }));
    EXPECT_FALSE(launcher.Started());
}

TEST(CaseFoldersTest, DatedCasesNewestFirstThenUndatedByName)
{
    TTempFolder folder("ioscan-cases");
    const std::string root = folder.PathOf("Shining3D");
    WriteDatedOrder(root + "/case_0000", "2024-01-10T08:00:00");
    // A time of exactly midnight is shown as a date alone, "2024-03-05", while the other dated
    // cases get their time behind it.
    WriteDatedOrder(root + "/case_0001", "2024-03-05T00:00:00");
    WriteDatedOrder(root + "/b_undated", nullptr);
    // A date that can't be read is treated like a missing one: the case stays in the list, under
    // its folder name.
    WriteDatedOrder(root + "/A_undated", "no date");
    WriteDatedOrder(root + "/case_0003", "2024-02-01T17:45:10");
    std::filesystem::create_directories(root + "/case_0002");  // no order: no case
    // An order file directly in the root belongs to no case folder and is ignored.
    std::ofstream(root + "/stray.inproject") << "<SnDentalOrder/>";

    TCaseFolders cases;
    cases.Load(root);
    // Of the six folders, case_0002 drops out for want of an order. The test stops on a wrong
    // count because it indexes up to 3 below.
    ASSERT_EQ(5, cases.Count());
    TStringList lines;
    // FillStrings has to replace what the list holds, so this line must be gone afterwards.
    lines.Add("stale");
    cases.FillStrings(lines);
    EXPECT_EQ((std::vector<std::string>{"2024-03-05", "2024-02-01 17:45:10", "2024-01-10 08:00:00", "A_undated",
                                        "b_undated"}),
              testing_support::Items(lines));
    // Each line carries a pointer to the entry it shows, so the lines are of use only as long as
    // the loaded cases live unchanged.
    EXPECT_EQ(&cases[0], lines.Objects(0));
    EXPECT_EQ(root + "/case_0001", cases[0].Path);
    EXPECT_EQ("case_0003", cases[1].Name);
    EXPECT_EQ(0, cases[3].Date);

    TCaseFolders none;
    // A patient without scans has no such folder, and that gives an empty list and not an error.
    none.Load(folder.PathOf("missing"));
    EXPECT_EQ(0, none.Count());
}

// Acts on the case dialog once it is shown modally.
void OnShining3DCaseDialog(const std::function<void(TShining3DSelectCaseForm&)>& Act)
{
    // The dialog blocks its caller, so the action is queued beforehand and runs in the dialog's
    // own event loop. Act is copied into the timer, but the locals it refers to must live until it
    // has run.
    QTimer::singleShot(0, [Act] {
        auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The name is checked before the cast below, since another modal window could be in front
        // and static_cast would not notice.
        if (form == nullptr || form->objectName() != "Shining3DSelectCaseForm") {
            OnShining3DCaseDialog(Act);  // not shown yet
            return;
        }
        Act(*static_cast<TShining3DSelectCaseForm*>(form));
    });
}

TEST_F(Shining3DIoScanLinkTest, CaseDialogNeedsASelectionForOk)
{
    WriteDatedOrder(caseRoot + "/case_0000", "2024-01-10T08:00:00");
    WriteDatedOrder(caseRoot + "/case_0001", "2024-03-05T09:30:00");
    TShining3DSelectCaseForm form(nullptr);
    EXPECT_EQ("Select case ", form.windowTitle().toStdString());
    EXPECT_EQ("OK", form.btnOk->text().toStdString());
    EXPECT_EQ("Cancel", form.btnCancel->text().toStdString());
    bool stayedOpen = false;
    // This has to be set up before SelectCase, which doesn't return until the dialog closes.
    OnShining3DCaseDialog([&](TShining3DSelectCaseForm& Shown) {
        ASSERT_EQ(2, Shown.lbCases->count());
        EXPECT_EQ("2024-03-05 09:30:00", Shown.lbCases->item(0)->text().toStdString());
        // No row is selected yet, so this click has to leave the dialog open. Its state is noted
        // at once, because the second click closes it.
        QTest::mouseClick(Shown.btnOk, Qt::LeftButton);
        stayedOpen = Shown.isVisible();
        // The newest case comes first, so row 1 is the older one, case_0000.
        Shown.lbCases->setCurrentRow(1);
        QTest::mouseClick(Shown.btnOk, Qt::LeftButton);
    });
    std::string chosen;
    EXPECT_TRUE(form.SelectCase(caseRoot, chosen));
    EXPECT_TRUE(stayedOpen) << "OK without a selection leaves the dialog open";
    EXPECT_EQ(caseRoot + "/case_0000", chosen);

    // The same form is shown a second time, so the earlier choice must not affect this run.
    OnShining3DCaseDialog([](TShining3DSelectCaseForm& Shown) {
        Shown.lbCases->setCurrentRow(0);
        QTest::mouseClick(Shown.btnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(form.SelectCase(caseRoot, chosen));
    // Cancelling empties the result, which still held case_0000 from the first run.
    EXPECT_EQ("", chosen);
}

TEST_F(Shining3DIoScanLinkTest, ExistingCaseEntryStartsTheScannerOnTheChosenCase)
{
    WriteDatedOrder(caseRoot + "/case_0000", "2024-01-10T08:00:00");
    // An existing case starts only if it has both files, and WriteDatedOrder writes just the
    // order.
    std::ofstream(caseRoot + "/case_0000/IoScanOrderCfg.json") << "{}";
    std::vector<std::string> steps;
    TShining3DEntryHost host;
    host.PatientFolder = patientFolder;
    host.ShowCtStatusView = [&] { steps.push_back("ct view"); };
    host.RefreshCtRecordings = [&] { steps.push_back("refresh"); };
    OnShining3DCaseDialog([&](TShining3DSelectCaseForm& Shown) {
        steps.push_back("dialog");
        Shown.lbCases->setCurrentRow(0);
        QTest::mouseClick(Shown.btnOk, Qt::LeftButton);
    });
    RunShining3DEntry("existing_case", host);
    // The host shows its view before the dialog opens and refreshes its recordings once the dialog
    // is done.
    EXPECT_EQ((std::vector<std::string>{"ct view", "dialog", "refresh"}), steps);
    const std::vector<std::string> arguments = launcher.WaitForArguments();
    ASSERT_EQ(8u, arguments.size());
    // The files are passed as they are, so the switches come in the order source, order,
    // configuration, port. That puts the configuration at index 5, where a new case has its port.
    EXPECT_EQ(caseRoot + "/case_0000/case_0000.inproject", arguments[3]);
    EXPECT_EQ(caseRoot + "/case_0000/IoScanOrderCfg.json", arguments[5]);
    EXPECT_EQ("--udpPort", arguments[6]);
}

TEST_F(Shining3DIoScanLinkTest, NewCaseEntryAndAFailingOne)
{
    TShining3DEntryHost host;
    host.PatientFolder = patientFolder;
    // The part after the comma is a name prefix and moves in front of the surname, so "Berg, van
    // der" with "Jan" becomes "Jan van der Berg".
    host.LastName = "Berg, van der";
    host.FirstName = "Jan";
    host.Gender = "m";
    int refreshed = 0;
    host.RefreshCtRecordings = [&] { ++refreshed; };
    // ShowCtStatusView is left unset in this host, so a new case must get by without it.
    RunShining3DEntry("new_case", host);
    launcher.WaitForArguments();
    EXPECT_EQ("Jan van der Berg",
              IoScanXPath(caseRoot + "/case_0000/case_0000.inproject", "string(//PatientName)").Output);
    EXPECT_EQ(1, refreshed);

    host.PatientFolder.clear();
    EXPECT_EQ("Not possible without a patient.", MessageOf([&] { RunShining3DEntry("new_case", host); }));
    // The exception leaves the entry before its refresh, so the count stays at 1.
    EXPECT_EQ(1, refreshed);
}

}  // namespace
}  // namespace orbenta
