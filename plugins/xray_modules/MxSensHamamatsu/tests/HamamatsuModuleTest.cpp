// The Hamamatsu module in this program: its names and connections, the devices' ini keys (port
// sets, the derived CCD type, the "Intra" pre-filters), the DCam and CMOS exposures through the
// connections to the host (the DIB's orientation and pixel size), the delivery guard, re-arming,
// a missing sensor, the simulation, the detection of a DCam sensor and the documented no-op
// installer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/interfaces/tests/MxStubs.h"
#include "imaging/core/ImageHistogram.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/core/ImageWrappers.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/IniFiles.h"
#include "platform/win/Dib.h"
#include "plugins/xray_modules/MxSensHamamatsu/tests/HamamatsuTestSupport.h"

namespace orbenta::MxSensHamamatsu::test {
namespace {

// The tests run the module against the scripted vendor libraries, from ini text or StartXray at
// one end to the image the recording host receives at the other. Start brings a device up to an
// open connection; StartXray then arms it, the fake library is told of the exposure, and the test
// calls the poll or timer tick itself instead of waiting for a timer. The drivers are global, so
// their state is checked next to the connection's. Settings are reached through InstanceOf, an
// unchecked cast whose type has to fit the device id.
template <class T>
T& InstanceOf(const IntfPtr<IXrayDeviceInstance>& Instance)
{
    return *static_cast<T*>(static_cast<TXRayDeviceInstance*>(Instance->GetInstanceObject()));
}

// The gray level of the DIB at (x, y), y from the top as the image shows.
int At(const std::string& Bytes, int X, int Y)
{
    const void* dib = Bytes.data();
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(dib));
    const int height = DibHeight(dib);
    // A DIB of positive height stores its bottom row first, so the top row is the last in memory.
    // In an image 4 wide and 6 high with rows of 4 bytes, (1, 0) is byte 4 * 5 + 1 = 21. This
    // holds for one byte a pixel.
    return bits[DibRowBytes(dib) * (height - 1 - Y) + X];
}

class HamamatsuModuleTest : public HamamatsuFixture {
protected:
    void SetUp() override
    {
        // The base goes first: it binds the module library and points the drivers at the test's
        // folders before the module is made.
        HamamatsuFixture::SetUp();
        module_ = IntfPtr<IXRayModule>(new THamamatsuModule(&host_));
    }
    void TearDown() override
    {
        instance_.reset();
        module_.reset();
        HamamatsuFixture::TearDown();
    }
    // A device of DeviceID, active and opened, its connection open.
    void Start(const std::string& DeviceID)
    {
        instance_ = module_->CreateDeviceInstance(DeviceID);
        ASSERT_TRUE(instance_);
        ASSERT_TRUE(module_->OpenModule());
        instance_->Activate();
        ASSERT_TRUE(instance_->OpenDevice());
        // gtest evaluates what is streamed to a check only when it fails. After a good start the
        // messages therefore stay in the link for the test to look at.
        ASSERT_TRUE(Connection()->OpenConnection()) << ::testing::PrintToString(TakeMessages());
    }
    IntfPtr<IXRayDeviceInfo> Connection() { return instance_->GetDeviceInfo(); }
    uint8_t State() { return Connection()->GetAcquireState(); }
    std::string WriteIni(const std::string& Text) { return folder_.WriteFile("module.ini", Text); }

