// A TCP proxy on loopback that misbehaves on purpose, for the transport tests.
//
//   ob_chaos_proxy <target port> <mode> [n]
//
// Modes (counting per accepted connection; "chunk" = one receive, and each command of our engine
// leaves in one write; commands are counted by the bytes they take, which the tests compute):
//   pass                      forwards unchanged
//   close-after-bytes N       closes both sides once N bytes went from the server to the client
//   close-after-commands K    closes both sides when the client's K-th command begins (not
//                             forwarded); a command is what the client sends between two
//                             answers of the server, so chunking does not change the count
//   close-after-forwarding K  closes both sides once the client's K-th command was forwarded
//   stall-after-bytes N       stops forwarding from the server after N bytes, keeps both open
//   one-byte-writes           forwards both ways one byte per write
//   flip-version K            sets the first word of the server's K-th chunk to 101
//   reset-after-bytes N       resets the client's connection (RST) after N bytes from the server
//   count                     forwards unchanged; prints "BYTES <to server> <to client>" when a
//                             connection has ended
//   stall-answers-over N      stops forwarding from the server once one answer (what the server
//                             sent since the client last sent something) passes N bytes, keeps
//                             both sides open; prints "STALLED"
//   close-answers-over N      closes both sides once one answer passes N bytes; prints "CLOSED"
//   drop-answer-after-request-over N
//                             once, after a request (what the client sent since the server last
//                             sent something) of more than N bytes was forwarded whole, closes
//                             both sides instead of forwarding the answer; prints "DROPPED"
//   cut-requests-over N       closes both sides whenever a request passes N bytes, before the
//                             rest of it is forwarded; prints "CUT"
//   stall-requests-over N     stops forwarding a request once it passes N bytes, keeps both
//                             sides open (until the server goes); prints "STALLED"
// The answer and request modes pick a call by the size of its answer or request, which also works
// when the bytes are encrypted.
// Prints "PORT <n>" once it listens.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "remoting/transport/TcpSockets.h"

using namespace orbenta;

