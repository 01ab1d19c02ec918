// The driver packages in the real program on a real embedded database, as an installation holds
// them: the build tree is installed into a temporary prefix (the program's components and the test
// component "testfakes", which brings the test package on the package base and the fake vendor
// libraries), this test program is copied into the prefix's bin folder beside the installed
// program and runs each test there, so that it finds the packages in the installation's
// lib/orbenta/Drivers and the vendor libraries in lib/orbenta/vendor, as the program does.
//
// The device dialog lists each still-image driver of the installed packages, a user adds a
// configuration there (its own settings dialog runs), and the X-ray input form acquires through
// it: the fake sensors' asymmetric pictures are stored for the open patient, upright (inverted
// where the sensor gives dark for much exposure) and with the sensor's pixel size. The storage
// keeps no image of 16 pixels or less a side (it could make no thumbnail of it), so the sensors'
// scripts give larger pictures here than the packages' own tests use.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/packages/DriverManager.h"
#include "acquisition/ui/InputFormMx.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "foundation/tests/ChildProcess.h"
#include "model/records/AcquisitionValues.h"
#include "platform/win/ProgramFiles.h"
#include "settings_ui/devices/ConfigDevForm.h"
#include "tests/fakesdk/FakeSdk.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta::window_flow_test {
namespace {

// Whether this program runs from an installation (<prefix>/bin beside <prefix>/lib/orbenta).
bool RunsInstalled()
{
    return fs::is_directory(fs::path(ExecutableFolder()).parent_path() / "lib" / "orbenta");
}

class DriverPackageWorkstationTest : public WindowOnDatabaseTest {
protected:
    void SetUp() override
    {
        if (!RunsInstalled()) {
            delegated_ = true;
            RunInstalled();
            return;
        }
        WindowOnDatabaseTest::SetUp();
        script_ = temp.PathOf("fakesdk.script");
        std::ofstream(script_) << "image 35 25 18.5\n";
        ::setenv(FakeSdkScriptVariable, script_.c_str(), 1);
    }
    void TearDown() override
    {
        if (delegated_) return;
        for (const char* variable : {FakeSdkScriptVariable, "OB_FAKE_MAT_SCRIPT", "OB_FAKE_E2VIO_SCRIPT"})
            ::unsetenv(variable);
        WindowOnDatabaseTest::TearDown();
    }

    // Installs the build tree into a temporary prefix, copies this program beside the installed
    // one and runs the current test there; its output is passed on.
    static void RunInstalled()
    {
        testing_support::TTempFolder root("installed-drivers");
        const std::string prefix = root.PathOf("prefix");
        for (const std::vector<std::string>& component :
             {std::vector<std::string>{}, std::vector<std::string>{"--component", "testfakes"}}) {
            std::vector<std::string> args = {"--install", OB_BUILD_TREE, "--prefix", prefix};
            args.insert(args.end(), component.begin(), component.end());
            testing_support::TChildProcess install(OB_CMAKE_COMMAND, args, true);
            std::string output;
            while (const std::optional<std::string> line = install.ReadLine(std::chrono::seconds(120))) output += *line + "\n";
            ASSERT_EQ(0, install.Wait()) << output;
        }
        const fs::path copy = fs::path(prefix) / "bin" / fs::path(ExecutablePath()).filename();
        fs::copy_file(ExecutablePath(), copy);
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The engine's lock files of the run are its own: a stopped engine of another test on the
        // machine cannot hold it up.
        const std::string locks = root.PathOf("fblock");
        fs::create_directories(locks);
        ::setenv("FIREBIRD_LOCK", locks.c_str(), 1);
        testing_support::TChildProcess run(
            copy.string(), {std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()}, true);
        ASSERT_TRUE(run.Started());
        std::string output;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            const std::optional<std::string> line = left.count() > 0 ? run.ReadLine(left) : std::nullopt;
            if (!line) break;
            std::printf("  | %s\n", line->c_str());
            std::fflush(stdout);
            output += *line + "\n";
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            run.Kill();
            ::unsetenv("FIREBIRD_LOCK");
            FAIL() << "the test stalled in the installation";
        }
        const int exitCode = run.Wait();
        ::unsetenv("FIREBIRD_LOCK");
        EXPECT_EQ(0, exitCode) << "the test failed in the installation";
        EXPECT_NE(std::string::npos, output.find("[  PASSED  ] 1 test.")) << "the test did not run there";
    }

    std::vector<std::unique_ptr<TDriverSettings>> StoredXrayConfigurations()
    {
        std::vector<std::unique_ptr<TDriverSettings>> list;
        core->GetDriverConfigurations(DriverTypeBit(dtImageAcquire), dcsCommon, list);
        return list;
    }

