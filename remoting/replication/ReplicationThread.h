// The background replication run: brings one queued patient after the other into the same state
// on the workstation's database (side 0) and a replication server (side 1). The database work
// runs on the program's main thread through synchronised calls; this thread talks to the server
// and reports status texts, image changes, log lines and errors through its post function.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/records/ObImageData.h"
#include "model/records/ReplicationValues.h"
#include "remoting/replication/LocalReplicationStore.h"
#include "remoting/replication/ReplicationClientApi.h"
#include "remoting/replication/ReplicationCommands.h"

namespace orbenta {

class TImagesCompareList;
class TImageCompareList;

// What the thread tells its manager.
enum class TReplicationReport {
    Status = 32769,        // a status text
    ImageChanged = 32770,  // text: the image ID; value: 0 inserted, 1 updated, 2 deleted
    Log = 32771,           // a replication log line; value: its level
    Error = 32773,         // an error message for the user
};

// Called on the replication thread; must hand the report over and return at once.
using TReplicationPost = std::function<void(TReplicationReport report, const std::string& text, int32_t value)>;

class TReplicationThread {
public:
    // Starts at once. commands and db outlive the thread; db is used on the main thread only.
    // onEnd is called on the thread as its last act.
    TReplicationThread(TReplicationCommands& commands, TDbConnection& db, std::unique_ptr<TReplicationTcpClient> api,
                       TReplicationPost post, std::function<void()> onEnd);
    // Terminates and waits.
    ~TReplicationThread();

    // Asks the thread to stop at its next check; a synchronised call it waits for is abandoned,
    // and so is a wait for the server (the client is aborted).
    void Terminate();
    bool Terminated() const { return terminated_; }
    bool Finished() const { return finished_; }
    void WaitFor();

    // Side 0 the workstation, side 1 the server.
    static constexpr int32_t LocalSide = 0;
    static constexpr int32_t SideCount = 2;

private:
    void Execute();
    // False when the patient's images were not all replicated.
    bool ReplicatePatient(const TReplicationCommand& command);
    void ConnectAndCheckVersion();
    void LoadPatientInfos();
    void ProcessDeletions();
    void InitImagesCompareList(TImagesCompareList& compare);
    // False when an image could not be replicated.
    bool ReplicateImages();
    // One image across the sides; raises when it could not be replicated.
    void ReplicateImage(TImageCompareList& image);
    void InsertPatient(IPersistentValues& patient, int32_t source, int32_t target);
    void UpdatePatient(IPersistentValues& patient, int32_t source, int32_t target);
    // True when the server holds an image of that GUID for the patient.
    bool ServerHasImage(const std::string& guid);
    uint32_t InsertImage(TObImageData& image, int32_t source, int32_t target);
    void UpdateImage(TObImageData& image, int32_t source, bool propsOnly, int32_t target);
    // The copy's saved views with the image IDs of the target side.
    void RemapSavedViews(IPersistentValues& copy, IPersistentValues& sourcePatient, TReplicatePatientInfoExt& sourceInfo,
                         TReplicatePatientInfoExt& targetInfo);

    // Runs work on the main thread and waits; its error is raised here with the same text.
    void Synchronised(const std::function<void(TLocalReplicationStore&)>& work);
    // Waits ms, or less when the thread is terminated.
    void Pause(uint32_t ms);

    void Post(TReplicationReport report, const std::string& text, int32_t value = 0);
    void Log(const std::string& text, int32_t level);
    // A log line of the server API: "<API name>: <text>".
    void ServerLog(const std::string& text, int32_t level);
    std::string SideName(int32_t side);
    // ` from "<side>"` and ` to "<side>"`; a side of -1 is left out.
    std::string SideParts(int32_t source, int32_t target);
    std::string ClinicText() const;

    TReplicationCommands& commands_;
    TLocalReplicationStore store_;
    std::unique_ptr<TReplicationTcpClient> api_;
    TReplicationPost post_;
    std::function<void()> onEnd_;
    const int32_t maxReconnectAttempts_;
    const uint32_t waitForReconnectTime_;

    // The command being run and what is known of its patient.
    const TReplicationCommand* command_ = nullptr;
    std::string localPatientId_;
    std::vector<std::unique_ptr<TReplicatePatientInfoExt>> infos_;
    bool changed_ = false;
    bool imagesComplete_ = true;
    // The image is tried again after its connection closed.
    bool retrying_ = false;

    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::mutex pauseMutex_;
    std::condition_variable pauseWake_;
    std::thread thread_;
};

}  // namespace orbenta
