// The TriDent driver of the Vatech package, loaded as the host loads it, with the stand-in VADAV
// libraries in the vendor folder: exposures until the host is done, each image upright, inverted,
// at the ini file's pixel size, the libraries unloaded and loaded again between them and the
// dialog closed a second after the last; without a library the user is told which and no
// exposure is offered; the configuration dialog and its sensor list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "acquisition/loader/VendorLibrary.h"
#include "acquisition/packages/DriverPackages.h"
#include "foundation/tests/TestSupport.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavDialogs.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavEnumSdkFunctions.h"
#include "plugins/driver_packages/common/tests/PackageDialogDriver.h"
#include "plugins/driver_packages/common/tests/PackageTestDoubles.h"

namespace orbenta::VatechVadav {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using ObDrvAcqBase::testing::TFakeAcquisitionMgr;
using ObDrvAcqBase::testing::TFakeAppIntf;
using ObDrvAcqBase::testing::WithModalDialog;
using testing_support::TScopedEnv;

// Arrivals runs parallel to the base class's Images: Arrivals[i] is the moment Images[i] had been
// handed over. The exposure test needs it to measure how long the dialog stays open after the last
// image.
class TTimedMgr : public TFakeAcquisitionMgr {
public:
    void AddImage(IInterface* Sender, IPersistentValues* Image) override
    {
        // The base class takes the image first, so the time is stamped once the hand-over is
        // complete and the wait measured from it does not include the storing.
        TFakeAcquisitionMgr::AddImage(Sender, Image);
        Arrivals.push_back(Clock::now());
    }
    std::vector<Clock::time_point> Arrivals;
};

class VadavPackageTest : public ::testing::Test {
protected:
    // The vendor libraries and the package must be in place before the manager loads anything, and
    // the application object must exist before any test builds a widget. The ASSERTs end the setup
    // early, so no test body runs with a null package_.
    void SetUp() override
    {
        orbenta::testing::TestApp();
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        const std::string vendor = VendorSdkFolder(VadavSdkName);
        // Emptied first because copy_file throws when its target exists, as it would after a run
        // that ended before TearDown.
        fs::remove_all(vendor);
        fs::create_directories(vendor);
        fs::copy_file(OB_FAKE_VADAV_ENUM_WIDE, vendor + "/EzSensorEnuM.so");
        fs::copy_file(OB_FAKE_VADAV_INTF_WIDE, vendor + "/EzSensor.so");
        const std::string path = folder_.PathOf("ObDrvAcqVatech.so");
        fs::copy_file(OB_VATECH_PACKAGE, path);
        fs::permissions(path, fs::perms(0755));
        packages_.SetFolder(folder_.Path().string());
        // The folder is fresh and holds just the one copied library, so any other count means the
        // manager's search went wrong and GetItem(0) could not be relied on.
        ASSERT_EQ(1, packages_.GetCount());
        ASSERT_TRUE(packages_.GetItem(0).Load(true));
        package_ = packages_.GetItem(0).Package;
        ASSERT_TRUE(package_);
        // Pins the index used by Driver(): if the package lists its drivers in another order, this
        // fails here and not somewhere inside a dialog test.
        ASSERT_EQ("TriDentVadav", Driver()->GetDriverId());
    }
    // The reference to the package goes before the manager is cleared, so that no release of the
    // package is left to run after the manager has let go of its library. The vendor folder is
    // outside folder_ and has to be removed by hand.
    void TearDown() override
    {
        package_.reset();
        packages_.Clear();
        fs::remove_all(VendorSdkFolder(VadavSdkName));
    }

    // Fetched anew on each call, so the fixture holds no driver of its own that would have to be
    // released in TearDown.
    IntfPtr<IImageAcquireDriver> Driver() { return Supports<IImageAcquireDriver>(package_->GetDriver(2)); }

