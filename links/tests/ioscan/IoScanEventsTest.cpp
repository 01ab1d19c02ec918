// The scanner's progress datagrams, sent over UDP by a Python peer to the listener on loopback,
// and what they deliver to the subscribers.
#include "links/ioscan/IoScanEvents.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using testing_support::RunToolCapture;

std::string IoScanHex(const std::string& Bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : Bytes) hex += {digits[c >> 4], digits[c & 15]};
    return hex;
}

// The event as one line: its kind and its fields ("-" for a property not assigned).
std::string DescribeIoScanEvent(const TIoScanEvent& Event)
{
    std::ostringstream out;
    out << "kind " << static_cast<int>(Event.Kind);
    if (const auto* send = dynamic_cast<const TIoScanSendEvent*>(&Event))
        out << " phone=" << send->Phone << " email=" << send->Email << " order=" << send->Order;
    if (const auto* ortho = dynamic_cast<const TIoScanOrthoReportEvent*>(&Event))
        out << " phone=" << ortho->Phone << " email=" << ortho->Email << " order=" << ortho->Order
            << " url=" << ortho->Url;
    if (const auto* health = dynamic_cast<const TIoScanHealthReportEvent*>(&Event))
        out << " phone=" << health->Phone << " email=" << health->Email << " url=" << health->Url;
    if (const auto* calibration = dynamic_cast<const TIoScanCalibrationInfoEvent*>(&Event)) {
        const auto text = [](IIntegerProperty& P) { return P.IsNull() ? std::string("-") : P.GetValueText(); };
        out << " days=" << text(*calibration->Days) << " expired=" << text(*calibration->ExpiredDate)
            << " error=" << calibration->ErrorCode;
    }
    return out.str();
}

// A send event whose phone is this marks the end of what one row sent.
const char* const IoScanMarker = R"({"cmd":"send","phone":"#marker","email":"","order":""})";

class IoScanEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        listener.SetPort(0);
        listener.OnEvent = [this](TIoScanEventsListener& Sender, const TIoScanEvent& Event) {
            EXPECT_EQ(&listener, &Sender);
            const std::string line = DescribeIoScanEvent(Event);
            if (line.find("phone=#marker") != std::string::npos)
                ++markers;
            else
                events.push_back(line);
        };
        listener.OnError = [this](TIoScanEventsListener&, const std::string& Message) { errors.push_back(Message); };
        listener.SetActive(true);
        ASSERT_NE(0, listener.BoundPort());
    }

    // Sends the datagrams from the Python peer, in order.
    void Send(const std::vector<std::string>& Datagrams, uint16_t Port = 0)
    {
        std::vector<std::string> args{OB_PYTHON3, OB_SEND_DATAGRAMS,
                                      std::to_string(Port != 0 ? Port : listener.BoundPort())};
        for (const std::string& datagram : Datagrams) args.push_back(IoScanHex(datagram));
        const testing_support::TToolResult result = RunToolCapture(args);
        ASSERT_EQ(0, result.ExitCode) << result.Output;
    }
    // Sends Datagram and the marker, and waits until the marker arrived: loopback keeps their order,
    // so what the row delivered is in by then.
    void SendRow(const std::string& Datagram)
    {
        const int before = markers;
        Send({Datagram, IoScanMarker});
        ASSERT_TRUE(testing::ProcessEventsUntil([&] { return markers > before; })) << "the marker did not arrive";
    }

    TIoScanEventsListener listener;
    std::vector<std::string> events;
    std::vector<std::string> errors;
    int markers = 0;
};

TEST_F(IoScanEventsTest, DatagramTable)
{
    struct TDatagramCase {
        std::string Datagram;
        const char* Event;  // empty: none
        std::string Error;  // empty: none; else the start of the report
    };
    const std::string oversized = R"({"cmd":"closed","pad":")" + std::string(9000, 'x') + "\"}";
    const TDatagramCase cases[] = {
        {R"({"cmd":"CLOSED"})", "kind 0", ""},
        {R"({"cmd":"back"})", "kind 1", ""},
        {R"({"cmd":"Busy"})", "kind 5", ""},
        {R"({"cmd":"start","extra":[1,2]})", "kind 7", ""},
        {R"({"cmd":"send","phone":"+49 30 1234","email":"a@b.example","order":"case_0001"})",
         "kind 2 phone=+49 30 1234 email=a@b.example order=case_0001", ""},
        {R"({"cmd":"SEND","phone":301234,"email":"a@b.example","order":1.5})",
         "kind 2 phone=301234 email=a@b.example order=1.5", ""},
        {R"({"cmd":"send","phone":"1","order":"o"})", "",
         "Error processing UDP event: Member \"email\" is missing or null"},
        {R"({"cmd":"send","phone":"1","email":null,"order":"o"})", "",
         "Error processing UDP event: Member \"email\" is missing or null"},
        {R"({"cmd":"ortho_rpt","phone":"p","email":"e","order":"o","url":"https://r.example/1"})",
         "kind 3 phone=p email=e order=o url=https://r.example/1", ""},
        {R"({"cmd":"health_rpt","phone":"p","email":"e","url":"u"})", "kind 4 phone=p email=e url=u", ""},
        {R"({"cmd":"health_rpt","phone":"p","email":"e"})", "", "Error processing UDP event: Member \"url\""},
        {R"({"cmd":"calibrationInfo","errorCode":"E17"})", "kind 6 days=- expired=- error=E17", ""},
        {R"({"cmd":"calibrationInfo","days":30,"expiredDate":"20251231","errorCode":0})",
         "kind 6 days=30 expired=20251231 error=0", ""},
        {R"({"cmd":"calibrationinfo","days":null,"errorCode":""})", "kind 6 days=- expired=- error=", ""},
        {R"({"cmd":"calibrationInfo","days":1.5,"errorCode":"E"})", "", "Error processing UDP event: "},
        {R"({"cmd":"calibrationInfo","days":"soon","errorCode":"E"})", "", "Error processing UDP event: "},
        {R"({"cmd":"calibrationInfo","days":30})", "", "Error processing UDP event: Member \"errorCode\""},
        {R"({"cmd":"unknown"})", "", ""},
        {R"({"cmd":""})", "", ""},
        {"", "", ""},
        {"not json at all", "", "Error processing UDP event: "},
        {R"({"cmd":"closed")", "", "Error processing UDP event: "},
        {R"({"command":"closed"})", "", "Error processing UDP event: Member \"cmd\" is missing or null"},
        {R"(["closed"])", "", "Error processing UDP event: Member \"cmd\" is missing or null"},
        {oversized, "",
         "Error processing UDP event: datagram of " + std::to_string(oversized.size()) +
             " bytes is longer than 8192 bytes"},
        {R"({"cmd":"closed","pad":")" + std::string(8000, 'x') + "\"}", "kind 0", ""},
    };
    for (const TDatagramCase& c : cases) {
        SCOPED_TRACE(c.Datagram.substr(0, 80));
        events.clear();
        errors.clear();
        SendRow(c.Datagram);
        if (*c.Event != '\0')
            EXPECT_EQ(std::vector<std::string>{c.Event}, events);
        else
            EXPECT_TRUE(events.empty()) << events.front();
        if (!c.Error.empty()) {
            ASSERT_EQ(1u, errors.size());
            EXPECT_EQ(0u, errors.front().find(c.Error)) << errors.front();
        } else {
            EXPECT_TRUE(errors.empty()) << errors.front();
        }
    }
}

