/*
 * Turns the daemon's image signal into a call of OnImageExist. The base sink holds the
 * subscription and filters messages, then passes their arguments as text to InvokeEvent, which the
 * derived class answers. Connect replaces an earlier subscription, and Disconnect may be called
 * repeatedly.
 */
#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaCtpEvents.h"

#include <QDBusMessage>
#include <QVariant>

#include "platform/rtl/Exceptions.h"
#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaCtpDaemon.h"

namespace orbenta::ObDrvAcqMoritaCtp {

TctpXRayMoritaDaemonEventsBaseSink::TctpXRayMoritaDaemonEventsBaseSink() : bus_(QString()) {}

TctpXRayMoritaDaemonEventsBaseSink::~TctpXRayMoritaDaemonEventsBaseSink() { Disconnect(); }

void TctpXRayMoritaDaemonEventsBaseSink::Connect(const QDBusConnection& Bus, const QString& Owner)
{
    Disconnect();
    // The match names the owner's unique connection: the bus hands nothing of anyone else.
    QDBusConnection bus = Bus;
    // The slot is looked up by its text, so a changed name or signature of EventReceived fails
    // here at run time. The members are set only after success.
    if (!bus.connect(Owner, MoritaObjectPath, MoritaInterface, MoritaImageSignal, this,
                     SLOT(EventReceived(QDBusMessage))))
        throw Exception("Unable to connect .\r" + bus.lastError().message().toStdString());
    bus_ = bus;
    owner_ = Owner;
    connected_ = true;
}

void TctpXRayMoritaDaemonEventsBaseSink::Disconnect()
{
    if (!connected_) return;
    bus_.disconnect(owner_, MoritaObjectPath, MoritaInterface, MoritaImageSignal, this,
                    SLOT(EventReceived(QDBusMessage)));
    connected_ = false;
    owner_.clear();
}

void TctpXRayMoritaDaemonEventsBaseSink::EventReceived(const QDBusMessage& Message)
{
    // Checks sender and signal again, so a message handed in directly is held to the same rule.
    if (!connected_ || Message.service() != owner_ || Message.member() != MoritaImageSignal) return;
    std::vector<std::string> args;
    for (const QVariant& argument : Message.arguments()) args.push_back(argument.toString().toStdString());
    InvokeEvent(MoritaOnImageExistId, args);
}

int TctpXRayMoritaDaemonIctpMoritaInterfaceEvents::InvokeEvent(int DispId, const std::vector<std::string>& Args)
{
    if (DispId != MoritaOnImageExistId) return MoritaEventNotFound;
    if (!OnImageExist) return MoritaEventHandled;
    try {
        // Missing arguments become empty strings: with one argument it is the image name and the
        // information is empty.
        OnImageExist(*this, Args.size() > 0 ? Args[0] : std::string(), Args.size() > 1 ? Args[1] : std::string());
    } catch (...) {
        // Nothing goes back to the daemon.
    }
    return MoritaEventHandled;
}

}  // namespace orbenta::ObDrvAcqMoritaCtp
