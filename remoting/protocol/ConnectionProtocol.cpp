/*
 * Sends and serves remote method calls over one connection, each command being a five-word header
 * followed by persistent values. CallFunction writes a call and returns its header, whose ID
 * WaitForFunctionResult uses to pick out the answer; while waiting, ProcessData runs the calls the
 * peer makes, so calls can nest. No header tells the length of its command, so a command must be
 * read to its end before the next one can be found. While a call is executed, a connection failure
 * closes the connection, and other failures go back to the peer as an exception command. The
 * client and server engines add the RegisterClient handshake, which either side can start.
 */
#include "remoting/protocol/ConnectionProtocol.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "foundation/base/HvxApp.h"
#include "foundation/system/SessionData.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "remoting/RemotingErrors.h"
#include "remoting/protocol/WaitHook.h"

namespace orbenta {

namespace {

// Exceptions of the platform layer carry their text in Message; others give theirs through what().
std::string MessageOf(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message;
    return e.what();
}

}  // namespace

// --- Server objects ---------------------------------------------------------------------------

void TServerObject::ExecMethod(const TCommandHeader&, const std::string& methodName, int32_t, IPersistentValues*)
{
    throw Exception(Format("Function '%s' not implemented", methodName));
}

TServerObject& TServerObjects::Add(std::unique_ptr<TServerObject> object)
{
    // The list holds pointers, so the returned reference stays valid while the list grows, until
    // Remove frees the object.
    objects_.push_back(std::move(object));
    return *objects_.back();
}

TServerObject* TServerObjects::FindByName(const std::string& name) const
{
    // Names are not checked for duplicates when added; the object added first answers.
    for (const auto& object : objects_)
        if (SameText(object->Name(), name)) return object.get();
    return nullptr;
}

bool TServerObjects::Contains(const TServerObject* object) const
{
    // Compares addresses without touching the object, so it can be asked about a pointer whose
    // object may already be gone.
    return std::any_of(objects_.begin(), objects_.end(), [&](const auto& held) { return held.get() == object; });
}

void TServerObjects::Remove(const std::string& name)
{
    // Frees every object of that name; pointers got earlier from Add or FindByName dangle
    // afterwards.
    std::erase_if(objects_, [&](const auto& object) { return SameText(object->Name(), name); });
}

// --- Logging host -----------------------------------------------------------------------------

HRESULT TLoggingConnectionHost::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IHvxConnectionHost>(this, iid, obj);
}

// With no object made, ExecFunction tells the peer that the name does not exist, and
// CreateServerObject throws.
std::unique_ptr<TServerObject> TLoggingConnectionHost::CreateObject(TConnectionProtocol&, const std::string&)
{
    return nullptr;
}

void TLoggingConnectionHost::ShowError(TConnectionProtocol&, const std::string& text) { ShowErrorMsg(text); }

void TLoggingConnectionHost::LogMessage(TConnectionProtocol&, const std::string& text) { CoreLogMessage(text, 1, 1); }

// --- Engine -----------------------------------------------------------------------------------

TConnectionProtocol::TConnectionProtocol(IntfPtr<IHvxConnectionHost> host, std::unique_ptr<THvxConnection> connection,
                                         const TWireLimits& limits)
    : host_(std::move(host)),
      connection_(std::move(connection)),
      valueStream_(std::make_unique<TIOHandlerStream>(*connection_), CommandVersion),
      reader_(*connection_, limits)
{
}

TConnectionProtocol::~TConnectionProtocol() = default;

THvxConnection& TConnectionProtocol::RequireConnection()
{
    // Turns a missing or closed connection into EConnectionClosed, the one error that the
    // reconnecting callers retry.
    if (!connection_ || !connection_->IsConnected()) throw EConnectionClosed();
    return *connection_;
}

std::string TConnectionProtocol::CallName(const std::string& objectName, const std::string& methodName)
{
    // "Store" and "Load" give "Store.Load"; a global method such as RegisterClient has no object
    // and stands alone.
    return objectName.empty() ? methodName : objectName + "." + methodName;
}

