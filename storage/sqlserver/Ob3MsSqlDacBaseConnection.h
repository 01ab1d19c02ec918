// The SQL Server storage backend over TSqlServerDacDb: opening checks the login's rights and the
// schema version, the properties every backend answers are given, and the settings of the program kept in the database are read and written
// through the schema's setting procedures (IO3DbSettingsConnection, MsSqlSettingsStorage.cpp).
// Values pass as Unicode parameters and come back whole, so no character is lost on the way.
// Printer profiles, workstations, the database log and the X-ray device configuration are kept
// in their tables (MsSqlPrinterProfiles.cpp, MsSqlWorkstations.cpp, MsSqlLog.cpp,
// MsSqlXrayDeviceSettings.cpp): texts of varchar columns pass as 8-bit texts, those of nvarchar
// columns as Unicode, so that a value compared with a stored one is converted as it was stored.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "foundation/log/UserDbLog.h"
#include "foundation/settings/O3DbSettingsConnection.h"
#include "foundation/settings/SettingsScope.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/DbServiceConnections.h"
#include "storage/sqlserver/SqlServerDacDb.h"

namespace orbenta {

// The schema version this program works with.
inline constexpr const char* MsSqlRequiredDbVersion = "6.0";

// Raises the message of CheckDbVersion for a stored version this program cannot work with; an
// older minor version only goes to the database log.
void CheckMsSqlDbVersionText(const std::string& Version);

class TDbImage2D;
class TOb3MsSqlDacImagesDataSet;

// The clinics, patients and images of the backend (MsSqlRecords.cpp, MsSqlImages.cpp): patient IDs
// are stored padded to 30 characters (PadIdKey30), image IDs as the 20-character key of their
// number (Int64ToIdKey20). Every statement names the clinic and the patient besides the ID, so a
// stale ID of another clinic or patient finds nothing. Image numbers and patient numbers come
// from the server's counters ("GetNextImageId", "GetNextPatientId"), and a number the counter
// does not know to be taken is passed over.
class TOb3MsSqlDacBaseConnection : public TSqlServerDacDb,
                                   public IObDbProperties,
                                   public IO3DbSettingsConnection,
                                   public IO3DbReadConnection,
                                   public IO3DbReadAdvancedConnection,
                                   public IO3DbStatisticsConnection,
                                   public IO3DbSelectPatientListConnection,
                                   public IO3DbFindImages,
                                   public IO3DbInsertConnection,
                                   public IO3DbUpdateConnection,
                                   public IO3DbAdvancedUpdateConnection,
                                   public IO3DbDeleteConnection,
                                   public IO3DbMoveImageConnection,
                                   public IO3DbDeletedImages,
                                   public IO3DbUpdatePatientIdConnection,
                                   public IO3DbReplicationV1Connection,
                                   public IO3DbLogConnection,
                                   public IO3DbPrinterProfilesConnection,
                                   public IO3DbWorkstationsConnection,
                                   public IO3DbMxSettingsConnection {
public:
    // Fills the settings scope of this workstation (user, computer and terminal-client name).
    explicit TOb3MsSqlDacBaseConnection(TSettingsObjectDependencies* Dependencies);

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;

    // After a connect, the login must hold SELECT, UPDATE, INSERT and DELETE on the database and
    // EXECUTE on every stored procedure; otherwise the database is closed again and "Missing
    // database permissions: " with the missing ones (separated by ",") is raised.
    void SetActive(bool Active) override;
    // Reads the schema version in a level of its own; raises "Please update the database" when
    // there is none, else the messages of CheckMsSqlDbVersionText.
    void CheckDbVersion(std::string& Version) override;

    // The scope the scoped settings of this session use: this workstation's unless set.
    const TSettingsScope& SettingsScope() const { return scope_; }
    void SetSettingsScope(const TSettingsScope& Scope) { scope_ = Scope; }

    // ---- IObDbProperties ----
    // The files root and the veterinary flag are only held here, never written to the database.
    bool HasExtPatID() override { return false; }
    bool SupportsMultiClinics() override { return true; }
    bool CanChangePatientID() override { return true; }
    std::string GetFilesRoot() override { return filesRoot_; }
    void SetFilesRoot(const std::string& Folder) override { filesRoot_ = Folder; }
    bool GetVetDB() override { return vetDB_; }
    void SetVetDB(bool Value) override { vetDB_ = Value; }
    // The global setting "ObDataVersion"; empty when there is none.
    std::string GetDataVersion() override;
    void SetDataVersion(const std::string& Version) override;

    // ---- IO3DbSettingsConnection ----
    // Scoped values through the setting procedures with the session's scope (empty parts as
    // null); a read answers whether a row came back. Global values have no group and no scope.
    bool GetSetting(const std::string& Name, int32_t GroupID, std::string& Value, int32_t DefaultScopeMask) override;
    bool GetSettingOfScope(const std::string& Name, const TSettingsScope& Scope, std::string& Value,
                           int32_t GroupID) override;
    void SetSetting(const std::string& Name, int32_t GroupID, const std::string& Value,
                    int32_t DefaultScopeMask) override;
    void SetSettingOfScope(const std::string& Name, const TSettingsScope& Scope, const std::string& Value,
                           int32_t GroupID) override;
    void DeleteSettingOfScope(const std::string& Name, int32_t GroupID, const TSettingsScope& Scope) override;
    bool GetGlobalSetting(const std::string& Name, std::string& Value) override;
    // One batch that updates the row or inserts it.
    void SetGlobalSetting(const std::string& Name, const std::string& Value) override;
    // Only the global row of the name.
    void DeleteGlobalSetting(const std::string& Name) override;
    void GetSettingInAllScopes(const std::string& Name, int32_t GroupID, IntfPtr<IObDbDataSet>& Values) override;
    void DeleteSettingInAllScopes(const std::string& Name, int32_t GroupID) override;
    // Modes per part: 0 any, 1 null, 2 not null, 3 equal to the value (an empty value: null).
    void GetSettingsScopes(uint8_t LocationMode, const std::string& LocationID, uint8_t ComputerMode,
                           const std::string& ComputerName, uint8_t UserMode, const std::string& UserName,
                           uint8_t ClientMode, const std::string& ClientName, IntfPtr<IObDbDataSet>& Scopes) override;
    void GetAllSettings(IntfPtr<IObDbDataSet>& NameGroups) override;
    void GetSettingsGroups(IntfPtr<IObDbDataSet>& Groups) override;
    // An unknown group: false, Group untouched.
    bool LoadSettingsGroup(int32_t GroupID, TDbSettingsGroup& Group) override;
    void SetSettingsGroup(TDbSettingsGroup& Group) override;
    void DeleteSettingsGroup(int32_t GroupID) override;

    // ---- IO3DbReadConnection ----
    std::string GetDbVersion() override;
    IntfPtr<IObDbDataSet> ClinicsLoad() override;
    void ClinicLoad(int32_t ClinicID, TDbClinic& Clinic) override;
    int32_t GetClinicCount() override;
    IntfPtr<IObDbDataSet> SelectPatientList(int32_t ClinicID) override;
    bool SelectPatient(int32_t ClinicID, const std::string& PatientID, TDbPatient& Patient,
                       bool ListFieldsOnly) override;
    bool PatientExists(int32_t ClinicID, const std::string& PatientID) override;
    bool ClinicExists(int32_t ClinicID) override;
    bool ImageExists(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID) override;
    bool ImageVersionExists(int32_t ClinicID, const std::string& PatientID, int32_t VNumber,
                            std::string& ImageID) override;
    IntfPtr<IObDbDataSet> SelectPatientImages2D(int32_t ClinicID, const std::string& PatientID,
                                                uint8_t ReadMask) override;
    // An image that is missing (or marked deleted) raises "Unexpected error: Image %d-%s-%s does
    // not exist".
    void SelectImage2D(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID, TDbImage2D& Image,
                       uint8_t ReadMask) override;

    // ---- IO3DbReadAdvancedConnection, IO3DbStatisticsConnection ----
    bool PatientImageGuidExists(int32_t ClinicID, const std::string& PatientID, const std::string& ImageGuid,
                                std::string& ImageID) override;
    int32_t ClinicPatientCount(int32_t ClinicID) override;
    int32_t PatientImageCount(int32_t ClinicID, const std::string& PatientID) override;
    bool LocateClinic(const std::string& ClinicName, const std::string& Description, TDbClinic& Clinic) override;
    bool LocateClinicByLocID(int32_t ClinicLocID, TDbClinic& Clinic) override;
    int32_t ClinicImageCount(int32_t ClinicID) override;
    void ClinicPocketIndexRangeCounts(int32_t ClinicID, int32_t FirstIndex, int32_t LastIndex, int32_t& PatientCount,
                                      int32_t& ImageCount) override;

    // ---- IO3DbSelectPatientListConnection ----
    // The dates sort by their text of style 120; nulls come first in the ascending list.
    IntfPtr<IObDbDataSet> SelectPatientListEx(int32_t ClinicID, int32_t SortBy, bool Ascending) override;
    IntfPtr<IObDbDataSet> SelectPatientListFrom(int32_t ClinicID, int32_t SortBy, const TPatientListKey& Key,
                                                bool Below) override;

    // ---- IO3DbFindImages ----
    void FindImages2D(uint8_t ReadMask, int32_t ClinicID, const TDbSelectFilters* Filters,
                      IntfPtr<IObDbDataSet>& Images) override;
    // A filter without IDs gives no dataset and leaves no level open.
    void FindPatients(int32_t ClinicID, std::unique_ptr<TPatientsSelectFilter> Filter,
                      IntfPtr<IObDbDataSet>& Patients) override;

    // ---- IO3DbInsertConnection ----
    void InsertClinic(TDbClinic& Clinic, bool NewID, int32_t& ClinicID) override;
    // With ipoBackendSuppliesID the clinic's counter gives the number, passing over numbers in
    // use; an ID in use raises "Patient ID "%s" is already used for patient "%s"".
    void InsertPatient(TDbPatient& Patient, uint8_t Options, std::string& PatientID, int32_t& PhotoDb) override;
    // The ImageInfo row, then the ImageBitmaps rows of the image, the small thumbnail and (when the
    // image has one) the large thumbnail; the patient is touched and its status recomputed as
    // Flags ask.
    void InsertImage2D(TDbImage2D& Image, bool KeepNumber, uint8_t Flags, std::string& ImageID,
                       std::string& ImageGuid, int32_t& VNumber) override;

    // ---- IO3DbUpdateConnection, IO3DbAdvancedUpdateConnection ----
    // The three below roll back and raise when they fail.
    void UpdateClinic(TDbClinic& Clinic) override;
    void UpdateClinicID(int32_t OrgClinicID, int32_t NewClinicID) override;
    // With the document bit (16) the main image row moves between index 1 (picture) and 2.
    void UpdateImages2DFlagsBit(int32_t ClinicID, const std::string& PatientID, int32_t Mask, bool SetBits) override;
    void UpdatePatient(TDbPatient& Patient, uint8_t Flag, bool Touch) override;
    void UpdatePatientChangedDate(int32_t ClinicID, const std::string& PatientID) override;
    // Rows that do not exist are not created.
    void UpdateImage2D(TDbImage2D& Image, bool RecordOnly, bool Touch, bool Recompute) override;

    // ---- IO3DbDeleteConnection, IO3DbMoveImageConnection, IO3DbUpdatePatientIdConnection ----
    void DeleteClinic(int32_t ClinicID) override;
    void DeletePatient(int32_t ClinicID, const std::string& PatientID, const std::string& PatientLink) override;
    // Without dfDeleteForGood the image is marked deleted and its GUID joins the patient's deleted
    // images (in "ExtraFields").
    void DeleteImage2D(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID,
                       uint8_t Flags) override;
    // A missing target patient raises "Destination patient %d-%s does not exist".
    void MoveImageToPatient(int32_t OrgClinicID, const std::string& OrgPatientID, const std::string& ImageID,
                            int32_t VNumber, int32_t NewClinicID, const std::string& NewPatientID, bool Touch,
                            bool Recompute, std::string& NewImageID, int32_t& NewVNumber) override;
    void UpdatePatientID(int32_t ClinicID, const std::string& OrgPatientID, const std::string& NewPatientID) override;

    // ---- IO3DbDeletedImages ----
    // Both remove the marked images' ImageBitmaps rows, then their ImageInfo rows; Days counts back
    // from the server's time.
    void DeleteAllDeletedImages() override;
    void DeleteOldDeletedImages(int32_t Days) override;
    IntfPtr<IObDbDataSet> SelectDeletedPatientImages2D(int32_t ClinicID, const std::string& PatientID,
                                                       uint8_t ReadMask) override;
    void RestoreDeletedImage(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID, bool Touch,
                             uint8_t Flags, std::string& NewImageID) override;

    // ---- IO3DbReplicationV1Connection ----
    // An empty list starts nothing.
    void Replication_DeleteImages(int32_t ClinicID, const std::string& PatientKey,
                                  const TStringList& ImageGuids) override;
    void Replication_GetPatientList(int32_t ClinicID, TReplicationV1PatientInfoSmallList& List) override;
    // Each live image with the checksum of its main image's data (ReplicationImageChecksum).
    void Replication_GetPatientInfo(int32_t ClinicID, const std::string& PatientKey,
                                    TReplicationV1PatientInfo& Info) override;
    void Replication_UpdatePatient(TDbPatient& Patient, bool Touch) override;

    // ---- IO3DbLogConnection (MsSqlLog.cpp) ----
    // Through the schema's procedure "InsertLogMessage", in no transaction of its own; patient and
    // image keys unpadded, a message time of 0 is the server's now.
    void InsertLogMessage(TDbLogMessage& Message) override;
    // From the view "SelectLogMessages", oldest first (rows of one time in the order written).
    // A patient filter matches the unpadded key the log stores.
    void SelectLogMessages(const TDbSelectFilters* Filters, int32_t MaxCount,
                           IntfPtr<IObDbDataSet>& Messages) override;
    void DeleteLogMessages(TDateTime StartTm, TDateTime EndTm) override;

    // ---- IO3DbPrinterProfilesConnection (MsSqlPrinterProfiles.cpp) ----
    // A profile's slot items are written in list order and receive the IDs the server gives; an
    // item row that cannot be read is skipped on loading.
    void SelectPrinterProfiles(IntfPtr<IObDbDataSet>& Profiles) override;
    void LoadPrinterProfile(int32_t ProfileID, bool WithItems, TDbPrinterProfile& Profile) override;
    void InsertPrinterProfile(TDbPrinterProfile& Profile) override;
    // With WithItems the stored items are replaced by the profile's (new IDs); without, they stay.
    void UpdatePrinterProfile(TDbPrinterProfile& Profile, bool WithItems) override;
    void DeletePrinterProfile(int32_t ProfileID) override;

    // ---- IO3DbWorkstationsConnection (MsSqlWorkstations.cpp) ----
    // A deleted workstation's patient entries go with it.
    void SelectWorkstations(IntfPtr<IObDbDataSet>& Workstations) override;
    void SelectWorkstation(int32_t WorkstationID, TDbWorkstation& Workstation) override;
    void InsertWorkstation(TDbWorkstation& Workstation, int32_t& WorkstationID) override;
    void UpdateWorkstation(TDbWorkstation& Workstation) override;
    void DeleteWorkstation(int32_t WorkstationID) override;
    bool SelectWorkstationPatient(int32_t WorkstationID, TDbWorkstationPatient& Entry, TDateTime TimeStamp) override;
    // An entry is the clinic, patient and description; an unknown workstation name stores nothing.
    void SetWorkstationPatient(const std::string& WorkstationName, int32_t ClinicID, const std::string& PatientID,
                               const std::string& PatientDesc, int32_t MaxEntries) override;
    void SelectWorkstationPatients(int32_t WorkstationID, IntfPtr<IObDbDataSet>& Entries) override;

    // ---- IO3DbMxSettingsConnection (MsSqlXrayDeviceSettings.cpp) ----
    // Parts: dpAll, dpAllButSettings or dpSettingsOnly (an update with another value raises). A
    // combination's category rows follow its settings: written again whenever the settings are,
    // and a load of dpSettingsOnly rebuilds section "inform" from them. Deleting a connection
    // removes it from every combination. Assignment IDs pass as texts and names as Unicode, empty
    // ones as null.
    void GetDeviceConnections(IntfPtr<IObDbDataSet>& Connections) override;
    bool LoadDeviceConnection(int32_t ConnectionID, TDbDeviceConnection& Connection, uint8_t Parts) override;
    void InsertDeviceConnection(TDbDeviceConnection& Connection) override;
    void DeleteDeviceConnection(int32_t ConnectionID) override;
    void UpdateDeviceConnection(TDbDeviceConnection& Connection, uint8_t Parts) override;
    void GetDeviceCombinations(IntfPtr<IObDbDataSet>& Combinations) override;
    bool LoadDeviceCombination(int32_t CombinationID, TDbDeviceCombination& Combination, uint8_t Parts) override;
    void InsertDeviceCombination(TDbDeviceCombination& Combination) override;
    void DeleteDeviceCombination(int32_t CombinationID) override;
    void UpdateDeviceCombination(TDbDeviceCombination& Combination, uint8_t Parts) override;
    int32_t GetButtonSets(TDbButtonSets& ButtonSets) override;
    bool LoadButtonSet(int32_t ButtonSetID, TDbButtonSet& ButtonSet) override;
    void InsertButtonSet(TDbButtonSet& ButtonSet) override;
    void UpdateButtonSet(TDbButtonSet& ButtonSet) override;
    void DeleteButtonSet(int32_t ButtonSetID) override;
    void GetAssignments(IntfPtr<IObDbDataSet>& Assignments) override;
    // The assignments that fit the place, the one naming most of it first.
    void LoadAssignments(const std::string& LocationID, const std::string& ComputerID, const std::string& ClientID,
                         const std::string& UserID, IntfPtr<IObDbDataSet>& Assignments) override;
    void InsertAssignment(TDbAssignment& Assignment) override;
    void UpdateAssignment(TDbAssignment& Assignment) override;
    void DeleteAssignment(int32_t AssignmentID) override;

protected:
    // The image dataset over Rows (the images' blobs as the variant of the backend keeps them).
    virtual IntfPtr<TOb3MsSqlDacImagesDataSet> CreateImagesDataSet(bool OwnsTransaction, uint8_t ReadMask,
                                                                  odbc::TOdbcRows Rows);
    // Inside the insert's level, after its ImageInfo row: the ImageBitmaps rows of the image (the
    // main image, the small thumbnail and, when held, the large thumbnail).
    virtual void InsertImageBitmaps(TDbImage2D& Image, const std::string& ImageID);
    // Inside the update's level, after its ImageInfo row: the existing ImageBitmaps rows of the
    // image, their blobs too unless RecordOnly.
    virtual void UpdateImageBitmaps(TDbImage2D& Image, const std::string& ImageID, bool RecordOnly);
    // The ImageBitmaps row of the image's blob of Kind, its bytes only WithBlob (else null).
    void InsertImageBitmapRow(TDbImage2D& Image, const std::string& ImageID, uint8_t Kind, bool WithBlob);
    // Updates the existing row of the blob of Kind: its type WithType, its bytes WithBlob; the main
    // image's row also takes the index of the document flag.
    void UpdateImageBitmapRow(TDbImage2D& Image, const std::string& ImageID, uint8_t Kind, bool WithType,
                              bool WithBlob);
    // The replication checksum of a live image's main image, whose ImageBitmaps row holds Stored.
    virtual uint32_t MainImageChecksum(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID,
                                       const std::string& ImageGuid, const std::string& Stored);

    // The image statement of the read mask over ImageInfo as "I" and Condition.
    static std::string ImageStatement(uint8_t ReadMask, const std::string& Condition, bool MainImageType = true);
    // The patient's status mask (Recompute), changed time (Touch) and deleted images (a GUID).
    void UpdatePatientAfterImageChange(int32_t ClinicID, const std::string& PatientID, bool Touch, bool Recompute,
                                       const std::string& DeletedGuid);
    // Inserts the ImageInfo row; the out values are the ID, GUID and number stored.
    void InsertImageInfo(TDbImage2D& Image, bool KeepNumber, uint8_t Flags, std::string& ImageID,
                         std::string& ImageGuid, int32_t& VNumber);
    // The next number of the patient's counter; raises "Failed to generate new ImageID".
    int32_t NextImageNumber(int32_t ClinicID, const std::string& PatientID, bool UpdateChangedDate);
    bool ImageIdUsed(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID);

    // Runs Body in a level named Name and commits it; on failure the level is rolled back and the
    // error passes on.
    template <class F>
    auto InLevel(const std::string& Name, F&& Body);
    // A dataset of class D over Rows that ends the caller's level when it is released.
    template <class D, class... A>
    IntfPtr<IObDbDataSet> HandOverDataSet(TDbTransactionLevel& Level, odbc::TOdbcRows Rows, A&&... Args)
    {
        // Made before it owns the level: a dataset that cannot bind its columns ends nothing, the
        // caller's level rolls back.
        IntfPtr<D> dataset = MakeIntf<D>(*this, true, std::forward<A>(Args)..., std::move(Rows));
        Level.HandOver();
        return dataset;
    }

    // The image dataset over Rows that ends the caller's level when it is released.
    IntfPtr<IObDbDataSet> HandOverImages(TDbTransactionLevel& Level, uint8_t ReadMask, odbc::TOdbcRows Rows);

private:
    // The login's missing rights, each as the message lists it.
    std::string MissingPermissions();

    TSettingsScope scope_;
    std::string filesRoot_;
    bool vetDB_ = false;
};

template <class F>
auto TOb3MsSqlDacBaseConnection::InLevel(const std::string& Name, F&& Body)
{
    TDbTransactionLevel level(*this, Name);
    if constexpr (std::is_void_v<decltype(Body())>) {
        Body();
        level.Commit();
    } else {
        auto result = Body();
        level.Commit();
        return result;
    }
}

// The connection of the "Ob3DbSqlServer" backend (images in the database).
class TOb3MsSqlDacConnection : public TOb3MsSqlDacBaseConnection {
public:
    using TOb3MsSqlDacBaseConnection::TOb3MsSqlDacBaseConnection;
};

// Installs the classes of the "Ob3DbSqlServer" backend, with Page as its configuration page
// (none in a program without windows).
void InstallSqlServerBackend(TObjectSettingsFrameClass Page = nullptr);

}  // namespace orbenta
