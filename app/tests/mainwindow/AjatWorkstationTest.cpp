// The Ajat module as a user sets up a first device, through the real main window on a real
// embedded database: the module lies in the program folder of the build tree as the build shipped
// it, and SANE's test scanner (enabled only in the test's own SANE configuration) stands in for
// the device's scan source. The hardware dialog lists the module's connection type and adds it
// with the source "test:0" and a fixed pixel size of 85 micrometres; from the X-ray input form the
// source's picture is stored for the open patient, the pixels those of scanimage's scan of the
// same source, at 85 micrometres. A source that is not there is named and nothing is stored.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/XrayManager.h"
#include "acquisition/imagedevices/tests/SaneTestConfig.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/ui/InputFormMx.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/tests/mainwindow/HardwareDialogSupport.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "app/tests/mainwindow/XrayBindingSupport.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta::window_flow_test {
namespace {

// The test scanner's grid of 10 mm squares in colour over 55 x 35 mm at 50 dots per inch.
constexpr const char* ScannerOptions = "number_of_devices 2\nmode Color\ndepth 8\nresolution 50\ntest-picture \"Grid\"\n"
                                       "br_x 55.0\nbr_y 35.0\nread-limit true\nread-limit-size 64\n";

class AjatWorkstationTest : public WindowOnDatabaseTest {
protected:
    void SetUp() override
    {
        // Before the database engine starts its threads.
        saneConfig_ = orbenta::testing::UseTestScanners("Color", "Grid");
        testing_support::WriteWholeFile((saneConfig_ / "test.conf").string(), ScannerOptions);
        WindowOnDatabaseTest::SetUp();
    }
    TXrayManager& Xray() { return window->Components().Xray().Manager(); }

    // The modules of the program folder, a patient; then the hardware dialog adds the Ajat
    // connection on Source with a fixed pixel size of 85 micrometres.
    void AddDeviceInTheHardwareDialog(const std::string& Source)
    {
        StartWindow();
        orbenta::testing::UseXrayModuleFolder(OB_PROGRAM_FOLDER, false);
        RestartProgram();
        OpenNewPatient("AJ-1");
        answers = {mrYes};
        const THardwareDialogRun run = AddFirstConnectionOf("Ajat", [&] { Item("CfgXraySettingsItem")->trigger(); },
                                                            [&](QDialog& Device) {
                                                                auto* source = Device.findChild<QComboBox*>("cbSource");
                                                                ASSERT_NE(nullptr, source) << "no source settings";
                                                                source->setEditText(QString::fromStdString(Source));
                                                                Device.findChild<QCheckBox*>("cbFixedPixelSize")->setChecked(true);
                                                                Device.findChild<QLineEdit*>("edPixelSize")->setText("85");
                                                                Device.findChild<QPushButton*>("OKBtn")->click();
                                                            });
        EXPECT_EQ(std::vector<std::string>{"Ajat X-ray"}, run.Offered);
        ASSERT_EQ(std::vector<std::string>{"Ajat"}, run.Stored) << FirstBox();
        boxes.clear();
        captions.clear();
        ASSERT_TRUE(Xray().IsInformAvailable(0)) << FirstBox();
    }

    // Takes an image from the input form's X-ray command; whether one was shown.
    bool AcquireFromTheInputForm()
    {
        bool taken = false;
        const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
            // The device's panoramic images: chosen in the form's list of devices.
            auto* devices = Form.findChild<QComboBox*>("cbDevices");
            ASSERT_NE(nullptr, devices);
            const int ajat = devices->findText("Ajat X-ray");
            ASSERT_LE(0, ajat) << devices->count() << " " << (devices->count() > 0 ? devices->itemText(0).toStdString() : "");
            devices->setCurrentIndex(ajat);
            emit devices->activated(ajat);
            EXPECT_EQ(TXrayDeviceCategory::dtPan, Xray().ModuleManager()->GetModuleCategory());
            Form.findChild<QAction*>("XrayNormalItem")->trigger();
            taken = ProcessEventsUntil([&] { return Form.IsImageShown() || !boxes.empty(); }, std::chrono::seconds(60)) &&
                    Form.IsImageShown();
            if (taken) {
                Form.findChild<QPushButton*>("InsertBtn")->click();
                EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
            }
        });
        EXPECT_TRUE(shown) << "no form was shown; " << FirstBox();
        return taken;
    }

    // scanimage's scan of the test scanner with the same options, as PNM.
    orbenta::testing::TPnm Scanimage()
    {
        const std::string file = temp.PathOf("scanimage.pnm");
        const QByteArray bytes = orbenta::testing::ScanimagePnm(saneConfig_, "test:0");
        orbenta::testing::WriteBytes(file, bytes.constData(), static_cast<size_t>(bytes.size()));
        return orbenta::testing::ReadPnm(file);
    }

    std::filesystem::path saneConfig_;
};

TEST_F(AjatWorkstationTest, ADeviceAddedInTheHardwareDialogStoresTheSourcesPictureAtTheFixedPixelSize)
{
    AddDeviceInTheHardwareDialog("test:0");
    if (HasFatalFailure()) return;
    const std::string patient = window->CurrentPatient().PatientID;
    ASSERT_TRUE(AcquireFromTheInputForm()) << FirstBox();

    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    int32_t kind = 0;
    const std::string bytes = StoredBytes(*window->PhotoList()->GetItem(0), kind);
    const orbenta::testing::TPnm stored = Djpeg(bytes);
    const orbenta::testing::TPnm scanned = Scanimage();
    ASSERT_EQ(scanned.Width, stored.Width);
    ASSERT_EQ(scanned.Height, stored.Height);
    ASSERT_GT(stored.Width, 16);
    // Upright and the same: wherever scanimage's picture is even around a pixel, the stored one
    // has its level there (the store's compression blurs the grid's edges only).
    int compared = 0;
    for (int y = 2; y + 2 < scanned.Height; ++y)
        for (int x = 2; x + 2 < scanned.Width; ++x) {
            bool even = true;
            for (int dy = -2; dy <= 2 && even; ++dy)
                for (int dx = -2; dx <= 2 && even; ++dx) even = scanned.At(x + dx, y + dy, 0) == scanned.At(x, y, 0);
            if (!even) continue;
            ++compared;
            ASSERT_NEAR(scanned.At(x, y, 0), stored.At(x, y, 0), 24) << x << "," << y;
        }
    EXPECT_GT(compared, stored.Width * stored.Height / 3);
    // isql-fb: the fixed pixel size, under the open patient.
    const std::vector<std::string> rows =
        Rows("select XMUPERD from IMAGE where PATIENTID = " + UnpadIdKey(patient) + ";");
    ASSERT_EQ(1u, rows.size());
    EXPECT_NEAR(85.0, std::stod(rows[0]), 0.01) << rows[0];
}

TEST_F(AjatWorkstationTest, ASourceThatIsNotThereIsNamedAndNothingIsStored)
{
    AddDeviceInTheHardwareDialog("Ajat PAN");
    if (HasFatalFailure()) return;
    EXPECT_FALSE(AcquireFromTheInputForm());
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ("TWAIN source 'Ajat PAN' is not available", boxes.front());
    EXPECT_EQ(0, window->PhotoList()->Count());
    EXPECT_TRUE(Rows("select IMAGEID from IMAGE;").empty());
}

}  // namespace
}  // namespace orbenta::window_flow_test
