// The Cygnus Ray sensor driver against the fake capture library: its climb and descent, the
// settle time, both ways a capture completes, the images it hands on (and the ones it does not),
// the hold-off wait before an arm, the longest powered wait and when it arms again by itself.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/driver_packages/ObDrvAcqProgeny/CygnusRayDriver.h"
#include "plugins/xray_modules/MxSensCygnus3/tests/FakeCcd38.h"

namespace orbenta::ObDrvAcqProgeny {
namespace {

namespace fs = std::filesystem;
using MxSensCygnus3::test::TFakeCcd38Script;

// Drives one TCygnusRayDriver against a scripted capture library and reads the outcome from three
// places: the calls the library logged, the states and images the callbacks reported, and the
// waits and errors the environment was given. Time is a plain counter that moves only when a test
// adds to it, and the driver notices it at the next TimerStep. A capture ends only when a test
// calls Complete. So the usual order is to fill the script, set the driver's values, arm, settle,
// complete, and then compare the records.
struct TImageSeen {
    std::vector<uint16_t> Pixels;
    double PixelSize;
    int32_t RowBytes, Height, Width, SensorType;
};

class CygnusRayDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application must exist before an image message is posted, because Complete delivers
        // it through the Qt event loop.
        orbenta::testing::TestApp();
        UseLibrary(OB_FAKE_CCD38);
    }
    void TearDown() override
    {
        driver_.reset();
        if (library_ != nullptr) ::dlclose(library_);
    }

    // The driver on the library File (held loaded here too, so that its script outlives the
    // driver's unloading).
    void UseLibrary(const std::string& File)
    {
        driver_.reset();
        // The handle is cleared as it is closed, so TearDown cannot close it a second time.
        if (library_ != nullptr) ::dlclose(std::exchange(library_, nullptr));
        std::string reason;
        library_ = LoadPluginLibrary(File, reason);
        ASSERT_NE(nullptr, library_) << reason;
        // The record lives inside the library, so script_ is good only while library_ is open. It
        // is set back to its defaults next, so that calls and values left by an earlier user do
        // not count.
        script_ = reinterpret_cast<MxSensCygnus3::test::TFakeCcd38ScriptFunction>(
            ::dlsym(library_, MxSensCygnus3::test::FakeCcd38ScriptName))();
        *script_ = TFakeCcd38Script{};
        MakeDriver(File);
    }
    // Replaces the driver alone and leaves the held library and its script as they are, so a test
    // can give the driver a path that differs from the library the fixture holds. Making the
    // driver loads nothing yet: the load comes with the climb in SetTargetUp.
    void MakeDriver(const std::string& Path)
    {
        TCygnusRayEnvironment environment;
        environment.LibraryPath = Path;
        environment.Now = [this] { return clock_; };
        // The wait is only noted: clock_ does not move, so a test sees the milliseconds asked for
        // without spending them.
        environment.ShowActivatingWait = [this](int32_t Ms) { waits_.push_back(Ms); };
        environment.ShowError = [this](const std::string& Text) { errors_.push_back(Text); };
        driver_ = std::make_unique<TCygnusRayDriver>(std::move(environment));
        driver_->OnStateChanged = [this](TCygnusRayDriver&, uint8_t Old, uint8_t New) {
            states_.push_back(CygnusRayStateName(Old) + ">" + CygnusRayStateName(New));
        };
        driver_->OnImage = [this](TCygnusRayDriver&, const uint16_t* Pixels, bool& Rearm, double PixelSize, int32_t,
                                  int32_t RowBytes, int32_t Height, int32_t Width, int32_t SensorType) {
            // The pixels are copied, since the pointer is the driver's. Taking Width x Height
            // samples in one run assumes rows without padding: 3 x 2 gives 6 samples, at 6 bytes a
            // row.
            images_.push_back({std::vector<uint16_t>(Pixels, Pixels + size_t(Width) * size_t(Height)), PixelSize, RowBytes,
                               Height, Width, SensorType});
            // Rearm is only ever cleared here. Otherwise the driver's own choice stands, which the
            // simulation case depends on.
            if (clearRearm_) Rearm = false;
        };
    }
    // A 3 x 2 image whose pixels are all different.
    void SetImage()
    {
        script_->Width = 3;
        script_->Height = 2;
        script_->Pixels = {1, 2, 3, 4, 5, 6};
    }
    // Armed and settled: waiting for the exposure.
    void ArmAndSettle()
    {
        // The climb stops at cs_initializing by itself, because the settle time has not passed
        // yet.
        driver_->SetTargetUp(cs_exposenow);
        ASSERT_EQ(cs_initializing, driver_->State());
        // Exactly the settle time. Each TimerStep then climbs one state, so two steps are needed
        // to reach cs_exposenow.
        clock_ += 200;
        driver_->TimerStep();
        ASSERT_EQ(cs_initialized, driver_->State());
        driver_->TimerStep();
        ASSERT_EQ(cs_exposenow, driver_->State());
    }
    // Completes the pending capture and lets a posted message arrive.
    void Complete()
    {
        reinterpret_cast<MxSensCygnus3::test::TFakeCcd38CompleteFunction>(
            ::dlsym(library_, MxSensCygnus3::test::FakeCcd38CompleteName))();
        // Needed for the message mode only. In event mode the completion leaves a signal that the
        // next TimerStep finds.
        QCoreApplication::processEvents();
    }
    // Compares the whole logged text. A call logged with arguments counts only when they are given
    // too, as in "ControlTestAndSimulation 0,0".
    size_t Count(const std::string& Call) const
    {
        return size_t(std::count(script_->Calls.begin(), script_->Calls.end(), Call));
    }

