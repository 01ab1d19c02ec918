// The client over real TCP on loopback against the peer programs of the test tree: the
// replication and X-ray server stand-ins, the chaos proxy between them, and TLS with the site's CA
// and secret.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/system/SessionData.h"
#include "foundation/values/HvxMemory.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "foundation/values/PersistentValue.h"
#include "remoting/client/HvxObjectsClient.h"
#include "platform/tests/TestSupport.h"
#include "remoting/tests/RemotingTestSupport.h"
#include "remoting/tests/SiteCertificates.h"
#include "remoting/transport/TcpSockets.h"

namespace orbenta::remoting_test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Client settings shared by the tests: loopback, one time-out for all waits, and a log kept in
// memory. CallMethod connects and registers by itself when there is no connection, so many tests
// go straight to Echo; those that look at Protocol() first, or expect a refusal, call Connect
// themselves.
class TTestClient final : public THvxTcpObjectsClient {
public:
    // expectedName is compared with the name the server sends in its registration call, so it must
    // fit the peer program started. timeOut fills the last three arguments of the base class; the
    // tests that expect a time-out pass a shorter one so that they need not wait the full 3000.
    TTestClient(int port, const std::string& expectedName = "ObReplicationServer", uint32_t timeOut = 3000)
        : THvxTcpObjectsClient("Replication", expectedName, 100, 30000, timeOut, timeOut, timeOut)
    {
        Host = "127.0.0.1";
        Port = port;
        UseMessageLoop = false;
    }
    // Keeps the lines instead of printing them, so that a test can check both that the plain TCP
    // notice is there and, with TLS, that it is absent.
    void LogMessage(const std::string& text) override { Lines.push_back(text); }
    std::vector<std::string> Lines;
};

using testing_support::MessageOf;

IntfPtr<IPersistentValues> Echo(TTestClient& client, const std::string& text)
{
    IntfPtr<IPersistentValues> parameters = NewValues();
    parameters->SetString("Text", text);
    return client.CallMethod("RemoteDriverServer", "Echo", parameters.get());
}

// Bytes of the server's registration call: where the chaos proxy's counts start to matter.
int64_t RegistrationBytes()
{
    auto [ours, theirs] = SocketPair();
    TConnectionProtocolServer engine(MakeIntf<TCountingHost>(), "ObReplicationServer", 100, NewConnection(std::move(ours)));
    IntfPtr<IPersistentValues> parameters = NewValues();
    parameters->SetString("ServerName", "ObReplicationServer");
    parameters->SetInteger("ServerVersion", 100);
    engine.CallFunction("", "RegisterClient", 0, parameters.get());
    return static_cast<int64_t>(TRawEnd(std::move(theirs)).ReadAll().size());
}

TEST(ObjectsClient, RegistersWithTheServerAndCallsIt)
{
    TPeerProgram server(OB_FAKE_REPLICATION_SERVER, {});
    ASSERT_GT(server.Port(), 0);
    TTestClient client(server.Port());
    client.Connect();
    ASSERT_TRUE(client.Protocol()->Registered());
    EXPECT_EQ("ObReplicationServer", client.Protocol()->ServerName());
    EXPECT_EQ(100, client.Protocol()->ServerVersion());
    // Umlauts and ß take more than one byte in UTF-8, so a length counted in characters on one
    // side and in bytes on the other would show here.
    EXPECT_EQ("Röntgenbild für Frau Weiß", Echo(client, "Röntgenbild für Frau Weiß")->GetString("Text", ""));
    // Plain TCP is said in the log.
    EXPECT_THAT(client.Lines, ::testing::Contains(HasSubstr("plain TCP to '127.0.0.1")));
    client.Disconnect();
    EXPECT_FALSE(client.IsConnected());
}

