// The merge of patients as the link runs it: every operation holds the lock file "mergepat.lck"
// of the shared locks folder (so one workstation merges at a time), reads the state stored in the
// shared settings ("mergepat", group 11) before it runs and stores it afterwards, so that a lock
// taken in one program run can be executed or released in another. While an operation runs, its
// journal is kept in "mergepat.journal" beside the lock file; an operation that finds one left by
// a run that ended without finishing (a crash, a power cut) first undoes that run, or completes it
// when it had begun to delete the sources. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exchange/merge/MergePatients.h"

namespace orbenta {

struct IObSettingsMgr;
class TFileLocker;

inline constexpr const char* MergeLockFileName = "mergepat.lck";
inline constexpr const char* MergeJournalFileName = "mergepat.journal";

class TMergePatientsPersistent : public TMergePatients {
public:
    // Workplace is the owner text of the lock file (empty: the user and computer name). Settings
    // opens the stored state; it and Storage are not owned.
    TMergePatientsPersistent(const THvxLangIntf* Lang, const std::string& Workplace, const TMergeCtDrivers& CtDrivers,
                             const std::string& LocksFolder, const std::string& FdbPath, TDbConnection& Storage,
                             IObSettingsMgr& Settings);
    ~TMergePatientsPersistent() override;

    // Each: takes the lock file (another holder: "Another user is already busy locking/merging
    // patients (%s)", -1009), finishes an interrupted run, loads the stored state, runs the
    // operation, stores the state and releases the lock file.
    void LockPatients(int32_t ClinicID, const std::vector<std::string>& SourceIDs) override;
    void UnlockPatients() override;
    void ExecuteMerge(const std::string& DestinationID) override;
    void MergePatients(int32_t ClinicID, const std::string& DestinationID, std::string& DestinationKey,
                       const std::vector<std::string>& SourceIDs) override;

    // Finishes a run that ended without finishing, under the lock file; false when there was none.
    bool RecoverInterruptedMerge();

    std::string JournalFile() const;
    // The file database of a run left unfinished in the locks folder; none when there is none.
    static std::optional<std::string> InterruptedMergeFdbPath(const std::string& LocksFolder);

protected:
    void JournalChanged() override;

private:
    template <class F>
    void RunPersistent(TMergeOperation Operation, F&& Run);
    void TakeLockFile();
    bool RecoverLocked();
    void LoadState();
    void StoreState();

    std::unique_ptr<TFileLocker> locker_;
    std::string locksFolder_;
    IObSettingsMgr& settings_;
    TMergeOperation operation_ = TMergeOperation::Merge;
    bool journaling_ = false;
};

}  // namespace orbenta