    TPortHost host_;
    IntfPtr<IXRayModule> module_;
    IntfPtr<IXrayDeviceInstance> instance_;
};

TEST_F(HamamatsuModuleTest, TheModuleOffersTheDcamAndTheCmosConnections)
{
    EXPECT_EQ("Hamamatsu", module_->GetModuleName());
    EXPECT_EQ("HAMA", module_->GetModuleCode());
    EXPECT_EQ(2, module_->GetXrayTriggerMode());
    EXPECT_EQ(0, module_->GetPollMode());
    ASSERT_EQ(2, module_->GetDeviceInfoCount());
    EXPECT_EQ("Hamamatsu (SDK-Dcam)", module_->GetDeviceInfo(0)->GetDescription());
    EXPECT_EQ("Hamamatsu (SDK-Cmos)", module_->GetDeviceInfo(1)->GetDescription());
    EXPECT_TRUE(module_->GetDeviceInfo(0)->SupportsPortSelection());
    EXPECT_FALSE(module_->GetDeviceInfo(0)->SupportsMultiXray());
    EXPECT_TRUE(module_->GetDeviceInfo(1)->SupportsMultiXray());
    EXPECT_TRUE(Supports<IXRayDeviceSimulation>(static_cast<IInterface*>(module_->GetDeviceInfo(1).get())));
    EXPECT_EQ("HamamatsuSensor", module_->CreateDeviceInstance("HamamatsuSensor")->GetDeviceID());
    EXPECT_EQ("HamamatsuCmosSensor", module_->CreateDeviceInstance("HamamatsuCmosSensor")->GetDeviceID());
    // Device ids are compared with their case, and an unknown id gives a null pointer instead of a
    // device.
    EXPECT_FALSE(module_->CreateDeviceInstance("hamamatsusensor"));
}

TEST_F(HamamatsuModuleTest, TheDcamPortsReadTheirOwnKeysAndAMissingCcdTypeFollowsTheModel)
{
    // The keys number the ports from 1, the array from 0. Port 1 has a model but no CCD type, so
    // model 5 yields type 1; port 2 has both, and its stored type 3 is kept.
    module_->LoadConfigFromFile(WriteIni("[Hamamatsu]\r\nInstanceCount=1\r\n[Hamamatsu;0]\r\nDeviceID=HamamatsuSensor\r\n"
                                         "InstanceID={11111111-2222-3333-4444-555555555555}\r\n"
                                         "Hamamatsu1ModelNumber=5\r\nHamamatsu1Gain=4\r\nHamamatsu2Gain=7\r\n"
                                         "Hamamatsu2ModelNumber=4\r\nHamamatsu2CCDType=3\r\n"
                                         "Hamamatsu2CaptureTimeOut=30000\r\nHamamatsu1Gamma=abc\r\n"),
                                true, true, nullptr);
    ASSERT_EQ(1, module_->GetDeviceInstanceCount());
    const THamamatsuDevice& device = InstanceOf<THamamatsuDevice>(module_->GetDeviceInstance(0));
    EXPECT_EQ(1, device.Ports[0].CcdType) << "derived from model 5";
    EXPECT_EQ(4, device.Ports[0].Gain);
    EXPECT_EQ(7, device.Ports[1].Gain);
    EXPECT_EQ(3, device.Ports[1].CcdType);
    EXPECT_EQ(30000, device.Ports[1].CaptureTimeout);
    EXPECT_EQ(90000, device.Ports[0].CaptureTimeout);
    EXPECT_EQ(1.0, device.Ports[0].Gamma) << "a stored gamma that is no number";
    EXPECT_TRUE(device.Ports[0].EnableMedianFilter);
}

TEST_F(HamamatsuModuleTest, TheDevicesKeysRoundTripThroughTheModulesSettingsFile)
{
    auto dcam = module_->CreateDeviceInstance(HamamatsuDeviceID);
    InstanceOf<THamamatsuDevice>(dcam).Ports[1].Binning = 1;
    InstanceOf<THamamatsuDevice>(dcam).Ports[1].Gamma = 0.8;
    auto cmos = module_->CreateDeviceInstance(HamamatsuCmosDeviceID);
    THamamatsuCmosUsbDevice& c = InstanceOf<THamamatsuCmosUsbDevice>(cmos);
    // Read back from the file below as the integer 17409, which is 4 * 4096 + 4 * 256 + 1.
    c.UsbProductId = 0x4401;
    c.Ports[1].IntegrationTime = 900;
    c.PreFilters.FindByName("Intra")->BlackClip = 1.5;
    const std::string file = folder_.PathOf("saved.ini");
    module_->SaveConfigToFile(file, true);
    const TMemIniFile ini(file);
    EXPECT_EQ(1, ini.ReadInteger("Hamamatsu;0", "Hamamatsu2Binning", 0));
    EXPECT_EQ(17409, ini.ReadInteger("Hamamatsu;1", "HamamatsuCmosUsbProductID", 0));
    EXPECT_EQ(900, ini.ReadInteger("Hamamatsu;1", "HamamatsuCmos2IntegrationTime", 0));
    // The pointers are dropped before loading, so the checks below look at devices fetched from
    // the module afterwards. The reference c belongs to the old device and is not used again.
    dcam.reset();
    cmos.reset();
    module_->LoadConfigFromFile(file, true, true, nullptr);
    ASSERT_EQ(2, module_->GetDeviceInstanceCount());
    EXPECT_EQ(1, InstanceOf<THamamatsuDevice>(module_->GetDeviceInstance(0)).Ports[1].Binning);
    // Compared exactly: 0.8 has to come back from its text as the same double.
    EXPECT_EQ(0.8, InstanceOf<THamamatsuDevice>(module_->GetDeviceInstance(0)).Ports[1].Gamma);
    const THamamatsuCmosUsbDevice& loaded = InstanceOf<THamamatsuCmosUsbDevice>(module_->GetDeviceInstance(1));
    EXPECT_EQ(0x4401, loaded.UsbProductId);
    EXPECT_EQ(900, loaded.Ports[1].IntegrationTime);
    ASSERT_NE(nullptr, loaded.PreFilters.FindByName("Intra"));
    EXPECT_EQ(1.5, loaded.PreFilters.FindByName("Intra")->BlackClip);
}

TEST_F(HamamatsuModuleTest, ANewCmosDeviceHasTheIntraPreFiltersOfTheModule)
{
    const THamamatsuCmosUsbDevice& device =
        InstanceOf<THamamatsuCmosUsbDevice>(module_->CreateDeviceInstance(HamamatsuCmosDeviceID));
    const TPreFiltersCfg* intra = device.PreFilters.FindByName("Intra");
    ASSERT_NE(nullptr, intra);
    EXPECT_EQ(0.5, intra->BlackClip);
    EXPECT_EQ(0.2, intra->WhiteClip);
    EXPECT_TRUE(intra->MaskEnabled);
    EXPECT_EQ(10, intra->MaskInset);
    EXPECT_EQ(130, intra->MaskRadius);
    EXPECT_TRUE(intra->MedianEnabled);
    EXPECT_EQ(0x4400, device.UsbProductId);
    EXPECT_EQ(2, device.Ports[0].AcqMode);
    EXPECT_EQ(440, device.Ports[0].IncidentThreshold);
    EXPECT_EQ(437, device.Ports[0].EndThreshold);
}

TEST_F(HamamatsuModuleTest, TheDisplayNameNamesBothPortsByCcdTypeOrByModel)
{
    auto instance = module_->CreateDeviceInstance(HamamatsuDeviceID);
    THamamatsuDevice& device = InstanceOf<THamamatsuDevice>(instance);
    // Both fields are set so that one device answers for each kind of library: type 1 gives 1700 x
    // 1200, model 5 gives C10153-04/S10128.
    device.Ports[1].CcdType = 1;
    device.Ports[1].ModelNumber = 5;
    EXPECT_EQ("1500 x 1000\r\n1700 x 1200", instance->GetDisplayName());
    // The first name was asked of the library installed then. The driver lets go of it before the
    // file is replaced, or the second name could still come from the old library.
    ReleaseHamamatsuDrivers();
    InstallDcam(OB_FAKE_DCAM_LIB_MODELS);
    EXPECT_EQ("C10153-01/S8981-02\r\nC10153-04/S10128", instance->GetDisplayName());
}

// Without median the DIB is the frame inverted, mirrored top to bottom and turned a quarter to the
// left; the pixel size of the binning is in its header, as the host takes it from there.
TEST_F(HamamatsuModuleTest, ADcamExposureIsInvertedMirroredAndTurnedWithThePixelSizeInTheDib)
{
    // Each pixel gets its own value, so a wrong turn or mirror shows. The factor 16 is divided out
    // again on the way to 8 bits: the last pixel is 16 * (150 + 21 + 20) = 3056 and counts as gray
    // level 191.
    SetFrame(6, 4, [](int x, int y) { return 16 * (30 * x + 7 * y + 20); });
    Start(HamamatsuDeviceID);
    InstanceOf<THamamatsuDevice>(instance_).Ports[1].EnableMedianFilter = false;
    InstanceOf<THamamatsuDevice>(instance_).Ports[1].Binning = 1;
    // The host's port 1 selects Ports[1]. It changes after the connection was opened, so the
    // exposure has to ask for it when it starts.
    host_.Config.Port = 1;
    EXPECT_EQ(as_Prepared, State());
    Connection()->StartXray(0, 0);
    EXPECT_EQ(as_expose, State()) << ::testing::PrintToString(TakeMessages());
    const std::vector<std::string> calls = TakeCalls();
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "DcamSetBinning 1")) << "the large sensor's set";
    // The fake reports the exposure from here on; a single tick then fetches the frame, delivers
    // it and takes the driver back to hsLoaded.
    script_->Exposed = true;
    GlobalHamamatsuDriver().PollTimerTick();
    ASSERT_EQ(1u, host_.Images.size()) << ::testing::PrintToString(TakeMessages());
    const MxTest::TReceivedImage& image = host_.Images[0];
    EXPECT_TRUE(image.Record.PixelSizeFromBitmap);
    const void* dib = image.Bytes.data();
    ASSERT_EQ(4, DibWidth(dib));
    ASSERT_EQ(6, std::abs(DibHeight(dib)));
    // 1,000,000 micrometres divided by 40 are 25000 pixels to the metre.
    EXPECT_EQ(25000, reinterpret_cast<const TBitmapInfoHeader*>(dib)->biXPelsPerMeter) << "40 micrometres";
    // Image pixel (x, y) comes from frame pixel (5 - y, 3 - x). The top left one is frame pixel
    // (5, 3) with gray level 191, inverted to 64; the bottom right one is frame pixel (0, 0) with
    // 20, inverted to 235.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(255 - (30 * (5 - y) + 7 * (3 - x) + 20), At(image.Bytes, x, y)) << x << "," << y;
    EXPECT_EQ(hsLoaded, GlobalHamamatsuDriver().State());
}

