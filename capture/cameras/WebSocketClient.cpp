#include "capture/cameras/WebSocketClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include "foundation/util/CursorStack.h"
#include "platform/rtl/Exceptions.h"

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

}  // namespace

THvxWebSocketClient::THvxWebSocketClient() = default;

THvxWebSocketClient::~THvxWebSocketClient()
{
    OnClose = nullptr;
    OnText = nullptr;
    if (!socket_) return;
    if (socket_->state() != QAbstractSocket::UnconnectedState) {
        if (!closing_) socket_->close(QWebSocketProtocol::CloseCodeNormal, "goodbye");
        closing_ = true;
        // The close notice may arrive meanwhile and let go of the socket.
        WaitUntil(*socket_, SIGNAL(disconnected()), SIGNAL(error(QAbstractSocket::SocketError)), CloseWaitMs,
                  [this] { return !socket_ || socket_->state() == QAbstractSocket::UnconnectedState; });
        if (socket_ && socket_->state() != QAbstractSocket::UnconnectedState) socket_->abort();
    }
    if (socket_) socket_->disconnect(this);
}

void THvxWebSocketClient::SetActive(bool On)
{
    if (On) {
        if (connected_ || socket_) return;
        socket_ = std::make_unique<QWebSocket>(QStringLiteral("-"), QWebSocketProtocol::Version13);
        QWebSocket& socket = *socket_;
        bool failed = false;
        connect(&socket, &QWebSocket::connected, this, [this] {
            connected_ = true;
            if (OnOpen) OnOpen(*this, HandshakeStatus);
        });
        const QMetaObject::Connection failure =
            connect(&socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [&failed] { failed = true; });
        // The close notice crosses as a queued call, so that a handler may free the client's
        // connection without running inside the socket's own signal.
        connect(&socket, &QWebSocket::disconnected, this, [this] { SocketDisconnected(); }, Qt::QueuedConnection);
        connect(&socket, &QWebSocket::textMessageReceived, this, [this](const QString& Text) {
            if (OnText) OnText(*this, Text.toStdString());
        });
        QUrl url;
        url.setScheme(QStringLiteral("ws"));
        url.setHost(QString::fromStdString(Host));
        url.setPort(QString::fromStdString(Port).toInt());
        url.setPath(QString::fromStdString(ResourceName));
        {
            const IntfPtr<IInterface> busy = AutoHourGlass();
            socket.open(url);
            WaitUntil(socket, SIGNAL(connected()), SIGNAL(disconnected()), OpenWaitMs,
                      [&] { return connected_ || failed || socket.state() == QAbstractSocket::UnconnectedState; });
            disconnect(failure);
        }
        if (!connected_) {
            socket.disconnect(this);
            socket.abort();
            socket_.reset();
            throw Exception(Format("Could not connect to server (%s:%s)", Host, Port));
        }
        return;
    }
    if (connected_ && socket_ && !closing_ && socket_->state() == QAbstractSocket::ConnectedState) {
        closing_ = true;
        socket_->close(QWebSocketProtocol::CloseCodeNormal, "goodbye");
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
