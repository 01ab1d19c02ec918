// A storage backend for tests of the storage controller, without a database (not shipped).
//
// It implements every storage interface but answers only those of its profile (the interface
// sets of the Firebird, SQL Server, Paradox and Xdb backends, or all). Every storage call is
// recorded by name; a call answers visibly (true, 7, its own name as text, a dataset) so that a
// test sees whether it reached the backend. Failures queued in Failures are raised by the next
// storage calls, one each, so a test can make a call fail with a lock or a connection error.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/log/UserDbLog.h"
#include "model/records/PatientData.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/DbServiceConnections.h"
#include "model/storage_api/DbStorageApi.h"

namespace orbenta {

// The first four each select a part of the interface table; Everything takes all its rows, also
// the address book, which none of the four has.
enum class TTestDbProfile { Firebird, SqlServer, Paradox, Xdb, Everything };

// The interfaces each backend of the system implements.
std::set<TGUID> ProfileInterfaces(TTestDbProfile Profile);

// An empty result set.
class TTestDataSet : public THvxInterfacedObject, public IObDbDataSet {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IObDbDataSet>(this, iid, obj); }
    // True from the start, so a loop that tests Eof before it reads ends at once.
    bool Eof() override { return true; }
    // The record stays as the caller passed it, whatever its class.
    void ReadCurrent(TDbRecordRef) override {}
    void Next() override {}
    int32_t GetRecordCount() override { return 0; }
};

// Storage methods reach the private Call, directly or through Yes, Number, Text or Rows, and so
// need an open connection. The methods of IObDbProperties do not: they work on a closed backend,
// leave Calls alone and use up no failure. Arguments are mostly ignored, so a test judges a call
// by its name and its answer, not by what was passed.
class TTestDbBackend : public TDbConnection, public TObDbStorageApi {
public:
    explicit TTestDbBackend(TSettingsObjectDependencies* Dependencies,
                            TTestDbProfile Profile = TTestDbProfile::Everything);
    ~TTestDbBackend() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;

    // ---- what a test sets and reads ----
    std::vector<std::string> Calls;             // storage calls, by method name
    // A read-only transaction appears as "begin read <name>". Storage calls use their own method
    // name for the level they open.
    std::vector<std::string> DatabaseOps;       // "open", "close", "begin <name>", "commit", "rollback"
    // Filled after the call has passed, so a message whose insert failed is not in here.
    std::vector<TDbLogMessage> LogMessages;     // what InsertLogMessage stored
    // Taken from the front: with two queued, the first two storage calls raise them and the third
    // succeeds. An entry that returns without throwing lets its call go on and commit.
    std::deque<std::function<void()>> Failures; // raised by the next storage calls, one each
    // Not used up like an entry of Failures: it is raised at each attempt to open until the test
    // clears it.
    std::function<void()> OpenFailure;          // raised by SetActive(true) when set
    std::function<void()> VersionFailure;       // raised by CheckDbVersion when set
    // What CheckDbVersion reports. GetDbVersion does not read it and answers with its own name.
    std::string Version = "1.6";
    std::string Description = "test database";
    // Changes only the answer of SupportsTransactions; StartTransaction, Commit and Rollback
    // behave the same either way.
    bool Transactions = true;
    // Runs inside the destructor after the backend has closed, while its members still exist.
    std::function<void()> OnDestroy;            // called when the backend is freed

    // Answers no more for IID, as a backend that lacks it.
    void Withhold(const TGUID& IID) { interfaces_.erase(IID); }

    // ---- TDbConnection ----
    bool IsConnected() override { return connected_; }
    // Setting the state it already has does nothing and logs nothing, so a second close adds no
    // second "close".
    void SetActive(bool Active) override;
    bool SupportsTransactions() override { return Transactions; }
    void CheckDbVersion(std::string& Version) override;
    bool InTransaction() override { return nesting_.InTransaction(); }
    // Comes from nesting_, as InTransaction does, so both follow the reset that closing performs.
    uint64_t TransactionGeneration() override { return nesting_.Generation(); }
    void StartTransaction(const std::string& Name, TDbAccess Access) override;
    void Commit() override;
    void Rollback() override;
    std::string GetDescription() override { return Description; }

