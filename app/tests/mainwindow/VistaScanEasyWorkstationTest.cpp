// The Duerr package in the installed program on a real embedded database: the device dialog of a
// fresh installation lists its seven image drivers and its camera driver, "Duerr VistaScan Intra"
// is added through its settings dialog, and the X-ray input form acquires through it. The test
// component's stand-in for VistaScan Easy's program, named by the registry stand-in the component
// installs and listed by the administrator, is started in its mode, takes the job with the open
// patient and scans one plate. The plate is stored for the patient upright and turned a quarter
// (an intra-oral plate of a "VSCAN" scanner) with its 25 micrometres (djpeg, isql-fb). Without
// the program the driver says that VistaScan Easy is not installed and nothing is stored.
#include <gtest/gtest.h>

#include <signal.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>

#include <fstream>

#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "foundation/system/Processes.h"
#include "foundation/tests/TestSupport.h"

namespace orbenta::window_flow_test {
namespace {

class VistaScanEasyWorkstationTest : public InstalledDriverTest {
protected:
    void SetUp() override
    {
        InstalledDriverTest::SetUp();
        if (Delegated()) return;
        record_ = temp.PathOf("vse.record");
        ::setenv("FAKE_VSE_RECORD", record_.c_str(), 1);
        ::setenv("ORBENTA_REGISTRY_DIR", (Software() + "/registry").c_str(), 1);
        programs_ = std::make_unique<testing_support::TScopedProgramList>(
            temp.PathOf("etc"), std::vector<std::pair<std::string, std::string>>{{"VistaScanEasy", "\"" + Program() + "\""}});
    }
    void TearDown() override
    {
        if (!Delegated()) {
            // VistaScan Easy runs on after its job, as the user's program does.
            if (const uint32_t left = FindProgramProcess(Program(), true, false, true)) ::kill(static_cast<pid_t>(left), SIGKILL);
            programs_.reset();
            for (const char* variable : {"FAKE_VSE_RECORD", "ORBENTA_REGISTRY_DIR"}) ::unsetenv(variable);
        }
        InstalledDriverTest::TearDown();
    }

    static std::string Program() { return ProgramLibraryFolder() + "/vendor/vistascaneasy/VistaScanConfig"; }
    // Where the test component installs VistaScan Easy's registry entry, ini and job folder.
    static std::string Software()
    {
        return (fs::path(ExecutableFolder()).parent_path() / "share/orbenta/testfakes/vistascaneasy").string();
    }

    // Adds "Duerr VistaScan Intra" in the device dialog as it comes: device type VistaScan.
    void AddIntra()
    {
        AddConfiguration("Duerr VistaScan Intra (ObDrvAcqDuerr.so)", "VistaScanCfgDlg", [](QDialog& Dialog) {
            EXPECT_EQ(0, Dialog.findChild<QComboBox*>("DeviceTypeComboBox")->currentIndex());
        }, "OkBtn");
        const std::vector<std::unique_ptr<TDriverSettings>> stored = StoredXrayConfigurations();
        ASSERT_EQ(1u, stored.size()) << FirstBox();
        EXPECT_EQ("VistaScanIntra", stored[0]->GetDriverID());
        EXPECT_EQ("ObDrvAcqDuerr.so", stored[0]->GetDriverPackageFn());
        EXPECT_EQ("VSCAN", stored[0]->Values()->GetString("VistaScanDeviceType", ""));
    }

    std::string Recorded() const
    {
        std::ifstream in(record_);
        std::string all;
        for (std::string line; std::getline(in, line);) all += line + "\n";
        return all;
    }

