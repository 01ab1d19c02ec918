// The Ion module in this program with the fake capture devices of the capture tests in the place
// of the system's video devices: the connection types and their devices' settings, the choice of
// the scanner by its card name, the opening that takes no image, the snapshots the host receives,
// the session's states as acquisition states and the settings frame.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capture/video/V4l2Device.h"
#include "capture/video/fake/FakeV4l2Device.h"
#include "foundation/tests/TestSupport.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/IniFiles.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/xray_modules/MxSensIon/IonInstFrame.h"
#include "plugins/xray_modules/MxSensIon/IonModule.h"
#include "capture/video/VideoWindow.h"
#include "plugins/xray_modules/MxSensIon/IonVideoSdkDlg.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"

namespace orbenta::MxSensIon {
namespace {

namespace fs = std::filesystem;
using orbenta::testing::ProcessEventsUntil;

// Adds the autosave calls to the same Calls list as the inherited recordings, so a test can
// compare the order of all of them in one vector.
class TIonHost : public MxTest::TRecordingHost {
public:
    void SetAutoSaveInterval(IXrayDeviceInstance*, int32_t Interval) override
    {
        Calls.push_back("SetAutoSaveInterval(" + std::to_string(Interval) + ")");
    }
    void CancelAutoSave(IXrayDeviceInstance*) override { Calls.push_back("CancelAutoSave"); }
};

// Fake capture devices "video0", "video1", ... with the given card names, as the program's video
// devices.
class TFakeVideoDevices {
public:
    // Builds a device folder with one file per card and a fake camera behind each path, then
    // points the program's device search at both. The position in Cards is the number in the file
    // name, and so the index for Camera().
    TFakeVideoDevices(const testing_support::TTempFolder& Folder, const std::vector<std::string>& Cards,
                      std::pair<uint32_t, uint32_t> Size)
        : folder_(Folder.PathOf("dev"))
    {
        fs::create_directories(folder_);
        for (size_t i = 0; i < Cards.size(); ++i) {
            fakecam::TFakeCameraConfig config;
            config.Card = Cards[i];
            config.PixelFormats = {V4L2_PIX_FMT_BGR24};
            config.Sizes = {Size};
            config.FramesPerSecond = 60;
            const std::string path = folder_ + "/video" + std::to_string(i);
            // Creates an empty file, so that a listing of the folder finds the device; what it
            // does comes from the camera in the map.
            std::ofstream{path};
            cameras_[path] = fakecam::TFakeCamera::Create(config);
        }
        SetVideoDeviceFolder(folder_);
        // The opener captures this, so it must not stay installed longer than this object lives;
        // the destructor takes it out.
        SetVideoDeviceOpener([this](const std::string& Path, int& Error) -> std::unique_ptr<IV4l2Device> {
            const auto found = cameras_.find(Path);
            if (found == cameras_.end()) {
                // An unknown path fails with the error that opening a missing file gives.
                Error = ENOENT;
                return nullptr;
            }
            return found->second->Opener()(Path, Error);
        });
    }
    // The opener and the folder are process-wide settings. Without this reset, later tests would
    // call into a destroyed object and search a temporary folder.
    ~TFakeVideoDevices()
    {
        SetVideoDeviceOpener({});
        SetVideoDeviceFolder("/dev");
    }
    // An index without a card makes at() throw instead of adding an empty camera.
    fakecam::TFakeCamera& Camera(size_t Index) { return *cameras_.at(folder_ + "/video" + std::to_string(Index)); }

private:
    std::string folder_;
    std::map<std::string, std::shared_ptr<fakecam::TFakeCamera>> cameras_;
};

// Gives each test a fresh module on a recording host and link, with its user folders under a
// temporary folder. SetUp brings up the application, the library and the module in that order, and
// TearDown undoes it from the window inwards. Tests normally declare their fake devices first and
// then call OpenDevice, which leaves the outcome in opened_.
class IonModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        // The ini path is set before the library receives the link.
        link_.UserIni = folder_.PathOf("user.ini");
        MxModuleBase::InitModuleLibrary(nullptr, &link_, {});
        module_ = IntfPtr<IXRayModule>(new TIonModule(&host_));
    }
    void TearDown() override
    {
        // The window belongs to the shared video session, not to the module. Its destructor stores
        // the placement through the module library, so it has to go before ExitModuleLibrary.
        FreeIonVideoSdk();
        module_.reset();
        MxModuleBase::ExitModuleLibrary();
    }
    TIonModule& Module() { return *static_cast<TIonModule*>(module_->GetModuleObject()); }
    // A configured device of DeviceID, active, its connection opened.
    IntfPtr<IXrayDeviceInstance> OpenDevice(const std::string& DeviceID, const std::string& Source, int32_t Autosave = 4000)
    {
        EXPECT_TRUE(module_->OpenModule());
        IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance(DeviceID);
        auto* device = static_cast<TIonDevice*>(static_cast<TXRayDeviceInstance*>(instance->GetInstanceObject()));
        // The settings are changed before the connection opens, because the opening searches by
        // the source name and uses the autosave period.
        device->SourceName = Source;
        device->AutosavePeriod = Autosave;
        instance->Activate();
        // The result is kept in a member because the method returns the instance; tests check
        // opened_ afterwards.
        opened_ = instance->GetDeviceInfo()->OpenConnection();
        return instance;
    }

