// The TriDent sensor of the Vatech package in the installed program on a real embedded database,
// with the test component's stand-in VADAV libraries in the installation's vendor folder: added in
// the device dialog, it takes two exposures (an asymmetric frame) from the X-ray input form, each stored under the open
// patient upright and inverted (djpeg) at the sensor ini file's 20 micrometres (isql-fb), the
// libraries unloaded and loaded again between them. Without the libraries the driver says which
// one is missing and offers no exposure.
#include <gtest/gtest.h>

#include <QComboBox>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "foundation/tests/TestSupport.h"

namespace orbenta::window_flow_test {
namespace {

using VadavWorkstationTest = InstalledDriverTest;

const char* const kTriDent = "TriDent I-View Gold sensor (VADAV SDK)";

std::string Listed() { return std::string(kTriDent) + " (ObDrvAcqVatech.so)"; }

TEST_F(VadavWorkstationTest, TheSensorStoresTwoExposuresUprightInvertedAtTheIniFilesPixelSize)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/vendor/vadav/EzSensor.so"));
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/vendor/vadav/EzSensorEnuM.so"));
    const std::string calls = temp.PathOf("vadav-calls");
    testing_support::TScopedEnv sensors("OB_FAKE_VADAV_SENSORS", "0|SN-1|EzSensor.dll");
    testing_support::TScopedEnv record("OB_FAKE_VADAV_RECORD", calls);
    // The stand-in's own 9 x 6 frame is below what the archive keeps a thumbnail of: five times it.
    testing_support::TScopedEnv frame("OB_FAKE_VADAV_FRAME", "45x30");
    StartWindow();
    AddConfiguration(Listed(), "VatechVadavDeviceCfgDlg", [](QDialog& Dialog) {
        auto* modes = Dialog.findChild<QComboBox*>("IpModeCb");
        ASSERT_NE(nullptr, modes);
        EXPECT_EQ("Mode 4", modes->currentText().toStdString());
    });
    {
        const std::vector<std::unique_ptr<TDriverSettings>> stored = StoredXrayConfigurations();
        ASSERT_EQ(1u, stored.size()) << FirstBox();
        EXPECT_EQ("TriDentVadav", stored[0]->GetDriverID());
    }

    OpenNewPatient("VADAV-1");
    AcquireOneImage(kTriDent);
    AcquireOneImage(kTriDent);
    ASSERT_EQ(2, window->PhotoList()->Count()) << AllBoxes();
    // The frame grows in reading order on the sensor: stored inverted, it falls.
    ExpectStoredUpright(0, 45, 30, -1);
    ExpectStoredUpright(1, 45, 30, -1);
    // isql-fb (the program lets the database go for it): "0.02\0.02" of the sensor's ini file.
    const std::vector<std::string> rows = Rows("select XMUPERD, YMUPERD from IMAGE order by IMAGEID;");
    ASSERT_EQ(2u, rows.size());
    for (const std::string& row : rows) {
        std::istringstream values(row);
        double across = 0, down = 0;
        char bar = 0;
        values >> across >> bar >> down;
        EXPECT_NEAR(20, across, 0.001) << row;
        EXPECT_NEAR(20, down, 0.001) << row;
    }
    // Each exposure loaded the interface library and unloaded it again.
    const std::vector<std::string> lines = FileLines(calls);
    EXPECT_EQ(2, std::count(lines.begin(), lines.end(), "loaded"));
    EXPECT_EQ(2, std::count(lines.begin(), lines.end(), "unloaded"));
    EXPECT_EQ("unloaded", lines.empty() ? "" : lines.back());
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
}

TEST_F(VadavWorkstationTest, WithoutTheSensorLibrariesTheDriverNamesThemAndOffersNoExposure)
{
    if (Delegated()) return;
    fs::remove_all(ProgramLibraryFolder() + "/vendor/vadav");
    testing_support::TScopedEnv sensors("OB_FAKE_VADAV_SENSORS", "0|SN-1|EzSensor.dll");
    StartWindow();
    AddConfiguration(Listed(), "VatechVadavDeviceCfgDlg", [](QDialog&) {});
    OpenNewPatient("VADAV-2");
    const std::string status = AcquireRefused("VadavSensorAcqForm");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(0u, boxes[0].find("Vatech Enum DLL \"EzSensorEnuM.dll\" not found or error loading: ")) << boxes[0];
    EXPECT_NE("Expose now....!", status);
    EXPECT_EQ(0, window->PhotoList()->Count());
}

}  // namespace
}  // namespace orbenta::window_flow_test
