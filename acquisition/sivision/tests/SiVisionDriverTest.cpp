// The camera server's connection driven by the stand-in wrapper's scripted events: the climb to a
// mounted camera, the camera picked up and put down, the way down, and what stops the climb.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "acquisition/sivision/SiVisionDriver.h"
#include "acquisition/sivision/tests/SiVisionTestSupport.h"
#include "platform/rtl/Convert.h"
#include "platform/tests/TestSupport.h"

namespace orbenta::testing {
namespace {

using S = TSiVisionState;

// Records each state change as an old and new pair. The handler captures this object's address, so
// it must stay in place and outlive the driver it is attached to.
struct TTransitions {
    std::vector<std::pair<S, S>> Seen;
    void Attach(TSironaSiVisionDriver& Driver)
    {
        Driver.OnStateChanged = [this](TSironaSiVisionDriver*, S Old, S New) { Seen.emplace_back(Old, New); };
    }
};

using SiVisionDriverTest = SiVisionTest;

TEST_F(SiVisionDriverTest, ClimbsToTheMountedCameraAndFollowsItsPickUpAndPutDown)
{
    TTransitions transitions;  // outlives the driver, whose end still changes its state
    TSironaSiVisionDriver driver;
    transitions.Attach(driver);
    EXPECT_TRUE(driver.UsesWorker());  // made on the GUI thread
    driver.DeviceId = "cam-1";
    driver.SetTargetUp(S::siDeviceMounted);
    ASSERT_TRUE(WaitForState(driver, S::siDeviceMounted));
    // The whole path is compared, so a skipped or repeated state fails as well. Mounting comes
    // from the answer to MountDevice, mounted from the event that follows.
    EXPECT_EQ(transitions.Seen, (std::vector<std::pair<S, S>>{{S::siUnloaded, S::siLoaded},
                                                              {S::siLoaded, S::siInitialized},
                                                              {S::siInitialized, S::siConnecting},
                                                              {S::siConnecting, S::siConnected},
                                                              {S::siConnected, S::siDeviceMounting},
                                                              {S::siDeviceMounting, S::siDeviceMounted}}));
    // A braced GUID text of 38 characters names the client.
    EXPECT_EQ(Server->Calls(), (std::vector<std::string>{"IsInstalled", "InitSdk(38,Orbenta Vozeduz)", "Connect",
                                                         "SetClientConfiguration(0,-1,-1)", "MountDevice(cam-1)",
                                                         "GetOperationState(cam-1)"}));

    // The target is still the mounted state; the activated state above it is reached because the
    // camera reports being picked up.
    Server->PickUp(true);
    ASSERT_TRUE(WaitForState(driver, S::siDeviceActived));
    Server->PickUp(false);
    ASSERT_TRUE(WaitForState(driver, S::siDeviceMounted));
    // Putting the camera down steps straight back to mounted, without another mount.
    EXPECT_EQ(transitions.Seen.back(), std::make_pair(S::siDeviceActived, S::siDeviceMounted));
    EXPECT_TRUE(Errors.empty());
}

TEST_F(SiVisionDriverTest, DescendingFromTheActivatedCameraUnmountsThenDisconnects)
{
    TTransitions transitions;
    TSironaSiVisionDriver driver;
    driver.DeviceId = "cam-1";
    driver.SetTargetUp(S::siDeviceMounted);
    ASSERT_TRUE(WaitForState(driver, S::siDeviceMounted));
    Server->PickUp(true);
    ASSERT_TRUE(WaitForState(driver, S::siDeviceActived));

    // Attached only now, so the list holds the way down without the climb.
    transitions.Attach(driver);
    driver.SetTargetDown(S::siInitialized);
    // The unmount is only asked for; the mount event moves the machine on.
    EXPECT_EQ(driver.State(), S::siDeviceActived);
    ASSERT_TRUE(WaitForState(driver, S::siInitialized));
    // Gives late events time to arrive, so the next check shows that the driver stays at its
    // target instead of sinking further or climbing again.
    Settle();
    EXPECT_EQ(driver.State(), S::siInitialized);
    // Fixes the order: the camera is unmounted before the connection is closed, and nothing else
    // is called.
    EXPECT_EQ(CallsFrom("UnmountDevice(cam-1)"), (std::vector<std::string>{"UnmountDevice(cam-1)", "Disconnect"}));
    EXPECT_EQ(transitions.Seen, (std::vector<std::pair<S, S>>{{S::siDeviceActived, S::siDeviceUnMounting},
                                                              {S::siDeviceUnMounting, S::siConnected},
                                                              {S::siConnected, S::siInitialized}}));
}

TEST_F(SiVisionDriverTest, DestructionReleasesTheClientButKeepsTheLibrary)
{
    {
        // The inner scope ends the driver while its camera is still mounted, which is the case
        // under test.
        TSironaSiVisionDriver driver;
        driver.DeviceId = "cam-2";
        driver.SetTargetUp(S::siDeviceMounted);
        ASSERT_TRUE(WaitForState(driver, S::siDeviceMounted));
    }
    // The unmount was asked for, but the driver did not wait for its event: no disconnect, yet the
    // client is freed and the wrapper object released.
    EXPECT_EQ(CallsFrom("UnmountDevice(cam-2)"), (std::vector<std::string>{"UnmountDevice(cam-2)"}));
    // Polled, so the test does not depend on the wrapper being released by the time the destructor
    // returns.
    EXPECT_TRUE(ProcessEventsUntil([&] { return Server->LiveObjects() == 0; }));
}

TEST_F(SiVisionDriverTest, FailuresStopTheClimbWithTheirMessage)
{
    testing_support::TTempFolder empty("sivision");
    struct TCase {
        // Shown by SCOPED_TRACE, so a failure names its row.
        const char* Name;
        // Changes the freshly reset server before the climb; empty leaves it as it is.
        std::function<void(IFakeSiVisionControl&)> Script;
        std::string DeviceId;
        // Where the driver looks for the wrapper. The first row names an empty folder so that
        // loading fails; the others pass an empty string.
        std::string LibraryFolder;
        // The highest state the climb reaches before the failure, where the driver must remain.
        S Stays;
        std::string Error;
    };
    // The rows follow the climb, each failing at a later step or for another reason: loading,
    // creating the client, connecting with and without the server's text, choosing a camera,
    // mounting.
    const std::vector<TCase> cases = {
        {"no wrapper", {}, "cam-1", empty.Path().string(), S::siUnloaded,
         "SiVision wrapper not found: " + empty.PathOf(SiVisionWrapperLibraryName)},
        {"not installed", [](IFakeSiVisionControl& C) { C.SetInstalled(false); }, "cam-1", {}, S::siLoaded,
         "SiVision is not installed or the COM client is not registered"},
        {"server's reason", [](IFakeSiVisionControl& C) { C.FailConnect(u"Server busy"); }, "cam-1", {},
         S::siInitialized, "Server busy"},
        {"no reason", [](IFakeSiVisionControl& C) { C.FailConnect(u""); }, "cam-1", {}, S::siInitialized,
         "Could not connect to the SiVision server. Is it started?"},
        {"no camera chosen", {}, "", {}, S::siConnected, "Please select a Sirona camera device"},
        {"never mounted", [](IFakeSiVisionControl& C) { C.RefuseMount(); }, "cam-1", {}, S::siConnected,
         "Error mounting device 'cam-1': the camera is not mounted"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clears the previous row's script and its recorded calls, so rows do not affect each
        // other.
        Server->Reset();
        Errors.clear();
        // Calling an empty std::function would throw, hence the test.
        if (c.Script) c.Script(*Server);
        TSironaSiVisionDriver driver(c.LibraryFolder);
        driver.DeviceId = c.DeviceId;
        driver.SetTargetUp(S::siDeviceMounted);
        EXPECT_TRUE(WaitForError(c.Error)) << (Errors.empty() ? "no error" : Errors.front());
        // Leaves time for a second error or a late state change, which the two checks below would
        // catch.
        Settle();
        EXPECT_EQ(driver.State(), c.Stays);
        EXPECT_EQ(Errors.size(), 1u);
    }
    // A mount the server keeps refusing is asked for a bounded number of times.
    const auto calls = Server->Calls();
    // Each row's reset cleared the calls, so these belong to the last row alone. The refused mount
    // must therefore stay the last case.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "MountDevice(cam-1)"), TSironaSiVisionDriver::MountAttempts);
}

TEST_F(SiVisionDriverTest, AServerThatDoesNotAnswerLeavesTheMainThreadFree)
{
    // Set before the climb, so the first Connect is the one that hangs.
    Server->HoldConnect(true);
    TSironaSiVisionDriver driver;
    driver.CallTimeoutMs = 100;  // the held call never answers in time, however slow the machine
    driver.DeviceId = "cam-1";
    driver.SetTargetUp(S::siDeviceMounted);
    // SetTargetUp has come back although Connect is still held, and the driver stands at the state
    // below connecting.
    EXPECT_EQ(driver.State(), S::siInitialized);
    EXPECT_TRUE(WaitForError("the SiVision server did not answer in time"));
    // The worker is still in the held call: a new attempt is refused at once.
    driver.SetTargetUp(S::siDeviceMounted);
    // A different text from the timeout's: this attempt was turned away because the worker was
    // busy, without waiting for the server.
    EXPECT_TRUE(WaitForError("the SiVision server has not answered an earlier call yet"));
    EXPECT_EQ(driver.State(), S::siInitialized);

    Server->HoldConnect(false);
    // The short limit was there to force the timeout. The remaining calls get a long one, as the
    // released Connect stays in its call for another 300 ms after its event.
    driver.CallTimeoutMs = 60000;
    // The held call ends with its connected event, and the worker takes the calls of the rest of
    // the climb. (Asking again meanwhile would race a second connection against that event.)
    EXPECT_TRUE(WaitForState(driver, S::siDeviceMounted));
}

TEST_F(SiVisionDriverTest, FootControllerCommandsReachTheirHandlers)
{
    TSironaSiVisionDriver driver;
    std::vector<int> pressed;
    driver.OnFootCommand0 = [&](TSironaSiVisionDriver*) { pressed.push_back(0); };
    driver.OnFootCommand1 = [&](TSironaSiVisionDriver*) { pressed.push_back(1); };
    driver.OnFootCommand2 = [&](TSironaSiVisionDriver*) { pressed.push_back(2); };
    driver.DeviceId = "cam-1";
    driver.SetTargetUp(S::siDeviceMounted);
    ASSERT_TRUE(WaitForState(driver, S::siDeviceMounted));
    // Only 0, 1 and 2 have handlers. The unknown 7 and -1 stand between them, so a command wrongly
    // passed on would show up in the list, and the mixed order shows that events are not
    // rearranged.
    for (int32_t command : {2, 7, 0, -1, 1}) Server->PressFoot(command);
    EXPECT_TRUE(ProcessEventsUntil([&] { return pressed.size() == 3; }));
    // Three presses were enough to end the wait; this lets a surplus one arrive before the exact
    // comparison.
    Settle();
    EXPECT_EQ(pressed, (std::vector<int>{2, 0, 1}));
}

TEST_F(SiVisionDriverTest, TheDeviceListConnectsWhenNeeded)
{
    TSironaSiVisionDriver driver;
    TSiVisionDeviceInfoList list;
    // An entry left from before must be replaced, not added to: the count below is 2, not 3.
    list.Add({"stale", "stale"});
    driver.GetDeviceInfoList(list);
    // Asking for the list climbs from unloaded as far as connected and no further, with no camera
    // chosen.
    EXPECT_EQ(driver.State(), S::siConnected);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetItem(1).Id, "cam-2");
    EXPECT_EQ(list.GetItem(1).Name, "Camera Two");

    // An empty answer must also clear the two cameras listed before.
    Server->SetCameras({});
    driver.GetDeviceInfoList(list);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(SiVisionDeviceListTest, EntriesAreBoundedByTheBufferAndTheirFields)
{
    std::vector<uint8_t> buffer(SiVisionDeviceEntryBytes * 2, 0);
    // Writes a text into field 0 (identifier) or 1 (name) of an entry: entry 0's name starts at
    // byte 100, entry 1's identifier at byte 200. It does not check lengths, so texts must fit 50
    // units.
    auto put = [&](size_t Entry, size_t Field, const std::u16string& Text) {
        uint8_t* at = buffer.data() + Entry * SiVisionDeviceEntryBytes + Field * 2 * SiVisionTextChars;
        for (size_t i = 0; i < Text.size(); ++i) {
            at[2 * i] = static_cast<uint8_t>(Text[i]);
            at[2 * i + 1] = static_cast<uint8_t>(Text[i] >> 8);
        }
    };
    const std::u16string full(SiVisionTextChars, u'x');  // no terminator inside its field
    put(0, 0, full);
    put(0, 1, u"K\u00e4mera");
    put(1, 0, u"two");
    struct TCase {
        int32_t Count;
        size_t Size;
        int32_t Expected;
    };
    // The buffer holds two entries, 400 bytes. A count of 9 is cut to the 2 that fit, -3 counts as
    // none, 399 bytes hold one whole entry, and an empty buffer gives none whatever the count.
    for (const TCase c : {TCase{2, buffer.size(), 2}, TCase{9, buffer.size(), 2}, TCase{-3, buffer.size(), 0},
                          TCase{2, buffer.size() - 1, 1}, TCase{1, 0, 0}}) {
        SCOPED_TRACE(c.Count);
        TSiVisionDeviceInfoList list;
        list.Add({"stale", "stale"});
        ReadSiVisionDeviceList(buffer.data(), c.Size, c.Count, list);
        ASSERT_EQ(list.GetCount(), c.Expected);
        if (c.Expected > 0) {
            // Exactly 50 characters: reading stops at the field's end and does not run on into the
            // name.
            EXPECT_EQ(list.GetItem(0).Id, std::string(SiVisionTextChars, 'x'));
            // The name arrives as UTF-8, where U+00E4 takes the two bytes C3 A4.
            EXPECT_EQ(list.GetItem(0).Name, "K\xC3\xA4mera");
        }
    }
}

}  // namespace
}  // namespace orbenta::testing
