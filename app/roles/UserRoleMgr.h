// The user-role manager: the current role, the switch that turns role checking on, the unlock
// password digest, the role configuration in force with its function list, and the listeners
// told when the role changes. The application core owns the one manager; every gated command asks
// IsFunctionAllowed before it acts. The configuration is shared by all workstations through the
// database-wide settings (settings group 9). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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
    // Reads the stored configuration ("UserRolesConfig" of settings group 9); an unreadable or too
    // new one is reported and the defaults stay, with role checking on. While none is stored at
    // all (a new database), checking stays off and only the log says so: with role None and no
    // unlock password a new installation could not be used.
    void LoadConfig();
    // Writes RolesEnabled, PasswordMD5 (the digest of PasswordDigest.h), RoleSettings (base64 of
    // the serializer text) and HighestLinkRole.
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
    // The first role whose external IDs hold Name (SetRole, not forced); otherwise the default
    // role and error 7007 (unknown name) or 7008 (empty name).
    void SetRoleByExtRoleID(const std::string& Name);
    // The role field of a link command: one or more external IDs separated by "," or ";"; with
    // several, every one must be known and the highest of their roles is chosen. A link may select
    // a role only when it came through a channel the program trusts, and never one above
    // GetLinkRoleLimit(): such a role, the default role it falls back to included, is lowered to
    // that limit.
    void ApplyRoleLinkCommand(const std::string& Names, TLinkTrust Channel);
    TRoleID GetHighestLinkRole() const { return highestLinkRole_; }
    void SetHighestLinkRole(TRoleID Role) { highestLinkRole_ = Role; }
    // The highest role a link may select: HighestLinkRole, and while a user is logged on never
    // above that user's role.
    TRoleID GetLinkRoleLimit() const;

    // The person at the workstation takes Role through the program itself (the unlock password,
    // the role selection list): it becomes the role and the logged-on user's role, which links
    // cannot raise. SetRole, not forced.
    void LogOnUser(TRoleID Role);
    // The logged-on user's role is forgotten and the default role selected (not forced), as the
    // command that selects the default role does.
    void LogOffUser();
    bool IsUserLoggedOn() const { return userRole_.has_value(); }

    // The role-unlock check: the entered text without surrounding blanks must be non-empty and
    // match the stored digest. On success the user is logged on as riAdmin; an old MD5 digest is
    // replaced by the current form and stored at once. On failure error 6000 is shown.
    bool UnlockWithPassword(const std::string& Entered);
    // Keeps the digest of Password (blanks around it removed, as the unlock check does); stored
    // with the next SaveConfig.
    void SetUnlockPassword(const std::string& Password);
    // A change selects the default role, forced, so that every listener refreshes; a logged-on
    // user is logged off.
    void SetActive(bool Active);
    bool IsActive() const { return active_; }
    TRoleID GetRole() const { return role_; }
    TRoleID GetDefaultRole() const;
    // The stored digest of the unlock password (the key keeps its old name "PasswordMD5").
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
    void ShowLinkRoleError(const std::string& Name);
    void StorePasswordDigest();
    // Role lowered to GetLinkRoleLimit(), logged when it was, then SetRole, not forced.
    void SetLinkRole(TRoleID Role);

    bool active_ = false;
    std::string passwordMD5_;
    TRoleID role_ = riNone;
    TRoleID highestLinkRole_ = riPower;
    std::optional<TRoleID> userRole_;
    std::vector<IRoleChangeListener*> listeners_;
    TRoleConfiguration configuration_;
    std::unique_ptr<TRoleFunctionList> functions_;
};

}  // namespace orbenta
