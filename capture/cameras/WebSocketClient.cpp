#include "capture/cameras/WebSocketClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <utility>

#include "capture/cameras/QtNetwork.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

constexpr int HandshakeStatus = 101;

// Runs the event loop until Done() holds or WaitMs have passed.
template <class Done>
void WaitUntil(QObject& Socket, const char* Signal1, const char* Signal2, int WaitMs, Done&& IsDone)
{
    const QDeadlineTimer deadline(WaitMs);
    while (!IsDone() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer tick;
        tick.setSingleShot(true);
        QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&Socket, Signal1, &loop, SLOT(quit()));
        QObject::connect(&Socket, Signal2, &loop, SLOT(quit()));
        tick.start(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 100)));
        loop.exec();
    }
}

Exception CannotConnect(const std::string& Host, const std::string& Port)
{
    return Exception(Format("Could not connect to server (%s:%s)", Host, Port));
}

// The network module; without it no connection can be made (the reason logged).
const TQtNetworkEntries& NetworkFor(const std::string& Host, const std::string& Port)
{
    try {
        return QtNetwork();
    } catch (const Exception& e) {
        LogVideo(e.Message, llError);
        throw CannotConnect(Host, Port);
    }
}

}  // namespace

THvxWebSocketClient::THvxWebSocketClient() = default;

THvxWebSocketClient::~THvxWebSocketClient()
{
    OnClose = nullptr;
    OnText = nullptr;
    if (!socket_) return;
    // Loaded when the socket was made.
    const TQtNetworkEntries& network = QtNetwork();
    if (!network.WebSocketClosed(socket_.get())) {
        if (!closing_) network.CloseWebSocket(socket_.get());
        closing_ = true;
        // The close notice may arrive meanwhile and let go of the socket.
        WaitUntil(*socket_, SIGNAL(disconnected()), SIGNAL(error(QAbstractSocket::SocketError)), CloseWaitMs,
                  [&] { return !socket_ || network.WebSocketClosed(socket_.get()); });
        if (socket_ && !network.WebSocketClosed(socket_.get())) network.AbortWebSocket(socket_.get());
    }
    if (socket_) socket_->disconnect(this);
}

void THvxWebSocketClient::SetActive(bool On)
{
    if (On) {
        if (connected_ || socket_) return;
        const TQtNetworkEntries& network = NetworkFor(Host, Port);
        TWebSocketHandlers handlers;
        handlers.Connected = [this] {
            connected_ = true;
            if (OnOpen) OnOpen(*this, HandshakeStatus);
        };
        // The close notice crosses as a queued call, so that a handler may free the client's
        // connection without running inside the socket's own signal.
        handlers.Disconnected = [this] { SocketDisconnected(); };
        handlers.Text = [this](const QString& Text) {
            if (OnText) OnText(*this, Text.toStdString());
        };
        socket_.reset(network.NewWebSocket(this, std::move(handlers)));
        QObject* socket = socket_.get();
        bool failed = false;
        const QMetaObject::Connection failure = network.WatchWebSocketErrors(socket, this, [&failed] { failed = true; });
        QUrl url;
        url.setScheme(QStringLiteral("ws"));
        url.setHost(QString::fromStdString(Host));
        url.setPort(QString::fromStdString(Port).toInt());
        url.setPath(QString::fromStdString(ResourceName));
        {
            const IntfPtr<IInterface> busy = AutoHourGlass();
            network.OpenWebSocket(socket, url);
            WaitUntil(*socket, SIGNAL(connected()), SIGNAL(disconnected()), OpenWaitMs,
                      [&] { return connected_ || failed || network.WebSocketClosed(socket); });
            disconnect(failure);
        }
        if (!connected_) {
            socket->disconnect(this);
            network.AbortWebSocket(socket);
            socket_.reset();
            throw CannotConnect(Host, Port);
        }
        return;
    }
    if (!connected_ || !socket_ || closing_) return;
    // Loaded when the socket was made.
    const TQtNetworkEntries& network = QtNetwork();
    if (network.WebSocketOpen(socket_.get())) {
        closing_ = true;
        network.CloseWebSocket(socket_.get());
    }
}

void THvxWebSocketClient::SocketDisconnected()
{
    if (!socket_) return;
    connected_ = false;
    closing_ = false;
    // Freed once its own signals have returned.
    socket_.release()->deleteLater();
    if (OnClose) OnClose(*this);
}

}  // namespace orbenta
