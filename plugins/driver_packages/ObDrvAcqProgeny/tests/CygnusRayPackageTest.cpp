// The Progeny package's Cygnus Ray driver as the host meets it: the package loaded through the
// host's package loader, the fake capture library in the installation's vendor folder ccd38if.
// Its driver information, its settings dialog (minutes and seconds shown, milliseconds stored),
// an acquisition without the library, and one that takes the host's sequence and arms again after
// each image (also when the library simulates) until the host is done.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "acquisition/loader/VendorLibrary.h"
#include "acquisition/packages/DriverPackages.h"
#include "foundation/values/PersistentValues.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/driver_packages/common/tests/PackageDialogDriver.h"
#include "plugins/driver_packages/common/tests/PackageTestDoubles.h"
#include "plugins/xray_modules/MxSensCygnus3/tests/FakeCcd38.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using MxSensCygnus3::test::TFakeCcd38Script;
using ObDrvAcqBase::testing::TFakeAcquisitionMgr;
using ObDrvAcqBase::testing::TFakeAppIntf;
using ObDrvAcqBase::testing::WithModalDialog;

// Loads the built package from a temporary folder and works its second driver only through the
// host's interfaces. Acquire and Configure block in their dialogs, so whatever has to happen
// meanwhile runs inside the event loop: a timer completes the captures, and WithModalDialog works
// the settings dialog. The results are read afterwards from the fake host's log, the fake
// acquisition manager's images and the library's call list. The capture library is there only
// after InstallLibrary, which has to come before Acquire.
constexpr int32_t kSensorWidth = 3, kSensorHeight = 2;

// The sensor's value of pixel (x, y), y from the top: each pixel its own.
uint16_t Sample(int32_t X, int32_t Y) { return static_cast<uint16_t>(1000 + X + 100 * Y); }

class CygnusRayPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        const std::string path = folder_.PathOf("ObDrvAcqProgeny.so");
        // A copy in a folder of its own lets the manager find exactly one package, which the count
        // below relies on.
        fs::copy_file(OB_PROGENY_PACKAGE, path);
        fs::permissions(path, fs::perms(0755));
        packages_.SetFolder(folder_.Path().string());
        ASSERT_EQ(1, packages_.GetCount());
        ASSERT_TRUE(packages_.GetItem(0).Load(true));
        package_ = packages_.GetItem(0).Package;
        ASSERT_TRUE(package_);
    }
    void TearDown() override
    {
        // This object's code lives in the loaded package, so it is released before the manager
        // lets the package go.
        package_.reset();
        packages_.Clear();
        if (library_ != nullptr) ::dlclose(library_);
        // Removes the whole vendor tree and not just this library's folder, so that a test which
        // needs the library to be absent does not find one from an earlier test.
        fs::remove_all(fs::path(VendorSdkFolder("ccd38if")).parent_path());
    }
    void InstallLibrary()
    {
        fs::create_directories(VendorSdkFolder("ccd38if"));
        const std::string file = VendorSdkFolder("ccd38if") + "/libccd38if.so";
        // A test may install more than once, and the copy would fail on the file of the round
        // before.
        fs::copy_file(OB_FAKE_CCD38, file, fs::copy_options::overwrite_existing);
        std::string reason;
        // Loaded from the very path the driver uses, so both hold the same library and the script
        // filled here is the one the driver's calls reach.
        library_ = LoadPluginLibrary(file, reason);
        ASSERT_NE(nullptr, library_) << reason;
        script_ = reinterpret_cast<MxSensCygnus3::test::TFakeCcd38ScriptFunction>(
            ::dlsym(library_, MxSensCygnus3::test::FakeCcd38ScriptName))();
        *script_ = TFakeCcd38Script{};
        script_->Width = kSensorWidth;
        script_->Height = kSensorHeight;
        // Filled with the top row first: 1000, 1001, 1002, then 1100, 1101, 1102.
        for (int32_t y = 0; y < kSensorHeight; ++y)
            for (int32_t x = 0; x < kSensorWidth; ++x) script_->Pixels.push_back(Sample(x, y));
        complete_ = reinterpret_cast<MxSensCygnus3::test::TFakeCcd38CompleteFunction>(
            ::dlsym(library_, MxSensCygnus3::test::FakeCcd38CompleteName));
    }
    // Finds the driver by its id, so that only the test of the order depends on its place. The
    // result is empty if no driver has the id.
    IntfPtr<IImageAcquireDriver> Driver()
    {
        for (int32_t i = 0; i < package_->GetDriverCount(); ++i)
            if (package_->GetDriver(i)->GetDriverId() == "CygnusRay") return Supports<IImageAcquireDriver>(package_->GetDriver(i));
        return {};
    }
    // Reads the script, so it may be called only after InstallLibrary.
    size_t Count(const std::string& Call) const
    {
        return size_t(std::count(script_->Calls.begin(), script_->Calls.end(), Call));
    }
    // Each capture the driver starts completes a moment later.
    void ExposeWhenArmed(QTimer& Timer, size_t& Exposures)
    {
        // Exposures is held by reference, so the caller's variable must live for as long as the
        // timer can fire.
        QObject::connect(&Timer, &QTimer::timeout, [this, &Exposures] {
            // With one capture started and none completed, 1 <= 0 fails and the capture completes.
            // After that 1 <= 1 holds until the driver starts the next.
            if (Count("CaptureRawImageWithPostMessage 1025") <= Exposures) return;
            ++Exposures;
            complete_();
        });
        // The ticks arrive while Acquire runs its dialog, so the timer has to be started before
        // that call.
        Timer.start(10);
    }
    // The texts logged at one level, in order. These tests find a refused input at level 2 and a
    // failed library load at level 3.
    std::vector<std::string> Messages(int32_t Level) const
    {
        std::vector<std::string> texts;
        for (const auto& line : host_->Log->Lines)
            if (line.Level == Level) texts.push_back(line.Text);
        return texts;
    }

    testing_support::TTempFolder folder_{"cygnusraypackage"};
    IntfPtr<TFakeAppIntf> host_ = MakeIntf<TFakeAppIntf>();
    // Takes the host's pointer when it is constructed, so host_ must be declared before it.
    TDriverPackageManager packages_{host_.get()};
    IntfPtr<IDriverPackage> package_;
    // Null until InstallLibrary and again after each round of the acquisition test, so TearDown
    // closes only what is still open.
    void* library_ = nullptr;
    TFakeCcd38Script* script_ = nullptr;
    MxSensCygnus3::test::TFakeCcd38CompleteFunction complete_ = nullptr;
};