// The host closes the connection from inside the delivery: the close waits for the delivery, and
// the driver goes down after the image as always.
TEST_F(HamamatsuModuleTest, ACloseDuringTheDeliveryLeavesTheDriverToFinishTheImage)
{
    class TClosingHost : public TPortHost {
    public:
        void NewImage(IXrayDeviceInstance* Instance, TMxImageRecord& Record) override
        {
            TPortHost::NewImage(Instance, Record);
            Instance->GetDeviceInfo()->CloseConnection(false);
            StateAfterClose = GlobalHamamatsuDriver().State();
        }
        // Starts as a state the test does not expect, so a delivery that never came fails the
        // check.
        THamamatsuState StateAfterClose = hsUnloaded;
    } host;
    // The fixture's module is tied to host_, so this host needs a module and a device of its own.
    IntfPtr<IXRayModule> module(new THamamatsuModule(&host));
    IntfPtr<IXrayDeviceInstance> instance = module->CreateDeviceInstance(HamamatsuDeviceID);
    ASSERT_TRUE(module->OpenModule());
    instance->Activate();
    ASSERT_TRUE(instance->OpenDevice());
    ASSERT_TRUE(instance->GetDeviceInfo()->OpenConnection());
    instance->GetDeviceInfo()->StartXray(0, 0);
    script_->Exposed = true;
    GlobalHamamatsuDriver().PollTimerTick();
    EXPECT_EQ(1u, host.Images.size());
    EXPECT_EQ(hsTransferringimage, host.StateAfterClose) << "not torn down inside the delivery";
    EXPECT_EQ(hsLoaded, GlobalHamamatsuDriver().State());
    instance.reset();
    module.reset();
}

