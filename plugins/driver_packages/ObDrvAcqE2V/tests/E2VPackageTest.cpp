// The E2V driver package as the host meets it: a copy of the built library in a package folder,
// loaded through the host's package loader, with the fake IO USB and CCD SDKs installed in their
// vendor folders. Each driver's settings dialog stores its values, its acquisition dialog takes the
// host's sequence from the fake sensor (an asymmetric 12 x 8 picture, inverted, 19 micrometres on
// the USB sensor, 44 on the binned CCD sensor) and closes when the host is done; without the SDK it
// names the library it looked for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "acquisition/loader/VendorLibrary.h"
#include "acquisition/packages/DriverPackages.h"
#include "foundation/values/PersistentValues.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/common/tests/PackageDialogDriver.h"
#include "plugins/driver_packages/common/tests/PackageTestDoubles.h"
#include "tests/fakesdk/FakeImages.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using ObDrvAcqBase::testing::TFakeAcquisitionMgr;
using ObDrvAcqBase::testing::TFakeAppIntf;
using ObDrvAcqBase::testing::WithModalDialog;

// Each test gets a fresh temporary folder holding a private copy of the package library, so
// settings, scripts and call logs never carry over from one test to the next. The package is
// driven only through its interfaces, as a host would do it. The fake SDKs are not installed here:
// a test that needs one calls InstallFakeSdk or InstallFakeCcdSdk itself, and the two tests on a
// missing SDK rely on nobody having done so.
class E2VPackageTest : public ::testing::Test {
protected:
    // Order matters: the script and log paths go into the environment before the package is
    // loaded, and the package folder is filled before the manager is pointed at it. Both fakes log
    // into the same "calls" file, so CallCount serves the USB and the CCD tests alike.
    void SetUp() override
    {
        // Qt allows no widget before its application object exists, and the tests create a parent
        // widget at once.
        orbenta::testing::TestApp();
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        ::setenv("OB_FAKE_E2VIO_SCRIPT", folder_.PathOf("script").c_str(), 1);
        ::setenv("OB_FAKE_E2VIO_LOG", folder_.PathOf("calls").c_str(), 1);
        ::setenv("OB_FAKE_MAT_SCRIPT", folder_.PathOf("ccd-script").c_str(), 1);
        ::setenv("OB_FAKE_MAT_LOG", folder_.PathOf("calls").c_str(), 1);
        folder_.WriteFile("script", "sensor USB#1 2 12 8 0012ABCD\nsensor USB#9 0 12 8 00000009\n");
        const std::string path = folder_.PathOf("ObDrvAcqE2V.so");
        fs::copy_file(OB_E2V_PACKAGE, path);
        // Sets the mode outright, so the copy does not depend on the permissions of the built
        // library.
        fs::permissions(path, fs::perms(0755));
        packages_.SetFolder(folder_.Path().string());
        // The folder already holds the script file as well, so a count of 1 also shows that only
        // the library is taken for a package.
        ASSERT_EQ(1, packages_.GetCount());
        ASSERT_TRUE(packages_.GetItem(0).Load(true));
        package_ = packages_.GetItem(0).Package;
        ASSERT_TRUE(package_);
    }
    // Undoes SetUp from the inside out. package_ refers to an object whose code lives in the
    // loaded library, so that reference is dropped before the manager clears its items.
    void TearDown() override
    {
        package_.reset();
        packages_.Clear();
        // Removes the parent of the e2vio folder with all it contains, so an installed fake cannot
        // be found by a later test that expects no SDK. When nothing was installed, remove_all
        // finds no path and simply returns 0.
        fs::remove_all(fs::path(VendorSdkFolder("e2vio")).parent_path());
        ::unsetenv("OB_FAKE_E2VIO_SCRIPT");
        ::unsetenv("OB_FAKE_E2VIO_LOG");
        ::unsetenv("OB_FAKE_MAT_SCRIPT");
        ::unsetenv("OB_FAKE_MAT_LOG");
    }
    // Has to run before Acquire. Without overwrite_existing, copy_file would throw on a library
    // left behind by an interrupted run.
    static void InstallFakeCcdSdk()
    {
        fs::create_directories(VendorSdkFolder("ccd"));
        fs::copy_file(OB_FAKE_CCD_SDK, VendorSdkFolder("ccd") + "/libCcdDll.so", fs::copy_options::overwrite_existing);
    }
    // The target name is the one SdkLoaded searches for and the error message of the USB driver
    // quotes; the three have to change together.
    static void InstallFakeSdk()
    {
        fs::create_directories(VendorSdkFolder("e2vio"));
        fs::copy_file(OB_FAKE_E2V_SDK, VendorSdkFolder("e2vio") + "/libIO_XRayUSB_MD_VC80.so",
                      fs::copy_options::overwrite_existing);
    }
    // Looks the driver up by id instead of position, so only the test on the driver order depends
    // on that order. An unknown id gives an empty pointer.
    IntfPtr<IImageAcquireDriver> Driver(const std::string& Id)
    {
        for (int32_t i = 0; i < package_->GetDriverCount(); ++i)
            if (package_->GetDriver(i)->GetDriverId() == Id) return Supports<IImageAcquireDriver>(package_->GetDriver(i));
        return {};
    }
    IntfPtr<IImageAcquireDriver> UsbDriver() { return Driver("E2vUsb"); }
    IntfPtr<IImageAcquireDriver> CcdDriver() { return Driver("E2V"); }
    // Counts the log lines that begin with Start, so a caller may give just the operation or add
    // its arguments. The match is a plain prefix: "MAT_Connect 2" would count a line "MAT_Connect
    // 21" too. A log file that does not exist yet counts as 0, which lets the waiting loops poll
    // before the first call.
    size_t CallCount(const std::string& Start) const
    {
        std::ifstream in(folder_.PathOf("calls"));
        size_t count = 0;
        for (std::string line; std::getline(in, line);) count += line.rfind(Start, 0) == 0 ? 1 : 0;
        return count;
    }
    // Asks the system instead of the driver: Linux lists every file mapped into the process in
    // /proc/self/maps, and a library disappears from it once it is really unloaded. The match is
    // on the file name, whatever the folder.
    static bool SdkLoaded()
    {
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);)
            if (line.find("libIO_XRayUSB_MD_VC80.so") != std::string::npos) return true;
        return false;
    }
    // Picks the level 3 lines from the host's log, in the order they were logged. The list is
    // built anew on each call, so a loop that polls it sees messages logged in the meantime.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const auto& line : host_->Log->Lines)
            if (line.Level == 3) errors.push_back(line.Text);
        return errors;
    }

    // Members are destroyed in reverse order, so the folder with the library copy outlives
    // everything loaded from it.
    testing_support::TTempFolder folder_{"e2vpackage"};
    IntfPtr<TFakeAppIntf> host_ = MakeIntf<TFakeAppIntf>();
    // Takes a raw pointer to the host, so host_ has to be declared before it and stay alive
    // longer.
    TDriverPackageManager packages_{host_.get()};
    IntfPtr<IDriverPackage> package_;
};

