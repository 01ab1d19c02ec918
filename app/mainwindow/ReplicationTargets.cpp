/*
 * Filters the server list down to the menu entries by resolving each host and dropping those whose
 * address belongs to this computer. The result keeps the order of the list, and each entry carries
 * its server together with the text to show.
 */
#include "app/mainwindow/ReplicationTargets.h"

#include <exception>

#include "platform/rtl/Format.h"

namespace orbenta {

std::vector<TReplicationMenuEntry> ReplicationMenuEntries(
    const std::vector<TReplicationHost>& Servers, const TAdapterList& Adapters,
    const std::function<uint32_t(const std::string& Host)>& Resolve)
{
    std::vector<TReplicationMenuEntry> entries;
    for (const TReplicationHost& server : Servers) {
        // Stays 0 when Resolve raises. One unknown host thus neither ends the loop nor matches the
        // loopback address below.
        uint32_t address = 0;
        try {
            address = Resolve(server.Host);
        } catch (const std::exception&) {
            // Unknown here: perhaps reachable from the server's side, so it is offered.
        }
        const std::string dotted = IpToString(address);
        if (dotted == "127.0.0.1" || FindAdapter(Adapters, dotted) != nullptr) continue;
        // A server without a description shows as, for example, "server1:4000".
        const std::string caption =
            server.Description.empty() ? Format("%s:%d", server.Host, server.Port) : server.Description;
        entries.push_back({server, caption});
    }
    return entries;
}

}  // namespace orbenta
