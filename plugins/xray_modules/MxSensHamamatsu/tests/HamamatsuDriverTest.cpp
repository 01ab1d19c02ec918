// The DCam driver against the fake camera and image libraries: the climb's configuration order,
// CCD types against model numbers, the exposure's TIFF file (judged by tiffinfo) and pixel size,
// the capture time-out on the test's clock, the descent's calls, a lost unit, a missing library,
// the error texts and the value tables.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/tests/ChildProcess.h"
#include "plugins/xray_modules/MxSensHamamatsu/tests/HamamatsuTestSupport.h"

namespace orbenta::MxSensHamamatsu::test {
namespace {

using testing_support::TChildProcess;

// Drives the global driver through its states against the fake libraries and compares the calls
// logged, the messages shown and the state reached. The fixture supplies the scripts, the work
// folder and a clock that moves only when a test moves it. A test usually arms the capture,
// changes the script, and then calls PollTimerTick by hand in place of the timer. TakeCalls and
// TakeMessages hand over what has gathered so far, so each check sees only what came after the
// last one.
class HamamatsuDriverTest : public HamamatsuFixture {
protected:
    THamamatsuDriver& Driver() { return GlobalHamamatsuDriver(); }
    // Armed for an exposure with the calls of the climb dropped.
    void Arm()
    {
        Driver().ClimbTo(hsCapturing);
        // An ASSERT in a helper returns from the helper only, so the calling test goes on after a
        // failure here. The messages are printed because they tell why the climb stopped.
        ASSERT_EQ(hsCapturing, Driver().State()) << ::testing::PrintToString(TakeMessages());
        TakeCalls();
    }
    // Runs the tiffinfo program on the file and joins its output lines until there are no more, so
    // the file is judged by a reader other than the code that wrote it.
    std::string TiffInfo(const std::string& File)
    {
        TChildProcess tiffinfo(OB_TIFFINFO, {File}, true);
        std::string text;
        while (const std::optional<std::string> line = tiffinfo.ReadLine()) text += *line + "\n";
        return text;
    }
};

TEST_F(HamamatsuDriverTest, TheClimbConfiguresTheSensorInItsOrderAndArmsTheCapture)
{
    // Values unlike the defaults of the calls around them make it visible in the log which setting
    // went into which call.
    Driver().Gain = 3;
    Driver().Offset = 12;
    Driver().Binning = 1;
    Driver().CcdType = 2;
    Driver().DriveModeParam = 4000;
    Driver().ClimbTo(hsCapturing);
    EXPECT_EQ(hsCapturing, Driver().State());
    // The whole list is compared, so an extra, missing or swapped call fails the test. The size at
    // the end comes from the fake: 6 x 4 pixels of 2 bytes are 48.
    EXPECT_EQ((std::vector<std::string>{"DcamInitialize", "DcamOpen", "DcamSetDriveMode 1,4000", "DcamSetGain 3",
                                        "DcamSetOffset 12", "DcamSetBinning 1", "DcamSetCCDType 2",
                                        "DcamSetTriggerPolarity 1", "DcamSetTriggerMode 2", "DcamGetBitPerPixel",
                                        "DcamGetImageSize", "DcamGetFrameBytes", "DcamCapture 48"}),
              TakeCalls());
    EXPECT_NE(nullptr, Driver().ImageBits());
    EXPECT_TRUE(Driver().PollTimerActive());
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(HamamatsuDriverTest, ALibraryWithoutCcdTypesIsConfiguredWithTheModelNumber)
{
    // Exchanges the fake for the build that lacks the two CCD-type entries.
    InstallDcam(OB_FAKE_DCAM_LIB_MODELS);
    EXPECT_FALSE(Driver().SupportsCcdType());
    // Asking for CCD types is enough to load the library, and it stays loaded.
    EXPECT_EQ(hsLoaded, Driver().State());
    Driver().ModelNumber = 5;
    // Both settings are given, so the log shows that the model number is the one used.
    Driver().CcdType = 1;
    Driver().ClimbTo(hsCapturing);
    const std::vector<std::string> calls = TakeCalls();
    // Only the presence of the call is checked here; its place in the order is left open.
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "DcamSetModelNumber 5"));
    EXPECT_EQ(0, std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.starts_with("DcamSetCCD"); }));
}

