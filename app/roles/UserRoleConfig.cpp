/*
 * Holds the rules for roles and their rights, and turns them into serialized text and back.
 * ResetDefaults fills the two maps from the function list, one entry per function and one settings
 * object for those that have settings. LinkFunctions then points each function of the list at its
 * entries, so that list depends on this configuration staying alive. Load works on maps that are
 * already filled and overwrites their entries, which means ResetDefaults has to come first. Save
 * and Load must make their calls with the same names in the same order.
 */
#include "app/roles/UserRoleConfig.h"

#include <cstring>

#include "app/roles/UserRoleFunctionList.h"
#include "foundation/settings/StrSerializer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {
namespace {

// Indexed by role value, like the table of external IDs below; both must follow the order of
// TRoleID.
constexpr const char* DefaultRoleNames[RoleCount] = {"None", "Anonymous", "Basic", "Power", "Admin"};
// Power and Admin have none: a link that names a well-known default ID must not reach them.
constexpr const char* DefaultExtRoleIDs[RoleCount] = {"ExtNone", "ExtAnonymous", "ExtBasic", "", ""};

// The last millisecond of a day, as a fraction of it.
constexpr double LastMillisecondOfDay = 86399999.0 / 86400000.0;

[[noreturn]] void FuncNotFound(const char* List, int32_t FuncID)
{
    throw Exception(FormatErrorCode(RoleErrorFuncNotFound, true) + Format(" %s: FuncID %0.4d not found", List, FuncID));
}

// A list field named ListName of records named ItemName, one per item, WriteItem writing each
// record's fields.
template <class Items, class F>
void WriteRecordList(IStrSerializerTo& Serializer, const char* ListName, const char* ItemName, const Items& List,
                     F&& WriteItem)
{
    // WriteName opens a field and EndField closes it, once for the list and again for each record;
    // Load goes through the same nesting.
    Serializer.WriteName(ListName);
    Serializer.BeginList();
    for (const auto& item : List) {
        Serializer.WriteName(ItemName);
        Serializer.BeginRecord();
        WriteItem(item);
        Serializer.EndRecord();
        Serializer.EndField();
    }
    Serializer.EndList();
    Serializer.EndField();
}

}  // namespace

std::vector<std::string> SplitExtRoleIDs(const std::string& List, const char* Separators)
{
    // Starting with one entry keeps empty ones in place: with the separators ",;" the list "a;
    // b,,c" gives "a", "b", "" and "c", and an empty list gives one empty entry.
    std::vector<std::string> entries(1);
    for (char c : List) {
        // strchr also finds the terminating zero of Separators, so a zero character in the list
        // needs the second test to stay part of its entry.
        if (std::strchr(Separators, c) != nullptr && c != '\0')
            entries.emplace_back();
        else
            entries.back() += c;
    }
    for (std::string& entry : entries) entry = Trim(entry);
    return entries;
}

bool TRoleSetting::MatchesExtRoleID(const std::string& Name) const
{
    const std::string wanted = AnsiUpperCase(Name);
    // Empty entries are skipped, so a role with an empty list matches no name, not even an empty
    // one. The entries are trimmed but Name is not: a blank before or after it prevents a match.
    for (const std::string& entry : SplitExtRoleIDs(ExtRoleIDList, ",;"))
        if (!entry.empty() && AnsiUpperCase(entry) == wanted) return true;
    return false;
}

const TRoleSetting* TRoleConfiguration::FindByExtRoleID(const std::string& Name) const
{
    // Array order decides when several roles list the same ID: if Basic and Power both do, Basic
    // is returned.
    for (const TRoleSetting& role : Roles)
        if (role.MatchesExtRoleID(Name)) return &role;
    return nullptr;
}

std::string RoleIdName(TRoleID Role)
{
    static const char* const names[RoleCount] = {"riNone", "riAnonymous", "riBasic", "riPower", "riAdmin"};
    // A value beyond the table, such as 7, gives "TRoleID(7)" and does not index past the end.
    return Role < RoleCount ? names[Role] : Format("TRoleID(%d)", static_cast<int>(Role));
}

