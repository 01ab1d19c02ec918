// The files an instance of the replication service owns outside the manager: the drop-in in its
// unit's folder and its settings in its settings folder. The layer writes them itself when the
// caller may, else through the helper program ObReplicationAdminHelper started as root; both
// check and write with the code here, so the helper accepts exactly what the layer would write.
#pragma once

#include <string>
#include <vector>

#include "replication/admin/ServiceInstanceAdmin.h"

namespace orbenta {

// The helper program that writes the instance files as root.
inline constexpr const char* AdminHelperName = "ObReplicationAdminHelper";

// Raise Exception with the message when the instance cannot be installed (instance name rule,
// port range, absolute shared folder and display name without control characters), or when the
// unit is not one of ours or the instance name is not valid.
void CheckInstance(const TReplicationSvrInst& instance);
void CheckInstanceToRemove(const std::string& serviceName, const std::string& instanceName);

// The instance of a unit of ours; false for other names.
bool InstanceOfUnit(const std::string& unit, std::string& instance);

std::string DropInFolder(const TServiceAdminPaths& paths, const std::string& serviceName);
// The description a drop-in gives, unescaped; empty when it has none or cannot be read.
std::string ReadDropInDescription(const std::string& dropIn);

// Check first, then write the settings (port, shared folder) and the drop-in safely, or remove
// the drop-in folder and, for a named instance, the settings folder. The settings root belongs to
// the service's account: it and every folder below it are opened from the descriptor of the
// folder above it, which only root may change, never through a link (refused), and the files
// written belong to the writer (mode 0644), whatever was there before.
void WriteInstanceFiles(const TServiceAdminPaths& paths, const TReplicationSvrInst& instance);
void RemoveInstanceFiles(const TServiceAdminPaths& paths, const std::string& serviceName,
                         const std::string& instanceName);

// Whether this process can make the changes of Write/RemoveInstanceFiles itself.
bool MayChangeInstanceFiles(const TServiceAdminPaths& paths, const std::string& serviceName,
                            const std::string& instanceName);

// The helper's arguments for the two operations, and the helper's side: runs the operation the
// arguments name (anything else is refused with an Exception, before anything is written).
std::vector<std::string> WriteInstanceArguments(const TReplicationSvrInst& instance);
std::vector<std::string> RemoveInstanceArguments(const std::string& serviceName, const std::string& instanceName);
void RunInstanceFilesOperation(const TServiceAdminPaths& paths, const std::vector<std::string>& arguments);

}  // namespace orbenta
