// A CT recording opened in a 3D viewer from the installed program: the test CT driver's settings
// choose the viewer among the registry's links and edit the chosen link in its settings dialog;
// after a restart the settings are read back; opening the recording on the CT page starts the
// installation's fake viewer, named in the test's own allow-list, whose snapshot arrives as a new
// image of the open patient, upright and with its pixel size, and whose project is kept with the
// recording. A viewer whose wait is aborted leaves nothing behind once it ends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/ct/CtViewListbox.h"
#include "app/mainwindow/CtViewPage.h"
#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/DateTime.h"
#include "plugins/ct_drivers/common/tests/CtTestFiles.h"
#include "plugins/driver_packages/common/tests/PackageDialogDriver.h"

namespace orbenta::window_flow_test {
namespace {

class InstalledCtViewerTest : public InstalledDriverTest {
protected:
    TCtViewPage* CtPage() const { return window_flow_test::CtPage(*window); }
    // Command, then Body on the modal dialog named Name once it shows, then the button Close.
    static bool WithDialog(const char* Name, const std::function<void()>& Command, const std::function<void(QDialog&)>& Body,
                           const char* Close)
    {
        return ObDrvAcqBase::testing::WithModalDialog(Command, Name, Body, Close);
    }
    // The probe driver chosen on the CT page.
    TCtViewPage* ProbePage() { return DriverPage("File database probe"); }
    // The driver listed as Name chosen on the CT page.
    TCtViewPage* DriverPage(const std::string& Name)
    {
        TCtViewPage* page = CtPage();
        EXPECT_NE(nullptr, page);
        if (page == nullptr) return nullptr;
        const int driver = page->CtViewDriverCb->findText(QString::fromStdString(Name));
        EXPECT_LE(0, driver) << "the page lists the installed driver";
        page->CtViewDriverCb->setCurrentIndex(driver);
        return page;
    }
    // Imports the recording of Slice's folder through the page's file dialog, unpacked, the sources kept.
    bool ImportUnpacked(TCtViewPage& Page, const std::string& Slice)
    {
        Page.CtViewPackNewCk->setChecked(false);
        answers = {mrNo};  // the sources stay
        return WithModalForm<QFileDialog>([&] { Page.CtViewImportBtn->click(); },
                                          [&](QFileDialog& Files) {
                                              Files.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(Slice));
                                              static_cast<QDialog&>(Files).accept();
                                          });
    }
    std::vector<std::vector<std::string>> Runs() const { return CtPlugin::ct_files::RecordedRuns(record); }
    // The installation's fake viewer copied as Folder/FileName, where a user keeps a viewer.
    std::string FakeViewerAs(const std::string& Folder, const std::string& FileName) const
    {
        fs::create_directories(Folder);
        const std::string viewer = Folder + "/" + FileName;
        fs::copy_file(ProgramLibraryFolder() + "/vendor/ctviewer/ObFakeCtViewer", viewer);
        fs::permissions(viewer, fs::perms(0755));
        return viewer;
    }

    std::string record = temp.PathOf("viewer-record.txt");
};

TEST_F(InstalledCtViewerTest, ARecordingOpensInTheViewerChosenInTheSettingsAndItsSnapshotBecomesAnImageOfThePatient)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/CtPlugFileDbProbe.so"));
    // The viewer where a user keeps it, listed for the installation.
    const std::string viewer = FakeViewerAs(temp.PathOf("ondemand"), "OnDemand3DDental.exe");
    testing_support::TScopedProgramList programs(temp.PathOf("admin"), {});
    programs.Allow(viewer);
    // What the viewer writes: a snapshot made by ImageMagick, growing in reading order, at 254
    // dots per inch, and a project.
    const std::string snapshot = temp.PathOf("snapshot.jpg");
    const auto made = testing_support::RunToolCapture({"convert", "-size", "40x20", "xc:", "-fx", "(j*40+i)/800", "-units",
                                                       "PixelsPerInch", "-density", "254", "-quality", "98", "jpg:" + snapshot});
    ASSERT_EQ(0, made.ExitCode) << made.Output;
    std::ofstream(temp.PathOf("plan")) << "the viewer's project";
    testing_support::TScopedEnv outputs("OB_FAKE_CT_VIEWER_OUTPUTS", snapshot + ">shot.jpg;" + temp.PathOf("plan") + ">plan.dcm");
    testing_support::TScopedEnv recorded("OB_FAKE_CT_VIEWER_RECORD", record);
    StartWindow();

