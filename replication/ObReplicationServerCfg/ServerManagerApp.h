// What the server manager's windows share: where the instance administration writes and which
// service manager it speaks to, the server program it installs, the build's version text and the
// program's language set-up.
#pragma once

#include <string>

#include "replication/admin/ServiceInstanceAdmin.h"

namespace orbenta {

struct TServerManagerSetup {
    TServiceAdminPaths Paths;
    // Empty: the system bus.
    std::string BusAddress;
    // The replication server program beside the manager.
    std::string ServerProgram;
};

// The manager's version as built ("1.0.0.0"), with "-Beta" after it for a private build.
std::string ServerManagerVersionText();
// The version of the server program: the build's, empty when the program is not there.
std::string ServerProgramVersionText(const std::string& ServerProgram);

// The language sections of the manager's texts, registered once, the manager then activated;
// and the backends the service serves, each with its configuration page, for the database
// dialog. Main thread, before a window registers the backends.
void StartServerManager();

// The text of a service state number (1 stopped ... 4 running; others unknown).
std::string ServiceStateText(int32_t State);

}  // namespace orbenta
