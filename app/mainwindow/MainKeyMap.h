// The main window's key map: which command a key (with its modifiers) runs before the focused
// control gets it, and whether the key goes on to that control. Letters follow the language texts
// that hold them, so they change with the user's language.
#pragma once

#include <Qt>

#include <string>

namespace orbenta {

enum class TMainKey {
    None,
    CloseAll,             // Ctrl+Backspace
    StepContrast,         // Ctrl with Left (+1) or Right (-1)
    StepBrightness,       // Ctrl with Up (-1) or Down (+1)
    PrintMenu,            // Ctrl with the first letter of the print text
    PrintProfileMenu,     // Ctrl+I
    MenuCharacter,        // Alt+L
    CloseCurrent,         // Backspace
    Properties,           // Enter
    Escape,               // the Return command in linked mode
    ToggleStatusView,     // Space
    AreaArrow,            // the arrow keys in the compare area
    Delete,               // Delete
    KeypadPlusMinus,      // the keypad's + and -
    SwitchWindowMode,     // F2
    FullScreen,           // the first letter of the full-screen text
    InteractiveContrast,  // C
    Histogram,            // H
    Measurements,         // M
    WaitingRoom,          // W
    Return,               // any letter of the return text
    FullView,             // Z
    Loupe,                // L: swallowed only when the loupe button is enabled
};

struct TKeyAction {
    TMainKey Command = TMainKey::None;
    bool Swallow = false;
    // The steps of StepContrast and StepBrightness.
    int Steps = 0;
};

// The language texts that hold key letters.
struct TKeyLetters {
    std::string Print = "Pp";      // text 290: first letter with Ctrl; in the thumbnail lists the batch-print mark
    std::string Return = "Xx";     // text 291: any letter
    std::string PrintWide = "Ww";  // text 295: the print-wide mark in the thumbnail lists
    std::string FullScreen = "F";  // text 414: first letter
};
// The letters of the current language.
TKeyLetters CurrentKeyLetters();

// Key: a Qt key code (letters as upper-case codes).
TKeyAction MainKeyAction(int Key, Qt::KeyboardModifiers Modifiers, const TKeyLetters& Letters);

// The mark a character typed in a thumbnail list toggles (0x100 batch print, 0x200 print wide; 0
// none), and whether it applies to all images (the upper-case first letter of the text).
struct TListMarkKey {
    unsigned Bits = 0;
    bool AllImages = false;
};
TListMarkKey ListMarkKey(char Character, const TKeyLetters& Letters);

}  // namespace orbenta
