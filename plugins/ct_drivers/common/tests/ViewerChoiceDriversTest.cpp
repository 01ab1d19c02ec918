// The Owandy and Samsung CT driver libraries as the host loads them: their settings, their
// configuration dialog with the chosen link's settings form, and opening only when enabled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "acquisition/ct/CtDriver.h"
#include "acquisition/ct/CtRecordings.h"
#include "acquisition/loader/DummyConfigLink.h"
#include "foundation/testing/CoreTestDouble.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/common/tests/PackageDialogDriver.h"

namespace orbenta::CtPlugin {
namespace {

namespace fs = std::filesystem;

// Command, then Body on the modal dialog named Name once it shows, then the button Close.
bool WithDialog(const char* Name, const std::function<void()>& Command, const std::function<void(QDialog&)>& Body, const char* Close)
{
    return ObDrvAcqBase::testing::WithModalDialog(Command, Name, Body, Close);
}

// Each TEST_P below runs once for "Owandy" and once for "Samsung", and Owandy() picks the expected
// value. A test gets a loaded driver with no settings read yet, feeds it ini text through Load and
// inspects the result through Saved.
class ViewerChoiceDriversTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // Qt needs its application object before any widget is made, so this comes before the
        // driver that will show dialogs.
        orbenta::testing::TestApp();
        driver.Load(GetParam() == std::string("Owandy") ? OB_CT_PLUG_OWANDY : OB_CT_PLUG_SAMSUNG, nullptr, &link);
    }
    void TearDown() override { driver.Unload(); }
    bool Owandy() const { return GetParam() == std::string("Owandy"); }
    // The ini lives only for this call, so the driver must have taken what it needs when
    // LoadSettings returns. That includes foreign sections, which the dialog test expects to find
    // again in Saved.
    void Load(const std::string& Text)
    {
        TMemIniFile ini("", Text);
        driver.Driver()->LoadSettings(ini);
    }
    // Starts from an empty ini, so the text holds nothing but what the driver wrote.
    std::string Saved()
    {
        TMemIniFile ini("");
        driver.Driver()->SaveSettings(ini);
        return ini.Text();
    }

    TCoreTestDouble core;
    TDummyConfigLink link{nullptr, nullptr};
    // Declared last and therefore destroyed first, while the link it was given still exists.
    TCtDriver driver;
};

TEST_P(ViewerChoiceDriversTest, AnEmptySettingsFileGivesTheDriversDefaults)
{
    EXPECT_EQ(Owandy() ? "OwandyCT" : "SamsungCT", driver.GetCtId());
    EXPECT_EQ(Owandy() ? "Owandy CT" : "Samsung CT", driver.GetName());
    EXPECT_EQ(Owandy() ? "Owandy" : "Samsung", driver.Driver()->GetRootFolder());
    Load("");
    EXPECT_TRUE(driver.Driver()->GetSettingsLoaded());
    const TMemIniFile saved("", Saved());
    EXPECT_EQ(Owandy() ? "QUICKVISION3D" : "XELISDENTAL", saved.ReadString("general", "ViewerID", ""));
    EXPECT_TRUE(saved.ReadBool("general", "ScanDicomFiles", false));
    // The fallback is the opposite of the expected value for both drivers: Owandy must store false
    // and is read with true, Samsung the other way round. A missing key fails either way.
    EXPECT_EQ(!Owandy(), saved.ReadBool("general", "Enabled", Owandy()));
    driver.Driver()->ResetSettingsLoaded();
    EXPECT_FALSE(driver.Driver()->GetSettingsLoaded());
}