    // Blocks for as long as the driver's modal dialog is open. The timer turns a dialog that never
    // closes into a failed check: after 60 seconds it closes whichever modal widget is active.
    // Being local, it dies with the call and cannot fire into a later dialog.
    bool Acquire(IAcquisitionMgr* Mgr)
    {
        QWidget parent;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        guard.start(60000);
        return Driver()->Acquire(nullptr, &parent, Mgr);
    }
    // Copies the texts logged at one level, in the order they were logged. The tests ask for level
    // 3, where the driver's failure messages arrive.
    std::vector<std::string> Messages(int32_t Level) const
    {
        std::vector<std::string> texts;
        for (const auto& line : host_->Log->Lines)
            if (line.Level == Level) texts.push_back(line.Text);
        return texts;
    }
    // Reads the whole record anew each time, so the result is a snapshot of the calls written so
    // far. If the file does not exist yet, the first getline fails and the list is empty.
    std::vector<std::string> Calls() const
    {
        std::ifstream in(record_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    testing_support::TTempFolder folder_{"vadavpackage"};
    // The order of the members matters from here on: user_ and record_ are built from run_, and
    // recordEnv_ from record_. Moving one above its source would use it before it is constructed.
    testing_support::TTempFolder run_{"vadavrun"};
    testing_support::TScopedUserFolders user_{run_};
    std::string record_ = run_.PathOf("calls");
    TScopedEnv recordEnv_{"OB_FAKE_VADAV_RECORD", record_};
    // Sensors are separated by ';' and their fields by '|': status, serial number, library name.
    // The second entry, "-5|SN-2|Other.dll", is the one the sensor list shows as busy.
    TScopedEnv sensorsEnv_{"OB_FAKE_VADAV_SENSORS", "0|SN-1|EzSensor.dll;-5|SN-2|Other.dll"};
    IntfPtr<TFakeAppIntf> host_ = MakeIntf<TFakeAppIntf>();
    // Gets a plain pointer to the host, so host_ stands above it: members are destroyed in reverse
    // order, and the host then outlives the manager.
    TDriverPackageManager packages_{host_.get()};
    IntfPtr<IDriverPackage> package_;
};

// Runs the complete cycle twice within one Acquire call and then checks timing, pixels and the
// order of the library calls.
TEST_F(VadavPackageTest, ExposuresFollowUntilTheHostIsDoneEachUprightInvertedAtTheIniFilesPixelSize)
{
    const IntfPtr<TTimedMgr> mgr = MakeIntf<TTimedMgr>();
    mgr->Count = 2;
    mgr->DoneAfter = 2;
    // The condition in the failure text is needed because Acquire may return false without having
    // logged anything, and element 0 of an empty list must not be read.
    ASSERT_TRUE(Acquire(mgr.get())) << (Messages(3).empty() ? "" : Messages(3)[0]);
    const Clock::time_point closed = Clock::now();
    ASSERT_EQ(2u, mgr->Images.size());
    // The dialog should stay for a second after the last image. The check leaves 50 ms, the 5
    // percent by which a coarse Qt timer may fire early.
    EXPECT_GE(closed - mgr->Arrivals[1], std::chrono::milliseconds(950));
    EXPECT_TRUE(Messages(3).empty());
    for (const IntfPtr<IPersistentValues>& values : mgr->Images) {
        const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(values.get());
        TImageDataCore& core = image->GetCore();
        EXPECT_DOUBLE_EQ(20, core.GetImageRes().X);
        EXPECT_DOUBLE_EQ(20, core.GetImageRes().Y);
        // Times are counted in days, so 1.0 / 24 / 60 is one minute: the saved time has to come
        // from this run.
        EXPECT_LT(Now() - image->GetImageMeta().GetSavedTime(), 1.0 / 24 / 60);
        // The buffer keeps the bottom row first; the 15 bits moved to the top, inverted.
        const IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
        ASSERT_TRUE(buffer && buffer->GetData() != nullptr);
        // Width and height differ, so an image with swapped axes cannot pass.
        ASSERT_EQ(9, buffer->GetDimensions().X);
        ASSERT_EQ(6, buffer->GetDimensions().Y);
        const auto* rows = static_cast<const uint8_t*>(buffer->GetData());
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x) {
                uint16_t value = 0;
                // Rows are found through GetStep(), which counts bytes and may exceed the 18 bytes
                // of nine samples. The copy avoids reading a uint16_t through a byte pointer.
                std::memcpy(&value, rows + size_t(y * buffer->GetStep() + 2 * x), 2);
                // Row y of the buffer is row 5 - y of the sensor. For x = 0, y = 0 the sample is
                // 1000 + 45 * 555 = 25975, and the stored value 65535 - 51950 = 13585. The largest
                // sample, 1000 + 53 * 555 = 30415, still fits in 15 bits, so doubling it does not
                // overflow.
                const int sample = 1000 + ((5 - y) * 9 + x) * 555;
                EXPECT_EQ(65535 - 2 * sample, value) << x << "," << y;
            }
    }
    // Each image loads the libraries anew and leaves them unloaded.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"loaded", "log " + VadavLogFolder() + "/ 10 OB", "calibration Calibration", "connect", "start 7",
                                                 "calibrate 80000007", "process 7 mode 4", "close", "log closed",
                                                 "unloaded", "loaded", "log " + VadavLogFolder() + "/ 10 OB", "calibration Calibration", "connect",
                                                 "start 7", "calibrate 80000007", "process 7 mode 4", "close",
                                                 "log closed", "unloaded"}));
}

