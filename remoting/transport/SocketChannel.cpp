#include "remoting/transport/SocketChannel.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <tuple>

#include "platform/rtl/Format.h"
#include "remoting/RemotingErrors.h"

namespace orbenta {

int64_t TSocketChannel::Receive(void* buffer, int64_t count)
{
    for (;;) {
        const int64_t n = ReceiveReady(buffer, count);
        if (n >= 0) return n;
        WaitReadable();
    }
}

namespace {

std::string SystemText(int code) { return std::strerror(code); }

class TPlainChannel final : public TSocketChannel {
public:
    explicit TPlainChannel(TUniqueFd socket) : socket_(std::move(socket)) {}

    int64_t ReceiveReady(void* buffer, int64_t count) override
    {
        for (;;) {
            const ssize_t n = ::recv(socket_.Get(), buffer, static_cast<size_t>(count), MSG_DONTWAIT);
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            if (shutdown_) return 0;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return -1;
            throw Exception("Error reading data from socket: " + SystemText(errno));
        }
    }

    void WaitReadable() override
    {
        pollfd entry{socket_.Get(), POLLIN, 0};
        while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
        }
    }

    void SendAll(const void* buffer, int64_t count) override
    {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        while (count > 0) {
            const ssize_t n = ::send(socket_.Get(), bytes, static_cast<size_t>(count), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                const int code = errno;
                throw Exception(Format("Error writing data to socket: %d - %s", code, SystemText(code)));
            }
            bytes += n;
            count -= n;
        }
    }

    void Shutdown() override
    {
        shutdown_ = true;
        ::shutdown(socket_.Get(), SHUT_RDWR);
    }

private:
    TUniqueFd socket_;
    std::atomic<bool> shutdown_{false};
};

// --- TLS --------------------------------------------------------------------------------------

constexpr char kProofLabel[] = "EXPORTER-Orbenta-site-proof";
constexpr size_t kProofSize = 32;
constexpr uint8_t kProofAccepted = 1;
constexpr uint8_t kProofRefused = 0;

struct TSslCtxFree {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct TSslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using TSslCtxPtr = std::unique_ptr<SSL_CTX, TSslCtxFree>;
using TSslPtr = std::unique_ptr<SSL, TSslFree>;

std::string SslErrorText()
{
    std::string text;
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.empty()) text += "; ";
        text += buffer;
    }
    return text.empty() ? std::string("unknown TLS error") : text;
}

using Clock = std::chrono::steady_clock;

// Waits for the socket to become readable or writable as OpenSSL asked; false at the deadline.
bool WaitSocket(int fd, int sslError, Clock::time_point deadline)
{
    pollfd entry{fd, static_cast<short>(sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
    for (;;) {
        int timeout = -1;
        if (deadline != Clock::time_point::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            timeout = static_cast<int>(std::min<int64_t>(left, 1 << 30));
        }
        const int ready = ::poll(&entry, 1, timeout);
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return true;  // the next SSL call reports the failure
    }
}

// OpenSSL's own socket BIO writes with write(), which raises SIGPIPE on a socket the peer has
// reset and so ends the whole process. Ours sends with MSG_NOSIGNAL: the write fails like any other.
int SocketBioFd(BIO* bio) { return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio))); }

bool ShouldRetry(int code) { return code == EAGAIN || code == EWOULDBLOCK || code == EINTR; }

int SocketBioWrite(BIO* bio, const char* data, int size)
{
    BIO_clear_retry_flags(bio);
    const ssize_t n = ::send(SocketBioFd(bio), data, static_cast<size_t>(size), MSG_NOSIGNAL);
    if (n < 0 && ShouldRetry(errno)) BIO_set_retry_write(bio);
    return static_cast<int>(n);
}

// The end of the peer's bytes is remembered: OpenSSL asks BIO_eof to tell a peer that went away
// without the TLS goodbye ("Connection closed") from a failing socket.
int SocketBioRead(BIO* bio, char* data, int size)
{
    BIO_clear_retry_flags(bio);
    const ssize_t n = ::recv(SocketBioFd(bio), data, static_cast<size_t>(size), 0);
    if (n == 0) BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
    if (n < 0 && ShouldRetry(errno)) BIO_set_retry_read(bio);
    return static_cast<int>(n);
}

