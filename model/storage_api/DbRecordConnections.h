// The storage API of clinics, patients and images: the interfaces through which every part of the
// program reads and writes stored records. A backend connection (TDbConnection) hands out the ones
// it implements by GUID; the storage controller (TObDbController) hands out its own forwarding
// implementation of each.
//
// Conventions of every method here:
// - ClinicID is the clinic ("dentist") number; 0 is invalid. Patient and image IDs are texts and
//   may arrive padded for sorting; backends strip the padding (UnpadIdKey) before use.
// - Records are passed by reference; the caller creates and owns them; a load fills the record it
//   is given. Query results come back as IObDbDataSet references held only by the caller.
// - Out arguments (non-const references to texts, numbers and datasets) are cleared first, so a
//   failed call leaves them empty.
// - Each method runs in a transaction level of its own connection and is atomic towards the
//   caller; failures are exceptions carrying a message.
// - One thread per connection; nothing is locked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/storage_api/DbImageRecordHooks.h"
#include "model/storage_api/ObDbDataSet.h"
#include "model/storage_api/SelectFilters.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

class TDbClinic;
class TDbPatient;
class TDbImage2D;  // the image row as an object; derives from TDBMediaItem (DbMediaItem.h)

// Parts of an image record that a read returns. Every read, also with a mask of 0, loads the
// image ID, patient ID, VNumber and the created, changed and inserted time.
inline constexpr uint8_t rmBaseRecord = 0x01;      // plus notes, tooth codes, pocket index
inline constexpr uint8_t rmFullRecord = 0x02;      // the base record and every other column
inline constexpr uint8_t rmSmallThumbnail = 0x04;
inline constexpr uint8_t rmLargeThumbnail = 0x08;  // with its format
inline constexpr uint8_t rmImageData = 0x10;       // the encoded image and its format

// Option bits of InsertPatient.
inline constexpr uint8_t ipoBackendSuppliesID = 0x01;
inline constexpr uint8_t ipoTouchChanged = 0x02;
inline constexpr uint8_t ipoKeepPhotoDb = 0x04;

// Flag bits of InsertImage2D and DeleteImage2D.
inline constexpr uint8_t ifTouchPatient = 0x01;
inline constexpr uint8_t ifRecomputeStatus = 0x02;
inline constexpr uint8_t ifSetCreatedTime = 0x04;  // InsertImage2D: a created time of 0 becomes now
inline constexpr uint8_t dfDeleteForGood = 0x04;   // DeleteImage2D: remove the row, not only mark it

// SortBy values of SelectPatientListEx (one column each).
inline constexpr int32_t psPatientID = 1;
inline constexpr int32_t psFirstName = 2;
inline constexpr int32_t psLastName = 4;
inline constexpr int32_t psBirthDate = 8;
inline constexpr int32_t psChangedTime = 16;
inline constexpr int32_t psSrcPatientID = 32;
inline constexpr int32_t psPhotoDb = 64;
inline constexpr int32_t psStatusIndex = 128;
inline constexpr int32_t psPatientLink = 256;

// A value of a patient list's sort column: Text for the names, the link and the source id, Date
// for the birth and change dates, Number for the patient id and the status.
struct TPatientListKey {
    std::string Text;
    TDateTime Date = 0;
    int32_t Number = 0;
};

// The properties every backend answers; required of every backend.
struct IObDbProperties : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{53D9E5A4-323E-4C40-A937-CA4C51752634}");
    // Patients carry an external patient ID (PatientLink) besides PatientID; callers then use
    // IO3DbPatientLinkConnection.
    virtual bool HasExtPatID() = 0;
    virtual bool SupportsMultiClinics() = 0;
    // True exactly where the backend also offers IO3DbUpdatePatientIdConnection.
    virtual bool CanChangePatientID() = 0;
    // The shared server folder of this database.
    virtual std::string GetFilesRoot() = 0;
    virtual void SetFilesRoot(const std::string& Folder) = 0;
    // The database stores veterinary patients.
    virtual bool GetVetDB() = 0;
    virtual void SetVetDB(bool Value) = 0;
    // Empty when the database holds none.
    virtual std::string GetDataVersion() = 0;
    virtual void SetDataVersion(const std::string& Version) = 0;
};

