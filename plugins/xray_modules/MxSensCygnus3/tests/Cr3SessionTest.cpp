// The capture session against the fake capture library with the test's clock: the start delays of
// first and later captures, the hold-off wait, the power-off after the longest time without
// exposure, the conversion of raw images (10-bit mask, stretch, halving, pixel size, orientation),
// capture errors and a library that is missing, incomplete or refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/dib/DibHelpers.h"
#include "plugins/xray_modules/MxSensCygnus3/tests/Cygnus3TestSupport.h"

namespace orbenta::MxSensCygnus3::test {
namespace {

// The 8-bit pixels of a DIB, top row first.
struct TPicture {
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;
    // No bounds check: X must lie below Width and Y below Height, with Y = 0 as the top row.
    int At(int32_t X, int32_t Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
};

// Copies the pixels out, so the result stays valid after the caller frees the DIB; the block
// itself still belongs to the caller.
TPicture PictureOf(HGLOBAL Dib)
{
    TPicture picture;
    TLockedBlock locked(Dib);
    const void* dib = locked.Data();
    picture.Width = DibWidth(dib);
    picture.Height = DibHeight(dib);
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(dib));
    const int64_t step = DibRowBytes(dib);
    // The DIB stores its bottom row first, so y counts down through memory: in a picture 3 high, y
    // = 0 reads stored row 2. Rows are stepped by DibRowBytes and not by the width, because DIB
    // rows are padded.
    for (int32_t y = 0; y < picture.Height; ++y)
        for (int32_t x = 0; x < picture.Width; ++x) picture.Pixels.push_back(bits[(picture.Height - 1 - y) * step + x]);
    return picture;
}

// The tests share one path: script_ sets what the fake library reports, StartCapture opens the
// session and starts a capture, clock_ is moved by hand, and CompleteAndGet finishes the capture
// and reads its image. Calls and message boxes pile up until TakeCalls and TakeMessages empty
// them, so a test clears them before the step it wants to look at.
class Cr3SessionTest : public Cygnus3Fixture {
protected:
    // The settings with every filter off, so that pixels can be compared exactly.
    static TCr3Settings PlainSettings()
    {
        TCr3Settings settings;
        settings.EnableHistoStretch = false;
        // Switched off for every type, since the type that counts is only known once the fake
        // library reports it.
        for (TCr3SensorTypeSettings& type : settings.SensorTypes) type.EnableNoiseFilter = false;
        return settings;
    }
    // An open session with one capture started (message mode unless the settings say otherwise).
    void StartCapture(const TCr3Settings& Settings, bool Simulate = false)
    {
        // The ASSERTs below need a void function. A failure ends only this helper; the calling
        // test goes on with its next line.
        Cr3TakeSettings(Settings);
        ASSERT_TRUE(Cr3OpenSession()) << ::testing::PrintToString(TakeMessages());
        ASSERT_TRUE(Cr3StartCapture(&window_, Cr3ImageMessage, Simulate)) << ::testing::PrintToString(TakeMessages());
    }
    // The image of the completed capture as the posted message delivers it.
    HGLOBAL CompleteAndGet(double& PixelSize)
    {
        // Cleared first, so that a block posted by an earlier capture of the same test cannot pass
        // for this one.
        posted_ = nullptr;
        Complete();
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_NE(nullptr, posted_) << "nothing was posted";
        // The caller owns the returned DIB and frees it with GlobalFree. After a capture error it
        // is null and PixelSize is 0.
        return Cr3GetImage(posted_, PixelSize);
    }

