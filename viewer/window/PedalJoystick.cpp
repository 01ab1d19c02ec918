#include "viewer/window/PedalJoystick.h"

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <mutex>
#include <vector>

#include "foundation/util/LogCategories.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

namespace {

// libevdev is loaded where the joysticks are first looked for: linked, it would be mapped and
// linked at every start of the program, which only a joystick pedal needs.
#define OB_EVDEV_ENTRIES(X)                    \
    X(NewFromFd, libevdev_new_from_fd)         \
    X(Free, libevdev_free)                     \
    X(HasEventCode, libevdev_has_event_code)   \
    X(NextEvent, libevdev_next_event)          \
    X(GetEventValue, libevdev_get_event_value) \
    X(GetIdVendor, libevdev_get_id_vendor)     \
    X(GetIdProduct, libevdev_get_id_product)   \
    X(GetName, libevdev_get_name)
OB_SYSTEM_LIBRARY(TEvdevEntries, Evdev, OB_LIBEVDEV_PATH, OB_EVDEV_ENTRIES)

// Without libevdev no joystick is found, as on a system without one. The pedal looks for its
// joystick at every poll: the reason is logged once.
bool EvdevLoaded() {
    try {
        Evdev();
        return true;
    } catch (const std::exception& E) {
        static std::once_flag Logged;
        std::call_once(Logged, [&] { LogVideo(std::string("No joysticks: ") + E.what(), llInfo); });
        return false;
    }
}

// Button codes a joystick may report, in the order their numbers count.
std::vector<unsigned> ButtonCodes(const libevdev* Dev) {
    std::vector<unsigned> Codes;
    for (unsigned Code = BTN_JOYSTICK; Code < BTN_DIGI; ++Code)
        if (Evdev().HasEventCode(Dev, EV_KEY, Code)) Codes.push_back(Code);
    for (unsigned Code = BTN_TRIGGER_HAPPY; Code <= BTN_TRIGGER_HAPPY40; ++Code)
        if (Evdev().HasEventCode(Dev, EV_KEY, Code)) Codes.push_back(Code);
    return Codes;
}

struct TJoystick {
    int Fd = -1;
    libevdev* Dev = nullptr;
    std::vector<unsigned> Buttons;
    ~TJoystick() {
        if (Dev) Evdev().Free(Dev);
        if (Fd >= 0) close(Fd);
    }
};

class TEvdevJoysticks final : public IPedalJoysticks {
public:
    std::optional<uint32_t> ReadButtons(int32_t Index) override {
        TJoystick* Joy = Joystick(Index);
        if (!Joy) return std::nullopt;
        // Take in what arrived since the last poll; a dropped report is caught up by a resync.
        input_event Event;
        int Rc = 0;
        unsigned Flags = LIBEVDEV_READ_FLAG_NORMAL;
        while ((Rc = Evdev().NextEvent(Joy->Dev, Flags, &Event)) >= 0 || Rc == -EINTR) {
            Flags = Rc == LIBEVDEV_READ_STATUS_SYNC ? LIBEVDEV_READ_FLAG_SYNC : LIBEVDEV_READ_FLAG_NORMAL;
        }
        if (Rc != -EAGAIN) {
            joysticks_.clear();  // unplugged: look again on the next poll
            return std::nullopt;
        }
        uint32_t Bits = 0;
        for (size_t n = 0; n < Joy->Buttons.size() && n < 32; ++n)
            if (Evdev().GetEventValue(Joy->Dev, EV_KEY, Joy->Buttons[n]) != 0) Bits |= 1u << n;
        return Bits;
    }

    int32_t FindByVidPid(uint16_t VendorId, uint16_t ProductId) override {
        Scan();
        for (size_t i = 0; i < joysticks_.size(); ++i)
            if (Evdev().GetIdVendor(joysticks_[i]->Dev) == VendorId &&
                Evdev().GetIdProduct(joysticks_[i]->Dev) == ProductId)
                return static_cast<int32_t>(i);
        return -1;
    }

    std::string Name(int32_t Index) override {
        TJoystick* Joy = Joystick(Index);
        if (!Joy) return {};
        const char* Text = Evdev().GetName(Joy->Dev);
        return std::string(Text ? Text : "").substr(0, 32);
    }

private:
    TJoystick* Joystick(int32_t Index) {
        if (joysticks_.empty()) Scan();
        if (Index < 0 || static_cast<size_t>(Index) >= joysticks_.size()) return nullptr;
        return joysticks_[static_cast<size_t>(Index)].get();
    }

    void Scan() {
        joysticks_.clear();
        if (!EvdevLoaded()) return;
        std::vector<std::pair<int, std::string>> Nodes;
        std::error_code Ec;
        for (const auto& Entry : std::filesystem::directory_iterator("/dev/input", Ec)) {
            const std::string Name = Entry.path().filename().string();
            if (!Name.starts_with("event")) continue;
            try {
                Nodes.emplace_back(std::stoi(Name.substr(5)), Entry.path().string());
            } catch (const std::exception&) {
            }
        }
        std::sort(Nodes.begin(), Nodes.end());
        for (const auto& [Number, Path] : Nodes) {
            auto Joy = std::make_unique<TJoystick>();
            Joy->Fd = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (Joy->Fd < 0 || Evdev().NewFromFd(Joy->Fd, &Joy->Dev) < 0) continue;
            Joy->Buttons = ButtonCodes(Joy->Dev);
            if (Joy->Buttons.empty()) continue;
            joysticks_.push_back(std::move(Joy));
        }
    }

    std::vector<std::unique_ptr<TJoystick>> joysticks_;
};

}  // namespace

std::unique_ptr<IPedalJoysticks> CreateEvdevJoysticks() { return std::make_unique<TEvdevJoysticks>(); }

}  // namespace orbenta