TEST_F(HamamatsuDriverTest, ALibraryWithCcdTypesAnswersSoAfterAQuietLoad)
{
    EXPECT_TRUE(Driver().SupportsCcdType());
    // The question loads the library quietly; the flag must be down again afterwards, or later
    // load errors would not be shown.
    EXPECT_FALSE(Driver().QuietLoad);
}

// The exposure's frame as a 16-bit TIFF file in the private work folder, its pixel size by binning,
// and the sensor back at hsLoaded.
TEST_F(HamamatsuDriverTest, AnExposureIsSavedAsATiffFileWithThePixelSizeOfTheBinning)
{
    // The second pass arms the same driver again from hsLoaded, so it also shows that one exposure
    // leaves it ready for the next.
    for (const auto& [binning, pixelSize] : std::vector<std::pair<int32_t, double>>{{0, 20.0}, {1, 40.0}}) {
        Driver().Binning = binning;
        Arm();
        std::vector<std::pair<std::string, double>> files;
        std::string info;
        Driver().OnImageFile = [&](THamamatsuDriver&, const std::string& File, double Size) {
            files.emplace_back(File, Size);
            // Read inside the handler, which shows that the file is complete by the time the
            // driver reports it.
            info = TiffInfo(File);
        };
        // The fake answers status 1 while Exposed is false, so this tick must leave the capture
        // armed.
        Driver().PollTimerTick();
        ASSERT_EQ(hsCapturing, Driver().State()) << "no exposure yet";
        script_->Exposed = true;
        Driver().PollTimerTick();
        // An ASSERT, because files[0] is used below.
        ASSERT_EQ(1u, files.size()) << binning;
        EXPECT_EQ(folder_.PathOf("work/HamamatsuImg.tif"), files[0].first);
        EXPECT_EQ(pixelSize, files[0].second);
        EXPECT_NE(std::string::npos, info.find("Image Width: 6 Image Length: 4")) << info;
        EXPECT_NE(std::string::npos, info.find("Bits/Sample: 16")) << info;
        struct stat st {};
        ASSERT_EQ(0, ::stat(files[0].first.c_str(), &st));
        // The mask drops the file type and leaves the permission bits: reading and writing for the
        // owner alone.
        EXPECT_EQ(0600u, st.st_mode & 0777);
        // The exchange empties the log, so the second pass again expects a single entry. The 16 is
        // the depth of the file and the 12 that of the sensor.
        EXPECT_EQ((std::vector<std::string>{"DcamImgTiffSave 16,12"}), std::exchange(imgScript_->Calls, {}));
        EXPECT_EQ(hsLoaded, Driver().State());
        EXPECT_EQ(nullptr, Driver().ImageBits());
        // Must be cleared before the next pass, whose first tick expects no exposure yet.
        script_->Exposed = false;
        // The handler holds references to locals of this pass, so it is taken away before they go.
        Driver().OnImageFile = nullptr;
    }
    EXPECT_TRUE(TakeMessages().empty());
}

// A link left where the file goes is replaced, never followed.
TEST_F(HamamatsuDriverTest, TheTiffFileNeverFollowsALinkLeftInItsPlace)
{
    const std::string outside = folder_.PathOf("outside.txt");
    std::ofstream(outside) << "keep";
    // Opening this name for writing would go through the link and truncate outside.txt; the text
    // read back below shows whether that happened.
    fs::create_symlink(outside, folder_.PathOf("work/HamamatsuImg.tif"));
    Arm();
    script_->Exposed = true;
    Driver().PollTimerTick();
    // Looks at the name itself and not at what it points to.
    EXPECT_FALSE(fs::is_symlink(folder_.PathOf("work/HamamatsuImg.tif")));
    std::ifstream in(outside);
    std::string text;
    in >> text;
    EXPECT_EQ("keep", text);
}

TEST_F(HamamatsuDriverTest, AFailedSaveIsShownAndTheSensorStillGoesDown)
{
    Arm();
    // The fake still logs the save but answers 0, and the driver then asks for the last error to
    // build the message.
    imgScript_->FailSave = true;
    bool fired = false;
    Driver().OnImageFile = [&](THamamatsuDriver&, const std::string&, double) { fired = true; };
    script_->Exposed = true;
    Driver().PollTimerTick();
    // No file was written, so the handler must not be told of one.
    EXPECT_FALSE(fired);
    EXPECT_EQ(std::vector<std::string>{"Error 'An error occured while saving the file' during operation 'DcamImgTiffSave'"},
              TakeMessages());
    EXPECT_EQ(hsLoaded, Driver().State());
}

