// The storage controller: the one storage object the rest of the main program talks to.
//
// It owns the connection of the configured backend, opens and closes it, and implements the
// storage interfaces by forwarding each call to the backend's implementation of the same
// interface. What the open backend lacks, the controller does not hand out (GetInterface answers
// false), and a call that still reaches it does nothing and answers an empty result (false, 0, an
// empty text, no dataset; out arguments cleared). On the way it adds what every backend needs
// alike: the record checks before writes, user-log records for inserted and deleted patients and
// images, a retry loop with a question box for patient and image updates, and the choice of the
// database or the file user log.
//
// Main thread only; the retry loop blocks it in its waits and in the question box.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/base/HvxClasses.h"
#include "foundation/log/UserDbLog.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/DbServiceConnections.h"
#include "model/storage_api/DbStorageApi.h"

namespace orbenta {

// A storage call that can be repeated (the patient and image updates of the retry loop).
struct IDbMethodCall : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{9C9C3C5D-6C78-4FC6-84E3-A318D59D5149}");
    // What the call does, for the log and the question box ("Update patient 1-17").
    virtual std::string GetDescription() = 0;
    virtual void Execute() = 0;
};

class TDbMethodCall : public THvxInterfacedObject, public IDbMethodCall {
public:
    // Connection is the backend (not owned; it outlives the call).
    explicit TDbMethodCall(TDbConnection& Connection) : connection_(Connection) {}
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IDbMethodCall>(this, iid, obj); }

protected:
    TDbConnection& connection_;
};

class TDbUpdateMethodCall : public TDbMethodCall {
public:
    // Keeps the backend's IO3DbUpdateConnection (none when it has none).
    explicit TDbUpdateMethodCall(TDbConnection& Connection);

protected:
    IntfPtr<IO3DbUpdateConnection> update_;
};

class TUpdatePatient : public TDbUpdateMethodCall {
public:
    TUpdatePatient(TDbConnection& Connection, TDbPatient& Patient, uint8_t Flag, bool Touch);
    // "Update patient <clinic>-<unpadded patient ID>".
    std::string GetDescription() override;
    void Execute() override;

private:
    TDbPatient& patient_;
    uint8_t flag_;
    bool touch_;
};

class TUpdateImage2D : public TDbUpdateMethodCall {
public:
    TUpdateImage2D(TDbConnection& Connection, TDbImage2D& Image, bool RecordOnly, bool Touch, bool Recompute);
    // "Update image <clinic>-<unpadded patient ID>-<image ID>".
    std::string GetDescription() override;
    void Execute() override;

private:
    TDbImage2D& image_;
    bool recordOnly_;
    bool touch_;
    bool recompute_;
};

class TInsertImage2D : public TDbMethodCall {
public:
    // The out arguments receive what the backend stored.
    TInsertImage2D(TDbConnection& Connection, TDbImage2D& Image, bool KeepNumber, uint8_t Flags,
                   std::string& ImageID, std::string& ImageGuid, int32_t& VNumber);
    // "Insert image <clinic>-<unpadded patient ID>".
    std::string GetDescription() override;
    // Inserts the image, unless an earlier run that failed had stored it all the same: a connection
    // lost after the commit loses only the reply. That run's row carries the image's GUID and the
    // image ID the run got back (the backend hands the new ID out as soon as the database gives
    // it; a run that got none cannot have committed); its out arguments then stand.
    void Execute() override;
    // Whether a run got a row from the database: its commit may have been lost with its answer.
    bool MayBeStored() const { return !imageID_.empty(); }
    // Whether the row of the run that got one is stored (asked of the database).
    bool StoredByEarlierRun();
    // Whether the insert was done by finding the row of a run whose answer was lost.
    bool Recovered() const { return recovered_; }
    void SetRecovered() { recovered_ = true; }

