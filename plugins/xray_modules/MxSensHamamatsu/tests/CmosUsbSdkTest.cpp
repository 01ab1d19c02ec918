// The CMOS USB SDK against the fake USB library: opening and choosing sensors, one exposure read on
// the acquisition thread and handed over by the timer (the frame sizes, a short transfer, the dark
// subtraction and its failure), re-arming with the same buffers, and a cancelled read, also one
// that never ends. The timer's ticks are called by the test; it waits for the thread's end on the
// thread's own condition, never for a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/xray_modules/MxSensHamamatsu/tests/HamamatsuTestSupport.h"

namespace orbenta::MxSensHamamatsu::test {
namespace {

// The byte count of a full small frame: 1000 x 1506 pixels of 2 bytes make 3,012,000, plus 16
// bytes that are not pixels. Pixels start at byte 14, so 2 of those 16 bytes follow the last one.
constexpr int32_t kSmallBytes = 3'012'016;

// A received frame of Bytes bytes: pixel i (from byte 14) is Value(i).
template <class F>
std::vector<uint8_t> Frame(int32_t Bytes, F Value)
{
    std::vector<uint8_t> frame(static_cast<size_t>(Bytes), 0);
    // Only whole pixels are written, and the bytes before the offset stay zero. A frame of 14 + 8
    // bytes asks for exactly the values 0 to 3, so a Value that indexes a four-element list stays
    // in range. A full sensor frame asks for one value more than it has pixels, for its last two
    // bytes.
    for (size_t i = 0; CmosPixelOffset + 2 * i + 1 < frame.size(); ++i) {
        const auto v = static_cast<uint16_t>(Value(i));
        std::memcpy(frame.data() + CmosPixelOffset + 2 * i, &v, 2);
    }
    return frame;
}

// One image as OnImage delivered it. The pixels are copied because the SDK's buffers may be
// released by the time a test looks at them.
struct TReceived {
    std::vector<uint16_t> Pixels;
    int32_t Width = 0, Height = 0;
    double PixelSize = 0;
};

class CmosUsbSdkTest : public HamamatsuFixture {
protected:
    TCmosUsbSdk& Sdk() { return GlobalCmosUsbSdk(); }
    void Sensors(const std::vector<uint8_t>& Types)
    {
        // The id is derived from the type so that a test can tell which sensor it got: type 0x80
        // gives 0x1080. Types are listed in the order in which the sensors are opened, and this
        // must come before the first selection.
        for (const uint8_t type : Types) cmosScript_->Sensors.push_back({type, static_cast<uint16_t>(0x1000 + type)});
    }
    // Armed on the sensor of the size asked for, its images handed to received_.
    void Arm(bool Large, bool Rearm = false)
    {
        // Rearm is captured by value because the callback runs in a later TimerTick, after Arm has
        // returned. Its answer through RearmAfter decides whether the SDK waits for another
        // exposure or closes the sensors.
        Sdk().OnImage = [this, Rearm](TCmosUsbSdk&, const uint16_t* Buffer, int32_t Width, int32_t Height, double Size,
                                      bool& RearmAfter) {
            received_.push_back({std::vector<uint16_t>(Buffer, Buffer + size_t(Width) * size_t(Height)), Width, Height, Size});
            RearmAfter = Rearm;
        };
        ASSERT_TRUE(Sdk().SelectSensorBySize(Large)) << ::testing::PrintToString(TakeMessages());
        // Climbing to this state starts the acquisition thread, whose read then blocks until
        // TriggerCmos. Thresholds and other read settings therefore have to be set before Arm.
        Sdk().ClimbTo(cusWaitingForAcquisition);
        ASSERT_EQ(cusWaitingForAcquisition, Sdk().State()) << ::testing::PrintToString(TakeMessages());
    }
    // The exposure comes; the thread ends; the timer hands the image over.
    void Expose()
    {
        TriggerCmos();
        ASSERT_NE(nullptr, Sdk().Thread());
        // The wait comes before the tick so that the tick finds a finished thread and hands the
        // image over. A tick during the read would only move the state on, and received_ would
        // still be empty. OnImage thus runs on the test's own thread and received_ needs no lock.
        Sdk().Thread()->Wait();
        Sdk().TimerTick();
    }
    // Matches a whole log entry, not a part of one.
    bool Logged(const std::string& Text) const
    {
        return std::find(link_.Log.begin(), link_.Log.end(), Text) != link_.Log.end();
    }

