// The service program as systemd runs it, started directly: as a user who is not root, with the
// state folder and notification socket the service manager would give, stopped with SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <charconv>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/tests/ChildProcess.h"
#include "replication/ObReplicationServer/tests/ServiceTestSupport.h"

namespace orbenta::service_test {
namespace {

using testing_support::TChildProcess;

class ServiceProgramTest : public ::testing::Test {
protected:
    // The program with arguments, output and errors in one pipe; as nobody when the tests run as
    // root, owning the test's folders as the service's account owns its state folder.
    TChildProcess Start(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command;
        std::string program = OB_REPLICATION_SERVER;
        if (::geteuid() == 0) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folders.temp.Path()))
                ::lchown(entry.path().c_str(), 65534, 65534);
            ::chown(folders.temp.Path().c_str(), 65534, 65534);
            command = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
            program = "/usr/bin/setpriv";
        }
        command.insert(command.end(), arguments.begin(), arguments.end());
        return TChildProcess(program, command, true);
    }
    // The lines of a program that ended, and its exit code.
    static int Finish(TChildProcess& program, std::string& output)
    {
        while (auto line = program.ReadLine(std::chrono::seconds(60))) output += *line + "\n";
        return program.Wait();
    }

    TInstanceFolders folders;
    TNotifySocket notify{folders.temp.PathOf("notify")};
    TScopedEnv state{"STATE_DIRECTORY", folders.StateRoot()};
    TScopedEnv notifySocket{"NOTIFY_SOCKET", notify.Path()};
    // The database engine's lock folder of the service alone, as the private /tmp of its unit.
    TScopedEnv firebirdLock{"FIREBIRD_LOCK", folders.temp.PathOf("fblock")};
};

TEST_F(ServiceProgramTest, ServesClientsOverLoopbackUntilSigterm)
{
    folders.WriteStorageIni("Ob3Firebird");
    folders.CreateDatabase();
    // The server's protocol trace switched on alone: its lines reach the log file.
    TReplicationSrvSettings settings;
    settings.Load(folders.SettingsFolder());
    settings.SetLogOrbentaServer(true);
    settings.Save(folders.SettingsFolder());
    TChildProcess program = Start({"--instance", "Main"});
    const std::optional<std::string> ready = notify.Next("READY=1");
    ASSERT_TRUE(ready) << "the service never told the manager it is ready";
    const int port = TNotifySocket::PortOf(*ready);
    ASSERT_GT(port, 0) << *ready;

    // Two clients at once, each registered by the server's own handshake.
    auto first = NewClient(port);
    auto second = NewClient(port);
    first->Connect();
    second->Connect();
    for (auto* client : {first.get(), second.get()}) {
        ASSERT_TRUE(client->Protocol()->Registered());
        EXPECT_EQ("Orbenta Server", client->Protocol()->ServerName());
        EXPECT_EQ(100, client->Protocol()->ServerVersion());
    }
    EXPECT_NE(std::string::npos, RemoteError(*first, "NoSuchObject", "Any").find("Object with name 'NoSuchObject' does not exist"));
    // The error left the connection serving.
    EXPECT_NE(std::string::npos, RemoteError(*first, "", "RegisterClient")
                                     .find("Object server is not setup to handle 'RegisterClient' command"));
    // The replication object on the instance's database.
    IntfPtr<IPersistentValues> info =
        second->CallMethod("RemoteDriverServer", "GetDbInfo", PvFactory().CreateValues(std::string()).get());
    EXPECT_EQ("2", info->GetString("ServerDataVersion", ""));
    EXPECT_NE(std::string::npos,
              RemoteError(*second, "RemoteDriverServer", "GetPatient").find("Function 'GetPatient' not implemented"));
    second->Disconnect();

    ASSERT_EQ(0, ::kill(program.Pid(), SIGTERM));
    EXPECT_TRUE(notify.Next("STOPPING=1"));
    std::string output;
    EXPECT_EQ(0, Finish(program, output)) << output;

    // The monthly log file in the instance's Logs folder.
    std::vector<std::string> logs;
    for (const auto& entry : std::filesystem::directory_iterator(folders.SettingsFolder() + "/Logs"))
        logs.push_back(entry.path().filename().string());
    ASSERT_EQ(1u, logs.size());
    EXPECT_EQ(0u, logs[0].rfind("ObService-", 0)) << logs[0];
    const std::string log = testing_support::ReadWholeFile(folders.SettingsFolder() + "/Logs/" + logs[0]);
    EXPECT_NE(std::string::npos, log.find("Message from '127.0.0.1,")) << log;
    EXPECT_NE(std::string::npos, log.find("Client registered: domain=")) << log;
}

