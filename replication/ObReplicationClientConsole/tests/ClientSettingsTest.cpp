// The console client's command line and configuration file as the program reads them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/tests/TestSupport.h"
#include "replication/ObReplicationClientConsole/ClientCommandLine.h"
#include "replication/ObReplicationClientConsole/ObReplicationSettings.h"

namespace orbenta {
namespace {

using testing_support::TTempFolder;
using TAction = TClientCommandLine::TAction;

// Runs a table of argument lists through the reader. The lines are compared as a whole, so a
// message too many or in another order fails as well.
TEST(ClientCommandLine, OptionsAreReadByTheirTable)
{
    TTempFolder folder{"client-cmdline"};
    const std::string ini = folder.PathOf("repl.ini");
    // The file has to exist, because the reader fails on a name that does not. The none.ini used
    // in some cases is never created for that reason.
    std::ofstream(ini) << "[General]\n";
    // Expected after the line that names an invalid option.
    const std::string invalidHint = "Valid parameters: /Install, /UnInstall, /CfgFn";
    struct TCase {
        std::vector<std::string> arguments;
        TAction action;
        std::string profile;
        std::string configFile;
        std::vector<std::string> lines;
    };
    // The first cases show that letter case, a leading dash instead of a slash, and quotes around
    // the value make no difference. In profile names outer blanks are cut and the characters : and
    // * become underscores, so " Site*1 " gives Site_1. A name of blanks alone fails and leaves
    // the default name in place.
    const std::vector<TCase> cases{
        {{"/cfgfn=" + ini}, TAction::Run, "ObReplicationClient", ini, {"Configuration file: " + ini}},
        {{"-CfgFn=" + ini}, TAction::Run, "ObReplicationClient", ini, {"Configuration file: " + ini}},
        {{"/CfgFn=\"" + ini + "\""}, TAction::Run, "ObReplicationClient", ini, {"Configuration file: " + ini}},
        // Without a value the option is no option.
        {{"/CfgFn="}, TAction::Run, "ObReplicationClient", "", {"Invalid command line option: /CfgFn=", invalidHint}},
        {{"/CfgFn=" + folder.PathOf("none.ini")}, TAction::Fail, "ObReplicationClient", "",
         {"Configuration filename does not exist: " + folder.PathOf("none.ini")}},
        {{"/Profile=a:b"}, TAction::Run, "a_b", "", {}},
        {{"/PROFILE= Site*1 "}, TAction::Run, "Site_1", "", {}},
        {{"/Profile=\"   \""}, TAction::Fail, "ObReplicationClient", "", {"Profile name cannnot be empty"}},
        // Arguments that are no options are passed over; unknown options go on.
        {{"replicate", "/Verbose", "/Profile=x"}, TAction::Run, "x", "",
         {"Invalid command line option: /Verbose", invalidHint}},
        // Install ends the reading: what follows is not looked at.
        {{"/Profile=x", "/install", "/CfgFn=" + folder.PathOf("none.ini")}, TAction::Install, "x", "", {}},
        {{"-UnInstall"}, TAction::UnInstall, "ObReplicationClient", "", {}},
    };
    for (const TCase& c : cases) {
        // Names the arguments of the failing case, since all cases share the same checks.
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const TClientCommandLine read = ReadClientCommandLine(c.arguments);
        EXPECT_EQ(c.action, read.Action);
        EXPECT_EQ(c.profile, read.ProfileName);
        EXPECT_EQ(c.configFile, read.ConfigFile);
        EXPECT_EQ(c.lines, read.Lines);
    }
}

// One file covers the separators, missing keys, bad values and a section that must be ignored; the
// checks below follow its sections.
TEST(ClientConfigFile, ServersClinicsAndLimitsComeFromTheirSections)
{
    TTempFolder folder{"client-ini"};
    const std::string ini = folder.PathOf("repl.ini");
    // The lists mix commas, semicolons, blanks and a tab on purpose. Clinic 7 is listed but has no
    // section, while Dentist_5 has a section but is not listed.
    std::ofstream(ini) << "[General]\nDentistIDs= 1; 7,\t9\nServerList=Main,Branch;Lab\nIgnoreMsec=2\n"
                          "ReadTimeOut=fast\nWriteTimeOut=-5\nWaitForDataTimeOut=1200\nMaxErrorCount=3\n"
                          "OnlyScanImagesOfChangedPatients=0\nWaitForReconnectTime=10\nSiteSecretFile=/s\n"
                          "[Main]\nHost=10.0.0.1\nPort=31001\nDescription=Practice\n"
                          "[Branch]\nHost=10.0.0.2\nEnabled=0\n"
                          "[Lab]\nHost=lab\nOneWayReplication=1\n"
                          "[Dentist_1]\nExcludedPatients=P1, P2\n"
                          "[Dentist_9]\nIncludedPatients=\"P 9\"\n"
                          "[Dentist_5]\nExcludedPatients=never\n"
                          "[Logging]\nMinLogLevel=0\nLogReplication=0\nLogDatabase=1\n";
    // The new object already holds the defaults; loading replaces what the file gives.
    auto settings = TObReplicationSettings::Create();
    LoadSettingsFromIni(ini, *settings);

    EXPECT_EQ((std::vector<std::string>{"1", "7", "9"}), settings->GetDentistIds());
    const std::vector<TObReplicationServerEntry> servers = settings->GetServerList();
    // Stops the test here on a wrong count, because the lines below index the list.
    ASSERT_EQ(3u, servers.size());
    EXPECT_EQ("Practice", servers[0].Description);
    EXPECT_EQ(31001, servers[0].Port);
    // A disabled server is kept in the list; it is the program that passes over it when it makes
    // the connections.
    EXPECT_FALSE(servers[1].Enabled);
    // Branch has no description, so it gets Server and its index counted from zero, here 1.
    EXPECT_EQ("Server1", servers[1].Description);
    // The third server's description names its place in the list.
    EXPECT_EQ("Server2", servers[2].Description);
    EXPECT_EQ("lab", servers[2].Host);
    // Lab names no port and gets the default.
    EXPECT_EQ(31000, servers[2].Port);
    EXPECT_TRUE(servers[2].OneWayReplication);
    EXPECT_FALSE(servers[0].OneWayReplication);

    // Only the listed clinics' sections are read.
    const std::vector<TClinicPatients> excluded = settings->GetExcludedPatients();
    // Clinic 9 has a section without excluded patients and clinic 7 has none at all, so neither
    // leaves an empty entry.
    ASSERT_EQ(1u, excluded.size());
    EXPECT_EQ("1", excluded[0].DentistId);
    EXPECT_EQ((std::vector<std::string>{"P1", "P2"}), excluded[0].PatientIds);
    const std::vector<TClinicPatients> included = settings->GetIncludedPatients();
    ASSERT_EQ(1u, included.size());
    EXPECT_EQ("9", included[0].DentistId);
    // The quotes stay part of the patient ID, unlike those around a /CfgFn value, and the blank
    // inside does not split it.
    EXPECT_EQ((std::vector<std::string>{"\"P 9\""}), included[0].PatientIds);

    // The file says 2, so a value other than 1 also counts as set.
    EXPECT_TRUE(settings->GetIgnoreMsecOfChangedDates());
    EXPECT_FALSE(settings->GetOnlyScanImagesOfChangedPatients());
    // A value that is no integer, or a negative time, reads as the default.
    EXPECT_EQ(60000u, settings->GetReadTimeout());
    EXPECT_EQ(60000u, settings->GetWriteTimeout());
    // A valid time is taken as it stands, in contrast to the two before it.
    EXPECT_EQ(1200u, settings->GetWaitForDataTimeout());
    EXPECT_EQ(3, settings->GetMaxErrorCount());
    // Not in the file, so this is the default.
    EXPECT_EQ(5, settings->GetMaxReconnectAttempts());
    EXPECT_EQ(10, settings->GetWaitForReconnectTime());
    EXPECT_EQ("/s", settings->GetSiteSecretFile());
    // This and the two below are the opposite of their defaults, so the checks fail if the section
    // is not read.
    EXPECT_EQ(0, settings->GetMinLogLevel());
    EXPECT_FALSE(settings->GetLogReplication());
    EXPECT_TRUE(settings->GetLogDatabase());
    // Stays empty when not given; the program then chooses the profile's Logs folder.
    EXPECT_EQ("", settings->GetLogDir());
}

// Pins the defaults that a configuration relies on when it leaves keys out.
TEST(ClientConfigFile, AnEmptyFileGivesTheDefaults)
{
    TTempFolder folder{"client-ini"};
    const std::string ini = folder.PathOf("empty.ini");
    // Opening the stream creates the file, so the load finds one with no sections at all.
    std::ofstream(ini) << "";
    auto settings = TObReplicationSettings::Create();
    LoadSettingsFromIni(ini, *settings);
    // Loading accepts the missing clinics; it is the run that later refuses to start without them.
    EXPECT_TRUE(settings->GetDentistIds().empty());
    EXPECT_TRUE(settings->GetServerList().empty());
    // By default unchanged patients are not scanned, which is also the mode in which the patient
    // filters work.
    EXPECT_TRUE(settings->GetOnlyScanImagesOfChangedPatients());
    EXPECT_FALSE(settings->GetIgnoreMsecOfChangedDates());
    EXPECT_EQ(300000u, settings->GetWaitForDataTimeout());
    EXPECT_EQ(25, settings->GetMaxErrorCount());
    EXPECT_EQ(30000, settings->GetWaitForReconnectTime());
    EXPECT_EQ(1, settings->GetMinLogLevel());
    EXPECT_TRUE(settings->GetLogReplication());
    EXPECT_FALSE(settings->GetLogDatabase());
}

}  // namespace
}  // namespace orbenta