    std::vector<TReceived> received_;
};

TEST(CmosFrameGeometryTest, TheReceivedSizeOrTheSelectedSensorGivesTheGeometry)
{
    struct TRow {
        int32_t Received;
        bool Large;
        int32_t Width, Height;
        bool Known;
    };
    // A received size that equals one of the two full frames decides alone, even against the Large
    // flag: 4,435,616 is 1300 x 1706 x 2 + 16. With any other count, be it short, too long or
    // negative, the flag picks the geometry and SizeKnown is false.
    for (const TRow& r : std::vector<TRow>{{3'012'016, true, 1000, 1506, true},
                                           {4'435'616, false, 1300, 1706, true},
                                           {3'012'016 - 100, false, 1000, 1506, false},
                                           {3'012'016 - 100, true, 1300, 1706, false},
                                           {5'000'000, false, 1000, 1506, false},
                                           {-5, true, 1300, 1706, false}}) {
        const TCmosFrameGeometry g = CmosFrameGeometry(r.Received, r.Large);
        EXPECT_EQ(r.Width, g.Width) << r.Received;
        EXPECT_EQ(r.Height, g.Height) << r.Received;
        // Expected belongs to the chosen geometry, not to the received count, so the difference
        // between the two is the number of missing bytes.
        EXPECT_EQ(r.Width * r.Height * 2 + 16, g.Expected);
        EXPECT_EQ(r.Known, g.SizeKnown) << r.Received;
    }
}

TEST(CmosDarkSubtractionTest, EachModeComplementsItsPixelsAndFlipsTheRows)
{
    // 2 x 2 pixels from byte 14: image 100, 1000, 5, 7; dark 250, 200, 5, 0.
    const std::vector<uint8_t> image = Frame(14 + 8, [](size_t i) { return std::vector<int>{100, 1000, 5, 7}[i]; });
    const std::vector<uint8_t> dark = Frame(14 + 8, [](size_t i) { return std::vector<int>{250, 200, 5, 0}[i]; });
    struct TRow {
        uint8_t Mode;
        std::vector<uint16_t> Result;  // result rows top first: the input's second row first
    };
    // Mode 2 subtracts the dark frame and clamps at 0, mode 0 takes the image alone and mode 1 the
    // dark frame alone. For the last pixel of the first input row, mode 2 gives 1000 - 200 = 800,
    // stored as ~800 in the second result row.
    for (const TRow& r : std::vector<TRow>{
             {2, {uint16_t(~0), uint16_t(~7), 0xFFFF, uint16_t(~800)}},
             {0, {uint16_t(~5), uint16_t(~7), uint16_t(~100), uint16_t(~1000)}},
             {1, {uint16_t(~5), 0xFFFF, uint16_t(~250), uint16_t(~200)}}}) {
        std::vector<uint16_t> result(4);
        ASSERT_TRUE(SubtractCmosDark(image.data(), image.size(), dark.data(), dark.size(), r.Mode, 2, 2, result.data(), 4));
        EXPECT_EQ(r.Result, result) << int(r.Mode);
    }
    std::vector<uint16_t> result(4);
    // Three refusals: an input one byte short of the 22 that 2 x 2 pixels need, a result buffer of
    // 3 pixels instead of 4, and a negative width.
    EXPECT_FALSE(SubtractCmosDark(image.data(), image.size() - 1, dark.data(), dark.size(), 2, 2, 2, result.data(), 4));
    EXPECT_FALSE(SubtractCmosDark(image.data(), image.size(), dark.data(), dark.size(), 2, 2, 2, result.data(), 3));
    EXPECT_FALSE(SubtractCmosDark(image.data(), image.size(), dark.data(), dark.size(), 2, -2, 2, result.data(), 4));
}

TEST(CmosUsbErrorTextTest, TheLibrarysCodesHaveTheirTexts)
{
    EXPECT_EQ("", CmosUsbErrorText(0));
    EXPECT_EQ("Data size is incorrect", CmosUsbErrorText(3));
    EXPECT_EQ("Semaphore timeout", CmosUsbErrorText(17));
    EXPECT_EQ("The command was received during reading image data out", CmosUsbErrorText(65));
    // Code 2 has no text of its own, so the fallback carries the number, padded to four places.
    EXPECT_TRUE(CmosUsbErrorText(2).starts_with("Unknown error ")) << CmosUsbErrorText(2);
    EXPECT_TRUE(CmosUsbErrorText(2).ends_with("(   2)")) << CmosUsbErrorText(2);
}

TEST_F(CmosUsbSdkTest, TheSensorsAreOpenedUntilTheLibraryHasNoneAndTheRequestedSizeIsChosen)
{
    Sensors({0x00, 0x80});
    EXPECT_TRUE(Sdk().SelectSensorBySize(true));
    EXPECT_EQ(1, Sdk().RequestedIndex);
    ASSERT_EQ(2u, Sdk().Sensors().size());
    EXPECT_EQ(0x1080, Sdk().Sensors()[1].SensorId);
    const std::vector<std::string> calls = cmosScript_->TakeCalls();
    // 17408 is 0x4400, the product id. Opening goes on until a call finds no further sensor, hence
    // one call more than there are sensors.
    EXPECT_EQ(3, std::count(calls.begin(), calls.end(), "USB_OpenDevice 17408")) << "two sensors, then -1";
    // SelectSensorBySize only records the wish in RequestedIndex; SelectedIndex follows once the
    // state climbs to cusDeviceSelected.
    Sdk().ClimbTo(cusDeviceSelected);
    EXPECT_EQ(1, Sdk().SelectedIndex());
}

TEST_F(CmosUsbSdkTest, OfTwoSmallSensorsTheFirstIsChosenAndALargeOneIsNotFound)
{
    Sensors({0x01, 0x02});
    EXPECT_TRUE(Sdk().SelectSensorBySize(false));
    EXPECT_EQ(0, Sdk().RequestedIndex);
    EXPECT_FALSE(Sdk().SelectSensorBySize(true));
    // A size that is not found leaves the library loaded, so another selection can follow.
    EXPECT_EQ(cusLoaded, Sdk().State());
}

TEST_F(CmosUsbSdkTest, ASensorWhosePipeFailsIsListedAsSmall)
{
    // Type 0x80 would count as large, but with a failed pipe neither type nor id is taken over:
    // the sensor passes as small and its id stays 0 instead of 0x2222.
    cmosScript_->Sensors.push_back({0x80, 0x2222, true});
    EXPECT_TRUE(Sdk().SelectSensorBySize(false));
    EXPECT_EQ(std::vector<std::string>{"Could not open pipe to sensor"}, TakeMessages());
    EXPECT_EQ(0, Sdk().Sensors()[0].SensorId);
}

TEST_F(CmosUsbSdkTest, AnExposureIsDarkSubtractedFlippedAndComplementedAndTheSensorsClosed)
{
    Sensors({0x00});
    Sdk().XrayThreshold = 500;
    Arm(false);
    // Every image pixel 1000, except the first two (100 and 1000 on the top input row); dark 200
    // except the first (250).
    cmosScript_->Image = Frame(kSmallBytes, [](size_t i) { return i == 0 ? 100 : 1000; });
    cmosScript_->Dark = Frame(kSmallBytes, [](size_t i) { return i == 0 ? 250 : 200; });
    Expose();
    ASSERT_EQ(1u, received_.size()) << ::testing::PrintToString(TakeMessages());
    const TReceived& r = received_[0];
    EXPECT_EQ(1000, r.Width);
    EXPECT_EQ(1506, r.Height);
    EXPECT_EQ(19.5, r.PixelSize);
    // The first input row ends up as the last result row, so input pixel 0 is found at index
    // 1,505,000.
    const size_t lastRow = size_t(1505) * 1000;
    EXPECT_EQ(0xFFFF, r.Pixels[lastRow]) << "100 - 250 clamped at 0, complemented";
    EXPECT_EQ(uint16_t(~800), r.Pixels[lastRow + 1]);
    EXPECT_EQ(uint16_t(~800), r.Pixels[0]);
    const std::vector<std::string> calls = cmosScript_->TakeCalls();
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "HPK_GetXrayImage 100 mode 2 500/437/750"));
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "HPK_GetXrayImage dark 100"));
    EXPECT_EQ(cusLoaded, Sdk().State());
    EXPECT_EQ(0, Sdk().BufferSize()) << "closed without re-arming";
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(CmosUsbSdkTest, ALargeFrameGivesTheLargeGeometryWhateverSensorIsSelected)
{
    Sensors({0x00});
    Arm(false);
    // The selected sensor is a small one, yet the large frame has to fit: the buffers are sized
    // for the largest frame, and the received count sets the geometry.
    cmosScript_->Image = Frame(CmosBufferSize, [](size_t) { return 10; });
    cmosScript_->Dark = Frame(CmosBufferSize, [](size_t) { return 0; });
    Expose();
    ASSERT_EQ(1u, received_.size());
    EXPECT_EQ(1300, received_[0].Width);
    EXPECT_EQ(1706, received_[0].Height);
}

