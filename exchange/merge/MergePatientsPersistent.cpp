/*
 * Wraps each merge command of the base class in RunPersistent, which takes the lock file, settles
 * an interrupted run, loads the stored state, runs the command and stores the result. Between
 * commands the state lives in the shared settings; during a command JournalChanged also writes it,
 * with the steps done so far, to the journal file. RecoverLocked reads that file back and either
 * finishes the deletes or undoes the steps. journaling_ decides whether JournalChanged writes at
 * all, and operation_ tells a later recovery which command had been running.
 */
#include "exchange/merge/MergePatientsPersistent.h"

#include "exchange/merge/DbMergePatientsManager.h"
#include "exchange/merge/FDbCtMergePatientsManager.h"
#include "exchange/merge/FdbMergePatientsManager.h"
#include "exchange/merge/LockPatientsManagers.h"
#include "exchange/merge/MergeErrors.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/system/LockFiles.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr const char* MergeSettingsName = "mergepat";

// Empty or absent entries are skipped, so the list can be shorter than LockCount: with a count of
// 3 and no Id_1, two entries come back in order. A section without LockCount gives an empty list.
// PadKeys must match the UnpadKeys used for writing.
std::vector<std::string> ReadMergeLockList(const TCustomIniFile& Ini, const std::string& Section, bool PadKeys)
{
    std::vector<std::string> entries;
    const int32_t count = Ini.ReadInteger(Section, "LockCount", 0);
    for (int32_t i = 0; i < count; ++i) {
        const std::string entry = Ini.ReadString(Section, Format("Id_%d", i), "");
        if (entry.empty()) continue;
        entries.push_back(PadKeys ? PadIdKey30(entry) : entry);
    }
    return entries;
}

void WriteMergeLockList(TCustomIniFile& Ini, const std::string& Section, const std::vector<std::string>& Entries,
                        bool UnpadKeys)
{
    // The count bounds what is read back. When a list shrinks from three entries to one, this
    // function leaves the old Id_1 and Id_2 in place, and ReadMergeLockList stops after Id_0.
    Ini.WriteInteger(Section, "LockCount", static_cast<int32_t>(Entries.size()));
    for (size_t i = 0; i < Entries.size(); ++i)
        Ini.WriteString(Section, Format("Id_%d", static_cast<int32_t>(i)), UnpadKeys ? UnpadIdKey(Entries[i]) : Entries[i]);
}

}  // namespace

TMergePatientsPersistent::TMergePatientsPersistent(const THvxLangIntf* Lang, const std::string& Workplace,
                                                   const TMergeCtDrivers& CtDrivers, const std::string& LocksFolder,
                                                   const std::string& FdbPath, TDbConnection& Storage,
                                                   IObSettingsMgr& Settings)
    : TMergePatients(Lang, CtDrivers, FdbPath, Storage),
      locker_(std::make_unique<TFileLocker>()),
      locksFolder_(LocksFolder),
      settings_(Settings)
{
    // The folder and owner are set before Init is called. A failed Init throws out of the
    // constructor, so no object exists without a usable locker.
    locker_->FolderSetting = LocksFolder;
    locker_->OwnerOverride = Workplace;
    if (!locker_->Init(MergeLockFileName, "merge patients"))
        throw Exception("Lock folder is not usable: " + LocksFolder);
}

// Defined here because the header only forward-declares TFileLocker, and unique_ptr needs the
// complete type to delete it.
TMergePatientsPersistent::~TMergePatientsPersistent() = default;

std::string TMergePatientsPersistent::JournalFile() const
{
    return IncludeTrailingPathDelimiter(locksFolder_) + MergeJournalFileName;
}

// Static, so a caller can learn which file database to construct the object with before
// recovering; RecoverLocked refuses any other path. The lock file is not taken for this read.
std::optional<std::string> TMergePatientsPersistent::InterruptedMergeFdbPath(const std::string& LocksFolder)
{
    const std::optional<TMergeJournal> journal =
        LoadMergeJournal(IncludeTrailingPathDelimiter(LocksFolder) + MergeJournalFileName);
    if (!journal) return std::nullopt;
    return journal->FdbPath;
}

