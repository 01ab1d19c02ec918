/*
 * Swaps the built-in texts of the message dialogs for the program's own language texts. It works
 * in two passes: the first gathers the texts and measures them, and the second installs them, so a
 * set that is too long raises before a single dialog text has changed.
 */
#include "app/core/HookResourceStrings.h"

#include <utility>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

struct TDialogText {
    const char* Standard;
    int32_t Id;
};

constexpr TDialogText DialogTexts[] = {
    {"Warning", 1737}, {"Information", 1690}, {"Confirm", 1739}, {"&Yes", 1731},   {"&No", 1732},
    {"OK", 118},       {"Cancel", 119},       {"&Help", 495},    {"Help", 29},     {"&Abort", 1371},
    {"&Retry", 1733},  {"&Ignore", 1734},     {"&All", 317},     {"N&o to All", 1735}, {"Yes to &All", 1736},
};

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): a two-letter text whose
// second letter takes two bytes is 3 bytes long but counts 2.
int32_t CharacterCount(const std::string& Text)
{
    int32_t count = 0;
    for (unsigned char c : Text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

void InstallStandardDialogTexts(const std::function<std::string(int32_t Id)>& Text)
{
    std::vector<std::pair<std::string, std::string>> replacements;
    for (const TDialogText& entry : DialogTexts)
        replacements.emplace_back(entry.Standard, Text ? Text(entry.Id) : GetLangStr(entry.Id));
    replacements.emplace_back("No help available", "?No help available");

    // The extra 1 applies to empty texts too. A total of exactly 1000 still passes; 1001 raises.
    int32_t needed = 0;
    for (const auto& [standard, text] : replacements) needed += CharacterCount(text) + 1;
    if (needed > ResStringCharCnt)
        throw Exception(Format("Please increase HvxHookResourceStrings.ResStringCharCnt (current=%d, needed=%d)",
                               ResStringCharCnt, needed));
    for (const auto& [standard, text] : replacements) SetMsgDlgText(standard, text);
}

}  // namespace orbenta
