// The replication service's object server: "Orbenta Server" on the instance's port, with the
// instance's time-outs and TLS settings, publishing the replication objects, and telling the
// service when the first client came and when the last one went.
#pragma once

#include <atomic>
#include <functional>

#include "replication/server/ObjectsServer.h"
#include "replication/server/ReplicationObjects.h"
#include "replication/server/ReplicationSrvSettings.h"

namespace orbenta {

class TReplicationServer final : public THvxTcpObjectsServer {
public:
    // Takes port, address, time-outs, client cap and the TLS files from settings; raises when the
    // site secret file cannot be read. Objects and context must outlive the server.
    TReplicationServer(TReplicationSrvSettings& settings, const TReplicationObjectRegistry& objects,
                       TReplicationObjectContext& context);
    ~TReplicationServer() override;

    // On the service thread.
    std::function<void()> OnFirstClient;
    std::function<void()> OnNoClients;
    bool HasClients() const { return hasClients_; }

    void ConnectionAdded(const std::string& peer, const TConnectionProtocol* connection, int count) override;
    void ConnectionRemoved(const std::string& peer, const TConnectionProtocol* connection, int count) override;
    std::unique_ptr<TServerObject> CreateObject(TConnectionProtocol& connection, const std::string& name) override;

private:
    const TReplicationObjectRegistry& objects_;
    TReplicationObjectContext& context_;
    std::atomic<bool> hasClients_{false};
};

}  // namespace orbenta
