// The SDK driver against the fake wrapper libraries of both SDK generations, with a clock the
// test moves and the timer ticked by hand: the ladder, the waits and their time-outs, the device
// list, the device messages and the failures on the way up.
#include <gtest/gtest.h>

#include <algorithm>

#include "plugins/xray_modules/MxSensCygnus4/tests/ProgenyTestSupport.h"

namespace orbenta::MxSensCygnus4::test {
namespace {

using enum ProgenyDriverDxState;
using Strings = std::vector<std::string>;

// Drives a single SDK driver up and down its states and records what it reports. A test installs
// fake SDKs, fills in their script, asks for a state with StepUp and then ticks the timer, since
// the waits for the device and for the image go on only with ticks. State changes, device messages
// and images arrive through the driver's callbacks and are kept in the fixture's lists, while
// errors and warnings are fetched with TakeMessages. Tests that go through several cases reset the
// driver between them, because it stays with the SDK it has loaded.
class ProgenySdkDriverTest : public ProgenyFixture {
protected:
    TProgenySdkDriver& Driver()
    {
        // Built at the first use, and again after driver_.reset(). A new driver has lost settings
        // such as DeviceName and SdkPath, but the recorded lists keep what the old one added.
        if (!driver_) {
            driver_ = std::make_unique<TProgenySdkDriver>(Environment());
            // Only the new state is noted, so a list reads as the path the driver took.
            driver_->OnStateChanged = [this](TProgenySdkDriver*, ProgenyDriverDxState, ProgenyDriverDxState New) {
                states_.push_back(ProgenyDriverDxStateName(uint8_t(New)));
            };
            driver_->OnMessage = [this](TProgenySdkDriver*, const std::string& Text) { messages_.push_back(Text); };
            driver_->OnImage = [this](TProgenySdkDriver*, const TProgenyImageInfo* Image) {
                // Copies the samples out, Width times Height of them, so later checks don't depend
                // on the driver's own buffer.
                images_.push_back(std::vector<uint16_t>(Image->Pixels, Image->Pixels + Image->Width * Image->Height));
                imageSizes_.push_back({Image->Width, Image->Height});
            };
        }
        return *driver_;
    }
    // One timer tick Milliseconds after the last one.
    void Tick(uint64_t Milliseconds = 1000)
    {
        // Time passes before the timer runs, so a limit that is reached by these milliseconds
        // takes effect in this tick.
        clock_ += Milliseconds;
        Driver().OnTimer();
    }
    static void GiveImage(TFakeProgenyScript& Script)
    {
        // Width and height differ, so an exchange of the two would show in the recorded size.
        Script.Width = 3;
        Script.Height = 2;
        Script.Pixels = {1, 2, 3, 4, 5, 6};
    }