long SocketBioCtrl(BIO* bio, int command, long number, void*)
{
    switch (command) {
    case BIO_CTRL_FLUSH:  // nothing is buffered here
        return 1;
    case BIO_CTRL_EOF:
        return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0 ? 1 : 0;
    case BIO_CTRL_GET_CLOSE:
        return BIO_get_shutdown(bio);
    case BIO_CTRL_SET_CLOSE:
        BIO_set_shutdown(bio, static_cast<int>(number));
        return 1;
    case BIO_CTRL_PUSH:  // a filter stacked on top or taken off changes nothing here
    case BIO_CTRL_POP:
    default:
        return 0;
    }
}

const BIO_METHOD* SocketBioMethod()
{
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "orbenta socket");
        if (m == nullptr) throw EHvxConnectionException("TLS: " + SslErrorText());
        BIO_meth_set_write(m, SocketBioWrite);
        BIO_meth_set_read(m, SocketBioRead);
        BIO_meth_set_ctrl(m, SocketBioCtrl);
        return m;
    }();
    return method;
}

// Gives ssl our socket BIO on fd, for reading and writing; the socket stays the caller's to close.
void SetSocketBio(SSL* ssl, int fd)
{
    BIO* bio = BIO_new(SocketBioMethod());
    if (bio == nullptr) throw EHvxConnectionException("TLS: " + SslErrorText());
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
    BIO_set_shutdown(bio, BIO_NOCLOSE);
    BIO_set_init(bio, 1);
    SSL_set_bio(ssl, bio, bio);
}

class TTlsChannel final : public TSocketChannel {
public:
    TTlsChannel(TUniqueFd socket, TSslCtxPtr ctx, TSslPtr ssl)
        : socket_(std::move(socket)), ctx_(std::move(ctx)), ssl_(std::move(ssl))
    {
    }
    ~TTlsChannel() override = default;

    // One SSL object serves a reading and a writing thread: OpenSSL allows no two calls on it at
    // once, so each call runs under the lock on a non-blocking socket and the waits happen outside.
    int64_t ReceiveReady(void* buffer, int64_t count) override
    {
        const int want = static_cast<int>(std::min<int64_t>(count, 1 << 30));
        std::lock_guard lock(mutex_);
        if (shutdown_) return 0;
        ERR_clear_error();
        const int n = SSL_read(ssl_.get(), buffer, want);
        const int error = n > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl_.get(), n);
        // A peer that went away without saying goodbye in TLS has closed all the same.
        if (error == SSL_ERROR_SSL && ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING)
            return 0;
        if (error == SSL_ERROR_SSL || (error == SSL_ERROR_SYSCALL && errno != 0 && !shutdown_)) {
            const std::string text = error == SSL_ERROR_SSL ? SslErrorText() : SystemText(errno);
            throw Exception("Error reading data from socket: " + text);
        }
        if (n > 0) return n;
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            readWants_ = error;
            return -1;
        }
        return 0;  // closed by the peer or shut down here
    }

    // Waits for what the last SSL_read asked for (a record's rest, or a write during a key update).
    void WaitReadable() override
    {
        int wants = SSL_ERROR_WANT_READ;
        {
            std::lock_guard lock(mutex_);
            wants = readWants_;
        }
        WaitSocket(socket_.Get(), wants, Clock::time_point::max());
    }

    void SendAll(const void* buffer, int64_t count) override
    {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        while (count > 0) {
            const int want = static_cast<int>(std::min<int64_t>(count, 1 << 30));
            int n = 0, error = 0;
            {
                std::lock_guard lock(mutex_);
                if (shutdown_) throw Exception("Error writing data to socket: 0 - connection shut down");
                ERR_clear_error();
                n = SSL_write(ssl_.get(), bytes, want);
                error = n > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl_.get(), n);
            }
            if (n > 0) {
                bytes += n;
                count -= n;
                continue;
            }
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
                WaitSocket(socket_.Get(), error, Clock::time_point::max());
                continue;
            }
            const int code = errno;
            throw Exception(Format("Error writing data to socket: %d - %s", code,
                                   error == SSL_ERROR_SSL ? SslErrorText() : SystemText(code)));
        }
    }

    void Shutdown() override
    {
        {
            std::lock_guard lock(mutex_);
            // The goodbye of TLS, as far as the socket takes it at once (it does not block).
            if (!shutdown_) SSL_shutdown(ssl_.get());
            shutdown_ = true;
        }
        ::shutdown(socket_.Get(), SHUT_RDWR);
    }

private:
    TUniqueFd socket_;
    TSslCtxPtr ctx_;
    TSslPtr ssl_;
    std::mutex mutex_;
    bool shutdown_ = false;
    int readWants_ = SSL_ERROR_WANT_READ;
};

void SetNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

TSslCtxPtr NewContext(bool server)
{
    TSslCtxPtr ctx(SSL_CTX_new(server ? TLS_server_method() : TLS_client_method()));
    if (!ctx) throw EHvxConnectionException("TLS: " + SslErrorText());
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    return ctx;
}

// What tells one version of a file from another: a replaced certificate or key differs here.
using TFileStamp = std::tuple<dev_t, ino_t, off_t, int64_t, int64_t>;

std::optional<TFileStamp> StampOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return TFileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

// The server's context for its certificate and key as they lie on disk, made once and shared by
// the connections: making one reads and decodes both files, which cost every accepted connection
// (a stranger's too) many times its handshake. A replaced file gives a new context at the next
// connection, as reading the files each time did.
TSslCtxPtr ServerContext(const TTlsSettings& settings)
{
    struct TCached {
        std::string CertificateFile, KeyFile;
        TFileStamp CertificateStamp, KeyStamp;
        TSslCtxPtr Ctx;
    };
    static std::mutex mutex;
    // Never destroyed: OpenSSL's own clean-up at exit may run before a static's destructor.
    static TCached* const cached = new TCached();
    const std::optional<TFileStamp> certificateStamp = StampOf(settings.CertificateFile);
    const std::optional<TFileStamp> keyStamp = StampOf(settings.KeyFile);
    std::lock_guard lock(mutex);
    const bool current = cached->Ctx && certificateStamp && keyStamp &&
                         cached->CertificateFile == settings.CertificateFile && cached->KeyFile == settings.KeyFile &&
                         cached->CertificateStamp == *certificateStamp && cached->KeyStamp == *keyStamp;
    if (!current) {
        TSslCtxPtr ctx = NewContext(true);
        if (SSL_CTX_use_certificate_chain_file(ctx.get(), settings.CertificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx.get(), settings.KeyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            throw EHvxConnectionException(Format("Cannot read the server certificate '%s': %s",
                                                 settings.CertificateFile, SslErrorText()));
        // Each connection proves itself in a full handshake: a shared context must not let one
        // resume another's session.
        SSL_CTX_set_session_cache_mode(ctx.get(), SSL_SESS_CACHE_OFF);
        SSL_CTX_set_options(ctx.get(), SSL_OP_NO_TICKET);
        if (!certificateStamp || !keyStamp) return ctx;
        *cached = {settings.CertificateFile, settings.KeyFile, *certificateStamp, *keyStamp, std::move(ctx)};
    }
    SSL_CTX_up_ref(cached->Ctx.get());
    return TSslCtxPtr(cached->Ctx.get());
}

// Runs a handshake step (SSL_connect / SSL_accept) to its end or the deadline.
template <class Step>
void RunHandshake(SSL* ssl, int fd, Clock::time_point deadline, Step step, const std::string& peer)
{
    for (;;) {
        ERR_clear_error();
        const int rc = step(ssl);
        if (rc == 1) return;
        const int error = SSL_get_error(ssl, rc);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            if (!WaitSocket(fd, error, deadline))
                throw EHvxReadWriteTimeOut(Format("TLS handshake with %s timed out", peer));
            continue;
        }
        std::string reason = SslErrorText();
        if (const long verify = SSL_get_verify_result(ssl); verify != X509_V_OK)
            reason = X509_verify_cert_error_string(verify);
        throw EHvxConnectionException(Format("TLS handshake with %s failed: %s", peer, reason));
    }
}

// Exactly count bytes over the TLS session before the threads take over.
void TransferAll(SSL* ssl, int fd, void* buffer, size_t count, bool write, Clock::time_point deadline,
                 const std::string& peer)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        ERR_clear_error();
        const int n = write ? SSL_write(ssl, bytes, static_cast<int>(count)) : SSL_read(ssl, bytes, static_cast<int>(count));
        if (n > 0) {
            bytes += n;
            count -= static_cast<size_t>(n);
            continue;
        }
        const int error = SSL_get_error(ssl, n);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            if (!WaitSocket(fd, error, deadline))
                throw EHvxReadWriteTimeOut(Format("Site proof with %s timed out", peer));
            continue;
        }
        throw EConnectionClosed(Format("Connection closed by %s during the site proof", peer));
    }
}

