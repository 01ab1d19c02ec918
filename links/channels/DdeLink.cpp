/*
 * Serves two or three objects on the session bus and turns the method calls on them into work for
 * the host: command texts are run and answered, image texts are posted on, and exam records become
 * link texts. DdeInit registers the objects; from then on the bus library passes calls to
 * handleMessage, which picks the handler by path and interface. The latest caller of the command
 * object is kept in admin_, which settles who may read lastAnswer_, who is told of a new one and
 * whose leaving makes the host quit.
 */
#include "links/channels/DdeLink.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "links/channels/CdrExamRecord.h"

namespace orbenta {

namespace {

const QString DdePropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// What each object answers to introspection (the bus library adds the node and the standard
// interfaces); the README documents the same.
const char* const DdeCommandXml = R"(<interface name="org.orbenta.Command">
    <method name="Execute">
      <arg name="Text" type="s" direction="in"/>
      <arg name="Result" type="s" direction="out"/>
    </method>
    <property name="Result" type="s" access="read"/>
  </interface>)";
const char* const DdeImageXml = R"(<interface name="org.orbenta.Image">
    <method name="Execute">
      <arg name="Text" type="s" direction="in"/>
    </method>
  </interface>)";
const char* const DdeXraysXml = R"(<interface name="org.orbenta.CdrExams">
    <method name="ReadExam">
      <arg name="Record" type="ay" direction="in"/>
    </method>
    <method name="NewExam">
      <arg name="Record" type="ay" direction="in"/>
    </method>
  </interface>)";

void DdeReplyError(const QDBusMessage& Message, const QDBusConnection& Connection, const QString& Name,
                   const QString& Why)
{
    Connection.send(Message.createErrorReply(Name, Why));
}

void DdeUnknownMethod(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    DdeReplyError(Message, Connection, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                  QStringLiteral("No member %1 with signature %2").arg(Message.member(), Message.signature()));
}

}  // namespace

// A comma follows the number here, while the answer of an executed command has a bar after it, so
// the two differ in form.
std::string DdeInvalidCommandAnswer() { return "-1," + GetLangStr(3001); }

TDdeLink::TDdeLink(IDdeLinkHost& Host, TDdeLinkSettings Settings) : host_(Host), settings_(std::move(Settings)) {}

TDdeLink::~TDdeLink()
{
    // The watcher goes first because its handler captures this. An empty connection_ means that
    // DdeInit never succeeded, and a failed DdeInit has already taken its objects back.
    watcher_.reset();
    if (!connection_) return;
    connection_->unregisterObject(DdeCommandPath);
    connection_->unregisterObject(DdeImagePath);
    if (settings_.CdrEmulation) connection_->unregisterObject(DdeXraysPath);
}

bool TDdeLink::DdeInit(const QDBusConnection& Connection)
{
    LogLink("DdeInit: begin", llInfo);
    // A second call returns false although the link is running, and leaves it as it is.
    if (connection_) return false;
    if (!Connection.isConnected()) {
        LogLink("DdeInit: no session bus, the link is not started", llInfo);
        return false;
    }
    auto connection = std::make_unique<QDBusConnection>(Connection);
    LogLink("Registering dde server " + connection->baseService().toStdString() + " at " + DdeCommandPath + " and " +
                DdeImagePath,
            llInfo);
    // SingleNode takes calls for the path itself, not for paths below it. The chain stops at the
    // first path that fails.
    bool registered = connection->registerVirtualObject(DdeCommandPath, this, QDBusConnection::SingleNode) &&
                      connection->registerVirtualObject(DdeImagePath, this, QDBusConnection::SingleNode);
    if (registered && settings_.CdrEmulation)
        registered = connection->registerVirtualObject(DdeXraysPath, this, QDBusConnection::SingleNode);
    if (!registered) {
        LogLink("DdeInit: the objects cannot be registered, the link is not started", llInfo);
        // Whatever got in before the failure is taken back. As connection_ stays empty, a later
        // DdeInit can try again.
        connection->unregisterObject(DdeCommandPath);
        connection->unregisterObject(DdeImagePath);
        connection->unregisterObject(DdeXraysPath);
        return false;
    }
    // DdeInit, DdeSendToAdmin and the destructor take a set connection_ as the sign that the link
    // runs. The watcher has no names to watch yet; AdminConnected supplies them with the first
    // command.
    connection_ = std::move(connection);
    watcher_ = std::make_unique<QDBusServiceWatcher>();
    watcher_->setConnection(*connection_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceUnregistered,
                     [this](const QString& Service) { ClientLeft(Service); });
    LogLink("DdeInit: done", llInfo);
    return true;
}

