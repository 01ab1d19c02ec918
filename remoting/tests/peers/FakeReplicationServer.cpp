// A replication server stand-in for the tests: its object "RemoteDriverServer" echoes parameters,
// fails on request, sends and takes large memory values, and answers slowly on request. For the
// replication client it keeps patients and images in memory (per process, shared by every
// connection) and tells what the last call of a method carried ("LastCall").
#include <chrono>
#include <map>
#include <mutex>
#include <string>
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
    // Connections run on their own threads and share this one cached block, so the check, the
    // refill and the return happen under one lock.
    static std::mutex mutex;
    static IntfPtr<IHvxMemoryRtl> last;
    std::lock_guard lock(mutex);
    if (!last || last->GetSize() != size) {
        // A new size gets a new block instead of resizing the old one, as another connection may
        // still be sending from the block it was handed. That connection's own reference keeps it
        // alive.
        last = THvxMemoryRtl::Create();
        last->SetSize(size);
        auto* bytes = static_cast<uint8_t*>(last->GetData());
        // The pattern counts 0 to 250 and starts again: byte 250 is 250, byte 251 is 0, byte 256
        // is 5. As 251 does not divide the usual block sizes, data displaced by 256 bytes no
        // longer matches.
        for (int32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i % 251);
    }
    return last;
}

// What the replication methods keep, shared by every connection of the process.
struct TReplicationStore {
    // Guards the three maps and NextVersion. ReplicationMethod holds it for a whole call, so no
    // connection sees a half-made change.
    std::mutex Mutex;
    std::map<std::string, IntfPtr<IPersistentValues>> LastCalls;  // by method
    std::map<std::string, IntfPtr<IPersistentValues>> Patients;   // by PAT_PATIENTID
    std::map<std::string, IntfPtr<IPersistentValues>> Images;     // by IMGSYSMETA_IMAGEGUID
    // The number the next inserted image gets; updates do not use one up.
    uint32_t NextVersion = 1;
};

TReplicationStore& Store()
{
    // Built on first use. The language makes that happen once even when two connection threads
    // arrive together.
    static TReplicationStore store;
    return store;
}

// Fills a set of its own, so that the store does not hold on to the request's object. Null
// parameters give an empty set, so LastCalls never holds a null entry.
IntfPtr<IPersistentValues> CopyOf(IPersistentValues* values)
{
    IntfPtr<IPersistentValues> copy = PvFactory().CreateValues(std::string());
    if (values != nullptr) values->ExportTo(copy.get());
    return copy;
}

