// The helper that writes an instance's files as root: run directly into a test's root prefix
// (its test build), and started by the administration layer through pkexec's stand-in when the
// layer runs as a user who may not write the places itself. Also the helper's polkit action as
// installed, judged by xmllint against polkit's own DTD.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/tests/ChildProcess.h"
#include "platform/tests/TestSupport.h"
#include "replication/admin/InstanceFiles.h"
#include "replication/server/ReplicationSrvSettings.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadWholeFile;
using testing_support::TChildProcess;
using testing_support::TTempFolder;

struct TRun {
    int Exit = -1;
    std::string Output;  // standard output and error
};

// Runs program with the environment assignments first (through env), to its end.
TRun RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
         const std::vector<std::string>& environment = {})
{
    // env takes leading NAME=value words as assignments and the first word without "=" as the
    // program, so the assignments must come first.
    std::vector<std::string> all = environment;
    all.push_back(program);
    all.insert(all.end(), arguments.begin(), arguments.end());
    TChildProcess child("/usr/bin/env", all, true);
    // The output is drained before the wait, so a child that writes more than a pipe holds does
    // not hang. Each line gets a newline back, the last one too, even if the program ended without
    // it.
    TRun run;
    while (auto line = child.ReadLine(std::chrono::seconds(60))) run.Output += *line + "\n";
    run.Exit = child.Wait();
    return run;
}

// The helper of the test build, its places below root.
TRun RunHelper(const std::string& root, const std::vector<std::string>& arguments)
{
    return RunToEnd(OB_ADMIN_HELPER_TEST_BUILD, arguments, {"OB_ADMIN_TEST_ROOT=" + root});
}

TServiceAdminPaths PathsBelow(const std::string& root)
{
    // Both defaults start with a slash, so plain joining works: root "/tmp/t" gives
    // "/tmp/t/etc/systemd/system".
    TServiceAdminPaths system;
    return {root + system.UnitConfigFolder, root + system.SettingsRoot};
}

TReplicationSvrInst MainInstance()
{
    // These values can show mistakes: 31555 is not the default 31000, so reading it back proves it
    // was written, and the space and "%" in the folder have a meaning of their own in unit files.
    TReplicationSvrInst instance;
    instance.InstanceName = "Main";
    instance.Port = 31555;
    instance.SharedFolder = "/srv/orbenta shared/100%";
    instance.DisplayName = "Orbenta Service (Main)";
    return instance;
}

// Every file below folder (relative name) with its content.
std::vector<std::pair<std::string, std::string>> FilesBelow(const fs::path& folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    // The iterator throws on a missing folder; here that counts as no files, as after a removal.
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.emplace_back(fs::relative(entry.path(), folder).string(), ReadWholeFile(entry.path()));
    // Directory order is unspecified; once sorted, the lists of two trees can be compared and
    // indexed.
    std::sort(files.begin(), files.end());
    return files;
}

// Every file and folder below folder.
std::vector<std::string> EntriesBelow(const fs::path& folder)
{
    // Folders are listed too, so an empty one that FilesBelow misses shows up. The folder must
    // exist, or the iterator throws.
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) entries.push_back(entry.path().string());
    std::sort(entries.begin(), entries.end());
    return entries;
}

TEST(AdminHelper, WritesAndRemovesExactlyWhatTheLayerWritesItself)
{
    TTempFolder temp("admin-helper");
    const TReplicationSvrInst instance = MainInstance();
    WriteInstanceFiles(PathsBelow(temp.PathOf("in-process")), instance);

    const TRun write = RunHelper(temp.PathOf("helper"), WriteInstanceArguments(instance));
    ASSERT_EQ(0, write.Exit) << write.Output;
    // Names are relative to each root, so the two trees compare although they lie in different
    // places. Sorted, "etc/..." comes before "var/...", which fixes the indexes below.
    const auto written = FilesBelow(temp.PathOf("helper"));
    EXPECT_EQ(FilesBelow(temp.PathOf("in-process")), written);
    ASSERT_EQ(2u, written.size());
    EXPECT_EQ("etc/systemd/system/orbenta-replication@Main.service.d/orbenta-instance.conf", written[0].first);
    EXPECT_EQ("var/lib/orbenta-replication/ObReplicationServer_Main/OrbentaServer.dat", written[1].first);
    // Loading with the server's settings class checks that the values can be read back, not only
    // that the bytes match.
    TReplicationSrvSettings settings;
    settings.Load(temp.PathOf("helper/var/lib/orbenta-replication/ObReplicationServer_Main"));
    EXPECT_EQ(31555, settings.GetPort());
    EXPECT_EQ(instance.SharedFolder, settings.GetObServerFolder());

    const TRun remove =
        RunHelper(temp.PathOf("helper"), RemoveInstanceArguments("orbenta-replication@Main.service", "Main"));
    ASSERT_EQ(0, remove.Exit) << remove.Output;
    EXPECT_TRUE(FilesBelow(temp.PathOf("helper")).empty());
    // An empty file list would also fit folders left behind, so the two instance folders are
    // checked by themselves.
    EXPECT_FALSE(fs::exists(temp.PathOf("helper/etc/systemd/system/orbenta-replication@Main.service.d")));
    EXPECT_FALSE(fs::exists(temp.PathOf("helper/var/lib/orbenta-replication/ObReplicationServer_Main")));
}

