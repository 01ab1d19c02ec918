// The progress reports of the outside scanner program: JSON datagrams over UDP, decoded into event
// objects.
//
// A datagram is a JSON object whose member "cmd" names the event (without regard to letter case):
//   closed, back, busy, start           plain events
//   send                                phone, email, order
//   ortho_rpt                           phone, email, order, url
//   health_rpt                          phone, email, url
//   calibrationInfo                     days, expiredDate (optional integers), errorCode
// Text members take any JSON value (a number gives its decimal text); a missing or null one makes
// the datagram an error. Another "cmd" names no event; an empty one is ignored.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "links/ioscan/HvxPropertyIntf.h"

class QSocketNotifier;

namespace orbenta {

enum class TIoScanEventKind : uint8_t {
    Closed = 0,
    Back = 1,
    Send = 2,
    OrthoReport = 3,
    HealthReport = 4,
    Busy = 5,
    CalibrationInfo = 6,
    Start = 7,
};

class TIoScanEvent {
public:
    explicit TIoScanEvent(TIoScanEventKind Kind) : Kind(Kind) {}
    virtual ~TIoScanEvent() = default;
    TIoScanEventKind Kind;
};

class TIoScanSendEvent : public TIoScanEvent {
public:
    TIoScanSendEvent() : TIoScanEvent(TIoScanEventKind::Send) {}
    std::string Phone, Email, Order;
};

class TIoScanOrthoReportEvent : public TIoScanEvent {
public:
    TIoScanOrthoReportEvent() : TIoScanEvent(TIoScanEventKind::OrthoReport) {}
    std::string Phone, Email, Order, Url;
};

class TIoScanHealthReportEvent : public TIoScanEvent {
public:
    TIoScanHealthReportEvent() : TIoScanEvent(TIoScanEventKind::HealthReport) {}
    std::string Phone, Email, Url;
};

class TIoScanCalibrationInfoEvent : public TIoScanEvent {
public:
    TIoScanCalibrationInfoEvent();
    // Not assigned when the datagram does not give them.
    IntfPtr<IIntegerProperty> Days;
    IntfPtr<IIntegerProperty> ExpiredDate;
    std::string ErrorCode;
};

// What one datagram gave.
struct TIoScanDatagram {
    // Built only when asked for; empty for a datagram that names no event.
    std::unique_ptr<TIoScanEvent> Event;
    // Empty, or the report for the error subscriber ("Error processing UDP event: ...").
    std::string Error;
};

// Decodes one datagram (UTF-8 bytes). Without BuildEvent only "cmd" is read, so an event's missing
// members are no error. Never raises.
TIoScanDatagram ReadIoScanDatagram(std::string_view Bytes, bool BuildEvent);

class TIoScanEventsListener;
using TIoScanEventHandler = std::function<void(TIoScanEventsListener& Sender, const TIoScanEvent& Event)>;
using TIoScanErrorHandler = std::function<void(TIoScanEventsListener& Sender, const std::string& Message)>;

// Receives the datagrams on 127.0.0.1 (the launcher runs on this machine; nobody else may feed
// us events). The datagrams are read and decoded on the thread that owns the listener, the
// program's main thread, through its event loop, one at a time. A datagram longer than the
// receive buffer is dropped and reported. Without an error subscriber a failing datagram is
// written to the link log and dropped; what a subscriber raises is logged the same way.
// The listener must not be destroyed by its own subscribers.
class TIoScanEventsListener {
public:
    static constexpr uint16_t DefaultPort = 61398;
    static constexpr size_t ReceiveBufferSize = 8192;

    TIoScanEventsListener();
    ~TIoScanEventsListener();
    TIoScanEventsListener(const TIoScanEventsListener&) = delete;
    TIoScanEventsListener& operator=(const TIoScanEventsListener&) = delete;

    bool GetActive() const { return socket_ >= 0; }
    // Binds and receives, or stops. A port in use raises an Exception naming the port and the
    // system's reason, and the listener stays inactive.
    void SetActive(bool Active);
    uint16_t GetPort() const { return port_; }
    // Takes effect at the next activation. Port 0 lets the system choose one (BoundPort tells it).
    void SetPort(uint16_t Port) { port_ = Port; }
    // The port bound while active, 0 while not.
    uint16_t BoundPort() const { return boundPort_; }

    TIoScanEventHandler OnEvent;
    TIoScanErrorHandler OnError;

private:
    void HandleDatagram(std::string_view Bytes);
    void ReadPending();
    void Report(const std::string& Message);

    uint16_t port_ = DefaultPort;
    uint16_t boundPort_ = 0;
    int socket_ = -1;
    // Counts activations and deactivations, so that a round of reading sees when a subscriber
    // switched the listener off (or off and on again).
    uint64_t generation_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace orbenta