    // ---- IObDbProperties ----
    bool HasExtPatID() override;
    // Only Xdb answers false; Everything counts as a backend with several clinics.
    bool SupportsMultiClinics() override { return profile_ != TTestDbProfile::Xdb; }
    bool CanChangePatientID() override;
    // The files root, the vet flag and the data version are plain members. What a test sets reads
    // back unchanged, without a transaction and also after closing and opening again.
    std::string GetFilesRoot() override { return filesRoot_; }
    void SetFilesRoot(const std::string& Folder) override { filesRoot_ = Folder; }
    bool GetVetDB() override { return vetDB_; }
    void SetVetDB(bool Value) override { vetDB_ = Value; }
    std::string GetDataVersion() override { return dataVersion_; }
    void SetDataVersion(const std::string& Value) override { dataVersion_ = Value; }

    // ---- IO3DbReadConnection ----
    std::string GetDbVersion() override { return Text("GetDbVersion"); }
    IntfPtr<IObDbDataSet> ClinicsLoad() override { return Rows("ClinicsLoad"); }
    // The clinic is not filled in; a caller sees the record it passed, and only Calls shows that
    // the load took place.
    void ClinicLoad(int32_t, TDbClinic&) override { Call("ClinicLoad"); }
    int32_t GetClinicCount() override { return Number("GetClinicCount"); }
    IntfPtr<IObDbDataSet> SelectPatientList(int32_t) override { return Rows("SelectPatientList"); }
    // Reports the patient as found but leaves the record untouched, so a test that needs field
    // values must fill them in beforehand.
    bool SelectPatient(int32_t, const std::string&, TDbPatient&, bool) override { return Yes("SelectPatient"); }
    bool PatientExists(int32_t, const std::string&) override { return Yes("PatientExists"); }
    bool ClinicExists(int32_t) override { return Yes("ClinicExists"); }
    bool ImageExists(int32_t, const std::string&, const std::string&) override { return Yes("ImageExists"); }
    bool ImageVersionExists(int32_t, const std::string&, int32_t, std::string& ImageID) override
    {
        // Text runs before the assignment, so when a queued failure throws, ImageID keeps the
        // caller's value. The other methods that assign an answer to an output parameter in this
        // way behave the same.
        ImageID = Text("ImageVersionExists");
        return true;
    }
    IntfPtr<IObDbDataSet> SelectPatientImages2D(int32_t, const std::string&, uint8_t) override
    {
        return Rows("SelectPatientImages2D");
    }
    void SelectImage2D(int32_t, const std::string&, const std::string&, TDbImage2D&, uint8_t) override
    {
        // Nothing is returned and the image is left as it was, as in ClinicLoad.
        Call("SelectImage2D");
    }

    // ---- IO3DbReadAdvancedConnection ----
    bool PatientImageGuidExists(int32_t, const std::string&, const std::string&, std::string& ImageID) override
    {
        ImageID = Text("PatientImageGuidExists");
        return true;
    }
    // The counts all answer 7, here for patients and below for images; to tell which one was
    // asked, a test has to look at Calls.
    int32_t ClinicPatientCount(int32_t) override { return Number("ClinicPatientCount"); }
    int32_t PatientImageCount(int32_t, const std::string&) override { return Number("PatientImageCount"); }
    bool LocateClinic(const std::string&, const std::string&, TDbClinic&) override { return Yes("LocateClinic"); }
    bool LocateClinicByLocID(int32_t, TDbClinic&) override { return Yes("LocateClinicByLocID"); }

