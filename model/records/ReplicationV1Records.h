// The version-1 replication records the storage backends fill for the replication client: per
// patient whether it exists, its record and its live images (key, checksum of the image data,
// GUID, change time); per clinic the list of patient links with their change times. Plain
// records with one owner; the client converts them into its value records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/records/PatientData.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

struct TReplicationV1ImageInfo {
    std::string ImageId;    // "v" and the image's number, widened by PadIdKey20
    uint32_t Checksum = 0;  // BufferCrc32 of the image data's first 2001 bytes; 0 without data
    std::string ImageGuid;
    TDateTime ChangeTime = 0;
};

class TReplicationV1ImageInfoList {
public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // Raises EListError for an index outside 0..Count()-1.
    TReplicationV1ImageInfo& GetItem(int32_t Index) const;
    // Appends an entry with these values and answers it.
    TReplicationV1ImageInfo& Add(const std::string& ImageId, uint32_t Checksum, const std::string& ImageGuid,
                                 TDateTime ChangeTime);

private:
    std::vector<std::unique_ptr<TReplicationV1ImageInfo>> items_;
};

class TReplicationV1PatientInfo {
public:
    TDbPatient Patient;  // its deleted-images text holds the GUIDs of the deleted images
    TReplicationV1ImageInfoList Images;
    bool PatientExists = false;
};

struct TReplicationV1PatientInfoSmall {
    std::string PatientLink;
    TDateTime ChangeTime = 0;
};

class TReplicationV1PatientInfoSmallList {
public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // Raises EListError for an index outside 0..Count()-1.
    const TReplicationV1PatientInfoSmall& GetItem(int32_t Index) const;
    void Add(TReplicationV1PatientInfoSmall Item) { items_.push_back(std::move(Item)); }

private:
    std::vector<TReplicationV1PatientInfoSmall> items_;
};

// Appends the entry (PatientID, ChangeTime) to List.
void AddReplicationPatientInfo(TReplicationV1PatientInfoSmallList& List, const std::string& PatientID,
                               TDateTime ChangeTime);

}  // namespace orbenta
