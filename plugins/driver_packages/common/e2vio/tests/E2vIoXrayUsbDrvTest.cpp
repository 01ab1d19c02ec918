// The IO USB sensor driver against the scripted fake SDK of the tests, installed in the vendor
// folders as an installation holds the real ones: loading, the climb with its calibration file and
// parameters, waiting for the exposure (the fake's callbacks come from its own thread), reading
// the image, the time-out, unplugging and the owners' operations.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/common/e2vio/E2vIoXrayUsbDrv.h"
#include "tests/fakesdk/FakeImages.h"

namespace orbenta::E2vIo {
namespace {

namespace fs = std::filesystem;

// Drives the real driver class through its states while a fake SDK library, copied to where the
// driver looks for it, plays the sensor. A test writes a script, climbs to a state, polls as a
// timer would and then compares the recorded states, images, log texts and the fake's call log.
// Script and call log are files in a temporary folder, which the fake finds through environment
// variables. The driver's pauses and tick count are replaced, so arm times pass without waiting,
// but the fake's exposures run in real time on their own thread.
struct TImage {
    std::vector<uint16_t> Pixels;
    int32_t Width = 0;
    int32_t Height = 0;
    double PixelSize = 0;
};

class E2vIoXrayUsbDrvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        ::setenv("OB_FAKE_E2VIO_SCRIPT", folder_.PathOf("script").c_str(), 1);
        ::setenv("OB_FAKE_E2VIO_LOG", folder_.PathOf("calls").c_str(), 1);
        // A large sensor of 12 x 8 pixels whose own parameters include 500 ms integration time and
        // trigger level 100; tests compare the sent values with these.
        Script("sensor USB#1 0 12 8 0012ABCD\nparams 0 500 0 0 100 0 0 0 0\n");
        driver_.CalibrationFilesPath = folder_.PathOf("cal");
        fs::create_directories(driver_.CalibrationFilesPath);
        // Pauses are only added up, so a climb takes no real time and a test can still check how
        // long it would have waited.
        driver_.Pause = [this](int32_t Milliseconds) { paused_ += Milliseconds; };
        driver_.TickCount = [this] { return clock_; };
        driver_.OnStateChanged = [this](int32_t, int32_t New) { states_.push_back(New); };
        driver_.OnImage = [this](const uint16_t* Buffer, int32_t Width, int32_t Height, double PixelSize) {
            // The pixels are copied during the event, so the tests never read the driver's buffer
            // after the event has returned.
            images_.push_back({std::vector<uint16_t>(Buffer, Buffer + Width * Height), Width, Height, PixelSize});
            if (onImage_) onImage_();
        };
    }
    void TearDown() override
    {
        // states_ is declared after driver_ and is therefore destroyed before it. With the event
        // cleared, neither this descent nor the driver's destruction can write to it.
        driver_.OnStateChanged = nullptr;
        // Brings the driver down while the library file and the fake's environment variables are
        // still in place.
        driver_.DescendTo(exrUnloaded);
        fs::remove_all(fs::path(VendorSdkFolder(Rsv3SdkFolder)).parent_path());
        ::unsetenv("OB_FAKE_E2VIO_SCRIPT");
        ::unsetenv("OB_FAKE_E2VIO_LOG");
    }
    // Built is the path of the compiled fake, File the name the driver searches for. Overwriting
    // keeps a file left by an aborted run from making the copy throw.
    static void Install(const char* Folder, const char* File, const char* Built)
    {
        fs::create_directories(VendorSdkFolder(Folder));
        fs::copy_file(Built, VendorSdkFolder(Folder) + "/" + File, fs::copy_options::overwrite_existing);
    }
    static void InstallBoth()
    {
        Install(Rsv3SdkFolder, Rsv3SdkFile, OB_FAKE_RSV3_SDK);
        Install(E2vSdkFolder, E2vSdkFile, OB_FAKE_E2V_SDK);
    }
    // The fake reads the script at each search, so a text written after the sensor was found has
    // no effect until the next search.
    void Script(const std::string& Text) { folder_.WriteFile("script", Text); }
    // Reads the whole log again at each call. Without a log file the list is empty, so a count of
    // 0 also holds when nothing was called.
    std::vector<std::string> Calls() const
    {
        std::ifstream in(folder_.PathOf("calls"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Counts by the start of the line: "SearchDevices" matches a search with whatever mask,
    // "SearchDevices 0x0F03" just that one.
    size_t CallCount(const std::string& Start) const
    {
        size_t count = 0;
        for (const std::string& line : Calls()) count += line.rfind(Start, 0) == 0 ? 1 : 0;
        return count;
    }
    // The whole text must match, not a part of it.
    bool Logged(const std::string& Text) const
    {
        for (const auto& call : core_.Logs())
            if (call.Text == Text) return true;
        return false;
    }
    // Polls as the timer does until Done or two seconds have passed.
    bool PollUntil(const std::function<bool()>& Done)
    {
        // Uses the real clock, not clock_: the fake's exposure comes from a thread after real
        // milliseconds, while clock_ stands still and so no arm time runs out meanwhile.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < until) {
            // Runs what other threads have queued for this one before the condition is tested.
            QApplication::processEvents();
            // Tested before polling, so the driver is not polled again once the condition holds,
            // and the state the test then checks is the one that met it.
            if (Done()) return true;
            driver_.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return Done();
    }

    // Declared before driver_, so the core double and the folder outlive the driver that uses
    // them.
    TCoreTestDouble core_;
    testing_support::TTempFolder folder_{"e2vio"};
    TE2vIoXrayUsbDriver driver_;
    // The driver's tick count in milliseconds; it moves only when a test adds to it.
    uint32_t clock_ = 1000;
    int32_t paused_ = 0;
    std::vector<int32_t> states_;
    std::vector<TImage> images_;
    std::function<void()> onImage_;
};

// A missing library makes the climb throw, with the searched paths in the message and the state
// left at exrUnloaded. A choice outside 0 to 2 names no path.
TEST_F(E2vIoXrayUsbDrvTest, WithoutAnInstalledSdkTheClimbNamesTheLibrariesItLooksFor)
{
    const std::string rsv3 = VendorSdkFolder(Rsv3SdkFolder) + "/" + Rsv3SdkFile;
    const std::string e2v = VendorSdkFolder(E2vSdkFolder) + "/" + E2vSdkFile;
    struct TCase {
        uint8_t Choice;
        std::string Message;
    };
    // With choice 2 both paths are named, the E2V one first, although the RSV3 library is the one
    // tried first.
    for (const TCase& c : {TCase{2, "No Dll found for interfacing with sensor ('" + e2v + "' or '" + rsv3 + "')"},
                           TCase{0, "No Dll found for interfacing with sensor ('" + rsv3 + "')"},
                           TCase{1, "No Dll found for interfacing with sensor ('" + e2v + "')"},
                           TCase{7, "No Dll found for interfacing with sensor"}}) {
        driver_.SdkChoice = c.Choice;
        try {
            driver_.ClimbTo(exrWaitingForImage);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(c.Message, e.Message);
        }
        EXPECT_EQ(exrUnloaded, driver_.State());
    }
    // Asking for the name does not throw where the climb does; it gives an empty text. The choice
    // is still 7 from the last case.
    EXPECT_EQ("", driver_.GetSdkName());
}

TEST_F(E2vIoXrayUsbDrvTest, TheRsv3SdkIsTriedFirstAndTheChoiceOrSdkNameSelects)
{
    InstallBoth();
    struct TCase {
        uint8_t Choice;
        std::string SdkPath;
        std::string Name;
    };
    // With choice 2, a path or short name that belongs to one SDK selects it, and an unknown one
    // falls back to the normal order, which gives RSV3.
    for (const TCase& c : {TCase{2, "", "RSV3"}, TCase{1, "", "E2V"}, TCase{0, "", "RSV3"}, TCase{2, "e2vio", "E2V"},
                           TCase{2, "/some/folder/libIO_XRayUSB_MD_VC80.so", "E2V"}, TCase{2, "unknown", "RSV3"}}) {
        driver_.SdkChoice = c.Choice;
        driver_.SdkPath = c.SdkPath;
        EXPECT_EQ(c.Name, driver_.GetSdkName()) << int(c.Choice) << " " << c.SdkPath;
        // Unloads before the next case, so that the new choice decides which library is loaded.
        driver_.DescendTo(exrUnloaded);
    }
    // With the RSV3 file gone, choice 2 goes on to the E2V library.
    fs::remove(VendorSdkFolder(Rsv3SdkFolder) + "/" + Rsv3SdkFile);
    driver_.SdkChoice = 2;
    driver_.SdkPath.clear();
    EXPECT_EQ("E2V", driver_.GetSdkName());
}

TEST_F(E2vIoXrayUsbDrvTest, ALibraryLackingAnEntryIsRefusedWithTheEntrysName)
{
    // The E2V fake under the RSV3 name exports "XRay_..." entries only.
    Install(Rsv3SdkFolder, Rsv3SdkFile, OB_FAKE_E2V_SDK);
    driver_.SdkChoice = 0;
    // A library that is found but incomplete makes the climb return 0 and log an error, unlike a
    // missing library, which throws.
    EXPECT_EQ(0, driver_.ClimbTo(exrWaitingForImage));
    EXPECT_EQ(exrUnloaded, driver_.State());
    const std::vector<std::string> errors = core_.LogsAt(3);
    // Just one error is logged although every RSV3 entry is missing: the check ends at the first
    // one.
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ("Missing entry Point 'RSV3_SearchDevices' in DLL '" + VendorSdkFolder(Rsv3SdkFolder) + "/" +
                  Rsv3SdkFile + "'.",
              errors[0]);
}

TEST_F(E2vIoXrayUsbDrvTest, TheClimbLoadsTheCalibrationFileAndSendsCorrectedOverrides)
{
    InstallBoth();
    // Both files fit the serial number 0012ABCD. The ".ffc" name comes before the "XRAY_" name in
    // the search order, so it alone must be loaded.
    folder_.WriteFile("cal/0012ABCD.ffc", "gains");
    folder_.WriteFile("cal/XRAY_0012ABCD_calibration.raw", "later in the search order");
    // The selection shows up in the low bits of the search mask: 3 becomes 0x0F03.
    driver_.SensorSelection = 3;
    // 30000 is above the limit of 29175 and 300 above 249, while gain 2 is valid and is sent at
    // once.
    driver_.LargeSensorParams.IntegrationTime = 30000;
    driver_.LargeSensorParams.ManualChainOffset = 300;
    driver_.LargeSensorParams.Gain = 2;
    ASSERT_EQ(exrWaitingForImage, driver_.ClimbTo(exrWaitingForImage));
    // The climb passes through every state one by one; 8 is exrWaitingForImage.
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}), states_);
    EXPECT_EQ(1000, paused_);
    EXPECT_TRUE(driver_.IsPolling());
    EXPECT_EQ(1u, CallCount("LoadCorrectionImageFile " + folder_.PathOf("cal") + "/0012ABCD.ffc"));
    EXPECT_EQ(1u, CallCount("SearchDevices 0x0F03"));
    // Out-of-range overrides are not sent; the sensor keeps 500 ms and offset 0.
    EXPECT_EQ(1u, CallCount("SetParameters 0 0 500 0 0 100 0 0 0 2"));
    // The driver has written the nearest limits back into its own overrides, which is why the
    // second climb below sends them.
    EXPECT_EQ(29175, driver_.LargeSensorParams.IntegrationTime);
    EXPECT_EQ(249, driver_.LargeSensorParams.ManualChainOffset);
    EXPECT_TRUE(Logged("RSV3 900 using default binning mode"));
    EXPECT_TRUE(Logged("RSV3 900 'Gain': 1.5"));
    EXPECT_TRUE(Logged("RSV3 900 'trigger level': 100"));
    EXPECT_FALSE(Logged("RSV3 900 'Manual Chain Offset': 0 mV"));
    EXPECT_TRUE(Logged("RSV3 state changed from 'exrArmed' to 'exrWaitingForImage'"));
    // A climb through the parameter step again sends the corrected values.
    driver_.DescendTo(exrCalibrationChecked);
    EXPECT_FALSE(driver_.IsPolling());
    ASSERT_EQ(exrWaitingForImage, driver_.ClimbTo(exrWaitingForImage));
    // The first number is the sensor type, then come the nine values: 29175 ms at index 1, offset
    // 249 at index 6 and gain 2 at index 8.
    EXPECT_EQ(1u, CallCount("SetParameters 0 0 29175 0 0 100 0 249 0 2"));
}