    // ---- IO3DbSelectPatientListConnection ----
    IntfPtr<IObDbDataSet> SelectPatientListEx(int32_t, int32_t, bool) override { return Rows("SelectPatientListEx"); }
    // The start key is ignored: the result is empty from any position.
    IntfPtr<IObDbDataSet> SelectPatientListFrom(int32_t, int32_t, const TPatientListKey&, bool) override
    {
        return Rows("SelectPatientListFrom");
    }

    // ---- IO3DbFindImages ----
    void FindImages2D(uint8_t, int32_t, const TDbSelectFilters*, IntfPtr<IObDbDataSet>& Images) override
    {
        // Whatever data set the caller held in Images is replaced only once the call has passed.
        Images = Rows("FindImages2D");
    }
    // The filter is taken over by value and freed with the parameter, whether or not the call
    // throws. The caller no longer has it afterwards.
    void FindPatients(int32_t, std::unique_ptr<TPatientsSelectFilter>, IntfPtr<IObDbDataSet>& Patients) override
    {
        Patients = Rows("FindPatients");
    }

    // ---- IO3DbInsertConnection ----
    void InsertClinic(TDbClinic&, bool, int32_t& ClinicID) override { ClinicID = Number("InsertClinic"); }
    void InsertPatient(TDbPatient&, uint8_t, std::string& PatientID, int32_t& PhotoDb) override
    {
        // Comes before PhotoDb, so a failure leaves both outputs as they were.
        PatientID = Text("InsertPatient");
        PhotoDb = 7;
    }
    void InsertImage2D(TDbImage2D&, bool, uint8_t, std::string& ImageID, std::string& ImageGuid,
                       int32_t& VNumber) override
    {
        // The two texts differ, "InsertImage2D" for the ID and "GUID" for the other, so a caller
        // that swaps them is noticed.
        ImageID = Text("InsertImage2D");
        ImageGuid = "GUID";
        VNumber = 7;
    }

    // ---- IO3DbUpdateConnection ----
    void UpdateClinic(TDbClinic&) override { Call("UpdateClinic"); }
    // The flags and the record are not stored; a later SelectPatient does not show the update.
    void UpdatePatient(TDbPatient&, uint8_t, bool) override { Call("UpdatePatient"); }
    void UpdatePatientChangedDate(int32_t, const std::string&) override { Call("UpdatePatientChangedDate"); }
    void UpdateImage2D(TDbImage2D&, bool, bool, bool) override { Call("UpdateImage2D"); }

    // ---- IO3DbAdvancedUpdateConnection ----
    void UpdateClinicID(int32_t, int32_t) override { Call("UpdateClinicID"); }
    // Recorded once per request, however many images the real operation would touch.
    void UpdateImages2DFlagsBit(int32_t, const std::string&, int32_t, bool) override
    {
        Call("UpdateImages2DFlagsBit");
    }

    // ---- IO3DbDeleteConnection ----
    void DeleteClinic(int32_t) override { Call("DeleteClinic"); }
    void DeletePatient(int32_t, const std::string&, const std::string&) override { Call("DeletePatient"); }
    void DeleteImage2D(int32_t, const std::string&, const std::string&, uint8_t) override { Call("DeleteImage2D"); }

    // ---- IO3DbMoveImageConnection ----
    void MoveImageToPatient(int32_t, const std::string&, const std::string&, int32_t, int32_t, const std::string&,
                            bool, bool, std::string& NewImageID, int32_t& NewVNumber) override
    {
        // The new ID is the text "MoveImageToPatient" and the new version number is 7, neither
        // derived from the source or target that was passed.
        NewImageID = Text("MoveImageToPatient");
        NewVNumber = 7;
    }

