// The instance administration against a stand-in of the service manager on a private bus (our
// own dbus-daemon and fake manager program), with its drop-ins and settings in a private folder.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include "platform/tests/TestSupport.h"
#include "replication/admin/ServiceInstanceAdmin.h"
#include "replication/admin/tests/FakeSystemd.h"
#include "replication/server/ReplicationSrvSettings.h"

namespace orbenta {
namespace {

using testing_support::TFakeSystemd;
using testing_support::TTempFolder;

// Qt's bus connections need the application object.
QCoreApplication& Application()
{
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both
    // are static like the object itself. The static also means that the tests share one
    // application, which Qt allows only once at a time.
    static int argc = 1;
    static char name[] = "replication_admin_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

// Gives each test its own folder, bus and fake manager, so units enabled in one test are unknown
// in the next.
class ServiceInstanceAdminTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application();
        manager_.emplace(temp.PathOf(""));
        address = manager_->Address();
        // An empty address means that the daemon or the fake manager did not start. A fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_FALSE(address.empty());
        paths.UnitConfigFolder = temp.PathOf("etc");
        paths.SettingsRoot = temp.PathOf("state");
        // Only the unit folder is made here. The settings root stays absent, which lets the
        // refusal test check that nothing created it.
        std::filesystem::create_directories(paths.UnitConfigFolder);
    }

    // Reading uses the lines up: a second call goes on after the line at which the first one
    // stopped.
    std::vector<std::string> CallsUntil(const std::string& last) { return manager_->CallsUntil(last); }

    TReplicationSvrInst Instance(const std::string& name, int32_t port = 31500)
    {
        TReplicationSvrInst instance;
        instance.InstanceName = name;
        instance.ServiceName = InstanceUnitName(name);
        instance.DisplayName = name.empty() ? "Orbenta Service" : "Orbenta Service (" + name + ")";
        instance.ServiceDescription = "Orbenta Replication Service";
        instance.Port = port;
        // The blank and the "%" are there on purpose: both need special treatment in the drop-in,
        // but must come back unchanged from the settings.
        instance.SharedFolder = temp.PathOf("shared folder 100%");
        return instance;
    }