// After a read the driver rests at exrParametersset, one climb away from the next arming, so a
// second picture needs no new parameters.
TEST_F(E2vIoXrayUsbDrvTest, AnExposureDeliversTheRawImageAndReArmingSkipsTheParameters)
{
    InstallBoth();
    // Two exposures are listed, one for each arming below; a third arming would get none.
    Script("sensor USB#1 0 12 8 0012ABCD\nexpose image\nexpose image\n");
    ASSERT_EQ(exrWaitingForImage, driver_.ClimbTo(exrWaitingForImage));
    EXPECT_TRUE(Logged("Calibration file not found: 1223629_CAL.raw, 0012ABCD.ffc, XRAY_0012ABCD_calibration.raw"));
    EXPECT_EQ(1u, core_.LogsAt(2).size());  // "Sensor is not calibrated"
    ASSERT_TRUE(PollUntil([&] { return !images_.empty(); }));
    EXPECT_EQ(exrParametersset, driver_.State());
    EXPECT_FALSE(driver_.IsPolling());
    ASSERT_EQ(12, images_[0].Width);
    ASSERT_EQ(8, images_[0].Height);
    EXPECT_DOUBLE_EQ(19.0, images_[0].PixelSize);
    std::vector<uint16_t> expected = fakesdk::FakeRaw16(12, 8);
    // The fake delivers the test picture shifted down by one bit, so the expected samples are
    // shifted the same way.
    for (uint16_t& sample : expected) sample = static_cast<uint16_t>(sample >> 1);
    EXPECT_EQ(expected, images_[0].Pixels);
    EXPECT_TRUE(Logged("Loaded image with w=12 and h=8"));
    // The last four states: waiting (8), x-ray detected (9), loading the image (10) and back to
    // parameters set (6).
    const std::vector<int32_t> tail(states_.end() - 4, states_.end());
    EXPECT_EQ((std::vector<int32_t>{8, 9, 10, 6}), tail);

    ASSERT_EQ(exrWaitingForImage, driver_.ClimbTo(exrWaitingForImage));
    ASSERT_TRUE(PollUntil([&] { return images_.size() == 2; }));
    // Two armings but one parameter transfer: the second climb started above the parameter step.
    EXPECT_EQ(1u, CallCount("SetParameters"));
    EXPECT_EQ(2u, CallCount("ArmDevice"));
}

