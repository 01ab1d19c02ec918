/*
 * Decides which role the workstation runs under and whether that role may use a given function.
 * LoadConfig brings in the stored configuration and switches checking on or off; after that
 * IsFunctionAllowed compares the current role with the mask linked to the function. Every change
 * of role, whether from a link, a log-on, an unlock or the switch, ends in SetRole, which tells
 * the listeners. Roles asked for by links first pass SetLinkRole, which caps them, whereas
 * LogOnUser does not and so can reach riAdmin.
 */
#include "app/roles/UserRoleMgr.h"

#include <algorithm>

#include "app/roles/PasswordDigest.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/StrSerializer.h"
#include "foundation/util/Base64.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {
namespace {

constexpr const char* ConfigName = "UserRolesConfig";
constexpr const char* ConfigSection = "UserRolesConfig";
constexpr const char* HighestLinkRoleKey = "HighestLinkRole";

// Either failure throws, so callers use the result without a null check. LoadConfig reports the
// exception to the user, while SaveConfig passes it on to its caller.
std::unique_ptr<TCustomIniFile> OpenConfig()
{
    if (!ObSettingsMgr) throw Exception("The settings manager is not installed");
    std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni(ConfigName, GROUP_AD);
    if (!ini) throw Exception("The user-role configuration could not be opened");
    return ini;
}

// Out of range or unreadable: the default, riPower.
TRoleID ReadHighestLinkRole(const TCustomIniFile& Ini)
{
    // A missing key reads as riPower too. A stored 4 gives riAdmin, whereas 5 or -1 falls outside
    // the range and gives riPower; without the check the cast could yield a value that is no role.
    const int32_t value = Ini.ReadInteger(ConfigSection, HighestLinkRoleKey, riPower);
    return value >= riNone && value < RoleCount ? static_cast<TRoleID>(value) : riPower;
}

}  // namespace

// Built on first use, so the manager also works when LoadConfig or a permission check comes before
// CreateLists.
TRoleFunctionList& TRoleMgr::Functions()
{
    if (!functions_) functions_ = std::make_unique<TRoleFunctionList>();
    return *functions_;
}

void TRoleMgr::ResetConfiguration() { configuration_.ResetDefaults(Functions()); }

void TRoleMgr::CreateLists()
{
    // Replaces the whole list, so entries obtained earlier from Functions() are gone; the
    // configuration is then reset against the new list before the role is chosen from it.
    functions_ = std::make_unique<TRoleFunctionList>();
    ResetConfiguration();
    ResetToDefaultRole(false);
}

