/*
 * Receives scanner events as JSON datagrams on a local UDP port and hands them to a subscriber as
 * typed events. SetActive opens the socket and ties a Qt notifier to it, which calls ReadPending
 * from the event loop. Each datagram then passes through HandleDatagram and ReadIoScanDatagram to
 * BuildIoScanEvent, which chooses the event by the member "cmd". Bad datagrams and exceptions from
 * the event handler go to Report. The generation counter tells ReadPending that a subscriber
 * switched the listener while it was reading.
 */
#include "links/ioscan/IoScanEvents.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSocketNotifier>
#include <QString>
#include <QVariant>

#include <cerrno>
#include <cmath>
#include <limits>

#include "foundation/util/LogCategories.h"
#include "links/ioscan/HvxProperty.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

// Both properties start not assigned and stay so when the datagram lacks their members.
TIoScanCalibrationInfoEvent::TIoScanCalibrationInfoEvent()
    : TIoScanEvent(TIoScanEventKind::CalibrationInfo),
      Days(NewIntegerProperty("Days")),
      ExpiredDate(NewIntegerProperty("ExpiredDate"))
{
}

namespace {

const char* const IoScanProcessingError = "Error processing UDP event: ";

// A member as text: strings as they are, numbers in decimal, true/false, objects and arrays as
// compact JSON. A missing or null member raises.
std::string IoScanMemberText(const QJsonObject& Object, const char* Name)
{
    const QJsonValue value = Object.value(QLatin1String(Name));
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().toStdString();
    case QJsonValue::Double:
        return value.toVariant().toString().toStdString();
    case QJsonValue::Bool:
        return value.toBool() ? "true" : "false";
    case QJsonValue::Array:
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
    case QJsonValue::Object:
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    throw Exception(Format("Member \"%s\" is missing or null", Name));
}

// Stores an integer member in Property when the datagram has it and it is not null; a value that
// is no 32-bit integer (a fraction, a word) raises.
void IoScanReadOptionalInteger(const QJsonObject& Object, const char* Name, IIntegerProperty& Property)
{
    const QJsonValue value = Object.value(QLatin1String(Name));
    if (value.isNull() || value.isUndefined()) return;
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The range is tested before the cast, because converting a double outside int32_t is
        // undefined. 30.0 passes as 30, while 30.5 and 3000000000 raise.
        if (std::trunc(number) != number || number < std::numeric_limits<int32_t>::min() ||
            number > std::numeric_limits<int32_t>::max())
            throw EConvertError(Format("Member \"%s\" is no integer", Name));
        Property.SetValue(static_cast<int32_t>(number));
        return;
    }
    // A number sent as a string is accepted too, "30" as 30; true, false, objects and arrays
    // raise.
    if (!value.isString()) throw EConvertError(Format("Member \"%s\" is no integer", Name));
    Property.SetValue(StrToInt(value.toString().toStdString()));
}

// Maps a command to its event, without regard to letter case. A required member that is missing
// raises, so no half-filled event gets out; an unknown command gives null, which is not an error.
std::unique_ptr<TIoScanEvent> BuildIoScanEvent(const std::string& Command, const QJsonObject& Object)
{
    const auto is = [&](const char* Name) { return SameText(Command, Name); };
    if (is("closed")) return std::make_unique<TIoScanEvent>(TIoScanEventKind::Closed);
    if (is("back")) return std::make_unique<TIoScanEvent>(TIoScanEventKind::Back);
    if (is("busy")) return std::make_unique<TIoScanEvent>(TIoScanEventKind::Busy);
    if (is("start")) return std::make_unique<TIoScanEvent>(TIoScanEventKind::Start);
    if (is("send")) {
        auto event = std::make_unique<TIoScanSendEvent>();
        event->Phone = IoScanMemberText(Object, "phone");
        event->Email = IoScanMemberText(Object, "email");
        // An order sent as a JSON object is kept as compact JSON text, one sent as a string is
        // kept as it is.
        event->Order = IoScanMemberText(Object, "order");
        return event;
    }
    if (is("ortho_rpt")) {
        auto event = std::make_unique<TIoScanOrthoReportEvent>();
        event->Phone = IoScanMemberText(Object, "phone");
        event->Email = IoScanMemberText(Object, "email");
        event->Order = IoScanMemberText(Object, "order");
        event->Url = IoScanMemberText(Object, "url");
        return event;
    }
    if (is("health_rpt")) {
        auto event = std::make_unique<TIoScanHealthReportEvent>();
        event->Phone = IoScanMemberText(Object, "phone");
        event->Email = IoScanMemberText(Object, "email");
        event->Url = IoScanMemberText(Object, "url");
        return event;
    }
    if (is("calibrationInfo")) {
        auto event = std::make_unique<TIoScanCalibrationInfoEvent>();
        IoScanReadOptionalInteger(Object, "days", *event->Days);
        IoScanReadOptionalInteger(Object, "expiredDate", *event->ExpiredDate);
        event->ErrorCode = IoScanMemberText(Object, "errorCode");
        return event;
    }
    return nullptr;
}

}  // namespace

