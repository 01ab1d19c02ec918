// The Cygnus 4 module in the real program on a real embedded database, as an installation with the
// test component holds it (InstalledDriverFixture.h tells how): the module in the installation's
// module folder with the fake sensor box's protocol component in its vendor folder, one MPSe
// sensor added in the hardware dialog; an acquisition from the X-ray input form ends with the
// box's image stored for the patient.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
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
#include "plugins/xray_modules/MxSensCygnus4/tests/FakeMps4Box.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta::window_flow_test {
namespace {

using MxSensCygnus4::test::Mps4Bmp;
using MxSensCygnus4::test::TFakeMps4Box;
using MxSensCygnus4::test::TFakeMps4BoxFunction;

constexpr int32_t kWidth = 64, kHeight = 32;

class Cygnus4WorkstationTest : public InstalledDriverTest {
protected:
    void TearDown() override
    {
        InstalledDriverTest::TearDown();
        if (component_ != nullptr) ::dlclose(component_);
    }

    // The installed box's component reached as the module reaches it, a patient opened and one
    // MPSe sensor added in the hardware dialog.
    void StartWorkstation()
    {
        StartWindow();
        std::string reason;
        component_ = LoadPluginLibrary(ProgramLibraryFolder() + "/vendor/mps4/MPS4Protocol.so", reason);
        ASSERT_NE(nullptr, component_) << reason;
        box_ = reinterpret_cast<TFakeMps4BoxFunction>(::dlsym(component_, MxSensCygnus4::test::FakeMps4BoxName))();
        *box_ = TFakeMps4Box{};
        expose_ = reinterpret_cast<void (*)(const char*)>(::dlsym(component_, MxSensCygnus4::test::FakeMps4ExposeName));
        OpenNewPatient("C-4");
        answers = {mrYes};
        const THardwareDialogRun run = AddConnectionOf(
            "Progeny Mps4", "MPSe Sensor (MPS4Protocol.so)", [&] { Item("CfgXraySettingsItem")->trigger(); },
            [](QDialog& Device) {
                auto* host = Device.findChild<QLineEdit*>("MPS4HostIPEdit");
                ASSERT_NE(nullptr, host) << "the sensor frame is not in the device dialog";
                host->setText("10.0.0.9");
                // Unfiltered, so that the stored pixels can be compared with the box's.
                for (const char* sensor : {"38", "76", "78"}) {
                    auto* noise = Device.findChild<QCheckBox*>(QString("EnableNoiseFilter%1Ck").arg(sensor));
                    ASSERT_NE(nullptr, noise) << sensor;
                    noise->setChecked(false);
                }
                Device.findChild<QPushButton*>("OKBtn")->click();
            });
        ASSERT_EQ(std::vector<std::string>{"Progeny Mps4"}, run.Stored) << FirstBox();
        boxes.clear();
        ASSERT_TRUE(Xray().IsInformAvailable(0)) << FirstBox();
    }
    TXrayManager& Xray() { return window->Components().Xray().Manager(); }

    void* component_ = nullptr;
    TFakeMps4Box* box_ = nullptr;
    void (*expose_)(const char*) = nullptr;
};

TEST_F(Cygnus4WorkstationTest, TheSensorBoxsImageIsStoredUprightForThePatient)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/MxSensCygnus4.so"));
    StartWorkstation();
    if (HasFatalFailure()) return;
    // A bottom-up BMP as the box sends it, samples big-endian: the file's first row is the
    // picture's bottom, and every row up is brighter, so the stored picture is brightest on top.
    std::vector<uint16_t> samples;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x) {
            const uint16_t level = static_cast<uint16_t>(500 + 100 * row);
            samples.push_back(static_cast<uint16_t>(level << 8 | level >> 8));
        }
    box_->Image = Mps4Bmp(kWidth, kHeight, samples, 50000);

    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        // The X-ray command starts the sensor; the box reports it ready to expose.
        Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Xray().ModuleManager()->GetCurrentAcquireState() == 3; },
                                       std::chrono::seconds(60)))
            << FirstBox() << " / " << ::testing::PrintToString(box_->Calls);
        expose_(nullptr);
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(30))) << FirstBox();
        Form.findChild<QPushButton*>("InsertBtn")->click();
        EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
    });
    ASSERT_TRUE(shown) << "no form was shown";

    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    int32_t kind = 0;
    const std::string bytes = StoredBytes(*window->PhotoList()->GetItem(0), kind);
    ASSERT_FALSE(bytes.empty());
    // djpeg shows the picture upright: each row darker than the one above it.
    const orbenta::testing::TPnm picture = Djpeg(bytes);
    ASSERT_EQ(kWidth, picture.Width);
    ASSERT_EQ(kHeight, picture.Height);
    EXPECT_GT(picture.At(10, 2, 0), picture.At(10, kHeight - 3, 0) + 100);
    for (int y = 4; y < kHeight; y += 4) EXPECT_GT(picture.At(30, y - 4, 0), picture.At(30, y, 0)) << y;
    // isql-fb: the box's pixel size (50,000 pixels per metre).
    const std::vector<std::string> rows = Rows("select XMUPERD from IMAGE;");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(0u, rows[0].find("20")) << rows[0];
}

}  // namespace
}  // namespace orbenta::window_flow_test