TEST_F(IoScanEventsTest, WithoutEventSubscriberOnlyTheCommandIsRead)
{
    listener.OnEvent = nullptr;
    const auto sendCounted = [&](const std::string& Datagram) {
        errors.clear();
        // Without events the marker is a datagram that always fails.
        Send({Datagram, "#marker"});
        EXPECT_TRUE(testing::ProcessEventsUntil(
            [&] { return !errors.empty() && errors.back().find("Error processing UDP event: No JSON") == 0; }));
        return errors.size() - 1;
    };
    EXPECT_EQ(0u, sendCounted(R"({"cmd":"send","phone":"1"})")) << "no event is built, so nothing is missing";
    EXPECT_EQ(1u, sendCounted(R"({"nocmd":1})"));
}

TEST_F(IoScanEventsTest, SubscriberFailuresAreReportedAndTheNextDatagramStillArrives)
{
    listener.OnEvent = [this](TIoScanEventsListener&, const TIoScanEvent& Event) {
        if (Event.Kind == TIoScanEventKind::Back) throw Exception("subscriber failed");
        if (Event.Kind == TIoScanEventKind::Start) ++markers;
    };
    Send({R"({"cmd":"back"})", R"({"cmd":"start"})"});
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return markers == 1; }));
    EXPECT_EQ(std::vector<std::string>{"Error processing UDP event: subscriber failed"}, errors);

    // Without an error subscriber the report goes to the log and the datagram is dropped.
    listener.OnError = nullptr;
    Send({"garbage", R"({"cmd":"back"})", R"({"cmd":"start"})"});
    EXPECT_TRUE(testing::ProcessEventsUntil([&] { return markers == 2; }));
}

TEST_F(IoScanEventsTest, ListensOnLoopbackOnly)
{
    // The kernel's table of UDP sockets: local address 127.0.0.1 (0100007F) at the bound port.
    std::ifstream table("/proc/net/udp");
    std::ostringstream text;
    text << table.rdbuf();
    char entry[32];
    std::snprintf(entry, sizeof entry, "0100007F:%04X", listener.BoundPort());
    EXPECT_NE(std::string::npos, text.str().find(entry)) << text.str();
    char any[32];
    std::snprintf(any, sizeof any, "00000000:%04X", listener.BoundPort());
    EXPECT_EQ(std::string::npos, text.str().find(any));
}

TEST_F(IoScanEventsTest, PortInUseFailsActivationAndLeavesTheListenerOff)
{
    TIoScanEventsListener second;
    second.SetPort(listener.BoundPort());
    const std::string message = MessageOf([&] { second.SetActive(true); });
    EXPECT_EQ(0u, message.find("Cannot receive scanner events on UDP port " + std::to_string(listener.BoundPort())))
        << message;
    EXPECT_FALSE(second.GetActive());
    EXPECT_EQ(0, second.BoundPort());
}

TEST_F(IoScanEventsTest, DeactivatedListenerReceivesNothingAndCanListenAgain)
{
    const uint16_t port = listener.BoundPort();
    listener.SetActive(false);
    EXPECT_EQ(0, listener.BoundPort());
    listener.SetPort(port);
    listener.SetActive(true);
    EXPECT_EQ(port, listener.BoundPort());
    SendRow(R"({"cmd":"closed"})");
    EXPECT_EQ(std::vector<std::string>{"kind 0"}, events);
}

TEST(IoScanDatagramReadTest, DefaultPortAndNoEventWithoutBuilding)
{
    EXPECT_EQ(61398, TIoScanEventsListener().GetPort());
    const TIoScanDatagram datagram = ReadIoScanDatagram(R"({"cmd":"closed"})", false);
    EXPECT_EQ(nullptr, datagram.Event);
    EXPECT_EQ("", datagram.Error);
}

}  // namespace
}  // namespace orbenta
