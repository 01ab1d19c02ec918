// The DSD drivers of the module against the scripted engine: time-outs, the vendor's switches and
// addresses in the settings store, calibration files, scan starts and their errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/xray_modules/MxSensDigora/tests/DigoraTestSupport.h"

namespace orbenta::MxSensDigora::test {
namespace {

namespace fs = std::filesystem;

// Both the module's own store and the counting one take this whole path as one flat key; in the
// store file it is the section name. The tests below keep StitchMode and MCmode under it.
constexpr const char* kUidKey = "HKEY_LOCAL_MACHINE\\Software\\Soredex\\DSD\\UID";

// The library's store, with every write counted.
class TCountingStore : public IDsdSettingsStore {
public:
    // The list of writes belongs to the fixture, not to the store, because the store is handed
    // over to the library and a test still has to read the writes afterwards.
    explicit TCountingStore(std::vector<std::string>& Writes) : writes_(Writes) {}
    bool KeyExists(const std::string& Key) const override { return values_.contains(Key); }
    std::optional<std::string> ReadValue(const std::string& Key, const std::string& Name) const override
    {
        // Looks up with find and at instead of operator[], which would create the key on a mere
        // read and turn KeyExists true. A missing key and a missing name both give nullopt, so a
        // caller tells them apart only through KeyExists.
        const auto key = values_.find(Key);
        if (key == values_.end() || !key->second.contains(Name)) return std::nullopt;
        return key->second.at(Name);
    }
    void WriteValue(const std::string& Key, const std::string& Name, const std::string& Value) override
    {
        // Records name and value without the key, so "StitchMode=0" looks the same whichever key
        // it went to.
        writes_.push_back(Name + "=" + Value);
        values_[Key][Name] = Value;
    }
    // Open to the tests so that they can seed values directly: such seeding makes the key exist
    // but does not pass WriteValue, and so leaves the list of writes empty.
    std::map<std::string, std::map<std::string, std::string>> values_;

private:
    std::vector<std::string>& writes_;
};

class DsdDriverTest : public DigoraTest {
protected:
    TCountingStore& CountingStore()
    {
        auto store = std::make_unique<TCountingStore>(writes_);
        // The reference is taken before the move, since the pointer is empty afterwards. It stays
        // usable until the library's store is replaced, which TearDown does.
        TCountingStore& result = *store;
        SetDsdSettingsStore(std::move(store));
        return result;
    }
    // Looks the driver up anew on each call and dereferences it without a check, so the Optime
    // driver must be in the list.
    TDsdOptimeDriver& Optime() { return *DsdDrivers().FindDriverOf<TDsdOptimeDriver>(dsdOptime); }

