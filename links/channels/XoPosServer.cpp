/*
 * Answers calls and property reads on one bus object by turning them into calls on the host, and
 * sends state changes back as signals. handleMessage finds or makes the calling client's object
 * first, then runs a host action, switches that client's sink or passes the message to
 * HandleProperties. A map by bus name owns the client objects, while a list of plain pointers
 * keeps their order of arrival for SendState, so both have to change together. Register has to
 * succeed before a client object can be made, because ObjectOf uses the watcher it creates.
 */
#include "links/channels/XoPosServer.h"

#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <algorithm>

#include "foundation/util/LogCategories.h"

namespace orbenta {

namespace {

constexpr int32_t XoPosVersion = 100;
const QString XoPosPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

void XoPosLog(const std::string& Text) { LogLink(Text, llInfo); }

// This text is what introspect answers. Nothing ties it to the call table in handleMessage or to
// the names in HandleProperties, so a new member has to be entered in both places.
const char* const XoPosXml = R"(<interface name="org.orbenta.Iob3XoPosServer">
    <property name="Version" type="i" access="read"/>
    <property name="IsVideoInputOpen" type="b" access="read"/>
    <property name="IsXrayInputOpen" type="b" access="read"/>
    <property name="IsPatientOpen" type="b" access="read"/>
    <method name="VideoLiveFreeze"/>
    <method name="VideoSave"/>
    <method name="ImageDarker"/>
    <method name="ImageBrighter"/>
    <method name="CloseImage"/>
    <method name="VideoEnabled">
      <arg name="Enabled" type="i" direction="in"/>
    </method>
    <method name="ToFront">
      <arg name="MonitorIndex" type="i" direction="in"/>
    </method>
    <method name="ImageNext"/>
    <method name="ImagePrev"/>
    <method name="Advise"/>
    <method name="Unadvise"/>
    <signal name="OnPatientState">
      <arg name="Active" type="i"/>
    </signal>
    <signal name="OnVideoInputState">
      <arg name="Active" type="i"/>
    </signal>
    <signal name="OnXrayInputState">
      <arg name="Active" type="i"/>
    </signal>
  </interface>)";

}  // namespace

TOb3XoPosServer::TOb3XoPosServer(QString Client) : client_(std::move(Client))
{
    XoPosLog("TOb3XoPosServer.Initialize");
}

TOb3XoPosServer::~TOb3XoPosServer() { XoPosLog("TOb3XoPosServer.Destroy"); }

size_t TComClientConnectionList::Add(TOb3XoPosServer* Object)
{
    items_.push_back(Object);
    // The index holds only until an earlier object is removed, since Remove closes the gap.
    return items_.size() - 1;
}

void TComClientConnectionList::Remove(TOb3XoPosServer* Object)
{
    // The remaining objects keep their order, which is the order of sending. A pointer that is not
    // in the list changes nothing.
    items_.erase(std::remove(items_.begin(), items_.end(), Object), items_.end());
}

TXoPosService::TXoPosService(IXoPosHost& Host) : host_(Host) {}

TXoPosService::~TXoPosService()
{
    // The watcher goes first because its handler holds this object, and a client leaving during
    // the teardown would otherwise call ClientLeft. The list entries are taken out while the
    // objects they point to still exist.
    watcher_.reset();
    if (connection_) connection_->unregisterObject(XoPosPath);
    for (auto& [client, object] : objects_) connections_.Remove(object.get());
}

bool TXoPosService::Register(const QDBusConnection& Connection)
{
    if (!Connection.isConnected()) return false;
    // Kept local until the registration has succeeded: after a failure connection_ stays null, and
    // SendState takes that as nothing to send to.
    auto connection = std::make_unique<QDBusConnection>(Connection);
    if (!connection->registerVirtualObject(XoPosPath, this, QDBusConnection::SingleNode)) {
        XoPosLog("XoPos server not started: the object cannot be registered");
        return false;
    }
    connection_ = std::move(connection);
    watcher_ = std::make_unique<QDBusServiceWatcher>();
    watcher_->setConnection(*connection_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    // The handler captures this without a context object, so the watcher's lifetime alone limits
    // it.
    QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceUnregistered,
                     [this](const QString& Client) { ClientLeft(Client); });
    return true;
}

