/*
 * Runs a merge in two phases, locking the sources and then executing, by calling five managers in
 * a fixed order and recording progress in one state. The database lock supplies the clinic and the
 * folder names for the later steps, so it comes first. Until the sources are to be deleted a
 * failure undoes the work; after that the merge only goes forward. Changes of state and of the
 * managers' journals end in JournalChanged, which a derived class can override to store the
 * Snapshot that Restore later takes back.
 */
#include "exchange/merge/MergePatients.h"

#include <algorithm>

#include "exchange/merge/DbMergePatientsManager.h"
#include "exchange/merge/FDbCtMergePatientsManager.h"
#include "exchange/merge/FdbMergePatientsManager.h"
#include "exchange/merge/LockPatientsManagers.h"
#include "exchange/merge/MergeErrors.h"
#include "exchange/merge/MergePatientFolders.h"
#include "foundation/util/RecordKeys.h"
#include "foundation/util/LogCategories.h"
#include "model/storage_api/DbConnection.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

void CheckMergeSources(const std::vector<std::string>& SourceIDs)
{
    if (SourceIDs.empty()) throw EMergePatientsException("At least one source patient ID has to be passed", mpeNoSource);
    for (const std::string& id : SourceIDs) CheckMergePatientId(id);
}

void CheckMergeDestination(const std::string& DestinationID)
{
    if (DestinationID.empty())
        throw EMergePatientsException("Destination patient ID cannot be empty", mpeNoDestination);
    CheckMergePatientId(DestinationID);
}

// Called from catch blocks: a failing rollback is only logged, so the undo steps after it still
// run and the first exception is the one rethrown.
void RollbackMergeTransaction(TDbConnection& Storage)
{
    try {
        Storage.Rollback();
    } catch (const std::exception& e) {
        LogDatabase(std::string("Merge of patients: rollback failed: ") + e.what(), llInfo);
    }
}