TEST_F(E2VPackageTest, ThePackageOffersTheUsbDriverWithItsFilterDefaults)
{
    EXPECT_EQ("E2V driver package", package_->GetPackageName());
    EXPECT_TRUE(package_->GetPackageFlag());
    EXPECT_EQ(0, package_->GetPackageOptions());
    const IntfPtr<IImageAcquireDriver> driver = UsbDriver();
    // Pointers are checked with ASSERT because the following lines dereference them; an EXPECT
    // would carry on and crash.
    ASSERT_TRUE(driver);
    EXPECT_EQ("E2V (USB-SDK)", driver->GetDescription());
    EXPECT_TRUE(driver->CanConfigure());
    const IntfPtr<IPersistentValues> info = driver->GetDriverInfo();
    ASSERT_TRUE(info);
    // The histogram stretch defaults of "Intra" are its one tooth property definition.
    const IntfPtr<IPersistentValues> defs = info->GetValues("ToothPropertyDefs", false);
    ASSERT_TRUE(defs);
    EXPECT_EQ(1, defs->GetCount());
}

// Walks through both sensor tabs: tab 0 edits the values with suffix 1, tab 1 those with suffix 2.
// A choice or number that is left at "Default" is stored as -1.
TEST_F(E2VPackageTest, TheSettingsDialogStoresTheOverridesByTheChoiceListRule)
{
    const IntfPtr<IImageAcquireDriver> driver = UsbDriver();
    // Seeds the second tab with a level missing from the list (250 is in it, 251 is not), so the
    // dialog has to fall back to entry 0.
    driver->GetDriverSettings()->SetInteger("TriggeringLevel2", 251);
    QWidget parent;
    bool ok = false;
    // Configure blocks in its modal dialog while the lambda works on the widgets, so ok is
    // meaningful only after this call has returned.
    ASSERT_TRUE(WithModalDialog([&] { ok = driver->Configure(nullptr, &parent); }, "E2vUsbCfgDlg", [&](QDialog& Dialog) {
        auto* tabs = Dialog.findChild<QTabBar*>("tbSensorType");
        auto* integration = Dialog.findChild<QLineEdit*>("IntegrationTimeEdit");
        auto* offset = Dialog.findChild<QLineEdit*>("ManualChainOffsetEdit");
        auto* level = Dialog.findChild<QComboBox*>("TriggerLevelCb");
        auto* gain = Dialog.findChild<QComboBox*>("GainCb");
        // No values: every parameter shows "Default", the stop state "Loaded".
        EXPECT_EQ("Default", integration->text().toStdString());
        EXPECT_EQ(0, gain->currentIndex());
        EXPECT_EQ(1, Dialog.findChild<QComboBox*>("StopStateComboBox")->currentIndex());
        EXPECT_TRUE(Dialog.findChild<QCheckBox*>("WarnIfNotCalibratedCk")->isChecked());
        EXPECT_EQ(17, level->count());
        // Entry 12 stands for the level 250, which is the value expected in the settings at the
        // end.
        level->setCurrentIndex(12);
        integration->setText("abc");
        offset->setText(" 12 ");
        // Changing the tab takes over what was typed on the old one and shows the values of the
        // new one. The bad "abc" and the padded " 12 " are therefore judged here, though the
        // result only shows on the way back.
        tabs->setCurrentIndex(1);
        EXPECT_EQ(0, level->currentIndex());  // 251 is no level of the list
        gain->setCurrentIndex(3);
        offset->setText("");
        // Resets only the tab on show: gain falls from entry 3 to 0 here, while the level chosen
        // on tab 0 is still entry 12 below.
        Dialog.findChild<QPushButton*>("bnDefault")->click();
        EXPECT_EQ(0, gain->currentIndex());
        // Chosen after the reset, so it has to survive: entry 2 is stored as 1, because entry 0 is
        // "Default" (-1) and the real values start at entry 1.
        gain->setCurrentIndex(2);
        tabs->setCurrentIndex(0);
        EXPECT_EQ(12, level->currentIndex());
        EXPECT_EQ("Default", integration->text().toStdString());  // "abc" was no number
        EXPECT_EQ("12", offset->text().toStdString());
        tabs->setCurrentIndex(1);
        EXPECT_EQ(2, gain->currentIndex());
        // The stop state is shared by both tabs, so its key has no suffix; entry 0 is stored as 0.
        Dialog.findChild<QComboBox*>("StopStateComboBox")->setCurrentIndex(0);
    }, "OKBtn"));
    EXPECT_TRUE(ok);
    const IntfPtr<IPersistentValues> values = driver->GetDriverSettings();
    // Each fallback passed in this block differs from the expected value, so a key that was never
    // written fails the check instead of passing by luck.
    EXPECT_EQ(250, values->GetInteger("TriggeringLevel1", 0));
    EXPECT_EQ(-1, values->GetInteger("IntegrationTime1", 0));
    EXPECT_EQ(12, values->GetInteger("ManualChainOffset1", 0));
    EXPECT_EQ(1, values->GetInteger("Gain2", 0));
    EXPECT_EQ(-1, values->GetInteger("TriggeringLevel2", 0));  // reset by Default
    EXPECT_EQ(-1, values->GetInteger("ManualChainOffset2", 0));
    EXPECT_EQ(0, values->GetInteger("StopState", 1));
}

