/*
 * Accepts TLS clients over TCP, gives each its own thread, and runs their delegated work and
 * notices on one shared service thread. A connection passes from AcceptLoop to ServeClient for the
 * handshake and registration, then to RequestLoop. Work handed to EnterDelegatedCall blocks the
 * client's thread until RunDelegatedCall finishes it or a stop releases it. Separate mutexes guard
 * the registry, the pending calls, the task queue and the client list; where the client list's
 * lock and a client's own are both needed, the list's is taken first. On shutdown the clients'
 * threads must end before the service thread, since they may be waiting for it.
 */
#include "replication/server/ObjectsServer.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "remoting/RemotingErrors.h"
#include "remoting/transport/HvxTcpConnection.h"

namespace orbenta {

namespace {

// While a request is read: the connection's waits for its next bytes are bounded by Frame; its
// own time-outs come back afterwards.
class TRequestTimeOuts {
public:
    TRequestTimeOuts(THvxConnection& Link, std::chrono::milliseconds Frame)
        : link_(Link), waitForData_(Link.WaitForDataTimeOut), read_(Link.ReadTimeOut)
    {
        const auto frame = static_cast<uint32_t>(Frame.count());
        // The minimum means Frame can shorten a limit but not lengthen it: with a Frame of 30000,
        // a wait of 600000 becomes 30000 while one of 10000 stays 10000.
        link_.WaitForDataTimeOut = std::min(waitForData_, frame);
        link_.ReadTimeOut = std::min(read_, frame);
    }
    // Restoring in the destructor also covers a request that ends in an exception.
    ~TRequestTimeOuts()
    {
        link_.WaitForDataTimeOut = waitForData_;
        link_.ReadTimeOut = read_;
    }
    TRequestTimeOuts(const TRequestTimeOuts&) = delete;
    TRequestTimeOuts& operator=(const TRequestTimeOuts&) = delete;

private:
    THvxConnection& link_;
    uint32_t waitForData_;
    uint32_t read_;
};

std::string MessageOf(const std::exception& e)
{
    // The project's own exceptions carry their text in Message; other standard exceptions give it
    // through what().
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message;
    return e.what();
}

// "%s,%s" of the client's address and port.
// The peer's numeric address, without its port.
std::string PeerAddressOf(const std::string& PeerName) { return PeerName.substr(0, PeerName.rfind(',')); }

// The "?" defaults stand when the peer cannot be asked, as when it has already gone: the name is
// then "?,?", and such connections count as one address in the handshake limits.
std::string PeerNameOf(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    char host[NI_MAXHOST] = "?";
    char port[NI_MAXSERV] = "?";
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        ::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, port, sizeof port,
                      NI_NUMERICHOST | NI_NUMERICSERV);
    return std::string(host) + "," + port;
}

}  // namespace

// --- THvxObjectsServer ------------------------------------------------------------------------

THvxObjectsServer::THvxObjectsServer(std::string serverName, int32_t serverVersion, std::string description)
    : serverName_(std::move(serverName)), serverVersion_(serverVersion), description_(std::move(description))
{
    // Started in the constructor's body, when the members the loop uses exist. A derived server is
    // not built yet at this point, so nothing that calls its overrides may be posted before its
    // own constructor is done.
    serviceThread_ = std::thread([this] { ServiceLoop(); });
}

THvxObjectsServer::~THvxObjectsServer() { StopServiceThread(); }

void THvxObjectsServer::ConnectionAdded(const std::string&, const TConnectionProtocol*, int) {}

void THvxObjectsServer::CallEntered(const TConnectionProtocol*) {}

void THvxObjectsServer::ConnectionRemoved(const std::string&, const TConnectionProtocol*, int) {}

std::unique_ptr<TServerObject> THvxObjectsServer::CreateObject(TConnectionProtocol& connection, const std::string& name)
{
    if (OnCreateObject) return OnCreateObject(connection, name);
    return nullptr;
}

void THvxObjectsServer::ClientError(const std::string& peer, const std::string& text)
{
    ShowErrorMsg(Format("Error from '%s': %s", peer, text));
}

