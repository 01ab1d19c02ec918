#include "foundation/system/SystemGroups.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace orbenta {

namespace {

// Lookups whose entry does not fit the buffer are tried again with a larger one, up to 1 MiB.
constexpr size_t kMaxEntryBuffer = size_t{1} << 20;

bool FindGroupId(const std::string& Group, gid_t& Id)
{
    std::vector<char> buffer(16384);
    for (;;) {
        group entry{};
        group* found = nullptr;
        const int rc = ::getgrnam_r(Group.c_str(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < kMaxEntryBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || found == nullptr) return false;
        Id = found->gr_gid;
        return true;
    }
}

bool FindEffectiveUser(std::string& Name, gid_t& PrimaryGroup)
{
    std::vector<char> buffer(16384);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < kMaxEntryBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || found == nullptr || found->pw_name == nullptr) return false;
        Name = found->pw_name;
        PrimaryGroup = found->pw_gid;
        return true;
    }
}

}  // namespace

TGroupMembership SystemGroupMembership(const std::string& Group)
{
    gid_t wanted = 0;
    if (Group.empty() || !FindGroupId(Group, wanted)) return TGroupMembership::Unresolved;
    std::string user;
    gid_t primary = 0;
    if (!FindEffectiveUser(user, primary)) return TGroupMembership::Unresolved;
    if (primary == wanted) return TGroupMembership::Member;
    // The account database, not the groups this process happened to start with: a membership
    // given since the login counts, as the directory's would.
    std::vector<gid_t> groups(64);
    for (;;) {
        int count = static_cast<int>(groups.size());
        if (::getgrouplist(user.c_str(), primary, groups.data(), &count) >= 0) {
            groups.resize(static_cast<size_t>(count));
            break;
        }
        // count now tells how many there are; a database that keeps growing is not followed far.
        const size_t needed = std::max(static_cast<size_t>(count), groups.size() * 2);
        if (needed > 65536) return TGroupMembership::Unresolved;
        groups.resize(needed);
    }
    return std::find(groups.begin(), groups.end(), wanted) != groups.end() ? TGroupMembership::Member
                                                                          : TGroupMembership::NotMember;
}

}  // namespace orbenta
