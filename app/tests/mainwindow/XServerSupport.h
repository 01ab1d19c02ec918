// A virtual X server of a test's own (Xvfb) and a keyboard that presses keys on it through the
// server's test extension.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/testsupport/VirtualDisplay.h"

namespace orbenta::testing {

inline constexpr uint32_t ControlL = 0xffe3;
inline constexpr uint32_t ShiftL = 0xffe1;

// A virtual X server for the test; stopped at the end.
class XServer : public testing_support::TVirtualDisplay {
public:
    explicit XServer(const char* Screen = "320x240x24") : TVirtualDisplay(OB_XVFB, Screen) {}
};

// Presses keys on the server as a keyboard would.
class Keyboard {
public:
    explicit Keyboard(const std::string& Display)
        : connection_(xcb_connect(Display.c_str(), nullptr)), symbols_(xcb_key_symbols_alloc(connection_))
    {
    }
    ~Keyboard()
    {
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }
    // Holds the keys down in order, then lets them go in reverse.
    void Press(std::initializer_list<uint32_t> KeySyms)
    {
        std::vector<xcb_keycode_t> codes;
        for (const uint32_t sym : KeySyms) {
            xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols_, sym);
            codes.push_back(found != nullptr ? found[0] : 0);
            std::free(found);
        }
        for (const xcb_keycode_t code : codes)
            xcb_test_fake_input(connection_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code)
            xcb_test_fake_input(connection_, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        Sync();
    }

    // Gives the keyboard to the window, as a window manager does when the user clicks it.
    void Focus(uint32_t Window)
    {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, Window, XCB_CURRENT_TIME);
        Sync();
    }

    // Asks the window to close, as a window manager's close button does.
    void Close(uint32_t Window)
    {
        const xcb_atom_t protocols = Atom("WM_PROTOCOLS");
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = Window;
        message.type = protocols;
        message.data.data32[0] = Atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, false, Window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        Sync();
    }

private:
    xcb_atom_t Atom(const char* Name)
    {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(Name)), Name), nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }
    void Sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }
    xcb_connection_t* connection_;
    xcb_key_symbols_t* symbols_;
};

}  // namespace orbenta::testing
