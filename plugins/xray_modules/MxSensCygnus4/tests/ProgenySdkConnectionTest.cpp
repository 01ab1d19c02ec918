// The connections and configured devices on the SDK driver, inside a module of the test that
// holds the four connection types: the device each start selects, the acquisition states the host
// hears, the image it receives, the button's text while the device is not ready, and the
// settings of the configured devices.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/win/Dib.h"
#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkConnection.h"
#include "plugins/xray_modules/MxSensCygnus4/tests/ProgenyTestSupport.h"
#include "plugins/xray_modules/common/XRayModule.h"
#include "viewer/window/LastImageKeeperIntf.h"

namespace orbenta::MxSensCygnus4::test {
namespace {

using enum ProgenyDriverDxState;
using Strings = std::vector<std::string>;

// Runs the four connection types and their configured devices against fake SDK libraries and a
// recording host. The fixture puts its own environment into the shared driver and then opens a
// module. OpenDevice makes a configured device, StartXray on its connection sets the shared driver
// going, and Tick moves the clock and the driver's timer. The results are then read from the SDK
// script's calls, the host's calls and images, and the messages taken from the fixture. The driver
// is shared, so a test that changes the SDK has to free it and build a new module.
class TProgenyTestModule : public TXRayModule {
public:
    explicit TProgenyTestModule(IMxXRayModuleManager* Host) : TXRayModule(Host)
    {
        DevicesInfo.Add(std::make_unique<TProgenyDx500Connection>(this));
        DevicesInfo.Add(std::make_unique<TProgenyDx600Connection>(this));
        DevicesInfo.Add(std::make_unique<TProgenyClearVisionConnection>(this));
        DevicesInfo.Add(std::make_unique<TProgenyGenericDeviceConnection>(this));
    }
    std::string ModuleName() const override { return "Progeny Mps4"; }
    std::string ModuleCode() const override { return "CR4"; }
    TXRayModule* NewOfSameClass(IMxXRayModuleManager* Host) const override { return new TProgenyTestModule(Host); }
    // Pairs each id with its device class. An id outside the four gives nullptr, not some default
    // device.
    std::unique_ptr<TXRayDeviceInstance> MakeDeviceInstance(const std::string& DeviceID) override
    {
        if (DeviceID == ProgenyDx500ID) return std::make_unique<TProgenyVisionDx500>(this, true);
        if (DeviceID == ProgenyDx600ID) return std::make_unique<TProgenyVisionDx600>(this, true);
        if (DeviceID == ProgenyClearVisionID) return std::make_unique<TProgenyClearVision>(this, true);
        if (DeviceID == ProgenyGenericDeviceID) return std::make_unique<TProgenyGenericDevice>(this, true);
        return nullptr;
    }
    // Left empty, so a module of this class takes no settings by this way and the tests see just
    // what they set or load from an ini.
    void LoadLegacySettings(IInformConfig*, const TCustomIniFile&, const std::string&) override {}
};

// A last-image keeper that notes what it was given.
class TNotingKeeper : public ISaveLastImage2 {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<ISaveLastImage, ISaveLastImage2>(this, iid, obj);
    }
    // Nothing is counted: the keeper is a local variable of a test, so a release must not delete
    // it.
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    void SaveImage(const void*, size_t, TDateTime) override {}
    void SaveImageWithPixelSize(const void*, size_t, double, TDateTime) override {}
    // Note the parameter order, with the height last. Only the first sample is read, so an image
    // needs at least one; a 4 by 3 image at 22 that starts with 900 is noted as "4x3 at 22, first
    // 900".
    void SaveRaw16(const void* Pixels, int32_t Width, TDateTime, double PixelSize, int32_t Height) override
    {
        const auto* samples = static_cast<const uint16_t*>(Pixels);
        Kept.push_back(Format("%dx%d at %g, first %d", Width, Height, PixelSize, int32_t(samples[0])));
    }
    void CopyImageFile(const std::string&) override {}
    void SaveRawTiff(const void*, int32_t, TDateTime, double, int32_t, int32_t) override {}
    // One line for each SaveRaw16 call. The other save methods leave no trace here.
    Strings Kept;
};

class ProgenySdkConnectionTest : public ProgenyFixture {
protected:
    void SetUp() override
    {
        ProgenyFixture::SetUp();
        // The environment is replaced before the module is made and opened, so a shared driver
        // created from then on works with the test's folders and clock.
        SharedProgenyDriverEnvironment() = Environment();
        module_ = IntfPtr<IXRayModule>(new TProgenyTestModule(&host_));
        ASSERT_TRUE(module_->OpenModule());
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the module goes first, while the test's
        // environment is still in place, and the base fixture last.
        module_.reset();
        SharedProgenyDriverEnvironment() = DefaultProgenyDriverEnvironment();
        ProgenyFixture::TearDown();
    }

