/*
 * Runs queued patient replications on a background thread and brings its reports back to the main
 * thread. Start adds a command and creates the thread if there is none. The thread's callbacks
 * queue lambdas to the main thread, where Receive turns reports into events, log lines or messages
 * and RunEnded marks the run as over. These lambdas hold a weak reference to receiver_, so they do
 * nothing once the manager is gone. LoadServerList takes the same way back from a thread and
 * client of its own.
 */
#include "remoting/replication/ReplicationMgr.h"

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/ui/MainThreadDispatcher.h"
#include "remoting/replication/LocalReplicationStore.h"

namespace orbenta {

TReplicationMgr::TReplicationMgr(TDbConnection* db, TReplicationApiFactory newApi)
    : db_(db), newApi_(std::move(newApi)), receiver_(std::make_shared<TReceiver>(TReceiver{this}))
{
}

TReplicationMgr::~TReplicationMgr()
{
    // Dropped first, so that reports still queued find no manager to call. The replication thread
    // is then stopped and joined while commands_, which it uses, still exists.
    receiver_.reset();
    thread_.reset();
    if (serverListApi_) serverListApi_->Client().Abort();
    if (serverListThread_.joinable()) serverListThread_.join();
}

bool TReplicationMgr::IsRunning() const { return thread_ && !threadFinished_; }

// Joins without asking the thread to stop, so it is for a thread that has closed the queue. One
// still waiting in Synchronised would need the main thread, which is blocked here.
void TReplicationMgr::EndRun()
{
    if (thread_) thread_->WaitFor();
    thread_.reset();
    commands_.Clear();
}

void TReplicationMgr::Start(int32_t clinicId, const std::string& patientId, const std::string& patientLink,
                            const std::string& key, const std::string& description, const std::string& host,
                            int32_t port)
{
    if (thread_ && threadFinished_) EndRun();
    if (db_ == nullptr || !TLocalReplicationStore::SupportsReplication(*db_)) return;
    // Queued before the thread is created: a thread that meets an empty queue closes it and ends.
    TReplicationCommand* command = commands_.Add(clinicId, patientId, patientLink, key, description, host, port);
    if (command == nullptr) {
        // The running thread has taken its last command and is ending: a new run takes this one.
        EndRun();
        commands_.Add(clinicId, patientId, patientLink, key, description, host, port);
    }
    if (thread_) {
        LogReplication("Background quick replication: Already running", llInfo);
        return;
    }
    LogReplication("Background quick replication: Starting", llInfo);
    threadFinished_ = false;
    // The end notice of a thread that EndRun has already joined can arrive after its successor
    // started; the number tells them apart.
    const uint64_t run = ++run_;
    const std::weak_ptr<TReceiver> receiver = receiver_;
    TReplicationPost post = [receiver](TReplicationReport report, const std::string& text, int32_t value) {
        QueueToMainThread([receiver, report, text, value] {
            if (const std::shared_ptr<TReceiver> alive = receiver.lock()) alive->Manager->Receive(report, text, value);
        });
    };
    auto onEnd = [receiver, run] {
        QueueToMainThread([receiver, run] {
            if (const std::shared_ptr<TReceiver> alive = receiver.lock()) alive->Manager->RunEnded(run);
        });
    };
    thread_ = std::make_unique<TReplicationThread>(commands_, *db_, newApi_(), std::move(post), std::move(onEnd));
}

void TReplicationMgr::RunEnded(uint64_t run)
{
    LogReplication("Background quick replication: Terminated", llInfo);
    // A run that a later Start already replaced says nothing about the current one.
    if (run == run_) threadFinished_ = true;
}

// The value is the kind of change for ImageChanged and the level for Log. Empty texts are dropped
// except for Status, where the thread sends one after each patient.
void TReplicationMgr::Receive(TReplicationReport report, const std::string& text, int32_t value)
{
    switch (report) {
    case TReplicationReport::Status:
        if (OnStatus) OnStatus(text);
        break;
    case TReplicationReport::ImageChanged:
        if (!text.empty() && OnImageChanged) OnImageChanged(text, value);
        break;
    case TReplicationReport::Log:
        if (!text.empty()) LogReplication(text, value);
        break;
    case TReplicationReport::Error:
        if (!text.empty()) ShowErrorMsg(text);
        break;
    }
}

void TReplicationMgr::LoadServerList(const std::string& host, int32_t port,
                                     std::function<void(std::vector<TReplicationHost>)> done)
{
    // Blocks until an earlier request has finished, because its thread holds a reference to the
    // client that is replaced below.
    if (serverListThread_.joinable()) serverListThread_.join();
    serverListDone_ = false;
    serverListApi_ = newApi_();
    serverListApi_->SetHost(host);
    serverListApi_->SetPort(port);
    // A worker thread never pumps the window system.
    serverListApi_->TcpClient().UseMessageLoop = false;
    const std::weak_ptr<TReceiver> receiver = receiver_;
    TReplicationTcpClient& api = *serverListApi_;
    serverListThread_ = std::thread([&api, receiver, done = std::move(done)] {
        std::vector<TReplicationHost> list;
        std::string error;
        try {
            api.Connect();
            IntfPtr<IPersistentValues> servers = api.GetObServerList();
            api.Disconnect();
            for (int32_t i = 0; i < servers->GetCount(); ++i) {
                IntfPtr<IPersistentValues> entry = Supports<IPersistentValues>(servers->GetItem(i));
                // An entry without an Enabled value counts as enabled; an item that is no value
                // set is skipped.
                if (!entry || !entry->GetBoolean("Enabled", true)) continue;
                list.push_back(
                    {entry->GetString("Host", ""), entry->GetInteger("Port", 0), entry->GetString("Description", "")});
            }
        } catch (const std::exception& e) {
            error = e.what();
        }
        QueueToMainThread([receiver, done, list = std::move(list), error] {
            const std::shared_ptr<TReceiver> alive = receiver.lock();
            if (!alive) return;
            alive->Manager->serverListDone_ = true;
            if (!error.empty())
                ShowErrorMsg(error);
            else if (done)
                done(list);
        });
    });
}

}  // namespace orbenta