    // In the device dialog's X-ray drivers page: adds a configuration of the driver listed as
    // Listed; Settings runs on the driver's own settings dialog (named SettingsName), then OK.
    void AddConfiguration(const std::string& Listed, const char* SettingsName,
                          const std::function<void(QDialog&)>& Settings)
    {
        ASSERT_TRUE(WithModalForm<TConfigDevForm>([&] { Item("CfgDevSettingsItem")->trigger(); }, [&](TConfigDevForm& Form) {
            Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("XrayDriversPage"));
            const QList<QListWidgetItem*> found =
                Form.XrayDriversLb->findItems(QString::fromStdString(Listed), Qt::MatchExactly);
            ASSERT_EQ(1, found.size()) << Listed;
            Form.XrayDriversLb->setCurrentItem(found.front());
            ASSERT_TRUE(WithModalForm<QDialog>([&] { Form.XrayCfgAddBtn->click(); },
                                               [&](QDialog& Dialog) {
                                                   ASSERT_EQ(SettingsName, Dialog.objectName().toStdString());
                                                   Settings(Dialog);
                                               },
                                               "OKBtn"));
        }, "CancelBtn"));
    }

    // The three-step sequence "Three images" in the sequence box; its steps name no tooth, whose
    // default turn would turn the stored picture.
    static void StoreThreeStepSequence()
    {
        const std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni("ImageSeq", 20);
        ASSERT_NE(nullptr, ini);
        ini->WriteInteger("Three images", "NumberOf", 3);
        for (int n = 1; n <= 3; ++n) ini->WriteString("Three images", "ToothPos" + std::to_string(n), "");
        ini->UpdateFile();
    }

    // From the input form: the sequence chosen, the driver source named Source acquires all steps.
    void AcquireSequence(const std::string& Source, int Saved)
    {
        const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
            int index = -1;
            for (int i = 0; Form.findChild<QAction*>(QString("DriverSourceItem%1").arg(i)) != nullptr; ++i)
                if (Form.findChild<QAction*>(QString("DriverSourceItem%1").arg(i))->text().toStdString() == Source) index = i;
            ASSERT_LE(0, index) << Source;
            auto* box = Form.findChild<QComboBox*>("ImgSeqCb");
            ASSERT_EQ(2, box->count());
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Down);
            ASSERT_NE(nullptr, Form.Sequence().Current());
            ASSERT_TRUE(Form.DriverSourceItemClick(index)) << FirstBox();
            ASSERT_TRUE(ProcessEventsUntil([&] { return Form.SavedCount() + (Form.IsImageShown() ? 1 : 0) >= Saved; },
                                           std::chrono::seconds(30)))
                << Form.SavedCount() << " stored, shown " << Form.IsImageShown() << "; " << AllBoxes();
            if (Form.SavedCount() < Saved) Form.findChild<QPushButton*>("InsertBtn")->click();
            EXPECT_EQ(Saved, Form.SavedCount()) << FirstBox();
        });
        ASSERT_TRUE(shown) << "no form was shown; " << FirstBox();
    }

    // The stored picture of the patient's image Index as djpeg shows it, with its corners: Order
    // 1 when it grows in reading order (upright), -1 when it falls (upright and inverted).
    void ExpectStoredUpright(int Index, int Width, int Height, int Order)
    {
        int32_t kind = 0;
        const std::string bytes = StoredBytes(*window->PhotoList()->GetItem(Index), kind);
        ASSERT_GE(bytes.size(), 2u);
        ASSERT_EQ('\xFF', bytes[0]) << "stored kind " << kind;
        const orbenta::testing::TPnm picture = Djpeg(bytes);
        ASSERT_EQ(Width, picture.Width);
        ASSERT_EQ(Height, picture.Height);
        SCOPED_TRACE(std::to_string(picture.At(0, 0, 0)) + " " + std::to_string(picture.At(Width - 1, 0, 0)) + " " +
                     std::to_string(picture.At(0, Height - 1, 0)) + " " +
                     std::to_string(picture.At(Width - 1, Height - 1, 0)) + " mid " +
                     std::to_string(picture.At(Width / 2, Height / 2, 0)));
        const int topLeft = Order * picture.At(0, 0, 0);
        const int topRight = Order * picture.At(Width - 1, 0, 0);
        const int bottomLeft = Order * picture.At(0, Height - 1, 0);
        const int bottomRight = Order * picture.At(Width - 1, Height - 1, 0);
        EXPECT_LT(topLeft, topRight);
        EXPECT_LT(topRight, bottomLeft);
        EXPECT_LT(bottomLeft, bottomRight);
        EXPECT_GT(bottomLeft - topRight, 100);
    }

    std::string AllBoxes() const
    {
        std::string all;
        for (const std::string& box : boxes) all += box + " | ";
        return all;
    }

    std::string script_;
    bool delegated_ = false;
};

