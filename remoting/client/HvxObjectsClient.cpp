/*
 * Drives the calling side of a remote-object connection: one protocol engine per connection,
 * through which calls go out and results come back. For TCP, Connect opens the socket, wraps it in
 * a TLS or plain channel, builds a passive engine on it and handles commands until the server has
 * registered. CallMethod and CallWithReconnect then send a call and wait for its result, and
 * repeat only the sending half, because a call whose result is awaited may already have run. The
 * engine pointer, the abort flag and the descriptor of the socket being connected share one mutex,
 * since Abort may come from another thread.
 */
#include "remoting/client/HvxObjectsClient.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "foundation/base/HvxApp.h"
#include "foundation/util/TextUtils.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "remoting/RemotingErrors.h"
#include "remoting/transport/HvxTcpConnection.h"
#include "remoting/transport/TcpSockets.h"

namespace orbenta {

namespace {

// The engine's view of its owning client.
class TConnectionHostIntfClient final : public THvxInterfacedObject, public virtual IHvxConnectionHost {
public:
    explicit TConnectionHostIntfClient(THvxObjectsClient& owner) : owner_(owner) {}
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IHvxConnectionHost>(this, iid, obj);
    }
    // A client never makes objects for the server: only its callback objects can be called.
    std::unique_ptr<TServerObject> CreateObject(TConnectionProtocol&, const std::string&) override { return nullptr; }
    void ShowError(TConnectionProtocol&, const std::string& text) override { owner_.ShowError(text); }
    void LogMessage(TConnectionProtocol&, const std::string& text) override { owner_.LogMessage(text); }

private:
    // Not owned: the client holds this host in host_, so the reference points back at its holder.
    THvxObjectsClient& owner_;
};

// Transfers above this many thousand bytes show a progress report.
constexpr int64_t kReportedTransferKb = 200;

}  // namespace

THvxObjectsClient::THvxObjectsClient(std::string name, std::string expectedServerName, int32_t expectedServerVersion,
                                     uint32_t waitForDataTimeOut, uint32_t readTimeOut, uint32_t writeTimeOut)
    : ExpectedServerName(std::move(expectedServerName)),
      ExpectedServerVersion(expectedServerVersion),
      WaitForDataTimeOut(waitForDataTimeOut),
      ReadTimeOut(readTimeOut),
      WriteTimeOut(writeTimeOut),
      host_(MakeIntf<TConnectionHostIntfClient>(*this)),
      name_(std::move(name))
{
}

THvxObjectsClient::~THvxObjectsClient()
{
    // Declared outside the locked block, so the engine is destroyed after the mutex is released.
    // Unlike FreeProtocol, this fires no OnDisconnected.
    std::unique_ptr<TConnectionProtocolClient> gone;
    {
        std::lock_guard lock(abortMutex_);
        gone = std::move(protocol_);
    }
}

void THvxObjectsClient::SetProtocol(std::unique_ptr<TConnectionProtocolClient> protocol)
{
    {
        std::lock_guard lock(abortMutex_);
        protocol_ = std::move(protocol);
    }
    // The engine owns its server objects and they go with it, so each new engine gets a fresh set
    // from the factories.
    for (const auto& [name, factory] : callbackFactories_) protocol_->AddServerObject(factory());
    THvxConnection* connection = protocol_->Connection();
    connection->OnBeginTransfer = [this](TTransferDirection d, int64_t total) { BeginTransfer(d, total); };
    connection->OnTransferProgress = [this](TTransferDirection d, int64_t done, bool&, int64_t) {
        TransferProgress(d, done);
    };
    connection->OnEndTransfer = [this](TTransferDirection d) { EndTransfer(d); };
    // THvxTcpObjectsClient::Connect comes here before WaitUntilRegistered, so a handler sees a
    // connection whose handshake is still open.
    if (OnConnected) OnConnected(*this);
}