void THvxObjectsServer::ClientMessage(const std::string& peer, const std::string& text)
{
    CoreLogMessage(Format("Message from '%s': %s", peer, text), lcServerTrace, 1);
}

// Can be called from any thread. A task posted after the service thread has ended stays in the
// queue and does not run, so posting threads must be finished before StopServiceThread.
void THvxObjectsServer::Post(std::function<void()> task)
{
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(std::move(task));
    }
    queueChanged_.notify_one();
}

void THvxObjectsServer::ServiceLoop()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(queueMutex_);
            queueChanged_.wait(lock, [this] { return serviceStop_ || !queue_.empty(); });
            // The wait ends on a stop or on work, so an empty queue here means a stop. Tasks still
            // queued when the stop is set are run first, and the loop ends once they are gone.
            if (queue_.empty()) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // A notice that fails must not end the thread every client's work runs on.
        try {
            // Runs without queueMutex_, so a task may itself post further tasks.
            task();
        } catch (const std::exception& e) {
            ShowErrorMsg(Format("Exception in %s: %s", ClassName(), MessageOf(e)));
        }
    }
}

void THvxObjectsServer::StopServiceThread()
{
    {
        std::lock_guard lock(queueMutex_);
        serviceStop_ = true;
    }
    queueChanged_.notify_one();
    // A second call finds the thread no longer joinable and does nothing, so a derived destructor
    // and the base destructor can both call this. The service thread itself must not join, as it
    // would wait for its own end.
    if (serviceThread_.joinable() && !IsServiceThread()) serviceThread_.join();
}

void THvxObjectsServer::PostClientMessage(const std::string& peer, const std::string& text)
{
    // Peer and text are captured by value because the task runs later, when the caller's strings
    // may be gone.
    Post([this, peer, text] { ClientMessage(peer, text); });
}

void THvxObjectsServer::PostClientError(const std::string& peer, const std::string& text)
{
    Post([this, peer, text] { ClientError(peer, text); });
}

bool THvxObjectsServer::RegisterConnection(TConnectionProtocol& connection, const std::string& peer)
{
    try {
        int count = 0;
        {
            std::lock_guard lock(registryMutex_);
            connections_.push_back(&connection);
            // Taken under the same lock as the insertion, so the notice carries the count as of
            // this connection, even if others come or go before it is handled.
            count = static_cast<int>(connections_.size());
        }
        const TConnectionProtocol* id = &connection;
        Post([this, peer, id, count] { ConnectionAdded(peer, id, count); });
        return true;
    } catch (const std::exception& e) {
        PostClientError(peer, "Exception in THvxObjectsServer.RegisterConnection: " + MessageOf(e));
        return false;
    }
}

// Must run while the connection still exists: connections_ holds plain pointers and does not keep
// their objects alive.
void THvxObjectsServer::UnregisterConnection(TConnectionProtocol& connection, const std::string& peer)
{
    int count = 0;
    {
        std::lock_guard lock(registryMutex_);
        std::erase(connections_, &connection);
        count = static_cast<int>(connections_.size());
    }
    const TConnectionProtocol* id = &connection;
    Post([this, peer, id, count] { ConnectionRemoved(peer, id, count); });
}

int THvxObjectsServer::ConnectionCount() const
{
    std::lock_guard lock(registryMutex_);
    return static_cast<int>(connections_.size());
}

void THvxObjectsServer::EnterDelegatedCall(TDelegateMethodData& data)
{
    // A nested call runs directly and gets no pending entry, so CurrentDelegatedCall keeps naming
    // the outer call, and an error goes straight up to the outer Sync.
    if (IsServiceThread()) {
        data.Sync(data);
        return;
    }
    // Marked before queueing, so that a stop beginning while the call waits leaves the client's
    // socket open for the reply.
    CallEntered(data.Protocol);
    // Shared with the queued task: after a release this thread moves on while the task is still in
    // the queue, and the task must still be able to read the Released flag.
    auto call = std::make_shared<TPendingCall>();
    call->Data = &data;
    {
        std::lock_guard lock(pendingMutex_);
        // Checked in the same locked section as the insertion. ReleasePendingCalls sets the flag
        // under this mutex too, so a call is either refused here or is in the list when the
        // release walks it; none can slip between and wait on.
        if (refuseCalls_) throw Exception(ServerStoppingText);
        pending_.push_back(call);
    }
    Post([this, call] { RunDelegatedCall(call); });
    std::unique_lock lock(pendingMutex_);
    pendingChanged_.wait(lock, [&] { return call->Done || call->Released; });
    // A released call never ran: its result is missing and must not be read.
    if (call->Released) throw Exception(ServerStoppingText);
    // Only the text crosses threads: whatever type Sync raised, the connection's thread sees a
    // plain Exception.
    if (call->Failed) throw Exception(call->Error);
}

