// The worker behind the Paradox connection: it holds the folder of the currently selected clinic
// (a clinic may keep its patients and images in a folder of its own, named in its row), keeps the
// tables of the main and the clinic folder open between operations, positions rows by key, edits
// rows with the locked-row question, hands out the numbers of new patients and images, and carries
// out the clinic and patient operations of the storage. A "database" of the engine is a folder.
//
// The connection owns one instance for its whole life (and a second, short-lived one while it
// moves an image between clinics). One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/storage_api/ObDbDataSet.h"
#include "model/storage_api/SelectFilters.h"
#include "storage/paradox/ParadoxFieldMaps.h"

namespace orbenta {

class TDbClinic;
class TDbConnection;
class TDbImage2D;
class TDbPatient;
class TDbPrinterProfile;
class TDbWorkstation;
class TReplicationV1PatientInfo;
class TReplicationV1PatientInfoSmallList;
class TStringList;
struct TDbWorkstationPatient;

class TObParadoxConnectionInstance {
public:
    // State stays the connection's and must outlive the instance.
    TObParadoxConnectionInstance(TDbConnection& Connection, const TParadoxConnectionState& State);
    ~TObParadoxConnectionInstance();
    TObParadoxConnectionInstance(const TObParadoxConnectionInstance&) = delete;
    TObParadoxConnectionInstance& operator=(const TObParadoxConnectionInstance&) = delete;

    // Opening raises "Orbenta Paradox database path not configured" without a database path and
    // counts the image tables of the database path; closing closes every table and forgets the
    // clinic. The flag takes the new value even when that fails.
    void SetActive(bool Active);
    bool Active() const { return active_; }

    TDbConnection& Connection() const { return connection_; }
    const TParadoxConnectionState& State() const { return state_; }
    // -1 when none is selected.
    int32_t CurrentClinicID() const { return clinicId_; }
    bool ClinicDatabaseOpen() const { return !clinicFolder_.empty(); }
    const std::string& ClinicFolder() const { return clinicFolder_; }
    const std::string& SecondFolder() const { return secondFolder_; }
    int ImageTableCount() const { return imageTables_; }

    // A new, closed table on the clinic folder (which must be open, else "Local database is not
    // opened") or on the database path. The caller owns it.
    std::unique_ptr<TParadoxTable> NewTable(bool ClinicDatabase) const;

    // ---- clinic selection and tables ----
    // Opens the clinic's folder unless it is the current clinic with its folder open.
    void SelectClinic(int32_t ClinicID);
    void OpenClinicDatabase(int32_t ClinicID, const std::string& Folder, const std::string& SecondFolder);
    void CloseClinicDatabase();
    // Opens the table (when closed) and binds its map (when there is one), with a creator for
    // Folder (none: empty); raises "Error opening table '%s': %s".
    void OpenTableWithMap(TParadoxTable& Table, TParadoxColumns* Map, const std::string& Folder);
    void OpenClinicsTable();
    void OpenPatientsTable();
    void OpenInfoTable();
    void OpenWorkstationsTable();
    void OpenPrintProfilesTable();
    // The image-data table of that number, opened with its map.
    void SelectImageTable(int Number);
    // The image-data table of the current patient row ("Photo DB"); its number.
    int SelectPatientImageTable();

    TParadoxTable& ClinicsTable() { return *clinics_; }
    TParadoxTable& PatientsTable() { return *patients_; }
    TParadoxTable& InfoTable() { return *info_; }
    TParadoxTable& ImageDataTable() { return *imageData_; }
    TParadoxTable& WorkstationsTable() { return *workstations_; }
    TParadoxTable& PrintProfilesTable() { return *printProfiles_; }
    TObDentParadoxFields& ClinicFields() { return *clinicFields_; }
    TObPatParadoxFields& PatientFields() { return *patientFields_; }
    TObWorkstationsParadoxFields& WorkstationFields() { return *workstationFields_; }
    TObPrintProfileParadoxFields& PrintProfileFields() { return *printProfileFields_; }

    // ---- key lookups on the primary index; with Raise a missing row raises ----
    bool LocateDentist(int32_t ClinicID, bool Raise);
    bool LocatePatient(int32_t ClinicID, const std::string& PatientID, bool Raise);
    bool LocateImage(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID, bool Raise);
    bool LocateWorkstation(int32_t WorkstationID, bool Raise);
    bool LocatePrinterProfile(int32_t ProfileID, bool Raise);

    // ---- row editing: the locked-row question unless the connection asks none ----
    void EditWithLockRetry(TParadoxTable& Table, const std::string& Message, bool Interactive = true);
    void EditClinicWithLockRetry();
    void EditPatientWithLockRetry();
    void EditInfoWithLockRetry();
    void EditWorkstationWithLockRetry();
    void EditPrintProfileWithLockRetry();

