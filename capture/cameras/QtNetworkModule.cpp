// The network module: the intra-oral camera's WebSocket event channel and the network cameras'
// HTTP requests on Qt WebSockets and Qt Network (QtNetworkModule.h).
#include "capture/cameras/QtNetworkModule.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QWebSocket>

#include <utility>

namespace orbenta {
namespace {

QWebSocket& SocketOf(QObject* Socket) { return *static_cast<QWebSocket*>(Socket); }

QNetworkReply& ReplyOf(QIODevice* Reply) { return *static_cast<QNetworkReply*>(Reply); }

// The camera's event channel carries short text messages: a peer on the network cannot make the
// socket hold more than this of one message or frame.
constexpr qint64 MaxEventMessageBytes = 1 << 20;
// What a reply holds before the stream reader takes it: the motion-JPEG reader then sees at most
// this much at once beyond what it keeps of a part.
constexpr qint64 ReplyBufferBytes = 1 << 20;

QObject* NewWebSocket(QObject* Context, TWebSocketHandlers Handlers)
{
    auto* socket = new QWebSocket(QStringLiteral("-"), QWebSocketProtocol::Version13);
    socket->setMaxAllowedIncomingMessageSize(MaxEventMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(MaxEventMessageBytes);
    socket->setReadBufferSize(MaxEventMessageBytes);
    QObject::connect(socket, &QWebSocket::connected, Context, std::move(Handlers.Connected));
    QObject::connect(socket, &QWebSocket::disconnected, Context, std::move(Handlers.Disconnected),
                     Qt::QueuedConnection);
    QObject::connect(socket, &QWebSocket::textMessageReceived, Context, std::move(Handlers.Text));
    return socket;
}

QMetaObject::Connection WatchWebSocketErrors(QObject* Socket, QObject* Context, std::function<void()> Failed)
{
    return QObject::connect(&SocketOf(Socket), QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error),
                            Context, std::move(Failed));
}

void OpenWebSocket(QObject* Socket, const QUrl& Url) { SocketOf(Socket).open(Url); }

void CloseWebSocket(QObject* Socket) { SocketOf(Socket).close(QWebSocketProtocol::CloseCodeNormal, "goodbye"); }

void AbortWebSocket(QObject* Socket) { SocketOf(Socket).abort(); }

bool WebSocketClosed(QObject* Socket) { return SocketOf(Socket).state() == QAbstractSocket::UnconnectedState; }

bool WebSocketOpen(QObject* Socket) { return SocketOf(Socket).state() == QAbstractSocket::ConnectedState; }

QObject* NewHttpClient(QObject* Owner) { return new QNetworkAccessManager(Owner); }

QIODevice* HttpGet(QObject* Client, const QUrl& Url, QObject* Context, THttpReplyHandlers Handlers)
{
    QNetworkRequest request(Url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(0);
    QNetworkReply* reply = static_cast<QNetworkAccessManager*>(Client)->get(request);
    reply->setReadBufferSize(ReplyBufferBytes);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, Context, std::move(Handlers.HeadersArrived));
    QObject::connect(reply, &QIODevice::readyRead, Context, std::move(Handlers.BytesArrived));
    QObject::connect(reply, &QNetworkReply::finished, Context, std::move(Handlers.Finished));
    return reply;
}

void AbortHttpReply(QIODevice* Reply) { ReplyOf(Reply).abort(); }

int HttpStatus(QIODevice* Reply) { return ReplyOf(Reply).attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

QByteArray HttpContentType(QIODevice* Reply)
{
    return ReplyOf(Reply).header(QNetworkRequest::ContentTypeHeader).toByteArray();
}

THttpReplyEnd HttpReplyEnd(QIODevice* Reply)
{
    switch (ReplyOf(Reply).error()) {
    case QNetworkReply::NoError: return THttpReplyEnd::Complete;
    case QNetworkReply::RemoteHostClosedError: return THttpReplyEnd::ClosedByServer;
    default: return THttpReplyEnd::Failed;
    }
}

constexpr TQtNetworkEntries kEntries{
    NewWebSocket,  WatchWebSocketErrors, OpenWebSocket, CloseWebSocket, AbortWebSocket, WebSocketClosed, WebSocketOpen,
    NewHttpClient, HttpGet,              AbortHttpReply, HttpStatus,    HttpContentType, HttpReplyEnd};

}  // namespace
}  // namespace orbenta

extern "C" __attribute__((visibility("default"))) const orbenta::TQtNetworkEntries* ObQtNetworkEntries()
{
    return &orbenta::kEntries;
}