void THvxObjectsServer::RunDelegatedCall(const std::shared_ptr<TPendingCall>& call)
{
    {
        std::lock_guard lock(pendingMutex_);
        // Released: the connection's thread went on and data may be gone.
        if (call->Released) return;
        // Started and Released change under the same mutex, so a call gets one or the other. Once
        // Started is set, a stop leaves the call alone and its thread keeps the data alive until
        // Done.
        call->Started = true;
        current_ = call->Data;
        currentCall_ = call.get();
    }
    bool failed = false;
    std::string error;
    try {
        // Runs without pendingMutex_: other threads can go on queueing calls, and the work can
        // call ForwardErrorToCurrentCall, which takes that mutex itself.
        call->Data->Sync(*call->Data);
    } catch (const std::exception& e) {
        failed = true;
        error = MessageOf(e);
    }
    {
        std::lock_guard lock(pendingMutex_);
        // Cleared before Done is visible, because the waiting thread may free the data as soon as
        // it sees Done. Nothing below may touch call->Data.
        current_ = nullptr;
        currentCall_ = nullptr;
        // The client was told of the logged error: that is the call's one reply.
        if (call->Forwarded) {
            failed = true;
            error = call->ForwardedError;
        }
        call->Failed = failed;
        call->Error = std::move(error);
        call->Done = true;
        pending_.remove(call);
    }
    // All waiting calls share one condition variable, so all are woken and each checks its own
    // flags; waking a single one could pick a thread whose call is not finished.
    pendingChanged_.notify_all();
}

TDelegateMethodData* THvxObjectsServer::CurrentDelegatedCall() const
{
    std::lock_guard lock(pendingMutex_);
    return current_;
}

bool THvxObjectsServer::ForwardErrorToCurrentCall(const std::string& text)
{
    if (!IsServiceThread()) return false;
    std::lock_guard lock(pendingMutex_);
    if (currentCall_ == nullptr) return false;
    // A later text is dropped but still answered with true, since the call already has its error
    // reply. With "A" and then "B" logged, the client receives "A".
    if (!currentCall_->Forwarded) {
        currentCall_->Forwarded = true;
        currentCall_->ForwardedError = text;
    }
    return true;
}

size_t THvxObjectsServer::PendingCallCount() const
{
    std::lock_guard lock(pendingMutex_);
    return pending_.size();
}

bool THvxObjectsServer::RefusesCalls() const
{
    std::lock_guard lock(pendingMutex_);
    return refuseCalls_;
}

void THvxObjectsServer::ReleasePendingCalls()
{
    {
        std::lock_guard lock(pendingMutex_);
        // Set in the same locked section as the walk below, so that no new call joins the list
        // behind it.
        refuseCalls_ = true;
        for (auto it = pending_.begin(); it != pending_.end();) {
            // A running call stays listed and is taken out by RunDelegatedCall when it ends.
            if ((*it)->Started) {
                ++it;
                continue;
            }
            (*it)->Released = true;
            // Removed here because the queued task, when its turn comes, sees Released and returns
            // before reaching its own removal.
            it = pending_.erase(it);
        }
    }
    pendingChanged_.notify_all();
}

void THvxObjectsServer::AcceptCalls()
{
    std::lock_guard lock(pendingMutex_);
    refuseCalls_ = false;
}

// --- Host, engine and objects -----------------------------------------------------------------

HRESULT TConnectionHostIntfServer::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IHvxConnectionHost>(this, iid, obj);
}