TEST_F(E2vIoXrayUsbDrvTest, ABinnedLargeSensorDeliversHalfTheSizeAtDoubleThePitch)
{
    InstallBoth();
    Script("sensor USB#1 0 1000 1500 0012ABCD\n");
    // The fake halves its picture once it receives 1 as the binning parameter, so the sizes agree
    // only if the override really reached the sensor. 1000 x 1500 becomes 500 x 750, and the pixel
    // size goes from 19 to 38.
    driver_.LargeSensorParams.BinningMode = 1;
    ASSERT_EQ(exrWaitingForImage, driver_.ClimbTo(exrWaitingForImage));
    ASSERT_TRUE(PollUntil([&] { return !images_.empty(); }));
    EXPECT_EQ(500, images_[0].Width);
    EXPECT_EQ(750, images_[0].Height);
    EXPECT_DOUBLE_EQ(38.0, images_[0].PixelSize);
}

TEST_F(E2vIoXrayUsbDrvTest, NotReadyKeepsWaitingAndAnyOtherCodeDropsToTheOpenSensor)
{
    InstallBoth();
    // The first arming answers "not ready" (-13) three times before its image; the second fails
    // with -7.
    Script("sensor USB#1 0 12 8 0012ABCD\nexpose image wait13 3\nexpose fail -7\n");
    ASSERT_EQ(exrWaitingForImage, driver_.ClimbTo(exrWaitingForImage));
    // Remembers how many states the climb took, so that just those of the polling are compared.
    // The three "not ready" answers must add no state.
    const size_t climbed = states_.size();
    ASSERT_TRUE(PollUntil([&] { return !images_.empty(); }));
    EXPECT_EQ((std::vector<int32_t>{exrXrayDetected, exrLoadingImage, exrParametersset}),
              std::vector<int32_t>(states_.begin() + static_cast<ptrdiff_t>(climbed), states_.end()));
    EXPECT_EQ(3u, CallCount("WaitForImage -13"));
    EXPECT_EQ(1u, CallCount("WaitForImage 1"));

    ASSERT_EQ(exrWaitingForImage, driver_.ClimbTo(exrWaitingForImage));
    // A failing exposure starts no thread in the fake, so no callback has come and this poll must
    // not ask for the image.
    driver_.Poll();
    EXPECT_EQ(exrWaitingForImage, driver_.State());  // no exposure signalled yet
    // The test itself plays the SDK's device callback; the next poll then asks for the image and
    // gets the error.
    driver_.DeviceCallback(1, 0, 0);
    driver_.Poll();
    EXPECT_EQ(exrDeviceOpened, driver_.State());
    EXPECT_FALSE(driver_.IsPolling());
    EXPECT_TRUE(Logged("Error waiting for image: the sensor failed"));
    EXPECT_EQ(1u, images_.size());
}

