/*
 * Routes D-Bus method calls by interface, member name and argument signature, and turns them into
 * calls on the host. handleMessage separates property access from the interface's own members;
 * HandleMember and HandleProperties check the sender through Admit or Attach where a client
 * matters, and send the reply or error themselves. client_ holds the attached client's bus name:
 * Attach sets it, ClientLeft clears it when the watcher reports the name gone, and FireRequest
 * addresses its signal to it. Register comes first, since it creates the connection and the
 * watcher.
 */
#include "app/automation/Ob3Server.h"

#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include "app/automation/Ob3ServerIntrospection.h"
#include "foundation/util/LogCategories.h"
#include "links/command/LinkCommand.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString ErrorBusy = QStringLiteral("org.orbenta.Error.ClientAttached");
constexpr int32_t ServerVersion = 100;

void Log(const std::string& Text) { LogLink(Text, llInfo); }

std::string Text(const QVariant& Value) { return Value.toString().toStdString(); }

// The arguments of a call match Signature (D-Bus type codes, one per argument).
bool HasSignature(const QDBusMessage& Message, const QString& Signature)
{
    // The comparison is exact and nothing is converted: "iiis" takes three 32-bit integers and a
    // string, in that order. Callers index the argument list only after this check.
    return Message.signature() == Signature;
}

void ReplyError(const QDBusMessage& Message, const QDBusConnection& Connection, const QString& Name,
                const QString& Why)
{
    Connection.send(Message.createErrorReply(Name, Why));
}

void ReplyBadArguments(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    ReplyError(Message, Connection, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
               QStringLiteral("Wrong arguments for %1").arg(Message.member()));
}

// The argument signatures of the methods that only log their call.
const char* LoggedOnlySignature(const QString& Member)
{
    // A listed name with another signature matches no branch of HandleMember and ends in its
    // UnknownMethod error.
    if (Member == "NewPatient") return "iiissssdsssssssss";
    if (Member == "NewPhoto") return "iiisssssdsssssssss";
    if (Member == "SearchPhotos") return "iiiss";
    return nullptr;
}

}  // namespace

// 7 gives the suffix ".i7" and -3 gives ".im3". The magnitude is negated in unsigned arithmetic
// because INT64_MIN has no positive counterpart in int64_t; it comes out as 9223372036854775808.
std::string Ob3ServerBusName(int64_t InstanceNumber)
{
    if (InstanceNumber == 0) return "org.orbenta.Orbenta";
    // Bus name elements hold letters, digits and "_" and do not start with a digit.
    const uint64_t magnitude =
        InstanceNumber < 0 ? 0 - static_cast<uint64_t>(InstanceNumber) : static_cast<uint64_t>(InstanceNumber);
    return std::string("org.orbenta.Orbenta.i") + (InstanceNumber < 0 ? "m" : "") + std::to_string(magnitude);
}

const char* Ob3ServerIntrospection() { return Ob3ServerIntrospectionXml; }

TOb3Server::TOb3Server(IOb3ServerHost& Host) : host_(Host) {}

TOb3Server::~TOb3Server()
{
    // The watcher's handler captures this, so the watcher goes first and cannot call ClientLeft
    // during the teardown.
    watcher_.reset();
    // connection_ is null when Register was not called or found no bus.
    if (connection_) connection_->unregisterObject(Ob3ServerPath);
}

bool TOb3Server::Register(const QDBusConnection& Connection, int64_t InstanceNumber)
{
    const QString name = QString::fromStdString(Ob3ServerBusName(InstanceNumber));
    if (!Connection.isConnected()) {
        Log("Automation server not started: no session bus");
        return false;
    }
    // The copy is another handle to the same bus connection, not a second connection.
    connection_ = std::make_unique<QDBusConnection>(Connection);
    // The object is registered before the name, so whoever finds the name on the bus also finds
    // the object. SingleNode limits it to this path, without child paths.
    if (!connection_->registerVirtualObject(Ob3ServerPath, this, QDBusConnection::SingleNode)) {
        Log("Automation server not started: the object cannot be registered");
        return false;
    }
    if (!connection_->registerService(name)) {
        Log("Automation server not started: the bus name " + name.toStdString() + " is taken");
        // Takes back the first step, so a failed registration leaves no object behind on the
        // connection.
        connection_->unregisterObject(Ob3ServerPath);
        return false;
    }
    // The watcher starts with no names to watch; Attach gives it the client's name.
    watcher_ = std::make_unique<QDBusServiceWatcher>();
    watcher_->setConnection(*connection_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceUnregistered,
                     [this](const QString& Service) { ClientLeft(Service); });
    Log("Automation server registered as " + name.toStdString());
    return true;
}

