// The user-role manager: the current role, the switch that turns role checking on, the unlock
// password digest, the role configuration in force with its function list, and the listeners
// told when the role changes. The application core owns the one manager; every gated command asks
// IsFunctionAllowed before it acts. The configuration is shared by all workstations through the
// database-wide settings (settings group 9). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/roles/RoleChangeListener.h"
#include "app/roles/UserRoleConfig.h"
#include "app/roles/UserRoleFunctionList.h"

namespace orbenta {

class TRoleMgr {
public:
    TRoleMgr() = default;
    TRoleMgr(const TRoleMgr&) = delete;
    TRoleMgr& operator=(const TRoleMgr&) = delete;

    // Builds the function list and a default configuration, then selects the default role.
    void CreateLists();
    // Reads the stored configuration ("UserRolesConfig" of settings group 9); an empty, unreadable
    // or too new one is reported and the defaults stay. Role checking is on afterwards, always.
    void LoadConfig();
    // Writes RolesEnabled, PasswordMD5 and RoleSettings (base64 of the serializer text).
    void SaveConfig();

    // True while role checking is off; otherwise whether the current role may use the function,
    // telling the user when not (unless Silent). An unknown function raises error 7001.
    bool IsFunctionAllowed(int32_t FuncID, bool Silent);
    // IsFunctionAllowed silently, then, with checking on, the function's own test with Args
    // (false for a function without settings).
    bool IsFunctionAllowedFor(int32_t FuncID, const std::vector<TDateTime>& Args, bool Silent);
    // Error 6001: "function <name> is disabled by role <role name>".
    void ShowNotAllowed(int32_t FuncID);

    // Logs, sets the role and tells the listeners (last added first); the same role again only
    // logs unless Force.
    void SetRole(TRoleID Role, bool Force);
    // The first role marked as default (riNone when none is).
    void ResetToDefaultRole(bool Force);
    // A change selects the default role, forced, so that every listener refreshes.
    void SetActive(bool Active);
    bool IsActive() const { return active_; }
    TRoleID GetRole() const { return role_; }
    TRoleID GetDefaultRole() const;
    const std::string& GetPasswordMD5() const { return passwordMD5_; }
    void SetPasswordMD5(const std::string& Text) { passwordMD5_ = Text; }

    // Listeners are not counted references: each removes itself before it goes. Adding one that
    // is listed already does nothing.
    void AddListener(IRoleChangeListener* Listener);
    void RemoveListener(IRoleChangeListener* Listener);

    TRoleConfiguration& Configuration() { return configuration_; }
    TRoleFunctionList& Functions();

private:
    void ResetConfiguration();

    bool active_ = false;
    std::string passwordMD5_;
    TRoleID role_ = riNone;
    std::vector<IRoleChangeListener*> listeners_;
    TRoleConfiguration configuration_;
    std::unique_ptr<TRoleFunctionList> functions_;
};

}  // namespace orbenta