    // Outlives the store that refers to it: TearDown drops the store before the fixture's members
    // are destroyed.
    std::vector<std::string> writes_;
};

TEST_F(DsdDriverTest, TheListHoldsEveryDeviceTypeButScanoraDAndSopix)
{
    for (uint8_t type = 0; type <= 17; ++type) {
        const bool expected = type != dsdScanoraD && type != dsdSopix;
        // The cast to int makes a failure print the type as a number; a uint8_t would be streamed
        // as a character.
        EXPECT_EQ(expected, DsdDrivers().FindDriverQuiet(type) != nullptr) << int(type);
    }
    // The quiet search still logs the unknown type, but the link gets no message box. That is the
    // difference from FindDriver below.
    EXPECT_TRUE(Logged("Unknown DSD device 9"));
    EXPECT_TRUE(link_.Messages.empty());
    // The package's calls show it, and the list's operations do nothing for it.
    EXPECT_EQ(nullptr, DsdDrivers().FindDriver(dsdSopix));
    EXPECT_EQ(std::vector<std::string>{"Unknown DSD device 10"}, link_.Messages);
    EXPECT_EQ(dsdUnloaded, DsdDrivers().GetState(dsdScanoraD));
    DsdDrivers().Activate(dsdScanoraD, dsdConnected);
    DsdDrivers().Deactivate(dsdScanoraD, dsdUnloaded);
    // One message from FindDriver above, then one each from GetState, Activate and Deactivate: the
    // calls stay harmless for a missing driver but are not silent.
    EXPECT_EQ(4u, link_.Messages.size());
    EXPECT_NE(nullptr, DsdDrivers().FindDriverOf<TDsdFmxDriver>(dsdFmx));
    EXPECT_NE(nullptr, DsdDrivers().FindDriverOf<TDsdPdcDriver>(dsdExcelD));
    EXPECT_NE(nullptr, DsdDrivers().FindDriverOf<TDsdCranexDDriver>(dsdCranexD));
    // The PCT's own files are 8-bit bitmaps; the others' raw.
    EXPECT_EQ(8, DsdDrivers().FindDriver(dsdPct)->DefaultImageBits);
    EXPECT_EQ(DsdFormatBitmap, DsdDrivers().FindDriver(dsdPct)->DefaultImageFormat);
}

TEST_F(DsdDriverTest, TimeOutsAreLimitedTo1To50000Seconds)
{
    // Covers both sides of each limit: 0 and -7 are raised to 1, 50001 and 60000 are lowered to
    // 50000, and 1, 40 and 50000 pass unchanged.
    const struct {
        int32_t Given, Kept;
    } cases[] = {{0, 1}, {-7, 1}, {1, 1}, {40, 40}, {50000, 50000}, {50001, 50000}, {60000, 50000}};
    TDsdDriver& driver = *DsdDrivers().FindDriver(dsdOptime);
    for (const auto& c : cases) {
        driver.SetFirstDisconnectTimeout(c.Given);
        driver.SetNextDisconnectTimeout(c.Given + 0);
        EXPECT_EQ(c.Kept, driver.FirstTimeout) << c.Given;
        EXPECT_EQ(c.Kept, driver.NextTimeout) << c.Given;
    }
}

TEST_F(DsdDriverTest, TheOptimeSwitchesAreWrittenOnlyWhenTheyChangeAndOnlyIntoAnExistingKey)
{
    TCountingStore& store = CountingStore();
    // No key: off, and nothing is made.
    EXPECT_FALSE(Optime().GetStitchingEnabled());
    EXPECT_FALSE(Optime().GetMultiConnectEnabled());
    // Turning a switch on while the key is missing is dropped without an error; the setter neither
    // creates the key nor writes the value.
    Optime().SetStitchingEnabled(true);
    EXPECT_TRUE(writes_.empty());

    // Creates the key by seeding, which is the condition for the setters to write from here on.
    store.values_[kUidKey]["StitchMode"] = "1";
    store.values_[kUidKey]["MCmode"] = "0";
    EXPECT_TRUE(Optime().GetStitchingEnabled());
    EXPECT_FALSE(Optime().GetMultiConnectEnabled());
    link_.Log.clear();
    // Both calls ask for the state already stored, so neither a write nor a log line may follow.
    Optime().SetStitchingEnabled(true);
    Optime().SetMultiConnectEnabled(false);
    EXPECT_TRUE(writes_.empty());
    EXPECT_TRUE(link_.Log.empty());

    Optime().SetStitchingEnabled(false);
    // The repeat finds "0" already stored, which is why the expected list holds StitchMode=0 once.
    Optime().SetStitchingEnabled(false);
    Optime().SetMultiConnectEnabled(true);
    EXPECT_EQ((std::vector<std::string>{"StitchMode=0", "MCmode=1"}), writes_);
    EXPECT_EQ((std::vector<std::string>{"Disabling stitching", "Enabling MultiConnect"}), link_.Log);
    EXPECT_FALSE(Optime().GetStitchingEnabled());
    EXPECT_TRUE(Optime().GetMultiConnectEnabled());
}

TEST_F(DsdDriverTest, TheSwitchesLiveInTheUsersStoreFile)
{
    {
        fs::create_directories(fs::path(StoreFile()).parent_path());
        // The section has to be in the file beforehand, as the switch is not written into a
        // missing key. The temporary stream closes at the end of the statement, so the text is on
        // disk before the driver is asked.
        std::ofstream(StoreFile()) << "[" << kUidKey << "]\nStitchMode=0\n";
    }
    Optime().SetStitchingEnabled(true);
    EXPECT_TRUE(Optime().GetStitchingEnabled());
    // A fresh TMemIniFile reads the disk, so this proves that the write reached the file and not
    // just the store's memory.
    EXPECT_EQ("1", TMemIniFile(StoreFile()).ReadString(kUidKey, "StitchMode", ""));
    EXPECT_TRUE(Logged("Enabling stitching"));
}

TEST_F(DsdDriverTest, AnIpAddressIsWrittenWhenItDiffersAndAnEmptyOneIsRefused)
{
    const std::string key = "HKEY_LOCAL_MACHINE\\Software\\Soredex\\Dsd\\Optime";
    EXPECT_EQ("", DsdDrivers().GetDeviceIp(dsdOptime));
    // Unlike the switches, the address is written even though its key does not exist yet.
    DsdDrivers().SetDeviceIp(dsdOptime, "10.0.0.7");
    EXPECT_EQ("10.0.0.7", DsdDrivers().GetDeviceIp(dsdOptime));
    EXPECT_EQ("10.0.0.7", TMemIniFile(StoreFile()).ReadString(key, "ScIP", ""));
    EXPECT_TRUE(Logged("Setting Optime IP to 10.0.0.7"));

    link_.Log.clear();
    // Setting the same address again must leave the log just cleared empty, since the driver
    // compares with the stored value first.
    DsdDrivers().SetDeviceIp(dsdOptime, "10.0.0.7");
    EXPECT_TRUE(link_.Log.empty());

    DsdDrivers().SetDeviceIp(dsdOptime, "");
    EXPECT_EQ((std::vector<std::string>{"The Optime default IP address is not configured."}), link_.Messages);
    EXPECT_EQ("10.0.0.7", DsdDrivers().GetDeviceIp(dsdOptime));
    // No driver: nothing.
    EXPECT_EQ("", DsdDrivers().GetDeviceIp(dsdSopix));
}

TEST_F(DsdDriverTest, CalibrationFilesGoBetweenTheVendorsFolderAndAChosenOne)
{
    const TDsdDriver& novus = *DsdDrivers().FindDriver(dsdCranexNovus);
    EXPECT_EQ(folder_.PathOf("common/Soredex/Digora"), novus.GetTempFolder());
    EXPECT_EQ(folder_.PathOf("common/CliniView/Temp/DSD/OP30"), DsdDrivers().FindDriver(dsdOp30)->GetTempFolder());
    EXPECT_EQ(folder_.PathOf("common/CliniView/Temp/DSD/Panexam"), DsdDrivers().FindDriver(dsdPanExam)->GetTempFolder());

    fs::create_directories(folder_.PathOf("backup"));
    // The vendor's folder does not exist at this point; the export reports that as having no files
    // instead of throwing.
    novus.ExportCalibrationFiles(folder_.PathOf("backup"));
    EXPECT_EQ((std::vector<std::string>{"No calibration files found"}), link_.Messages);

    // Import from a folder without calibration files: the folder is made, nothing copied.
    novus.ImportCalibrationFiles(folder_.PathOf("backup"));
    // An ASSERT because is_empty throws when the folder is missing.
    ASSERT_TRUE(fs::is_directory(novus.GetTempFolder()));
    EXPECT_TRUE(fs::is_empty(novus.GetTempFolder()));

    folder_.WriteFile("backup/pan.d32", "calibration");
    // The extension is matched regardless of case, and the copy keeps the spelling of its name.
    folder_.WriteFile("backup/CEPH.D32", "upper case");
    folder_.WriteFile("backup/notes.txt", "not one");
    novus.ImportCalibrationFiles(folder_.PathOf("backup"));
    EXPECT_TRUE(fs::exists(novus.GetTempFolder() + "/pan.d32"));
    EXPECT_TRUE(fs::exists(novus.GetTempFolder() + "/CEPH.D32"));
    EXPECT_FALSE(fs::exists(novus.GetTempFolder() + "/notes.txt"));

    fs::create_directories(folder_.PathOf("restore"));
    // An older file of the same name in the target must be overwritten: "old" becomes
    // "calibration".
    folder_.WriteFile("restore/pan.d32", "old");
    novus.ExportCalibrationFiles(folder_.PathOf("restore"));
    std::ifstream copied(folder_.PathOf("restore/pan.d32"));
    EXPECT_EQ("calibration", std::string(std::istreambuf_iterator<char>(copied), {}));
    // Still the single message of the first export: neither the imports, even the one that found
    // nothing, nor the successful export show one.
    EXPECT_EQ(1u, link_.Messages.size());
}

TEST_F(DsdDriverTest, ScanStartsPassTheDevicesModeAndReportAFailedStart)
{
    TDsdDriver& fmx = *DsdDrivers().FindDriver(dsdFmx);
    TDsdDriver& pct = *DsdDrivers().FindDriver(dsdPct);
    TDsdDriver& cranex = *DsdDrivers().FindDriver(dsdCranexD);
    // Closed drivers start nothing.
    DsdDrivers().StartScan(dsdPct);
    for (TDsdDriver* driver : {&fmx, &pct, &cranex}) driver->Open(dsdOpened);
    // Drops what opening the three drivers recorded, leaving just the scan starts to compare.
    engine_.Calls.clear();

    auto& brightness = static_cast<TDsdFmxDriver&>(fmx);
    engine_.Control(dsdFmx)->ReportStatus(8);
    DsdDrivers().StartScan(dsdFmx);  // no plate: nothing
    // Status 12 is "Plate inserted"; with it the same call that did nothing at status 8 reaches
    // the engine, as ActivateScan(0).
    engine_.Control(dsdFmx)->ReportStatus(12);
    DsdDrivers().StartScan(dsdFmx);
    brightness.Brightness = 3;
    // The brightness counts only with this flag set. It goes into the upper 16 bits with the
    // lowest bit set: 3 * 65536 + 1 = 196609.
    brightness.UseBrightness = true;
    DsdDrivers().StartScan(dsdFmx);
    engine_.Control(dsdPct)->ReportStatus(12);
    DsdDrivers().StartScan(dsdPct);
    // The PCT's mode follows its last reported status: 12 gives 8192, 18 gives 4096, and 9 below
    // starts nothing, so it adds no entry to the expected calls.
    engine_.Control(dsdPct)->ReportStatus(18);
    DsdDrivers().StartScan(dsdPct);
    engine_.Control(dsdPct)->ReportStatus(9);
    DsdDrivers().StartScan(dsdPct);
    // The Cranex-D starts without any status having been reported.
    DsdDrivers().StartScan(dsdCranexD);
    EXPECT_EQ((std::vector<std::string>{"0:ActivateScan(0)", "0:ActivateScan(196609)", "1:ActivateScan(8192)",
                                        "1:ActivateScan(4096)", "6:ActivateScan(65536)"}),
              engine_.Calls);
    EXPECT_TRUE(Logged("Using brightness 3"));
    EXPECT_TRUE(Logged("ActivateScan successful."));
    EXPECT_TRUE(link_.Messages.empty());

    // A result code from the engine becomes a message with the device's name in front and the
    // code's text after it.
    engine_.Control(dsdCranexD)->ScanResult = 13;
    DsdDrivers().StartScan(dsdCranexD);
    EXPECT_EQ((std::vector<std::string>{"Cranex-D error: Scanner error"}), link_.Messages);
}

TEST_F(DsdDriverTest, ATestImageNeedsAnOpenExcelDWithAParentWindow)
{
    auto& pdc = *DsdDrivers().FindDriverOf<TDsdPdcDriver>(dsdExcelD);
    pdc.SendTestImage();
    EXPECT_EQ((std::vector<std::string>{"Cannot send test image when driver is not opened"}), link_.Messages);
    pdc.Open(dsdOpened);
    // Being open is not enough: without a parent window the test image is refused with a second
    // message.
    pdc.SendTestImage();  // still no parent window
    EXPECT_EQ(2u, link_.Messages.size());
    int window = 0;
    pdc.SetParentWindow(&window);
    // Opened again because setting a new parent window closes the driver.
    pdc.Open(dsdOpened);
    engine_.Calls.clear();
    pdc.SendTestImage();
    EXPECT_EQ((std::vector<std::string>{"2:ActivateScan(2)"}), engine_.Calls);
    EXPECT_TRUE(Logged("Dsd.ActivateScan(2)"));
}

TEST_F(DsdDriverTest, ANewParentWindowClosesTheDriverAndTheNextOpeningMakesANewControl)
{
    TDsdDriver& driver = *DsdDrivers().FindDriver(dsdToto);
    driver.Open(dsdOpened);
    int window = 0;
    driver.SetParentWindow(&window);
    EXPECT_EQ(dsdUnloaded, driver.State);
    // Passing the window already set must not close anything; the expected calls hold just one
    // Close.
    driver.SetParentWindow(&window);  // the same: nothing
    driver.Open(dsdOpened);
    // The second "made" shows that the old control is not reopened: a control gets its parent
    // window when it is opened, so a new window takes a new control.
    EXPECT_EQ((std::vector<std::string>{"11:made", "11:Open(4)", "11:Close(0,false)", "11:made", "11:Open(4)"}),
              engine_.Calls);
    EXPECT_EQ(&window, engine_.Control(dsdToto)->LastOpen.ParentWindow);
}

TEST_F(DsdDriverTest, WithoutAVendorEngineADriverStaysUnloaded)
{
    // An empty factory, set before the driver is opened, leaves Open without a control. It then
    // returns with a log line and shows no error.
    SetDsdControlFactory({});
    TDsdDriver& driver = *DsdDrivers().FindDriver(dsdOptime);
    driver.Open(dsdOpened);
    EXPECT_EQ(dsdUnloaded, driver.State);
    EXPECT_TRUE(Logged("No DSD control available for Optime"));
}

TEST_F(DsdDriverTest, WhatTheImageHandlerThrowsIsReported)
{
    TDsdDriver& driver = *DsdDrivers().FindDriver(dsdToto);
    driver.Open(dsdOpened);
    driver.OnImage = [](TDsdDriver&, uint8_t, const TDsdImageParms&) { throw Exception("bad file"); };
    // The exception must not escape from the engine's callback; the driver catches it and puts its
    // text after a fixed first line and a blank one.
    engine_.Control(dsdToto)->ReportImage({});
    EXPECT_EQ((std::vector<std::string>{"Error reading DSD ImageData\r\n\r\nbad file"}), link_.Messages);
}

TEST_F(DsdDriverTest, TheMoritaFiltersAreSwitchedOffInTheUsersStore)
{
    EXPECT_TRUE(DisableMoritaEmbossFilter());
    // Constructed after the call, since the file is read on construction.
    const TMemIniFile ini(StoreFile());
    // The default is empty, so a value that was never written fails the comparison with "0".
    for (const char* value : {"iAdditionalFilterForPanorama", "bCephaloFilter", "bPanoramaFilter"})
        EXPECT_EQ("0", ini.ReadString("HKEY_CURRENT_USER\\Software\\JMorita\\Dixeld\\SoftwareAE", value, "")) << value;
}

TEST_F(DsdDriverTest, StatusTexts)
{
    EXPECT_EQ("OK", DigoraStatusText(1));
    EXPECT_EQ("Plate inserted", DigoraStatusText(12));
    EXPECT_EQ("Erasing plate/Remove plate", DigoraStatusText(19));
    // 0 and 21 lie just outside the run of known codes and show the fallback, which includes the
    // number; 30 is known again beyond that gap.
    EXPECT_EQ("Unknown status code: 0", DigoraStatusText(0));
    EXPECT_EQ("Device does not have IP address", DigoraStatusText(20));
    EXPECT_EQ("Unknown status code: 21", DigoraStatusText(21));
    EXPECT_EQ("Scan started", DigoraStatusText(30));
}

}  // namespace
}  // namespace orbenta::MxSensDigora::test
