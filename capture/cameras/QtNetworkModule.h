// The entries of the program's network module (libObQtNetwork.so), which alone links Qt Network
// and Qt WebSockets: the program loads it when a camera's event channel or picture stream first
// connects (QtNetwork()), so its start does not load them. Its sockets and replies are handed out
// as plain QObject / QIODevice; what they report goes to the caller's functions through the main
// thread's event loop while the caller's Context object lives (Context->disconnect cuts it off).
// Main thread only.
#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QString>

#include <functional>

class QIODevice;
class QObject;
class QUrl;

namespace orbenta {

struct TWebSocketHandlers {
    // The handshake is done.
    std::function<void()> Connected;
    // The connection has ended; queued, so that a handler may free the socket.
    std::function<void()> Disconnected;
    // A whole text message, its frames joined.
    std::function<void(const QString& Text)> Text;
};

struct THttpReplyHandlers {
    std::function<void()> HeadersArrived;
    std::function<void()> BytesArrived;
    std::function<void()> Finished;
};

// How a finished reply ended: the server closing the connection ends a stream without a length.
enum class THttpReplyEnd { Complete, ClosedByServer, Failed };

struct TQtNetworkEntries {
    // A closed WebSocket (protocol version 13, origin "-"), owned by the caller.
    QObject* (*NewWebSocket)(QObject* Context, TWebSocketHandlers Handlers);
    // Failed is called at each error of Socket until the connection returned is cut.
    QMetaObject::Connection (*WatchWebSocketErrors)(QObject* Socket, QObject* Context, std::function<void()> Failed);
    void (*OpenWebSocket)(QObject* Socket, const QUrl& Url);
    // Sends the close code 1000 "goodbye".
    void (*CloseWebSocket)(QObject* Socket);
    void (*AbortWebSocket)(QObject* Socket);
    // Neither connected nor connecting nor closing.
    bool (*WebSocketClosed)(QObject* Socket);
    // The handshake is done and no close has begun.
    bool (*WebSocketOpen)(QObject* Socket);

    // An HTTP client owned by Owner.
    QObject* (*NewHttpClient)(QObject* Owner);
    // A GET of Url that follows no redirect and has no transfer timeout; the reply belongs to
    // Client until the caller deletes it.
    QIODevice* (*HttpGet)(QObject* Client, const QUrl& Url, QObject* Context, THttpReplyHandlers Handlers);
    void (*AbortHttpReply)(QIODevice* Reply);
    // The HTTP status; 0 before the headers or without an answer.
    int (*HttpStatus)(QIODevice* Reply);
    QByteArray (*HttpContentType)(QIODevice* Reply);
    THttpReplyEnd (*HttpReplyEnd)(QIODevice* Reply);
};

// The name of the module's one exported function, which returns its entries.
inline constexpr const char* kQtNetworkEntriesSymbol = "ObQtNetworkEntries";
inline constexpr const char* kQtNetworkModuleFile = "libObQtNetwork.so";

}  // namespace orbenta
