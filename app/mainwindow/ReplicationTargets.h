// The servers the open patient may be replicated to, as the drop-down menu of the replication
// button offers them: every server of the list the configured server keeps, except this computer
// itself (any of its adapters' IPv4 addresses, or 127.0.0.1).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/mainwindow/LaterServices.h"

namespace orbenta {

// The IPv4 addresses of the computer's network adapters, dotted.
std::vector<std::string> OwnIPv4Addresses();
// The first IPv4 address of a host name, dotted; none when it cannot be resolved.
std::optional<std::string> ResolveIPv4(const std::string& Host);

struct TReplicationMenuEntry {
    TReplicationServer Server;
    // The description, or "host:port" without one.
    std::string Caption;
};

// The entries in list order; a host that cannot be resolved stays.
std::vector<TReplicationMenuEntry> ReplicationMenuEntries(
    const std::vector<TReplicationServer>& Servers, const std::vector<std::string>& OwnAddresses,
    const std::function<std::optional<std::string>(const std::string& Host)>& Resolve);

}  // namespace orbenta
