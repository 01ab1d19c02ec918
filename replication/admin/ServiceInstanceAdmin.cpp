/*
 * Installs, removes, starts, stops and lists replication instances by combining their files with
 * calls to the service manager. File changes go through ChangeInstanceFiles, which works in this
 * process when it has the permissions and otherwise runs the helper as root. The single-instance
 * operations catch exceptions and report them through their error parameter, while EnumInstances
 * skips an instance it cannot read. Instances are found by their drop-in folders, and port and
 * shared folder are read from the settings.
 */
#include "replication/admin/ServiceInstanceAdmin.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/rtl/Format.h"
#include "replication/admin/InstanceFiles.h"
#include "replication/admin/PrivilegedCommand.h"
#include "replication/server/ReplicationSrvSettings.h"

namespace orbenta {

namespace {

// An Exception carries its text in Message, so that is preferred; other standard exceptions only
// have what().
std::string MessageOf(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message;
    return e.what();
}

// The instance's files, written by this process when it may, else by the helper as root.
void ChangeInstanceFiles(const TServiceAdminPaths& paths, const std::string& serviceName,
                         const std::string& instanceName, const std::function<void()>& inProcess,
                         const std::vector<std::string>& helperArguments)
{
    if (MayChangeInstanceFiles(paths, serviceName, instanceName))
        inProcess();
    else
        RunAdminHelper(helperArguments);
}

}  // namespace

// Several states share a number: "failed" counts as 1 like "inactive", and "reloading" as 4 like
// "active". Any other text gives 0, the value GetServiceState also returns when the query fails.
int32_t ServiceStateNumber(const TUnitState& state)
{
    if (state.ActiveState == "inactive" || state.ActiveState == "failed") return 1;
    if (state.ActiveState == "activating") return 2;
    if (state.ActiveState == "deactivating") return 3;
    if (state.ActiveState == "active" || state.ActiveState == "reloading") return 4;
    return 0;
}

TServiceInstanceAdmin::TServiceInstanceAdmin(TServiceAdminPaths paths, const std::string& busAddress)
    : paths_(std::move(paths)), manager_(busAddress)
{
}

bool TServiceInstanceAdmin::InstallInstance(const TReplicationSvrInst& instance, std::string& error)
{
    try {
        // Refused before polkit would ask anybody.
        CheckInstance(instance);
        const std::string unit = InstanceUnitName(instance.InstanceName);
        ChangeInstanceFiles(
            paths_, unit, instance.InstanceName, [&] { WriteInstanceFiles(paths_, instance); },
            WriteInstanceArguments(instance));
        // The manager must reload after the files are written, else it would go on with the unit
        // as it knew it before the drop-in. Enabling does not start the instance; that is
        // StartInstanceService. When one of these calls fails, the files already written stay.
        manager_.Reload();
        manager_.Enable(unit);
        return true;
    } catch (const std::exception& e) {
        error = MessageOf(e);
        return false;
    }
}

bool TServiceInstanceAdmin::UninstallInstance(const std::string& serviceName, const std::string& instanceName,
                                              std::string& error)
{
    try {
        // Comes before the stop, so that the name of a unit that is not a replication service is
        // refused before anything happens to that unit.
        CheckInstanceToRemove(serviceName, instanceName);
        // A stopped instance is stopped already.
        if (ServiceStateNumber(manager_.State(serviceName)) != 1) manager_.Stop(serviceName);
        // The unit is stopped and disabled before its files go, so a failure up to here leaves
        // them in place for another try.
        manager_.Disable(serviceName);
        ChangeInstanceFiles(
            paths_, serviceName, instanceName, [&] { RemoveInstanceFiles(paths_, serviceName, instanceName); },
            RemoveInstanceArguments(serviceName, instanceName));
        // Makes the manager drop what it had read from the removed drop-in.
        manager_.Reload();
        return true;
    } catch (const std::exception& e) {
        error = MessageOf(e);
        return false;
    }
}

bool TServiceInstanceAdmin::StartInstanceService(const std::string& serviceName, std::string& error)
{
    try {
        manager_.Start(serviceName);
        return true;
    } catch (const std::exception& e) {
        error = MessageOf(e);
        return false;
    }
}

bool TServiceInstanceAdmin::StopServiceByName(const std::string& serviceName, std::string& error)
{
    try {
        manager_.Stop(serviceName);
        return true;
    } catch (const std::exception& e) {
        error = MessageOf(e);
        return false;
    }
}

bool TServiceInstanceAdmin::ServiceExists(const std::string& serviceName, std::string& error)
{
    try {
        // False means either not loaded or not known; only the second fills error. As error is
        // left alone otherwise, the caller should pass it in empty.
        return manager_.State(serviceName).LoadState == "loaded";
    } catch (const std::exception& e) {
        error = "Error checking existance of the '" + serviceName + "' service:\r\n\r\n" + MessageOf(e);
        return false;
    }
}

int32_t TServiceInstanceAdmin::GetServiceState(const std::string& serviceName, std::string& error)
{
    try {
        // A state that is not recognised also gives 0, but without a text in error.
        return ServiceStateNumber(manager_.State(serviceName));
    } catch (const std::exception& e) {
        error = "Error getting status of the '" + serviceName + "' service:\r\n\r\n" + MessageOf(e);
        return 0;
    }
}

std::vector<TReplicationSvrInst> TServiceInstanceAdmin::EnumInstances()
{
    std::vector<TReplicationSvrInst> instances;
    std::error_code code;
    // With the error code, a unit folder that is missing or cannot be opened gives an empty list
    // instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(paths_.UnitConfigFolder, code)) {
        std::string name = entry.path().filename().string();
        if (name.size() <= 2 || name.compare(name.size() - 2, 2, ".d") != 0) continue;
        name.resize(name.size() - 2);
        TReplicationSvrInst instance;
        if (!InstanceOfUnit(name, instance.InstanceName)) continue;
        instance.ServiceDescription = ReadDropInDescription((entry.path() / InstanceDropInName).string());
        // Without our description the folder is not one of our instances.
        if (instance.ServiceDescription.empty()) continue;
        try {
            instance.ServiceName = name;
            instance.DisplayName = instance.ServiceDescription;
            instance.State = ServiceStateNumber(manager_.State(name));
            // Required by the call but not used here: the instance is new, so there are no earlier
            // values to compare.
            bool changed = false;
            ReadInstanceSettings(instance, changed);
        } catch (const std::exception&) {
            continue;  // one instance that cannot be read does not hide the others
        }
        instances.push_back(std::move(instance));
    }
    return instances;
}

