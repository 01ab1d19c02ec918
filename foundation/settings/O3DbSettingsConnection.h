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
};

}  // namespace orbenta