    // ---- IO3DbDeletedImages ----
    void DeleteAllDeletedImages() override { Call("DeleteAllDeletedImages"); }
    // Deletes nothing, since the backend holds no images; the age limit has no effect on the
    // answer.
    void DeleteOldDeletedImages(int32_t) override { Call("DeleteOldDeletedImages"); }
    IntfPtr<IObDbDataSet> SelectDeletedPatientImages2D(int32_t, const std::string&, uint8_t) override
    {
        return Rows("SelectDeletedPatientImages2D");
    }
    void RestoreDeletedImage(int32_t, const std::string&, const std::string&, bool, uint8_t,
                             std::string& NewImageID) override
    {
        // The restored image gets a new ID, answered here as the text "RestoreDeletedImage",
        // whatever ID was passed in.
        NewImageID = Text("RestoreDeletedImage");
    }

    // ---- IO3DbImageDataCheck ----
    std::vector<TDbImageKeys> FindImagesWithDamagedData() override
    {
        Call("FindImagesWithDamagedData");
        // One fixed set of keys, so a caller that walks the result has exactly one image to
        // handle. It is reached only when Call has not thrown.
        return {{1, "17", "5", {}}};
    }

    // ---- IO3DbSavedDateConnection ----
    int32_t GetCountOfImagesBySavedDateRange(TDateTime, TDateTime) override
    {
        return Number("GetCountOfImagesBySavedDateRange");
    }
    void DeleteImagesBySavedDateRange(TDateTime, TDateTime) override { Call("DeleteImagesBySavedDateRange"); }

    // ---- IO3DbUpdatePatientIdConnection, IO3DbUpdateExternalPatientIDConnection ----
    void UpdatePatientID(int32_t, const std::string&, const std::string&) override { Call("UpdatePatientID"); }
    // No single backend profile offers both this and UpdatePatientID: Firebird has this one, SQL
    // Server and Paradox have the other, and Xdb has neither. Only Everything answers for the two
    // together.
    void UpdateExternalPatientID(int32_t, const std::string&, const std::string&) override
    {
        Call("UpdateExternalPatientID");
    }

    // ---- IO3DbPatientLinkConnection ----
    bool SelectPatientByLink(int32_t, const std::string&, TDbPatient&, bool) override
    {
        return Yes("SelectPatientByLink");
    }
    void SelectPatientsByLink(int32_t, const std::string&, bool, IntfPtr<IObDbDataSet>& Patients) override
    {
        Patients = Rows("SelectPatientsByLink");
    }
    // Text takes the place of Yes here, because the call has to yield an ID as well; the result
    // true is given separately.
    bool GetPatientIDByLink(int32_t, const std::string&, std::string& PatientID) override
    {
        PatientID = Text("GetPatientIDByLink");
        return true;
    }
    bool LocateImageByLink(int32_t, const std::string&, int32_t, std::string& PatientID, std::string& ImageID) override
    {
        // The patient ID is the method name and the image ID is "image", so the two outputs cannot
        // be mistaken for each other.
        PatientID = Text("LocateImageByLink");
        ImageID = "image";
        return true;
    }

