// The database settings source: settings held in the database per name, settings group and scope
// (location, computer, terminal client, user). The storage backends implement it on their open
// connection; the settings manager reads and writes settings groups and value lists through it
// once a database is open.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/settings/SettingsScope.h"
#include "platform/rtl/Interface.h"

namespace orbenta {

struct TDbSettingsGroup;  // foundation/settings/O3DbGlb.h
// The storage API's dataset (model/storage_api); the settings source only hands it on.
struct IObDbDataSet;

// Values are texts (UTF-8 here, wide strings in the database). Scope masks: the SCOPE_... bits of
// foundation/settings/O3DbGlb.h.
struct IO3DbSettingsConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{6193D889-7D35-405E-82DC-8D51D4E83567}");

    // The value of Name in group GroupID for the current session's scope. The mask bits 1, 2, 4
    // and 8 select which parts of the session qualify the value (the other parts must be unset in
    // the stored entry); with bit 16 the most specific stored entry whose set parts all equal the
    // session's is taken (location, then computer, client, user preferred). A backend may use the
    // group's stored default scope in place of the mask passed. True when a value was found.
    virtual bool GetSetting(const std::string& Name, int32_t GroupID, std::string& Value,
                            int32_t DefaultScopeMask) = 0;
    // The value stored for exactly that scope (empty parts: not qualified); true when found.
    virtual bool GetSettingOfScope(const std::string& Name, const TSettingsScope& Scope, std::string& Value,
                                   int32_t GroupID) = 0;
    // Stores Value for the current session's scope narrowed by the mask, replacing an existing
    // entry.
    virtual void SetSetting(const std::string& Name, int32_t GroupID, const std::string& Value,
                            int32_t DefaultScopeMask) = 0;
    // Stores Value for exactly that scope.
    virtual void SetSettingOfScope(const std::string& Name, const TSettingsScope& Scope, const std::string& Value,
                                   int32_t GroupID) = 0;
    // Deletes the entry of exactly that scope when present.
    virtual void DeleteSettingOfScope(const std::string& Name, int32_t GroupID, const TSettingsScope& Scope) = 0;

    // The rest of the storage API's settings source, for the settings editors and installers.
    // Dataset out arguments are cleared first.
    // A global setting has no group and no scope; false (Value empty) when none is stored.
    virtual bool GetGlobalSetting(const std::string& Name, std::string& Value) = 0;
    virtual void SetGlobalSetting(const std::string& Name, const std::string& Value) = 0;
    virtual void DeleteGlobalSetting(const std::string& Name) = 0;
    // Every stored value of the setting with its scope (TDbSettingsScopeValue rows).
    virtual void GetSettingInAllScopes(const std::string& Name, int32_t GroupID, IntfPtr<IObDbDataSet>& Values) = 0;
    virtual void DeleteSettingInAllScopes(const std::string& Name, int32_t GroupID) = 0;
    // The stored scopes that match; each part is compared according to its mode byte (ignore,
    // equal or empty, as the backend defines them) (TDbSettingsScope rows).
    virtual void GetSettingsScopes(uint8_t LocationMode, const std::string& LocationID, uint8_t ComputerMode,
                                   const std::string& ComputerName, uint8_t UserMode, const std::string& UserName,
                                   uint8_t ClientMode, const std::string& ClientName,
                                   IntfPtr<IObDbDataSet>& Scopes) = 0;
    // The distinct pairs of group and setting name (TDbSettingsNameGroup rows).
    virtual void GetAllSettings(IntfPtr<IObDbDataSet>& NameGroups) = 0;
    // All settings groups with their default scope (TDbSettingsGroup rows).
    virtual void GetSettingsGroups(IntfPtr<IObDbDataSet>& Groups) = 0;
    virtual bool LoadSettingsGroup(int32_t GroupID, TDbSettingsGroup& Group) = 0;
    // Inserts or updates the group row.
    virtual void SetSettingsGroup(TDbSettingsGroup& Group) = 0;
    virtual void DeleteSettingsGroup(int32_t GroupID) = 0;
};

}  // namespace orbenta
