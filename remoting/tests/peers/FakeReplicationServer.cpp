// A replication server stand-in for the tests: its object "RemoteDriverServer" echoes parameters,
// fails on request, sends and takes large memory values, and answers slowly on request.
#include <chrono>
#include <mutex>
#include <thread>

#include "foundation/values/HvxMemory.h"
#include "foundation/values/PersistentValue.h"
#include "platform/rtl/Exceptions.h"
#include "remoting/tests/peers/PeerServer.h"

using namespace orbenta;

namespace {

// The same image for every call of a size, so that a benchmark times the transfer only.
IntfPtr<IHvxMemory> ImageOfSize(int32_t size)
{
    static std::mutex mutex;
    static IntfPtr<IHvxMemoryRtl> last;
    std::lock_guard lock(mutex);
    if (!last || last->GetSize() != size) {
        last = THvxMemoryRtl::Create();
        last->SetSize(size);
        auto* bytes = static_cast<uint8_t*>(last->GetData());
        for (int32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i % 251);
    }
    return last;
}

class TRemoteDriverServer final : public TServerObject {
public:
    TRemoteDriverServer() : TServerObject("RemoteDriverServer") {}

    void ExecMethod(const TCommandHeader& header, const std::string& method, int32_t largeCount,
                    IPersistentValues* parameters) override
    {
        TConnectionProtocol& protocol = *Protocol();
        IntfPtr<IPersistentValues> result = PvFactory().CreateValues(std::string());
        if (method == "Echo") {
            parameters->ExportTo(result.get());
        } else if (method == "Fail") {
            throw Exception(parameters->GetString("Msg", ""));
        } else if (method == "Wait") {
            std::this_thread::sleep_for(std::chrono::milliseconds(parameters->GetInteger("Ms", 0)));
        } else if (method == "Image") {
            // The image goes as one large value behind the result.
            IntfPtr<IPersistentMemory> image = TPersistentMemory::Create("Image");
            image->SetMemory(ImageOfSize(parameters->GetInteger("Size", 0)).get());
            protocol.SendFunctionResult(header.CommandId, result.get(), method, Name(), 1);
            protocol.WriteLargeValue(image.get());
            return;
        } else if (method == "Upload") {
            int64_t total = 0;
            for (int32_t i = 0; i < largeCount; ++i) {
                IntfPtr<IPersistentValue> value = protocol.ReadLargeValue();
                total += value->GetDataSize();
            }
            result->SetInt64("Bytes", total);
        } else {
            throw Exception("Function '" + method + "' not implemented");
        }
        protocol.SendFunctionResult(header.CommandId, result.get(), method, Name(), 0);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const test_peers::TPeerOptions options = test_peers::ParsePeerOptions(argc, argv);
    return test_peers::RunPeerServer(options, [](const std::string& name) -> std::unique_ptr<TServerObject> {
        if (name == "RemoteDriverServer") return std::make_unique<TRemoteDriverServer>();
        return nullptr;
    });
}
