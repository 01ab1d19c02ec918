/*
 * Reports presses of one shortcut key whichever window has the focus, by grabbing it on the X root
 * window over a connection of its own. SetShortcut gives up the old key, translates the text with
 * X11KeyOfShortcut and grabs the new one; a socket notifier then wakes ReadEvents, which calls
 * OnPressed. A keyCode_ of 0 means that no key is held, and without a connection every shortcut is
 * refused. The notifier needs a running Qt event loop.
 */
#include "app/mainwindow/GlobalHotKey.h"

#include <QKeySequence>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace orbenta {

namespace {

// The lock keys' modifiers: the key counts with Caps Lock and Num Lock on or off.
constexpr uint16_t LockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

struct TNamedKeySym {
    int Key;
    uint32_t KeySym;
};

// X key symbols of the keys that are not characters.
constexpr TNamedKeySym NamedKeySyms[] = {
    {Qt::Key_Tab, 0xff09},      {Qt::Key_Backtab, 0xff09},  {Qt::Key_Backspace, 0xff08}, {Qt::Key_Return, 0xff0d},
    {Qt::Key_Enter, 0xff8d},    {Qt::Key_Escape, 0xff1b},   {Qt::Key_Insert, 0xff63},    {Qt::Key_Delete, 0xffff},
    {Qt::Key_Home, 0xff50},     {Qt::Key_End, 0xff57},      {Qt::Key_Left, 0xff51},      {Qt::Key_Up, 0xff52},
    {Qt::Key_Right, 0xff53},    {Qt::Key_Down, 0xff54},     {Qt::Key_PageUp, 0xff55},    {Qt::Key_PageDown, 0xff56},
    {Qt::Key_Pause, 0xff13},    {Qt::Key_Print, 0xff61},
};

}  // namespace

// Takes exactly one key with its modifiers: empty text or a sequence such as "Ctrl+K, Ctrl+C"
// gives none. "Ctrl+Shift+A" gives symbol 0x61 with the control and shift bits.
std::optional<TX11Key> X11KeyOfShortcut(const std::string& Text)
{
    const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(Text), QKeySequence::PortableText);
    if (sequence.count() != 1) return std::nullopt;
    const QKeyCombination combination = sequence[0];
    const int key = combination.key();
    TX11Key result;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        // The function keys' symbols are consecutive: F5 gives 0xffbe + 4 = 0xffc2.
        result.KeySym = 0xffbe + static_cast<uint32_t>(key - Qt::Key_F1);
    } else if (key > 0x20 && key < 0x7f) {
        // Characters are their own symbols; letters in lower case.
        result.KeySym = static_cast<uint32_t>(key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key);
    } else if (key == Qt::Key_Space) {
        result.KeySym = 0x20;
    } else {
        for (const TNamedKeySym& named : NamedKeySyms)
            if (named.Key == key) result.KeySym = named.KeySym;
        // A symbol still 0 means that the table does not know the key.
        if (result.KeySym == 0) return std::nullopt;
    }
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers & Qt::ShiftModifier) result.Modifiers |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier) result.Modifiers |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier) result.Modifiers |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier) result.Modifiers |= XCB_MOD_MASK_4;
    // Qt names Shift+Tab as a key of its own; the table gives it Tab's symbol, so Shift has to be
    // added here.
    if (key == Qt::Key_Backtab) result.Modifiers |= XCB_MOD_MASK_SHIFT;
    return result;
}

TGlobalHotKey::TGlobalHotKey(const std::string& Display)
{
    xcb_connection_t* connection = xcb_connect(Display.empty() ? nullptr : Display.c_str(), nullptr);
    // xcb returns a connection object even on failure, and it must be disconnected all the same.
    // connection_ then stays null, which the other methods test.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    root_ = screen->root;
    symbols_ = xcb_key_symbols_alloc(connection_);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
}

TGlobalHotKey::~TGlobalHotKey()
{
    // The key is given up while the connection still exists, and the notifier goes before
    // disconnecting closes the descriptor it watches.
    Release();
    notifier_.reset();
    if (symbols_ != nullptr) xcb_key_symbols_free(symbols_);
    if (connection_ != nullptr) xcb_disconnect(connection_);
}

// The old key is released first, so after a failure no shortcut is active, not even the previous
// one.
bool TGlobalHotKey::SetShortcut(const std::string& Text)
{
    Release();
    const std::optional<TX11Key> key = X11KeyOfShortcut(Text);
    if (connection_ == nullptr || !key) return false;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, key->KeySym);
    const xcb_keycode_t code = codes != nullptr ? codes[0] : XCB_NO_SYMBOL;
    std::free(codes);
    if (code == XCB_NO_SYMBOL) return false;
    bool grabbed = true;
    // A grab matches the modifier state exactly, so each lock state needs its own: Ctrl (4) is
    // grabbed as 4, 6, 20 and 22.
    for (const uint16_t lock : LockMasks) {
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(connection_, 1, root_, key->Modifiers | lock, code,
                                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            std::free(error);
            grabbed = false;
        }
    }
    // Stored even when a grab failed, because Release needs both values to undo the ones that
    // succeeded.
    keyCode_ = code;
    modifiers_ = key->Modifiers;
    // Another program holds the key: nothing of it stays grabbed.
    if (!grabbed) Release();
    // Events the checks read stay queued without waking the notifier.
    ReadEvents();
    return grabbed;
}

void TGlobalHotKey::Release()
{
    if (connection_ == nullptr || keyCode_ == 0) return;
    // Checked, so the key is free once this returns.
    for (const uint16_t lock : LockMasks)
        std::free(xcb_request_check(connection_, xcb_ungrab_key_checked(connection_, keyCode_, root_, modifiers_ | lock)));
    keyCode_ = 0;
    modifiers_ = 0;
}

void TGlobalHotKey::ReadEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The top bit only marks events sent by another client, so it is masked out before the
        // type is compared.
        if ((event->response_type & ~0x80) == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
            // modifiers_ holds no lock bits, so they are removed here too: Ctrl with Num Lock, 20,
            // becomes 4.
            const uint16_t state = press->state & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
            const bool ours = keyCode_ != 0 && press->detail == keyCode_ && state == modifiers_;
            // The comparison is done and the event freed before the callback runs, so the callback
            // may set another shortcut, which reads events itself.
            std::free(event);
            if (ours && OnPressed) OnPressed();
            continue;
        }
        std::free(event);
    }
}

}  // namespace orbenta
