/*
 * Tests THvxWebSocketClient against a camera server that takes text commands and reports what it
 * saw. A client comes from ClientOf, which wires its callbacks to a TEvents record; the tests then
 * switch it with SetActive and compare the record with the server's reports. Opening is complete
 * when SetActive returns, while texts and close events need the event loop, so those are awaited
 * with ProcessEventsUntil.
 */
#include "capture/cameras/WebSocketClient.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "capture/cameras/tests/CameraServers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using testing::ProcessEventsUntil;
using testing_support::TCameraServer;

// The callbacks hold a reference to this record, so it has to outlive the client. The tests
// declare it first, which destroys it last.
struct TEvents {
    std::vector<std::string> Texts;
    int Opened = 0;
    int Closed = 0;
};

// The client is returned configured but not connected; a test opens it with SetActive(true).
std::unique_ptr<THvxWebSocketClient> ClientOf(int Port, TEvents& Events)
{
    auto client = std::make_unique<THvxWebSocketClient>();
    client->Host = "localhost";
    client->Port = std::to_string(Port);
    client->ResourceName = "/ddd";
    client->OnOpen = [&Events](THvxWebSocketClient&, int Code) {
        // 101 is the HTTP status for switching protocols, the answer to a successful WebSocket
        // handshake.
        EXPECT_EQ(101, Code);
        ++Events.Opened;
    };
    client->OnClose = [&Events](THvxWebSocketClient&) { ++Events.Closed; };
    client->OnText = [&Events](THvxWebSocketClient&, const std::string& Text) { Events.Texts.push_back(Text); };
    return client;
}

class WebSocketClientTest : public ::testing::Test {
protected:
    void SetUp() override { testing::TestApp(); }
};

TEST_F(WebSocketClientTest, AMessageInThreeFramesArrivesOnceJoinedAndASecondOpenMakesNoSecondConnection)
{
    TCameraServer server({"events"});
    TEvents events;
    std::unique_ptr<THvxWebSocketClient> client = ClientOf(server.Port(), events);
    client->SetActive(true);
    ASSERT_TRUE(client->Connected());
    EXPECT_EQ("OPEN /ddd", server.Expect("OPEN"));
    client->SetActive(true);

    // The bars split the text into three frames and are not part of the message, which is why the
    // expected text has none.
    server.Command("send <socketeventargs>|Grüße|</socketeventargs>");
    ASSERT_TRUE(ProcessEventsUntil([&] { return !events.Texts.empty(); }));
    server.Command("send last");
    ASSERT_TRUE(ProcessEventsUntil([&] { return events.Texts.size() == 2; }));
    EXPECT_EQ((std::vector<std::string>{"<socketeventargs>Grüße</socketeventargs>", "last"}), events.Texts);
    EXPECT_EQ(1, events.Opened);
    // The server's own count shows that the repeated SetActive(true) opened nothing, which the
    // client's events alone could not prove.
    server.Command("count");
    EXPECT_EQ("CONNECTIONS 1", server.Expect("CONNECTIONS"));
}

TEST_F(WebSocketClientTest, DestroyingAnOpenClientSendsOneGoodbyeAndReturnsWhenTheConnectionHasEnded)
{
    TCameraServer server({"events"});
    TEvents events;
    std::unique_ptr<THvxWebSocketClient> client = ClientOf(server.Port(), events);
    client->SetActive(true);
    ASSERT_TRUE(client->Connected());
    client.reset();
    // The server saw the close before the destructor returned: its line is already on its way.
    EXPECT_EQ("CLOSED 1000 goodbye", server.Expect("CLOSED", std::chrono::seconds(5)));
    EXPECT_EQ(0, events.Closed) << "destroying raises no close event";
    server.Command("count");
    EXPECT_EQ("CONNECTIONS 1", server.Expect("CONNECTIONS"));
}

TEST_F(WebSocketClientTest, ClosingSaysGoodbyeAndTheServersOwnCloseIsReportedTheSameWay)
{
    TCameraServer server({"events"});
    TEvents events;
    std::unique_ptr<THvxWebSocketClient> client = ClientOf(server.Port(), events);
    client->SetActive(false);  // closed already: nothing happens
    EXPECT_EQ(0, events.Closed);

    client->SetActive(true);
    client->SetActive(false);
    // The close event comes through the event loop even when this side closes. The counter goes to
    // 1 here and to 2 after the server's close, so each close is reported once.
    ASSERT_TRUE(ProcessEventsUntil([&] { return events.Closed == 1; }));
    EXPECT_FALSE(client->Connected());
    EXPECT_EQ("CLOSED 1000 goodbye", server.Expect("CLOSED"));

    // The same client object can be opened again after a close.
    client->SetActive(true);
    ASSERT_TRUE(client->Connected());
    server.Command("close");
    ASSERT_TRUE(ProcessEventsUntil([&] { return events.Closed == 2; }));
    EXPECT_FALSE(client->Connected());
    EXPECT_EQ(2, events.Opened);
}

TEST_F(WebSocketClientTest, AServerThatIsNotThereOrSpeaksNoWebSocketCannotBeConnectedTo)
{
    // A port bound but not listening refuses every connection.
    const int refusing = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system picks a free one, and getsockname reads back which. The
    // socket is kept open until after the loop, so the port cannot go to a listener meanwhile.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(refusing, reinterpret_cast<sockaddr*>(&address), sizeof address));
    socklen_t length = sizeof address;
    ::getsockname(refusing, reinterpret_cast<sockaddr*>(&address), &length);
    const int refusedPort = ntohs(address.sin_port);

    TCameraServer web({"http", "u:p", "/nonexistent", "negate"});
    for (int port : {refusedPort, web.Port()}) {
        TEvents events;
        std::unique_ptr<THvxWebSocketClient> client = ClientOf(port, events);
        try {
            client->SetActive(true);
            ADD_FAILURE() << "connected to " << port;
        } catch (const Exception& e) {
            EXPECT_EQ("Could not connect to server (localhost:" + std::to_string(port) + ")", std::string(e.what()));
        }
        // A failed open leaves the client closed and raises no open event; the exception is the
        // one report of it.
        EXPECT_FALSE(client->Connected());
        EXPECT_EQ(0, events.Opened);
    }
    ::close(refusing);
}

}  // namespace
}  // namespace orbenta
