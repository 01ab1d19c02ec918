// The Cygnus 3 module in this program: which device ID makes a sensor, the sensor's ini keys and
// their defaults, the take-over of an old program ini, and one acquisition of its connection
// against the fake capture library (poll states, the posted image handed to the host, the
// power-off box).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquisition/interfaces/tests/MxStubs.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/xray_modules/MxSensCygnus3/tests/Cygnus3TestSupport.h"

namespace orbenta::MxSensCygnus3::test {
namespace {

TMpsSensor& SensorOf(const IntfPtr<IXrayDeviceInstance>& Instance)
{
    return *static_cast<TMpsSensor*>(static_cast<TXRayDeviceInstance*>(Instance->GetInstanceObject()));
}

// An input-form configuration that notes where instances were assigned.
class TNotingConfig : public MxTest::TStubInformConfig {
public:
    void AssignInstance(IXrayDeviceInstance* Instance, int32_t Position) override
    {
        Assigned.push_back(Instance->GetDeviceID() + " at " + std::to_string(Position));
    }
    std::vector<std::string> Assigned;
};

class Cygnus3ModuleTest : public Cygnus3Fixture {};

TEST_F(Cygnus3ModuleTest, OnlyTheStoredSpellingOfTheDeviceIdMakesASensor)
{
    EXPECT_FALSE(module_->CreateDeviceInstance("Cygnus MPS"));
    EXPECT_FALSE(module_->CreateDeviceInstance("cynus mps"));
    const IntfPtr<IXrayDeviceInstance> sensor = module_->CreateDeviceInstance("Cynus MPS");
    ASSERT_TRUE(sensor);
    EXPECT_EQ("Cynus MPS", sensor->GetDeviceID());
    EXPECT_EQ("Cygnus MPS", module_->GetModuleName());
    EXPECT_EQ("CR3", module_->GetModuleCode());
    // The module is polled while a sensor runs, and the host sends no X-ray commands.
    EXPECT_EQ(2, module_->GetPollMode());
    EXPECT_EQ(0, module_->GetXrayTriggerMode());
    ASSERT_EQ(1, module_->GetDeviceInfoCount());
    EXPECT_EQ("MPS sensor", module_->GetDeviceInfo(0)->GetDeviceName());
    EXPECT_TRUE(module_->GetDeviceInfo(0)->GetExposureSoundSupport());
}

TEST_F(Cygnus3ModuleTest, TheSensorsKeysAreWrittenWithTheIntegrationTimeInTheVersionedSection)
{
    IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance(MpsSensorDeviceID);
    TMpsSensor& sensor = SensorOf(instance);
    // A new sensor has full range off.
    EXPECT_FALSE(sensor.FullRange);
    sensor.IntegrationMillisecTime = 640;
    sensor.Gamma = 0.75;
    sensor.SensorTypes[1].NoiseFilterStrength = 2.5;
    sensor.SensorTypes[2].HighResSensor = false;
    const std::string file = folder_.PathOf("module.ini");
    module_->SaveConfigToFile(file, true);

    const TMemIniFile ini(file);
    EXPECT_EQ(640, ini.ReadInteger("Cygnus MPS;01.0", "IntegrationMillisecTime", 0));
    EXPECT_EQ(800, ini.ReadInteger("Cygnus MPS;01.0", "PixelThreshold", 0));
    EXPECT_FALSE(ini.ValueExists("Cygnus MPS;0", "IntegrationMillisecTime"));
    EXPECT_EQ("0.75", ini.ReadString("Cygnus MPS;0", "Gamma", ""));
    EXPECT_EQ("2.5", ini.ReadString("Cygnus MPS;0", "NoiseFilterStrengthCCD76", ""));
    EXPECT_FALSE(ini.ReadBool("Cygnus MPS;0", "HighResSensorCCD78", true));
    EXPECT_TRUE(ini.ReadBool("Cygnus MPS;0", "HighResSensorCCD38", false));

    // Read back (the load replaces the sensor): the same values.
    const auto types = sensor.SensorTypes;
    instance.reset();
    module_->LoadConfigFromFile(file, true, true, nullptr);
    ASSERT_EQ(1, module_->GetDeviceInstanceCount());
    const TMpsSensor& loaded = SensorOf(module_->GetDeviceInstance(0));
    EXPECT_EQ(640, loaded.IntegrationMillisecTime);
    EXPECT_EQ(0.75, loaded.Gamma);
    EXPECT_EQ(types, loaded.SensorTypes);
}

TEST_F(Cygnus3ModuleTest, AStoredSensorReadsItsKeysWithTheirDefaultsAndTheOperationalVersion)
{
    const std::string file = folder_.WriteFile(
        "module.ini", "[General]\r\nOperationalVersion=2.1\r\n[Cygnus MPS]\r\nInstanceCount=1\r\n[Cygnus MPS;0]\r\n"
                      "DeviceID=Cynus MPS\r\nInstanceID={11111111-2222-3333-4444-555555555555}\r\nGamma=0,5\r\n"
                      "AcquisitionMode=1\r\nSuperFilterSdCCD38=no number\r\nNoiseFilterStrengthCCD78=1,5\r\n"
                      "[Cygnus MPS;02.1]\r\nIntegrationMillisecTime=321\r\n"
                      "[Cygnus MPS;01.0]\r\nIntegrationMillisecTime=999\r\n");
    module_->LoadConfigFromFile(file, true, true, nullptr);
    ASSERT_EQ(1, module_->GetDeviceInstanceCount());
    const TMpsSensor& sensor = SensorOf(module_->GetDeviceInstance(0));
    EXPECT_EQ(321, sensor.IntegrationMillisecTime);
    EXPECT_EQ(800, sensor.PixelThreshold);
    EXPECT_EQ(0.5, sensor.Gamma);
    EXPECT_EQ(1, sensor.AcquisitionMode);
    // Without the key, a stored sensor has full range on.
    EXPECT_TRUE(sensor.FullRange);
    EXPECT_TRUE(sensor.EnableHistoStretch);
    EXPECT_EQ(10, sensor.MaxPowerTime);
    EXPECT_EQ(5, sensor.HoldOffTime);
    EXPECT_EQ(1.5, sensor.SensorTypes[2].NoiseFilterStrength);
    EXPECT_EQ(1.2, sensor.SensorTypes[0].NoiseFilterStrength);
    // A stored text that is no number reads as the largest value, with the warning.
    EXPECT_EQ(1.7e308, sensor.SensorTypes[0].SuperFilterSd);
    EXPECT_EQ(std::vector<std::string>{"Invalid number:\r\nno number"}, TakeMessages());
}

TEST_F(Cygnus3ModuleTest, TheOldProgramIniGivesOneSensorAtTheFirstFreeIntraOralPosition)
{
    struct TCase {
        std::string Ini;
        int32_t Integration;
        int32_t HoldOff;
        bool MedianCcd76;
    };
    const std::vector<TCase> cases = {
        {"[Xray]\r\nAutoSave=0\r\n", 500, 5, false},
        {"[General]\r\nOperationalVersion=3\r\n[CCD38Version3]\r\nIntegrationMillisecTime=700\r\n[Orbenta]\r\n"
         "HoldOffTime=9\r\nEnableMedianFilterCCD76=1\r\nGamma=0.4\r\nFullRange=0\r\n",
         700, 9, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Ini);
        module_->ClearDeviceInstances();
        TNotingConfig config;
        module_->LoadXraySettings(&config, folder_.WriteFile("old.ini", c.Ini), "CR3");
        ASSERT_EQ(1, module_->GetDeviceInstanceCount());
        const TMpsSensor& sensor = SensorOf(module_->GetDeviceInstance(0));
        EXPECT_EQ(c.Integration, sensor.IntegrationMillisecTime);
        EXPECT_EQ(c.HoldOff, sensor.HoldOffTime);
        EXPECT_EQ(c.MedianCcd76, sensor.SensorTypes[1].EnableMedianFilter);
        EXPECT_EQ(800, sensor.PixelThreshold);
        // Gamma and full range are not taken over.
        EXPECT_EQ(0.0, sensor.Gamma);
        EXPECT_FALSE(sensor.FullRange);
        EXPECT_EQ(std::vector<std::string>{"Cynus MPS at -1"}, config.Assigned);
    }
}

class Cygnus3AcquisitionTest : public Cygnus3Fixture {
protected:
    void SetUp() override
    {
        Cygnus3Fixture::SetUp();
        instance_ = module_->CreateDeviceInstance(MpsSensorDeviceID);
        TMpsSensor& sensor = SensorOf(instance_);
        for (TCr3SensorTypeSettings& type : sensor.SensorTypes) type.EnableNoiseFilter = false;
        sensor.EnableHistoStretch = false;
        ASSERT_TRUE(module_->OpenModule());
        instance_->Activate();
    }
    void TearDown() override
    {
        instance_.reset();
        Cygnus3Fixture::TearDown();
    }
    // The host's start of the device: open it, then its connection.
    void StartSensor()
    {
        ASSERT_TRUE(instance_->OpenDevice());
        ASSERT_TRUE(Connection()->OpenConnection()) << ::testing::PrintToString(TakeMessages());
    }
    IntfPtr<IXRayDeviceInfo> Connection() { return module_->GetDeviceInfo(0); }
    uint8_t State() { return Connection()->GetAcquireState(); }

