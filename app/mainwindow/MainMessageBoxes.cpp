/*
 * Every box here goes through ShowAppMessageBox, which offers OK alone, so the type changes
 * nothing but how the message is presented.
 */
#include "app/mainwindow/MainMessageBoxes.h"

#include "foundation/lang/HvxLang.h"

namespace orbenta {

// Read anew for each box, so the caption follows the current language.
std::string AppMessageBoxCaption() { return "Orbenta - " + GetLangStr(945); }

TModalResult ShowAppMessageBox(const std::string& Text, TMsgDlgType Type)
{
    return MessageBoxDlg(Text, AppMessageBoxCaption(), Type, {TMsgDlgBtn::mbOK});
}

void ShowAppErrorBox(const std::string& Text) { ShowAppMessageBox(Text, TMsgDlgType::mtError); }

void ShowAppErrorBoxActive(const std::string& Text) { ShowAppMessageBox(Text, TMsgDlgType::mtError); }

}  // namespace orbenta