// No helper presses a button in this test: Acquire has to return on its own once the manager
// reports that it is done.
TEST_F(E2VPackageTest, TheAcquisitionDialogTakesTheHostsSequenceInvertedAndClosesItself)
{
    InstallFakeSdk();
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    mgr->Count = 3;
    // The manager wants three images and counts as done after the third, which is what should
    // close the dialog.
    mgr->DoneAfter = 3;
    QWidget parent;
    ASSERT_TRUE(UsbDriver()->Acquire(nullptr, &parent, mgr.get())) << (Errors().empty() ? "" : Errors()[0]);
    ASSERT_EQ(3u, mgr->Images.size());
    // One arming per image, and no fourth one after the host is done.
    EXPECT_EQ(3u, CallCount("ArmDevice"));
    EXPECT_EQ(1u, CallCount("SearchDevices 0x0F04"));  // the small sensor, selected by default
    std::vector<uint16_t> expected = fakesdk::FakeRaw16(12, 8);
    // The expected sample is halved, then inverted, so results lie between 32768 and 65535: raw 0
    // becomes 65535, raw 1000 becomes 65535 - 500 = 65035, raw 65535 becomes 65535 - 32767 =
    // 32768.
    for (uint16_t& sample : expected) sample = static_cast<uint16_t>(65535 - (sample >> 1));
    for (const IntfPtr<IPersistentValues>& values : mgr->Images) {
        const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(values.get());
        TImageDataCore& core = image->GetCore();
        EXPECT_DOUBLE_EQ(19.0, core.GetImageRes().X);
        EXPECT_DOUBLE_EQ(19.0, core.GetImageRes().Y);
        // The samples as the image holds them, bottom row first.
        const IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
        ASSERT_TRUE(buffer && buffer->GetData() != nullptr);
        EXPECT_EQ(12, buffer->GetDimensions().X);
        EXPECT_EQ(8, buffer->GetDimensions().Y);
        EXPECT_EQ(IppFormat16uC1, buffer->GetPixelFormat());
        const auto* rows = static_cast<const uint8_t*>(buffer->GetData());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                uint16_t value = 0;
                // Picture row y lies in buffer row 7 - y. The step is the row length in bytes and
                // may include padding, so it is asked for and not computed from the width. With a
                // step of 24, the sample x = 3, y = 2 starts at byte 5 * 24 + 2 * 3 = 126 and is
                // compared with expected[27].
                std::memcpy(&value, rows + static_cast<size_t>((7 - y) * buffer->GetStep() + 2 * x), 2);
                EXPECT_EQ(expected[static_cast<size_t>(y * 12 + x)], value) << x << "," << y;
            }
    }
    // Stop state "Loaded": the SDK stays loaded between acquisitions.
    EXPECT_TRUE(SdkLoaded());
}

