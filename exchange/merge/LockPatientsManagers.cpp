/*
 * Takes the source patients out of use for a merge by renaming them, and later either gives them
 * back or deletes them. One manager does this for the database records, the other for the patient
 * folders; the folder names the first one derives from its entries are what the second one locks.
 * Each keeps a list that serves as its journal: Lock adds an entry before the change, and the
 * release or deletion takes it off after it succeeded. ClinicID belongs to that list and has to
 * match it whenever the list is worked through. Lock refuses to start while the list still holds
 * anything.
 */
#include "exchange/merge/LockPatientsManagers.h"

#include <filesystem>
#include <system_error>

#include "exchange/merge/MergeErrors.h"
#include "exchange/merge/MergePatientFolders.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbConnection.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace fs = std::filesystem;

namespace {

// A failure while releasing or undoing is logged and the entry stays.
void LogMergeLockFailure(const std::string& Text) { LogDatabase("Merge of patients: " + Text, llInfo); }

// The patient key and the external ID of an external-ID entry.
std::pair<std::string, std::string> SplitMergeLockEntry(const std::string& Entry)
{
    // The cut is at the first "=", so an external ID may contain that sign but a patient key must
    // not: "k1=a=b" gives "k1" and "a=b". An entry without the sign is all key, with an empty ID.
    const size_t sign = Entry.find('=');
    if (sign == std::string::npos) return {Entry, {}};
    return {Entry.substr(0, sign), Entry.substr(sign + 1)};
}

}  // namespace

// The padding comes off first so that the mark follows the ID's own text: for the ID 12 the result
// is the padded form of "12~". Expects a key that is not locked yet, as a locked one would get a
// second mark.
std::string MergeLockedDbKey(const std::string& Key) { return PadIdKey30(UnpadIdKey(Key) + "~"); }

// WithCodes chooses between the numbered exception, which the folder lock uses, and the plain one
// of the folder merge. A path that cannot be examined or that names a file counts as missing.
void CheckMergeFdbPath(const std::string& FdbPath, bool WithCodes)
{
    if (FdbPath.empty()) {
        if (WithCodes) throw EMergePatientsException("File database path not set", mpeFdbPathNotSet);
        throw Exception("File database path not set");
    }
    std::error_code error;
    if (!fs::is_directory(FdbPath, error)) {
        if (WithCodes)
            throw EMergePatientsException("File database path does not exist: " + FdbPath, mpeFdbPathMissing);
        throw Exception("File database path does not exist: " + FdbPath);
    }
}

// ---- TDbLockPatientsManager ----

TDbLockPatientsManager::TDbLockPatientsManager(const bool& Aborted, TDbConnection& Storage) : aborted_(Aborted)
{
    read_ = Storage.GetInterface<IO3DbReadConnection>();
    if (!read_) throw Exception("Database does not support IO3DbReadConnection interface");
    delete_ = Storage.GetInterface<IO3DbDeleteConnection>();
    if (!delete_) throw Exception("Database does not support IO3DbDeleteConnection interface");
    // If the storage offers both interfaces, external-ID mode wins, because ExternalIdMode looks
    // only at updateExternalId_.
    updatePatientId_ = Storage.GetInterface<IO3DbUpdatePatientIdConnection>();
    updateExternalId_ = Storage.GetInterface<IO3DbUpdateExternalPatientIDConnection>();
    if (!updatePatientId_ && !updateExternalId_) throw Exception("Database does not support patching external patient ID's");
    if (updateExternalId_) {
        patientLink_ = Storage.GetInterface<IO3DbPatientLinkConnection>();
        if (!patientLink_) throw Exception("Database is missing IO3DbPatientLinkConnection interface");
    }
}

void TDbLockPatientsManager::JournalChanged()
{
    if (OnJournalChange) OnJournalChange();
}

void TDbLockPatientsManager::Lock(int32_t Clinic, const std::vector<std::string>& Sources)
{
    if (!Entries.empty()) throw Exception("Cannot lock patients in DB, because there are still locked patients");
    // Releasing and deleting use this stored clinic, since the entries themselves do not name one.
    ClinicID = Clinic;
    for (const std::string& id : Sources) {
        CheckMergeAbort(aborted_);
        if (OnProgress) OnProgress(Format("Locking patient '%s' in DB", id));
        if (!ExternalIdMode()) {
            const std::string key = PadIdKey30(id);
            // An ID without a patient is passed over without an error and leaves no entry.
            if (!read_->PatientExists(ClinicID, key)) continue;
            // If the run ends before the key is changed, the entry names a locked key that does
            // not exist, and Unlock then leaves the patient alone.
            Entries.push_back(key);
            JournalChanged();
            updatePatientId_->UpdatePatientID(ClinicID, key, MergeLockedDbKey(key));
            continue;
        }
        // One external ID can be linked to several patients. Each of them gets its own entry, so
        // they are released and deleted one by one.
        std::vector<std::string> keys;
        {
            // The dataset's transaction ends before the writes, which then commit one by one.
            IntfPtr<IObDbDataSet> linked;
            patientLink_->SelectPatientsByLink(ClinicID, id, true, linked);
            for (; linked && !linked->Eof(); linked->Next()) {
                TDbPatient patient;
                linked->ReadCurrent(patient);
                keys.push_back(patient.Data().PatientID);
            }
        }
        for (const std::string& key : keys) {
            // Journaled first: releasing a lock not taken sets the ID it already has.
            Entries.push_back(key + "=" + id);
            JournalChanged();
            updateExternalId_->UpdateExternalPatientID(ClinicID, key, id + "~");
        }
    }
}

