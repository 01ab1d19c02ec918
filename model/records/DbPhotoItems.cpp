/*
 * Keeps a patient's photo records in one sorted string list under their image ids. NewPhoto only
 * builds a record from the patient's data; it enters the list through AddPhoto, which takes over
 * ownership. Clear and Delete report records to Going while these are still alive, then leave the
 * freeing to the base list.
 */
#include "model/records/DbPhotoItems.h"

#include "foundation/lang/HvxLang.h"
#include "model/records/PatientData.h"

namespace orbenta {

TDbPhotoItems::TDbPhotoItems(const TPatientData& Owner) : owner_(Owner)
{
    SetSorted(true);
    SetDuplicates(TDuplicates::dupError);
}

// The module's language manager is the application's owner context of new records.
std::unique_ptr<TPhotoData> TDbPhotoItems::NewPhoto()
{
    std::unique_ptr<TPhotoData> photo = TPhotoData::CreateFull(owner_.PatientID, owner_.BirthDate, owner_.FirstName,
                                                               owner_.LastName, "", 0, GlobalLangManager.get());
    photo->IsNewRecord = true;
    return photo;
}

void TDbPhotoItems::Clear()
{
    // The whole loop runs before the base frees anything, so during each call the other records
    // can still be read.
    if (Going && OwnsObjects)
        for (int i = 0; i < TObjStringList::Count(); ++i)
            if (const TPhotoData* photo = GetPhotoData(i)) Going(*photo);
    TObjStringList::Clear();
}

void TDbPhotoItems::Delete(int Index)
{
    if (Going && OwnsObjects && Index >= 0 && Index < TObjStringList::Count())
        if (const TPhotoData* photo = GetPhotoData(Index)) Going(*photo);
    TObjStringList::Delete(Index);
}

void TDbPhotoItems::AddPhoto(std::unique_ptr<TPhotoData>& Photo)
{
    // AddObject comes before release: if it raises on a duplicate id, Photo still owns the record.
    AddObject(Photo->ImageId, Photo.get());
    Photo.release();
}

TPhotoData* TDbPhotoItems::GetPhotoData(int32_t Index) const
{
    return static_cast<TPhotoData*>(Objects(Index));
}

TPhotoData* TDbPhotoItems::FindBySourceId(const std::string& SourceId) const
{
    for (int i = 0; i < TObjStringList::Count(); ++i)
        if (GetPhotoData(i)->SourceId == SourceId) return GetPhotoData(i);
    return nullptr;
}

std::unique_ptr<TObjStringList> TDbPhotoItems::GetSortedList() const
{
    auto list = std::make_unique<TObjStringList>();
    // The records still belong to this list; owning them here too would free them twice.
    list->OwnsObjects = false;
    list->SetSorted(true);
    // Photos created within the same second share a key, and both must stay.
    list->SetDuplicates(TDuplicates::dupAccept);
    for (int i = 0; i < TObjStringList::Count(); ++i)
        list->AddObject(FormatDateTime("yyyy-mm-dd hh:nn:ss", GetPhotoData(i)->CreatedTime), GetPhotoData(i));
    return list;
}

}  // namespace orbenta
