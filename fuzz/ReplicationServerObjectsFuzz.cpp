// The replication server's remote object as a client calls it: a request's value list, read as
// the connection's reader hands it over, goes to the method the client names, which reads its
// records (clinics, patients, images, image lists, keys) and works on a database of the test tree
// on the server's service thread. Every input must end in a result sent or an Exception, never in
// a crash, a leak or a hang.
//
// Input: the first byte names the method (an index into the object's methods; past them, a name
// no method has); the second chooses the database (which storage interfaces it answers, and so
// whether patients are found by link); the rest is the file form of the request's list.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <string>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "fuzz/FuzzConnection.h"
#include "fuzz/FuzzValues.h"
#include "model/storage_api/DbConnection.h"
#include "model/tests/storage_api/TestDbBackend.h"
#include "platform/rtl/Exceptions.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietRecordReaders();
    static TServerObjectsRun run;
    if (size < 2) return 0;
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
                                        std::make_unique<fuzzing::TInputConnection>(nullptr, 0));
        TServerObject& object = protocol.CreateServerObject("RemoteDriverServer");
        TCommandHeader header;
        header.CommandId = 7;
        // The connection's thread runs the call; its database work goes to the service thread.
        try {
            object.ExecMethod(header, method, 0, request.get());
        } catch (const std::exception&) {
            // A refused request: the client gets the reason as an error reply.
        }
        // The patient lock this connection took goes with it, as when a client disconnects.
        std::promise<void> released;
        run.Server.Post([&] {
            run.Registry.ConnectionRemoved(&protocol, run.Context);
            released.set_value();
        });
        released.get_future().wait();
    }
    run.Context.Connection = nullptr;
    return 0;
}
