// A replication server of the test tree: serves the object "RemoteDriverServer" over TLS on
// loopback (port 0), on the database that a storage settings file names ([Dbase] DentistDbType
// and the backend's own section), and prints "PORT <n>". Every log line of the program goes to
// standard output as "LOG <category> <level> <text>" (line breaks as "|"). The object
// "TestControl" moves the clock of the patient-link cache on ("AdvanceClock", "Ms") and stops the
// server ("Stop"); the program then closes the database and ends with "STOPPED".
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/base/HvxApp.h"
#include "foundation/base/HvxClasses.h"
#include "foundation/settings/IniFileStorage.h"
#include "foundation/testing/EnglishTexts.h"
#include "model/records/ObPersistentValuesClass.h"
#include "model/storage_api/DbConnection.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "replication/server/ObjectsServer.h"
#include "replication/server/PatientLockList.h"
#include "replication/server/RemoteReplicationObject.h"
#include "storage/firebird/Ob3FirebirdConnection.h"

using namespace orbenta;

namespace {

std::mutex outputMutex;
std::mutex stopMutex;
std::condition_variable stopAsked;
bool stopRequested = false;
std::atomic<uint64_t> clockOffset{0};

void Print(std::string line)
{
    for (char& c : line)
        if (c == '\r' || c == '\n') c = '|';
    std::lock_guard lock(outputMutex);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class TPrintingLog final : public THvxInterfacedObject, public IApplicationLog {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IApplicationLog>(this, iid, obj); }
    void LogMessage(const std::string& Text, int32_t Category, int32_t Level, bool) override
    {
        Print("LOG " + std::to_string(Category) + " " + std::to_string(Level) + " " + Text);
    }
    void Notify(const std::string&, int32_t, int32_t, bool) override {}
    void NotifyConfigLink() override {}
    void NotifySettingsChanged() override {}
};

class TTestControl final : public THvxServerObject {
public:
    TTestControl() : THvxServerObject("TestControl") {}
    void ExecMethod(const TCommandHeader& header, const std::string& method, int32_t,
                    IPersistentValues* parameters) override
    {
        if (method == "AdvanceClock") {
            clockOffset += static_cast<uint64_t>(parameters->GetInteger("Ms", 0));
        } else if (method == "Stop") {
            // Answered before the stop is asked for: the shutdown closes this connection.
            SendResult(header.CommandId, PvFactory().CreateValues(std::string()).get(), method);
            std::lock_guard lock(stopMutex);
            stopRequested = true;
            stopAsked.notify_all();
            return;
        } else {
            throw Exception("Function '" + method + "' not implemented");
        }
        SendResult(header.CommandId, PvFactory().CreateValues(std::string()).get(), method);
    }
};

class TTestReplicationServer final : public THvxTcpObjectsServer {
public:
    explicit TTestReplicationServer(TReplicationObjectContext context)
        : THvxTcpObjectsServer("Orbenta Server", 60000, 60000, 300000, 300000, 100, "Replication Server"),
          context_(std::move(context))
    {
    }
    ~TTestReplicationServer() override { Shutdown(); }

    void ConnectionRemoved(const std::string&, const TConnectionProtocol* connection, int count) override
    {
        context_.Locks->RemoveConnection(connection);
        Print("REMOVED " + std::to_string(count));
    }
    std::unique_ptr<TServerObject> CreateObject(TConnectionProtocol&, const std::string& name) override
    {
        if (SameText(name, TRemoteReplicationObject::ObjectName))
            return std::make_unique<TRemoteReplicationObject>(context_);
        if (name == "TestControl") return std::make_unique<TTestControl>();
        return nullptr;
    }
    void ClientError(const std::string&, const std::string& text) override { Print("CLIENTERROR " + text); }
    void ClientMessage(const std::string&, const std::string&) override {}

private:
    TReplicationObjectContext context_;
};

std::string Option(int argc, char** argv, const std::string& name)
{
    for (int i = 1; i + 1 < argc; i += 2)
        if (argv[i] == name) return argv[i + 1];
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    TApplicationBaseCore core;
    core.ApplicationLog = MakeIntf<TPrintingLog>();
    ApplicationBaseCore = &core;
    testing_support::ActivateEnglishGlobTexts();
    // Records from clients are checked against the data model's version, as in every program.
    SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
    InstallFirebirdBackend();
    TObDbConnectionFactoryList factories("Orbenta DB factory list", GlobalLangManager.get());
    RegisterDbConnectionFactories(factories, dbbFirebird);

    std::unique_ptr<TDbConnection> connection;
    try {
        std::unique_ptr<TIniFileStorage> storage = MakeOwned<TIniFileStorage>(Option(argc, argv, "--storage"), false, false);
        connection = CreateDbConnection(factories, storage->ReadString("Dbase", "DentistDbType", ""), *storage);
    } catch (const std::exception& e) {
        Print(std::string("ERROR ") + e.what());
        return 1;
    }
    TPatientLastCmdInfoList locks;
    int exitCode = 0;
    {
        TTestReplicationServer server(
            {connection.get(), &locks, [] { return SteadyTickCount() + clockOffset.load(); }});
        server.Address = "127.0.0.1";
        server.Port = 0;
        server.Tls.CertificateFile = Option(argc, argv, "--cert");
        server.Tls.KeyFile = Option(argc, argv, "--key");
        std::ifstream secret(Option(argc, argv, "--secret-file"), std::ios::binary);
        server.Tls.SiteSecret.assign(std::istreambuf_iterator<char>(secret), std::istreambuf_iterator<char>());
        try {
            server.SetActive(true);
            Print("PORT " + std::to_string(server.BoundPort()));
            std::unique_lock lock(stopMutex);
            stopAsked.wait(lock, [] { return stopRequested; });
        } catch (const std::exception& e) {
            Print(std::string("ERROR ") + e.what());
            exitCode = 1;
        }
        server.Shutdown();
    }
    // The service thread has ended: nothing else uses the connection now.
    connection->SetConnected(false);
    connection.reset();
    ApplicationBaseCore = nullptr;
    Print("STOPPED");
    return exitCode;
}
