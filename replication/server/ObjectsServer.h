// The serving half of the remote-object protocol: a TCP/TLS listener, one thread per client that
// runs the registration handshake and the client's calls, a registry of the live connections, and
// one service thread that runs every event of the whole server (a connection came or went, a trace
// line, a client's error) and every piece of delegated (database) work, one at a time, in the
// order they were handed over.
//
// Stopping: calls handed to the service thread and not yet started are released and answered with
// the error reply "server stopping"; a call that runs finishes and its client gets its result;
// idle clients are disconnected; then the clients' threads are joined.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/Object.h"
#include "remoting/protocol/ConnectionProtocol.h"
#include "remoting/transport/SocketChannel.h"
#include "remoting/transport/TcpSockets.h"

namespace orbenta {

// The error reply of a call that was released because the server stops.
inline constexpr const char* ServerStoppingText = "server stopping";

// The log category of the server's protocol trace ("Message from '%s': %s"): apart from the
// storage layer's lines (category 1), so that a service switches the two on and off separately.
inline constexpr int32_t lcServerTrace = 9;

// One piece of work a connection's thread hands to the service thread; made and freed by that
// connection's thread, which waits until the work is done.
struct TDelegateMethodData {
    TConnectionProtocol* Protocol = nullptr;
    // The name of the delegated call, for messages.
    std::string Name;
    TCommandHeader Header;
    IntfPtr<IPersistentValues> Request;
    int32_t LargeCount = 0;
    // Runs on the service thread; an error it raises is raised again in the connection's thread.
    std::function<void(TDelegateMethodData&)> Sync;
    // What Sync hands back to the connection's thread.
    IntfPtr<IPersistentValues> Result;
};

class THvxObjectsServer : public TObject {
public:
    THvxObjectsServer(std::string serverName, int32_t serverVersion, std::string description);
    ~THvxObjectsServer() override;
    THvxObjectsServer(const THvxObjectsServer&) = delete;
    THvxObjectsServer& operator=(const THvxObjectsServer&) = delete;

    // Called on the service thread. The connection is the identity of a client only: it may be
    // gone by the time the notice is handled and is never to be used.
    virtual void ConnectionAdded(const std::string& peer, const TConnectionProtocol* connection, int count);
    virtual void ConnectionRemoved(const std::string& peer, const TConnectionProtocol* connection, int count);
    // On the connection's thread: a new object for a name the client calls; the base asks
    // OnCreateObject when set, else gives none.
    virtual std::unique_ptr<TServerObject> CreateObject(TConnectionProtocol& connection, const std::string& name);
    // On a connection's thread: its request has been read and its work is handed over.
    virtual void CallEntered(const TConnectionProtocol* connection);
    // On the service thread: "Error from '%s': %s" through ShowErrorMsg.
    virtual void ClientError(const std::string& peer, const std::string& text);
    // On the service thread: "Message from '%s': %s" in category lcServerTrace at level Normal.
    virtual void ClientMessage(const std::string& peer, const std::string& text);

    std::function<std::unique_ptr<TServerObject>(TConnectionProtocol&, const std::string&)> OnCreateObject;

    // From a connection's thread: queues data behind everything handed over before, waits without
    // a limit until the service thread ran it and raises its error here. Raises "server stopping"
    // when the server stops before the call started. On the service thread itself the work runs
    // at once (a delegated call that delegates again would otherwise wait for itself).
    void EnterDelegatedCall(TDelegateMethodData& data);
    // The call running on the service thread, or none; for the service thread only.
    TDelegateMethodData* CurrentDelegatedCall() const;
    // On the service thread while a delegated call runs: text (an error the call's work logged)
    // becomes that call's error reply. Only the first text counts, and it replaces the call's own
    // error, so that the client gets exactly one reply to the call, whether the work then fails
    // or not. False (nothing done) on another thread or without a running call.
    bool ForwardErrorToCurrentCall(const std::string& text);
    // Calls handed over and not finished.
    size_t PendingCallCount() const;
    // True once the server stops: new calls are refused, a long call may end early.
    bool RefusesCalls() const;

