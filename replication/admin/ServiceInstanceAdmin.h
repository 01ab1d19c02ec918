// The replication service instances of this computer, as the configuration program manages them:
// each is a systemd unit of the service ("orbenta-replication@<instance>.service", the default
// instance "orbenta-replication.service") with a drop-in of ours that gives its description and
// the shared folder it may write, and its settings (port, shared folder) in its settings folder.
// Operations that can fail return false with the message for the caller to show.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "replication/admin/SystemdManager.h"

namespace orbenta {

// One installed or to-be-installed instance.
struct TReplicationSvrInst {
    std::string ProgramPath;
    std::string ServiceName;  // the unit's name
    std::string DisplayName;
    std::string ServiceDescription;
    std::string InstanceName;  // empty: the default instance
    // 1 stopped, 2 starting, 3 stopping, 4 running; 0 unknown.
    int32_t State = 0;
    int32_t Port = 31000;
    std::string SharedFolder;

    void Assign(const TReplicationSvrInst& other) { *this = other; }
};

// Where the administration writes: the folder of the administrator's units (the drop-ins) and
// the folder that holds every instance's settings folder (the service's state folder).
struct TServiceAdminPaths {
    std::string UnitConfigFolder = "/etc/systemd/system";
    std::string SettingsRoot = "/var/lib/orbenta-replication";
};

// The unit of an instance.
std::string InstanceUnitName(const std::string& instanceName);
// The drop-in of ours in an instance's unit folder.
inline constexpr const char* InstanceDropInName = "orbenta-instance.conf";

class TServiceInstanceAdmin {
public:
    // An empty busAddress is the system bus.
    explicit TServiceInstanceAdmin(TServiceAdminPaths paths = {}, const std::string& busAddress = {});

    // Writes the settings (port and shared folder) and the drop-in, reloads the manager and
    // enables the unit (it starts with the computer). The instance name must be empty or valid
    // ("Instancename '%s' is not valid"); the shared folder an absolute path without control
    // characters.
    bool InstallInstance(const TReplicationSvrInst& instance, std::string& error);
    // Stops (a stopped one is no error) and disables the unit, removes the drop-in and, for a
    // named instance, its settings folder; the default instance's settings are kept.
    bool UninstallInstance(const std::string& serviceName, const std::string& instanceName, std::string& error);
    bool StartInstanceService(const std::string& serviceName, std::string& error);
    bool StopServiceByName(const std::string& serviceName, std::string& error);
    // Whether the unit is installed (found by the manager).
    bool ServiceExists(const std::string& serviceName, std::string& error);
    // The state number; 0 on a failure (with error).
    int32_t GetServiceState(const std::string& serviceName, std::string& error);
    // The instances installed by this administration (one drop-in each), with state, port and
    // shared folder; an instance that cannot be read is skipped.
    std::vector<TReplicationSvrInst> EnumInstances();
    // The record takes the settings' port and shared folder; changed when they differ.
    void ReadInstanceSettings(TReplicationSvrInst& instance, bool& changed);

    const TServiceAdminPaths& Paths() const { return paths_; }

private:
    TServiceAdminPaths paths_;
    TSystemdManager manager_;
};

// The systemd state as a state number.
int32_t ServiceStateNumber(const TUnitState& state);

// Whether a TCP socket can be bound to the port on all local addresses.
bool IsPortFree(int32_t port);

}  // namespace orbenta