void TDdeLink::Trace(const std::string& Text)
{
    LogLink(Text, llInfo);
    // The host is asked on each call, so the trace can be switched on or off while the link runs;
    // the log gets the text either way.
    if (host_.IsLinkTraceOn()) host_.AddLinkTrace(Text);
}

QString TDdeLink::introspect(const QString& Path) const
{
    if (Path == DdeCommandPath) return QString::fromUtf8(DdeCommandXml);
    if (Path == DdeImagePath) return QString::fromUtf8(DdeImageXml);
    if (Path == DdeXraysPath) return QString::fromUtf8(DdeXraysXml);
    return {};
}

// The result says whether the call was dealt with here; on false the bus library answers it. A
// handler that sent an error reply still counts as having dealt with it, or the caller would be
// answered twice.
bool TDdeLink::handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    if (Message.type() != QDBusMessage::MethodCallMessage) return false;
    const QString path = Message.path();
    const QString interface = Message.interface();
    if (path == DdeCommandPath) {
        if (interface == DdePropertiesInterface) {
            HandleCommandProperties(Message, Connection);
            return true;
        }
        // A D-Bus call may leave out the interface, so an empty one is taken as the object's own.
        if (!interface.isEmpty() && interface != DdeCommandInterface) return false;
        HandleCommand(Message, Connection);
        return true;
    }
    if (path == DdeImagePath && (interface.isEmpty() || interface == DdeImageInterface)) {
        HandleImage(Message, Connection);
        return true;
    }
    if (path == DdeXraysPath && settings_.CdrEmulation && (interface.isEmpty() || interface == DdeXraysInterface)) {
        HandleXrays(Message, Connection);
        return true;
    }
    return false;
}

// Runs when a command comes from a caller other than the present admin, so also when one admin
// replaces another. The new watch list replaces the old one, and the former admin's leaving then
// no longer makes the host quit.
void TDdeLink::AdminConnected(const QString& Client)
{
    Trace("dde: adminlink Connected.");
    twoWayTarget_.clear();
    if (settings_.Use2WayLink) {
        // The link goes to the process that owns the service now, by its unique name: a program
        // that takes the name over later is not sent the practice program's texts.
        const QDBusReply<QString> owner =
            connection_->interface()->serviceOwner(QString::fromStdString(settings_.TwoWayLinkService));
        // Without an owner the target stays empty. The lookup is not repeated for the same admin,
        // so a service that starts later is found only when AdminConnected runs again.
        if (owner.isValid()) twoWayTarget_ = owner.value();
        Trace("dde: adminlink: " + (twoWayTarget_.isEmpty() ? std::string("none, ") + settings_.TwoWayLinkService +
                                                                   " is not on the bus"
                                                             : twoWayTarget_.toStdString()));
    }
    admin_ = Client;
    QStringList watched{admin_};
    if (!twoWayTarget_.isEmpty()) watched << twoWayTarget_;
    watcher_->setWatchedServices(watched);
    Trace("dde: xtyp_connect_confirm: AdminLink confirmed.");
}

void TDdeLink::ClientLeft(const QString& Name)
{
    // Two names may be watched. If only the two-way target leaves, its address is dropped and the
    // link carries on; if the admin leaves, the host is told to quit. One program can be both, so
    // there is no return after the first test.
    if (Name == twoWayTarget_) twoWayTarget_.clear();
    if (Name != admin_) return;
    Trace("dde: xtyp_disconnect");
    admin_.clear();
    twoWayTarget_.clear();
    watcher_->setWatchedServices({});
    host_.PostQuit();
}

void TDdeLink::HandleCommand(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    if (Message.member() != "Execute" || Message.signature() != "s") {
        DdeUnknownMethod(Message, Connection);
        return;
    }
    // Done before the command runs, so that a text sent with DdeSendToAdmin during the command
    // already has its target.
    if (Message.service() != admin_) AdminConnected(Message.service());
    const std::string text = Message.arguments().at(0).toString().toStdString();
    Trace("dde: adminlink execute: \"" + text + "\"");
    int32_t result = 0;
    std::string answer;
    // Result 0 with the answer "ok" becomes "0|ok". The text is stored before it is sent, so that
    // the reply, the signal and a later Get all carry the same one.
    if (host_.ExecuteLinkCommand(text, result, answer))
        lastAnswer_ = std::to_string(result) + "|" + answer;
    else
        lastAnswer_ = DdeInvalidCommandAnswer();
    Connection.send(Message.createReply(QString::fromStdString(lastAnswer_)));
    SendResultChanged();
}