void TMergePatientsPersistent::TakeLockFile()
{
    if (!locker_->Lock())
        throw EMergePatientsException(
            Format("Another user is already busy locking/merging patients (%s)", locker_->GetHolder()), mpeBusy);
}

void TMergePatientsPersistent::JournalChanged()
{
    // Calls made while state is being loaded, or after a command has ended, leave the file alone.
    if (!journaling_) return;
    TMergeJournal journal = Snapshot();
    journal.Operation = operation_;
    try {
        SaveMergeJournal(JournalFile(), journal);
    } catch (const std::exception& e) {
        // Before a step the journal must be on disk, else the step does not run; an undo or the
        // deletes of a finished merge go on without it.
        const uint8_t state = State();
        // The comparison relies on the numbering of the states: msUndoingDb and everything above
        // it count as undoing. A forward state numbered above it would run its step even when the
        // journal could not be written.
        const bool undoing = state == msIdle || state == msMerged || state >= msUndoingDb || deleting_;
        LogLink(std::string("Merge of patients: ") + e.what(), llInfo);
        if (!undoing) throw;
    }
}

void TMergePatientsPersistent::LoadState()
{
    std::unique_ptr<TCustomIniFile> ini = settings_.OpenDbIni(MergeSettingsName, GROUP_OBINI_DEFGLOBAL);
    if (!ini) throw Exception("The merge state cannot be opened");
    const int32_t clinic = ini->ReadInteger("mergepat", "ClinicID", 1);
    dbLocks_->ClinicID = clinic;
    fdbLocks_->ClinicID = clinic;
    // Entries are padded in memory but stored unpadded, except in external ID mode, where they are
    // kept as they are both ways. StoreState must use the same condition.
    dbLocks_->Entries = ReadMergeLockList(*ini, "DbMergeLocks", !dbLocks_->ExternalIdMode());
    fdbLocks_->Ids = ReadMergeLockList(*ini, "FdbMergeLocks", false);
    SetState(static_cast<uint8_t>(ini->ReadInteger("mergepat", "State", 0)));
}

void TMergePatientsPersistent::StoreState()
{
    std::unique_ptr<TCustomIniFile> ini = settings_.OpenDbIni(MergeSettingsName, GROUP_OBINI_DEFGLOBAL);
    if (!ini) throw Exception("The merge state cannot be opened");
    ini->WriteInteger("mergepat", "State", State());
    ini->WriteInteger("mergepat", "ClinicID", dbLocks_->ClinicID);
    WriteMergeLockList(*ini, "DbMergeLocks", dbLocks_->Entries, !dbLocks_->ExternalIdMode());
    WriteMergeLockList(*ini, "FdbMergeLocks", fdbLocks_->Ids, false);
    ini->UpdateFile();
}