    Strings states_;
    // Holds the device's status texts, such as "Not ready". Errors and time-outs don't come this
    // way; they are read with TakeMessages.
    Strings messages_;
    std::vector<std::vector<uint16_t>> images_;
    std::vector<std::pair<int32_t, int32_t>> imageSizes_;
};

TEST_F(ProgenySdkDriverTest, WithBothGenerationsInstalledTheLadderRunsOnSdk2UpToTheImage)
{
    TFakeProgenyScript& sdk1 = InstallSdk(1, "1.2.3");
    TFakeProgenyScript& sdk2 = InstallSdk(2, "2.0.1");
    GiveImage(sdk2);
    // Each tick of the wait takes the next status: the first finds 1, not ready, and the second 3,
    // ready. The last one stays in force when the list is used up.
    sdk2.Statuses = {1, 3};
    Driver().DeviceName = "VisionDX 600";

    // The call asks for dsWaitingForImage but returns in dsWaitingForReady. The driver remembers
    // the goal, and the ticks carry it the rest of the way.
    Driver().StepUp(dsWaitingForImage);
    EXPECT_EQ((Strings{"dsLoaded", "dsWrapperCreated", "dsInitialized", "dsDeviceSelected", "dsWaitingForReady"}),
              states_);
    EXPECT_EQ(ProgenySdk2, Driver().SdkVersion());
    // The text after the check is evaluated only when the check fails, and then the list has a
    // front element.
    EXPECT_TRUE(sdk1.Calls.empty()) << "the older SDK was used: " << sdk1.Calls.front();
    EXPECT_EQ((Strings{"Create", "InitializeWin32Library", "SelectDevice VisionDX 600"}), sdk2.Calls);
    EXPECT_EQ(folder_.PathOf("vendor") + "/" + ProgenySdk2FileName, sdk2.SdkFile);
    EXPECT_TRUE(TimerRunning());

    states_.clear();
    Tick();  // not ready yet
    EXPECT_EQ(dsWaitingForReady, Driver().State());
    Tick();  // ready: the capture starts
    // One tick climbs three rungs, since nothing has to be waited for between a ready device and a
    // running capture.
    EXPECT_EQ((Strings{"dsDeviceReady", "dsCapturing", "dsWaitingForImage"}), states_);
    EXPECT_EQ("StartDeviceCapture 1", sdk2.Calls.back());

    Tick();  // SDK2 brings its image by the callback, not by polling
    EXPECT_EQ(dsWaitingForImage, Driver().State());
    // The callback only moves the state to dsImageReady. Handing the image on is left to the
    // timer, so OnImage isn't called from inside the SDK's callback.
    DeliverSdk2Image();
    EXPECT_EQ(dsImageReady, Driver().State());
    EXPECT_TRUE(images_.empty()) << "the image is handed on by the next tick";
    sdk2.Calls.clear();
    Tick();
    ASSERT_EQ(1u, images_.size());
    EXPECT_EQ((std::vector<uint16_t>{1, 2, 3, 4, 5, 6}), images_[0]);
    EXPECT_EQ((std::pair<int32_t, int32_t>{3, 2}), imageSizes_[0]);
    // The driver steps back to the selected device and not to the bottom, so another start needs
    // no new loading or selection. The capture is cancelled on the way down and the timer stops.
    EXPECT_EQ(dsDeviceSelected, Driver().State());
    EXPECT_EQ((Strings{"CancelDeviceCapture"}), sdk2.Calls);
    EXPECT_FALSE(TimerRunning());
    EXPECT_TRUE(TakeMessages().empty());
    const auto& log = link_.Log;
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "Using Progeny Device Suite SDK V2"));
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(),
                                   "Progeny driver state changed from 'dsWaitingForImage' to 'dsImageReady'"));
}

TEST_F(ProgenySdkDriverTest, Sdk1PollsForTheImageAndLetsTheSdkFilterIt)
{
    TFakeProgenyScript& sdk1 = InstallSdk(1, "1.2.3");
    GiveImage(sdk1);
    // The first tick finds the device ready and starts the capture, the second and third poll in
    // vain, and the fourth gets the image.
    sdk1.PollsBeforeImage = 2;
    Driver().DeviceName = "Default VisionDX";
    Driver().UseFilters = true;
    Driver().StepUp(dsWaitingForImage);
    Tick();
    ASSERT_EQ(dsWaitingForImage, Driver().State());
    Tick();
    Tick();
    EXPECT_TRUE(images_.empty());
    sdk1.Calls.clear();
    Tick();
    // The size is asked for before the pixels, and the filter runs on the fetched image before the
    // capture is cancelled. The fake filter leaves the samples as they are, so the same six values
    // come out.
    EXPECT_EQ((Strings{"GetImageCompletedFlag", "GetImageSize", "GetImage", "ApplyImageFilters 16", "CancelDeviceCapture"}),
              sdk1.Calls);
    ASSERT_EQ(1u, images_.size());
    EXPECT_EQ((std::vector<uint16_t>{1, 2, 3, 4, 5, 6}), images_[0]);
    EXPECT_EQ(dsDeviceSelected, Driver().State());
}

