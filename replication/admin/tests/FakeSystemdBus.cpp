// A stand-in of the service manager on a private bus of the test: owns "org.freedesktop.systemd1",
// answers the manager calls the administration makes, keeps which units are enabled and started,
// and prints each call as one line ("CALL <method> <first argument>") after "READY".
#include <cstdio>
#include <set>

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>

namespace {

// LoadUnit builds its answer from this prefix and Get strips it off again, so both must use the
// same text.
const QString UnitPathPrefix = QStringLiteral("/org/freedesktop/systemd1/unit/");

void Print(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    // Stdout is fully buffered when it is not a terminal, so without the flush a test waiting in
    // ReadLine would not see the line.
    std::fflush(stdout);
}

// One object answers for the manager and for every unit path below it. Its state is two sets of
// unit names: a unit counts as known once it is enabled, and only a known unit can be started or
// stopped.
class TFakeManager final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QList<QVariant> arguments = message.arguments();
        const QString method = message.member();
        QString first = arguments.isEmpty() ? QString() : arguments.first().toString();
        // These two calls take a list of units as first argument; joined, a list of a.service and
        // b.service is printed as "a.service,b.service".
        if (method == QStringLiteral("EnableUnitFiles") || method == QStringLiteral("DisableUnitFiles"))
            first = arguments.value(0).toStringList().join(',');
        // Trimming drops the blank after a call without arguments, so a reload prints as "CALL
        // Reload", which the tests compare exactly.
        Print(QStringLiteral("CALL %1 %2").arg(method, first).trimmed());
        QDBusMessage reply = message.createReply();
        if (method == QStringLiteral("Reload")) {
        } else if (method == QStringLiteral("EnableUnitFiles")) {
            for (const QString& unit : arguments.value(0).toStringList()) enabled_.insert(unit);
            reply = message.createReply(QList<QVariant>{true});
        } else if (method == QStringLiteral("DisableUnitFiles")) {
            for (const QString& unit : arguments.value(0).toStringList()) {
                enabled_.erase(unit);
                started_.erase(unit);
            }
        } else if (method == QStringLiteral("StartUnit") || method == QStringLiteral("StopUnit")) {
            if (enabled_.count(first) == 0) {
                reply = message.createErrorReply(QStringLiteral("org.freedesktop.systemd1.NoSuchUnit"),
                                                 QStringLiteral("Unit %1 not found.").arg(first));
            } else {
                if (method == QStringLiteral("StartUnit"))
                    started_.insert(first);
                else
                    started_.erase(first);
                reply = message.createReply(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/job/1"))));
            }
        } else if (method == QStringLiteral("LoadUnit")) {
            // A path is given for any name, known or not; whether the unit exists shows only when
            // LoadState is read from that path.
            reply = message.createReply(QVariant::fromValue(QDBusObjectPath(UnitPathPrefix + Escape(first))));
        } else if (method == QStringLiteral("Get") && message.path().startsWith(UnitPathPrefix)) {
            const QString unit = Unescape(message.path().mid(UnitPathPrefix.size()));
            // Get takes the interface first and the property second. Any property other than
            // LoadState is answered with the active state.
            const QString property = arguments.value(1).toString();
            QString value;
            if (property == QStringLiteral("LoadState"))
                value = enabled_.count(unit) ? QStringLiteral("loaded") : QStringLiteral("not-found");
            else
                value = started_.count(unit) ? QStringLiteral("active") : QStringLiteral("inactive");
            // The result of Get has the D-Bus type variant, hence the QDBusVariant around the
            // string.
            reply = message.createReply(QVariant::fromValue(QDBusVariant(value)));
        } else {
            // An error reply instead of silence keeps the caller from waiting for its timeout.
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), method);
        }
        connection.send(reply);
        return true;
    }

private:
    // Object path elements hold letters, digits and "_" only.
    static QString Escape(const QString& unit)
    {
        QString path;
        for (const QChar c : unit) {
            if (c.isLetterOrNumber() && c.unicode() < 128)
                path += c;
            else
                path += QStringLiteral("_%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        }
        return path;
    }
    static QString Unescape(const QString& path)
    {
        QString unit;
        for (int i = 0; i < path.size(); ++i) {
            if (path[i] == '_' && i + 2 < path.size()) {
                unit += QChar(path.mid(i + 1, 2).toUShort(nullptr, 16));
                i += 2;
            } else {
                unit += path[i];
            }
        }
        return unit;
    }

    std::set<QString> enabled_;
    std::set<QString> started_;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2) return 2;
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("fake"));
    TFakeManager manager;
    // SubPath also routes calls for the unit paths below the root object to manager. The name is
    // claimed last, so whoever sees it on the bus finds the object in place.
    if (!bus.isConnected() || !bus.registerVirtualObject(QStringLiteral("/org/freedesktop/systemd1"), &manager,
                                                         QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("org.freedesktop.systemd1"))) {
        Print(QStringLiteral("ERROR ") + bus.lastError().message());
        return 1;
    }
    Print(QStringLiteral("READY"));
    return application.exec();
}
