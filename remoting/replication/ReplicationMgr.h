// The entry point of the background replication: a queue of replication commands, one per
// patient and server, a replication thread that runs it, and the thread's reports turned into
// events, log lines and error messages on the main thread. Also fetches the list of replication
// servers that a server offers.
//
// Main thread only (the queue alone is shared with the thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "remoting/replication/ReplicationClientApi.h"
#include "remoting/replication/ReplicationCommands.h"
#include "remoting/replication/ReplicationHost.h"
#include "remoting/replication/ReplicationThread.h"

namespace orbenta {

class TDbConnection;

// A new replication client for one run or one server-list request.
using TReplicationApiFactory = std::function<std::unique_ptr<TReplicationTcpClient>()>;

class TReplicationMgr {
public:
    // db: the workstation's database (not owned, outlives the manager; none: replication is not
    // available).
    TReplicationMgr(TDbConnection* db, TReplicationApiFactory newApi);
    // Terminates a running thread and waits for it.
    ~TReplicationMgr();
    TReplicationMgr(const TReplicationMgr&) = delete;
    TReplicationMgr& operator=(const TReplicationMgr&) = delete;

    // Queues the patient for the server; starts a run when none is running. Nothing when the
    // database offers no replication.
    void Start(int32_t clinicId, const std::string& patientId, const std::string& patientLink, const std::string& key,
               const std::string& description, const std::string& host, int32_t port);
    bool IsRunning() const;
    // Asks the server at host:port for its server list on a thread of its own; done gets the
    // enabled entries, in their order, on the main thread. An error is shown as an error message
    // there instead. A request still running when the manager goes is abandoned at once.
    void LoadServerList(const std::string& host, int32_t port,
                        std::function<void(std::vector<TReplicationHost>)> done);
    bool LoadingServerList() const { return serverListThread_.joinable() && !serverListDone_; }

    TReplicationCommands& Commands() { return commands_; }

    std::function<void(const std::string& text)> OnStatus;
    // kind: 0 inserted, 1 updated, 2 deleted.
    std::function<void(const std::string& imageId, int32_t kind)> OnImageChanged;

private:
    struct TReceiver {
        TReplicationMgr* Manager;
    };
    void Receive(TReplicationReport report, const std::string& text, int32_t value);
    void RunEnded(uint64_t run);
    // Frees an ended thread and empties the queue for a new run.
    void EndRun();

    TDbConnection* db_;
    TReplicationApiFactory newApi_;
    TReplicationCommands commands_;
    std::unique_ptr<TReplicationThread> thread_;
    bool threadFinished_ = true;
    uint64_t run_ = 0;
    // Reports queued to the main thread reach the manager only while it lives.
    std::shared_ptr<TReceiver> receiver_;
    std::unique_ptr<TReplicationTcpClient> serverListApi_;
    std::thread serverListThread_;
    bool serverListDone_ = false;
};

}  // namespace orbenta
