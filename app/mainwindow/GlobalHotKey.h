// A key combination grabbed on the X server's root window: its presses reach OnPressed wherever
// the keyboard focus is on the desktop. Without an X server (no DISPLAY, a desktop without X
// clients) the key stays off. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QSocketNotifier;
struct xcb_connection_t;
struct _XCBKeySymbols;

namespace orbenta {

// The X key symbol and modifier mask (shift 1, control 4, alt 8, meta 64) of a shortcut text such
// as "Ctrl+Shift+Tab"; none for an empty text, several keys, or a key without an X symbol here.
struct TX11Key {
    uint32_t KeySym = 0;
    uint16_t Modifiers = 0;
    friend bool operator==(const TX11Key&, const TX11Key&) = default;
};
std::optional<TX11Key> X11KeyOfShortcut(const std::string& Text);

class TGlobalHotKey {
public:
    // Display: the X display's name; empty takes the DISPLAY variable.
    explicit TGlobalHotKey(const std::string& Display = {});
    ~TGlobalHotKey();
    TGlobalHotKey(const TGlobalHotKey&) = delete;
    TGlobalHotKey& operator=(const TGlobalHotKey&) = delete;

    // Whether an X server answered.
    bool HasServer() const { return connection_ != nullptr; }
    // Grabs the key of the shortcut text in place of the one grabbed before. False, with no key
    // grabbed, without a server, for a text X11KeyOfShortcut refuses, or when another program
    // holds the key.
    bool SetShortcut(const std::string& Text);
    void Release();
    bool IsActive() const { return keyCode_ != 0; }

    std::function<void()> OnPressed;

private:
    void ReadEvents();

    xcb_connection_t* connection_ = nullptr;
    _XCBKeySymbols* symbols_ = nullptr;
    uint32_t root_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    uint8_t keyCode_ = 0;
    uint16_t modifiers_ = 0;
};

}  // namespace orbenta