void TConnectionProtocol::LogMessage(const std::string& text)
{
    if (host_) host_->LogMessage(*this, text);
}

void TConnectionProtocol::WriteHeader(const TCommandHeader& header)
{
    // Five 32-bit words, 20 bytes, handed over as they lie in memory. ReadHeader takes them back
    // in the same order, so the two must change together.
    const int32_t words[5] = {header.Version, header.CommandCode, header.CommandId, header.Version2,
                              header.ParamCount};
    connection_->WriteToConnection(words, sizeof words);
}

void TConnectionProtocol::WriteValue(IPersistentValue* value)
{
    const int wire = reader_.Limits().TextCodePage;
    // When the wire uses this machine's code page the texts need no conversion, which saves the
    // copy made below.
    if (wire == AnsiCodePage()) {
        valueStream_.WriteValue(value);
        return;
    }
    // The conversion changes texts in place, so it works on a clone and leaves the caller's value
    // as it was.
    IntfPtr<IPersistentValue> copy = value->Clone();
    ToWireTexts(copy.get(), wire);
    valueStream_.WriteValue(copy.get());
}

void TConnectionProtocol::WriteStringValue(const std::string& name, const std::string& text)
{
    const int wire = reader_.Limits().TextCodePage;
    valueStream_.WriteStringValue(WireText(name, wire), WireText(text, wire));
}

void TConnectionProtocol::WriteValuesHeader(const std::string& name, int32_t count)
{
    valueStream_.WriteValuesHeader(WireText(name, reader_.Limits().TextCodePage), count);
}

void TConnectionProtocol::WriteLargeValue(IPersistentValue* value)
{
    // Sends one of the values announced by the largeCount of CallFunction or SendFunctionResult.
    // Exactly that many have to follow, or the peer takes the next command for a value or a value
    // for a command.
    RequireConnection();
    WriteValue(value);
}

// Writes one command with buffering on, then flushes it. When writing fails, the buffered part is
// discarded, so that half a command cannot go out ahead of the next one.
template <class F>
void TConnectionProtocol::SendBuffered(F&& write)
{
    THvxConnection& connection = RequireConnection();
    // Counts from zero for each command, which gives the byte counts in the log lines of the
    // callers.
    connection.BytesWritten = 0;
    connection.Buffering = true;
    try {
        write();
    } catch (...) {
        connection.Buffering = false;
        connection.ResetConnectionBuffer();
        throw;
    }
    connection.Buffering = false;
    try {
        connection.FlushConnectionBuffer();
    } catch (...) {
        // What a failed flush left in the buffer is dropped too, for the same reason.
        connection.ResetConnectionBuffer();
        throw;
    }
}

TCommandHeader TConnectionProtocol::CallFunction(const std::string& objectName, const std::string& methodName,
                                                 int32_t largeCount, IPersistentValues* parameters)
{
    TCommandHeader header;
    header.CommandCode = CommandMethodCall;
    // The ID ties a result to its call: with process ID 4000 and a counter at 2, this call gets
    // 4003. The counter steps before it is added, so successive calls differ.
    header.CommandId = static_cast<int32_t>(::getpid()) + ++callCounter_;
    // The three parts are MethodInfo, SmallParameters and LargeParameters; ExecFunction refuses a
    // call with any other count.
    header.ParamCount = 3;
    try {
        SendBuffered([&] {
            WriteHeader(header);
            WriteValuesHeader("MethodInfo", 2);
            WriteStringValue("ObjectName", objectName);
            WriteStringValue("MethodName", methodName);
            // The caller's list goes under the name "SmallParameters", its own name aside.
            std::vector<IntfPtr<IPersistentValue>> members;
            // Null members are left out, so the list is gathered before its header is written:
            // three items with one null are announced as 2. Null parameters give an empty list.
            for (int32_t i = 0; parameters != nullptr && i < parameters->GetCount(); ++i)
                if (IntfPtr<IPersistentValue> member = parameters->GetItem(i)) members.push_back(member);
            WriteValuesHeader("SmallParameters", static_cast<int32_t>(members.size()));
            for (const auto& member : members) WriteValue(member.get());
            // Only the header of the large list goes out here. The caller sends the values
            // afterwards, one WriteLargeValue for each.
            WriteValuesHeader("LargeParameters", largeCount);
        });
        LogMessage(Format("Calling remote method %s (%d bytes send)", CallName(objectName, methodName),
                          connection_->BytesWritten));
    } catch (const EConnectionClosed&) {
        // Has to stand before the next handler, which would also catch this derived class. It
        // passes on unchanged for the reconnecting callers.
        throw;
    } catch (const EHvxConnectionException&) {
        // After a time-out or similar failure part of the command may already be with the peer,
        // which could not tell where the next one starts.
        if (connection_) connection_->Close();
        throw;
    }
    return header;
}