TEST_F(CygnusRayPackageTest, ThePackageOffersTheCygnusRayDriverSecondWithItsIntraDefaults)
{
    ASSERT_EQ(2, package_->GetDriverCount());
    EXPECT_EQ("Progeny", package_->GetDriver(0)->GetDriverId());
    EXPECT_EQ("CygnusRay", package_->GetDriver(1)->GetDriverId());
    const IntfPtr<IImageAcquireDriver> driver = Driver();
    ASSERT_TRUE(driver);
    EXPECT_EQ("CygnusRay sensor", driver->GetDescription());
    EXPECT_TRUE(driver->CanConfigure());
    const IntfPtr<IPersistentValues> info = driver->GetDriverInfo();
    const IntfPtr<IPersistentValues> modalities = info->GetValues("SupportedCategories", false);
    ASSERT_EQ(1, modalities->GetCount());
    EXPECT_EQ("Intra", modalities->GetStringAt(0, ""));

    const IntfPtr<IPersistentValues> defs = info->GetValues("ToothPropertyDefs", false);
    const IntfPtr<IPersistentValues> rotation = defs->GetValues("Rotation", false)
                                                    ->GetValues("ValueItems", false)
                                                    ->GetValues("Angle", false)
                                                    ->GetValues("Values", false);
    // 32 teeth and four bitewing keys.
    EXPECT_EQ(36, rotation->GetCount());
    // One row for each quadrant: the first value is for teeth 1 to 4, the second for 5 to 8.
    const int32_t halves[4][2] = {{0, 1}, {0, 3}, {2, 3}, {2, 1}};
    for (int q = 1; q <= 4; ++q)
        for (int t = 1; t <= 8; ++t) {
            const std::string key = "Intra-" + std::to_string(10 * q + t) + "-";
            // Tooth 23 has q = 2 and t = 3, so it reads halves[1][0] = 0, and tooth 38 reads
            // halves[2][1] = 3. The default of -1 makes a missing key fail even where 0 is
            // expected.
            EXPECT_EQ(halves[q - 1][t <= 4 ? 0 : 1], rotation->GetInteger(key, -1)) << key;
        }
    for (const char* key : {"Intra-bwl1-", "Intra-bwl2-"}) EXPECT_EQ(1, rotation->GetInteger(key, 0)) << key;
    for (const char* key : {"Intra-bwr1-", "Intra-bwr2-"}) EXPECT_EQ(3, rotation->GetInteger(key, 0)) << key;
    const IntfPtr<IPersistentValues> noise = defs->GetValues("NoiseFilter", false)->GetValues("ValueItems", false);
    // The default is the opposite of what is expected, so a missing entry fails too.
    EXPECT_TRUE(noise->GetValues("Enabled", false)->GetValues("Values", false)->GetBoolean("Intra--", false));
    EXPECT_DOUBLE_EQ(0.5, noise->GetValues("Strength", false)->GetValues("Values", false)->GetDouble("Intra--", 0));
}