    IntfPtr<IO3DbInsertConnection> insert_;
    IntfPtr<IO3DbReadAdvancedConnection> readAdvanced_;
    bool ran_ = false;
    bool recovered_ = false;
    TDbImage2D& image_;
    bool keepNumber_;
    uint8_t flags_;
    std::string& imageID_;
    std::string& imageGuid_;
    int32_t& vNumber_;
};

class TObDbController : public TDbConnection, public TObDbStorageApi {
public:
    // Only the inherited construction (the dependencies of the connection factory list).
    explicit TObDbController(TSettingsObjectDependencies* Dependencies);
    // Closes, drops the properties reference and frees the connection.
    ~TObDbController() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;

    // Closes and frees the current connection, then takes Connection over (none: the controller
    // stays without one). A connection without IObDbProperties raises "Database '%s' does not
    // support the DbProperties interface" with its settings name; it stays set.
    void CheckDbProperties(std::unique_ptr<TDbConnection> Connection);
    // The backend connection; none without one.
    TDbConnection* Connection() const { return connection_.get(); }

    // Whether the last InsertImage2D succeeded only by finding the row a run whose answer was lost
    // had stored.
    bool InsertRecovered() const { return insertRecovered_; }

    // How the retry loop waits between lock errors; tests replace it (default: sleep).
    std::function<void(std::chrono::milliseconds)> Wait;
    // The file-name pattern of the file user log (empty: the default pattern).
    std::string LogFileNamePattern;

    // Runs Call until it succeeds: a lost connection is reconnected and the call repeated once
    // without a word; when the connection is lost again (or cannot be made), the controller closes
    // and asks, and Yes reconnects. A lock error is retried silently three times 500 ms apart, then
    // the user is asked; any other storage error asks; other exceptions pass on unchanged. No in the
    // question box raises the error again.
    void ExecuteWithRetry(IDbMethodCall& Call);

    // ---- TDbConnection ----
    bool IsConnected() override;
    // Opening without a connection raises "No database selected". Opening caches the backend's
    // interfaces and installs the user log (database log when the backend has IO3DbLogConnection,
    // else monthly files in the "Logs" folder of the files root); a failure there closes again and
    // passes on. Closing removes the user log and clears the cache.
    void SetActive(bool Active) override;
    bool SupportsTransactions() override;
    // Nothing: the backend checks its version itself when the controller opens it.
    void CheckDbVersion(std::string& Version) override;
    // The backend's description; "None" (language text 277) without one.
    std::string GetDescription() override;
    // True only when a connection is set, the connection answers IID and the controller implements
    // it; *Intf is then the controller's own forwarding implementation.
    bool GetInterface(const TGUID& IID, void** Intf) override;
    using TDbConnection::GetInterface;

    // ---- IObDbProperties: work while a connection is set, open or not ----
    bool HasExtPatID() override;
    bool SupportsMultiClinics() override;
    bool CanChangePatientID() override;
    std::string GetFilesRoot() override;
    void SetFilesRoot(const std::string& Folder) override;
    bool GetVetDB() override;
    void SetVetDB(bool Value) override;
    std::string GetDataVersion() override;
    void SetDataVersion(const std::string& Version) override;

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
    void FindImages2D(uint8_t ReadMask, int32_t ClinicID, const TDbSelectFilters* Filters,
                      IntfPtr<IObDbDataSet>& Images) override;
    void FindPatients(int32_t ClinicID, std::unique_ptr<TPatientsSelectFilter> Filter,
                      IntfPtr<IObDbDataSet>& Patients) override;