    // ---- counters, changed under the row's lock; a failure raises and stores nothing ----
    // On the positioned clinic row: its "PatientCounter" plus 1, stored.
    int32_t NextPatientCounter(int32_t ClinicID, bool Interactive = true);
    // On the positioned patient row: the first number after its "PhotoCounter" whose key neither
    // the image information nor the image-data table holds for the patient, stored.
    int32_t NextPhotoCounter(int32_t ClinicID, const std::string& PatientID, bool Stamp, bool Interactive = true);
    // On the positioned patient row: the image status mask recomputed, the changed date stamped,
    // ImageID (when not empty) added to the deleted-images list.
    void UpdatePatientSummary(int32_t ClinicID, const std::string& PatientID, bool Stamp, bool Recompute,
                              const std::string& ImageID);

    // ---- clinics ----
    IntfPtr<IObDbDataSet> ClinicsLoad();
    void ClinicLoad(int32_t ClinicID, TDbClinic& Clinic);
    int32_t GetClinicCount();
    bool ClinicExists(int32_t ClinicID);
    bool LocateClinic(const std::string& ClinicName, const std::string& Description, TDbClinic& Clinic);
    bool LocateClinicByLocID(int32_t ClinicLocID, TDbClinic& Clinic);
    void InsertClinic(TDbClinic& Clinic, bool NewID, int32_t& ClinicID);
    void UpdateClinic(TDbClinic& Clinic);
    void UpdateClinicID(int32_t OrgClinicID, int32_t NewClinicID);
    void DeleteClinic(int32_t ClinicID);
    int32_t ClinicPatientCount(int32_t ClinicID);
    int32_t ClinicImageCount(int32_t ClinicID);
    // The images whose pocket index lies from First to Last, and the patients they belong to.
    void ClinicPocketIndexRangeCounts(int32_t ClinicID, int32_t First, int32_t Last, int32_t& PatientCount, int32_t& ImageCount);

    // ---- patients ----
    bool PatientExists(int32_t ClinicID, const std::string& PatientID);
    bool SelectPatient(int32_t ClinicID, const std::string& PatientID, TDbPatient& Patient, bool ListFieldsOnly);
    IntfPtr<IObDbDataSet> SelectPatientList(int32_t ClinicID);
    IntfPtr<IObDbDataSet> SelectPatientListEx(int32_t ClinicID, int32_t SortBy, bool Ascending);
    void FindPatients(int32_t ClinicID, std::unique_ptr<TPatientsSelectFilter> Filter, IntfPtr<IObDbDataSet>& Patients);
    void InsertPatient(TDbPatient& Patient, uint8_t Flags, std::string& PatientID, int32_t& PhotoDb);
    void UpdatePatient(TDbPatient& Patient, int WriteMode, bool Stamp);
    void UpdatePatientChangedDate(int32_t ClinicID, const std::string& PatientID);
    void UpdatePatientID(int32_t ClinicID, const std::string& OrgPatientID, const std::string& NewPatientID);
    void DeletePatient(int32_t ClinicID, const std::string& PatientID);
    void SwapPatientNames(int32_t ClinicID);

    // ---- images (ParadoxInstanceImages.cpp) ----
    bool ImageExists(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID);
    bool ImageVersionExists(int32_t ClinicID, const std::string& PatientID, int32_t VNumber, std::string& ImageID);
    int32_t PatientImageCount(int32_t ClinicID, const std::string& PatientID);
    bool PatientImageGuidExists(int32_t ClinicID, const std::string& PatientID, const std::string& ImageGuid, std::string& ImageID);
    IntfPtr<IObDbDataSet> SelectPatientImages2D(int32_t ClinicID, const std::string& PatientID, uint8_t ReadMask);
    // "Unexpected error: Image %d-%s-%s does not exist" for a missing image.
    void SelectImage2D(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID, TDbImage2D& Image, uint8_t ReadMask);
    void FindImages2D(uint8_t ReadMask, int32_t ClinicID, const TDbSelectFilters* Filters, IntfPtr<IObDbDataSet>& Images);
    // Flags: bit 0 stamps, bit 1 recomputes the patient's status mask. A failure leaves none of
    // the image's rows behind.
    void InsertImage2D(TDbImage2D& Image, bool KeepNumber, uint8_t Flags, std::string& ImageID, std::string& ImageGuid, int32_t& VNumber);
    void UpdateImage2D(TDbImage2D& Image, bool InfoOnly, bool Stamp, bool Recompute);
    // All or nothing: a row that cannot be changed puts the rows changed before back and raises.
    void UpdateImages2DFlagsBit(int32_t ClinicID, const std::string& PatientID, int32_t Bits, bool SetBits);
    // The image's rows go for good (the tables keep no deleted images), which the database log
    // says; Record adds its GUID to the patient's deleted-images list.
    void DeleteImage2D(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID, bool Stamp, bool Recompute,
                       bool Record);
    // Copies the image's rows to the target patient (under its next free number) of the clinic
    // Target has selected, then removes them here. False when the image row is not found.
    bool MoveImageTo(TObParadoxConnectionInstance& Target, int32_t OrgClinicID, const std::string& OrgPatientID,
                     const std::string& ImageID, int32_t NewClinicID, const std::string& NewPatientID, bool Stamp, bool Recompute,
                     std::string& NewImageID, int32_t& NewVNumber);

