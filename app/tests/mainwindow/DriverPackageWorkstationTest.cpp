// A driver package's still-image driver in the real program on a real embedded database: the test
// package on the package base in the program's driver folder and the fake vendor library in its
// SDK's folder, as an installation with the test component holds them. The device dialog lists the
// driver, a user adds a configuration there (its own settings dialog runs), and the X-ray input
// form acquires through it: the fake sensor's asymmetric picture is stored for the open patient,
// upright and with the sensor's pixel size. The storage keeps no image of 16 pixels or less a side
// (it could make no thumbnail of it), so the sensor's script gives 35 x 25 pixels here.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/packages/DriverManager.h"
#include "acquisition/ui/InputFormMx.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "model/records/AcquisitionValues.h"
#include "settings_ui/devices/ConfigDevForm.h"
#include "tests/fakesdk/FakeSdk.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta::window_flow_test {
namespace {

class DriverPackageWorkstationTest : public WindowOnDatabaseTest {
protected:
    void SetUp() override
    {
        WindowOnDatabaseTest::SetUp();
        script_ = temp.PathOf("fakesdk.script");
        std::ofstream(script_) << "image 35 25 18.5\n";
        ::setenv(FakeSdkScriptVariable, script_.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv(FakeSdkScriptVariable);
        WindowOnDatabaseTest::TearDown();
    }

    std::vector<std::unique_ptr<TDriverSettings>> StoredXrayConfigurations()
    {
        std::vector<std::unique_ptr<TDriverSettings>> list;
        core->GetDriverConfigurations(DriverTypeBit(dtImageAcquire), dcsCommon, list);
        return list;
    }

    std::string script_;
};

TEST_F(DriverPackageWorkstationTest, AConfigurationAddedInTheDeviceDialogAcquiresFromTheInputForm)
{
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

}  // namespace
}  // namespace orbenta::window_flow_test