    // ---- IO3DbInsertConnection ----
    // The inserts and deletes are never run twice by a reconnect: a run whose connection broke
    // after the server committed it is found stored (or its record gone) and counts as done.
    // The clinic's insert check (with the ID check when NewID is false) first.
    void InsertClinic(TDbClinic& Clinic, bool NewID, int32_t& ClinicID) override;
    // The patient's insert preparation first (changed time set; the patient-ID check unless the
    // backend supplies the ID or has external patient IDs); then the user-log record of the new
    // patient.
    void InsertPatient(TDbPatient& Patient, uint8_t Options, std::string& PatientID, int32_t& PhotoDb) override;
    // The image's insert preparation first; lock errors and a lost connection are retried as in
    // ExecuteWithRetry but without asking (the caller asks its own question). Then the user-log
    // record of the new image. Any failure raises EDbImageException "Error inserting image.
    // \r\n\r\n" + the failure's message.
    // A run that got its row but lost the connection before the answer to its commit is not
    // reported failed before the database was asked: the controller reconnects (a few times, a
    // second apart) and looks the row up. Stored, the insert succeeds (InsertRecovered tells);
    // not stored, it fails; with no connection the failure says the outcome is not known, and the
    // row is looked up (and the outcome logged) as soon as the database is reached again.
    void InsertImage2D(TDbImage2D& Image, bool KeepNumber, uint8_t Flags, std::string& ImageID,
                       std::string& ImageGuid, int32_t& VNumber) override;

    // ---- IO3DbUpdateConnection ----
    void UpdateClinic(TDbClinic& Clinic) override;
    // The patient's update preparation, then through the retry loop.
    void UpdatePatient(TDbPatient& Patient, uint8_t Flag, bool Touch) override;
    void UpdatePatientChangedDate(int32_t ClinicID, const std::string& PatientID) override;
    // The image's update preparation, then through the retry loop; a failure that leaves the loop
    // raises EDbImageException "Error updating image\r\n\r\n" + the failure's message.
    void UpdateImage2D(TDbImage2D& Image, bool RecordOnly, bool Touch, bool Recompute) override;

    // ---- IO3DbAdvancedUpdateConnection ----
    void UpdateClinicID(int32_t OrgClinicID, int32_t NewClinicID) override;
    void UpdateImages2DFlagsBit(int32_t ClinicID, const std::string& PatientID, int32_t Mask, bool SetBits) override;

    // ---- IO3DbDeleteConnection ----
    void DeleteClinic(int32_t ClinicID) override;
    // Then the user-log record of the deleted patient.
    void DeletePatient(int32_t ClinicID, const std::string& PatientID, const std::string& PatientLink) override;
    // Any failure raises EDbImageException "Error deleting image" (the backend's message goes to
    // the database log).
    void DeleteImage2D(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID,
                       uint8_t Flags) override;

    // ---- IO3DbMoveImageConnection ----
    void MoveImageToPatient(int32_t OrgClinicID, const std::string& OrgPatientID, const std::string& ImageID,
                            int32_t VNumber, int32_t NewClinicID, const std::string& NewPatientID, bool Touch,
                            bool Recompute, std::string& NewImageID, int32_t& NewVNumber) override;

    // ---- IO3DbDeletedImages ----
    void DeleteAllDeletedImages() override;
    void DeleteOldDeletedImages(int32_t Days) override;
    IntfPtr<IObDbDataSet> SelectDeletedPatientImages2D(int32_t ClinicID, const std::string& PatientID,
                                                       uint8_t ReadMask) override;
    void RestoreDeletedImage(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID, bool Touch,
                             uint8_t Flags, std::string& NewImageID) override;

    // ---- IO3DbImageDataCheck ----
    std::vector<TDbImageKeys> FindImagesWithDamagedData() override;

    // ---- IO3DbSavedDateConnection ----
    int32_t GetCountOfImagesBySavedDateRange(TDateTime FromDt, TDateTime ToDt) override;
    void DeleteImagesBySavedDateRange(TDateTime FromDt, TDateTime ToDt) override;

    // ---- IO3DbUpdatePatientIdConnection: then the user-log records of the changed ID ----
    void UpdatePatientID(int32_t ClinicID, const std::string& OrgPatientID, const std::string& NewPatientID) override;

    // ---- IO3DbUpdateExternalPatientIDConnection ----
    void UpdateExternalPatientID(int32_t ClinicID, const std::string& PatientID,
                                 const std::string& PatientLink) override;

