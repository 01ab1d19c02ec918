// Feeds arbitrary bytes to the remote-object engine as a peer's commands: every input must end in
// handled commands or an Exception (a refused length, a remote error, a closed connection), never
// in a crash, a leak, a hang or an allocation beyond the connection's limits.
//
// The first byte chooses the side: bit 0 clear, a serving engine runs the peer's calls (objects
// made on demand answer with their parameters and read their large values); bit 0 set, a client
// sends a call and waits for its result (bit 1: large values allowed), running the peer's calls
// meanwhile.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/FuzzConnection.h"
#include "platform/rtl/Exceptions.h"
#include "remoting/RemotingErrors.h"
#include "remoting/protocol/ConnectionProtocol.h"

using namespace orbenta;

namespace {

class TEchoObject final : public TServerObject {
public:
    explicit TEchoObject(const std::string& name) : TServerObject(name) {}
    void ExecMethod(const TCommandHeader& header, const std::string& method, int32_t largeCount,
                    IPersistentValues* parameters) override
    {
        for (int32_t i = 0; i < largeCount; ++i) Protocol()->ReadLargeValue();
        Protocol()->SendFunctionResult(header.CommandId, parameters, method, Name(), 0);
    }
};

class TFuzzHost final : public THvxInterfacedObject, public virtual IHvxConnectionHost {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IHvxConnectionHost>(this, iid, obj);
    }
    std::unique_ptr<TServerObject> CreateObject(TConnectionProtocol&, const std::string& name) override
    {
        return std::make_unique<TEchoObject>(name);
    }
    void ShowError(TConnectionProtocol&, const std::string&) override {}
    void LogMessage(TConnectionProtocol&, const std::string&) override {}
};

TWireLimits FuzzLimits()
{
    TWireLimits limits;
    // Above the size from which an image's bytes go straight into its block (1 MiB), so that the
    // path real image transfers take runs too; the block grows only with the bytes that come.
    limits.MaxMemoryBytes = 64 << 20;
    limits.MaxStringBytes = 1 << 16;
    limits.MaxMembers = 1000;
    return limits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    auto connection = std::make_unique<fuzzing::TInputConnection>(data + 1, size - 1);
    IntfPtr<IHvxConnectionHost> host = MakeIntf<TFuzzHost>();
    try {
        if ((mode & 1) == 0) {
            TConnectionProtocolServer server(host, "ObReplicationServer", 100, std::move(connection), FuzzLimits());
            for (int commands = 0; commands < 64 && server.CommandAvailable(); ++commands) {
                try {
                    server.ProcessData(server.ReadHeader());
                } catch (const EHvxConnectionException&) {
                    throw;
                } catch (const Exception&) {
                    // A refused command of a live connection: the next one is read.
                }
            }
        } else {
            TConnectionProtocolClient client(host, true, 100, "ObReplicationServer", std::move(connection), FuzzLimits());
            client.AddServerObject(std::make_unique<TEchoObject>("AcquisitionEvents"));
            const TCommandHeader call = client.CallFunction("RemoteDriverServer", "GetDbInfo", 0, nullptr);
            TCommandHeader header;
            int32_t largeCount = 0;
            client.WaitForFunctionResult(call, (mode & 2) != 0, "", "", header, largeCount);
            for (int32_t i = 0; i < largeCount; ++i) client.ReadLargeValue();
        }
    } catch (const Exception&) {
    }
    return 0;
}