void TDdeLink::SendResultChanged()
{
    if (admin_.isEmpty()) return;
    Trace("dde: xtyp_advreq(1), request for Result string (" + lastAnswer_ + ")");
    // Addressed to the admin alone instead of broadcast, in keeping with the read check in
    // HandleCommandProperties.
    QDBusMessage signal = QDBusMessage::createTargetedSignal(admin_, DdeCommandPath, DdePropertiesInterface,
                                                             QStringLiteral("PropertiesChanged"));
    // PropertiesChanged carries the interface, the changed properties with their values, and the
    // names of those changed without a value; the last list is empty here.
    signal << QString(DdeCommandInterface)
           << QVariantMap{{QStringLiteral("Result"), QString::fromStdString(lastAnswer_)}} << QStringList();
    connection_->send(signal);
}

void TDdeLink::HandleCommandProperties(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    const QList<QVariant> args = Message.arguments();
    const bool ours = !args.isEmpty() && args[0].toString() == DdeCommandInterface;
    // The answer names patients: only the admin client reads it.
    if (Message.service() != admin_) {
        DdeReplyError(Message, Connection, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                      QStringLiteral("Only the admin client reads the result"));
        return;
    }
    const QString result = QString::fromStdString(lastAnswer_);
    // The signature "ss" guarantees two arguments, so it has to be tested before args[1] is read.
    if (Message.member() == "Get" && Message.signature() == "ss" && ours && args[1].toString() == "Result") {
        // Get has to answer with a variant; without the QDBusVariant wrapper the reply would carry
        // a plain string.
        Connection.send(Message.createReply(QVariant::fromValue(QDBusVariant(result))));
        return;
    }
    if (Message.member() == "GetAll" && Message.signature() == "s") {
        QVariantMap all;
        // For another interface GetAll answers with an empty map, whereas Get falls through to the
        // error below.
        if (ours) all.insert(QStringLiteral("Result"), result);
        Connection.send(Message.createReply(QVariant::fromValue(all)));
        return;
    }
    DdeReplyError(Message, Connection, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                  QStringLiteral("Result is the only property, and it is read-only"));
}

void TDdeLink::HandleImage(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    if (Message.member() != "Execute" || Message.signature() != "s") {
        DdeUnknownMethod(Message, Connection);
        return;
    }
    const std::string text = Message.arguments().at(0).toString().toStdString();
    Trace("dde: dh execute: \"" + text + "\"");
    // The text is only posted, so the empty reply tells the sender that it arrived, not what came
    // of it. Unlike a command, this call does not make the sender the admin.
    host_.PostToXrayInputForm(text);
    Connection.send(Message.createReply());
}

void TDdeLink::HandleXrays(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    const QString member = Message.member();
    if ((member != "ReadExam" && member != "NewExam") || Message.signature() != "ay") {
        DdeUnknownMethod(Message, Connection);
        return;
    }
    Trace("dde: cdr poke: " + member.toStdString());
    const QByteArray record = Message.arguments().at(0).toByteArray();
    // The reply goes out before the record is looked at, so the sender does not learn that it was
    // ignored; only the trace tells. A record of 108 bytes ends at the size line, one of 109 is
    // read.
    Connection.send(Message.createReply());
    // The view borrows the bytes of record, which lives until this method ends; the fields in exam
    // are copies.
    const std::optional<TCdrExamRecord> exam = ReadCdrExamRecord(std::string_view(record.constData(), record.size()));
    if (!exam) {
        Trace(CdrBadRecordLogLine(static_cast<size_t>(record.size())));
        return;
    }
    Trace(CdrExamLogLine(member == "ReadExam" ? "readexam" : "newexam", *exam));
    const std::optional<std::string> text = CdrExamLinkText(*exam);
    if (!text) {
        Trace("dde: CDR: a name holds a field separator or a control character, the exam is ignored");
        return;
    }
    // Reached only once the link text exists, so an ignored record leaves the return window as it
    // was.
    host_.TakeForegroundAsReturnWindow();
    host_.PostLinkText(*text);
}

void TDdeLink::DdeSendToAdmin(const std::string& Text)
{
    LogLink("Sending to Admin: " + Text, llInfo);
    // The receiver is twoWayTarget_, not admin_. It is empty when Use2WayLink is off, when the
    // service had no owner, or once the target or the admin has left; the text is then logged and
    // not sent.
    if (!connection_ || twoWayTarget_.isEmpty()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(twoWayTarget_, DdeRequestPath, DdeRequestInterface, QStringLiteral("Execute"));
    call << QString::fromStdString(Text);
    call.setAutoStartService(false);
    // The outcome is not waited for: a practice program that does not answer holds nothing up.
    connection_->send(call);
}

// Writes the text to the device log and sends nothing, whether or not the bus link is running.
void TDdeLink::DdeSendToXh(const std::string& Text)
{
    LogDevice("Unable to sendxh because dde-link is inactive: " + Text, llInfo);
}

}  // namespace orbenta
