// The program's own message boxes: the caption "Orbenta - " and the language's word for "Error"
// (text 945), whatever the icon; shown through the message dialog provider, so tests see them.
#pragma once

#include <string>

#include "platform/win/MessageDialog.h"

namespace orbenta {

// The caption of the program's message boxes.
std::string AppMessageBoxCaption();
TModalResult ShowAppMessageBox(const std::string& Text, TMsgDlgType Type);
// With the error icon. The box has no owner of its own either way: the provider places it over
// the active window, or, with none, shows it unowned and on top.
void ShowAppErrorBox(const std::string& Text);
void ShowAppErrorBoxActive(const std::string& Text);

}  // namespace orbenta
