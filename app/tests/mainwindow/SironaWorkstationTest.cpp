// The Sirona package in the installed program on a real embedded database: the device dialog
// lists its three drivers, a "Sirona Xios" configuration is added through the package's settings
// dialog, and the X-ray input form acquires through each link against the installation's
// stand-ins (test component): the SIDIIN program, which records how it was started, the JW SDX
// component, Sidexis at the other end of the SLIDA mailboxes, and the package's own SIDIIN
// demonstration. The pictures are stored for the open
// patient upright (djpeg) with the pixel size of the JW SDX header or the demonstration's 40
// micrometres (isql-fb). Without the JW SDX component its setup names the missing file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <fstream>

#include "app/tests/mainwindow/InstalledDriverFixture.h"

namespace orbenta::window_flow_test {
namespace {

class SironaWorkstationTest : public InstalledDriverTest {
protected:
    void SetUp() override
    {
        InstalledDriverTest::SetUp();
        if (Delegated()) return;
        sidiinRecord_ = temp.PathOf("sidiin.argv");
        jwRecord_ = temp.PathOf("jwsdx.calls");
        ::setenv("FAKE_SIDIIN_RECORD", sidiinRecord_.c_str(), 1);
        ::setenv("FAKE_JWSDX_RECORD", jwRecord_.c_str(), 1);
        // The mailbox and reply paths must match the ones the SLIDA test types into the setup
        // dialog, sidexis.sdx and slida/Orbenta.sdx. If they differ, the two sides wait on
        // different files.
        sidexisRecord_ = temp.PathOf("sidexis.orders");
        ::setenv("FAKE_SIDEXIS_RECORD", sidexisRecord_.c_str(), 1);
        ::setenv("FAKE_SIDEXIS_MAILBOX", temp.PathOf("sidexis.sdx").c_str(), 1);
        ::setenv("FAKE_SIDEXIS_REPLY", temp.PathOf("slida/Orbenta.sdx").c_str(), 1);
        // The reply mailbox lies in a subfolder, which has to exist before a file can be written
        // into it.
        fs::create_directories(temp.PathOf("slida"));
        // The administrator lets the program start the installation's stand-in for Sidexis.
        programs_ = std::make_unique<testing_support::TScopedProgramList>(
            temp.PathOf("etc"), std::vector<std::pair<std::string, std::string>>{{"Sidexis", "\"" + Sidexis() + "\""}});
    }
    void TearDown() override
    {
        // Released before the base class tears down. When SetUp returned early the pointer is null
        // and the reset does nothing, so no check is needed here.
        programs_.reset();
        // Environment variables belong to the process, not to the fixture, and would carry over to
        // the next test in the same run. This list has to name the same five variables that SetUp
        // sets.
        if (!Delegated())
            for (const char* variable : {"FAKE_SIDIIN_RECORD", "FAKE_JWSDX_RECORD", "FAKE_SIDEXIS_RECORD",
                                         "FAKE_SIDEXIS_MAILBOX", "FAKE_SIDEXIS_REPLY"})
                ::unsetenv(variable);
        InstalledDriverTest::TearDown();
    }

    static std::string JwSdxLibrary() { return ProgramLibraryFolder() + "/vendor/jwsdx/jwsdx.so"; }
    static std::string Sidexis() { return ProgramLibraryFolder() + "/vendor/sidexis/Sidexis"; }

    // A "Sirona Xios" configuration as the settings dialog leaves it after Settings.
    void AddXios(const std::function<void(QDialog&)>& Settings)
    {
        AddConfiguration("Sirona Xios (ObDrvAcqSirona.so)", "SironaCfgDlg", Settings);
        // The configurations are fetched again after the dialog has closed, so the checks see what
        // was kept and not what the dialog showed. Exactly one is required because the tests go on
        // to read index 0.
        const std::vector<std::unique_ptr<TDriverSettings>> stored = StoredXrayConfigurations();
        ASSERT_EQ(1u, stored.size()) << FirstBox();
        EXPECT_EQ("SironaXios", stored[0]->GetDriverID());
        EXPECT_EQ("ObDrvAcqSirona.so", stored[0]->GetDriverPackageFn());
    }

    static std::vector<std::string> Lines(const std::string& File) { return FileLines(File); }

    // Pixel width in micrometres of the only image in the database. With no row the expectation
    // fails and 0 is returned, which also misses the callers' 40 and avoids reading an empty list.
    double StoredPixelWidth()
    {
        const std::vector<std::string> rows = Rows("select XMUPERD from IMAGE;");
        EXPECT_EQ(1u, rows.size());
        return rows.empty() ? 0 : std::stod(rows[0]);
    }

