// The MPS4 driver on the fake sensor box: the requests of each state, the time-outs, the box's
// error texts and the image it sends.
#include <gtest/gtest.h>

#include "platform/rtl/Format.h"
#include "plugins/xray_modules/MxSensCygnus4/tests/Mps4TestSupport.h"

namespace orbenta::MxSensCygnus4::test {
namespace {

using enum TMps4State;
using Strings = std::vector<std::string>;

// Runs the driver through whole captures without a real clock or event loop. MakeDriver wires the
// driver's callbacks to the lists errors_, states_ and images_; a test then scripts the box
// through box_, calls StartXray and lets RunQueue work off the posted answers. Expose delivers an
// image or an error, and Elapse moves the clock and ticks the timer. What the driver asked of the
// box is read from box_->Calls. The box's script has to be set before the request it is to answer.
class Mps4DriverTest : public Mps4Fixture {
protected:
    // The returned reference holds until mps4_ is reset or MakeDriver runs again. An assignment to
    // mps4_ destroys the old driver only after the new one is built, so tests that need two
    // drivers reset mps4_ in between.
    TMps4Driver& MakeDriver(const std::string& ProtocolFolder = {})
    {
        TMps4DriverEnvironment environment = Mps4Environment();
        if (!ProtocolFolder.empty()) environment.ProtocolFolder = ProtocolFolder;
        mps4_ = std::make_unique<TMps4Driver>(environment);
        mps4_->HostIP = "10.0.0.9";
        mps4_->OnError = [this](TMps4Driver*, const std::string& Text) { errors_.push_back(Text); };
        mps4_->OnStateChanged = [this](TMps4Driver* Driver, uint16_t Previous) {
            // State and sub-state are packed into one word, the state in the low byte: state 6
            // with sub-state 3 gives 0x0306, the same form as Previous.
            states_.push_back(Mps4StateText(Previous) + " -> " +
                              Mps4StateText(uint16_t(uint8_t(Driver->State()) | Driver->SubState() << 8)));
        };
        mps4_->OnImage = [this](TMps4Driver*, const uint16_t* Data, double X, double Y, int32_t Height, int32_t Width,
                                int32_t Ccd) {
            // The first sample is printed in hex as it was handed over, so an expected "3412" also
            // shows that the driver did not swap its bytes.
            images_.push_back(Format("%dx%d %g/%g ccd %d first %x", Width, Height, X, Y, Ccd, int32_t(Data[0])));
        };
        return *mps4_;
    }