// The independent Python peer as the server on a real socket: its registration call and its
// answer decoded by the client, the client's answer and call decoded by it.
TEST(ObjectsClient, PythonServerRegistersTheClientAndAnswersItsCall)
{
    TPeerProgram python("/usr/bin/python3", {OB_REMOTING_WIRE_PEER, "serve"});
    ASSERT_GT(python.Port(), 0);
    TTestClient client(python.Port(), "PyServer");
    client.Connect();
    EXPECT_EQ("PyServer", client.Protocol()->ServerName());
    IntfPtr<IPersistentValues> parameters = NewValues();
    parameters->SetString("Patient", "Zahnärztin Müller");
    parameters->SetInteger("Count", 3);
    parameters->SetBoolean("Urgent", true);
    IntfPtr<IPersistentValues> result = client.CallMethod("PyObjects", "Store", parameters.get());

    EXPECT_EQ("Zahnärztin Müller", result->GetString("Patient", ""));
    EXPECT_EQ(3, result->GetInteger("Count", 0));
    EXPECT_TRUE(result->GetBoolean("Urgent", false));
    EXPECT_EQ("Store", result->GetString("Method", ""));
    // The peer prints one line per decoded command, in the order of arrival: first the client's
    // registration answer, then the call. The two reads must keep that order. A missing line
    // becomes "" and fails the match instead of throwing.
    const std::string registration = python.ReadLine().value_or("");
    EXPECT_THAT(registration, HasSubstr("\"code\": 3, \"count\": 2, \"id\": 1"));
    EXPECT_THAT(registration, HasSubstr("{\"name\": \"UserName\", \"type\": 2, \"value\": \"" + SystemUserName() + "\"}"));
    const std::string call = python.ReadLine().value_or("");
    EXPECT_THAT(call, HasSubstr("{\"name\": \"ObjectName\", \"type\": 2, \"value\": \"PyObjects\"}"));
    // The peer prints JSON with non-ASCII characters escaped, so the line holds a literal
    // backslash and u00e4 where the client sent ä; the doubled backslash here stands for that
    // single one.
    EXPECT_THAT(call, HasSubstr("{\"name\": \"Patient\", \"type\": 2, \"value\": \"Zahn\\u00e4rztin M\\u00fcller\"}"));
    EXPECT_THAT(call, HasSubstr("\"large\": {\"count\": 0, \"name\": \"LargeParameters\"}"));
}

TEST(ObjectsClient, ConnectFailuresNameServerAndReason)
{
    // Port 0 lets the system choose a free port. The listener closes at the end of the inner
    // block, which leaves a port number nobody listens on, so the connect is refused at once
    // instead of timing out.
    int freePort = 0;
    {
        TTcpListener listener("127.0.0.1", 0);
        freePort = listener.Port();
    }
    TTestClient refused(freePort);
    EXPECT_EQ("Replication: Error connecting to server '127.0.0.1:" + std::to_string(freePort) + "': Connection refused",
              MessageOf<EHvxConnectionException>([&] { refused.Connect(); }));

    // This server differs from the first client in name and version at once, and the message
    // speaks of the name: the name is compared before the version. The second client expects the
    // right name and so gets as far as the version.
    TPeerProgram server(OB_FAKE_REPLICATION_SERVER, {"--version", "99"});
    TTestClient wrongServer(server.Port(), "ObXrayServer");
    EXPECT_EQ("Server name does not match (ObReplicationServer instead of ObXrayServer)",
              MessageOf<Exception>([&] { wrongServer.Connect(); }));
    EXPECT_FALSE(wrongServer.IsConnected());
    TTestClient wrongVersion(server.Port());
    EXPECT_EQ("Server version does not match (99 instead of 100)", MessageOf<Exception>([&] { wrongVersion.Connect(); }));
}