std::unique_ptr<TServerObject> TConnectionHostIntfServer::CreateObject(TConnectionProtocol& protocol,
                                                                       const std::string& name)
{
    return server_.CreateObject(protocol, name);
}

void TConnectionHostIntfServer::ShowError(TConnectionProtocol& protocol, const std::string& text)
{
    // The peer's name is resolved now, on the caller's thread; by the time the service thread
    // handles the error the connection may be gone. Without a connection the name is empty.
    server_.PostClientError(protocol.Connection() ? protocol.Connection()->GetPeerName() : std::string(), text);
}

void TConnectionHostIntfServer::LogMessage(TConnectionProtocol& protocol, const std::string& text)
{
    server_.PostClientMessage(protocol.Connection() ? protocol.Connection()->GetPeerName() : std::string(), text);
}

void TObjectsServerProtocol::HandleRegisterClient(const TCommandHeader& header, IPersistentValues*)
{
    // The server asks its clients who they are; a client does not register itself here.
    SendException(header.CommandId, "Object server is not setup to handle 'RegisterClient' command");
}

THvxObjectsServer& THvxServerObject::Server() const
{
    // Fails both for an object without a protocol and for one whose host is of another kind, so a
    // delegation never goes on with a null server.
    auto* host = Protocol() ? dynamic_cast<TConnectionHostIntfServer*>(Protocol()->Host()) : nullptr;
    if (host == nullptr) throw Exception(Format("Object '%s' does not belong to a server connection", Name()));
    return host->Server();
}

void THvxServerObject::SendResult(int32_t commandId, IPersistentValues* values, const std::string& methodName,
                                  int32_t largeCount)
{
    Protocol()->SendFunctionResult(commandId, values, methodName, Name(), largeCount);
}

// --- THvxTcpObjectsServer ---------------------------------------------------------------------

THvxTcpObjectsServer::THvxTcpObjectsServer(std::string serverName, uint32_t writeTimeOut, uint32_t readTimeOut,
                                           uint32_t waitForDataTimeOut, int32_t socketBufferSize,
                                           int32_t serverVersion, std::string description)
    : THvxObjectsServer(std::move(serverName), serverVersion, std::move(description)),
      writeTimeOut_(writeTimeOut),
      readTimeOut_(readTimeOut),
      waitForDataTimeOut_(waitForDataTimeOut),
      socketBufferSize_(socketBufferSize),
      host_(MakeIntf<TConnectionHostIntfServer>(*this))
{
}

// Shutdown has to happen here, while this class's members and overrides still exist; the base
// destructor comes too late for tasks that call them.
THvxTcpObjectsServer::~THvxTcpObjectsServer() { Shutdown(); }

void THvxTcpObjectsServer::Shutdown()
{
    // Clients go first: a thread in EnterDelegatedCall needs the service thread to finish its
    // call, and departing clients still post their removal notices.
    SetActive(false);
    StopServiceThread();
}

int THvxTcpObjectsServer::BoundPort() const { return listener_ ? listener_->Port() : 0; }

// Counts connections still in their handshake too, unlike ConnectionCount, which covers registered
// ones.
int THvxTcpObjectsServer::ClientCount() const
{
    std::lock_guard lock(clientsMutex_);
    int count = 0;
    for (const auto& client : clients_)
        if (!client->Finished) ++count;
    return count;
}

// Must not be called from a client's thread or from delegated work when stopping, because Stop
// joins the clients' threads and would wait for its own caller.
void THvxTcpObjectsServer::SetActive(bool active)
{
    std::lock_guard lock(activeMutex_);
    if (active == Active()) return;
    if (active)
        Start();
    else
        Stop();
}