    IntfPtr<IXrayDeviceInstance> instance_;
};

TEST_F(Cygnus3AcquisitionTest, ThePostedImageIsHandedToTheHostAndTheSensorGoesIdle)
{
    link_.Simulate = true;
    SetImage(4, 2, [](int x, int y) { return y == 0 ? 1020 : x * 4; });
    StartSensor();
    // The host's simulation switch chose the library's simulated sensor.
    EXPECT_EQ("ControlTestAndSimulation 0,-1", script_->Calls[2]);
    module_->PollDevices();
    EXPECT_EQ(1, State());
    clock_ += 900;
    module_->PollDevices();
    EXPECT_EQ(3, State());

    Complete();
    ASSERT_EQ(1u, host_.Images.size());
    const MxTest::TReceivedImage& image = host_.Images[0];
    EXPECT_EQ(MxFormatDib, image.Record.Format);
    EXPECT_EQ(44.0, image.Record.PixelSizeX);
    EXPECT_EQ(44.0, image.Record.PixelSizeY);
    EXPECT_EQ(1.0, image.Record.DeviceFactor);
    EXPECT_EQ(instance_->GetInstanceID(), image.InstanceID);
    const void* dib = image.Bytes.data();
    ASSERT_EQ(4, DibWidth(dib));
    ASSERT_EQ(2, DibHeight(dib));
    // The bright first raw row is the DIB's top row, its last row in memory.
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(dib));
    EXPECT_EQ(255, bits[DibRowBytes(dib)]);
    EXPECT_EQ(3, bits[3]);
    EXPECT_EQ(0, State());
    EXPECT_TRUE(TakeMessages().empty());