// The driver's waits end after their time: 15 s for the device to be ready, 80 s for the image.
TEST_F(ProgenySdkDriverTest, AWaitThatOutlastsItsTimeEndsAtDeviceSelectedWithAWarning)
{
    struct TCase {
        int generation;
        bool deviceReady;
        // The two limits differ at the edge. The wait for readiness survives 15000 ms and ends at
        // 15001; the wait for the image survives 79999 ms and ends at 80000.
        uint64_t lastPatientTick;  // ms after the wait began
        const char* warning;
    };
    for (const TCase& c : {TCase{1, false, 15000, "Timeout waiting for device to become ready"},
                           TCase{2, false, 15000, "Timeout waiting for device to become ready"},
                           TCase{1, true, 79999, "Timeout waiting for image"},
                           TCase{2, true, 79999, "Timeout waiting for image"}}) {
        SCOPED_TRACE(std::string(c.warning) + " with SDK" + std::to_string(c.generation));
        TFakeProgenyScript& sdk = InstallSdk(c.generation, c.generation == 2 ? "2.0.1" : "1.2.3");
        sdk.Statuses = {c.deviceReady ? 3 : 1};
        // Far more polls than the wait has ticks, so SDK1 has no image in time. With SDK2 the test
        // simply delivers none.
        sdk.PollsBeforeImage = 1'000'000;
        Driver().DeviceName = "VisionDX 500";
        Driver().StepUp(dsWaitingForImage);
        // A ready device needs one tick to start the capture, and the second wait is measured from
        // there.
        if (c.deviceReady) Tick();
        const ProgenyDriverDxState waiting = c.deviceReady ? dsWaitingForImage : dsWaitingForReady;
        ASSERT_EQ(waiting, Driver().State());
        // The clock has not moved since the wait began, so this is the moment the driver counts
        // from.
        const uint64_t start = clock_;
        while (clock_ + 1000 <= start + c.lastPatientTick) Tick();
        // Covers what the full seconds leave over. For 79999 the loop makes 79 ticks up to 79000
        // and this one adds 999; for 15000 the loop has already arrived and this tick adds 0.
        Tick(start + c.lastPatientTick - clock_);
        EXPECT_EQ(waiting, Driver().State()) << "the wait ended early";
        EXPECT_TRUE(TakeMessages().empty());
        // A single millisecond more decides, which pins the limit exactly.
        Tick(1);
        EXPECT_EQ(dsDeviceSelected, Driver().State());
        EXPECT_EQ((Strings{c.warning}), TakeMessages());
        EXPECT_FALSE(TimerRunning());
        // Only a wait for the image has a capture running that must be cancelled.
        if (c.deviceReady) {
            EXPECT_EQ("CancelDeviceCapture", sdk.Calls.back());
        }
        // The driver goes before the SDK files, and the next case gets a new driver that searches
        // again.
        driver_.reset();
        RemoveSdks();
    }
}

TEST_F(ProgenySdkDriverTest, ARepeatedDeviceStatusIsToldOnce)
{
    TFakeProgenyScript& sdk = InstallSdk(2, "2.0.1");
    // A status is compared with the one just before it. 1 is told and its two repeats are not, 2
    // is told once, the return to 1 is told again, 7 is told once, and 3 ends the wait. Nine
    // statuses take nine ticks.
    sdk.Statuses = {1, 1, 1, 2, 2, 1, 7, 7, 3};
    Driver().DeviceName = "ClearVision";
    Driver().StepUp(dsWaitingForImage);
    for (int i = 0; i < 9; ++i) Tick();
    EXPECT_EQ((Strings{"Not ready", "Not found", "Not ready", "Device is already used"}), messages_);
    EXPECT_EQ(dsWaitingForImage, Driver().State());
}

TEST_F(ProgenySdkDriverTest, AMissingCalibrationFileEndsTheWaitWithAnError)
{
    TFakeProgenyScript& sdk = InstallSdk(1, "1.2.3");
    // Status 8 can't be cured by waiting, so it ends the wait in that tick, long before the 15
    // seconds are over. Its text comes as an error, while the text of status 1 before it was a
    // device message.
    sdk.Statuses = {1, 8};
    Driver().DeviceName = "Default VisionDX";
    Driver().StepUp(dsWaitingForImage);
    Tick();
    Tick();
    EXPECT_EQ(dsDeviceSelected, Driver().State());
    EXPECT_EQ((Strings{"Calibration file missing"}), TakeMessages());
    EXPECT_EQ((Strings{"Not ready"}), messages_);
}