// Backends that keep image files outside the database answer this: the application core hands
// them the images folder of the storage configuration when it configures the database. Until a
// root is set, every file operation raises "External images root folder not assigned".
struct IO3DbExternalImages : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{D19A0AE1-8A1D-45F4-9E88-5B8839CE1164}");
    // Kept only when it differs from the current root.
    virtual void SetImagesRoot(const std::string& Folder) = 0;
    virtual std::string GetImagesRoot() = 0;
};

struct IO3DbReadConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{F6996C85-0D6E-433B-8685-CDD9B6DE706E}");
    // "major.minor", empty when the database has none.
    virtual std::string GetDbVersion() = 0;
    // All clinics (TDbClinic rows).
    virtual IntfPtr<IObDbDataSet> ClinicsLoad() = 0;
    // An unknown ID gives the record empty values; ask ClinicExists first.
    virtual void ClinicLoad(int32_t ClinicID, TDbClinic& Clinic) = 0;
    virtual int32_t GetClinicCount() = 0;
    // The clinic's patients with the list columns (TDbPatient rows).
    virtual IntfPtr<IObDbDataSet> SelectPatientList(int32_t ClinicID) = 0;
    virtual bool SelectPatient(int32_t ClinicID, const std::string& PatientID, TDbPatient& Patient,
                               bool ListFieldsOnly) = 0;
    virtual bool PatientExists(int32_t ClinicID, const std::string& PatientID) = 0;
    virtual bool ClinicExists(int32_t ClinicID) = 0;
    // An image with this ID exists and is not marked deleted.
    virtual bool ImageExists(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID) = 0;
    // The patient has a not-deleted image with this VNumber; ImageID receives its ID.
    virtual bool ImageVersionExists(int32_t ClinicID, const std::string& PatientID, int32_t VNumber,
                                    std::string& ImageID) = 0;
    // The patient's not-deleted images with the parts of ReadMask (TDbImage2D rows).
    virtual IntfPtr<IObDbDataSet> SelectPatientImages2D(int32_t ClinicID, const std::string& PatientID,
                                                        uint8_t ReadMask) = 0;
    virtual void SelectImage2D(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID,
                               TDbImage2D& Image, uint8_t ReadMask) = 0;
};

struct IO3DbReadAdvancedConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{B5BC716C-B7D5-4E2F-BB43-0A854D9C3DB9}");
    virtual bool PatientImageGuidExists(int32_t ClinicID, const std::string& PatientID, const std::string& ImageGuid,
                                        std::string& ImageID) = 0;
    virtual int32_t ClinicPatientCount(int32_t ClinicID) = 0;
    // Not-deleted images only.
    virtual int32_t PatientImageCount(int32_t ClinicID, const std::string& PatientID) = 0;
    // A clinic with exactly this name and description; fills Clinic from the first one.
    virtual bool LocateClinic(const std::string& ClinicName, const std::string& Description, TDbClinic& Clinic) = 0;
    virtual bool LocateClinicByLocID(int32_t ClinicLocID, TDbClinic& Clinic) = 0;
};

struct IO3DbSelectPatientListConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{4174E4C5-D9D8-4E4C-A1E1-80D7FF597E9A}");
    // The clinic's patients with the list columns, ordered by the one column SortBy names (ps...);
    // any other value adds no ordering.
    virtual IntfPtr<IObDbDataSet> SelectPatientListEx(int32_t ClinicID, int32_t SortBy, bool Ascending) = 0;
    // The ascending list of SelectPatientListEx split at Key, found through the sort column's
    // index: the patients whose sort value is not below Key in the list's order, or with Below
    // the ones before them (no value included) nearest first. None for a SortBy without order.
    virtual IntfPtr<IObDbDataSet> SelectPatientListFrom(int32_t ClinicID, int32_t SortBy, const TPatientListKey& Key,
                                                        bool Below) = 0;
};

