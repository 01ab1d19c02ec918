// The device dialog of a remote X-ray device with its settings frame, opened through the loaded
// module as the host opens it and driven offscreen; what it writes is read back from the device's
// settings file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>

#include <fstream>
#include <sstream>

#include "platform/ui/tests/QtTestApp.h"
#include "plugins/xray_modules/MxSensRemote/tests/RemoteModuleFixture.h"
#include "plugins/xray_modules/common/tests/WindowScript.h"
#include "remoting/tests/RemotingTestSupport.h"

namespace orbenta::MxSensRemote {
namespace {

using namespace test;
using MxTest::Child;
using MxTest::TStep;
using remoting_test::TPeerProgram;

// Opens the device dialog with a script of steps, each a condition on the window and an action to
// run once it holds, and then compares the device and its settings file with what was typed.
// ShowDialog returns true after OK and false after Cancel, so a script has to end with one of the
// two buttons. Checks inside a step see the open dialog; checks after ShowDialog see what the
// module kept. Most tests use a port without a server of their own, since showing and saving
// settings needs no connection.
class SettingsFrameTest : public TRemoteModuleFixture {
protected:
    // The Qt application is made before the module is loaded and before a widget exists, as Qt
    // widgets cannot be created without one.
    void SetUp() override
    {
        orbenta::testing::TestApp();
        TRemoteModuleFixture::SetUp();
    }