    HMXBLOCK posted_ = nullptr;
    // The lambda captures nothing and reaches the fixture through Context. It only stores the
    // block; the image is read later by CompleteAndGet, outside the message.
    TCcd38Window window_{this, [](void* Context, uint32_t Message, uintptr_t, intptr_t LParam) {
                             EXPECT_EQ(Cr3ImageMessage, Message);
                             static_cast<Cr3SessionTest*>(Context)->posted_ = reinterpret_cast<HMXBLOCK>(LParam);
                         }};
};

TEST_F(Cr3SessionTest, AFirstCaptureWaitsForItsSensorTypeAndLaterOnesFor200Milliseconds)
{
    struct TCase {
        int32_t SensorType;
        uint64_t FirstDelay;
    };
    // Type 7 has no delay of its own and gets the same 900 ms as type 0.
    for (const TCase c : {TCase{1, 3800}, TCase{2, 2500}, TCase{0, 900}, TCase{7, 900}}) {
        SCOPED_TRACE(c.SensorType);
        script_->SensorType = c.SensorType;
        StartCapture(TCr3Settings{});
        const uint64_t start = clock_;
        EXPECT_EQ(cs_initializing, Cr3PollState());
        // The delay ends exactly at its last millisecond: type 1 is still initializing at start +
        // 3799 and ready at start + 3800.
        clock_ = start + c.FirstDelay - 1;
        EXPECT_EQ(cs_initializing, Cr3PollState());
        clock_ = start + c.FirstDelay;
        EXPECT_EQ(cs_exposenow, Cr3PollState());

        // The next capture of the same session: the sensor is still on, only the capture starts.
        Cr3CancelCaptures(true);
        // Drops the calls of the first start and the cancel, so that the list below holds the
        // second start alone.
        TakeCalls();
        ASSERT_TRUE(Cr3StartCapture(&window_, Cr3ImageMessage, false));
        // GetExtendedCaptureParameters is absent: the poll above has seen the first delay end, so
        // the sensor type no longer matters and the short delay applies.
        EXPECT_EQ((std::vector<std::string>{"ControlTestAndSimulation 0,0", "SetCaptureParameters 500/800",
                                            "CaptureRawImageWithPostMessage 32769"}),
                  TakeCalls());
        clock_ += 199;
        EXPECT_EQ(cs_initializing, Cr3PollState());
        clock_ += 1;
        EXPECT_EQ(cs_exposenow, Cr3PollState());
        // Without closing, the next case would count as a later capture and wait 200 ms instead of
        // its type's delay.
        Cr3CloseSession();
        EXPECT_EQ(cs_notloaded, Cr3PollState());
    }
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(Cr3SessionTest, TheSessionSwitchesTheSensorOnWithTheSettingsAndHandsTheRestOfTheParametersBack)
{
    TCr3Settings settings;
    settings.IntegrationMillisecTime = 640;
    settings.PixelThreshold = 1234;
    StartCapture(settings, true);
    // The parameters are read before they are set, and the sensor type is asked last, after the
    // capture has started. The -1 stands for Simulate = true; a normal start sends 0,0.
    EXPECT_EQ((std::vector<std::string>{"StartSession", "GetCaptureParameters", "ControlTestAndSimulation 0,-1",
                                        "SetCaptureParameters 640/1234", "CaptureRawImageWithPostMessage 32769",
                                        "GetExtendedCaptureParameters"}),
              TakeCalls());
    // None of these is the integration time or the threshold: they belong to the rest of the
    // block, which goes back to the library with the two settings filled in.
    const TCr3CaptureParams& sent = script_->LastSetParameters;
    EXPECT_EQ(1, sent.Mode);
    EXPECT_EQ(2, sent.Flags);
    EXPECT_EQ(14, sent.Values[11]);
    // A start while a capture is pending only starts the capture.
    // (The sensor type is asked again: no poll has seen the first capture's delay end.)
    ASSERT_TRUE(Cr3StartCapture(&window_, Cr3ImageMessage, true));
    EXPECT_EQ((std::vector<std::string>{"CaptureRawImageWithPostMessage 32769", "GetExtendedCaptureParameters"}),
              TakeCalls());
    Cr3CloseSession();
    // The second capture is still pending, so closing cancels it before it ends the session.
    EXPECT_EQ((std::vector<std::string>{"CancelPendingCaptures", "EndSession"}), TakeCalls());
    EXPECT_FALSE(Cr3SessionOpen());
}

TEST_F(Cr3SessionTest, ACaptureSoonAfterAnImageWaitsOutTheHoldOffTimeBeforeItStarts)
{
    SetImage(4, 2, [](int x, int y) { return (x + y) * 4; });
    StartCapture(PlainSettings());
    double pixelSize = 0;
    // Fetching an image is what makes the next start subject to the hold-off time; the image
    // itself is not needed here.
    GlobalFree(CompleteAndGet(pixelSize));
    Cr3CancelCaptures(true);

    // With the default hold-off of 5 s, 2000 ms have passed and 5000 - 2000 = 3000 ms remain, the
    // figure in the expected wait.
    clock_ += 2000;
    ASSERT_TRUE(Cr3StartCapture(&window_, Cr3ImageMessage, false));
    // The box came after the sensor was switched on and before the capture call.
    EXPECT_EQ(std::vector<std::string>{"Activating sensor 3000 after SetCaptureParameters 500/800"}, waits_);
    // The last call is GetExtendedCaptureParameters, as no poll has seen the first delay end, so
    // the capture call is the one before it.
    EXPECT_EQ("CaptureRawImageWithPostMessage 32769", script_->Calls[script_->Calls.size() - 2]);

    // Later than the hold-off time, or without an image before, nothing waits.
    waits_.clear();
    GlobalFree(CompleteAndGet(pixelSize));
    Cr3CancelCaptures(true);
    // Exactly the hold-off time: the limit itself already counts as waited out.
    clock_ += 5000;
    ASSERT_TRUE(Cr3StartCapture(&window_, Cr3ImageMessage, false));
    Cr3CancelCaptures(true);
    ASSERT_TRUE(Cr3StartCapture(&window_, Cr3ImageMessage, false));
    EXPECT_TRUE(waits_.empty());
}

TEST_F(Cr3SessionTest, NoExposureWithinTheMaximumPowerTimeClosesTheSessionOnce)
{
    TCr3Settings settings;
    // The same limit twice, in minutes and in milliseconds: 10 * 60 * 1000 = 600000.
    settings.MaxPowerTime = 10;
    settings.MaxPowerMs = 600000;
    StartCapture(settings);
    const uint64_t start = clock_;
    clock_ = start + 599999;
    EXPECT_EQ(cs_exposenow, Cr3PollState());
    TakeCalls();
    clock_ = start + 600000;
    // The poll that reports the power-off also closes the session. The state is therefore seen
    // once, and the next poll gives cs_notloaded.
    EXPECT_EQ(cs_poweroff, Cr3PollState());
    EXPECT_EQ((std::vector<std::string>{"CancelPendingCaptures", "EndSession"}), TakeCalls());
    EXPECT_FALSE(Cr3SessionOpen());
    EXPECT_EQ(cs_notloaded, Cr3PollState());
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(Cr3SessionTest, RawPixelsKeepTenBitsWithoutTheTwoLowestAndTheTopRowStaysOnTop)
{
    // High bits beyond the tenth and the two lowest ones are noise the mask drops.
    SetImage(4, 3, [](int x, int y) { return 0xF003 | ((y * 4 + x) * 64); });
    StartCapture(PlainSettings());
    double pixelSize = 0;
    HGLOBAL dib = CompleteAndGet(pixelSize);
    ASSERT_NE(nullptr, dib) << ::testing::PrintToString(TakeMessages());
    const TPicture picture = PictureOf(dib);
    GlobalFree(dib);
    ASSERT_EQ(4, picture.Width);
    ASSERT_EQ(3, picture.Height);
    // Pixel (1, 0) is 0xF043 raw; the ten bits without the lowest two leave 0x040 = 64, and 64 / 4
    // = 16. The last one, index 11, gives 704 / 4 = 176. Any noise bit let through would change
    // these values.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ((y * 4 + x) * 16, picture.At(x, y)) << x << "," << y;
    EXPECT_EQ(44.0, pixelSize);
}

TEST_F(Cr3SessionTest, TheSensorTypeAndItsResolutionSettingGiveThePixelSize)
{
    struct TCase {
        int32_t SensorType;
        bool HighRes;
        double PixelSize;
        int32_t Width;
    };
    // Types 1 and 2 are halved when high resolution is off: 8 by 6 becomes 4 by 3, and the pixel
    // size doubles from 22 to 44. Type 0 stays 8 wide at 44 whatever the switch says, and type 5
    // stays at 22 although the switch is off in every entry.
    for (const TCase c : {TCase{0, false, 44, 8}, TCase{0, true, 44, 8}, TCase{1, false, 44, 4}, TCase{1, true, 22, 8},
                          TCase{2, false, 44, 4}, TCase{5, false, 22, 8}}) {
        SCOPED_TRACE(::testing::Message() << c.SensorType << (c.HighRes ? " high res" : ""));
        script_->SensorType = c.SensorType;
        SetImage(8, 6, [](int x, int y) { return (x * 32 + y * 64) & 1020; });
        TCr3Settings settings = PlainSettings();
        for (TCr3SensorTypeSettings& type : settings.SensorTypes) type.HighResSensor = c.HighRes;
        StartCapture(settings);
        double pixelSize = 0;
        HGLOBAL dib = CompleteAndGet(pixelSize);
        ASSERT_NE(nullptr, dib);
        EXPECT_EQ(c.PixelSize, pixelSize);
        const TPicture picture = PictureOf(dib);
        GlobalFree(dib);
        EXPECT_EQ(c.Width, picture.Width);
        EXPECT_EQ(c.Width * 6 / 8, picture.Height);
        // Ends the session so that the next case starts afresh with its own sensor type and
        // settings.
        Cr3CloseSession();
    }
}

TEST_F(Cr3SessionTest, InSimulationTheHistogramStretchIsOff)
{
    // A narrow band of levels: the stretch spreads it, the plain conversion keeps it narrow.
    SetImage(16, 16, [](int x, int y) { return (200 + (x + y) % 8) << 2; });
    // Each run has a session of its own, so the three results differ only by the two switches.
    auto run = [&](bool Stretch, bool Simulate) {
        TCr3Settings settings = PlainSettings();
        settings.EnableHistoStretch = Stretch;
        StartCapture(settings, Simulate);
        double pixelSize = 0;
        HGLOBAL dib = CompleteAndGet(pixelSize);
        const TPicture picture = PictureOf(dib);
        GlobalFree(dib);
        Cr3CloseSession();
        return picture.Pixels;
    };
    // The baseline: raw levels 800 to 828 in steps of 4 become 200 to 207.
    const std::vector<uint8_t> plain = run(false, false);
    EXPECT_NE(plain, run(true, false));
    // The setting asks for the stretch, but the simulated capture overrides it and yields the
    // baseline.
    EXPECT_EQ(plain, run(true, true));
}

TEST_F(Cr3SessionTest, TheRawImageGoesToTheLastImageKeeper)
{
    TRawKeeper keeper;
    link_.keeper = &keeper;
    script_->SensorType = 1;
    SetImage(2, 2, [](int x, int y) { return 1000 + x + 2 * y; });
    StartCapture(PlainSettings());
    double pixelSize = 0;
    GlobalFree(CompleteAndGet(pixelSize));
    ASSERT_EQ(1u, keeper.Kept.size());
    // The keeper gets the values from before the mask: converted, 1001 to 1003 would all have lost
    // their two lowest bits and become 1000.
    EXPECT_EQ((std::vector<uint16_t>{1000, 1001, 1002, 1003}), keeper.Kept[0].first);
    // Type 1 at full resolution, which matches the four unhalved pixels.
    EXPECT_EQ(22.0, keeper.Kept[0].second);
}

TEST_F(Cr3SessionTest, ACaptureErrorGivesNoImageAndABoxUnlessTheCaptureWasCancelled)
{
    struct TCase {
        int32_t CompletionCode, LastError, DataTypeCode;
        std::string Box;
    };
    // An image needs completion code 0, last error 0 and data type 268 together. Each case after
    // the first spoils one of them, and the box still reports all three. Code -3 is the cancelled
    // capture, which stays silent.
    const std::vector<TCase> cases = {
        {-3, 0, 268, ""},
        {-1, 0, 268,
         "Error: Cygnus image acquisition was ready but had a problem:\r\nCC=-1 (0xFFFFFFFF, Capture failure)\r\n"
         "LE=0 (0x00000000, " +
             SysErrorMessage(0) + ")\r\nDTC=268 (0x010C)"},
        {0, 5, 268,
         "Error: Cygnus image acquisition was ready but had a problem:\r\nCC=0 (0x00000000, Capture complete with no "
         "Errors)\r\nLE=5 (0x00000005, " +
             SysErrorMessage(5) + ")\r\nDTC=268 (0x010C)"},
        {0, 0, 269,
         "Error: Cygnus image acquisition was ready but had a problem:\r\nCC=0 (0x00000000, Capture complete with no "
         "Errors)\r\nLE=0 (0x00000000, " +
             SysErrorMessage(0) + ")\r\nDTC=269 (0x010D)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.CompletionCode);
        SetImage(2, 2, [](int, int) { return 100; });
        script_->CompletionCode = c.CompletionCode;
        script_->LastError = c.LastError;
        script_->DataTypeCode = c.DataTypeCode;
        StartCapture(PlainSettings());
        // Starts at 7 to show that a failed read sets the size to 0 and does not just leave it
        // alone.
        double pixelSize = 7;
        EXPECT_EQ(nullptr, CompleteAndGet(pixelSize));
        EXPECT_EQ(0.0, pixelSize);
        EXPECT_EQ(c.Box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Box}, TakeMessages());
        Cr3CloseSession();
    }
}

TEST_F(Cr3SessionTest, AnImageWhosePixelBlockIsShorterThanItsHeaderSaysIsRefused)
{
    // The image takes 8 * 4 * 2 = 64 bytes, so the cases lack half a pixel, one whole pixel and
    // the entire block.
    for (const int32_t missing : {1, 2, 64}) {
        SCOPED_TRACE(missing);
        SetImage(8, 4, [](int, int) { return 100; });
        script_->MissingBytes = missing;
        StartCapture(PlainSettings());
        double pixelSize = 0;
        EXPECT_EQ(nullptr, CompleteAndGet(pixelSize));
        const std::vector<std::string> boxes = TakeMessages();
        ASSERT_EQ(1u, boxes.size());
        // Position 0 means the box begins with this text; what follows it is left open.
        EXPECT_EQ(0u, boxes[0].find("Error: Cygnus image acquisition was ready but its pixels are missing")) << boxes[0];
        Cr3CloseSession();
    }
}

TEST_F(Cr3SessionTest, InEventModeThePollSeesTheImageAndTheEventsImageIsRead)
{
    TCr3Settings settings = PlainSettings();
    // Mode 1 signals an event instead of posting a message, so the window gets nothing and the
    // poll has to notice the image.
    settings.AcquisitionMode = 1;
    SetImage(2, 2, [](int x, int) { return x == 0 ? 0 : 1020; });
    StartCapture(settings);
    EXPECT_EQ("CaptureRawImageWithEventSignal", script_->Calls[script_->Calls.size() - 2]);
    clock_ += 900;
    EXPECT_EQ(cs_exposenow, Cr3PollState());
    Complete();
    EXPECT_EQ(cs_gotimage, Cr3PollState());
    double pixelSize = 0;
    // There is no posted block in this mode; null makes the call read the image that came with the
    // event.
    HGLOBAL dib = Cr3GetImage(nullptr, pixelSize);
    ASSERT_NE(nullptr, dib);
    const TPicture picture = PictureOf(dib);
    GlobalFree(dib);
    // The mask keeps 1020 whole, and 1020 / 4 = 255, the brightest level.
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), picture.Pixels);
}

TEST_F(Cr3SessionTest, ALibraryThatIsMissingIncompleteOrRefusingLeavesTheSessionClosed)
{
    // The stages below share one fixture and build on each other: each failed open must leave
    // things so that the next open can be tried.
    fs::remove(LibraryPath());
    // Named as the file and the folder it was looked for in.
    const std::string named = "The vendor library libccd38if.so cannot be loaded from " +
                              fs::path(LibraryPath()).parent_path().string() + ": ";
    EXPECT_FALSE(Cr3OpenSession());
    std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(0u, messages[0].find(named)) << messages[0];
    EXPECT_GT(messages[0].size(), named.size()) << "the loader's reason follows";

    InstallLibrary(OB_FAKE_CCD38_INCOMPLETE);
    EXPECT_FALSE(Cr3OpenSession());
    EXPECT_EQ(std::vector<std::string>{named + "entry points are missing"}, TakeMessages());
    // Neither failed open got as far as calling the capture library.
    EXPECT_TRUE(TakeCalls().empty());

    InstallLibrary(OB_FAKE_CCD38);
    script_->StartSessionCode = -7;
    EXPECT_FALSE(Cr3OpenSession());
    EXPECT_EQ(std::vector<std::string>{"Error: CygnusRay MPS: The capture Session was aborted because the driver wasn't "
                                       "opened sucessfully"},
              TakeMessages());

    script_->StartSessionCode = 0;
    script_->GetParametersCode = -8;
    EXPECT_FALSE(Cr3OpenSession());
    // Two opens are listed here. The first, refused with -7, never had a session and ends none;
    // the second failed after StartSession had succeeded, so it must call EndSession before it
    // gives up.
    EXPECT_EQ((std::vector<std::string>{"StartSession", "StartSession", "GetCaptureParameters", "EndSession"}), TakeCalls());
    // Discards the box of the failed parameter read, so that the last check sees only the box of
    // the refused switch-on.
    TakeMessages();
    EXPECT_FALSE(Cr3SessionOpen());
    EXPECT_FALSE(Cr3StartCapture(&window_, Cr3ImageMessage, false));

    // A refused switch-on starts no capture.
    script_->GetParametersCode = 0;
    script_->ControlCode = -10;
    // Opening succeeds because the control code is first used when a capture starts.
    ASSERT_TRUE(Cr3OpenSession());
    TakeCalls();
    EXPECT_FALSE(Cr3StartCapture(&window_, Cr3ImageMessage, false));
    // The start stops at the refused call: no parameters are set and no capture is requested.
    EXPECT_EQ(std::vector<std::string>{"ControlTestAndSimulation 0,0"}, TakeCalls());
    EXPECT_FALSE(Cr3CapturePending());
    EXPECT_EQ(std::vector<std::string>{"Error: CygnusRay MPS: Bad parameter to the test and simulation control entry Point"},
              TakeMessages());
}

TEST(Cr3TextsTest, ResultCodesAndStatesHaveTheirNames)
{
    // The last two sit just outside the named range of -16 to 2 and show the fallback text with
    // the number in it.
    const std::vector<std::pair<int32_t, std::string>> codes = {
        {0, "Capture complete with no Errors"},
        {1, "Capture hasn't finished"},
        {2, "Capture hasn't started"},
        {-2, "Request didn't have \"wait\" set"},
        {-16, "No CCD38 Module cabled to the driver module"},
        {-17, "unknown error code: -17"},
        {3, "unknown error code: 3"},
    };
    for (const auto& [code, text] : codes) EXPECT_EQ(text, Cr3ErrorText(code));
    EXPECT_EQ("cs_notloaded", Cr3StateName(cs_notloaded));
    EXPECT_EQ("cs_poweroff", Cr3StateName(cs_poweroff));
    // A state without a name comes back as its plain number, negative ones included.
    EXPECT_EQ("6", Cr3StateName(6));
    EXPECT_EQ("-1", Cr3StateName(-1));
}

}  // namespace
}  // namespace orbenta::MxSensCygnus3::test
