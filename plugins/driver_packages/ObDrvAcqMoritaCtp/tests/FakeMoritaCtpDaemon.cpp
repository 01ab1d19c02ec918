// A stand-in for the Morita CTP daemon in tests: it takes the daemon's bus name on the session
// bus, answers its four methods and, 200 ms after being given the image folder, copies the image
// into it and reports it with OnImageExist. Every call is appended, one a line, to the record
// file. Prints "ready" once it owns the name. Options:
//   --record <file>     the calls
//   --status <n>        GetDriverStatus's Status (0)
//   --discard <n>       DiscardImage's result (0; the file is deleted on 0)
//   --image <file>      the image to report (none without)
//   --info <file>       the information text sent with it (empty without)
//   --report <path>     report this name instead of the copy in the folder (nothing is copied)
//   --fail <method>     the method answers with an error
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaCtpDaemon.h"

namespace {

using namespace orbenta::ObDrvAcqMoritaCtp;

struct TOptions {
    QString Record;
    int Status = 0;
    int Discard = 0;
    QString Image;
    QString Info;
    QString Report;
    QString Fail;
};

void Record(const TOptions& Options, const QString& Line)
{
    if (Options.Record.isEmpty()) return;
    QFile file(Options.Record);
    if (file.open(QIODevice::Append | QIODevice::Text)) file.write((Line + "\n").toUtf8());
}

class TDaemon : public QDBusVirtualObject {
public:
    explicit TDaemon(TOptions Options) : options_(std::move(Options)) {}

    QString introspect(const QString&) const override
    {
        return QStringLiteral(
                   "<interface name=\"%1\">"
                   "<method name=\"GetVersionInfo\"><arg type=\"s\" direction=\"out\"/></method>"
                   "<method name=\"DiscardImage\"><arg name=\"ImageName\" type=\"s\" direction=\"in\"/>"
                   "<arg type=\"i\" direction=\"out\"/></method>"
                   "<method name=\"SetImageDestinationFolder\"><arg name=\"Folder\" type=\"s\" direction=\"in\"/>"
                   "<arg type=\"i\" direction=\"out\"/></method>"
                   "<method name=\"GetDriverStatus\"><arg name=\"Status\" type=\"i\" direction=\"out\"/>"
                   "<arg type=\"i\" direction=\"out\"/></method>"
                   "<signal name=\"OnImageExist\"><arg name=\"ImageName\" type=\"s\"/>"
                   "<arg name=\"ImageInfo\" type=\"s\"/></signal>"
                   "</interface>")
            .arg(MoritaInterface);
    }

    bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) override
    {
        if (Message.type() != QDBusMessage::MethodCallMessage || Message.interface() != MoritaInterface) return false;
        const QString member = Message.member();
        const QList<QVariant> args = Message.arguments();
        const QString first = args.isEmpty() ? QString() : args.front().toString();
        QDBusMessage reply;
        if (member == options_.Fail) {
            Record(options_, member + " failed");
            reply = Message.createErrorReply(QDBusError::Failed, member + " is broken");
        } else if (member == "GetVersionInfo") {
            Record(options_, "GetVersionInfo");
            reply = Message.createReply(QStringLiteral("fake CTP 1.0"));
        } else if (member == "GetDriverStatus") {
            Record(options_, "GetDriverStatus");
            reply = Message.createReply(QList<QVariant>{options_.Status, 0});
        } else if (member == "SetImageDestinationFolder") {
            Record(options_, "SetImageDestinationFolder " + first);
            reply = Message.createReply(0);
            QDBusConnection bus = Connection;
            QTimer::singleShot(200, [this, bus, first]() mutable { ReportImage(bus, first); });
        } else if (member == "DiscardImage") {
            Record(options_, "DiscardImage " + first);
            if (options_.Discard == 0) QFile::remove(first);
            reply = Message.createReply(options_.Discard);
        } else {
            reply = Message.createErrorReply(QDBusError::UnknownMethod, member);
        }
        return Connection.send(reply);
    }

private:
    void ReportImage(QDBusConnection& Bus, const QString& Folder)
    {
        if (options_.Image.isEmpty()) return;
        QString name = options_.Report;
        if (name.isEmpty()) {
            QDir().mkpath(Folder);
            name = Folder + "/" + QFileInfo(options_.Image).fileName();
            QFile::remove(name);
            QFile::copy(options_.Image, name);
        }
        QString info;
        QFile text(options_.Info);
        if (!options_.Info.isEmpty() && text.open(QIODevice::ReadOnly)) info = QString::fromUtf8(text.readAll());
        QDBusMessage signal = QDBusMessage::createSignal(MoritaObjectPath, MoritaInterface, MoritaImageSignal);
        signal << name << info;
        Record(options_, "OnImageExist " + name);
        Bus.send(signal);
    }

    TOptions options_;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TOptions options;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& key = args[i];
        const QString& value = args[i + 1];
        if (key == "--record") options.Record = value;
        else if (key == "--status") options.Status = value.toInt();
        else if (key == "--discard") options.Discard = value.toInt();
        else if (key == "--image") options.Image = value;
        else if (key == "--info") options.Info = value;
        else if (key == "--report") options.Report = value;
        else if (key == "--fail") options.Fail = value;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    TDaemon daemon(options);
    if (!bus.registerVirtualObject(MoritaObjectPath, &daemon, QDBusConnection::SingleNode) ||
        !bus.registerService(MoritaBusName)) {
        std::fprintf(stderr, "cannot take the daemon's name: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