TEST_F(DriverPackageWorkstationTest, AConfigurationAddedInTheDeviceDialogAcquiresFromTheInputForm)
{
    if (delegated_) return;
    // The packages come from the installation, not from beside the program.
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/Drivers/ObDrvAcqBaseProbe.so"));
    ASSERT_FALSE(fs::exists(ExecutableFolder() + "/Drivers"));
    StartWindow();
    const std::string probe = "Base probe X-ray sensor (ObDrvAcqBaseProbe.so)";
    ASSERT_TRUE(WithModalForm<TConfigDevForm>([&] { Item("CfgDevSettingsItem")->trigger(); }, [&](TConfigDevForm& Form) {
        Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("XrayDriversPage"));
        const QList<QListWidgetItem*> found =
            Form.XrayDriversLb->findItems(QString::fromStdString(probe), Qt::MatchExactly);
        ASSERT_EQ(1, found.size()) << Form.XrayDriversLb->count();
        // Only still-image drivers: the video probe's video-only driver is not offered.
        EXPECT_TRUE(Form.XrayDriversLb->findItems("Probe live video (ObDrvAcqProbe.so)", Qt::MatchExactly).isEmpty());
        EXPECT_EQ(1, Form.XrayDriversLb->findItems("Probe still images (ObDrvAcqProbe.so)", Qt::MatchExactly).size());
        Form.XrayDriversLb->setCurrentItem(found.front());
        // The driver's own settings dialog runs on Add.
        ASSERT_TRUE(WithModalForm<QDialog>([&] { Form.XrayCfgAddBtn->click(); },
                                           [&](QDialog& Settings) {
                                               ASSERT_EQ("BaseProbeConfigDlg", Settings.objectName().toStdString());
                                               // The driver knows the file of its library.
                                               const auto* file = Settings.findChild<QLabel*>("PackageFileLabel");
                                               EXPECT_EQ("ObDrvAcqBaseProbe.so", file->text().toStdString());
                                               Settings.findChild<QLineEdit*>("SensorNameEdit")->setText("Chair 1");
                                           },
                                           "OKBtn"));
        ASSERT_EQ(1, Form.XrayCfgsLb->count());
        EXPECT_EQ("Base probe X-ray sensor", Form.XrayCfgsLb->item(0)->text().toStdString());
    }, "CancelBtn"));  // a configuration is stored at once, whatever ends the dialog
    std::vector<std::unique_ptr<TDriverSettings>> stored = StoredXrayConfigurations();
    ASSERT_EQ(1u, stored.size()) << FirstBox();
    EXPECT_EQ("BaseProbe", stored[0]->GetDriverID());
    EXPECT_EQ("ObDrvAcqBaseProbe.so", stored[0]->GetDriverPackageFn());
    EXPECT_FALSE(stored[0]->GetSettingsID().empty());
    EXPECT_EQ("Chair 1", stored[0]->Values()->GetString("SensorName", ""));

    OpenNewPatient("DP-1");
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        QAction* source = Form.findChild<QAction*>("DriverSourceItem0");
        ASSERT_NE(nullptr, source) << FirstBox();
        EXPECT_EQ("Base probe X-ray sensor", source->text().toStdString());
        // The driver's dialog takes the sensor's one picture and closes itself.
        ASSERT_TRUE(Form.DriverSourceItemClick(0)) << FirstBox();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(30))) << FirstBox();
        Form.findChild<QPushButton*>("InsertBtn")->click();
        EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
    });
    ASSERT_TRUE(shown) << "no form was shown; " << FirstBox();

    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    int32_t kind = 0;
    const std::string bytes = StoredBytes(*window->PhotoList()->GetItem(0), kind);
    ASSERT_GE(bytes.size(), 2u);
    ASSERT_EQ('\xFF', bytes[0]) << "stored kind " << kind;
    // djpeg shows the picture upright: it grows left to right and top to bottom.
    const orbenta::testing::TPnm picture = Djpeg(bytes);
    ASSERT_EQ(35, picture.Width);
    ASSERT_EQ(25, picture.Height);
    const int topLeft = picture.At(0, 0, 0);
    const int topRight = picture.At(34, 0, 0);
    const int bottomLeft = picture.At(0, 24, 0);
    const int bottomRight = picture.At(34, 24, 0);
    EXPECT_LT(topLeft, topRight);
    EXPECT_LT(topRight, bottomLeft);
    EXPECT_LT(bottomLeft, bottomRight);
    EXPECT_GT(bottomLeft - topRight, 100);
    // isql-fb: the fake sensor's pixel size.
    const std::vector<std::string> rows = Rows("select XMUPERD from IMAGE;");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(0u, rows[0].find("18.5")) << rows[0];
}