void THvxTcpObjectsServer::Start()
{
    // Without the secret no client could prove it belongs to the site: refuse to serve at all.
    if (Tls.SiteSecret.empty()) throw EHvxConnectionException("No site secret is set for the server");
    std::string reason;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The pause comes before the second and third attempts, not after the last: with a
        // RetryPause of 1000, a complete failure spends about two seconds pausing.
        if (attempt > 0) std::this_thread::sleep_for(RetryPause);
        try {
            listener_ = std::make_unique<TTcpListener>(Address, Port);
            break;
        } catch (const std::exception& e) {
            reason = MessageOf(e);
            // The listener names the port itself; the system's text follows it.
            const std::string prefix = Format("Cannot listen on port %d: ", Port);
            // Removed because the final message names the port again: "Cannot listen on port
            // 31000: in use" leaves "in use".
            if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
        }
    }
    if (!listener_) throw EHvxConnectionException(Format("Could not start server on port %d: %s", Port, reason));
    // Both this flag and the refusal of calls may be left over from an earlier stop. They are
    // reset before the accepting thread starts, which would otherwise end at once.
    stopping_ = false;
    AcceptCalls();
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

void THvxTcpObjectsServer::Stop()
{
    // Set before the listener is shut down, so that the accept it interrupts is taken as a stop
    // and not as a passing failure to retry.
    stopping_ = true;
    listener_->Shutdown();
    // Joined before the client list is walked, so that no new client is added behind the walk.
    if (acceptThread_.joinable()) acceptThread_.join();
    ReleasePendingCalls();
    {
        std::lock_guard lock(clientsMutex_);
        for (const auto& client : clients_) {
            std::lock_guard clientLock(client->Mutex);
            // A client whose work was handed over gets its reply (the result, or "server
            // stopping"), then sees the stop. One still sending its request would keep the stop
            // waiting for as long as it likes: it goes at once.
            if (client->State != TClientState::Working) ::shutdown(client->Control.Get(), SHUT_RDWR);
        }
    }
    std::list<std::unique_ptr<TClient>> clients;
    {
        std::lock_guard lock(clientsMutex_);
        // Moved out so that the joins below hold no lock: a client's thread may still need
        // clientsMutex_ in ServeClient or CallEntered, and joining under it could block both
        // sides.
        clients.swap(clients_);
    }
    for (const auto& client : clients)
        if (client->Thread.joinable()) client->Thread.join();
    listener_.reset();
}

void THvxTcpObjectsServer::CallEntered(const TConnectionProtocol* connection)
{
    std::lock_guard lock(clientsMutex_);
    for (const auto& client : clients_) {
        std::lock_guard clientLock(client->Mutex);
        // Protocol is null until registration is done, so a client in its handshake does not
        // match.
        if (client->Protocol == connection && client->State == TClientState::Busy) client->State = TClientState::Working;
    }
}

