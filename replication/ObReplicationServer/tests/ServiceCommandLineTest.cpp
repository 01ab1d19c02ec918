// The service's command line and the instance names it accepts.
#include <gtest/gtest.h>

#include "replication/ObReplicationServer/ObService.h"
#include "replication/ObReplicationServer/ServiceCommandLine.h"
#include "replication/server/ReplicationSrvSettings.h"

namespace orbenta {
namespace {

// Each accepted spelling must give the same bare name, and both no arguments and a bare "/s" give
// the empty one.
TEST(ServiceCommandLine, NamesTheInstanceInEitherForm)
{
    struct TCase {
        std::vector<std::string> arguments;
        std::string instance;
    };
    const std::vector<TCase> cases{
        {{}, ""},
        {{"--instance", "Main"}, "Main"},
        {{"--instance=Main"}, "Main"},
        {{"/sMain"}, "Main"},
        {{"-sMain"}, "Main"},
        {{"/s\"Main\""}, "Main"},
        {{"/s"}, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.instance);
        EXPECT_EQ(c.instance, ParseServiceCommandLine(c.arguments).InstanceName);
    }
}

// Checks the message as well as the refusal. "/SMain" is among the cases because the switch letter
// is case-sensitive.
TEST(ServiceCommandLine, RefusesWhatItDoesNotKnow)
{
    struct TCase {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<TCase> cases{
        {{"--instance"}, "Option --instance needs a name"},
        {{"--instance="}, "Option --instance needs a name"},
        {{"/SMain"}, "Unknown argument '/SMain'"},
        {{"Main"}, "Unknown argument 'Main'"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            ParseServiceCommandLine(c.arguments);
            // Reached only when nothing was thrown; without it an accepted argument would pass the
            // test unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const EServiceCommandLine& e) {
            EXPECT_EQ(c.message, e.Message);
        }
    }
}

// Holds the name rule together with the names built from it, since an instance name becomes part
// of a service name and of a folder path.
TEST(ServiceInstanceNames, LettersDigitsAndUnderscoreNotStartingWithADigit)
{
    for (const char* valid : {"Main", "_2", "a1_B", "Z"}) EXPECT_TRUE(IsValidInstanceName(valid)) << valid;
    // "a/b" would add a folder level to the settings path, and "Ü" shows that letters outside
    // ASCII do not count.
    for (const char* invalid : {"", "1abc", "1st", "a-b", "a b", "a.b", "a/b", "Ü"})
        EXPECT_FALSE(IsValidInstanceName(invalid)) << invalid;
    EXPECT_EQ("HvxObService_Main", ServiceNameOf("Main"));
    EXPECT_EQ("Orbenta Service (Main)", ServiceDisplayNameOf("Main"));
    // The default instance gets the plain names, without an underscore or empty brackets at the
    // end.
    EXPECT_EQ("HvxObService", ServiceNameOf(""));
    EXPECT_EQ("Orbenta Service", ServiceDisplayNameOf(""));
    EXPECT_EQ("/var/lib/x/ObReplicationServer_Main", InstanceSettingsFolder("/var/lib/x", "Main"));
}

}  // namespace
}  // namespace orbenta
