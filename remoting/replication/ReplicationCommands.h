// The queue of background replication commands: one per patient and server, shared by the main
// thread (which adds) and the replication thread (which takes them in order, once).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orbenta {

struct TReplicationCommand {
    // The local patient ID; empty for a patient the workstation does not hold yet.
    std::string PatientId;
    // The patient's replication key on every side.
    std::string PatientLink;
    int32_t ClinicId = 0;
    std::string Key;
    std::string Host;
    int32_t Port = 0;
    // Names the server in status lines; empty: "host:port".
    std::string Description;
};

class TReplicationCommands {
public:
    // The untaken command with the same clinic, patient ID, key, host and port (texts compared
    // exactly), else a new command appended. Taken commands stay until Clear. None when the queue
    // is closed: the run has ended, and the command must go to a new run.
    TReplicationCommand* Add(int32_t clinicId, const std::string& patientId, const std::string& patientLink,
                             const std::string& key, const std::string& description, const std::string& host,
                             int32_t port);
    // The next untaken command, none when all were taken.
    const TReplicationCommand* Next();
    // As Next, but when none is left the queue is closed under the same lock, so that no command
    // can slip in between the run's last look and its end.
    const TReplicationCommand* NextOrClose();
    // True once NextOrClose found the queue empty; a new run starts after Clear.
    bool Closed() const;
    void Clear();
    int32_t CurrentIndex() const;
    int32_t Count() const;

private:
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<TReplicationCommand>> commands_;
    int32_t currentIndex_ = -1;
    bool closed_ = false;
};

}  // namespace orbenta