    // Runs task on the service thread after everything posted before it.
    void Post(std::function<void()> task);
    bool IsServiceThread() const { return std::this_thread::get_id() == serviceThread_.get_id(); }

    void PostClientMessage(const std::string& peer, const std::string& text);
    void PostClientError(const std::string& peer, const std::string& text);
    // Adds the connection and posts ConnectionAdded; false (with a client error posted) on a failure.
    bool RegisterConnection(TConnectionProtocol& connection, const std::string& peer);
    void UnregisterConnection(TConnectionProtocol& connection, const std::string& peer);
    int ConnectionCount() const;

    const std::string& ServerName() const { return serverName_; }
    int32_t ServerVersion() const { return serverVersion_; }
    const std::string& Description() const { return description_; }

protected:
    // Releases the calls not yet started ("server stopping") and refuses new ones until
    // AcceptCalls.
    void ReleasePendingCalls();
    void AcceptCalls();
    // Runs what was posted so far and ends the service thread. A derived server calls it in its
    // destructor, before its own members go, since the posted notices call its methods.
    void StopServiceThread();

private:
    struct TPendingCall {
        TDelegateMethodData* Data = nullptr;
        bool Started = false;
        bool Done = false;
        bool Released = false;
        bool Failed = false;
        std::string Error;
        bool Forwarded = false;
        std::string ForwardedError;
    };

    void ServiceLoop();
    void RunDelegatedCall(const std::shared_ptr<TPendingCall>& call);

    std::string serverName_;
    int32_t serverVersion_;
    std::string description_;

    mutable std::mutex registryMutex_;
    std::vector<const TConnectionProtocol*> connections_;

    mutable std::mutex pendingMutex_;
    std::condition_variable pendingChanged_;
    std::list<std::shared_ptr<TPendingCall>> pending_;
    bool refuseCalls_ = false;
    TDelegateMethodData* current_ = nullptr;
    TPendingCall* currentCall_ = nullptr;

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<std::function<void()>> queue_;
    bool serviceStop_ = false;
    std::thread serviceThread_;
};

// The host the engines of a server's connections report to.
class TConnectionHostIntfServer final : public THvxInterfacedObject, public virtual IHvxConnectionHost {
public:
    explicit TConnectionHostIntfServer(THvxObjectsServer& server) : server_(server) {}
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    std::unique_ptr<TServerObject> CreateObject(TConnectionProtocol& protocol, const std::string& name) override;
    void ShowError(TConnectionProtocol& protocol, const std::string& text) override;
    void LogMessage(TConnectionProtocol& protocol, const std::string& text) override;
    THvxObjectsServer& Server() const { return server_; }

private:
    THvxObjectsServer& server_;
};

// The engine of one client of a server: sends RegisterClient on accepting and refuses a client's
// own RegisterClient call ("Object server is not setup to handle 'RegisterClient' command").
class TObjectsServerProtocol final : public TConnectionProtocolServer {
public:
    using TConnectionProtocolServer::TConnectionProtocolServer;

protected:
    void HandleRegisterClient(const TCommandHeader& header, IPersistentValues* parameters) override;
};

// A remote object of a server connection, with the delegation to the service thread.
class THvxServerObject : public TServerObject {
public:
    using TServerObject::TServerObject;

protected:
    // The server of the connection this object was added to.
    THvxObjectsServer& Server() const;
    void DelegateCall(TDelegateMethodData& data) { Server().EnterDelegatedCall(data); }
    // The result under this object's name.
    void SendResult(int32_t commandId, IPersistentValues* values, const std::string& methodName, int32_t largeCount = 0);
};

class THvxTcpObjectsServer : public THvxObjectsServer {
public:
    // Time-outs in milliseconds; socketBufferSize is the most bytes one socket call moves.
    THvxTcpObjectsServer(std::string serverName, uint32_t writeTimeOut, uint32_t readTimeOut,
                         uint32_t waitForDataTimeOut, int32_t socketBufferSize, int32_t serverVersion,
                         std::string description);
    ~THvxTcpObjectsServer() override;