    // The folder is declared first: folders_ is built from it, and it is destroyed after
    // everything that uses it. In the same way host_ comes before module_, which receives its
    // address.
    testing_support::TTempFolder folder_{"mxsension"};
    testing_support::TScopedUserFolders folders_{folder_};
    MxTest::TRecordingLink link_;
    TIonHost host_;
    IntfPtr<IXRayModule> module_;
    bool opened_ = false;
};

TEST_F(IonModuleTest, TheModuleOffersThreeIntraOralScannerGenerations)
{
    EXPECT_EQ("Ion", module_->GetModuleName());
    EXPECT_EQ("ION", module_->GetModuleCode());
    EXPECT_EQ(1, module_->GetModuleOpenMode());
    EXPECT_EQ(1, module_->GetDeviceStartMode());
    EXPECT_FALSE(module_->GetUsesAllDevices());
    EXPECT_EQ(0, module_->GetPollMode());
    EXPECT_EQ(2, module_->GetXrayTriggerMode());
    EXPECT_FALSE(module_->DetectDevices(nullptr));
    EXPECT_TRUE(module_->InstallDriver(nullptr, "", ""));
    struct TRow {
        const char *Name, *Description, *DeviceID, *Source;
    };
    // The rows are in the module's own enumeration order. The first and third generation share a
    // default card name, so the device ID, not the source, tells them apart.
    const std::vector<TRow> rows = {{"Ion Mk1", "Ion Slides2PC(Mk1)", "IonMk1", "OVT Scanner"},
                                    {"Ion Mk2", "Ion Slides2PCMk2", "IonMk2", "35mm Film Scanner"},
                                    {"Ion Mk3", "Ion Slides2PCMk3", "IonMk3", "OVT Scanner"}};
    ASSERT_EQ(3, module_->GetDeviceInfoCount());
    for (int i = 0; i < 3; ++i) {
        const IntfPtr<IXRayDeviceInfo> connection = module_->GetDeviceInfo(i);
        EXPECT_EQ(rows[i].Name, connection->GetDeviceName());
        EXPECT_EQ(rows[i].Description, connection->GetDescription());
        EXPECT_EQ(rows[i].DeviceID, connection->GetDeviceID());
        // Equality with a single bit also shows that no other category is offered.
        EXPECT_EQ(CategoryBit(TXrayDeviceCategory::dtIntraOral), connection->GetSupportedCategories());
        bool forced = false, byDefault = false;
        EXPECT_TRUE(connection->GetAutoAcquireSupport(forced, byDefault));
        EXPECT_TRUE(forced && byDefault);
        // Both flags are set to the opposite of the expected answer before each call, so a method
        // that left them untouched would fail the test.
        forced = byDefault = true;
        EXPECT_FALSE(connection->GetMultiImageSupport(forced, byDefault));
        EXPECT_FALSE(forced || byDefault);
        EXPECT_TRUE(connection->SupportsXrayCommand());
        EXPECT_FALSE(connection->SupportsMultiXray());
        EXPECT_FALSE(connection->GetExposureSoundSupport());
        EXPECT_FALSE(connection->GetCapability11());
        const IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance(rows[i].DeviceID);
        ASSERT_TRUE(instance) << rows[i].DeviceID;
        const auto* device = static_cast<TIonDevice*>(static_cast<TXRayDeviceInstance*>(instance->GetInstanceObject()));
        EXPECT_EQ(rows[i].Source, device->SourceName);
        EXPECT_EQ(4000, device->AutosavePeriod);
    }
    // An unknown device ID gives a null instance instead of an exception.
    EXPECT_FALSE(module_->CreateDeviceInstance("IonMk4"));
}

