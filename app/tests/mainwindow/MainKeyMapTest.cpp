// The main window's key map as a table, with the letters of two languages.
#include <gtest/gtest.h>

#include "app/mainwindow/MainKeyMap.h"

namespace orbenta {
namespace {

// Checks the pure functions that turn a key press into a main window command, and a character into
// a mark for the image list. The first test runs a table of keys and modifiers with the default
// letters, comparing command, swallow flag and step count. The second passes other letter sets, to
// show that letter commands come from the TKeyLetters argument and not from fixed keys. No window
// or shared state is involved, so a new rule needs just a new row.
TEST(MainKeyMap, TheTableOfKeys)
{
    // The default-constructed letters are the English ones, which the rows below rely on: P prints
    // with Ctrl, X returns, F is full screen.
    const TKeyLetters english;
    struct Case {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        TMainKey Command;
        // Expected swallow flag. In the table the Ctrl rows have it set even when no command
        // results, while plain keys have it only for letter commands: F gives true, Escape and
        // Delete give false.
        bool Swallow;
        // Signed step for the Ctrl arrows, 0 for other keys. Left is +1 and Right -1 for contrast,
        // Up is -1 and Down +1 for brightness, so the sign does not follow the usual reading of
        // the arrows.
        int Steps;
    } const cases[] = {
        {Qt::Key_Backspace, Qt::ControlModifier, TMainKey::CloseAll, true, 0},
        {Qt::Key_Left, Qt::ControlModifier, TMainKey::StepContrast, true, 1},
        {Qt::Key_Right, Qt::ControlModifier, TMainKey::StepContrast, true, -1},
        {Qt::Key_Up, Qt::ControlModifier, TMainKey::StepBrightness, true, -1},
        {Qt::Key_Down, Qt::ControlModifier, TMainKey::StepBrightness, true, 1},
        {Qt::Key_P, Qt::ControlModifier, TMainKey::PrintMenu, true, 0},
        {Qt::Key_I, Qt::ControlModifier, TMainKey::PrintProfileMenu, true, 0},
        // Every other Ctrl key is swallowed too, Shift or not.
        {Qt::Key_Q, Qt::ControlModifier, TMainKey::None, true, 0},
        {Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier, TMainKey::None, true, 0},
        {Qt::Key_Delete, Qt::ControlModifier, TMainKey::None, true, 0},
        {Qt::Key_L, Qt::AltModifier, TMainKey::MenuCharacter, true, 0},
        {Qt::Key_K, Qt::AltModifier, TMainKey::None, false, 0},
        {Qt::Key_Backspace, Qt::NoModifier, TMainKey::CloseCurrent, false, 0},
        {Qt::Key_Return, Qt::NoModifier, TMainKey::Properties, false, 0},
        {Qt::Key_Enter, Qt::KeypadModifier, TMainKey::Properties, false, 0},
        {Qt::Key_Escape, Qt::NoModifier, TMainKey::Escape, false, 0},
        {Qt::Key_Space, Qt::NoModifier, TMainKey::ToggleStatusView, false, 0},
        {Qt::Key_Left, Qt::NoModifier, TMainKey::AreaArrow, false, 0},
        {Qt::Key_Down, Qt::NoModifier, TMainKey::AreaArrow, false, 0},
        {Qt::Key_Delete, Qt::NoModifier, TMainKey::Delete, false, 0},
        {Qt::Key_Plus, Qt::KeypadModifier, TMainKey::KeypadPlusMinus, false, 0},
        {Qt::Key_Minus, Qt::KeypadModifier, TMainKey::KeypadPlusMinus, false, 0},
        {Qt::Key_Plus, Qt::NoModifier, TMainKey::None, false, 0},  // only the keypad's
        {Qt::Key_F1, Qt::NoModifier, TMainKey::None, false, 0},
        {Qt::Key_F2, Qt::NoModifier, TMainKey::SwitchWindowMode, false, 0},
        {Qt::Key_F, Qt::NoModifier, TMainKey::FullScreen, true, 0},
        {Qt::Key_C, Qt::NoModifier, TMainKey::InteractiveContrast, true, 0},
        {Qt::Key_H, Qt::NoModifier, TMainKey::Histogram, true, 0},
        {Qt::Key_M, Qt::NoModifier, TMainKey::Measurements, true, 0},
        {Qt::Key_W, Qt::NoModifier, TMainKey::WaitingRoom, true, 0},
        {Qt::Key_X, Qt::NoModifier, TMainKey::Return, true, 0},
        {Qt::Key_X, Qt::ShiftModifier, TMainKey::Return, true, 0},
        {Qt::Key_Z, Qt::NoModifier, TMainKey::FullView, true, 0},
        {Qt::Key_L, Qt::NoModifier, TMainKey::Loupe, true, 0},
        {Qt::Key_P, Qt::NoModifier, TMainKey::None, false, 0},  // the thumbnail list's
        {Qt::Key_Q, Qt::NoModifier, TMainKey::None, false, 0},
    };
    for (const Case& c : cases) {
        const TKeyAction action = MainKeyAction(c.Key, c.Modifiers, english);
        // The failing key is printed in hex, as Qt's key codes are listed: Escape is 0x1000000.
        // The modifiers are not printed, so for a key with several rows, such as Left, the
        // expected command tells which row failed.
        EXPECT_EQ(c.Command, action.Command) << std::hex << c.Key;
        EXPECT_EQ(c.Swallow, action.Swallow) << std::hex << c.Key;
        EXPECT_EQ(c.Steps, action.Steps) << std::hex << c.Key;
    }
}

TEST(MainKeyMap, LettersFollowTheLanguage)
{
    // Letters as another language spells them: print "Dd", return "Tt", print wide "Bb", full screen "V".
    const TKeyLetters other{"Dd", "Tt", "Bb", "V"};
    EXPECT_EQ(TMainKey::PrintMenu, MainKeyAction(Qt::Key_D, Qt::ControlModifier, other).Command);
    // The new letters replace the English ones and are not added to them: Ctrl+P no longer prints
    // once the print letters are "Dd".
    EXPECT_EQ(TMainKey::None, MainKeyAction(Qt::Key_P, Qt::ControlModifier, other).Command);
    EXPECT_EQ(TMainKey::Return, MainKeyAction(Qt::Key_T, Qt::NoModifier, other).Command);
    EXPECT_EQ(TMainKey::None, MainKeyAction(Qt::Key_X, Qt::NoModifier, other).Command);
    EXPECT_EQ(TMainKey::FullScreen, MainKeyAction(Qt::Key_V, Qt::NoModifier, other).Command);
    EXPECT_EQ(TMainKey::None, MainKeyAction(Qt::Key_F, Qt::NoModifier, other).Command);
    // A letter of two texts takes the first in the table's order: full screen before return.
    const TKeyLetters clash{"Pp", "Ff", "Ww", "F"};
    // F stands both in the return letters "Ff" and in the full screen letter "F". Changing the
    // order in which the letters are compared would turn this result into Return.
    EXPECT_EQ(TMainKey::FullScreen, MainKeyAction(Qt::Key_F, Qt::NoModifier, clash).Command);

    // Expected list mark for a typed character: the bit to set, and whether it goes to all images.
    // Case matters here, unlike in the key map: 'p' gives 0x100 for one image, 'P' the same bit
    // for all. A character of neither print text gives 0 bits.
    struct Mark {
        char Character;
        unsigned Bits;
        bool All;
    } const marks[] = {{'p', 0x100, false}, {'P', 0x100, true}, {'w', 0x200, false}, {'W', 0x200, true},
                       {'x', 0, false},     {'d', 0, false}};
    for (const Mark& m : marks) {
        const TListMarkKey key = ListMarkKey(m.Character, TKeyLetters{});
        EXPECT_EQ(m.Bits, key.Bits) << m.Character;
        EXPECT_EQ(m.All, key.AllImages) << m.Character;
    }
    // 'D' is in the print letters "Dd", so it gives the bit that 'P' has in English, and as a
    // capital it also means all images. 'b' from "Bb" gives the print wide bit, 0x200.
    EXPECT_EQ(0x100u, ListMarkKey('D', other).Bits);
    EXPECT_TRUE(ListMarkKey('D', other).AllImages);
    EXPECT_EQ(0x200u, ListMarkKey('b', other).Bits);
}

}  // namespace
}  // namespace orbenta
