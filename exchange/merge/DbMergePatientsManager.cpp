/*
 * Copies the images of the source patients to one destination patient in the database and can take
 * the inserts back. Merge finds or creates the destination and then copies source by source; the
 * source records are only read. Both steps write to journal_: an entry goes in before its insert
 * and is reported through OnJournalChange, so the owner can store it in time. Undo walks that
 * journal backwards and finds each record by its key or, where the key is still missing, by the
 * patient's link or the image's GUID.
 */
#include "exchange/merge/DbMergePatientsManager.h"

#include "exchange/merge/MergeErrors.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "foundation/util/TextUtils.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbConnection.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

// What a copy loads of a source image: the whole record, both thumbnails and the image data.
constexpr uint8_t MergeImageReadMask = 30;
// The first value goes with a patient whose key is set here, the second with a linked patient
// whose key comes back from the insert.
constexpr uint8_t MergeNewPatientFlags = 2;
constexpr uint8_t MergeNewLinkedPatientFlags = 3;
constexpr uint8_t MergeImageDeleteFlags = 4;

// Turns a missing interface into an exception that names it, so read_, insert_ and delete_ are not
// null once the constructor has finished.
template <class I>
IntfPtr<I> RequiredMergeInterface(TDbConnection& Storage, const char* Name)
{
    IntfPtr<I> intf = Storage.GetInterface<I>();
    if (!intf) throw Exception(std::string("Database does not support ") + Name + " interface");
    return intf;
}

}  // namespace

TDbMergePatientsManager::TDbMergePatientsManager(const THvxLangIntf* Lang, const bool& Aborted, TDbConnection& Storage)
    : lang_(Lang), aborted_(Aborted)
{
    read_ = RequiredMergeInterface<IO3DbReadConnection>(Storage, "IO3DbReadConnection");
    insert_ = RequiredMergeInterface<IO3DbInsertConnection>(Storage, "IO3DbInsertConnection");
    delete_ = RequiredMergeInterface<IO3DbDeleteConnection>(Storage, "IO3DbDeleteConnection");
    // Optional: without it a merge still runs, but Undo cannot look up an image by its GUID.
    readAdvanced_ = Storage.GetInterface<IO3DbReadAdvancedConnection>();
    patientLink_ = Storage.GetInterface<IO3DbPatientLinkConnection>();
    updateExternalId_ = Storage.GetInterface<IO3DbUpdateExternalPatientIDConnection>();
    // With links but no update interface, ExternalIdMode would answer false and the destination
    // would be treated as a plain key, so such a storage is refused.
    if (patientLink_ && !updateExternalId_) throw Exception("Database does not support patching external patient ID's");
}

void TDbMergePatientsManager::JournalChanged()
{
    // Runs before the caller goes on: if the callback throws ahead of an insert, that insert is
    // not reached.
    if (OnJournalChange) OnJournalChange();
}

void TDbMergePatientsManager::Merge(int32_t Clinic, const std::string& Destination, std::string& DestinationKey,
                                    const std::vector<std::string>& Sources)
{
    // Cleared first, so that a merge that throws early does not leave an old key with the caller.
    DestinationKey.clear();
    if (Destination.empty())
        throw EMergePatientsException("Destination patient id cannot be empty", mpeNoDestination);
    // Kept as members because PrepareDestination reads them now and UndoAction needs them later to
    // find the records.
    ClinicID = Clinic;
    DestinationID = Destination;
    DestinationKey = PrepareDestination(Sources);
    for (const std::string& source : Sources) CopyImages(source, DestinationKey);
}