// Closing the dialog while the sensor waits is not a failure: Acquire returns true, no image is
// added and nothing is logged at level 3.
TEST_F(VadavPackageTest, WhileTheSensorWaitsTheDialogAsksForTheExposureAndClosingItLetsTheLibrariesGo)
{
    // Callbacks for another object: the sensor keeps waiting for its exposure.
    const TScopedEnv user("OB_FAKE_VADAV_USER", "0x10");
    const IntfPtr<TTimedMgr> mgr = MakeIntf<TTimedMgr>();
    bool acquired = false;
    ASSERT_TRUE(WithModalDialog([&] { acquired = Acquire(mgr.get()); }, "VadavSensorAcqForm", [&](QDialog& Dialog) {
        auto* status = Dialog.findChild<QLabel*>("StatusPanel");
        // The status text changes only while events are processed, so the check pumps the event
        // loop until the text appears or the wait gives up.
        EXPECT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return status->text() == "Expose now....!"; }))
            << status->text().toStdString();
        EXPECT_TRUE(Dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ("&Close", Dialog.findChild<QToolButton*>("CloseBtn")->toolTip().toStdString());
        Dialog.findChild<QToolButton*>("CloseBtn")->click();
    }));
    EXPECT_TRUE(acquired);
    EXPECT_TRUE(mgr->Images.empty());
    const std::vector<std::string> calls = Calls();
    // Stops the test when there are fewer than five calls, because end() - 5 would then point
    // before the start of the list.
    ASSERT_LE(5u, calls.size());
    // Just the tail is compared. "abort" follows "start 7" directly, with no calibrate or process
    // between them, and the closing calls are the same as after a finished image.
    EXPECT_EQ((std::vector<std::string>{"start 7", "abort", "close", "log closed", "unloaded"}),
              std::vector<std::string>(calls.end() - 5, calls.end()));
    EXPECT_TRUE(Messages(3).empty()) << Messages(3)[0];
}

TEST_F(VadavPackageTest, WithoutALibraryTheDriverNamesItAndOffersNoExposure)
{
    struct TCase {
        const char* Removed;
        const char* Message;
    };
    // The order of the cases matters, since a removed library is not put back. In the second case
    // both are missing, and the single message names the enumeration library, so that one is
    // reported first. With the cases swapped, the second would see the same message again and
    // fail.
    for (const TCase& test : {TCase{"EzSensor.so", "VadavIntf SDK DLL not found or error loading: \r\n\r\n"},
                              TCase{"EzSensorEnuM.so", "Vatech Enum DLL \"EzSensorEnuM.dll\" not found or error loading: "}}) {
        SCOPED_TRACE(test.Removed);
        fs::remove(VendorSdkFolder(VadavSdkName) + "/" + test.Removed);
        const IntfPtr<TTimedMgr> mgr = MakeIntf<TTimedMgr>();
        std::string status;
        ASSERT_TRUE(WithModalDialog([&] { Acquire(mgr.get()); }, "VadavSensorAcqForm", [&](QDialog& Dialog) {
            // Waits for the message before closing; otherwise the dialog could be gone before the
            // driver had tried to load the library.
            ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return !Messages(3).empty(); }));
            status = Dialog.findChild<QLabel*>("StatusPanel")->text().toStdString();
            Dialog.findChild<QToolButton*>("CloseBtn")->click();
        }));
        ASSERT_EQ(1u, Messages(3).size());
        // Position 0 means the message starts with the expected text; whatever the loader adds
        // after it is left open.
        EXPECT_EQ(0u, Messages(3)[0].find(test.Message)) << Messages(3)[0];
        EXPECT_NE("Expose now....!", status);
        EXPECT_TRUE(mgr->Images.empty());
        // Without this the next case would find the old message, stop waiting at once and count
        // two.
        host_->Log->Lines.clear();
    }
}