TEST_F(IonModuleTest, TheDevicesKeysAreReadBackAndMissingOnesGiveTheClassDefaults)
{
    const IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance("IonMk2");
    auto* device = static_cast<TIonDevice*>(static_cast<TXRayDeviceInstance*>(instance->GetInstanceObject()));
    device->SourceName = "USB Film";
    device->AutosavePeriod = 2500;
    TMemIniFile ini("");
    device->SaveSettings(ini);
    const std::string section = device->GetSectionName();
    EXPECT_EQ("USB Film", ini.ReadString(section, "DvDeviceDescription", ""));
    EXPECT_EQ(2500, ini.ReadInteger(section, "AutosavePeriod", 0));
    // Going back to the defaults in between makes sure that the values checked next come from the
    // ini and are not left over from the assignment.
    device->InitDefaults();
    device->LoadSettings(ini);
    EXPECT_EQ("USB Film", device->SourceName);
    EXPECT_EQ(2500, device->AutosavePeriod);
    TMemIniFile empty("");
    device->InitDefaults();
    // Loading from an ini without the keys has to keep the defaults of this device type, not blank
    // the name or set the period to 0.
    device->LoadSettings(empty);
    EXPECT_EQ("35mm Film Scanner", device->SourceName);
    EXPECT_EQ(4000, device->AutosavePeriod);
}

TEST_F(IonModuleTest, APartOfTheCardNameInAnyCaseChoosesTheFirstMatchingDevice)
{
    // "ovt" occurs in the second and the third card name, in another letter case, but not in the
    // first. The second must win, being the first match.
    TFakeVideoDevices devices(folder_, {"Webcam", "USB OVT Scanner", "OVT Scanner 2"}, {640, 480});
    const IntfPtr<IXrayDeviceInstance> instance = OpenDevice("IonMk1", "ovt");
    ASSERT_TRUE(opened_) << ::testing::PrintToString(link_.Messages);
    // Frames come from the capture thread, so the test runs the event loop until one has been
    // delivered.
    ASSERT_TRUE(ProcessEventsUntil([&] { return devices.Camera(1).FramesDelivered() > 0; }));
    EXPECT_EQ(0u, devices.Camera(0).FramesDelivered());
    // The search stops at the first match, so the third camera never streams although its name
    // fits too.
    EXPECT_EQ(0u, devices.Camera(2).FramesDelivered());
    TIonVideoSdkForm* window = IonVideoSdk()->Window();
    ASSERT_NE(nullptr, window);
    // The title is the device's description, which replaces the one set in the form's constructor.
    EXPECT_EQ("Ion Slides2PC(Mk1)", window->windowTitle().toStdString());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(as_expose, instance->GetAcquireState());
}