std::string TDbMergePatientsManager::PrepareDestination(const std::vector<std::string>& Sources)
{
    TDbPatient work;
    if (!ExternalIdMode()) {
        const std::string key = PadIdKey30(DestinationID);
        // A patient that already exists gets no journal entry, so Undo will not delete it.
        if (read_->SelectPatient(ClinicID, key, work, false)) return key;
        work.Data().Clear();
        // The first source serves as the template for the new patient's data. Without sources,
        // only the clinic and the key are filled in.
        if (!Sources.empty()) read_->SelectPatient(ClinicID, Sources.front(), work, false);
        work.Data().DentistID = ClinicID;
        work.Data().PatientID = key;
        // Kind 0 is a created patient. Its key is known before the insert, so the entry needs no
        // second update.
        journal_.push_back({0, key, {}, {}});
        JournalChanged();
        std::string stored;
        int32_t photoDb = 0;
        insert_->InsertPatient(work, MergeNewPatientFlags, stored, photoDb);
        return key;
    }
    {
        // A dataset holds its transaction open: it must be gone before anything is written, or
        // the writes would commit only with it.
        IntfPtr<IObDbDataSet> linked;
        patientLink_->SelectPatientsByLink(ClinicID, DestinationID, true, linked);
        if (linked && !linked->Eof()) {
            linked->ReadCurrent(work);
            // The first linked patient is the destination; it existed before, so it is not
            // journaled either.
            return work.Data().PatientID;
        }
    }
    // The lock phase left the sources' own keys: the template is looked up by key.
    work.Data().Clear();
    if (!Sources.empty()) read_->SelectPatient(ClinicID, Sources.front(), work, false);
    work.Data().DentistID = ClinicID;
    // The template's own key must go, or the insert would carry the source's key. The link in
    // PatientSrcID is what UndoAction searches by if the new key never arrives.
    work.Data().PatientID.clear();
    work.Data().PatientSrcID = DestinationID;
    // Journaled without its key: a crash before the answer leaves it to be found by its link.
    journal_.push_back({0, {}, {}, {}});
    JournalChanged();
    std::string key;
    int32_t photoDb = 0;
    insert_->InsertPatient(work, MergeNewLinkedPatientFlags, key, photoDb);
    // The last entry is still the one pushed above, as nothing else is journaled in between.
    journal_.back().PatientKey = key;
    JournalChanged();
    return key;
}

void TDbMergePatientsManager::CopyImages(const std::string& Source, const std::string& Destination)
{
    std::vector<std::string> ids;
    {
        // The ids are collected first and the dataset is released at the end of this block, so
        // that it is not open during the inserts below. No dataset counts as no images.
        IntfPtr<IObDbDataSet> rows = read_->SelectPatientImages2D(ClinicID, Source, 0);
        for (; rows && !rows->Eof(); rows->Next()) {
            TDbImage2D row(lang_);
            rows->ReadCurrent(row);
            ids.push_back(row.GetImageId());
        }
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        const std::string& id = ids[i];
        // Tested before the image is journaled, so an abort does not fall between an entry and its
        // insert.
        CheckMergeAbort(aborted_);
        if (OnProgress)
            OnProgress(Format("Copying image %d of %d of patient '%s'", static_cast<int32_t>(i + 1),
                              static_cast<int32_t>(ids.size()), UnpadIdKey(Source)));
        TDbImage2D image(lang_);
        read_->SelectImage2D(ClinicID, Source, id, image, MergeImageReadMask);
        // From here on the loaded record belongs to the destination; inserting it creates the
        // copy.
        image.SetPatientId(Destination);
        // The copy keeps the image's GUID, which finds it again when its insert was cut off.
        if (image.GetImageGuid().empty()) image.SetImageGuid(NewGuidStr(false, false));
        // Kind 1 is a copied image. ImageId stays empty until the insert answers; until then the
        // GUID identifies the copy.
        journal_.push_back({1, Destination, {}, image.GetImageGuid()});
        JournalChanged();
        std::string newId, guid;
        int32_t number = 0;
        insert_->InsertImage2D(image, false, 0, newId, guid, number);
        journal_.back().ImageId = newId;
        JournalChanged();
    }
}

void TDbMergePatientsManager::UndoAction(const TDbMergeAction& Action)
{
    if (Action.Kind == 0) {
        std::string key = Action.PatientKey;
        // No patient under the link means the insert never took place, so there is nothing to undo
        // and the entry counts as done.
        if (key.empty() && ExternalIdMode() && !patientLink_->GetPatientIDByLink(ClinicID, DestinationID, key)) return;
        // The existence test covers an entry that was journaled with its key but whose insert did
        // not run.
        if (!key.empty() && read_->PatientExists(ClinicID, key)) delete_->DeletePatient(ClinicID, key, {});
        return;
    }
    std::string id = Action.ImageId;
    if (id.empty()) {
        if (!readAdvanced_ || Action.ImageGuid.empty() ||
            !readAdvanced_->PatientImageGuidExists(ClinicID, Action.PatientKey, Action.ImageGuid, id))
            return;
    }
    delete_->DeleteImage2D(ClinicID, Action.PatientKey, id, MergeImageDeleteFlags);
}

void TDbMergePatientsManager::Undo()
{
    // Counts down without wrapping below zero: three entries are visited as 2, 1, 0. A created
    // patient is journaled before its images, so the images go first.
    for (size_t i = journal_.size(); i-- > 0;) {
        try {
            UndoAction(journal_[i]);
            // Erasing at i moves only entries already visited. If entry 1 of 0 to 2 fails, it
            // alone remains and can be tried again.
            journal_.erase(journal_.begin() + static_cast<std::ptrdiff_t>(i));
            JournalChanged();
        } catch (const std::exception& e) {
            LogDatabase(std::string("Undo of a merge step failed: ") + e.what(), llInfo);
        }
    }
}

}  // namespace orbenta