    // A configured device of the connection type, active and opened.
    TProgenySdkDevice& OpenDevice(const std::string& DeviceID)
    {
        IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance(DeviceID);
        instance->Activate();
        EXPECT_TRUE(instance->OpenDevice());
        EXPECT_TRUE(instance->GetDeviceInfo()->OpenConnection());
        // Opening has already made calls on the host. They are dropped so that a test sees those
        // that follow its own start.
        host_.Calls.clear();
        // The local interface pointer ends here, so the reference relies on the module holding the
        // instance. Don't use it once the module is closed or replaced.
        return *static_cast<TProgenySdkDevice*>(instance->GetInstanceObject());
    }
    static TProgenySdkConnection& ConnectionOf(TProgenySdkDevice& Device)
    {
        // An unchecked cast, which holds because the devices of this test module have SDK
        // connections.
        return *static_cast<TProgenySdkConnection*>(Device.Connection);
    }
    void Tick()
    {
        // The clock moves before the timer runs, so the driver sees a full second gone by in this
        // very tick.
        clock_ += 1000;
        SharedProgenySdkDriver(false)->OnTimer();
    }
    Strings StateCalls() const
    {
        // Keeps the state changes and image notices in the order they came. Other calls, such as
        // DeviceAppearanceChanged, are left out so that they don't disturb the comparison of
        // sequences.
        Strings calls;
        for (const std::string& call : host_.Calls)
            if (call.rfind("DeviceStateChanged", 0) == 0 || call == "NewImage") calls.push_back(call);
        return calls;
    }
    static void GiveImage(TFakeProgenyScript& Script)
    {
        // Pixels has to hold Width times Height samples, here 4 * 3 = 12. The first one, 900, is
        // what the keeper's note shows.
        Script.Width = 4;
        Script.Height = 3;
        Script.Pixels = {900, 1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1900, 2000};
    }

    // Declared before module_, which is built with its address, so that the host outlives the
    // module.
    MxTest::TRecordingHost host_;
    IntfPtr<IXRayModule> module_;
};

// The default name depends on the connection type and on the SDK generation together. ClearVision
// has one with SDK2 but none with SDK1, and the generic device has none with SDK2. A name set on
// the device wins over the default, as "My DX" does over "VisionDX 500".
TEST_F(ProgenySdkConnectionTest, ADeviceWithoutANameSelectsTheConnectionsDefaultNameOfTheSdkInUse)
{
    struct TCase {
        const char* deviceID;
        int generation;
        const char* deviceName;
        const char* selected;  // nullptr: no device is selected
    };
    const TCase cases[] = {
        {ProgenyDx600ID, 2, "", "VisionDX 600"},       {ProgenyDx600ID, 1, "", "Default VisionDX USB"},
        {ProgenyDx500ID, 2, "", "VisionDX 500"},       {ProgenyDx500ID, 1, "", "Default VisionDX"},
        {ProgenyClearVisionID, 2, "", "ClearVision"},  {ProgenyClearVisionID, 1, "", nullptr},
        {ProgenyGenericDeviceID, 2, "", nullptr},      {ProgenyGenericDeviceID, 1, "Suite sensor", "Suite sensor"},
        {ProgenyDx500ID, 2, "My DX", "My DX"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.deviceID) + " with SDK" + std::to_string(c.generation) + " named '" + c.deviceName + "'");
        TFakeProgenyScript& sdk = InstallSdk(c.generation, c.generation == 2 ? "2.0.1" : "1.2.3");
        // Status 1 means not ready, so a successful start comes to rest in dsWaitingForReady,
        // where the checks below expect it.
        sdk.Statuses = {1};
        TProgenySdkDevice& device = OpenDevice(c.deviceID);
        device.DeviceName = c.deviceName;
        ConnectionOf(device).StartXray(xmNormal, 0);
        // Collects every selection, so that comparing the whole list also catches a second or a
        // wrong one.
        const Strings selects = [&] {
            Strings found;
            std::copy_if(sdk.Calls.begin(), sdk.Calls.end(), std::back_inserter(found),
                         [](const std::string& call) { return call.rfind("SelectDevice", 0) == 0; });
            return found;
        }();
        if (c.selected != nullptr) {
            EXPECT_EQ((Strings{std::string("SelectDevice ") + c.selected}), selects);
            EXPECT_EQ(dsWaitingForReady, SharedProgenySdkDriver(false)->State());
            EXPECT_EQ(as_Prepare, device.GetAcquireState());
            EXPECT_TRUE(TakeMessages().empty());
        } else {
            // Without a name the start ends before the SDK is asked to select anything: the user
            // gets a message and the device remains idle.
            EXPECT_TRUE(selects.empty());
            EXPECT_EQ((Strings{"Device not selected. Please select a device in the configuration dialog"}), TakeMessages());
            EXPECT_EQ(as_idle, device.GetAcquireState());
        }
        // The order matters: the module lets go first, then the shared driver is freed, then the
        // SDK files are removed. A driver left alive could carry the SDK of this case into the
        // next one.
        module_->CloseModule();
        FreeSharedProgenySdkDriver();
        RemoveSdks();
        module_ = IntfPtr<IXRayModule>(new TProgenyTestModule(&host_));
        // Opened again even after the last case, so that TearDown finds the same situation as in
        // the other tests.
        module_->OpenModule();
    }
}