void THvxTcpObjectsServer::ReapFinishedClients()
{
    std::list<std::unique_ptr<TClient>> finished;
    {
        std::lock_guard lock(clientsMutex_);
        for (auto it = clients_.begin(); it != clients_.end();) {
            if ((*it)->Finished) {
                finished.push_back(std::move(*it));
                it = clients_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The join must come before the client is freed: Finished is set while its thread still holds
    // the client's Mutex. Joining outside clientsMutex_ keeps the list usable meanwhile.
    for (const auto& client : finished) client->Thread.join();
}

void THvxTcpObjectsServer::AcceptLoop()
{
    while (!stopping_) {
        TUniqueFd socket = listener_->Accept();
        if (socket.Get() < 0) {
            if (stopping_) return;
            // Out of descriptors or a connection aborted before it was taken: try again shortly.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        // Finished clients are collected when another connection arrives, or by Stop. Until then
        // they stay in the list, which is why the counts skip them.
        ReapFinishedClients();
        DetectDeadPeer(socket.Get(), DeadPeerTime);
        auto client = std::make_unique<TClient>();
        client->Control = TUniqueFd(::fcntl(socket.Get(), F_DUPFD_CLOEXEC, 0));
        if (client->Control.Get() < 0) continue;
        const std::string peer = PeerNameOf(socket.Get());
        client->Address = PeerAddressOf(peer);
        // Stays valid after the move below, since the list takes over the pointer and the client
        // itself does not change place.
        TClient& ref = *client;
        std::lock_guard lock(clientsMutex_);
        // Done before the new client enters the list, so that it neither counts against the limits
        // nor is picked for closing.
        MakeRoomForHandshakeLocked(ref.Address);
        clients_.push_back(std::move(client));
        ref.Thread = std::thread([this, &ref, socket = std::move(socket), peer]() mutable {
            ServeClient(ref, std::move(socket), peer);
            // The socket really closes (and the client sees it) only with its second descriptor.
            std::lock_guard clientLock(ref.Mutex);
            ref.Control = TUniqueFd();
            // Set last, after the descriptor is released, as it tells the reaper that this thread
            // is about to end.
            ref.Finished = true;
        });
    }
}

int THvxTcpObjectsServer::CountLocked(TClientState state, bool inState) const
{
    int count = 0;
    for (const auto& client : clients_) {
        if (client->Finished) continue;
        std::lock_guard clientLock(client->Mutex);
        // With inState false the test is turned round: for Handshake it counts Idle, Busy and
        // Working, so one client in its handshake, two idle and one working give 3.
        if (!client->Dropped && (client->State == state) == inState) ++count;
    }
    return count;
}

void THvxTcpObjectsServer::MakeRoomForHandshakeLocked(const std::string& Address)
{
    // The waiting connections by address, oldest first: the list keeps the order of acceptance.
    std::map<std::string, std::vector<TClient*>> waiting;
    size_t total = 0;
    for (const auto& client : clients_) {
        if (client->Finished) continue;
        std::lock_guard clientLock(client->Mutex);
        if (client->State != TClientState::Handshake || client->Dropped) continue;
        waiting[client->Address].push_back(client.get());
        ++total;
    }
    // Takes the oldest connection of one address off the tally and shuts its socket down, which
    // wakes its thread. That thread then cleans up by itself and is not waited for here.
    const auto drop = [&](std::vector<TClient*>& Of) {
        TClient& client = *Of.front();
        Of.erase(Of.begin());
        --total;
        std::lock_guard clientLock(client.Mutex);
        ::shutdown(client.Control.Get(), SHUT_RDWR);
        // Counted as gone from now on, though its thread may still be on its way out.
        client.Dropped = true;
    };
    // Creates an empty entry for an address with nothing waiting. The reference stays valid
    // because nothing is erased from the map.
    std::vector<TClient*>& own = waiting[Address];
    while (!own.empty() && own.size() >= static_cast<size_t>(std::max(1, MaxHandshakesPerAddress))) drop(own);
    // Room is made for one more: with a limit of 10 and 10 waiting, one is closed and the newcomer
    // becomes the tenth. A limit below 1 works as 1, so total is at least 1 here and the address
    // chosen has a connection to close.
    while (total >= static_cast<size_t>(std::max(1, MaxHandshakes))) {
        // On a tie the address that sorts first loses its oldest connection.
        auto most = waiting.begin();
        for (auto it = waiting.begin(); it != waiting.end(); ++it)
            if (it->second.size() > most->second.size()) most = it;
        drop(most->second);
    }
}

void THvxTcpObjectsServer::ServeClient(TClient& client, TUniqueFd socket, const std::string& peer)
{
    // The descriptor's number, read before the socket is moved away. It serves to label the log
    // lines, and the system may give the same number to a later connection.
    const int connectionId = socket.Get();
    std::unique_ptr<TObjectsServerProtocol> protocol;
    bool registered = false;
    try {
        if (stopping_) return;
        // A connection that does not even start its handshake soon gives its place back.
        pollfd first{socket.Get(), POLLIN, 0};
        // Covers a time-out and a failed poll alike; returning gives up the socket this function
        // owns.
        if (::poll(&first, 1, static_cast<int>(ClientHelloTimeOut)) <= 0) return;
        // A client that does not prove it belongs to the site is dropped here, before any of its
        // bytes reach the engine.
        auto channel = NewTlsServerChannel(std::move(socket), Tls, std::chrono::milliseconds(HandshakeTimeOut));
        {
            // Held over both the count and the change of state, so that two clients finishing
            // together cannot take the same last place. With MaxConnections 100 and 99 counted,
            // one becomes the hundredth and the next sees 100 and leaves.
            std::lock_guard lock(clientsMutex_);
            // Over the cap of the site's clients; one dropped meanwhile has lost its place.
            if (CountLocked(TClientState::Handshake, false) >= MaxConnections) return;
            std::lock_guard clientLock(client.Mutex);
            if (client.Dropped) return;
            // From here the client counts towards MaxConnections and MakeRoomForHandshakeLocked
            // passes it over, although its registration is still to come.
            client.State = TClientState::Idle;
        }
        auto connection = std::make_unique<THvxTcpConnection>(std::move(channel), peer, socketBufferSize_,
                                                              waitForDataTimeOut_, readTimeOut_, writeTimeOut_);
        // Remains usable once the connection has moved into the engine, because only its ownership
        // changes.
        THvxConnection& link = *connection;
        // The registration is part of the handshake: it gets the handshake's time, not the
        // (long) wait for a request.
        link.WaitForDataTimeOut = std::min(waitForDataTimeOut_, HandshakeTimeOut);
        auto engine = std::make_unique<TObjectsServerProtocol>(host_, ServerName(), ServerVersion(),
                                                               std::move(connection));
        engine->AllowCreateObjects = true;
        engine->RegisterClient();
        link.WaitForDataTimeOut = waitForDataTimeOut_;
        {
            // CallEntered compares this pointer from other clients' threads, so it is written
            // under the client's lock. Moving the engine below does not change the address.
            std::lock_guard clientLock(client.Mutex);
            client.Protocol = engine.get();
        }
        protocol = std::move(engine);
    } catch (const std::exception&) {
        // A client that fails the handshake is dropped without a report.
        return;
    }
    try {
        protocol->LogMessage(Format("Connect event, ConnectionId=%d.", connectionId));
        // Remembered so that ConnectionRemoved is posted only for a connection that was
        // registered.
        registered = RegisterConnection(*protocol, peer);
        if (registered) RequestLoop(client, *protocol);
    } catch (const EConnectionClosed&) {
        // The client went away (or the server stopped): nothing to report.
    } catch (const std::exception& e) {
        PostClientError(peer, Format("Exception in %s.AcceptEvent: %s", ClassName(), MessageOf(e)));
    }
    protocol->LogMessage(Format("Disconnect event, ConnectionId=%d.", connectionId));
    // Comes before protocol is destroyed at the end of this function, while the registry still
    // holds its address.
    if (registered) UnregisterConnection(*protocol, peer);
}

void THvxTcpObjectsServer::RequestLoop(TClient& client, TConnectionProtocol& protocol)
{
    for (;;) {
        {
            // The stop flag and the state are handled under the lock Stop uses to inspect the
            // client. Either Stop finds it Idle and shuts its socket, or this thread sees
            // stopping_ and leaves; it cannot fall asleep in the wait below unnoticed.
            std::lock_guard lock(client.Mutex);
            if (stopping_) return;
            client.State = TClientState::Idle;
        }
        THvxConnection& link = *protocol.Connection();
        // The long wait between requests, ending with the first byte. From then on the shorter
        // FrameTimeOut applies to the rest.
        if (!link.WaitForData(1, std::chrono::milliseconds(waitForDataTimeOut_))) {
            link.Close();
            throw EHvxReadWriteTimeOut("Timeout waiting for data from socket");
        }
        if (!protocol.WaitForCommand(FrameTimeOut)) {
            link.Close();
            throw EHvxReadWriteTimeOut("Timeout waiting for the rest of a request");
        }
        {
            std::lock_guard lock(client.Mutex);
            // Checked again, so that a request arriving as the server stops is not started.
            if (stopping_) return;
            client.State = TClientState::Busy;
        }
        // Lives for one request: the connection's own time-outs are back before the next round's
        // wait.
        TRequestTimeOuts limits(link, FrameTimeOut);
        try {
            protocol.ProcessData(protocol.ReadHeader());
        } catch (const EConnectionClosed&) {
            throw;
        } catch (const EHvxConnectionException&) {
            // After a transport error the position within the request is unknown, so the
            // connection cannot carry another one. The error then goes up to ServeClient, which
            // reports it and unregisters the client.
            if (protocol.Connection()) protocol.Connection()->Close();
            throw;
        }
    }
}

}  // namespace orbenta
