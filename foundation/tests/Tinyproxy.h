// tinyproxy for the tests of HTTP clients: started by the test in the foreground on a free
// loopback port with a configuration of its own, optionally demanding basic authentication.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/tests/ChildProcess.h"
#include "platform/tests/TestSupport.h"

namespace orbenta::testing_support {

inline uint16_t FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    ::close(fd);
    return ntohs(addr.sin_port);
}

inline bool AcceptsConnections(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return ok;
}
inline std::string FindProgram(const std::string& name)
{
    for (const char* folder : {"/usr/bin/", "/usr/sbin/", "/usr/local/bin/"}) {
        if (::access((folder + name).c_str(), X_OK) == 0) return folder + name;
    }
    return {};
}

// The user name and password of a proxy that demands basic authentication.
inline constexpr const char* TinyproxyUser = "proxyuser";
inline constexpr const char* TinyproxyPassword = "s3cret";

// tinyproxy in the foreground on a free loopback port with a configuration of its own, stopped
// when the object goes.
class TTinyproxy {
public:
    TTinyproxy(const testing_support::TTempFolder& folder, bool basicAuth) : port_(FreeLoopbackPort())
    {
        const std::string program = FindProgram("tinyproxy");
        if (program.empty()) return;
        std::string config = "Port " + std::to_string(port_) +
                             "\nListen 127.0.0.1\nTimeout 10\nMaxClients 8\nLogLevel Critical\nAllow 127.0.0.1\n";
        if (basicAuth) config += std::string("BasicAuth ") + TinyproxyUser + " " + TinyproxyPassword + "\n";
        const std::string file = folder.WriteFile(basicAuth ? "auth.conf" : "open.conf", config);
        process_ = std::make_unique<testing_support::TChildProcess>(program, std::vector<std::string>{"-d", "-c", file});
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (process_->Started() && std::chrono::steady_clock::now() < end) {
            if (AcceptsConnections(port_)) {
                running_ = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    bool Running() const { return running_; }
    uint16_t Port() const { return port_; }

private:
    uint16_t port_;
    std::unique_ptr<testing_support::TChildProcess> process_;
    bool running_ = false;
};
}  // namespace orbenta::testing_support