TEST_F(ProgenySdkConnectionTest, AStartRunsToOneImageThatTheHostReceivesAsAnIntraOralDib)
{
    TFakeProgenyScript& sdk = InstallSdk(2, "2.0.1");
    GiveImage(sdk);
    TProgenySdkDevice& device = OpenDevice(ProgenyDx500ID);
    // With the filters off the SDK must not be asked to filter, which is checked below by looking
    // for the call in vain.
    device.UseFilters = false;
    ConnectionOf(device).StartXray(xmNormal, 0);
    Tick();  // ready: exposing
    // SDK2 hands over its image by callback, not by polling. Without this line the next tick would
    // find nothing to pass on.
    DeliverSdk2Image();
    Tick();  // the image goes to the host
    // Compared as a whole, so a missing, additional or reordered change fails. The image has to
    // reach the host before the state returns to 0.
    EXPECT_EQ((Strings{"DeviceStateChanged(1)", "DeviceStateChanged(3)", "DeviceStateChanged(6)", "NewImage",
                       "DeviceStateChanged(0)"}),
              StateCalls());
    EXPECT_EQ(sdk.Calls.end(), std::find(sdk.Calls.begin(), sdk.Calls.end(), "ApplyImageFilters 16"));
    ASSERT_EQ(1u, host_.Images.size());
    const TMxImageRecord& record = host_.Images[0].Record;
    EXPECT_EQ(MxFormatDib, record.Format);
    EXPECT_EQ(0, record.Category);
    EXPECT_STREQ(ProgenyDx500ID, record.DeviceID);
    EXPECT_DOUBLE_EQ(22.0, record.PixelSizeX);
    EXPECT_DOUBLE_EQ(22.0, record.PixelSizeY);
    EXPECT_DOUBLE_EQ(-1.0, record.DeviceFactor);
    EXPECT_FALSE(record.PixelSizeFromBitmap);
    // The record's bytes begin with the bitmap header. The height is compared without its sign,
    // since a DIB may store its rows top-down with a negative height, and the 16-bit samples have
    // become 8 bits per pixel.
    const auto* info = reinterpret_cast<const TBitmapInfoHeader*>(host_.Images[0].Bytes.data());
    EXPECT_EQ(4, info->biWidth);
    EXPECT_EQ(3, std::abs(info->biHeight));
    EXPECT_EQ(8, info->biBitCount);
    EXPECT_TRUE(host_.FreedByHost);
}

