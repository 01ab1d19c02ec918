// The Cygnus 3 module in the real program on a real embedded database, as an installation with the
// test component holds it (InstalledDriverFixture.h tells how): the module in the installation's
// module folder with the fake capture library in its vendor folder, one sensor added in the
// hardware dialog; an acquisition from the X-ray input form
// ends with the sensor's image stored for the patient.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/XrayManager.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/ui/InputFormMx.h"
#include "app/images/ImageStoreHost.h"
#include "app/images/StoredImageOps.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/tests/mainwindow/HardwareDialogSupport.h"
#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "imaging/tests/CodecTestSupport.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/xray_modules/MxSensCygnus3/tests/FakeCcd38.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta::window_flow_test {
namespace {

using MxSensCygnus3::test::TFakeCcd38CompleteFunction;
using MxSensCygnus3::test::TFakeCcd38Script;
using MxSensCygnus3::test::TFakeCcd38ScriptFunction;

class Cygnus3WorkstationTest : public InstalledDriverTest {
protected:
    void TearDown() override
    {
        InstalledDriverTest::TearDown();
        if (capture_ != nullptr) ::dlclose(capture_);
    }

    // The installed capture library reached as the module reaches it, a patient opened and one
    // sensor added in the hardware dialog.
    void StartWorkstation()
    {
        StartWindow();
        std::string reason;
        capture_ = LoadPluginLibrary(ProgramLibraryFolder() + "/vendor/ccd38if/libccd38if.so", reason);
        ASSERT_NE(nullptr, capture_) << reason;
        OpenNewPatient("C-3");
        answers = {mrYes};
        const THardwareDialogRun run =
            AddFirstConnectionOf("Cygnus MPS", [&] { Item("CfgXraySettingsItem")->trigger(); }, [](QDialog& Device) {
                // Plain conversion, so that the stored pixels can be compared with the raw ones.
                auto* stretch = Device.findChild<QCheckBox*>("HistStretchCk");
                auto* noise = Device.findChild<QCheckBox*>("EnableNoiseFilter38Ck");
                ASSERT_TRUE(stretch != nullptr && noise != nullptr) << "the sensor frame is not in the device dialog";
                stretch->setChecked(false);
                noise->setChecked(false);
                Device.findChild<QPushButton*>("OKBtn")->click();
            });
        ASSERT_EQ(std::vector<std::string>{"Cygnus MPS"}, run.Stored) << FirstBox();
        boxes.clear();
        ASSERT_TRUE(Xray().IsInformAvailable(0)) << FirstBox();
    }
    TXrayManager& Xray() { return window->Components().Xray().Manager(); }
    std::string Diagnosis()
    {
        std::string text;
        TMxXRayModuleManager& modules = *Xray().ModuleManager();
        for (int i = 0; i < modules.GetModuleCount(); ++i) {
            IXRayModule* module = modules.GetModule(i);
            text += module->GetModuleName() + (module->IsModuleOpen() ? " open" : " closed") + " instances " +
                    std::to_string(module->GetDeviceInstanceCount()) + " status " + module->GetStatusText() + "; ";
            if (module->GetDeviceInfoCount() > 0)
                text += "connection " + std::to_string(module->GetDeviceInfo(0)->GetConnectionState()) + " acquire " +
                        std::to_string(module->GetDeviceInfo(0)->GetAcquireState()) + "; ";
        }
        return text;
    }

    void* capture_ = nullptr;
};

TEST_F(Cygnus3WorkstationTest, TheSensorsImageIsStoredForThePatient)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/MxSensCygnus3.so"));
    StartWorkstation();
    auto* script = reinterpret_cast<TFakeCcd38ScriptFunction>(::dlsym(capture_, MxSensCygnus3::test::FakeCcd38ScriptName))();
    auto complete =
        reinterpret_cast<TFakeCcd38CompleteFunction>(::dlsym(capture_, MxSensCygnus3::test::FakeCcd38CompleteName));
    // 64 x 32 ten-bit pixels whose upper eight bits are (3x + y) mod 256, y from the top.
    script->Width = 64;
    script->Height = 32;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) script->Pixels.push_back(static_cast<uint16_t>(((3 * x + y) % 256) << 2));

    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        // The X-ray command starts the sensor; the module's poll reports it ready to expose.
        Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Xray().ModuleManager()->GetCurrentAcquireState() == 3; },
                                       std::chrono::seconds(60)))
            << FirstBox() << " / " << ::testing::PrintToString(script->Calls) << " / " << Diagnosis();
        complete();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(30))) << FirstBox();
        Form.findChild<QPushButton*>("InsertBtn")->click();
        EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
    });
    ASSERT_TRUE(shown) << "no form was shown";

    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    int32_t kind = 0;
    const std::string bytes = StoredBytes(*window->PhotoList()->GetItem(0), kind);
    ASSERT_FALSE(bytes.empty());
    // djpeg shows the sensor's picture upright.
    const orbenta::testing::TPnm picture = Djpeg(bytes);
    ASSERT_EQ(64, picture.Width);
    ASSERT_EQ(32, picture.Height);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {63, 0}, {0, 31}, {20, 10}})
        EXPECT_NEAR((3 * x + y) % 256, picture.At(x, y, 0), 10) << x << "," << y;
    // isql-fb: the CCD38's pixel size.
    const std::vector<std::string> rows = Rows("select XMUPERD from IMAGE;");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(0u, rows[0].find("44")) << rows[0];
    // Nothing was written into the program's current folder.
    EXPECT_FALSE(fs::exists("$LastImage.bmp"));
}

}  // namespace
}  // namespace orbenta::window_flow_test
