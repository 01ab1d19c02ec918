// The snapshot button of the "Winus 100D" USB grabber (an Empia EM28xx chip). Its driver reports
// the button as KEY_CAMERA of an input device of its own; the button is read from that device's
// event stream, and a press counts on its down edge (the key's repeats and its release do not),
// once per hold-off, as a bouncing contact gives several edges. The vendor's button libraries of
// other systems have no part here: nothing is unpacked or loaded for the button.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct input_event;

namespace orbenta {

// The accepted presses of key Code in an input device's event stream: its down edges, once per
// hold-off by the events' own clock; the events of a report the kernel dropped do not count.
class TKeyPressEdges {
public:
    TKeyPressEdges(unsigned Code, int32_t HoldOffMs) : code_(Code), holdOff_(HoldOffMs) {}
    // True when Event is an accepted press.
    bool Take(const input_event& Event);

private:
    unsigned code_;
    int32_t holdOff_;
    std::optional<uint64_t> lastPress_;  // ms of the event clock
    bool dropped_ = false;              // events were lost: wait for the next report
};

struct TGrabberButtonPlaces {
    std::string InputClass = "/sys/class/input";  // where the device is found
    std::string DeviceFolder = "/dev/input";      // where its event node is opened
};

// The event node of the grabber's button: the first input device with KEY_CAMERA whose name
// starts with "em28xx", else the first with KEY_CAMERA; empty when none.
std::string FindGrabberButtonDevice(const TGrabberButtonPlaces& Places = {});

class TGrabberButton {
public:
    explicit TGrabberButton(int32_t HoldOffMs = 800, TGrabberButtonPlaces Places = {});
    ~TGrabberButton();
    TGrabberButton(const TGrabberButton&) = delete;
    TGrabberButton& operator=(const TGrabberButton&) = delete;

    // Opens the button's device; its failure is logged and, with ShowErrors, reported.
    bool Open(bool ShowErrors);
    bool IsOpen() const { return fd_ >= 0; }
    // True once when the button was pressed since the last call; a lost device closes it.
    bool ButtonPressed();
    void Close();
    const std::string& DevicePath() const { return path_; }

private:
    int32_t holdOff_;
    TGrabberButtonPlaces places_;
    int fd_ = -1;
    std::string path_;
    std::optional<TKeyPressEdges> presses_;
};

}  // namespace orbenta
