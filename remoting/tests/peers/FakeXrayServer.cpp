// An X-ray server stand-in for the tests (plain TCP, as the outside program speaks): during
// "Acquire" it calls the client's "AcquisitionEvents" back with an image before it answers.
//
// "RemoteDriverServer" answers as the X-ray server program does. "AcquireImages" sends every
// image file of the folder given with "--images DIR" (persistent-values files, in name order) one
// way to "AcquisitionEvents" before it answers; with DriverID "late" it sends one more image
// after its answer. "GetLateAnswer" then reports how the client answered that late call.
// "GetXrayServerWorkingMode" answers 0, "GetDriverInfo" the driver's ids back.
#include <algorithm>
#include <filesystem>
#include <vector>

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

std::string gImageFolder;

std::vector<std::string> ImageFiles()
{
    std::vector<std::string> files;
    if (gImageFolder.empty()) return files;
    for (const auto& entry : std::filesystem::directory_iterator(gImageFolder))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

void SendImageOneWay(TConnectionProtocol& protocol, const std::string& file)
{
    IntfPtr<IPersistentValues> image = PvFactory().CreateValues(std::string());
    image->LoadFromFile(file);
    protocol.CallFunction("AcquisitionEvents", "ImageAcquired", 0, image.get());
}

class TRemoteDriverServer final : public TServerObject {
public:
    TRemoteDriverServer() : TServerObject("RemoteDriverServer") {}

    void ExecMethod(const TCommandHeader& header, const std::string& method, int32_t,
                    IPersistentValues* parameters) override
    {
        TConnectionProtocol& protocol = *Protocol();
        IntfPtr<IPersistentValues> result = PvFactory().CreateValues(std::string());
        bool late = false;
        if (method == "AcquireImages") {
            for (const std::string& file : ImageFiles()) SendImageOneWay(protocol, file);
            result->SetInteger("WorklisItemID", 0);
            result->SetBoolean("WorklistModeEnabled", false);
            late = parameters->GetString("DriverID", "") == "late";
        } else if (method == "GetLateAnswer") {
            // The client answers the late call while it waits for this result: the next command.
            try {
                if (protocol.WaitForCommand(std::chrono::milliseconds(10000))) protocol.ProcessData(protocol.ReadHeader());
                result->SetString("Answer", "none");
            } catch (const EHvxRemoteException& e) {
                result->SetString("Answer", e.Message);
            }
        } else if (method == "GetXrayServerWorkingMode") {
            result->SetInteger("WorkingMode", 0);
        } else if (method == "GetDriverInfo") {
            result->SetString("DriverPackageFn", parameters->GetString("DriverPackageFn", ""));
            result->SetString("DriverID", parameters->GetString("DriverID", ""));
        } else {
            throw Exception("Function '" + method + "' not implemented");
        }
        protocol.SendFunctionResult(header.CommandId, result.get(), method, Name(), 0);
        if (late) {
            const std::vector<std::string> files = ImageFiles();
            if (!files.empty()) SendImageOneWay(protocol, files.front());
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    test_peers::TPeerOptions options = test_peers::ParsePeerOptions(argc, argv);
    if (options.ServerName == "ObReplicationServer") options.ServerName = "ObXrayServer";
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--images") gImageFolder = argv[i + 1];
    return test_peers::RunPeerServer(options, [](const std::string& name) -> std::unique_ptr<TServerObject> {
        if (name == "XrayServer") return std::make_unique<TXrayServer>();
        if (name == "RemoteDriverServer") return std::make_unique<TRemoteDriverServer>();
        return nullptr;
    });
}