// Expects the caller to hold the lock file. Returns false without touching anything when there is
// no journal; an exception leaves the journal file for another attempt.
bool TMergePatientsPersistent::RecoverLocked()
{
    std::optional<TMergeJournal> journal = LoadMergeJournal(JournalFile());
    if (!journal) return false;
    // The recorded steps belong to the other file database, so this refuses before any state is
    // restored.
    if (journal->FdbPath != FdbPath())
        throw Exception(Format("An interrupted merge of patients in %s has to be finished first", journal->FdbPath));
    LogLink(Format("Merge of patients: finishing an interrupted merge (operation %d, state %d)",
                   static_cast<int32_t>(journal->Operation), journal->State),
            llInfo);
    // Journal writes made during recovery carry the original command, not the one now starting. If
    // recovery is itself interrupted, the next attempt still chooses its branch by the right
    // operation.
    operation_ = journal->Operation;
    journaling_ = true;
    Restore(*journal);
    // Tells a mere lock from a begun merge. In msLocked with all three lists empty, an interrupted
    // Lock or Execute keeps its locks; one recorded CtMove is enough to send it to the undo
    // branch. An interrupted Merge took its locks itself, so it is undone either way.
    const bool executed = !journal->DbActions.empty() || !journal->CtMoves.empty() ||
                          !journal->FolderRoot.Children.empty();
    if (journal->Deleting || journal->State == msMerged) {
        // Everything reached the destination: only the sources are left to delete.
        deleting_ = true;
        DeleteSources();
        // An interrupted Merge ends idle, while an Execute ends in msMerged and leaves
        // UnlockPatients to a separate command.
        SetState(journal->Operation == TMergeOperation::Merge ? msIdle : msMerged);
    } else if (journal->State == msLocked && !executed && journal->Operation != TMergeOperation::Merge &&
               journal->Operation != TMergeOperation::Unlock) {
        // The locks were taken and nothing was merged yet: they stay for the next command.
    } else {
        UndoExecution();
        SetState(msIdle);
    }
    journaling_ = false;
    StoreState();
    // Entries left in the database journal mean a failed undo only when deleting_ is false, as a
    // completed merge may still hold its restored entries. The file is saved directly because
    // journaling_ is already off and JournalChanged would do nothing.
    if (!deleting_ && !dbMerge_->Journal().empty()) {
        // Images that could not be removed stay journaled for the next attempt.
        SaveMergeJournal(JournalFile(), [&] {
            TMergeJournal left = Snapshot();
            left.Operation = operation_;
            return left;
        }());
        throw Exception("An interrupted merge of patients could not be undone completely: see the log");
    }
    ClearExecutionJournals();
    RemoveMergeJournal(JournalFile());
    return true;
}

bool TMergePatientsPersistent::RecoverInterruptedMerge()
{
    TakeLockFile();
    // Declared only after the lock was obtained, so a failed TakeLockFile never releases another
    // holder's lock. The destructor unlocks on return and on exceptions alike.
    struct TRelease {
        TFileLocker& Locker;
        ~TRelease() { Locker.Unlock(); }
    } release{*locker_};
    return RecoverLocked();
}

// The order matters: RecoverLocked stores the state it ends in, and LoadState then reads it.
// Journaling starts after loading, so the journal describes just this command.
template <class F>
void TMergePatientsPersistent::RunPersistent(TMergeOperation Operation, F&& Run)
{
    TakeLockFile();
    struct TRelease {
        TFileLocker& Locker;
        ~TRelease() { Locker.Unlock(); }
    } release{*locker_};
    RecoverLocked();
    LoadState();
    operation_ = Operation;
    journaling_ = true;
    try {
        Run();
    } catch (...) {
        journaling_ = false;
        StoreState();
        // An operation that could not undo everything leaves its journal for the next start.
        const TMergeJournal left = Snapshot();
        if (left.DbActions.empty() && left.CtMoves.empty() && left.FolderRoot.Children.empty())
            RemoveMergeJournal(JournalFile());
        throw;
    }
    journaling_ = false;
    // The state is stored before the journal goes. A crash between the two leaves a journal to
    // recover from; in the reverse order it would leave an outdated state and nothing to correct
    // it.
    StoreState();
    RemoveMergeJournal(JournalFile());
}

void TMergePatientsPersistent::LockPatients(int32_t ClinicID, const std::vector<std::string>& SourceIDs)
{
    // The qualified call is needed in all four overrides: an unqualified one would dispatch back
    // here and enter RunPersistent again.
    RunPersistent(TMergeOperation::Lock, [&] { TMergePatients::LockPatients(ClinicID, SourceIDs); });
}

void TMergePatientsPersistent::UnlockPatients()
{
    RunPersistent(TMergeOperation::Unlock, [&] { TMergePatients::UnlockPatients(); });
}

void TMergePatientsPersistent::ExecuteMerge(const std::string& DestinationID)
{
    RunPersistent(TMergeOperation::Execute, [&] { TMergePatients::ExecuteMerge(DestinationID); });
}

void TMergePatientsPersistent::MergePatients(int32_t ClinicID, const std::string& DestinationID,
                                             std::string& DestinationKey, const std::vector<std::string>& SourceIDs)
{
    RunPersistent(TMergeOperation::Merge,
                  [&] { TMergePatients::MergePatients(ClinicID, DestinationID, DestinationKey, SourceIDs); });
}

}  // namespace orbenta
