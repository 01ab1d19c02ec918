/*
 * Hands out replication commands in the order they were added, with currentIndex_ marking the last
 * one taken and -1 meaning none. One mutex guards the list, the index and the closed flag, so
 * finding the queue empty and closing it in NextOrClose is a single step for a concurrent Add. A
 * closed queue refuses commands until Clear resets it.
 */
#include "remoting/replication/ReplicationCommands.h"

namespace orbenta {

TReplicationCommand* TReplicationCommands::Add(int32_t clinicId, const std::string& patientId,
                                               const std::string& patientLink, const std::string& key,
                                               const std::string& description, const std::string& host, int32_t port)
{
    std::lock_guard guard(lock_);
    if (closed_) return nullptr;
    // The search starts behind the last taken command: with three commands and currentIndex_ 1,
    // just index 2 is looked at, so a patient already being replicated can be queued again.
    for (size_t i = static_cast<size_t>(currentIndex_ + 1); i < commands_.size(); ++i) {
        TReplicationCommand& queued = *commands_[i];
        if (queued.ClinicId == clinicId && queued.PatientId == patientId && queued.Key == key &&
            queued.Host == host && queued.Port == port)
            return &queued;
    }
    auto command = std::make_unique<TReplicationCommand>();
    command->ClinicId = clinicId;
    command->PatientId = patientId;
    command->PatientLink = patientLink;
    command->Key = key;
    command->Host = host;
    command->Port = port;
    command->Description = description;
    // Each command has its own allocation, so pointers handed out earlier survive the growth of
    // the vector.
    commands_.push_back(std::move(command));
    return commands_.back().get();
}

const TReplicationCommand* TReplicationCommands::Next()
{
    std::lock_guard guard(lock_);
    if (static_cast<size_t>(currentIndex_ + 1) >= commands_.size()) return nullptr;
    return commands_[static_cast<size_t>(++currentIndex_)].get();
}

const TReplicationCommand* TReplicationCommands::NextOrClose()
{
    std::lock_guard guard(lock_);
    if (static_cast<size_t>(currentIndex_ + 1) >= commands_.size()) {
        closed_ = true;
        return nullptr;
    }
    return commands_[static_cast<size_t>(++currentIndex_)].get();
}

bool TReplicationCommands::Closed() const
{
    std::lock_guard guard(lock_);
    return closed_;
}

// Destroys the commands, so a thread that still uses a pointer from Next or NextOrClose must have
// ended before.
void TReplicationCommands::Clear()
{
    std::lock_guard guard(lock_);
    commands_.clear();
    currentIndex_ = -1;
    closed_ = false;
}

int32_t TReplicationCommands::CurrentIndex() const
{
    std::lock_guard guard(lock_);
    return currentIndex_;
}

int32_t TReplicationCommands::Count() const
{
    std::lock_guard guard(lock_);
    return static_cast<int32_t>(commands_.size());
}

}  // namespace orbenta
