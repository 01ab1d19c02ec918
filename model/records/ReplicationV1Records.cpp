/*
 * Stores and hands out the records that replication passes on: image entries and patient links.
 * Both lists append at the end and give entries out by a checked index, but image entries each
 * have their own heap block while patient links lie directly in the vector.
 */
#include "model/records/ReplicationV1Records.h"

#include "platform/rtl/Exceptions.h"

namespace orbenta {

TReplicationV1ImageInfo& TReplicationV1ImageInfoList::GetItem(int32_t Index) const
{
    if (Index < 0 || Index >= Count()) throw EListError::IndexOutOfBounds(Index);
    return *items_[static_cast<size_t>(Index)];
}

TReplicationV1ImageInfo& TReplicationV1ImageInfoList::Add(const std::string& ImageId, uint32_t Checksum,
                                                          const std::string& ImageGuid, TDateTime ChangeTime)
{
    // Only the pointer moves when the vector grows, so references answered earlier stay valid.
    items_.push_back(std::make_unique<TReplicationV1ImageInfo>(
        TReplicationV1ImageInfo{ImageId, Checksum, ImageGuid, ChangeTime}));
    return *items_.back();
}

const TReplicationV1PatientInfoSmall& TReplicationV1PatientInfoSmallList::GetItem(int32_t Index) const
{
    if (Index < 0 || Index >= Count()) throw EListError::IndexOutOfBounds(Index);
    // This refers into the vector's own storage, so a later Add may invalidate it.
    return items_[static_cast<size_t>(Index)];
}

void AddReplicationPatientInfo(TReplicationV1PatientInfoSmallList& List, const std::string& PatientID,
                               TDateTime ChangeTime)
{
    List.Add({PatientID, ChangeTime});
}

}  // namespace orbenta
