// Feeds arbitrary text to the role manager's readers of short texts from outside: the stored
// digest of the unlock password (database-wide settings) and the role field of a link command
// (another program). Neither may crash, leak or hang; a digest of either form that matches must
// also match a second time, and a link never leaves a role above what links may grant, nor above
// the role of a user logged on.
//
// The first byte: bit 0 set, the rest is a stored digest; otherwise the role field of a link,
// with bits 1 to 3 naming the role of the user logged on (0 to 4), or nobody (5 and up).
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/roles/PasswordDigest.h"
#include "app/roles/UserRoleMgr.h"
#include "foundation/testing/EnglishTexts.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        testing_support::ActivateEnglishGlobTexts();
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) != 0) {
        // Large work factors are valid stored values, only slow: the fuzzer skips them.
        if (text.find("pbkdf2-sha256$") == 0 && text.find('$', 14) > 18) return 0;
        const TPasswordMatch first = MatchPasswordDigest("x", text);
        if (first != TPasswordMatch::NoMatch && MatchPasswordDigest("x", text) != first) __builtin_trap();
        return 0;
    }
    static TRoleMgr& roles = *[] {
        auto* made = new TRoleMgr;  // lives for the run
        made->CreateLists();
        made->Configuration().Roles[riAdmin].ExtRoleIDList = "ExtAdmin";
        made->Configuration().Roles[riPower].ExtRoleIDList = "ExtPower";
        made->SetHighestLinkRole(riBasic);
        return made;
    }();
    const int user = (data[0] >> 1) & 7;
    roles.LogOffUser();
    if (user < RoleCount) roles.LogOnUser(static_cast<TRoleID>(user));
    roles.ApplyRoleLinkCommand(text, TLinkTrust::Trusted);
    if (roles.GetRole() > roles.GetHighestLinkRole()) __builtin_trap();
    if (user < RoleCount && roles.GetRole() > user) __builtin_trap();
    return 0;
}