TEST_F(HamamatsuDriverTest, WithoutExposureTheCaptureTimesOutOnceAfterNinetySeconds)
{
    Arm();
    // One millisecond short of the limit; the step of 1 below reaches exactly 90,000, which
    // already counts as timed out.
    clock_ += 89'999;
    Driver().PollTimerTick();
    EXPECT_EQ(hsCapturing, Driver().State());
    EXPECT_TRUE(TakeMessages().empty());
    clock_ += 1;
    Driver().PollTimerTick();
    // A time-out goes down only as far as hsOpened, whereas a finished exposure ends at hsLoaded.
    EXPECT_EQ(hsOpened, Driver().State());
    EXPECT_EQ(std::vector<std::string>{"Timeout waiting for exposure"}, TakeMessages());
    // Far past a second limit: the ticks must neither warn again nor move the state.
    clock_ += 200'000;
    Driver().PollTimerTick();
    Driver().PollTimerTick();
    EXPECT_TRUE(TakeMessages().empty()) << "warned once";
    EXPECT_EQ(hsOpened, Driver().State());
}

TEST_F(HamamatsuDriverTest, TheDescentFromCapturingStopsClosesAndUninitializesEvenWhenOneFails)
{
    Arm();
    // Set after Arm, so that the climb is not affected. The failing call is the middle one of
    // three, and DcamUninitialize after it shows that the descent goes on.
    script_->Failing = {"DcamClose"};
    script_->LastError = 6;
    Driver().DescendTo(hsLoaded);
    EXPECT_EQ((std::vector<std::string>{"DcamStop", "DcamClose", "DcamUninitialize"}), TakeCalls());
    EXPECT_EQ(hsLoaded, Driver().State());
    EXPECT_EQ(std::vector<std::string>{"Error 'Not connected' during operation 'DcamClose'"}, TakeMessages());
}