TEST_F(ProgenySdkDriverTest, AnotherDeviceNameIsSelectedBeforeTheNextWait)
{
    TFakeProgenyScript& sdk = InstallSdk(2, "2.0.1");
    sdk.Statuses = {1};
    Driver().DeviceName = "VisionDX 500";
    Driver().StepUp(dsWaitingForImage);
    // Stops at the selected device, so the old selection is still there when the name changes.
    Driver().StepDown(dsDeviceSelected);
    Driver().DeviceName = "VisionDX 600";
    sdk.Calls.clear();
    states_.clear();
    Driver().StepUp(dsWaitingForImage);
    // The library is neither created nor initialised again: the driver goes down one rung to
    // dsInitialized, selects the new name and climbs on to the wait.
    EXPECT_EQ((Strings{"SelectDevice VisionDX 600"}), sdk.Calls);
    EXPECT_EQ((Strings{"dsInitialized", "dsDeviceSelected", "dsWaitingForReady"}), states_);
}

// The first request offers room for 10 names and 4096 characters. If the SDK says that is too
// little, the driver asks once more with the size it needs. Twelve short names need 12 pointers in
// the same text room; two names of 3000 characters, each with its terminator, need 2 * 3001 =
// 6002.
TEST_F(ProgenySdkDriverTest, Sdk1DeviceListsThatDoNotFitAreAskedForAgainWithTheRoomTheSdkNeeds)
{
    struct TCase {
        const char* what;
        std::vector<std::u16string> devices;
        Strings calls;
    };
    std::vector<std::u16string> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back(u"Sensor " + std::u16string(1, char16_t(u'A' + i)));
    const std::vector<std::u16string> long_names{std::u16string(3000, u'x'), std::u16string(3000, u'y')};
    for (const TCase& c : {TCase{"a short list", {u"VisionDX 500", u"VisionDX 600"}, {"GetDevices 10/4096"}},
                           TCase{"more names than pointers (-170)", twelve, {"GetDevices 10/4096", "GetDevices 12/4096"}},
                           TCase{"more text than room (-160)", long_names, {"GetDevices 10/4096", "GetDevices 10/6002"}}}) {
        SCOPED_TRACE(c.what);
        TFakeProgenyScript& sdk = InstallSdk(1, "1.2.3");
        sdk.Devices = c.devices;
        // An entry from before, which must be gone afterwards: the list is replaced, not added to.
        Strings list{"stale"};
        Driver().GetDevices(list);
        Strings expected;
        // Narrows each UTF-16 unit to a char, which is enough because the names here are plain
        // ASCII.
        for (const auto& name : c.devices) expected.emplace_back(name.begin(), name.end());
        EXPECT_EQ(expected, list);
        // Leaves just the list requests, so the calls made on the way up to dsInitialized don't
        // matter here.
        sdk.Calls.erase(std::remove_if(sdk.Calls.begin(), sdk.Calls.end(),
                                       [](const std::string& call) { return call.rfind("GetDevices", 0) != 0; }),
                        sdk.Calls.end());
        EXPECT_EQ(c.calls, sdk.Calls);
        // Listing needs an initialised library but no selected device, so the driver climbs no
        // further.
        EXPECT_EQ(dsInitialized, Driver().State());
        EXPECT_TRUE(TakeMessages().empty());
        driver_.reset();
    }
}

TEST_F(ProgenySdkDriverTest, Sdk2ListsItsDevicesByIndex)
{
    TFakeProgenyScript& sdk = InstallSdk(2, "2.0.1");
    sdk.Devices = {u"VisionDX 600", u"ClearVision"};
    Strings list;
    // No device name is set: the list is what a name is chosen from, so it has to work without
    // one. The order is the SDK's.
    Driver().GetDevices(list);
    EXPECT_EQ((Strings{"VisionDX 600", "ClearVision"}), list);
}

