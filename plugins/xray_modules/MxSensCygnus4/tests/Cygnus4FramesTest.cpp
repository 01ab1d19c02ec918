// The settings frames of the Cygnus 4 module's devices inside the device dialog, opened through
// the loaded module as the host opens it and driven offscreen; what they write is read back from
// the module's saved settings. The track-bar mapping of the super filter on its own.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <utility>

#include "plugins/xray_modules/MxSensCygnus4/Cygnus4CfgFrames.h"
#include "plugins/xray_modules/MxSensCygnus4/tests/Cygnus4ModuleFixture.h"
#include "plugins/xray_modules/common/tests/WindowScript.h"

namespace orbenta::MxSensCygnus4::test {
namespace {

using MxTest::Child;
using MxTest::TStep;

// Tests on this fixture call Configure first, since the dialog needs its instance, and read the
// saved settings only after the dialog has closed. The base fixture loads the module anew for each
// test.
class Cygnus4FramesTest : public Cygnus4ModuleFixture {
protected:
    // The tests expect true after a script that presses OKBtn and false after one that presses
    // CancelBtn.
    static bool ShowDialog(IXrayDeviceInstance& Instance, std::vector<TStep> Steps)
    {
        return MxTest::ShowDeviceDialog(Instance, std::move(Steps));
    }
    static void Press(QWidget& Dialog, const char* Button) { Child<QPushButton>(Dialog, Button)->click(); }
    // One device of DeviceID with the keys of its section given in Keys, active.
    IntfPtr<IXrayDeviceInstance> Configure(const std::string& DeviceID, const std::string& Keys)
    {
        // Keys goes in last, so it can finish the device's section and also open further sections,
        // as the pre-filter test does.
        LoadConfig("[Progeny Mps4]\r\nInstanceCount=1\r\n[Progeny Mps4;0]\r\nDeviceID=" + DeviceID +
                   "\r\nInstanceID={0A1B2C3D-1111-2222-3333-444455556666}\r\n" + Keys);
        IntfPtr<IXrayDeviceInstance> instance = module_->GetDeviceInstance(0);
        instance->Activate();
        return instance;
    }
    void ExpectSaved(const std::vector<std::string>& Lines)
    {
        // The settings are saved once and searched for each line. The line end is part of the
        // search, so "SuperFilterAmCCD76=2" does not match a saved 2.5; the start of the line is
        // not checked.
        const std::string saved = SavedConfig();
        for (const std::string& line : Lines) EXPECT_NE(std::string::npos, saved.find(line + "\r\n")) << line << "\n" << saved;
    }
};

TEST(SuperFilterTrackBarTest, PositionsAndValuesMapBothWays)
{
    // Am below 1 maps onto the negative positions; ties go to the even position.
    const std::pair<double, int> am[] = {{0.5, -5}, {2.0, 10}, {0.0, -10}, {0.9, -1}, {5.0, 40}};
    // At these points the position is (value - 1) x 10, so 0.5 gives -5 and 5.0 gives 40, and the
    // way back must return the same value.
    for (const auto& [value, position] : am) {
        EXPECT_EQ(position, PositionOfSuperFilterAm(value)) << value;
        EXPECT_DOUBLE_EQ(value, SuperFilterAmOfPosition(position)) << value;
    }
    // Quarters are exact in binary, so these are true ties: 1.25 gives 2.5 and goes to 2, 1.75
    // gives 7.5 and goes to 8. The rounding loses the half step, so they are checked in one
    // direction only.
    const std::pair<double, int> ties[] = {{1.25, 2}, {1.75, 8}, {0.75, -2}, {0.25, -8}};
    for (const auto& [value, position] : ties) EXPECT_EQ(position, PositionOfSuperFilterAm(value)) << value;
    const std::pair<double, int> sd[] = {{1.0, 0}, {2.0, 10}, {4.0, 30}, {1.25, 2}, {1.75, 8}};
    for (const auto& [value, position] : sd) EXPECT_EQ(position, PositionOfSuperFilterSd(value)) << value;
    // Position 15 is 1 + 15 / 10.
    EXPECT_DOUBLE_EQ(2.5, SuperFilterSdOfPosition(15));
}

TEST_F(Cygnus4FramesTest, TheMpseFrameShowsTheDeviceAndWritesItBack)
{
    // The keys mix values the frame must show, values it must round and an empty one; keys left
    // out, such as the port, show what the module uses by default.
    const IntfPtr<IXrayDeviceInstance> instance =
        Configure("Progeny MPSe/VisionDX", "MPS4HostIP=10.0.0.9\r\nMPS4LocalIP=\r\nResponseTimeOut=45500\r\n"
                                           "SuperFilterAmCCD38=0.5\r\nSuperFilterAmCCD76=2\r\nSuperFilterSdCCD78=3\r\n"
                                           "HighResSensorCCD38=0\r\nHighResSensorCCD78=0\r\nNoiseFilterStrengthCCD76=1.7\r\n");
    EXPECT_TRUE(ShowDialog(*instance, {{MxTest::Always(), [](QWidget& d) {
        auto* pages = Child<QTabWidget>(d, "PageControl");
        ASSERT_EQ(4, pages->count());
        EXPECT_EQ("&General", pages->tabText(0).toStdString());
        EXPECT_EQ("CCD38", pages->tabText(1).toStdString());
        EXPECT_EQ("CCD78", pages->tabText(2).toStdString());
        EXPECT_EQ("CCD76", pages->tabText(3).toStdString());
        EXPECT_EQ(0, pages->currentIndex());
        EXPECT_EQ("10.0.0.9", Child<QLineEdit>(d, "MPS4HostIPEdit")->text().toStdString());
        // No port is configured above, so this is the default.
        EXPECT_EQ("104", Child<QLineEdit>(d, "MPS4HostPortEdit")->text().toStdString());
        // The setting is in milliseconds and the edit in whole seconds: 45500 shows as 45, and OK
        // writes back 45000.
        EXPECT_EQ(45, Child<QSpinBox>(d, "seResponseTimeOut")->value());
        EXPECT_EQ(-5, Child<QSlider>(d, "SfAm38Tb")->value());
        EXPECT_EQ(10, Child<QSlider>(d, "SfAm76Tb")->value());
        // An Sd of 3 stands at (3 - 1) x 10 = 20.
        EXPECT_EQ(20, Child<QSlider>(d, "SfSd78Tb")->value());
        // findChild answers null for a missing child, which is the result wanted here.
        EXPECT_EQ(nullptr, d.findChild<QCheckBox*>("HiResSensor38Ck")) << "CCD38 has no high resolution switch";
        EXPECT_FALSE(Child<QCheckBox>(d, "HiResSensor78Ck")->isChecked());
        EXPECT_EQ("High resolution sensor", Child<QCheckBox>(d, "HiResSensor76Ck")->text().toStdString());
        EXPECT_EQ("1.7", Child<QLineEdit>(d, "FilterStrength76Edit")->text().toStdString());
        Child<QLineEdit>(d, "LocalPortEdit")->setText("1200");
        // A decimal comma must be accepted: the saved value is 0.8, with a point.
        Child<QLineEdit>(d, "FilterStrength78Edit")->setText("0,8");
        // A text that is no number must not keep OK from closing the dialog; it is saved as
        // 1.7E308.
        Child<QLineEdit>(d, "FilterStrength38Edit")->setText("strong");
        Child<QCheckBox>(d, "EnableMedianFilter76Ck")->setChecked(true);
        Press(d, "OKBtn");
    }}}));
    // Besides the edited values this covers what was left alone: the slider values survive their
    // trip through positions, and the empty local address is still written. CCD38 was configured
    // with 0 for high resolution and is expected back as 1.
    ExpectSaved({"ResponseTimeOut=45000", "SuperFilterAmCCD38=0.5", "SuperFilterAmCCD76=2", "SuperFilterSdCCD78=3",
                 "HighResSensorCCD38=1", "HighResSensorCCD78=0", "MPS4LocalPort=1200", "NoiseFilterStrengthCCD78=0.8",
                 "NoiseFilterStrengthCCD38=1.7E308", "EnableMedianFilterCCD76=1", "MPS4LocalIP="});
}

TEST_F(Cygnus4FramesTest, TheGenericFrameSavesAnEmptyPixelSizeAsNoneAndATextAsNoNumber)
{
    // The two sizes swap roles: X starts with a number and is emptied, Y starts as 0 and receives
    // a text.
    const IntfPtr<IXrayDeviceInstance> instance =
        Configure("Progeny Vision DX sensor", "PixSzX=18.5\r\nPixSzY=0\r\nDeviceName=Sensor 2\r\nSdkPath=/opt/suite\r\n");
    EXPECT_TRUE(ShowDialog(*instance, {{MxTest::Always(), [](QWidget& d) {
        EXPECT_EQ("18.5", Child<QLineEdit>(d, "PixelSizeXEdit")->text().toStdString());
        // A size of 0 means none, so the edit stays empty instead of showing 0.
        EXPECT_EQ("", Child<QLineEdit>(d, "PixelSizeYEdit")->text().toStdString());
        EXPECT_EQ("Sensor 2", Child<QComboBox>(d, "cbDevices")->currentText().toStdString());
        EXPECT_EQ("/opt/suite", Child<QLineEdit>(d, "SdkPathEdit")->text().toStdString());
        Child<QLineEdit>(d, "PixelSizeXEdit")->clear();
        Child<QLineEdit>(d, "PixelSizeYEdit")->setText("wide");
        Press(d, "OKBtn");
    }}}));
    // The emptied edit returns to 0, while "wide" becomes 1.7E308, so the two cases stay distinct
    // in the file.
    ExpectSaved({"PixSzX=0", "PixSzY=1.7E308", "DeviceName=Sensor 2", "SdkPath=/opt/suite"});
}

TEST_F(Cygnus4FramesTest, DeviceSettingsOfAFixedDeviceWithoutANameInTheInstalledSdkSayItIsNotImplemented)
{
    // An SDK1 library in the vendor folder with its fake wrapper beside the module: the
    // ClearVision has no SDK1 name.
    const std::string sdk = VendorFolder(ProgenySdkName) + "/ProgenySDKWin32.so.1.5.0";
    // The file holds only a placeholder text; the fake wrapper, whose name carries the same
    // version as 1_5_0, answers the calls.
    folder_.WriteFile(VendorFile(ProgenySdkName, "ProgenySDKWin32.so.1.5.0"), "sdk");
    fs::create_symlink("ProgenySDKWin32.so.1.5.0", VendorFolder(ProgenySdkName) + "/ProgenySDKWin32.so");
    const std::string wrapper = folder_.PathOf("lib/ProgenySdkWrapper_1_5_0.so");
    fs::copy_file(OB_FAKE_PROGENY_WRAPPER_V1, wrapper);
    fs::permissions(wrapper, fs::perms(0755));
    const IntfPtr<IXrayDeviceInstance> instance = Configure("Progeny ClearVision sensor", "");
    // The dialog still closes with OK after the refused settings call, so the message does not
    // block it.
    EXPECT_TRUE(ShowDialog(*instance, {{MxTest::Always(), [](QWidget& d) {
        EXPECT_EQ("Device:", d.findChild<QLabel*>("lbDevice")->text().toStdString());
        Press(d, "bnSetDeviceOptions");
        Press(d, "OKBtn");
    }}}));
    // Must stop the test here when nothing was reported, since back() on an empty list is
    // undefined.
    ASSERT_FALSE(link_.Messages.empty());
    EXPECT_EQ("Device is not implemented in the installed version of the Progeny driver pack", link_.Messages.back());
}

TEST_F(Cygnus4FramesTest, TheFiltersButtonEditsTheDevicesPreFiltersKeptOnOkOnly)
{
    // Button is pressed in the pre-filter dialog only; the device dialog around it is closed with
    // OKBtn in both cases, so a difference in Saved comes from the inner choice alone.
    struct TCase {
        const char* Button;
        std::vector<std::string> Saved;
    };
    // OkBtn belongs to the pre-filter dialog and OKBtn to the device dialog; the names differ in
    // case. BlackClip is not edited and must stay 0.3 either way.
    const TCase cases[] = {
        {"OkBtn", {"Gamma=2.5", "MedianFilter=1", "BlackClip=0.3"}},
        {"CancelBtn", {"Gamma=1.5", "MedianFilter=0", "BlackClip=0.3"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Button);
        // Configured anew for each case, so the Gamma of 2.5 kept by the first does not reach the
        // second.
        const IntfPtr<IXrayDeviceInstance> instance = Configure(
            "Progeny ClearVision sensor", "\r\n[Prefilters_Intra]\r\nGamma=1.5\r\nBlackClip=0.3\r\nMedianFilter=0\r\n");
        EXPECT_TRUE(ShowDialog(*instance, {{MxTest::Always(), [&c](QWidget& d) {
            auto* button = Child<QPushButton>(d, "FiltersBtn");
            ASSERT_TRUE(button->isEnabled());
            // The click is passed in as the action, so that the script for the inner dialog is in
            // place before the dialog opens.
            const size_t done = MxTest::RunWithScript("PreFiltersDlg", {{MxTest::Always(), [&](QWidget& f) {
                EXPECT_EQ("Pre-filters configuration", f.windowTitle().toStdString());
                EXPECT_EQ(button->parentWidget(), f.parentWidget()) << "owned by the frame";
                auto* pages = Child<QTabWidget>(f, "Pages");
                ASSERT_EQ(1, pages->count());
                EXPECT_EQ("Intra", pages->tabText(0).toStdString());
                auto* gamma = Child<QLineEdit>(f, "GammaEdit");
                EXPECT_EQ("1.5", gamma->text().toStdString());
                EXPECT_TRUE(gamma->isEnabled()) << "the illumination values stay editable";
                gamma->setText("2,5");
                Child<QCheckBox>(f, "EnableMedianFilterCk")->setChecked(true);
                Press(f, c.Button);
            }}}, [&] { button->click(); });
            // Without this count a pre-filter dialog that did not open would skip the expectations
            // inside it unnoticed.
            EXPECT_EQ(1u, done);
            Press(d, "OKBtn");
        }}}));
        ExpectSaved(c.Saved);
    }
}

TEST_F(Cygnus4FramesTest, TheDeviceListComesFromTheDriversSdkNotFromTheEditedFolder)
{
    // SDK1 in the vendor folder, where the driver looks while no acquisition named a folder; an
    // SDK2, which the driver would prefer, only in the folder the edit names.
    folder_.WriteFile(VendorFile(ProgenySdkName, "ProgenySDKWin32.so.1.5.0"), "sdk");
    fs::create_symlink("ProgenySDKWin32.so.1.5.0", VendorFolder(ProgenySdkName) + "/ProgenySDKWin32.so");
    // The second folder gets a newer SDK with its own wrapper, so reading the edited path would
    // show a different list.
    fs::create_directories(folder_.PathOf("suite"));
    folder_.WriteFile("suite/Progeny.SDK.Win32.so.2.1.0", "sdk");
    fs::create_symlink("Progeny.SDK.Win32.so.2.1.0", folder_.PathOf("suite/Progeny.SDK.Win32.so"));
    for (const auto& [name, fake] : {std::pair{"ProgenySdkWrapper_1_5_0.so", OB_FAKE_PROGENY_WRAPPER_V1},
                                     std::pair{"ProgenySdkWrapper_2_1_0.so", OB_FAKE_PROGENY_WRAPPER_V2}}) {
        const std::string wrapper = folder_.PathOf(std::string("lib/") + name);
        fs::copy_file(fake, wrapper);
        fs::permissions(wrapper, fs::perms(0755));
        std::string reason;
        // The test loads the wrapper itself to reach its script. A library already loaded from the
        // same file is shared, so the module's later load meets the devices set here.
        void* handle = LoadPluginLibrary(wrapper, reason);
        ASSERT_NE(nullptr, handle) << reason;
        // Kept so that the test can give up its own references before checking who still holds the
        // wrapper.
        handles_.push_back(handle);
        TFakeProgenyScript& script = *reinterpret_cast<TFakeProgenyScriptFunction>(::dlsym(handle, FakeProgenyScriptName))();
        script = TFakeProgenyScript{};
        // Two names against one make the source of the list visible by its count. The std::string
        // makes this a comparison of texts, not of pointers.
        script.Devices = fake == std::string(OB_FAKE_PROGENY_WRAPPER_V1) ? std::vector<std::u16string>{u"Sensor A", u"Sensor B"}
                                                                         : std::vector<std::u16string>{u"Other"};
    }
    IntfPtr<IXrayDeviceInstance> instance =
        Configure("Progeny Vision DX sensor", "DeviceName=Sensor 2\r\nSdkPath=" + folder_.PathOf("suite") + "\r\n");
    EXPECT_FALSE(ShowDialog(*instance, {{MxTest::Always(), [](QWidget& d) {
        auto* devices = Child<QComboBox>(d, "cbDevices");
        // The list is read after the popup has been opened; closing it again leaves the dialog
        // free for the rest of the script.
        devices->showPopup();
        devices->hidePopup();
        ASSERT_EQ(2, devices->count());
        EXPECT_EQ("Sensor A", devices->itemText(0).toStdString());
        EXPECT_EQ("Sensor B", devices->itemText(1).toStdString());
        EXPECT_EQ("Sensor 2", devices->currentText().toStdString()) << "the edited name stays";
        Press(d, "CancelBtn");
    }}}));

    // The list left the driver with the SDK loaded; the library lets it go as it is unloaded.
    for (void* handle : std::exchange(handles_, {})) ::dlclose(handle);
    const std::string wrapper = folder_.PathOf("lib/ProgenySdkWrapper_1_5_0.so");
    // RTLD_NOLOAD answers a handle only for a library that is already loaded. With the test's
    // handles closed, that means the module still holds it. The answer adds a reference, which has
    // to be closed again.
    void* still = ::dlopen(wrapper.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, still);
    ::dlclose(still);
    // Instance and module go before the library because their code lives in it.
    instance.reset();
    module_.reset();
    library_.Unload();
    // Null shows that the last reference to the wrapper went with the module library.
    EXPECT_EQ(nullptr, ::dlopen(wrapper.c_str(), RTLD_NOW | RTLD_NOLOAD));
}

}  // namespace
}  // namespace orbenta::MxSensCygnus4::test
