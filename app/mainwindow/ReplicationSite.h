// How the main window's replication reaches the site's servers: clients that speak TLS with the
// site's CA file and prove the site secret, both from the program settings.
#pragma once

#include <string>

#include "remoting/replication/ReplicationMgr.h"

namespace orbenta {

struct TProgramSettings;

// Why the settings cannot reach a replication server (which setting is missing); empty when they
// can.
std::string MissingReplicationSiteSettings(const TProgramSettings& Settings);

// New replication clients with the main program's time-outs and the site settings the program
// holds when each client is made.
TReplicationApiFactory ReplicationClientFactory();

}  // namespace orbenta