TCommandHeader TConnectionProtocol::ReadHeader()
{
    THvxConnection& connection = RequireConnection();
    reader_.BeginCommand();
    int32_t words[5] = {};
    reader_.ReadRaw(words, sizeof words);
    const TCommandHeader header{words[0], words[1], words[2], words[3], words[4]};
    if (header.Version != CommandVersion) {
        // The layout after a header of another version is unknown, so the pending input is dropped
        // instead of being read as values.
        connection.ClearInput();
        throw Exception(Format("Version %d of command with ID %d is wrong (should be %d)", header.Version,
                               header.CommandId, CommandVersion));
    }
    return header;
}

void TConnectionProtocol::ProcessData(const TCommandHeader& header)
{
    switch (header.CommandCode) {
    case CommandMethodCall: ExecFunction(header); return;
    // Leaves the body of the result unread: the caller takes it next with ReadResultBody, as
    // WaitForFunctionResult does.
    case CommandFunctionResult:
        if (header.ParamCount != 2)
            throw Exception("TConnectionProtocol.ProcessData: Remote function result should have 2 parameters");
        return;
    // ReadException throws on every path, so control does not fall into the default case.
    case CommandException: ReadException(header);
    default:
        // Without knowing the command, the next header cannot be found: the connection is dropped.
        if (connection_) connection_->Close();
        throw EHvxConnectionException(
            Format("command with ID %d has an unknown commandcode %d", header.CommandId, header.CommandCode));
    }
}

void TConnectionProtocol::ReadException(const TCommandHeader& header)
{
    // The count comes from the peer, so it is held against the limit before any text is read.
    if (header.ParamCount > reader_.Limits().MaxMembers) {
        THvxConnection& connection = RequireConnection();
        // The name is fetched while the connection is still open, for use in the message after
        // Close.
        const std::string peer = connection.GetPeerName();
        connection.Close();
        throw EHvxWireLimitExceeded(Format("Refused an exception with %d texts from %s", header.ParamCount, peer));
    }
    std::string joined;
    for (int32_t i = 0; i < header.ParamCount; ++i) {
        // Several texts become lines of one message: "a" and "b" give "a\r\nb".
        if (i > 0) joined += "\r\n";
        joined += reader_.ReadString();
    }
    if (joined.empty()) throw EHvxRemoteException("Exception received without error message");
    throw EHvxRemoteException("Exception received: " + joined);
}