    // The host stops the device: capture cancelled, session ended.
    TakeCalls();
    Connection()->CloseConnection(false);
    EXPECT_EQ((std::vector<std::string>{"CancelPendingCaptures", "EndSession"}), TakeCalls());
    EXPECT_FALSE(Cr3SessionOpen());
}

TEST_F(Cygnus3AcquisitionTest, PowerOffAfterTheSensorWasReadyShowsTheBoxWithTheMinutes)
{
    SensorOf(instance_).MaxPowerTime = 2;
    StartSensor();
    module_->PollDevices();
    clock_ += 900;
    module_->PollDevices();
    ASSERT_EQ(3, State());
    clock_ += 120000;
    module_->PollDevices();
    EXPECT_EQ(0, State());
    EXPECT_EQ(std::vector<std::string>{"No exposure detected in 2 minutes. Sensor hardware has been powered down."},
              TakeMessages());
    // The next poll finds the library unloaded: no further box.
    module_->PollDevices();
    EXPECT_EQ(0, State());
    EXPECT_TRUE(TakeMessages().empty());
}

// The library can go between two acquisitions: the power-off closed the session, and the next
// start finds no library.
TEST_F(Cygnus3AcquisitionTest, ALibraryGoneSinceTheModuleOpenedFailsTheConnection)
{
    Cr3CloseSession();
    fs::remove(LibraryPath());
    ASSERT_TRUE(instance_->OpenDevice());
    EXPECT_FALSE(Connection()->OpenConnection());
    EXPECT_EQ(csError, Connection()->GetConnectionState());
    const std::string named = "The vendor library libccd38if.so cannot be loaded from " +
                              fs::path(LibraryPath()).parent_path().string() + ": ";
    std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(0u, messages[0].find(named)) << messages[0];

    // Without the library the module does not open either.
    module_->CloseModule();
    EXPECT_FALSE(module_->OpenModule());
    messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(0u, messages[0].find(named)) << messages[0];
}

}  // namespace
}  // namespace orbenta::MxSensCygnus3::test
