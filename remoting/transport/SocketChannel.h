// The byte channel under a TCP connection: plain TCP or TLS, the same to the threads above it.
//
// One thread receives and one thread sends at the same time; Shutdown (from any thread) wakes both
// and makes them end.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/UniqueFd.h"

namespace orbenta {

class TSocketChannel {
public:
    virtual ~TSocketChannel() = default;
    // Up to count bytes, blocking until some arrive; 0 when the peer closed or the channel was
    // shut down. An error raises "Error reading data from socket: " and the system's text.
    int64_t Receive(void* buffer, int64_t count);
    // Receive without waiting: -1 when no bytes can be had just now.
    virtual int64_t ReceiveReady(void* buffer, int64_t count) = 0;
    // Blocks until ReceiveReady may find bytes, the peer closed or the channel was shut down.
    virtual void WaitReadable() = 0;
    // All bytes, blocking. An error raises "Error writing data to socket: %d - %s".
    virtual void SendAll(const void* buffer, int64_t count) = 0;
    virtual void Shutdown() = 0;
};

// Plain TCP: for peers outside the system that speak nothing else.
std::unique_ptr<TSocketChannel> NewPlainChannel(TUniqueFd socket);

// TLS between our own programs: the server's certificate checked against the site's CA, the
// client's membership of the site proven by the site's secret (a keyed hash over key material of
// this very TLS session, so the secret itself never travels and a proof cannot be replayed).
struct TTlsSettings {
    // Client: the site's CA certificates (PEM). Server: its certificate chain and key (PEM).
    std::string CaFile;
    std::string CertificateFile;
    std::string KeyFile;
    // The per-site secret both sides know; never logged.
    std::string SiteSecret;
};

// Client side on a connected socket: handshake, certificate check for host, site proof, the
// server's acceptance. Raises EHvxConnectionException with the reason; the socket is closed then.
std::unique_ptr<TSocketChannel> NewTlsClientChannel(TUniqueFd socket, const std::string& host,
                                                    const TTlsSettings& settings, std::chrono::milliseconds timeout);
// Server side on an accepted socket: handshake and the client's site proof.
std::unique_ptr<TSocketChannel> NewTlsServerChannel(TUniqueFd socket, const TTlsSettings& settings,
                                                    std::chrono::milliseconds timeout);

}  // namespace orbenta