std::array<uint8_t, kProofSize> SiteProof(SSL* ssl, const std::string& secret)
{
    uint8_t material[kProofSize];
    if (SSL_export_keying_material(ssl, material, sizeof material, kProofLabel, sizeof kProofLabel - 1, nullptr, 0,
                                   0) != 1)
        throw EHvxConnectionException("TLS: " + SslErrorText());
    std::array<uint8_t, kProofSize> proof{};
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()), material, sizeof material, proof.data(),
             &length) == nullptr)
        throw EHvxConnectionException("TLS: " + SslErrorText());
    return proof;
}

std::string PeerAddress(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "?";
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr, text, sizeof text);
    return text;
}

}  // namespace

std::unique_ptr<TSocketChannel> NewPlainChannel(TUniqueFd socket)
{
    return std::make_unique<TPlainChannel>(std::move(socket));
}

std::unique_ptr<TSocketChannel> NewTlsClientChannel(TUniqueFd socket, const std::string& host,
                                                    const TTlsSettings& settings, std::chrono::milliseconds timeout)
{
    if (settings.SiteSecret.empty())
        throw EHvxConnectionException(Format("No site secret is set for the connection to '%s'", host));
    const auto deadline = Clock::now() + timeout;
    TSslCtxPtr ctx = NewContext(false);
    if (SSL_CTX_load_verify_locations(ctx.get(), settings.CaFile.c_str(), nullptr) != 1)
        throw EHvxConnectionException(Format("Cannot read the site's CA certificates '%s': %s", settings.CaFile,
                                             SslErrorText()));
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    TSslPtr ssl(SSL_new(ctx.get()));
    if (!ssl) throw EHvxConnectionException("TLS: " + SslErrorText());
    // The certificate must name the host we asked for, as a name or as an address.
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl.get());
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) {
        SSL_set1_host(ssl.get(), host.c_str());
        SSL_set_tlsext_host_name(ssl.get(), host.c_str());
    }
    SetNonBlocking(socket.Get());
    SetSocketBio(ssl.get(), socket.Get());
    RunHandshake(ssl.get(), socket.Get(), deadline, SSL_connect, host);
    std::array<uint8_t, kProofSize> proof = SiteProof(ssl.get(), settings.SiteSecret);
    TransferAll(ssl.get(), socket.Get(), proof.data(), proof.size(), true, deadline, host);
    // A server that answers refused the proof; one that closes the connection without an answer
    // dropped it (a full handshake pool, say), which the closed connection's error tells.
    uint8_t answer = 0;
    TransferAll(ssl.get(), socket.Get(), &answer, 1, false, deadline, host);
    if (answer != kProofAccepted)
        throw EHvxConnectionException(Format("The server '%s' refused this computer's site proof", host));
    return std::make_unique<TTlsChannel>(std::move(socket), std::move(ctx), std::move(ssl));
}

std::unique_ptr<TSocketChannel> NewTlsServerChannel(TUniqueFd socket, const TTlsSettings& settings,
                                                    std::chrono::milliseconds timeout)
{
    if (settings.SiteSecret.empty()) throw EHvxConnectionException("No site secret is set for this server");
    const std::string peer = PeerAddress(socket.Get());
    const auto deadline = Clock::now() + timeout;
    TSslCtxPtr ctx = ServerContext(settings);
    TSslPtr ssl(SSL_new(ctx.get()));
    if (!ssl) throw EHvxConnectionException("TLS: " + SslErrorText());
    SetNonBlocking(socket.Get());
    SetSocketBio(ssl.get(), socket.Get());
    RunHandshake(ssl.get(), socket.Get(), deadline, SSL_accept, peer);
    std::array<uint8_t, kProofSize> received{};
    TransferAll(ssl.get(), socket.Get(), received.data(), received.size(), false, deadline, peer);
    const std::array<uint8_t, kProofSize> expected = SiteProof(ssl.get(), settings.SiteSecret);
    if (CRYPTO_memcmp(received.data(), expected.data(), kProofSize) != 0) {
        // The client is told that its proof was refused, as far as it still listens.
        uint8_t refused = kProofRefused;
        try {
            TransferAll(ssl.get(), socket.Get(), &refused, 1, true, deadline, peer);
        } catch (const std::exception&) {
        }
        throw EHvxConnectionException(Format("The client at %s did not prove that it belongs to the site", peer));
    }
    uint8_t accepted = kProofAccepted;
    TransferAll(ssl.get(), socket.Get(), &accepted, 1, true, deadline, peer);
    return std::make_unique<TTlsChannel>(std::move(socket), std::move(ctx), std::move(ssl));
}

}  // namespace orbenta
