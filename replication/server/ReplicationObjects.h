// The remote objects the replication server publishes to its clients, by name. The server asks
// the registry for an object when a client first calls a name on its connection, and tells it
// when a connection ended.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "remoting/protocol/ConnectionProtocol.h"
#include "replication/server/RemoteReplicationObject.h"

namespace orbenta {

struct TPublishedObject {
    // Matched without regard to case.
    std::string Name;
    // On the connection's thread: a new object for that connection (one per connection).
    std::function<std::unique_ptr<TServerObject>(TConnectionProtocol&, TReplicationObjectContext&)> Create;
    // On the service thread after a connection ended (what the object kept for that client is
    // released); may be empty. The connection is an identity only and already gone.
    std::function<void(const TConnectionProtocol*, TReplicationObjectContext&)> ConnectionRemoved;
};

// Filled before the server starts, read only while it runs.
class TReplicationObjectRegistry {
public:
    void Publish(TPublishedObject object);
    // The new object of name; none for a name nothing publishes.
    std::unique_ptr<TServerObject> Create(TConnectionProtocol& connection, const std::string& name,
                                          TReplicationObjectContext& context) const;
    void ConnectionRemoved(const TConnectionProtocol* connection, TReplicationObjectContext& context) const;

private:
    std::vector<TPublishedObject> objects_;
};

// The objects of the replication server: the service calls this once at start. Every remote
// object of the replication server is published here, one Publish each: "RemoteDriverServer"
// (TRemoteReplicationObject), whose patient locks go with their connections.
void PublishReplicationObjects(TReplicationObjectRegistry& registry);

}  // namespace orbenta