void TConnectionProtocol::ExecFunction(const TCommandHeader& header)
{
    THvxConnection& connection = RequireConnection();
    try {
        // ReadHeader has already consumed the header, so the count for the log starts at its size.
        connection.BytesRead = CommandHeaderSize;
        if (header.ParamCount != 3) throw Exception("ExecFunction needs 3 parameters");
        std::string objectName, methodName;
        IntfPtr<IPersistentValues> smallParameters;
        int32_t largeCount = 0;
        try {
            IntfPtr<IPersistentValues> methodInfo = reader_.ReadValues();
            objectName = methodInfo->GetString("ObjectName", "");
            methodName = methodInfo->GetString("MethodName", "");
            smallParameters = reader_.ReadValues();
            TPersistentValuesStream::CheckValType(VALTYPE_VALUES, reader_.ReadValType());
            std::string largeName;
            // Reads just the header of the large list. The values themselves are still on the
            // wire, and ExecMethod receives their number so that it can fetch them with
            // ReadLargeValue.
            reader_.ReadValuesHeader(largeName, largeCount);
        } catch (const EHvxConnectionException&) {
            // Limit and time-out errors keep their own class; only other read failures are turned
            // into a connection failure below.
            throw;
        } catch (const std::exception& e) {
            // The rest of a call that cannot be read cannot be skipped either.
            throw EHvxConnectionException(
                Format("Malformed method call from %s: %s", connection.GetPeerName(), MessageOf(e)));
        }
        LogMessage(Format("Received method call %s (%d bytes)", CallName(objectName, methodName), connection.BytesRead));
        if (!objectName.empty()) {
            // Objects already held come first. Only with AllowCreateObjects, which the server
            // engine sets, is the host asked for a new one, and that one is kept for later calls.
            TServerObject* object = serverObjects_.FindByName(objectName);
            if (object == nullptr && AllowCreateObjects && host_)
                if (std::unique_ptr<TServerObject> created = host_->CreateObject(*this, objectName))
                    object = &AddServerObject(std::move(created));
            if (object == nullptr) throw Exception(Format("Object with name '%s' does not exist", objectName));
            object->ExecMethod(header, methodName, largeCount, smallParameters.get());
        } else if (SameText(methodName, "RegisterClient")) {
            HandleRegisterClient(header, smallParameters.get());
        } else {
            throw Exception(Format("Global method '%s' not found", methodName));
        }
    } catch (const EHvxConnectionException&) {
        // The stream is no longer usable after such a failure, so no exception command is tried;
        // the error goes up to whoever drives the engine.
        if (connection_) connection_->Close();
        throw;
    } catch (const std::exception& e) {
        // The call failed but the wire is intact, so the peer gets the text as its answer. A
        // nested call that the peer answered with an exception ends here as well.
        SendException(header.CommandId, MessageOf(e));
        // The client engine sets this, so a failed callback or a refused handshake also reaches
        // the local code that is waiting.
        if (RaiseAfterException) throw;
    }
}

IntfPtr<IPersistentValues> TConnectionProtocol::ReadResultBody(int32_t& largeCount)
{
    // Mirrors SendFunctionResult: the result list, then the header of the large list. The caller
    // must still read largeCount values before the next header.
    IntfPtr<IPersistentValues> result = reader_.ReadValues();
    TPersistentValuesStream::CheckValType(VALTYPE_VALUES, reader_.ReadValType());
    std::string name;
    reader_.ReadValuesHeader(name, largeCount);
    return result;
}

IntfPtr<IPersistentValue> TConnectionProtocol::ReadLargeValue()
{
    RequireConnection();
    return reader_.ReadValue();
}

bool TConnectionProtocol::CommandAvailable()
{
    // Asks for a whole header, so that ReadHeader does not start on a partial one. A closed
    // connection gives false here, and the waiting loop then meets EConnectionClosed through
    // RequireConnection.
    return connection_ && connection_->IsConnected() && connection_->DataAvailable(CommandHeaderSize);
}

bool TConnectionProtocol::WaitForCommand(std::chrono::milliseconds timeout)
{
    return RequireConnection().WaitForData(CommandHeaderSize, timeout);
}