// Each axis is decided by itself: a configured 0.0 counts as not set and gives 22, while 18.5 is
// taken over. The keeper receives the unfiltered samples with a single pixel size, the horizontal
// 22.
TEST_F(ProgenySdkConnectionTest, TheGenericDeviceTakesItsPixelSizeFromTheConfiguredDeviceAndTheRawImageIsKept)
{
    TNotingKeeper keeper;
    link_.keeper = &keeper;
    TFakeProgenyScript& sdk = InstallSdk(1, "1.2.3");
    GiveImage(sdk);
    TProgenySdkDevice& device = OpenDevice(ProgenyGenericDeviceID);
    device.DeviceName = "Suite sensor";
    device.PixSzX = 0.0;
    device.PixSzY = 18.5;
    ConnectionOf(device).StartXray(xmNormal, 0);
    Tick();  // ready
    // SDK1 is polled, so no delivery is needed here: the tick itself finds the finished image and
    // fetches it.
    Tick();  // the image is complete
    ASSERT_EQ(1u, host_.Images.size());
    EXPECT_DOUBLE_EQ(22.0, host_.Images[0].Record.PixelSizeX);
    EXPECT_DOUBLE_EQ(18.5, host_.Images[0].Record.PixelSizeY);
    EXPECT_EQ((Strings{"4x3 at 22, first 900"}), keeper.Kept);
    EXPECT_EQ("ApplyImageFilters 16", *std::find(sdk.Calls.begin(), sdk.Calls.end(), "ApplyImageFilters 16"));
}

TEST_F(ProgenySdkConnectionTest, WhileTheDeviceIsNotReadyItsMessageIsOnTheButton)
{
    TFakeProgenyScript& sdk = InstallSdk(1, "1.2.3");
    // A status that isn't ready and has a text of its own, so the driver goes on waiting and has
    // something to show.
    sdk.Statuses = {6};
    TProgenySdkDevice& device = OpenDevice(ProgenyDx600ID);
    ConnectionOf(device).StartXray(xmNormal, 0);
    // Cleared after the start, so that the count below covers just the one tick.
    host_.Calls.clear();
    Tick();
    EXPECT_STREQ("Device needs attention", device.GetButtonAppearance()->Text);
    EXPECT_EQ(1, std::count(host_.Calls.begin(), host_.Calls.end(), "DeviceAppearanceChanged"));
    // A long text is cut to the button's hundred characters.
    ConnectionOf(device).DriverMessage(std::string(120, 'w'));
    EXPECT_EQ(std::string(100, 'w'), device.GetButtonAppearance()->Text);
    // Once the wait is over, messages only go to the log.
    ConnectionOf(device).StopXray();
    ConnectionOf(device).DriverMessage("Not found");
    EXPECT_STRNE("Not found", device.GetButtonAppearance()->Text);
    EXPECT_NE(link_.Log.end(), std::find(link_.Log.begin(), link_.Log.end(), "Not found"));
}

// No SDK is installed here, so the start fails while looking for one. The state is compared with
// its value before the start, and the host must hear of no change at all.
TEST_F(ProgenySdkConnectionTest, WithoutAnSdkTheStartEndsAndTheAcquisitionStateStays)
{
    TProgenySdkDevice& device = OpenDevice(ProgenyDx500ID);
    const uint8_t before = device.GetAcquireState();
    ConnectionOf(device).StartXray(xmNormal, 0);
    EXPECT_EQ(before, device.GetAcquireState());
    EXPECT_EQ((Strings{"No Progeny SDK in PATH detected"}), TakeMessages());
    EXPECT_TRUE(StateCalls().empty());
}

