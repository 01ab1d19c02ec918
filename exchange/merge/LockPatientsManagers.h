// The lock phase of a merge: the source patients are taken out of use before the execution. In
// the database a patient's key (patient-ID mode) or its external ID (external-ID mode) gets "~"
// appended; in the file database its folder gets "_merge" appended. Every lock is journaled
// before it is taken and releasing one that was never taken does nothing, so that a crash in
// the middle is released cleanly. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/storage_api/DbRecordConnections.h"

namespace orbenta {

class TDbConnection;

// PadIdKey30 of the plain key followed by "~".
std::string MergeLockedDbKey(const std::string& Key);

class TDbLockPatientsManager {
public:
    // Requires IO3DbReadConnection and IO3DbDeleteConnection; with neither
    // IO3DbUpdatePatientIdConnection nor IO3DbUpdateExternalPatientIDConnection raises "Database
    // does not support patching external patient ID's"; external-ID mode also requires
    // IO3DbPatientLinkConnection.
    TDbLockPatientsManager(const bool& Aborted, TDbConnection& Storage);

    bool ExternalIdMode() const { return bool(updateExternalId_); }

    // Raises "Cannot lock patients in DB, because there are still locked patients" while entries
    // are held. Sources are the practice program's IDs.
    void Lock(int32_t ClinicID, const std::vector<std::string>& Sources);
    // Releases every entry, last first; an entry that cannot be released stays.
    void UnlockAll();
    // Deletes every locked patient, last first; false when one could not be deleted (its entry stays).
    bool DeleteLocked();
    // The keys of the locked patients as the execution copies them: the locked keys in
    // patient-ID mode, the patients' own keys in external-ID mode.
    std::vector<std::string> SourceKeys() const;
    // The practice program's IDs of the entries.
    std::vector<std::string> EntryIds() const;
    // The names of the locked patients' folders: their own database keys as text, as every part
    // of the program names a patient's folder (PatientFolderOf).
    std::vector<std::string> FolderNames() const;

    int32_t ClinicID = 1;
    // Patient-ID mode: database keys; external-ID mode: the patient key, "=" and the external ID.
    std::vector<std::string> Entries;
    std::function<void(const std::string&)> OnProgress;
    std::function<void()> OnJournalChange;

private:
    void JournalChanged();
    void Unlock(const std::string& Entry);

    const bool& aborted_;
    IntfPtr<IO3DbReadConnection> read_;
    IntfPtr<IO3DbDeleteConnection> delete_;
    IntfPtr<IO3DbUpdatePatientIdConnection> updatePatientId_;
    IntfPtr<IO3DbUpdateExternalPatientIDConnection> updateExternalId_;
    IntfPtr<IO3DbPatientLinkConnection> patientLink_;
};

class TFdbLockPatientsManager {
public:
    // Raises "File database path not set" (-1011) or "File database path does not exist: " + the
    // path (-1012).
    TFdbLockPatientsManager(const std::string& FdbPath, const bool& Aborted);

    // Raises "Cannot lock patients in FDB, because there are still locked patients" while IDs
    // are held; "Could not lock Fdb folder: " + folder (-1006) when a folder does not move.
    // Sources are the patients' folder names (TDbLockPatientsManager::FolderNames).
    void Lock(int32_t ClinicID, const std::vector<std::string>& Sources);
    // Moves every locked folder back, last first; an ID whose folder cannot go back stays.
    void UnlockAll();
    // Deletes every locked folder with everything in it, last first; false when one stays.
    bool RemoveLocked();
    // Drops the IDs whose folder was never locked (no locked folder, the patient folder there):
    // what a crash between the journal and the move leaves.
    void ForgetUntaken();
    // The locked folder names of the locked IDs.
    std::vector<std::string> SourceNames() const;

    const std::string& FdbPath() const { return fdbPath_; }
    int32_t ClinicID = 1;
    std::vector<std::string> Ids;
    std::function<void(const std::string&)> OnProgress;
    std::function<void()> OnJournalChange;

private:
    void JournalChanged();

    std::string fdbPath_;
    const bool& aborted_;
};

// Raises the file-database path checks of the merge managers with the code as given (0: plain).
void CheckMergeFdbPath(const std::string& FdbPath, bool WithCodes);

}  // namespace orbenta
