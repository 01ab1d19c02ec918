// The role configuration in force: the five roles' names, external role IDs and default flag,
// the roles allowed for every numbered function, and the settings of the functions that have
// them. It is stored as the text of the string serializer (version 105) and is always complete:
// one entry per function of the function list.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/roles/UserRoleConst.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

struct IStrSerializerTo;
struct IStrSerializerFrom;
class TRoleFunctionList;

inline constexpr int32_t RoleConfigurationVersion = 105;

struct TRoleSetting {
    TRoleID RoleID = riNone;
    std::string RoleName;
    // External role IDs, separated by "," or ";".
    std::string ExtRoleIDList;
    bool IsDefault = false;

    // Whether an entry of ExtRoleIDList equals Name, letters of any case alike.
    bool MatchesExtRoleID(const std::string& Name) const;
};

// The entries of a list separated by any of Separators, blanks around them removed; empty entries
// are kept.
std::vector<std::string> SplitExtRoleIDs(const std::string& List, const char* Separators);

struct TFunctionEnabled {
    int32_t FuncID = 0;
    // Bit n set: the role with value n may use the function; bits 5 to 15 stay 0.
    uint16_t FuncEnabled = 0;
};

// Per-function settings; the function's test decides with arguments of the caller.
class TFuncSettingsBase {
public:
    virtual ~TFuncSettingsBase() = default;
    virtual void ResetDefaults() = 0;
    virtual void Save(IStrSerializerTo& Serializer) const = 0;
    virtual void Load(IStrSerializerFrom& Serializer) = 0;
    virtual bool TestEnabled(const std::vector<TDateTime>& Args) const = 0;
};

// Image deletion: allowed until the end of the day DaysAllowed - 1 days after the image's date.
class TFuncSettingsImageDelete : public TFuncSettingsBase {
public:
    TFuncSettingsImageDelete() { ResetDefaults(); }
    void ResetDefaults() override { DaysAllowed = 1; }
    void Save(IStrSerializerTo& Serializer) const override;
    void Load(IStrSerializerFrom& Serializer) override;
    // Exactly one argument, the image's date (error 7005 otherwise); Now is the time of the test.
    bool TestEnabled(const std::vector<TDateTime>& Args) const override;
    bool TestEnabledAt(const std::vector<TDateTime>& Args, TDateTime Now) const;

    int32_t DaysAllowed = 1;
};

class TRoleConfiguration {
public:
    std::array<TRoleSetting, RoleCount> Roles;
    // By FuncID.
    std::map<int32_t, TFunctionEnabled> FunctionsEnabled;
    std::map<int32_t, std::unique_ptr<TFuncSettingsBase>> FunctionSettings;

    // The first role, by RoleID, that matches Name; none when no role does.
    const TRoleSetting* FindByExtRoleID(const std::string& Name) const;

    // Five default roles, every function at its default roles and settings, then LinkFunctions.
    void ResetDefaults(TRoleFunctionList& Functions);
    // Points every function at its entries here (error 7001 when one is missing).
    void LinkFunctions(TRoleFunctionList& Functions);
    void Save(IStrSerializerTo& Serializer) const;
    // Reads over the current entries: a stored function must exist here; one not stored keeps
    // what it has. Links the functions at the end. A failure may leave the entries half read.
    void Load(IStrSerializerFrom& Serializer, TRoleFunctionList& Functions);
};

}  // namespace orbenta