// Two rules meet here. The generation is decided first, so SDK2 in the vendor folder beats SDK1 in
// the device's own folder. Within one generation the device's own folder comes first, as the
// second round shows with SDK2 in both places.
TEST_F(ProgenySdkDriverTest, TheDevicesFolderOfTheDeviceComesBeforeTheVendorFolderButSdk2BeforeSdk1)
{
    InstallSdk(1, "1.2.3", "sdk");
    TFakeProgenyScript& vendor2 = InstallSdk(2, "2.0.1", "vendor");
    Driver().SdkPath = folder_.PathOf("sdk");
    Driver().StepUp(dsWrapperCreated);
    EXPECT_EQ(ProgenySdk2, Driver().SdkVersion());
    EXPECT_EQ(folder_.PathOf("vendor") + "/" + ProgenySdk2FileName, vendor2.SdkFile);
    // The driver stays with the SDK it has loaded, so a new search needs a new driver.
    driver_.reset();

    TFakeProgenyScript& own2 = InstallSdk(2, "3.1", "sdk");
    Driver().SdkPath = folder_.PathOf("sdk");
    Driver().StepUp(dsWrapperCreated);
    EXPECT_EQ(folder_.PathOf("sdk") + "/" + ProgenySdk2FileName, own2.SdkFile);
    driver_.reset();

    // A folder that is no full path is no folder of the device's.
    TFakeProgenyScript& again = InstallSdk(2, "2.0.1", "vendor");
    // The folder of that name still holds both SDKs from the rounds before, yet the vendor folder
    // is used.
    Driver().SdkPath = "sdk";
    Driver().StepUp(dsWrapperCreated);
    EXPECT_EQ(folder_.PathOf("vendor") + "/" + ProgenySdk2FileName, again.SdkFile);
}