// Follows one dialog through a change of sensor size and checks the library at two moments: still
// mapped while the dialog is open, gone after it has closed.
TEST_F(E2VPackageTest, StopStateUnloadedUnloadsTheSdkAndASizeChangeSearchesAgain)
{
    InstallFakeSdk();
    const IntfPtr<IImageAcquireDriver> driver = UsbDriver();
    driver->GetDriverSettings()->SetInteger("StopState", 0);
    // Starts on the other size, so the click on SmallSensorBtn below is a real change.
    driver->GetDriverSettings()->SetBoolean("SmallSensorSelected", false);
    // Replaces the script from SetUp before the SDK is used. There is one "expose none" line for
    // each of the two armings below, and the host must end up without an image.
    folder_.WriteFile("script", "sensor USB#1 2 12 8 0012ABCD\nsensor USB#9 0 12 8 00000009\nexpose none\nexpose none\n");
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    QWidget parent;
    ASSERT_TRUE(WithModalDialog([&] { driver->Acquire(nullptr, &parent, mgr.get()); }, "E2VUsbAcqForm", [&](QDialog& Dialog) {
        // Arming happens while events are processed, so the test waits for it in the log; ten
        // seconds is the limit, not a delay. A failed ASSERT leaves only this lambda, not the
        // whole test.
        ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return CallCount("ArmDevice") == 1; },
                                                         std::chrono::seconds(10)))
            << (Errors().empty() ? std::string() : Errors()[0]);
        // Checked after the arming was seen, when the search that led to it is already in the log.
        EXPECT_EQ(1u, CallCount("SearchDevices 0x0F03"));
        Dialog.findChild<QRadioButton*>("SmallSensorBtn")->click();
        // The count is cumulative: 2 means that the size change led to a second arming after the
        // new search.
        ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return CallCount("ArmDevice") == 2; },
                                                         std::chrono::seconds(10)));
        EXPECT_EQ(1u, CallCount("SearchDevices 0x0F04"));
        EXPECT_TRUE(SdkLoaded());
    }, "bnClose"));
    EXPECT_TRUE(mgr->Images.empty());
    // The value was false before Acquire and the fallback is false too, so true can only come from
    // the click in the dialog.
    EXPECT_TRUE(driver->GetDriverSettings()->GetBoolean("SmallSensorSelected", false));
    EXPECT_FALSE(SdkLoaded());
}