TEST(ObjectsClient, LargeParametersFollowTheCallAndTheServerReadsThem)
{
    TPeerProgram server(OB_FAKE_REPLICATION_SERVER, {});
    TTestClient client(server.Port());
    client.Connect();
    // The 2 announces the large values that follow the call and must equal the number of
    // WriteLargeValue calls in the loop. With a larger number the server would wait for a value
    // that never comes; with a smaller one it would take value bytes for the next command.
    const TCommandHeader call = client.SendMethodCall("RemoteDriverServer", "Upload", 2, nullptr);
    for (const int32_t size : {1 << 20, 3 << 20}) {
        IntfPtr<IHvxMemoryRtl> block = THvxMemoryRtl::Create();
        block->SetSize(size);
        IntfPtr<IPersistentMemory> image = TPersistentMemory::Create("Image");
        image->SetMemory(block.get());
        client.Protocol()->WriteLargeValue(image.get());
    }
    TCommandHeader header;
    int32_t large = 0;
    IntfPtr<IPersistentValues> result = client.WaitForResult(call, false, "RemoteDriverServer", "Upload", header, large);
    // Each memory value counts its class and length words besides its bytes.
    EXPECT_EQ((1 << 20) + (3 << 20) + 2 * 8, result->GetInt64("Bytes", 0));
    // A second call on the same connection shows that the server consumed exactly the announced
    // values: bytes left over from the upload would be read as the header of this command.
    EXPECT_EQ("after", Echo(client, "after")->GetString("Text", ""));
}

TEST(ObjectsClient, XrayServerCallsTheRegisteredEventsWhileAcquiring)
{
    TPeerProgram server(OB_FAKE_XRAY_SERVER, {});
    TTestClient client(server.Port(), "ObXrayServer");
    std::vector<std::string> events;
    // The client gets a factory, not an object. The script runs while CallMethod below is still
    // waiting for its result, so the client has to serve incoming calls during that wait.
    client.AddCallbackObject("AcquisitionEvents", [&] {
        return std::make_unique<TScriptedObject>(
            "AcquisitionEvents", [&](TConnectionProtocol&, const std::string& method, IPersistentValues* parameters) {
                events.push_back(method + " " + parameters->GetString("Tooth", "") + " " +
                                 std::to_string(parameters->GetMemory("Image")->GetSize()));
                IntfPtr<IPersistentValues> answer = NewValues();
                answer->SetString("Ack", "stored");
                return answer;
            });
    });
    IntfPtr<IPersistentValues> parameters = NewValues();
    parameters->SetString("Tooth", "36");
    // "stored" is the callback's own answer, so it has made the whole way round: from the script
    // to the server, and back in the result of Acquire.
    EXPECT_EQ("stored", client.CallMethod("XrayServer", "Acquire", parameters.get())->GetString("Ack", ""));
    EXPECT_EQ((std::vector<std::string>{"ImageAcquired 36 4096"}), events);
}

// --- Through the chaos proxy ----------------------------------------------------------------------

TEST(ChaosProxy, OneByteWritesStillCarryCallsAndImages)
{
    // The server starts first because the proxy needs its port as an argument; the client then
    // knows only the proxy's port. The other proxy tests keep the same order.
    TPeerProgram server(OB_FAKE_REPLICATION_SERVER, {});
    TPeerProgram proxy(OB_CHAOS_PROXY, {std::to_string(server.Port()), "one-byte-writes"});
    TTestClient client(proxy.Port());
    // At least 20000 single-byte sends go each way, so a receive may return any part of a length
    // word, a header or the text, and the reader has to go on until each piece is whole.
    const std::string text(20000, 'a');
    EXPECT_EQ(text, Echo(client, text)->GetString("Text", ""));
}

// Bytes of the server's answer to Echo of text.
int64_t EchoResultBytes(const std::string& text)
{
    // The size depends on the text, so a caller must pass the very text whose answer it wants to
    // count.
    auto [ours, theirs] = SocketPair();
    TConnectionProtocolServer engine(MakeIntf<TCountingHost>(), "ObReplicationServer", 100, NewConnection(std::move(ours)));
    IntfPtr<IPersistentValues> result = NewValues();
    result->SetString("Text", text);
    engine.SendFunctionResult(1, result.get(), "Echo", "RemoteDriverServer", 0);
    return static_cast<int64_t>(TRawEnd(std::move(theirs)).ReadAll().size());
}

