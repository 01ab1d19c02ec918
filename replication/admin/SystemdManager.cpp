/*
 * Carries out unit operations for the instance administration over D-Bus, or by running systemctl.
 * The constructor tries the bus once, and whether bus_ is set then decides the path of each later
 * call. Bus requests go through TBus::Call, which blocks for the reply and turns an error reply
 * into ESystemdError; on the other path Systemctl turns a failed command into the same exception,
 * so callers handle one type either way. A bus call that fails is not repeated through systemctl.
 */
#include "replication/admin/SystemdManager.h"

#include <atomic>

#include <QtCore/QStringList>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

#include "platform/rtl/Format.h"
#include "replication/admin/PrivilegedCommand.h"

namespace orbenta {

namespace {

const QString Service = QStringLiteral("org.freedesktop.systemd1");
const QString ManagerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");
// Started by absolute path: the search path is the caller's and may not be trusted.
constexpr const char* SystemctlProgram = "/usr/bin/systemctl";

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

class TSystemdManager::TBus {
public:
    explicit TBus(QDBusConnection connection) : connection_(std::move(connection)) {}
    // The shared system bus leaves name_ empty and is not closed here, since other code of the
    // process may use it; only a connection opened under a name of our own is.
    ~TBus()
    {
        if (!name_.isEmpty()) QDBusConnection::disconnectFromBus(name_);
    }
    static std::unique_ptr<TBus> Connect(const std::string& address)
    {
        if (address.empty()) {
            QDBusConnection system = QDBusConnection::systemBus();
            if (!system.isConnected()) return nullptr;
            return std::make_unique<TBus>(system);
        }
        static std::atomic<int> counter{0};
        // Qt keeps connections by name, and connectToBus with a name in use would return that
        // older connection. The counter gives a fresh one: "-1" at the end for the first, "-2" for
        // the second.
        const QString name = QStringLiteral("orbenta-service-admin-%1").arg(++counter);
        QDBusConnection connection = QDBusConnection::connectToBus(Q(address), name);
        if (!connection.isConnected()) {
            // The failed connection stays registered under its name until this removes it.
            QDBusConnection::disconnectFromBus(name);
            return nullptr;
        }
        auto bus = std::make_unique<TBus>(connection);
        bus->name_ = name;
        return bus;
    }

    QList<QVariant> Call(const QString& path, const QString& interface, const QString& method,
                         const QList<QVariant>& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(Service, path, interface, method);
        message.setArguments(arguments);
        // A caller who is not root may be allowed by polkit, after asking.
        message.setInteractiveAuthorizationAllowed(true);
        // The wait includes the time the user takes to answer polkit. A timeout also arrives as an
        // error message, so it raises as well.
        const QDBusMessage reply = connection_.call(message, QDBus::Block, PolkitCallTimeOutMs);
        if (reply.type() == QDBusMessage::ErrorMessage)
            throw ESystemdError(Format("%s: %s", method.toStdString(), reply.errorMessage().toStdString()));
        return reply.arguments();
    }
    QList<QVariant> CallManager(const QString& method, const QList<QVariant>& arguments)
    {
        return Call(ManagerPath, ManagerInterface, method, arguments);
    }

private:
    QDBusConnection connection_;
    QString name_;
};

TSystemdManager::TSystemdManager(const std::string& busAddress) : bus_(TBus::Connect(busAddress)) {}

TSystemdManager::~TSystemdManager() = default;

void TSystemdManager::Systemctl(const std::vector<std::string>& arguments, std::string* output)
{
    try {
        // Changing units needs root; reading their state does not.
        const std::string text = RunCommand(SystemctlProgram, arguments, output == nullptr,
                                            Format("systemctl %s failed", arguments.front()));
        if (output != nullptr) *output = text;
    } catch (const ECommandError& e) {
        throw ESystemdError(e.Message);
    }
}

void TSystemdManager::Reload()
{
    if (bus_)
        bus_->CallManager(QStringLiteral("Reload"), {});
    else
        Systemctl({"daemon-reload"});
}

void TSystemdManager::Enable(const std::string& unit)
{
    // Runtime false makes the links last across a reboot; force true replaces links that stand in
    // the way.
    if (bus_)
        bus_->CallManager(QStringLiteral("EnableUnitFiles"), {QStringList{Q(unit)}, false, true});
    else
        Systemctl({"enable", unit});
}

void TSystemdManager::Disable(const std::string& unit)
{
    if (bus_)
        bus_->CallManager(QStringLiteral("DisableUnitFiles"), {QStringList{Q(unit)}, false});
    else
        Systemctl({"disable", unit});
}

void TSystemdManager::Start(const std::string& unit)
{
    // The manager replies once the job is queued, not when the unit is up, so State may give
    // "activating" right after. Mode "replace" lets the job displace a conflicting one still
    // queued.
    if (bus_)
        bus_->CallManager(QStringLiteral("StartUnit"), {Q(unit), QStringLiteral("replace")});
    else
        Systemctl({"start", unit});
}

void TSystemdManager::Stop(const std::string& unit)
{
    if (bus_)
        bus_->CallManager(QStringLiteral("StopUnit"), {Q(unit), QStringLiteral("replace")});
    else
        Systemctl({"stop", unit});
}

TUnitState TSystemdManager::State(const std::string& unit)
{
    TUnitState state;
    if (bus_) {
        // LoadUnit, unlike GetUnit, also gives an object for a unit not in memory; one without a
        // unit file then reads as "not-found" instead of raising.
        const QList<QVariant> loaded = bus_->CallManager(QStringLiteral("LoadUnit"), {Q(unit)});
        const QString path = loaded.value(0).value<QDBusObjectPath>().path();
        const auto property = [&](const QString& name) {
            const QList<QVariant> value = bus_->Call(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("Get"),
                                                     {QStringLiteral("org.freedesktop.systemd1.Unit"), name});
            return value.value(0).value<QDBusVariant>().variant().toString().toStdString();
        };
        state.LoadState = property(QStringLiteral("LoadState"));
        state.ActiveState = property(QStringLiteral("ActiveState"));
        return state;
    }
    std::string text;
    Systemctl({"show", "--property=LoadState", "--property=ActiveState", unit}, &text);
    // Lines are matched by key, so their order is free; a missing one leaves its field empty. The
    // offsets are the key lengths: "LoadState=loaded" from 10 is "loaded".
    for (const QString& line : Q(text).split('\n')) {
        if (line.startsWith(QStringLiteral("LoadState="))) state.LoadState = line.mid(10).toStdString();
        if (line.startsWith(QStringLiteral("ActiveState="))) state.ActiveState = line.mid(12).toStdString();
    }
    return state;
}

}  // namespace orbenta