TEST_F(E2vIoXrayUsbDrvTest, WithoutTheDeviceCallbackTheDriverPollsForTheImage)
{
    InstallBoth();
    // The refused registration is logged but does not stop the climb. With no signal to wait for,
    // the driver has to ask for the image by itself while polling.
    Script("sensor USB#1 0 12 8 0012ABCD\nnocallback\n");
    ASSERT_EQ(exrWaitingForImage, driver_.ClimbTo(exrWaitingForImage));
    EXPECT_TRUE(Logged("Xray_RegisterDeviceCallback failed"));
    ASSERT_TRUE(PollUntil([&] { return !images_.empty(); }));
    EXPECT_EQ(exrParametersset, driver_.State());
}

TEST_F(E2vIoXrayUsbDrvTest, ADescentAskedForInsideTheImageEventFollowsTheRead)
{
    InstallBoth();
    std::vector<int32_t> seen;
    // The descent is asked for while the driver is still inside its read. It must not close the
    // sensor there, so the state seen in the event is still exrLoadingImage, and exrLoaded is
    // reached once the read has ended.
    onImage_ = [&] {
        driver_.DescendTo(exrLoaded);
        seen.push_back(driver_.State());
    };
    ASSERT_EQ(exrWaitingForImage, driver_.ClimbTo(exrWaitingForImage));
    ASSERT_TRUE(PollUntil([&] { return !images_.empty(); }));
    EXPECT_EQ((std::vector<int32_t>{exrLoadingImage}), seen);
    EXPECT_EQ(exrLoaded, driver_.State());
    EXPECT_EQ(1u, CallCount("CloseDevice"));
}