IntfPtr<IPersistentValues> TConnectionProtocol::WaitForFunctionResult(const TCommandHeader& call, bool allowLargeValues,
                                                                      const std::string& objectName,
                                                                      const std::string& methodName,
                                                                      TCommandHeader& resultHeader, int32_t& largeCount)
{
    using Clock = std::chrono::steady_clock;
    IntfPtr<IPersistentValues> result;
    largeCount = 0;
    resultHeader = TCommandHeader{};
    // Marks that no result has arrived; the real header replaces it once the IDs match.
    resultHeader.CommandId = -1;
    THvxConnection& connection = RequireConnection();
    connection.BytesRead = 0;
    const auto timeout = std::chrono::milliseconds(connection.WaitForDataTimeOut);
    // The time-out counts from the last command of the peer: a long nested call is no silence.
    auto deadline = Clock::now() + timeout;
    for (;;) {
        if (CommandAvailable()) {
            const TCommandHeader header = ReadHeader();
            // Runs a call from the peer to its end, nested calls included, or throws when the peer
            // sent an exception.
            ProcessData(header);
            // Set after the command is done: with a time-out of 30 s, a nested call that took 40 s
            // still leaves the peer a full 30 s.
            deadline = Clock::now() + timeout;
            if (header.CommandCode != CommandFunctionResult) continue;
            int32_t count = 0;
            IntfPtr<IPersistentValues> body = ReadResultBody(count);
            // Another ID can belong to a call given up earlier, for example after a time-out,
            // whose result came late.
            if (header.CommandId == call.CommandId) {
                result = body;
                largeCount = count;
                resultHeader = header;
                break;
            }
            // A result nobody waits for: read and dropped with its large values.
            for (int32_t i = 0; i < count; ++i) ReadLargeValue();
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) throw EHvxReadWriteTimeOut("Time-out waiting for remote function");
        std::chrono::milliseconds slice{0};
        // With a hook the wait is cut into slices so that the hook runs in between: with 900 ms
        // left and a slice of 100, it waits at most 100 ms, calls the hook and looks again.
        // Without one the whole rest is waited for.
        TWaitPaintHook hook = UseMessageLoop ? CurrentWaitHook(slice) : TWaitPaintHook();
        if (hook) {
            RequireConnection().WaitForData(CommandHeaderSize, std::min(left, slice));
            hook();
        } else {
            RequireConnection().WaitForData(CommandHeaderSize, left);
        }
    }
    // Checked only after the result was matched. The call itself has run by then, so this
    // exception does not mean that it can be repeated without effect.
    if (!allowLargeValues && largeCount > 0) {
        // Read out, so that the next command starts where it should.
        for (int32_t i = 0; i < largeCount; ++i) ReadLargeValue();
        largeCount = 0;
        throw Exception("TConnectionProtocol.WaitForFunctionResult: function result should not contain large values");
    }
    LogMessage(Format("Result of method %s received (%d bytes)", CallName(objectName, methodName), connection.BytesRead));
    return result;
}

void TConnectionProtocol::SendFunctionResult(int32_t commandId, IPersistentValues* result, const std::string& methodName,
                                             const std::string& objectName, int32_t largeCount)
{
    TCommandHeader header;
    header.CommandCode = CommandFunctionResult;
    header.CommandId = commandId;
    header.ParamCount = 2;
    SendBuffered([&] {
        WriteHeader(header);
        // The peer expects two parts in every result, so a null result goes out as an empty list
        // without a name.
        if (result != nullptr)
            WriteValue(result);
        else
            WriteValuesHeader("", 0);
        WriteValuesHeader("LargeResultValues", largeCount);
    });
    if (objectName.empty() && methodName.empty())
        LogMessage(Format("Result of function send (%d bytes)", connection_->BytesWritten));
    else
        LogMessage(Format("Result of function %s send (%d bytes)", CallName(objectName, methodName),
                          connection_->BytesWritten));
}

void TConnectionProtocol::SendException(int32_t commandId, const std::string& text)
{
    TCommandHeader header;
    header.CommandCode = CommandException;
    header.CommandId = commandId;
    // One text is sent, though ReadException accepts several and joins them.
    header.ParamCount = 1;
    try {
        SendBuffered([&] {
            WriteHeader(header);
            WriteStringValue("Msg", text);
        });
    } catch (...) {
        // The caller is handling the failure being reported; a second one adds nothing.
    }
}

