// What a replication server answers the replication client, all of it the server's word: the
// replies of the stubs of the server's object (the server list, the clinics, a clinic's patients,
// a patient, an image and its information, the database's version) read from the connection and
// unpacked into the client's records. Every input must end in records or an Exception, never in a
// crash, a leak, a hang or an allocation beyond the connection's limits.
//
// Input: the first byte chooses the stub; the rest is what the connection receives.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "fuzz/FuzzConnection.h"
#include "fuzz/FuzzValues.h"
#include "remoting/replication/ReplicationClientApi.h"

using namespace orbenta;

namespace {

// The client over the fuzz input instead of a socket: its engine is set, so no call connects.
class TInputClient final : public THvxObjectsClient {
public:
    TInputClient(const uint8_t* data, size_t size)
        : THvxObjectsClient("fuzz", "ObReplicationServer", 100, 0, 0, 0)
    {
        Limits.MaxMemoryBytes = 64 << 20;
        SetProtocol(std::make_unique<TConnectionProtocolClient>(host_, true, 100, "ObReplicationServer",
                                                                std::make_unique<fuzzing::TInputConnection>(data, size),
                                                                Limits));
    }
    void ShowError(const std::string&) override {}
    void LogMessage(const std::string&) override {}
};

void CallStub(TReplicationClientApi& api, uint8_t stub)
{
    switch (stub % 8) {
    case 0: {
        IntfPtr<IPersistentValues> servers = api.GetObServerList();
        for (int32_t i = 0; servers && i < servers->GetCount(); ++i)
            if (IntfPtr<IPersistentValues> entry = Supports<IPersistentValues>(servers->GetItem(i)))
                (void)entry->GetString("Host", ""), (void)entry->GetInteger("Port", 0), (void)entry->GetBoolean("Enabled", true);
        break;
    }
    case 1: api.GetReplicatePatientList("1"); break;
    case 2: {
        std::vector<std::unique_ptr<pv::TDentist>> clinics;
        api.GetDentists(clinics);
        break;
    }
    case 3: {
        pv::TDentist clinic;
        api.GetDentist("1", clinic);
        (void)clinic.GetDentistID();
        break;
    }
    case 4: api.GetReplicatePatientInfo("1", "K12"); break;
    case 5: api.GetImage("1", "K12", "{GUID}"); break;
    case 6: api.GetImageInfo("1", "K12", "{GUID}"); break;
    default: {
        TDatabaseInfo info;
        api.GetDbInfo(info);
        (void)info.GetDataVersion();
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietRecordReaders();
    if (size < 1) return 0;
    try {
        TReplicationClientApi api(std::make_unique<TInputClient>(data + 1, size - 1), 0, 0);
        CallStub(api, data[0]);
    } catch (const std::exception&) {
        // A refused or broken reply, with the reason.
    }
    return 0;
}
