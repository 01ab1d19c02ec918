// The database part of a merge: the destination patient is prepared (created from the first
// source when it does not exist) and every image of every source is copied to it. Each insert is
// journaled before it runs and again once the database gave its key, so that the undo finds also
// an insert whose answer a crash cut off. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exchange/merge/MergeJournal.h"
#include "model/storage_api/DbRecordConnections.h"

namespace orbenta {

class TDbConnection;
class THvxLangIntf;

class TDbMergePatientsManager {
public:
    // Asks Storage for its interfaces: IO3DbReadConnection, IO3DbInsertConnection and
    // IO3DbDeleteConnection are required, and a storage with IO3DbPatientLinkConnection must
    // also offer IO3DbUpdateExternalPatientIDConnection (external-ID mode). Lang goes to the
    // image objects; Aborted is the merge's abort flag. Neither is owned.
    TDbMergePatientsManager(const THvxLangIntf* Lang, const bool& Aborted, TDbConnection& Storage);

    bool ExternalIdMode() const { return bool(updateExternalId_); }

    // Sources are database keys. DestinationKey receives the destination's key.
    void Merge(int32_t ClinicID, const std::string& DestinationID, std::string& DestinationKey,
               const std::vector<std::string>& Sources);
    // Removes what the journal holds, last first; a failing entry stays and the undo goes on.
    void Undo();

    std::vector<TDbMergeAction>& Journal() { return journal_; }
    // The clinic and destination the journal belongs to (set by Merge, or when a journal is read back).
    int32_t ClinicID = 0;
    std::string DestinationID;
    // Called whenever the journal changed: before a write and after it.
    std::function<void()> OnJournalChange;
    // "Copying image %d of %d of patient '%s'" before each copy.
    std::function<void(const std::string&)> OnProgress;

private:
    void JournalChanged();
    std::string PrepareDestination(const std::vector<std::string>& Sources);
    void CopyImages(const std::string& Source, const std::string& Destination);
    void UndoAction(const TDbMergeAction& Action);

    const THvxLangIntf* lang_;
    const bool& aborted_;
    IntfPtr<IO3DbReadConnection> read_;
    IntfPtr<IO3DbReadAdvancedConnection> readAdvanced_;
    IntfPtr<IO3DbInsertConnection> insert_;
    IntfPtr<IO3DbDeleteConnection> delete_;
    IntfPtr<IO3DbPatientLinkConnection> patientLink_;
    IntfPtr<IO3DbUpdateExternalPatientIDConnection> updateExternalId_;
    std::vector<TDbMergeAction> journal_;
};

}  // namespace orbenta
