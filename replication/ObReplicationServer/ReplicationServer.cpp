#include "replication/ObReplicationServer/ReplicationServer.h"

#include <unistd.h>

#include <cerrno>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"

namespace orbenta {

namespace {

// The value the server hands to every connection's socket layer.
constexpr int32_t SocketLayerValue = 300000;
constexpr size_t MaxSecretSize = 4096;

}  // namespace

std::string ReadSiteSecretFile(const std::string& fileName)
{
    int openError = 0;
    const int fd = OpenRegularFileForReading(fileName, MaxSecretSize, openError);
    if (fd < 0) throw Exception(Format("Cannot read the site secret file %s: %s", fileName, SysErrorMessage(openError)));
    std::string secret(MaxSecretSize + 1, '\0');
    const ssize_t size = ::read(fd, secret.data(), secret.size());
    const int error = errno;
    ::close(fd);
    if (size < 0) throw Exception(Format("Cannot read the site secret file %s: %s", fileName, SysErrorMessage(error)));
    secret.resize(static_cast<size_t>(size));
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
    if (secret.empty()) throw Exception(Format("Cannot read the site secret file %s: %s", fileName, "the file is empty"));
    return secret;
}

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