    // The callbacks write into these lists through this. They are destroyed before the base
    // class's mps4_, which is why the driver has to be gone by the end of TearDown.
    Strings errors_, states_, images_;
};

TEST_F(Mps4DriverTest, AStartFromUnloadedLoadsStartsTheSessionAndAsksTheStatusInOneCall)
{
    // With a silent box the driver stops at the first answer it needs, so the states and calls
    // below are those of StartXray alone.
    box_->Answers = false;
    TMps4Driver& driver = MakeDriver();
    EXPECT_TRUE(driver.StartXray());
    EXPECT_EQ(WaitingForIdle, driver.State());
    EXPECT_EQ((Strings{"StartSession 10.0.0.9:104 1000", "FindSensorBox 10.0.0.9", "SendStatus"}), box_->Calls);
    EXPECT_TRUE(mps4Timer_->enabled);
    // Sub-state 0 has an empty text, which leaves the bare " / " after each state.
    EXPECT_EQ((Strings{"Unloaded /  -> Loaded / ", "Loaded /  -> Session started / ",
                       "Session started /  -> Waiting for IDLE / "}),
              states_);
}

TEST_F(Mps4DriverTest, ALocalAddressStartsTheSessionWithIt)
{
    box_->Answers = false;
    TMps4Driver& driver = MakeDriver();
    driver.LocalIP = "10.0.0.2";
    driver.LocalPort = 1200;
    EXPECT_TRUE(driver.StartXray());
    EXPECT_EQ("StartSession 10.0.0.9:104 10.0.0.2:1200", box_->Calls.front());
}

TEST_F(Mps4DriverTest, ACaptureRunsFromIdleThroughTheSensorIdToTheImageAndClosesIt)
{
    TMps4Driver& driver = MakeDriver();
    ASSERT_TRUE(driver.StartXray());
    // One call is enough for the whole chain: RunQueue also runs the work that is posted while it
    // runs, so the idle status, the sensor ID and the arming follow one another here.
    RunQueue();
    EXPECT_EQ(WaitingForCapture, driver.State());
    EXPECT_EQ(Mps4StatusReadyForXray, driver.SubState());
    EXPECT_EQ(2, driver.CcdId());
    Expose();
    // The pixel size is micrometres: 10^6 / 50000 pixels per metre.
    EXPECT_EQ((Strings{"3x2 20/20 ccd 2 first 3412"}), images_);
    EXPECT_EQ(SessionStarted, driver.State());
    EXPECT_EQ((Strings{"StartSession 10.0.0.9:104 1000", "FindSensorBox 10.0.0.9", "SendStatus",
                       "GetParameter CCD_ID", "Capture 0", "SendStatus", "SendStatus", "SendClose"}),
              box_->Calls)
        << "armed, the driver asks the status again with every answer";
    EXPECT_TRUE(errors_.empty());
    EXPECT_FALSE(mps4Timer_->enabled);
}

TEST_F(Mps4DriverTest, WithSingleImageOffTheSensorIsArmedAgainAfterEachImage)
{
    // Each arming: the idle status, ready for x-ray, then a status poll the box leaves open.
    box_->Statuses = {"IDLE", "WAITXRAY", "", "IDLE", "WAITXRAY", ""};
    TMps4Driver& driver = MakeDriver();
    driver.SingleImage = false;
    ASSERT_TRUE(driver.StartXray());
    RunQueue();
    Expose();
    // The first exposure's queue has already used up the second group of three statuses, so the
    // driver is armed again without another StartXray.
    EXPECT_EQ(WaitingForCapture, driver.State());
    Expose();
    EXPECT_EQ(2u, images_.size());
    // Only stopping ends the repetition; the queue has to run afterwards before the driver is back
    // in the session.
    driver.StopXray();
    RunQueue();
    EXPECT_EQ(SessionStarted, driver.State());
}

TEST_F(Mps4DriverTest, ASecondStartReusesTheSessionAndADifferentBoxStartsANewOne)
{
    TMps4Driver& driver = MakeDriver();
    ASSERT_TRUE(driver.StartXray());
    RunQueue();
    Expose();
    // Emptied so that front() is the first call of the second start. It is the search for the box,
    // not StartSession, because the session is still open.
    box_->Calls.clear();
    ASSERT_TRUE(driver.StartXray());
    EXPECT_EQ("FindSensorBox 10.0.0.9", box_->Calls.front());
    driver.StopXray();
    RunQueue();
    box_->Calls.clear();
    driver.HostIP = "10.0.0.10";
    ASSERT_TRUE(driver.StartXray());
    // Only the first four calls are compared, and at least four must exist for the range to be
    // valid. The old session has to be stopped before the one to the new address starts.
    EXPECT_EQ((Strings{"StopSession", "StartSession 10.0.0.10:104 1000", "FindSensorBox 10.0.0.10", "SendStatus"}),
              Strings(box_->Calls.begin(), box_->Calls.begin() + 4));
}

TEST_F(Mps4DriverTest, TimeOutsEndInTheSessionWithTheirMessage)
{
    // Wait is the time in milliseconds after which the error is due, and Before the state the
    // driver must hold until then.
    struct TCase {
        const char* Name;
        std::vector<std::string> Statuses;
        bool AnswerParameter;
        uint64_t Wait;
        TMps4State Before;
        const char* Error;
    };
    const TCase cases[] = {
        {"status", {""}, true, 10000, WaitingForIdle, "Timeout waiting for sensor status"},
        {"sensor id", {"IDLE"}, false, 10000, WaitingForSensorSN, "Timeout waiting for sensor ID"},
        {"status while armed", {"IDLE", "WAITXRAY"}, true, 10000, WaitingForCapture,
         "Timeout waiting for sensor status"},
        {"x-ray", {"IDLE", "WAITXRAY"}, true, 120000, WaitingForCapture, "Timeout waiting for x-ray"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        *box_ = TFakeMps4Box{};
        box_->Statuses = c.Statuses;
        errors_.clear();
        TMps4Driver& driver = MakeDriver();
        // The capture time-out comes first when the status may take longer.
        if (c.Wait > driver.StatusTimeout) driver.StatusTimeout = 200000;
        ASSERT_TRUE(driver.StartXray());
        // Switched off only after StartXray, whose status request already has its answer. The IDLE
        // still arrives, and the request for the sensor ID is the one left open.
        if (!c.AnswerParameter) box_->Answers = false;
        RunQueue();
        ASSERT_EQ(c.Before, driver.State());
        // One millisecond short of the time-out the driver still waits.
        Elapse(driver, c.Wait - 1);
        EXPECT_EQ(c.Before, driver.State());
        EXPECT_TRUE(errors_.empty());
        // The limit itself counts as expired: after 9999 ms the driver still waits, at 10000 ms it
        // reports.
        Elapse(driver, 1);
        EXPECT_EQ((Strings{c.Error}), errors_);
        // The x-ray time-out closes the image; the close answer ends in the session.
        EXPECT_EQ(SessionStarted, driver.State());
        // The driver has to go before the next round resets *box_; otherwise the calls of its
        // destruction would land in the next case's record.
        mps4_.reset();
    }
}

TEST_F(Mps4DriverTest, AFirstStatusPastIdleResetsTheSensorAndAsksAgainAfterTheResetWait)
{
    box_->Statuses = {"PROCESSING", "IDLE", "WAITXRAY"};
    TMps4Driver& driver = MakeDriver();
    ASSERT_TRUE(driver.StartXray());
    RunQueue();
    EXPECT_EQ(ResettingSensor, driver.State());
    EXPECT_EQ(0, driver.SubState());
    EXPECT_EQ("SendReset", box_->Calls.back());
    Elapse(driver, 29999);
    EXPECT_EQ(ResettingSensor, driver.State());
    // At exactly 30000 ms the status is asked again. Elapse also runs the queue, so IDLE and
    // WAITXRAY are both worked off here and the driver ends up armed.
    Elapse(driver, 1);
    EXPECT_EQ(WaitingForCapture, driver.State());
}

TEST_F(Mps4DriverTest, TheBoxsErrorsReachTheOwnerDecodedWithTheReceivedText)
{
    TMps4Driver& driver = MakeDriver();
    ASSERT_TRUE(driver.StartXray());
    RunQueue();
    // The message is a code and a detail joined by a colon. The owner gets the decoded text with
    // the received one in brackets; a message that cannot be decoded, like the next one, is passed
    // on as it came.
    Expose("-2012:-101");
    EXPECT_EQ((Strings{"Command error: disconnected CCD sensor (-2012:-101)"}), errors_);
    Expose("sensor busy");
    EXPECT_EQ("sensor busy", errors_.back());
}

TEST_F(Mps4DriverTest, ACaptureWithoutImageDataIsReportedAndTheImageClosed)
{
    // The fixture gives the box a 3x2 image; without it the exposure message carries no samples.
    box_->Image.clear();
    TMps4Driver& driver = MakeDriver();
    ASSERT_TRUE(driver.StartXray());
    RunQueue();
    Expose();
    EXPECT_EQ((Strings{"Capture failed. Is the sensor connected?"}), errors_);
    EXPECT_TRUE(images_.empty());
    EXPECT_EQ("SendClose", box_->Calls.back());
    EXPECT_EQ(SessionStarted, driver.State());
}

TEST_F(Mps4DriverTest, AnImageThatRaisesInTheOwnerIsReportedAndClosed)
{
    TMps4Driver& driver = MakeDriver();
    // Replaces the recording callback of MakeDriver. The exception must not leave RunQueue, and
    // its own text does not reach the owner.
    driver.OnImage = [](TMps4Driver*, const uint16_t*, double, double, int32_t, int32_t, int32_t) {
        throw std::runtime_error("no memory");
    };
    ASSERT_TRUE(driver.StartXray());
    RunQueue();
    Expose();
    EXPECT_EQ((Strings{"Error processing Mps4 image"}), errors_);
    EXPECT_EQ(SessionStarted, driver.State());
}

// A failed request leaves the driver in the last state it completed: Loaded when the session could
// not start, SessionStarted when only the status request failed. These errors arrive as messages,
// not through OnError.
TEST_F(Mps4DriverTest, FailedRequestsShowTheirErrorAndLeaveNoRequestUnderWay)
{
    struct TCase {
        const char* FailingCall;
        TMps4State After;
        const char* Box;
    };
    const TCase cases[] = {
        {"StartSession", Loaded, "Error in StartSession: call failed"},
        {"SendStatus", SessionStarted, "Error in SendStatus: call failed"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FailingCall);
        *box_ = TFakeMps4Box{};
        box_->FailingCall = c.FailingCall;
        // Takes out what earlier rounds left, so the comparison below sees this case's message
        // alone.
        TakeMessages();
        TMps4Driver& driver = MakeDriver();
        EXPECT_FALSE(driver.StartXray());
        EXPECT_EQ(c.After, driver.State());
        EXPECT_EQ((Strings{c.Box}), TakeMessages());
        mps4_.reset();
    }
}

TEST_F(Mps4DriverTest, NoComponentOrNoBoxStartsNothing)
{
    // A folder without the component.
    TMps4Driver& driver = MakeDriver(folder_.PathOf("sdk"));
    EXPECT_FALSE(driver.StartXray());
    EXPECT_EQ(Unloaded, driver.State());
    EXPECT_EQ((Strings{"The vendor library MPS4Protocol.so cannot be loaded from " + folder_.PathOf("sdk") +
                       ": it is not installed"}),
              TakeMessages());
    mps4_.reset();

    // Here the component loads and the session starts, but the search finds no box. The session
    // stays open, and the error comes through OnError, unlike the load failure above.
    box_->FindResult = 0;
    TMps4Driver& again = MakeDriver();
    EXPECT_FALSE(again.StartXray());
    EXPECT_EQ(SessionStarted, again.State());
    EXPECT_EQ((Strings{"Sensorbox not found (10.0.0.9)"}), errors_);
}

TEST_F(Mps4DriverTest, StopAndDestructionTakeTheDriverDownAndReleaseTheComponent)
{
    TMps4Driver& driver = MakeDriver();
    ASSERT_TRUE(driver.StartXray());
    RunQueue();
    EXPECT_EQ(1, box_->LiveObjects);
    mps4_.reset();
    // box_ can still be read because the fixture holds its own handle to the component until
    // TearDown.
    EXPECT_EQ(0, box_->LiveObjects);
    EXPECT_EQ("StopSession", box_->Calls.back());
    // A message still queued for the driver that went is dropped.
    Expose();
    EXPECT_TRUE(images_.empty());
}

TEST(Mps4TextsTest, ErrorTextsOfTheBox)
{
    // An unlisted detail is shown as a number, or as "Unknown error" after -2000, and one that is
    // no number leaves only the first part. An unlisted or unreadable code, or a missing colon,
    // gives empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"-2012:-101", "Command error: disconnected CCD sensor"},
        {"-2012:-102", "Command error: unknown CCD sensor connection"},
        {"-2012:5", "Command error: 5"},
        {" -2000 : -3 ", "Illegal command: invalid IP address"},
        {"-2000:x", "Illegal command: "},
        {"-2000:-9", "Illegal command: Unknown error -9"},
        {"-2011:1", "Command rejected: Another protected session is in progress"},
        {"-2007:12", "Error sending image to the response channel: 12"},
        {"0:1", ""},
        {"x:1", ""},
        {"-2012", ""},
        {"-1999:1", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(expected, Mps4ErrorText(text)) << text;
    EXPECT_EQ("Unknown CCD-ID 7", CcdTypeName(7));
    EXPECT_EQ("Waiting for capture / Ready for x-ray", Mps4StateText(6 | 3 << 8));
    // Numbers without a name are shown as they are.
    EXPECT_EQ("9 / 12", Mps4StateText(9 | 12 << 8));
    EXPECT_EQ(7, Mps4StatusFromText("busy"));
    // Letter case does not matter: the box's WAITXRAY gives the same 3.
    EXPECT_EQ(3, Mps4StatusFromText("waitxray"));
}

TEST(Mps4ImageTest, OnlyABmpOf16BitSamplesWhoseRowsLieInsideTheMessageIsAnImage)
{
    const std::vector<uint8_t> good = Mps4Bmp(3, 2, {1, 2, 3, 4, 5, 6}, 0);
    TMps4Image image;
    ASSERT_TRUE(Mps4ImageOfMessage(good, image));
    EXPECT_EQ(3, image.Width);
    // A resolution of 0 gives pixel size 0, not the result of a division by zero.
    EXPECT_EQ(0.0, image.PixelSizeX);
    EXPECT_EQ(6, image.Pixels[5]);

    std::vector<uint8_t> shortRows = good;
    shortRows.resize(good.size() - 1);
    std::vector<uint8_t> eightBits = good;
    // Byte 28 of a BMP holds the bits per sample, byte 10 the start of the pixel data and bytes 22
    // to 25 the height; four times 0xFF makes that height -1.
    eightBits[28] = 8;
    std::vector<uint8_t> farOffset = good;
    farOffset[10] = 200;
    std::vector<uint8_t> negativeHeight = good;
    for (int i = 22; i < 26; ++i) negativeHeight[size_t(i)] = 0xFF;
    for (const std::vector<uint8_t>* bad : {&shortRows, &eightBits, &farOffset, &negativeHeight})
        EXPECT_FALSE(Mps4ImageOfMessage(*bad, image));
    // Twenty bytes end inside the header, before the height, so the length must be checked before
    // the fields are read.
    EXPECT_FALSE(Mps4ImageOfMessage(std::vector<uint8_t>(20), image));
}

}  // namespace
}  // namespace orbenta::MxSensCygnus4::test
