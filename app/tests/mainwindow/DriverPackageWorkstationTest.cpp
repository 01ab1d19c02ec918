// The driver packages in the real program on a real embedded database, as an installation holds
// them (InstalledDriverFixture.h tells how).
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
#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "foundation/tests/ChildProcess.h"
#include "model/records/AcquisitionValues.h"
#include "platform/win/ProgramFiles.h"
#include "settings_ui/devices/ConfigDevForm.h"
#include "tests/fakesdk/FakeSdk.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta::window_flow_test {
namespace {

// The fake SDK's sensor gives an asymmetric 35x25 picture at 18.5 micrometres.
class DriverPackageWorkstationTest : public InstalledDriverTest {
protected:
    void SetUp() override
    {
        InstalledDriverTest::SetUp();
        if (Delegated()) return;
        script_ = temp.PathOf("fakesdk.script");
        std::ofstream(script_) << "image 35 25 18.5\n";
        ::setenv(FakeSdkScriptVariable, script_.c_str(), 1);
    }
    void TearDown() override
    {
        if (!Delegated())
            for (const char* variable : {FakeSdkScriptVariable, "OB_FAKE_MAT_SCRIPT", "OB_FAKE_E2VIO_SCRIPT"})
                ::unsetenv(variable);
        InstalledDriverTest::TearDown();
    }

    std::string script_;
};

TEST_F(DriverPackageWorkstationTest, AConfigurationAddedInTheDeviceDialogAcquiresFromTheInputForm)
{
    if (Delegated()) return;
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
    if (Delegated()) return;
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
    if (Delegated()) return;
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
