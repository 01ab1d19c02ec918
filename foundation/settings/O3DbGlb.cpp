/*
 * Resolves settings group numbers through one constant table and converts single values between
 * their in-memory and stored forms. The name and scope lookups share one linear search, and
 * DbSettingsGroup joins a number with the mask found there. FillSettingsScope turns such a mask
 * and a session into the scope that qualifies a stored setting. The remaining functions do not
 * depend on each other and keep no state, so they can be called in any order.
 */
#include "foundation/settings/O3DbGlb.h"

#include <array>

#include "foundation/system/SessionMgrIntf.h"

namespace orbenta {

namespace {

struct TGroupEntry {
    int32_t Number;
    const char* Name;  // null: the number stands for the name
    int32_t Scope;
};

// Scope is a sum of SCOPE_ bits: 10 is computer (2) plus user (8), 16 asks for the most specific
// match, 0 leaves the setting unqualified. FindGroup compares numbers instead of indexing, so gaps
// are allowed; 8 has no row.
constexpr std::array<TGroupEntry, 21> GroupTable{{
    {1, "GROUP_MXINFORMS", 2},
    {2, "GROUP_MXCONFIGURATIONS", 2},
    {3, "GROUP_CTCONFIGURATIONS", 16},
    {4, "GROUP_SCANNERDEFS", 2},
    {5, "GROUP_GLOBALADDRESSBOOK", 0},
    {6, "GROUP_RECENTPATIENTS", 10},
    {7, "GROUP_COMMONSETTINGS", 0},
    {9, "GROUP_AD", 0},
    {10, "GROUP_OBINI_WORKPLACE", 10},
    {11, "GROUP_OBINI_DEFGLOBAL", 0},
    {12, "GROUP_FACADLINK", 0},
    {13, "GROUP_LOCALMAILSETTINGS", 2},
    {14, "GROUP_CENTRALMAILSETTINGS", 0},
    {15, "GROUP_OBINI_DEFCOMPUTER", 2},
    {16, "GROUP_OBINI_DEFUSER", 8},
    {17, "GROUP_OBINI_DEFUSERCOMPUTER", 10},
    {18, "GROUP_LOCALSETTINGS_COMPUTER", 2},
    {19, "GROUP_LOCALSETTINGS_COMPUTERUSER", 10},
    {20, nullptr, 2},
    {21, "GROUP_ROOTFOLDERS", 0},
    {22, "GROUP_FOLDERSETTINGS", 10},
}};

const TGroupEntry* FindGroup(int32_t Group)
{
    for (const TGroupEntry& entry : GroupTable) {
        if (entry.Number == Group) return &entry;
    }
    return nullptr;
}

std::string IdKey(int64_t Value, size_t Width)
{
    std::string text = std::to_string(Value);
    // Blanks in front give the keys one length, so larger non-negative numbers sort later: 42 at
    // width 20 becomes "v", 17 blanks and "42". A non-negative int64_t has at most 19 digits, so
    // the "v" then replaces a blank and no digit.
    if (text.size() < Width) text.insert(0, Width - text.size(), ' ');
    text[0] = 'v';
    return text;
}

}  // namespace

std::string SettingsGroupName(int32_t Group)
{
    const TGroupEntry* entry = FindGroup(Group);
    // Group 20 has a row but a null name and gives "20"; 8 has no row and gives "8".
    return entry != nullptr && entry->Name != nullptr ? entry->Name : std::to_string(Group);
}

int32_t SettingsGroupScope(int32_t Group)
{
    const TGroupEntry* entry = FindGroup(Group);
    return entry != nullptr ? entry->Scope : 0;
}

TDbSettingsGroup DbSettingsGroup(int32_t Group) { return {Group, SettingsGroupScope(Group)}; }

void ClearSettingsScope(TSettingsScope& Scope) { Scope = TSettingsScope{}; }

void FillSettingsScope(TSettingsScope& Scope, ISessionData* Session, int32_t Mask)
{
    // Cleared before the session check, so nothing from an earlier fill survives, even without a
    // session.
    ClearSettingsScope(Scope);
    if (Session == nullptr) return;
    if ((Mask & SCOPE_LOCATION) != 0) Scope.LocationID = Session->GetLocationId();
    if ((Mask & SCOPE_COMPUTER) != 0) Scope.ComputerName = Session->GetComputerName();
    if ((Mask & SCOPE_CLIENT) != 0) Scope.ClientName = Session->GetClientName();
    if ((Mask & SCOPE_USER) != 0) Scope.UserName = Session->GetUserName();
}

std::string IntToIdKey30(int32_t Value) { return IdKey(Value, 30); }

std::string Int64ToIdKey20(int64_t Value) { return IdKey(Value, 20); }

void TeethRegionCountString(std::string_view Names, std::string& Counts)
{
    constexpr size_t CountLength = 50;
    if (Counts.size() < CountLength) Counts.assign(CountLength, '0');
    auto count = [&](const std::string& name, size_t position) {
        if (Names.find(name) == std::string_view::npos) return;
        char& digit = Counts[position - 1];
        // Stops at "9" to keep one character per position; a character that is not a digit stays
        // as it is.
        if (digit >= '0' && digit < '9') ++digit;
    };
    for (int i = 0; i < 32; ++i) {
        // Builds two-digit names from quadrant and tooth: i = 0 gives "11" at position 1, i = 8
        // gives "21" at 9, i = 31 gives "48" at 32.
        count(std::to_string(i / 8 + 1) + std::to_string(i % 8 + 1), static_cast<size_t>(i) + 1);
    }
    static const std::array<std::pair<const char*, size_t>, 12> Regions{{{"pan", 33},
                                                                          {"ceph", 34},
                                                                          {"bwr1", 35},
                                                                          {"bwl1", 36},
                                                                          {"bwr2", 37},
                                                                          {"bwl2", 38},
                                                                          {"pas", 39},
                                                                          {"colr", 40},
                                                                          {"colm", 41},
                                                                          {"coll", 42},
                                                                          {"occlu", 49},
                                                                          {"occll", 50}}};
    for (const auto& [name, position] : Regions) count(name, position);
}

int32_t ImageIndexFromKind(int32_t Kind, bool IsDocument)
{
    switch (Kind) {
    case 0: return 0;
    case 1: return 3;
    case 2: return IsDocument ? 2 : 1;
    default: return -1;
    }
}

bool ImageKindFromIndex(int32_t Code, int32_t& Kind)
{
    switch (Code) {
    case 0: Kind = 0; return true;
    // Codes 1 and 2 both give Kind 2, so the IsDocument distinction made by ImageIndexFromKind is
    // not recovered here.
    case 1:
    case 2: Kind = 2; return true;
    case 3: Kind = 1; return true;
    default: return false;
    }
}

void SplitNegation(std::string_view Text, std::string& Name, bool& Negated)
{
    // Only one "!" is taken off: "!!a" gives the name "!a" with Negated true, and AddNegation
    // restores the same text.
    Negated = !Text.empty() && Text.front() == '!';
    Name = std::string(Negated ? Text.substr(1) : Text);
}

std::string AddNegation(std::string_view Name, bool Negated)
{
    return Negated ? "!" + std::string(Name) : std::string(Name);
}

std::string DbExceptionText(THvxDbExceptionType Type)
{
    if (Type == THvxDbExceptionType::Err_UniqueIndexConstraintViolation) return "unique index constrainty violation";
    return std::to_string(static_cast<int>(Type));
}

TMsgDlgButtons MsgDlgButtonsFromFlags(uint16_t Flags)
{
    TMsgDlgButtons buttons;
    // The bit number is cast to the enumerator, so this relies on the order of TMsgDlgBtn: Flags 6
    // sets bits 1 and 2 and yields No and OK.
    for (unsigned i = 0; i <= static_cast<unsigned>(TMsgDlgBtn::mbHelp); ++i) {
        if ((Flags & (1U << i)) != 0) buttons = buttons + TMsgDlgButtons{static_cast<TMsgDlgBtn>(i)};
    }
    return buttons;
}

}  // namespace orbenta