namespace {

struct TPair {
    TUniqueFd client, server;
    std::atomic<bool> done{false};
    // Set when the server sent something since the client's last bytes.
    std::atomic<bool> serverSpoke{true};
    std::atomic<long> up{0}, down{0};
    // The server's bytes since the client's last ones, and the client's since the server's.
    std::atomic<long> answer{0};
    std::atomic<long> request{0};
    // The next answer is not forwarded.
    std::atomic<bool> dropAnswer{false};
    ~TPair();
    void CloseBoth()
    {
        done = true;
        ::shutdown(client.Get(), SHUT_RDWR);
        ::shutdown(server.Get(), SHUT_RDWR);
    }
    void Reset()
    {
        done = true;
        // Closing with a zero linger time sends a reset; the socket closes once the other thread
        // left its receive (woken here without a FIN) and the pair is freed.
        linger hard{1, 0};
        ::setsockopt(client.Get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::shutdown(client.Get(), SHUT_RD);
        ::shutdown(server.Get(), SHUT_RDWR);
    }
};

std::string g_mode;
long g_n = 0;
// drop-answer-after-request-over acts on one answer of the whole run.
std::atomic<bool> g_answerDropped{false};

TPair::~TPair()
{
    if (g_mode != "count") return;
    std::printf("BYTES %ld %ld\n", up.load(), down.load());
    std::fflush(stdout);
}

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Reads from the server until it closes, so that it never blocks, and forwards nothing more.
void Drain(TPair& pair, char* buffer, size_t size)
{
    while (::recv(pair.server.Get(), buffer, size, 0) > 0) {
    }
}

bool SendAll(int fd, const char* data, size_t size, bool oneByte)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, oneByte ? 1 : size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Server to client.
void Downstream(std::shared_ptr<TPair> pair)
{
    char buffer[65536];
    long total = 0, chunks = 0;
    for (;;) {
        const ssize_t n = ::recv(pair->server.Get(), buffer, sizeof buffer, 0);
        if (n <= 0) break;
        ++chunks;
        size_t forward = static_cast<size_t>(n);
        const bool limited = g_mode == "close-after-bytes" || g_mode == "stall-after-bytes" || g_mode == "reset-after-bytes";
        if (limited) forward = static_cast<size_t>(std::max(0L, std::min<long>(n, g_n - total)));
        if (g_mode == "flip-version" && chunks == g_n && n >= 4) {
            const int32_t wrong = 101;
            std::memcpy(buffer, &wrong, sizeof wrong);
        }
        if (pair->dropAnswer) {
            Say("DROPPED");
            pair->CloseBoth();
            return;
        }
        pair->serverSpoke = true;
        if ((g_mode == "stall-answers-over" || g_mode == "close-answers-over") && (pair->answer += n) > g_n) {
            if (g_mode == "close-answers-over") {
                Say("CLOSED");
                pair->CloseBoth();
                return;
            }
            Say("STALLED");
            Drain(*pair, buffer, sizeof buffer);
            return;
        }
        if (!SendAll(pair->client.Get(), buffer, forward, g_mode == "one-byte-writes")) break;
        total += static_cast<long>(forward);
        pair->down += static_cast<long>(forward);
        if (limited && total >= g_n) {
            if (g_mode == "close-after-bytes") pair->CloseBoth();
            if (g_mode == "reset-after-bytes") pair->Reset();
            if (g_mode == "stall-after-bytes") Drain(*pair, buffer, sizeof buffer);
            return;
        }
    }
    if (!pair->done) pair->CloseBoth();
}

// Client to server.
void Upstream(std::shared_ptr<TPair> pair)
{
    char buffer[65536];
    long commands = 0;
    for (;;) {
        const ssize_t n = ::recv(pair->client.Get(), buffer, sizeof buffer, 0);
        if (n <= 0) break;
        if (pair->serverSpoke.exchange(false)) {
            ++commands;
            pair->request = 0;
        }
        pair->answer = 0;
        if (g_mode == "close-after-commands" && commands >= g_n) {
            pair->CloseBoth();
            return;
        }
        const bool largeRequest = (pair->request += n) > g_n;
        if (g_mode == "cut-requests-over" && largeRequest) {
            Say("CUT");
            pair->CloseBoth();
            return;
        }
        if (g_mode == "stall-requests-over" && largeRequest) {
            Say("STALLED");
            // Takes what the client still sends, so that it never blocks; forwards nothing more.
            while (::recv(pair->client.Get(), buffer, sizeof buffer, 0) > 0) {
            }
            return;
        }
        if (g_mode == "drop-answer-after-request-over" && largeRequest && !g_answerDropped.exchange(true))
            pair->dropAnswer = true;
        if (!SendAll(pair->server.Get(), buffer, static_cast<size_t>(n), g_mode == "one-byte-writes")) break;
        pair->up += static_cast<long>(n);
        if (g_mode == "close-after-forwarding" && commands >= g_n) {
            pair->CloseBoth();
            return;
        }
    }
    if (!pair->done) pair->CloseBoth();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: ob_chaos_proxy <target port> <mode> [n]\n");
        return 2;
    }
    const int target = std::atoi(argv[1]);
    g_mode = argv[2];
    g_n = argc > 3 ? std::atol(argv[3]) : 0;
    TTcpListener listener("127.0.0.1", 0);
    std::printf("PORT %d\n", listener.Port());
    std::fflush(stdout);
    for (;;) {
        auto pair = std::make_shared<TPair>();
        pair->client = listener.Accept();
        if (pair->client.Get() < 0) return 1;
        int code = 0;
        pair->server = ConnectTcp("127.0.0.1", target, code);
        if (pair->server.Get() < 0) continue;
        std::thread(Downstream, pair).detach();
        std::thread(Upstream, pair).detach();
    }
}
