// A tiny line server on a loopback port for the mail clients' error paths: it greets, records
// every line it is sent and answers each by the first rule whose prefix (without case) the line
// begins with. A reply "<cut>" closes the connection at once; a reply beginning "354" takes the
// lines up to "." as a mail's data (recorded as one line "<data n bytes>"). Connections are served
// one after another until the server is destroyed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orbenta::mail_test {

// The constructor opens the listening socket and starts one thread that runs Serve, Converse and
// ReplyTo, while the test uses Port and Received from its own thread. Two things change while both
// run: received_, guarded by mutex_, and stop_, an atomic. The greeting and the rules are set
// before the thread starts and stay as they are, so they need no lock.
class TScriptedMailServer {
public:
    struct TRule {
        std::string Prefix;
        std::string Reply;  // without the line end; may hold several lines separated by "\r\n"
    };

    // The address is bound with port 0, so the kernel picks a free port and getsockname reads it
    // back for Port(). Listening starts before the thread does, so a client may connect as soon as
    // the constructor returns; its connection waits in the backlog.
    TScriptedMailServer(std::string Greeting, std::vector<TRule> Rules)
        : greeting_(std::move(Greeting)), rules_(std::move(Rules))
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 4) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the scripted server cannot listen");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // The thread must have ended before the listener is closed, as it polls that descriptor. It
    // notices stop_ at its next 20 ms poll at the latest.
    ~TScriptedMailServer()
    {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    TScriptedMailServer(const TScriptedMailServer&) = delete;
    TScriptedMailServer& operator=(const TScriptedMailServer&) = delete;

    uint16_t Port() const { return port_; }
    std::vector<std::string> Received() const
    {
        // Returns a copy made under the lock, so the caller can walk through it while the thread
        // goes on recording.
        const std::lock_guard lock(mutex_);
        return received_;
    }
    bool ReceivedLineStartingWith(const std::string& Prefix) const
    {
        for (const std::string& line : Received())
            if (StartsWithNoCase(line, Prefix)) return true;
        return false;
    }

    // A loopback port on which nothing listens.
    static uint16_t ClosedPort()
    {
        // Binding to port 0 gets a free port number from the kernel. The socket never listens and
        // is closed again, so a connection to that number finds no listener.
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        close(s);
        return ntohs(address.sin_port);
    }

private:
    static bool StartsWithNoCase(const std::string& Line, const std::string& Prefix)
    {
        if (Line.size() < Prefix.size()) return false;
        for (size_t i = 0; i < Prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(Line[i])) != std::tolower(static_cast<unsigned char>(Prefix[i])))
                return false;
        return true;
    }

    bool WaitReadable(int Fd) const
    {
        while (!stop_) {
            pollfd p{Fd, POLLIN, 0};
            const int ready = poll(&p, 1, 20);
            // Any event counts as readable, a hang-up too; the read in Converse then returns 0 or
            // less and ends the conversation.
            if (ready > 0) return true;
            if (ready < 0) return false;
        }
        return false;
    }

    void Serve()
    {
        while (WaitReadable(listener_)) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            Converse(client);
            close(client);
        }
    }

    void SendLine(int Fd, const std::string& Text) const
    {
        const std::string line = Text + "\r\n";
        (void)!write(Fd, line.data(), line.size());
    }

    void Converse(int Fd)
    {
        SendLine(Fd, greeting_);
        std::string pending;
        bool inData = false;
        size_t dataBytes = 0;
        char buffer[4096];
        while (WaitReadable(Fd)) {
            const ssize_t n = read(Fd, buffer, sizeof buffer);
            if (n <= 0) return;
            pending.append(buffer, static_cast<size_t>(n));
            // One read may bring half a line or several lines. After "EHLO a\r\nMAI" the line
            // "EHLO a" is answered and "MAI" stays in pending until the rest arrives.
            for (size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                if (inData) {
                    if (line != ".") {
                        // The 2 is the line end that was cut off: the data lines "Hi" and "" count
                        // as 4 + 2 = 6 bytes. The closing "." is not counted.
                        dataBytes += line.size() + 2;
                        continue;
                    }
                    inData = false;
                    Record("<data " + std::to_string(dataBytes) + " bytes>");
                } else {
                    Record(line);
                }
                const std::string reply = ReplyTo(inData ? std::string() : line, line == "." && !inData);
                if (reply == "<cut>") return;
                // A rule with an empty reply leaves the client without an answer.
                if (!reply.empty()) SendLine(Fd, reply);
                if (reply.rfind("354", 0) == 0) {
                    inData = true;
                    dataBytes = 0;
                }
            }
        }
    }

    std::string ReplyTo(const std::string& Line, bool EndOfData) const
    {
        for (const TRule& rule : rules_) {
            // The order of the rules decides, as the first match wins. The "." that ends the data
            // matches just a rule whose prefix is exactly ".", so a rule with an empty prefix,
            // which fits other lines, does not answer it.
            if (EndOfData ? rule.Prefix == "." : StartsWithNoCase(Line, rule.Prefix)) return rule.Reply;
        }
        return "500 unknown";
    }

    void Record(const std::string& Line)
    {
        const std::lock_guard lock(mutex_);
        received_.push_back(Line);
    }

    std::string greeting_;
    std::vector<TRule> rules_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
};

}  // namespace orbenta::mail_test