TEST_F(CygnusRayPackageTest, TheSettingsDialogShowsMinutesAndSecondsAndStoresMilliseconds)
{
    const IntfPtr<IImageAcquireDriver> driver = Driver();
    // Taken once before the dialog opens: the same record shows what the dialog stored.
    const IntfPtr<IPersistentValues> values = driver->GetDriverSettings();
    QWidget parent;
    bool ok = false;
    // The first function blocks in Configure while the second works on the dialog of that name;
    // the button named last then closes it.
    ASSERT_TRUE(WithModalDialog([&] { ok = driver->Configure(nullptr, &parent); }, "CygnusRayCfgDlg", [&](QDialog& Dialog) {
        EXPECT_FALSE(Dialog.findChild<QCheckBox*>("SimulateCk")->isChecked());
        EXPECT_TRUE(Dialog.findChild<QRadioButton*>("MessageModeRb")->isChecked());
        EXPECT_EQ("800", Dialog.findChild<QLineEdit*>("PixThresholdEdit")->text().toStdString());
        EXPECT_EQ("500", Dialog.findChild<QLineEdit*>("IntegrationEdit")->text().toStdString());
        EXPECT_EQ("10", Dialog.findChild<QLineEdit*>("MaxPowerTimeEdit")->text().toStdString());
        EXPECT_EQ("5", Dialog.findChild<QLineEdit*>("HoldOffTimeEdit")->text().toStdString());
        Dialog.findChild<QCheckBox*>("SimulateCk")->setChecked(true);
        Dialog.findChild<QRadioButton*>("EventModeRb")->setChecked(true);
        Dialog.findChild<QLineEdit*>("PixThresholdEdit")->setText("700");
        Dialog.findChild<QLineEdit*>("IntegrationEdit")->setText("450");
        Dialog.findChild<QLineEdit*>("MaxPowerTimeEdit")->setText("3");
        Dialog.findChild<QLineEdit*>("HoldOffTimeEdit")->setText("2");
    }, "OKBtn"));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(values->GetBoolean("Simulate", false));
    EXPECT_EQ(1, values->GetInteger("AcquireMode", 0));
    EXPECT_EQ(700, values->GetInteger("PixThreshold", 0));
    EXPECT_EQ(450, values->GetInteger("Integration", 0));
    // 3 minutes x 60000. The hold-off below is 2 seconds x 1000.
    EXPECT_EQ(180000, values->GetInteger("MaxPowerTime", 0));
    EXPECT_EQ(2000, values->GetInteger("HoldOffTime", 0));

    // A text that is no number is refused; the dialog stays, and Cancel keeps what is stored.
    ASSERT_TRUE(WithModalDialog([&] { ok = driver->Configure(nullptr, &parent); }, "CygnusRayCfgDlg", [&](QDialog& Dialog) {
        // The way back: the stored 180000 ms shows as 3 minutes.
        EXPECT_EQ("3", Dialog.findChild<QLineEdit*>("MaxPowerTimeEdit")->text().toStdString());
        Dialog.findChild<QLineEdit*>("MaxPowerTimeEdit")->setText("ten");
        // This click must not close the dialog. It is still open for the Cancel that ends the
        // step.
        Dialog.findChild<QPushButton*>("OKBtn")->click();
        EXPECT_TRUE(Dialog.isVisible());
    }, "CancelBtn"));
    EXPECT_FALSE(ok);
    EXPECT_EQ((std::vector<std::string>{"'ten' is not a valid integer value"}), Messages(2));
    EXPECT_EQ(180000, values->GetInteger("MaxPowerTime", 0));
}