TEST(ChaosProxy, ClosedConnectionRaisesAndTheNextCallReconnects)
{
    TPeerProgram server(OB_FAKE_REPLICATION_SERVER, {});
    // Each connection carries the registration and one call: the next answer is cut after 10
    // bytes, or the next call is not forwarded (the client's first command is its registration
    // answer together with the first call).
    const std::string perConnection = std::to_string(RegistrationBytes() + EchoResultBytes("one") + 10);
    // In the first mode "two" is as long as "one", so its answer is cut 10 bytes in. In the second
    // the proxy's flag for "server spoke" starts set: the first client bytes count as command 1,
    // the answer to "one" sets the flag again, and "two" begins command 2, which closes both
    // sides.
    const std::vector<std::string> modes[] = {{"close-after-bytes", perConnection}, {"close-after-commands", "2"}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode[0]);
        // The proxy counts per connection, so the reconnect for "three" starts with a fresh
        // allowance. Its answer is two letters longer than that to "one" and still has to fit into
        // the 10 spare bytes; a much longer text would be cut as well.
        TPeerProgram proxy(OB_CHAOS_PROXY, {std::to_string(server.Port()), mode[0], mode[1]});
        TTestClient client(proxy.Port());
        EXPECT_EQ("one", Echo(client, "one")->GetString("Text", ""));
        EXPECT_EQ("Connection closed", MessageOf<EConnectionClosed>([&] { Echo(client, "two"); }));
        // The next call finds the connection gone before it leaves: a new connection carries it.
        EXPECT_EQ("three", Echo(client, "three")->GetString("Text", ""));
    }
}

TEST(ChaosProxy, StalledResultsTimeOut)
{
    TPeerProgram server(OB_FAKE_REPLICATION_SERVER, {});
    const int64_t registration = RegistrationBytes();
    {
        // The limit is exactly the registration call: the client registers, and not one byte of
        // the answer follows. The proxy keeps both sockets open, so the client sees silence rather
        // than a close.
        TPeerProgram proxy(OB_CHAOS_PROXY, {std::to_string(server.Port()), "stall-after-bytes", std::to_string(registration)});
        TTestClient client(proxy.Port(), "ObReplicationServer", 400);
        EXPECT_EQ("Time-out waiting for remote function", MessageOf<EHvxReadWriteTimeOut>([&] { Echo(client, "x"); }));
    }
    // The result's header and type code come, then half of its name's length.
    TPeerProgram proxy(OB_CHAOS_PROXY,
                       {std::to_string(server.Port()), "stall-after-bytes", std::to_string(registration + 24)});
    TTestClient client(proxy.Port(), "ObReplicationServer", 400);
    // "2/4" is the progress of the read that was interrupted: of the 24 bytes let through, 22 are
    // the header and type code, and the last two belong to the four-byte length. A result that has
    // begun thus fails with another message than one that never came.
    EXPECT_EQ("Timeout reading data from socket 2/4", MessageOf<EHvxReadWriteTimeOut>([&] { Echo(client, "x"); }));
}

TEST(ChaosProxy, FlippedVersionAndResetAreReported)
{
    TPeerProgram server(OB_FAKE_REPLICATION_SERVER, {});
    {
        // Chunk 1 is the registration call and chunk 2 the answer to Echo, so the connection is
        // made normally and the 101 lands in the version word of the result.
        TPeerProgram proxy(OB_CHAOS_PROXY, {std::to_string(server.Port()), "flip-version", "2"});
        TTestClient client(proxy.Port());
        // A pattern, because the command ID in the message is not fixed by the test.
        EXPECT_THAT(MessageOf<Exception>([&] { Echo(client, "x"); }),
                    ::testing::MatchesRegex("Version 101 of command with ID [0-9]+ is wrong \\(should be 100\\)"));
    }
    // One byte past the registration: the reset comes when the answer has just begun. The client
    // has to report it as a closed connection with the system's reason, not as a time-out.
    TPeerProgram proxy(OB_CHAOS_PROXY,
                       {std::to_string(server.Port()), "reset-after-bytes", std::to_string(RegistrationBytes() + 1)});
    TTestClient client(proxy.Port());
    EXPECT_EQ("Error reading data from socket: Connection reset by peer",
              MessageOf<EConnectionClosed>([&] { Echo(client, "x"); }));
}

