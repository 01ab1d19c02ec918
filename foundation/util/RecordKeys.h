// Text helpers shared by the record code: "v" keys that let numeric record ids sort as text,
// the patient caption that respects the user's right to see names and ids, and a prefix test
// against two configurable lists.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orbenta {

// "v" followed by N in decimal ("v12").
std::string IntToIdKey(int32_t N);

// The key padded to the width with blanks: a "v" key (at least two characters, "v", then a digit)
// keeps its "v" in front, then the blanks, then its digits, so that padded "v" keys of one width
// sort as text in numeric order; any other key is right-aligned. A key wider than the width comes
// back as it is.
std::string PadIdKey(const std::string& Key, int Width);
inline std::string PadIdKey30(const std::string& Key) { return PadIdKey(Key, 30); }
inline std::string PadIdKey20(const std::string& Key) { return PadIdKey(Key, 20); }

// A key starting with "v" without any blank; any other key trimmed at both ends.
std::string UnpadIdKey(const std::string& Key);
inline std::string IdKeyToStr(const std::string& Key) { return UnpadIdKey(Key); }

// The number of a (padded) "v" key; 0 when the key is empty or not a number.
int32_t IdKeyToInt(const std::string& Key);

// The bytes of FormatPatientCaption's Flags.
constexpr int32_t PatientCaptionFlags(bool ShowName, bool ShowId, int Order)
{
    return (ShowName ? 1 : 0) | (ShowId ? 1 << 8 : 0) | ((Order & 0xFF) << 16);
}

// FirstName, a blank when both names are given, and LastName; a last name written "Last, Prefix"
// is turned round into "Prefix Last" (the blanks and commas after the comma and the blanks before
// it dropped), so "Jan" and "Berg, van der" give "Jan van der Berg".
std::string PatientFullName(const std::string& FirstName, const std::string& LastName);

// The caption of a patient. Flags: bits 0-7 show the name (0 = hidden), bits 8-15 show the id
// (0 = hidden), bits 16-23 the order. Id is unpadded first.
// Order 2 or higher, last name first: "Last, First (Id)"; "(Id)" with the name hidden;
// "Last, First" with the id hidden; empty with both hidden.
// Order 0 or 1, first name first: empty with the name hidden; otherwise "Id: First" (order 0 with
// the id shown) or "First", then a blank (when First is not empty) and the last name; a last
// name written "Last, First" is turned round into "First Last".
void FormatPatientCaption(const std::string& Id, const std::string& FirstName, const std::string& LastName,
                          std::string& Caption, int32_t Flags);

// Whether the current user's role allows a numbered function (the user-role manager's
// IsFunctionAllowed); the program installs it when its role manager exists.
using TRoleFunctionCheck = std::function<bool(int32_t FunctionId, int32_t Value)>;
// Installs the check (an empty one removes it) and returns the one installed before.
TRoleFunctionCheck SetRoleFunctionCheck(TRoleFunctionCheck Check);

// The installed check asked with the value 1; false when none is installed.
bool IsRoleFunctionAllowed(int32_t FunctionId);

// FormatPatientCaption with the name shown when role function 1501 is allowed, the id when 1500
// is (both asked with the value 1), and Order. Without an installed check neither is shown.
void FormatPatientCaptionByRights(const std::string& Id, const std::string& FirstName, const std::string& LastName,
                                  std::string& Caption, int Order);

// The items of a list of codes such as the gender codes: split at ",", ":" and ";", blanks
// starting an item skipped, empty items left out.
std::vector<std::string> PrefixListItems(const std::string& List);

// 1 when Name starts with an item of List1 (PrefixListItems), else 2 when it starts with one of
// List2, else 0; letter case is ignored.
int MatchPrefixLists(const std::string& Name, const std::string& List1, const std::string& List2);

}  // namespace orbenta
