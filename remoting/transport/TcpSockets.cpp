#include "remoting/transport/TcpSockets.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/rtl/Format.h"
#include "remoting/RemotingErrors.h"

namespace orbenta {

namespace {
// Calls and their results are small writes that must leave at once.
void SetNoDelay(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}
}  // namespace

TUniqueFd ConnectTcp(const std::string& host, int port, int& errorCode)
{
    errorCode = 0;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        errorCode = rc == EAI_SYSTEM ? errno : EHOSTUNREACH;
        return TUniqueFd();
    }
    TUniqueFd connected;
    for (addrinfo* entry = found; entry != nullptr && connected.Get() < 0; entry = entry->ai_next) {
        TUniqueFd fd(::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol));
        if (fd.Get() < 0) {
            errorCode = errno;
            continue;
        }
        if (::connect(fd.Get(), entry->ai_addr, entry->ai_addrlen) != 0) {
            errorCode = errno;
            continue;
        }
        SetNoDelay(fd.Get());
        errorCode = 0;
        connected = std::move(fd);
    }
    ::freeaddrinfo(found);
    return connected;
}

TTcpListener::TTcpListener(const std::string& address, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(address.empty() ? nullptr : address.c_str(), service.c_str(), &hints, &found) != 0)
        throw EHvxConnectionException(Format("Cannot resolve '%s'", address));
    int error = 0;
    for (addrinfo* entry = found; entry != nullptr && socket_.Get() < 0; entry = entry->ai_next) {
        TUniqueFd fd(::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol));
        const int on = 1;
        ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (fd.Get() < 0 || ::bind(fd.Get(), entry->ai_addr, entry->ai_addrlen) != 0 || ::listen(fd.Get(), 16) != 0) {
            error = errno;
            continue;
        }
        socket_ = std::move(fd);
    }
    ::freeaddrinfo(found);
    if (socket_.Get() < 0)
        throw EHvxConnectionException(Format("Cannot listen on port %d: %s", port, std::strerror(error)));
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

TUniqueFd TTcpListener::Accept()
{
    for (;;) {
        const int fd = ::accept4(socket_.Get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            SetNoDelay(fd);
            return TUniqueFd(fd);
        }
        if (errno != EINTR) return TUniqueFd();
    }
}

void TTcpListener::Shutdown() { ::shutdown(socket_.Get(), SHUT_RDWR); }

}  // namespace orbenta