// In patient-ID mode the locked key is worked out again from the entry, which holds the original
// one. In external-ID mode the patient key never changed, so the old ID is simply written back.
void TDbLockPatientsManager::Unlock(const std::string& Entry)
{
    if (!ExternalIdMode()) {
        const std::string locked = MergeLockedDbKey(Entry);
        if (read_->PatientExists(ClinicID, locked)) updatePatientId_->UpdatePatientID(ClinicID, locked, Entry);
        return;
    }
    const auto [key, id] = SplitMergeLockEntry(Entry);
    updateExternalId_->UpdateExternalPatientID(ClinicID, key, id);
}

void TDbLockPatientsManager::UnlockAll()
{
    // Counting down lets an entry be erased without shifting those still to be visited, and the
    // test before the decrement ends the loop at zero despite the unsigned index.
    for (size_t i = Entries.size(); i-- > 0;) {
        try {
            Unlock(Entries[i]);
            // Reached only if Unlock did not throw. A failed entry stays for another attempt, and
            // until it is gone Lock refuses new patients.
            Entries.erase(Entries.begin() + static_cast<std::ptrdiff_t>(i));
            JournalChanged();
        } catch (const std::exception& e) {
            LogMergeLockFailure(Format("could not unlock '%s': %s", Entries[i], e.what()));
        }
    }
}

bool TDbLockPatientsManager::DeleteLocked()
{
    bool all = true;
    for (size_t i = Entries.size(); i-- > 0;) {
        try {
            if (!ExternalIdMode()) {
                const std::string locked = MergeLockedDbKey(Entries[i]);
                // Gone already: a run that was cut off deleted it.
                if (read_->PatientExists(ClinicID, locked)) delete_->DeletePatient(ClinicID, locked, {});
            } else {
                const auto [key, id] = SplitMergeLockEntry(Entries[i]);
                // The lock changed only the external ID here, so the patient is looked up under
                // its own key and the deletion is given the marked ID.
                if (read_->PatientExists(ClinicID, key)) delete_->DeletePatient(ClinicID, key, id + "~");
            }
            Entries.erase(Entries.begin() + static_cast<std::ptrdiff_t>(i));
            JournalChanged();
        } catch (const std::exception& e) {
            // One failure does not end the loop; the remaining patients are still deleted and the
            // caller learns of it from the result.
            all = false;
            LogMergeLockFailure(Format("could not delete the source patient '%s': %s", Entries[i], e.what()));
        }
    }
    return all;
}

// Worked out from the entries on each call, so it has to be read before they are released or
// deleted. The entry "k1=77" gives "k1" here, 77 from EntryIds and the unpadded "k1" from
// FolderNames.
std::vector<std::string> TDbLockPatientsManager::SourceKeys() const
{
    std::vector<std::string> keys;
    for (const std::string& entry : Entries)
        keys.push_back(ExternalIdMode() ? SplitMergeLockEntry(entry).first : MergeLockedDbKey(entry));
    return keys;
}

// In external-ID mode an ID linked to two patients appears twice, once for each entry.
std::vector<std::string> TDbLockPatientsManager::EntryIds() const
{
    std::vector<std::string> ids;
    for (const std::string& entry : Entries)
        ids.push_back(ExternalIdMode() ? SplitMergeLockEntry(entry).second : UnpadIdKey(entry));
    return ids;
}

// Uses the key without the lock mark even in patient-ID mode, because locking the record does not
// rename the folder.
std::vector<std::string> TDbLockPatientsManager::FolderNames() const
{
    std::vector<std::string> names;
    for (const std::string& entry : Entries)
        names.push_back(UnpadIdKey(ExternalIdMode() ? SplitMergeLockEntry(entry).first : entry));
    return names;
}

// ---- TFdbLockPatientsManager ----

TFdbLockPatientsManager::TFdbLockPatientsManager(const std::string& FdbPath, const bool& Aborted)
    : fdbPath_(FdbPath), aborted_(Aborted)
{
    CheckMergeFdbPath(FdbPath, true);
}