void TServiceInstanceAdmin::ReadInstanceSettings(TReplicationSvrInst& instance, bool& changed)
{
    TReplicationSrvSettings settings;
    // If loading throws, instance and changed are still as the caller passed them.
    settings.Load(InstanceSettingsFolder(paths_.SettingsRoot, instance.InstanceName));
    const int32_t port = settings.GetPort();
    const std::string folder = settings.GetObServerFolder();
    // Must be worked out before the two assignments below, which overwrite the old values.
    changed = port != instance.Port || folder != instance.SharedFolder;
    instance.Port = port;
    instance.SharedFolder = folder;
}

// The port must be from 1 to 65535, since the cast to 16 bits would turn 65616 into 80. The answer
// holds for the moment of the call only; another program can take the port right after.
bool IsPortFree(int32_t port)
{
    // All local addresses: both families where the computer has IPv6, else IPv4 alone.
    sockaddr_in6 any6{};
    any6.sin6_family = AF_INET6;
    any6.sin6_addr = in6addr_any;
    any6.sin6_port = htons(static_cast<uint16_t>(port));
    sockaddr_in any4{};
    any4.sin_family = AF_INET;
    any4.sin_addr.s_addr = htonl(INADDR_ANY);
    any4.sin_port = htons(static_cast<uint16_t>(port));
    int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr* address = reinterpret_cast<const sockaddr*>(&any6);
    socklen_t length = sizeof any6;
    if (fd < 0) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address = reinterpret_cast<const sockaddr*>(&any4);
        length = sizeof any4;
    }
    if (fd < 0) return true;  // without sockets nothing holds the port
    // Binding alone is the test; nothing listens, and closing the socket gives the port back. Any
    // failure to bind counts as not free, whatever its reason.
    const bool bound = ::bind(fd, address, length) == 0;
    ::close(fd);
    return bound;
}

}  // namespace orbenta
