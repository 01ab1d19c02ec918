/*
 * Converts record ids to and from sortable "v" keys, builds patient captions and matches names
 * against prefix lists. A caption by rights asks the installed role check about name and id, packs
 * the answers into flags and hands them to FormatPatientCaption. The installed check is shared by
 * all threads and is read and replaced under one mutex.
 */
#include "foundation/util/RecordKeys.h"

#include <mutex>

#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr int32_t kShowPatientIds = 1500;
constexpr int32_t kShowPatientNames = 1501;

std::mutex& RoleCheckMutex()
{
    static std::mutex mutex;
    return mutex;
}

TRoleFunctionCheck& RoleCheck()
{
    static TRoleFunctionCheck check;
    return check;
}

bool IsVKey(const std::string& key)
{
    // A negative id such as "v-5" is not a "v" key here, so PadIdKey puts the blanks in front of
    // it.
    return key.size() >= 2 && key[0] == 'v' && key[1] >= '0' && key[1] <= '9';
}

}  // namespace

std::string IntToIdKey(int32_t N) { return "v" + IntToStr(N); }

std::string PadIdKey(const std::string& Key, int Width)
{
    if (Width < 0 || Key.size() >= static_cast<size_t>(Width)) return Key;
    const std::string blanks(static_cast<size_t>(Width) - Key.size(), ' ');
    // At width 6, "v9" becomes "v    9" and "v12" becomes "v   12"; a blank sorts before a digit,
    // so 9 comes before 12.
    if (IsVKey(Key)) return "v" + blanks + Key.substr(1);
    return blanks + Key;
}

std::string UnpadIdKey(const std::string& Key)
{
    // A right-aligned key starts with a blank and so is only trimmed, which also brings "   v-5"
    // back to "v-5".
    if (Key.empty() || Key[0] != 'v') return Trim(Key);
    std::string result;
    for (char c : Key)
        if (c != ' ') result += c;
    return result;
}

int32_t IdKeyToInt(const std::string& Key)
{
    std::string key = UnpadIdKey(Key);
    // The "v" is optional, so "12" and "v   12" both give 12.
    if (!key.empty() && key[0] == 'v') key.erase(0, 1);
    int32_t value = 0;
    return (!key.empty() && TryStrToInt(key, value)) ? value : 0;
}

std::string PatientFullName(const std::string& FirstName, const std::string& LastName)
{
    std::string name = FirstName;
    if (LastName.empty()) return name;
    if (!name.empty()) name += ' ';
    const size_t comma = LastName.find(',');
    if (comma == std::string::npos) return name + LastName;
    size_t after = comma + 1;
    while (after < LastName.size() && (LastName[after] == ' ' || LastName[after] == ',')) ++after;
    // For "Berg , van der", after now stands at "van der" and beforeEnd moves back to the end of
    // "Berg".
    size_t beforeEnd = comma;
    while (beforeEnd > 0 && LastName[beforeEnd - 1] == ' ') --beforeEnd;
    return name + LastName.substr(after) + " " + LastName.substr(0, beforeEnd);
}

void FormatPatientCaption(const std::string& Id, const std::string& FirstName, const std::string& LastName,
                          std::string& Caption, int32_t Flags)
{
    const bool showName = (Flags & 0xFF) != 0;
    const bool showId = ((Flags >> 8) & 0xFF) != 0;
    const int order = (Flags >> 16) & 0xFF;
    const std::string id = UnpadIdKey(Id);

    if (order >= 2) {
        if (showName && showId)
            Caption = LastName + ", " + FirstName + " (" + id + ")";
        else if (showName)
            Caption = LastName + ", " + FirstName;
        else if (showId)
            Caption = "(" + id + ")";
        else
            Caption.clear();  // the id stays hidden when the user may see neither
        return;
    }

    if (!showName) {
        Caption.clear();
        return;
    }
    // Order 1 never shows the id, even when its flag is set.
    Caption = (order == 0 && showId ? id + ": " : std::string()) + PatientFullName(FirstName, LastName);
}

TRoleFunctionCheck SetRoleFunctionCheck(TRoleFunctionCheck Check)
{
    std::lock_guard lock(RoleCheckMutex());
    // After the swap Check holds the previous function, which goes back to the caller so that it
    // can be restored later.
    std::swap(RoleCheck(), Check);
    return Check;
}

bool IsRoleFunctionAllowed(int32_t FunctionId)
{
    TRoleFunctionCheck check;
    {
        std::lock_guard lock(RoleCheckMutex());
        // The check is copied under the lock and called after its release, so a check that itself
        // calls SetRoleFunctionCheck does not deadlock on this non-recursive mutex.
        check = RoleCheck();
    }
    return check && check(FunctionId, 1);
}

void FormatPatientCaptionByRights(const std::string& Id, const std::string& FirstName, const std::string& LastName,
                                  std::string& Caption, int Order)
{
    const bool showName = IsRoleFunctionAllowed(kShowPatientNames);
    const bool showId = IsRoleFunctionAllowed(kShowPatientIds);
    FormatPatientCaption(Id, FirstName, LastName, Caption, PatientCaptionFlags(showName, showId, Order));
}

std::vector<std::string> PrefixListItems(const std::string& List)
{
    std::vector<std::string> items;
    size_t start = 0;
    // An end at List.size() sets start one past it, which ends the loop. "m, f;" gives "m" and
    // "f"; blanks at the end of an item stay part of it.
    while (start <= List.size()) {
        size_t end = List.find_first_of(",:;", start);
        if (end == std::string::npos) end = List.size();
        size_t first = start;
        while (first < end && List[first] == ' ') ++first;
        if (first < end) items.push_back(List.substr(first, end - first));
        start = end + 1;
    }
    return items;
}

int MatchPrefixLists(const std::string& Name, const std::string& List1, const std::string& List2)
{
    const std::string name = AnsiUpperCase(Name);
    auto matches = [&](const std::string& list) {
        for (const std::string& item : PrefixListItems(list))
            if (name.compare(0, item.size(), AnsiUpperCase(item)) == 0) return true;
        return false;
    };
    // List1 is tried first, so a name that fits both lists gives 1.
    if (matches(List1)) return 1;
    if (matches(List2)) return 2;
    return 0;
}

}  // namespace orbenta
