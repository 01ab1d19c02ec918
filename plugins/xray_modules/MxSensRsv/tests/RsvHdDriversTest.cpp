// The two RSV HD box drivers against the scripted fake SDK in its vendor folder: the ladder, the
// poll's transitions, the image read, the information texts, the errors with their messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plugins/xray_modules/MxSensRsv/tests/RsvTestSupport.h"

namespace orbenta::MxSensRsv::test {
namespace {

// The callbacks record each state and log line, so a test can compare the whole path and not just
// its end. The driver is destroyed before these records, because members go in reverse order of
// declaration.
class RsvHdDriverTest : public RsvFixture {
protected:
    void SetUp() override
    {
        RsvFixture::SetUp();
        // The module routes the library's message boxes to the link.
        Module();
        InstallBox();
        driver_.Port = 3;
        driver_.OnStateChanged = [this](TRsvHdDriver& Driver) {
            // The state is recorded before the image is read. GetImage changes the state itself
            // and re-enters this callback, so the other order would put the later states ahead of
            // the ready one.
            states_.push_back(Driver.State());
            if (Driver.State() == RSVHD_IMAGEREADY) {
                double pixelSize = 0;
                // The image is fetched from inside the state callback, which means that one poll
                // carries the driver from image ready through sending back to opened.
                Driver.GetImage(folder_.PathOf("image.bmp"), pixelSize);
                pixelSize_ = pixelSize;
                imageKept_ = fs::is_regular_file(folder_.PathOf("image.bmp"));
            }
        };
        driver_.OnLog = [this](TRsvHdDriver&, const std::string& Text) { log_.push_back(Text); };
    }
    // Polls until the script's statuses are used up (the last one repeats).
    void Poll(int Ticks)
    {
        for (int i = 0; i < Ticks; ++i) driver_.PollStatus();
    }

