// What the replication service's tests share: an instance's folders as the administration and
// the main program leave them (settings with the site's TLS files, a shared folder whose storage
// settings name the database), the service manager's notification socket, and TLS clients.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "foundation/tests/TestSupport.h"
#include "platform/tests/TestSupport.h"
#include "remoting/RemotingErrors.h"
#include "remoting/client/HvxObjectsClient.h"
#include "remoting/tests/SiteCertificates.h"
#include "replication/server/ReplicationSrvSettings.h"
#include "storage/firebird/FbSchema.h"
#include "storage/firebird/client/FbDatabase.h"

namespace orbenta::service_test {

using remoting_test::TSiteCertificates;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;

inline const TSiteCertificates& Site()
{
    static const TSiteCertificates site;
    return site;
}

// The datagram socket the service manager listens on for READY=1 and the like.
class TNotifySocket {
public:
    explicit TNotifySocket(const std::string& path) : path_(path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~TNotifySocket() { ::close(fd_); }
    TNotifySocket(const TNotifySocket&) = delete;
    TNotifySocket& operator=(const TNotifySocket&) = delete;

    const std::string& Path() const { return path_; }
    // The next notification holding text; none within timeout.
    std::optional<std::string> Next(const std::string& text, std::chrono::seconds timeout = std::chrono::seconds(60))
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd poll{fd_, POLLIN, 0};
            if (::poll(&poll, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t size = ::recv(fd_, buffer, sizeof buffer, 0);
            if (size <= 0) continue;
            std::string message(buffer, static_cast<size_t>(size));
            if (message.find(text) != std::string::npos) return message;
        }
    }
    // The port of "STATUS=Listening on port <n>" in a notification; 0 without.
    static int PortOf(const std::string& message)
    {
        const std::string key = "STATUS=Listening on port ";
        const size_t at = message.find(key);
        return at == std::string::npos ? 0 : std::stoi(message.substr(at + key.size()));
    }

private:
    std::string path_;
    int fd_ = -1;
};

// The folders of the instance Main: state (all instances' settings), the instance's settings
// with port 0 on loopback and the site's TLS files, and a shared folder with a Firebird database
// named in its storage settings.
class TInstanceFolders {
public:
    TInstanceFolders()
    {
        std::filesystem::create_directories(temp.PathOf("tls"));
        for (const char* file : {"server.pem", "server.key", "secret"})
            std::filesystem::copy_file(Site().Path(file), temp.PathOf(std::string("tls/") + file));
        TReplicationSrvSettings settings;
        settings.SetPort(0);
        settings.SetAddress("127.0.0.1");
        settings.SetCertificateFile(temp.PathOf("tls/server.pem"));
        settings.SetKeyFile(temp.PathOf("tls/server.key"));
        settings.SetSiteSecretFile(temp.PathOf("tls/secret"));
        settings.SetObServerFolder(SharedFolder());
        settings.Save(SettingsFolder());
    }
    std::string StateRoot() const { return temp.PathOf("state"); }
    std::string SettingsFolder() const { return InstanceSettingsFolder(StateRoot(), "Main"); }
    std::string SharedFolder() const { return temp.PathOf("shared"); }
    std::string DatabaseFile() const { return temp.PathOf("shared/Database/ORBENTA.FDB"); }
    // The storage settings the main program writes; an empty type writes none.
    void WriteStorageIni(const std::string& backend) const
    {
        std::filesystem::create_directories(SharedFolder() + "/Config");
        std::ofstream ini(SharedFolder() + "/Config/StorageEngine.ini");
        ini << "[Dbase]\nDentistDbType=" << backend << "\n[FirebirdDb]\nServer=\nUser=SYSDBA\nDbFilename="
            << DatabaseFile() << "\n";
    }

    // The schema database the main program or the installer would have made.
    void CreateDatabase() const
    {
        std::filesystem::create_directories(std::filesystem::path(DatabaseFile()).parent_path());
        fb::TFbDatabase database;
        database.Params.Database = DatabaseFile();
        database.Params.User = "SYSDBA";
        fb::CreateFbDatabaseWithSchema(database);
        database.Disconnect();
    }

    TTempFolder temp{"replication-service"};
};

inline std::unique_ptr<THvxTcpObjectsClient> NewClient(int port)
{
    auto client = std::make_unique<THvxTcpObjectsClient>("test", "Orbenta Server", 100, 30000, 10000, 10000, 10000);
    client->Host = "127.0.0.1";
    client->Port = port;
    client->UseMessageLoop = false;
    TTlsSettings tls;
    tls.CaFile = Site().Path("ca.pem");
    tls.SiteSecret = TSiteCertificates::Secret;
    client->Tls = tls;
    return client;
}

// The message of a remote call's error; "no error" when it succeeds.
inline std::string RemoteError(THvxTcpObjectsClient& client, const std::string& object, const std::string& method)
{
    try {
        client.CallMethod(object, method, PvFactory().CreateValues(std::string()).get());
    } catch (const EHvxRemoteException& e) {
        return e.Message;
    }
    return "no error";
}

}  // namespace orbenta::service_test
