// What the settings manager and the database layers share about settings kept in the database:
// the numbered settings groups with their names and default scope masks, filling a scope from the
// session, and the small conversions the backends and the replication client use when they write
// rows (sort keys, the per-tooth image counts, the image index code, the "!" flag prefix, the
// database exception).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/settings/SettingsScope.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {

struct ISessionData;

// The settings groups. The database keeps each group's settings under its number; in file mode
// the settings manager maps each group to a file.
inline constexpr int32_t GROUP_MXINFORMS = 1;
inline constexpr int32_t GROUP_MXCONFIGURATIONS = 2;
inline constexpr int32_t GROUP_CTCONFIGURATIONS = 3;
inline constexpr int32_t GROUP_SCANNERDEFS = 4;
inline constexpr int32_t GROUP_GLOBALADDRESSBOOK = 5;
inline constexpr int32_t GROUP_RECENTPATIENTS = 6;
inline constexpr int32_t GROUP_COMMONSETTINGS = 7;
inline constexpr int32_t GROUP_AD = 9;
inline constexpr int32_t GROUP_OBINI_WORKPLACE = 10;
inline constexpr int32_t GROUP_OBINI_DEFGLOBAL = 11;
inline constexpr int32_t GROUP_FACADLINK = 12;
inline constexpr int32_t GROUP_LOCALMAILSETTINGS = 13;
inline constexpr int32_t GROUP_CENTRALMAILSETTINGS = 14;
inline constexpr int32_t GROUP_OBINI_DEFCOMPUTER = 15;
inline constexpr int32_t GROUP_OBINI_DEFUSER = 16;
inline constexpr int32_t GROUP_OBINI_DEFUSERCOMPUTER = 17;
inline constexpr int32_t GROUP_LOCALSETTINGS_COMPUTER = 18;
inline constexpr int32_t GROUP_LOCALSETTINGS_COMPUTERUSER = 19;
inline constexpr int32_t GROUP_ROOTFOLDERS = 21;
inline constexpr int32_t GROUP_FOLDERSETTINGS = 22;

// Bits of a scope mask: which parts of the session qualify a setting. With SCOPE_MOSTSPECIFIC the
// source takes the most specific stored entry that matches the session instead of the exact one.
inline constexpr int32_t SCOPE_LOCATION = 1;
inline constexpr int32_t SCOPE_COMPUTER = 2;
inline constexpr int32_t SCOPE_CLIENT = 4;
inline constexpr int32_t SCOPE_USER = 8;
inline constexpr int32_t SCOPE_MOSTSPECIFIC = 16;

// A group as its callers pass it to the database: the number and its scope mask.
struct TDbSettingsGroup {
    int32_t GroupID = 0;
    int32_t ScopeMask = 0;
};

// The group's name, or its number in decimal for a number without one.
std::string SettingsGroupName(int32_t Group);
// The group's default scope mask; 0 for numbers outside the table.
int32_t SettingsGroupScope(int32_t Group);
// The group with its default scope mask.
TDbSettingsGroup DbSettingsGroup(int32_t Group);

void ClearSettingsScope(TSettingsScope& Scope);
// Each part whose bit is set in Mask from the session, every other part empty. Bit 16 fills
// nothing. Without a session every part is empty.
void FillSettingsScope(TSettingsScope& Scope, ISessionData* Session, int32_t Mask);

// A sort key of exactly 30 (20) characters: the decimal text right-aligned with blanks, its first
// character replaced by "v".
std::string IntToIdKey30(int32_t Value);
std::string Int64ToIdKey20(int64_t Value);

// Counts images per tooth and region in a 50-digit text: each name that occurs in Names as a
// substring adds one to its position, never beyond "9". A Counts text shorter than 50 characters
// starts again from 50 zeros.
void TeethRegionCountString(std::string_view Names, std::string& Counts);

// The "ImageIndex" column code of an image-data variant (Kind 0..2), -1 for any other Kind.
int32_t ImageIndexFromKind(int32_t Kind, bool IsDocument);
// The reverse: false (Kind unchanged) for an unknown code.
bool ImageKindFromIndex(int32_t Code, int32_t& Kind);

// A Boolean kept in a name column as a leading "!".
void SplitNegation(std::string_view Text, std::string& Name, bool& Negated);
std::string AddNegation(std::string_view Name, bool Negated);

enum class THvxDbExceptionType { Err_UniqueIndexConstraintViolation = 0 };

std::string DbExceptionText(THvxDbExceptionType Type);

class EHvxDbException : public Exception {
public:
    EHvxDbException(THvxDbExceptionType Type, int32_t Value)
        : Exception(DbExceptionText(Type)), ExceptionType(Type), Value(Value)
    {
    }
    const char* ClassName() const noexcept override { return "EHvxDbException"; }

    THvxDbExceptionType ExceptionType;
    int32_t Value;
};

// Bit i (0..10) of Flags selects the i-th button of Yes, No, OK, Cancel, Abort, Retry, Ignore,
// All, NoToAll, YesToAll, Help; higher bits are ignored.
TMsgDlgButtons MsgDlgButtonsFromFlags(uint16_t Flags);

}  // namespace orbenta