    std::string record_;
    std::unique_ptr<testing_support::TScopedProgramList> programs_;
};

TEST_F(VistaScanEasyWorkstationTest, APlateScannedInVistaScanEasyIsStoredTurnedWithItsPixelSize)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/Drivers/ObDrvAcqDuerr.so"));
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/Drivers/VistaScanNetDef.ini"));
    ASSERT_TRUE(fs::is_regular_file(Program()));
    StartWindow();
    std::vector<std::string> video;
    ASSERT_TRUE(WithModalForm<TConfigDevForm>([&] { Item("CfgDevSettingsItem")->trigger(); }, [&](TConfigDevForm& Form) {
        Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("XrayDriversPage"));
        for (const char* driver : {"Duerr VistaRay", "Duerr VistaScan Intra", "Duerr VistaScan Combi", "Duerr VistaScan Mini",
                                   "Duerr VistaScan Perio (USB)", "Duerr VistaScan Perio (NET)", "Duerr VistaPano"})
            EXPECT_EQ(1, Form.XrayDriversLb->findItems(QString(driver) + " (ObDrvAcqDuerr.so)", Qt::MatchExactly).size())
                << driver;
        Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("VideoPage"));
        ASSERT_TRUE(WithModalForm<TSelectVideoDrvForm>([&] { Form.VideoCfgAddBtn->click(); },
                                                       [&](TSelectVideoDrvForm& Select) {
                                                           for (int i = 0; i < Select.VideoDriversLb->count(); ++i)
                                                               video.push_back(Select.VideoDriversLb->item(i)->text().toStdString());
                                                       },
                                                       "CancelBtn"));
    }, "CancelBtn"));
    EXPECT_NE(video.end(), std::find(video.begin(), video.end(), "VistaCam (VistaEasy)")) << video.size();
    AddIntra();

    const std::string patientId = OpenNewPatient("VE-1");
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        QAction* source = Form.findChild<QAction*>("DriverSourceItem0");
        ASSERT_NE(nullptr, source) << FirstBox();
        EXPECT_EQ("Duerr VistaScan Intra", source->text().toStdString());
        ASSERT_TRUE(Form.DriverSourceItemClick(0)) << AllBoxes();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(60))) << AllBoxes();
        Form.findChild<QPushButton*>("InsertBtn")->click();
        EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
    });
    ASSERT_TRUE(shown) << "no form was shown; " << FirstBox();

    // VistaScan Easy was started in its mode and told the open patient.
    const std::string recorded = Recorded();
    EXPECT_EQ(0u, recorded.find("argv /VistaScanEasy\n")) << recorded;
    EXPECT_NE(std::string::npos, recorded.find(": Anna Berg|JobName=")) << recorded;
    EXPECT_NE(std::string::npos, recorded.find("|PatientID=" + patientId + "|")) << recorded;
    EXPECT_NE(std::string::npos, recorded.find("|PatientLastName=Berg|PatientFirstName=Anna|")) << recorded;
    EXPECT_NE(std::string::npos, recorded.find("DeviceType=VSCAN|")) << recorded;

    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    int32_t kind = 0;
    const std::string bytes = StoredBytes(*window->PhotoList()->GetItem(0), kind);
    ASSERT_GE(bytes.size(), 2u);
    ASSERT_EQ('\xFF', bytes[0]) << "stored kind " << kind;
    // djpeg: the plate (400 x 300, brighter to the right and more so downwards) upright, then
    // turned a quarter clockwise: the raw point (x, y) shows at column 299 - y, row x.
    const orbenta::testing::TPnm picture = Djpeg(bytes);
    ASSERT_EQ(300, picture.Width);
    ASSERT_EQ(400, picture.Height);
    auto shownAt = [&](int X, int Y) { return picture.At(299 - Y, X, 0); };
    EXPECT_LT(shownAt(60, 70) + 10, shownAt(340, 70));
    EXPECT_LT(shownAt(340, 70) + 10, shownAt(60, 230));
    EXPECT_LT(shownAt(60, 230) + 10, shownAt(340, 230));
    // isql-fb: the description's 25 micrometres (its projection factor is not applied to it).
    const std::vector<std::string> rows = Rows("select XMUPERD, YMUPERD from IMAGE;");
    ASSERT_EQ(1u, rows.size());
    const size_t bar = rows[0].find('|');
    ASSERT_NE(std::string::npos, bar) << rows[0];
    EXPECT_NEAR(25.0, std::stod(rows[0].substr(0, bar)), 0.001) << rows[0];
    EXPECT_NEAR(25.0, std::stod(rows[0].substr(bar + 1)), 0.001) << rows[0];
}

TEST_F(VistaScanEasyWorkstationTest, WithoutTheProgramTheDriverSaysVistaScanEasyIsNotInstalled)
{
    if (Delegated()) return;
    fs::remove(Program());
    StartWindow();
    AddIntra();
    OpenNewPatient("VE-2");
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        Form.DriverSourceItemClick(0);
        EXPECT_FALSE(Form.IsImageShown());
        EXPECT_EQ(0, Form.SavedCount());
    });
    ASSERT_TRUE(shown);
    EXPECT_NE(std::string::npos, AllBoxes().find("VistaScanEasy is not installed.")) << AllBoxes();
    EXPECT_EQ(0, window->PhotoList()->Count());
    EXPECT_FALSE(fs::exists(record_));
}

}  // namespace
}  // namespace orbenta::window_flow_test