void THvxObjectsClient::FreeProtocol()
{
    std::unique_ptr<TConnectionProtocolClient> gone;
    {
        std::lock_guard lock(abortMutex_);
        gone = std::move(protocol_);
    }
    // Freed outside the lock: an Abort meanwhile finds no engine and waits for nothing.
    gone.reset();
    // Closes a progress report that the lost connection left open. Passing the stored direction
    // satisfies the direction check in EndTransfer.
    if (transferActive_) EndTransfer(transferDirection_);
    if (OnDisconnected) OnDisconnected(*this);
}

void THvxObjectsClient::Abort()
{
    std::lock_guard lock(abortMutex_);
    // Nothing sets the flag back, so an aborted client stays aborted and a new connection needs a
    // new client.
    aborted_ = true;
    if (connectingSocket_.Get() >= 0) ::shutdown(connectingSocket_.Get(), SHUT_RDWR);
    // Done under the lock, so that FreeProtocol on the other thread cannot destroy the engine
    // during the call.
    if (protocol_ && protocol_->Connection()) protocol_->Connection()->Interrupt();
    abortWake_.notify_all();
}

bool THvxObjectsClient::Aborted() const
{
    std::lock_guard lock(abortMutex_);
    return aborted_;
}

void THvxObjectsClient::PauseUnlessAborted(std::chrono::milliseconds pause) const
{
    std::unique_lock lock(abortMutex_);
    // The predicate is tested before the first wait, so a client already aborted returns at once,
    // and a spurious wake-up does not cut the pause short.
    abortWake_.wait_for(lock, pause, [this] { return aborted_; });
}

void THvxObjectsClient::CheckAborted() const
{
    if (Aborted()) throw EHvxConnectionException(Format("%s: connection aborted", Name()));
}

void THvxObjectsClient::SetConnectingSocket(int fd)
{
    std::lock_guard lock(abortMutex_);
    // A descriptor of its own: the socket's may be closed (and its number reused) by whoever owns it.
    connectingSocket_ = fd >= 0 ? TUniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)) : TUniqueFd();
    // An Abort that came before the descriptor was stored found nothing to shut down; this makes
    // up for it. Shutdown acts on the socket behind the duplicate, so the owner's descriptor feels
    // it too.
    if (aborted_ && connectingSocket_.Get() >= 0) ::shutdown(connectingSocket_.Get(), SHUT_RDWR);
}

void THvxObjectsClient::AddCallbackObject(std::string name, std::function<std::unique_ptr<TServerObject>()> factory)
{
    // An open connection gets its object at once; the stored factory serves the connections made
    // later.
    if (protocol_) protocol_->AddServerObject(factory());
    callbackFactories_.emplace_back(std::move(name), std::move(factory));
}

void THvxObjectsClient::RemoveCallbackObject(const std::string& name)
{
    if (protocol_) protocol_->RemoveServerObject(name);
    std::erase_if(callbackFactories_, [&](const auto& entry) { return SameText(entry.first, name); });
}

void THvxObjectsClient::WaitUntilRegistered()
{
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole handshake, and commands do not extend it as they do in
    // WaitForFunctionResult. With 5000 ms, a command handled after 4000 ms leaves 1000 ms for the
    // rest.
    const auto deadline = Clock::now() + std::chrono::milliseconds(WaitForDataTimeOut);
    while (!protocol_->Registered()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || !protocol_->WaitForCommand(left))
            throw EHvxReadWriteTimeOut("Timeout waiting for data from socket");
        // The server's RegisterClient call arrives here and sets the registered state through
        // HandleRegisterClient. A name or version mismatch is thrown out of this line after the
        // server has been told.
        protocol_->ProcessData(protocol_->ReadHeader());
    }
}

TCommandHeader THvxObjectsClient::SendMethodCall(const std::string& objectName, const std::string& methodName,
                                                 int32_t largeCount, IPersistentValues* parameters)
{
    if (!protocol_) throw EConnectionClosed();
    return protocol_->CallFunction(objectName, methodName, largeCount, parameters);
}

