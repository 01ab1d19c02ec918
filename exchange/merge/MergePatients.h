// The merge of patients: one or more source patients of a clinic are folded into one destination
// patient. The lock phase takes the sources out of use (database keys or external IDs get "~",
// folders "_merge"); the execution copies the images to the destination, lets the CT drivers move
// their recordings, moves the other files of the folders and finally deletes the sources. A
// failure or Cancel in either phase undoes what the phase did. Main thread only; the abort flag
// is read at the check points of every step.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exchange/merge/MergeCtDriver.h"
#include "exchange/merge/MergeJournal.h"

namespace orbenta {

class TDbConnection;
class THvxLangIntf;
class TDbLockPatientsManager;
class TFdbLockPatientsManager;
class TDbMergePatientsManager;
class TFDbCtMergePatientsManager;
class TFdbMergePatientsManager;

// The merge states.
enum : uint8_t {
    msIdle = 0,
    msLockingDb = 1,
    msLockingFdb = 2,
    msLocked = 3,
    msMergingDb = 4,
    msMovingCt = 5,
    msMergingFolders = 6,
    msUndoingDb = 7,
    msUndoingCt = 8,
    msUndoingFolders = 9,
    msMerged = 10,
};

class TMergePatients {
public:
    // Creates the file-database lock manager, the folder merge, the database lock manager, the
    // database merge and the CT merge in this order (their checks raise); the folder merge skips
    // the CT drivers' folders. Storage (the storage controller) and Lang are not owned.
    TMergePatients(const THvxLangIntf* Lang, const TMergeCtDrivers& CtDrivers, const std::string& FdbPath,
                   TDbConnection& Storage);
    virtual ~TMergePatients();
    TMergePatients(const TMergePatients&) = delete;
    TMergePatients& operator=(const TMergePatients&) = delete;

    virtual void LockPatients(int32_t ClinicID, const std::vector<std::string>& SourceIDs);
    virtual void UnlockPatients();
    virtual void ExecuteMerge(const std::string& DestinationID);
    // Locks and executes; DestinationKey receives the destination's key (empty on failure).
    virtual void MergePatients(int32_t ClinicID, const std::string& DestinationID, std::string& DestinationKey,
                               const std::vector<std::string>& SourceIDs);
    void Abort() { aborted_ = true; }

    uint8_t State() const { return state_; }
    const std::string& FdbPath() const { return fdbPath_; }
    std::function<void(const std::string& Message)> OnProgress;
    std::function<void(uint8_t OldState, uint8_t NewState)> OnStateChange;

protected:
    void SetState(uint8_t State);
    // The journal of every manager as one record, and its reverse.
    TMergeJournal Snapshot() const;
    void Restore(const TMergeJournal& Journal);
    // Undoes what an execution journaled (database, CT, folders) and releases every lock.
    void UndoExecution();
    // Forgets what the journals of the execution hold (after a finished run was read back).
    void ClearExecutionJournals();
    // Deletes the locked sources; false when one stayed.
    bool DeleteSources();
    // Called whenever a manager's journal changed.
    virtual void JournalChanged() {}
    // The destination of the execution under way, and whether its sources are being deleted.
    std::string destinationID_;
    std::string destinationKey_;
    bool deleting_ = false;

    std::unique_ptr<TFdbLockPatientsManager> fdbLocks_;
    std::unique_ptr<TFdbMergePatientsManager> folderMerge_;
    std::unique_ptr<TDbLockPatientsManager> dbLocks_;
    std::unique_ptr<TDbMergePatientsManager> dbMerge_;
    std::unique_ptr<TFDbCtMergePatientsManager> ctMerge_;

private:
    void Progress(const std::string& Message);
    void LockPhase(int32_t ClinicID, const std::vector<std::string>& SourceIDs);
    void ExecutionPhase(const std::string& DestinationID);

    TDbConnection& storage_;
    std::string fdbPath_;
    uint8_t state_ = msIdle;
    bool aborted_ = false;
};

// The failure a merge reports when it merged but could not delete every source: the sources that
// stayed are still locked and named in the message.
inline constexpr const char* MergeSourcesNotDeleted = "The patients were merged, but these sources could not be deleted: %s";

}  // namespace orbenta
