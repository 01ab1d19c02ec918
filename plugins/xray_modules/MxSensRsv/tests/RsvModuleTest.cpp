// The RSV module: what it offers the host, its configured sensors' keys, the wireless box's open
// with its firmware rule, the detection of an RSV3 sensor, the driver installation that does
// nothing, and the wireless box's settings frame on this machine's Bluetooth serial ports.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/IniFiles.h"
#include "plugins/xray_modules/MxSensRsv/E2vUsbMod.h"
#include "plugins/xray_modules/MxSensRsv/RsvHdCfgFrames.h"
#include "plugins/xray_modules/MxSensRsv/tests/RsvTestSupport.h"

namespace orbenta::MxSensRsv::test {
namespace {

using RsvModuleTest = RsvFixture;

// Nothing is installed before Module() is called, so what the module offers must not depend on a
// vendor library being present.
TEST_F(RsvModuleTest, TheModuleOffersTheWirelessBoxThenTheRsv3Sensor)
{
    TRsvModule& module = Module();
    EXPECT_EQ("RSV", module.GetModuleName());
    EXPECT_EQ("RSVHD", module.GetModuleCode());
    EXPECT_EQ(1, module.GetModuleOpenMode());
    EXPECT_EQ(1, module.GetDeviceStartMode());
    EXPECT_EQ(0, module.GetPollMode());
    EXPECT_EQ(2, module.GetXrayTriggerMode());
    EXPECT_FALSE(module.GetUsesAllDevices());
    ASSERT_EQ(2, module.GetDeviceInfoCount());
    struct TCase {
        std::string Name, Description, DeviceID;
        bool Sound;
    };
    // The order counts: the rows are compared with GetDeviceInfo by index, and the port check
    // below expects port selection of index 1, the RSV3 row, and not of the wireless box.
    const std::vector<TCase> expected = {{"RsvHd", "RSVHD wireless Sensor", "RSVHD Sensor", true},
                                         {"RSV3", "RSV3", "RSV3", true}};
    for (int i = 0; i < 2; ++i) {
        const IntfPtr<IXRayDeviceInfo> connection = module.GetDeviceInfo(i);
        EXPECT_EQ(expected[i].Name, connection->GetDeviceName());
        EXPECT_EQ(expected[i].Description, connection->GetDescription());
        EXPECT_EQ(expected[i].DeviceID, connection->GetDeviceID());
        EXPECT_EQ(CategoryBit(TXrayDeviceCategory::dtIntraOral), connection->GetSupportedCategories());
        EXPECT_EQ(expected[i].Sound, connection->GetExposureSoundSupport());
        EXPECT_EQ(i == 1, connection->SupportsPortSelection());
    }
    // The USB box is known by its device ID but not offered: its sensor finds no connection.
    for (const char* id : {RsvHdWirelessDeviceID, Rsv3DeviceID}) EXPECT_TRUE(module.CreateDeviceInstance(id)) << id;
    // The wireless box's ID with one character added must give no instance, so a match on the
    // beginning of an ID is not enough.
    EXPECT_FALSE(module.CreateDeviceInstance("RSVHD Sensor2"));
    const IntfPtr<IXrayDeviceInstance> usb = module.CreateDeviceInstance(RsvHdUsbDeviceID);
    ASSERT_TRUE(usb);
    EXPECT_FALSE(usb->GetDeviceInfo());
}

// The table has two leading entries and then 32 teeth, eight per quadrant, at index 2 + quadrant *
// 8 + position with both counted from zero.
TEST_F(RsvModuleTest, TheToothDefaultsMirrorByQuadrant)
{
    const TDefaultRotations rotations = Module().GetToothDefaults();
    EXPECT_EQ(3, rotations[0]);
    EXPECT_EQ(1, rotations[1]);
    // Quadrant by quadrant: positions 1 to 3, then 4 to 8.
    const int front[4] = {0, 0, 2, 2}, back[4] = {1, 3, 3, 1};
    // Quadrant 2, position 4 is entry 2 + 16 + 4 = 22 and must hold back[2] = 3. A failure prints
    // both numbers counted from one, here "35".
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        for (int position = 0; position < 8; ++position)
            EXPECT_EQ(position < 3 ? front[quadrant] : back[quadrant], rotations[2 + quadrant * 8 + position])
                << quadrant + 1 << position + 1;
}

TEST_F(RsvModuleTest, TheWirelessSensorsKeysAndDefaults)
{
    // The two checks below see the values of a new sensor, before any settings were loaded into
    // it.
    TRsvHdWirelessSensor& sensor = AddSensor<TRsvHdWirelessSensor>(RsvHdWirelessDeviceID);
    EXPECT_EQ(0, sensor.RsvHdBtCommPort);
    EXPECT_EQ(5, sensor.RsvHdRetries);
    TMemIniFile ini("");
    const std::string section = sensor.GetSectionName();
    EXPECT_EQ("RSV;0", section);
    // The retries key is left out, so the 5 expected after loading shows that a missing key gives
    // the default and not zero.
    ini.WriteInteger(section, "RsvHdBtCommPort", 7);
    ini.WriteInteger(section, "FirmwareVersion", 0x321);
    sensor.LoadSettings(ini);
    EXPECT_EQ(7, sensor.RsvHdBtCommPort);
    EXPECT_EQ(5, sensor.RsvHdRetries);
    EXPECT_EQ(0x321, sensor.FirmwareVersion);
    // Saving goes to a second ini, so the values read back cannot be left over from the one
    // loaded. The fallback 0 differs from the expected values, which makes an unwritten key fail
    // the test.
    TMemIniFile written("");
    sensor.SaveSettings(written);
    EXPECT_EQ(7, written.ReadInteger(section, "RsvHdBtCommPort", 0));
    EXPECT_EQ(5, written.ReadInteger(section, "RsvHdRetries", 0));
    EXPECT_EQ(0x321, written.ReadInteger(section, "FirmwareVersion", 0));
}

TEST_F(RsvModuleTest, ABoxWithoutFirmwareVersionRefusesToOpen)
{
    // With the library in place, the refusal to open cannot come from a missing library; the
    // sensor's unset firmware version is what remains.
    InstallBox();
    AddSensor<TRsvHdWirelessSensor>(RsvHdWirelessDeviceID);
    TXRayDeviceInfo& connection = *Module().DevicesInfo.FindByDeviceID(RsvHdWirelessDeviceID);
    EXPECT_FALSE(connection.DoOpenConnection());
    ASSERT_EQ(1u, link_.Messages.size());
    EXPECT_EQ(FirmwareNotSetText, link_.Messages[0]);
    // The refusal has to come before the library is asked to open the box. A log that was not
    // written at all also counts as no call.
    EXPECT_FALSE(Called("rsvhd.log", "OpenDevice"));
}

TEST_F(RsvModuleTest, BoxesBelowRevision320SpeakTheOldProtocol)
{
    InstallBox();
    TRsvHdWirelessSensor& sensor = AddSensor<TRsvHdWirelessSensor>(RsvHdWirelessDeviceID);
    TXRayDeviceInfo& connection = *Module().DevicesInfo.FindByDeviceID(RsvHdWirelessDeviceID);
    // The two revisions lie on either side of the limit: 0x31F is the last that needs the old
    // protocol, 0x320 the first that does not.
    for (const auto& [revision, old] : std::vector<std::pair<int32_t, bool>>{{0x31F, true}, {0x320, false}}) {
        // Called searches the whole log, so a SetOldProtocol line from the 0x31F round would
        // otherwise be found again in the 0x320 round.
        std::filesystem::remove(folder_.PathOf("rsvhd.log"));
        sensor.FirmwareVersion = revision;
        ASSERT_TRUE(connection.DoOpenConnection()) << (link_.Messages.empty() ? "" : link_.Messages.back());
        EXPECT_EQ(old, Called("rsvhd.log", "SetOldProtocol")) << revision;
        // The connection is closed inside the loop, so that the next round opens it afresh with
        // the other revision.
        EXPECT_TRUE(connection.DoCloseConnection(false));
    }
}

TEST_F(RsvModuleTest, TheBoxsImageIsDeliveredAsAnUprightDibAt19Micrometres)
{
    InstallBox();
    // The script is written before the connection opens. Its steps are used up by the two polls
    // below: after the first the connection is in exposure, after the second the 7 by 5 image has
    // arrived.
    Script("rsvhd.script", "status 18\nstatus 21\nimage 7 5\n");
    TRsvHdWirelessSensor& sensor = AddSensor<TRsvHdWirelessSensor>(RsvHdWirelessDeviceID);
    sensor.FirmwareVersion = 0x321;
    TXRayDeviceInfo& connection = *Module().DevicesInfo.FindByDeviceID(RsvHdWirelessDeviceID);
    ASSERT_TRUE(connection.DoOpenConnection());
    // The test polls by hand, which lets it look at the state between the two steps.
    TRsvHdDriver::Shared().PollStatus();
    EXPECT_EQ(as_expose, connection.GetAcquireState());
    TRsvHdDriver::Shared().PollStatus();
    ASSERT_EQ(1u, host_.Images.size());
    const TMxImageRecord& record = host_.Images[0].Record;
    EXPECT_EQ(MxFormatDib, record.Format);
    EXPECT_EQ(19.0, record.PixelSizeX);
    EXPECT_EQ(1.0, record.DeviceFactor);
    EXPECT_EQ(0, record.Category);
    // The DIB's rows go bottom-up: its first row is the picture's last, whose samples are highest.
    const std::string& dib = host_.Images[0].Bytes;
    // The header points into the recorded bytes, so it holds only as long as the host's image list
    // is not changed.
    const auto* header = reinterpret_cast<const TBitmapInfoHeader*>(dib.data());
    EXPECT_EQ(7, header->biWidth);
    EXPECT_EQ(5, header->biHeight);
    // The samples follow the header and a palette of 256 entries of 4 bytes. With the usual
    // 40-byte header that is byte 40 + 1024 = 1064.
    const auto* bits = reinterpret_cast<const uint8_t*>(dib.data()) + header->biSize + 256 * 4;
    // DIB rows are padded to a multiple of 4 bytes, so 7 samples of one byte take 8. Offset 4 * 8
    // = 32 is therefore the start of the fifth and last stored row, the top row of the picture.
    EXPECT_GT(bits[0], bits[4 * 8]);
    EXPECT_EQ(as_idle, connection.GetAcquireState());
    // No image file was left in the private temporary folder.
    std::error_code error;
    // With the error code passed, a cache folder that was never created gives an empty walk
    // instead of an exception, and the check then holds too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.PathOf("cache"), error))
        EXPECT_NE(".bmp", entry.path().extension()) << entry.path();
    connection.DoCloseConnection(false);
}

// A copy of the module (as the host makes for its dialogs) drives the box: the image reaches the
// copy's connection, and the original going away leaves the copy's driver running.
TEST_F(RsvModuleTest, TheBoxsImageReachesTheCopyThatOpenedIt)
{
    InstallBox();
    Script("rsvhd.script", "status 18\nstatus 21\nimage 7 5\n");
    AddSensor<TRsvHdWirelessSensor>(RsvHdWirelessDeviceID).FirmwareVersion = 0x321;
    // The original opens and closes once, so that the library's driver is its own.
    TXRayDeviceInfo& original = *Module().DevicesInfo.FindByDeviceID(RsvHdWirelessDeviceID);
    ASSERT_TRUE(original.DoOpenConnection());
    original.DoCloseConnection(false);
    // The copy's host is declared before the copy, so it is destroyed after it, even when a failed
    // assertion leaves the test early.
    TRsvHost copyHost;
    IntfPtr<IXRayModule> copy = module_->CloneModule(&copyHost);
    auto& copied = *static_cast<TRsvModule*>(copy->GetModuleObject());
    // The copy has device instances of its own. Its first one is activated here, as AddSensor does
    // for the original's.
    copied.GetDeviceInstance(0)->Activate();
    TXRayDeviceInfo& connection = *copied.DevicesInfo.FindByDeviceID(RsvHdWirelessDeviceID);
    ASSERT_TRUE(connection.DoOpenConnection());
    // The original goes while the copy's connection is open. From here on the reference named
    // original dangles, and a call of Module() would build a new module.
    module_.reset();
    // This is asked before Shared() is used, so the driver found is the one that outlived the
    // original module.
    ASSERT_NE(nullptr, TRsvHdDriver::SharedIfAny());
    TRsvHdDriver::Shared().PollStatus();
    TRsvHdDriver::Shared().PollStatus();
    // The picture must be at the host that was given to CloneModule, and the first module's host
    // must have received nothing.
    EXPECT_EQ(1u, copyHost.Images.size());
    EXPECT_TRUE(host_.Images.empty());
    connection.DoCloseConnection(false);
    // The copy is released here, before TearDown shuts the module library down and releases the
    // drivers.
    copy.reset();
}

// The refusals come first, each for a different reason: no library, an RSV3 sensor already
// configured, an occupied first position. The last call must succeed with the same configuration
// that was refused at the start, so the installed library alone made the difference.
TEST_F(RsvModuleTest, DetectionAddsOneRsv3SensorOnlyWhenItsLibraryIsInstalledAndThereIsRoom)
{
    TRsvModule& module = Module();
    TRsvInformConfig empty;
    EXPECT_FALSE(module.DetectDevices(&empty)) << "no RSV3 library";
    InstallRsv3();
    TRsvInformConfig withRsv3({Rsv3DeviceID});
    EXPECT_FALSE(module.DetectDevices(&withRsv3));
    TRsvInformConfig occupied;
    occupied.IntraOral0 = "{another}";
    EXPECT_FALSE(module.DetectDevices(&occupied));
    // Counted before the successful call, this shows that the refused detections left no instance
    // behind.
    EXPECT_EQ(0, module.GetDeviceInstanceCount());
    EXPECT_TRUE(module.DetectDevices(&empty));
    EXPECT_EQ(std::vector<std::string>{Rsv3DeviceID}, empty.Assigned);
    EXPECT_EQ(1, module.GetDeviceInstanceCount());
    EXPECT_TRUE(module.IsModified());
}

TEST_F(RsvModuleTest, TheDriverInstallationCopiesNothing)
{
    InstallRsv3();
    TRsvInformConfig config({Rsv3DeviceID});
    const std::string source = folder_.PathOf("source");
    std::filesystem::create_directories(source + "/Drivers/Dental/RSV/RSV3/SDK");
    // The source holds a file under the driver's path, so an absent target cannot be explained by
    // there being nothing to copy.
    std::ofstream(source + "/Drivers/Dental/RSV/RSV3/SDK/Rsv3.dll") << "x";
    EXPECT_FALSE(Module().InstallDriver(&config, source, folder_.PathOf("target")));
    EXPECT_FALSE(std::filesystem::exists(folder_.PathOf("target")));
}

TEST_F(RsvModuleTest, TheWirelessFrameListsTheBluetoothPortsAndNamesAMissingOne)
{
    const std::string dev = folder_.PathOf("dev");
    std::filesystem::create_directories(dev);
    // Two names are usable ports. "ttyS0" has another prefix and "rfcommX" has no number, so both
    // must be left out.
    for (const char* name : {"rfcomm3", "rfcomm12", "ttyS0", "rfcommX"}) std::ofstream(dev + "/" + name);
    const auto ports = BluetoothSerialPorts(dev);
    // The order is by number: sorted as text, "rfcomm12" would come before "rfcomm3".
    EXPECT_EQ((std::vector<std::pair<std::string, int32_t>>{{"COM3", 3}, {"COM12", 12}}), ports);

    TRsvHdWirelessSensor& sensor = AddSensor<TRsvHdWirelessSensor>(RsvHdWirelessDeviceID);
    sensor.RsvHdBtCommPort = 12;
    sensor.FirmwareVersion = 0x31F;
    // The frame gets the test's device folder, so the ports of the machine running the test play
    // no part.
    TRsvHDWirelessSensorCfgFrame frame(nullptr, dev);
    frame.EditedInstance = &sensor;
    frame.LoadFromObject();
    EXPECT_EQ("COM12", frame.PortCb->currentText().toStdString());
    // The version is shown as four hexadecimal digits, so 0x31F becomes 031F.
    EXPECT_EQ("Firmware 031F", frame.FirmwareLabel->text().toStdString());
    EXPECT_TRUE(link_.Messages.empty());
    // Index 0 is COM3, the first of the two listed ports, and saving must turn it back into the
    // number 3.
    frame.PortCb->setCurrentIndex(0);
    frame.RetriesEdit->setValue(9);
    frame.SaveToObject();
    EXPECT_EQ(3, sensor.RsvHdBtCommPort);
    EXPECT_EQ(9, sensor.RsvHdRetries);
    // A stored port this machine does not have: named, no selection, and kept on saving.
    sensor.RsvHdBtCommPort = 5;
    frame.LoadFromObject();
    ASSERT_EQ(1u, link_.Messages.size());
    EXPECT_EQ("The configured sensor box port (COM5) does not exist.", link_.Messages[0]);
    EXPECT_EQ(-1, frame.PortCb->currentIndex());
    // With no port selected, saving must leave the stored 5 alone instead of writing a number
    // taken from index -1.
    frame.SaveToObject();
    EXPECT_EQ(5, sensor.RsvHdBtCommPort);
}

}  // namespace
}  // namespace orbenta::MxSensRsv::test