    // The driver's settings: the registry's viewers in their order, OnDemand3D chosen and edited.
    const std::vector<std::string> viewers = {"3D Slicer", "Blue Sky Plan", "CS3D",         "Dtx Studio",     "Ez3D",        "Ez3D-i",
                                              "EzImpla",   "ImplaStation",  "OnDemand3D",   "QuickVision 3D", "Xelis Dental"};
    TCtViewPage* page = ProbePage();
    ASSERT_NE(nullptr, page);
    bool edited = false;
    ASSERT_TRUE(WithDialog("CtViewerChoiceForm", [&] { page->CtPlugConfigurationItem->trigger(); },
                           [&](QDialog& Settings) {
                               auto* combo = Settings.findChild<QComboBox*>("ViewerComboBox");
                               ASSERT_NE(nullptr, combo);
                               std::vector<std::string> listed;
                               for (int i = 0; i < combo->count() && i < 11; ++i) listed.push_back(combo->itemText(i).toStdString());
                               EXPECT_EQ(viewers, listed);
                               combo->setCurrentIndex(combo->findText("OnDemand3D"));
                               edited = WithDialog("ObjectSettingsEditForm", [&] { Settings.findChild<QPushButton*>("CfgBtn")->click(); },
                                                   [&](QDialog& Link) {
                                                       EXPECT_EQ("OnDemand3D", Link.windowTitle().toStdString());
                                                       Link.findChild<QLineEdit*>("OnDemand3DBinDirEdit")->setText(QString::fromStdString(temp.PathOf("ondemand")));
                                                       Link.findChild<QComboBox*>("OnDemandModuleIdCombo")->setCurrentIndex(1);
                                                   },
                                                   "OKBtn");
                           },
                           "OKBtn"))
        << FirstBox();
    ASSERT_TRUE(edited) << FirstBox();

    // After a restart the settings show what was stored.
    RestartProgram();
    page = ProbePage();
    ASSERT_NE(nullptr, page);
    std::string shownFolder;
    ASSERT_TRUE(WithDialog("CtViewerChoiceForm", [&] { page->CtPlugConfigurationItem->trigger(); },
                           [&](QDialog& Settings) {
                               EXPECT_EQ("OnDemand3D", Settings.findChild<QComboBox*>("ViewerComboBox")->currentText().toStdString());
                               WithDialog("ObjectSettingsEditForm", [&] { Settings.findChild<QPushButton*>("CfgBtn")->click(); },
                                          [&](QDialog& Link) {
                                              shownFolder = Link.findChild<QLineEdit*>("OnDemand3DBinDirEdit")->text().toStdString();
                                              EXPECT_EQ("3D Dental", Link.findChild<QComboBox*>("OnDemandModuleIdCombo")->currentText().toStdString());
                                          },
                                          "CancelBtn");
                           },
                           "OKBtn"));
    EXPECT_EQ(temp.PathOf("ondemand"), shownFolder);