TEST_F(HamamatsuModuleTest, ACmosExposureWithoutIntraFiltersIsStretchedAndHasThePixelSize)
{
    cmosScript_->Sensors.push_back({0x00, 0x1111});
    // 1000 x 1506 samples of two bytes make 3,012,000; the other 16 bytes are 14 before the
    // samples and 2 after them.
    cmosScript_->Image.assign(3'012'016, 0);
    cmosScript_->Dark.assign(3'012'016, 0);
    // The first 753 of the 1506 rows are 3000 and the others 1000, which leaves two flat areas to
    // tell top from bottom.
    for (size_t i = 0; i < 1000 * 1506; ++i) {
        const auto v = static_cast<uint16_t>(i < 1000 * 753 ? 3000 : 1000);
        std::memcpy(cmosScript_->Image.data() + 14 + 2 * i, &v, 2);
    }
    Start(HamamatsuCmosDeviceID);
    // Emptied because a new device comes with the Intra set, which would change the picture.
    InstanceOf<THamamatsuCmosUsbDevice>(instance_).PreFilters.Clear();
    Connection()->StartXray(0, 0);
    ASSERT_EQ(as_expose, State()) << ::testing::PrintToString(TakeMessages());
    // The trigger sets the worker thread going, Wait lets it finish, and only the tick delivers
    // the image. A tick before the Wait could come too early to find one.
    TriggerCmos();
    GlobalCmosUsbSdk().Thread()->Wait();
    GlobalCmosUsbSdk().TimerTick();
    ASSERT_EQ(1u, host_.Images.size()) << ::testing::PrintToString(TakeMessages());
    const MxTest::TReceivedImage& image = host_.Images[0];
    // Unlike with DCam, the record carries the size itself. The header has it too, as 1,000,000 /
    // 19.5 = 51282 pixels to the metre in whole numbers.
    EXPECT_EQ(19.5, image.Record.PixelSizeX);
    EXPECT_FALSE(image.Record.PixelSizeFromBitmap);
    EXPECT_EQ(1000, DibWidth(image.Bytes.data()));
    EXPECT_EQ(1506, std::abs(DibHeight(image.Bytes.data())));
    EXPECT_EQ(51282, reinterpret_cast<const TBitmapInfoHeader*>(image.Bytes.data())->biXPelsPerMeter);
    // The bright first half of the raw rows is complemented dark and shows at the bottom.
    EXPECT_GT(At(image.Bytes, 500, 100), At(image.Bytes, 500, 1400));
    EXPECT_EQ(cusLoaded, GlobalCmosUsbSdk().State()) << "mode 0 closes the sensors";
}

