// The remote-object engine of one connection: method calls with persistent values as parameters
// and results, exception replies, the registration handshake and the objects a peer may call.
//
// Wire (little-endian): a 20-byte header {version 100, command code, command id, 100, parameter
// count} in front of every command; a call carries the value list "MethodInfo" (ObjectName,
// MethodName), the parameter list "SmallParameters" and a large-values header "LargeParameters"
// followed by that many values; a result carries the result list and a "LargeResultValues"
// header; an exception one string value "Msg".
//
// Thread rule: one thread at a time uses an engine; the thread that waits for a result also runs
// the calls the peer makes meanwhile (nested calls).
//
// Who may be called: a peer calls only objects added to this engine (AddServerObject) and the
// global "RegisterClient". Only an engine that serves (AllowCreateObjects, the server's) asks
// its host to create an object it does not have yet.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/base/HvxClasses.h"
#include "foundation/values/HvxPersistentValuesIntf.h"
#include "foundation/values/PersistentValuesStream.h"
#include "remoting/protocol/HvxConnection.h"
#include "remoting/protocol/WireLimits.h"

namespace orbenta {

inline constexpr int32_t CommandVersion = 100;
inline constexpr int32_t CommandMethodCall = 2;
inline constexpr int32_t CommandFunctionResult = 3;
inline constexpr int32_t CommandException = 4;
inline constexpr int64_t CommandHeaderSize = 20;

struct TCommandHeader {
    int32_t Version = CommandVersion;
    int32_t CommandCode = 0;
    int32_t CommandId = 0;
    int32_t Version2 = CommandVersion;
    int32_t ParamCount = 0;
};

class TConnectionProtocol;

// An object the peer can call by name. Answers through the engine's SendFunctionResult, with its
// own name as object name; reads its large parameters itself (ReadLargeValue) before answering.
class TServerObject {
public:
    explicit TServerObject(std::string name) : name_(std::move(name)) {}
    virtual ~TServerObject() = default;
    TServerObject(const TServerObject&) = delete;
    TServerObject& operator=(const TServerObject&) = delete;

    const std::string& Name() const { return name_; }
    // The engine it was added to; none before.
    TConnectionProtocol* Protocol() const { return protocol_; }
    // Default: raises "Function '%s' not implemented".
    virtual void ExecMethod(const TCommandHeader& header, const std::string& methodName, int32_t largeCount,
                            IPersistentValues* smallParameters);

private:
    friend class TConnectionProtocol;
    std::string name_;
    TConnectionProtocol* protocol_ = nullptr;
};

// The remote objects of one engine; names compare without case, the first match wins.
class TServerObjects {
public:
    TServerObject& Add(std::unique_ptr<TServerObject> object);
    TServerObject* FindByName(const std::string& name) const;
    bool Contains(const TServerObject* object) const;
    // Frees the objects of that name.
    void Remove(const std::string& name);

private:
    std::vector<std::unique_ptr<TServerObject>> objects_;
};

// The owner of a connection as its engine sees it.
struct IHvxConnectionHost : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{BEA399E2-1BCF-47E6-ADA9-DD7BA3D3EC8D}");
    // A new object for that name, or none. Asked only by an engine that serves.
    virtual std::unique_ptr<TServerObject> CreateObject(TConnectionProtocol& protocol, const std::string& name) = 0;
    virtual void ShowError(TConnectionProtocol& protocol, const std::string& text) = 0;
    // A protocol trace line.
    virtual void LogMessage(TConnectionProtocol& protocol, const std::string& text) = 0;
};

// A host that creates nothing and writes trace lines to the program log (category 1, level 1).
class TLoggingConnectionHost : public THvxInterfacedObject, public virtual IHvxConnectionHost {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    std::unique_ptr<TServerObject> CreateObject(TConnectionProtocol& protocol, const std::string& name) override;
    void ShowError(TConnectionProtocol& protocol, const std::string& text) override;
    void LogMessage(TConnectionProtocol& protocol, const std::string& text) override;
};

class TConnectionProtocol {
public:
    // Takes ownership of the connection.
    TConnectionProtocol(IntfPtr<IHvxConnectionHost> host, std::unique_ptr<THvxConnection> connection,
                        const TWireLimits& limits = {});
    virtual ~TConnectionProtocol();
    TConnectionProtocol(const TConnectionProtocol&) = delete;
    TConnectionProtocol& operator=(const TConnectionProtocol&) = delete;

    // Sends a call (header and small part in one write) and returns its header, whose id the
    // result will carry. With largeCount above 0 the caller writes that many values next
    // (WriteLargeValue). A connection failure closes the connection; EConnectionClosed passes
    // unchanged so that the caller can reconnect.
    TCommandHeader CallFunction(const std::string& objectName, const std::string& methodName, int32_t largeCount,
                                IPersistentValues* parameters);
    // One large value behind a call or result.
    void WriteLargeValue(IPersistentValue* value);
    // Waits for the result of call, running the peer's calls meanwhile; an exception command
    // raises EHvxRemoteException. Never waits longer than the connection's WaitForDataTimeOut
    // without a command ("Time-out waiting for remote function"). The large values announced in
    // largeCount follow in the stream (ReadLargeValue).
    IntfPtr<IPersistentValues> WaitForFunctionResult(const TCommandHeader& call, bool allowLargeValues,
                                                     const std::string& objectName, const std::string& methodName,
                                                     TCommandHeader& resultHeader, int32_t& largeCount);
    // One large value of the command being handled, read under the connection's limits.
    IntfPtr<IPersistentValue> ReadLargeValue();