    // ---- IO3DbPatientLinkConnection ----
    bool SelectPatientByLink(int32_t ClinicID, const std::string& PatientLink, TDbPatient& Patient,
                             bool ListFieldsOnly) override;
    void SelectPatientsByLink(int32_t ClinicID, const std::string& PatientLink, bool ListFieldsOnly,
                              IntfPtr<IObDbDataSet>& Patients) override;
    bool GetPatientIDByLink(int32_t ClinicID, const std::string& PatientLink, std::string& PatientID) override;
    bool LocateImageByLink(int32_t ClinicID, const std::string& PatientLink, int32_t VNumber, std::string& PatientID,
                           std::string& ImageID) override;

    // ---- IO3DbSettingsConnection ----
    bool GetSetting(const std::string& Name, int32_t GroupID, std::string& Value, int32_t DefaultScopeMask) override;
    bool GetSettingOfScope(const std::string& Name, const TSettingsScope& Scope, std::string& Value, int32_t GroupID) override;
    void SetSetting(const std::string& Name, int32_t GroupID, const std::string& Value, int32_t DefaultScopeMask) override;
    void SetSettingOfScope(const std::string& Name, const TSettingsScope& Scope, const std::string& Value, int32_t GroupID) override;
    void DeleteSettingOfScope(const std::string& Name, int32_t GroupID, const TSettingsScope& Scope) override;
    bool GetGlobalSetting(const std::string& Name, std::string& Value) override;
    void SetGlobalSetting(const std::string& Name, const std::string& Value) override;
    void DeleteGlobalSetting(const std::string& Name) override;
    void GetSettingInAllScopes(const std::string& Name, int32_t GroupID, IntfPtr<IObDbDataSet>& Values) override;
    void DeleteSettingInAllScopes(const std::string& Name, int32_t GroupID) override;
    void GetSettingsScopes(uint8_t LocationMode, const std::string& LocationID, uint8_t ComputerMode, const std::string& ComputerName, uint8_t UserMode, const std::string& UserName, uint8_t ClientMode, const std::string& ClientName, IntfPtr<IObDbDataSet>& Scopes) override;
    void GetAllSettings(IntfPtr<IObDbDataSet>& NameGroups) override;
    void GetSettingsGroups(IntfPtr<IObDbDataSet>& Groups) override;
    bool LoadSettingsGroup(int32_t GroupID, TDbSettingsGroup& Group) override;
    void SetSettingsGroup(TDbSettingsGroup& Group) override;
    void DeleteSettingsGroup(int32_t GroupID) override;

    // ---- IO3DbMxSettingsConnection: inserts and assignment updates run the record's check
    // first; a found button set gets ButtonSetID ----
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
    void LoadAssignments(const std::string& LocationID, const std::string& ComputerID, const std::string& ClientID,
                         const std::string& UserID, IntfPtr<IObDbDataSet>& Assignments) override;
    void InsertAssignment(TDbAssignment& Assignment) override;
    void UpdateAssignment(TDbAssignment& Assignment) override;
    void DeleteAssignment(int32_t AssignmentID) override;

    // ---- IO3DbPrinterProfilesConnection: writes run the profile's check first ----
    void SelectPrinterProfiles(IntfPtr<IObDbDataSet>& Profiles) override;
    void LoadPrinterProfile(int32_t ProfileID, bool WithItems, TDbPrinterProfile& Profile) override;
    void InsertPrinterProfile(TDbPrinterProfile& Profile) override;
    void UpdatePrinterProfile(TDbPrinterProfile& Profile, bool WithItems) override;
    void DeletePrinterProfile(int32_t ProfileID) override;