// The CMOS frame's DIB without pre-filters is the image library's stretch of the 16-bit image
// followed by its conversion to a DIB, byte for byte (header and colour table included).
TEST(HamamatsuCmosDib, TheStretchedDibIsTheStretchThenTheConversion)
{
    // 131 is not a multiple of four, so each 8-bit row is padded to 132 bytes, and the padding is
    // compared as well.
    constexpr int32_t width = 131, height = 57;
    std::vector<uint16_t> samples(static_cast<size_t>(width) * height);
    for (int32_t i = 0; i < width * height; ++i)
        samples[static_cast<size_t>(i)] = static_cast<uint16_t>((i * 37 + i / width * 11) % 3000 + 500);
    // Frees the block after copying it, so it can be called only once for each. The copy takes the
    // whole block, which makes a difference in size fail too.
    const auto blockBytes = [](HGLOBAL block) {
        const auto* bytes = static_cast<const char*>(GlobalLock(block));
        std::string copy(bytes, GlobalSize(block));
        GlobalUnlock(block);
        GlobalFree(block);
        return copy;
    };
    TIppImage image;
    image.LoadRawFromBuffer(samples.data(), 4, width, height, width * 2, 11, true, -1, false, false);
    image.AttachProcessor();
    TImageHistogram histogram;
    histogram.Image = image.GetIppBuffer();
    histogram.SetSize(1, 256);
    image.Processor()->GetHistogram(histogram, 256, true, true, false);
    image.Processor()->Stretch(histogram);
    size_t size = 0;
    HGLOBAL expected = image.ConvertToDib(size, false);
    // RawCmosImageToDib is given the pixel size for its header, so the expected DIB needs it too,
    // or the headers would differ.
    SetDibPixelSize(expected, CmosPixelSize);
    EXPECT_EQ(blockBytes(expected), blockBytes(RawCmosImageToDib(samples.data(), width, height, CmosPixelSize, nullptr)));
}