    // Members are destroyed in reverse order, so the daemon, declared last, goes before the folder
    // that holds its socket.
    TTempFolder temp{"service-admin"};
    std::string address;
    TServiceAdminPaths paths;

private:
    std::optional<TFakeSystemd> manager_;
};

TEST_F(ServiceInstanceAdminTest, InstallWritesDropInAndSettingsAndTheListFindsTheInstance)
{
    TServiceInstanceAdmin admin(paths, address);
    std::string error;
    ASSERT_TRUE(admin.InstallInstance(Instance("Main", 31555), error)) << error;

    const std::filesystem::path dropIn =
        std::filesystem::path(paths.UnitConfigFolder) / "orbenta-replication@Main.service.d" / InstanceDropInName;
    const std::string text = testing_support::ReadWholeFile(dropIn);
    EXPECT_NE(std::string::npos, text.find("\nDescription=Orbenta Service (Main)\n")) << text;
    // "%" would be a specifier of the unit file, a blank would split the path list.
    EXPECT_NE(std::string::npos, text.find("\nReadWritePaths=-\"" + temp.PathOf("shared folder 100%%") + "\"\n"))
        << text;

    // The settings are read back through the server's own class, which shows that the server would
    // find port and folder where the installation put them.
    TReplicationSrvSettings settings;
    settings.Load(temp.PathOf("state/ObReplicationServer_Main"));
    EXPECT_EQ(31555, settings.GetPort());
    EXPECT_EQ(temp.PathOf("shared folder 100%"), settings.GetObServerFolder());

    // The comparison is exact, so it also fixes the order: the manager reloads its unit files
    // before the unit is enabled.
    const std::vector<std::string> calls = CallsUntil("CALL EnableUnitFiles");
    EXPECT_EQ((std::vector<std::string>{"CALL Reload", "CALL EnableUnitFiles orbenta-replication@Main.service"}), calls);

    const std::vector<TReplicationSvrInst> found = admin.EnumInstances();
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ("Main", found[0].InstanceName);
    EXPECT_EQ("orbenta-replication@Main.service", found[0].ServiceName);
    EXPECT_EQ("Orbenta Service (Main)", found[0].DisplayName);
    EXPECT_EQ(31555, found[0].Port);
    EXPECT_EQ(temp.PathOf("shared folder 100%"), found[0].SharedFolder);
    // State 1 stands for a unit that is not running; the next test sees it change to 4 after a
    // start and back to 1 after a stop.
    EXPECT_EQ(1, found[0].State);
}

TEST_F(ServiceInstanceAdminTest, StartStopAndStatePolling)
{
    TServiceInstanceAdmin admin(paths, address);
    std::string error;
    ASSERT_TRUE(admin.InstallInstance(Instance(""), error)) << error;
    const std::string unit = "orbenta-replication.service";
    EXPECT_TRUE(admin.ServiceExists(unit, error)) << error;
    // This instance was never installed, so the fake manager reports its LoadState as "not-found".
    EXPECT_FALSE(admin.ServiceExists("orbenta-replication@Other.service", error));
    EXPECT_EQ(1, admin.GetServiceState(unit, error));
    ASSERT_TRUE(admin.StartInstanceService(unit, error)) << error;
    EXPECT_EQ(4, admin.GetServiceState(unit, error));
    ASSERT_TRUE(admin.StopServiceByName(unit, error)) << error;
    EXPECT_EQ(1, admin.GetServiceState(unit, error));
    // The manager's own text reaches the caller.
    EXPECT_FALSE(admin.StartInstanceService("orbenta-replication@Other.service", error));
    // The text comes from the fake manager's NoSuchUnit reply, so finding it here shows that the
    // bus error is passed on and not replaced.
    EXPECT_NE(std::string::npos, error.find("Unit orbenta-replication@Other.service not found.")) << error;

    const std::vector<TReplicationSvrInst> found = admin.EnumInstances();
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ("", found[0].InstanceName);
}

TEST_F(ServiceInstanceAdminTest, UninstallRemovesANamedInstanceAndKeepsTheDefaultInstancesSettings)
{
    TServiceInstanceAdmin admin(paths, address);
    std::string error;
    ASSERT_TRUE(admin.InstallInstance(Instance("Main"), error)) << error;
    ASSERT_TRUE(admin.InstallInstance(Instance(""), error)) << error;
    ASSERT_TRUE(admin.StartInstanceService("orbenta-replication@Main.service", error)) << error;

    ASSERT_TRUE(admin.UninstallInstance("orbenta-replication@Main.service", "Main", error)) << error;
    ASSERT_TRUE(admin.UninstallInstance("orbenta-replication.service", "", error)) << error;
    EXPECT_FALSE(std::filesystem::exists(temp.PathOf("etc/orbenta-replication@Main.service.d")));
    EXPECT_FALSE(std::filesystem::exists(temp.PathOf("etc/orbenta-replication.service.d")));
    EXPECT_FALSE(std::filesystem::exists(temp.PathOf("state/ObReplicationServer_Main")));
    // The named instance loses its settings folder, while the default instance loses its drop-in
    // only and keeps its settings file.
    EXPECT_TRUE(std::filesystem::exists(temp.PathOf("state/ObReplicationServer/OrbentaServer.dat")));
    EXPECT_TRUE(admin.EnumInstances().empty());
    // The running instance was stopped before it was disabled.
    const std::vector<std::string> calls = CallsUntil("CALL DisableUnitFiles orbenta-replication@Main");
    // The calls were read up to the first DisableUnitFiles for this instance, so finding the stop
    // among them proves the order. The search text ends before ".service" because CallsUntil
    // compares only the start of a line.
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "CALL StopUnit orbenta-replication@Main.service"));
}

TEST_F(ServiceInstanceAdminTest, RefusesWhatCannotBecomeAUnitAndWritesNothing)
{
    TServiceInstanceAdmin admin(paths, address);
    struct TCase {
        std::string instance;
        std::string folder;
        std::string message;
    };
    // The first two names fail on a leading digit and on a dash. The last folder begins as an
    // absolute path, but its line breaks would add a section and a setting of their own to the
    // drop-in.
    const std::vector<TCase> cases{
        {"1abc", temp.PathOf("shared"), "Instancename '1abc' is not valid"},
        {"a-b", temp.PathOf("shared"), "Instancename 'a-b' is not valid"},
        {"Main", "relative/shared", "Shared folder 'relative/shared' is not a valid absolute path"},
        {"Main", temp.PathOf("x") + "\n[Service]\nUser=root", "is not a valid absolute path"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.instance + " " + c.folder);
        TReplicationSvrInst instance = Instance(c.instance);
        instance.SharedFolder = c.folder;
        std::string error;
        EXPECT_FALSE(admin.InstallInstance(instance, error));
        EXPECT_NE(std::string::npos, error.find(c.message)) << error;
    }
    // Both checks run after all the cases, so they show that validation comes before the first
    // write, for the drop-in as well as for the settings.
    EXPECT_TRUE(std::filesystem::is_empty(paths.UnitConfigFolder));
    EXPECT_FALSE(std::filesystem::exists(paths.SettingsRoot));
}

TEST(ServicePort, IsFreeUntilAServerListensOnIt)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one at bind and getsockname then tells which. A
    // fixed number could collide with another program on the machine.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(0, ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ASSERT_EQ(0, ::listen(fd, 1));
    const int port = ntohs(address.sin_port);
    EXPECT_FALSE(IsPortFree(port));
    ::close(fd);
    // No connection was ever accepted on the socket, so nothing lingers on the port and it is free
    // again right after the close.
    EXPECT_TRUE(IsPortFree(port));
}

}  // namespace
}  // namespace orbenta
