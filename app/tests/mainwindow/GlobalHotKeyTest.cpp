// The waiting room's system-wide hot key: shortcut texts as X keys, and the key grabbed on a
// virtual X server of the test's own, pressed there through the server's test extension.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "app/mainwindow/GlobalHotKey.h"
#include "app/tests/mainwindow/XServerSupport.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using orbenta::testing::ControlL;
using orbenta::testing::Keyboard;
using orbenta::testing::ProcessEventsUntil;
using orbenta::testing::ShiftL;
using orbenta::testing::XServer;

TEST(GlobalHotKey, ShortcutTextsBecomeXKeys)
{
    struct Case {
        const char* Text;
        std::optional<TX11Key> Key;
    } const cases[] = {
        {"Ctrl+Shift+Tab", TX11Key{0xff09, 1 | 4}},  // the default key
        {"Ctrl+Alt+W", TX11Key{'w', 4 | 8}},
        {"Shift+F12", TX11Key{0xffc9, 1}},
        {"F1", TX11Key{0xffbe, 0}},
        {"Meta+5", TX11Key{'5', 64}},
        {"Ctrl+Space", TX11Key{0x20, 4}},
        {"Alt+Del", TX11Key{0xffff, 8}},
        {"Ctrl+,", TX11Key{',', 4}},
        {"", std::nullopt},
        {"Ctrl+", std::nullopt},
        {"Ctrl+A, Ctrl+B", std::nullopt},  // two keys in a row
        {"Hyper+Q", std::nullopt},
        {"Ctrl+VolumeUp", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Key, X11KeyOfShortcut(c.Text)) << c.Text;
}

constexpr uint32_t Tab = 0xff09;
constexpr uint32_t KeyW = 'w';

TEST(GlobalHotKey, TheGrabbedKeyIsHeardWhereverTheFocusIsAndOnlyWithItsModifiers)
{
    orbenta::testing::TestApp();
    XServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    Keyboard keyboard(server.Display());

    TGlobalHotKey key(server.Display());
    ASSERT_TRUE(key.HasServer());
    int pressed = 0;
    key.OnPressed = [&] { ++pressed; };
    ASSERT_TRUE(key.SetShortcut("Ctrl+Shift+Tab"));
    EXPECT_TRUE(key.IsActive());
    keyboard.Press({ControlL, ShiftL, Tab});
    EXPECT_TRUE(ProcessEventsUntil([&] { return pressed == 1; }, std::chrono::seconds(10)));

    // Without Shift it is another key; the server passes it on to the focus, not to us. The
    // right key afterwards arrives alone.
    keyboard.Press({ControlL, Tab});
    keyboard.Press({Tab});
    keyboard.Press({ControlL, ShiftL, Tab});
    EXPECT_TRUE(ProcessEventsUntil([&] { return pressed >= 2; }, std::chrono::seconds(10)));
    EXPECT_EQ(2, pressed);

    // A second program cannot take a key that is held; the holder keeps it.
    TGlobalHotKey other(server.Display());
    EXPECT_FALSE(other.SetShortcut("Ctrl+Shift+Tab"));
    EXPECT_FALSE(other.IsActive());
    keyboard.Press({ControlL, ShiftL, Tab});
    EXPECT_TRUE(ProcessEventsUntil([&] { return pressed == 3; }, std::chrono::seconds(10)));

    // Another shortcut replaces the key; the old one is free again for the other program.
    ASSERT_TRUE(key.SetShortcut("Ctrl+W"));
    EXPECT_TRUE(other.SetShortcut("Ctrl+Shift+Tab"));
    int otherPressed = 0;
    other.OnPressed = [&] { ++otherPressed; };
    keyboard.Press({ControlL, ShiftL, Tab});
    keyboard.Press({ControlL, KeyW});
    EXPECT_TRUE(ProcessEventsUntil([&] { return pressed == 4 && otherPressed == 1; }, std::chrono::seconds(10)));

    // A text that is no key grabs nothing: the key is off.
    EXPECT_FALSE(key.SetShortcut("Ctrl+"));
    EXPECT_FALSE(key.IsActive());
    keyboard.Press({ControlL, KeyW});
    other.Release();
    keyboard.Press({ControlL, ShiftL, Tab});
    // Grabbed again, the key's next press comes after the ones nobody held.
    ASSERT_TRUE(key.SetShortcut("Ctrl+W"));
    keyboard.Press({ControlL, KeyW});
    EXPECT_TRUE(ProcessEventsUntil([&] { return pressed == 5; }, std::chrono::seconds(10)));
    EXPECT_EQ(5, pressed);
    EXPECT_EQ(1, otherPressed);
}

TEST(GlobalHotKey, WithoutAnXServerTheKeyStaysOff)
{
    orbenta::testing::TestApp();
    TGlobalHotKey key(":399.7");
    EXPECT_FALSE(key.HasServer());
    EXPECT_FALSE(key.SetShortcut("Ctrl+Shift+Tab"));
    EXPECT_FALSE(key.IsActive());
}

}  // namespace
}  // namespace orbenta