struct IO3DbFindImages : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{79912B1D-2F0E-4453-8F2C-12BC391F5A00}");
    // The clinic's not-deleted images that pass every filter (none: all), newest created time
    // first; each row also carries the image's clinic ID. Filters stays the caller's.
    virtual void FindImages2D(uint8_t ReadMask, int32_t ClinicID, const TDbSelectFilters* Filters,
                              IntfPtr<IObDbDataSet>& Images) = 0;
    // The backend takes Filter over and frees it on every path. No filter: all patients of the
    // clinic with the list columns; one ID: that patient with the whole record; several: those
    // patients with the list columns.
    virtual void FindPatients(int32_t ClinicID, std::unique_ptr<TPatientsSelectFilter> Filter,
                              IntfPtr<IObDbDataSet>& Patients) = 0;
};

struct IO3DbInsertConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{E68B84EC-49D5-43D9-AA4F-ECB7F94D6C77}");
    // NewID: the clinic gets the highest existing ID plus 1 (1 in an empty table); otherwise it
    // keeps its own. ClinicID receives the ID used.
    virtual void InsertClinic(TDbClinic& Clinic, bool NewID, int32_t& ClinicID) = 0;
    // Options: ipo... bits. PatientID receives the ID stored, PhotoDb the image database chosen
    // (Paradox; 0 elsewhere).
    virtual void InsertPatient(TDbPatient& Patient, uint8_t Options, std::string& PatientID, int32_t& PhotoDb) = 0;
    // KeepNumber: the image keeps its VNumber, else the backend gives a new one. Flags: if... bits.
    virtual void InsertImage2D(TDbImage2D& Image, bool KeepNumber, uint8_t Flags, std::string& ImageID,
                               std::string& ImageGuid, int32_t& VNumber) = 0;
};

struct IO3DbUpdateConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{C929BA72-6550-49C9-B543-C1A366AE5275}");
    virtual void UpdateClinic(TDbClinic& Clinic) = 0;
    // Flag goes to the backend's hooks; Touch: the changed time becomes now.
    virtual void UpdatePatient(TDbPatient& Patient, uint8_t Flag, bool Touch) = 0;
    virtual void UpdatePatientChangedDate(int32_t ClinicID, const std::string& PatientID) = 0;
    // RecordOnly leaves the stored image data and the thumbnails' pictures untouched; Touch sets
    // the patient's changed time; Recompute recomputes the patient's image status mask.
    virtual void UpdateImage2D(TDbImage2D& Image, bool RecordOnly, bool Touch, bool Recompute) = 0;
};

struct IO3DbAdvancedUpdateConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{379F07D9-BEA7-447C-B711-BC3317B04B7D}");
    virtual void UpdateClinicID(int32_t OrgClinicID, int32_t NewClinicID) = 0;
    // Sets (SetBits) or clears the bits of Mask in the flags of all images of the patient.
    virtual void UpdateImages2DFlagsBit(int32_t ClinicID, const std::string& PatientID, int32_t Mask,
                                        bool SetBits) = 0;
};

struct IO3DbDeleteConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{FCA9C5CD-B85E-4163-802E-60CBDC3D2571}");
    // A clinic with patients fails with "Clinic %d has %d patients, can't delete".
    virtual void DeleteClinic(int32_t ClinicID) = 0;
    // The patient with all its images; PatientLink is the patient's link (PatientSrcID).
    virtual void DeletePatient(int32_t ClinicID, const std::string& PatientID, const std::string& PatientLink) = 0;
    // Flags: dfDeleteForGood removes the row, else it is marked deleted (restorable);
    // ifTouchPatient, ifRecomputeStatus as for inserts.
    virtual void DeleteImage2D(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID,
                               uint8_t Flags) = 0;
};