TEST_F(E2vIoXrayUsbDrvTest, NoExposureWithinTheArmTimeDropsToTheOpenSensor)
{
    InstallBoth();
    Script("sensor USB#1 0 12 8 0012ABCD\nexpose none\n");
    driver_.MaxArmTime = 5000;
    ASSERT_EQ(exrWaitingForImage, driver_.ClimbTo(exrWaitingForImage));
    // One tick short of the limit the driver keeps waiting; at exactly 5000 it gives up. Only
    // clock_ moves, so the test does not wait.
    clock_ += 4999;
    driver_.Poll();
    EXPECT_EQ(exrWaitingForImage, driver_.State());
    clock_ += 1;
    driver_.Poll();
    EXPECT_EQ(exrDeviceOpened, driver_.State());
    EXPECT_FALSE(driver_.IsPolling());
    EXPECT_EQ((std::vector<std::string>{"Timout waiting for x-ray"}), core_.LogsAt(3));
    // Falling back from the armed state must also disarm the sensor.
    EXPECT_EQ(1u, CallCount("DisarmDevice"));
}

TEST_F(E2vIoXrayUsbDrvTest, UnpluggingDropsToTheRegisteredCallbackAndTheNextClimbSearchesAgain)
{
    InstallBoth();
    Script("sensor USB#1 0 12 8 0012ABCD\nexpose unplug\n");
    ASSERT_EQ(exrWaitingForImage, driver_.ClimbTo(exrWaitingForImage));
    // The fake reports the unplugging from its own thread, so the state changes during a later
    // poll.
    ASSERT_TRUE(PollUntil([&] { return driver_.State() == exrPluginCallbackRegistered; }));
    // exrSensorUnplugged is passed through, not rested in, so it is looked for in the recorded
    // states.
    EXPECT_NE(states_.end(), std::find(states_.begin(), states_.end(), exrSensorUnplugged));
    EXPECT_TRUE(Logged("E2V USB device unplugged: USB#1"));
    ASSERT_EQ(exrDeviceOpened, driver_.ClimbTo(exrDeviceOpened));
    // The device name found before is not used again: the climb after unplugging searches and
    // opens anew.
    EXPECT_EQ(2u, CallCount("SearchDevices"));
    EXPECT_EQ(2u, CallCount("OpenDevice"));
}

