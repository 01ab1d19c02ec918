// An MPDX sensor set up as a user does it, through the real main window on a real embedded
// database, as an installation with the test component holds the module and the tests' SDK in its
// vendor folder (InstalledDriverFixture.h tells how): the hardware dialog lists the module and adds its connection, the device dialog picks
// the port 1 sensor, and the X-ray input form's exposure ends with the image stored for the open
// patient. Without the SDK the module names what is missing.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/XrayManager.h"
#include "acquisition/config/CfgDeviceConnection.h"
#include "acquisition/config/ui/AddDeviceConnectionForm.h"
#include "acquisition/config/ui/DeviceConnectionsFrame.h"
#include "acquisition/config/ui/XrayConfigSqlDlg.h"
#include "acquisition/ui/InputFormMx.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/tests/mainwindow/HardwareDialogSupport.h"
#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "app/tests/mainwindow/XrayBindingSupport.h"
#include "imaging/tests/CodecTestSupport.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/xray_modules/MxSensMpdx/tests/FakeMpdx.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta::window_flow_test {
namespace {

using MxSensMpdx::test::TFakeMpdxScript;
using MxSensMpdx::test::TFakeMpdxScriptFunction;

class MpdxWorkstationTest : public InstalledDriverTest {
protected:
    void TearDown() override
    {
        InstalledDriverTest::TearDown();
        if (sdk_ != nullptr) ::dlclose(sdk_);
    }

    // The installed module and SDK with one sensor description file beside the SDK (without
    // WithSdk, the SDK taken away); the program started again to find them; a patient opened.
    void StartWorkstation(bool WithSdk)
    {
        StartWindow();
        const std::string vendor = ProgramLibraryFolder() + "/vendor/mpdx";
        ASSERT_TRUE(fs::is_regular_file(vendor + "/libMPDxUSB.so"));
        if (WithSdk) {
            std::ofstream(vendor + "/Chair.suni").flush();
            std::string reason;
            sdk_ = LoadPluginLibrary(vendor + "/libMPDxUSB.so", reason);
            ASSERT_NE(nullptr, sdk_) << reason;
            script_ = reinterpret_cast<TFakeMpdxScriptFunction>(::dlsym(sdk_, MxSensMpdx::test::FakeMpdxScriptName))();
        } else {
            fs::remove(vendor + "/libMPDxUSB.so");
        }
        RestartProgram();
        OpenNewPatient("M-1");
    }

    // The hardware dialog adds the module's connection; its device dialog picks the port 1
    // sensor. The modules named by the stored connections.
    std::vector<std::string> AddSensorThroughTheHardwareDialog()
    {
        answers = {mrYes};
        const THardwareDialogRun run =
            AddFirstConnectionOf("MPDX (Suni)", [&] { Item("CfgXraySettingsItem")->trigger(); }, [](QDialog& Device) {
                auto* port1 = Device.findChild<QComboBox*>("mpdxport1cb");
                ASSERT_NE(nullptr, port1) << "the MPDX sensor frame is not in the device dialog";
                port1->setCurrentIndex(port1->findText("Chair"));
                Device.findChild<QPushButton*>("OKBtn")->click();
            });
        EXPECT_EQ(1u, run.Offered.size()) << "the module's one connection type";
        return run.Stored;
    }

    TXrayManager& Xray() { return window->Components().Xray().Manager(); }

    void* sdk_ = nullptr;
    TFakeMpdxScript* script_ = nullptr;
};

TEST_F(MpdxWorkstationTest, TheSensorsCaptureIsStoredForThePatientWithItsPixelSize)
{
    if (Delegated()) return;
    StartWorkstation(true);
    ASSERT_EQ(std::vector<std::string>{"MPDX (Suni)"}, AddSensorThroughTheHardwareDialog()) << FirstBox();
    boxes.clear();
    ASSERT_TRUE(Xray().IsInformAvailable(0)) << FirstBox();

    // The tests' SDK is exposed at once: the capture posts 4, 5, 6, 7 and 0 and returns its image.
    script_->Calls.clear();
    script_->XPelsPerMeter = 32001;
    script_->Expose = true;
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(60)))
            << FirstBox() << " / " << ::testing::PrintToString(script_->CallsSoFar());
        Form.findChild<QPushButton*>("InsertBtn")->click();
        EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
    });
    ASSERT_TRUE(shown) << "no form was shown";
    const std::vector<std::string> calls = script_->CallsSoFar();
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "MPDxSetCurrentSensor 0,\"Chair\""))
        << ::testing::PrintToString(calls);

    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    int32_t kind = 0;
    const std::string bytes = StoredBytes(*window->PhotoList()->GetItem(0), kind);
    ASSERT_FALSE(bytes.empty());
    // djpeg shows the sensor's picture upright: (3x + y), y from the top.
    const orbenta::testing::TPnm picture = Djpeg(bytes);
    ASSERT_EQ(40, picture.Width);
    ASSERT_EQ(24, picture.Height);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {39, 0}, {0, 23}, {20, 10}})
        EXPECT_NEAR((3 * x + y) % 256, picture.At(x, y, 0), 10) << x << "," << y;
    // isql-fb: the pixel size of a resolution above 32000 pixels per metre.
    const std::vector<std::string> rows = Rows("select XMUPERD from IMAGE;");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(0u, rows[0].find("22.5")) << rows[0];
}

TEST_F(MpdxWorkstationTest, WithoutTheSdkTheExposureNamesTheMissingLibrary)
{
    if (Delegated()) return;
    StartWorkstation(false);
    ASSERT_EQ(std::vector<std::string>{"MPDX (Suni)"}, AddSensorThroughTheHardwareDialog()) << FirstBox();
    boxes.clear();
    ASSERT_TRUE(Xray().IsInformAvailable(0)) << FirstBox();
    EXPECT_TRUE(WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); },
                                            [&](TInputFormMx& Form) {
                                                Form.findChild<QAction*>("XrayNormalItem")->trigger();
                                                ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.empty(); },
                                                                               std::chrono::seconds(60)));
                                                EXPECT_NE(std::string::npos,
                                                          boxes.front().find("MPDX DLL not found: libMPDxUSB.so"))
                                                    << boxes.front();
                                            }))
        << "no form was shown";
    EXPECT_EQ(0, window->PhotoList()->Count());
}

}  // namespace
}  // namespace orbenta::window_flow_test