// An administrator who names no TLS files puts the instance's own into "tls" of its settings folder.
TEST_F(ServiceProgramTest, TakesTheInstancesOwnTlsFilesWhenTheSettingsNameNone)
{
    folders.WriteStorageIni("Ob3Firebird");
    TReplicationSrvSettings settings;
    settings.Load(folders.SettingsFolder());
    settings.SetCertificateFile("");
    settings.SetKeyFile("");
    settings.SetSiteSecretFile("");
    settings.Save(folders.SettingsFolder());
    std::filesystem::create_directories(folders.SettingsFolder() + "/tls");
    for (const char* file : {"server.pem", "server.key", "secret"})
        std::filesystem::copy_file(folders.temp.PathOf(std::string("tls/") + file),
                                   folders.SettingsFolder() + "/tls/" + file);
    TChildProcess program = Start({"--instance", "Main"});
    const std::optional<std::string> ready = notify.Next("READY=1");
    ASSERT_TRUE(ready) << "the service never told the manager it is ready";
    auto client = NewClient(TNotifySocket::PortOf(*ready));
    client->Connect();
    EXPECT_TRUE(client->Protocol()->Registered());
    client->Disconnect();
    ASSERT_EQ(0, ::kill(program.Pid(), SIGTERM));
    std::string output;
    EXPECT_EQ(0, Finish(program, output)) << output;
}

TEST_F(ServiceProgramTest, EndsWithASystemLogLineWhenTheInstanceCannotStart)
{
    struct TCase {
        std::string backend;  // empty: no storage settings file at all
        std::vector<std::string> arguments;
        std::string source;  // the system log's name of the service
        std::string message;
    };
    const std::vector<TCase> cases{
        {"", {"--instance", "Main"}, "HvxObService_Main[", "No database configured"},
        {"-", {"/sMain"}, "HvxObService_Main[", "No database configured"},
        {"Ob3Nothing", {"--instance=Main"}, "HvxObService_Main[", "Unknown database type 'Ob3Nothing'"},
        {"Ob3Firebird", {"/s1st"}, "HvxObService[", "Instancename '1st' is not valid"},
        {"Ob3Firebird", {"--port", "1"}, "HvxObService[", "Unknown argument '--port'"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.message);
        std::filesystem::remove_all(folders.SharedFolder() + "/Config");
        if (c.backend == "-")
            folders.WriteStorageIni("");
        else if (!c.backend.empty())
            folders.WriteStorageIni(c.backend);
        TChildProcess program = Start(c.arguments);
        std::string output;
        EXPECT_NE(0, Finish(program, output));
        // syslog's copy on standard error: "<source><pid>]: <message>".
        const size_t at = output.find(c.source);
        ASSERT_NE(std::string::npos, at) << output;
        EXPECT_NE(std::string::npos, output.find("]: " + c.message, at)) << output;
        // Reported once.
        EXPECT_EQ(std::string::npos, output.find(c.message, output.find(c.message) + 1)) << output;
    }
}