QString TXoPosService::introspect(const QString& /*Path*/) const { return QString::fromUtf8(XoPosXml); }

TOb3XoPosServer& TXoPosService::ObjectOf(const QString& Client)
{
    auto found = objects_.find(Client);
    if (found != objects_.end()) return *found->second;
    auto object = std::make_unique<TOb3XoPosServer>(Client);
    // The reference is taken before the pointer moves into the map. It stays valid because only
    // the ownership moves, not the object.
    TOb3XoPosServer& made = *object;
    objects_.emplace(Client, std::move(object));
    connections_.Add(&made);
    // From here on the client's departure from the bus leads to ClientLeft, which undoes these
    // three steps.
    watcher_->addWatchedService(Client);
    return made;
}

void TXoPosService::ClientLeft(const QString& Client)
{
    auto found = objects_.find(Client);
    if (found == objects_.end()) return;
    watcher_->removeWatchedService(Client);
    // The list entry has to go before the erase, which destroys the object; SendState would
    // otherwise follow a dangling pointer.
    connections_.Remove(found->second.get());
    objects_.erase(found);
}

bool TXoPosService::handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    if (Message.type() != QDBusMessage::MethodCallMessage) return false;
    if (Message.interface() == XoPosPropertiesInterface) {
        // A property read counts as a first call too, so a client that only reads also gets an
        // object, without a sink.
        ObjectOf(Message.service());
        HandleProperties(Message, Connection);
        return true;
    }
    // The bus allows a call without an interface name; such a call is matched by its member name
    // alone.
    if (!Message.interface().isEmpty() && Message.interface() != XoPosInterface) return false;
    // The service of a received message is the sender's connection name, so two programs have
    // separate objects and sinks.
    TOb3XoPosServer& object = ObjectOf(Message.service());
    const QString member = Message.member();
    const QString signature = Message.signature();
    const QList<QVariant> args = Message.arguments();
    const auto reply = [&] { Connection.send(Message.createReply()); };
    // The table is searched only for calls without arguments. The same name with an argument falls
    // through to the error reply at the end.
    if (signature.isEmpty()) {
        struct TXoPosCall {
            const char* Member;
            void (*Run)(IXoPosHost&);
        };
        static const TXoPosCall calls[] = {
            {"VideoLiveFreeze", [](IXoPosHost& Host) { Host.VideoLiveFreeze(); }},
            {"VideoSave", [](IXoPosHost& Host) { Host.VideoSave(); }},
            {"ImageDarker", [](IXoPosHost& Host) { Host.AddContrast(-0.2); }},
            {"ImageBrighter", [](IXoPosHost& Host) { Host.AddContrast(0.2); }},
            {"CloseImage", [](IXoPosHost& Host) { Host.CloseImage(); }},
            // Next is the image before the selected one, Prev the one after it, as the control
            // program has always been answered.
            {"ImageNext", [](IXoPosHost& Host) { Host.OpenImageAt(-1); }},
            {"ImagePrev", [](IXoPosHost& Host) { Host.OpenImageAt(1); }},
        };
        for (const TXoPosCall& call : calls) {
            if (member != call.Member) continue;
            XoPosLog("TOb3XoPosServer." + member.toStdString());
            // The answer goes out before the host acts, so it confirms that the call was accepted
            // and says nothing of the outcome.
            reply();
            call.Run(host_);
            return true;
        }
        if (member == "Advise" || member == "Unadvise") {
            // The sink is a switch, not a counter: after two Advise calls one Unadvise ends the
            // signals.
            object.SetSink(member == "Advise");
            XoPosLog("TOb3XoPosServer." + member.toStdString() + ": " + Message.service().toStdString());
            reply();
            return true;
        }
    }
    // The signature check guarantees exactly one 32-bit integer, which makes args.at(0) valid
    // below.
    if (signature == "i" && (member == "VideoEnabled" || member == "ToFront")) {
        const int32_t value = args.at(0).toInt();
        XoPosLog("TOb3XoPosServer." + member.toStdString() + ": " + std::to_string(value));
        reply();
        if (member == "VideoEnabled")
            host_.VideoEnabled(value != 0);
        else
            host_.ToFront();  // the monitor index is only logged
        return true;
    }
    Connection.send(Message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                             QStringLiteral("No member %1 with signature %2").arg(member, signature)));
    // True although the call failed, because it has been answered here; false would report it as
    // not handled.
    return true;
}

