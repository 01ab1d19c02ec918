// The module's DSD connections against the scripted engine: what they hand the driver when they
// open, how its states show on the device button, how its images reach the host, stitching, and
// the Scanora 3D's CT request.
#include <gtest/gtest.h>

#include "acquisition/prefilters/PreFiltersCfg.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/xray_modules/MxSensDigora/tests/DigoraTestSupport.h"

namespace orbenta::MxSensDigora::test {
namespace {

// The store is an ini file in these tests, and the whole registry path serves as the section name;
// MCmode and StitchMode are read and written below it.
constexpr const char* kDsdUidKey = "HKEY_LOCAL_MACHINE\\Software\\Soredex\\DSD\\UID";

// Adds the steps the tests share: opening a device by its ID, describing a raw image file and
// reading the button text. The scripted engine, host, link and folder come from DigoraTest.
class DigoraConnectionsTest : public DigoraTest {
protected:
    // The device of DeviceID opened through the framework.
    TXRayDeviceInstance& Opened(const std::string& DeviceID)
    {
        TXRayDeviceInstance& device = Device(DeviceID);
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value. A failed opening is therefore recorded, and the test runs on with a device that
        // isn't open.
        EXPECT_TRUE(device.GetDeviceInfo()->OpenConnection());
        return device;
    }
    // A raw image file of 4 x 3 pixels described as the engine describes it.
    TDsdImageParms Image(int32_t ImageType, double MagFactor)
    {
        std::string bytes;
        // Two bytes a pixel, low byte first: 60 EA is 60000 and E8 03 is 1000. The first row of
        // four pixels is bright and the other eight are dark, 24 bytes in all, which matches 4 x 3
        // pixels of 16 bits. The explicit length 2 keeps each pixel at two bytes.
        for (int i = 0; i < 12; ++i) bytes += i < 4 ? std::string("\x60\xEA", 2) : std::string("\xE8\x03", 2);
        TDsdImageParms params;
        params.FileName = folder_.WriteFile("scan.raw", bytes);
        params.Format = DsdFormatRaw;
        params.Bits = 16;
        params.Width = 4;
        params.Height = 3;
        // The two sizes differ on purpose of checking: a hand-over that swapped the axes would
        // show up as 43 and 42.
        params.PixelSizeH = 42;
        params.PixelSizeV = 43;
        params.ImageType = ImageType;
        params.MagFactor = MagFactor;
        return params;
    }
    static std::string ButtonText(TXRayDeviceInstance& Device) { return Device.Connection->Button.Text; }
};

// Every row is reported through the engine, so the whole way from control to driver to connection
// to device is covered, not just a mapping table.
TEST_F(DigoraConnectionsTest, DriverStatesShowAsAcquisitionStates)
{
    TXRayDeviceInstance& device = Opened("Digora Optime");
    TFakeDsdControl& engine = *engine_.Control(dsdOptime);
    // Only states with a meaning for the user have a number of their own; the rest share 2. The
    // last row reports a bare 40 instead of a named state and expects that same 2.
    const struct {
        uint8_t State, AcquireState;
    } cases[] = {{dsdLoaded, 2},     {dsdLocking, 2},    {dsdLocked, 2},       {dsdOpened, 2},       {dsdInitializing, 1},
                 {dsdConnected, 7},  {dsdDisconnected, 8}, {dsdInSetup, 7},    {dsdScanning, 5},     {dsdGettingImage, 6},
                 {dsdRemovePlate, 11}, {dsdPlateDetected, 9}, {dsdClosing, 2}, {dsdReopening, 2},    {dsdTimeOut, 2},
                 {40, 2}};
    for (const auto& c : cases) {
        // Rows in sequence often expect the same value, such as dsdLoaded and dsdLocking with 2.
        // Going through dsdConnected (7) first means a leftover from the previous row can't pass;
        // the dsdConnected row itself goes through dsdScanning (5) instead.
        engine.Report(dsdConnected == c.State ? dsdScanning : dsdConnected);  // a change each time
        engine.Report(c.State);
        EXPECT_EQ(c.AcquireState, device.GetAcquireState()) << int(c.State);
        // None of these states may end the framework's connection, not even dsdClosing or
        // dsdDisconnected. Unloading does that and has its own test.
        EXPECT_EQ(csOpened, device.Connection->ConnectionState) << int(c.State);
    }
    // The button follows the state, and the host heard of it.
    engine.Report(dsdScanning);
    EXPECT_EQ(clBlue, device.Connection->Button.Color);
    // The number in the call is the acquisition state, 5 as in the dsdScanning row, not the
    // driver's state.
    EXPECT_EQ("DeviceStateChanged(5)", host_.Calls.back());
}

TEST_F(DigoraConnectionsTest, StitchingAndErrorsChangeOnlyTheButton)
{
    TXRayDeviceInstance& device = Opened("Digora Optime");
    TFakeDsdControl& engine = *engine_.Control(dsdOptime);
    // Sets a known acquisition state of 7, so that the checks after stitching and after the error
    // can prove it was left alone.
    engine.Report(dsdConnected);
    engine.Report(dsdStitching);
    EXPECT_EQ(7, device.GetAcquireState());
    EXPECT_EQ(5, device.Connection->Button.Style);
    EXPECT_EQ(clNavy, device.Connection->Button.Color);
    EXPECT_EQ(clWhite, device.Connection->Button.TextColor);
    EXPECT_EQ("Stitching...", ButtonText(device));

    engine.Report(dsdError);
    // Still the 7 from dsdConnected: an error recolours the button and changes its text but leaves
    // the acquisition state.
    EXPECT_EQ(7, device.GetAcquireState());
    EXPECT_EQ(clRed, device.Connection->Button.Color);
    EXPECT_EQ("- Error -", ButtonText(device));
}

TEST_F(DigoraConnectionsTest, ADriverThatUnloadsWhileOpenClosesTheConnection)
{
    TXRayDeviceInstance& device = Opened("Digora Toto");
    // The driver has to be up first, since the unload closes the connection only as a step down
    // from a loaded state.
    engine_.Control(dsdToto)->Report(dsdConnected);
    engine_.Control(dsdToto)->Report(dsdUnloaded);
    EXPECT_EQ(csClosed, device.Connection->ConnectionState);
    EXPECT_EQ(as_idle, device.GetAcquireState());
    // A driver that is unloaded and stays so is only prepared.
    TXRayDeviceInstance& other = Opened("Digora PDC");
    auto& connection = ConnectionOf(other);
    TDsdDriver& driver = *DsdDrivers().FindDriver(dsdExcelD);
    // Calls the connection directly with dsdUnloaded for both states, which describes a driver
    // that did not move. The engine's reports can't be relied on to deliver such a non-change, and
    // the connection must stay open here.
    connection.DriverStateChanged(driver, dsdExcelD, dsdUnloaded, dsdUnloaded);
    EXPECT_EQ(as_Prepared, other.GetAcquireState());
    EXPECT_EQ(csOpened, other.Connection->ConnectionState);
}

TEST_F(DigoraConnectionsTest, OpeningHandsTheDevicesSettingsToTheDriver)
{
    // The settings are set before the opening because the driver receives them as part of its open
    // call; the engine keeps that call's settings in LastOpen.
    auto& device = static_cast<TDigoraDevice2&>(Device("Digora Optime"));
    device.WorkingDir = folder_.PathOf("work");
    device.EnableTimeout = true;
    // Both timeouts lie outside the accepted range: 0 is raised to 1 and 60000 is cut to 50000, as
    // the checks on LastOpen show.
    device.FirstDisconnectTimeout = 0;
    device.NextDisconnectTimeout = 60000;
    ASSERT_TRUE(device.GetDeviceInfo()->OpenConnection());
    const TDsdOpenSettings& open = engine_.Control(dsdOptime)->LastOpen;
    EXPECT_EQ(folder_.PathOf("work"), open.WorkingDir);
    EXPECT_TRUE(open.EnableTimeout);
    EXPECT_EQ(1, open.FirstTimeout);
    EXPECT_EQ(50000, open.NextTimeout);

    // A PCT2 asks for raw 16-bit files.
    Opened("Digora PCT2");
    // The bits and the format have to agree, since the file is read according to them.
    EXPECT_EQ(16, engine_.Control(dsdPct)->LastOpen.DefaultImageBits);
    EXPECT_EQ(DsdFormatRaw, engine_.Control(dsdPct)->LastOpen.DefaultImageFormat);
}

TEST_F(DigoraConnectionsTest, ACranexDPassesItsSimulationSwitchOnEveryOpening)
{
    auto& device = static_cast<TDigoraPpc&>(Device("Digora Cranex-D"));
    device.Simulation = true;
    // The second round opens a connection that has been closed before, so a switch passed only at
    // the first opening would fail here.
    for (int i = 0; i < 2; ++i) {
        // Without clearing, the message of the first round would satisfy the check in the second.
        link_.Log.clear();
        ASSERT_TRUE(device.GetDeviceInfo()->OpenConnection());
        EXPECT_TRUE(engine_.Control(dsdCranexD)->LastOpen.Simulation);
        EXPECT_TRUE(Logged("PPC simulation enabled."));
        device.GetDeviceInfo()->CloseConnection(false);
    }
    device.Simulation = false;
    ASSERT_TRUE(device.GetDeviceInfo()->OpenConnection());
    EXPECT_FALSE(engine_.Control(dsdCranexD)->LastOpen.Simulation);
    EXPECT_TRUE(Logged("PPC simulation disabled."));
}

TEST_F(DigoraConnectionsTest, AnOpeningThatStopsBelowOpenedFails)
{
    // The script lets the engine climb no further than dsdLoaded, which is below dsdOpened. The
    // connection must then report failure and end in csError instead of waiting in a half-open
    // state.
    engine_.OpenClimbOf[dsdToto] = {dsdLoaded};
    TXRayDeviceInstance& device = Device("Digora Toto");
    EXPECT_FALSE(device.GetDeviceInfo()->OpenConnection());
    EXPECT_EQ(csError, device.Connection->ConnectionState);
}

TEST_F(DigoraConnectionsTest, AnOptimeSwitchesMultiConnectOffBeforeTheControlLoads)
{
    {
        // The block writes the starting value "1" to disk before any device opens. TMemIniFile
        // works in memory until UpdateFile, and the directory must exist by then.
        TMemIniFile ini(StoreFile());
        std::filesystem::create_directories(std::filesystem::path(StoreFile()).parent_path());
        ini.WriteString(kDsdUidKey, "MCmode", "1");
        ini.UpdateFile();
    }
    std::string seenAtOpen;
    // Runs just before the engine opens and reads the file anew, so seenAtOpen holds what the
    // control would find at that moment. Checking the file after the opening couldn't tell whether
    // the write came in time.
    engine_.BeforeOpen = [&](uint8_t) { seenAtOpen = TMemIniFile(StoreFile()).ReadString(kDsdUidKey, "MCmode", ""); };
    TXRayDeviceInstance& device = Opened("Digora Optime");
    EXPECT_EQ("0", seenAtOpen);
    EXPECT_TRUE(Logged("Disabling MultiConnect"));

    // With the driver loaded nothing is written, whatever the device says.
    {
        // Puts the "1" back, so that a further write by the connection would be visible as "0".
        TMemIniFile ini(StoreFile());
        ini.WriteString(kDsdUidKey, "MCmode", "1");
        ini.UpdateFile();
    }
    device.Connection->CloseConnection(false);
    // Sets the state by hand to get a loaded driver with a closed connection. seenAtOpen changing
    // from "0" to "1" proves both that the hook ran again and that the opening wrote nothing.
    DsdDrivers().FindDriver(dsdOptime)->State = dsdLoaded;
    ASSERT_TRUE(device.GetDeviceInfo()->OpenConnection());
    EXPECT_EQ("1", seenAtOpen);

    // A device that keeps multi-connect leaves it on.
    DsdDrivers().FindDriver(dsdOptime)->Close(dsdUnloaded, false);
    auto& keeps = static_cast<TDigoraBaseOpt&>(Device("Digora Optime"));
    // The driver was unloaded just above, so this switch is the only thing left that can keep the
    // value at "1".
    keeps.DisableMultiConnect = false;
    ASSERT_TRUE(keeps.GetDeviceInfo()->OpenConnection());
    EXPECT_EQ("1", seenAtOpen);
}

// Stitching is switched through an interface of the connection. The mode is kept in the registry
// store, and the control is closed and opened again around each change.
TEST_F(DigoraConnectionsTest, TurningStitchingOnOrOffReopensTheOptime)
{
    {
        std::filesystem::create_directories(std::filesystem::path(StoreFile()).parent_path());
        TMemIniFile ini(StoreFile());
        ini.WriteString(kDsdUidKey, "StitchMode", "0");
        ini.UpdateFile();
    }
    TXRayDeviceInstance& device = Opened("Digora Optime");
    // The interface is asked for at run time because not every connection offers it; the Toto
    // checked below does not.
    const IntfPtr<IXrayStitchingControl> stitching = Supports<IXrayStitchingControl>(device.GetDeviceInfo().get());
    ASSERT_TRUE(stitching);
    EXPECT_FALSE(Supports<IXrayStitchingControl>(Device("Digora Toto").GetDeviceInfo().get()));
    EXPECT_FALSE(stitching->GetStitchingEnabled());
    // Drops the calls of the first opening, so that the list compared later holds only what the
    // two switches caused.
    engine_.Calls.clear();

    EXPECT_TRUE(stitching->SetStitchingEnabled(true));
    EXPECT_TRUE(stitching->GetStitchingEnabled());
    EXPECT_EQ("1", TMemIniFile(StoreFile()).ReadString(kDsdUidKey, "StitchMode", ""));
    EXPECT_TRUE(stitching->SetStitchingEnabled(false));
    EXPECT_EQ("0", TMemIniFile(StoreFile()).ReadString(kDsdUidKey, "StitchMode", ""));
    // Each switch costs one close down to state 0 and one opening, so two switches give exactly
    // four calls in this order.
    EXPECT_EQ((std::vector<std::string>{"3:Close(0,false)", "3:Open(4)", "3:Close(0,false)", "3:Open(4)"}),
              engine_.Calls);
    // The framework's connection stays open and bound.
    EXPECT_EQ(csOpened, device.Connection->ConnectionState);
    // The control was reopened behind the framework's back. A report that still reaches the device
    // shows that the binding survived.
    engine_.Control(dsdOptime)->Report(dsdConnected);
    EXPECT_EQ(7, device.GetAcquireState());
}

TEST_F(DigoraConnectionsTest, ImagesReachTheHostWithTheMagnificationFactor)
{
    // The Optime, Excel-D and Novus rows pass a real factor through unchanged, 1.25 or 1.1, and
    // turn 0.0 into -1.0. The FMX ignores the engine's factor and hands on 1.0 for both 0.0 and
    // 1.3.
    const struct {
        const char* DeviceID;
        uint8_t DeviceType;
        int32_t ImageType;
        double MagFactor, DeviceFactor;
        TXrayDeviceCategory Category;
    } cases[] = {
        {"Digora Optime", dsdOptime, 1, 0.0, -1.0, TXrayDeviceCategory::dtIntraOral},
        {"Digora Optime", dsdOptime, 1, 1.25, 1.25, TXrayDeviceCategory::dtIntraOral},
        {"Digora PDC", dsdExcelD, 3, 1.1, 1.1, TXrayDeviceCategory::dtCeph},
        {"Digora Cranex-Novus", dsdCranexNovus, 2, 0.0, -1.0, TXrayDeviceCategory::dtPan},
        {"Digora FMX", dsdFmx, 1, 0.0, 1.0, TXrayDeviceCategory::dtIntraOral},
        {"Digora FMX", dsdFmx, 1, 1.3, 1.0, TXrayDeviceCategory::dtIntraOral},
    };
    for (const auto& c : cases) {
        // The checks look at the first image only, so those of earlier rows have to go.
        host_.Images.clear();
        Opened(c.DeviceID);
        engine_.Control(c.DeviceType)->ReportImage(Image(c.ImageType, c.MagFactor));
        // ASSERT, because the next line takes element 0 and an empty list would be read out of
        // bounds.
        ASSERT_EQ(1u, host_.Images.size()) << c.DeviceID;
        const TMxImageRecord& record = host_.Images[0].Record;
        EXPECT_EQ(c.DeviceFactor, record.DeviceFactor) << c.DeviceID << " " << c.MagFactor;
        // The category follows the image type in these rows: 1 gives intra-oral, 2 panoramic and 3
        // cephalometric.
        EXPECT_EQ(static_cast<uint8_t>(c.Category), record.Category) << c.DeviceID;
        EXPECT_EQ(MxFormatDib, record.Format);
        EXPECT_EQ(42.0, record.PixelSizeX);
        EXPECT_EQ(43.0, record.PixelSizeY);
        // The size comes from the engine's 42 and 43, so the host must not take it from the bitmap
        // header instead.
        EXPECT_FALSE(record.PixelSizeFromBitmap);
        EXPECT_EQ(0.0, record.Shadow);
        EXPECT_EQ(1.0, record.Highlight);
        EXPECT_EQ(4, DibWidth(host_.Images[0].Bytes.data()));
        EXPECT_TRUE(host_.FreedByHost);
    }
    // Only the connections without their own road log the hand-over.
    EXPECT_TRUE(Logged("Sending image"));
}

TEST_F(DigoraConnectionsTest, EachConnectionFiltersWithTheSettingItsDevicesImagesTake)
{
    // Inverts one named filter only, sends the same raw image and returns its first pixel byte.
    // Two runs then differ only if one of the two names is the filter in use; a filter the
    // connection doesn't take leaves the pixel as it was.
    const auto firstPixel = [&](const std::string& DeviceID, uint8_t DeviceType, int32_t ImageType,
                                const std::string& Negative) {
        auto& device = static_cast<TDigoraDevice2&>(Opened(DeviceID));
        // Sets every filter on each run, clearing the one a previous run inverted. The order in
        // which the two arguments of an EXPECT_NE are evaluated isn't fixed, so no run may depend
        // on another.
        for (int i = 0; i < device.PreFilters.Count(); ++i)
            device.PreFilters.Item(i)->Negative = device.PreFilters.Item(i)->Name == Negative;
        host_.Images.clear();
        engine_.Control(DeviceType)->ReportImage(Image(ImageType, 0));
        EXPECT_EQ(1u, host_.Images.size()) << DeviceID;
        // at() throws on an empty list, which stops the test cleanly after the recorded failure
        // instead of reading a missing image.
        const std::string& dib = host_.Images.at(0).Bytes;
        // The pixels of a DIB start after its header and palette, whose size depends on the
        // header.
        return static_cast<uint8_t>(dib[static_cast<size_t>(DibHeaderAndPaletteSize(dib.data()))]);
    };
    // A Novus filters a tomographic image with the "Pan" setting; the Excel-D with "Tomo".
    EXPECT_NE(firstPixel("Digora Cranex-Novus", dsdCranexNovus, 4, "Pan"),
              firstPixel("Digora Cranex-Novus", dsdCranexNovus, 4, "Tomo"));
    EXPECT_NE(firstPixel("Digora PDC", dsdExcelD, 4, "Tomo"), firstPixel("Digora PDC", dsdExcelD, 4, "Pan"));
    // The FMX always takes "Intra".
    EXPECT_NE(firstPixel("Digora FMX", dsdFmx, 3, "Intra"), firstPixel("Digora FMX", dsdFmx, 3, "Ceph"));
}

TEST_F(DigoraConnectionsTest, WithoutAnActiveDeviceOrAfterClosingNoImageIsRead)
{
    TXRayDeviceInstance& device = Opened("Digora Optime");
    TFakeDsdControl& engine = *engine_.Control(dsdOptime);
    // The connection stays open here, so the missing active device is the only reason to drop the
    // image.
    static_cast<TXRayDeviceInstance&>(device).Deactivate();
    // The log must be empty of earlier readings, because the check is that no reading is logged:
    // the file isn't even opened, not just kept from the host.
    link_.Log.clear();
    engine.ReportImage(Image(1, 0));
    EXPECT_TRUE(host_.Images.empty());
    EXPECT_FALSE(Logged("Reading DSD image received as RAW: " + folder_.PathOf("scan.raw")));

    // Now the other way round: the device is active again and the connection is closed. The engine
    // still reports, as a control may after a close.
    device.Activate();
    device.GetDeviceInfo()->CloseConnection(false);
    engine.ReportImage(Image(1, 0));
    engine.Report(dsdConnected);
    EXPECT_TRUE(host_.Images.empty());
    EXPECT_EQ(as_idle, device.GetAcquireState());
}

TEST_F(DigoraConnectionsTest, AFailedCloseIsLoggedNotShown)
{
    TXRayDeviceInstance& device = Opened("Digora Toto");
    // The engine refuses the close with this text. The connection must turn that into a false
    // result and a log line, with no message box for the user.
    engine_.Control(dsdToto)->CloseFailure = "scanner busy";
    // DoClose is called on the connection itself, so its own result is seen rather than the
    // framework's.
    auto& connection = ConnectionOf(device);
    EXPECT_FALSE(connection.DoClose(false));
    EXPECT_TRUE(Logged("Error closing Dsd driver: scanner busy"));
    EXPECT_TRUE(link_.Messages.empty());
    // Closing without a driver list is nothing to fail.
    FreeDsdDrivers();
    EXPECT_TRUE(connection.DoCloseConnection(false));
}

TEST_F(DigoraConnectionsTest, TheCountdownShowsOnAGreenButton)
{
    TXRayDeviceInstance& device = Opened("Digora Optime");
    engine_.Control(dsdOptime)->ReportCountdown(12);
    EXPECT_EQ("Expose now....! 12 s", ButtonText(device));
    EXPECT_EQ(1, device.Connection->Button.Style);
    EXPECT_EQ(clGreen, device.Connection->Button.Color);
    EXPECT_EQ(clWhite, device.Connection->Button.TextColor);
}

TEST_F(DigoraConnectionsTest, ThePatientsNameGoesToTheScannerOnlyWithPatientData)
{
    Opened("Digora Toto");
    // Filters the engine's calls anew on each use, so clearing engine_.Calls between cases is
    // enough to start over.
    const auto nameCalls = [&] {
        std::vector<std::string> names;
        for (const std::string& call : engine_.Calls)
            if (call.find("SetPatientName") != std::string::npos) names.push_back(call);
        return names;
    };
    EXPECT_TRUE(nameCalls().empty());

    link_.WithPatient = true;
    const struct {
        const char *First, *Last, *Room, *Name;
    } cases[] = {{"Ada", "Lind", "", "Ada Lind"},
                 {"", "Lind", "R12", "R12 Lind"},
                 {"Ada", "", "", "Ada"},
                 {"", "", "", ""}};
    // Each row reopens the device, because the name is handed over at the opening. The exact
    // comparison also proves that it is sent once only, and "R12" with "Lind" becomes "R12 Lind"
    // with a single blank.
    for (const auto& c : cases) {
        link_.FirstName = c.First;
        link_.LastName = c.Last;
        link_.RoomNumber = c.Room;
        engine_.Calls.clear();
        TXRayDeviceInstance& device = Opened("Digora PDC");
        EXPECT_EQ((std::vector<std::string>{std::string("2:SetPatientName(") + c.Name + ")"}), nameCalls());
        EXPECT_EQ(c.Name, DsdDrivers().FindDriver(dsdExcelD)->PatientName());
        // A connection left open would not go through the opening again for the next row.
        device.GetDeviceInfo()->CloseConnection(false);
    }
}

TEST_F(DigoraConnectionsTest, StartingScansThroughTheDriverWithTheConfiguredBrightness)
{
    TXRayDeviceInstance& fmx = Opened("Digora FMX");
    engine_.Control(dsdFmx)->ReportStatus(12);
    engine_.Calls.clear();
    fmx.GetDeviceInfo()->StartXray(xmNormal, 0);
    host_.Config.Brightness = 5;
    fmx.GetDeviceInfo()->StartXray(xmNormal, 0);
    // The brightness travels in the upper 16 bits with the lowest bit set: 5 x 65536 + 1 = 327681.
    // Without a configured brightness the argument is 0.
    EXPECT_EQ((std::vector<std::string>{"0:ActivateScan(0)", "0:ActivateScan(327681)"}), engine_.Calls);

    // A plate the scanner found itself: the driver's brightness comes from the configuration too.
    auto& driver = *DsdDrivers().FindDriverOf<TDsdFmxDriver>(dsdFmx);
    // Changed after the last scan, so the 7 in the driver proves that the configuration is read
    // when the plate is detected and not kept from the opening.
    host_.Config.Brightness = 7;
    engine_.Control(dsdFmx)->Report(dsdPlateDetected);
    EXPECT_EQ(7, driver.Brightness);
    EXPECT_TRUE(driver.UseBrightness);
    EXPECT_EQ(9, fmx.GetAcquireState());
    host_.Config.Brightness = 0;
    // Leaves dsdPlateDetected for a moment, so that the second report of it counts as a change and
    // the brightness of 0 is taken up.
    engine_.Control(dsdFmx)->Report(dsdScanning);
    engine_.Control(dsdFmx)->Report(dsdPlateDetected);
    EXPECT_FALSE(driver.UseBrightness);

    // A PCT2 scans a pending image.
    Opened("Digora PCT2");
    engine_.Control(dsdPct)->ReportStatus(18);
    engine_.Calls.clear();
    Device("Digora PCT2").GetDeviceInfo()->StartXray(xmNormal, 0);
    EXPECT_EQ((std::vector<std::string>{"1:ActivateScan(4096)"}), engine_.Calls);
}

TEST_F(DigoraConnectionsTest, AnExcelDSwitchesTheMoritaFiltersOffWhenItOpens)
{
    Opened("Digora PDC");
    // The file is read again from disk, so the value must have been written out and not only kept
    // in memory.
    EXPECT_EQ("0", TMemIniFile(StoreFile())
                       .ReadString("HKEY_CURRENT_USER\\Software\\JMorita\\Dixeld\\SoftwareAE", "bPanoramaFilter", ""));
}

TEST_F(DigoraConnectionsTest, ADevicesOwnAddressIsRegisteredAndNamesTheLock)
{
    auto& optime = ConnectionOf(Device("Digora Optime"));
    optime.BindDeviceIp("");
    EXPECT_EQ("", optime.LockName);
    DsdDrivers();  // the list exists from here on
    optime.BindDeviceIp("10.1.1.5");
    // The lock name is the device ID, a hyphen and the address, so two scanners of the same kind
    // at different addresses don't block each other.
    EXPECT_EQ("Digora Optime-10.1.1.5", optime.LockName);
    EXPECT_EQ("10.1.1.5", optime.GetDriverIp());
    optime.BindDeviceIp("");
    EXPECT_EQ("Digora Optime-10.1.1.5", optime.LockName);
}

TEST_F(DigoraConnectionsTest, TheConnectionsDescribeThemselves)
{
    const struct {
        const char* DeviceID;
        const char* Name;
        TXrayDeviceCategories Categories;
        int32_t DeviceNumber, Setting2;
    } cases[] = {{"Digora FMX", "FMX", 0x01, -1, -1},          {"Digora Optime", "Optime", 0x01, -1, -1},
                 {"Digora PCT2", "PCT2", 0x3E, 0, 13},          {"Digora PDC", "Excel-D", 0x3E, 1, 24},
                 {"Digora Cranex-D", "Cranex-D", 0x06, 1, 24},  {"Digora Cranex-Novus", "Novus", 0x0A, 2, 25},
                 {"Digora Cranex-Novus e", "Novus e", 0x0A, 2, 25}, {"Digora Scanora 3D", "Scanora3D", 0x16, -1, -1},
                 {"Digora Toto", "Toto (IAM)", 0x01, -1, -1}};
    for (const auto& c : cases) {
        // No device is opened here: names, categories and capabilities have to be available from a
        // closed connection, too.
        const IntfPtr<IXRayDeviceInfo> info = Device(c.DeviceID).GetDeviceInfo();
        EXPECT_EQ(c.Name, info->GetDeviceName()) << c.DeviceID;
        EXPECT_EQ(c.Name, info->GetDescription()) << c.DeviceID;
        EXPECT_EQ(c.Categories, info->GetSupportedCategories()) << c.DeviceID;
        EXPECT_EQ(c.DeviceNumber, info->GetDeviceNumber()) << c.DeviceID;
        EXPECT_EQ(c.Setting2, info->GetSetting2()) << c.DeviceID;
        // Preset to the opposite of what is expected, so a device that offers multi-image by
        // default has to set byDefault itself. Only the two combined are checked, since the value
        // means little when support is denied.
        bool forced = true, byDefault = false;
        const bool multi = info->GetMultiImageSupport(forced, byDefault);
        const bool optimeOr3D = std::string(c.DeviceID) == "Digora Optime" || std::string(c.DeviceID) == "Digora Scanora 3D";
        EXPECT_EQ(optimeOr3D, multi && byDefault) << c.DeviceID;
        EXPECT_EQ(std::string(c.DeviceID) == "Digora Optime", info->SupportsXrayCommand()) << c.DeviceID;
        EXPECT_EQ(std::string(c.DeviceID) == "Digora FMX", info->GetCapability10()) << c.DeviceID;
    }
}

TEST_F(DigoraConnectionsTest, StartingAScanora3DAsksTheHostForACtRecording)
{
    TXRayDeviceInstance& device = Opened("Digora Scanora 3D");
    // The category is chosen on the module before the start, because the request to the host is
    // made during StartXray.
    module_->SetDeviceCategory(TXrayDeviceCategory::dtTomo);
    device.GetDeviceInfo()->StartXray(xmNormal, 0);
    // The host does the recording, so the start must not leave the device in an acquiring state.
    EXPECT_EQ(as_idle, device.GetAcquireState());
    // The recording is requested before the automatic 2D import, and the exact list rules out any
    // further request.
    EXPECT_EQ((std::vector<std::string>{"TakeRecording(Scanora3DCT,4)", "StartAuto2DImport(Scanora3DCT)"}),
              link_.Requests);
}

}  // namespace
}  // namespace orbenta::MxSensDigora::test