    // ---- workstations and printer profiles (ParadoxInstanceServices.cpp) ----
    void SelectWorkstations(IntfPtr<IObDbDataSet>& Workstations);
    void SelectWorkstation(int32_t WorkstationID, TDbWorkstation& Workstation);
    void InsertWorkstation(TDbWorkstation& Workstation, int32_t& WorkstationID);
    void UpdateWorkstation(TDbWorkstation& Workstation);
    void DeleteWorkstation(int32_t WorkstationID);
    bool SelectWorkstationPatient(int32_t WorkstationID, TDbWorkstationPatient& Entry, TDateTime TimeStamp);
    void SetWorkstationPatient(const std::string& WorkstationName, int32_t ClinicID, const std::string& PatientID,
                               const std::string& PatientDesc, int32_t MaxEntries);
    void SelectWorkstationPatients(int32_t WorkstationID, IntfPtr<IObDbDataSet>& Entries);
    void SelectPrinterProfiles(IntfPtr<IObDbDataSet>& Profiles);
    void LoadPrinterProfile(int32_t ProfileID, bool WithItems, TDbPrinterProfile& Profile);
    void InsertPrinterProfile(TDbPrinterProfile& Profile);
    void UpdatePrinterProfile(TDbPrinterProfile& Profile, bool WithItems);
    void DeletePrinterProfile(int32_t ProfileID);

    // ---- replication (ParadoxInstanceServices.cpp) ----
    void Replication_GetPatientList(int32_t ClinicID, TReplicationV1PatientInfoSmallList& List);
    // Images without a main picture, or with an empty one, are not listed; the database log names
    // each. Reading changes nothing.
    void Replication_GetPatientInfo(int32_t ClinicID, const std::string& PatientID, TReplicationV1PatientInfo& Info);
    void Replication_DeleteImages(int32_t ClinicID, const std::string& PatientID, const TStringList& ImageGuids);
    IntfPtr<IObDbDataSet> Replication_GetPatients(int32_t ClinicID);
    IntfPtr<IObDbDataSet> Replication_GetImages(int32_t ClinicID);

private:
    void CloseTables();
    // Posts the table's row with the disk-full recovery and flushes it to disk; a failure cancels
    // the row and passes on.
    void PostAndFlush(TParadoxTable& Table);
    // Sets the "PatientID" of every row of Table whose key starts with (ClinicID, Old) to New,
    // one row at a time.
    void RenamePatientRows(TParadoxTable& Table, int32_t ClinicID, const std::string& Old, const std::string& New);
    // Deletes every row of Table whose key starts with Key.
    static void DeleteRowsOf(TParadoxTable& Table, const std::vector<TParadoxValue>& Key);
    // Changes the kind code of the image's main-picture row (image-data table selected) from the
    // one of OldFlags to the one of NewFlags; false when the image has no such row.
    bool ChangeMainPictureCode(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID, int32_t OldFlags,
                               int32_t NewFlags);
    // Appends the profile's items to the items table, each with the profile's ID and the ID the
    // table gives it.
    void AppendProfileItems(TDbPrinterProfile& Profile, TParadoxTable& Items, TObPrintProfileItemParadoxFields& Fields);
    // The kind codes of the image's rows in the selected image-data table.
    std::vector<int64_t> PictureCodes(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID);
    // Appends the image's picture of Kind to the selected image-data table.
    void AppendPicture(TDbImage2D& Image, uint8_t Kind, const std::string& Guid);

    TDbConnection& connection_;
    const TParadoxConnectionState& state_;
    bool active_ = false;
    int32_t clinicId_ = -1;
    std::string clinicFolder_;
    std::string secondFolder_;
    int imageTables_ = 0;
    std::unique_ptr<TParadoxTable> clinics_, patients_, info_, imageData_, workstations_, printProfiles_;
    std::unique_ptr<TObDentParadoxFields> clinicFields_;
    std::unique_ptr<TObPatParadoxFields> patientFields_;
    std::unique_ptr<TObWorkstationsParadoxFields> workstationFields_;
    std::unique_ptr<TObPrintProfileParadoxFields> printProfileFields_;
    std::unique_ptr<TObInfoParadoxFields> infoFields_;
    std::unique_ptr<TObDataParadoxFields> dataFields_;
};

}  // namespace orbenta