    // Starts or stops listening; nothing when already in that state. Starting makes up to three
    // attempts RetryPause apart and then raises "Could not start server on port %s: %s"; starting
    // without a site secret raises "No site secret is set for the server". Stopping releases the
    // pending calls, drops the idle clients and waits for every client's thread.
    void SetActive(bool active);
    bool Active() const { return listener_ != nullptr; }
    // SetActive(false), then the service thread's last notices. For the destructor of a derived
    // server.
    void Shutdown();
    // The port listened on (the one the system chose when Port is 0).
    int BoundPort() const;
    int ClientCount() const;

    std::string Address;  // empty: all addresses
    int Port = 31000;
    // The server's certificate chain, key and the site's secret.
    TTlsSettings Tls;
    // Registered clients at most; one more is closed once it has finished its handshake.
    int MaxConnections = 100;
    // Connections still in their handshake (not yet proven to belong to the site) at most. They
    // have their own places, so that strangers never take those of the site's clients: when
    // another one comes, the one waiting longest is closed.
    int MaxHandshakes = 10;
    // Of those, from one address at most: a stranger reconnecting fast only ever closes its own
    // connections, and when the places are full the address holding most of them loses its
    // oldest.
    int MaxHandshakesPerAddress = 3;
    // The TLS handshake, the site proof and the registration together.
    uint32_t HandshakeTimeOut = 10000;
    // A connection whose first bytes (the TLS ClientHello) have not come within this time is
    // closed: it holds a place without starting its handshake.
    uint32_t ClientHelloTimeOut = 2000;
    // A client that vanished without closing its connection is noticed after about this time,
    // so that what its connection holds (a patient's lock) is let go.
    std::chrono::milliseconds DeadPeerTime{60000};
    // Once a request has begun, the rest of its header must come within this time, and the rest
    // of the request must never stall longer: part of a request holds no connection for the long
    // wait between requests.
    std::chrono::milliseconds FrameTimeOut{30000};
    std::chrono::milliseconds RetryPause{1000};

private:
    // Busy: a request is being read (or answered without handing work over); Working: its work
    // was handed to the service thread.
    enum class TClientState { Handshake, Idle, Busy, Working };
    struct TClient {
        std::thread Thread;
        std::atomic<bool> Finished{false};
        // A second descriptor of the client's socket: stopping shuts the socket down through it
        // without racing the client's thread for the descriptor number.
        TUniqueFd Control;
        std::mutex Mutex;
        TClientState State = TClientState::Handshake;
        // Set once registered, so that a stop can tell a request still being read from one
        // whose work runs.
        const TConnectionProtocol* Protocol = nullptr;
        // Closed in its handshake to make room for a newer connection.
        bool Dropped = false;
        // The peer's address without its port.
        std::string Address;
    };

    void Start();
    void Stop();
    void AcceptLoop();
    void ServeClient(TClient& client, TUniqueFd socket, const std::string& peer);
    // Handles one request after another until the connection ends or the server stops.
    void RequestLoop(TClient& client, TConnectionProtocol& protocol);
    void ReapFinishedClients();
    void CallEntered(const TConnectionProtocol* connection) override;
    // Under clientsMutex_: makes a place for a new connection from Address in its handshake: closes
    // that address's oldest one while it holds its share, then, while all places are taken, the
    // oldest of the address that holds most.
    void MakeRoomForHandshakeLocked(const std::string& Address);
    // Under clientsMutex_: the unfinished clients in that state (or in any other, with !inState).
    int CountLocked(TClientState state, bool inState) const;

    uint32_t writeTimeOut_, readTimeOut_, waitForDataTimeOut_;
    int32_t socketBufferSize_;
    IntfPtr<IHvxConnectionHost> host_;

    std::mutex activeMutex_;  // SetActive from more than one thread
    std::unique_ptr<TTcpListener> listener_;
    std::thread acceptThread_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex clientsMutex_;
    std::list<std::unique_ptr<TClient>> clients_;
};

}  // namespace orbenta