void TOb3Server::FireRequest(const std::string& Text)
{
    Log("TOb3Server.handlerequest \"" + Text + "\"");
    if (!connection_ || client_.isEmpty()) return;
    // Notifications name patients: they go to the client alone, not to every listener on the bus.
    QDBusMessage signal =
        QDBusMessage::createTargetedSignal(client_, Ob3ServerPath, Ob3ServerInterface, QStringLiteral("OnRequest"));
    signal << QString::fromStdString(Text);
    connection_->send(signal);
}

QString TOb3Server::introspect(const QString& /*Path*/) const
{
    // The bus library adds the node element and the standard interfaces around what is given here.
    const QString xml = QString::fromUtf8(Ob3ServerIntrospectionXml);
    const qsizetype begin = xml.indexOf(QStringLiteral("<interface"));
    const qsizetype end = xml.lastIndexOf(QStringLiteral("</interface>"));
    // 12 is the length of "</interface>", so the cut includes the closing tag. If either tag is
    // not found, the result is an empty string.
    return begin < 0 || end < begin ? QString() : xml.mid(begin, end + 12 - begin);
}

bool TOb3Server::handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    // False leaves the message to the Qt D-Bus library; true means that it has been answered here.
    if (Message.type() != QDBusMessage::MethodCallMessage) return false;
    if (Message.interface() == PropertiesInterface) {
        HandleProperties(Message, Connection);
        return true;
    }
    // D-Bus lets a caller leave the interface out, so an empty one is taken as this object's own.
    if (!Message.interface().isEmpty() && Message.interface() != Ob3ServerInterface) return false;
    HandleMember(Message, Connection);
    return true;
}

bool TOb3Server::Admit(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    // Message.service() is the sender's bus name. While nobody is attached every sender is
    // admitted, and being admitted does not make it the client.
    if (client_.isEmpty() || client_ == Message.service()) return true;
    Log("TOb3Server: call of " + Message.service().toStdString() + " refused, a client is attached");
    ReplyError(Message, Connection, ErrorBusy, QStringLiteral("Another client is attached to Orbenta"));
    return false;
}

bool TOb3Server::Attach(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    if (!Admit(Message, Connection)) return false;
    // A further AdminCommand from the same client neither logs the connection again nor touches
    // the watcher.
    if (client_ == Message.service()) return true;
    client_ = Message.service();
    if (watcher_) watcher_->setWatchedServices({client_});
    Log("Client (Admin) is connected: " + client_.toStdString());
    return true;
}

void TOb3Server::ClientLeft(const QString& Name)
{
    // Only the attached client's leaving counts; a report about another name must not close the
    // window.
    if (Name != client_) return;
    // Cleared before the host is told, so IsClientAttached already answers false while the window
    // closes.
    client_.clear();
    if (watcher_) watcher_->setWatchedServices({});
    Log("Client (Admin) is disconnected.");
    host_.CloseMainWindow();
}

