/*
 * Moves the CT recordings of the source patients into the destination's folder through the CT
 * drivers, and can move them back. The constructor keeps the drivers that take part in drivers_,
 * and a journal entry refers to its driver by the position there. Merge journals each move before
 * the driver makes it; Undo works from the end of the journal and uses FindMoved to get the
 * recording. Undoing a journal that was read back therefore needs the same drivers in the same
 * order.
 */
#include "exchange/merge/FDbCtMergePatientsManager.h"

#include <strings.h>

#include "exchange/merge/LockPatientsManagers.h"
#include "exchange/merge/MergeErrors.h"
#include "exchange/merge/MergePatientFolders.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/TextUtils.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

TFDbCtMergePatientsManager::TFDbCtMergePatientsManager(const std::string& FdbPath, const bool& Aborted,
                                                       const TMergeCtDrivers& Drivers)
    : fdbPath_(FdbPath), aborted_(Aborted)
{
    CheckMergeFdbPath(FdbPath, true);
    for (const std::shared_ptr<IMergeCtDriver>& driver : Drivers) {
        // Drivers that are null, lack the folder capability or have no root folder are left out.
        // Positions count only the kept ones: from A, null, B, driver B gets index 1.
        if (!driver || (driver->Capabilities() & MergeCtFolderCapability) == 0 || driver->RootFolder().empty()) continue;
        // Refused before anything is moved, rather than halfway through a merge.
        if (!driver->CanMoveRecordings())
            throw Exception(Format("Ct driver '%s' does not support moving recordings to other patient", driver->Name()));
        // Compared without regard to case, so "CT" and "ct" count as one folder. Two drivers on
        // the same folder could both claim the same recordings.
        for (const std::shared_ptr<IMergeCtDriver>& earlier : drivers_)
            if (::strcasecmp(earlier->RootFolder().c_str(), driver->RootFolder().c_str()) == 0)
                throw Exception(Format("CT driver '%s' has same FDB folder ('%s') as CT driver '%s'", earlier->CtId(),
                                       driver->RootFolder(), driver->CtId()));
        drivers_.push_back(driver);
    }
}

// The folders come in the order of drivers_, so a position here matches DriverIndex in the
// journal.
std::vector<std::string> TFDbCtMergePatientsManager::GetFolders() const
{
    std::vector<std::string> folders;
    for (const std::shared_ptr<IMergeCtDriver>& driver : drivers_) folders.push_back(driver->RootFolder());
    return folders;
}

void TFDbCtMergePatientsManager::JournalChanged()
{
    if (OnJournalChange) OnJournalChange();
}

void TFDbCtMergePatientsManager::Merge(int32_t Clinic, const std::string& DestinationID,
                                       const std::string& DestinationFolder, const std::vector<std::string>& Sources)
{
    // All entries share the one ClinicID, so a merge for another clinic on top of them would send
    // Undo to the wrong place. A successful merge leaves its entries too; the journal must be
    // emptied before the next one.
    if (!journal_.empty())
        throw Exception("Cannot merge CT recordings from patients in FDB, because the previous merge operation is not finished");
    ClinicID = Clinic;
    const std::string destination = MergePatientFolder(fdbPath_, ClinicID, DestinationFolder);
    for (const std::string& name : Sources) {
        CheckMergeAbort(aborted_);
        const std::string source = MergePatientFolder(fdbPath_, ClinicID, name);
        for (size_t i = 0; i < drivers_.size(); ++i) {
            IMergeCtDriver& driver = *drivers_[i];
            for (const std::shared_ptr<IMergeCtRecording>& recording :
                 driver.ScanRecordings(IncludeTrailingPathDelimiter(source))) {
                CheckMergeAbort(aborted_);
                TCtRecordingMoved move;
                move.SourceName = name;
                move.Recording = recording;
                // Taken now, because SetFolderName below replaces it and Undo needs it to restore
                // the recording.
                move.OldFolderName = recording->FolderName();
                // A fresh name avoids a clash in the destination, for instance when two sources
                // each hold a folder "CT1". It is also how FindMoved recognises the recording
                // later.
                move.NewFolderName = NewGuidStr(false, false);
                move.DriverIndex = static_cast<int32_t>(i);
                move.SourceFolder = source;
                move.DestinationFolder = destination;
                journal_.push_back(move);
                JournalChanged();
                if (!driver.MoveRecording(*recording, ClinicID, destination, DestinationID, move.NewFolderName)) {
                    // The driver reported that nothing was moved, so the entry must not reach
                    // Undo. If the driver throws instead, the entry stays and Undo deals with it.
                    journal_.pop_back();
                    JournalChanged();
                    throw Exception(Format("Could not move CT recording '%s' of driver '%s'", move.OldFolderName,
                                           driver.Name()));
                }
                // The journal entry shares this object, so it has to follow the move: Undo hands
                // the same object back to the driver.
                recording->SetFolderName(move.NewFolderName);
                recording->SetPatientId(IncludeTrailingPathDelimiter(destination));
            }
        }
    }
}

std::shared_ptr<IMergeCtRecording> TFDbCtMergePatientsManager::FindMoved(IMergeCtDriver& Driver,
                                                                         const TCtRecordingMoved& Move)
{
    // An entry made in this run still holds its recording, so no scan is needed.
    if (Move.Recording) return Move.Recording;
    // Read back from a journal: the recording is in the destination under its new name, or the
    // move never happened.
    for (const std::shared_ptr<IMergeCtRecording>& recording :
         Driver.ScanRecordings(IncludeTrailingPathDelimiter(Move.DestinationFolder)))
        if (recording->FolderName() == Move.NewFolderName) return recording;
    // Undo takes null as nothing to move back and just drops the entry.
    return nullptr;
}

void TFDbCtMergePatientsManager::Undo()
{
    while (!journal_.empty()) {
        const TCtRecordingMoved& move = journal_.back();
        try {
            // The index may come from a stored journal. The negative test comes first, because -1
            // cast to size_t would be a huge number.
            if (move.DriverIndex < 0 || static_cast<size_t>(move.DriverIndex) >= drivers_.size())
                throw Exception(Format("no CT driver %d", move.DriverIndex));
            IMergeCtDriver& driver = *drivers_[static_cast<size_t>(move.DriverIndex)];
            if (std::shared_ptr<IMergeCtRecording> recording = FindMoved(driver, move)) {
                // Mirrors the call in Merge: source folder, source name and old folder name take
                // the places of the destination's values.
                if (!driver.MoveRecording(*recording, ClinicID, move.SourceFolder, move.SourceName, move.OldFolderName))
                    throw Exception(Format("the driver did not move '%s' back", move.NewFolderName));
                recording->SetFolderName(move.OldFolderName);
                recording->SetPatientId(IncludeTrailingPathDelimiter(move.SourceFolder));
            }
        } catch (const std::exception& e) {
            LogLink(std::string("Merge of patients: undo of a CT move failed: ") + e.what(), llInfo);
        }
        // Stands outside the try, so a failed entry is removed too; otherwise the loop would meet
        // it again without end. The reference move is invalid from here on.
        journal_.pop_back();
        JournalChanged();
    }
}

}  // namespace orbenta
