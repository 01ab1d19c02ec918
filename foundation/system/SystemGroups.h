// Group membership of the program's user as the system's account database tells it (local groups,
// LDAP or SSSD alike, through the name service switch). Any thread.
#pragma once

#include <string>

namespace orbenta {

enum class TGroupMembership { Member, NotMember, Unresolved };

// Whether the process's effective user belongs to the group named Group, as its primary group
// or a supplementary one. Unresolved when the database knows no such group (an empty name, a
// directory distinguished name) or no entry for the user.
TGroupMembership SystemGroupMembership(const std::string& Group);

}  // namespace orbenta
