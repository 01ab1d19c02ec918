// The Firebird storage backend proper: the schema-version check, the properties every backend
// answers and the clinic and patient operations of the storage API, each one statement pattern:
// a transaction level, parameterised statements (no value is ever formatted into SQL text), a
// commit, or on failure a rollback and the error passed on. Operations that return a dataset
// hand their level to it. Texts pass in UTF-8 and come back in the program's code page; patient
// IDs arrive as texts (maybe padded) and are the integer PATIENTID here.
//
// Operations keyed by a patient ID also name the clinic in their condition, so that an ID of
// another clinic reads nothing and changes nothing; a write that finds no row says so.
//
// The image operations are defined in FbImages.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/log/UserDbLog.h"
#include "foundation/settings/O3DbSettingsConnection.h"
#include "foundation/settings/SettingsScope.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/DbServiceConnections.h"
#include "platform/rtl/Object.h"
#include "storage/firebird/FirebirdDbConnection.h"

namespace orbenta {

class TO3DbFbImages;
class TPatientData;

// The schema version this program works with: the database's major must equal it and its minor
// must not be lower.
inline constexpr const char* FbRequiredDbVersion = "1.6";
// The database user when the settings name none.
inline constexpr const char* FbDefaultDbUser = "Orbenta";

// Raises the message of CheckDbVersion for a stored version this program cannot work with.
void CheckFbDbVersionText(const std::string& Version);

class TOb3FirebirdBaseConnection : public TFirebirdDbConnection,
                                   public IObDbProperties,
                                   public IO3DbReadConnection,
                                   public IO3DbReadAdvancedConnection,
                                   public IO3DbSelectPatientListConnection,
                                   public IO3DbFindImages,
                                   public IO3DbInsertConnection,
                                   public IO3DbUpdateConnection,
                                   public IO3DbAdvancedUpdateConnection,
                                   public IO3DbDeleteConnection,
                                   public IO3DbUpdateExternalPatientIDConnection,
                                   public IO3DbPatientLinkConnection,
                                   public IO3DbMoveImageConnection,
                                   public IO3DbDeletedImages,
                                   public IO3DbSavedDateConnection,
                                   public IO3DbImageDataCheck,
                                   public IO3DbStatisticsConnection,
                                   public IO3DbSettingsConnection,
                                   public IO3DbLogConnection,
                                   public IO3DbPrinterProfilesConnection,
                                   public IO3DbWorkstationsConnection,
                                   public IO3DbReplicationV1Connection,
                                   public IO3DbMxSettingsConnection {
public:
    // Fills the settings scope of this workstation (user, computer and terminal-client name).
    explicit TOb3FirebirdBaseConnection(TSettingsObjectDependencies* Dependencies);

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;

    // As the Firebird connection, then an empty user becomes FbDefaultDbUser.
    void SettingsChanged() override;
    // Reads the version record in a level of its own; raises "Please update the database" when
    // there is none, else the messages of CheckFbDbVersionText.
    void CheckDbVersion(std::string& Version) override;

    // The scope the scoped settings of this session use: this workstation's unless set.
    const TSettingsScope& SettingsScope() const { return scope_; }
    void SetSettingsScope(const TSettingsScope& Scope) { scope_ = Scope; }

    // The columns of image reads for ReadMask, each name quoted and preceded by Prefix.
    virtual std::string GetImageColumns(uint8_t ReadMask, const std::string& Prefix);
    // The dataset over an opened image query (columns of GetImageColumns) that fills the records.
    virtual IntfPtr<TO3DbFbImages> CreateImagesDataSet(uint8_t ReadMask, std::unique_ptr<fb::TFbQuery> Query);

    // The checksum columns (FbImageDataCrc) an image row may keep of its blobs.
    struct TImageChecksums {
        bool Data = false;        // IMAGEDATACRC of IMAGEDATA
        bool Thumb = false;       // THUMBCRC of THUMB
        bool LargeThumb = false;  // LARGETHUMBCRC of LARGETHUMB
    };

    // ---- IObDbProperties ----
    bool HasExtPatID() override { return true; }
    bool SupportsMultiClinics() override { return true; }
    bool CanChangePatientID() override { return false; }
    std::string GetFilesRoot() override { return filesRoot_; }
    void SetFilesRoot(const std::string& Folder) override { filesRoot_ = Folder; }
    bool GetVetDB() override { return vetDB_; }
    void SetVetDB(bool Value) override { vetDB_ = Value; }
    // The global setting "ObDataVersion"; empty when there is none.
    std::string GetDataVersion() override;
    void SetDataVersion(const std::string& Version) override;

    // ---- IO3DbSettingsConnection (FbSettings.cpp) ----
    // Scoped values through the schema's setting procedures with the session's scope (empty
    // parts as null); a scoped read answers true whenever the procedure ran, Value empty when
    // nothing is stored. Global values have no group and no scope: found or not (Value empty
    // then), written in one statement that updates the row or inserts it. Values are UTF-8 as
    // stored.
    bool GetSetting(const std::string& Name, int32_t GroupID, std::string& Value, int32_t DefaultScopeMask) override;
    bool GetSettingOfScope(const std::string& Name, const TSettingsScope& Scope, std::string& Value,
                           int32_t GroupID) override;
    void SetSetting(const std::string& Name, int32_t GroupID, const std::string& Value,
                    int32_t DefaultScopeMask) override;
    void SetSettingOfScope(const std::string& Name, const TSettingsScope& Scope, const std::string& Value,
                           int32_t GroupID) override;
    void DeleteSettingOfScope(const std::string& Name, int32_t GroupID, const TSettingsScope& Scope) override;
    bool GetGlobalSetting(const std::string& Name, std::string& Value) override;
    void SetGlobalSetting(const std::string& Name, const std::string& Value) override;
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
    // The group's setting rows stay.
    void DeleteSettingsGroup(int32_t GroupID) override;

    // ---- IO3DbLogConnection (FbLog.cpp) ----
    // Through the schema's log procedure; a transaction that cannot be started is only written
    // to the program log. A message time of 0 is now.
    void InsertLogMessage(TDbLogMessage& Message) override;
    // From the log view, oldest first; each filter of a known kind adds its condition (a patient
    // filter's clinic only when not 0).
    void SelectLogMessages(const TDbSelectFilters* Filters, int32_t MaxCount,
                           IntfPtr<IObDbDataSet>& Messages) override;
    void DeleteLogMessages(TDateTime StartTm, TDateTime EndTm) override;

    // ---- IO3DbPrinterProfilesConnection (FbPrinterProfiles.cpp) ----
    // A profile's slot items are written in list order and receive the IDs the database gives;
    // the database deletes a profile's items with it. An update of a missing profile raises
    // "Print profile with ID %d does not exist".
    void SelectPrinterProfiles(IntfPtr<IObDbDataSet>& Profiles) override;
    void LoadPrinterProfile(int32_t ProfileID, bool WithItems, TDbPrinterProfile& Profile) override;
    void InsertPrinterProfile(TDbPrinterProfile& Profile) override;
    // With WithItems the stored items are replaced by the profile's (new IDs); without, they stay.
    void UpdatePrinterProfile(TDbPrinterProfile& Profile, bool WithItems) override;
    void DeletePrinterProfile(int32_t ProfileID) override;

    // ---- IO3DbWorkstationsConnection (FbWorkstations.cpp) ----
    // An update of a missing workstation raises "Workstation %d not found"; a deleted
    // workstation's patient entries stay. The clinic of an entry comes from its patient.
    void SelectWorkstations(IntfPtr<IObDbDataSet>& Workstations) override;
    void SelectWorkstation(int32_t WorkstationID, TDbWorkstation& Workstation) override;
    void InsertWorkstation(TDbWorkstation& Workstation, int32_t& WorkstationID) override;
    void UpdateWorkstation(TDbWorkstation& Workstation) override;
    void DeleteWorkstation(int32_t WorkstationID) override;
    bool SelectWorkstationPatient(int32_t WorkstationID, TDbWorkstationPatient& Entry, TDateTime TimeStamp) override;
    // An unknown workstation name stores nothing; ClinicID is not stored.
    void SetWorkstationPatient(const std::string& WorkstationName, int32_t ClinicID, const std::string& PatientID,
                               const std::string& PatientDesc, int32_t MaxEntries) override;
    void SelectWorkstationPatients(int32_t WorkstationID, IntfPtr<IObDbDataSet>& Entries) override;

    // ---- IO3DbReplicationV1Connection (FbReplication.cpp); PatientKey is the patient's link ----
    // An empty list starts no transaction. The marked images share one deletion time; the
    // patient is not touched.
    void Replication_DeleteImages(int32_t ClinicID, const std::string& PatientKey,
                                  const TStringList& ImageGuids) override;
    // Patients without a link are left out; each link widened by PadIdKey30.
    void Replication_GetPatientList(int32_t ClinicID, TReplicationV1PatientInfoSmallList& List) override;
    // Found: the patient (its ID then the widened link, its deleted-images text the GUIDs of
    // its marked images) and one entry per live image (key "v" and number widened by PadIdKey20,
    // BufferCrc32 of the data's first 2001 bytes zero-padded, 0 without data). Not found: the
    // flag false, the image list untouched.
    void Replication_GetPatientInfo(int32_t ClinicID, const std::string& PatientKey,
                                    TReplicationV1PatientInfo& Info) override;
    // The patient of its clinic and link is updated (Flag 0); no such patient: nothing happens.
    void Replication_UpdatePatient(TDbPatient& Patient, bool Touch) override;

    // ---- IO3DbMxSettingsConnection (FbXrayDeviceSettings.cpp) ----
    // Parts: dpAll, dpAllButSettings or dpSettingsOnly (an update with another value raises).
    // A combination's category rows follow its settings: they are written again whenever the
    // settings are, and a load of dpSettingsOnly rebuilds section "inform" from them. Loads of an
    // unknown ID answer false; updates and deletes of one change nothing. Assignment IDs and
    // names pass as stored (UTF-8), empty ones as null.
    void GetDeviceConnections(IntfPtr<IObDbDataSet>& Connections) override;
    bool LoadDeviceConnection(int32_t ConnectionID, TDbDeviceConnection& Connection, uint8_t Parts) override;
    void InsertDeviceConnection(TDbDeviceConnection& Connection) override;
    void DeleteDeviceConnection(int32_t ConnectionID) override;
    void UpdateDeviceConnection(TDbDeviceConnection& Connection, uint8_t Parts) override;
    void GetDeviceCombinations(IntfPtr<IObDbDataSet>& Combinations) override;
    // dpSettingsOnly reads no combination row and answers true.
    bool LoadDeviceCombination(int32_t CombinationID, TDbDeviceCombination& Combination, uint8_t Parts) override;
    void InsertDeviceCombination(TDbDeviceCombination& Combination) override;
    void DeleteDeviceCombination(int32_t CombinationID) override;
    void UpdateDeviceCombination(TDbDeviceCombination& Combination, uint8_t Parts) override;
    // The sets already in the list keep their buttons.
    int32_t GetButtonSets(TDbButtonSets& ButtonSets) override;
    bool LoadButtonSet(int32_t ButtonSetID, TDbButtonSet& ButtonSet) override;
    void InsertButtonSet(TDbButtonSet& ButtonSet) override;
    void UpdateButtonSet(TDbButtonSet& ButtonSet) override;
    void DeleteButtonSet(int32_t ButtonSetID) override;
    void GetAssignments(IntfPtr<IObDbDataSet>& Assignments) override;
    void LoadAssignments(const std::string& LocationID, const std::string& ComputerID, const std::string& ClientID,
                         const std::string& UserID, IntfPtr<IObDbDataSet>& Assignments) override;
    // The database refuses an assignment whose five IDs repeat another one's.
    void InsertAssignment(TDbAssignment& Assignment) override;
    void UpdateAssignment(TDbAssignment& Assignment) override;
    void DeleteAssignment(int32_t AssignmentID) override;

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
    void SelectImage2D(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID, TDbImage2D& Image,
                       uint8_t ReadMask) override;

    // ---- IO3DbReadAdvancedConnection ----
    bool PatientImageGuidExists(int32_t ClinicID, const std::string& PatientID, const std::string& ImageGuid,
                                std::string& ImageID) override;
    int32_t ClinicPatientCount(int32_t ClinicID) override;
    int32_t PatientImageCount(int32_t ClinicID, const std::string& PatientID) override;
    bool LocateClinic(const std::string& ClinicName, const std::string& Description, TDbClinic& Clinic) override;
    bool LocateClinicByLocID(int32_t ClinicLocID, TDbClinic& Clinic) override;

    // ---- IO3DbSelectPatientListConnection ----
    IntfPtr<IObDbDataSet> SelectPatientListEx(int32_t ClinicID, int32_t SortBy, bool Ascending) override;
    IntfPtr<IObDbDataSet> SelectPatientListFrom(int32_t ClinicID, int32_t SortBy, const TPatientListKey& Key,
                                                bool Below) override;

    // ---- IO3DbFindImages ----
    // Only the first kind the filters hold of image, patient (its clinic unused) and creation
    // span restricts the clinic's images.
    void FindImages2D(uint8_t ReadMask, int32_t ClinicID, const TDbSelectFilters* Filters,
                      IntfPtr<IObDbDataSet>& Images) override;
    void FindPatients(int32_t ClinicID, std::unique_ptr<TPatientsSelectFilter> Filter,
                      IntfPtr<IObDbDataSet>& Patients) override;

    // ---- IO3DbInsertConnection ----
    void InsertClinic(TDbClinic& Clinic, bool NewID, int32_t& ClinicID) override;
    // The database assigns the ID and, for an empty link, the link ("v" and the ID); the patient
    // record receives that link. Options are not used. A record whose earlier insert went
    // unanswered is first looked for (FindUnconfirmedPatient); found, its row is updated to the
    // record.
    void InsertPatient(TDbPatient& Patient, uint8_t Options, std::string& PatientID, int32_t& PhotoDb) override;
    // The backend class decides what the row holds (the protected insert below).
    using IO3DbInsertConnection::InsertImage2D;

    // ---- IO3DbUpdateConnection ----
    void UpdateClinic(TDbClinic& Clinic) override;
    // The patient's row in its clinic; none raises "Patient %s not found in clinic %d".
    void UpdatePatient(TDbPatient& Patient, uint8_t Flag, bool Touch) override;
    void UpdatePatientChangedDate(int32_t ClinicID, const std::string& PatientID) override;
    // The backend class decides what the row holds (the protected update below).
    using IO3DbUpdateConnection::UpdateImage2D;

    // ---- IO3DbAdvancedUpdateConnection ----
    // Only the clinic row changes: while patients refer to it the database refuses.
    void UpdateClinicID(int32_t OrgClinicID, int32_t NewClinicID) override;
    void UpdateImages2DFlagsBit(int32_t ClinicID, const std::string& PatientID, int32_t Mask, bool SetBits) override;

    // ---- IO3DbDeleteConnection ----
    void DeleteClinic(int32_t ClinicID) override;
    // The row and, through the database, its images and workstation entries; the veterinary
    // row too. A patient not found in the clinic raises.
    void DeletePatient(int32_t ClinicID, const std::string& PatientID, const std::string& PatientLink) override;
    void DeleteImage2D(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID,
                       uint8_t Flags) override;

    // ---- IO3DbUpdateExternalPatientIDConnection ----
    void UpdateExternalPatientID(int32_t ClinicID, const std::string& PatientID,
                                 const std::string& PatientLink) override;

    // ---- IO3DbPatientLinkConnection ----
    bool SelectPatientByLink(int32_t ClinicID, const std::string& PatientLink, TDbPatient& Patient,
                             bool ListFieldsOnly) override;
    void SelectPatientsByLink(int32_t ClinicID, const std::string& PatientLink, bool ListFieldsOnly,
                              IntfPtr<IObDbDataSet>& Patients) override;
    bool GetPatientIDByLink(int32_t ClinicID, const std::string& PatientLink, std::string& PatientID) override;
    // Images marked as deleted are found too.
    bool LocateImageByLink(int32_t ClinicID, const std::string& PatientLink, int32_t VNumber, std::string& PatientID,
                           std::string& ImageID) override;

    // ---- IO3DbMoveImageConnection ----
    // The image keeps its ID and gets the next number of the target patient; both patients must
    // be of their clinics. Touch and Recompute go to the move's hooks.
    void MoveImageToPatient(int32_t OrgClinicID, const std::string& OrgPatientID, const std::string& ImageID,
                            int32_t VNumber, int32_t NewClinicID, const std::string& NewPatientID, bool Touch,
                            bool Recompute, std::string& NewImageID, int32_t& NewVNumber) override;

    // ---- IO3DbDeletedImages ----
    void DeleteAllDeletedImages() override;
    void DeleteOldDeletedImages(int32_t Days) override;
    IntfPtr<IObDbDataSet> SelectDeletedPatientImages2D(int32_t ClinicID, const std::string& PatientID,
                                                       uint8_t ReadMask) override;
    // An image that is not a marked image of the patient raises (nothing is changed).
    void RestoreDeletedImage(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID, bool Touch,
                             uint8_t Flags, std::string& NewImageID) override;

    // ---- IO3DbSavedDateConnection ----
    int32_t GetCountOfImagesBySavedDateRange(TDateTime FromDt, TDateTime ToDt) override;
    void DeleteImagesBySavedDateRange(TDateTime FromDt, TDateTime ToDt) override;

    // ---- IO3DbImageDataCheck ----
    // Reads every image's data and thumbnails in a snapshot: an image is listed when a blob cannot
    // be read (the engine lost it) or does not match the checksum its row keeps; the check goes on
    // with the next image. Rows without checksums (a database or rows made before them) are only
    // read.
    std::vector<TDbImageKeys> FindImagesWithDamagedData() override;

    // ---- IO3DbStatisticsConnection ----
    int32_t ClinicImageCount(int32_t ClinicID) override;
    void ClinicPocketIndexRangeCounts(int32_t ClinicID, int32_t FirstIndex, int32_t LastIndex,
                                      int32_t& PatientCount, int32_t& ImageCount) override;

protected:
    // The version check and the settings reads.
    std::vector<std::string> StartUpStatements() const override;
    // Around the update of a patient, inside its level: what the before-step returns is handed to
    // the after-step and freed by the update, also when it fails. Here they do nothing.
    virtual std::unique_ptr<TObject> BeforeUpdatePatient(TDbPatient& Patient, uint8_t Flag, bool Touch);
    virtual void AfterUpdatePatient(TDbPatient& Patient, uint8_t Flag, bool Touch, TObject* Info);
    // The replication checksum of the image data of the current row of Images (the columns of
    // GetImageColumns(rmFullRecord | rmImageData)), an image of Patient: here of the data blob.
    virtual uint32_t ReplicationDataChecksum(const fb::TFbQuery& Images, const TPatientData& Patient);
    // Sets the patient's changed time to now, inside the caller's level; false when the patient
    // is not one of the clinic's.
    bool TouchPatient(int32_t ClinicID, int64_t PatientID);

    // The image insert and update. StoreImageData and StoreLargeThumb say whether the row holds
    // the image data and the large thumbnail; their formats are written either way. A backend
    // that keeps them elsewhere passes false. A record whose earlier insert went unanswered is
    // first looked for by its GUID (FindUnconfirmedImage).
    void InsertImage2D(TDbImage2D& Image, bool KeepNumber, uint8_t Flags, std::string& ImageID,
                       std::string& ImageGuid, int32_t& VNumber, bool StoreImageData, bool StoreLargeThumb);
    void UpdateImage2D(TDbImage2D& Image, bool RecordOnly, bool Touch, bool Recompute, bool StoreImageData,
                       bool StoreLargeThumb);

    // Around the image writes, inside their level: what a before-step returns is handed to the
    // after-step and freed by the operation, also when it fails. Here only the patient touches
    // (insert and delete: flag ifTouchPatient; update: Touch).
    virtual void AfterInsertImage2D(TDbImage2D& Image, bool KeepNumber, uint8_t Flags, const std::string& ImageID,
                                    const std::string& ImageGuid, int32_t VNumber);
    virtual std::unique_ptr<TObject> BeforeUpdateImage2D(TDbImage2D& Image, bool RecordOnly, bool Touch,
                                                         bool Recompute);
    virtual void AfterUpdateImage2D(TDbImage2D& Image, bool RecordOnly, bool Touch, bool Recompute, TObject* Info);
    virtual std::unique_ptr<TObject> BeforeDeleteImage2D(int32_t ClinicID, const std::string& PatientID,
                                                         const std::string& ImageID, uint8_t Flags);
    virtual void AfterDeleteImage2D(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID,
                                    uint8_t Flags, TObject* Info);
    virtual std::unique_ptr<TObject> BeforeMoveImage(int32_t OrgClinicID, const std::string& OrgPatientID,
                                                     const std::string& ImageID, int32_t VNumber);
    virtual void AfterMoveImage(int32_t OrgClinicID, const std::string& OrgPatientID, const std::string& ImageID,
                                int32_t VNumber, int32_t NewClinicID, const std::string& NewPatientID, bool Touch,
                                bool Recompute, TObject* Info, int32_t NewVNumber);

    // A patient ID as the integer key: padding removed; a text that is no number raises.
    static int64_t PatientKey(const std::string& PatientID);
    // Runs Body in a level named Name and commits it; on failure the level is rolled back. A
    // Body that only reads passes TDbAccess::ReadOnly: outermost, it then runs in a read-only
    // transaction, which starts without the header write of a read-write one.
    template <class F>
    auto InLevel(const std::string& Name, F&& Body, TDbAccess Access = TDbAccess::ReadWrite);
    // Opens Query in the caller's level and hands the level to a dataset of class D.
    template <class D, class... A>
    IntfPtr<IObDbDataSet> OpenDataSet(TDbTransactionLevel& Level, std::unique_ptr<fb::TFbQuery> Query, A&&... Args)
    {
        return OpenDataSetIn<D>(Level, nullptr, std::move(Query), std::forward<A>(Args)...);
    }
    // The same for rows whose blobs the dataset opens as the caller walks them: the query runs in
    // a snapshot of its own (TFbSnapshot), so a row read late still finds the blobs it had when
    // the list opened, however other workstations change and clean up the rows meanwhile.
    template <class D, class... A>
    IntfPtr<IObDbDataSet> OpenBlobDataSet(TDbTransactionLevel& Level, std::unique_ptr<fb::TFbQuery> Query,
                                          A&&... Args)
    {
        return OpenDataSetIn<D>(Level, std::make_unique<fb::TFbSnapshot>(Component()), std::move(Query),
                                std::forward<A>(Args)...);
    }

private:
    // Opens Query in Snapshot (none: in the caller's level) and hands the level to a dataset of
    // class D, which keeps the snapshot.
    template <class D, class... A>
    IntfPtr<IObDbDataSet> OpenDataSetIn(TDbTransactionLevel& Level, std::unique_ptr<fb::TFbSnapshot> Snapshot,
                                        std::unique_ptr<fb::TFbQuery> Query, A&&... Args)
    {
        return OpenDataSetMadeBy(Level, std::move(Snapshot), std::move(Query), [&](std::unique_ptr<fb::TFbQuery> Opened) {
            return MakeIntf<D>(*this, std::forward<A>(Args)..., std::move(Opened));
        });
    }
    // The same with the dataset Make builds over the opened query.
    template <class M>
    IntfPtr<IObDbDataSet> OpenDataSetMadeBy(TDbTransactionLevel& Level, std::unique_ptr<fb::TFbSnapshot> Snapshot,
                                            std::unique_ptr<fb::TFbQuery> Query, M&& Make);
    // A patients dataset over Sql, whose parameters Bind sets.
    template <class B>
    IntfPtr<IObDbDataSet> OpenPatients(const std::string& Name, const std::string& Sql, bool ListMode, B&& Bind);
    // The images dataset over the select Sql (a "%s" for the columns of ReadMask, each preceded
    // by Prefix) with the parameters Bind sets, owning the caller's level.
    template <class B>
    IntfPtr<IObDbDataSet> OpenImages(TDbTransactionLevel& Level, uint8_t ReadMask, const std::string& Prefix,
                                     const std::string& Sql, B&& Bind);
    // The parameters of an image's record, its field-object blobs and, unless RecordOnly, its
    // small thumbnail, the formats and the blocks the row holds.
    void BindImage(fb::TFbQuery& Query, TDbImage2D& Image, bool RecordOnly, bool StoreImageData,
                   bool StoreLargeThumb);
    // Which checksums the image rows keep of their blobs (a database made before a checksum has no
    // column for it): asked once per opening of the database, within the caller's level.
    const TImageChecksums& ImageChecksums();
    // The checksum columns for the image reads of ReadMask, each preceded by "," and Prefix: those
    // of the blobs the mask reads that the database keeps.
    std::string ImageChecksumColumns(uint8_t ReadMask, const std::string& Prefix);
    // A run again of an insert whose commit went unanswered (see unconfirmedImages_): the row that
    // run stored, when it is there; ImageID and VNumber then receive its ID and number.
    bool FindUnconfirmedImage(TDbImage2D& Image, std::string& ImageID, int32_t& VNumber);
    // The same for a patient: the record's link names the row a broken run stored. When that row
    // is not there, the record gets back the link the broken run asked for.
    bool FindUnconfirmedPatient(TDbPatient& Patient, std::string& PatientID);
    // Raises "Patient %s not found in clinic %d" unless the patient is one of the clinic's.
    void CheckPatientOfClinic(int32_t ClinicID, const std::string& PatientID);
    // Runs a purge or marking statement Sql with the parameters Bind sets, in a level of its own;
    // a failure raises with Operation's heading.
    template <class B>
    void ChangeImages(const char* Operation, const std::string& Sql, B&& Bind);

    TSettingsScope scope_;
    std::string filesRoot_;
    std::optional<TImageChecksums> imageChecksums_;  // ImageChecksums' answer
    uint64_t imageChecksumsGeneration_ = 0;           // of the opening it was asked in
    // Inserts whose commit may be stored although its answer never came (the connection broke
    // after the statement had given the new row's ID, or the server died). The record is then
    // handed in again, by the controller's rerun or the user's Retry: that run first looks for the
    // row, so that a record is never stored twice. Kept for the life of this object, over
    // reconnects, until an insert of the record is answered.
    // Images by their GUID: the IDs the unanswered runs got.
    std::map<std::string, std::set<int64_t>> unconfirmedImages_;
    // Patients by clinic and the link their record received: the ID each unanswered run got and
    // the link it asked for (empty: the database's own).
    struct TUnconfirmedPatient {
        int64_t PatientID;
        std::string AskedLink;
    };
    std::map<std::pair<int32_t, std::string>, std::vector<TUnconfirmedPatient>> unconfirmedPatients_;
    bool vetDB_ = false;
};

template <class F>
auto TOb3FirebirdBaseConnection::InLevel(const std::string& Name, F&& Body, TDbAccess Access)
{
    TDbTransactionLevel level(*this, Name, Access);
    if constexpr (std::is_void_v<decltype(Body())>) {
        Body();
        level.Commit();
    } else {
        auto result = Body();
        level.Commit();
        return result;
    }
}

template <class M>
IntfPtr<IObDbDataSet> TOb3FirebirdBaseConnection::OpenDataSetMadeBy(TDbTransactionLevel& Level,
                                                                    std::unique_ptr<fb::TFbSnapshot> Snapshot,
                                                                    std::unique_ptr<fb::TFbQuery> Query, M&& Make)
{
    Query->SetSnapshot(Snapshot.get());
    Query->Open();
    // Built before it owns the level: a dataset that fails to bind its columns ends nothing, the
    // caller's level rolls back.
    auto dataset = Make(std::move(Query));
    dataset->KeepSnapshot(std::move(Snapshot));
    dataset->TakeOverTransaction();
    Level.HandOver();
    return dataset;
}

}  // namespace orbenta
