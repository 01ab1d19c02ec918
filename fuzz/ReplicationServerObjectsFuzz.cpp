// The replication server's remote object as a client calls it: a request's value list, read as
// the connection's reader hands it over, goes to the method the client names, which reads its
// records (clinics, patients, images, image lists, keys) and works on a database of the test tree
// on the server's service thread. Every input must end in a result sent or an Exception, never in
// a crash, a leak or a hang.
//
// Input: the first byte names the method (an index into the object's methods; past them, a name
// no method has); the second chooses the database (which storage interfaces it answers, and so
// whether patients are found by link); the rest is the file form of the request's list. A first
// byte from 0xF0 on sends the rest over the connection instead: the server's engine reads the
// client's commands and makes the object the first call names, as a served client's thread does
// (its low bits choose the database).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <iterator>
#include <string>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "fuzz/FuzzConnection.h"
#include "fuzz/FuzzValues.h"
#include "model/storage_api/DbConnection.h"
#include "model/tests/storage_api/TestDbBackend.h"
#include "platform/rtl/Exceptions.h"
#include "remoting/RemotingErrors.h"
#include "replication/server/ObjectsServer.h"
#include "replication/server/PatientLockList.h"
#include "replication/server/ReplicationObjects.h"

using namespace orbenta;

namespace {

// Every method of the object, in its own order.
constexpr const char* ServerObjectMethods[] = {
    "InsertDentistForReplication", "UpdateDentistForReplication", "GetDentists", "GetDentist",
    "InsertPatientForReplication", "UpdatePatientForReplication", "InsertImageForReplication",
    "UpdateImageForReplication", "UpdateImagePropsForReplication", "GetImage", "GetImageInfo",
    "DeleteImages", "GetReplicatePatientList", "GetReplicatePatientInfo", "GetLog", "GetObServerList",
    "GetDbInfo", "NoSuchMethod",
};
constexpr size_t ServerObjectMethodCount = sizeof ServerObjectMethods / sizeof *ServerObjectMethods;

constexpr TTestDbProfile ServerObjectProfiles[] = {TTestDbProfile::Firebird, TTestDbProfile::SqlServer,
                                                   TTestDbProfile::Paradox, TTestDbProfile::Xdb,
                                                   TTestDbProfile::Everything};

// The server as the service makes it, without its listener: the objects the registry publishes,
// the patient locks, one service thread for the whole run.
struct TServerObjectsRun {
    TServerObjectsRun()
    {
        testing_support::ActivateEnglishGlobTexts();
        PublishReplicationObjects(Registry);
        Context.Locks = &Locks;
        Server.OnCreateObject = [this](TConnectionProtocol& connection, const std::string& name) {
            return Registry.Create(connection, name, Context);
        };
    }
    std::unique_ptr<TObDbConnectionFactoryList> Factories =
        std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
    TReplicationObjectRegistry Registry;
    TPatientLastCmdInfoList Locks;
    TReplicationObjectContext Context;
    THvxObjectsServer Server{"ObReplicationServer", 100, "fuzz"};
};

// The patient lock a connection took goes with it, as when a client disconnects.
void ServerObjectsConnectionEnded(TServerObjectsRun& Run, const TConnectionProtocol& Protocol)
{
    std::promise<void> released;
    Run.Server.Post([&] {
        Run.Registry.ConnectionRemoved(&Protocol, Run.Context);
        released.set_value();
    });
    released.get_future().wait();
}

TWireLimits ServerObjectsLimits()
{
    TWireLimits limits;
    limits.MaxMemoryBytes = 64 << 20;
    limits.MaxStringBytes = 1 << 16;
    limits.MaxMembers = 1000;
    return limits;
}

void ServerObjectsOverWire(TServerObjectsRun& Run, const uint8_t* Data, size_t Size)
{
    TObjectsServerProtocol protocol(MakeIntf<TConnectionHostIntfServer>(Run.Server), Run.Server.ServerName(),
                                    Run.Server.ServerVersion(), std::make_unique<fuzzing::TInputConnection>(Data, Size),
                                    ServerObjectsLimits());
    try {
        for (int commands = 0; commands < 16 && protocol.CommandAvailable(); ++commands) {
            try {
                protocol.ProcessData(protocol.ReadHeader());
            } catch (const EHvxConnectionException&) {
                throw;
            } catch (const Exception&) {
                // A refused call of a live connection: the client got its error, the next is read.
            }
        }
    } catch (const Exception&) {
    }
    ServerObjectsConnectionEnded(Run, protocol);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietRecordReaders();
    static TServerObjectsRun run;
    if (size < 2) return 0;
    if (data[0] >= 0xF0) {
        TCoreTestDouble core;
        auto backend = MakeOwned<TTestDbBackend>(&run.Factories->Dependencies(),
                                                 ServerObjectProfiles[(data[0] & 7) % std::size(ServerObjectProfiles)]);
        run.Context.Connection = backend.get();
        ServerObjectsOverWire(run, data + 1, size - 1);
        run.Context.Connection = nullptr;
        return 0;
    }
    IntfPtr<IPersistentValues> request;
    try {
        request = fuzzing::ValuesOf(data + 2, size - 2);
    } catch (const Exception&) {
        return 0;  // the connection's reader refuses such a list before any object sees it
    }
    TCoreTestDouble core;  // what the calls log goes with this input
    const std::string method = ServerObjectMethods[data[0] % ServerObjectMethodCount];
    auto backend = MakeOwned<TTestDbBackend>(&run.Factories->Dependencies(),
                                             ServerObjectProfiles[data[1] % std::size(ServerObjectProfiles)]);
    run.Context.Connection = backend.get();
    {
        // What the server sends back is dropped by the connection.
        TObjectsServerProtocol protocol(MakeIntf<TConnectionHostIntfServer>(run.Server), run.Server.ServerName(),
                                        run.Server.ServerVersion(),
                                        std::make_unique<fuzzing::TInputConnection>(data, 0));
        TServerObject& object = protocol.CreateServerObject("RemoteDriverServer");
        TCommandHeader header;
        header.CommandId = 7;
        // The connection's thread runs the call; its database work goes to the service thread.
        try {
            object.ExecMethod(header, method, 0, request.get());
        } catch (const std::exception&) {
            // A refused request: the client gets the reason as an error reply.
        }
        ServerObjectsConnectionEnded(run, protocol);
    }
    run.Context.Connection = nullptr;
    return 0;
}
