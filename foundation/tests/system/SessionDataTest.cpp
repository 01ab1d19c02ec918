/*
 * Checks where TSessionData takes the names of user, computer and client from, and how
 * TObVersionStrings composes its texts from a TObVersionInput. A session is filled by Refresh,
 * which reads the system, the SSH variables and the query given to SetDirectoryQuery, so each test
 * prepares these first. Variables and query belong to the whole process, and the fixture resets
 * them around each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "foundation/system/SessionData.h"
#include "foundation/system/VersionStrings.h"
#include "foundation/testing/CoreTestDouble.h"

namespace orbenta {
namespace {

using ::testing::Contains;

class SessionDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests may themselves run in a remote session, and one of them sets SSH_CONNECTION;
        // without this a local session would look remote.
        for (const char* name : {"SSH_CONNECTION", "SSH_CLIENT", "XRDP_SESSION"}) ::unsetenv(name);
    }
    void TearDown() override { SetDirectoryQuery({}); }
};

TEST_F(SessionDataTest, ALocalSessionNamesTheSystemsUserAndComputer)
{
    ::setenv("USER", "intruder", 1);
    ::setenv("COMPUTERNAME", "FAKEPC", 1);
    // Stands before Refresh so that the log line checked at the end is caught.
    TCoreTestDouble core;
    TSessionData session;
    session.Refresh();
    EXPECT_EQ(getpwuid(geteuid())->pw_name, session.GetUserName());
    // Zeroed and filled to one byte less than its size, so the name stays terminated even if it is
    // cut.
    char host[256] = {};
    ::gethostname(host, sizeof(host) - 1);
    // The computer name ends at the first dot: "pc7.practice.example" gives "pc7". Without a dot,
    // find returns npos and substr keeps the entire name.
    EXPECT_EQ(std::string(host).substr(0, std::string(host).find('.')), session.GetComputerName());
    EXPECT_FALSE(session.IsRdpSession());
    EXPECT_EQ("", session.GetClientName());
    EXPECT_EQ("", session.GetClientIpAddress());
    EXPECT_FALSE(session.InDomain());
    // With no directory, the effective names fall back to the plain ones.
    EXPECT_EQ(session.GetUserName(), session.GetEffectiveUserName());
    EXPECT_EQ(session.GetComputerName(), session.GetEffectiveComputerName());
    EXPECT_NE("127.0.0.1", session.GetIpAddress());
    EXPECT_THAT(core.LogsAt(1), Contains("Not running in RDP session"));
}

TEST_F(SessionDataTest, AnSshSessionNamesItsClient)
{
    ::setenv("SSH_CONNECTION", "127.0.0.1 50022 127.0.0.1 22", 1);
    TCoreTestDouble core;
    TSessionData session;
    session.SetLocationId("Branch 2");
    session.Refresh();
    // An SSH session counts as a remote one here, with the first field of SSH_CONNECTION as the
    // client's address.
    EXPECT_TRUE(session.IsRdpSession());
    EXPECT_EQ("127.0.0.1", session.GetClientName());
    EXPECT_EQ("127.0.0.1", session.GetClientIpAddress());
    EXPECT_EQ("Branch 2", session.GetLocationId()) << "Refresh keeps the location id";
    EXPECT_THAT(core.LogsAt(1), Contains("Running in RDP session"));
}

TEST_F(SessionDataTest, TheDirectoryNamesTheEffectiveIdentities)
{
    // The computer's name comes before the user's in this structure.
    SetDirectoryQuery([] { return TDirectoryInfo{true, "corp.example", "CN=PC01,DC=corp", "CN=Anna,DC=corp"}; });
    TSessionData session;
    session.Refresh();
    EXPECT_TRUE(session.InDomain());
    EXPECT_EQ("CN=Anna,DC=corp", session.GetEffectiveUserName());
    EXPECT_EQ("CN=PC01,DC=corp", session.GetEffectiveComputerName());
    EXPECT_EQ("corp.example", session.GetEffectiveDomainName());
    // The directory changes the effective name alone; the plain one is still the system's.
    EXPECT_EQ(SystemUserName(), session.GetUserName());
}

TEST(VersionStringsTest, EveryTextOfAnInput)
{
    auto* input = new TObVersionInput;
    input->Major = 7;
    input->Minor = 2;
    input->Release = 0;
    input->Build = 1234;
    input->VersionLabel = "2025.1";
    input->EditionFlag = true;
    input->Beta = true;
    input->EditionText = "Clinic";
    const TObVersionStrings strings(input, true);
    EXPECT_EQ("Orbenta", strings.GetProductName());
    EXPECT_EQ("Orbenta V7.2", strings.GetVersionTitle());
    EXPECT_EQ(std::string("Orbenta V7.2 ") + EditionMarkLong, strings.GetVersionText());
    EXPECT_EQ("2025.1 build 7.2.0.1234-Beta", strings.GetVersionBuildText());
    EXPECT_EQ("7.2.0", strings.GetVersion3());
    EXPECT_EQ("7.2.0.1234", strings.GetVersion4());
    // This text carries the edition mark but not the beta state, which GetVersionCode adds.
    EXPECT_EQ(std::string("7.2.0-") + EditionMarkShort, strings.GetVersionWithFlags());
    EXPECT_EQ(std::string("7.2.0-") + EditionMarkShort + "-Beta", strings.GetVersionCode());
    EXPECT_EQ("Clinic", strings.GetEditionName());

    // The strings object reads the input at each call, so changes made after its construction show
    // in the texts.
    input->EditionFlag = false;
    input->Beta = false;
    input->NoProductName = true;
    // Without the product name the space before the V remains.
    EXPECT_EQ(" V7.2", strings.GetVersionText());
    EXPECT_EQ("7.2.0", strings.GetVersionCode());
    EXPECT_EQ("2025.1 build 7.2.0.1234", strings.GetVersionBuildText());
}

TEST(VersionStringsTest, WithoutInputEveryTextIsEmpty)
{
    // A null input is allowed and gives empty texts, not a failure.
    const TObVersionStrings strings(nullptr, false);
    for (const std::string& text :
         {strings.GetProductName(), strings.GetVersionTitle(), strings.GetVersionText(), strings.GetVersionBuildText(),
          strings.GetVersion3(), strings.GetVersion4(), strings.GetVersionWithFlags(), strings.GetVersionCode(),
          strings.GetEditionName()})
        EXPECT_EQ("", text);
}

}  // namespace
}  // namespace orbenta
