// The client of a remote-object server: opens the connection, answers the server's registration
// (checking its name and version), sends calls and waits for their results.
//
// Thread rule: one thread at a time uses a client. Worker threads use it with UseMessageLoop off;
// every wait ends at the latest after WaitForDataTimeOut without a command from the server.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Object.h"
#include "platform/rtl/UniqueFd.h"
#include "remoting/protocol/ConnectionProtocol.h"
#include "remoting/transport/SocketChannel.h"

namespace orbenta {

class THvxObjectsClient : public TObject {
public:
    THvxObjectsClient(std::string name, std::string expectedServerName, int32_t expectedServerVersion,
                      uint32_t waitForDataTimeOut, uint32_t readTimeOut, uint32_t writeTimeOut);
    ~THvxObjectsClient() override;

    // Keeps the engine, adds the callback objects, reports transfers, fires OnConnected.
    void SetProtocol(std::unique_ptr<TConnectionProtocolClient> protocol);
    // Frees the engine and its connection, fires OnDisconnected.
    void FreeProtocol();
    // Handles the server's commands until the handshake is done (WaitForDataTimeOut at most).
    void WaitUntilRegistered();
    TCommandHeader SendMethodCall(const std::string& objectName, const std::string& methodName, int32_t largeCount,
                                  IPersistentValues* parameters);
    IntfPtr<IPersistentValues> WaitForResult(const TCommandHeader& call, bool allowLargeValues,
                                             const std::string& objectName, const std::string& methodName,
                                             TCommandHeader& resultHeader, int32_t& largeCount);
    // An object the server may call while this client waits (for example the receiver of an
    // acquisition's events); made anew for every connection.
    void AddCallbackObject(std::string name, std::function<std::unique_ptr<TServerObject>()> factory);
    // The object of that name is no longer callable: removed from the engine (and freed) and not
    // made again for a later connection. Nothing when there is none.
    void RemoveCallbackObject(const std::string& name);

    TConnectionProtocolClient* Protocol() const { return protocol_.get(); }

    // Any thread: what the client waits for on the network ends at once, and so does every later
    // connect ("%s: connection aborted"); for a program that closes while a call hangs.
    void Abort();
    bool Aborted() const;
    // Waits that long, or until the client is aborted.
    void PauseUnlessAborted(std::chrono::milliseconds pause) const;
    const std::string& Name() const { return name_; }

    virtual void ShowError(const std::string& text);
    // A trace line (program log, category 1, level 1).
    virtual void LogMessage(const std::string& text);

    std::function<void(THvxObjectsClient&)> OnConnected;
    std::function<void(THvxObjectsClient&)> OnDisconnected;
    std::string ExpectedServerName;
    int32_t ExpectedServerVersion;
    uint32_t WaitForDataTimeOut, ReadTimeOut, WriteTimeOut;
    TWireLimits Limits;

protected:
    IntfPtr<IHvxConnectionHost> host_;
    // While a connection is being made: a descriptor of its socket, which Abort shuts down.
    void SetConnectingSocket(int fd);
    // Raises "%s: connection aborted" once the client was aborted.
    void CheckAborted() const;

private:
    void BeginTransfer(TTransferDirection direction, int64_t total);
    void TransferProgress(TTransferDirection direction, int64_t done);
    void EndTransfer(TTransferDirection direction);

    std::string name_;
    std::unique_ptr<TConnectionProtocolClient> protocol_;
    std::vector<std::pair<std::string, std::function<std::unique_ptr<TServerObject>()>>> callbackFactories_;
    bool transferActive_ = false;
    // Guards protocol_ against Abort from another thread, and what Abort shuts down.
    mutable std::mutex abortMutex_;
    mutable std::condition_variable abortWake_;
    bool aborted_ = false;
    TUniqueFd connectingSocket_;
    TTransferDirection transferDirection_ = TTransferDirection::Receive;
};

// Sends a call and waits for its result. A call that finds the connection closed before it left
// (while connecting or sending) has not run: the connection is dropped (Disconnect) after
// WaitForReconnectTime ms and the call made again on a new one (Connect, also when there is no
// connection yet), at most MaxReconnectAttempts times more; then the EConnectionClosed goes on.
// A close while the result is awaited is not retried: the call may have run.
struct TReconnectingCall {
    std::function<void()> Connect;
    std::function<void()> Disconnect;
    int32_t MaxReconnectAttempts = 0;
    uint32_t WaitForReconnectTime = 0;
    // The pause before a new connection; a plain sleep when unset.
    std::function<void(std::chrono::milliseconds)> Pause = nullptr;
};
IntfPtr<IPersistentValues> CallWithReconnect(THvxObjectsClient& client, const TReconnectingCall& policy,
                                             const std::string& objectName, const std::string& methodName,
                                             IPersistentValues* parameters);

class THvxTcpObjectsClient : public THvxObjectsClient {
public:
    THvxTcpObjectsClient(std::string name, std::string expectedServerName, int32_t expectedServerVersion,
                         int32_t socketBufferSize, uint32_t waitForDataTimeOut, uint32_t readTimeOut,
                         uint32_t writeTimeOut);
    ~THvxTcpObjectsClient() override;

    // Nothing when connected. Else connects, sets up TLS when Tls is given (plain TCP otherwise,
    // which the log notes), and waits for the server's registration. Raises
    // EHvxConnectionException with the reason.
    void Connect();
    void Disconnect();
    bool IsConnected() const;
    // A call and its result (no large values). When the connection turns out closed before the
    // call left, the client connects again once and sends it again; a closed connection while
    // the result is awaited raises EConnectionClosed (the call may have run).
    IntfPtr<IPersistentValues> CallMethod(const std::string& objectName, const std::string& methodName,
                                          IPersistentValues* parameters);

    std::string Host;
    int Port = 0;
    // TLS with the site's CA and secret: required towards our own servers. Empty only for a peer
    // outside the system that speaks plain TCP.
    std::optional<TTlsSettings> Tls;
    bool UseMessageLoop = true;
    int32_t SocketBufferSize;

private:
    // The session every connection of this client registers with (random, made once).
    std::string sessionID_;
};

}  // namespace orbenta