    // ---- IO3DbSettingsConnection ----
    bool GetSetting(const std::string&, int32_t, std::string& Value, int32_t) override
    {
        // The value is the name of the method. "GetSetting", "GetSettingOfScope" and
        // "GetGlobalSetting" therefore show by which way a setting was read.
        Value = Text("GetSetting");
        return true;
    }
    bool GetSettingOfScope(const std::string&, const TSettingsScope&, std::string& Value, int32_t) override
    {
        Value = Text("GetSettingOfScope");
        return true;
    }
    // The value is not kept: after SetSetting, GetSetting still answers "GetSetting".
    void SetSetting(const std::string&, int32_t, const std::string&, int32_t) override { Call("SetSetting"); }
    void SetSettingOfScope(const std::string&, const TSettingsScope&, const std::string&, int32_t) override
    {
        Call("SetSettingOfScope");
    }
    void DeleteSettingOfScope(const std::string&, int32_t, const TSettingsScope&) override
    {
        Call("DeleteSettingOfScope");
    }
    bool GetGlobalSetting(const std::string&, std::string& Value) override
    {
        Value = Text("GetGlobalSetting");
        return true;
    }
    void SetGlobalSetting(const std::string&, const std::string&) override { Call("SetGlobalSetting"); }
    void DeleteGlobalSetting(const std::string&) override { Call("DeleteGlobalSetting"); }
    void GetSettingInAllScopes(const std::string&, int32_t, IntfPtr<IObDbDataSet>& Out) override
    {
        // No scope holds a value, so the result is an empty data set and never a null one.
        Out = Rows("GetSettingInAllScopes");
    }
    void DeleteSettingInAllScopes(const std::string&, int32_t) override { Call("DeleteSettingInAllScopes"); }
    void GetSettingsScopes(uint8_t, const std::string&, uint8_t, const std::string&, uint8_t, const std::string&,
                           uint8_t, const std::string&, IntfPtr<IObDbDataSet>& Out) override
    {
        Out = Rows("GetSettingsScopes");
    }
    void GetAllSettings(IntfPtr<IObDbDataSet>& Out) override { Out = Rows("GetAllSettings"); }
    void GetSettingsGroups(IntfPtr<IObDbDataSet>& Out) override { Out = Rows("GetSettingsGroups"); }
    // True with the group unchanged, as for the other loads that answer with Yes.
    bool LoadSettingsGroup(int32_t, TDbSettingsGroup&) override { return Yes("LoadSettingsGroup"); }
    void SetSettingsGroup(TDbSettingsGroup&) override { Call("SetSettingsGroup"); }
    void DeleteSettingsGroup(int32_t) override { Call("DeleteSettingsGroup"); }

    // ---- IO3DbMxSettingsConnection ----
    void GetDeviceConnections(IntfPtr<IObDbDataSet>& Out) override { Out = Rows("GetDeviceConnections"); }
    // The connection is reported as found with the fields the caller gave it; the last argument
    // does not change that.
    bool LoadDeviceConnection(int32_t, TDbDeviceConnection&, uint8_t) override { return Yes("LoadDeviceConnection"); }
    void InsertDeviceConnection(TDbDeviceConnection&) override { Call("InsertDeviceConnection"); }
    void DeleteDeviceConnection(int32_t) override { Call("DeleteDeviceConnection"); }
    void UpdateDeviceConnection(TDbDeviceConnection&, uint8_t) override { Call("UpdateDeviceConnection"); }
    void GetDeviceCombinations(IntfPtr<IObDbDataSet>& Out) override { Out = Rows("GetDeviceCombinations"); }
    bool LoadDeviceCombination(int32_t, TDbDeviceCombination&, uint8_t) override
    {
        return Yes("LoadDeviceCombination");
    }
    void InsertDeviceCombination(TDbDeviceCombination&) override { Call("InsertDeviceCombination"); }
    void DeleteDeviceCombination(int32_t) override { Call("DeleteDeviceCombination"); }
    void UpdateDeviceCombination(TDbDeviceCombination&, uint8_t) override { Call("UpdateDeviceCombination"); }
    int32_t GetButtonSets(TDbButtonSets& ButtonSets) override
    {
        Call("GetButtonSets");
        // Counts the list that was passed in and adds nothing to it. An empty list gives 0, so
        // this number, unlike the others, depends on the caller.
        return ButtonSets.GetCount();
    }
    // Found; the stored set knows no ID of its own (the controller sets it).
    bool LoadButtonSet(int32_t, TDbButtonSet& ButtonSet) override
    {
        // Cleared before the call is made: when a queued failure throws, the caller's set is
        // already empty, unlike the outputs that are assigned after the call.
        ButtonSet.Clear();
        ButtonSet.Description = Text("LoadButtonSet");
        return true;
    }
    void InsertButtonSet(TDbButtonSet&) override { Call("InsertButtonSet"); }
    void UpdateButtonSet(TDbButtonSet&) override { Call("UpdateButtonSet"); }
    void DeleteButtonSet(int32_t) override { Call("DeleteButtonSet"); }
    // Empty like every result set here, so assignments inserted before do not show up.
    void GetAssignments(IntfPtr<IObDbDataSet>& Out) override { Out = Rows("GetAssignments"); }
    void LoadAssignments(const std::string&, const std::string&, const std::string&, const std::string&,
                         IntfPtr<IObDbDataSet>& Out) override
    {
        Out = Rows("LoadAssignments");
    }
    void InsertAssignment(TDbAssignment&) override { Call("InsertAssignment"); }
    void UpdateAssignment(TDbAssignment&) override { Call("UpdateAssignment"); }
    void DeleteAssignment(int32_t) override { Call("DeleteAssignment"); }

