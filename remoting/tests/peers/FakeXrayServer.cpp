// An X-ray server stand-in for the tests (plain TCP, as the outside program speaks): during
// "Acquire" it calls the client's "AcquisitionEvents" back with an image before it answers.
#include "foundation/values/HvxMemory.h"
#include "platform/rtl/Exceptions.h"
#include "remoting/RemotingErrors.h"
#include "remoting/tests/peers/PeerServer.h"

using namespace orbenta;

namespace {

class TXrayServer final : public TServerObject {
public:
    TXrayServer() : TServerObject("XrayServer") {}

    void ExecMethod(const TCommandHeader& header, const std::string& method, int32_t,
                    IPersistentValues* parameters) override
    {
        TConnectionProtocol& protocol = *Protocol();
        IntfPtr<IPersistentValues> result = PvFactory().CreateValues(std::string());
        if (method == "Acquire") {
            IntfPtr<IPersistentValues> event = PvFactory().CreateValues(std::string());
            event->SetString("Tooth", parameters->GetString("Tooth", ""));
            IntfPtr<IHvxMemoryRtl> block = THvxMemoryRtl::Create();
            block->SetSize(4096);
            event->SetMemory("Image", block.get());
            IntfPtr<IPersistentValues> answer =
                test_peers::CallBack(protocol, "AcquisitionEvents", "ImageAcquired", event.get());
            result->SetString("Ack", answer->GetString("Ack", ""));
        } else if (method == "CallUnregistered") {
            try {
                test_peers::CallBack(protocol, parameters->GetString("Object", "Main"), "Run", nullptr);
                result->SetString("Refusal", "");
            } catch (const EHvxRemoteException& e) {
                result->SetString("Refusal", e.Message);
            }
        } else {
            throw Exception("Function '" + method + "' not implemented");
        }
        protocol.SendFunctionResult(header.CommandId, result.get(), method, Name(), 0);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    test_peers::TPeerOptions options = test_peers::ParsePeerOptions(argc, argv);
    if (options.ServerName == "ObReplicationServer") options.ServerName = "ObXrayServer";
    return test_peers::RunPeerServer(options, [](const std::string& name) -> std::unique_ptr<TServerObject> {
        if (name == "XrayServer") return std::make_unique<TXrayServer>();
        return nullptr;
    });
}