TEST_F(ProgenySdkDriverTest, AFailedStepLeavesTheDriverWhereItStandsWithTheSdksExplanation)
{
    struct TCase {
        const char* what;
        int generation;
        // Called after the device name and the general status code are set, so a case can override
        // either of them.
        std::function<void(TFakeProgenyScript&, TProgenySdkDriver&)> arrange;
        // The last rung reached before the failure. The driver doesn't fall back to the bottom.
        ProgenyDriverDxState stays;
        Strings messages;
    };
    const auto selectFails = [](int32_t Status, std::u16string Error, std::u16string Exception) {
        // Captures by value, because the texts are parameters of the outer lambda and are gone by
        // the time a case runs.
        return [=](TFakeProgenyScript& s, TProgenySdkDriver&) {
            s.SelectCode = -1;
            s.StatusCode = Status;
            s.ErrorText = Error;
            s.ExceptionText = Exception;
        };
    };
    // The explanation is chosen in steps: an exception's text comes first, then the SDK's own
    // error text with its blanks trimmed, then the table of the SDK generation. Code -360 is in
    // the table for SDK2, while SDK1 reports "Unknown error -360". A factory that gives no object
    // leaves the driver in dsLoaded without any message.
    const TCase cases[] = {
        {"no wrapper object", 2, [](TFakeProgenyScript& s, TProgenySdkDriver&) { s.FactoryGivesNone = true; }, dsLoaded, {}},
        {"initialisation fails", 1, [](TFakeProgenyScript& s, TProgenySdkDriver&) { s.InitCode = -100; },
         dsWrapperCreated, {"Error initializing library ProgenySDKWin32"}},
        {"no device name", 2, [](TFakeProgenyScript&, TProgenySdkDriver& d) { d.DeviceName.clear(); }, dsInitialized,
         {"Device not selected. Please select a device in the configuration dialog"}},
        {"the SDK2 text, trimmed", 2, selectFails(-120, u"  Sensor unplugged  ", u""), dsInitialized,
         {"Error -120 during 'SelectDevice': Sensor unplugged"}},
        {"no text: the SDK2 table", 2, selectFails(-360, u"", u""), dsInitialized,
         {"Error, the device name is not in the device names list"}},
        {"no text: SDK1 knows fewer codes", 1, selectFails(-360, u"", u""), dsInitialized, {"Unknown error -360"}},
        {"an exception in the library", 1, selectFails(-10, u"", u"Access violation"), dsInitialized,
         {"Exception during 'SelectDevice': Access violation"}},
        {"the capture does not start", 2, [](TFakeProgenyScript& s, TProgenySdkDriver&) { s.StartCode = -130; },
         dsDeviceReady, {"Fatal error in device message recieved"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TFakeProgenyScript& sdk = InstallSdk(c.generation, c.generation == 2 ? "2.0.1" : "1.2.3");
        // The code that explains a failure unless a case sets its own. The case of the capture
        // that doesn't start relies on it.
        sdk.StatusCode = -130;
        Driver().DeviceName = "VisionDX 500";
        c.arrange(sdk, Driver());
        Driver().StepUp(dsWaitingForImage);
        // Only the case that fails at the capture gets as far as this wait, and it needs a tick to
        // find the device ready.
        if (Driver().State() == dsWaitingForReady) Tick();
        EXPECT_EQ(c.stays, Driver().State());
        EXPECT_EQ(c.messages, TakeMessages());
        driver_.reset();
        RemoveSdks();
    }
}

TEST_F(ProgenySdkDriverTest, WithoutAUsableSdkOrWrapperTheDriverStaysUnloaded)
{
    Driver().DeviceName = "VisionDX 500";
    Driver().StepUp(dsWaitingForImage);
    EXPECT_EQ(dsUnloaded, Driver().State());
    EXPECT_EQ((Strings{"No Progeny SDK in PATH detected"}), TakeMessages());

    // An SDK version no wrapper is installed for: no wrapper is made up at run time.
    folder_.WriteFile("vendor/Progeny.SDK.Win32.so.7.5", "sdk");
    // The version is taken from the name the link points to, here 7.5, so the SDK is found but has
    // no wrapper to go with it.
    fs::create_symlink("Progeny.SDK.Win32.so.7.5", folder_.PathOf("vendor/Progeny.SDK.Win32.so"));
    Driver().StepUp(dsWaitingForImage);
    EXPECT_EQ(dsUnloaded, Driver().State());
    EXPECT_EQ((Strings{"Progeny SDK version 7.5 is not supported"}), TakeMessages());
    // The wrapper's file name comes from the version, with dots turned into underscores, and no
    // such file may appear.
    EXPECT_FALSE(fs::exists(folder_.PathOf("lib/ProgenySdkWrapper_7_5.so")));
    RemoveSdks();

    // An SDK in a folder others may change is not handed to a wrapper.
    InstallSdk(1, "1.2.3");
    // Adds the one permission to the folder and leaves the others alone. The same SDK in an
    // ordinary folder loads, so the refusal comes from this bit.
    fs::permissions(folder_.PathOf("vendor"), fs::perms::others_write, fs::perm_options::add);
    Driver().StepUp(dsWaitingForImage);
    EXPECT_EQ(dsUnloaded, Driver().State());
    const Strings refused = TakeMessages();
    // Stops the test here if there is no message, since the next line reads the first one.
    ASSERT_EQ(1u, refused.size());
    EXPECT_NE(std::string::npos, refused[0].find("can be written by others")) << refused[0];
}

TEST_F(ProgenySdkDriverTest, AWrapperThatDoesNotLoadOrLacksTheFactoryLeavesTheDriverUnloaded)
{
    folder_.WriteFile("vendor/ProgenySDKWin32.so.4.4", "sdk");
    fs::create_symlink("ProgenySDKWin32.so.4.4", folder_.PathOf("vendor/ProgenySDKWin32.so"));
    // Version 4.4 of the SDK leads to the wrapper ProgenySdkWrapper_4_4.so, the name both messages
    // below have to give.
    const std::string wrapper = folder_.PathOf("lib/ProgenySdkWrapper_4_4.so");

    folder_.WriteFile("lib/ProgenySdkWrapper_4_4.so", "no library");
    Driver().StepUp(dsLoaded);
    EXPECT_EQ(dsUnloaded, Driver().State());
    Strings messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    const std::string named = "The vendor library ProgenySdkWrapper_4_4.so cannot be loaded from " +
                              folder_.PathOf("lib") + ": ";
    // Only the beginning is compared, because the reason that follows comes from the system's
    // loader and can differ between systems.
    EXPECT_EQ(0u, messages[0].find(named)) << messages[0];

    // copy_file refuses to write over an existing file, so the text file has to go first.
    fs::remove(wrapper);
    fs::copy_file(OB_NOT_A_PROGENY_WRAPPER, wrapper);
    Driver().StepUp(dsLoaded);
    EXPECT_EQ(dsUnloaded, Driver().State());
    // This library does load but has no factory entry. The driver states that reason itself, so
    // the message can be compared in full.
    EXPECT_EQ((Strings{named + "its entry CreateProgenySDKWin32Library is missing"}), TakeMessages());
}

TEST_F(ProgenySdkDriverTest, AnSdk2ImageWithoutPixelsEndsTheWaitWithAnError)
{
    TFakeProgenyScript& sdk = InstallSdk(2, "2.0.1");
    Driver().DeviceName = "VisionDX 500";
    Driver().StepUp(dsWaitingForImage);
    Tick();
    ASSERT_EQ(dsWaitingForImage, Driver().State());
    // Emptied only after the capture has started, so that the fault lies in the delivered image
    // and not in the way up.
    sdk.Width = 0;
    sdk.Height = 0;
    DeliverSdk2Image();
    // The callback itself ends the wait; no tick is needed for an image that can't be used.
    EXPECT_EQ(dsDeviceSelected, Driver().State());
    EXPECT_EQ((Strings{"Invalid image dimensions: 0/0"}), TakeMessages());
    // One more tick shows that the refused image was not kept for handing on.
    Tick();
    EXPECT_TRUE(images_.empty());
}

TEST_F(ProgenySdkDriverTest, SteppingDownToUnloadedReleasesTheLibrary)
{
    TFakeProgenyScript& sdk = InstallSdk(1, "1.2.3");
    Driver().DeviceName = "VisionDX 500";
    Driver().StepUp(dsWaitingForReady);
    // Counts the library objects that are alive in the fake. Going all the way down has to bring
    // it back to 0, whereas a step down to dsDeviceSelected keeps the library for the next start.
    EXPECT_EQ(1, sdk.LiveLibraries);
    Driver().StepDown(dsUnloaded);
    EXPECT_EQ(0, sdk.LiveLibraries);
    EXPECT_EQ(dsUnloaded, Driver().State());
    EXPECT_EQ("dsUnloaded", states_.back());
}

TEST_F(ProgenySdkDriverTest, TheOptionsDialogWaitsForTheDeviceWithSdk2Only)
{
    TFakeProgenyScript& sdk2 = InstallSdk(2, "2.0.1");
    // The device remains unready however often it is asked, so the call gives up with a message
    // and the SDK's dialog is not opened.
    sdk2.Statuses = {1};
    Driver().DeviceName = "VisionDX 600";
    Driver().SetDeviceOptions();
    EXPECT_EQ((Strings{"Device is not ready"}), TakeMessages());
    EXPECT_EQ(sdk2.Calls.end(), std::find(sdk2.Calls.begin(), sdk2.Calls.end(), "SetDeviceOptions"));
    // Ready at the third question. The test makes no tick here, so the waiting happens inside
    // SetDeviceOptions itself.
    sdk2.Statuses = {1, 1, 3};
    Driver().SetDeviceOptions();
    EXPECT_EQ("SetDeviceOptions", sdk2.Calls.back());
    EXPECT_TRUE(TakeMessages().empty());
}

// The valid numbers run from 0 to 9. The first one beyond them, 10, is not mapped to a neighbour
// but named as unknown, together with its number.
TEST(ProgenyDriverStateNames, NameEveryRungAndNothingElse)
{
    EXPECT_EQ("dsUnloaded", ProgenyDriverDxStateName(0));
    EXPECT_EQ("dsWaitingForReady", ProgenyDriverDxStateName(5));
    EXPECT_EQ("dsImageReady", ProgenyDriverDxStateName(9));
    EXPECT_EQ("Unknown ProgenyDriverDxState 10", ProgenyDriverDxStateName(10));
}

}  // namespace
}  // namespace orbenta::MxSensCygnus4::test