TEST_F(CmosUsbSdkTest, AShortTransferIsCompletedWithZeroedPixels)
{
    Sensors({0x00});
    Arm(false);
    // Of the 100 missing bytes, 2 lie behind the pixels and 98 are the last 49 pixels, which
    // become p[951] to p[999] after the flip.
    cmosScript_->Image = Frame(kSmallBytes - 100, [](size_t) { return 1000; });
    cmosScript_->Dark = Frame(kSmallBytes, [](size_t) { return 0; });
    Expose();
    ASSERT_EQ(1u, received_.size());
    EXPECT_TRUE(Logged("Image transferred is too small (100 bytes missing)")) << ::testing::PrintToString(link_.Log);
    // The missing bytes are the last pixels of the last input row: the top row after the flip.
    const std::vector<uint16_t>& p = received_[0].Pixels;
    EXPECT_EQ(0xFFFF, p[999]) << "a zeroed pixel, complemented";
    EXPECT_EQ(uint16_t(~1000), p[0]);
    EXPECT_EQ(uint16_t(~1000), p[1000]);
}

TEST_F(CmosUsbSdkTest, AFailedDarkReadFallsBackToTheImageAlone)
{
    Sensors({0x00});
    Arm(false);
    cmosScript_->Image = Frame(kSmallBytes, [](size_t) { return 1000; });
    cmosScript_->Dark = Frame(kSmallBytes, [](size_t) { return 900; });
    cmosScript_->DarkCode = 17;
    Expose();
    ASSERT_EQ(1u, received_.size());
    // With the dark frame subtracted this would be ~100, from 1000 - 900.
    EXPECT_EQ(uint16_t(~1000), received_[0].Pixels[0]) << "no dark frame subtracted";
}