    // ---- IO3DbWorkstationsConnection: writes run the workstation's check first ----
    void SelectWorkstations(IntfPtr<IObDbDataSet>& Workstations) override;
    void SelectWorkstation(int32_t WorkstationID, TDbWorkstation& Workstation) override;
    void InsertWorkstation(TDbWorkstation& Workstation, int32_t& WorkstationID) override;
    void UpdateWorkstation(TDbWorkstation& Workstation) override;
    void DeleteWorkstation(int32_t WorkstationID) override;
    bool SelectWorkstationPatient(int32_t WorkstationID, TDbWorkstationPatient& Entry, TDateTime TimeStamp) override;
    void SetWorkstationPatient(const std::string& WorkstationName, int32_t ClinicID, const std::string& PatientID,
                               const std::string& PatientDesc, int32_t MaxEntries) override;
    void SelectWorkstationPatients(int32_t WorkstationID, IntfPtr<IObDbDataSet>& Entries) override;

    // ---- IO3DbLogConnection ----
    void InsertLogMessage(TDbLogMessage& Message) override;
    void SelectLogMessages(const TDbSelectFilters* Filters, int32_t MaxCount, IntfPtr<IObDbDataSet>& Messages) override;
    void DeleteLogMessages(TDateTime StartTm, TDateTime EndTm) override;

    // ---- IO3DbStatisticsConnection ----
    int32_t ClinicImageCount(int32_t ClinicID) override;
    void ClinicPocketIndexRangeCounts(int32_t ClinicID, int32_t FirstIndex, int32_t LastIndex, int32_t& PatientCount,
                                      int32_t& ImageCount) override;

    // ---- replication ----
    void Replication_DeleteImages(int32_t ClinicID, const std::string& PatientKey,
                                  const TStringList& ImageGuids) override;
    void Replication_GetPatientList(int32_t ClinicID, TReplicationV1PatientInfoSmallList& List) override;
    void Replication_GetPatientInfo(int32_t ClinicID, const std::string& PatientKey,
                                    TReplicationV1PatientInfo& Info) override;
    void Replication_UpdatePatient(TDbPatient& Patient, bool Touch) override;
    void Replication_GetPatients(int32_t ClinicID, IntfPtr<IObDbDataSet>& Patients) override;
    void Replication_GetImages(int32_t ClinicID, IntfPtr<IObDbDataSet>& Images) override;
    void Replication_Reserved1(int32_t Arg1, int32_t Arg2, uint8_t Flag, std::string& Text, int32_t Arg5) override;
    void Replication_Reserved2(int32_t Arg1, int32_t Arg2, uint8_t Flag1, uint8_t Flag2, std::string& Text1,
                               std::string& Text2) override;

    // ---- IO3DbAddressBookConnection ----
    void SelectAddressBook(IntfPtr<IObDbDataSet>& Entries) override;
    void AddressBookReserved1(int32_t Arg1, int32_t Arg2) override;
    int32_t AddressBookReserved2(int32_t Arg, int32_t& Value) override;
    void InsertAddressBookEntry(TEmailEntry& Entry) override;
    void UpdateAddressBookEntry(TEmailEntry& Entry) override;
    void DeleteAddressBookEntry(TEmailEntry& Entry) override;

