// The servers the open patient may be replicated to, as the drop-down menu of the replication
// button offers them: every server of the list the configured server keeps, except this computer
// itself (127.0.0.1 or the address of one of its adapters).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/mainwindow/LocalAdapters.h"
#include "remoting/replication/ReplicationHost.h"

namespace orbenta {

struct TReplicationMenuEntry {
    TReplicationHost Server;
    // The description, or "host:port" without one.
    std::string Caption;
};

// The entries in list order. Resolve answers a host's IPv4 address in network byte order and
// raises when it has none; such a host stays.
std::vector<TReplicationMenuEntry> ReplicationMenuEntries(
    const std::vector<TReplicationHost>& Servers, const TAdapterList& Adapters,
    const std::function<uint32_t(const std::string& Host)>& Resolve);

}  // namespace orbenta
