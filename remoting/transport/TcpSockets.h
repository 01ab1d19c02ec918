// Opening TCP sockets: a client's connect and a server's listening socket.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/rtl/UniqueFd.h"

namespace orbenta {

// A peer that vanished without closing (its machine lost power or the network) is noticed after
// about `after` of silence, by keep-alive probes and by data it does not acknowledge: the
// socket's calls then fail as for a closed connection.
void DetectDeadPeer(int fd, std::chrono::milliseconds after);

// A connected socket, or an empty one with the system's error code in errorCode. With cancelled,
// the connect is given up (ECANCELED) soon after cancelled() turns true.
TUniqueFd ConnectTcp(const std::string& host, int port, int& errorCode,
                     const std::function<bool()>& cancelled = nullptr);

// A listening socket on address (empty: all addresses) and port (0: one the system chooses).
class TTcpListener {
public:
    // Raises EHvxConnectionException when the port cannot be bound.
    TTcpListener(const std::string& address, int port);
    int Port() const { return port_; }
    // The next connection; an empty socket once Shutdown was called or on an error.
    TUniqueFd Accept();
    // Makes a waiting Accept return.
    void Shutdown();

private:
    TUniqueFd socket_;
    int port_ = 0;
};

}  // namespace orbenta