    // ---- IO3DbDebugConnection ----
    void SwapPatientNames(int32_t ClinicID) override;

private:
    void CacheInterfaces();
    void ClearInterfaces();
    void InstallUserLog();
    // The connection broke under an operation: the backend is closed and the user log removed,
    // but the cached interfaces stay, so the next operation reconnects instead of answering empty.
    void DropLostConnection(const std::exception& Error);
    // Opens the lost connection again; raises (and stays lost) when that fails.
    void Reconnect();
    // Runs Operation, first reconnecting a lost connection; when the connection is lost under it,
    // reconnects and runs it once more. A second loss passes the EDbConnectionError on.
    template <class F>
    decltype(auto) Reconnecting(F&& Operation);
    // The forwarding rule over the cached interface Target (one of the members below),
    // reconnecting as above.
    template <class T, class I, class R, class... P, class... A>
    R Forward(const IntfPtr<T>& Target, R (I::*Method)(P...), A&&... Args);
    // Runs an insert as Reconnecting does. A run that the lost connection broke may have been
    // committed all the same (only the reply to its commit was lost): after the reconnect Stored
    // tells from what that run left in the out arguments whether it was, and the insert runs again
    // only when it was not.
    template <class W, class S>
    void InsertOnce(W&& Insert, S&& Stored);
    // Runs a delete as Reconnecting does; a delete run again after a lost connection that finds its
    // record gone (EDbRecordDoesNotExistError) is done: the broken run deleted it.
    template <class D>
    void DeleteOnce(D&& Delete);
    // Whether the clinic row ClinicID holds Clinic (its name and description).
    bool ClinicStored(TDbClinic& Clinic, int32_t ClinicID);
    // Whether the patient of Link in ClinicID is PatientID (any patient of that ID without a link).
    bool PatientStored(int32_t ClinicID, const std::string& Link, const std::string& PatientID);
    // The retry loop; without AskUser every error that would ask passes on instead.
    void RunWithRetry(IDbMethodCall& Call, bool AskUser);
    // Logs the failure and asks "Failed to <description> ... Retry?"; true on Yes.
    bool AskRetry(IDbMethodCall& Call, const std::exception& Error);
    // After an insert lost its connection: whether its row is stored, reconnecting a few times
    // first; none when the database cannot be reached.
    std::optional<bool> StoredAfterLostAnswer(TInsertImage2D& Call);
    // Looks up the inserts whose outcome was not known, once connected again, and logs it.
    void CheckUnknownInserts() noexcept;
    // Writes a user-log record of a write that has been committed: a failing log never turns the
    // write into a failure (a caller would repeat it); it goes to the database log.
    template <class F>
    void LogCommittedWrite(F&& Write);

    std::unique_ptr<TDbConnection> connection_;
    IntfPtr<IObDbProperties> properties_;
    bool open_ = false;  // interfaces cached and user log installed
    bool lost_ = false;  // closed because the connection broke, not by the program
    bool insertRecovered_ = false;
    // Inserts whose answer was lost while the database could not be reached.
    struct TUnknownInsert {
        TDbImageKeys Keys;
        std::string ImageID;
    };
    std::vector<TUnknownInsert> unknownInserts_;

    // The backend's interfaces while open, asked for in this order.
    IntfPtr<IO3DbReadConnection> read_;
    IntfPtr<IO3DbReplicationConnection> replication_;
    IntfPtr<IO3DbReplicationV1Connection> replicationV1_;
    IntfPtr<IO3DbReplicationV2Connection> replicationV2_;
    IntfPtr<IO3DbReadAdvancedConnection> readAdvanced_;
    IntfPtr<IO3DbInsertConnection> insert_;
    IntfPtr<IO3DbUpdatePatientIdConnection> updatePatientId_;
    IntfPtr<IO3DbMoveImageConnection> moveImage_;
    IntfPtr<IO3DbUpdateConnection> update_;
    IntfPtr<IO3DbAdvancedUpdateConnection> advancedUpdate_;
    IntfPtr<IO3DbDeleteConnection> delete_;
    IntfPtr<IO3DbFindImages> findImages_;
    IntfPtr<IO3DbWorkstationsConnection> workstations_;
    IntfPtr<IO3DbPrinterProfilesConnection> printerProfiles_;
    IntfPtr<IO3DbDebugConnection> debug_;
    IntfPtr<IO3DbSettingsConnection> settings_;
    IntfPtr<IO3DbMxSettingsConnection> mxSettings_;
    IntfPtr<IO3DbLogConnection> log_;
    IntfPtr<IO3DbAddressBookConnection> addressBook_;
    IntfPtr<IO3DbStatisticsConnection> statistics_;
    IntfPtr<IO3DbPatientLinkConnection> patientLink_;
    IntfPtr<IO3DbSelectPatientListConnection> selectPatientList_;
    IntfPtr<IO3DbUpdateExternalPatientIDConnection> updateExternalPatientId_;
    IntfPtr<IO3DbDeletedImages> deletedImages_;
    IntfPtr<IO3DbSavedDateConnection> savedDate_;
    IntfPtr<IO3DbImageDataCheck> imageDataCheck_;
};

}  // namespace orbenta
