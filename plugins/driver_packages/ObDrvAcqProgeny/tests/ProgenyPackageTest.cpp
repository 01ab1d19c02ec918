// The Progeny driver package as the host meets it: a copy of the built library in a package
// folder, loaded through the host's package loader, with the fake protocol component of the MPSe
// sensor box in the installation's vendor folder mps4. The settings dialog shows and stores the
// driver's values; the acquisition dialog arms the box, takes each exposure (16 bits from 12, the
// box's pixel size, the sequence's first element, the sensor type as the image's source), arms
// again until the host is done and closes; a close while the box works waits for it to stop.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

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
#include "plugins/xray_modules/MxSensCygnus4/Mps4Driver.h"
#include "plugins/xray_modules/MxSensCygnus4/tests/FakeMps4Box.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using MxSensCygnus4::test::TFakeMps4Box;
using MxSensCygnus4::test::TFakeMps4BoxFunction;
using ObDrvAcqBase::testing::TFakeAcquisitionMgr;
using ObDrvAcqBase::testing::TFakeAppIntf;
using ObDrvAcqBase::testing::WithModalDialog;
using orbenta::testing::ProcessEventsUntil;

// Runs the package's first driver from the host's side against a scripted sensor box. The box's
// record tells it how to answer and logs the calls it gets, while expose_ stands for the x-ray.
// Acquire blocks in its dialog, so a timer or the function given to WithModalDialog plays the user
// and the box from inside the event loop. Anything that takes time is awaited with
// ProcessEventsUntil, which keeps those events running up to a limit. InstallComponent must come
// before Acquire and before any use of box_ or Count.
constexpr int32_t kWidth = 6, kHeight = 4;

// Bottom-up rows of 12-bit samples, each its own value.
std::vector<uint16_t> Samples()
{
    std::vector<uint16_t> samples(size_t(kWidth) * kHeight);
    // The values run from 1 to 2301 for the 24 pixels, so they stay below the 12-bit limit of 4096
    // and no two are alike.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint16_t>(100 * i + 1);
    return samples;
}

// Gives each test a package folder, a host and a loaded package of its own. The protocol component
// is left to the tests that acquire, since the driver's information and settings do not need it.
class ProgenyPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        const std::string path = folder_.PathOf("ObDrvAcqProgeny.so");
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
        // Released first, while the package that holds the object's code is still loaded.
        package_.reset();
        packages_.Clear();
        // Null in the tests that never installed the component.
        if (component_ != nullptr) ::dlclose(component_);
        fs::remove_all(fs::path(VendorSdkFolder("mps4")).parent_path());
    }
    void InstallComponent()
    {
        fs::create_directories(VendorSdkFolder("mps4"));
        const std::string file = VendorSdkFolder("mps4") + "/MPS4Protocol.so";
        fs::copy_file(OB_FAKE_MPS4_PROTOCOL, file, fs::copy_options::overwrite_existing);
        std::string reason;
        // Opened from the vendor folder, where the driver finds it too, so that box_ is the record
        // the driver's calls are logged in.
        component_ = LoadPluginLibrary(file, reason);
        ASSERT_NE(nullptr, component_) << reason;
        // The record belongs to the component and is good only while component_ is open. It is
        // reset next, so each installation starts with the default answers and no calls.
        box_ = reinterpret_cast<TFakeMps4BoxFunction>(::dlsym(component_, MxSensCygnus4::test::FakeMps4BoxName))();
        *box_ = TFakeMps4Box{};
        box_->Image = MxSensCygnus4::test::Mps4Bmp(kWidth, kHeight, Samples(), 40000);
        expose_ = reinterpret_cast<void (*)(const char*)>(::dlsym(component_, MxSensCygnus4::test::FakeMps4ExposeName));
    }
    // Searches by id and gives an empty pointer if the package has no such driver.
    IntfPtr<IImageAcquireDriver> Driver()
    {
        for (int32_t i = 0; i < package_->GetDriverCount(); ++i)
            if (package_->GetDriver(i)->GetDriverId() == "Progeny") return Supports<IImageAcquireDriver>(package_->GetDriver(i));
        return {};
    }
    // Matches the whole logged text with its arguments, so "Capture 0" is found but "Capture"
    // alone is not.
    size_t Count(const std::string& Call) const { return size_t(std::count(box_->Calls.begin(), box_->Calls.end(), Call)); }
    // Each exposure once the box was asked to capture; the box answers every status after it.
    void ExposeWhenArmed(QTimer& Timer, size_t& Exposures)
    {
        QObject::connect(&Timer, &QTimer::timeout, [this, &Exposures] {
            // Captures asked for against exposures made: 1 against 0 exposes, then 1 against 1
            // waits until the dialog has armed the box again.
            if (Count("Capture 0") <= Exposures) return;
            ++Exposures;
            expose_(nullptr);
        });
        // Started before Acquire, whose event loop then delivers the ticks. The timer and the
        // counter must both outlive that call.
        Timer.start(10);
    }
    // Level 3 lines only. The acquisition test shows the first of them when Acquire fails.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const auto& line : host_->Log->Lines)
            if (line.Level == 3) errors.push_back(line.Text);
        return errors;
    }

    testing_support::TTempFolder folder_{"progenypackage"};
    IntfPtr<TFakeAppIntf> host_ = MakeIntf<TFakeAppIntf>();
    // Built from host_, which therefore has to be declared above it.
    TDriverPackageManager packages_{host_.get()};
    IntfPtr<IDriverPackage> package_;
    void* component_ = nullptr;
    // Points into the component; null until InstallComponent.
    TFakeMps4Box* box_ = nullptr;
    void (*expose_)(const char*) = nullptr;
};