TServerObject& TConnectionProtocol::AddServerObject(std::unique_ptr<TServerObject> object)
{
    // Set before the object joins the list, so that it knows its engine when the first call
    // reaches it.
    object->protocol_ = this;
    return serverObjects_.Add(std::move(object));
}

TServerObject& TConnectionProtocol::CreateServerObject(const std::string& name)
{
    // Goes straight to the host, without looking for an object of that name or at
    // AllowCreateObjects, and treats a null answer as an error.
    std::unique_ptr<TServerObject> created = host_ ? host_->CreateObject(*this, name) : nullptr;
    if (!created) throw Exception(Format("Unknown object type '%s'", name));
    return AddServerObject(std::move(created));
}

// --- Client engine ----------------------------------------------------------------------------

IntfPtr<IPersistentValues> ClientIdentityValues()
{
    IntfPtr<IPersistentValues> values = PvFactory().CreateValues(std::string());
    const char* domain = std::getenv("USERDNSDOMAIN");
    // An unset variable gives an empty domain, and a long one is cut to 200 bytes.
    values->SetString("Domain", domain != nullptr ? std::string(domain).substr(0, 200) : std::string());
    values->SetString("UserName", SystemUserName());
    // Cut to 15 bytes: "WORKSTATION-ACCOUNTING" is sent as "WORKSTATION-ACC".
    values->SetString("ComputerName", SystemComputerName().substr(0, 15));
    return values;
}

TConnectionProtocolClient::TConnectionProtocolClient(IntfPtr<IHvxConnectionHost> host, bool passive,
                                                     int32_t expectedServerVersion,
                                                     const std::string& expectedServerName,
                                                     std::unique_ptr<THvxConnection> connection,
                                                     const TWireLimits& limits)
    : TConnectionProtocol(std::move(host), std::move(connection), limits),
      passive_(passive),
      expectedServerVersion_(expectedServerVersion),
      expectedServerName_(expectedServerName)
{
    RaiseAfterException = true;
    UseMessageLoop = true;
    // An active client registers while it is being constructed, so the constructor waits for the
    // server's answer and throws when it is refused. A passive one returns at once and is
    // registered later by the server's call.
    if (!passive_) RegisterClient();
}

IntfPtr<IPersistentValues> TConnectionProtocolClient::IdentityValues() const
{
    IntfPtr<IPersistentValues> values = ClientIdentityValues();
    // Left out when empty; StoreClient on the server reads a missing ID as an empty text.
    if (!SessionID.empty()) values->SetString("SessionID", SessionID);
    return values;
}

void TConnectionProtocolClient::RegisterClient()
{
    IntfPtr<IPersistentValues> parameters = IdentityValues();
    parameters->SetString("ServerName", expectedServerName_);
    parameters->SetInteger("ServerVersion", expectedServerVersion_);
    const TCommandHeader call = CallFunction("", "RegisterClient", 0, parameters.get());
    TCommandHeader resultHeader;
    int32_t largeCount = 0;
    WaitForFunctionResult(call, false, "", "RegisterClient", resultHeader, largeCount);
    // Reached only when a result arrived, as a refusal comes back as an exception command and
    // throws out of the wait. The content of the result is not used.
    registered_ = true;
}