TEST(AdminHelper, RefusesAnythingElseAndWritesNothing)
{
    struct TCase {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::string folder = "/srv/shared";
    // The count in a message leaves out the operation: {"write-instance", "Main"} has 1 argument.
    // A line break in the folder or the display name could start a new line in the drop-in, such
    // as User=root, hence its refusal. With "sshd.service" the instance name is empty, which is
    // valid, so the unit name alone is the ground.
    const std::vector<TCase> cases{
        {{"write-instance", "1abc", "31000", folder, "x"}, "Instancename '1abc' is not valid"},
        {{"write-instance", "Main", "31000", "srv/shared", "x"}, "Shared folder 'srv/shared' is not a valid absolute path"},
        {{"write-instance", "Main", "31000", folder + "\n[Service]\nUser=root", "x"}, "is not a valid absolute path"},
        {{"write-instance", "Main", "70000", folder, "x"}, "Port 70000 is not valid"},
        {{"write-instance", "Main", "31000x", folder, "x"}, "Port '31000x' is not valid"},
        {{"write-instance", "Main", "31000", folder, "x\nUser=root"}, "is not valid"},
        {{"write-instance", "Main", "31000", folder, "x", "extra"}, "'write-instance' takes 4 arguments, not 5"},
        {{"write-instance", "Main"}, "'write-instance' takes 4 arguments, not 1"},
        {{"remove-instance", "orbenta-replication@Main.service", "Main", "extra"}, "'remove-instance' takes 2 arguments"},
        {{"remove-instance", "sshd.service", ""}, "'sshd.service' is no replication service"},
        {{"remove-instance", "orbenta-replication@1abc.service", "1abc"}, "Instancename '1abc' is not valid"},
        {{"write-file", "/etc/passwd", "x"}, "Unknown operation 'write-file'"},
        {{}, "No operation given"},
    };
    TTempFolder temp("admin-helper-refusals");
    // What a refused removal would take away.
    const TServiceAdminPaths paths = PathsBelow(temp.PathOf("root"));
    WriteInstanceFiles(paths, MainInstance());
    const auto before = FilesBelow(temp.PathOf("root"));
    const auto entries = EntriesBelow(temp.PathOf("root"));
    for (const TCase& c : cases) {
        std::string trace;
        for (const std::string& a : c.arguments) trace += "[" + a + "]";
        SCOPED_TRACE(trace);
        const TRun run = RunHelper(temp.PathOf("root"), c.arguments);
        EXPECT_EQ(1, run.Exit);
        EXPECT_NE(std::string::npos, run.Output.find(c.message)) << run.Output;
        EXPECT_EQ(before, FilesBelow(temp.PathOf("root")));
        EXPECT_EQ(entries, EntriesBelow(temp.PathOf("root"))) << "a folder was made";
    }
}

TEST(AdminHelper, RefusesAnInstanceFolderThatIsALink)
{
    TTempFolder temp("admin-helper-link");
    const TServiceAdminPaths paths = PathsBelow(temp.PathOf("root"));
    fs::create_directories(paths.SettingsRoot);
    fs::create_directories(temp.PathOf("elsewhere"));
    fs::create_directory_symlink(temp.PathOf("elsewhere"), paths.SettingsRoot + "/ObReplicationServer_Main");
    const TRun run = RunHelper(temp.PathOf("root"), WriteInstanceArguments(MainInstance()));
    EXPECT_EQ(1, run.Exit);
    EXPECT_NE(std::string::npos, run.Output.find("ObReplicationServer_Main is a symbolic link")) << run.Output;
    EXPECT_TRUE(fs::is_empty(temp.PathOf("elsewhere")));
    // This test never made the unit folder, so its absence shows that the refusal came before
    // anything of the drop-in was written.
    EXPECT_FALSE(fs::exists(paths.UnitConfigFolder));
}

// The service's account owns the settings root. While root's helper writes an instance's
// settings there, the account swaps the instance's folder with a link to a folder only root may
// write, over and over, having left a settings file of its own open to all in the real folder:
// the helper writes into the real folder only, and what it writes is root's with a mode of its
// own choosing.
TEST(AdminHelper, TheServiceAccountRacingALinkCannotRedirectWhatTheHelperWrites)
{
    if (::geteuid() != 0) GTEST_SKIP() << "acting as the service's account needs root";
    constexpr uid_t ServiceAccount = 61401;
    TTempFolder temp("admin-helper-race");
    ASSERT_EQ(0, ::chmod(temp.Path().c_str(), 0755));
    const TServiceAdminPaths paths = PathsBelow(temp.PathOf("root"));
    const std::string rootOnly = temp.PathOf("root-only");
    fs::create_directories(rootOnly);
    // Only root can write here, so an entry found at the end came from the helper following the
    // link.
    ASSERT_EQ(0, ::chmod(rootOnly.c_str(), 0700));
    const std::string instanceFolder = paths.SettingsRoot + "/ObReplicationServer_Main";
    TReplicationSrvSettings planted;
    planted.SetPort(1);
    planted.Save(instanceFolder);
    const std::string plantedFile = instanceFolder + "/" + TReplicationSrvSettings::FileName;
    // Owning the settings root lets the account rename entries in it; owning the file as well
    // makes a reused file show at the end by its owner.
    for (const std::string& path : {paths.SettingsRoot, instanceFolder, plantedFile})
        ASSERT_EQ(0, ::chown(path.c_str(), ServiceAccount, ServiceAccount)) << path;
    // A file the helper merely overwrote would keep this mode, which the final check tells from
    // 0644.
    ASSERT_EQ(0, ::chmod(plantedFile.c_str(), 0777));
    fs::create_directory_symlink(rootOnly, paths.SettingsRoot + "/decoy");
    // lchown changes the link itself; chown would follow it and hand over the root-only folder.
    ASSERT_EQ(0, ::lchown((paths.SettingsRoot + "/decoy").c_str(), ServiceAccount, ServiceAccount));

    TChildProcess racer("/usr/bin/setpriv",
                        {"--reuid=" + std::to_string(ServiceAccount), "--regid=" + std::to_string(ServiceAccount),
                         "--clear-groups", "--", OB_RENAME_RACER, paths.SettingsRoot, "ObReplicationServer_Main",
                         "decoy"},
                        true);
    // Waiting for this line makes sure the swapping has begun before the helper's first run.
    ASSERT_EQ(std::optional<std::string>("swapping"), racer.ReadLine());
    int written = 0;
    // The outcome of a run depends on which entry has the name at that moment, so both success and
    // a refusal for a known reason are accepted.
    for (int run = 0; run < 40; ++run) {
        const TRun write = RunHelper(temp.PathOf("root"), WriteInstanceArguments(MainInstance()));
        // A refusal names the link, or the folder that was none when opened.
        if (write.Exit == 0) ++written;
        else EXPECT_TRUE(write.Output.find("is a symbolic link") != std::string::npos ||
                         write.Output.find("Not a directory") != std::string::npos) << write.Output;
    }
    // The racer must have ended before the checks, or the names would go on changing under them.
    racer.CloseInput();
    EXPECT_EQ(0, racer.Wait());
    RecordProperty("written", written);

    // The message is built only when the check fails, so front() never sees an empty list.
    EXPECT_TRUE(fs::is_empty(rootOnly)) << EntriesBelow(rootOnly).front();
    // Whichever name the real folder has now, the settings in it are root's.
    const std::string real = fs::is_symlink(instanceFolder) ? paths.SettingsRoot + "/decoy" : instanceFolder;
    struct stat st {};
    ASSERT_EQ(0, ::lstat((real + "/" + TReplicationSrvSettings::FileName).c_str(), &st));
    // If no run wrote, the planted file is still the account's with mode 0777, and there is
    // nothing of the helper's to check.
    if (written > 0) {
        EXPECT_EQ(0u, st.st_uid);
        // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644
        // becomes 0644.
        EXPECT_EQ(0644u, st.st_mode & 07777);
    }
}

// The installed helper takes no root prefix: only the test build's has one.
TEST(AdminHelper, TheInstalledHelperHoldsNoTestPlaces)
{
    std::ifstream file(OB_ADMIN_HELPER, std::ios::binary);
    // The inner parentheses keep this from being parsed as a function declaration.
    const std::string program((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // An unreadable file gives an empty string, in which nothing would be found, and the checks
    // below would pass.
    ASSERT_FALSE(program.empty());
    for (const std::string& testPlace : {std::string("OB_ADMIN_TEST_ROOT"), std::string(OB_PKEXEC_STAND_IN)})
        EXPECT_EQ(std::string::npos, program.find(testPlace)) << testPlace;
}

// The calls the stand-in recorded, each as its argument vector.
std::vector<std::vector<std::string>> RecordedCalls(const std::string& record)
{
    // Each argument ends with a NUL and each call with a newline: "systemctl\0enable\0\n" is one
    // call of two arguments.
    std::vector<std::vector<std::string>> calls;
    std::vector<std::string> call;
    std::string argument;
    const std::string text = ReadWholeFile(record);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0') {
            call.push_back(argument);
            argument.clear();
        } else if (text[i] == '\n' && argument.empty()) {
            // A newline ends the call only when no argument text is pending; inside an argument,
            // as in "a\nb", it is kept as text.
            calls.push_back(call);
            call.clear();
        } else {
            argument += text[i];
        }
    }
    return calls;
}

TEST(AdminHelper, ALayerRunByAUserWhoIsNotRootStartsTheHelperThroughPkexec)
{
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    TTempFolder temp("admin-helper-user");
    fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    // Places of root's that the user may read but not write.
    const TServiceAdminPaths paths = PathsBelow(temp.PathOf("root"));
    // With the folders present, what stops the user is the missing write permission and not a
    // missing folder.
    fs::create_directories(paths.UnitConfigFolder);
    fs::create_directories(paths.SettingsRoot);
    fs::create_directories(temp.PathOf("record"));
    fs::permissions(temp.PathOf("record"), fs::perms::all);
    const std::string record = temp.PathOf("record/calls");

    const TReplicationSvrInst instance = MainInstance();
    const TRun run = RunToEnd("/usr/bin/setpriv",
                         {"--reuid=65534", "--regid=65534", "--clear-groups", "--", "/usr/bin/env",
                          "OB_PKEXEC_RECORD=" + record, OB_INSTALL_AS_USER, paths.UnitConfigFolder, paths.SettingsRoot,
                          instance.InstanceName, std::to_string(instance.Port), instance.SharedFolder,
                          instance.DisplayName});
    EXPECT_EQ(0, run.Exit) << run.Output;
    // The order matters: the files must be there before the manager reloads, and the reload comes
    // before the enabling. systemctl appears because TSystemdManager had no bus; over a bus these
    // two steps would not pass through pkexec.
    const std::vector<std::vector<std::string>> expected{
        {OB_ADMIN_HELPER, "write-instance", "Main", "31555", instance.SharedFolder, instance.DisplayName},
        {"/usr/bin/systemctl", "daemon-reload"},
        {"/usr/bin/systemctl", "enable", "orbenta-replication@Main.service"},
    };
    EXPECT_EQ(expected, RecordedCalls(record));
    // The stand-in ran nothing, and the layer wrote nothing itself.
    EXPECT_TRUE(FilesBelow(temp.PathOf("root")).empty());
}

TEST(AdminHelperPolicy, TheInstalledActionPassesPolkitsDtdAndNamesTheInstalledHelper)
{
    TTempFolder temp("admin-helper-policy");
    const std::string prefix = temp.PathOf("prefix");
    const TRun install = RunToEnd(OB_CMAKE_COMMAND, {"--install", OB_BUILD_TREE, "--component", "replication", "--prefix", prefix});
    ASSERT_EQ(0, install.Exit) << install.Output;
    const std::string policy = prefix + "/share/polkit-1/actions/org.orbenta.replication.admin-helper.policy";
    ASSERT_TRUE(fs::is_regular_file(policy));
    EXPECT_TRUE(fs::is_regular_file(prefix + "/lib/orbenta/ObReplicationAdminHelper"));

    const TRun valid = RunToEnd(OB_XMLLINT, {"--noout", "--nonet", "--dtdvalid", OB_POLKIT_DTD, policy});
    EXPECT_EQ(0, valid.Exit) << valid.Output;
    // A warning can come with exit code 0, so the output must be empty as well.
    EXPECT_EQ("", valid.Output);
    const auto value = [&](const std::string& path) {
        // string() of a path that matches nothing is empty, so a missing node fails the comparison
        // and not the query.
        const TRun query = RunToEnd(OB_XMLLINT, {"--nonet", "--xpath", "string(" + path + ")", policy});
        EXPECT_EQ(0, query.Exit) << query.Output;
        return query.Output;
    };
    const std::string action = "/policyconfig/action[@id='org.orbenta.replication.admin-helper']";
    // pkexec chooses the action by this path; without a match it falls back to its general one, so
    // it must be exactly the installed helper's.
    EXPECT_EQ(prefix + "/lib/orbenta/ObReplicationAdminHelper\n",
              value(action + "/annotate[@key='org.freedesktop.policykit.exec.path']"));
    // The three cover any session, inactive local ones and active local ones. auth_admin_keep asks
    // for an administrator's authentication and remembers it for a short while.
    for (const char* setting : {"allow_any", "allow_inactive", "allow_active"})
        EXPECT_EQ("auth_admin_keep\n", value(action + "/defaults/" + setting)) << setting;
}

}  // namespace
}  // namespace orbenta
