// An X-ray server stand-in for the tests (plain TCP, as the outside program speaks): during
// "Acquire" it calls the client's "AcquisitionEvents" back with an image before it answers.
//
// "RemoteDriverServer" answers as the X-ray server program does. "AcquireImages" sends every
// image file of the folder given with "--images DIR" (persistent-values files, in name order) one
// way to "AcquisitionEvents" before it answers; with DriverID "late" it sends one more image
// after its answer. "GetLateAnswer" then reports how the client answered that late call.
// "AddLogMessage" with the text "wait <ms>" answers that many milliseconds later.
// "GetXrayServerWorkingMode" answers 0, "GetDriverInfo" the driver's ids back, "GetConfigurations"
// two driver configurations ("Sensor A" cfgA, "Sensor B" cfgB).
//
// With "--requests FILE" "AcquireImages" keeps its request's parameters in FILE (a
// persistent-values file) for the test to read.
//
// With "--lastimages DIR" the patient's last images are the files "<image GUID>.pv" of DIR:
// "GetLastImagesList" lists each (the whole image set), "GetLastImage" answers the one of its
// "ImageID" (an empty set when there is none).
//
// With "--worklist DIR" the server works in worklist mode, its state in files of DIR that the
// tests write and read:
//   status            the worklist item's status (text; 1 when absent); "AcquireImages" answers
//                     item 7 at once ("WorklistModeEnabled" false when a file "noworklist" exists)
//   pollerror         when present, "GetWorkListItemStatus" fails with its text
//   waiting/<id>.pv   images waiting for the patient ("GetXrayServerImageList" filter 1), with the
//                     requesting workplace in waiting/<id>.source (empty when absent)
//   ready/<id>.pv     the images of the worklist item (filter 2), sources alike
//   history/<id>      one line per download of the image ("GetXrayServerImage" appends the source)
//   calls             one line per method called, in order ("DeleteXrayServerImage <id>")
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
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

std::string gWorklistFolder;
std::string gRequestFile;
std::string gLastImagesFolder;

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file, const std::string& absent)
{
    std::ifstream in(file);
    if (!in) return absent;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void AppendLine(const fs::path& file, const std::string& line)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::app) << line << "\n";
}

// Each image of a folder ("waiting" or "ready") as a list entry.
void ListImages(const std::string& folder, IPersistentValues& result)
{
    const fs::path dir = fs::path(gWorklistFolder) / folder;
    std::vector<int> ids;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error))
        if (entry.path().extension() == ".pv") ids.push_back(std::stoi(entry.path().stem().string()));
    std::sort(ids.begin(), ids.end());
    for (int id : ids) {
        IntfPtr<IPersistentValues> item = result.AddValuesItem();
        item->SetDateTime("SaveTime", 46000.0 + id / 24.0);
        item->SetInteger("ImageID", id);
        item->SetString("Modality", "Intra");
        item->SetString("Source", ReadText(dir / (std::to_string(id) + ".source"), ""));
    }
}

fs::path ImageFile(int id)
{
    for (const char* folder : {"waiting", "ready"}) {
        const fs::path file = fs::path(gWorklistFolder) / folder / (std::to_string(id) + ".pv");
        if (fs::exists(file)) return file;
    }
    return {};
}

// The answers of worklist mode; false for a method it does not know.
bool AnswerWorklist(const std::string& method, IPersistentValues& parameters, IPersistentValues& result)
{
    const fs::path dir(gWorklistFolder);
    const int imageId = parameters.GetInteger("imageid", 0);
    AppendLine(dir / "calls", imageId != 0 ? method + " " + std::to_string(imageId) : method);
    if (method == "GetXrayServerWorkingMode") {
        result.SetInteger("WorkingMode", 1);
    } else if (method == "AcquireImages") {
        result.SetInteger("WorklisItemID", 7);
        result.SetBoolean("WorklistModeEnabled", !fs::exists(dir / "noworklist"));
    } else if (method == "GetWorkListItemStatus") {
        if (fs::exists(dir / "pollerror")) throw Exception(ReadText(dir / "pollerror", ""));
        result.SetInteger("worklistitemstatus", std::stoi(ReadText(dir / "status", "1")));
        result.SetString("errortext", "");
    } else if (method == "GetXrayServerImageList") {
        ListImages(parameters.GetInteger("filter", 0) == 1 ? "waiting" : "ready", result);
    } else if (method == "GetXrayServerImage") {
        const fs::path file = ImageFile(imageId);
        if (!file.empty()) {
            result.LoadFromFile(file.string());
            AppendLine(dir / "history" / std::to_string(imageId), parameters.GetString("source", ""));
        }
    } else if (method == "GetXrayServerDownloadHist") {
        std::istringstream lines(ReadText(dir / "history" / std::to_string(imageId), ""));
        for (std::string line; std::getline(lines, line);) result.AddValuesItem()->SetString("Source", line);
    } else if (method == "DeleteXrayServerImage") {
        const fs::path file = ImageFile(imageId);
        if (!file.empty()) fs::remove(file);
    } else {
        return false;
    }
    return true;
}

void AddConfiguration(IPersistentValues& result, const std::string& text, const std::string& id)
{
    IntfPtr<IPersistentValues> item = result.AddValuesItem();
    item->SetString("DisplayText", text);
    item->SetString("DriverDescription", text + " driver");
    item->SetString("DriverID", "drv" + id);
    item->SetString("DriverPackageFn", "pkg" + id);
    item->SetString("SettingsID", "cfg" + id);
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
        IntfPtr<IPersistentValues> given =
            parameters != nullptr ? IntfPtr<IPersistentValues>(parameters) : PvFactory().CreateValues(std::string());
        if (!gWorklistFolder.empty() && AnswerWorklist(method, *given, *result)) {
            // answered as a worklist server does
        } else if (method == "GetLastImagesList" && !gLastImagesFolder.empty()) {
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(gLastImagesFolder)) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const fs::path& file : files) result->AddValuesItem()->LoadFromFile(file.string());
        } else if (method == "GetLastImage" && !gLastImagesFolder.empty()) {
            const fs::path file = fs::path(gLastImagesFolder) / (given->GetString("ImageID", "") + ".pv");
            if (fs::exists(file)) result->LoadFromFile(file.string());
        } else if (method == "GetConfigurations") {
            AddConfiguration(*result, "Sensor A", "A");
            AddConfiguration(*result, "Sensor B", "B");
        } else if (method == "AddLogMessage") {
            // "wait <ms>" answers that much later; other texts are not kept.
            const std::string text = given->GetString("LogMessage", "");
            if (text.rfind("wait ", 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(text.substr(5))));
        } else if (method == "AcquireImages") {
            if (!gRequestFile.empty()) given->SaveToFile(gRequestFile);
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
        else if (std::string(argv[i]) == "--worklist") gWorklistFolder = argv[i + 1];
        else if (std::string(argv[i]) == "--lastimages") gLastImagesFolder = argv[i + 1];
        else if (std::string(argv[i]) == "--requests") gRequestFile = argv[i + 1];
    return test_peers::RunPeerServer(options, [](const std::string& name) -> std::unique_ptr<TServerObject> {
        if (name == "XrayServer") return std::make_unique<TXrayServer>();
        if (name == "RemoteDriverServer") return std::make_unique<TRemoteDriverServer>();
        return nullptr;
    });
}