void TConnectionProtocolClient::HandleRegisterClient(const TCommandHeader& header, IPersistentValues* parameters)
{
    // An active client refuses by sending the exception itself instead of throwing: a throw would
    // be raised again by ExecFunction and break off the wait this client may be in.
    if (!passive_) {
        SendException(header.CommandId, "Object client is not setup to handle 'RegisterClient' command");
        return;
    }
    serverName_ = parameters->GetString("ServerName", "");
    // An empty expected name accepts any server. A mismatch is thrown to ExecFunction, which
    // reports it to the server and then raises it here.
    if (!expectedServerName_.empty() && !SameText(serverName_, expectedServerName_))
        throw Exception(Format("Server name does not match (%s instead of %s)", serverName_, expectedServerName_));
    serverVersion_ = parameters->GetInteger("ServerVersion", 0);
    // Zero accepts any version; otherwise the match is exact, so 4 is refused where 5 is expected.
    if (expectedServerVersion_ != 0 && serverVersion_ != expectedServerVersion_)
        throw Exception(
            Format("Server version does not match (%d instead of %d)", serverVersion_, expectedServerVersion_));
    IntfPtr<IPersistentValues> identity = IdentityValues();
    SendFunctionResult(header.CommandId, identity.get(), "RegisterClient", "", 0);
    LogMessage(Format("Registered with server: servername=%s, serverversion=%d", serverName_, serverVersion_));
    // Set after the reply went out, so a failed send leaves the client unregistered.
    // WaitUntilRegistered loops on this state.
    registered_ = true;
}

// --- Server engine ----------------------------------------------------------------------------

TConnectionProtocolServer::TConnectionProtocolServer(IntfPtr<IHvxConnectionHost> host, std::string serverName,
                                                     int32_t serverVersion, std::unique_ptr<THvxConnection> connection,
                                                     const TWireLimits& limits)
    : TConnectionProtocol(std::move(host), std::move(connection), limits),
      serverName_(std::move(serverName)),
      serverVersion_(serverVersion)
{
    // Lets ExecFunction ask the host for an object the first time a client names it.
    AllowCreateObjects = true;
}

void TConnectionProtocolServer::StoreClient(IPersistentValues* values)
{
    domain_ = values ? values->GetString("Domain", "") : std::string();
    userName_ = values ? values->GetString("UserName", "") : std::string();
    computerName_ = values ? values->GetString("ComputerName", "") : std::string();
    // The ID is chosen by the client, so its length is bounded here to 64 bytes.
    sessionID_ = values ? values->GetString("SessionID", "").substr(0, 64) : std::string();
    // Set even when no values came; the identity is then just empty.
    registered_ = true;
    LogMessage(Format("Client registered: domain=%s, computername=%s, username=%s", domain_, computerName_, userName_));
}

void TConnectionProtocolServer::RegisterClient()
{
    IntfPtr<IPersistentValues> parameters = PvFactory().CreateValues(std::string());
    parameters->SetString("ServerName", serverName_);
    parameters->SetInteger("ServerVersion", serverVersion_);
    const TCommandHeader call = CallFunction("", "RegisterClient", 0, parameters.get());
    TCommandHeader resultHeader;
    int32_t largeCount = 0;
    // A passive client answers with its identity values, so the result of this call is what
    // StoreClient keeps.
    IntfPtr<IPersistentValues> result =
        WaitForFunctionResult(call, false, "", "RegisterClient", resultHeader, largeCount);
    StoreClient(result.get());
}

void TConnectionProtocolServer::HandleRegisterClient(const TCommandHeader& header, IPersistentValues* parameters)
{
    const std::string name = parameters->GetString("ServerName", "");
    // Here the client names the server it expects. An empty name or a version of 0 means that it
    // does not mind, and the check is skipped.
    if (!name.empty() && !SameText(name, serverName_))
        throw Exception(Format("Server name does not match (%s instead of %s)", name, serverName_));
    const int32_t version = parameters->GetInteger("ServerVersion", 0);
    if (version != 0 && version != serverVersion_)
        throw Exception(Format("Server version does not match (%d instead of %d)", version, serverVersion_));
    SendFunctionResult(header.CommandId, nullptr, "RegisterClient", "", 0);
    // Comes after both checks and the reply, so a client that was refused or could not be answered
    // is not recorded.
    StoreClient(parameters);
}

}  // namespace orbenta
