// The service in this process with a test object of ours published beside the replication
// objects: what a delegated call's Error lines do to its reply, and the database closing after
// the last client left.
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/base/HvxApp.h"
#include "model/storage_api/DbConnection.h"
#include "replication/ObReplicationServer/ObService.h"
#include "replication/ObReplicationServer/tests/ServiceTestSupport.h"
#include "replication/server/ObjectsServer.h"

namespace orbenta::service_test {
namespace {

// Gives the tests a remote handle on the service's own storage connection: each method name picks
// a small function that DelegateCall is given to run, and its outcome goes back as an ordinary
// reply.
class TTestObject final : public THvxServerObject {
public:
    explicit TTestObject(TReplicationObjectContext& context) : THvxServerObject("TestObject"), context_(context) {}

    void ExecMethod(const TCommandHeader& header, const std::string& method, int32_t,
                    IPersistentValues* parameters) override
    {
        IntfPtr<IPersistentValues> result = PvFactory().CreateValues(std::string());
        TDelegateMethodData data;
        data.Protocol = Protocol();
        data.Name = method;
        data.Header = header;
        data.Request = parameters;
        data.Result = result;
        TDbConnection& storage = *context_.Connection;
        if (method == "LogErrors") {
            // As a failing storage call reports itself before raising.
            data.Sync = [](TDelegateMethodData& d) {
                // Two messages, so that the test can tell which of them becomes the reply.
                ShowErrorMsg("first error");
                ShowErrorMsg("second error");
                // With Fail set, an exception follows the logged errors; without it the function
                // returns normally and only the logged lines can make the call fail.
                if (d.Request->GetBoolean("Fail", false)) throw Exception("own error");
            };
        } else if (method == "OpenDb") {
            data.Sync = [&storage](TDelegateMethodData&) { storage.SetConnected(true); };
        } else if (method == "DbOpen") {
            // Only reports the state and does not connect, so looking at the database never opens
            // it.
            data.Sync = [&storage](TDelegateMethodData& d) { d.Result->SetBoolean("Open", storage.IsConnected()); };
        } else {
            throw Exception("Function '" + method + "' not implemented");
        }
        // The result is sent after the delegated function has filled it. An exception out of
        // DelegateCall skips SendResult, so no normal result follows an error.
        DelegateCall(data);
        SendResult(header.CommandId, result.get(), method);
    }

private:
    TReplicationObjectContext& context_;
};

// Runs a whole service on a second thread for each test and talks to it through real clients; the
// stop promise stands in for the stop signal.
class ObServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings and the database must be in place before Run, since the service looks for
        // them when it starts.
        folders.WriteStorageIni("Ob3Firebird");
        folders.CreateDatabase();

        TServiceOptions options;
        // Short enough for a test to sit through several intervals: the waits below of 400 and 600
        // ms cover two and three of them.
        options.CloseDbInterval = std::chrono::milliseconds(200);
        options.Publish = [](TReplicationObjectRegistry& registry) {
            registry.Publish({"TestObject",
                              [](TConnectionProtocol&, TReplicationObjectContext& context) {
                                  return std::make_unique<TTestObject>(context);
                              },
                              {}});
        };
        service = std::make_unique<THvxObService>("Main", options);
        // Run blocks until its callable returns, hence the thread of its own. The future is taken
        // from the promise once, as a second get_future would throw.
        running = std::async(std::launch::async, [this] { return service->Run([this] { stop.get_future().wait(); }); });
        // The ready message carries the port, so no client can be made before it has come.
        const std::optional<std::string> ready = notify.Next("READY=1");
        ASSERT_TRUE(ready);
        port = TNotifySocket::PortOf(*ready);
    }
    void TearDown() override
    {
        // Releases the callable first; asking for the exit code before that would wait forever.
        // This also runs when SetUp ended early at its assertion.
        stop.set_value();
        EXPECT_EQ(0, running.get());
    }

    // Looks through a client of its own that is gone on return, so that the look itself does not
    // keep the database open.
    bool DbOpen()
    {
        auto client = NewClient(port);
        return client->CallMethod("TestObject", "DbOpen", PvFactory().CreateValues(std::string()).get())
            ->GetBoolean("Open", false);
    }

    // The order matters: the socket and the environment values are built from the folders, and
    // being declared before the service they outlive it on destruction.
    TInstanceFolders folders;
    TNotifySocket notify{folders.temp.PathOf("notify")};
    TScopedEnv state{"STATE_DIRECTORY", folders.StateRoot()};
    TScopedEnv notifySocket{"NOTIFY_SOCKET", notify.Path()};
    std::unique_ptr<THvxObService> service;
    std::promise<void> stop;
    std::future<int> running;
    int port = 0;
};

// Both rounds expect the same reply, the first logged error, whether or not the function also
// throws.
TEST_F(ObServiceTest, AnErrorLoggedDuringACallIsThatCallsOneReply)
{
    auto client = NewClient(port);
    for (const bool fail : {true, false}) {
        SCOPED_TRACE(fail ? "the call fails" : "the call succeeds");
        IntfPtr<IPersistentValues> parameters = PvFactory().CreateValues(std::string());
        parameters->SetBoolean("Fail", fail);
        // Stays in place when the call raises nothing, and then fails the first check below.
        std::string error = "no error";
        try {
            client->CallMethod("TestObject", "LogErrors", parameters.get());
        } catch (const EHvxRemoteException& e) {
            error = e.Message;
        }
        EXPECT_NE(std::string::npos, error.find("first error")) << error;
        EXPECT_EQ(std::string::npos, error.find("second error")) << error;
        // No second reply is left behind to answer the next call.
        EXPECT_FALSE(client->CallMethod("TestObject", "DbOpen", PvFactory().CreateValues(std::string()).get())
                         ->GetBoolean("Open", true));
    }
}

// Covers both sides of the idle close: an open database outlasts several intervals while a client
// stays, and closes once nobody is connected.
TEST_F(ObServiceTest, TheDatabaseClosesAfterTheLastClientLeftAndOpensAgainOnDemand)
{
    {
        auto client = NewClient(port);
        client->CallMethod("TestObject", "OpenDb", PvFactory().CreateValues(std::string()).get());
        // Open while a client stays, however long.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_TRUE(client->CallMethod("TestObject", "DbOpen", PvFactory().CreateValues(std::string()).get())
                        ->GetBoolean("Open", false));
    }
    // Each look is a client of its own that stops the timer; after it left the timer runs again.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls instead of sleeping once, because the moment of closing depends on the machine's load;
    // 60 seconds bound the wait.
    bool open = true;
    while (open && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        open = DbOpen();
    }
    EXPECT_FALSE(open);
    // A new client after the close shows that the same connection object can be opened again.
    auto client = NewClient(port);
    client->CallMethod("TestObject", "OpenDb", PvFactory().CreateValues(std::string()).get());
    EXPECT_TRUE(client->CallMethod("TestObject", "DbOpen", PvFactory().CreateValues(std::string()).get())
                    ->GetBoolean("Open", false));
}

}  // namespace
}  // namespace orbenta::service_test