void TFuncSettingsImageDelete::Save(IStrSerializerTo& Serializer) const
{
    // Writes its own named record inside the record of the caller, so each settings class can have
    // fields of its own.
    Serializer.WriteName("FuncSettingsImageDelete");
    Serializer.BeginRecord();
    Serializer.WriteInteger("DaysAllowed", DaysAllowed);
    Serializer.EndRecord();
    Serializer.EndField();
}

void TFuncSettingsImageDelete::Load(IStrSerializerFrom& Serializer)
{
    Serializer.ReadName("FuncSettingsImageDelete");
    Serializer.BeginRecord();
    Serializer.ReadInteger("DaysAllowed", DaysAllowed);
    Serializer.EndRecord();
    Serializer.EndField();
}

bool TFuncSettingsImageDelete::TestEnabled(const std::vector<TDateTime>& Args) const
{
    // The clock is read here alone, so the rule itself can be evaluated for any given time.
    return TestEnabledAt(Args, Now());
}

bool TFuncSettingsImageDelete::TestEnabledAt(const std::vector<TDateTime>& Args, TDateTime Now) const
{
    if (Args.size() != 1)
        throw Exception(FormatErrorCode(RoleErrorTestArguments, true) +
                        " TestEnabled: Invalid arguments for ImageDeleteWithin");
    // A TDateTime counts days, and DateOf drops the time of day. For an image of 10 May, 15:00,
    // DaysAllowed 1 adds 0 days and allows deletion until 10 May, 23:59:59.999; with 3 the limit
    // is the end of 12 May. With 0 it is the end of 9 May, so the test already fails on the
    // image's own day.
    return Now <= DateOf(Args[0]) + (DaysAllowed - 1) + LastMillisecondOfDay;
}

void TRoleConfiguration::ResetDefaults(TRoleFunctionList& Functions)
{
    for (int i = 0; i < RoleCount; ++i)
        Roles[i] = {static_cast<TRoleID>(i), DefaultRoleNames[i], DefaultExtRoleIDs[i], i == riNone};
    // From here until LinkFunctions has run, the pointers of functions linked earlier refer to
    // removed entries.
    FunctionsEnabled.clear();
    FunctionSettings.clear();
    for (const TRoleFunction& f : Functions.Items()) {
        FunctionsEnabled[f.FuncID] = {f.FuncID, f.DefaultRoles};
        // SettingsClass makes a new settings object. Functions without it get no entry, and
        // LinkFunctions leaves their Settings null.
        if (f.SettingsClass) FunctionSettings[f.FuncID] = f.SettingsClass();
    }
    LinkFunctions(Functions);
}

void TRoleConfiguration::LinkFunctions(TRoleFunctionList& Functions)
{
    for (TRoleFunction& f : Functions.Items()) {
        auto enabled = FunctionsEnabled.find(f.FuncID);
        if (enabled == FunctionsEnabled.end()) FuncNotFound("FunctionsEnabled", f.FuncID);
        // A std::map keeps its entries in place when others are added, so this pointer holds until
        // the entry is erased or the map is cleared or destroyed.
        f.Enabled = &enabled->second;
        f.Settings = nullptr;
        if (f.SettingsClass) {
            auto settings = FunctionSettings.find(f.FuncID);
            if (settings == FunctionSettings.end()) FuncNotFound("FunctionSettings", f.FuncID);
            f.Settings = settings->second.get();
        }
    }
}