TEST_P(ViewerChoiceDriversTest, TheDialogChoosesTheViewerAndItsFormEditsTheLinksSettings)
{
    // A viewer no link has: none is selected, and OK stores the driver's default.
    Load("[general]\nViewerID=NOSUCHVIEWER\nViewerIndex=2\nEnabled=0\n[Other]\nKept=yes\n");
    // Configure blocks while the dialog is open, so the body runs from inside it. Its result is
    // true for OK and false for Cancel, as the second dialog below shows.
    ASSERT_TRUE(WithDialog("CtViewerChoiceForm", [&] { EXPECT_TRUE(driver.Driver()->Configure(nullptr)); },
                           [&](QDialog& Form) {
                               EXPECT_EQ(-1, Form.findChild<QComboBox*>("ViewerComboBox")->currentIndex());
                               Form.findChild<QCheckBox*>("EnabledCk")->setChecked(true);
                           },
                           "OKBtn"));
    TMemIniFile saved("", Saved());
    EXPECT_EQ(Owandy() ? "QUICKVISION3D" : "XELISDENTAL", saved.ReadString("general", "ViewerID", ""));
    EXPECT_TRUE(saved.ReadBool(Owandy() ? "general" : "General", "Enabled", false));
    EXPECT_EQ("yes", saved.ReadString("Other", "Kept", "")) << "the rest of the file stays";
    // The link's form writes its settings even when the driver's dialog is then cancelled.
    ASSERT_TRUE(WithDialog("CtViewerChoiceForm", [&] { EXPECT_FALSE(driver.Driver()->Configure(nullptr)); },
                           [&](QDialog& Form) {
                               auto* viewers = Form.findChild<QComboBox*>("ViewerComboBox");
                               viewers->setCurrentIndex(viewers->findText("Blue Sky Plan"));
                               // The click opens a second modal dialog on top of the first, so the
                               // helper is nested. The inner OK happens before the outer Cancel,
                               // and only the viewer choice may be lost by the latter.
                               EXPECT_TRUE(WithDialog("ObjectSettingsEditForm", [&] { Form.findChild<QPushButton*>("CfgBtn")->click(); },
                                                      [](QDialog& Link) { Link.findChild<QLineEdit*>("ExeFnEdit")->setText("/opt/bsp"); },
                                                      "OKBtn"));
                           },
                           "CancelBtn"));
    const TMemIniFile again("", Saved());
    EXPECT_EQ("/opt/bsp", again.ReadString("BlueSkyPlan", "ExeFn", ""));
    EXPECT_EQ(Owandy() ? "QUICKVISION3D" : "XELISDENTAL", again.ReadString("general", "ViewerID", "")) << "cancelled";
}

TEST_P(ViewerChoiceDriversTest, ADisabledDriverListsAndOpensNothing)
{
    testing_support::TTempFolder temp{"viewer-choice"};
    const std::string patient = temp.PathOf("P1") + "/";
    // The driver looks for recordings below its own root folder in the patient's folder, the name
    // GetRootFolder returns, with one folder for each recording.
    fs::create_directories(patient + (Owandy() ? "Owandy" : "Samsung") + "/rec");
    std::ofstream(patient + (Owandy() ? "Owandy" : "Samsung") + "/rec/a.dcm") << "slice";
    // The dialog test reads Samsung's value from "General" and Owandy's from "general", so the
    // driver is switched off under both spellings.
    Load("[general]\nEnabled=0\n[General]\nEnabled=0\n");
    TCtRecordings recordings;
    driver.ScanRecordings(patient, &recordings);
    EXPECT_TRUE(recordings.Items().empty());
    Load("[general]\nEnabled=1\n");
    // The same files and the same list are used again, so the one recording found now shows that
    // only the setting kept the first scan empty.
    driver.ScanRecordings(patient, &recordings);
    EXPECT_EQ(1u, recordings.Items().size());
}

INSTANTIATE_TEST_SUITE_P(Drivers, ViewerChoiceDriversTest, ::testing::Values("Owandy", "Samsung"));

TEST(SamsungSettingsTest, TheViewerIndexBeatsTheIdAndOtherViewersAreKeptById)
{
    orbenta::testing::TestApp();
    TCoreTestDouble core;
    TDummyConfigLink link{nullptr, nullptr};
    TCtDriver driver;
    driver.Load(OB_CT_PLUG_SAMSUNG, nullptr, &link);
    // Index 0 or 1 names a viewer directly and overrides the stored id: index 1 with CS3D gives
    // ONDEMAND3D. Index 2 leaves the choice to the id, so CS3D stays. Index 7 does so too:
    // "ondemand3d" is matched regardless of case, keeps its spelling, and the index is corrected
    // to 1.
    const struct {
        std::string Stored;
        std::string ViewerId;
        int Index;
    } cases[] = {
        {"ViewerIndex=1\nViewerID=CS3D\n", "ONDEMAND3D", 1},
        {"ViewerIndex=0\nViewerID=CS3D\n", "XELISDENTAL", 0},
        {"ViewerIndex=2\nViewerID=CS3D\n", "CS3D", 2},
        {"ViewerIndex=7\nViewerID=ondemand3d\n", "ondemand3d", 1},
    };
    for (const auto& c : cases) {
        TMemIniFile ini("", "[general]\n" + c.Stored);
        driver.Driver()->LoadSettings(ini);
        TMemIniFile saved("");
        driver.Driver()->SaveSettings(saved);
        EXPECT_EQ(c.ViewerId, saved.ReadString("general", "ViewerID", "")) << c.Stored;
        EXPECT_EQ(c.Index, saved.ReadInteger("general", "ViewerIndex", -1)) << c.Stored;
    }
    // There is no fixture here to unload the driver, so the test does it while core and link are
    // still alive.
    driver.Unload();
}

}  // namespace
}  // namespace orbenta::CtPlugin
