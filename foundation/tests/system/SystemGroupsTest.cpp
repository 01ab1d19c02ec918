// Group membership of the test's own user as the account database tells it.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/system/SystemGroups.h"
#include "foundation/tests/ChildProcess.h"

namespace orbenta {
namespace {

TEST(SystemGroupsTest, TheUsersGroupsAreItsOwnAndNamesTheSystemDoesNotKnowHoldNobody)
{
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(nullptr, user);
    const gid_t primary = user->pw_gid;
    std::vector<gid_t> joined(256);
    int count = static_cast<int>(joined.size());
    ASSERT_GE(::getgrouplist(user->pw_name, primary, joined.data(), &count), 0);
    joined.resize(static_cast<size_t>(count));

    // Every group of the database: a member exactly of those the user's entry lists.
    size_t members = 0, others = 0;
    ::setgrent();
    std::vector<std::pair<std::string, bool>> groups;
    while (const group* g = ::getgrent())
        groups.emplace_back(g->gr_name, std::find(joined.begin(), joined.end(), g->gr_gid) != joined.end());
    ::endgrent();
    for (const auto& [name, member] : groups) {
        SCOPED_TRACE(name);
        EXPECT_EQ(member ? TGroupMembership::Member : TGroupMembership::NotMember, SystemGroupMembership(name));
        (member ? members : others) += 1;
    }
    EXPECT_GT(members, 0u) << "the primary group is listed";
    EXPECT_GT(others, 0u);

    for (const std::string& unknown : {std::string(), std::string("orbenta-no-such-group"),
                                      std::string("cn=X-ray users,ou=Groups,dc=example,dc=com")}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(TGroupMembership::Unresolved, SystemGroupMembership(unknown));
    }
}

// A user who is not root, its process started with no groups or with one the database does not
// give it: membership is what the account database says, not what the process was handed.
TEST(SystemGroupsTest, AnotherUsersMembershipComesFromTheAccountDatabase)
{
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nullptr, nobody);
    const group* own = ::getgrgid(nobody->pw_gid);
    ASSERT_NE(nullptr, own);
    const std::string ownGroup = own->gr_name;
    const std::string uid = std::to_string(nobody->pw_uid);
    struct TCase {
        std::string ProcessGroups;  // setpriv's option
        std::string Group;
        std::string Answer;
    };
    const TCase cases[] = {
        {"--clear-groups", ownGroup, "member"},
        {"--clear-groups", "root", "not-member"},
        {"--groups=0", "root", "not-member"},  // handed to the process, not the user's
        {"--clear-groups", "orbenta-no-such-group", "unresolved"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ProcessGroups + " " + c.Group);
        testing_support::TChildProcess helper("/usr/bin/setpriv",
                             {"--reuid=" + uid, "--regid=" + std::to_string(nobody->pw_gid), c.ProcessGroups, "--",
                              testing_support::FoundationTestHelper(), "group-membership", c.Group},
                             true);
        EXPECT_EQ(c.Answer, helper.ReadLine().value_or("no answer"));
        EXPECT_EQ(0, helper.Wait());
    }
}

}  // namespace
}  // namespace orbenta