// The replication methods; false for any other method.
bool ReplicationMethod(const std::string& method, IPersistentValues* parameters, IPersistentValues* result)
{
    TReplicationStore& store = Store();
    std::lock_guard lock(store.Mutex);
    // Handled before anything is recorded, so that asking for the last call does not itself become
    // one. A method that was not called yet leaves the result empty and still counts as answered.
    if (method == "LastCall") {
        const auto found = store.LastCalls.find(parameters->GetString("Method", ""));
        if (found != store.LastCalls.end()) found->second->ExportTo(result);
        return true;
    }
    // A name must be in this list to be recorded and answered; for others the false return makes
    // ExecMethod throw "not implemented". A listed name without a branch below, such as
    // "DeleteImages", is only recorded and answered with an empty result: the stored images stay.
    const bool replication = method == "GetReplicatePatientInfo" || method == "InsertPatientForReplication" ||
                             method == "UpdatePatientForReplication" || method == "InsertImageForReplication" ||
                             method == "UpdateImageForReplication" || method == "UpdateImagePropsForReplication" ||
                             method == "GetImage" || method == "GetImageInfo" || method == "DeleteImages" ||
                             method == "GetDbInfo" || method == "GetObServerList";
    if (!replication) return false;
    // Recorded before the method does its work, so a "GetImage" that fails with "Image not found"
    // still shows up in "LastCall".
    store.LastCalls[method] = CopyOf(parameters);
    if (method == "InsertPatientForReplication" || method == "UpdatePatientForReplication") {
        // Insert and update do the same: the whole set replaces what was stored under that id, and
        // an update of an unknown patient adds it.
        store.Patients[parameters->GetString("PAT_PATIENTID", "")] = CopyOf(parameters);
    } else if (method == "GetReplicatePatientInfo") {
        // The request names the id "PatientID", while the stored sets were keyed by their
        // "PAT_PATIENTID"; the two values must be equal to match.
        const auto found = store.Patients.find(parameters->GetString("PatientID", ""));
        result->SetBoolean("PatientExists", found != store.Patients.end());
        // An unknown patient gets just "PatientExists" false, without "Patient" or "ChangedDate".
        if (found != store.Patients.end()) {
            found->second->ExportTo(result->GetValues("Patient", true).get());
            result->SetDateTime("ChangedDate", found->second->GetDateTime("PAT_CHANGEDDATE", 0));
        }
    } else if (method == "InsertImageForReplication" || method == "UpdateImageForReplication") {
        // The key sits in the nested system set, but the complete parameters are stored, so
        // "GetImage" gives back all that was sent.
        IntfPtr<IPersistentValues> system = parameters->GetValues("OBIMG_SYSMETA", false);
        store.Images[system->GetString("IMGSYSMETA_IMAGEGUID", "")] = CopyOf(parameters);
        // The first insert answers 1, the second 2, also when both carry the same GUID. An update
        // answers no "vnum".
        if (method == "InsertImageForReplication") result->SetCardinal("vnum", store.NextVersion++);
    } else if (method == "GetImage" || method == "GetImageInfo") {
        // Both methods answer with the full stored set; "GetImageInfo" leaves nothing out.
        const auto found = store.Images.find(parameters->GetString("ImageGuid", ""));
        if (found == store.Images.end()) throw Exception("Image not found");
        found->second->ExportTo(result);
    } else if (method == "GetDbInfo") {
        result->SetString("DataVersion", "1.101");
        result->SetString("ServerDataVersion", "1.101");
    } else if (method == "GetObServerList") {
        IntfPtr<IPersistentValues> main = result->AddValuesItem();
        main->SetString("Host", "zentrale.praxis");
        main->SetInteger("Port", 31000);
        main->SetString("Description", "Zentrale Überlingen");
        IntfPtr<IPersistentValues> branch = result->AddValuesItem();
        branch->SetString("Host", "filiale.praxis");
        branch->SetInteger("Port", 31001);
        branch->SetString("Description", "Filiale");
        // Set for this entry alone: the first one has no "Enabled" value, so a client meets both
        // the missing and the false case.
        branch->SetBoolean("Enabled", false);
    }
    return true;
}

class TRemoteDriverServer final : public TServerObject {
public:
    TRemoteDriverServer() : TServerObject("RemoteDriverServer") {}

    // Each branch fills the result, and the one send at the end answers the call. Branches that
    // throw skip that send, and "Image" sends for itself.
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
            // Blocks just the thread of this connection; calls on other connections go on
            // meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(parameters->GetInteger("Ms", 0)));
        } else if (method == "Image") {
            // The image goes as one large value behind the result.
            IntfPtr<IPersistentMemory> image = TPersistentMemory::Create("Image");
            image->SetMemory(ImageOfSize(parameters->GetInteger("Size", 0)).get());
            // The last argument announces one large value, so the result must go out before the
            // value it announces. The return below keeps the common send from answering the same
            // call twice.
            protocol.SendFunctionResult(header.CommandId, result.get(), method, Name(), 1);
            protocol.WriteLargeValue(image.get());
            return;
        } else if (method == "Upload") {
            int64_t total = 0;
            // Every announced value is read before the result is sent; one left over would sit in
            // the stream where the next command is expected.
            for (int32_t i = 0; i < largeCount; ++i) {
                IntfPtr<IPersistentValue> value = protocol.ReadLargeValue();
                total += value->GetDataSize();
            }
            result->SetInt64("Bytes", total);
        } else if (!ReplicationMethod(method, parameters, result.get())) {
            throw Exception("Function '" + method + "' not implemented");
        }
        protocol.SendFunctionResult(header.CommandId, result.get(), method, Name(), 0);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const test_peers::TPeerOptions options = test_peers::ParsePeerOptions(argc, argv);
    // Gives a new object for each request. It keeps no state of its own, which is why the
    // replication data lives in Store(). Other names get null.
    return test_peers::RunPeerServer(options, [](const std::string& name) -> std::unique_ptr<TServerObject> {
        if (name == "RemoteDriverServer") return std::make_unique<TRemoteDriverServer>();
        return nullptr;
    });
}