    std::vector<int32_t> states_;
    std::vector<std::string> log_;
    double pixelSize_ = 0;
    bool imageKept_ = false;
    // Last: its end still logs.
    TRsvHdDriver driver_;
};

TEST_F(RsvHdDriverTest, ABoxThatDoesNotRespondStopsTheClimbAtTheLoadedLibrary)
{
    // This code gets a message of its own that names the port, COM3 from the Port set in SetUp;
    // other codes use the general form with the name from the error table.
    Script("rsvhd.script", "open -101\n");
    try {
        driver_.ClimbTo(RSVHD_ACQSTARTED);
        // Reached only if nothing was thrown. FAIL ends the test by returning, so the catch below
        // does not mistake it for the expected error.
        FAIL() << "the climb went on";
    } catch (const std::exception& e) {
        EXPECT_STREQ("Serial interface on port COM3 does not respond.", e.what());
    }
    EXPECT_EQ(RSVHD_LIBLOADED, driver_.State());
    // A single entry shows that the failed opening reported no state of its own. The second climb
    // starts from the loaded library and goes straight to the opening.
    EXPECT_EQ(std::vector<int32_t>{RSVHD_LIBLOADED}, states_);
    // Another error is named from the table.
    Script("rsvhd.script", "open -105\n");
    try {
        driver_.ClimbTo(RSVHD_ACQSTARTED);
        FAIL() << "the climb went on";
    } catch (const std::exception& e) {
        // The trailing space belongs to the message, and the comparison is exact.
        EXPECT_STREQ("'RSVHD_OpenDevice' returned error 'RSVHD_ERROR_DATA_BADCRC' ", e.what());
    }
}

TEST_F(RsvHdDriverTest, TheExposureClimbsWithThePollAndTheImageIsReadAtImageReady)
{
    // One status is used per poll: 17 and 18 bring the started state, the second 18 changes
    // nothing, 20 starts the capture, the second 20 changes nothing again, and 21 makes the image
    // ready.
    Script("rsvhd.script", "status 17\nstatus 18\nstatus 18\nstatus 20\nstatus 20\nstatus 21\nimage 35 25\n");
    driver_.ClimbTo(RSVHD_ACQSTARTED);
    // The climb returns one step short of its target; the last step is taken by the poll, once the
    // box reports it.
    EXPECT_EQ(RSVHD_ACQSTARTING, driver_.State());
    EXPECT_TRUE(driver_.IsPolling());
    EXPECT_EQ(RSVHDACQ_STARTING, driver_.AcquireState());
    Poll(2);
    EXPECT_EQ(RSVHD_ACQSTARTED, driver_.State());
    EXPECT_EQ(RSVHDACQ_STARTED, driver_.AcquireState());
    const size_t changes = states_.size();
    // The same status again: no second transition.
    Poll(1);
    EXPECT_EQ(changes, states_.size());
    Poll(3);
    // The last three states come from the final poll. Status 21 gives image ready, and reading the
    // image in the callback adds the sending and opened states.
    EXPECT_EQ((std::vector<int32_t>{RSVHD_LIBLOADED, RSVHD_OPENED, RSVHD_ACQSTARTING, RSVHD_ACQSTARTED,
                                    RSVHD_CAPTURINGIMAGE, RSVHD_IMAGEREADY, RSVHD_SENDINGIMAGE, RSVHD_OPENED}),
              states_);
    EXPECT_TRUE(imageKept_);
    EXPECT_EQ(19.0, pixelSize_);
    // With the image read the driver is back at opened and stops polling, so a new exposure does
    // not start by itself.
    EXPECT_FALSE(driver_.IsPolling());
    EXPECT_TRUE(Called("rsvhd.log", "GetImage -1"));
    // The whole line is searched for, with its comma at the end.
    EXPECT_NE(log_.end(), std::find(log_.begin(), log_.end(),
                                    "RSV-HD module state changed: RSVHD_STAT_MODULE_CAPTURING ==> "
                                    "RSVHD_STAT_MODULE_IMAGE_READY,"));
    // The next exposure needs a new climb.
    driver_.DescendTo(RSVHD_LIBUNLOADED);
    EXPECT_EQ(RSVHD_LIBUNLOADED, driver_.State());
    EXPECT_TRUE(Called("rsvhd.log", "CloseDevice"));
}

TEST_F(RsvHdDriverTest, DescendingWhileAnImageIsOnItsWayClosesNothing)
{
    // The two statuses cover both states in which an image would be lost: 20 while it is being
    // captured, 21 while it waits in the box.
    for (const int32_t status : {20, 21}) {
        Script("rsvhd.script", "status 18\nstatus " + std::to_string(status) + "\n");
        // The image stays ready in the box: the test takes none.
        driver_.OnStateChanged = nullptr;
        driver_.ClimbTo(RSVHD_ACQSTARTED);
        Poll(2);
        const int32_t state = driver_.State();
        // Either state is accepted because the loop shares this line; the message prints the
        // actual one.
        ASSERT_TRUE(state == RSVHD_CAPTURINGIMAGE || state == RSVHD_IMAGEREADY) << state;
        // Calls made by the climb are dropped, so an empty log afterwards proves that the descent
        // made no call into the library.
        std::filesystem::remove(folder_.PathOf("rsvhd.log"));
        driver_.DescendTo(RSVHD_LIBUNLOADED);
        EXPECT_EQ(state, driver_.State());
        // The request is not lost without trace: the acquire state turns to stopping although the
        // driver state stays.
        EXPECT_EQ(RSVHDACQ_STOPPING, driver_.AcquireState());
        EXPECT_TRUE(Calls("rsvhd.log").empty()) << Calls("rsvhd.log").front();
        // Reading the image brings it back to opened, from where it descends.
        if (state == RSVHD_IMAGEREADY) {
            double pixelSize = 0;
            driver_.GetImage(folder_.PathOf("late.bmp"), pixelSize);
            EXPECT_EQ(RSVHD_OPENED, driver_.State());
            driver_.DescendTo(RSVHD_LIBUNLOADED);
            EXPECT_EQ(RSVHD_LIBUNLOADED, driver_.State());
        }
    }
}

TEST_F(RsvHdDriverTest, ATimeOutOrADeletedImageEndsAtOpened)
{
    // Both statuses end the wait without an image, each after the 18 that puts the driver into the
    // started state.
    for (const char* status : {"19", "25"}) {
        Script("rsvhd.script", std::string("status 18\nstatus ") + status + "\n");
        driver_.ClimbTo(RSVHD_ACQSTARTED);
        Poll(2);
        EXPECT_EQ(RSVHD_OPENED, driver_.State()) << status;
        EXPECT_FALSE(driver_.IsPolling());
        // Each pass goes back to the unloaded library, so the second climb runs the full ladder
        // again.
        driver_.DescendTo(RSVHD_LIBUNLOADED);
    }
    // Two passes leave one message: the timeout of status 19 is shown to the user, the deleted
    // image of status 25 is not.
    ASSERT_EQ(1u, link_.Messages.size());
    EXPECT_EQ("Timeout waiting for exposure.", link_.Messages[0]);
}

TEST_F(RsvHdDriverTest, TheOldProtocolIsSetOnlyWhenAskedFor)
{
    for (const bool old : {false, true}) {
        // The log of the previous pass must go, or an earlier call would count for this one.
        // Removing a file that does not exist is no error, which covers the first pass.
        std::filesystem::remove(folder_.PathOf("rsvhd.log"));
        driver_.OldProtocol = old;
        driver_.ClimbTo(RSVHD_OPENED);
        EXPECT_EQ(old, Called("rsvhd.log", "SetOldProtocol")) << old;
        driver_.DescendTo(RSVHD_LIBUNLOADED);
    }
}

TEST_F(RsvHdDriverTest, TheInformationNamesTheBoxAndTheSensorAndClosesAgain)
{
    // The sensor line carries the size code 1250 and the type 1, which the text below turns into
    // "E2V T2" and "Hamamatsu".
    Script("rsvhd.script", "box 0321 01 0a ff 00 10 7b\nsensor 1250 1 1300 1706 Dental supplies\n");
    int32_t revision = 0;
    std::string text;
    ASSERT_TRUE(driver_.GetInfo(revision, text));
    EXPECT_EQ(0x0321, revision);
    // A find result of 0 means that the text starts with this block; the sensor's serial and the
    // lines after it are checked separately.
    EXPECT_EQ(0u, text.find("Box info:\r\nRevision = 0321\r\nSerial = 01-0A-FF-00-10-7B\r\n\r\nSensor info:\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Type = Hamamatsu\r\nSize = E2V T2\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Reseller = Dental supplies\r\n")) << text;
    // The device is closed again but the library stays loaded, so the second query starts from
    // there.
    EXPECT_EQ(RSVHD_LIBLOADED, driver_.State());
    // A box that answers with an error: its name, and the sensor is not asked.
    Script("rsvhd.script", "boxerror -102\n");
    std::filesystem::remove(folder_.PathOf("rsvhd.log"));
    EXPECT_FALSE(driver_.GetInfo(revision, text));
    EXPECT_EQ("Box info:\r\n(error: RSVHD_ERROR_MODULE_NACK)", text);
    EXPECT_FALSE(Called("rsvhd.log", "GetInfoSensorComplete"));
}

TEST_F(RsvHdDriverTest, WithoutTheLibraryTheClimbNamesIt)
{
    // SetUp has already installed the library, so this also shows that the driver loads it during
    // the climb and not before.
    std::filesystem::remove_all(VendorFolder());
    const std::string library = VendorFolder() + "/rsvhd/librsvhd.so";
    try {
        driver_.ClimbTo(RSVHD_ACQSTARTED);
        FAIL() << "the climb went on";
    } catch (const std::exception& e) {
        // Only the beginning is compared, because the rest of the message may carry the reason
        // given by the system.
        EXPECT_EQ(0u, std::string(e.what()).find("Unable to load Dll '" + library + "'")) << e.what();
    }
    EXPECT_EQ(RSVHD_LIBUNLOADED, driver_.State());
    int32_t revision = 0;
    std::string text;
    // Here the failure does not leave as an exception: GetInfo returns false and puts the climb's
    // message under a heading line of its own.
    EXPECT_FALSE(driver_.GetInfo(revision, text));
    EXPECT_EQ(0u, text.find("Unable to open RSV-HD device\r\nUnable to load Dll '" + library + "'")) << text;
}

// ---- the USB box ----

class RsvUsbDriverTest : public RsvFixture {
protected:
    void SetUp() override
    {
        RsvFixture::SetUp();
        InstallUsbBox();
        driver_.OnStateChanged = [this](TRsvUsbDriver&, int32_t, int32_t NewState) { states_.push_back(NewState); };
        driver_.OnImage = [this](TRsvUsbDriver&, const std::string& File, double PixelSize) {
            images_.push_back(File);
            pixelSize_ = PixelSize;
            // The check has to run inside the callback, since the driver deletes the file once the
            // owner has had it.
            EXPECT_TRUE(fs::is_regular_file(File));
        };
    }
    std::vector<int32_t> states_;
    std::vector<std::string> images_;
    double pixelSize_ = 0;
    TRsvUsbDriver driver_;
};

TEST_F(RsvUsbDriverTest, TheModuleBytesSetTheStatesAndTheReadyImageGoesToTheOwner)
{
    // Unlike the other box, this driver reaches its target within the climb, so the first poll
    // already reads 17 and gives standby. The unknown 26 follows, then 18, 20 and 21 lead to the
    // ready image.
    Script("rsvhd.script", "status 17\nstatus 26\nstatus 18\nstatus 20\nstatus 21\n");
    driver_.ClimbTo(ruWaitingForMessages);
    EXPECT_EQ(ruWaitingForMessages, driver_.State());
    EXPECT_TRUE(driver_.IsPolling());
    EXPECT_EQ(500, driver_.PollInterval());
    driver_.PollStatus();
    EXPECT_EQ(ruModuleStandby, driver_.State());
    // An unknown module byte is only logged.
    driver_.PollStatus();
    EXPECT_EQ(ruModuleStandby, driver_.State());
    for (int i = 0; i < 3; ++i) driver_.PollStatus();
    // The unknown byte leaves no entry between standby and trigger wait. The last poll adds two:
    // image ready, and device opened once the image has been handed over.
    EXPECT_EQ((std::vector<int32_t>{ruLoaded, ruDeviceOpened, ruAcqStarted, ruWaitingForMessages, ruModuleStandby,
                                    ruModuleTriggerWait, ruModuleCapturing, ruModuleImageReady, ruDeviceOpened}),
              states_);
    ASSERT_EQ(1u, images_.size());
    EXPECT_EQ(19.0, pixelSize_);
    // The file lay in the user's private temporary folder and is gone again.
    EXPECT_EQ(0u, images_[0].find(folder_.PathOf("cache"))) << images_[0];
    EXPECT_FALSE(fs::exists(images_[0]));
}

TEST_F(RsvUsbDriverTest, ADescentFromWaitingClimbsBackWhileTheUpperTargetStays)
{
    driver_.ClimbTo(ruWaitingForMessages);
    // The states of the climb are dropped, so the list shows what the descent alone causes.
    states_.clear();
    driver_.DescendTo(ruUnloaded);
    // Polling stopped, acquisition started state, and at once back to waiting with polling.
    EXPECT_EQ((std::vector<int32_t>{ruAcqStarted, ruWaitingForMessages}), states_);
    EXPECT_EQ(ruWaitingForMessages, driver_.State());
    EXPECT_TRUE(driver_.IsPolling());
    // With the upper target lowered, each call goes one step further down.
    driver_.ClimbTo(ruUnloaded);
    for (const int32_t expected : {ruAcqStarted, ruDeviceOpened, ruLoaded, ruUnloaded}) {
        driver_.DescendTo(ruUnloaded);
        EXPECT_EQ(expected, driver_.State());
    }
}

TEST_F(RsvUsbDriverTest, OpenErrorsAreShownAndStopTheClimb)
{
    // This driver reports its errors as messages and returns from the climb, so the test needs no
    // try block and reads the state afterwards.
    Script("rsvhd.script", "open -101\n");
    driver_.Port = 4;
    driver_.ClimbTo(ruWaitingForMessages);
    EXPECT_EQ(ruLoaded, driver_.State());
    ASSERT_EQ(1u, link_.Messages.size());
    EXPECT_EQ("RSV USB interface on port 4 does not respond.", link_.Messages[0]);
    // The new script lets the opening succeed and fails the start command. The climb resumes at
    // the loaded library and stops one step higher than before.
    Script("rsvhd.script", "command -201\n");
    driver_.ClimbTo(ruWaitingForMessages);
    EXPECT_EQ(ruDeviceOpened, driver_.State());
    // The name comes from the USB error table; the other box's table does not know -201.
    EXPECT_EQ("Error starting acquisition with RSV USB device: RSVHD_ERROR_NOT_INIT_DEVICE", link_.Messages.back());
}

TEST_F(RsvUsbDriverTest, AnSdkPathOfAnotherFolderIsRefusedAndTheInstalledLibraryIsUsed)
{
    driver_.SdkPath = "/opt/elsewhere/sdk";
    // The refused path does not stop the climb: loading falls back to the installed library, and
    // only the log tells of the refusal.
    driver_.ClimbTo(ruLoaded);
    EXPECT_EQ(ruLoaded, driver_.State());
    // Building a string from a null pointer is undefined, so a missing PATH is read as empty.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    EXPECT_EQ(std::string::npos, path.find("/opt/elsewhere/sdk"));
    bool refused = false;
    for (const std::string& line : link_.Log) refused = refused || line.find("names no installed SDK") != std::string::npos;
    EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace orbenta::MxSensRsv::test