TEST_F(IonModuleTest, WithoutAMatchingDeviceTheUserHearsWhichOneIsMissingAndNothingOpens)
{
    TFakeVideoDevices devices(folder_, {"Webcam"}, {640, 480});
    const IntfPtr<IXrayDeviceInstance> instance = OpenDevice("IonMk2", "35mm Film Scanner");
    // The exception raised by the form's OpenDevice does not reach the caller: OpenConnection
    // returns false and the text goes to the link as a message.
    EXPECT_FALSE(opened_);
    // Comparing the whole vector also shows that the user is told just once.
    EXPECT_EQ(std::vector<std::string>{"ION device not found: 35mm Film Scanner"}, link_.Messages);
    // The session object itself still exists after the failure; it is closed and has no window.
    EXPECT_EQ(nullptr, IonVideoSdk()->Window());
    EXPECT_EQ(TIonVideoState::ivsClosed, IonVideoSdk()->State());
    EXPECT_EQ(as_idle, instance->GetAcquireState());
    EXPECT_NE(csOpened, instance->GetDeviceInfo()->GetConnectionState());
}

TEST_F(IonModuleTest, TheFirstRequestAfterTheOpeningTakesNothingAndTheSecondDeliversTheSnapshot)
{
    // The frame is larger than the limit for snapshots, so the size checked below also shows that
    // the delivered image was scaled down.
    TFakeVideoDevices devices(folder_, {"USB OVT Scanner"}, {1600, 1200});
    const IntfPtr<IXrayDeviceInstance> instance = OpenDevice("IonMk3", "OVT Scanner", 0);
    ASSERT_TRUE(opened_) << ::testing::PrintToString(link_.Messages);
    // An autosave period of 0 is the host's shortest interval.
    EXPECT_NE(std::find(host_.Calls.begin(), host_.Calls.end(), "SetAutoSaveInterval(1)"), host_.Calls.end())
        << ::testing::PrintToString(host_.Calls);
    // Before the first frame a request would yield no image anyway. Waiting for frames leaves the
    // skipped first request as the reason for the empty list below.
    ASSERT_TRUE(ProcessEventsUntil([&] { return devices.Camera(0).FramesDelivered() > 1; }));
    const IntfPtr<IXRayDeviceInfo> connection = instance->GetDeviceInfo();
    connection->StartXray(0, 0);
    EXPECT_TRUE(host_.Images.empty());
    // Dropping the calls of the opening and of the first request lets the next comparison cover
    // the second request alone.
    host_.Calls.clear();
    connection->StartXray(0, 0);
    // No events are processed in between: the image has reached the host by the time StartXray
    // returns.
    ASSERT_EQ(1u, host_.Images.size());
    const MxTest::TReceivedImage& image = host_.Images.front();
    EXPECT_EQ(instance->GetInstanceID(), image.InstanceID);
    EXPECT_EQ(MxFormatDib, image.Record.Format);
    // The pixel size of 100 is stated in the record and agrees with the 10000 pixels per metre in
    // the snapshot's header.
    EXPECT_DOUBLE_EQ(100.0, image.Record.PixelSizeX);
    EXPECT_DOUBLE_EQ(100.0, image.Record.PixelSizeY);
    EXPECT_FALSE(image.Record.PixelSizeFromBitmap);
    EXPECT_DOUBLE_EQ(-1.0, image.Record.DeviceFactor);
    EXPECT_DOUBLE_EQ(1.0, image.Record.Highlight);
    const void* dib = image.Bytes.data();
    EXPECT_EQ(8, DibBitCount(dib));
    // 1600 x 1200 scaled by 0.625 gives 1000 x 750.
    EXPECT_EQ(1000, DibWidth(dib));
    EXPECT_EQ(750, DibHeight(dib));
    // The session's states while the snapshot went over: loading, then ready again.
    EXPECT_EQ((std::vector<std::string>{"DeviceStateChanged(6)", "NewImage", "DeviceStateChanged(3)"}),
              std::vector<std::string>(host_.Calls.begin(), host_.Calls.end()))
        << ::testing::PrintToString(host_.Calls);
    // The window's button and F8 take further snapshots.
    IonVideoSdk()->Window()->SnapShotBtn->click();
    // click() runs the connected handler at once, so the second image is there without waiting.
    // Only the very first request is swallowed.
    EXPECT_EQ(2u, host_.Images.size());
}