    // A recording of the open patient, opened from the page.
    OpenNewPatient("CT-2");
    page = ProbePage();
    ASSERT_NE(nullptr, page);
    const std::string source = temp.PathOf("scan") + "/";
    fs::create_directories(source);
    for (const char* name : {"a.dcm", "b.dcm"}) std::ofstream(source + name) << "slice " << name;
    ASSERT_TRUE(ImportUnpacked(*page, source + "a.dcm"));
    ASSERT_EQ(1, page->CtViewListbox->count()) << FirstBox();
    const std::string folder = page->CtViewListbox->GetItem(0)->GetFolder();
    page->CtViewListbox->setCurrentRow(0);
    boxes.clear();
    page->CtViewOpenBtn->click();
    ASSERT_TRUE(boxes.empty()) << FirstBox();
    ASSERT_EQ(1u, Runs().size());
    EXPECT_EQ(viewer, Runs()[0][0]);
    EXPECT_EQ("/module:{BD3B7987-BCA3-484a-885C-FE48C50C2B17}", Runs()[0][1]);
    EXPECT_EQ("the viewer's project", [&] {
        std::ifstream in(folder + "plan.dcm");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());

    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    ExpectStoredUpright(0, 40, 20, 1);
    // isql-fb: the snapshot's 100 micrometres.
    const std::vector<std::string> rows = Rows("select XMUPERD from IMAGE;");
    ASSERT_EQ(1u, rows.size());
    EXPECT_NEAR(100.0, std::stod(Trim(rows[0])), 0.01) << rows[0];
}

// The vendor drivers of the installation: each is enabled in its own dialog, with a viewer chosen
// and edited there, reads that back after a restart, lists an imported recording with the date of
// its slices and opens it in that viewer on its representative slice.
TEST_F(InstalledCtViewerTest, TheOwandyAndSamsungDriversAreEnabledAndOpenTheirRecordingsInTheChosenViewer)
{
    if (Delegated()) return;
    for (const char* library : {"CtPlugOwandy.so", "CtPlugSamsung.so"})
        ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/" + library)) << library;
    const std::string viewer = FakeViewerAs(temp.PathOf("impla"), "ImplaStation.exe");
    testing_support::TScopedProgramList programs(temp.PathOf("admin"), {});
    programs.Allow(viewer);
    testing_support::TScopedEnv recorded("OB_FAKE_CT_VIEWER_RECORD", record);
    // Three slices of one series, made by dcmtk's dump2dcm.
    const std::string source = temp.PathOf("scan") + "/";
    fs::create_directories(source);
    for (const char* slice : {"s1.dcm", "s2.dcm", "s3.dcm"})
        CtPlugin::ct_files::MakeDicom(source + slice, {"(0008,0060) CS [CT]", "(0018,0050) DS [0.2]", "(0020,000d) UI [1.1]",
                                             "(0020,000e) UI [1.1.1]", "(0020,0037) DS [1\\0\\0\\0\\1\\0]",
                                             "(0008,0023) DA [20240305]", "(0008,0033) TM [101500]"});
    StartWindow();
    for (const char* name : {"Owandy CT", "Samsung CT"}) {
        SCOPED_TRACE(name);
        TCtViewPage* page = DriverPage(name);
        ASSERT_NE(nullptr, page);
        ASSERT_TRUE(WithDialog("CtViewerChoiceForm", [&] { page->CtPlugConfigurationItem->trigger(); },
                               [&](QDialog& Settings) {
                                   Settings.findChild<QCheckBox*>("EnabledCk")->setChecked(true);
                                   auto* combo = Settings.findChild<QComboBox*>("ViewerComboBox");
                                   combo->setCurrentIndex(combo->findText("ImplaStation"));
                                   WithDialog("ObjectSettingsEditForm", [&] { Settings.findChild<QPushButton*>("CfgBtn")->click(); },
                                              [&](QDialog& Link) { Link.findChild<QLineEdit*>("ExeFnEdit")->setText(QString::fromStdString(viewer)); },
                                              "OKBtn");
                               },
                               "OKBtn"))
            << FirstBox();
    }
    RestartProgram();
    OpenNewPatient("CT-3");
    for (const auto& [name, subFolder] : {std::pair{"Owandy CT", "/Owandy/"}, std::pair{"Samsung CT", "/Samsung/"}}) {
        SCOPED_TRACE(name);
        TCtViewPage* page = DriverPage(name);
        ASSERT_NE(nullptr, page);
        ASSERT_TRUE(WithDialog("CtViewerChoiceForm", [&] { page->CtPlugConfigurationItem->trigger(); },
                               [&](QDialog& Settings) {
                                   EXPECT_TRUE(Settings.findChild<QCheckBox*>("EnabledCk")->isChecked());
                                   EXPECT_EQ("ImplaStation", Settings.findChild<QComboBox*>("ViewerComboBox")->currentText().toStdString());
                               },
                               "CancelBtn"));
        ASSERT_TRUE(ImportUnpacked(*page, source + "s1.dcm"));
        // The page lists the recordings of every driver: this one's lies in its own folder.
        int row = -1;
        for (int i = 0; i < page->CtViewListbox->count(); ++i)
            if (page->CtViewListbox->GetItem(i)->GetFolder().find(subFolder) != std::string::npos) row = i;
        ASSERT_LE(0, row) << FirstBox();
        const IntfPtr<ICtRecording> recording = page->CtViewListbox->GetItem(row);
        EXPECT_EQ(EncodeDateTime(2024, 3, 5, 10, 15, 0, 0), recording->GetDateTime());
        const std::string folder = recording->GetFolder();
        fs::remove(record);
        page->CtViewListbox->setCurrentRow(row);
        boxes.clear();
        page->CtViewOpenBtn->click();
        EXPECT_TRUE(boxes.empty()) << FirstBox();
        EXPECT_EQ((std::vector<std::vector<std::string>>{{viewer, folder + "s1.dcm"}}), Runs());
    }
}

// Abort ends the wait for an Ez3D viewer, which stays open for the user; once it has ended,
// nothing of it is left while the program goes on.
TEST_F(InstalledCtViewerTest, AnEz3DViewerLeftOpenByAbortLeavesNothingBehindWhenItEnds)
{
    if (Delegated()) return;
    const std::string viewer = FakeViewerAs(temp.PathOf("ez3d"), "Ez3D2009.exe");
    testing_support::TScopedProgramList programs(temp.PathOf("admin"), {});
    programs.Allow(viewer);
    testing_support::TScopedEnv recorded("OB_FAKE_CT_VIEWER_RECORD", record);
    testing_support::TScopedEnv sleep("OB_FAKE_CT_VIEWER_SLEEP_MS", "1500");
    StartWindow();
    TCtViewPage* page = ProbePage();
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(WithDialog("CtViewerChoiceForm", [&] { page->CtPlugConfigurationItem->trigger(); },
                           [&](QDialog& Settings) {
                               auto* combo = Settings.findChild<QComboBox*>("ViewerComboBox");
                               combo->setCurrentIndex(combo->findText("Ez3D"));
                               WithDialog("ObjectSettingsEditForm", [&] { Settings.findChild<QPushButton*>("CfgBtn")->click(); },
                                          [&](QDialog& Link) {
                                              Link.findChild<QLineEdit*>("Ez3DDirEdit")->setText(QString::fromStdString(temp.PathOf("ez3d")));
                                          },
                                          "OKBtn");
                           },
                           "OKBtn"))
        << FirstBox();
    OpenNewPatient("CT-4");
    const std::string source = temp.PathOf("scan") + "/";
    fs::create_directories(source);
    for (const char* name : {"a.dcm", "b.dcm"}) std::ofstream(source + name) << "slice " << name;
    ASSERT_TRUE(ImportUnpacked(*page, source + "a.dcm"));
    ASSERT_EQ(1, page->CtViewListbox->count()) << FirstBox();
    page->CtViewListbox->setCurrentRow(0);
    boxes.clear();
    ASSERT_TRUE(WithDialog("EzImplantWaitForm", [&] { page->CtViewOpenBtn->click(); }, [](QDialog&) {}, "AbortBtn"));
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    const std::vector<pid_t> children = CtPlugin::ct_files::RunningChildrenOf(viewer);
    ASSERT_EQ(1u, children.size()) << "the viewer still runs";
    const std::string entry = "/proc/" + std::to_string(children[0]);
    ProcessEventsUntil([&] { return !fs::exists(entry); }, std::chrono::seconds(20));
    EXPECT_FALSE(fs::exists(entry)) << CtPlugin::ct_files::Content(entry + "/stat");
    EXPECT_EQ(1u, Runs().size()) << "the viewer ran to its end";
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace orbenta::window_flow_test