IntfPtr<IPersistentValues> THvxObjectsClient::WaitForResult(const TCommandHeader& call, bool allowLargeValues,
                                                            const std::string& objectName,
                                                            const std::string& methodName,
                                                            TCommandHeader& resultHeader, int32_t& largeCount)
{
    if (!protocol_) throw EConnectionClosed();
    return protocol_->WaitForFunctionResult(call, allowLargeValues, objectName, methodName, resultHeader, largeCount);
}

void THvxObjectsClient::ShowError(const std::string& text) { ShowErrorMsg(text); }

void THvxObjectsClient::LogMessage(const std::string& text) { CoreLogMessage(text, 1, 1); }

void THvxObjectsClient::BeginTransfer(TTransferDirection direction, int64_t total)
{
    // Integer division sets the border: 200999 bytes give 200 and stay silent, 201000 give 201 and
    // are reported. A transfer that begins while another is being reported gets no report of its
    // own.
    if (transferActive_ || total / 1000 <= kReportedTransferKb) return;
    transferActive_ = true;
    transferDirection_ = direction;
    CoreBeginTransferProgress(this, direction == TTransferDirection::Receive ? "<-" : "->",
                              static_cast<int32_t>(total / 1000));
}

void THvxObjectsClient::TransferProgress(TTransferDirection direction, int64_t done)
{
    if (transferActive_ && direction == transferDirection_)
        CoreUpdateTransferProgress(this, static_cast<int32_t>(done / 1000));
}

void THvxObjectsClient::EndTransfer(TTransferDirection direction)
{
    // The end of a transfer in the other direction must not close the report that is running.
    if (!transferActive_ || direction != transferDirection_) return;
    transferActive_ = false;
    CoreEndTransferProgress(this);
}

// --- TCP --------------------------------------------------------------------------------------

THvxTcpObjectsClient::THvxTcpObjectsClient(std::string name, std::string expectedServerName,
                                           int32_t expectedServerVersion, int32_t socketBufferSize,
                                           uint32_t waitForDataTimeOut, uint32_t readTimeOut, uint32_t writeTimeOut)
    : THvxObjectsClient(std::move(name), std::move(expectedServerName), expectedServerVersion, waitForDataTimeOut,
                        readTimeOut, writeTimeOut),
      SocketBufferSize(socketBufferSize),
      sessionID_(NewGuidStr(true, true))
{
}

// Disconnecting here, before the base destructor, lets the log and the OnDisconnected handler
// still see a whole TCP client.
THvxTcpObjectsClient::~THvxTcpObjectsClient() { Disconnect(); }

bool THvxTcpObjectsClient::IsConnected() const
{
    return Protocol() != nullptr && Protocol()->Connection()->IsConnected();
}

