// The Soredex driver package in the installed program on a real embedded database: the device
// dialog lists its fourteen drivers, a user adds a "Soredex Optime" configuration there (its own
// settings dialog: the scanner's address and device locking), and the X-ray input form scans a
// plate through it from the fake DSD bridge of the installation (statuses connected, plate
// inserted, image readout, then the image): the picture is stored for the open patient upright,
// with the scanner's pixel size across and down. Without the bridge the driver names the library
// it looked for and stores nothing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/mainwindow/InstalledDriverFixture.h"

namespace orbenta::window_flow_test {
namespace {

class DigoraPackageWorkstationTest : public InstalledDriverTest {
protected:
    void SetUp() override
    {
        InstalledDriverTest::SetUp();
        if (Delegated()) return;
        // The scanner: a control new enough for the Optime, a 35 x 25 raw picture of 12 bits
        // (the storage keeps no image of 16 pixels or less a side), its pixel size only in its
        // parameters, in millimetres with a decimal comma.
        const std::string script = temp.PathOf("dsd.script");
        std::ofstream(script) << "version 67108864\nsize 35 25\nformat 12 1\npixelsize 0\n"
                                 "parms PIXELSIZEH 0,030\nparms PIXELSIZEV 0,040\nstatuses 9 12 11\nimage\n";
        ::setenv("OB_FAKE_DSD_SCRIPT", script.c_str(), 1);
    }
    void TearDown() override
    {
        if (!Delegated()) ::unsetenv("OB_FAKE_DSD_SCRIPT");
        InstalledDriverTest::TearDown();
    }

    // The Optime added in the device dialog with its address and locking in the shared folder.
    void AddOptime()
    {
        AddConfiguration("Soredex Optime (ObDrvAcqDigora.so)", "DigoraCfgDlg", [&](QDialog& Dialog) {
            Dialog.findChild<QLineEdit*>("IPEdit")->setText("192.0.2.7");
            Dialog.findChild<QCheckBox*>("UseLockingCk")->setChecked(true);
            Dialog.findChild<QLineEdit*>("LockDirectoryEdit")->setText(QString::fromStdString(temp.PathOf("locks")));
        }, "bnOK");
    }
};

TEST_F(DigoraPackageWorkstationTest, AnOptimeAddedInTheDeviceDialogScansAPlateStoredUprightWithItsPixelSize)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/Drivers/ObDrvAcqDigora.so"));
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/vendor/dsd/DsdBridge.so"));
    StartWindow();
    ASSERT_TRUE(WithModalForm<TConfigDevForm>([&] { Item("CfgDevSettingsItem")->trigger(); }, [&](TConfigDevForm& Form) {
        Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("XrayDriversPage"));
        for (const char* driver :
             {"Acteon PspIx", "Soredex Optime", "Soredex PCT", "Soredex FMX/Classic", "Soredex Excel-D", "Soredex Cranex-D",
              "Soredex Cranex-Novus", "Soredex Cranex-Novus e", "Instrumentarium Express", "Instrumentarium Express Origo",
              "Kavo ScanExam", "Kavo ScanExam One", "Kavo PanExam", "Instrumentarium OP30 (DSD)"})
            EXPECT_EQ(1, Form.XrayDriversLb->findItems(QString(driver) + " (ObDrvAcqDigora.so)", Qt::MatchExactly).size())
                << driver;
    }, "CancelBtn"));
    AddOptime();
    const std::vector<std::unique_ptr<TDriverSettings>> stored = StoredXrayConfigurations();
    ASSERT_EQ(1u, stored.size()) << FirstBox();
    EXPECT_EQ("Optime", stored[0]->GetDriverID());
    EXPECT_EQ("ObDrvAcqDigora.so", stored[0]->GetDriverPackageFn());
    EXPECT_EQ("192.0.2.7", stored[0]->Values()->GetString("IpAddress", ""));
    EXPECT_TRUE(stored[0]->Values()->GetBoolean("UseLocking", false));

    OpenNewPatient("DG-1");
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        QAction* source = Form.findChild<QAction*>("DriverSourceItem0");
        ASSERT_NE(nullptr, source) << FirstBox();
        EXPECT_EQ("Soredex Optime", source->text().toStdString());
        // The dialog takes the scanned plate and closes itself.
        ASSERT_TRUE(Form.DriverSourceItemClick(0)) << AllBoxes();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(30))) << AllBoxes();
        Form.findChild<QPushButton*>("InsertBtn")->click();
        EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
    });
    ASSERT_TRUE(shown) << "no form was shown; " << FirstBox();
    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    // djpeg: the scanner's bottom-first rows stored upright.
    ExpectStoredUpright(0, 35, 25, 1);
    // isql-fb: 30 micrometres across, 40 down.
    const std::vector<std::string> rows = Rows("select XMUPERD, YMUPERD from IMAGE;");
    ASSERT_EQ(1u, rows.size());
    const size_t bar = rows[0].find('|');
    ASSERT_NE(std::string::npos, bar) << rows[0];
    EXPECT_NEAR(30.0, std::stod(rows[0].substr(0, bar)), 0.001) << rows[0];
    EXPECT_NEAR(40.0, std::stod(rows[0].substr(bar + 1)), 0.001) << rows[0];
    // The device lock was taken for the scan and given back.
    EXPECT_TRUE(fs::is_directory(temp.PathOf("locks")));
    EXPECT_FALSE(fs::exists(temp.PathOf("locks") + "/Digora Optime-192.0.2.7.lck"));
}

TEST_F(DigoraPackageWorkstationTest, WithoutTheBridgeTheDriverNamesItAndStoresNothing)
{
    if (Delegated()) return;
    const std::string bridge = ProgramLibraryFolder() + "/vendor/dsd/DsdBridge.so";
    ASSERT_TRUE(fs::is_regular_file(bridge));
    fs::remove(bridge);
    StartWindow();
    AddOptime();
    OpenNewPatient("DG-2");
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        bool acquired = true;
        ASSERT_TRUE(WithModalForm<QDialog>([&] { acquired = Form.DriverSourceItemClick(0); },
                                           [&](QDialog& Dialog) {
                                               EXPECT_EQ("DigoraAcqDlg", Dialog.objectName().toStdString());
                                               EXPECT_TRUE(ProcessEventsUntil([&] { return !boxes.empty(); },
                                                                              std::chrono::seconds(10)));
                                               Dialog.reject();
                                           },
                                           nullptr));
        EXPECT_FALSE(acquired);
        EXPECT_FALSE(Form.IsImageShown());
        EXPECT_EQ(0, Form.SavedCount());
    });
    ASSERT_TRUE(shown);
    ASSERT_EQ(1u, boxes.size()) << AllBoxes();
    EXPECT_EQ("The Digora scanner driver is not installed: its bridge library " + bridge + " is missing.", boxes[0]);
    EXPECT_EQ(0, window->PhotoList()->Count());
}

}  // namespace
}  // namespace orbenta::window_flow_test
