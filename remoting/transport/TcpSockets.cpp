/*
 * Opens TCP sockets for both ends of a connection and sets their options. The client's connect and
 * the listener's constructor walk the address list from getaddrinfo in order and keep the first
 * entry that works, so a name may lead to IPv4 or IPv6. Connected and accepted sockets get
 * TCP_NODELAY here, while DetectDeadPeer is a separate step that a caller applies to a socket it
 * already has.
 */
#include "remoting/transport/TcpSockets.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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

void DetectDeadPeer(int fd, std::chrono::milliseconds after)
{
    // Probes start after a third of the time, three of them, a ninth apart (whole seconds).
    const int idle = std::max<int>(1, static_cast<int>(after.count() / 3000));
    // For 90000 ms the first probe goes out after 30 s of silence and the next ones 10 s apart.
    // The division cuts fractions, so 5000 ms would give an interval of 0, which the system
    // refuses; max makes it 1.
    const int interval = std::max<int>(1, static_cast<int>(after.count() / 9000));
    const int probes = 3, on = 1;
    // Milliseconds, unlike the keep-alive values. It covers sent data that stays unacknowledged,
    // when the connection is not idle and no keep-alive probes run.
    const auto userTimeout = static_cast<unsigned>(after.count());
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout);
}

namespace {
// A connect that looks at cancelled between short waits; 0 or the error.
int ConnectCancellable(int fd, const sockaddr* address, socklen_t length, const std::function<bool()>& cancelled)
{
    // The old flags are put back at the end, so the caller gets a socket that blocks as before.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int error = 0;
    if (::connect(fd, address, length) != 0) {
        error = errno;
        // An interrupted connect goes on in the background just like one in progress, so both are
        // waited for and connect is not called again.
        while (error == EINPROGRESS || error == EINTR) {
            if (cancelled()) {
                error = ECANCELED;
                break;
            }
            pollfd wait{fd, POLLOUT, 0};
            // The 100 ms bound how long a cancellation can go unnoticed.
            const int ready = ::poll(&wait, 1, 100);
            if (ready < 0 && errno != EINTR) {
                error = errno;
                break;
            }
            // A timeout or an interrupted poll leaves error as it was, so the loop goes round and
            // asks cancelled() again.
            if (ready <= 0) continue;
            // A writable socket only says that the connect has ended. SO_ERROR tells how: 0 for
            // success, otherwise the reason, which becomes the result.
            socklen_t size = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
            break;
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    return error;
}
}  // namespace

TUniqueFd ConnectTcp(const std::string& host, int port, int& errorCode, const std::function<bool()>& cancelled)
{
    errorCode = 0;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        // Resolver codes are not errno values, so they are mapped to one that the caller can turn
        // into text.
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
        if (cancelled) {
            if ((errorCode = ConnectCancellable(fd.Get(), entry->ai_addr, entry->ai_addrlen, cancelled)) != 0) {
                // Cancelling gives up the whole list; any other failure moves on to the next
                // address.
                if (errorCode == ECANCELED) break;
                continue;
            }
        } else if (::connect(fd.Get(), entry->ai_addr, entry->ai_addrlen) != 0) {
            errorCode = errno;
            continue;
        }
        SetNoDelay(fd.Get());
        // Clears what an earlier address left behind: if the first was refused and the second
        // connects, the caller must see 0.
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
    // Takes effect only with a null host, where it yields the wildcard address instead of
    // loopback.
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(address.empty() ? nullptr : address.c_str(), service.c_str(), &hints, &found) != 0)
        throw EHvxConnectionException(Format("Cannot resolve '%s'", address));
    int error = 0;
    for (addrinfo* entry = found; entry != nullptr && socket_.Get() < 0; entry = entry->ai_next) {
        TUniqueFd fd(::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol));
        // Lets a restarted server bind its port while old connections still linger in TIME_WAIT.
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
    // With port 0 the system has picked the number, so the real one is read back for Port().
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

// The descriptor stays open, so its number cannot be reused while another thread is still inside
// Accept.
void TTcpListener::Shutdown() { ::shutdown(socket_.Get(), SHUT_RDWR); }

}  // namespace orbenta