void THvxTcpObjectsClient::Connect()
{
    if (IsConnected()) return;
    // An engine whose connection has dropped is still held; freeing it fires OnDisconnected before
    // the new connection fires OnConnected.
    if (Protocol() != nullptr) FreeProtocol();
    CheckAborted();
    int code = 0;
    TUniqueFd socket = ConnectTcp(Host, Port, code, [this] { return Aborted(); });
    if (socket.Get() < 0) {
        // An abort also makes the connect fail; checking it first reports it as an abort and not
        // as a network error.
        CheckAborted();
        const std::string port = std::to_string(Port);
        if (code == ETIMEDOUT || code == ENOTCONN)
            throw EHvxConnectionException(
                Format("%s: The server at '%s:%s' does not respond (Error code %d)", Name(), Host, port, code));
        throw EHvxConnectionException(
            Format("%s: Error connecting to server '%s:%s': ", Name(), Host, port) + std::strerror(code));
    }
    LogMessage("ConnectedEvent");
    // Stored before the TLS and registration steps, so Abort can end those waits as well.
    SetConnectingSocket(socket.Get());
    struct TConnected {
        THvxTcpObjectsClient& client;
        // Runs on every way out, exceptions included. The duplicate has to be closed, as it would
        // otherwise keep the socket open after the engine has closed its own descriptor.
        ~TConnected() { client.SetConnectingSocket(-1); }
    } connected{*this};
    std::unique_ptr<TSocketChannel> channel;
    if (Tls) {
        channel = NewTlsClientChannel(std::move(socket), Host, *Tls, std::chrono::milliseconds(WaitForDataTimeOut));
    } else {
        LogMessage(Format("%s: plain TCP to '%s:%d', the peer is not set up for TLS", Name(), Host, Port));
        channel = NewPlainChannel(std::move(socket));
    }
    auto connection = std::make_unique<THvxTcpConnection>(std::move(channel), Format("%s:%d", Host, Port),
                                                          SocketBufferSize, WaitForDataTimeOut, ReadTimeOut,
                                                          WriteTimeOut);
    // The engine is passive: it sends no RegisterClient itself but answers the one the server
    // sends.
    auto protocol = std::make_unique<TConnectionProtocolClient>(host_, true, ExpectedServerVersion, ExpectedServerName,
                                                                std::move(connection), Limits);
    protocol->UseMessageLoop = UseMessageLoop;
    // Set before the handshake, because the reply to the server's RegisterClient carries this ID.
    protocol->SessionID = sessionID_;
    SetProtocol(std::move(protocol));
    try {
        WaitUntilRegistered();
    } catch (...) {
        // An engine left here unregistered could make IsConnected return true, and the next
        // Connect would then return without a handshake.
        FreeProtocol();
        throw;
    }
}

void THvxTcpObjectsClient::Disconnect()
{
    if (Protocol() == nullptr) return;
    LogMessage("DisconnectedEvent");
    FreeProtocol();
}

IntfPtr<IPersistentValues> THvxTcpObjectsClient::CallMethod(const std::string& objectName, const std::string& methodName,
                                                            IPersistentValues* parameters)
{
    TCommandHeader call;
    // Attempt 0 may fail with a closed connection and leads to attempt 1; a second such failure
    // goes to the caller. Connect stands outside the try, so a failure to connect is not retried.
    for (int attempt = 0;; ++attempt) {
        Connect();
        try {
            call = SendMethodCall(objectName, methodName, 0, parameters);
            break;
        } catch (const EConnectionClosed&) {
            if (attempt > 0) throw;
            Disconnect();
        }
    }
    TCommandHeader resultHeader;
    int32_t largeCount = 0;
    return WaitForResult(call, false, objectName, methodName, resultHeader, largeCount);
}

IntfPtr<IPersistentValues> CallWithReconnect(THvxObjectsClient& client, const TReconnectingCall& policy,
                                             const std::string& objectName, const std::string& methodName,
                                             IPersistentValues* parameters)
{
    TCommandHeader call;
    for (int32_t attempts = 0;;) {
        try {
            // Only a null engine leads to Connect. An engine with a closed connection makes the
            // send throw EConnectionClosed, and policy.Disconnect below is what clears the way for
            // a new one.
            if (client.Protocol() == nullptr) policy.Connect();
            call = client.SendMethodCall(objectName, methodName, 0, parameters);
            break;
        } catch (const EConnectionClosed&) {
            // The server dropped the connection (at once, or while it was idle): worth a new one
            // after a pause.
            try {
                const std::chrono::milliseconds pause(policy.WaitForReconnectTime);
                if (policy.Pause)
                    policy.Pause(pause);
                else
                    std::this_thread::sleep_for(pause);
                policy.Disconnect();
            } catch (const std::exception&) {
            }
            // With MaxReconnectAttempts 2 the call is tried three times: the counter reaches 1 and
            // 2 and goes on, then 3 rethrows. Failures of the pause or of Disconnect were
            // swallowed above, so the rethrown error is the EConnectionClosed.
            if (++attempts > policy.MaxReconnectAttempts) throw;
        }
    }
    TCommandHeader resultHeader;
    int32_t largeCount = 0;
    return client.WaitForResult(call, false, objectName, methodName, resultHeader, largeCount);
}

}  // namespace orbenta
