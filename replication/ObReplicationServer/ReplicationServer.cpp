#include "replication/ObReplicationServer/ReplicationServer.h"

#include <filesystem>
#include <system_error>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "replication/common/SiteSecretFile.h"

namespace orbenta {

namespace {

// The value the server hands to every connection's socket layer.
constexpr int32_t SocketLayerValue = 300000;

}  // namespace

namespace {

// The setting's file, else the instance's own file of that name when there is one.
std::string TlsFileOf(const std::string& setting, const std::string& settingsFolder, const char* name)
{
    if (!setting.empty()) return setting;
    const std::filesystem::path own = std::filesystem::path(settingsFolder) / "tls" / name;
    std::error_code error;
    return std::filesystem::is_regular_file(own, error) ? own.string() : std::string();
}

}  // namespace

TReplicationServer::TReplicationServer(TReplicationSrvSettings& settings, const std::string& settingsFolder,
                                       const TReplicationObjectRegistry& objects, TReplicationObjectContext& context)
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
    Tls.CertificateFile = TlsFileOf(settings.GetCertificateFile(), settingsFolder, "server.pem");
    Tls.KeyFile = TlsFileOf(settings.GetKeyFile(), settingsFolder, "server.key");
    if (const std::string file = TlsFileOf(settings.GetSiteSecretFile(), settingsFolder, "secret"); !file.empty())
        Tls.SiteSecret = ReadSiteSecretFile(file);
}

TReplicationServer::~TReplicationServer() { Shutdown(); }

void TReplicationServer::ConnectionAdded(const std::string&, const TConnectionProtocol*, int count)
{
    if (count != 1) return;
    hasClients_ = true;
    if (OnFirstClient) OnFirstClient();
}

void TReplicationServer::ConnectionRemoved(const std::string&, const TConnectionProtocol* connection, int count)
{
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