void TOb3Server::HandleMember(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    const QString member = Message.member();
    const QList<QVariant> args = Message.arguments();
    auto reply = [&](const QList<QVariant>& Out) { Connection.send(Message.createReply(Out)); };

    if (member == "ClosePatient" && HasSignature(Message, "")) {
        if (!Admit(Message, Connection)) return;
        Log("TOb3Server.ClosePatient");
        // A refusal answers -1, as a refused link command does: nothing was done.
        reply({host_.ClosePatient(true) ? 0 : -1});
    } else if (member == "SearchTStatus" && HasSignature(Message, "iiis")) {
        if (!Admit(Message, Connection)) return;
        Log("TOb3Server.SearchTStatus");
        // The arguments are checked for type only; their values do not affect the answer.
        reply({QString(Ob3ServerTStatus), 0});
    } else if (const char* signature = LoggedOnlySignature(member); signature != nullptr && HasSignature(Message, signature)) {
        if (!Admit(Message, Connection)) return;
        Log("TOb3Server." + member.toStdString());
        // Patients and images are made through link commands of AdminCommand.
        reply({0});
    } else if (member == "AdminCommand" && HasSignature(Message, "s")) {
        // The call that links the program to a practice program: its caller becomes the client.
        if (!Attach(Message, Connection)) return;
        const std::string cmd = Text(args[0]);
        // These defaults are the whole answer when the command goes to the clipboard: an empty
        // text and 0.
        std::string returnText;
        int32_t result = 0;
        // Linked mode is switched on even when the command itself is then refused because the
        // start-up has not finished.
        if (!host_.IsLinkedMode()) {
            Log("Setting Orbenta in linked mode");
            host_.SetLinkedMode();
        }
        if (host_.IsReadyForLink()) {
            Log("TOb3Server.AdminCommand: " + cmd);
            // With forwarding on, a command goes to the clipboard unless it contains
            // "setreturnwnd" in any letter case: "SetReturnWnd|5" is executed directly, "closepat"
            // is forwarded.
            if (!host_.ForwardLinkCmdToClipboard() || LowerCase(cmd).find("setreturnwnd") != std::string::npos)
                result = host_.ExecuteLinkCommand(cmd, returnText);
            else
                host_.PutLinkTextOnClipboard(cmd);
        } else {
            Log("TOb3Server.AdminCommand refused before start-up: " + cmd);
            returnText = NotInitializedText;
        }
        // A command refused before start-up also returns 0, so the caller recognises the refusal
        // by the text.
        reply({QString::fromStdString(returnText), result});
    } else if (member == "Terminate" && HasSignature(Message, "")) {
        if (!Admit(Message, Connection)) return;
        Log("TOb3Server.Terminate");
        host_.PostTerminateRequest();
        reply({});
    } else {
        // Reached for an unknown name as well as for a known name with other arguments, hence both
        // appear in the message.
        ReplyError(Message, Connection, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                   QStringLiteral("No member %1 with signature %2").arg(member, Message.signature()));
    }
}

void TOb3Server::HandleProperties(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    const QString member = Message.member();
    const QList<QVariant> args = Message.arguments();
    // For a foreign interface GetAll answers an empty map, while Get and Set end in the
    // InvalidArgs error at the bottom.
    const bool ours = !args.isEmpty() && args[0].toString() == Ob3ServerInterface;
    if (member == "GetAll" && HasSignature(Message, "s")) {
        // Nothing but the version is readable; reading it needs no client and attaches none.
        QVariantMap all;
        if (ours) all.insert(QStringLiteral("Version"), ServerVersion);
        Connection.send(Message.createReply(QVariant::fromValue(all)));
        return;
    }
    if (member == "Get" && HasSignature(Message, "ss") && ours) {
        const QString property = args[1].toString();
        if (property == "Version") {
            Log("Version requested: " + std::to_string(ServerVersion));
            // Properties.Get returns a variant, so the number is wrapped in QDBusVariant; a bare
            // int would change the reply's signature.
            Connection.send(Message.createReply(QVariant::fromValue(QDBusVariant(ServerVersion))));
            return;
        }
        ReplyError(Message, Connection, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                   QStringLiteral("Property %1 cannot be read").arg(property));
        return;
    }
    if (member == "Set" && HasSignature(Message, "ssv") && ours) {
        const QString property = args[1].toString();
        // The "v" argument arrives wrapped in a QDBusVariant, and the type tests below need the
        // value inside it.
        const QVariant value = args[2].value<QDBusVariant>().variant();
        // Only a D-Bus int64 passes. The same number sent as int32 is not converted and gets the
        // InvalidArgs error.
        if (property == "AppReturnWnd" && value.metaType().id() == QMetaType::LongLong) {
            if (!Admit(Message, Connection)) return;
            Log("TOb3Server.Set_AppReturnWnd.");
            host_.RestorePreviousTask(static_cast<uint64_t>(value.toLongLong()));
            Connection.send(Message.createReply());
            return;
        }
        if (property == "LastAdminLinkDLLPath" && value.metaType().id() == QMetaType::QString) {
            if (!Admit(Message, Connection)) return;
            const std::string file = Text(value);
            Log("TOb3Server.Set_LastAdminLinkDLLPath: " + file);
            // Checked before the host is called, so a refused file name never reaches
            // SetAdminLinkCfgFile.
            if (!IsAcceptableAdminLinkCfgFile(file)) {
                Log("TOb3Server: admin link configuration refused, not an existing .ini file: " + file);
                ReplyError(Message, Connection, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                           QStringLiteral("Not an existing .ini file: %1").arg(value.toString()));
                return;
            }
            host_.SetAdminLinkCfgFile(file);
            Connection.send(Message.createReply());
            return;
        }
    }
    ReplyBadArguments(Message, Connection);
}

}  // namespace orbenta