void TFdbLockPatientsManager::JournalChanged()
{
    if (OnJournalChange) OnJournalChange();
}

void TFdbLockPatientsManager::Lock(int32_t Clinic, const std::vector<std::string>& Sources)
{
    if (!Ids.empty()) throw Exception("Cannot lock patients in FDB, because there are still locked patients");
    ClinicID = Clinic;
    for (const std::string& id : Sources) {
        CheckMergeAbort(aborted_);
        if (OnProgress) OnProgress(Format("Locking patient '%s' in FDB", id));
        const std::string folder = MergePatientFolder(fdbPath_, ClinicID, id);
        const std::string locked = MergePatientFolder(fdbPath_, ClinicID, MergeLockedFolderName(id));
        std::error_code error;
        // A patient without a folder has nothing to lock and gets no entry. A link in place of the
        // folder is passed over too.
        if (!fs::is_directory(fs::symlink_status(folder, error))) continue;
        // A locked folder left behind must not be replaced (rename would take an empty one's place).
        if (fs::exists(fs::symlink_status(locked, error)))
            throw EMergePatientsException("Could not lock Fdb folder: " + folder, mpeFdbFolderNotLocked);
        Ids.push_back(id);
        JournalChanged();
        fs::rename(folder, locked, error);
        if (error) {
            // Nothing was moved, so the ID must not stay: UnlockAll would report its missing
            // locked folder as a failure. Folders locked earlier in this call remain locked and
            // listed.
            Ids.pop_back();
            JournalChanged();
            throw EMergePatientsException("Could not lock Fdb folder: " + folder, mpeFdbFolderNotLocked);
        }
    }
}

// Unlike the database release, a missing locked folder is a failure here and its ID stays. After a
// crash ForgetUntaken therefore has to run first, to drop the IDs whose folder was never moved.
void TFdbLockPatientsManager::UnlockAll()
{
    for (size_t i = Ids.size(); i-- > 0;) {
        const std::string& id = Ids[i];
        try {
            const std::string folder = MergePatientFolder(fdbPath_, ClinicID, id);
            const std::string locked = MergePatientFolder(fdbPath_, ClinicID, MergeLockedFolderName(id));
            std::error_code error;
            if (!fs::exists(fs::symlink_status(locked, error))) throw Exception("Locked Fdb folder does not exist: " + locked);
            // A folder that has appeared under the old name is neither replaced nor mixed with the
            // locked one; both stay as they are, and so does the ID.
            if (fs::exists(fs::symlink_status(folder, error)))
                throw Exception("Created Fdb folder after locking: " + folder);
            fs::rename(locked, folder, error);
            if (error) throw Exception("Could unlock Fdb folder: " + folder);
            Ids.erase(Ids.begin() + static_cast<std::ptrdiff_t>(i));
            JournalChanged();
        } catch (const std::exception& e) {
            LogMergeLockFailure(e.what());
        }
    }
}

// Whatever is still in the locked folders is deleted with them, so the files and CT recordings to
// be kept must have been moved out before.
bool TFdbLockPatientsManager::RemoveLocked()
{
    bool all = true;
    for (size_t i = Ids.size(); i-- > 0;) {
        try {
            const std::string locked = MergePatientFolder(fdbPath_, ClinicID, MergeLockedFolderName(Ids[i]));
            std::error_code error;
            // A folder that is already gone is no error for remove_all, so a deletion that was cut
            // off can be repeated and its ID is then dropped.
            fs::remove_all(locked, error);
            if (error) throw Exception(Format("Could not delete the locked folder %s: %s", locked, error.message()));
            Ids.erase(Ids.begin() + static_cast<std::ptrdiff_t>(i));
            JournalChanged();
        } catch (const std::exception& e) {
            all = false;
            LogMergeLockFailure(e.what());
        }
    }
    return all;
}

void TFdbLockPatientsManager::ForgetUntaken()
{
    for (size_t i = Ids.size(); i-- > 0;) {
        std::error_code error;
        const std::string folder = MergePatientFolder(fdbPath_, ClinicID, Ids[i]);
        const std::string locked = MergePatientFolder(fdbPath_, ClinicID, MergeLockedFolderName(Ids[i]));
        // Both conditions are needed. If the locked folder exists, the lock was taken; if neither
        // folder exists, it is unknown what happened. In both cases the ID stays.
        if (!fs::exists(fs::symlink_status(locked, error)) && fs::exists(fs::symlink_status(folder, error)))
            Ids.erase(Ids.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Gives the names the folders carry while locked, which is the form the folder merge needs to find
// its sources on disk.
std::vector<std::string> TFdbLockPatientsManager::SourceNames() const
{
    std::vector<std::string> names;
    for (const std::string& id : Ids) names.push_back(MergeLockedFolderName(id));
    return names;
}

}  // namespace orbenta
