// The captions and button texts of the standard message dialogs in the program's language.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orbenta {

// The room the replacement texts may take together, in characters (each text counts its length
// plus one); the program's language files stay well inside it.
inline constexpr int32_t ResStringCharCnt = 1000;

// Replaces the standard dialog texts by the language texts of Text (GetLangStr by default):
// "Warning" 1737, "Information" 1690, "Confirm" 1739, "&Yes" 1731, "&No" 1732, "OK" 118,
// "Cancel" 119, "&Help" 495, "Help" 29, "&Abort" 1371, "&Retry" 1733, "&Ignore" 1734, "&All" 317,
// "N&o to All" 1735, "Yes to &All" 1736, and "No help available" by "?No help available".
// Texts that do not fit raise "Please increase HvxHookResourceStrings.ResStringCharCnt
// (current=%d, needed=%d)" and nothing is replaced.
void InstallStandardDialogTexts(const std::function<std::string(int32_t Id)>& Text = {});

}  // namespace orbenta