    static bool ShowDialog(IXrayDeviceInstance& Instance, std::vector<TStep> Steps)
    {
        return MxTest::ShowDeviceDialog(Instance, std::move(Steps));
    }
    // Has the module save first and then reads the device's file, so it shows the settings the
    // module holds at the time of the call. After Cancel, too, it writes the file, from the values
    // that were kept.
    IntfPtr<IPersistentValues> SavedSettings()
    {
        module_->SaveConfigToFile(folder_.PathOf("saved.ini"), true);
        IntfPtr<IPersistentValues> saved = PvFactory().CreateValues(std::string());
        saved->LoadFromFile(SettingsFile());
        return saved;
    }
    // Uses click(), which does nothing on a disabled button, as with a real user.
    static void Press(QWidget& Dialog, const char* Button) { Child<QPushButton>(Dialog, Button)->click(); }
};

TEST_F(SettingsFrameTest, TheFrameShowsTheDeviceAndOkWritesItBack)
{
    const IntfPtr<IXrayDeviceInstance> instance = ConfigureDevice(31000);

    EXPECT_TRUE(ShowDialog(*instance, {{MxTest::Always(), [](QWidget& d) {
        EXPECT_EQ("Device configuration - Remote Xray - Remote", d.windowTitle().toStdString());
        EXPECT_FALSE(Child(d, "GammaFrame")->isVisible()) << "the connection keeps no gammas";
        EXPECT_EQ("127.0.0.1", Child<QLineEdit>(d, "HostEdit")->text().toStdString());
        EXPECT_EQ("31000", Child<QLineEdit>(d, "PortEdit")->text().toStdString());
        auto* write = Child<QSpinBox>(d, "seWriteTimeOut");
        // The settings hold milliseconds and the dialog shows seconds: WriteTimeout=20000 in the
        // ini appears as 20, and the 300000 for waiting on data as 300.
        EXPECT_EQ(20, write->value());
        EXPECT_EQ(300, Child<QSpinBox>(d, "seWaitForDataTimeOut")->value());
        EXPECT_TRUE(Child<QCheckBox>(d, "EnableLocalLockCk")->isChecked());
        EXPECT_FALSE(Child(d, "TestBtn")->isVisible());
        EXPECT_EQ("Sensor A", Child<QComboBox>(d, "ConfigurationSelect")->currentText().toStdString());
        // Values outside the box's range are pulled to its nearest end: 2 becomes 5 and 2000
        // becomes 1000. The box is left at 1000, so the 60 expected after DefaultBtn cannot be a
        // leftover.
        for (const auto& [value, shown] : {std::pair{2, 5}, std::pair{2000, 1000}}) {
            write->setValue(value);
            EXPECT_EQ(shown, write->value());
        }
        // Pressed before the edits below, so that the defaults do not overwrite them.
        Press(d, "DefaultBtn");
        for (const auto& [name, seconds] : {std::pair{"seWaitForAbortDlgTime", 60}, std::pair{"seReadTimeout", 60},
                                            std::pair{"seWriteTimeOut", 60}, std::pair{"seWaitForDataTimeOut", 300}})
            EXPECT_EQ(seconds, Child<QSpinBox>(d, name)->value()) << name;
        Child<QLineEdit>(d, "HostEdit")->setText("xray.local");
        Child<QLineEdit>(d, "PortEdit")->setText("4100");
        Child<QCheckBox>(d, "EnableLocalLockCk")->setChecked(false);
        Child<QCheckBox>(d, "DisableMultiCk")->setChecked(true);
        Child<QLineEdit>(d, "ed_Instancedescription")->clear();
        Press(d, "OKBtn");
    }}}));

    EXPECT_TRUE(module_->IsModified());
    EXPECT_EQ("Remote", instance->GetDescription()) << "an empty description takes the connection's";
    EXPECT_FALSE(instance->GetDeviceInfo()->SupportsMultiXray());
    const IntfPtr<IPersistentValues> saved = SavedSettings();
    EXPECT_EQ("xray.local", saved->GetString("XrayHost", ""));
    EXPECT_EQ(4100, saved->GetInteger("XrayPort", 0));
    // Asked with true as the fallback, so the cleared check box must really have been stored as
    // false.
    EXPECT_FALSE(saved->GetBoolean("LockEnabled", true));
    // 60 seconds from DefaultBtn, back in milliseconds. The 20000 of the ini would mean that the
    // button's values were not saved.
    EXPECT_EQ(60000, saved->GetInteger("WriteTimeout", 0));
    EXPECT_EQ(300000, saved->GetInteger("WaitForDataTimeOut", 0));
    EXPECT_EQ("cfg", saved->GetValues("Intra", false)->GetString("DriverCfgID", "")) << "the stored choice stays";
}

// A bad port does not keep the dialog open: OK still returns true, the user gets one message, and
// the port becomes 0.
TEST_F(SettingsFrameTest, APortThatIsNoNumberIsSaidAndSavedAsNone)
{
    const IntfPtr<IXrayDeviceInstance> instance = ConfigureDevice(31000);
    EXPECT_TRUE(ShowDialog(*instance, {{MxTest::Always(), [](QWidget& d) {
        Child<QLineEdit>(d, "PortEdit")->setText("31x");
        Press(d, "OKBtn");
    }}}));
    EXPECT_EQ(std::vector<std::string>{"31x is not a valid integer"}, link_.Messages);
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(0, SavedSettings()->GetInteger("XrayPort", -1));
}

TEST_F(SettingsFrameTest, CancelWritesNothing)
{
    const IntfPtr<IXrayDeviceInstance> instance = ConfigureDevice(31000);
    // Cleared after the device is set up, so that the check below sees just what the dialog did.
    module_->SetModified(false);
    EXPECT_FALSE(ShowDialog(*instance, {{MxTest::Always(), [](QWidget& d) {
        Child<QLineEdit>(d, "HostEdit")->setText("xray.local");
        Child<QLineEdit>(d, "ed_Instancedescription")->setText("Room 2");
        Press(d, "CancelBtn");
    }}}));
    EXPECT_FALSE(module_->IsModified());
    // Still empty, where OK with an empty description would have put the connection's name there.
    EXPECT_EQ("", instance->GetDescription());
    EXPECT_EQ("127.0.0.1", SavedSettings()->GetString("XrayHost", ""));
}

// The list arrives some time after the drop-down opens, so the second step waits until it holds
// two entries. The stored "cfg" is not among them, which leaves nothing selected until the test
// chooses.
TEST_F(SettingsFrameTest, OpeningTheDropDownFetchesTheServersConfigurationsOnceAndTheChoiceIsKeptPerTab)
{
    fs::create_directories(folder_.PathOf("worklist"));
    TPeerProgram server(OB_FAKE_XRAY_SERVER, {"--name", "Orbenta Server", "--worklist", folder_.PathOf("worklist")});
    const IntfPtr<IXrayDeviceInstance> instance = ConfigureDevice(server.Port());
    const auto select = [](QWidget& d) { return Child<QComboBox>(d, "ConfigurationSelect"); };

    EXPECT_TRUE(ShowDialog(*instance, {
        {MxTest::Always(), [&](QWidget& d) {
             // Opened twice in a row: one fetch.
             select(d)->showPopup();
             select(d)->hidePopup();
             select(d)->showPopup();
         }},
        {[&](QWidget& d) { return select(d)->count() == 2; }, [&](QWidget& d) {
             EXPECT_EQ("Sensor B", select(d)->itemText(1).toStdString());
             EXPECT_EQ(-1, select(d)->currentIndex()) << "the stored configuration is no longer offered";
             select(d)->hidePopup();
             // Chosen on the first tab, whose choice is later read back from the Intra settings.
             select(d)->setCurrentIndex(1);
             auto* tabs = Child<QTabBar>(d, "TabControl");
             tabs->setCurrentIndex(1);
             // The second tab offers its own list, with one entry against two on the first. Going
             // back must bring up "Sensor B" again, so the choice is held while the other tab is
             // shown.
             EXPECT_EQ(1, select(d)->count());
             EXPECT_EQ("", select(d)->currentText().toStdString()) << "Pan has no choice";
             tabs->setCurrentIndex(0);
             EXPECT_EQ("Sensor B", select(d)->currentText().toStdString());
             Press(d, "OKBtn");
         }},
    }));

    const IntfPtr<IPersistentValues> intra = SavedSettings()->GetValues("Intra", false);
    // All four keys have to change together. The ini had cfg, drv, pkg and Sensor A, and a mix of
    // old and new would name a configuration that was not offered.
    EXPECT_EQ("cfgB", intra->GetString("DriverCfgID", ""));
    EXPECT_EQ("drvB", intra->GetString("DriverID", ""));
    EXPECT_EQ("pkgB", intra->GetString("DriverPackageFn", ""));
    EXPECT_EQ("Sensor B", intra->GetString("DisplayText", ""));
    std::ifstream in(folder_.PathOf("worklist/calls"));
    std::stringstream calls;
    calls << in.rdbuf();
    // Compares the whole call log, so neither the second opening nor the change of tabs may have
    // asked the server again.
    EXPECT_EQ("GetConfigurations\n", calls.str());
}

}  // namespace
}  // namespace orbenta::MxSensRemote
