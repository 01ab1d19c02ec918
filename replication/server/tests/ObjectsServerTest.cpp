// The object server as its clients meet it: the test server program on loopback, TLS with the
// site's certificates, real clients of the remoting library.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <deque>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include "foundation/tests/ChildProcess.h"
#include "remoting/RemotingErrors.h"
#include "remoting/client/HvxObjectsClient.h"
#include "remoting/tests/SiteCertificates.h"
#include "remoting/transport/TcpSockets.h"
#include "replication/server/ObjectsServer.h"

namespace orbenta {
namespace {

using remoting_test::TSiteCertificates;
using testing_support::TChildProcess;

const TSiteCertificates& Site()
{
    static const TSiteCertificates site;
    return site;
}

// The test server started with options; its "PORT <n>" (or "ERROR ...") read.
class TServerProgram {
public:
    explicit TServerProgram(std::vector<std::string> options)
    {
        std::vector<std::string> arguments{"--cert", Site().Path("server.pem"), "--key", Site().Path("server.key"),
                                           "--secret-file", Site().Path("secret")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        process_.emplace(OB_TEST_OBJECTS_SERVER, arguments);
        FirstLine = process_->ReadLine().value_or("");
        if (FirstLine.rfind("PORT ", 0) == 0) Port = std::stoi(FirstLine.substr(5));
    }
    // The next line starting with prefix (others skipped); none when the program ends or is
    // silent for timeout.
    std::optional<std::string> Next(const std::string& prefix,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        while (auto line = process_->ReadLine(timeout)) {
            if (line->rfind(prefix, 0) == 0) return line;
            Seen.push_back(*line);
        }
        return std::nullopt;
    }
    int Wait() { return process_->Wait(); }

    std::string FirstLine;
    int Port = 0;
    std::vector<std::string> Seen;

private:
    std::optional<TChildProcess> process_;
};

std::unique_ptr<THvxTcpObjectsClient> NewClient(int port, const std::string& secret = TSiteCertificates::Secret)
{
    auto client = std::make_unique<THvxTcpObjectsClient>("test", "Orbenta Server", 100, 30000, 10000, 10000, 10000);
    client->Host = "127.0.0.1";
    client->Port = port;
    client->UseMessageLoop = false;
    TTlsSettings tls;
    tls.CaFile = Site().Path("ca.pem");
    tls.SiteSecret = secret;
    client->Tls = tls;
    return client;
}

IntfPtr<IPersistentValues> Params(const std::string& name = {}, int32_t value = 0)
{
    IntfPtr<IPersistentValues> values = PvFactory().CreateValues(std::string());
    if (!name.empty()) values->SetInteger(name, value);
    return values;
}

std::string RemoteError(THvxTcpObjectsClient& client, const std::string& object, const std::string& method)
{
    try {
        client.CallMethod(object, method, Params().get());
    } catch (const EHvxRemoteException& e) {
        return e.Message;
    }
    return "no error";
}

TEST(ObjectsServer, RegistersTheClientAndRefusesTheClientsOwnRegistration)
{
    TServerProgram server({});
    ASSERT_GT(server.Port, 0) << server.FirstLine;
    auto client = NewClient(server.Port);
    client->Connect();
    ASSERT_TRUE(client->Protocol()->Registered());
    EXPECT_EQ("Orbenta Server", client->Protocol()->ServerName());
    ASSERT_TRUE(server.Next("MESSAGE Client registered: domain="));
    ASSERT_EQ("ADDED 1", server.Next("ADDED").value_or(""));

    EXPECT_NE(std::string::npos, RemoteError(*client, "", "RegisterClient")
                                     .find("Object server is not setup to handle 'RegisterClient' command"));
    // Errors of a call leave the connection open.
    const std::string unknown = RemoteError(*client, "NoSuchObject", "Any");
    EXPECT_NE(std::string::npos, unknown.find("Object with name 'NoSuchObject' does not exist")) << unknown;
    EXPECT_TRUE(client->CallMethod("TestObject", "Delegated", Params("Ms", 0).get())->GetBoolean("OnServiceThread", false));
    // A delegated call that fails without a message is still a failure.
    EXPECT_NE("no error", RemoteError(*client, "TestObject", "Fail"));

    client->Disconnect();
    EXPECT_EQ("REMOVED 0", server.Next("REMOVED").value_or(""));
}

TEST(ObjectsServer, RunsTheDelegatedWorkOfTwoClientsOneAfterTheOtherOnTheServiceThread)
{
    TServerProgram server({});
    ASSERT_GT(server.Port, 0) << server.FirstLine;
    const auto call = [&] {
        auto client = NewClient(server.Port);
        client->Connect();
        return client->CallMethod("TestObject", "Delegated", Params("Ms", 200).get());
    };
    auto first = std::async(std::launch::async, call);
    auto second = std::async(std::launch::async, call);
    IntfPtr<IPersistentValues> a = first.get(), b = second.get();
    for (IPersistentValues* result : {a.get(), b.get()}) {
        EXPECT_TRUE(result->GetBoolean("OnServiceThread", false));
        EXPECT_EQ(1, result->GetInteger("MostRunning", 0));
    }
    // Each call started after the other had ended, in whichever order they came.
    const bool aFirst = a->GetInteger("End", 0) < b->GetInteger("Start", 0);
    const bool bFirst = b->GetInteger("End", 0) < a->GetInteger("Start", 0);
    EXPECT_TRUE(aFirst || bFirst);
}

TEST(ObjectsServer, DropsAClientIdleForLongerThanTheWaitForData)
{
    TServerProgram server({"--wait-for-data", "300"});
    ASSERT_GT(server.Port, 0) << server.FirstLine;
    auto client = NewClient(server.Port);
    client->Connect();
    ASSERT_TRUE(server.Next("ADDED"));
    const std::optional<std::string> error = server.Next("CLIENTERROR");
    ASSERT_TRUE(error);
    EXPECT_NE(std::string::npos, error->find(".AcceptEvent: Timeout waiting for data from socket")) << *error;
    EXPECT_EQ("REMOVED 0", server.Next("REMOVED").value_or(""));
    // The server closed the connection: the client sees it closed.
    EXPECT_THROW(client->Protocol()->Connection()->WaitForData(1, std::chrono::seconds(5)), EConnectionClosed);
}

// A site member that begins a request and sends no more is dropped after the frame time, not
// after the long wait between requests: with part of a header, and with a whole header whose call
// never follows.
TEST(ObjectsServer, DropsAClientThatStopsInTheMiddleOfARequest)
{
    const TCommandHeader call{CommandVersion, CommandMethodCall, 7, CommandVersion, 3};
    const struct {
        const char* Name;
        size_t Bytes;
        const char* Error;
    } cases[] = {
        {"part of a header", 12, "Timeout waiting for the rest of a request"},
        {"a header without its call", sizeof call, "Timeout waiting for data from socket"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TServerProgram server({"--wait-for-data", "60000", "--frame", "300"});
        ASSERT_GT(server.Port, 0) << server.FirstLine;
        auto client = NewClient(server.Port);
        client->Connect();
        ASSERT_TRUE(server.Next("ADDED"));
        const auto start = std::chrono::steady_clock::now();
        client->Protocol()->Connection()->WriteData(&call, static_cast<int64_t>(c.Bytes));
        const std::optional<std::string> error = server.Next("CLIENTERROR", std::chrono::seconds(10));
        ASSERT_TRUE(error);
        EXPECT_NE(std::string::npos, error->find(c.Error)) << *error;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ("REMOVED 0", server.Next("REMOVED").value_or(""));
    }
}

TEST(ObjectsServer, StoppingAnswersEveryPendingCallWithServerStopping)
{
    TServerProgram server({});
    ASSERT_GT(server.Port, 0) << server.FirstLine;
    auto control = NewClient(server.Port);
    control->Connect();
    const auto call = [&](const std::string& method) {
        return std::async(std::launch::async, [&server, method]() -> std::string {
            auto client = NewClient(server.Port);
            client->Connect();
            try {
                IntfPtr<IPersistentValues> result = client->CallMethod("TestObject", method, Params().get());
                return result->GetBoolean("Held", false) ? "held" : "result";
            } catch (const EHvxRemoteException& e) {
                return e.Message;
            } catch (const std::exception& e) {
                return std::string("other error: ") + e.what();
            }
        });
    };
    // One call holds the service thread, two queue behind it.
    auto holding = call("Hold");
    while (control->CallMethod("TestObject", "Pending", Params().get())->GetInteger("Count", 0) < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto queued1 = call("Delegated");
    auto queued2 = call("Delegated");
    while (control->CallMethod("TestObject", "Pending", Params().get())->GetInteger("Count", 0) < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    control->CallMethod("TestObject", "Stop", Params().get());
    EXPECT_EQ("held", holding.get());
    for (auto* queued : {&queued1, &queued2}) {
        const std::string answer = queued->get();
        EXPECT_NE(std::string::npos, answer.find("server stopping")) << answer;
    }
    EXPECT_TRUE(server.Next("STOPPED"));
    EXPECT_EQ(0, server.Wait());
}

TEST(ObjectsServer, AClientThatResetsItsConnectionDoesNotEndTheServer)
{
    TServerProgram server({});
    ASSERT_GT(server.Port, 0) << server.FirstLine;
    {
        // A site member that passes TLS and the proof, takes the server's registration call and
        // then resets the connection instead of answering: the server's goodbye goes to a reset
        // socket.
        int error = 0;
        TUniqueFd socket = ConnectTcp("127.0.0.1", server.Port, error);
        ASSERT_GE(socket.Get(), 0) << error;
        TUniqueFd second(::dup(socket.Get()));
        TTlsSettings tls;
        tls.CaFile = Site().Path("ca.pem");
        tls.SiteSecret = TSiteCertificates::Secret;
        auto channel = NewTlsClientChannel(std::move(socket), "127.0.0.1", tls, std::chrono::seconds(10));
        char header[20];
        EXPECT_GT(channel->Receive(header, sizeof header), 0);
        const linger reset{1, 0};
        ::setsockopt(second.Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    auto client = NewClient(server.Port);
    client->Connect();
    EXPECT_TRUE(client->CallMethod("TestObject", "Delegated", Params().get())->GetBoolean("OnServiceThread", false));
}

TEST(ObjectsServer, PortInUseFailsAfterThreeAttempts)
{
    TTcpListener holder("127.0.0.1", 0);
    TServerProgram server({"--port", std::to_string(holder.Port()), "--retry-pause", "50"});
    EXPECT_EQ(0, server.Port);
    EXPECT_EQ("ERROR Could not start server on port " + std::to_string(holder.Port()) + ": Address already in use",
              server.FirstLine);
    EXPECT_EQ(1, server.Wait());
}

// Sockets the server closed (end of file or reset); waits up to timeout for at least expected.
int ClosedByServer(const std::vector<TUniqueFd>& sockets, int expected, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int closed = 0;
        for (const TUniqueFd& socket : sockets) {
            pollfd entry{socket.Get(), POLLIN, 0};
            char byte = 0;
            if (::poll(&entry, 1, 0) > 0 && ::recv(socket.Get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) ++closed;
        }
        if (closed >= expected || std::chrono::steady_clock::now() >= deadline) return closed;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A TCP connection to the server from another address of the loopback network (127.0.0.0/8), as a
// stranger on another computer connects. SocketFlags SOCK_NONBLOCK: the connect is only started.
TUniqueFd ConnectFrom(const char* Source, int Port, int SocketFlags = 0)
{
    TUniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SocketFlags, 0));
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, Source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(Port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // The port is chosen at the connect, as for any connection: many short ones from one address
    // do not run out of ports.
    const int late = 1;
    ::setsockopt(socket.Get(), IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &late, sizeof late);
    if (::bind(socket.Get(), reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        (::connect(socket.Get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS))
        return TUniqueFd();
    return socket;
}

// The first flight of a TLS client that has no certificate of the site: what a stranger sends.
std::string StrangersClientHello()
{
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL* tls = SSL_new(context);
    BIO* sent = BIO_new(BIO_s_mem());
    SSL_set_bio(tls, BIO_new(BIO_s_mem()), sent);
    SSL_set_connect_state(tls);
    SSL_do_handshake(tls);
    char* bytes = nullptr;
    const long length = BIO_get_mem_data(sent, &bytes);
    std::string hello(bytes, static_cast<size_t>(std::max(0L, length)));
    SSL_free(tls);
    SSL_CTX_free(context);
    return hello;
}

// A stranger that reconnects Rate times a second from Source: each connection sends its
// ClientHello as soon as it is up and is given up after Hold, as a client that fails its
// handshake and tries again at once. Runs until destroyed.
class TReconnectingStranger {
public:
    TReconnectingStranger(const char* Source, int Port, int Rate, std::chrono::milliseconds Hold)
        : thread_([this, Source, Port, Rate, Hold] { Run(Source, Port, Rate, Hold); })
    {
    }
    ~TReconnectingStranger()
    {
        stop_ = true;
        thread_.join();
    }
    int Connections() const { return connections_; }

private:
    struct TOpen {
        TUniqueFd Socket;
        std::chrono::steady_clock::time_point Since;
        bool HelloSent = false;
    };

    void Run(const char* Source, int Port, int Rate, std::chrono::milliseconds Hold)
    {
        const std::string hello = StrangersClientHello();
        std::deque<TOpen> open;
        auto next = std::chrono::steady_clock::now();
        while (!stop_) {
            next += std::chrono::microseconds(1000000 / Rate);
            std::this_thread::sleep_until(next);
            if (TUniqueFd socket = ConnectFrom(Source, Port, SOCK_NONBLOCK); socket.Get() >= 0) {
                open.push_back({std::move(socket), std::chrono::steady_clock::now()});
                ++connections_;
            }
            for (TOpen& connection : open) {
                pollfd up{connection.Socket.Get(), POLLOUT, 0};
                if (connection.HelloSent || ::poll(&up, 1, 0) <= 0 || (up.revents & (POLLERR | POLLHUP)) != 0) continue;
                ::send(connection.Socket.Get(), hello.data(), hello.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                connection.HelloSent = true;
            }
            const auto now = std::chrono::steady_clock::now();
            while (!open.empty() && now - open.front().Since > Hold) open.pop_front();
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

TEST(ObjectsServer, HoldsItsHandshakeCapUnder200ConnectingClients)
{
    constexpr int Cap = 8;
    TServerProgram server({"--max-handshakes", std::to_string(Cap), "--max-handshakes-per-address", "1000",
                           "--handshake", "60000", "--client-hello", "60000"});
    ASSERT_GT(server.Port, 0) << server.FirstLine;
    std::vector<TUniqueFd> sockets;
    for (int i = 0; i < 200; ++i) {
        int error = 0;
        sockets.push_back(ConnectTcp("127.0.0.1", server.Port, error));
        ASSERT_GE(sockets.back().Get(), 0) << error;
    }
    // Every client over the cap is closed at once (the longest waiting first); the others wait
    // in their handshake.
    EXPECT_EQ(200 - Cap, ClosedByServer(sockets, 200 - Cap, std::chrono::seconds(30)));
    EXPECT_EQ(200 - Cap, ClosedByServer(sockets, 200 - Cap + 1, std::chrono::milliseconds(300)));
    sockets.clear();
    // The places are free again once those clients went away.
    bool served = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!served && std::chrono::steady_clock::now() < deadline) {
        try {
            auto client = NewClient(server.Port);
            client->Connect();
            served = client->CallMethod("TestObject", "Delegated", Params().get())->GetBoolean("OnServiceThread", false);
        } catch (const EHvxConnectionException&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_TRUE(served);
}

// Strangers that connect and say nothing take none of the places of the site's clients: one
// address holds only its share of the places in the handshake.
TEST(ObjectsServer, ServesASiteClientWhile100SilentConnectionsWait)
{
    TServerProgram server({"--max", "100", "--max-handshakes", "10", "--handshake", "60000", "--client-hello", "60000"});
    ASSERT_GT(server.Port, 0) << server.FirstLine;
    std::vector<TUniqueFd> silent;
    for (int i = 0; i < 100; ++i) {
        silent.push_back(ConnectFrom("127.0.0.2", server.Port));
        ASSERT_GE(silent.back().Get(), 0) << std::strerror(errno);
    }
    // The server has taken every one of them (all but that address's last three closed again).
    EXPECT_EQ(97, ClosedByServer(silent, 97, std::chrono::seconds(30)));
    auto client = NewClient(server.Port);
    client->Connect();
    EXPECT_TRUE(client->CallMethod("TestObject", "Delegated", Params().get())->GetBoolean("OnServiceThread", false));
    // More strangers meanwhile do not close a client that has proven it belongs to the site.
    for (int i = 0; i < 20; ++i) silent.push_back(ConnectFrom("127.0.0.2", server.Port));
    EXPECT_EQ(117, ClosedByServer(silent, 117, std::chrono::seconds(30)));
    EXPECT_TRUE(client->CallMethod("TestObject", "Delegated", Params().get())->GetBoolean("OnServiceThread", false));
}

// Registered clients beyond the cap are closed after their handshake.
TEST(ObjectsServer, ClosesARegisteredClientOverTheCap)
{
    TServerProgram server({"--max", "1"});
    ASSERT_GT(server.Port, 0) << server.FirstLine;
    auto first = NewClient(server.Port);
    first->Connect();
    auto second = NewClient(server.Port);
    EXPECT_THROW(second->Connect(), EHvxConnectionException);
    EXPECT_TRUE(first->CallMethod("TestObject", "Delegated", Params().get())->GetBoolean("OnServiceThread", false));
}

// A stranger reconnecting fast only ever closes its own connections in their handshake: one of
// another address that is in its handshake stays open however many follow, and the site's client
// is served meanwhile.
TEST(ObjectsServer, AStrangersConnectionsNeverCloseAnotherAddresssHandshake)
{
    TServerProgram server({"--handshake", "60000", "--client-hello", "60000"});
    ASSERT_GT(server.Port, 0) << server.FirstLine;
    // A handshake under way: the first byte of a ClientHello, the rest still to come.
    std::vector<TUniqueFd> waiting;
    waiting.push_back(ConnectFrom("127.0.0.2", server.Port));
    ASSERT_GE(waiting.back().Get(), 0);
    const char record = 0x16;
    ASSERT_EQ(1, ::send(waiting.back().Get(), &record, 1, MSG_NOSIGNAL));
    std::vector<TUniqueFd> strangers;
    for (int i = 0; i < 60; ++i) strangers.push_back(ConnectFrom("127.0.0.3", server.Port));
    EXPECT_EQ(57, ClosedByServer(strangers, 57, std::chrono::seconds(30)));
    auto client = NewClient(server.Port);
    client->Connect();
    EXPECT_TRUE(client->CallMethod("TestObject", "Delegated", Params().get())->GetBoolean("OnServiceThread", false));
    EXPECT_EQ(0, ClosedByServer(waiting, 1, std::chrono::milliseconds(200))) << "another address's handshake was closed";
}

// A stranger reconnecting a thousand times a second, each time with a ClientHello but without the
// site's certificate, takes none of the site clients' places: the calls made meanwhile are served.
TEST(ObjectsServer, ServesTheSiteWhileAStrangerReconnectsAThousandTimesASecond)
{
    TServerProgram server({});
    ASSERT_GT(server.Port, 0) << server.FirstLine;
    TReconnectingStranger stranger("127.0.0.3", server.Port, 1000, std::chrono::milliseconds(20));
    // The stranger fills the server's places first.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int served = 0;
    std::string failures;
    for (int call = 0; call < 20; ++call) {
        try {
            auto client = NewClient(server.Port);
            client->Connect();
            served += client->CallMethod("TestObject", "Delegated", Params().get())->GetBoolean("OnServiceThread", false);
        } catch (const std::exception& e) {
            failures += std::string(e.what()) + "\n";
        }
    }
    EXPECT_GE(served, 19) << failures << stranger.Connections() << " connections of the stranger";
}

// A connection that never starts its TLS handshake gives its place back after the time for the
// first bytes, long before the handshake's own time runs out.
TEST(ObjectsServer, ASilentConnectionIsClosedWhenItsClientHelloDoesNotCome)
{
    TServerProgram server({"--handshake", "60000", "--client-hello", "300"});
    ASSERT_GT(server.Port, 0) << server.FirstLine;
    std::vector<TUniqueFd> sockets;
    sockets.push_back(ConnectFrom("127.0.0.2", server.Port));
    EXPECT_EQ(1, ClosedByServer(sockets, 1, std::chrono::seconds(20)));
}

TEST(ObjectsServer, DropsAClientThatDoesNotFinishItsHandshakeInTime)
{
    TServerProgram server({"--handshake", "200"});
    ASSERT_GT(server.Port, 0) << server.FirstLine;
    std::vector<TUniqueFd> sockets;
    int error = 0;
    sockets.push_back(ConnectTcp("127.0.0.1", server.Port, error));
    EXPECT_EQ(1, ClosedByServer(sockets, 1, std::chrono::seconds(20)));
}

TEST(ObjectsServer, AClientWithoutTheSitesSecretReachesNoObject)
{
    TServerProgram server({});
    ASSERT_GT(server.Port, 0) << server.FirstLine;
    auto stranger = NewClient(server.Port, "another site's secret");
    EXPECT_THROW(stranger->Connect(), EHvxConnectionException);

    auto member = NewClient(server.Port);
    member->Connect();
    // The member is the first and only client the server registered.
    EXPECT_EQ("ADDED 1", server.Next("ADDED").value_or(""));
    for (const std::string& line : server.Seen) EXPECT_EQ(std::string::npos, line.find("Received method call")) << line;
    int registered = 0;
    for (const std::string& line : server.Seen) registered += line.find("Client registered") != std::string::npos;
    EXPECT_EQ(1, registered);
}

// In the test's own process: the server's life cycle as its program drives it.
class TEchoObject final : public THvxServerObject {
public:
    TEchoObject() : THvxServerObject("Echo") {}
    void ExecMethod(const TCommandHeader& header, const std::string& method, int32_t,
                    IPersistentValues* parameters) override
    {
        TDelegateMethodData data;
        data.Protocol = Protocol();
        data.Request = parameters;
        data.Result = PvFactory().CreateValues(std::string());
        data.Sync = [this](TDelegateMethodData& d) {
            d.Request->ExportTo(d.Result.get());
            d.Result->SetBoolean("OnServiceThread", Server().IsServiceThread());
        };
        DelegateCall(data);
        SendResult(header.CommandId, data.Result.get(), method);
    }
};

TEST(ObjectsServer, StartsOnlyWithASecretAndServesAgainAfterAStop)
{
    THvxTcpObjectsServer server("Orbenta Server", 10000, 10000, 10000, 30000, 100, "Replication Server");
    server.Address = "127.0.0.1";
    server.Port = 0;
    server.Tls.CertificateFile = Site().Path("server.pem");
    server.Tls.KeyFile = Site().Path("server.key");
    try {
        server.SetActive(true);
        FAIL() << "started without a secret";
    } catch (const EHvxConnectionException& e) {
        EXPECT_EQ("No site secret is set for the server", e.Message);
    }
    EXPECT_FALSE(server.Active());

    server.Tls.SiteSecret = TSiteCertificates::Secret;
    server.OnCreateObject = [](TConnectionProtocol&, const std::string& name) -> std::unique_ptr<TServerObject> {
        if (name == "Echo") return std::make_unique<TEchoObject>();
        return nullptr;
    };
    for (int round = 0; round < 2; ++round) {
        server.SetActive(true);
        server.SetActive(true);  // already listening: nothing happens
        ASSERT_GT(server.BoundPort(), 0);
        // Bound to its configured address only: another address of this machine is refused.
        int error = 0;
        EXPECT_LT(ConnectTcp("127.0.0.2", server.BoundPort(), error).Get(), 0);
        EXPECT_EQ(ECONNREFUSED, error);
        auto client = NewClient(server.BoundPort());
        client->Connect();
        IntfPtr<IPersistentValues> result = client->CallMethod("Echo", "Run", Params("Round", round).get());
        EXPECT_EQ(round, result->GetInteger("Round", -1));
        EXPECT_TRUE(result->GetBoolean("OnServiceThread", false));
        EXPECT_EQ(1, server.ConnectionCount());
        server.SetActive(false);
        EXPECT_FALSE(server.Active());
        EXPECT_EQ(0, server.ConnectionCount());
        EXPECT_THROW(client->Protocol()->Connection()->WaitForData(1, std::chrono::seconds(5)), EConnectionClosed);
    }
}

}  // namespace
}  // namespace orbenta