TEST_F(CmosUsbSdkTest, AFailedImageReadIsShownAndNothingIsHandedOver)
{
    Sensors({0x00});
    Arm(false);
    cmosScript_->ImageCode = 5;
    Expose();
    EXPECT_TRUE(received_.empty());
    EXPECT_EQ(std::vector<std::string>{"Error acquiring image: The specified device handle is invalid"}, TakeMessages());
    EXPECT_EQ(cusLoaded, Sdk().State());
}

TEST_F(CmosUsbSdkTest, ReArmingWaitsForTheNextExposureWithTheSameBuffers)
{
    Sensors({0x00});
    Arm(false, true);
    cmosScript_->Image = Frame(kSmallBytes, [](size_t) { return 10; });
    cmosScript_->Dark = Frame(kSmallBytes, [](size_t) { return 0; });
    const uint8_t* buffer = Sdk().ImageBufferData();
    Expose();
    ASSERT_EQ(1u, received_.size());
    EXPECT_EQ(cusWaitingForAcquisition, Sdk().State());
    EXPECT_EQ(buffer, Sdk().ImageBufferData());
    Expose();
    EXPECT_EQ(2u, received_.size());
    // The re-armed read is still blocked in its thread, so the test has to cancel it before it
    // ends.
    Sdk().DescendTo(cusLoaded);
    EXPECT_EQ(cusLoaded, Sdk().State());
}

