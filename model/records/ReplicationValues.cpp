#include "model/records/ReplicationValues.h"

namespace orbenta {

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

bool TReplicatePatientInfoExt::EntryHasName(IPersistentValues& images, int32_t index, const std::string& entryName)
{
    IntfPtr<IPersistentValues> entry = Supports<IPersistentValues>(images.GetItem(index));
    if (!entry) return false;
    imageInfo_->SetValues(entry.get(), false);
    return imageInfo_->GetEntryName() == entryName;
}

std::string TReplicatePatientInfoExt::FindImageInfo(const std::string& entryName)
{
    if (entryName.empty()) return {};
    IntfPtr<IPersistentValues> images = Images();
    if (!images) return {};
    // From the last entry: of several entries with one name the last one added wins.
    for (int32_t i = images->GetCount() - 1; i >= 0; --i) {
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
            imageInfo_->ReleaseValues();
            images->Delete(i);
        }
    }
}

}  // namespace orbenta