// Turns the bytes into an event or an error text and lets no standard exception out. Both are
// empty for an unknown or empty command, and for a readable command when BuildEvent is false.
TIoScanDatagram ReadIoScanDatagram(std::string_view Bytes, bool BuildEvent)
{
    TIoScanDatagram result;
    try {
        QJsonParseError parseError;
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray(Bytes.data(), static_cast<qsizetype>(Bytes.size())), &parseError);
        // Text that is no JSON object reads as an object without members: "cmd" is missing then.
        const QJsonObject object = document.isObject() ? document.object() : QJsonObject();
        if (parseError.error != QJsonParseError::NoError)
            throw Exception(Format("No JSON object (%s at offset %d)", parseError.errorString().toStdString(),
                                   static_cast<int>(parseError.offset)));
        const std::string command = IoScanMemberText(object, "cmd");
        // Without BuildEvent the JSON and "cmd" are still checked, but the members of the command
        // are not.
        if (!command.empty() && BuildEvent) result.Event = BuildIoScanEvent(command, object);
    } catch (const std::exception& e) {
        result.Event.reset();
        result.Error = IoScanProcessingError + std::string(e.what());
    }
    return result;
}

TIoScanEventsListener::TIoScanEventsListener() = default;

TIoScanEventsListener::~TIoScanEventsListener() { SetActive(false); }

void TIoScanEventsListener::SetActive(bool Active)
{
    // Switching to the state already in force does nothing, so the destructor can call this at any
    // time.
    if (Active == GetActive()) return;
    // Tells a ReadPending further up the stack that its socket and notifier are no longer the
    // current ones.
    ++generation_;
    if (!Active) {
        // The notifier may be the one whose signal runs now (a subscriber switched us off).
        notifier_->setEnabled(false);
        // Deletion is left to the event loop, since the notifier may still be sending its signal.
        // Without an application object no loop would carry that out, so it is deleted at once.
        QSocketNotifier* notifier = notifier_.release();
        if (QCoreApplication::instance() != nullptr)
            notifier->deleteLater();
        else
            delete notifier;
        ::close(socket_);
        socket_ = -1;
        boundPort_ = 0;
        return;
    }
    // Non-blocking, so that recv in ReadPending returns when the queue is empty and does not hold
    // the thread.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw Exception(Format("Cannot open a UDP socket: %s", SysErrorMessage(errno)));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    // Bound to the loopback address, so only programs on this machine can reach the port.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Kept before close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        throw Exception(Format("Cannot receive scanner events on UDP port %d: %s", port_, SysErrorMessage(error)));
    }
    socket_ = fd;
    // The port is read back from the socket: with port_ 0 the system picks a free one, and
    // boundPort_ then holds the real number.
    boundPort_ = ntohs(address.sin_port);
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadPending(); });
}

// Reads up to 64 datagrams per call and handles them one after another. The notifier is off
// meanwhile and comes on again only if the listener was not switched in between.
void TIoScanEventsListener::ReadPending()
{
    // A subscriber that runs a modal loop must not see the next datagram inside this one.
    const uint64_t generation = generation_;
    notifier_->setEnabled(false);
    char buffer[ReceiveBufferSize];
    // A flood of datagrams must not hold the main thread: after a round the event loop runs, and
    // the notifier calls again for what is left.
    for (int round = 0; round < 64 && generation == generation_; ++round) {
        // MSG_TRUNC answers the datagram's real length, so a cut one is not taken for whole.
        const ssize_t received = ::recv(socket_, buffer, sizeof buffer, MSG_TRUNC);
        if (received < 0) {
            // An interrupted call is tried again but uses up one of the 64 rounds.
            if (errno == EINTR) continue;
            break;  // EAGAIN: nothing more; another error ends this round, the next one retries
        }
        if (static_cast<size_t>(received) > sizeof buffer) {
            Report(Format("%sdatagram of %d bytes is longer than %d bytes", IoScanProcessingError,
                          static_cast<int>(received), static_cast<int>(sizeof buffer)));
            // The cut datagram is already off the queue, so reading goes on with the next one.
            continue;
        }
        HandleDatagram(std::string_view(buffer, static_cast<size_t>(received)));
    }
    // After a switch-off notifier_ is null, and after off and on it belongs to a new socket and is
    // already enabled; neither may be touched here.
    if (generation == generation_) notifier_->setEnabled(true);
}

void TIoScanEventsListener::HandleDatagram(std::string_view Bytes)
{
    if (Bytes.empty()) return;
    // Without a subscriber no event is built, but a malformed datagram is still reported.
    TIoScanDatagram datagram = ReadIoScanDatagram(Bytes, static_cast<bool>(OnEvent));
    if (!datagram.Error.empty()) {
        Report(datagram.Error);
        return;
    }
    if (!datagram.Event || !OnEvent) return;
    // A copy: the subscriber may replace itself while it runs.
    const TIoScanEventHandler handler = OnEvent;
    // An exception from the subscriber is reported and does not reach Qt's event loop; the
    // remaining datagrams are still read.
    try {
        handler(*this, *datagram.Event);
    } catch (const std::exception& e) {
        Report(IoScanProcessingError + std::string(e.what()));
    }
}

// A message goes to the error handler if there is one, otherwise to the log. If the handler
// throws, the message is logged together with that exception's text, so it is not lost.
void TIoScanEventsListener::Report(const std::string& Message)
{
    if (OnError) {
        const TIoScanErrorHandler handler = OnError;
        try {
            handler(*this, Message);
            return;
        } catch (const std::exception& e) {
            LogLink(Message + " (" + e.what() + ")", llInfo);
            return;
        }
    }
    LogLink(Message, llInfo);
}

}  // namespace orbenta