    // ---- IO3DbPrinterProfilesConnection ----
    void SelectPrinterProfiles(IntfPtr<IObDbDataSet>& Out) override { Out = Rows("SelectPrinterProfiles"); }
    // Has no result to say whether the profile was found, and leaves the profile unchanged.
    void LoadPrinterProfile(int32_t, bool, TDbPrinterProfile&) override { Call("LoadPrinterProfile"); }
    void InsertPrinterProfile(TDbPrinterProfile&) override { Call("InsertPrinterProfile"); }
    void UpdatePrinterProfile(TDbPrinterProfile&, bool) override { Call("UpdatePrinterProfile"); }
    void DeletePrinterProfile(int32_t) override { Call("DeletePrinterProfile"); }

    // ---- IO3DbWorkstationsConnection ----
    void SelectWorkstations(IntfPtr<IObDbDataSet>& Out) override { Out = Rows("SelectWorkstations"); }
    void SelectWorkstation(int32_t, TDbWorkstation&) override { Call("SelectWorkstation"); }
    // The ID goes only into the output parameter; the workstation record itself is not given the
    // 7.
    void InsertWorkstation(TDbWorkstation&, int32_t& WorkstationID) override
    {
        WorkstationID = Number("InsertWorkstation");
    }
    void UpdateWorkstation(TDbWorkstation&) override { Call("UpdateWorkstation"); }
    void DeleteWorkstation(int32_t) override { Call("DeleteWorkstation"); }
    // Answers that there is a current patient, whatever time is passed, but does not name one: the
    // record stays as it was.
    bool SelectWorkstationPatient(int32_t, TDbWorkstationPatient&, TDateTime) override
    {
        return Yes("SelectWorkstationPatient");
    }
    void SetWorkstationPatient(const std::string&, int32_t, const std::string&, const std::string&, int32_t) override
    {
        Call("SetWorkstationPatient");
    }
    void SelectWorkstationPatients(int32_t, IntfPtr<IObDbDataSet>& Out) override
    {
        Out = Rows("SelectWorkstationPatients");
    }

    // ---- IO3DbLogConnection ----
    void InsertLogMessage(TDbLogMessage& Message) override
    {
        Call("InsertLogMessage");
        // Stored as a copy, so a test can read the message after the caller's own has gone. It
        // must come after Call, or a failed insert would leave a message behind.
        LogMessages.push_back(Message);
    }
    void SelectLogMessages(const TDbSelectFilters*, int32_t, IntfPtr<IObDbDataSet>& Out) override
    {
        // Does not return what InsertLogMessage stored; a test reads LogMessages for that.
        Out = Rows("SelectLogMessages");
    }
    void DeleteLogMessages(TDateTime, TDateTime) override { Call("DeleteLogMessages"); }

    // ---- IO3DbStatisticsConnection ----
    int32_t ClinicImageCount(int32_t) override { return Number("ClinicImageCount"); }
    void ClinicPocketIndexRangeCounts(int32_t, int32_t, int32_t, int32_t& PatientCount, int32_t& ImageCount) override
    {
        // The patient count and the image count are both 7, so these values do not reveal a swap
        // of the two.
        PatientCount = Number("ClinicPocketIndexRangeCounts");
        ImageCount = 7;
    }