TEST_F(CygnusRayPackageTest, WithoutTheCaptureLibraryTheDriverNamesItAndOpensNoDialog)
{
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    QWidget parent;
    // Nothing here would work a dialog, so the call can return only if none is opened.
    EXPECT_FALSE(Driver()->Acquire(nullptr, &parent, mgr.get()));
    EXPECT_EQ((std::vector<std::string>{"Unexpected error: unable to load DLL ccd38if.dll"}), Messages(3));
    EXPECT_TRUE(mgr->Images.empty());
}

TEST_F(CygnusRayPackageTest, TheDialogTakesTheHostsSequenceUprightAndArmsAgainUntilTheHostIsDone)
{
    // A simulating library: the driver leaves the next arm to the dialog.
    for (const bool simulate : {false, true}) {
        SCOPED_TRACE(simulate);
        InstallLibrary();
        const IntfPtr<IPersistentValues> settings = Driver()->GetDriverSettings();
        // The driver keeps its settings from one round to the next, so both cases write the value.
        settings->SetBoolean("Simulate", simulate);
        settings->SetInteger("HoldOffTime", 0);
        const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
        // The host expects two images and reports that it is done after the second, which is what
        // closes the dialog and lets Acquire return.
        mgr->Count = 2;
        mgr->DoneAfter = 2;
        mgr->Elements = {"11", "12"};
        QTimer exposure;
        size_t exposures = 0;
        ExposeWhenArmed(exposure, exposures);
        QWidget parent;
        ASSERT_TRUE(Driver()->Acquire(nullptr, &parent, mgr.get()))
            << (Messages(3).empty() ? "" : Messages(3)[0]);
        ASSERT_EQ(2u, mgr->Images.size());
        // Without simulation the driver arms again by itself after the last image too.
        EXPECT_EQ(simulate ? 2u : 3u, Count(simulate ? "ControlTestAndSimulation 0,-1" : "ControlTestAndSimulation 0,0"));
        // Closed: the sensor is powered down, the session ended.
        EXPECT_EQ(1u, Count("StartSession"));
        // Arming again goes back no further than the open session, so several captures share one
        // start and one end.
        EXPECT_EQ(1u, Count("EndSession"));
        EXPECT_EQ("EndSession", script_->Calls.back());
        for (const IntfPtr<IPersistentValues>& values : mgr->Images) {
            const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(values.get());
            TImageDataCore& core = image->GetCore();
            EXPECT_DOUBLE_EQ(44.0, core.GetImageRes().X);
            EXPECT_DOUBLE_EQ(44.0, core.GetImageRes().Y);
            EXPECT_EQ("Intra", image->GetImageMeta().GetModality());
            const IntfPtr<IPersistentValues> subs = image->GetImageMeta().GetModalitySubs();
            ASSERT_EQ(1, subs->GetCount());
            // Both images carry "11", the first element of the sequence; the second image does not
            // move on to "12".
            EXPECT_EQ("11", subs->GetStringAt(0, ""));
            // The buffer keeps the bottom row first: the sensor's last row.
            const IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
            ASSERT_TRUE(buffer && buffer->GetData() != nullptr);
            ASSERT_EQ(kSensorWidth, buffer->GetDimensions().X);
            ASSERT_EQ(kSensorHeight, buffer->GetDimensions().Y);
            // Addressed in bytes, because the step from row to row is in bytes and may be more
            // than 2 x the width.
            const auto* rows = static_cast<const uint8_t*>(buffer->GetData());
            for (int y = 0; y < kSensorHeight; ++y)
                for (int x = 0; x < kSensorWidth; ++x) {
                    uint16_t value = 0;
                    std::memcpy(&value, rows + size_t(y * buffer->GetStep() + 2 * x), 2);
                    // Buffer row 0 is sensor row 1, so pixel (0, 0) is expected to be 1100 and
                    // pixel (0, 1) to be 1000.
                    EXPECT_EQ(Sample(x, kSensorHeight - 1 - y), value) << x << "," << y;
                }
        }
        ::dlclose(std::exchange(library_, nullptr));
    }
}

}  // namespace
}  // namespace orbenta