    void* library_ = nullptr;
    TFakeCcd38Script* script_ = nullptr;
    std::unique_ptr<TCygnusRayDriver> driver_;
    // Milliseconds as the driver's Now reads them. Tests only ever add to it.
    uint64_t clock_ = 1'000'000;
    std::vector<int32_t> waits_;
    std::vector<std::string> errors_, states_;
    // Like errors_, states_ and clearRearm_, this survives UseLibrary, so a test that loops over
    // cases clears or sets it in each round.
    std::vector<TImageSeen> images_;
    bool clearRearm_ = false;
};

TEST(CygnusRayStateNameTest, NamesTheEightStatesAndNumbersAnyOther)
{
    // 8 and -1 lie just outside the named range 0 to 7 and come back as plain numbers.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "cs_notloaded"},    {1, "cs_loaded"},      {2, "cs_opened"},    {3, "cs_poweredon"},
        {4, "cs_initializing"}, {5, "cs_initialized"}, {6, "cs_exposenow"}, {7, "cs_gotimage"},
        {8, "8"},               {-1, "-1"},
    };
    for (const auto& [state, name] : cases) EXPECT_EQ(name, CygnusRayStateName(state)) << state;
}

TEST_F(CygnusRayDriverTest, ClimbsToAnOpenSessionAndDescendsToAnUnloadedLibrary)
{
    driver_->SetTargetUp(cs_opened);
    EXPECT_EQ(cs_opened, driver_->State());
    // The parameters are read as soon as the session opens. A later arm sends the same record back
    // with its two own values put in.
    EXPECT_EQ((std::vector<std::string>{"StartSession", "GetCaptureParameters"}), script_->Calls);
    driver_->SetTargetDown(cs_notloaded);
    EXPECT_EQ(cs_notloaded, driver_->State());
    EXPECT_EQ((std::vector<std::string>{"cs_notloaded>cs_loaded", "cs_loaded>cs_opened", "cs_opened>cs_loaded",
                                        "cs_loaded>cs_notloaded"}),
              states_);
    EXPECT_EQ(1u, Count("EndSession"));
    EXPECT_TRUE(errors_.empty());
}

TEST_F(CygnusRayDriverTest, ALibraryThatCannotBeLoadedOrLacksEntriesStaysUnloaded)
{
    // Only the driver gets the bad path. The fixture's library stays open, and script_ with it.
    MakeDriver("/nonexistent/libccd38if.so");
    driver_->SetTargetUp(cs_opened);
    EXPECT_EQ(cs_notloaded, driver_->State());
    EXPECT_EQ((std::vector<std::string>{"Unexpected error: unable to load DLL ccd38if.dll"}), errors_);

    errors_.clear();
    UseLibrary(OB_FAKE_CCD38_INCOMPLETE);
    driver_->SetTargetUp(cs_opened);
    EXPECT_EQ(cs_notloaded, driver_->State());
    // The missing entry is named first, then one summary closes the load.
    EXPECT_EQ((std::vector<std::string>{"Entry point CCD38LibCaptureBitmapWithPostMessage is missing in DLL ccd38if.dll.",
                                        "Unexpected error: ccd38if.dll have missing entry points."}),
              errors_);
    // With an entry missing not even StartSession is called, though that entry may well be there.
    EXPECT_TRUE(script_->Calls.empty());
}

TEST_F(CygnusRayDriverTest, AFailingCallIsShownAndStopsTheClimb)
{
    // The session start succeeds and only the call after it fails, so the driver has a session to
    // give back and ends one state below cs_opened.
    script_->GetParametersCode = -16;
    driver_->SetTargetUp(cs_opened);
    EXPECT_EQ(cs_loaded, driver_->State());
    EXPECT_EQ((std::vector<std::string>{"Error: CygnusRay MPS: No CCD38 Module cabled to the driver module"}), errors_);
    // The session that was started is ended again.
    EXPECT_EQ(1u, Count("EndSession"));
}

