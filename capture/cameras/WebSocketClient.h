// One WebSocket connection to a camera's event server. The server's text messages arrive on the
// main thread as whole messages (frames joined); opening waits, with the busy cursor, until the
// handshake is done or the connection failed; closing sends the close code 1000 "goodbye".
//
// Thread rules: main thread only; the socket works through the main thread's event loop.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

namespace orbenta {

class THvxWebSocketClient : public QObject {
public:
    THvxWebSocketClient();
    // Closes an open connection and returns once it has ended (the server answered the close, or
    // after CloseWaitMs); OnClose is not raised from here.
    ~THvxWebSocketClient() override;

    std::string Host;
    std::string Port;
    // The request path, "/ddd".
    std::string ResourceName;

    // Code: the status of the completed handshake (101).
    std::function<void(THvxWebSocketClient& Client, int Code)> OnOpen;
    std::function<void(THvxWebSocketClient& Client)> OnClose;
    std::function<void(THvxWebSocketClient& Client, const std::string& Text)> OnText;

    // Opens (when closed) or closes (when open) the connection. Opening raises Exception
    // "Could not connect to server (<host>:<port>)" when the server cannot be reached or does not
    // complete the handshake within OpenWaitMs, or when the network module (QtNetwork.h) cannot be
    // loaded (the reason logged).
    void SetActive(bool On);
    bool Connected() const { return connected_; }

    int OpenWaitMs = 10000;
    int CloseWaitMs = 5000;

private:
    void SocketDisconnected();

    // The network module's socket (QtNetwork.h).
    std::unique_ptr<QObject> socket_;
    bool connected_ = false;
    bool closing_ = false;
};

}  // namespace orbenta