TEST_F(ProgenyPackageTest, ThePackageOffersTheMpseDriverForIntraImages)
{
    EXPECT_EQ("Progeny", package_->GetPackageName());
    EXPECT_TRUE(package_->GetPackageFlag());
    EXPECT_EQ(0, package_->GetPackageOptions());
    // Asks for at least one driver, so that further drivers in the package do not break this test.
    ASSERT_LE(1, package_->GetDriverCount());
    EXPECT_EQ("Progeny", package_->GetDriver(0)->GetDriverId());
    const IntfPtr<IImageAcquireDriver> driver = Driver();
    ASSERT_TRUE(driver);
    EXPECT_EQ("Progeny Mpse/VisionDX", driver->GetDescription());
    EXPECT_TRUE(driver->CanConfigure());
    const IntfPtr<IPersistentValues> modalities = driver->GetDriverInfo()->GetValues("SupportedCategories", false);
    ASSERT_EQ(1, modalities->GetCount());
    EXPECT_EQ("Intra", modalities->GetStringAt(0, ""));
}

TEST_F(ProgenyPackageTest, TheSettingsDialogShowsTheDefaultsAndStoresTheTimeOutInMilliseconds)
{
    const IntfPtr<IImageAcquireDriver> driver = Driver();
    const IntfPtr<IPersistentValues> values = driver->GetDriverSettings();
    // A stored 0 shows the smallest time-out.
    values->SetInteger("StatusTimeOut", 0);
    QWidget parent;
    bool ok = false;
    // Configure blocks in the first function while the second reads and edits the dialog; the OK
    // button then ends it.
    ASSERT_TRUE(WithModalDialog([&] { ok = driver->Configure(nullptr, &parent); }, "ProgenyCfgDlg", [&](QDialog& Dialog) {
        EXPECT_EQ(20, Dialog.findChild<QSpinBox*>("TimeoutSpin")->value());
        // No address has been stored yet, so the default shows.
        EXPECT_EQ(MxSensCygnus4::Mps4FactoryHostAddress, Dialog.findChild<QLineEdit*>("HostIPEdit")->text().toStdString());
        EXPECT_TRUE(Dialog.findChild<QCheckBox*>("HistoStretchCk")->isChecked());
        EXPECT_TRUE(Dialog.findChild<QCheckBox*>("HighRes76Ck")->isChecked());
        EXPECT_TRUE(Dialog.findChild<QCheckBox*>("HighRes78Ck")->isChecked());
        Dialog.findChild<QSpinBox*>("TimeoutSpin")->setValue(45);
        Dialog.findChild<QLineEdit*>("HostIPEdit")->setText("10.1.2.3");
        Dialog.findChild<QCheckBox*>("HighRes78Ck")->setChecked(false);
        Dialog.findChild<QCheckBox*>("HistoStretchCk")->setChecked(false);
    }, "OKBtn"));
    EXPECT_TRUE(ok);
    // The spin box counts seconds: 45 x 1000.
    EXPECT_EQ(45000, values->GetInteger("StatusTimeOut", 0));
    EXPECT_EQ("10.1.2.3", values->GetString("HostIP", ""));
    // The default passed is the opposite of the expected value, so a value that was never stored
    // fails as well. The two checks below do the same.
    EXPECT_FALSE(values->GetBoolean("EnableHistoStretch", true));
    EXPECT_FALSE(values->GetValues("CCD78", false)->GetBoolean("HighResSensor", true));
    // Each sensor has a list of its own, so switching off the one leaves the other on.
    EXPECT_TRUE(values->GetValues("CCD76", false)->GetBoolean("HighResSensor", false));

    // Cancel keeps what is stored.
    ASSERT_TRUE(WithModalDialog([&] { ok = driver->Configure(nullptr, &parent); }, "ProgenyCfgDlg", [&](QDialog& Dialog) {
        // The stored 45000 ms comes back as 45 seconds.
        EXPECT_EQ(45, Dialog.findChild<QSpinBox*>("TimeoutSpin")->value());
        Dialog.findChild<QSpinBox*>("TimeoutSpin")->setValue(90);
    }, "CancelBtn"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(45000, values->GetInteger("StatusTimeOut", 0));
}

TEST_F(ProgenyPackageTest, TheDialogTakesTheHostsSequenceAndArmsAgainUntilTheHostIsDone)
{
    InstallComponent();
    // This id makes the driver name the sensor CCD78, which is checked below as the image's
    // source.
    box_->CcdId = "1";
    // Every arming asks IDLE and then waits for the x-ray.
    box_->Statuses = {"IDLE", "WAITXRAY", "", "IDLE", "WAITXRAY", ""};
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    // Two images are expected, and the host reports that it is done after the second, which ends
    // the dialog.
    mgr->Count = 2;
    mgr->DoneAfter = 2;
    mgr->Elements = {"11", "12"};
    QTimer exposure;
    size_t exposures = 0;
    ExposeWhenArmed(exposure, exposures);
    QWidget parent;
    // Returns only once the dialog has closed, with the timer supplying both exposures meanwhile.
    ASSERT_TRUE(Driver()->Acquire(nullptr, &parent, mgr.get())) << (Errors().empty() ? "" : Errors()[0]);
    ASSERT_EQ(2u, mgr->Images.size());
    // The session is opened once, with the factory address of a configuration without "HostIP".
    EXPECT_EQ(1u, Count(std::string("StartSession ") + MxSensCygnus4::Mps4FactoryHostAddress + ":104 1000"));
    // One capture for each image and none after the last: the dialog asks the host before it arms
    // again.
    EXPECT_EQ(2u, Count("Capture 0"));
    const std::vector<uint16_t> samples = Samples();
    for (const IntfPtr<IPersistentValues>& values : mgr->Images) {
        // Rebuilt from the record the host was given, so the checks cover what really crosses the
        // interface.
        const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(values.get());
        TImageDataCore& core = image->GetCore();
        // The picture was made with 40000 pixels per metre, and 1000000 / 40000 gives 25
        // micrometres a pixel.
        EXPECT_DOUBLE_EQ(25.0, core.GetImageRes().X);
        EXPECT_DOUBLE_EQ(25.0, core.GetImageRes().Y);
        EXPECT_EQ("Intra", image->GetImageMeta().GetModality());
        const IntfPtr<IPersistentValues> subs = image->GetImageMeta().GetModalitySubs();
        ASSERT_EQ(1, subs->GetCount());
        // The second image carries "11" as well: the first element of the sequence is used,
        // whichever image it is.
        EXPECT_EQ("11", subs->GetStringAt(0, ""));
        EXPECT_EQ("CCD78", image->GetImageMeta().Values()->GetString("ImageSource", ""));
        // The samples spread from 12 to 16 bits, in the buffer's bottom-up order as the box sends them.
        const IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
        ASSERT_TRUE(buffer && buffer->GetData() != nullptr);
        EXPECT_EQ(kWidth, buffer->GetDimensions().X);
        EXPECT_EQ(kHeight, buffer->GetDimensions().Y);
        const auto* rows = static_cast<const uint8_t*>(buffer->GetData());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint16_t value = 0;
                // The row offset uses the buffer's own step in bytes, which may exceed 2 x kWidth.
                std::memcpy(&value, rows + size_t(y * buffer->GetStep() + 2 * x), 2);
                // A shift by 4 bits is a factor of 16: the largest sample, 2301, becomes 36816,
                // which still fits 16 bits. Row y is compared with row y, because both sides have
                // the bottom row first.
                EXPECT_EQ(samples[size_t(y * kWidth + x)] << 4, value) << x << "," << y;
            }
    }
}

TEST_F(ProgenyPackageTest, ACloseWhileTheSensorWaitsForTheXrayStopsTheBoxFirst)
{
    InstallComponent();
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    QWidget parent;
    // Starts as true, so the false expected at the end can only come from Acquire.
    bool result = true;
    // No closing button is named, because the dialog has to close by itself once the box has
    // answered.
    ASSERT_TRUE(WithModalDialog([&] { result = Driver()->Acquire(nullptr, &parent, mgr.get()); }, "ProgenyAcqDlg",
                                [&](QDialog& Dialog) {
                                    // The arming goes on in the event loop, so the test must let
                                    // events run until the capture is asked for.
                                    ASSERT_TRUE(ProcessEventsUntil([&] { return Count("Capture 0") == 1; },
                                                                   std::chrono::seconds(10)));
                                    // Armed: the state viewer tells state and status.
                                    Dialog.findChild<QToolButton*>("StateViewerBtn")->click();
                                    // The viewer is looked up as a child of the acquisition dialog
                                    // and exists by the time the click returns.
                                    auto* viewer = Dialog.findChild<QDialog*>("Mps4StateForm");
                                    ASSERT_NE(nullptr, viewer);
                                    EXPECT_TRUE(viewer->isVisible());
                                    const QLabel* state = viewer->findChild<QLabel*>("StateLabel");
                                    EXPECT_TRUE(ProcessEventsUntil(
                                        [&] { return state->text() == "Waiting for capture / Ready for x-ray"; },
                                        std::chrono::seconds(5)))
                                        << state->text().toStdString();
                                    // The box takes its time to close: the dialog stays until it has.
                                    box_->Answers = false;
                                    // The box was told to stay silent before this click; an answer
                                    // would let the dialog close too early for the next check.
                                    Dialog.findChild<QPushButton*>("bnClose")->click();
                                    EXPECT_TRUE(Dialog.isVisible());
                                    // The request has gone out exactly once, although the dialog
                                    // is still open.
                                    EXPECT_EQ(1u, Count("SendClose"));
                                    // The box's answer ends the close.
                                    MxSensCygnus4::TMps4Message closed;
                                    closed.MessageType = "CLOSE";
                                    // The answer is given by hand, through the same event
                                    // interface that the box reports to.
                                    box_->Events->Message(closed);
                                    EXPECT_TRUE(ProcessEventsUntil([&] { return !Dialog.isVisible(); },
                                                                   std::chrono::seconds(5)));
                                }));
    EXPECT_FALSE(result);
    // The box was armed but never exposed, so the host gets nothing.
    EXPECT_TRUE(mgr->Images.empty());
}

TEST_F(ProgenyPackageTest, ANewAddressFromTheSettingsButtonStopsTheArmedBoxAndTheNextStartOpensASessionThere)
{
    InstallComponent();
    box_->Statuses = {"IDLE", "WAITXRAY", "", "IDLE", "WAITXRAY", ""};
    // Left with its defaults: no exposure is made here, so no image reaches the host.
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    QWidget parent;
    ASSERT_TRUE(WithModalDialog([&] { Driver()->Acquire(nullptr, &parent, mgr.get()); }, "ProgenyAcqDlg",
                                [&](QDialog& Dialog) {
                                    ASSERT_TRUE(ProcessEventsUntil([&] { return Count("Capture 0") == 1; },
                                                                   std::chrono::seconds(10)));
                                    // A modal dialog inside another: the click blocks until the
                                    // settings dialog closes, so it needs a WithModalDialog of its
                                    // own.
                                    ASSERT_TRUE(WithModalDialog(
                                        [&] { Dialog.findChild<QToolButton*>("SettingsBtn")->click(); }, "ProgenyCfgDlg",
                                        [&](QDialog& Settings) {
                                            Settings.findChild<QLineEdit*>("HostIPEdit")->setText("10.9.9.9");
                                        },
                                        "OKBtn"));
                                    // Armed: the box is stopped and back at rest; the user starts again.
                                    Dialog.findChild<QToolButton*>("StateViewerBtn")->click();
                                    // The label's text is the sign that the box is at rest. The
                                    // counts below are read only after that.
                                    auto* state = Dialog.findChild<QDialog*>("Mps4StateForm")->findChild<QLabel*>("StateLabel");
                                    EXPECT_TRUE(ProcessEventsUntil(
                                        [&] { return state->text().startsWith("Session started"); }, std::chrono::seconds(5)))
                                        << state->text().toStdString();
                                    EXPECT_EQ(1u, Count("SendClose"));
                                    // The box was closed but its session is kept: a new address
                                    // does not end the old session until the next start.
                                    EXPECT_EQ(0u, Count("StopSession"));
                                    Dialog.findChild<QToolButton*>("StartBtn")->click();
                                    // The first capture belongs to the old address, the second to
                                    // the new start.
                                    EXPECT_TRUE(ProcessEventsUntil([&] { return Count("Capture 0") == 2; },
                                                                   std::chrono::seconds(10)));
                                    // Now the old session is given up, and one is opened with the
                                    // address just entered.
                                    EXPECT_EQ(1u, Count("StopSession"));
                                    EXPECT_EQ(1u, Count("StartSession 10.9.9.9:104 1000"));
                                },
                                "bnClose"));
    // Read from the driver after the dialog has gone, so the address was stored in the settings
    // and not just used for this session.
    EXPECT_EQ("10.9.9.9", Driver()->GetDriverSettings()->GetString("HostIP", ""));
}

}  // namespace
}  // namespace orbenta