TEST_F(CygnusRayDriverTest, AnArmPowersTheSensorWithItsValuesAndSettlesFor200Milliseconds)
{
    driver_->Integration = 321;
    driver_->PixThreshold = 654;
    driver_->SetTargetUp(cs_exposenow);
    EXPECT_EQ(cs_initializing, driver_->State());
    EXPECT_EQ(1u, Count("ControlTestAndSimulation 0,0"));
    EXPECT_EQ(321, script_->LastSetParameters.IntegrationTime);
    EXPECT_EQ(654, script_->LastSetParameters.PixelThreshold);
    // The rest of the library's record goes back as it came.
    EXPECT_EQ(1, script_->LastSetParameters.Mode);
    // The test sets neither this value nor Mode: both come from the fake's defaults and must pass
    // through the driver unchanged.
    EXPECT_EQ(14, script_->LastSetParameters.Values[11]);
    ASSERT_NE(nullptr, script_->Window);
    EXPECT_EQ(CygnusRayImageMessage, script_->Message);
    // One millisecond short of the settle time, so the step changes nothing. The 200th millisecond
    // is the first that counts.
    clock_ += 199;
    driver_->TimerStep();
    EXPECT_EQ(cs_initializing, driver_->State());
    clock_ += 1;
    driver_->TimerStep();
    EXPECT_EQ(cs_initialized, driver_->State());
    driver_->TimerStep();
    EXPECT_EQ(cs_exposenow, driver_->State());
}

TEST_F(CygnusRayDriverTest, APostedImageIsHandedOnWithThePixelSizeOfItsSensorTypeAndTheSensorArmsAgain)
{
    const struct {
        int32_t SensorType;
        double PixelSize;
    } cases[] = {{0, 44.0}, {1, 22.0}, {2, 22.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.SensorType);
        // A new driver and a reset script for each sensor type, so the call counts below start
        // from zero.
        UseLibrary(OB_FAKE_CCD38);
        images_.clear();
        SetImage();
        script_->SensorType = c.SensorType;
        // The driver arms again as part of handling the image. With no hold-off there is nothing
        // to wait for in between.
        driver_->HoldOffTime = 0;
        ArmAndSettle();
        Complete();
        ASSERT_EQ(1u, images_.size());
        EXPECT_EQ((std::vector<uint16_t>{1, 2, 3, 4, 5, 6}), images_[0].Pixels);
        EXPECT_DOUBLE_EQ(c.PixelSize, images_[0].PixelSize);
        // Bytes, not pixels: 3 pixels of 2 bytes each.
        EXPECT_EQ(6, images_[0].RowBytes);
        EXPECT_EQ(3, images_[0].Width);
        EXPECT_EQ(2, images_[0].Height);
        EXPECT_EQ(c.SensorType, images_[0].SensorType);
        // Armed again from the open session: the sensor is switched on again.
        EXPECT_EQ(cs_initializing, driver_->State());
        // One capture from the test's arm and one from the driver's own.
        EXPECT_EQ(2u, Count("CaptureRawImageWithPostMessage 1025"));
        EXPECT_EQ(2u, Count("ControlTestAndSimulation 0,0"));
        EXPECT_TRUE(errors_.empty());
    }
}

TEST_F(CygnusRayDriverTest, InEventModeTheTimerFindsTheSignalledImage)
{
    SetImage();
    // Set before the arm, because the arm decides which capture call is made.
    driver_->AcquireMode = 1;
    driver_->HoldOffTime = 0;
    ArmAndSettle();
    ASSERT_NE(nullptr, script_->Event);
    // Without a signal the step leaves the driver waiting.
    driver_->TimerStep();
    EXPECT_EQ(cs_exposenow, driver_->State());
    Complete();
    driver_->TimerStep();
    ASSERT_EQ(1u, images_.size());
    EXPECT_EQ((std::vector<uint16_t>{1, 2, 3, 4, 5, 6}), images_[0].Pixels);
    // Looked up in the history, because the driver has already armed again and left this state.
    EXPECT_NE(states_.end(), std::find(states_.begin(), states_.end(), "cs_exposenow>cs_gotimage"));
    EXPECT_EQ(2u, Count("CaptureRawImageWithEventSignal"));
}

