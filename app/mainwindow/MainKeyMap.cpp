/*
 * Maps a key to a command in a fixed order: Ctrl, then Alt, then named keys, then letters, where
 * the first match wins. The functions only decide and keep no state; the caller runs the command
 * and honours Swallow. The letters come from CurrentKeyLetters, so the order also settles clashes
 * between a translated text and a fixed letter.
 */
#include "app/mainwindow/MainKeyMap.h"

#include <cctype>

#include "foundation/lang/HvxLang.h"

namespace orbenta {

namespace {

// The cast matters because toupper is undefined for negative values, which a plain char above 127
// can have.
int UpperKey(char Character) { return std::toupper(static_cast<unsigned char>(Character)); }

bool IsFirstLetter(int Key, const std::string& Text) { return !Text.empty() && Key == UpperKey(Text[0]); }

bool IsAnyLetter(int Key, const std::string& Text)
{
    for (const char c : Text)
        if (Key == UpperKey(c)) return true;
    return false;
}

}  // namespace

TKeyLetters CurrentKeyLetters()
{
    TKeyLetters letters;
    // A missing language text keeps the built-in letters, so its key still works.
    auto text = [](int32_t Id, const std::string& Default) {
        const std::string value = GetLangStr(Id);
        return value.empty() ? Default : value;
    };
    letters.Print = text(290, letters.Print);
    letters.Return = text(291, letters.Return);
    letters.PrintWide = text(295, letters.PrintWide);
    letters.FullScreen = text(414, letters.FullScreen);
    return letters;
}

TKeyAction MainKeyAction(int Key, Qt::KeyboardModifiers Modifiers, const TKeyLetters& Letters)
{
    // Tested before Alt, so Ctrl+Alt combinations count as Ctrl.
    if (Modifiers & Qt::ControlModifier) {
        // Every Ctrl key stops here, handled or not.
        switch (Key) {
        case Qt::Key_Backspace: return {TMainKey::CloseAll, true};
        case Qt::Key_Left: return {TMainKey::StepContrast, true, 1};
        case Qt::Key_Right: return {TMainKey::StepContrast, true, -1};
        case Qt::Key_Up: return {TMainKey::StepBrightness, true, -1};
        case Qt::Key_Down: return {TMainKey::StepBrightness, true, 1};
        default: break;
        }
        if (Key < 256 && IsFirstLetter(Key, Letters.Print)) return {TMainKey::PrintMenu, true};
        if (Key == Qt::Key_I) return {TMainKey::PrintProfileMenu, true};
        return {TMainKey::None, true};
    }
    if (Modifiers & Qt::AltModifier) {
        if (Key == Qt::Key_L) return {TMainKey::MenuCharacter, true};
        return {};
    }
    switch (Key) {
    case Qt::Key_Backspace: return {TMainKey::CloseCurrent, false};
    case Qt::Key_Return:
    case Qt::Key_Enter: return {TMainKey::Properties, false};
    case Qt::Key_Escape: return {TMainKey::Escape, false};
    case Qt::Key_Space: return {TMainKey::ToggleStatusView, false};
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: return {TMainKey::AreaArrow, false};
    case Qt::Key_Delete: return {TMainKey::Delete, false};
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        // Plus and minus of the main keyboard leave the switch and match only if a language text
        // holds them.
        if (Modifiers & Qt::KeypadModifier) return {TMainKey::KeypadPlusMinus, false};
        break;
    case Qt::Key_F2: return {TMainKey::SwitchWindowMode, false};
    default: break;
    }
    // Qt's codes for named keys lie far above 255, so those not handled above end here.
    if (Key >= 256) return {};
    if (IsFirstLetter(Key, Letters.FullScreen)) return {TMainKey::FullScreen, true};
    if (Key == Qt::Key_C) return {TMainKey::InteractiveContrast, true};
    if (Key == Qt::Key_H) return {TMainKey::Histogram, true};
    if (Key == Qt::Key_M) return {TMainKey::Measurements, true};
    if (Key == Qt::Key_W) return {TMainKey::WaitingRoom, true};
    // C, H, M and W are taken before this test, Z and L after it: a return text "Close" gives
    // Return for L, O, S and E, but C stays InteractiveContrast.
    if (IsAnyLetter(Key, Letters.Return)) return {TMainKey::Return, true};
    if (Key == Qt::Key_Z) return {TMainKey::FullView, true};
    if (Key == Qt::Key_L) return {TMainKey::Loupe, true};
    return {};
}

TListMarkKey ListMarkKey(char Character, const TKeyLetters& Letters)
{
    // Print is searched first, so a character found in both texts sets 0x100.
    for (const auto& [text, bits] : {std::pair{&Letters.Print, 0x100u}, std::pair{&Letters.PrintWide, 0x200u}}) {
        if (text->find(Character) == std::string::npos) continue;
        // With "Pp", "P" gives 0x100 for all images and "p" gives 0x100 without them. The find
        // above succeeded, so the text has a first character.
        return {bits, Character == static_cast<char>(UpperKey((*text)[0]))};
    }
    return {};
}

}  // namespace orbenta
