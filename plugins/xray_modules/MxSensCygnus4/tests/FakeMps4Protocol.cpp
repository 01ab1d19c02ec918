// The fake protocol component: see FakeMps4Box.h.
#include "plugins/xray_modules/MxSensCygnus4/tests/FakeMps4Box.h"

#include <string>

namespace orbenta::MxSensCygnus4::test {
namespace {

// The script and the call record in one object, shared by the test and the protocol objects of
// this library. Requests are noted here and answered from here, and the answers go straight to
// Box.Events within the driver's own call. It outlives the protocol objects, so a test assigns a
// fresh TFakeMps4Box between cases.
TFakeMps4Box Box;

class TFakeProtocol : public IMps4Protocol {
public:
    TFakeProtocol() { ++Box.LiveObjects; }
    ~TFakeProtocol() override { --Box.LiveObjects; }

    int32_t StartSession(const std::string& Host, int32_t HostPort, int32_t LocalPort) override
    {
        // A scripted failure returns before the session values are stored, so the Current...
        // methods go on reporting the previous session.
        if (int32_t code = Record("StartSession " + Host + ":" + std::to_string(HostPort) + " " + std::to_string(LocalPort)))
            return code;
        Box.SessionHost = Host;
        Box.SessionHostPort = HostPort;
        Box.SessionLocalPort = LocalPort;
        return 0;
    }
    int32_t StartSessionWithLocalAddress(const std::string& Host, int32_t HostPort, const std::string& Local,
                                         int32_t LocalPort) override
    {
        if (int32_t code = Record("StartSession " + Host + ":" + std::to_string(HostPort) + " " + Local + ":" +
                                  std::to_string(LocalPort)))
            return code;
        Box.SessionHost = Host;
        Box.SessionHostPort = HostPort;
        Box.SessionLocalPort = LocalPort;
        return 0;
    }
    int32_t StopSession() override { return Record("StopSession"); }
    int32_t SendStatus() override
    {
        if (int32_t code = Record("SendStatus")) return code;
        // This comes after Record, so a failing request uses up no status.
        if (!Box.Answers || Box.NextStatus >= Box.Statuses.size()) return 0;
        // An empty text uses up its entry too: with IDLE, "" and WAITXRAY the second request stays
        // unanswered and the third gets WAITXRAY.
        const std::string& status = Box.Statuses[Box.NextStatus++];
        if (status.empty()) return 0;
        TMps4Message message;
        message.MessageType = "STATUS";
        message.State = status;
        Send(message);
        return 0;
    }
    int32_t SendClose() override
    {
        if (int32_t code = Record("SendClose")) return code;
        TMps4Message message;
        message.MessageType = "CLOSE";
        if (Box.Answers) Send(message);
        return 0;
    }
    int32_t SendReset() override { return Record("SendReset"); }
    // No image follows from here; it is sent when the test calls FakeMps4Expose.
    int32_t Capture(int32_t Mode) override { return Record("Capture " + std::to_string(Mode)); }
    int32_t GetParameter(const std::string& Name) override
    {
        if (int32_t code = Record("GetParameter " + Name)) return code;
        TMps4Message message;
        message.MessageType = "GETPARAM";
        message.ParamName = Name;
        // The answer is CcdId whichever parameter was asked for.
        message.ParamValue = Box.CcdId;
        if (Box.Answers) Send(message);
        return 0;
    }
    int32_t CurrentLocalPort(int32_t& Port) override
    {
        Port = Box.SessionLocalPort;
        return 0;
    }
    int32_t CurrentHostAddress(std::string& Address) override
    {
        Address = Box.SessionHost;
        return 0;
    }
    int32_t CurrentHostPort(int32_t& Port) override
    {
        Port = Box.SessionHostPort;
        return 0;
    }
    int32_t FindSensorBox(const std::string& Host, int32_t& Result) override
    {
        // The result is set even when the call is scripted to fail.
        Result = Box.FindResult;
        return Record("FindSensorBox " + Host);
    }
    int32_t ConnectEvents(IMps4Events* Events) override
    {
        // The latest listener replaces the one before and is not owned; null stops the messages.
        Box.Events = Events;
        return 0;
    }
    std::string LastErrorText() override { return Box.FailText; }

private:
    int32_t Record(const std::string& Call)
    {
        Box.Calls.push_back(Call);
        // The match is by prefix, so "Capture" also fails "Capture 1". An empty text is a prefix
        // of any call, hence the second condition.
        return Call.rfind(Box.FailingCall, 0) == 0 && !Box.FailingCall.empty() ? -1 : 0;
    }
    static void Send(const TMps4Message& Message)
    {
        if (Box.Events != nullptr) Box.Events->Message(Message);
    }
};

}  // namespace
}  // namespace orbenta::MxSensCygnus4::test

using orbenta::MxSensCygnus4::IMps4Protocol;
using orbenta::MxSensCygnus4::TMps4Message;
using orbenta::MxSensCygnus4::test::Box;
using orbenta::MxSensCygnus4::test::TFakeMps4Box;

// The C linkage keeps the name unmangled for a lookup by name. No pointer is kept here, so the
// object is the caller's to release.
extern "C" __attribute__((visibility("default"))) IMps4Protocol* CreateMps4Protocol()
{
    return new orbenta::MxSensCygnus4::test::TFakeProtocol;
}

extern "C" __attribute__((visibility("default"))) TFakeMps4Box* FakeMps4Box() { return &Box; }

// The exposure: the capture message with the script's image, or an error message when Error is
// given.
extern "C" __attribute__((visibility("default"))) void FakeMps4Expose(const char* Error)
{
    TMps4Message message;
    if (Error != nullptr) {
        message.MessageType = "ERROR";
        message.Error = Error;
    } else {
        message.MessageType = "IMAGE";
        message.Command = "CAPTURE";
        message.ImageData = Box.Image;
        // The size is in bytes: 5 x 4 samples give 54 + 40 = 94.
        message.Size = static_cast<int32_t>(Box.Image.size());
    }
    if (Box.Events != nullptr) Box.Events->Message(message);
}