TEST_F(CygnusRayDriverTest, WithSimulationOrACleared_RearmTheDriverStaysWithTheOpenSession)
{
    const struct {
        bool Simulate;
        bool ClearRearm;
        const char* Control;
    } cases[] = {{true, false, "ControlTestAndSimulation 0,-1"}, {false, true, "ControlTestAndSimulation 0,0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Control);
        UseLibrary(OB_FAKE_CCD38);
        images_.clear();
        SetImage();
        driver_->Simulate = c.Simulate;
        // Written in each round, so that the value of one case does not reach the next.
        clearRearm_ = c.ClearRearm;
        ArmAndSettle();
        Complete();
        EXPECT_EQ(1u, images_.size());
        EXPECT_EQ(cs_opened, driver_->State());
        EXPECT_EQ(1u, Count(c.Control));
        EXPECT_EQ(1u, Count("CaptureRawImageWithPostMessage 1025"));
    }
}

TEST_F(CygnusRayDriverTest, ACancelledCaptureIsSilentAndAnErrorRecordIsShownButNeitherIsHandedOn)
{
    SetImage();
    script_->CompletionCode = -3;
    driver_->HoldOffTime = 0;
    ArmAndSettle();
    Complete();
    EXPECT_TRUE(images_.empty());
    EXPECT_TRUE(errors_.empty());

    script_->CompletionCode = 0;
    // A completion code of 0 is not enough for an image to be handed on: the last error must be
    // clear as well.
    script_->LastError = 5;
    script_->DataTypeCode = 7;
    // No new SetTargetUp: after the cancelled capture the driver armed again by itself and only
    // has to settle.
    clock_ += 200;
    driver_->TimerStep();
    driver_->TimerStep();
    ASSERT_EQ(cs_exposenow, driver_->State());
    Complete();
    EXPECT_TRUE(images_.empty());
    ASSERT_EQ(1u, errors_.size());
    // A find result of 0 means that the text begins this way. The wording after the last error's
    // number is left open.
    EXPECT_EQ(0u, errors_[0].find("Error: Cygnus image acquisition was ready but had a problem:\r\n"
                                  "CC=0 (0x00000000, Capture complete with no Errors)\r\nLE=5 (0x00000005, "))
        << errors_[0];
    EXPECT_NE(std::string::npos, errors_[0].find("\r\nDTC=7 (0x0007)")) << errors_[0];
}

TEST_F(CygnusRayDriverTest, AnImageWhosePixelsDoNotFillTheRecordIsRefused)
{
    SetImage();
    // The image needs 3 x 2 x 2 = 12 bytes, so it falls one 16-bit pixel short.
    script_->MissingBytes = 2;
    clearRearm_ = true;
    ArmAndSettle();
    Complete();
    EXPECT_TRUE(images_.empty());
    ASSERT_EQ(1u, errors_.size());
    EXPECT_EQ(0u, errors_[0].find("Error: Cygnus image acquisition was ready but its pixels are missing")) << errors_[0];
}

TEST_F(CygnusRayDriverTest, AnArmWithinTheHoldOffTimeWaitsForItsRest)
{
    SetImage();
    // Keeps the driver at the open session after the image, so that the test chooses the moment of
    // the next arm.
    clearRearm_ = true;
    ArmAndSettle();
    Complete();
    ASSERT_EQ(1u, images_.size());
    // The first arm had no image before it, so there was nothing to hold off from.
    EXPECT_TRUE(waits_.empty());
    clock_ += 2000;
    driver_->SetTargetUp(cs_exposenow);
    // The default hold-off is 5000 ms. 2000 have passed since the image, which leaves 3000.
    EXPECT_EQ((std::vector<int32_t>{3000}), waits_);
    // The image time is forgotten once waited for.
    driver_->SetTargetDown(cs_opened);
    driver_->SetTargetUp(cs_exposenow);
    // The clock has not moved since, so an image time still remembered would have asked for a
    // second wait.
    EXPECT_EQ(1u, waits_.size());
}

TEST_F(CygnusRayDriverTest, NoExposureWithinTheLongestPoweredWaitUnloadsTheLibrary)
{
    driver_->MaxPowerTime = 600000;
    ArmAndSettle();
    // ArmAndSettle has already used 200 ms, and the powered time counts from the arm. This lands
    // on exactly 600000, which is still allowed; one millisecond more is too long.
    clock_ += 600000 - 200;
    driver_->TimerStep();
    EXPECT_EQ(cs_exposenow, driver_->State());
    clock_ += 1;
    driver_->TimerStep();
    EXPECT_EQ(cs_notloaded, driver_->State());
    EXPECT_EQ((std::vector<std::string>{"Timeout waiting for x-ray"}), errors_);
    EXPECT_EQ(1u, Count("CancelPendingCaptures"));
    EXPECT_EQ(1u, Count("EndSession"));
}

}  // namespace
}  // namespace orbenta::ObDrvAcqProgeny
