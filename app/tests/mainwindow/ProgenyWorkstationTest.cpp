// The Progeny driver package in the real program on a real embedded database, as an installation
// with the test component holds it (InstalledDriverFixture.h tells how): the package in the
// installation's driver folder and the fake protocol component of the sensor box in its vendor
// folder mps4. The device dialog lists the MPSe/VisionDX driver, a user adds it there (its settings
// dialog runs), and the X-ray input form acquires through it: the box's asymmetric bottom-up BMP
// is stored for the open patient upright, with the box's pixel size (10^6 / pixels per metre).
// Without the component the driver names it and no dialog opens.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/ui/InputFormMx.h"
#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "platform/win/DynamicLibrary.h"
#include "platform/win/ProgramFiles.h"
#include "plugins/xray_modules/MxSensCygnus4/tests/FakeMps4Box.h"
#include "settings_ui/devices/ConfigDevForm.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta::window_flow_test {
namespace {

namespace fs = std::filesystem;
using MxSensCygnus4::test::TFakeMps4Box;
using MxSensCygnus4::test::TFakeMps4BoxFunction;

constexpr int32_t kBmpWidth = 35, kBmpHeight = 25;
// 50000 pixels per metre: 20 micrometres.
constexpr int32_t kPelsPerMeter = 50000;

// Bottom-up rows of 12-bit samples that grow to the right and downwards as the picture shows.
std::vector<uint8_t> AsymmetricBmp()
{
    std::vector<uint16_t> samples(size_t(kBmpWidth) * kBmpHeight);
    for (int32_t row = 0; row < kBmpHeight; ++row)
        for (int32_t x = 0; x < kBmpWidth; ++x)
            samples[size_t(row) * kBmpWidth + size_t(x)] = static_cast<uint16_t>((x + 40 * (kBmpHeight - 1 - row)) * 4);
    return MxSensCygnus4::test::Mps4Bmp(kBmpWidth, kBmpHeight, samples, kPelsPerMeter);
}

class ProgenyWorkstationTest : public InstalledDriverTest {
protected:
    void TearDown() override
    {
        InstalledDriverTest::TearDown();
        if (component_ != nullptr) ::dlclose(component_);
    }
    static std::string Component() { return ProgramLibraryFolder() + "/vendor/mps4/MPS4Protocol.so"; }

    // The installed box's component reached as the driver reaches it, with the asymmetric picture.
    void ScriptComponent()
    {
        std::string reason;
        component_ = LoadPluginLibrary(Component(), reason);
        ASSERT_NE(nullptr, component_) << reason;
        box_ = reinterpret_cast<TFakeMps4BoxFunction>(::dlsym(component_, MxSensCygnus4::test::FakeMps4BoxName))();
        *box_ = TFakeMps4Box{};
        box_->CcdId = "1";
        box_->Image = AsymmetricBmp();
        expose_ = reinterpret_cast<void (*)(const char*)>(::dlsym(component_, MxSensCygnus4::test::FakeMps4ExposeName));
    }

    // In the device dialog: the package's drivers are offered, the MPSe/VisionDX driver is added
    // with the box's address in its settings dialog.
    void AddDevice(std::vector<std::string>& Offered)
    {
        ASSERT_TRUE(WithModalForm<TConfigDevForm>([&] { Item("CfgDevSettingsItem")->trigger(); }, [&](TConfigDevForm& Form) {
            Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("XrayDriversPage"));
            for (int i = 0; i < Form.XrayDriversLb->count(); ++i)
                Offered.push_back(Form.XrayDriversLb->item(i)->text().toStdString());
            const QList<QListWidgetItem*> found =
                Form.XrayDriversLb->findItems("Progeny Mpse/VisionDX (ObDrvAcqProgeny.so)", Qt::MatchExactly);
            ASSERT_EQ(1, found.size());
            Form.XrayDriversLb->setCurrentItem(found.front());
            ASSERT_TRUE(WithModalForm<QDialog>([&] { Form.XrayCfgAddBtn->click(); },
                                               [&](QDialog& Settings) {
                                                   ASSERT_EQ("ProgenyCfgDlg", Settings.objectName().toStdString());
                                                   Settings.findChild<QLineEdit*>("HostIPEdit")->setText("10.0.0.9");
                                               },
                                               "OKBtn"));
            ASSERT_EQ(1, Form.XrayCfgsLb->count());
        }, "CancelBtn"));
    }

    void* component_ = nullptr;
    TFakeMps4Box* box_ = nullptr;
    void (*expose_)(const char*) = nullptr;
};

TEST_F(ProgenyWorkstationTest, AnMpseDeviceAddedInTheDeviceDialogStoresItsExposureUprightWithTheBoxsPixelSize)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/Drivers/ObDrvAcqProgeny.so"));
    ScriptComponent();
    StartWindow();
    std::vector<std::string> offered;
    AddDevice(offered);
    EXPECT_NE(offered.end(), std::find(offered.begin(), offered.end(), "Progeny Mpse/VisionDX (ObDrvAcqProgeny.so)"));
    OpenNewPatient("PR-1");

    // The exposure comes once the box was asked to capture.
    AcquireOneImage(
        "Progeny Mpse/VisionDX",
        [&] { return std::find(box_->Calls.begin(), box_->Calls.end(), "Capture 0") != box_->Calls.end(); },
        [&] { expose_(nullptr); });
    if (HasFatalFailure()) return;
    EXPECT_EQ("StartSession 10.0.0.9:104 1000", box_->Calls.at(0));

    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    int32_t kind = 0;
    const std::string bytes = StoredBytes(*window->PhotoList()->GetItem(0), kind);
    ASSERT_GE(bytes.size(), 2u);
    ASSERT_EQ('\xFF', bytes[0]) << "stored kind " << kind;
    const orbenta::testing::TPnm picture = Djpeg(bytes);
    ASSERT_EQ(kBmpWidth, picture.Width);
    ASSERT_EQ(kBmpHeight, picture.Height);
    const int topLeft = picture.At(0, 0, 0);
    const int topRight = picture.At(kBmpWidth - 1, 0, 0);
    const int bottomLeft = picture.At(0, kBmpHeight - 1, 0);
    const int bottomRight = picture.At(kBmpWidth - 1, kBmpHeight - 1, 0);
    // djpeg shows the picture upright: it grows left to right and top to bottom.
    EXPECT_LT(topLeft, topRight);
    EXPECT_LT(topRight, bottomLeft);
    EXPECT_LT(bottomLeft, bottomRight);
    // isql-fb: the box's pixel size.
    const std::vector<std::string> rows = Rows("select XMUPERD from IMAGE;");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(0u, rows[0].find("20")) << rows[0];
}

TEST_F(ProgenyWorkstationTest, WithoutTheBoxsComponentTheDriverNamesItAndOpensNoDialog)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(Component()));
    fs::remove(Component());
    StartWindow();
    std::vector<std::string> offered;
    AddDevice(offered);
    OpenNewPatient("PR-2");
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        EXPECT_FALSE(Form.DriverSourceItemClick(0));
        EXPECT_EQ(nullptr, Form.findChild<QDialog*>("ProgenyAcqDlg"));
    });
    ASSERT_TRUE(shown);
    EXPECT_NE(std::string::npos, FirstBox().find("MPS4Protocol.so")) << FirstBox();
    EXPECT_EQ(0, window->PhotoList()->Count());
}

}  // namespace
}  // namespace orbenta::window_flow_test
