// The Cygnus 4 module through its built library: the connection types it offers, an MPSe
// acquisition from the fake sensor box to the host, the filters of each CCD type, the look of the
// device's button while the box works, detection, driver installation and the take-over of old
// settings.
#include <gtest/gtest.h>

#include <cstring>

#include "imaging/dib/DibFilters.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "platform/win/Dib.h"
#include "platform/win/MessageDialog.h"
#include "plugins/xray_modules/MxSensCygnus4/MpseImageRoad.h"
#include "plugins/xray_modules/MxSensCygnus4/tests/Cygnus4ModuleFixture.h"

namespace orbenta::MxSensCygnus4::test {
namespace {

using Strings = std::vector<std::string>;
using MxTest::TReceivedImage;

// kSamples has to hold kWidth x kHeight = 20 values, because Unfiltered and Mps4Bmp take the
// dimensions and the samples separately. A change of one needs a change of the other.
constexpr int32_t kWidth = 5, kHeight = 4;
// Big-endian 12-bit samples with one bright spike, which a median filter removes.
const std::vector<uint16_t> kSamples = {0x0010, 0x0020, 0x0030, 0x0040, 0x0050, 0x0060, 0x0070, 0xF0FF, 0x0080, 0x0090,
                                        0x00A0, 0x00B0, 0x00C0, 0x00D0, 0x00E0, 0x00F0, 0x0001, 0x1001, 0x2001, 0x3412};

// Noise filters off for all CCD types; Extra follows.
const std::string kNoFilters =
    "MPS4HostIP=10.0.0.9\r\nEnableNoiseFilterCCD38=0\r\nEnableNoiseFilterCCD76=0\r\nEnableNoiseFilterCCD78=0\r\n";

// Tests configure a device, arm it, expose and compare what the host received. The fake box is
// driven through box_, the host's records are read from host_, and messages to the user end up in
// link_. Status answers come from the script in box_, so a test sets that script before it calls
// Arm.
class Cygnus4ModuleTest : public Cygnus4ModuleFixture {
protected:
    // Starts the device and waits until the box reports it ready for the x-ray.
    void Arm(IXrayDeviceInstance& Instance, uint8_t XrayMode = 0)
    {
        // The three calls have to come in this order: device, connection, start. ASSERT_TRUE
        // returns from the function it stands in, which is why Arm and ExposeFor return void.
        ASSERT_TRUE(Instance.OpenDevice());
        ASSERT_TRUE(Instance.GetDeviceInfo()->OpenConnection());
        Instance.GetDeviceInfo()->StartXray(XrayMode, 0);
        // StartXray does not wait for the sensor, so the loop gives the driver time to ask for the
        // status. The box's default answers, IDLE and then WAITXRAY, are enough to reach
        // as_expose.
        ASSERT_TRUE(RunUntil([&] { return Instance.GetAcquireState() == as_expose; }))
            << int(Instance.GetAcquireState()) << " " << (link_.Messages.empty() ? "" : link_.Messages.back());
    }
    // One exposure, waited for until the host has Count images.
    void ExposeFor(size_t Count)
    {
        // Count is the total in host_.Images, not the number of new images. A test that exposes in
        // a loop clears the list first, or an image of the previous pass would end the wait at
        // once.
        Expose();
        ASSERT_TRUE(RunUntil([&] { return host_.Images.size() >= Count; }));
    }
    static std::string DibOf(const TReceivedImage& Image) { return Image.Bytes; }
    // Lets the box's answers to what the driver sent last arrive.
    static void Settle()
    {
        // Handling one event can post another, hence several passes. This does not wait for a
        // condition, so it suits clean-up between cases, while RunUntil suits an expected result.
        for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
    }
    // The 8-bit DIB of the samples without any filter, and with a 3 x 3 median filter.
    static std::string Unfiltered()
    {
        // The expected image comes from the same conversion that the module uses, so the tests
        // compare the whole DIB, header included, without fixed bytes. The 20.0 has to match the
        // resolution in the BMP, since the pixel size is an input of the conversion.
        HGLOBAL dib = MpseImageToDib(kSamples.data(), kWidth, kHeight, 20.0, nullptr);
        // The bytes are copied while the block is locked; after GlobalFree the pointer would be
        // invalid.
        std::string bytes(static_cast<const char*>(GlobalLock(dib)), GlobalSize(dib));
        GlobalUnlock(dib);
        GlobalFree(dib);
        return bytes;
    }
    static std::string MedianFiltered()
    {
        std::string source = Unfiltered();
        // The filter gets two bare pointers and no size. Starting the target as a copy gives it
        // the right length, header and palette, and leaves bytes that the filter does not write
        // equal to the source.
        std::string target = source;
        DibMedianFilter(source.data(), target.data(), 3);
        return target;
    }
};

TEST_F(Cygnus4ModuleTest, TheModuleOffersItsFiveConnectionTypesInOrderAndMakesTheirDevices)
{
    struct TRow {
        const char* ID;
        const char* Name;
        const char* Description;
        TXrayDeviceCategories Categories;
    };
    const TXrayDeviceCategories intra = CategoryBit(TXrayDeviceCategory::dtIntraOral);
    // The position of a row is the index given to GetDeviceInfo, so the order is part of the
    // check. The texts are compared exactly, including the two spaces in the description of the
    // VisionDX 600.
    const TRow rows[] = {
        {"Progeny MPSe/VisionDX", "MPSe", "MPSe Sensor (Mps4Protocol.dll)", intra},
        {"ProgenyVisionDX500", "VisionDX 500", "VisionDX 500 / MPSe sensor (Progeny Device Suite)", intra},
        {"ProgenyVisionDX600", "VisionDX 600", "VisionDX 600 sensor  (Progeny Device Suite)", intra},
        {"Progeny ClearVision sensor", "ClearVision", "ClearVision / VisionDX 630 sensor (Progeny Device Suite)", intra},
        {"Progeny Vision DX sensor", "Progeny", "Progeny Device (Progeny Device Suite)",
         TXrayDeviceCategories(intra | CategoryBit(TXrayDeviceCategory::dtPan) | CategoryBit(TXrayDeviceCategory::dtCeph))},
    };
    EXPECT_EQ("Progeny Mps4", module_->GetModuleName());
    EXPECT_EQ("CR4", module_->GetModuleCode());
    EXPECT_EQ(2, module_->GetXrayTriggerMode());
    EXPECT_EQ(0, module_->GetPollMode());
    // A wrong count ends the test here, before the loop asks for devices by index.
    ASSERT_EQ(5, module_->GetDeviceInfoCount());
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(rows[i].ID);
        const IntfPtr<IXRayDeviceInfo> info = module_->GetDeviceInfo(i);
        EXPECT_EQ(rows[i].ID, info->GetDeviceID());
        EXPECT_EQ(rows[i].Name, info->GetDeviceName());
        EXPECT_EQ(rows[i].Description, info->GetDescription());
        EXPECT_EQ(rows[i].Categories, info->GetSupportedCategories());
        EXPECT_EQ(-1, info->GetDeviceNumber());
        const IntfPtr<IXrayDeviceInstance> device = module_->CreateDeviceInstance(rows[i].ID);
        ASSERT_TRUE(device);
        EXPECT_EQ(rows[i].ID, device->GetDeviceID());
    }
    // Device IDs compare exactly.
    EXPECT_FALSE(module_->CreateDeviceInstance("progeny mpse/visiondx"));
}

TEST_F(Cygnus4ModuleTest, AnMpseAcquisitionHandsTheBoxsImageToTheHost)
{
    TFirstSampleKeeper keeper;
    link_.keeper = &keeper;
    // 50000 pixels per metre make 1,000,000 / 50000 = 20 micrometres per pixel, the size expected
    // in the image record below.
    box_->Image = Mps4Bmp(kWidth, kHeight, kSamples, 50000);
    // Both ports differ from the defaults 104 and 1000, so the recorded call shows that the
    // settings reached the box.
    const IntfPtr<IXrayDeviceInstance> instance = ConfigureMpse(kNoFilters + "MPS4HostPort=2104\r\nMPS4LocalPort=1100\r\n");
    Arm(*instance);
    // StartSession has to be the first call recorded, ahead of the status and parameter requests.
    // No local address is configured, so the local port stands alone; with one, the fake would
    // record address:port in its place.
    EXPECT_EQ("StartSession 10.0.0.9:2104 1100", box_->Calls.front());
    ExposeFor(1);
    // The image arrives before the driver has closed the capture. Without this wait the last two
    // entries of the state list below could still be absent.
    ASSERT_TRUE(RunUntil([&] { return instance->GetAcquireState() == as_idle; }));

    const TReceivedImage& image = host_.Images.front();
    EXPECT_EQ(MxFormatDib, image.Record.Format);
    EXPECT_EQ(0, image.Record.Category);
    EXPECT_EQ(20.0, image.Record.PixelSizeX);
    EXPECT_EQ(20.0, image.Record.PixelSizeY);
    EXPECT_EQ(1.0, image.Record.DeviceFactor);
    EXPECT_EQ(Unfiltered(), DibOf(image));
    // The keeper has the samples as the box meant them: 0x0010 swapped is 0x1000.
    EXPECT_EQ((Strings{"5x4 first 4096"}), keeper.Kept);
    // Loaded, the session from loaded, ready, the image, closing, and the session from closing.
    EXPECT_EQ((Strings{"DeviceStateChanged(2)", "DeviceStateChanged(1)", "DeviceStateChanged(3)", "NewImage",
                       "DeviceStateChanged(1)", "DeviceStateChanged(0)"}),
              StateCalls());
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(link_.Messages.empty()) << link_.Messages.front();
}

// link_.keeper stays unset here. The samples are offered to a keeper on the way to the host, and
// the delivery must not depend on one being there.
TEST_F(Cygnus4ModuleTest, WithoutAKeeperTheImageIsStillDelivered)
{
    box_->Image = Mps4Bmp(kWidth, kHeight, kSamples, 50000);
    const IntfPtr<IXrayDeviceInstance> instance = ConfigureMpse(kNoFilters);
    Arm(*instance);
    ExposeFor(1);
    EXPECT_EQ(Unfiltered(), DibOf(host_.Images.front()));
}

TEST_F(Cygnus4ModuleTest, OnlyTheFiltersOfTheReportedCcdTypeApply)
{
    // If both images were equal, the cases below could not tell whether the filter ran. The spike
    // 0xF0FF is 0xFFF0 = 65520 after the byte swap, far above its left neighbour 0x0070, which
    // becomes 0x7000 = 28672.
    ASSERT_NE(Unfiltered(), MedianFiltered()) << "the fixture must show the median filter";
    struct TCase {
        const char* CcdId;
        bool Median;
    };
    // The CCD38 record asks for the median filter; the other types for none.
    for (const TCase& c : {TCase{"2", true}, TCase{"0", false}, TCase{"1", false}, TCase{"5", false}}) {
        SCOPED_TRACE(c.CcdId);
        // ExposeFor waits for a total of one image, so the image of the previous case has to go.
        host_.Images.clear();
        *box_ = TFakeMps4Box{};
        // The driver learns the CCD type from the box's answer to GetParameter, and the fake
        // answers with this text. The setting below enables the median filter for CCD38 alone, so
        // "2" is the one case that may show it.
        box_->CcdId = c.CcdId;
        box_->Image = Mps4Bmp(kWidth, kHeight, kSamples, 50000);
        // The noise filters have to be off as well, or they would change the image and neither
        // expected DIB would match.
        const IntfPtr<IXrayDeviceInstance> instance = ConfigureMpse(kNoFilters + "EnableMedianFilterCCD38=1\r\n");
        Arm(*instance);
        ExposeFor(1);
        EXPECT_EQ(c.Median ? MedianFiltered() : Unfiltered(), DibOf(host_.Images.front()));
        // The connection is closed and its late events are handled before the next pass overwrites
        // the box. The overwrite sets Events to null and NextStatus to 0, so leftovers of this
        // case would disturb the script of the next.
        instance->GetDeviceInfo()->CloseConnection(true);
        Settle();
    }
}

TEST_F(Cygnus4ModuleTest, MultipleImagesKeepTheSensorArmedAndASingleImageEndsTheCapture)
{
    // Modes 1 and 3 take multiple images, 0 and 2 a single one. Mixing them in one loop also shows
    // that a mode does not carry over to the next device.
    for (const uint8_t mode : {uint8_t(1), uint8_t(3), uint8_t(0), uint8_t(2)}) {
        SCOPED_TRACE(int(mode));
        const bool multiple = mode == 1 || mode == 3;
        host_.Images.clear();
        *box_ = TFakeMps4Box{};
        // Each status request uses up one entry. IDLE and WAITXRAY arm the sensor for the first
        // image, and the empty text leaves the next request unanswered. The second IDLE and
        // WAITXRAY serve the re-arming after the image in the multiple modes.
        box_->Statuses = {"IDLE", "WAITXRAY", "", "IDLE", "WAITXRAY", ""};
        box_->Image = Mps4Bmp(kWidth, kHeight, kSamples, 50000);
        const IntfPtr<IXrayDeviceInstance> instance = ConfigureMpse(kNoFilters);
        Arm(*instance, mode);
        ExposeFor(1);
        // After the first image a multiple mode has to be ready for the next exposure, while a
        // single mode has to have ended the capture by itself.
        const uint8_t after = multiple ? as_expose : as_idle;
        EXPECT_TRUE(RunUntil([&] { return instance->GetAcquireState() == after; }));
        // In the multiple modes the sensor is still armed at this point, so the capture is stopped
        // before the connection closes.
        instance->GetDeviceInfo()->StopXray();
        instance->GetDeviceInfo()->CloseConnection(true);
        Settle();
    }
}

TEST_F(Cygnus4ModuleTest, TheBoxsStatusChoosesTheAcquisitionStateAndTheButton)
{
    struct TCase {
        Strings Statuses;
        uint8_t State;
        uint8_t Style;
        uint32_t Color;
        const char* Text;
    };
    // The first status a new driver hears decides on the reset: each case has a module object of
    // its own, whose driver goes with it.
    const TCase cases[] = {
        {{"CLEAR"}, 1, 0, 0x00FFFF, "Resetting sensor. Please wait... (30 seconds)"},
        {{"IDLE", "WAITXRAY", "PROCESSING"}, 6, 0, 0x800000, "Processing image"},
        {{"IDLE", "WAITXRAY", "IMGRDY"}, 6, 0, 0x800000, "Image detected"},
        {{"IDLE", "WAITXRAY", "NOTRDY"}, 3, 4, 0x0000FF, "- Not ready -"},
        {{"IDLE", "WAITXRAY", "CLEAR"}, 1, 0, 0x00FFFF, "Clearing sensor"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // The old module goes before the new one is made and before the box is reset. A protocol
        // object destroyed after the reset would count LiveObjects down from 0 to -1, and its
        // calls would land in the new case's record.
        module_.reset();
        std::string error;
        module_ = library_.CreateModule(&host_, error);
        ASSERT_TRUE(module_) << error;
        *box_ = TFakeMps4Box{};
        box_->Statuses = c.Statuses;
        const IntfPtr<IXrayDeviceInstance> instance = ConfigureMpse();
        // Arm is not used, because it waits for as_expose. The first case has no WAITXRAY and
        // would not get there, and the others pass through that state on the way to the one under
        // test.
        ASSERT_TRUE(instance->OpenDevice());
        ASSERT_TRUE(instance->GetDeviceInfo()->OpenConnection());
        instance->GetDeviceInfo()->StartXray(0, 0);
        const std::string text = c.Text;
        // The text is awaited because it tells the cases apart: PROCESSING and IMGRDY both give
        // state 6, style 0 and the same colour. Once it is there, the remaining values can be read
        // without a further wait.
        EXPECT_TRUE(RunUntil([&] { return instance->GetButtonAppearance()->Text == text; }))
            << instance->GetButtonAppearance()->Text;
        EXPECT_EQ(c.State, instance->GetAcquireState());
        EXPECT_EQ(c.Style, instance->GetButtonAppearance()->Style);
        EXPECT_EQ(c.Color, instance->GetButtonAppearance()->Color);
        instance->GetDeviceInfo()->CloseConnection(true);
        Settle();
    }
}

TEST_F(Cygnus4ModuleTest, TheSessionReachedFromTheCaptureMeansIdle)
{
    const IntfPtr<IXrayDeviceInstance> instance = ConfigureMpse();
    Arm(*instance);
    // The calls made while arming are dropped, so that the list below holds just what the failed
    // close causes.
    host_.Calls.clear();
    // The close request fails: the driver falls back to the session at once.
    box_->FailingCall = "SendClose";
    instance->GetDeviceInfo()->StopXray();
    instance->GetDeviceInfo()->CloseConnection(false);
    // There is no wait here. The failing SendClose returns -1 and sends no CLOSE message, so the
    // change to idle has to happen within the two calls above.
    EXPECT_EQ(as_idle, instance->GetAcquireState());
    EXPECT_EQ((Strings{"DeviceStateChanged(0)"}), StateCalls());
    // Started again from the open session: opened, preparing, then ready.
    box_->FailingCall.clear();
    box_->Statuses = {"IDLE", "WAITXRAY"};
    // The first Arm has used up both statuses. Without setting the index back, the box would leave
    // further status requests unanswered and the second Arm would wait in vain.
    box_->NextStatus = 0;
    host_.Calls.clear();
    Arm(*instance);
    EXPECT_EQ((Strings{"DeviceStateChanged(2)", "DeviceStateChanged(1)", "DeviceStateChanged(3)"}), StateCalls());
}

TEST_F(Cygnus4ModuleTest, ARefusedStartLeavesTheDeviceIdleWithTheReason)
{
    // -1 means found, so 0 stands for a box that was not found. FindSensorBox itself still returns
    // 0 for success; the driver has to look at the result, not just at the return code.
    box_->FindResult = 0;
    const IntfPtr<IXrayDeviceInstance> instance = ConfigureMpse();
    ASSERT_TRUE(instance->OpenDevice());
    ASSERT_TRUE(instance->GetDeviceInfo()->OpenConnection());
    instance->GetDeviceInfo()->StartXray(0, 0);
    EXPECT_EQ(as_idle, instance->GetAcquireState());
    // The check guards back(), which must not be called on an empty list.
    ASSERT_FALSE(link_.Messages.empty());
    EXPECT_EQ("Sensorbox not found (10.0.0.9)", link_.Messages.back());
}

TEST_F(Cygnus4ModuleTest, TheDeviceKeepsItsAddressesAndFiltersInTheModuleIni)
{
    // The input mixes given and omitted keys. The comma in 1,5 is read as a decimal separator and
    // written back as 1.5, and the unreadable abc comes out as 1.7E308. Keys that are absent here,
    // such as both ports, appear in the saved text with their defaults.
    ConfigureMpse("MPS4HostIP=10.0.0.9\r\nMPS4LocalIP=10.0.0.2\r\nResponseTimeOut=45500\r\n"
                  "NoiseFilterStrengthCCD76=1,5\r\nSuperFilterAmCCD78=abc\r\nHighResSensorCCD38=0\r\n");
    const std::string saved = SavedConfig();
    for (const char* line : {"MPS4HostIP=10.0.0.9", "MPS4LocalIP=10.0.0.2", "MPS4HostPort=104", "MPS4LocalPort=1000",
                             "ResponseTimeOut=45500", "NoiseFilterStrengthCCD76=1.5", "NoiseFilterStrengthCCD38=1.2",
                             "SuperFilterAmCCD78=1.7E308", "SuperFilterSdCCD38=2", "HighResSensorCCD38=0",
                             "EnableNoiseFilterCCD78=1", "EnableMedianFilterCCD76=0"})
        EXPECT_NE(std::string::npos, saved.find(line)) << line << "\n" << saved;
    // The CCD types are written in the order CCD38, CCD76, CCD78.
    EXPECT_LT(saved.find("HighResSensorCCD38"), saved.find("HighResSensorCCD76"));
    // This shows that the keys are grouped by CCD type. Were they grouped by key name,
    // HighResSensorCCD78 would stand before SuperFilterAmCCD76.
    EXPECT_LT(saved.find("SuperFilterAmCCD76"), saved.find("HighResSensorCCD78"));
}

TEST_F(Cygnus4ModuleTest, OldSettingsGiveAnAssignedMpseDeviceEvenWithoutAnyOfItsKeys)
{
    struct TCase {
        const char* Old;
        const char* HostLine;
        const char* PortLine;
    };
    // The first file has some of the device's keys, the second has none of them. The second must
    // give a device too, with the default address and port.
    const TCase cases[] = {
        {"[Xray]\r\nMPS4HostIP=10.1.1.1\r\nMPS4HostPort=2104\r\nEnableMedianFilterCCD76=1\r\n", "MPS4HostIP=10.1.1.1",
         "MPS4HostPort=2104"},
        {"[Xray]\r\nAutoSave=1\r\n", "MPS4HostIP=192.168.0.110", "MPS4HostPort=104"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Old);
        // One module serves both cases, so the device of the first has to go before exactly one is
        // expected again.
        module_->ClearDeviceInstances();
        TNotingConfig config;
        module_->LoadXraySettings(&config, folder_.WriteFile("old.ini", c.Old), "");
        ASSERT_EQ(1, module_->GetDeviceInstanceCount());
        EXPECT_EQ((Strings{"Progeny MPSe/VisionDX@-1"}), config.Assigned);
        const std::string saved = SavedConfig();
        EXPECT_NE(std::string::npos, saved.find(c.HostLine)) << saved;
        EXPECT_NE(std::string::npos, saved.find(c.PortLine)) << saved;
        EXPECT_NE(std::string::npos, saved.find("MPS4LocalPort=1000")) << saved;
    }
    // The saved text is now that of the last case, whose file does not mention this key, so the
    // default 0 is expected. The order of the cases matters for this line.
    EXPECT_NE(std::string::npos, SavedConfig().find("EnableMedianFilterCCD76=0"));
}

TEST_F(Cygnus4ModuleTest, DetectionFindsTheVendorsLibrariesInTheVendorFolderOnly)
{
    struct TCase {
        const char* Name;
        std::vector<const char*> Files;
        int32_t TakenIntraOralPlace;
        bool Result;
        Strings Assigned;
    };
    // The result tells whether a library was found, Assigned which devices got a place. They
    // differ in the last case: the component is found, yet place 2 is taken and nothing is
    // assigned.
    const TCase cases[] = {
        {"nothing", {}, -1, false, {}},
        {"the newer suite library only", {"Progeny.SDK.Win32.so"}, -1, false, {}},
        {"the protocol component", {"MPS4Protocol.so"}, -1, true, {"Progeny MPSe/VisionDX@-1"}},
        {"the older suite library", {"ProgenySDKWin32.so"}, -1, true, {"Progeny Vision DX sensor@-1"}},
        // The first device takes the intra-oral places the second needs as well: the config
        // double does not fill its places, so both are offered free places.
        {"both", {"MPS4Protocol.so", "ProgenySDKWin32.so"}, -1, true,
         {"Progeny MPSe/VisionDX@-1", "Progeny Vision DX sensor@-1"}},
        {"an intra-oral place taken", {"MPS4Protocol.so"}, 2, true, {}},
    };
    fs::remove(VendorFolder(Mps4SdkName) + "/MPS4Protocol.so");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both folders are emptied for each case, because a file left from an earlier one would be
        // detected again.
        for (const char* sdk : {Mps4SdkName, ProgenySdkName})
            for (const auto& entry : fs::directory_iterator(VendorFolder(sdk))) fs::remove(entry.path());
        // The file name decides the folder. The content is a single "x", which could not be loaded
        // as a library, so detection has to go by the presence of the file.
        for (const std::string file : c.Files)
            folder_.WriteFile(VendorFile(file == "MPS4Protocol.so" ? Mps4SdkName : ProgenySdkName, file), "x");
        module_->ClearDeviceInstances();
        TNotingConfig config;
        config.TakenIntraOralPlace = c.TakenIntraOralPlace;
        EXPECT_EQ(c.Result, module_->DetectDevices(&config));
        EXPECT_EQ(c.Assigned, config.Assigned);
        EXPECT_EQ(int32_t(c.Assigned.size()), module_->GetDeviceInstanceCount());
    }
    // A kind the configuration holds already is found but not offered again.
    TNotingConfig holding;
    holding.DeviceIDs[0] = "Progeny MPSe/VisionDX";
    // The file is written again so that this check does not lean on the last case. The suite
    // folder has to be without ProgenySDKWin32.so, as that case leaves it, or a suite device would
    // be offered and the count would not be 0.
    folder_.WriteFile(VendorFile(Mps4SdkName, "MPS4Protocol.so"), "x");
    module_->ClearDeviceInstances();
    EXPECT_TRUE(module_->DetectDevices(&holding));
    EXPECT_EQ(0, module_->GetDeviceInstanceCount());
}

TEST_F(Cygnus4ModuleTest, DriverInstallationFollowsTheAssignedDevices)
{
    const std::string install = folder_.PathOf("install");
    folder_.WriteFile("install-marker", "");
    fs::create_directories(install + "/Drivers/Dental/Progeny/SDK/Mps4");
    folder_.WriteFile("install/Drivers/Dental/Progeny/SDK/Mps4/MPS4Protocol.so", "component");
    struct TCase {
        const char* Name;
        std::map<int, std::string> DeviceIDs;
        bool ComponentThere;
        int32_t Answer;
        bool Result;
        bool Copied;
        size_t Boxes;
    };
    // The second case writes the ID in lower case: installation ignores case, whereas
    // CreateDeviceInstance compares exactly. Answer matters where a question is asked, which takes
    // an MPSe device and a component already in the vendor folder.
    const TCase cases[] = {
        {"no device of this module", {{0, "Other"}}, false, 1, false, false, 0},
        {"an MPSe device", {{0, "progeny mpse/visiondx"}}, false, 1, true, true, 0},
        {"an MPSe device, the component there, answered Yes", {{0, "Progeny MPSe/VisionDX"}}, true, mrYes, true, true, 1},
        {"an MPSe device, the component there, answered No", {{0, "Progeny MPSe/VisionDX"}}, true, mrNo, true, false, 1},
        {"a suite device", {{1, "Progeny Vision DX sensor"}}, false, 1, false, false, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string target = folder_.PathOf("target");
        // A component copied by the previous case would make the check for the copy succeed by
        // itself, so the target starts empty.
        fs::remove_all(target);
        fs::create_directories(target);
        fs::remove(VendorFolder(Mps4SdkName) + "/MPS4Protocol.so");
        if (c.ComponentThere) folder_.WriteFile(VendorFile(Mps4SdkName, "MPS4Protocol.so"), "x");
        link_.Answer = c.Answer;
        link_.Messages.clear();
        TNotingConfig config;
        config.DeviceIDs = c.DeviceIDs;
        // True does not imply a copy: with the answer No the call still succeeds, but the target
        // stays without the component.
        EXPECT_EQ(c.Result, module_->InstallDriver(&config, install, target));
        EXPECT_EQ(c.Copied, fs::exists(target + "/MPS4Protocol.so"));
        EXPECT_EQ(c.Boxes, link_.Messages.size());
        // The suite device causes a message too, but without the component in place, so its text
        // is not compared here.
        if (c.ComponentThere && !link_.Messages.empty()) {
            EXPECT_EQ("Progeny SDK found in folder '" + VendorFolder(Mps4SdkName) + "/'\r\n\r\nInstall the SDK anyway?",
                      link_.Messages.front());
        }
    }
}

TEST_F(Cygnus4ModuleTest, ASuiteDeviceDeliversItsImageAndClosingTheModuleReleasesTheSdk)
{
    // The SDK2 library in the vendor folder, its fake wrapper beside the module.
    folder_.WriteFile(VendorFile(ProgenySdkName, "Progeny.SDK.Win32.so.2.1.0"), "sdk");
    // The link's target is relative and is resolved in the vendor folder. The version 2.1.0 in it
    // corresponds to 2_1_0 in the wrapper's file name below, so the two names have to change
    // together.
    fs::create_symlink("Progeny.SDK.Win32.so.2.1.0", VendorFolder(ProgenySdkName) + "/Progeny.SDK.Win32.so");
    const std::string wrapper = folder_.PathOf("lib/ProgenySdkWrapper_2_1_0.so");
    fs::copy_file(OB_FAKE_PROGENY_WRAPPER_V2, wrapper);
    fs::permissions(wrapper, fs::perms(0755));
    LoadConfig("[Progeny Mps4]\r\nInstanceCount=1\r\n[Progeny Mps4;0]\r\nDeviceID=Progeny ClearVision sensor\r\n"
               "InstanceID={0A1B2C3D-1111-2222-3333-444455556666}\r\nUseFilters=0\r\n");
    ASSERT_TRUE(module_->OpenModule());
    const IntfPtr<IXrayDeviceInstance> instance = module_->GetDeviceInstance(0);
    instance->Activate();
    // The second round proves that the SDK can be loaded and used again after the module has
    // released it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        host_.Images.clear();
        ASSERT_TRUE(instance->OpenDevice());
        ASSERT_TRUE(instance->GetDeviceInfo()->OpenConnection());
        instance->GetDeviceInfo()->StartXray(0, 0);
        ASSERT_TRUE(RunUntil([&] { return instance->GetAcquireState() == as_expose; }))
            << int(instance->GetAcquireState()) << " " << (link_.Messages.empty() ? "" : link_.Messages.back());
        // The wrapper the driver loaded: the test's handle reaches the same library.
        void* loaded = ::dlopen(wrapper.c_str(), RTLD_NOW | RTLD_NOLOAD);
        // RTLD_NOLOAD gives a handle only for a library that is already in the process, so a
        // non-null result shows that the driver loaded the wrapper. The handle counts as a
        // reference and is closed below; left open, it would keep the library loaded and fail the
        // check after CloseModule.
        ASSERT_NE(nullptr, loaded);
        // The script lives inside the wrapper, so the reference is valid only while the library
        // stays loaded. Each round fetches it anew.
        TFakeProgenyScript& script = *reinterpret_cast<TFakeProgenyScriptFunction>(::dlsym(loaded, FakeProgenyScriptName))();
        script.Width = 3;
        script.Height = 2;
        // Width x Height = 3 x 2 needs six pixels. The script has to be complete before the
        // delivery function is called.
        script.Pixels = {100, 200, 300, 400, 500, 600};
        reinterpret_cast<void (*)()>(::dlsym(loaded, "FakeProgenyDeliverImage"))();
        ::dlclose(loaded);
        ASSERT_TRUE(RunUntil([&] { return host_.Images.size() == 1; }));
        EXPECT_EQ(MxFormatDib, host_.Images.front().Record.Format);
        instance->GetDeviceInfo()->CloseConnection(false);
        module_->CloseModule();
        // A null handle means that the last reference is gone. The connection was closed first,
        // and the instance stays in use for the next round although its module was closed.
        EXPECT_EQ(nullptr, ::dlopen(wrapper.c_str(), RTLD_NOW | RTLD_NOLOAD)) << "the module's close releases the SDK";
        ASSERT_TRUE(module_->OpenModule());
    }
}

}  // namespace
}  // namespace orbenta::MxSensCygnus4::test
