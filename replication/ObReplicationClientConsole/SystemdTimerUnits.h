// The console client as a scheduled job: a systemd service that runs it once and a timer that
// starts the service every hour (and at the next start when the machine was off). The units go
// where the service manager reads them: the system's units for root, else the user's own.
#pragma once

#include <string>
#include <vector>

namespace orbenta {

inline constexpr const char* ReplicationClientUnitName = "orbenta-replication-client";

// /etc/systemd/system for root, else ${XDG_CONFIG_HOME:-~/.config}/systemd/user.
std::string ReplicationClientUnitFolder();

// The system account the system's service runs the client as (never root); made by the
// replication component's sysusers file.
inline constexpr const char* ReplicationClientServiceUser = "orbenta-replication-client";

// The account the service of the units of ReplicationClientUnitFolder runs as: for the system's
// units ReplicationClientServiceUser, for a user's own none (the user).
std::string ReplicationClientUnitUser();

// Writes "<name>.service" (running program with arguments, as user unless empty, with its state
// folder as home) and "<name>.timer" into folder, each replaced whole. Raises Exception with the
// reason when a file cannot be written.
void InstallReplicationClientUnits(const std::string& folder, const std::string& program,
                                   const std::vector<std::string>& arguments, const std::string& user);
// Removes both files where they exist; raises when one exists and cannot be removed.
void UnInstallReplicationClientUnits(const std::string& folder);

}  // namespace orbenta