void TRoleMgr::LoadConfig()
{
    // Starts as true so that an exception before RoleSettings has been read, such as a failure to
    // open the configuration, ends with checking on instead of opening every function.
    bool stored = true;
    try {
        // Defaults go in first, so each failure further down leaves a complete configuration in
        // force.
        ResetConfiguration();
        std::unique_ptr<TCustomIniFile> ini = OpenConfig();
        passwordMD5_ = ini->ReadString(ConfigSection, "PasswordMD5", "");
        highestLinkRole_ = ReadHighestLinkRole(*ini);
        const std::string settings = ini->ReadString(ConfigSection, "RoleSettings", "");
        stored = !settings.empty();
        std::string text;
        if (!stored) {
            LogGeneral(FormatErrorCode(RoleErrorEmptyConfig, true) + " " + GetLangStr(1936), llInfo);
        } else if (!TryDecodeBase64(settings, text)) {
            ShowErrorMsg("Base64: Incorrect string format");
        } else {
            try {
                TStrSerializerFrom serializer(text);
                configuration_.Load(serializer, Functions());
            } catch (const std::exception& e) {
                // Never a half-read configuration: back to the defaults.
                ResetConfiguration();
                ShowErrorMsg(std::string(e.what()) + ". " + GetLangStr(1963));
            }
        }
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
    // The stored switch is not read: once a configuration exists, loading turns checking on.
    SetActive(stored);
}

// The configuration is serialized before the store is opened, so a failure there leaves the stored
// values untouched. LoadConfig must be able to reverse the base64 step and find the same keys.
void TRoleMgr::SaveConfig()
{
    TStrSerializerTo serializer;
    configuration_.Save(serializer);
    std::unique_ptr<TCustomIniFile> ini = OpenConfig();
    ini->WriteString(ConfigSection, "RolesEnabled", active_ ? "1" : "0");
    ini->WriteString(ConfigSection, "PasswordMD5", passwordMD5_);
    ini->WriteString(ConfigSection, "RoleSettings", EncodeBase64(serializer.Text));
    ini->WriteString(ConfigSection, HighestLinkRoleKey, std::to_string(highestLinkRole_));
    ini->UpdateFile();
}

// Writes the digest alone, so an unlock does not also store configuration changes that are still
// only in memory.
void TRoleMgr::StorePasswordDigest()
{
    std::unique_ptr<TCustomIniFile> ini = OpenConfig();
    ini->WriteString(ConfigSection, "PasswordMD5", passwordMD5_);
    ini->UpdateFile();
}

bool TRoleMgr::IsFunctionAllowed(int32_t FuncID, bool Silent)
{
    // Comes before the lookup, so with checking off even an unknown number is allowed and raises
    // nothing.
    if (!active_) return true;
    const TRoleFunction& function = Functions().Get(FuncID);
    // With the mask 28 (basic and above), riBasic has bit 4 and 28 & 4 is not zero, so it is
    // allowed; riAnonymous has bit 2 and 28 & 2 is 0, so it is refused. A function with no linked
    // entry is refused for every role, the administrator included.
    const bool allowed = function.Enabled && (function.Enabled->FuncEnabled & RoleBit(role_)) != 0;
    if (!allowed && !Silent) ShowNotAllowed(FuncID);
    return allowed;
}

bool TRoleMgr::IsFunctionAllowedFor(int32_t FuncID, const std::vector<TDateTime>& Args, bool Silent)
{
    // Asked silently whatever the caller wants, so that a refusal from either test is shown once,
    // at the end.
    bool allowed = IsFunctionAllowed(FuncID, true);
    if (allowed && active_) {
        const TRoleFunction& function = Functions().Get(FuncID);
        allowed = function.Settings && function.Settings->TestEnabled(Args);
    }
    if (!allowed && !Silent) ShowNotAllowed(FuncID);
    return allowed;
}

void TRoleMgr::ShowNotAllowed(int32_t FuncID)
{
    // Roles is indexed by the role's value here, so the configuration must hold its roles in
    // enumeration order, with an entry for each.
    const TRoleFunction& function = Functions().Get(FuncID);
    ShowErrorMsg(FormatErrorCode(RoleErrorNotAllowed, true) + " " +
                 Format(GetLangStr(2031), function.Name, configuration_.Roles[role_].RoleName));
}

void TRoleMgr::SetRole(TRoleID Role, bool Force)
{
    const std::string name = RoleIdName(Role);
    if (!Force && Role == role_) {
        LogLink("Role already set: " + name, 1);
        return;
    }
    LogLink((Force ? "Forcing new role: " : "New role: ") + name, 1);
    // Set before the listeners are called, so a listener that asks GetRole or IsFunctionAllowed
    // gets answers for the new role.
    role_ = Role;
    // From the last added to the first; a listener may remove itself or others meanwhile, and the
    // walk then goes on from the new end of the list.
    size_t i = listeners_.size();
    while (i > 0) {
        --i;
        // With listeners A, B and C, if C removes itself and B, the next index 1 is past the end
        // of a list of one, so the walk moves to index 0 and still tells A. The test for an empty
        // list keeps size() - 1 from wrapping around.
        if (i >= listeners_.size()) {
            if (listeners_.empty()) break;
            i = listeners_.size() - 1;
        }
        listeners_[i]->RoleChanged(false);
    }
}

TRoleID TRoleMgr::GetDefaultRole() const
{
    for (const TRoleSetting& role : configuration_.Roles)
        if (role.IsDefault) return role.RoleID;
    return riNone;
}

void TRoleMgr::ResetToDefaultRole(bool Force) { SetRole(GetDefaultRole(), Force); }

void TRoleMgr::ShowLinkRoleError(const std::string& Name)
{
    if (Name.empty())
        ShowErrorMsg(FormatErrorCode(RoleErrorBlankExtRoleID, true) +
                     Format(" %s: %s", GetLangStr(1913), GetLangStr(1914)));
    else
        ShowErrorMsg(FormatErrorCode(RoleErrorUnknownExtRoleID, true) + " " + GetLangStr(1913) + ": " +
                     Format(GetLangStr(1915), Name));
}

void TRoleMgr::SetRoleByExtRoleID(const std::string& Name)
{
    if (const TRoleSetting* role = configuration_.FindByExtRoleID(Name)) {
        SetRole(role->RoleID, false);
        return;
    }
    // The role is changed before the message appears, so the previous role is no longer in force
    // while the user reads it.
    ResetToDefaultRole(false);
    ShowLinkRoleError(Name);
}

void TRoleMgr::ApplyRoleLinkCommand(const std::string& Names, TLinkTrust Channel)
{
    if (Channel != TLinkTrust::Trusted) {
        LogLink("Role field of a link from an untrusted channel ignored", llWarning);
        return;
    }
    std::vector<std::string> entries = SplitExtRoleIDs(Names, ",;");
    // Empty entries would fail the lookup and reject the valid names beside them.
    std::erase_if(entries, [](const std::string& entry) { return entry.empty(); });
    // No entry at all is reported as a blank name.
    if (entries.empty()) entries.emplace_back();
    // riNone is the lowest value, so the first known name replaces it or equals it. Names for
    // riBasic (2) and riPower (3) give riPower.
    TRoleID wanted = riNone;
    for (const std::string& name : entries) {
        const TRoleSetting* role = configuration_.FindByExtRoleID(name);
        // One unknown name discards the roles already found. The fallback also goes through
        // SetLinkRole, since the default role may itself lie above the limit.
        if (!role) {
            SetLinkRole(GetDefaultRole());
            ShowLinkRoleError(name);
            return;
        }
        wanted = std::max(wanted, role->RoleID);
    }
    SetLinkRole(wanted);
}

TRoleID TRoleMgr::GetLinkRoleLimit() const
{
    // With HighestLinkRole riPower, a logged-on riBasic user lowers the limit to riBasic, a
    // logged-on riAdmin leaves it at riPower, and with nobody logged on it is riPower.
    return userRole_ ? std::min(*userRole_, highestLinkRole_) : highestLinkRole_;
}

void TRoleMgr::SetLinkRole(TRoleID Role)
{
    const TRoleID limit = GetLinkRoleLimit();
    if (Role > limit) {
        // Whoever can send link texts must not gain more than the person at the workstation has.
        LogLink("A link asked for " + RoleIdName(Role) + "; links may grant up to " + RoleIdName(limit) +
                    (limit < highestLinkRole_ ? ", the role of the user logged on" : ""),
                llWarning);
        Role = limit;
    }
    SetRole(Role, false);
}

void TRoleMgr::LogOnUser(TRoleID Role)
{
    // Recorded before SetRole, so listeners already see the user as logged on and the link limit
    // that follows from it.
    userRole_ = Role;
    SetRole(Role, false);
}

void TRoleMgr::LogOffUser()
{
    userRole_.reset();
    ResetToDefaultRole(false);
}

bool TRoleMgr::UnlockWithPassword(const std::string& Entered)
{
    // An entry of blanks only is refused without a comparison, whatever digest is stored.
    const std::string password = Trim(Entered);
    const TPasswordMatch match =
        password.empty() ? TPasswordMatch::NoMatch : MatchPasswordDigest(password, passwordMD5_);
    if (match == TPasswordMatch::NoMatch) {
        ShowErrorMsg(FormatErrorCode(RoleErrorInvalidPassword, true) + " " + GetLangStr(1934));
        return false;
    }
    if (match == TPasswordMatch::LegacyMatch) {
        // The new digest is in memory even if storing it fails, so a later SaveConfig writes it.
        SetUnlockPassword(password);
        try {
            StorePasswordDigest();
        } catch (const std::exception& e) {
            // The unlock itself stands; the old digest is replaced at the next chance.
            LogGeneral(std::string("The unlock password digest could not be renewed: ") + e.what(), llWarning);
        }
    }
    LogOnUser(riAdmin);
    return true;
}

void TRoleMgr::SetUnlockPassword(const std::string& Password) { passwordMD5_ = MakePasswordDigest(Trim(Password)); }

void TRoleMgr::SetActive(bool Active)
{
    // Setting the same value again changes nothing, so a LoadConfig that leaves the switch as it
    // was keeps the current role and the logged-on user.
    if (Active == active_) return;
    active_ = Active;
    userRole_.reset();
    ResetToDefaultRole(true);
}

void TRoleMgr::AddListener(IRoleChangeListener* Listener)
{
    // Null is kept out because SetRole calls every entry without checking it.
    if (Listener && std::find(listeners_.begin(), listeners_.end(), Listener) == listeners_.end())
        listeners_.push_back(Listener);
}

void TRoleMgr::RemoveListener(IRoleChangeListener* Listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), Listener), listeners_.end());
}

}  // namespace orbenta