TEST_F(IonModuleTest, AClickIntoTheVideoCancelsTheAutosaveAndClosingTheWindowEndsTheAcquisition)
{
    TFakeVideoDevices devices(folder_, {"OVT Scanner"}, {640, 480});
    const IntfPtr<IXrayDeviceInstance> instance = OpenDevice("IonMk1", "OVT Scanner");
    ASSERT_TRUE(opened_);
    TIonVideoSdkForm* window = IonVideoSdk()->Window();
    // Opening has already recorded calls such as SetAutoSaveInterval; they would spoil the exact
    // comparison below.
    host_.Calls.clear();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once and passes through the event filter that the form has installed
    // on the video window, which calls OnClick.
    QCoreApplication::sendEvent(window->VideoWindow, &press);
    EXPECT_EQ(std::vector<std::string>{"CancelAutoSave"}, host_.Calls);
    // The button closes the form, whose closeEvent stops the video and then calls OnClose; that is
    // how the session learns of it.
    window->CloseBtn->click();
    EXPECT_EQ(as_idle, instance->GetAcquireState());
    // The session is asked again because the local window pointer must not be used after the
    // close.
    EXPECT_EQ(nullptr, IonVideoSdk()->Window());
}

TEST_F(IonModuleTest, TheFrameShowsTheIntervalInSecondsAndListsTheCaptureDevices)
{
    TFakeVideoDevices devices(folder_, {"Webcam", "USB OVT Scanner"}, {640, 480});
    const IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance("IonMk1");
    auto* device = static_cast<TIonDevice*>(static_cast<TXRayDeviceInstance*>(instance->GetInstanceObject()));
    // The device keeps milliseconds and the frame shows seconds: 12000 becomes 12.
    device->AutosavePeriod = 12000;
    TIonInstFrame frame(nullptr);
    frame.EditedInstance = device;
    frame.LoadFromObject();
    EXPECT_EQ("OVT Scanner", frame.cbSource->currentText().toStdString());
    EXPECT_EQ(12, frame.seInterval->value());
    EXPECT_EQ(300, frame.seInterval->maximum());
    // Opening the popup fills the list from the capture devices. The count of 2 shows that the
    // device's own source, present as edit text, is not added as an entry.
    frame.cbSource->showPopup();
    ASSERT_EQ(2, frame.cbSource->count());
    EXPECT_EQ("USB OVT Scanner", frame.cbSource->itemText(1).toStdString());
    // Closed without a choice: the device's source comes back.
    frame.cbSource->setEditText("something");
    // Hiding the opened popup without a selection discards the edited text in favour of the
    // device's source.
    frame.cbSource->hidePopup();
    EXPECT_EQ("OVT Scanner", frame.cbSource->currentText().toStdString());
    frame.cbSource->setEditText("USB OVT");
    frame.seInterval->setValue(0);
    // This time no popup was opened beforehand, and the typed text survives the hiding.
    frame.cbSource->hidePopup();
    frame.SaveToObject();
    // A part of a card name is a valid setting, since the search needs only a match within the
    // name.
    EXPECT_EQ("USB OVT", device->SourceName);
    // 0 is stored as entered; raising it to the host's shortest interval of 1 happens when the
    // connection opens, not here.
    EXPECT_EQ(0, device->AutosavePeriod);
}

}  // namespace
}  // namespace orbenta::MxSensIon