// --- TLS -------------------------------------------------------------------------------------------

class SiteTls : public ::testing::Test {
protected:
    // Once for the whole suite, because making the certificates runs the openssl tool four times.
    // The tests share the folder, so none may change the files made here.
    static void SetUpTestSuite() { certificates_ = std::make_unique<TSiteCertificates>(); }
    static void TearDownTestSuite() { certificates_.reset(); }
    static std::string Path(const std::string& name) { return certificates_->Path(name); }
    static TTlsSettings ClientTls(const std::string& ca, const std::string& secret)
    {
        TTlsSettings tls;
        tls.CaFile = Path(ca);
        tls.SiteSecret = secret;
        return tls;
    }

    // Set only between SetUpTestSuite and TearDownTestSuite; Path and ClientTls dereference it
    // without a check.
    static inline std::unique_ptr<TSiteCertificates> certificates_;
};

TEST_F(SiteTls, ClientWithTheSiteCaAndSecretIsServed)
{
    // The server reads the secret from the file while the client gets the constant; they agree
    // because TSiteCertificates writes the file from that constant.
    TPeerProgram server(OB_FAKE_REPLICATION_SERVER, {"--tls", Path("server.pem"), Path("server.key"), Path("secret")});
    TTestClient client(server.Port());
    // Has to be set before the connection is made, here and wherever Echo connects by itself.
    client.Tls = ClientTls("ca.pem", TSiteCertificates::Secret);
    client.Connect();
    EXPECT_TRUE(client.Protocol()->Registered());
    EXPECT_EQ("über TLS", Echo(client, "über TLS")->GetString("Text", ""));
    EXPECT_THAT(client.Lines, ::testing::Not(::testing::Contains(HasSubstr("plain TCP"))));

    // A server that goes away without the TLS goodbye has closed the connection all the same.
    server.Kill();
    // Waits on the protocol directly: CallMethod would find the connection gone and open a new
    // one, which would hide the error under test.
    EXPECT_EQ("Connection closed",
              MessageOf<EConnectionClosed>([&] { client.Protocol()->WaitForCommand(std::chrono::seconds(3)); }));
}

TEST_F(SiteTls, OneByteSegmentsStillMakeAWholeSession)
{
    TPeerProgram server(OB_FAKE_REPLICATION_SERVER, {"--tls", Path("server.pem"), Path("server.key"), Path("secret")});
    TPeerProgram proxy(OB_CHAOS_PROXY, {std::to_string(server.Port()), "one-byte-writes"});
    TTestClient client(proxy.Port());
    client.Tls = ClientTls("ca.pem", TSiteCertificates::Secret);
    const std::string text(5000, 'z');
    EXPECT_EQ(text, Echo(client, text)->GetString("Text", ""));
}

