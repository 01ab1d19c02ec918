// The CCD sensor driver against the scripted fake SDK of the tests, installed in the vendor
// folder as an installation holds the real one: the version and entry checks, the climb with the
// sensor's properties, the poll through the statuses up to the image, arming again, the errors and
// the arm time-out; and the settings, codes and the image hand-over the CCD driver's dialogs use.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/values/PersistentValues.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "model/records/ObPersistentValuesClass.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2VCcdImage.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2VMatDrv.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2VSettings.h"
#include "tests/fakesdk/FakeImages.h"

namespace orbenta::ObDrvAcqE2V {
namespace {

namespace fs = std::filesystem;

// One delivered image, with its pixels copied, so the checks after the poll do not depend on the
// driver's buffer.
struct TImage {
    std::vector<uint16_t> Pixels;
    double PixelSize = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// Drives a real TE2VMatDriver against a fake library. The fake is steered by a script file and
// logs its calls to another file, both in a temporary folder that the environment variables name.
// The clock, the state changes and the images go through callbacks into members, so a test polls
// by hand and never waits for real time.
class E2VMatDrvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        // The vendor folder lies outside the temporary folder and could still hold a library from
        // an earlier run. Each test starts without one and installs the fake it needs.
        fs::remove_all(fs::path(VendorSdkFolder(MatSdkFolder)).parent_path());
        ::setenv("OB_FAKE_MAT_SCRIPT", folder_.PathOf("script").c_str(), 1);
        ::setenv("OB_FAKE_MAT_LOG", folder_.PathOf("calls").c_str(), 1);
        Script("");
        // The driver asks this for the time, so adding to clock_ lets time pass at once.
        driver_.TickCount = [this] { return clock_; };
        driver_.OnStateChanged = [this](int32_t, int32_t New) { states_.push_back(New); };
        driver_.OnImage = [this](const uint16_t* Image, double PixelSize, int32_t Width, int32_t Height, int32_t,
                                 int32_t, bool& Continue) {
            images_.push_back({std::vector<uint16_t>(Image, Image + Width * Height), PixelSize, Width, Height});
            // Runs before again_ is read, so the hook can still decide whether this very image is
            // followed by another arming.
            if (onImage_) onImage_();
            Continue = again_;
        };
    }
    void TearDown() override
    {
        // The fixture's members are destroyed in reverse order, states_ before driver_, so a state
        // change during the driver's destruction must not reach this callback. The descent to
        // unloaded comes before the library file is removed.
        driver_.OnStateChanged = nullptr;
        driver_.DescendTo(e2vUnloaded);
        fs::remove_all(fs::path(VendorSdkFolder(MatSdkFolder)).parent_path());
        ::unsetenv("OB_FAKE_MAT_SCRIPT");
        ::unsetenv("OB_FAKE_MAT_LOG");
    }
    // Copies a built fake to the name and place where the driver looks. Overwriting lets one test
    // install a second library over the first.
    static void Install(const char* Built)
    {
        fs::create_directories(VendorSdkFolder(MatSdkFolder));
        fs::copy_file(Built, VendorSdkFolder(MatSdkFolder) + "/" + MatSdkFile, fs::copy_options::overwrite_existing);
    }
    void Script(const std::string& Text) { folder_.WriteFile("script", Text); }
    std::vector<std::string> Calls() const
    {
        // The file is read anew on each call, so the list is always current. A log not yet written
        // gives an empty list, which means that no call was made.
        std::ifstream in(folder_.PathOf("calls"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Compares the whole line with its argument: "MAT_SetGain 340" is not counted for
    // "MAT_SetGain".
    size_t CallCount(const std::string& Line) const
    {
        size_t count = 0;
        for (const std::string& call : Calls()) count += call == Line ? 1 : 0;
        return count;
    }
    bool Logged(const std::string& Text) const
    {
        for (const auto& call : core_.Logs())
            if (call.Text == Text) return true;
        return false;
    }
    // The errors and warnings shown (the program's log shows them as boxes).
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& call : core_.Logs())
            if (call.Category == 0 && call.Level >= 2) texts.push_back(call.Text);
        return texts;
    }
    // Polls as the timer does, at most Count times, until the driver stops polling.
    void PollThrough(int Count = 20)
    {
        for (int i = 0; i < Count && driver_.IsPolling(); ++i) driver_.Poll();
    }
    // The defaults of the type replace all properties, so Binning has to be set after them and
    // before the climb.
    void Arm(int32_t Type, bool Binning)
    {
        driver_.SetSensorType(Type);
        driver_.Properties = MatDefaultProperties(Type);
        driver_.Properties.Binning = Binning;
        // The climb ends in e2vConnected_Arming, not in Armed: the sensor reports that it is armed
        // through its status, which only a later Poll reads.
        driver_.ClimbTo(e2vConnected_Armed);
    }

    TCoreTestDouble core_;
    testing_support::TTempFolder folder_{"e2vmat"};
    TE2VMatDriver driver_;
    uint32_t clock_ = 1000;
    std::vector<int32_t> states_;
    std::vector<TImage> images_;
    std::function<void()> onImage_;
    bool again_ = false;
};

TEST_F(E2VMatDrvTest, WithoutTheLibraryTheDriverNamesItAndStaysUnloaded)
{
    driver_.ClimbTo(e2vConnected_Armed);
    EXPECT_EQ(e2vUnloaded, driver_.State());
    ASSERT_EQ(1u, BoxTexts().size());
    // Position 0 means the text starts like this; what follows the library's path is left open.
    EXPECT_EQ(0u, BoxTexts()[0].find("Error loading DLL: " + VendorSdkFolder(MatSdkFolder) + "/libCcdDll.so"))
        << BoxTexts()[0];
}

TEST_F(E2VMatDrvTest, ReleasesBefore3602AreRefusedUnloaded)
{
    Install(OB_FAKE_CCD_SDK_OLD);
    driver_.ClimbTo(e2vConnected_Armed);
    EXPECT_EQ(e2vUnloaded, driver_.State());
    ASSERT_EQ(1u, BoxTexts().size());
    EXPECT_EQ("Error: DLL " + VendorSdkFolder(MatSdkFolder) +
                  "/libCcdDll.so version 3.6.0.1 is to low. Required version 3, 6, 0, 2 or higher.",
              BoxTexts()[0]);
    EXPECT_TRUE(Calls().empty()) << "no code of the refused library ran";

    // The same driver object climbs again with the newer library at the same path, so a refusal
    // must not stick.
    Install(OB_FAKE_CCD_SDK);
    driver_.ClimbTo(e2vConnected_Armed);
    EXPECT_EQ(e2vConnected_Arming, driver_.State());
    EXPECT_TRUE(Logged("E2V driver is loaded: " + VendorSdkFolder(MatSdkFolder) + "/libCcdDll.so"));
}

TEST_F(E2VMatDrvTest, AMissingEntryIsNamedByItsStandardCallName)
{
    Install(OB_FAKE_CCD_SDK_INCOMPLETE);
    driver_.ClimbTo(e2vConnected_Armed);
    EXPECT_EQ(e2vUnloaded, driver_.State());
    // The name is in the 32-bit stdcall form: an underscore in front and the bytes of the
    // arguments after the @, here 8 for two arguments of 4 bytes. Comparing the whole vector also
    // proves that this is the only box.
    EXPECT_EQ(std::vector<std::string>{"Missing entry Point _MAT_GetPreamp@8 in DLL libCcdDll.so."}, BoxTexts());
}

// The climb connects the requested type and sets the kind's properties; the poll follows the
// statuses up to the complete image, which comes at the kind's pixel pitch.
TEST_F(E2VMatDrvTest, TheClimbSetsThePropertiesAndThePollDeliversTheImageAtThePixelPitch)
{
    Install(OB_FAKE_CCD_SDK);
    struct TCase {
        int32_t Type;
        bool Binning;
        double PixelSize;
        int32_t Width, Height;
        const char* BinningCall;
    };
    // Binning joins 2 x 2 pixels: 12 x 8 at 22 becomes 6 x 4 at 44. The last kind cannot bin, so
    // although binning is asked for, it keeps 12 x 8 pixels and its own pitch of 44, and a null
    // BinningCall says that no call is expected. Neighbouring cases differ in type, so each one
    // also changes the sensor.
    for (const TCase c : {TCase{MatTypeCcd78, true, 44.0, 6, 4, "MAT_EnableBinning -1"},
                          TCase{MatTypeCcd76, true, 44.0, 6, 4, "MAT_EnableBinning -1"},
                          TCase{MatTypeCcd78, false, 22.0, 12, 8, "MAT_EnableBinning 0"},
                          TCase{MatTypeCcd38, true, 44.0, 12, 8, nullptr}}) {
        // Names the failing case by type and binning in one number; type 1 with binning gives 11.
        SCOPED_TRACE(c.Type * 10 + c.Binning);
        images_.clear();
        // The driver lives on from case to case, so the log is emptied to make the counts below
        // those of one case.
        folder_.WriteFile("calls", "");
        Arm(c.Type, c.Binning);
        ASSERT_EQ(e2vConnected_Arming, driver_.State()) << (BoxTexts().empty() ? "" : BoxTexts().back());
        ASSERT_TRUE(driver_.IsPolling());
        const TE2VMatProperties p = driver_.Properties;
        for (const std::string& call : Calls()) {
            // Found at position 0, so this picks the lines that begin with the name, whatever type
            // follows; the check then fixes the type.
            if (call.rfind("MAT_Connect", 0) == 0) {
                EXPECT_EQ("MAT_Connect " + std::to_string(c.Type), call);
            }
        }
        if (c.BinningCall != nullptr) {
            EXPECT_EQ(1u, CallCount(c.BinningCall));
        } else {
            // Neither on (-1) nor off (0) may be sent to a sensor without binning; the driver just
            // logs it.
            EXPECT_EQ(0u, CallCount("MAT_EnableBinning -1") + CallCount("MAT_EnableBinning 0"));
            EXPECT_TRUE(Logged("MAT_TYPE_CCD38 Sensor does not support binning"));
        }
        EXPECT_EQ(1u, CallCount("MAT_SetIntegrationTime " + std::to_string(p.IntegrationTime)));
        EXPECT_EQ(1u, CallCount("MAT_SetGain " + std::to_string(p.Gain)));
        EXPECT_EQ(1u, CallCount("MAT_SetPreamp " + std::to_string(p.PreAmp)));
        EXPECT_EQ(1u, CallCount("MAT_Arm"));

        PollThrough();
        ASSERT_EQ(1u, images_.size());
        EXPECT_EQ(c.PixelSize, images_[0].PixelSize);
        EXPECT_EQ(c.Width, images_[0].Width);
        EXPECT_EQ(c.Height, images_[0].Height);
        // The fake's picture in 12 bits, as the SDK gives it.
        const std::vector<uint16_t> picture = fakesdk::FakeRaw16(c.Width, c.Height);
        // Shifting by 4 turns 16 bits into 12: 4096 becomes 256. ASSERT stops at the first wrong
        // pixel instead of reporting up to 96 of them.
        for (size_t i = 0; i < picture.size(); ++i) ASSERT_EQ(picture[i] >> 4, images_[0].Pixels[i]) << i;
        // Freed, disarmed, connected.
        EXPECT_EQ(1u, CallCount("MAT_FreeImage"));
        EXPECT_EQ(1u, CallCount("MAT_Reset"));
        EXPECT_EQ(e2vConnected, driver_.State());
        EXPECT_FALSE(driver_.IsPolling());
    }
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
}

TEST_F(E2VMatDrvTest, TheStatusesLeadThroughTheirStatesAndContinueArmsAgain)
{
    Install(OB_FAKE_CCD_SDK);
    // Each "arm" line serves one arming and lists the statuses that successive polls get.
    Script("arm 2 2 3 4 5 6\narm 2 3 6\n");
    again_ = true;
    Arm(MatTypeCcd78, true);
    // Drops the states of the first climb, so the list below begins with the first poll.
    states_.clear();
    // The second image is not asked for again.
    onImage_ = [this] { again_ = images_.size() < 2; };
    // Six polls use up the six statuses of the first line. The hook sees one image, 1 < 2, and
    // asks for another, so the last poll also arms again; at the second image 2 < 2 is false and
    // the driver stays connected.
    PollThrough(6);
    ASSERT_EQ(1u, images_.size());
    EXPECT_EQ(e2vConnected_Arming, driver_.State()) << "armed again";
    EXPECT_EQ(2u, CallCount("MAT_Arm"));
    // Status 2 comes twice but Armed is listed once, since only a change is reported. After the
    // image the driver passes through Connected and PropsSet again on its way to the next arming.
    const std::vector<int32_t> first = {e2vConnected_Armed,   e2vConnected_Triggered, e2vConnected_Storing,
                                        e2vConnected_Transfer, e2vConnected_Complete,  e2vConnected,
                                        e2vConnected_PropsSet, e2vConnected_Arming};
    EXPECT_EQ(first, states_);
    PollThrough();
    ASSERT_EQ(2u, images_.size());
    EXPECT_EQ(e2vConnected, driver_.State());
    EXPECT_EQ(2u, CallCount("MAT_Arm"));
    EXPECT_TRUE(Logged("E2v MAT state changed to 'MAT_STATE_TRIGGERED'"));
    EXPECT_TRUE(Logged("E2V driver state changed from 'e2vConnected_Transfer' to 'e2vConnected_Complete'"));
}

TEST_F(E2VMatDrvTest, AnErrorStatusKeepsItsTextAndAnImageEventIgnoresDescents)
{
    Install(OB_FAKE_CCD_SDK);
    // The first arming ends in error code 105, for which there is no text; the second delivers an
    // image.
    Script("arm 2 105\narm 2 6\n");
    Arm(MatTypeCcd78, true);
    PollThrough(3);
    EXPECT_EQ(e2vConnected_Error, driver_.State());
    EXPECT_EQ("Unknown error: 105", driver_.ErrorText());
    EXPECT_TRUE(Logged("E2v MAT state changed to 'Error: Unknown error: 105'"));
    // An error state is left by descending to Connected, from where the next climb can arm again.
    driver_.DescendTo(e2vConnected);
    EXPECT_EQ(e2vConnected, driver_.State());

    driver_.ClimbTo(e2vConnected_Armed);
    // Asks for an unload from inside the image callback. The driver ends in Connected, as it does
    // after an image without such a request.
    onImage_ = [this] { driver_.DescendTo(e2vUnloaded); };
    PollThrough();
    ASSERT_EQ(1u, images_.size());
    EXPECT_EQ(e2vConnected, driver_.State()) << "the descent asked inside the image event was ignored";
}

TEST_F(E2VMatDrvTest, AnotherSensorTypeDisconnectsAndTheClimbConnectsIt)
{
    Install(OB_FAKE_CCD_SDK);
    Arm(MatTypeCcd78, true);
    ASSERT_EQ(e2vConnected_Arming, driver_.State());
    driver_.SetSensorType(MatTypeCcd76);
    // Only the connection is dropped; the library stays loaded, so the next climb starts at the
    // connect.
    EXPECT_EQ(e2vLibInitialized, driver_.State());
    EXPECT_TRUE(Logged("Changing sensor, must call disconnect"));
    EXPECT_EQ(1u, CallCount("MAT_Disconnect"));
    driver_.ClimbTo(e2vConnected_Armed);
    EXPECT_EQ(e2vConnected_Arming, driver_.State());
    EXPECT_EQ(1u, CallCount("MAT_Connect 1"));
    EXPECT_EQ(MatTypeCcd76, driver_.ConnectedSensorType());
    // The same type again keeps the connection.
    driver_.SetSensorType(MatTypeCcd76);
    // A disconnect would have shown here as e2vLibInitialized.
    EXPECT_EQ(e2vConnected_Arming, driver_.State());
}

TEST_F(E2VMatDrvTest, AFailingCallIsShownWithItsTextAndStopsTheClimb)
{
    Install(OB_FAKE_CCD_SDK);
    Script("fail MAT_Connect 101\n");
    Arm(MatTypeCcd78, true);
    // The climb stays at the last state it reached: the library is initialised but no sensor is
    // connected.
    EXPECT_EQ(e2vLibInitialized, driver_.State());
    EXPECT_EQ(std::vector<std::string>{"Device not present"}, BoxTexts());
    EXPECT_FALSE(driver_.IsPolling());

    // Replaces the whole script, so the connect now succeeds and the failure moves on to the gain.
    Script("fail MAT_SetGain 102\n");
    driver_.DescendTo(e2vUnloaded);
    Arm(MatTypeCcd78, true);
    // Connected and not PropsSet, because that state needs all properties to be set.
    EXPECT_EQ(e2vConnected, driver_.State());
    EXPECT_EQ("Device not responding", BoxTexts().back());
    EXPECT_EQ(0u, CallCount("MAT_SetPreamp 0")) << "the properties stop at the first failing one";
}

TEST_F(E2VMatDrvTest, AnArmedSensorWithoutExposureDropsTheConnectionAfterTwoMinutes)
{
    Install(OB_FAKE_CCD_SDK);
    // The only status is 2, and further polls keep getting it, so the sensor stays armed without
    // an exposure.
    Script("arm 2\n");
    Arm(MatTypeCcd78, true);
    driver_.Poll();
    ASSERT_EQ(e2vConnected_Armed, driver_.State());
    // The limit is 120000 ms. Armed at clock 1000, the driver still waits at 120999, one short of
    // it, and gives up at 121000.
    clock_ += 119999;
    driver_.Poll();
    EXPECT_EQ(e2vConnected_Armed, driver_.State());
    clock_ += 1;
    driver_.Poll();
    EXPECT_EQ(e2vLibInitialized, driver_.State());
    EXPECT_FALSE(driver_.IsPolling());
    EXPECT_EQ(std::vector<std::string>{"Timout waiting for X-ray"}, BoxTexts());
    EXPECT_EQ(1u, CallCount("MAT_Disconnect"));
}

TEST(E2VMatCodesTest, TextsOfCodesResultsAndStatuses)
{
    EXPECT_EQ("Unknown error: 105", MatResultText(105));
    EXPECT_EQ("Device not present", MatResultText(101));
    EXPECT_EQ("", MatResultText(1));
    EXPECT_EQ("Not Connected", MatStatusText(-1));
    EXPECT_EQ("MAT_STATE_CALIBRATE", MatStatusText(8));
    // A status in the error range takes the text of the result code, with "Error: " in front.
    EXPECT_EQ("Error: Invalid response", MatStatusText(104));
    EXPECT_EQ(e2vConnected_Error, MatStateOfStatus(9));
    EXPECT_EQ(e2vConnected_Sleep, MatStateOfStatus(7));
    // 21 is the last code with a name; 22 comes back as its digits, as the unknown gain 7 does
    // below.
    const std::vector<std::pair<int32_t, std::string>> times = {
        {0, "MAT_INT_TIME_INT25MS"},  {1, "MAT_INT_TIME_INT50MS"}, {2, "MAT_INT_TIME_INT100MS"},
        {10, "MAT_INT_TIME_INT900MS"}, {11, "MAT_INT_TIME_INT1S"},  {20, "MAT_INT_TIME_INT10S"},
        {21, "MAT_INT_TIME_NINT_TIMES"}, {22, "22"}};
    for (const auto& [code, text] : times) EXPECT_EQ(text, MatIntegrationTimeText(code));
    EXPECT_EQ("MAT_GAIN_2_50X", MatGainText(294));
    EXPECT_EQ("MAT_GAIN_INVALID", MatGainText(0xFFFF));
    EXPECT_EQ("7", MatGainText(7));
    EXPECT_EQ("MAT_PREAMP_HIGH_GAIN", MatPreampText(0x8000));
    EXPECT_EQ("e2vReconnecting", MatStateName(20));
}

TEST(E2VMatCodesTest, VersionsFrom3602OnAreTaken)
{
    // Parts are compared as numbers, so 10 ranks above 2, and points and commas both separate
    // them. "3.7" and "4" are decided before the parts they lack would matter.
    for (const char* taken : {"3.6.0.2", "3, 6, 0, 2", "3.6.0.10", "3.7", "4", "3.6.1.0"}) EXPECT_TRUE(MatVersionAccepted(taken)) << taken;
    for (const char* refused : {"3.6.0.1", "3.6", "2.99.9.9", "(no versioninfo)", "", "3.6.0.2x", "99999999999.0"})
        EXPECT_FALSE(MatVersionAccepted(refused)) << refused;
}

TEST(E2VSettingsTest, WithoutValuesTheSmallNewSensorWithItsDefaults)
{
    // A null values object means that nothing is stored; each getter must then answer with its
    // default.
    const TE2VSettings none(nullptr);
    EXPECT_TRUE(none.GetSmallSensorSelected());
    EXPECT_TRUE(none.GetSmallIsNew());
    EXPECT_EQ(10000, none.GetUnstableTime());
    const TE2vSensorRecords records = none.ReadE2vSensorRecords();
    // The records are ordered 38, 78, 76: small and old is 0, small and new is 1, large and new is
    // 2.
    const int index = SensorRecordIndex(none.GetSmallSensorSelected(), none.GetSmallIsNew());
    EXPECT_EQ(MatTypeCcd78, SensorRecordTypes[static_cast<size_t>(index)]);
    EXPECT_EQ((TE2VMatProperties{true, 6, 340, MatPreampLow}), records[static_cast<size_t>(index)].Properties);
    EXPECT_EQ(0, SensorRecordIndex(true, false));
    EXPECT_EQ(2, SensorRecordIndex(false, true));
    EXPECT_FALSE(records[0].BinningAvailable);
    EXPECT_TRUE(records[2].NoiseFilter);
}

TEST(E2VSettingsTest, EachKindIsStoredUnderItsSuffix)
{
    const IntfPtr<IPersistentValues> values = MakeIntf<TPersistentValues>("E2V");
    TE2VSettings settings(values);
    TE2vSensorRecords records = DefaultSensorRecords();
    records[0].Properties.Gain = 15;
    records[1].Properties.IntegrationTime = 20;
    records[2].Properties.PreAmp = MatPreampLow;
    records[2].Properties.Binning = false;
    settings.WriteE2vSensorRecords(records);
    EXPECT_EQ(15, values->GetInteger("E2VGain38", 0));
    EXPECT_EQ(20, values->GetInteger("E2VIntegrationTime78", 0));
    // The fallback differs from the expected value on purpose. With 0 as the fallback, a missing
    // key would pass unnoticed; the same holds for true in the next check.
    EXPECT_EQ(0, values->GetInteger("E2VPreAmp76", -1));
    EXPECT_FALSE(values->GetBoolean("E2VBinning76", true));
    // A second settings object reads the values back, so the equality covers the stored form and
    // not a copy kept by the first.
    EXPECT_EQ(records, TE2VSettings(values).ReadE2vSensorRecords());
}

TEST(E2VCcdImageTest, TwelveBitsAreStretchedAndInverted)
{
    // The expected results are 65535 minus (v * 16 + v / 256): 2048 gives 32768 + 8 = 32776, and
    // 4095 gives 65520 + 15 = 65535, so the full range is reached. The last value has its upper
    // four bits set and must come out like 4095, because only twelve bits count.
    const std::vector<uint16_t> raw = {0, 1, 2048, 4095, 0xF000 | 4095};
    std::vector<uint16_t> out(raw.size());
    Expand12Inverted(raw.data(), out.data(), raw.size());
    EXPECT_EQ((std::vector<uint16_t>{65535, 65535 - 16, 65535 - 32776, 0, 0}), out);
}

TEST(E2VCcdImageTest, TheImageValuesKeepTheSizeAndPitchAndRefuseShortBuffers)
{
    orbenta::testing::TestApp();
    SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
    const std::vector<uint16_t> raw(12 * 8, 100);
    const IntfPtr<IPersistentValues> values = CcdImageValues(raw.data(), raw.size(), 12, 8, 44.0);
    ASSERT_TRUE(values);
    const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(values.get());
    const IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(12, buffer->GetDimensions().X);
    EXPECT_EQ(8, buffer->GetDimensions().Y);
    EXPECT_DOUBLE_EQ(44.0, image->GetCore().GetImageRes().X);
    EXPECT_DOUBLE_EQ(44.0, image->GetCore().GetImageRes().Y);
    // 95 pixels cannot fill 12 x 8 = 96, so no values are made.
    EXPECT_FALSE(CcdImageValues(raw.data(), raw.size() - 1, 12, 8, 44.0));
    // -12 times -8 is 96 again and matches the buffer, so comparing the product alone would accept
    // it; the signs must be checked as well.
    EXPECT_FALSE(CcdImageValues(raw.data(), raw.size(), -12, -8, 44.0));
    // Here 0 pixels match a size of 0, yet an empty image is refused too.
    EXPECT_FALSE(CcdImageValues(nullptr, 0, 0, 0, 44.0));
}

}  // namespace
}  // namespace orbenta::ObDrvAcqE2V