    std::string sidiinRecord_;
    std::string jwRecord_;
    std::string sidexisRecord_;
    std::unique_ptr<testing_support::TScopedProgramList> programs_;
};

TEST_F(SironaWorkstationTest, AXiosAddedInTheDeviceDialogAcquiresThroughTheSidiinProgram)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/Drivers/ObDrvAcqSirona.so"));
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/vendor/sidiin/sidiin"));
    StartWindow();
    ASSERT_TRUE(WithModalForm<TConfigDevForm>([&] { Item("CfgDevSettingsItem")->trigger(); }, [&](TConfigDevForm& Form) {
        Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("XrayDriversPage"));
        // An entry's text is the driver name followed by its package file in brackets. Requiring
        // exactly one match catches a driver listed twice as well as a missing one.
        for (const char* driver : {"Sirona Orthophos", "Sirona Xios", "Sirona Xios+"})
            EXPECT_EQ(1, Form.XrayDriversLb->findItems(QString(driver) + " (ObDrvAcqSirona.so)", Qt::MatchExactly).size())
                << driver;
    }, "CancelBtn"));
    // Changes nothing in the dialog: a new configuration must come with SIDIIN already chosen.
    AddXios([](QDialog& Dialog) {
        EXPECT_TRUE(Dialog.findChild<QRadioButton*>("UseSidiinCk")->isChecked());
    });
    // SdkUsed is 0 for JW SDX, 1 for SIDIIN and 2 for SLIDA. The default of -1 is none of these,
    // so a value that was never stored fails the check.
    EXPECT_EQ(1, StoredXrayConfigurations()[0]->Values()->GetInteger("SdkUsed", -1));

    OpenNewPatient("DP-S1");
    AcquireOneImage("Sirona Xios");
    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    ExpectStoredUpright(0, 40, 30, 1);
    // SIDIIN was started with the private exchange folder and the dialog's window, as arguments.
    const std::vector<std::string> runs = Lines(sidiinRecord_);
    // The record has one line for each start, with every argument in its own brackets. The "]["
    // expected below therefore proves that the folder and the window handle arrived as two
    // separate arguments.
    ASSERT_EQ(1u, runs.size());
    const std::string exchange = temp.PathOf("home") + "/.cache/Orbenta/tmp/Sirona/sidiin";
    EXPECT_EQ(0u, runs[0].find("[/datapath=")) << runs[0];
    EXPECT_NE(std::string::npos, runs[0].find("/Orbenta/tmp/Sirona/sidiin][/parentwnd=0x")) << runs[0];
    const std::vector<std::string> input = Lines(sidiinRecord_ + ".in");
    EXPECT_NE(input.end(), std::find(input.begin(), input.end(), "Type=XI\r"));
    // The open patient: its link id and names.
    for (const char* line : {"ID=DP-S1\r", "LastName=Berg\r", "FirstName=Anna\r"})
        EXPECT_NE(input.end(), std::find(input.begin(), input.end(), line)) << line;
}

// The header's 25000 pixels per metre give 1,000,000 / 25000 = 40 micrometres for each pixel. The
// recorded calls are compared as a whole list, so a missing, extra or reordered call fails too.
TEST_F(SironaWorkstationTest, JwSdxImagesAreStoredUprightWithTheHeadersPixelSize)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(JwSdxLibrary()));
    StartWindow();
    AddXios([](QDialog& Dialog) { Dialog.findChild<QRadioButton*>("UseJwSdxCk")->setChecked(true); });
    EXPECT_EQ(0, StoredXrayConfigurations()[0]->Values()->GetInteger("SdkUsed", -1));
    OpenNewPatient("DP-S2");
    AcquireOneImage("Sirona Xios");
    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    ExpectStoredUpright(0, 40, 30, 1);
    // 25000 pixels per metre.
    EXPECT_NEAR(40.0, StoredPixelWidth(), 0.01);
    // The host frees the package afterwards, which uninitialises the component.
    EXPECT_EQ((std::vector<std::string>{"CheckVersion", "Initialize Orbenta", "SetType 1", "Acquire",
                                        "Uninitialize Orbenta"}),
              Lines(jwRecord_));
}

TEST_F(SironaWorkstationTest, TheSidiinDemonstrationDeliversItsFortyMicrometreImage)
{
    if (Delegated()) return;
    StartWindow();
    AddXios([&](QDialog& Dialog) {
        // The SIDIIN setup opens on top of the configuration dialog. This inner call ends only the
        // setup, with OK; the outer dialog is still open when the lambda returns.
        ASSERT_TRUE(WithModalForm<QDialog>([&] { Dialog.findChild<QPushButton*>("SetupSidiinSdkBtn")->click(); },
                                           [](QDialog& Form) {
                                               ASSERT_EQ("SidiinCfgForm", Form.objectName().toStdString());
                                               Form.findChild<QCheckBox*>("DemoModeCk")->setChecked(true);
                                           },
                                           "OKBtn"));
    });
    EXPECT_TRUE(StoredXrayConfigurations()[0]->Values()->GetBoolean("DemoMode", false));
    OpenNewPatient("DP-S3");
    AcquireOneImage(
        "Sirona Xios",
        [] {
            // The form is recognised by its object name, so that no other modal window is taken
            // for it. The click that follows uses the active modal window without a null check and
            // relies on this condition having held.
            QWidget* modal = QApplication::activeModalWidget();
            return modal != nullptr && modal->isVisible() && modal->objectName() == "SironaSidiinDemoAcqForm";
        },
        [] { QApplication::activeModalWidget()->findChild<QPushButton*>("AcquireBtn")->click(); });
    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    EXPECT_NEAR(40.0, StoredPixelWidth(), 0.01);
    // The demonstration runs inside the package: no record means that the external SIDIIN program
    // was not started.
    EXPECT_FALSE(fs::exists(sidiinRecord_));
}