TEST_F(CmosUsbSdkTest, CancellingABlockedReadReleasesItAndReturns)
{
    Sensors({0x00});
    Arm(false);
    Sdk().DescendTo(cusLoaded);
    EXPECT_EQ(cusLoaded, Sdk().State());
    EXPECT_TRUE(TakeMessages().empty());
    const std::vector<std::string> calls = cmosScript_->TakeCalls();
    // No exposure was triggered: the descent itself aborts the pipe to free the read. The aborted
    // read is neither shown as an error nor delivered as an image.
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "HPK_AbortBulkPipe 100"));
    EXPECT_TRUE(received_.empty());
}

// A read the abort does not end: the cancel gives up after its limit and says so; the library
// stays loaded for the read that still runs in it.
TEST_F(CmosUsbSdkTest, AReadThatNeverEndsIsGivenUpAfterTheLimitAndReported)
{
    Sensors({0x00});
    Arm(false);
    cmosScript_->IgnoreAbort = true;
    cmosScript_->ImageCode = 65;
    // A limit of 0 lets the cancel give up at once, so the test does not depend on timing; the
    // message quotes this limit.
    Sdk().CancelWaitMs = 0;
    Sdk().DescendTo(cusUnloaded);
    EXPECT_EQ(cusUnloaded, Sdk().State());
    EXPECT_EQ(std::vector<std::string>{"Error canceling image acquisition: the sensor's read did not end within 0 ms"},
              TakeMessages());
    // The sensor finally answers; the read ends inside the library before the test lets it go.
    TriggerCmos();
    std::unique_lock<std::mutex> lock(cmosScript_->Mutex);
    // The predicate is checked under the lock before any waiting, so a read that has already ended
    // is not missed. Both flags count: the trigger must be used up and the read be over.
    cmosScript_->Changed.wait(lock, [this] { return !cmosScript_->Reading && !cmosScript_->Triggered; });
}

TEST_F(CmosUsbSdkTest, DescendingWhileTheDarkImageIsReadWaitsForTheTimer)
{
    Sensors({0x00});
    Arm(false);
    cmosScript_->Image = Frame(kSmallBytes, [](size_t) { return 10; });
    cmosScript_->Dark = Frame(kSmallBytes, [](size_t) { return 0; });
    cmosScript_->BlockDark = true;
    TriggerCmos();
    {
        std::unique_lock<std::mutex> lock(cmosScript_->Mutex);
        // Waiting for ReadingDark makes sure that the exposure has been read and the thread is
        // held in the dark read. Only then does the next tick reliably give cusImageDetected.
        cmosScript_->Changed.wait(lock, [this] { return cmosScript_->ReadingDark; });
    }
    Sdk().TimerTick();
    EXPECT_EQ(cusImageDetected, Sdk().State());
    // This descent returns without waiting or cancelling, since an image is already on its way.
    // The request is kept, and the tick after the thread's end delivers the image and then goes
    // down to cusLoaded.
    Sdk().DescendTo(cusLoaded);
    EXPECT_EQ(cusImageDetected, Sdk().State()) << "the image is handled first";
    // The second trigger releases the dark read held by BlockDark; without it the Wait below would
    // not return.
    TriggerCmos();
    Sdk().Thread()->Wait();
    Sdk().TimerTick();
    EXPECT_EQ(1u, received_.size());
    EXPECT_EQ(cusLoaded, Sdk().State());
}

TEST_F(CmosUsbSdkTest, AMissingLibraryIsNamedAndTheStateStaysUnloaded)
{
    // The library is removed before the first selection, because that call is what loads it.
    fs::remove(folder_.PathOf("vendor/cmos/libCMOS_USB.so"));
    EXPECT_FALSE(Sdk().SelectSensorBySize(false));
    EXPECT_EQ(cusUnloaded, Sdk().State());
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_TRUE(messages[0].starts_with("Error loading CmosUsb SDK (libCMOS_USB.so): ")) << messages[0];
    EXPECT_NE(std::string::npos, messages[0].find("libCMOS_USB.so")) << messages[0];
}

}  // namespace
}  // namespace orbenta::MxSensHamamatsu::test