void TXoPosService::HandleProperties(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    const QList<QVariant> args = Message.arguments();
    const bool ours = !args.isEmpty() && args[0].toString() == XoPosInterface;
    // An unknown name gives an invalid QVariant. Get can so tell it from a property whose value is
    // false, which is valid.
    const auto value = [this](const QString& Name) -> QVariant {
        if (Name == "Version") {
            XoPosLog("TOb3XoPosServer.Get_Version");
            return XoPosVersion;
        }
        if (Name == "IsVideoInputOpen") {
            XoPosLog("TOb3XoPosServer.Get_IsVideoInputOpen");
            return host_.IsVideoInputOpen();
        }
        if (Name == "IsXrayInputOpen") {
            XoPosLog("TOb3XoPosServer.Get_IsXrayInputOpen");
            return host_.IsXrayInputOpen();
        }
        if (Name == "IsPatientOpen") {
            XoPosLog("TOb3XoPosServer.Get_IsPatientOpen");
            return host_.IsPatientOpen();
        }
        return {};
    };
    if (Message.member() == "Get" && Message.signature() == "ss" && ours) {
        const QVariant found = value(args[1].toString());
        if (found.isValid()) {
            // Get has to answer with a variant on the bus. Without the QDBusVariant wrapper the
            // bare integer or boolean would be sent.
            Connection.send(Message.createReply(QVariant::fromValue(QDBusVariant(found))));
            return;
        }
    } else if (Message.member() == "GetAll" && Message.signature() == "s") {
        QVariantMap all;
        // Another interface gets an empty map, not an error. The map's values go out as variants
        // by themselves and need no wrapper.
        if (ours)
            for (const char* name : {"Version", "IsVideoInputOpen", "IsXrayInputOpen", "IsPatientOpen"})
                all.insert(name, value(name));
        Connection.send(Message.createReply(QVariant::fromValue(all)));
        return;
    }
    // Set ends here, and so do a Get for an unknown name or another interface and calls with a
    // different signature.
    Connection.send(Message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                             QStringLiteral("The properties are read-only")));
}

size_t TXoPosService::SendState(const char* Signal, bool Active)
{
    size_t sent = 0;
    if (!connection_) return sent;
    for (size_t i = 0; i < connections_.Count(); ++i) {
        const TOb3XoPosServer* object = connections_.Items(i);
        if (!object->HasSink()) continue;
        // The signal is addressed to one connection, so clients without a sink do not see it as
        // they would a broadcast.
        QDBusMessage signal = QDBusMessage::createTargetedSignal(object->Client(), XoPosPath, XoPosInterface, Signal);
        // The conversion fixes the type on the bus: the signals are declared with "i", while a
        // bool would go out as "b".
        signal << int32_t(Active ? 1 : 0);
        connection_->send(signal);
        ++sent;
    }
    return sent;
}

void TXoPosService::SendXoPosPatientState(bool Active)
{
    XoPosLog("Sending PatientState to XoPos");
    // A count of 0 also arises when clients have called but none has an active sink, or before
    // Register has succeeded.
    if (SendState("OnPatientState", Active) == 0) XoPosLog("XoPos is not connected");
}

void TXoPosService::SendXoPosVideoInputState(bool Active)
{
    XoPosLog("Sending VideoInputState to XoPos");
    SendState("OnVideoInputState", Active);
}

void TXoPosService::SendXoPosXrayInputState(bool Active)
{
    XoPosLog("Sending XrayInputState to XoPos");
    SendState("OnXrayInputState", Active);
}

}  // namespace orbenta