TEST_F(E2vIoXrayUsbDrvTest, TheFirstSensorFoundIsUsedAndANewSelectionSearchesAgain)
{
    InstallBoth();
    // Types 0, 0 and 2: selection 3 finds the first two, selection 4 just the third.
    Script("sensor USB#1 0 12 8 0012ABCD\nsensor USB#2 0 12 8 00000001\nsensor USB#3 2 10 6 00000002\n");
    driver_.SensorSelection = 3;
    ASSERT_EQ(exrDeviceOpened, driver_.ClimbTo(exrDeviceOpened));
    EXPECT_EQ("USB#1", driver_.SensorName());
    EXPECT_TRUE(Logged("2 sensors found"));
    EXPECT_TRUE(Logged("RSV3 sensor 2: USB#2"));
    EXPECT_TRUE(Logged("RSV3 sensor used: USB#1"));
    // A climb to the state already reached does nothing, so the count of searches stays at 1.
    ASSERT_EQ(exrDeviceOpened, driver_.ClimbTo(exrDeviceOpened));
    EXPECT_EQ(1u, CallCount("SearchDevices"));
    // A changed selection makes the same climb leave the open sensor and search again, although
    // its target state was already reached.
    driver_.SensorSelection = 4;
    ASSERT_EQ(exrDeviceOpened, driver_.ClimbTo(exrDeviceOpened));
    EXPECT_EQ(1u, CallCount("SearchDevices 0x0F04"));
    EXPECT_EQ("USB#3", driver_.SensorName());
    EXPECT_TRUE(Logged("Used sensor type: eDemoniac600"));
}

TEST_F(E2vIoXrayUsbDrvTest, NoSensorOfTheSelectionStopsTheClimbWithItsSize)
{
    InstallBoth();
    Script("sensor USB#3 2 10 6 00000002\n");
    driver_.SensorSelection = 3;
    // The climb stops where the search failed and returns 0; the state reached before the search
    // is kept.
    EXPECT_EQ(0, driver_.ClimbTo(exrWaitingForImage));
    EXPECT_EQ(exrPluginCallbackRegistered, driver_.State());
    // Neither size is selected, so the message names none.
    driver_.SensorSelection = 0x0F00;
    EXPECT_EQ(0, driver_.ClimbTo(exrWaitingForImage));
    Script("");
    driver_.SensorSelection = 4;
    EXPECT_EQ(0, driver_.ClimbTo(exrWaitingForImage));
    EXPECT_EQ((std::vector<std::string>{"Large sensor not detected", "Sensor not detected", "Small sensor not detected"}),
              core_.LogsAt(3));
}

