// The sinks of the daemon's events: the base subscribes to the event signals of one daemon on the
// session bus, takes them only from the bus connection that owns the daemon's name it was
// connected to, and hands each to InvokeEvent by its dispatch id; the image sink handles
// OnImageExist (id 2) and answers every other id as not found.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QDBusMessage;

namespace orbenta::ObDrvAcqMoritaCtp {

// The answers of InvokeEvent.
inline constexpr int MoritaEventHandled = 0;
inline constexpr int MoritaEventNotFound = -2147352573;  // DISP_E_MEMBERNOTFOUND

class TctpXRayMoritaDaemonEventsBaseSink : public QObject {
    Q_OBJECT

public:
    TctpXRayMoritaDaemonEventsBaseSink();
    ~TctpXRayMoritaDaemonEventsBaseSink() override;

    // Subscribes to the events of the daemon whose bus connection is Owner (its unique name).
    // Throws "Unable to connect ..." when the bus refuses the subscription.
    void Connect(const QDBusConnection& Bus, const QString& Owner);
    void Disconnect();

    // The event of DispId with its text arguments; MoritaEventHandled or MoritaEventNotFound.
    virtual int InvokeEvent(int DispId, const std::vector<std::string>& Args) = 0;

private slots:
    void EventReceived(const QDBusMessage& Message);

private:
    QDBusConnection bus_;
    QString owner_;
    bool connected_ = false;
};

class TctpXRayMoritaDaemonIctpMoritaInterfaceEvents : public TctpXRayMoritaDaemonEventsBaseSink {
public:
    std::function<void(TctpXRayMoritaDaemonIctpMoritaInterfaceEvents& Sender, const std::string& ImageName,
                       const std::string& ImageInfo)>
        OnImageExist;

    int InvokeEvent(int DispId, const std::vector<std::string>& Args) override;
};

}  // namespace orbenta::ObDrvAcqMoritaCtp
