// The Ion module as a user sets up a first slide scanner, through the real main window on a real
// embedded database, as an installation holds the module (InstalledDriverFixture.h tells how); the
// scanner is the capture tests' fake camera in the place of the program's video devices
// (a 1600 x 1200 picture darker left and top, brighter right and bottom). The hardware dialog
// lists the module's three connection types, adds the first and sets its source in the device's
// own dialog; from the X-ray input form the live window opens and a snapshot is stored for the
// open patient: 1000 x 750 pixels, upright, at 100 micrometres. Without the scanner the user is
// told which device is missing and nothing is stored.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/XrayManager.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/ui/InputFormMx.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/tests/mainwindow/HardwareDialogSupport.h"
#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "app/tests/mainwindow/VideoFormSupport.h"
#include "app/tests/mainwindow/XrayBindingSupport.h"
#include "capture/video/V4l2Device.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta::window_flow_test {
namespace {

// The scanner's picture: gray x / 16 + y / 8, so that every corner differs.
fakecam::TFakePixel SlidePattern(uint32_t X, uint32_t Y, uint64_t)
{
    const auto level = static_cast<uint8_t>(X / 16 + Y / 8);
    return {level, level, level};
}

fakecam::TFakeCameraConfig ScannerCamera()
{
    fakecam::TFakeCameraConfig config;
    config.Card = "USB 35mm Film Scanner";
    config.PixelFormats = {V4L2_PIX_FMT_BGR24};
    config.Sizes = {{1600, 1200}};
    config.FramesPerSecond = 30;
    config.Pattern = SlidePattern;
    return config;
}

class IonScannerWorkstationTest : public InstalledDriverTest {
protected:
    void TearDown() override
    {
        if (!Delegated()) SetVideoDeviceFolder("/dev");
        InstalledDriverTest::TearDown();
    }
    TXrayManager& Xray() { return window->Components().Xray().Manager(); }

    // The program's video devices: one node, the fake scanner behind it when Scanner is set.
    void UseVideoDevices(bool Scanner)
    {
        const std::string devices = temp.PathOf("dev");
        fs::create_directories(devices);
        if (Scanner) std::ofstream{devices + "/video0"};
        SetVideoDeviceFolder(devices);
    }

    // The installation's modules, a patient; then the hardware dialog adds the module's first
    // connection type with the source Source, the toolbar it made bound to this workstation.
    void AddScannerInTheHardwareDialog(const std::string& Source)
    {
        ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/MxSensIon.so"));
        StartWindow();
        OpenNewPatient("ION-1");
        answers = {mrYes};
        const THardwareDialogRun run = AddFirstConnectionOf("Ion", [&] { Item("CfgXraySettingsItem")->trigger(); },
                                                            [&](QDialog& Device) {
                                                                auto* source = Device.findChild<QComboBox*>("cbSource");
                                                                ASSERT_NE(nullptr, source) << "no scanner settings";
                                                                EXPECT_EQ("OVT Scanner", source->currentText().toStdString());
                                                                source->setEditText(QString::fromStdString(Source));
                                                                Device.findChild<QPushButton*>("OKBtn")->click();
                                                            });
        EXPECT_EQ((std::vector<std::string>{"Ion Slides2PC(Mk1)", "Ion Slides2PCMk2", "Ion Slides2PCMk3"}), run.Offered);
        ASSERT_EQ(std::vector<std::string>{"Ion"}, run.Stored) << FirstBox();
        boxes.clear();
        captions.clear();
        ASSERT_TRUE(Xray().IsInformAvailable(0)) << FirstBox();
    }
};

TEST_F(IonScannerWorkstationTest, AScannerAddedInTheHardwareDialogStoresItsSnapshotUprightForThePatient)
{
    if (Delegated()) return;
    TScopedFakeCamera scanner(ScannerCamera());
    UseVideoDevices(true);
    AddScannerInTheHardwareDialog("35MM film");
    if (HasFatalFailure()) return;
    const std::string patient = window->CurrentPatient().PatientID;

    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        // The X-ray command opens the scanner's live window; that first request takes nothing.
        Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Xray().ModuleManager()->GetCurrentAcquireState() == 3; },
                                       std::chrono::seconds(60)))
            << FirstBox();
        ASSERT_TRUE(ProcessEventsUntil([&] { return scanner.Camera().FramesDelivered() > 2; }, std::chrono::seconds(30)));
        EXPECT_FALSE(Form.IsImageShown());
        auto* snapshot = qobject_cast<QPushButton*>(
            [] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->objectName() == "IonVideoSdkForm" && top->isVisible()) return top->findChild<QPushButton*>("SnapShotBtn");
                return static_cast<QPushButton*>(nullptr);
            }());
        ASSERT_NE(nullptr, snapshot) << "no live window";
        snapshot->click();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(30))) << FirstBox();
        Form.findChild<QPushButton*>("InsertBtn")->click();
        EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
    });
    ASSERT_TRUE(shown) << "no form was shown; " << FirstBox();

    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    int32_t kind = 0;
    const std::string bytes = StoredBytes(*window->PhotoList()->GetItem(0), kind);
    ASSERT_FALSE(bytes.empty());
    // djpeg: 1000 x 750, each corner as the scanner's picture has it (scaled by 1.6).
    const orbenta::testing::TPnm picture = Djpeg(bytes);
    ASSERT_EQ(1000, picture.Width);
    ASSERT_EQ(750, picture.Height);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{20, 20}, {980, 20}, {20, 730}, {980, 730}})
        EXPECT_NEAR(x * 1.6 / 16 + y * 1.6 / 8, picture.At(x, y, 0), 8) << x << "," << y;
    // isql-fb: the snapshot's pixel size, under the open patient.
    const std::vector<std::string> rows =
        Rows("select XMUPERD from IMAGE where PATIENTID = " + UnpadIdKey(patient) + ";");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(0u, rows[0].find("100")) << rows[0];
}

TEST_F(IonScannerWorkstationTest, WithoutTheScannerTheUserHearsWhichDeviceIsMissingAndNothingIsStored)
{
    if (Delegated()) return;
    UseVideoDevices(false);
    AddScannerInTheHardwareDialog("OVT Scanner");
    if (HasFatalFailure()) return;
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.empty(); }, std::chrono::seconds(60)));
        EXPECT_EQ("ION device not found: OVT Scanner", boxes.front());
        EXPECT_FALSE(Form.IsImageShown());
        EXPECT_NE(3, Xray().ModuleManager()->GetCurrentAcquireState());
    });
    ASSERT_TRUE(shown) << "no form was shown";
    EXPECT_EQ(0, window->PhotoList()->Count());
    EXPECT_TRUE(Rows("select IMAGEID from IMAGE;").empty());
}

}  // namespace
}  // namespace orbenta::window_flow_test
