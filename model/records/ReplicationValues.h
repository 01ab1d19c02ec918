// Value records of replication: what one site holds of a patient (the patient's values, whether
// the patient still exists, and per image its id, checksum and change date under a key both sites
// share), and the data versions of a database and its server.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/records/ObPersistentValuesClass.h"

namespace orbenta {

// One image entry (sorted, not versioned). The entry's own name is the key both sites know the
// image by (the replication client uses the image's GUID); "ImageID" is the id at this site.
class TReplicateImageInfo : public TObSortedPersistentValuesClass {
public:
    explicit TReplicateImageInfo(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}
    static std::unique_ptr<TReplicateImageInfo> Create() { return CreateNew<TReplicateImageInfo>(false); }

    std::string GetImageID() const { return GetStr("ImageID"); }
    void SetImageID(const std::string& v) { SetStr("ImageID", v); }
    uint32_t GetImageCrc() const { return GetCard("ImageCrc"); }
    void SetImageCrc(uint32_t v) { SetCard("ImageCrc", v); }
    TDateTime GetChangedDate() const { return GetDate("ChangedDate"); }
    void SetChangedDate(TDateTime v) { SetDate("ChangedDate", v); }
    std::string GetEntryName() const { return Values() ? Values()->GetName() : std::string(); }
    void SetEntryName(const std::string& v)
    {
        if (Values()) Values()->SetName(v);
    }
};

// The replication state of one patient at one site (sorted, versioned). Image entries live in
// "Images"; an internal TReplicateImageInfo is attached in turn to the entry being worked on.
class TReplicatePatientInfoExt : public TObSortedPersistentValuesClass {
public:
    explicit TReplicatePatientInfoExt(bool versioned = true);
    ~TReplicatePatientInfoExt() override;
    static std::unique_ptr<TReplicatePatientInfoExt> Create() { return CreateNew<TReplicatePatientInfoExt>(true); }

    // The patient, a pv::TPatient.
    IntfPtr<IPersistentValues> GetPatient() const { return GetList("Patient"); }
    // The keys of images deleted at this site.
    IntfPtr<IPersistentValues> GetDeletedImages() const { return GetList("DeletedImages"); }
    // False when the patient is deleted at this site.
    bool GetPatientExists() const { return GetBool("PatientExists", true); }
    void SetPatientExists(bool v) { SetBool("PatientExists", v); }
    void SetChangedDate(TDateTime v) { SetDate("ChangedDate", v); }

    // Appends an entry named entryName with the image id, change date and checksum; returns it
    // (none without a list).
    IntfPtr<IPersistentValues> AddImage(const std::string& imageId, const std::string& entryName, uint32_t crc,
                                        TDateTime changedDate);
    int32_t GetImageCount() const;
    // The entry at index; raises "List index out of bounds (<index>)" outside the entries.
    IntfPtr<IPersistentValues> GetImage(int32_t index) const;

    // The image id of the last-added entry of that name; empty for none or an empty name.
    std::string FindImageInfo(const std::string& entryName);
    bool ContainsImage(const std::string& entryName);
    // Deletes every entry of that name; nothing for an empty name.
    void RemoveImageInfo(const std::string& entryName);

private:
    // "Images", or none without a list.
    IntfPtr<IPersistentValues> Images() const { return GetList("Images"); }
    // The entry at index when its name is entryName, with the internal record attached to it.
    bool EntryHasName(IPersistentValues& images, int32_t index, const std::string& entryName);

    std::unique_ptr<TReplicateImageInfo> imageInfo_;
};

// A clinic's patients at one site as its server lists them (sorted): the nested "Patients" holds
// one entry per patient, named by the patient key widened to 30 characters, with its
// "ChangedDate".
class TReplicatePatientList : public TObSortedPersistentValuesClass {
public:
    explicit TReplicatePatientList(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}

    int32_t GetPatientCount() const;
    // The entry's name as the server sent it (padded); raises "List index out of bounds (<index>)".
    std::string GetPatientKey(int32_t index) const;
    TDateTime GetChangedDate(int32_t index) const;

private:
    IntfPtr<IPersistentValues> Entry(int32_t index) const;
};

// The data versions of a database and of its server (sorted).
class TDatabaseInfo : public TObSortedPersistentValuesClass {
public:
    explicit TDatabaseInfo(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}
    static std::unique_ptr<TDatabaseInfo> Create() { return CreateNew<TDatabaseInfo>(false); }

    std::string GetDataVersion() const { return GetStr("DataVersion"); }
    std::string GetServerDataVersion() const { return GetStr("ServerDataVersion"); }
};

}  // namespace orbenta