TEST_F(VadavPackageTest, TheConfigurationDialogKeepsItsFiveSettingsAndListsTheSensors)
{
    // Taken before the dialog opens and read again after it. The new values show up in this same
    // object, so it is the driver's live settings and not a copy.
    const IntfPtr<IPersistentValues> values = Driver()->GetDriverSettings();
    ASSERT_TRUE(Driver()->CanConfigure());
    QWidget parent;
    bool ok = false;
    ASSERT_TRUE(WithModalDialog([&] { ok = Driver()->Configure(nullptr, &parent); }, "VatechVadavDeviceCfgDlg", [&](QDialog& Dialog) {
        EXPECT_EQ("Vatech sensor", Dialog.windowTitle().toStdString());
        auto* form = Dialog.findChild<QFormLayout*>();
        ASSERT_NE(nullptr, form);
        std::vector<std::string> labels;
        // A row whose widget spans both columns has no label item, hence the null check. That is
        // why five settings give four labels: the check box has none.
        for (int row = 0; row < form->rowCount(); ++row)
            if (auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole) != nullptr
                                                        ? form->itemAt(row, QFormLayout::LabelRole)->widget()
                                                        : nullptr))
                labels.push_back(label->text().toStdString());
        EXPECT_EQ((std::vector<std::string>{"SDK path:", "?Enumator DLL name:", "?Acquisition DLL:", "Filter mode:"}), labels);
        auto* modes = Dialog.findChild<QComboBox*>("IpModeCb");
        // The setting stores the row, counted from 0: "Mode 1" is index 0 and "Mode 7" is index 6.
        ASSERT_EQ(7, modes->count());
        EXPECT_EQ("Mode 1", modes->itemText(0).toStdString());
        EXPECT_EQ("Mode 7", modes->itemText(6).toStdString());
        // "IpModeIndex" absent: 3.
        EXPECT_EQ(3, modes->currentIndex());
        EXPECT_EQ("Leave empty for default location", Dialog.findChild<QLineEdit*>("EnumSdkNameEdit")->placeholderText().toStdString());
        EXPECT_EQ("Backup sensor ini file", Dialog.findChild<QCheckBox*>("BackupSensorIniCk")->text().toStdString());
        EXPECT_EQ("Sensor info...", Dialog.findChild<QPushButton*>("SensorsBtn")->text().toStdString());

        // The list of the connected sensors, the first one shown.
        ASSERT_TRUE(WithModalDialog([&] { Dialog.findChild<QPushButton*>("SensorsBtn")->click(); }, "VadavSensorsForm",
                                    [&](QDialog& Sensors) {
                                        EXPECT_EQ("VADAV sensors", Sensors.windowTitle().toStdString());
                                        auto* list = Sensors.findChild<QListWidget*>("SensorsLb");
                                        ASSERT_EQ(2, list->count());
                                        EXPECT_EQ("0x1000", list->item(0)->text().toStdString());
                                        EXPECT_EQ("0x1001", list->item(1)->text().toStdString());
                                        // Looks the label up by object name on each call, so the
                                        // same helper reads the new text after the selection has
                                        // moved.
                                        const auto shown = [&](const char* Name) {
                                            return Sensors.findChild<QLabel*>(Name)->text().toStdString();
                                        };
                                        EXPECT_EQ("0x1000", shown("PidValue"));
                                        // Status 0 has no text in VadavSensorStatusText, so the
                                        // number itself is shown; the busy sensor further down
                                        // shows its text instead.
                                        EXPECT_EQ("0x0", shown("StatusValue"));
                                        EXPECT_EQ("1.5", shown("ModelTagValue"));
                                        EXPECT_EQ("SN-1", shown("SerialIdValue"));
                                        EXPECT_EQ("EzSensor.dll", Sensors.findChild<QLineEdit*>("DllNameEdit")->text().toStdString());
                                        // Selecting the other row must refill the frame, without
                                        // the list being opened again.
                                        list->setCurrentRow(1);
                                        EXPECT_EQ("device is busy by another application", shown("StatusValue"));
                                        Sensors.reject();
                                    }));
        Dialog.findChild<QLineEdit*>("IntfDllPathEdit")->setText("EzSensor.dll");
        modes->setCurrentIndex(5);
        Dialog.findChild<QCheckBox*>("BackupSensorIniCk")->setChecked(true);
    }, "OKBtn"));
    EXPECT_TRUE(ok);
    EXPECT_EQ("EzSensor.dll", values->GetString("VadavIntfDllPath", ""));
    // The default -1 is no row of the combo box, so a key that was never written cannot pass for a
    // choice.
    EXPECT_EQ(5, values->GetInteger("IpModeIndex", -1));
    EXPECT_TRUE(values->GetBoolean("BackupSensorIniF", false));
    // The default "x" tells an empty stored value from a missing key: "" can come back only if the
    // key was written.
    EXPECT_EQ("", values->GetString("VadavEnumSdkDir", "x"));

    // Without sensors the list is empty and every field of the frame is clear; Cancel keeps the values.
    const TScopedEnv none("OB_FAKE_VADAV_SENSORS", "");
    ASSERT_TRUE(WithModalDialog([&] { ok = Driver()->Configure(nullptr, &parent); }, "VatechVadavDeviceCfgDlg", [&](QDialog& Dialog) {
        EXPECT_EQ(5, Dialog.findChild<QComboBox*>("IpModeCb")->currentIndex());
        ASSERT_TRUE(WithModalDialog([&] { Dialog.findChild<QPushButton*>("SensorsBtn")->click(); }, "VadavSensorsForm",
                                    [&](QDialog& Sensors) {
                                        EXPECT_EQ(0, Sensors.findChild<QListWidget*>("SensorsLb")->count());
                                        // Labels without an object name are the fixed captions,
                                        // which keep their text; the named ones hold values and
                                        // must be empty.
                                        for (QLabel* label : Sensors.findChild<QWidget*>("VadavSensorInfoFrame")->findChildren<QLabel*>())
                                            if (!label->objectName().isEmpty()) {
                                                EXPECT_EQ("", label->text().toStdString());
                                            }
                                        for (QLineEdit* edit : Sensors.findChildren<QLineEdit*>())
                                            EXPECT_EQ("", edit->text().toStdString());
                                        Sensors.reject();
                                    }));
        // Changes the choice just before Cancel, so that the 5 found afterwards proves the change
        // was dropped.
        Dialog.findChild<QComboBox*>("IpModeCb")->setCurrentIndex(0);
    }, "CancelBtn"));
    // ok was still true from the first dialog, so false can only come from this Configure call.
    EXPECT_FALSE(ok);
    EXPECT_EQ(5, values->GetInteger("IpModeIndex", -1));
    EXPECT_TRUE(Messages(3).empty()) << Messages(3)[0];
}

TEST(VadavSensorFrame, TheModelTagIsShownAsTheSensorsGeneration)
{
    // Tags 1 to 3 have names and 0 shows nothing. Other positive tags appear in hexadecimal, 26
    // being 1 * 16 + 10 or "0x1A", and negative ones in decimal.
    const std::vector<std::pair<int32_t, std::string>> cases = {{0, ""}, {1, "1.0"}, {2, "1.5"}, {3, "2.0"},
                                                                {4, "0x4"}, {26, "0x1A"}, {-2, "-2"}};
    for (const auto& [tag, text] : cases) EXPECT_EQ(text, VadavModelTagText(tag)) << tag;
}

}  // namespace
}  // namespace orbenta::VatechVadav
