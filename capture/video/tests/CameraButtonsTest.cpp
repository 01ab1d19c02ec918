// The cameras' own buttons: the input devices as sysfs lists them (a fake sysfs tree), the
// joystick lookup of a stored choice, and the grabber's snapshot button read from a fake event
// stream (a FIFO in place of the device node: its press edge, its repeats and release, the
// hold-off, a lost device).
#include <linux/input.h>

#include <limits>

#include "capture/video/CameraButtons.h"
#include "capture/video/GrabberButton.h"
#include "capture/video/InputDevices.h"
#include "capture/video/JoystickIds.h"
#include "capture/video/tests/FakeInputDevices.h"
#include "capture/video/tests/VideoTestSupport.h"
#include "platform/tests/TestSupport.h"

namespace orbenta::videotest {
namespace {

// Sets up fake input devices with TFakeInput, passes their folders to the lookup functions or to
// TGrabberButton, and compares the answers with what was set up. The lookup tests need no event
// stream. The button tests also add a node, open the button on it and then write events through
// TEventWriter, which the next ButtonPressed reads. TKeyPressEdges is also fed directly, with time
// stamps far outside the usual range.
class CameraButtonsTest : public VideoTest {};

TEST_F(CameraButtonsTest, TheInputDevicesComeInEventNumberOrderWithTheirIdsAndKeys)
{
    TFakeInput input;
    // Added as 10, 2, 3 and expected as 2, 3, 10: the order has to come from the number, since as
    // text event10 would sort before event2.
    input.Add(10, "Gamepad", {BTN_SOUTH}, "045e", "028e");
    input.Add(2, "em28xx snapshot button", {KEY_CAMERA});
    input.Add(3, "Broken ids", {BTN_TRIGGER}, "zz", "1");
    const std::vector<TInputDeviceInfo> devices = InputDevices(input.InputClass());
    ASSERT_EQ(3u, devices.size());
    EXPECT_EQ(2, devices[0].Number);
    EXPECT_EQ("em28xx snapshot button", devices[0].Name);
    EXPECT_TRUE(InputDeviceHasKey(devices[0], KEY_CAMERA));
    EXPECT_FALSE(InputDeviceHasKey(devices[0], KEY_CAMERA + 1));
    EXPECT_FALSE(InputDeviceHasKey(devices[0], BTN_TRIGGER_HAPPY40)) << "beyond the bitmap's words";
    // One unreadable id is enough: "zz" is no hex number, so the device has no ids although "1"
    // could be read. It still stays in the list.
    EXPECT_FALSE(devices[1].HasIds);
    EXPECT_EQ(10, devices[2].Number);
    EXPECT_TRUE(devices[2].HasIds);
    EXPECT_EQ(0x045E, devices[2].VendorId);
    EXPECT_EQ(0x028E, devices[2].ProductId);
    EXPECT_TRUE(InputDeviceHasKey(devices[2], BTN_SOUTH));
    // A class folder that does not exist gives an empty list, the same answer as a system without
    // input devices.
    EXPECT_TRUE(InputDevices(input.InputClass() + "/missing").empty());
}

TEST_F(CameraButtonsTest, TheStoredKeyCarriesTheVendorAndProductIdsAtFixedPlaces)
{
    // The vendor's digits stand at characters 4 to 7 and the product's at 13 to 16, so a key needs
    // at least 17 characters and whatever follows is ignored. A shorter key gives no ids at all,
    // even where the vendor's digits are complete. In a key that is long enough each id is read by
    // itself: "zzzz" turns the vendor into 0 and leaves the product at C21D.
    const struct {
        const char* Key;
        uint16_t Vendor, Product;
    } cases[] = {
        {"VID_046d&PID_c21d", 0x046D, 0xC21D},
        {"VID_046D&PID_C21D&MI_00", 0x046D, 0xC21D},
        {"VID_zzzz&PID_c21d", 0, 0xC21D},
        {"VID_046d&PID_c21", 0, 0},  // 16 characters: too short
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        const TJoystickVidPid ids = ParseJoystickKey(c.Key);
        EXPECT_EQ(c.Vendor, ids.VendorId);
        EXPECT_EQ(c.Product, ids.ProductId);
    }
    EXPECT_EQ("VID_046D&PID_C21D", JoystickKey(0x046D, 0xC21D));
}

TEST_F(CameraButtonsTest, AStoredChoiceFindsItsJoystickByIdsElseByNameLookedUpAgainByIds)
{
    // A joystick's id is its position in this list, so the empty second entry still takes up id 1
    // and "Foot Switch" has id 2. The last two entries share their ids, which is why a lookup by
    // ids ends at 2 and not at 3.
    const TJoystickList joysticks = {
        TJoystickCaps{"NET Virtual Joystick", 0x1234, 0x0001},
        std::nullopt,
        TJoystickCaps{"Foot Switch", 0x0C45, 0x7403},
        TJoystickCaps{"Foot switch (second)", 0x0C45, 0x7403},
    };
    // A key with both ids decides alone, whatever the name says. With no key, or with a vendor of
    // 0 as in "VID_0000&PID_7403", the name is looked up instead, without regard to case. "Foot
    // switch (second)" is first found at 3, but its ids 0C45 and 7403 then lead to 2.
    const struct {
        const char* Name;
        const char* Key;
        int32_t Id;
    } cases[] = {
        {"", "VID_0c45&PID_7403", 2},
        {"anything", "VID_0c45&PID_7403", 2},
        {"Foot Switch", "VID_dead&PID_beef", -1},  // ids that are gone: the name is not tried
        {"net virtual JOYSTICK", "", 0},
        {"Foot switch (second)", "", 2},  // found by name, then the first with its ids
        {"Foot Switch", "VID_0000&PID_7403", 2},
        {"", "", -1},
        {"Unknown", "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " / " + c.Key);
        EXPECT_EQ(c.Id, JoystickIdFromNames(c.Name, c.Key, joysticks));
    }
}

TEST_F(CameraButtonsTest, TheSystemsJoysticksAreTheInputDevicesWithJoystickButtons)
{
    TFakeInput input;
    // The camera key does not make the keyboard a joystick, so it takes up no id. Ids count the
    // joysticks found and not the event numbers: events 1, 4 and 5 become ids 0, 1 and 2, and
    // "pad" is therefore found at 1.
    input.Add(0, "Keyboard", {KEY_A, KEY_CAMERA});
    input.Add(1, "Stick", {BTN_TRIGGER}, "0079", "0006");
    input.Add(4, "Pad", {BTN_SOUTH}, "045e", "028e");
    input.Add(5, "Pedal", {BTN_TRIGGER_HAPPY1}, "xx", "yy");
    const TJoystickList joysticks = SystemJoysticks(input.InputClass());
    ASSERT_EQ(3u, joysticks.size());
    EXPECT_EQ("Stick", joysticks[0]->Name);
    EXPECT_EQ(0x0079, joysticks[0]->VendorId);
    EXPECT_EQ("Pad", joysticks[1]->Name);
    EXPECT_FALSE(joysticks[2].has_value()) << "a joystick whose ids cannot be read keeps its id, empty";
    EXPECT_EQ(1, JoystickIdFromNames("pad", "", joysticks));
}

TEST_F(CameraButtonsTest, TheGrabbersButtonIsTheEm28xxDeviceWithTheCameraKey)
{
    TFakeInput input;
    EXPECT_EQ("", FindGrabberButtonDevice(input.Places()));
    input.Add(1, "Keyboard", {KEY_A});
    // With no em28xx device present, another device with the camera key is taken; the keyboard at
    // event1 lacks that key and is passed over.
    input.Add(3, "UVC Camera (046d:0825)", {KEY_CAMERA});
    EXPECT_EQ(input.DeviceFolder() + "/event3", FindGrabberButtonDevice(input.Places()));
    // The em28xx device wins over event3 although its number is higher, so the search cannot end
    // at the first device that has the key.
    input.Add(7, "em28xx snapshot button", {KEY_CAMERA});
    EXPECT_EQ(input.DeviceFolder() + "/event7", FindGrabberButtonDevice(input.Places()));
}

TEST_F(CameraButtonsTest, WithoutTheDeviceTheButtonSaysSoAndThenDoesNothing)
{
    TFakeInput input;
    input.Add(1, "Keyboard", {KEY_A});
    // The error box: an error outside the video log.
    const auto shownErrors = [this] {
        std::vector<std::string> texts;
        for (const auto& call : core.Logs())
            if (call.Category == 0 && call.Level == 3) texts.push_back(call.Text);
        return texts;
    };
    for (const bool showErrors : {false, true}) {
        SCOPED_TRACE(showErrors);
        // The log grows over both passes, so each pass compares with the count taken just before
        // its own Open: unchanged when errors are not to be shown, one more when they are.
        const size_t shown = shownErrors().size();
        TGrabberButton button(800, input.Places());
        EXPECT_FALSE(button.Open(showErrors));
        EXPECT_FALSE(button.IsOpen());
        EXPECT_FALSE(button.ButtonPressed());
        ASSERT_EQ(shown + (showErrors ? 1u : 0u), shownErrors().size());
        if (showErrors) {
            EXPECT_EQ("Could not open EM2800 (evdev) interface", shownErrors().back());
        }
    }
    EXPECT_TRUE(Logged("Could not open EM2800 (evdev) interface"));
}

TEST_F(CameraButtonsTest, APressCountsOnItsDownEdgeOncePerHoldOff)
{
    TFakeInput input;
    input.Add(6, "em28xx snapshot button", {KEY_CAMERA});
    const std::string node = input.AddNode(6);
    TGrabberButton button(800, input.Places());
    ASSERT_TRUE(button.Open(true));
    // Opened after the button, so that the FIFO already has a reader; a write-only open of a FIFO
    // waits or fails without one.
    TEventWriter device(node);
    // Each step: the events written (time, code, value), then whether the poll sees a press.
    const struct {
        const char* Name;
        std::vector<std::tuple<int64_t, uint16_t, int32_t>> Events;
        bool Pressed;
    } steps[] = {
        {"nothing yet", {}, false},
        {"pressed", {{10000, KEY_CAMERA, 1}}, true},
        {"held: repeats", {{10250, KEY_CAMERA, 2}, {10283, KEY_CAMERA, 2}}, false},
        {"released", {{10400, KEY_CAMERA, 0}}, false},
        {"pressed again within the hold-off", {{10500, KEY_CAMERA, 1}, {10550, KEY_CAMERA, 0}}, false},
        {"another key", {{11000, KEY_A, 1}, {11010, KEY_A, 0}}, false},
        {"pressed after the hold-off", {{10800, KEY_CAMERA, 1}}, true},
        {"two presses in one poll", {{10900, KEY_CAMERA, 0}, {11700, KEY_CAMERA, 1}, {11750, KEY_CAMERA, 0}}, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        for (const auto& [ms, code, value] : step.Events) device.Key(ms, code, value);
        EXPECT_EQ(step.Pressed, button.ButtonPressed());
        EXPECT_FALSE(button.ButtonPressed()) << "once per press";
    }
}

TEST_F(CameraButtonsTest, FarOffTimeStampsAClockSetBackAndNoHoldOffStillCountPresses)
{
    // Fills the kernel's struct directly, so the stamps can reach the limits of long.
    // input_event_sec and input_event_usec are the header's names for the time fields, which are
    // laid out differently on some platforms.
    const auto press = [](long Seconds, long Microseconds) {
        input_event event{};
        event.type = EV_KEY;
        event.code = KEY_CAMERA;
        event.value = 1;
        event.input_event_sec = Seconds;
        event.input_event_usec = Microseconds;
        return event;
    };
    TKeyPressEdges edges(KEY_CAMERA, 800);
    // Seconds this large do not fit into 64 bits once turned into milliseconds, yet the press has
    // to count.
    EXPECT_TRUE(edges.Take(press(std::numeric_limits<long>::max(), 999999)));
    // This stamp lies before the last counted press. A bare test for 800 ms passed would see a
    // negative distance and refuse presses until the clock had caught up.
    EXPECT_TRUE(edges.Take(press(1, 0))) << "a clock set back";
    // Only 500 ms after the press at second 1, so the hold-off now runs from the clock's new time.
    EXPECT_FALSE(edges.Take(press(1, 500000)));
    EXPECT_TRUE(edges.Take(press(std::numeric_limits<long>::min(), 0)));
    TKeyPressEdges noHoldOff(KEY_CAMERA, -5);
    EXPECT_TRUE(noHoldOff.Take(press(7, 0)));
    EXPECT_TRUE(noHoldOff.Take(press(7, 0))) << "a hold-off below zero holds nothing off";
}

TEST_F(CameraButtonsTest, EventsOfADroppedReportDoNotCountAndALostDeviceClosesTheButton)
{
    TFakeInput input;
    input.Add(2, "em28xx snapshot button", {KEY_CAMERA});
    const std::string node = input.AddNode(2);
    TGrabberButton button(800, input.Places());
    ASSERT_TRUE(button.Open(false));
    TEventWriter device(node);
    // SYN_DROPPED tells that the kernel's event queue overflowed, and what follows up to the next
    // SYN_REPORT belongs to an incomplete report. The press inside it must be ignored; the one at
    // 2000, after the report has ended, counts again.
    device.Event(1000, EV_SYN, SYN_DROPPED, 0);
    device.Event(1000, EV_KEY, KEY_CAMERA, 1);
    device.Event(1000, EV_SYN, SYN_REPORT, 0);
    EXPECT_FALSE(button.ButtonPressed());
    device.Key(1100, KEY_CAMERA, 0);
    device.Key(2000, KEY_CAMERA, 1);
    EXPECT_TRUE(button.ButtonPressed());
    // Closing the writing end gives the reader an end of file. The next poll answers false and
    // closes the button itself, so a caller notices the loss through IsOpen.
    device.Close();
    EXPECT_FALSE(button.ButtonPressed());
    EXPECT_FALSE(button.IsOpen());
    EXPECT_TRUE(Logged("EM2800 button device lost: " + node));
}

}  // namespace
}  // namespace orbenta::videotest