TEST_F(E2vIoXrayUsbDrvTest, AnImageBufferShorterThanThePictureIsRefused)
{
    InstallBoth();
    // The fake reports 12 * 8 * 2 - 2 = 190 bytes for a picture that needs 192.
    Script("sensor USB#1 0 12 8 0012ABCD\nexpose short\n");
    ASSERT_EQ(exrWaitingForImage, driver_.ClimbTo(exrWaitingForImage));
    // The refused read ends in the same state as a good one, so the driver can be armed again;
    // just the missing image and the error tell them apart.
    ASSERT_TRUE(PollUntil([&] { return driver_.State() == exrParametersset; }));
    EXPECT_TRUE(images_.empty());
    ASSERT_EQ(1u, core_.LogsAt(3).size());
    EXPECT_EQ(0u, core_.LogsAt(3)[0].find("Error loading image from E2V sensor: ")) << core_.LogsAt(3)[0];
}

TEST_F(E2vIoXrayUsbDrvTest, SensorInformationNamesTheCalibrationFileAndLeavesTheDriverLoaded)
{
    InstallBoth();
    // 255 must survive the call: the driver searches with its own mask (0x0F01) and leaves the
    // selection as it was.
    driver_.SensorSelection = 255;
    TE2vSensorInfo info;
    std::string file;
    ASSERT_TRUE(driver_.GetSensorInfo(true, info, file));
    // None of the three files exists, and the name given is the last of the search order.
    EXPECT_EQ(folder_.PathOf("cal") + "/XRAY_0012ABCD_calibration.raw", file);
    EXPECT_EQ("0012ABCD", info.SerialHex());
    EXPECT_EQ(12, info.Width);
    // The sensor had to be opened to be read; afterwards the driver is back at exrLoaded.
    EXPECT_EQ(exrLoaded, driver_.State());
    EXPECT_EQ(255, driver_.SensorSelection);
    EXPECT_EQ(1u, CallCount("SearchDevices 0x0F01"));
    TE2vDeviceInfo device;
    ASSERT_TRUE(driver_.GetDeviceInfo(true, device));
    EXPECT_EQ("USB#1", device.DeviceName);
    TE2vSensorParameters parameters;
    ASSERT_TRUE(driver_.ReadLargeSensorParameters(parameters));
    EXPECT_EQ(500, parameters.IntegrationTime);
    // The connected sensor is a large one, so the small sensor's parameters cannot be read.
    EXPECT_FALSE(driver_.ReadSmallSensorParameters(parameters));
    EXPECT_EQ(exrLoaded, driver_.State());
}

TEST_F(E2vIoXrayUsbDrvTest, CalibrationFilesLiveInTheCommonFolderUnlessSetAndImportsTakeRegularFilesOnly)
{
    InstallBoth();
    driver_.CalibrationFilesPath.clear();
    driver_.GetSdkName();
    EXPECT_EQ(SystemFolderPath(TSystemFolder::CommonData) + "/e2v/", driver_.CalibrationFolder());
    // Unloads and loads again around the change of path, so the second half starts with the new
    // folder.
    driver_.DescendTo(exrUnloaded);

    driver_.CalibrationFilesPath = folder_.PathOf("cal");
    driver_.GetSdkName();
    const std::string outside = folder_.WriteFile("new.ffc", "gains");
    ASSERT_TRUE(driver_.ImportCalibrationFileFrom(outside));
    std::ifstream copied(folder_.PathOf("cal/new.ffc"));
    EXPECT_EQ("gains", std::string(std::istreambuf_iterator<char>(copied), {}));
    EXPECT_TRUE(Logged("Calibration file imported"));
    // A file already in the folder is left alone.
    EXPECT_FALSE(driver_.ImportCalibrationFileFrom(folder_.PathOf("cal/new.ffc")));
    // A link is not followed.
    fs::create_symlink(outside, folder_.PathOf("link.ffc"));
    EXPECT_FALSE(driver_.ImportCalibrationFileFrom(folder_.PathOf("link.ffc")));
    EXPECT_FALSE(fs::exists(folder_.PathOf("cal/link.ffc")));
    // A folder is not a regular file and is refused like the link.
    EXPECT_FALSE(driver_.ImportCalibrationFileFrom(folder_.PathOf("cal")));
}

}  // namespace
}  // namespace orbenta::E2vIo