// The bytes of a call's header and the start of its body: a client that stops sending there.
std::string StartOfACall()
{
    std::string bytes;
    const auto word = [&bytes](int32_t value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
    for (int32_t value : {100, 2, 4711, 100, 3}) word(value);
    const uint16_t list = VALTYPE_VALUES;
    bytes.append(reinterpret_cast<const char*>(&list), sizeof list);
    word(10);
    return bytes + "Meth";
}

// The server waits a long time for the rest of a request; a stop does not.
TEST_F(ServiceProgramTest, SigtermEndsTheServiceAtOnceWhileAClientIsStuckInTheMiddleOfARequest)
{
    folders.WriteStorageIni("Ob3Firebird");
    folders.CreateDatabase();
    TReplicationSrvSettings settings;
    settings.Load(folders.SettingsFolder());
    settings.SetReadTimeOut(120000);
    settings.SetWaitForDataTimeOut(120000);
    settings.Save(folders.SettingsFolder());
    TChildProcess program = Start({"--instance", "Main"});
    const std::optional<std::string> ready = notify.Next("READY=1");
    ASSERT_TRUE(ready) << "the service never told the manager it is ready";
    auto stuck = NewClient(TNotifySocket::PortOf(*ready));
    stuck->Connect();
    auto idle = NewClient(TNotifySocket::PortOf(*ready));
    idle->Connect();
    // A whole call, and right behind it the start of the next: once the first is answered, the
    // server reads the second and waits for its rest.
    const TCommandHeader call =
        stuck->SendMethodCall("RemoteDriverServer", "GetDbInfo", 0, PvFactory().CreateValues(std::string()).get());
    const std::string partial = StartOfACall();
    stuck->Protocol()->Connection()->WriteData(partial.data(), static_cast<int64_t>(partial.size()));
    TCommandHeader answer;
    int32_t largeCount = 0;
    EXPECT_EQ("2", stuck->WaitForResult(call, false, "RemoteDriverServer", "GetDbInfo", answer, largeCount)
                       ->GetString("ServerDataVersion", ""));

    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(0, ::kill(program.Pid(), SIGTERM));
    std::string output;
    EXPECT_EQ(0, Finish(program, output)) << output;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
    // Far below the read time-out the stuck request would otherwise be given.
    EXPECT_LT(took.count(), 10000) << output;
    RecordProperty("StoppedAfterMs", static_cast<int>(took.count()));
}

// No method of the replication object takes large parameters: they are read past, and the next
// call on the same connection is answered.
TEST_F(ServiceProgramTest, LargeParametersOfAReplicationCallAreSkippedAndTheConnectionStaysInStep)
{
    folders.WriteStorageIni("Ob3Firebird");
    folders.CreateDatabase();
    TChildProcess program = Start({"--instance", "Main"});
    const std::optional<std::string> ready = notify.Next("READY=1");
    ASSERT_TRUE(ready) << "the service never told the manager it is ready";
    auto client = NewClient(TNotifySocket::PortOf(*ready));
    client->Connect();
    IntfPtr<IPersistentValues> large = PvFactory().CreateValues(std::string());
    large->SetString("Text", std::string(200000, 't'));
    large->SetInteger("Number", 7);
    const TCommandHeader call =
        client->SendMethodCall("RemoteDriverServer", "GetDbInfo", 2, PvFactory().CreateValues(std::string()).get());
    for (int32_t i = 0; i < 2; ++i) client->Protocol()->WriteLargeValue(large->GetItem(i).get());
    TCommandHeader answer;
    int32_t largeCount = 0;
    EXPECT_EQ("2", client->WaitForResult(call, false, "RemoteDriverServer", "GetDbInfo", answer, largeCount)
                       ->GetString("ServerDataVersion", ""));
    EXPECT_EQ("2", client->CallMethod("RemoteDriverServer", "GetDbInfo", PvFactory().CreateValues(std::string()).get())
                       ->GetString("ServerDataVersion", ""));
    client->Disconnect();
    ASSERT_EQ(0, ::kill(program.Pid(), SIGTERM));
    std::string output;
    EXPECT_EQ(0, Finish(program, output)) << output;
}

// A client that vanishes without closing (power cut, network gone) is noticed by keep-alive
// probes, so that the patient its connection holds is let go: the system's socket list shows
// the server's side of a client's connection with its keep-alive timer.
TEST_F(ServiceProgramTest, AClientsConnectionIsWatchedForAPeerThatVanished)
{
    folders.WriteStorageIni("Ob3Firebird");
    TChildProcess program = Start({"--instance", "Main"});
    const std::optional<std::string> ready = notify.Next("READY=1");
    ASSERT_TRUE(ready) << "the service never told the manager it is ready";
    const int port = TNotifySocket::PortOf(*ready);
    auto client = NewClient(port);
    client->Connect();
    TChildProcess sockets("/usr/bin/ss", {"-tnoH", "state", "established", "( sport = :" + std::to_string(port) + " )"},
                          true);
    std::string list;
    while (auto line = sockets.ReadLine(std::chrono::seconds(30))) list += *line + "\n";
    EXPECT_EQ(0, sockets.Wait());
    EXPECT_NE(std::string::npos, list.find("timer:(keepalive")) << list;
    client->Disconnect();
    ASSERT_EQ(0, ::kill(program.Pid(), SIGTERM));
    std::string output;
    EXPECT_EQ(0, Finish(program, output)) << output;
}

TEST(ServiceUnits, TheInstalledUnitsPassTheManagersCheck)
{
    TTempFolder prefix{"service-units"};
    TChildProcess install("/usr/bin/cmake", {"--install", OB_BUILD_DIR, "--prefix", prefix.Path().string(),
                                             "--component", "replication"}, true);
    std::string output;
    while (auto line = install.ReadLine(std::chrono::seconds(120))) output += *line + "\n";
    ASSERT_EQ(0, install.Wait()) << output;
    const std::string units = prefix.PathOf("lib/systemd/system");
    ASSERT_TRUE(std::filesystem::exists(units + "/orbenta-replication@.service")) << output;
    const std::string unit = testing_support::ReadWholeFile(units + "/orbenta-replication@.service");
    EXPECT_NE(std::string::npos, unit.find("ExecStart=" + prefix.PathOf("bin/ObReplicationServer") + " --instance %i\n"));
    // The machine-wide folder with the stored server list stays writable under the read-only system.
    EXPECT_NE(std::string::npos, unit.find("\nReadWritePaths=-/var/lib/orbenta\n")) << unit;

    // The accounts of the service and of the client's scheduled runs, as the system's tool makes
    // them from the installed file in a root of the test's own.
    const std::string root = prefix.PathOf("sysroot");
    std::filesystem::create_directories(root + "/etc");
    TChildProcess sysusers("/usr/bin/systemd-sysusers", {"--root=" + root, prefix.PathOf("lib/sysusers.d/orbenta-replication.conf")}, true);
    std::string made;
    while (auto line = sysusers.ReadLine(std::chrono::seconds(120))) made += *line + "\n";
    ASSERT_EQ(0, sysusers.Wait()) << made;
    const std::string passwd = testing_support::ReadWholeFile(root + "/etc/passwd");
    for (const std::string account : {"orbenta-replication:", "orbenta-replication-client:"})
        EXPECT_NE(std::string::npos, ("\n" + passwd).find("\n" + account)) << passwd;

    // A named instance from the template, and the default instance; any remark of the check fails.
    for (const std::string& name : {std::string("orbenta-replication@Main.service"), std::string("orbenta-replication.service")}) {
        SCOPED_TRACE(name);
        TChildProcess verify("/usr/bin/systemd-analyze", {"verify", units + "/" + name}, true);
        std::string remarks;
        while (auto line = verify.ReadLine(std::chrono::seconds(120))) remarks += *line + "\n";
        EXPECT_EQ(0, verify.Wait()) << remarks;
        EXPECT_EQ("", remarks);

        // The manager's own judgement of the unit's exposure, from 0 (locked down) to 10.
        TChildProcess security("/usr/bin/systemd-analyze", {"security", "--offline=yes", units + "/" + name}, true);
        std::string report;
        while (auto line = security.ReadLine(std::chrono::seconds(120))) report += *line + "\n";
        EXPECT_EQ(0, security.Wait()) << report;
        const std::string overall = "Overall exposure level for " + name + ": ";
        const size_t at = report.find(overall);
        ASSERT_NE(std::string::npos, at) << report;
        double exposure = 10;
        const char* number = report.data() + at + overall.size();
        std::from_chars(number, report.data() + report.size(), exposure);
        EXPECT_LT(exposure, 2.0) << report;
    }
}

}  // namespace
}  // namespace orbenta::service_test