void TRoleConfiguration::Save(IStrSerializerTo& Serializer) const
{
    Serializer.WriteName("RoleConfiguration");
    Serializer.BeginRecord();
    Serializer.WriteInteger("Version", RoleConfigurationVersion);
    // The records carry no RoleID; their position in the list tells Load which role they belong
    // to.
    WriteRecordList(Serializer, "RoleSettings", "RoleSetting", Roles, [&](const TRoleSetting& role) {
        Serializer.WriteString("RoleName", role.RoleName);
        Serializer.WriteString("ExtRoleIDList", role.ExtRoleIDList);
        Serializer.WriteBoolean("IsDefault", role.IsDefault);
    });
    WriteRecordList(Serializer, "FunctionsEnabled", "FunctionEnabled", FunctionsEnabled, [&](const auto& entry) {
        Serializer.WriteInteger("FuncID", entry.first);
        Serializer.WriteWord("FuncEnabled", entry.second.FuncEnabled);
    });
    // The map is walked by ascending FuncID, and Load relies on that order to pair the records
    // with its own entries.
    WriteRecordList(Serializer, "FunctionSettings", "FunctionSetting", FunctionSettings, [&](const auto& entry) {
        Serializer.WriteInteger("FuncID", entry.first);
        entry.second->Save(Serializer);
    });
    Serializer.EndRecord();
    Serializer.EndField();
}

void TRoleConfiguration::Load(IStrSerializerFrom& Serializer, TRoleFunctionList& Functions)
{
    Serializer.ReadName("RoleConfiguration");
    Serializer.BeginRecord();
    int32_t version = 0;
    Serializer.ReadInteger("Version", version);
    // Checked before any entry is changed. Older versions are read in the same way as the current
    // one; a newer one such as 106 is reported as 1.06.
    if (version > RoleConfigurationVersion)
        throw Exception(FormatErrorCode(RoleErrorVersionTooNew, true) +
                        Format(" RoleConfiguration: data is too new version: %0.2f", version / 100.0));

    Serializer.ReadName("RoleSettings");
    Serializer.BeginList();
    // Reads one record per role without asking whether more follow, so the stored list needs all
    // of them in array order. RoleID keeps the value it has.
    for (TRoleSetting& role : Roles) {
        Serializer.ReadName("RoleSetting");
        Serializer.BeginRecord();
        Serializer.ReadString("RoleName", role.RoleName);
        Serializer.ReadString("ExtRoleIDList", role.ExtRoleIDList);
        Serializer.ReadBoolean("IsDefault", role.IsDefault);
        Serializer.EndRecord();
        Serializer.EndField();
    }
    Serializer.EndList();
    Serializer.EndField();

    Serializer.ReadName("FunctionsEnabled");
    Serializer.BeginList();
    while (Serializer.HasMore(false)) {
        TFunctionEnabled read;
        Serializer.ReadName("FunctionEnabled");
        Serializer.BeginRecord();
        Serializer.ReadInteger("FuncID", read.FuncID);
        Serializer.ReadWord("FuncEnabled", read.FuncEnabled);
        Serializer.EndRecord();
        Serializer.EndField();
        auto entry = FunctionsEnabled.find(read.FuncID);
        if (entry == FunctionsEnabled.end()) FuncNotFound("FunctionsEnabled", read.FuncID);
        // Assigned in place, so a function already linked to this entry sees the new roles at
        // once.
        entry->second = read;
    }
    Serializer.EndList();
    Serializer.EndField();

    // Matched by position: the stored FuncID is read but not compared.
    Serializer.ReadName("FunctionSettings");
    Serializer.BeginList();
    auto settings = FunctionSettings.begin();
    // Stops when either side runs out; entries beyond the stored records keep their present
    // settings.
    while (Serializer.HasMore(false) && settings != FunctionSettings.end()) {
        int32_t storedId = 0;
        Serializer.ReadName("FunctionSetting");
        Serializer.BeginRecord();
        Serializer.ReadInteger("FuncID", storedId);
        settings->second->Load(Serializer);
        Serializer.EndRecord();
        Serializer.EndField();
        ++settings;
    }
    Serializer.EndList();
    Serializer.EndField();
    Serializer.EndRecord();
    Serializer.EndField();
    // The maps gain and lose no entries above, so links made earlier to this configuration still
    // hold if a read throws before this point.
    LinkFunctions(Functions);
}

}  // namespace orbenta