struct IO3DbMoveImageConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{5CA7B0C3-0749-48F0-8D61-8FAEA1C9D39E}");
    // Moves one image with all its data to another patient; Touch and Recompute concern the
    // patient that loses the image.
    virtual void MoveImageToPatient(int32_t OrgClinicID, const std::string& OrgPatientID, const std::string& ImageID,
                                    int32_t VNumber, int32_t NewClinicID, const std::string& NewPatientID, bool Touch,
                                    bool Recompute, std::string& NewImageID, int32_t& NewVNumber) = 0;
};

struct IO3DbUpdatePatientIdConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{F14C54A8-7636-45B5-B5BD-54D4C012A656}");
    // Renames a patient: its row, its images and the workstation entries that point at it.
    virtual void UpdatePatientID(int32_t ClinicID, const std::string& OrgPatientID,
                                 const std::string& NewPatientID) = 0;
};

struct IO3DbUpdateExternalPatientIDConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{9DAA735E-33DC-4BED-A9CE-16DA66654628}");
    virtual void UpdateExternalPatientID(int32_t ClinicID, const std::string& PatientID,
                                         const std::string& PatientLink) = 0;
};

// Lookups by the external patient ID, for backends whose HasExtPatID is true.
struct IO3DbPatientLinkConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{8A0F22E4-1473-428C-8DE2-EEB1D5360A04}");
    virtual bool SelectPatientByLink(int32_t ClinicID, const std::string& PatientLink, TDbPatient& Patient,
                                     bool ListFieldsOnly) = 0;
    virtual void SelectPatientsByLink(int32_t ClinicID, const std::string& PatientLink, bool ListFieldsOnly,
                                      IntfPtr<IObDbDataSet>& Patients) = 0;
    virtual bool GetPatientIDByLink(int32_t ClinicID, const std::string& PatientLink, std::string& PatientID) = 0;
    // A patient with this link has an image with this VNumber; both keys are returned.
    virtual bool LocateImageByLink(int32_t ClinicID, const std::string& PatientLink, int32_t VNumber,
                                   std::string& PatientID, std::string& ImageID) = 0;
};

// Images marked deleted: purged, listed and restored.
struct IO3DbDeletedImages : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{F1CEEF5B-3636-4A6C-B540-C9BC00E4E70F}");
    // Removes every marked image / those marked more than Days days ago.
    virtual void DeleteAllDeletedImages() = 0;
    virtual void DeleteOldDeletedImages(int32_t Days) = 0;
    // The patient's marked images with the parts of ReadMask (TDbImage2D rows).
    virtual IntfPtr<IObDbDataSet> SelectDeletedPatientImages2D(int32_t ClinicID, const std::string& PatientID,
                                                               uint8_t ReadMask) = 0;
    // Clears the mark; Touch sets the image's and the patient's changed time. NewImageID receives
    // the image's ID. Flags are reserved.
    virtual void RestoreDeletedImage(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID,
                                     bool Touch, uint8_t Flags, std::string& NewImageID) = 0;
};

// The check of stored image data against the checksum stored with it (a backend that keeps one).
struct IO3DbImageDataCheck : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{6B0F1E52-3C7A-4D2B-9E41-58A2D7C4F913}");
    // The images, marked ones included, whose stored data does not match its checksum, each by its
    // clinic, patient and image ID (plain); images stored without a checksum are not checked.
    virtual std::vector<TDbImageKeys> FindImagesWithDamagedData() = 0;
};

// Images by the time they were stored (their inserted time); a bound of 0 is none, both 0 raise.
struct IO3DbSavedDateConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{1030816B-AA59-4BA0-9EB4-318A38F3509E}");
    // Not-deleted images stored at or after FromDt and before ToDt.
    virtual int32_t GetCountOfImagesBySavedDateRange(TDateTime FromDt, TDateTime ToDt) = 0;
    // Marks those images deleted (now).
    virtual void DeleteImagesBySavedDateRange(TDateTime FromDt, TDateTime ToDt) = 0;
};

}  // namespace orbenta
