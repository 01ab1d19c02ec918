// The Progeny package's Cygnus Ray driver in the real program on a real embedded database, as an
// installation with the test component holds it (InstalledDriverFixture.h tells how): the package
// in lib/orbenta/Drivers, the fake capture library in the vendor folder ccd38if. The device dialog
// lists the driver, a user adds a configuration through its settings dialog, and the X-ray input
// form acquires through it: the sensor's asymmetric picture is stored for the open patient
// upright (djpeg) with the sensor's pixel size (isql-fb). Without the capture library the driver
// names it and nothing is stored.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/xray_modules/MxSensCygnus3/tests/FakeCcd38.h"

namespace orbenta::window_flow_test {
namespace {

using MxSensCygnus3::test::TFakeCcd38Script;

// The storage keeps no picture of 16 pixels or less a side.
constexpr int32_t kPictureWidth = 36, kPictureHeight = 24;
const std::string kListed = "CygnusRay sensor (ObDrvAcqProgeny.so)";

class CygnusRayWorkstationTest : public InstalledDriverTest {
protected:
    void TearDown() override
    {
        if (library_ != nullptr) ::dlclose(library_);
        InstalledDriverTest::TearDown();
    }
    static std::string InstalledLibrary() { return ProgramLibraryFolder() + "/vendor/ccd38if/libccd38if.so"; }

    // The installed fake, the one the driver loads: a sensor of the small type (22 micrometres)
    // whose picture grows to the right and downwards, top row first as the sensor gives it.
    void ScriptInstalledLibrary()
    {
        std::string reason;
        library_ = LoadPluginLibrary(InstalledLibrary(), reason);
        ASSERT_NE(nullptr, library_) << reason;
        script_ = reinterpret_cast<MxSensCygnus3::test::TFakeCcd38ScriptFunction>(
            ::dlsym(library_, MxSensCygnus3::test::FakeCcd38ScriptName))();
        complete_ = reinterpret_cast<MxSensCygnus3::test::TFakeCcd38CompleteFunction>(
            ::dlsym(library_, MxSensCygnus3::test::FakeCcd38CompleteName));
        *script_ = TFakeCcd38Script{};
        script_->SensorType = 1;
        script_->Width = kPictureWidth;
        script_->Height = kPictureHeight;
        for (int32_t y = 0; y < kPictureHeight; ++y)
            for (int32_t x = 0; x < kPictureWidth; ++x)
                script_->Pixels.push_back(static_cast<uint16_t>((x + 40 * y) * 64));
    }

    // Adds the Cygnus Ray configuration in the device dialog: no wait between two exposures, a
    // powered time of 2 minutes; the settings dialog shows what it finds of the capture library.
    void AddCygnusRay(std::string& Versions)
    {
        AddConfiguration(kListed, "CygnusRayCfgDlg", [&](QDialog& Dialog) {
            const auto* list = Dialog.findChild<QListWidget*>("VersionLb");
            for (int i = 0; i < list->count(); ++i) Versions += list->item(i)->text().toStdString() + "\n";
            EXPECT_TRUE(Dialog.findChild<QRadioButton*>("MessageModeRb")->isChecked());
            Dialog.findChild<QLineEdit*>("HoldOffTimeEdit")->setText("0");
            Dialog.findChild<QLineEdit*>("MaxPowerTimeEdit")->setText("2");
        });
    }

    void* library_ = nullptr;
    TFakeCcd38Script* script_ = nullptr;
    MxSensCygnus3::test::TFakeCcd38CompleteFunction complete_ = nullptr;
};

TEST_F(CygnusRayWorkstationTest, AConfigurationAddedInTheDeviceDialogStoresTheExposureUprightWithTheSensorsPixelSize)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/Drivers/ObDrvAcqProgeny.so"));
    ScriptInstalledLibrary();
    StartWindow();
    std::string versions;
    AddCygnusRay(versions);
    EXPECT_NE(std::string::npos, versions.find("libccd38if.so: \"CCD38 capture library of the tests\", version 4.2.1"))
        << versions;
    const std::vector<std::unique_ptr<TDriverSettings>> stored = StoredXrayConfigurations();
    ASSERT_EQ(1u, stored.size()) << FirstBox();
    EXPECT_EQ("CygnusRay", stored[0]->GetDriverID());
    EXPECT_EQ("ObDrvAcqProgeny.so", stored[0]->GetDriverPackageFn());
    EXPECT_EQ(0, stored[0]->Values()->GetInteger("HoldOffTime", -1));
    EXPECT_EQ(120000, stored[0]->Values()->GetInteger("MaxPowerTime", -1));

    OpenNewPatient("CR-1");
    // The sensor is exposed once the driver has armed it.
    AcquireOneImage(
        "CygnusRay sensor",
        [&] {
            const std::vector<std::string>& calls = script_->Calls;
            return std::find(calls.begin(), calls.end(), "CaptureRawImageWithPostMessage 1025") != calls.end();
        },
        [&] { complete_(); });
    if (HasFatalFailure()) return;
    // Closed: the session was ended.
    ASSERT_FALSE(script_->Calls.empty());
    EXPECT_EQ("EndSession", script_->Calls.back());

    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    ExpectStoredUpright(0, kPictureWidth, kPictureHeight, 1);
    const std::vector<std::string> rows = Rows("select XMUPERD from IMAGE;");
    ASSERT_EQ(1u, rows.size());
    EXPECT_NEAR(22.0, std::stod(rows[0]), 0.001) << rows[0];
}

TEST_F(CygnusRayWorkstationTest, WithoutTheCaptureLibraryTheDriverNamesItAndStoresNothing)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(InstalledLibrary()));
    fs::remove(InstalledLibrary());
    StartWindow();
    std::string versions;
    AddCygnusRay(versions);
    EXPECT_NE(std::string::npos, versions.find("libccd38if.so: (no versioninfo)")) << versions;
    OpenNewPatient("CR-2");
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        QAction* source = Form.findChild<QAction*>("DriverSourceItem0");
        ASSERT_NE(nullptr, source) << FirstBox();
        EXPECT_FALSE(Form.DriverSourceItemClick(0));
        EXPECT_EQ(nullptr, Form.findChild<QDialog*>("CygnusRayAcqDlg"));
        EXPECT_FALSE(Form.IsImageShown());
        EXPECT_EQ(0, Form.SavedCount());
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ((std::vector<std::string>{"Unexpected error: unable to load DLL ccd38if.dll"}), boxes);
    EXPECT_EQ(0, window->PhotoList()->Count());
    EXPECT_TRUE(Rows("select XMUPERD from IMAGE;").empty());
}

}  // namespace
}  // namespace orbenta::window_flow_test