std::string JoinedMergeNames(const std::vector<std::string>& Names)
{
    std::string text;
    for (const std::string& name : Names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

TMergePatients::TMergePatients(const THvxLangIntf* Lang, const TMergeCtDrivers& CtDrivers, const std::string& FdbPath,
                               TDbConnection& Storage)
    : storage_(Storage), fdbPath_(FdbPath)
{
    fdbLocks_ = std::make_unique<TFdbLockPatientsManager>(FdbPath, aborted_);
    folderMerge_ = std::make_unique<TFdbMergePatientsManager>(FdbPath, aborted_);
    dbLocks_ = std::make_unique<TDbLockPatientsManager>(aborted_, Storage);
    dbMerge_ = std::make_unique<TDbMergePatientsManager>(Lang, aborted_, Storage);
    ctMerge_ = std::make_unique<TFDbCtMergePatientsManager>(FdbPath, aborted_, CtDrivers);
    // The callbacks hold this, which stays valid because the class cannot be copied and owns the
    // managers that keep them.
    const auto progress = [this](const std::string& Message) { Progress(Message); };
    fdbLocks_->OnProgress = progress;
    folderMerge_->OnProgress = progress;
    dbLocks_->OnProgress = progress;
    dbMerge_->OnProgress = progress;
    const auto changed = [this] { JournalChanged(); };
    fdbLocks_->OnJournalChange = changed;
    folderMerge_->OnJournalChange = changed;
    dbLocks_->OnJournalChange = changed;
    dbMerge_->OnJournalChange = changed;
    ctMerge_->OnJournalChange = changed;
    for (const std::string& folder : ctMerge_->GetFolders()) folderMerge_->SkipList.insert(folder);
}

// Defined here because the header only declares the managers, and unique_ptr needs the complete
// types to delete them.
TMergePatients::~TMergePatients() = default;

void TMergePatients::Progress(const std::string& Message)
{
    if (OnProgress) OnProgress(Message);
}

// Setting the current state again does nothing. On a change the journal is notified before
// OnStateChange, and both already see the new state.
void TMergePatients::SetState(uint8_t State)
{
    const uint8_t old = state_;
    state_ = State;
    if (old == State) return;
    JournalChanged();
    if (OnStateChange) OnStateChange(old, State);
}

// Leaves the state where the failure happened; LockPatients and MergePatients put it back to
// msIdle.
void TMergePatients::LockPhase(int32_t ClinicID, const std::vector<std::string>& SourceIDs)
{
    SetState(msLockingDb);
    storage_.StartTransaction("mergepat_lock", TDbAccess::ReadWrite);
    try {
        dbLocks_->Lock(ClinicID, SourceIDs);
        SetState(msLockingFdb);
        // The folders are the ones of the patients the database locked, named by their keys.
        fdbLocks_->Lock(ClinicID, dbLocks_->FolderNames());
        // Commits only after the folders are locked as well, so a failure there can still roll the
        // database locks back.
        storage_.Commit();
        SetState(msLocked);
    } catch (...) {
        RollbackMergeTransaction(storage_);
        dbLocks_->UnlockAll();
        fdbLocks_->UnlockAll();
        throw;
    }
}

// Needs the locks of LockPhase: the clinic, the source keys and the locked folder names come from
// the lock managers.
void TMergePatients::ExecutionPhase(const std::string& DestinationID)
{
    const int32_t clinic = dbLocks_->ClinicID;
    destinationID_ = DestinationID;
    destinationKey_.clear();
    deleting_ = false;
    SetState(msMergingDb);
    storage_.StartTransaction("mergepat_exec", TDbAccess::ReadWrite);
    bool allDeleted = true;
    std::vector<std::string> kept;
    try {
        JournalChanged();
        dbMerge_->Merge(clinic, DestinationID, destinationKey_, dbLocks_->SourceKeys());
        JournalChanged();
        // The folder is named after the key that the database merge has just filled in, so the
        // folder steps cannot run earlier.
        const std::string destinationFolder = UnpadIdKey(destinationKey_);
        folderMerge_->NoteDestination(clinic, destinationFolder);
        SetState(msMovingCt);
        ctMerge_->Merge(clinic, DestinationID, destinationFolder, fdbLocks_->SourceNames());
        SetState(msMergingFolders);
        folderMerge_->Merge(clinic, destinationFolder, fdbLocks_->SourceNames());
        // From here on the merge is done: a crash completes the deletes instead of undoing.
        deleting_ = true;
        JournalChanged();
    } catch (...) {
        // The folder locks are released last: the CT recordings and files were taken from folders
        // under their locked names, and the undo needs to find those names unchanged.
        SetState(msUndoingDb);
        RollbackMergeTransaction(storage_);
        dbMerge_->Undo();
        dbLocks_->UnlockAll();
        SetState(msUndoingCt);
        ctMerge_->Undo();
        SetState(msUndoingFolders);
        folderMerge_->Undo();
        fdbLocks_->UnlockAll();
        SetState(msIdle);
        throw;
    }
    // Stands behind the try block, so trouble with the deletes does not start the undo of a
    // finished merge.
    allDeleted = DeleteSources();
    kept = dbLocks_->EntryIds();
    // Joins both lists without duplicates: if the database keeps A and B and the folders keep B
    // and C, the message names A, B, C.
    for (const std::string& id : fdbLocks_->Ids)
        if (std::find(kept.begin(), kept.end(), id) == kept.end()) kept.push_back(id);
    storage_.Commit();
    // Set before the throw below, as the merge itself succeeded; LockPatients accepts a new run
    // from msMerged.
    SetState(msMerged);
    // The destination holds everything; what could not be deleted stays locked and is reported.
    if (!allDeleted) throw Exception(Format(MergeSourcesNotDeleted, JoinedMergeNames(kept)));
}

// Both calls run before the results are combined. Written as one && expression, a failed database
// delete would skip the folders.
bool TMergePatients::DeleteSources()
{
    const bool db = dbLocks_->DeleteLocked();
    const bool folders = fdbLocks_->RemoveLocked();
    return db && folders;
}

void TMergePatients::LockPatients(int32_t ClinicID, const std::vector<std::string>& SourceIDs)
{
    if (state_ != msIdle && state_ != msMerged)
        throw EMergePatientsException("Already busy locking/merging patients", mpeBusy);
    CheckMergeSources(SourceIDs);
    // Clears an Abort from before this run, which would otherwise cancel it at the first check
    // point.
    aborted_ = false;
    try {
        LockPhase(ClinicID, SourceIDs);
    } catch (...) {
        SetState(msIdle);
        throw;
    }
}

void TMergePatients::UnlockPatients()
{
    if (state_ == msLockingDb || state_ == msLockingFdb) throw EMergePatientsException("Busy locking patients", mpeBusy);
    if (state_ == msMergingDb || state_ == msMovingCt || state_ == msUndoingFolders)
        throw EMergePatientsException("Busy merging database", mpeBusy);
    // From msIdle or msMerged the call returns without touching a lock, so calling it twice does
    // no harm.
    if (state_ != msLocked) return;
    dbLocks_->UnlockAll();
    fdbLocks_->UnlockAll();
    SetState(msIdle);
}

// After a failure that was undone the state is msIdle and the locks are gone, so the sources must
// be locked again before another try.
void TMergePatients::ExecuteMerge(const std::string& DestinationID)
{
    if (state_ != msLocked) throw EMergePatientsException("Patients must be locked before merging", mpeNotLocked);
    CheckMergeDestination(DestinationID);
    aborted_ = false;
    ExecutionPhase(DestinationID);
}

void TMergePatients::MergePatients(int32_t ClinicID, const std::string& DestinationID, std::string& DestinationKey,
                                   const std::vector<std::string>& SourceIDs)
{
    if (state_ != msIdle && state_ != msMerged) throw EMergePatientsException("Already busy merging patients", mpeBusy);
    CheckMergeSources(SourceIDs);
    CheckMergeDestination(DestinationID);
    aborted_ = false;
    DestinationKey.clear();
    try {
        LockPhase(ClinicID, SourceIDs);
        ExecutionPhase(DestinationID);
        // Handed over only once both phases have returned; an exception from either leaves the
        // caller's key empty.
        DestinationKey = destinationKey_;
    } catch (...) {
        SetState(msIdle);
        throw;
    }
    // Unlike ExecuteMerge, which ends in msMerged, the combined call ends in msIdle.
    SetState(msIdle);
}

// Operation is not filled in and keeps its default, Merge; a caller recording another operation
// has to set it.
TMergeJournal TMergePatients::Snapshot() const
{
    TMergeJournal journal;
    journal.State = state_;
    journal.ClinicID = dbLocks_->ClinicID;
    journal.FdbPath = fdbPath_;
    journal.DestinationID = destinationID_;
    journal.DestinationKey = destinationKey_;
    journal.Deleting = deleting_;
    journal.DbLocks = dbLocks_->Entries;
    journal.FdbLocks = fdbLocks_->Ids;
    journal.DbActions = dbMerge_->Journal();
    journal.CtMoves = ctMerge_->Journal();
    journal.FolderRoot = folderMerge_->Journal();
    return journal;
}

// FdbPath and Operation are not taken over: the managers received their path in the constructor.
void TMergePatients::Restore(const TMergeJournal& Journal)
{
    dbLocks_->ClinicID = Journal.ClinicID;
    fdbLocks_->ClinicID = Journal.ClinicID;
    dbMerge_->ClinicID = Journal.ClinicID;
    ctMerge_->ClinicID = Journal.ClinicID;
    dbMerge_->DestinationID = Journal.DestinationID;
    destinationID_ = Journal.DestinationID;
    destinationKey_ = Journal.DestinationKey;
    deleting_ = Journal.Deleting;
    dbLocks_->Entries = Journal.DbLocks;
    fdbLocks_->Ids = Journal.FdbLocks;
    dbMerge_->Journal() = Journal.DbActions;
    ctMerge_->Journal() = Journal.CtMoves;
    folderMerge_->Journal() = Journal.FolderRoot;
    // Must stay last. A changed state triggers JournalChanged, and a snapshot taken before the
    // managers are filled would hold only part of the journal.
    SetState(static_cast<uint8_t>(Journal.State));
}

// Leaves the locks and the state alone. Assigning a new root item clears its Destination along
// with the children.
void TMergePatients::ClearExecutionJournals()
{
    dbMerge_->Journal().clear();
    ctMerge_->Journal().clear();
    folderMerge_->Journal() = TFdbMergeItem();
    destinationID_.clear();
    destinationKey_.clear();
    deleting_ = false;
}

// Follows the undo order of ExecutionPhase, with the folder locks again released last, but rolls
// back no transaction and sets no state; both are up to the caller.
void TMergePatients::UndoExecution()
{
    dbMerge_->Undo();
    dbLocks_->UnlockAll();
    ctMerge_->Undo();
    folderMerge_->Undo();
    fdbLocks_->ForgetUntaken();
    fdbLocks_->UnlockAll();
}

}  // namespace orbenta
