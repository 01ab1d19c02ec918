/*
 * Keeps one patient's replication state in nested value lists and reads the patient list of a
 * clinic. The image methods share one helper record, which is attached to an entry of "Images" and
 * then reads or writes that entry's fields. Searches by name go through EntryHasName and rely on
 * where it leaves the helper. Without an "Images" list these methods find nothing and change
 * nothing.
 */
#include "model/records/ReplicationValues.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

// The helper is made once, unversioned whatever the patient record itself is, and then reused for
// each entry.
TReplicatePatientInfoExt::TReplicatePatientInfoExt(bool versioned)
    : TObSortedPersistentValuesClass(versioned), imageInfo_(MakeOwned<TReplicateImageInfo>(false))
{
}

TReplicatePatientInfoExt::~TReplicatePatientInfoExt() = default;

IntfPtr<IPersistentValues> TReplicatePatientInfoExt::AddImage(const std::string& imageId,
                                                              const std::string& entryName, uint32_t crc,
                                                              TDateTime changedDate)
{
    IntfPtr<IPersistentValues> images = Images();
    if (!images) return {};
    IntfPtr<IPersistentValues> entry = images->AddValuesItem();
    // The helper must be attached before the setters run, because they write to whatever entry it
    // holds at that moment.
    imageInfo_->SetValues(entry.get(), true);
    imageInfo_->SetImageID(imageId);
    imageInfo_->SetEntryName(entryName);
    imageInfo_->SetChangedDate(changedDate);
    imageInfo_->SetImageCrc(crc);
    return entry;
}

int32_t TReplicatePatientInfoExt::GetImageCount() const
{
    IntfPtr<IPersistentValues> images = Images();
    return images ? images->GetCount() : 0;
}

IntfPtr<IPersistentValues> TReplicatePatientInfoExt::GetImage(int32_t index) const
{
    IntfPtr<IPersistentValues> images = Images();
    if (!images) return {};
    return Supports<IPersistentValues>(images->GetItem(index));
}

// Moves the helper to the entry even when the name differs. After true, the caller can read the
// entry's other fields through imageInfo_. Names are compared exactly, so case and padding count.
bool TReplicatePatientInfoExt::EntryHasName(IPersistentValues& images, int32_t index, const std::string& entryName)
{
    IntfPtr<IPersistentValues> entry = Supports<IPersistentValues>(images.GetItem(index));
    if (!entry) return false;
    imageInfo_->SetValues(entry.get(), false);
    return imageInfo_->GetEntryName() == entryName;
}

std::string TReplicatePatientInfoExt::FindImageInfo(const std::string& entryName)
{
    // An empty name would otherwise match an entry that has no name.
    if (entryName.empty()) return {};
    IntfPtr<IPersistentValues> images = Images();
    if (!images) return {};
    // From the last entry: of several entries with one name the last one added wins.
    for (int32_t i = images->GetCount() - 1; i >= 0; --i) {
        // The helper still sits on the matching entry, so the id comes from there. With the name
        // at indexes 0 and 2 of three entries, the id at 2 is answered and 0 is not visited.
        if (EntryHasName(*images, i, entryName)) return imageInfo_->GetImageID();
    }
    return {};
}

bool TReplicatePatientInfoExt::ContainsImage(const std::string& entryName)
{
    if (entryName.empty()) return false;
    IntfPtr<IPersistentValues> images = Images();
    if (!images) return false;
    for (int32_t i = images->GetCount() - 1; i >= 0; --i) {
        if (EntryHasName(*images, i, entryName)) return true;
    }
    return false;
}

void TReplicatePatientInfoExt::RemoveImageInfo(const std::string& entryName)
{
    if (entryName.empty()) return;
    IntfPtr<IPersistentValues> images = Images();
    if (!images) return;
    // From the last entry, so that a deletion does not move the entries still to visit.
    for (int32_t i = images->GetCount() - 1; i >= 0; --i) {
        if (EntryHasName(*images, i, entryName)) {
            // The helper lets go first, so it does not stay attached to an entry that has left the
            // list. The loop then goes on to find duplicates.
            imageInfo_->ReleaseValues();
            images->Delete(i);
        }
    }
}

int32_t TReplicatePatientList::GetPatientCount() const
{
    // A missing list gives 0, so a loop up to this count does not reach Entry, which would raise.
    IntfPtr<IPersistentValues> patients = GetList("Patients");
    return patients ? patients->GetCount() : 0;
}

IntfPtr<IPersistentValues> TReplicatePatientList::Entry(int32_t index) const
{
    IntfPtr<IPersistentValues> patients = GetList("Patients");
    // A missing list makes every index invalid. With three patients, 0 to 2 pass while -1 and 3
    // raise.
    if (!patients || index < 0 || index >= patients->GetCount())
        throw EListError(Format("List index out of bounds (%d)", index));
    return Supports<IPersistentValues>(patients->GetItem(index));
}

std::string TReplicatePatientList::GetPatientKey(int32_t index) const
{
    IntfPtr<IPersistentValues> entry = Entry(index);
    return entry ? entry->GetName() : std::string();
}

TDateTime TReplicatePatientList::GetChangedDate(int32_t index) const
{
    IntfPtr<IPersistentValues> entry = Entry(index);
    return entry ? entry->GetDateTime("ChangedDate", 0) : 0;
}

}  // namespace orbenta