// The E2V package's two drivers, each added in the device dialog: the CCD sensor configured
// without binning (22 micrometres), the IO USB sensor as it comes (19); each takes a sequence of
// three steps from the input form, stored under the open patient.
TEST_F(DriverPackageWorkstationTest, BothE2vDriversAreAddedInTheDeviceDialogAndEachStoresAThreeStepSequence)
{
    if (delegated_) return;
    const std::string matScript = temp.PathOf("mat.script");
    std::ofstream(matScript) << "size 36 24\n";
    ::setenv("OB_FAKE_MAT_SCRIPT", matScript.c_str(), 1);
    const std::string usbScript = temp.PathOf("e2vio.script");
    std::ofstream(usbScript) << "sensor USB#1 2 36 24 0012ABCD\n";
    ::setenv("OB_FAKE_E2VIO_SCRIPT", usbScript.c_str(), 1);
    StartWindow();
    AddConfiguration("E2V (CCD) (ObDrvAcqE2V.so)", "E2VCfgDlg", [](QDialog& Dialog) {
        Dialog.findChild<QTabBar*>("tbSensorType")->setCurrentIndex(1);  // the small sensor of the new type
        Dialog.findChild<QRadioButton*>("rbNoBinning")->setChecked(true);
    });
    AddConfiguration("E2V (USB-SDK) (ObDrvAcqE2V.so)", "E2vUsbCfgDlg", [](QDialog&) {});
    const std::vector<std::unique_ptr<TDriverSettings>> stored = StoredXrayConfigurations();
    ASSERT_EQ(2u, stored.size()) << FirstBox();
    EXPECT_EQ("E2V", stored[0]->GetDriverID());
    EXPECT_EQ("E2vUsb", stored[1]->GetDriverID());
    EXPECT_FALSE(stored[0]->Values()->GetBoolean("E2VBinning78", true));
    StoreThreeStepSequence();

    OpenNewPatient("DP-2");
    AcquireSequence("E2V (CCD)", 3);
    AcquireSequence("E2V (USB-SDK)", 3);
    ASSERT_EQ(6, window->PhotoList()->Count()) << FirstBox();
    // The sensors give dark for much exposure: the stored pictures fall in reading order.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ExpectStoredUpright(i, 36, 24, -1);
    }
    // isql-fb: the sensors' pixel sizes (kept through the DIB's pixels per metre).
    const std::vector<std::string> rows = Rows("select XMUPERD from IMAGE;");
    ASSERT_EQ(6u, rows.size());
    std::vector<double> sizes;
    for (const std::string& row : rows) sizes.push_back(std::stod(row));
    std::sort(sizes.begin(), sizes.end());
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(i < 3 ? 19.0 : 22.0, sizes[i], 0.001) << rows[i];
}

TEST_F(DriverPackageWorkstationTest, WithoutItsVendorLibraryTheCcdDriverNamesItAndOffersNoExposure)
{
    if (delegated_) return;
    const std::string library = ProgramLibraryFolder() + "/vendor/ccd/libCcdDll.so";
    ASSERT_TRUE(fs::is_regular_file(library));
    fs::remove(library);
    StartWindow();
    AddConfiguration("E2V (CCD) (ObDrvAcqE2V.so)", "E2VCfgDlg", [](QDialog&) {});
    OpenNewPatient("DP-3");
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        QAction* source = Form.findChild<QAction*>("DriverSourceItem0");
        ASSERT_NE(nullptr, source);
        ASSERT_EQ("E2V (CCD)", source->text().toStdString());
        bool acquired = true;
        ASSERT_TRUE(WithModalForm<QDialog>([&] { acquired = Form.DriverSourceItemClick(0); },
                                           [&](QDialog& Dialog) {
                                               EXPECT_EQ("E2VSensorAcqDlg", Dialog.objectName().toStdString());
                                               EXPECT_TRUE(ProcessEventsUntil([&] { return !boxes.empty(); },
                                                                              std::chrono::seconds(10)));
                                           },
                                           "bnClose"));
        EXPECT_FALSE(acquired);
        EXPECT_FALSE(Form.IsImageShown());
        EXPECT_EQ(0, Form.SavedCount());
    });
    ASSERT_TRUE(shown);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Error loading DLL: " + library + " (the library is not installed)", boxes[0]);
    EXPECT_EQ(0, window->PhotoList()->Count());
}

}  // namespace
}  // namespace orbenta::window_flow_test