// Runs with neither library installed.
TEST_F(E2VPackageTest, WithoutTheSdkTheDriverNamesTheLibrariesAndOffersNoExposure)
{
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    QWidget parent;
    // Starts as true, so the false expected below has to come from Acquire.
    bool result = true;
    ASSERT_TRUE(WithModalDialog([&] { result = UsbDriver()->Acquire(nullptr, &parent, mgr.get()); }, "E2VUsbAcqForm",
                                [&](QDialog&) {
                                    // Keeps events running until the message arrives. The outcome
                                    // of the wait is not checked here, as a missing message fails
                                    // the comparison of Errors() below.
                                    orbenta::testing::ProcessEventsUntil([&] { return !Errors().empty(); },
                                                                         std::chrono::seconds(5));
                                },
                                "bnClose"));
    EXPECT_FALSE(result);
    EXPECT_TRUE(mgr->Images.empty());
    // Compares the whole list, so a second message, or the same one repeated, fails as well. Both
    // candidates must be named with their full paths.
    EXPECT_EQ((std::vector<std::string>{"No Dll found for interfacing with sensor ('" + VendorSdkFolder("e2vio") +
                                        "/libIO_XRayUSB_MD_VC80.so' or '" + VendorSdkFolder("rsv3") + "/libRsv3.so')"}),
              Errors());
}

TEST_F(E2VPackageTest, TheCcdDriverComesFirstWithItsRotationsAndNoiseFilter)
{
    ASSERT_EQ(2, package_->GetDriverCount());
    EXPECT_EQ("E2V", package_->GetDriver(0)->GetDriverId());
    EXPECT_EQ("E2vUsb", package_->GetDriver(1)->GetDriverId());
    const IntfPtr<IImageAcquireDriver> driver = CcdDriver();
    EXPECT_EQ("E2V (CCD)", driver->GetDescription());
    EXPECT_TRUE(driver->CanConfigure());
    const IntfPtr<IPersistentValues> defs = driver->GetDriverInfo()->GetValues("ToothPropertyDefs", false);
    ASSERT_TRUE(defs);
    const IntfPtr<IPersistentValues> rotation = defs->GetValues("Rotation", false)
                                                    ->GetValues("ValueItems", false)
                                                    ->GetValues("Angle", false)
                                                    ->GetValues("Values", false);
    ASSERT_TRUE(rotation);
    // Samples of the rotation table with stored codes from 0 to 3. The fallback of -1 in the loop
    // keeps a missing key from passing as code 0.
    const std::vector<std::pair<const char*, int32_t>> angles = {
        {"Intra-11-", 0}, {"Intra-14-", 1}, {"Intra-23-", 0}, {"Intra-24-", 3}, {"Intra-31-", 2},
        {"Intra-38-", 3}, {"Intra-43-", 2}, {"Intra-48-", 1}, {"Intra-bwl1-", 1}, {"Intra-bwr2-", 3}};
    for (const auto& [key, angle] : angles) EXPECT_EQ(angle, rotation->GetInteger(key, -1)) << key;
    const IntfPtr<IPersistentValues> noise = defs->GetValues("NoiseFilter", false)->GetValues("ValueItems", false);
    // False and 0 are the fallbacks here, so both noise filter values must really be present under
    // this key.
    EXPECT_TRUE(noise->GetValues("Enabled", false)->GetValues("Values", false)->GetBoolean("Intra--", false));
    EXPECT_DOUBLE_EQ(0.5, noise->GetValues("Strength", false)->GetValues("Values", false)->GetDouble("Intra--", 0));
}

