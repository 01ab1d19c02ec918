/*
 * Copies an instance's settings into the base server at construction and narrows the base's
 * connection counts down to two events, the first client's coming and the last one's going.
 * Objects for a connection come from the registry, which is also told of each connection that
 * goes. The client flag changes before the matching event fires, so a handler that asks HasClients
 * sees the new state.
 */
#include "replication/ObReplicationServer/ReplicationServer.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "replication/common/SiteSecretFile.h"

namespace orbenta {

namespace {

// The value the server hands to every connection's socket layer.
constexpr int32_t SocketLayerValue = 300000;

}  // namespace

TReplicationServer::TReplicationServer(TReplicationSrvSettings& settings, const TReplicationObjectRegistry& objects,
                                       TReplicationObjectContext& context)
    : THvxTcpObjectsServer("Orbenta Server", static_cast<uint32_t>(settings.GetWriteTimeOut()),
                           static_cast<uint32_t>(settings.GetReadTimeOut()),
                           static_cast<uint32_t>(settings.GetWaitForDataTimeOut()), SocketLayerValue, 100,
                           "Replication Server"),
      objects_(objects),
      context_(context)
{
    Address = settings.GetAddress();
    Port = settings.GetPort();
    MaxConnections = settings.GetMaxConnections();
    HandshakeTimeOut = static_cast<uint32_t>(settings.GetHandshakeTimeOut());
    Tls.CertificateFile = settings.GetCertificateFile();
    Tls.KeyFile = settings.GetKeyFile();
    if (const std::string file = settings.GetSiteSecretFile(); !file.empty()) Tls.SiteSecret = ReadSiteSecretFile(file);
}

// Stops here, while the overrides and hasClients_ still exist; from the base destructor a late
// callback would not reach them.
TReplicationServer::~TReplicationServer() { Shutdown(); }

void TReplicationServer::ConnectionAdded(const std::string&, const TConnectionProtocol*, int count)
{
    // The count includes the new connection: 1 is the step from none to one, while 2 or more
    // change nothing.
    if (count != 1) return;
    hasClients_ = true;
    if (OnFirstClient) OnFirstClient();
}

void TReplicationServer::ConnectionRemoved(const std::string&, const TConnectionProtocol* connection, int count)
{
    // Ahead of the count check, so that the registry also hears of a connection that goes while
    // others stay.
    objects_.ConnectionRemoved(connection, context_);
    if (count != 0) return;
    hasClients_ = false;
    if (OnNoClients) OnNoClients();
}

std::unique_ptr<TServerObject> TReplicationServer::CreateObject(TConnectionProtocol& connection,
                                                                const std::string& name)
{
    return objects_.Create(connection, name, context_);
}

}  // namespace orbenta