// A TLS client channel whose server resets the connection (a zero-linger close without the TLS
// goodbye) once the site proof is through.
std::unique_ptr<TSocketChannel> ResetTlsChannel(const TTlsSettings& serverTls, const TTlsSettings& clientTls)
{
    TTcpListener listener("127.0.0.1", 0);
    TUniqueFd resetter;
    std::unique_ptr<TSocketChannel> served;
    // Both ends of a handshake must run at the same time, so the server end has its own thread. It
    // shares resetter and served with this function without a lock; they may be touched here only
    // after the join.
    std::thread server([&] {
        TUniqueFd socket = listener.Accept();
        // The channel takes over the socket, so a second descriptor is kept to reach it later.
        // Both refer to the same socket, and an option set through one holds for the other.
        resetter = TUniqueFd(::dup(socket.Get()));
        try {
            served = NewTlsServerChannel(std::move(socket), serverTls, std::chrono::seconds(10));
        } catch (const std::exception& e) {
            // An exception that left the thread would end the whole process. Recorded as a
            // failure, it leaves the caller with its own result to check.
            ADD_FAILURE() << "server: " << e.what();
        }
    });
    int error = 0;
    TUniqueFd socket = ConnectTcp("127.0.0.1", listener.Port(), error);
    std::unique_ptr<TSocketChannel> channel;
    try {
        channel = NewTlsClientChannel(std::move(socket), "127.0.0.1", clientTls, std::chrono::seconds(10));
    } catch (const std::exception& e) {
        ADD_FAILURE() << "client: " << e.what();
    }
    server.join();
    // Linger switched on with zero seconds: the close discards what is unsent and sends a reset
    // instead of the normal end of the stream.
    const linger reset{1, 0};
    ::setsockopt(resetter.Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    // Destroyed without Shutdown, so no goodbye goes out. The duplicate still holds the socket
    // open; the reset leaves only when the next line closes this last descriptor, and so after the
    // option was set.
    served.reset();
    resetter = TUniqueFd();
    return channel;
}

TEST_F(SiteTls, APeerThatResetsTheConnectionFailsWritesAndTheGoodbyeWithoutASignal)
{
    // Writing to a reset socket raises SIGPIPE, which at its default action ends the process: the
    // channel must not let it happen, whatever the program set.
    struct sigaction current {};
    ASSERT_EQ(0, ::sigaction(SIGPIPE, nullptr, &current));
    // Guards the meaning of the test: were SIGPIPE already ignored or handled in this process, a
    // write that raises it would pass unnoticed.
    ASSERT_EQ(SIG_DFL, current.sa_handler);
    TTlsSettings serverTls;
    serverTls.CertificateFile = Path("server.pem");
    serverTls.KeyFile = Path("server.key");
    serverTls.SiteSecret = TSiteCertificates::Secret;
    const TTlsSettings clientTls = ClientTls("ca.pem", TSiteCertificates::Secret);
    const std::string reset = "Error reading data from socket: Connection reset by peer";
    {
        // The channel itself: the read reports the reset, the next write finds the pipe broken.
        auto channel = ResetTlsChannel(serverTls, clientTls);
        ASSERT_TRUE(channel);
        char byte = 0;
        // The read must come first. The system hands out the pending reset error once; the write
        // after it then gets error 32, the case that would raise the signal.
        EXPECT_EQ(reset, MessageOf<Exception>([&] { channel->Receive(&byte, 1); }));
        EXPECT_EQ("Error writing data to socket: 32 - Broken pipe", MessageOf<Exception>([&] { channel->SendAll("x", 1); }));
        // Passes when it neither throws nor ends the process, although the goodbye can no longer
        // be delivered.
        channel->Shutdown();
    }
    // The connection over it, as the programs use it: the write raises the closed connection, the
    // close says the TLS goodbye to the reset socket.
    auto channel = ResetTlsChannel(serverTls, clientTls);
    ASSERT_TRUE(channel);
    THvxTcpConnection connection(std::move(channel), "127.0.0.1", 30000, 3000, 3000, 3000);
    EXPECT_EQ(reset, MessageOf<EConnectionClosed>([&] { connection.WaitForData(1, std::chrono::seconds(3)); }));
    // Unlike the bare channel above, the connection answers the write with the reset it met while
    // reading, not with the broken pipe, so its callers see one cause throughout.
    EXPECT_EQ(reset, MessageOf<EConnectionClosed>([&] { connection.WriteData("call", 4); }));
    connection.Close();
}

// One TLS connection on a listener of the test's own: the server's failure, or "" once the
// client was served.
std::string ServerFailureOfOneConnection(const TTlsSettings& serverTls, const TTlsSettings& clientTls)
{
    // A new listener and a new server channel for each call, so a series of calls with the same
    // settings shows what the server side reads anew from the files.
    TTcpListener listener("127.0.0.1", 0);
    std::string failure;
    std::thread server([&] {
        try {
            // Shutdown is reached only if the handshake and the site proof succeeded; otherwise
            // the constructor function throws and its text is kept.
            NewTlsServerChannel(listener.Accept(), serverTls, std::chrono::seconds(10))->Shutdown();
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
    int error = 0;
    try {
        // The client's own error is dropped: when the server refuses, this end fails too, and only
        // the server's reason is wanted.
        NewTlsClientChannel(ConnectTcp("127.0.0.1", listener.Port(), error), "127.0.0.1", clientTls,
                            std::chrono::seconds(10));
    } catch (const std::exception&) {
    }
    // The thread writes failure without a lock, so it may be read only after this join.
    server.join();
    return failure;
}

// A renewed certificate or key is put in place by a new file: the server reads it at the next
// connection, without a restart, and refuses connections while the two do not fit.
TEST_F(SiteTls, AReplacedKeyTakesEffectAtTheNextConnection)
{
    // The copy is written beside the target and then renamed over it. A rename within one folder
    // replaces the name in one step, so a reader finds either the old file or the new one, never
    // half of one.
    const auto putInPlace = [](const std::string& from, const std::string& to) {
        std::filesystem::copy_file(from, to + ".new", std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(to + ".new", to);
    };
    // Works on copies under other names, because the other tests of the suite still need
    // server.pem and server.key as they were made.
    putInPlace(Path("server.pem"), Path("live.pem"));
    putInPlace(Path("server.key"), Path("live.key"));
    TTlsSettings serverTls;
    serverTls.CertificateFile = Path("live.pem");
    serverTls.KeyFile = Path("live.key");
    serverTls.SiteSecret = TSiteCertificates::Secret;
    const TTlsSettings clientTls = ClientTls("ca.pem", TSiteCertificates::Secret);
    EXPECT_EQ("", ServerFailureOfOneConnection(serverTls, clientTls));
    // The same settings again with nothing replaced: the second connection must work like the
    // first before a change is tried.
    EXPECT_EQ("", ServerFailureOfOneConnection(serverTls, clientTls));

    // A readable key of the right kind, but it belongs to the other CA, so it does not fit the
    // public key in live.pem. The settings keep their paths; only the content behind them changed.
    putInPlace(Path("other.key"), Path("live.key"));
    EXPECT_THAT(ServerFailureOfOneConnection(serverTls, clientTls),
                HasSubstr("Cannot read the server certificate '" + Path("live.pem") + "'"));

    putInPlace(Path("server.key"), Path("live.key"));
    EXPECT_EQ("", ServerFailureOfOneConnection(serverTls, clientTls));
}

TEST_F(SiteTls, WrongCaWrongOrMissingSecretAndPlainClientsAreRefused)
{
    // One server for all cases: each refusal has to leave it able to take the next connection.
    TPeerProgram server(OB_FAKE_REPLICATION_SERVER, {"--tls", Path("server.pem"), Path("server.key"), Path("secret")});
    const struct {
        const char* Name;
        // Without a value the client speaks plain TCP; an empty secret inside the settings is a
        // different case, TLS that lacks the site proof.
        std::optional<TTlsSettings> Tls;
        const char* Message;
    } cases[] = {
        {"other CA", ClientTls("other.pem", TSiteCertificates::Secret), "TLS handshake with 127.0.0.1 failed: unable to get local issuer certificate"},
        {"wrong secret", ClientTls("ca.pem", "guessed"), "The server '127.0.0.1' refused this computer's site proof"},
        {"no secret", ClientTls("ca.pem", ""), "No site secret is set for the connection to '127.0.0.1'"},
        {"plain TCP", std::nullopt, "Timeout waiting for data from socket"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The plain client ends by this time-out: it waits for the server's registration call
        // while the server waits for a TLS handshake, so neither side sends anything. The shorter
        // limit keeps that case quick.
        TTestClient client(server.Port(), "ObReplicationServer", 1000);
        client.Tls = c.Tls;
        EXPECT_THAT(MessageOf<EHvxConnectionException>([&] { client.Connect(); }), HasSubstr(c.Message));
        EXPECT_FALSE(client.IsConnected());
    }
}

}  // namespace
}  // namespace orbenta::remoting_test