TEST_F(HamamatsuModuleTest, TheCmosConnectionReArmsInTheMultipleModes)
{
    cmosScript_->Sensors.push_back({0x80, 0x2222});
    cmosScript_->Image.assign(4'435'616, 0);
    cmosScript_->Dark.assign(4'435'616, 0);
    Start(HamamatsuCmosDeviceID);
    host_.Config.Port = 1;
    // The first argument 1 chooses a multiple mode. It is given once: the second exposure of the
    // loop works only if the connection has armed itself again after the first image.
    Connection()->StartXray(1, 0);
    for (int exposure = 0; exposure < 2; ++exposure) {
        ASSERT_EQ(cusWaitingForAcquisition, GlobalCmosUsbSdk().State()) << exposure;
        TriggerCmos();
        GlobalCmosUsbSdk().Thread()->Wait();
        GlobalCmosUsbSdk().TimerTick();
    }
    EXPECT_EQ(2u, host_.Images.size());
    EXPECT_EQ(cusWaitingForAcquisition, GlobalCmosUsbSdk().State());
    Connection()->CloseConnection(false);
    EXPECT_EQ(cusUnloaded, GlobalCmosUsbSdk().State());
}

TEST_F(HamamatsuModuleTest, ACmosStartWithoutASensorOfThePortsSizeSaysNoSensorDetected)
{
    cmosScript_->Sensors.push_back({0x00, 0x1111});
    Start(HamamatsuCmosDeviceID);
    host_.Config.Port = 1;
    // The connection opens in spite of the wrong sensor; the missing size is noticed only at this
    // start, which reports it and leaves the state idle.
    Connection()->StartXray(0, 0);
    EXPECT_EQ(std::vector<std::string>{"No sensor detected"}, TakeMessages());
    EXPECT_EQ(as_idle, State());
}

