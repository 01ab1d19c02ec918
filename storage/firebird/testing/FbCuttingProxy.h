// A TCP proxy on loopback for tests of connections that break at a chosen moment: it forwards
// between its clients and a server port, and while a cut condition is armed it asks the condition
// before it passes each piece of a server's reply on. When the condition holds, that piece is
// dropped and both sides of the connection are closed, so the client never learns what the server
// answered. A condition that asks the database whether a write is committed cuts exactly the reply
// to the commit: the client sees its connection lost although the server stored the work.
//
// The proxy runs on a thread of its own; the condition runs on that thread.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "storage/firebird/client/FbDatabase.h"
#include "storage/firebird/client/FbQuery.h"

namespace orbenta::fbtest {

class TCuttingProxy {
public:
    // Forwards to 127.0.0.1:ServerPort from a free loopback port of its own.
    explicit TCuttingProxy(int ServerPort) : serverPort_(ServerPort)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw Exception("the test proxy cannot listen on loopback");
        port_ = ntohs(address.sin_port);
        if (::pipe2(wake_, O_CLOEXEC) != 0) throw Exception("the test proxy cannot make its wake-up pipe");
        thread_ = std::thread([this] { Run(); });
    }
    ~TCuttingProxy()
    {
        stop_ = true;
        Wake();
        thread_.join();
        for (const TPair& pair : pairs_) CloseAll(pair);
        ::close(listener_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
    TCuttingProxy(const TCuttingProxy&) = delete;
    TCuttingProxy& operator=(const TCuttingProxy&) = delete;

    int Port() const { return port_; }
    // The proxy as a connection's Server setting.
    std::string Server() const { return "127.0.0.1/" + std::to_string(port_); }

    // From now on each piece of a server's reply is passed on only while Condition answers false;
    // the first true cuts that connection and disarms. Condition runs on the proxy's thread.
    void CutReplyWhen(std::function<bool()> Condition)
    {
        std::lock_guard lock(mutex_);
        conditions_.clear();
        if (Condition) conditions_.push_back(std::move(Condition));
    }
    // After the cuts armed so far, Condition decides the next one (on a connection made since, as a
    // reconnect makes it).
    void ThenCutReplyWhen(std::function<bool()> Condition)
    {
        std::lock_guard lock(mutex_);
        conditions_.push_back(std::move(Condition));
    }
    // Disarms without a cut.
    void Disarm() { CutReplyWhen(nullptr); }
    // Whether cuts are still armed.
    bool Armed()
    {
        std::lock_guard lock(mutex_);
        return !conditions_.empty();
    }
    // Connections cut so far.
    int Cuts() const { return cuts_; }

private:
    struct TPair {
        int Client;
        int Server;
    };

    static sockaddr_in Loopback(int Port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(Port));
        return address;
    }
    static void CloseAll(const TPair& Pair)
    {
        ::close(Pair.Client);
        ::close(Pair.Server);
    }
    static bool SendAll(int Socket, const char* Data, ssize_t Size)
    {
        while (Size > 0) {
            const ssize_t sent = ::send(Socket, Data, static_cast<size_t>(Size), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            Data += sent;
            Size -= sent;
        }
        return true;
    }
    void Wake()
    {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
    }

    void Accept()
    {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = Loopback(serverPort_);
        if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(client);
            if (server >= 0) ::close(server);
            return;
        }
        pairs_.push_back({client, server});
    }

    // Moves what arrived on one side of a connection to the other; false ends the connection.
    bool Forward(const TPair& Pair, bool FromServer)
    {
        char buffer[65536];
        const ssize_t got = ::recv(FromServer ? Pair.Server : Pair.Client, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        if (FromServer) {
            std::function<bool()> condition;
            {
                std::lock_guard lock(mutex_);
                if (!conditions_.empty()) condition = conditions_.front();
            }
            if (condition && condition()) {
                {
                    std::lock_guard lock(mutex_);
                    if (!conditions_.empty()) conditions_.pop_front();
                }
                ++cuts_;
                return false;
            }
        }
        return SendAll(FromServer ? Pair.Client : Pair.Server, buffer, got);
    }

    void Run()
    {
        while (!stop_) {
            std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            for (const TPair& pair : pairs_) {
                fds.push_back({pair.Client, POLLIN, 0});
                fds.push_back({pair.Server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) continue;
            if (fds[0].revents) {
                char drain[16];
                [[maybe_unused]] const ssize_t read = ::read(wake_[0], drain, sizeof drain);
            }
            const size_t polled = pairs_.size();
            std::vector<TPair> alive;
            for (size_t i = 0; i < polled; ++i) {
                const short fromClient = fds[2 + 2 * i].revents;
                const short fromServer = fds[3 + 2 * i].revents;
                bool open = true;
                if (fromClient) open = Forward(pairs_[i], false);
                if (open && fromServer) open = Forward(pairs_[i], true);
                if (open)
                    alive.push_back(pairs_[i]);
                else
                    CloseAll(pairs_[i]);
            }
            pairs_ = std::move(alive);
            if (fds[1].revents & POLLIN) Accept();
        }
    }

    int serverPort_;
    int port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::vector<TPair> pairs_;  // the proxy thread's alone
    std::mutex mutex_;
    std::deque<std::function<bool()>> conditions_;  // the next cut's first
    std::atomic<int> cuts_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A cut condition that holds once Select, run on an attachment of its own to the server (Params,
// not through the proxy), counts Count: armed before a write, it cuts the reply to the commit that
// stored it. The attachment is made when the condition is first asked, on the proxy's thread.
inline std::function<bool()> CountReaches(fb::TFbConnectParams Params, std::string Select, int64_t Count)
{
    auto watch = std::make_shared<fb::TFbDatabase>();
    watch->Params = std::move(Params);
    return [watch, Select = std::move(Select), Count] {
        if (!watch->Connected()) watch->Connect();
        watch->StartTransaction();
        fb::TFbQuery query(*watch);
        query.SetSQL(Select);
        query.Open();
        const bool reached = query.AsInteger(0) == Count;
        query.Close();
        watch->Commit();
        return reached;
    };
}

}  // namespace orbenta::fbtest
