// The CT part of a merge: the CT drivers that keep recordings in a subfolder of the patient's
// folder move each recording of the locked source folders to the destination, under a new GUID
// folder name. Each move is journaled before the driver runs; the undo moves the recordings back
// under their old names (after a crash it finds them again by their new names). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/merge/MergeCtDriver.h"
#include "exchange/merge/MergeJournal.h"

#include <functional>

namespace orbenta {

class TFDbCtMergePatientsManager {
public:
    // Checks the path as the file-database lock manager does (-1011, -1012) and selects from
    // Drivers those with capability 8 and a root folder: each must move recordings ("Ct driver
    // '%s' does not support moving recordings to other patient"), and no two may share a folder
    // ("CT driver '%s' has same FDB folder ('%s') as CT driver '%s'").
    TFDbCtMergePatientsManager(const std::string& FdbPath, const bool& Aborted, const TMergeCtDrivers& Drivers);

    // The root folders of the selected drivers.
    std::vector<std::string> GetFolders() const;
    // Raises "Cannot merge CT recordings from patients in FDB, because the previous merge
    // operation is not finished" while the journal holds entries.
    // DestinationFolder is the destination's folder name, DestinationID its practice ID.
    void Merge(int32_t ClinicID, const std::string& DestinationID, const std::string& DestinationFolder,
               const std::vector<std::string>& Sources);
    // Moves back every journaled recording, last first; failures are logged and the undo goes on.
    void Undo();

    std::vector<TCtRecordingMoved>& Journal() { return journal_; }
    int32_t ClinicID = 0;
    std::function<void()> OnJournalChange;

private:
    void JournalChanged();
    std::shared_ptr<IMergeCtRecording> FindMoved(IMergeCtDriver& Driver, const TCtRecordingMoved& Move);

    std::string fdbPath_;
    const bool& aborted_;
    TMergeCtDrivers drivers_;
    std::vector<TCtRecordingMoved> journal_;
};

}  // namespace orbenta