TEST_F(ProgenySdkConnectionTest, DevicesKeepTheirKeysAndShareOnePreFilterSection)
{
    IntfPtr<IXrayDeviceInstance> first = module_->CreateDeviceInstance(ProgenyGenericDeviceID);
    IntfPtr<IXrayDeviceInstance> second = module_->CreateDeviceInstance(ProgenyDx500ID);
    auto& generic = *static_cast<TProgenySdkDevice*>(first->GetInstanceObject());
    generic.UseFilters = false;
    generic.DeviceName = "Suite sensor";
    generic.PixSzX = 18.5;
    generic.SdkPath = "/opt/progeny";
    generic.PreFilters.FindByName("Intra")->Gamma = 0.3;
    auto& dx500 = *static_cast<TProgenySdkDevice*>(second->GetInstanceObject());
    // A new device has its filters on, and switching them off on the generic device has not
    // touched this one.
    EXPECT_TRUE(dx500.UseFilters);
    dx500.PreFilters.FindByName("Intra")->Gamma = 0.75;
    TMemIniFile ini("");
    module_->SaveConfigToIni(ini, true);
    // The generic device is saved first with 0.3 and the DX 500 second with 0.75. Both write the
    // same section, so the later value stands.
    EXPECT_EQ("0.75", ini.ReadString("Prefilters_Intra", "Gamma", ""));

    // A fresh module, so that whatever the checks find can have come only through the ini.
    IntfPtr<IXRayModule> loaded(new TProgenyTestModule(&host_));
    loaded->LoadConfigFromIni(ini, true, true, nullptr);
    ASSERT_EQ(2, loaded->GetDeviceInstanceCount());
    // The instances come back in the order they were created: index 0 is the generic device, index
    // 1 the DX 500.
    auto& genericLoaded = *static_cast<TProgenySdkDevice*>(loaded->GetDeviceInstance(0)->GetInstanceObject());
    auto& dx500Loaded = *static_cast<TProgenySdkDevice*>(loaded->GetDeviceInstance(1)->GetInstanceObject());
    EXPECT_FALSE(genericLoaded.UseFilters);
    EXPECT_EQ("Suite sensor", genericLoaded.DeviceName);
    EXPECT_DOUBLE_EQ(18.5, genericLoaded.PixSzX);
    // PixSzY was not set before saving and has to come back as 0.0, not as a copy of PixSzX.
    EXPECT_DOUBLE_EQ(0.0, genericLoaded.PixSzY);
    EXPECT_EQ("/opt/progeny", genericLoaded.SdkPath);
    EXPECT_TRUE(dx500Loaded.UseFilters);
    // The device saved last wrote the one section: both read its filters back.
    EXPECT_DOUBLE_EQ(0.75, dx500Loaded.PreFilters.FindByName("Intra")->Gamma);
    EXPECT_DOUBLE_EQ(0.75, genericLoaded.PreFilters.FindByName("Intra")->Gamma);

    // A clone copies the device's settings and its own copy of the filters.
    IntfPtr<IXRayModule> clone = loaded->CloneModule(&host_);
    auto& genericClone = *static_cast<TProgenySdkDevice*>(clone->GetDeviceInstance(0)->GetInstanceObject());
    EXPECT_EQ("Suite sensor", genericClone.DeviceName);
    EXPECT_NE(genericLoaded.PreFilters.FindByName("Intra"), genericClone.PreFilters.FindByName("Intra"));
}

TEST_F(ProgenySdkConnectionTest, ACalibrationFileGoesToTheSdk2FolderOfTheNamedDevice)
{
    // Points the common data folder into the test's own folder, so the installation writes nowhere
    // else. It has to be in place before the driver looks for the sensor folder.
    testing_support::TScopedEnv common("ORBENTA_COMMON_DATA", folder_.PathOf("common"));
    fs::create_directories(folder_.PathOf("common/Progeny/Sensors/500"));
    const std::string calibration = folder_.WriteFile("sensor-1234.cal", "calibration");
    InstallSdk(2, "2.0.1");
    TProgenySdkDriver& driver = *SharedProgenySdkDriver(true);
    // Written in lower case on purpose: the name still leads to the folder Sensors/500, so the
    // match ignores case.
    driver.DeviceName = "visiondx 500";
    driver.InstallCalibration(calibration);
    EXPECT_EQ((Strings{"Calibration file is installed"}), TakeMessages());
    EXPECT_TRUE(fs::exists(folder_.PathOf("common/Progeny/Sensors/500/sensor-1234.cal")));

    // A name that stands for no known sensor folder gives a message instead of a copy to a guessed
    // place.
    driver.DeviceName = "Suite sensor";
    driver.InstallCalibration(calibration);
    EXPECT_EQ((Strings{"Installing calibration files not implemented for this device and SDK"}), TakeMessages());
}

}  // namespace
}  // namespace orbenta::MxSensCygnus4::test