TEST_F(HamamatsuModuleTest, ASimulatedExposureTakesTheHostsPicture)
{
    class TSimulatingHost : public TPortHost {
    public:
        void* GetSimulationImageData(bool, bool, TMxSimulationImageInfo& Info) override
        {
            Info.Width = 40;
            Info.Height = 30;
            Info.PixelFormat = 4;
            // Two bytes a pixel make 2400. The ramp below ends at 1199 * 50 = 59950, so it fits
            // into 16 bits.
            Info.DataSize = 40 * 30 * 2;
            Info.PixelSizeX = 25;
            auto* pixels = static_cast<uint16_t*>(std::malloc(size_t(Info.DataSize)));
            for (int i = 0; i < 40 * 30; ++i) pixels[i] = static_cast<uint16_t>(i * 50);
            return pixels;
        }
    } host;
    IntfPtr<IXRayModule> module(new THamamatsuModule(&host));
    IntfPtr<IXrayDeviceInstance> instance = module->CreateDeviceInstance(HamamatsuCmosDeviceID);
    ASSERT_TRUE(module->OpenModule());
    instance->Activate();
    const IntfPtr<IXRayDeviceSimulation> simulation =
        Supports<IXRayDeviceSimulation>(static_cast<IInterface*>(instance->GetDeviceInfo().get()));
    ASSERT_TRUE(simulation);
    // Neither the device nor the connection was opened and no sensor is scripted, so a simulated
    // exposure needs none of them.
    simulation->SimulateStartXray(0, 0);
    EXPECT_EQ(as_expose, instance->GetAcquireState());
    simulation->SimulateExposure();
    ASSERT_EQ(1u, host.Images.size());
    EXPECT_EQ(25.0, host.Images[0].Record.PixelSizeX);
    EXPECT_EQ(40, DibWidth(host.Images[0].Bytes.data()));
    simulation->SimulateStopXray();
    EXPECT_EQ(as_idle, instance->GetAcquireState());
    instance.reset();
}

TEST_F(HamamatsuModuleTest, WithoutTheCameraLibraryTheDcamConnectionNamesItAndOffersNoExposure)
{
    // Removing the file does not disturb the copy the fixture has loaded; the driver, which looks
    // in the vendor folder, misses it.
    fs::remove(folder_.PathOf("vendor/dcam/libDCamLIB.so"));
    instance_ = module_->CreateDeviceInstance(HamamatsuDeviceID);
    ASSERT_TRUE(module_->OpenModule());
    instance_->Activate();
    ASSERT_TRUE(instance_->OpenDevice());
    EXPECT_FALSE(Connection()->OpenConnection());
    EXPECT_EQ(as_idle, State());
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(std::string::npos, messages[0].find("libDCamLIB.so")) << messages[0];
    EXPECT_NE(std::string::npos, messages[0].find(folder_.PathOf("vendor/dcam"))) << messages[0];
}

TEST_F(HamamatsuModuleTest, DetectionOffersADcamSensorOnlyWhenItsLibraryIsInstalledAndTheSlotsAreFree)
{
    class TFreeConfig : public MxTest::TStubInformConfig {
    public:
        // With Free off only index 2 is taken, which is enough to make the detection return false.
        std::string GetIntraOralInstanceID(int32_t Index) override { return Free || Index != 2 ? "" : "{taken}"; }
        void AssignInstance(IXrayDeviceInstance* Instance, int32_t) override { Assigned.push_back(Instance->GetDeviceID()); }
        bool Free = true;
        std::vector<std::string> Assigned;
    } config;
    EXPECT_TRUE(module_->DetectDevices(&config));
    // The CMOS library is in place as well, yet only the DCam sensor is assigned.
    EXPECT_EQ(std::vector<std::string>{"HamamatsuSensor"}, config.Assigned);
    EXPECT_EQ(1, module_->GetDeviceInstanceCount());
    config.Free = false;
    EXPECT_FALSE(module_->DetectDevices(&config));
    // The slots are free again, so the missing library is the only reason left for the refusal.
    config.Free = true;
    fs::remove(folder_.PathOf("vendor/dcam/libDCamLIB.so"));
    EXPECT_FALSE(module_->DetectDevices(&config));
    EXPECT_EQ(1, module_->GetDeviceInstanceCount());
}

TEST_F(HamamatsuModuleTest, TheMakersInstallerIsNotRun)
{
    // The refusal is the expected answer and stays silent: false comes back and no message reaches
    // the link.
    EXPECT_FALSE(module_->InstallDriver(nullptr, folder_.Path(), folder_.Path()));
    EXPECT_TRUE(TakeMessages().empty());
}

}  // namespace
}  // namespace orbenta::MxSensHamamatsu::test