    // ---- replication ----
    void Replication_DeleteImages(int32_t, const std::string&, const TStringList&) override
    {
        Call("Replication_DeleteImages");
    }
    // Adds no entry, so a list that comes in empty stays empty and the caller has no patients to
    // go through.
    void Replication_GetPatientList(int32_t, TReplicationV1PatientInfoSmallList&) override
    {
        Call("Replication_GetPatientList");
    }
    // The info record is left as the caller set it up.
    void Replication_GetPatientInfo(int32_t, const std::string&, TReplicationV1PatientInfo&) override
    {
        Call("Replication_GetPatientInfo");
    }
    void Replication_UpdatePatient(TDbPatient&, bool) override { Call("Replication_UpdatePatient"); }
    void Replication_GetPatients(int32_t, IntfPtr<IObDbDataSet>& Out) override { Out = Rows("Replication_GetPatients"); }
    void Replication_GetImages(int32_t, IntfPtr<IObDbDataSet>& Out) override { Out = Rows("Replication_GetImages"); }
    void Replication_Reserved1(int32_t, int32_t, uint8_t, std::string& Text1, int32_t) override
    {
        Text1 = Text("Replication_Reserved1");
    }
    void Replication_Reserved2(int32_t, int32_t, uint8_t, uint8_t, std::string& Text1, std::string& Text2) override
    {
        // Only the first text carries the method name. The second is the fixed word "second",
        // which shows whether the two outputs arrive in the right order.
        Text1 = Text("Replication_Reserved2");
        Text2 = "second";
    }

    // ---- IO3DbAddressBookConnection ----
    void SelectAddressBook(IntfPtr<IObDbDataSet>& Out) override { Out = Rows("SelectAddressBook"); }
    void AddressBookReserved1(int32_t, int32_t) override { Call("AddressBookReserved1"); }
    int32_t AddressBookReserved2(int32_t, int32_t& Value) override
    {
        // Number is called once and the result is written out as 7, since a second call would add
        // a second entry to Calls and use up another queued failure.
        Value = Number("AddressBookReserved2");
        return 7;
    }
    // The entry is passed by reference but not changed; it gets no ID here.
    void InsertAddressBookEntry(TEmailEntry&) override { Call("InsertAddressBookEntry"); }
    void UpdateAddressBookEntry(TEmailEntry&) override { Call("UpdateAddressBookEntry"); }
    void DeleteAddressBookEntry(TEmailEntry&) override { Call("DeleteAddressBookEntry"); }

    // ---- IO3DbDebugConnection ----
    void SwapPatientNames(int32_t) override { Call("SwapPatientNames"); }

private:
    // Records the call (in a transaction level named after it) and raises the next queued failure.
    void Call(const std::string& Name);
    // The answer is reached only when Call has returned, so a closed backend or a queued failure
    // shows as an exception and never as false.
    bool Yes(const std::string& Name)
    {
        Call(Name);
        return true;
    }
    int32_t Number(const std::string& Name)
    {
        Call(Name);
        return 7;
    }
    // Returning the name lets a test check from the value alone which method has answered, even
    // where several methods return text.
    std::string Text(const std::string& Name)
    {
        Call(Name);
        return Name;
    }
    // Each call makes a new data set, held by the returned reference, so two results share no
    // state.
    IntfPtr<IObDbDataSet> Rows(const std::string& Name)
    {
        Call(Name);
        return MakeIntf<TTestDataSet>();
    }

    // Stays as constructed. Withhold takes an interface out of interfaces_ but does not touch
    // this, so HasExtPatID and CanChangePatientID answer as before.
    TTestDbProfile profile_;
    std::set<TGUID> interfaces_;
    // A new backend is closed: storage calls throw until SetActive(true) has succeeded.
    bool connected_ = false;
    // Shared by explicit transactions and by the level that each storage call opens, so a call
    // made inside a transaction nests in it.
    TDbTransactionNesting nesting_;
    std::string filesRoot_;
    bool vetDB_ = false;
    std::string dataVersion_;
};

}  // namespace orbenta