TEST_F(HamamatsuDriverTest, ALostUnitTakesTheDriverToLoadedWithoutAMessage)
{
    Arm();
    // The unit state is looked at on the poll tick, so one tick is enough to notice the loss.
    script_->UnitState = DcamUnitLost;
    Driver().PollTimerTick();
    EXPECT_EQ(hsLoaded, Driver().State());
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(HamamatsuDriverTest, TheUnitInformationNeedsAnInitializedDriver)
{
    Driver().ClimbTo(hsLoaded);
    try {
        Driver().GetUnitType();
        // Reached only if the call above did not throw.
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ("Driver must be in state 'hsInitialized' or higher (currently in 'hsLoaded')", e.what());
    }
    // The same question works one state higher; the sensor need not be opened for it.
    Driver().ClimbTo(hsInitialized);
    EXPECT_EQ("C10153-03", Driver().GetUnitType());
    EXPECT_EQ("SN 4711", Driver().GetUnitSerialNumber());
    EXPECT_EQ("SSN 0815", Driver().GetSensorSerialNumber());
    EXPECT_EQ("FW 2.01", Driver().GetFirmwareVersion());
    EXPECT_EQ("DRV 1.0.0.1", Driver().GetDriverVersion());
    // A failure of the library gives an empty text here, while the wrong state gives an exception.
    script_->Failing = {"DcamGetFirmwareVersion"};
    EXPECT_EQ("", Driver().GetFirmwareVersion());
}

TEST_F(HamamatsuDriverTest, AMissingCameraLibraryIsNamedAndTheDriverStaysUnloaded)
{
    // Removed before the first question to the driver, since that question would load it.
    fs::remove(folder_.PathOf("vendor/dcam/libDCamLIB.so"));
    EXPECT_FALSE(Driver().SupportsCcdType());
    EXPECT_TRUE(TakeMessages().empty()) << "the quiet load only logs";
    // The earlier quiet failure is not final: the climb tries to load again, and this time the
    // error is shown.
    Driver().ClimbTo(hsInitialized);
    EXPECT_EQ(hsUnloaded, Driver().State());
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_TRUE(messages[0].starts_with("Error loading DLL: libDCamLIB.so\r\n\r\n")) << messages[0];
    // The message also names the folder, so that a user can see where the library was expected.
    EXPECT_NE(std::string::npos, messages[0].find(folder_.PathOf("vendor/dcam"))) << messages[0];
}

TEST_F(HamamatsuDriverTest, AFailedInitializationStopsTheClimbWithTheLibrarysText)
{
    script_->Failing = {"DcamInitialize"};
    script_->LastError = 4;
    Driver().ClimbTo(hsCapturing);
    // The library itself was loaded, so the climb stops one step below hsInitialized and not at
    // hsUnloaded.
    EXPECT_EQ(hsLoaded, Driver().State());
    EXPECT_EQ(std::vector<std::string>{"Error 'No sensor (driver) was found.' during operation 'DcamInitialize'"},
              TakeMessages());
}

TEST_F(HamamatsuDriverTest, AFailedConfigurationCallIsShownOnceAndLeavesTheDriverOpenedWithoutBuffer)
{
    // Climbs in two steps so that the failure falls into the configuration, with the sensor
    // already open.
    Driver().ClimbTo(hsOpened);
    script_->Failing = {"DcamSetBinning"};
    script_->LastError = 9;
    Driver().ClimbTo(hsCapturing);
    EXPECT_EQ(hsOpened, Driver().State());
    // DcamSetBinning comes before DcamCapture in the climb, so no buffer may be left over from the
    // broken attempt.
    EXPECT_EQ(nullptr, Driver().ImageBits());
    EXPECT_EQ(std::vector<std::string>{"Error 'Invalid parameter' during operation 'DcamSetBinning'"}, TakeMessages());
}

TEST(HamamatsuTextsTest, ErrorCodesStatesAndValuesHaveTheirTexts)
{
    // Known codes from different ranges, and 7 as a gap in the table, which gives the text with
    // the number in it.
    const std::vector<std::pair<int32_t, std::string>> dcam = {
        {0, "Ended Successfully"},   {3, "Already used by other"}, {100, "Unit Anomaly"},
        {111, "Timeout error"},      {120, "Already started"},     {7, "Unknown error 7"}};
    for (const auto& [code, text] : dcam) EXPECT_EQ(text, DcamErrorText(code)) << code;
    EXPECT_EQ("An error occured while opening the file", DcamImgErrorText(4));
    EXPECT_EQ("Unknown error 9", DcamImgErrorText(9));
    EXPECT_EQ("hsTransferringimage", HamamatsuStateName(5));
    EXPECT_EQ("Unknown Hamamatsu state 9", HamamatsuStateName(9));
    EXPECT_EQ("600 x  400", CcdTypeName(2));
    // An unknown CCD type is shown as its bare number, without the "Unknown" of the other tables.
    EXPECT_EQ("7", CcdTypeName(7));
    EXPECT_EQ("C10153-04/S10128, 1708 x 1202 ( 1700 x 1200 )", ModelNameLong(5));
    EXPECT_EQ("DCAM_TRIGMODE_EXT_LEVEL2: External Mode 3", TriggerModeName(3));
    EXPECT_EQ("DCAM_CCDDRVMODE_STANDBY", DriveModeName(1));
}

// Values outside a list fall back to a fixed position: 0 for models and CCD types, 2 for trigger
// modes, as the rows for 5 and -1 show. The model list is not in number order: models 0, 4, 1 and
// 5 stand at positions 0 to 3.
TEST(HamamatsuTextsTest, TheListMappingsGoBothWays)
{
    struct TRow {
        int32_t Value, ModelPosition, CcdPosition, TriggerPosition, CcdOfModel;
    };
    for (const TRow& r : std::vector<TRow>{{0, 0, 0, 0, 0}, {1, 2, 1, 1, 1}, {2, 0, 2, 2, 0}, {3, 0, 3, 3, 0},
                                           {4, 1, 0, 4, 0}, {5, 3, 0, 2, 1}, {-1, 0, 0, 2, 0}}) {
        EXPECT_EQ(r.ModelPosition, ModelToListPosition(r.Value)) << r.Value;
        EXPECT_EQ(r.CcdPosition, CcdTypeToListPosition(r.Value)) << r.Value;
        EXPECT_EQ(r.TriggerPosition, TriggerModeToListPosition(r.Value)) << r.Value;
        EXPECT_EQ(r.CcdOfModel, CcdTypeOfModel(r.Value)) << r.Value;
    }
    // The round trip starts from the position because the other way loses values: models 2 and 3
    // both map to position 0. Position 3, for instance, must come back by way of model 5.
    for (int32_t position = 0; position < 4; ++position) {
        EXPECT_EQ(position, ModelToListPosition(ListPositionToModel(position)));
        EXPECT_EQ(position, CcdTypeToListPosition(ListPositionToCcdType(position)));
    }
}

}  // namespace
}  // namespace orbenta::MxSensHamamatsu::test