    // The next command header; a version other than 100 drops all buffered input and raises.
    TCommandHeader ReadHeader();
    // Handles the command of header: runs a call, leaves a result's body to its waiting caller,
    // raises an exception command.
    void ProcessData(const TCommandHeader& header);
    // Waits up to timeout for a whole header; true when one is there.
    bool WaitForCommand(std::chrono::milliseconds timeout);

    void SendFunctionResult(int32_t commandId, IPersistentValues* result, const std::string& methodName,
                            const std::string& objectName, int32_t largeCount);
    // A failure while sending is swallowed: the caller is already handling one.
    void SendException(int32_t commandId, const std::string& text);

    bool CommandAvailable();
    // Adds the object once (an object already added keeps its place) and binds it to this engine.
    TServerObject& AddServerObject(std::unique_ptr<TServerObject> object);
    TServerObject* FindServerObject(const std::string& name) const { return serverObjects_.FindByName(name); }
    // The peer's later calls of that name find no object.
    void RemoveServerObject(const std::string& name) { serverObjects_.Remove(name); }
    // Asks the host; a created object is added, none raises "Unknown object type '%s'".
    TServerObject& CreateServerObject(const std::string& name);
    void LogMessage(const std::string& text);

    THvxConnection* Connection() const { return connection_.get(); }
    IHvxConnectionHost* Host() const { return host_.get(); }
    const TWireLimits& Limits() const { return reader_.Limits(); }

    // After answering a failed incoming call with an exception command, raise the error again.
    bool RaiseAfterException = false;
    // Waits on the main thread call the installed paint hook (WaitHook.h).
    bool UseMessageLoop = false;
    // The peer may name objects the host creates on demand (a server's engine only).
    bool AllowCreateObjects = false;

protected:
    virtual void HandleRegisterClient(const TCommandHeader& header, IPersistentValues* parameters) = 0;
    // Raises EConnectionClosed once the connection was closed.
    THvxConnection& RequireConnection();
    void WriteValue(IPersistentValue* value);
    void WriteStringValue(const std::string& name, const std::string& text);
    void WriteValuesHeader(const std::string& name, int32_t count);
    static std::string CallName(const std::string& objectName, const std::string& methodName);

private:
    void WriteHeader(const TCommandHeader& header);
    void ExecFunction(const TCommandHeader& header);
    [[noreturn]] void ReadException(const TCommandHeader& header);
    // The result list and its large-values header.
    IntfPtr<IPersistentValues> ReadResultBody(int32_t& largeCount);
    // Writes a whole command through the output buffer: sent in one piece or not at all.
    template <class F>
    void SendBuffered(F&& write);

    IntfPtr<IHvxConnectionHost> host_;
    std::unique_ptr<THvxConnection> connection_;
    TServerObjects serverObjects_;
    TPersistentValuesStream valueStream_;
    TWireValueReader reader_;
    int32_t callCounter_ = 0;
};

// The client's engine: answers (passive) or sends (active) the registration handshake and checks
// the server's name and version.
class TConnectionProtocolClient : public TConnectionProtocol {
public:
    // An active client registers at once.
    TConnectionProtocolClient(IntfPtr<IHvxConnectionHost> host, bool passive, int32_t expectedServerVersion,
                              const std::string& expectedServerName, std::unique_ptr<THvxConnection> connection,
                              const TWireLimits& limits = {});
    // The active handshake: sends ServerName, ServerVersion and this side's names.
    void RegisterClient();

    bool Registered() const { return registered_; }
    const std::string& ServerName() const { return serverName_; }
    int32_t ServerVersion() const { return serverVersion_; }

    // Sent with this side's names when it registers ("SessionID", none when empty): it lets a
    // server tell a connection this client makes again after one was lost from another client's.
    std::string SessionID;

protected:
    void HandleRegisterClient(const TCommandHeader& header, IPersistentValues* parameters) override;

private:
    // This side's names and the session.
    IntfPtr<IPersistentValues> IdentityValues() const;

    bool passive_;
    int32_t expectedServerVersion_;
    std::string expectedServerName_;
    std::string serverName_;
    int32_t serverVersion_ = 0;
    bool registered_ = false;
};

// The serving side's engine: sends RegisterClient when it accepted a connection and answers a
// client that registers itself.
class TConnectionProtocolServer : public TConnectionProtocol {
public:
    TConnectionProtocolServer(IntfPtr<IHvxConnectionHost> host, std::string serverName, int32_t serverVersion,
                              std::unique_ptr<THvxConnection> connection, const TWireLimits& limits = {});
    // The active handshake: the client checks the names and answers with its own.
    void RegisterClient();

    bool Registered() const { return registered_; }
    const std::string& ClientDomain() const { return domain_; }
    const std::string& ClientUserName() const { return userName_; }
    const std::string& ClientComputerName() const { return computerName_; }
    // The client's session (TConnectionProtocolClient::SessionID, at most 64 characters); empty
    // when it sent none.
    const std::string& ClientSessionID() const { return sessionID_; }

protected:
    void HandleRegisterClient(const TCommandHeader& header, IPersistentValues* parameters) override;

private:
    void StoreClient(IPersistentValues* values);

    std::string serverName_;
    int32_t serverVersion_;
    std::string domain_, userName_, computerName_, sessionID_;
    bool registered_ = false;
};

// This side's names as the handshake sends them: Domain (USERDNSDOMAIN, at most 200 characters),
// UserName and ComputerName (at most 15 characters).
IntfPtr<IPersistentValues> ClientIdentityValues();

}  // namespace orbenta
