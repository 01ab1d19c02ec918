/*
 * Translates between the tooth text of the input form and the Selected marks in two lists, the
 * shown teeth and the extra entries. The marks are the only state, so each function reads them
 * afresh.
 */
#include "acquisition/ui/InformToothSelection.h"

#include "platform/rtl/SysUtils.h"
#include "viewer/status/O3ToothStatus.h"

namespace orbenta {
namespace {

// LowerCode must already be in lower case, as only the list's side is converted. The first match
// wins.
TTooth* FindByCode(const TToothList& List, const std::string& LowerCode)
{
    for (int i = 0; i < List.Count(); ++i)
        if (LowerCase(List.Items(i)->Code) == LowerCode) return List.Items(i);
    return nullptr;
}

TTooth* FirstSelected(const TToothList& List)
{
    for (int i = 0; i < List.Count(); ++i)
        if (List.Items(i)->Selected) return List.Items(i);
    return nullptr;
}

void Deselect(TToothList& List)
{
    for (int i = 0; i < List.Count(); ++i) List.Items(i)->Selected = false;
}

}  // namespace

TTooth* SelectTeethByText(TToothList& Shown, TToothList& Extra, const std::string& Text)
{
    Deselect(Shown);
    Deselect(Extra);
    TTooth* current = nullptr;
    std::string token;
    // The added space ends the last token, so it needs no handling after the loop.
    const std::string text = Text + ' ';
    for (const char c : text) {
        if (c != ' ' && c != '\t') {
            token += c;
            continue;
        }
        if (token.empty()) continue;
        const std::string code = LowerCase(token);
        token.clear();
        TTooth* found = FindByCode(Shown, code);
        if (found == nullptr) found = FindByCode(Extra, code);
        // Unknown codes are skipped silently. For "21 99 11" without an entry 99, teeth 21 and 11
        // are selected and 21 is returned, being first in the text.
        if (found == nullptr) continue;
        found->Selected = true;
        if (current == nullptr) current = found;
    }
    return current;
}

TTooth* CurrentToothEntry(const TToothList& Shown, const TToothList& Extra, TTooth* Focus)
{
    // Focus is read before its membership is checked, so it must be null or point to a living
    // entry.
    if (Focus != nullptr && Focus->Selected && (Shown.IndexOf(Focus) >= 0 || Extra.IndexOf(Focus) >= 0)) return Focus;
    if (TTooth* tooth = FirstSelected(Shown)) return tooth;
    return FirstSelected(Extra);
}

std::string SelectedToothText(const TToothList& Shown, const TToothList& Extra)
{
    // An extra entry displaces all shown teeth here, while SelectedToothForModule prefers the
    // first shown tooth. With 11 and 21 selected plus an extra "ABC", this gives "abc" and the
    // other "11".
    if (const TTooth* extra = FirstSelected(Extra)) return LowerCase(extra->Code);
    std::string text;
    for (int i = 0; i < Shown.Count(); ++i) {
        if (!Shown.Items(i)->Selected) continue;
        if (!text.empty()) text += ' ';
        text += Shown.Items(i)->Code;
    }
    return text;
}

bool SelectedToothForModule(const TToothList& Shown, const TToothList& Extra, std::string& Teeth)
{
    if (const TTooth* tooth = FirstSelected(Shown)) {
        Teeth = tooth->Code;
        return true;
    }
    if (const TTooth* extra = FirstSelected(Extra)) {
        Teeth = LowerCase(extra->Code);
        return true;
    }
    Teeth.clear();
    return false;
}

}  // namespace orbenta
