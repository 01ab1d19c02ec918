/*
 * Turns the event stream of a camera key into one yes-or-no answer per poll. Open picks the node,
 * opens it without blocking and starts a new press filter; ButtonPressed then empties the queue
 * through that filter. There is no thread, so presses stay queued in the kernel until somebody
 * polls. A negative descriptor means closed, and a read failure during a poll brings the object
 * back to that state.
 */
#include "capture/video/GrabberButton.h"

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "capture/video/InputDevices.h"
#include "foundation/base/HvxApp.h"
#include "foundation/log/LogFile.h"
#include "foundation/util/LogCategories.h"

namespace orbenta {

std::string FindGrabberButtonDevice(const TGrabberButtonPlaces& Places)
{
    std::string first;
    for (const TInputDeviceInfo& device : InputDevices(Places.InputClass)) {
        if (!InputDeviceHasKey(device, KEY_CAMERA)) continue;
        const std::string path = (std::filesystem::path(Places.DeviceFolder) / ("event" + std::to_string(device.Number))).string();
        if (device.Name.starts_with("em28xx")) return path;
        // Only a fallback, as the search goes on: with a plain camera key on event3 and an em28xx
        // name on event7, event7 wins.
        if (first.empty()) first = path;
    }
    return first;
}

bool TKeyPressEdges::Take(const input_event& Event)
{
    if (Event.type == EV_SYN) {
        // After a drop the rest of the current report is incomplete, so events are ignored up to
        // the next SYN_REPORT.
        if (Event.code == SYN_DROPPED) dropped_ = true;
        else if (Event.code == SYN_REPORT) dropped_ = false;
        return false;
    }
    // Value 1 is the down edge; 0 is the release and 2 the automatic repeat.
    if (dropped_ || Event.type != EV_KEY || Event.code != code_ || Event.value != 1) return false;
    // Wrapping arithmetic: a device's time stamps are whatever it reports, and a clock set back
    // accepts the press rather than holding the button off.
    const uint64_t time = static_cast<uint64_t>(Event.input_event_sec) * 1000 + static_cast<uint64_t>(Event.input_event_usec) / 1000;
    // With a hold-off of 800, presses at 1000, 1500 and 1900 ms give yes, no, yes: the refused one
    // does not move lastPress_, so 1900 is measured from 1000.
    if (lastPress_ && holdOff_ > 0 && time - *lastPress_ < static_cast<uint64_t>(holdOff_)) return false;
    lastPress_ = time;
    return true;
}

TGrabberButton::TGrabberButton(int32_t HoldOffMs, TGrabberButtonPlaces Places)
    : holdOff_(HoldOffMs), places_(std::move(Places))
{
}

TGrabberButton::~TGrabberButton() { Close(); }

bool TGrabberButton::Open(bool ShowErrors)
{
    // Reopening must not leak the old descriptor, and the reset to -1 lets the test below also
    // catch an empty path.
    Close();
    path_ = FindGrabberButtonDevice(places_);
    if (!path_.empty()) fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        const std::string text = "Could not open EM2800 (evdev) interface";
        LogVideo(path_.empty() ? text : text + ": " + path_ + ": " + std::strerror(errno), llError);
        if (ShowErrors) ShowErrorMsg(text);
        return false;
    }
    // Replaces the filter of an earlier opening, so its last press and dropped state do not carry
    // over.
    presses_.emplace(KEY_CAMERA, holdOff_);
    LogVideo("Opened EM2800 (evdev) interface: " + path_, llInfo);
    return true;
}

bool TGrabberButton::ButtonPressed()
{
    if (fd_ < 0) return false;
    bool pressed = false;
    input_event event{};
    for (;;) {
        const ssize_t count = read(fd_, &event, sizeof event);
        if (count < 0 && errno == EINTR) continue;
        // The queue is empty, the normal way out; several accepted presses have by then merged
        // into one true.
        if (count < 0 && errno == EAGAIN) break;
        // End of file, a partial event or another error, such as an unplugged device, closes the
        // node; a press already read in this call is still returned.
        if (count != static_cast<ssize_t>(sizeof event)) {
            LogVideo("EM2800 button device lost: " + path_, llError);
            Close();
            break;
        }
        if (presses_->Take(event)) pressed = true;
    }
    return pressed;
}

void TGrabberButton::Close()
{
    if (fd_ < 0) return;
    LogVideo("Closing Empia (evdev)", llInfo);
    close(fd_);
    fd_ = -1;
}

}  // namespace orbenta