// Each tab keeps its values while the others are shown; Default resets all three; a hold-off time
// that is no whole number keeps the dialog open with a message and stores nothing.
TEST_F(E2VPackageTest, TheCcdSettingsDialogKeepsEachKindAndStoresTheHoldOffInMilliseconds)
{
    const IntfPtr<IImageAcquireDriver> driver = CcdDriver();
    QWidget parent;
    bool ok = false;
    // The tabs 0, 1 and 2 end up under the keys with 38, 78 and 76, as the stored values at the
    // end show.
    ASSERT_TRUE(WithModalDialog([&] { ok = driver->Configure(nullptr, &parent); }, "E2VCfgDlg", [&](QDialog& Dialog) {
        auto* tabs = Dialog.findChild<QTabBar*>("tbSensorType");
        auto* binning = Dialog.findChild<QRadioButton*>("rbUseBinning");
        auto* noBinning = Dialog.findChild<QRadioButton*>("rbNoBinning");
        auto* time = Dialog.findChild<QComboBox*>("cbIntegrationTime");
        auto* gain = Dialog.findChild<QComboBox*>("cbGain");
        auto* preamp = Dialog.findChild<QComboBox*>("cbPreAmp");
        auto* holdOff = Dialog.findChild<QLineEdit*>("UnstableTimeEdit");
        EXPECT_TRUE(Dialog.findChild<QCheckBox*>("ckSmallIsNewType")->isChecked());
        EXPECT_EQ("10", holdOff->text().toStdString());
        EXPECT_EQ(21, time->count());
        EXPECT_EQ("10 s", time->itemText(20).toStdString());
        EXPECT_EQ("3.00", gain->itemText(8).toStdString());
        // The old small sensor cannot bin.
        EXPECT_FALSE(binning->isEnabled());
        EXPECT_TRUE(noBinning->isChecked());
        // The defaults of tab 0 differ from those of the other two (gain entry 6 against 8, preamp
        // entry 1 against 0), so a tab that failed to load its own values would show.
        EXPECT_EQ(6, time->currentIndex());
        EXPECT_EQ(6, gain->currentIndex());
        EXPECT_EQ(1, preamp->currentIndex());
        tabs->setCurrentIndex(1);
        EXPECT_TRUE(binning->isEnabled() && binning->isChecked());
        EXPECT_EQ(8, gain->currentIndex());
        EXPECT_EQ(0, preamp->currentIndex());
        // Gives tabs 1 and 2 different gains, 2 and 3. Coming back to tab 1 must show 2, not the 3
        // set last.
        gain->setCurrentIndex(2);
        tabs->setCurrentIndex(2);
        gain->setCurrentIndex(3);
        tabs->setCurrentIndex(1);
        EXPECT_EQ(2, gain->currentIndex());
        Dialog.findChild<QPushButton*>("bnDefault")->click();
        EXPECT_EQ(8, gain->currentIndex());
        tabs->setCurrentIndex(2);
        EXPECT_EQ(8, gain->currentIndex()) << "Default resets every kind";
        // These edits come after Default and on tab 2 only, so just the 76 values may differ from
        // the defaults at the end.
        gain->setCurrentIndex(1);
        noBinning->setChecked(true);
        time->setCurrentIndex(20);
        holdOff->setText("abc");
        // Pressed by the test itself, with the bad hold-off time still in place; the helper
        // presses the button again after the text has been corrected.
        Dialog.findChild<QPushButton*>("OKBtn")->click();
        EXPECT_TRUE(Dialog.isVisible());
        EXPECT_EQ(std::vector<std::string>{"'abc' is not a valid integer value"}, Errors());
        EXPECT_FALSE(driver->GetDriverSettings()->HasValue("UnstableTime"));
        holdOff->setText("12");
    }, "OKBtn"));
    EXPECT_TRUE(ok);
    const IntfPtr<IPersistentValues> values = driver->GetDriverSettings();
    // The dialog takes seconds and the settings keep milliseconds: 12 * 1000 = 12000.
    EXPECT_EQ(12000, values->GetInteger("UnstableTime", 0));
    EXPECT_TRUE(values->GetBoolean("SmallIsNew", false));
    // A gain is stored as its code, not as its list position: entry 1 gives 88, entry 6 gives 294
    // and entry 8 gives 340. The integration time is different, as entry 20 is stored as 20.
    EXPECT_EQ(88, values->GetInteger("E2VGain76", 0));
    EXPECT_FALSE(values->GetBoolean("E2VBinning76", true));
    EXPECT_EQ(20, values->GetInteger("E2VIntegrationTime76", 0));
    // Tab 1 had gain entry 2 before Default was pressed, so 340 shows that the reset value reached
    // the settings.
    EXPECT_EQ(340, values->GetInteger("E2VGain78", 0));
    EXPECT_EQ(294, values->GetInteger("E2VGain38", 0));
    EXPECT_EQ(0x8000, values->GetInteger("E2VPreAmp38", 0));
}