TEST_F(SironaWorkstationTest, SidexisAskedThroughSlidaSendsBackTheImageOfTheOpenPatient)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(Sidexis()));
    StartWindow();
    AddXios([&](QDialog& Dialog) {
        Dialog.findChild<QRadioButton*>("UseSlidaCk")->setChecked(true);
        ASSERT_TRUE(WithModalForm<QDialog>([&] { Dialog.findChild<QPushButton*>("SetupSlidaSdkBtn")->click(); },
                                           [&](QDialog& Form) {
                                               ASSERT_EQ("SlidaCfgForm", Form.objectName().toStdString());
                                               // The same path that SetUp entered in the program
                                               // list under "Sidexis".
                                               Form.findChild<QLineEdit*>("SidexisExeFnEdit")
                                                   ->setText(QString::fromStdString(Sidexis()));
                                               Form.findChild<QComboBox*>("SidexisTypeCombo")->setCurrentIndex(1);
                                               Form.findChild<QLineEdit*>("SidexisMailslotFnEdit")
                                                   ->setText(QString::fromStdString(temp.PathOf("sidexis.sdx")));
                                               Form.findChild<QLineEdit*>("OrbentaMailslotFnEdit")
                                                   ->setText(QString::fromStdString(temp.PathOf("slida/Orbenta.sdx")));
                                           },
                                           "OKBtn"));
    });
    EXPECT_EQ(2, StoredXrayConfigurations()[0]->Values()->GetInteger("SdkUsed", -1));
    OpenNewPatient("DP-S4");
    AcquireOneImage("Sirona Xios");
    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    ExpectStoredUpright(0, 40, 30, 1);
    // Sidexis read the new-patient, call and take-X-ray orders of the open patient.
    const std::vector<std::string> orders = Lines(sidexisRecord_);
    // The orders are checked by position, so their sequence matters: N, then A, then X. The X
    // order must carry the patient's id as a whole field between bars, and the type padded with
    // blanks to four characters, "  XI".
    ASSERT_EQ(3u, orders.size());
    EXPECT_EQ('N', orders[0][0]);
    EXPECT_EQ('A', orders[1][0]);
    EXPECT_EQ(0u, orders[2].find("X|")) << orders[2];
    EXPECT_NE(std::string::npos, orders[2].find("|DP-S4|")) << orders[2];
    EXPECT_NE(std::string::npos, orders[2].find("|  XI|")) << orders[2];
    // No picture file may stay behind in the exchange folder once the image is stored.
    EXPECT_FALSE(fs::exists(temp.PathOf("slida/img1.tif")));
}

TEST_F(SironaWorkstationTest, WithoutJwSdxItsSetupNamesTheMissingFile)
{
    if (Delegated()) return;
    // Removed before the window starts, so the component is already missing whenever the package
    // first looks for it.
    fs::remove(JwSdxLibrary());
    StartWindow();
    ASSERT_TRUE(WithModalForm<TConfigDevForm>([&] { Item("CfgDevSettingsItem")->trigger(); }, [&](TConfigDevForm& Form) {
        Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("XrayDriversPage"));
        const QList<QListWidgetItem*> found =
            Form.XrayDriversLb->findItems("Sirona Xios (ObDrvAcqSirona.so)", Qt::MatchExactly);
        ASSERT_EQ(1, found.size());
        Form.XrayDriversLb->setCurrentItem(found.front());
        // Opened directly and not through AddXios, which expects a stored configuration. Here both
        // dialogs end with Cancel and nothing is to be kept.
        ASSERT_TRUE(WithModalForm<QDialog>([&] { Form.XrayCfgAddBtn->click(); },
                                           [&](QDialog& Dialog) {
                                               ASSERT_EQ("SironaCfgDlg", Dialog.objectName().toStdString());
                                               Dialog.findChild<QRadioButton*>("UseJwSdxCk")->setChecked(true);
                                               Dialog.findChild<QPushButton*>("SetupJxSdkBtn")->click();
                                           },
                                           "CancelBtn"));
    }, "CancelBtn"));
    // Exactly one message: the failed load is told once, and cancelling the two dialogs adds no
    // further box. The text must start with the bare file name and also contain the full path
    // where the file was expected.
    ASSERT_EQ(1u, boxes.size()) << AllBoxes();
    EXPECT_EQ(0u, boxes[0].find("Error loading DLL: jwsdx.so")) << boxes[0];
    EXPECT_NE(std::string::npos, boxes[0].find(JwSdxLibrary())) << boxes[0];
    // The component writes this record itself, so it cannot exist if the component was never
    // loaded.
    EXPECT_FALSE(fs::exists(jwRecord_));
}

}  // namespace
}  // namespace orbenta::window_flow_test