// The CCD counterpart of the USB sequence test: again nothing presses a button, and Acquire
// returns when the host has its three images.
TEST_F(E2VPackageTest, TheCcdDialogTakesTheHostsSequenceStretchedInvertedAndKeepsTheConnection)
{
    InstallFakeCcdSdk();
    folder_.WriteFile("ccd-script", "size 24 16\n");  // binned: 12 x 8
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    mgr->Count = 3;
    mgr->DoneAfter = 3;
    QWidget parent;
    ASSERT_TRUE(CcdDriver()->Acquire(nullptr, &parent, mgr.get())) << (Errors().empty() ? "" : Errors()[0]);
    ASSERT_EQ(3u, mgr->Images.size());
    EXPECT_EQ(3u, CallCount("MAT_Arm"));
    // No values: the small sensor of the new type, binned, with its properties.
    EXPECT_EQ(1u, CallCount("MAT_Connect 2"));
    // Binning and gain are sent again for every arming, hence three calls each against a single
    // connect. The driver passes -1 for "on"; the fake takes any value but 0 as on.
    EXPECT_EQ(3u, CallCount("MAT_EnableBinning -1"));
    EXPECT_EQ(3u, CallCount("MAT_SetGain 340"));
    EXPECT_EQ(0u, CallCount("MAT_Disconnect")) << "the connection is kept between acquisitions";
    std::vector<uint16_t> expected = fakesdk::FakeRaw16(12, 8);
    for (uint16_t& sample : expected) {
        // The fake hands out 12-bit samples, so the low four bits of the test picture are lost
        // before the driver sees it.
        const uint16_t v = static_cast<uint16_t>(sample >> 4);
        // Repeating the top four bits at the bottom stretches 12 bits over the full 16, so 0xFFF
        // becomes 0xFFFF and not 0xFFF0. For v = 0xABC the stretched value is 0xABCA, or 43978,
        // and the inverted one 65535 - 43978 = 21557.
        sample = static_cast<uint16_t>(65535 - (v << 4 | v >> 8));
    }
    for (const IntfPtr<IPersistentValues>& values : mgr->Images) {
        const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(values.get());
        TImageDataCore& core = image->GetCore();
        EXPECT_DOUBLE_EQ(44.0, core.GetImageRes().X);
        EXPECT_DOUBLE_EQ(44.0, core.GetImageRes().Y);
        const IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
        ASSERT_TRUE(buffer && buffer->GetData() != nullptr);
        // The loop below reads at fixed 12 x 8 positions, so a buffer of another size must stop
        // the test first.
        ASSERT_EQ(12, buffer->GetDimensions().X);
        ASSERT_EQ(8, buffer->GetDimensions().Y);
        const auto* rows = static_cast<const uint8_t*>(buffer->GetData());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                uint16_t value = 0;
                std::memcpy(&value, rows + static_cast<size_t>((7 - y) * buffer->GetStep() + 2 * x), 2);
                EXPECT_EQ(expected[static_cast<size_t>(y * 12 + x)], value) << x << "," << y;
            }
    }
}

TEST_F(E2VPackageTest, WithoutTheCcdSdkTheDriverNamesTheLibraryAndOffersNoExposure)
{
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    QWidget parent;
    bool result = true;
    ASSERT_TRUE(WithModalDialog([&] { result = CcdDriver()->Acquire(nullptr, &parent, mgr.get()); }, "E2VSensorAcqDlg",
                                [&](QDialog&) {
                                    // The driver reports the failed load through the host's log,
                                    // so the dialog is kept running until a line appears there or
                                    // five seconds have passed.
                                    orbenta::testing::ProcessEventsUntil([&] { return !Errors().empty(); },
                                                                         std::chrono::seconds(5));
                                },
                                "bnClose"));
    EXPECT_FALSE(result);
    EXPECT_TRUE(mgr->Images.empty());
    ASSERT_EQ(1u, Errors().size());
    // Only the start of the message is fixed, as other text may follow the path. The count is
    // asserted first because an empty list has no element 0.
    EXPECT_EQ(0u, Errors()[0].find("Error loading DLL: " + VendorSdkFolder("ccd") + "/libCcdDll.so")) << Errors()[0];
}

}  // namespace
}  // namespace orbenta
