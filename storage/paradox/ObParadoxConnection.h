// The storage backend over a Paradox archive ("Ob3DbParadox"): the main folder of the settings
// with its clinics, workstations and printer profiles, and per clinic a folder of patients and
// images. Opening takes the folder lock when the connection works exclusively and a private
// session folder of its own; every storage operation goes to the connection instance, which
// holds the clinic's folder, but moving an image to another clinic, which needs two clinic
// folders at once. The tables keep no deleted images: a deleted image goes for good. No
// transactions, no settings, log, device-settings or patient-link interfaces.
//
// One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/DbServiceConnections.h"
#include "platform/rtl/UniqueFd.h"
#include "storage/paradox/ParadoxConnectionInstance.h"
#include "storage/paradox/engine/ParadoxFolderLock.h"

namespace orbenta {

// The private folder of a session: "BdePriv_" and the session name in Base, or, while another
// process holds that one (its "PDOXUSRS.LCK" is locked), the name with 1, 2 ... appended. A folder
// taken over is emptied of its files; the folder is created when missing and its "PDOXUSRS.LCK"
// held locked until the folder is released, which deletes it with its files.
class TParadoxPrivateFolder {
public:
    TParadoxPrivateFolder(const std::string& Base, const std::string& SessionName);
    ~TParadoxPrivateFolder();
    TParadoxPrivateFolder(const TParadoxPrivateFolder&) = delete;
    TParadoxPrivateFolder& operator=(const TParadoxPrivateFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    TUniqueFd lock_;
};

class TObParadoxConnection : public TDbConnection,
                             public IObDbProperties,
                             public IO3DbStatisticsConnection,
                             public IO3DbUpdatePatientIdConnection,
                             public IO3DbMoveImageConnection,
                             public IO3DbDebugConnection,
                             public IO3DbPrinterProfilesConnection,
                             public IO3DbWorkstationsConnection,
                             public IO3DbReplicationV2Connection,
                             public IO3DbReplicationV1Connection,
                             public IO3DbFindImages,
                             public IO3DbDeleteConnection,
                             public IO3DbAdvancedUpdateConnection,
                             public IO3DbUpdateConnection,
                             public IO3DbInsertConnection,
                             public IO3DbReadAdvancedConnection,
                             public IO3DbSelectPatientListConnection,
                             public IO3DbReadConnection {
public:
    // The session is named "Ob3CDb_" and a number counted per process (1 for the first).
    explicit TObParadoxConnection(TSettingsObjectDependencies* Dependencies);
    // Closes; a failure then is shown as "Error destroying Ob3DbConnectionData" with its message.
    ~TObParadoxConnection() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IObDbProperties, IO3DbStatisticsConnection, IO3DbUpdatePatientIdConnection, IO3DbMoveImageConnection,
                                IO3DbDebugConnection, IO3DbPrinterProfilesConnection, IO3DbWorkstationsConnection,
                                IO3DbReplicationV2Connection, IO3DbReplicationConnection, IO3DbReplicationV1Connection, IO3DbFindImages,
                                IO3DbDeleteConnection, IO3DbAdvancedUpdateConnection, IO3DbUpdateConnection, IO3DbInsertConnection,
                                IO3DbReadAdvancedConnection, IO3DbSelectPatientListConnection, IO3DbReadConnection>(
            this, iid, obj);
    }

    // ---- TDbConnection ----
    void SettingsChanged() override;
    bool IsConnected() override { return connected_; }
    // Opening: "Orbenta Paradox database path not configured" without a database path; in
    // exclusive mode the folder lock (its messages); the private session folder; the database
    // path must be a folder. A failure after the session began closes again.
    void SetActive(bool Active) override;
    bool SupportsTransactions() override { return false; }
    void CheckDbVersion(std::string& Version) override { Version.clear(); }

    const std::string& SessionName() const { return sessionName_; }
    // Where the private session folders are made; the user's private run-time folder unless set.
    void SetPrivateFolderBase(const std::string& Folder) { privateBase_ = Folder; }
    // While open: the session's private folder, and its network folder (the lock's temporary
    // folder when exclusive, else the network path, else the database path).
    std::string PrivateFolder() const { return privateFolder_ ? privateFolder_->Path() : std::string(); }
    const std::string& NetFolder() const { return netFolder_; }
    // A server program asks no questions: a locked row raises at once.
    void SetNonInteractive(bool Value) { state_.NonInteractive = Value; }
    void SetExclusive(bool Value) { state_.Exclusive = Value; }
    TObParadoxConnectionInstance& Instance() { return *instance_; }

    // ---- IObDbProperties ----
    bool HasExtPatID() override { return false; }
    bool SupportsMultiClinics() override { return true; }
    bool CanChangePatientID() override { return true; }
    std::string GetFilesRoot() override { return filesRoot_; }
    void SetFilesRoot(const std::string& Folder) override { filesRoot_ = Folder; }
    bool GetVetDB() override { return state_.VetDB; }
    void SetVetDB(bool Value) override { state_.VetDB = Value; }
    // "ObDataVersion" of section "DbProps" of "DbInfo.ini" in the database path while open;
    // empty while closed, and nothing is written while closed.
    std::string GetDataVersion() override;
    void SetDataVersion(const std::string& Version) override;

    // ---- IO3DbReadConnection ----
    std::string GetDbVersion() override { return {}; }
    IntfPtr<IObDbDataSet> ClinicsLoad() override { return instance_->ClinicsLoad(); }
    void ClinicLoad(int32_t ClinicID, TDbClinic& Clinic) override { instance_->ClinicLoad(ClinicID, Clinic); }
    int32_t GetClinicCount() override { return instance_->GetClinicCount(); }
    IntfPtr<IObDbDataSet> SelectPatientList(int32_t ClinicID) override { return instance_->SelectPatientList(ClinicID); }
    bool SelectPatient(int32_t ClinicID, const std::string& PatientID, TDbPatient& Patient, bool ListFieldsOnly) override
    {
        return instance_->SelectPatient(ClinicID, PatientID, Patient, ListFieldsOnly);
    }
    bool PatientExists(int32_t ClinicID, const std::string& PatientID) override { return instance_->PatientExists(ClinicID, PatientID); }
    bool ClinicExists(int32_t ClinicID) override { return instance_->ClinicExists(ClinicID); }
    bool ImageExists(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID) override
    {
        return instance_->ImageExists(ClinicID, PatientID, ImageID);
    }
    bool ImageVersionExists(int32_t ClinicID, const std::string& PatientID, int32_t VNumber, std::string& ImageID) override
    {
        ImageID.clear();
        return instance_->ImageVersionExists(ClinicID, PatientID, VNumber, ImageID);
    }
    IntfPtr<IObDbDataSet> SelectPatientImages2D(int32_t ClinicID, const std::string& PatientID, uint8_t ReadMask) override
    {
        return instance_->SelectPatientImages2D(ClinicID, PatientID, ReadMask);
    }
    void SelectImage2D(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID, TDbImage2D& Image, uint8_t ReadMask) override
    {
        instance_->SelectImage2D(ClinicID, PatientID, ImageID, Image, ReadMask);
    }

    // ---- IO3DbSelectPatientListConnection ----
    IntfPtr<IObDbDataSet> SelectPatientListEx(int32_t ClinicID, int32_t SortBy, bool Ascending) override
    {
        return instance_->SelectPatientListEx(ClinicID, SortBy, Ascending);
    }
    // No split lists: the caller reads the whole list.
    IntfPtr<IObDbDataSet> SelectPatientListFrom(int32_t, int32_t, const TPatientListKey&, bool) override { return {}; }

    // ---- IO3DbReadAdvancedConnection ----
    bool PatientImageGuidExists(int32_t ClinicID, const std::string& PatientID, const std::string& ImageGuid, std::string& ImageID) override
    {
        return instance_->PatientImageGuidExists(ClinicID, PatientID, ImageGuid, ImageID);
    }
    int32_t ClinicPatientCount(int32_t ClinicID) override { return instance_->ClinicPatientCount(ClinicID); }
    int32_t PatientImageCount(int32_t ClinicID, const std::string& PatientID) override { return instance_->PatientImageCount(ClinicID, PatientID); }
    bool LocateClinic(const std::string& ClinicName, const std::string& Description, TDbClinic& Clinic) override
    {
        return instance_->LocateClinic(ClinicName, Description, Clinic);
    }
    bool LocateClinicByLocID(int32_t ClinicLocID, TDbClinic& Clinic) override { return instance_->LocateClinicByLocID(ClinicLocID, Clinic); }

    // ---- IO3DbInsertConnection ----
    void InsertClinic(TDbClinic& Clinic, bool NewID, int32_t& ClinicID) override { instance_->InsertClinic(Clinic, NewID, ClinicID); }
    void InsertPatient(TDbPatient& Patient, uint8_t Options, std::string& PatientID, int32_t& PhotoDb) override
    {
        instance_->InsertPatient(Patient, Options, PatientID, PhotoDb);
    }
    void InsertImage2D(TDbImage2D& Image, bool KeepNumber, uint8_t Flags, std::string& ImageID, std::string& ImageGuid, int32_t& VNumber) override
    {
        ImageID.clear();
        ImageGuid.clear();
        instance_->InsertImage2D(Image, KeepNumber, Flags, ImageID, ImageGuid, VNumber);
    }

    // ---- IO3DbUpdateConnection ----
    void UpdateClinic(TDbClinic& Clinic) override { instance_->UpdateClinic(Clinic); }
    void UpdatePatient(TDbPatient& Patient, uint8_t Flag, bool Touch) override { instance_->UpdatePatient(Patient, Flag, Touch); }
    void UpdatePatientChangedDate(int32_t ClinicID, const std::string& PatientID) override
    {
        instance_->UpdatePatientChangedDate(ClinicID, PatientID);
    }
    void UpdateImage2D(TDbImage2D& Image, bool RecordOnly, bool Touch, bool Recompute) override
    {
        instance_->UpdateImage2D(Image, RecordOnly, Touch, Recompute);
    }

    // ---- IO3DbAdvancedUpdateConnection ----
    void UpdateClinicID(int32_t OrgClinicID, int32_t NewClinicID) override { instance_->UpdateClinicID(OrgClinicID, NewClinicID); }
    void UpdateImages2DFlagsBit(int32_t ClinicID, const std::string& PatientID, int32_t Mask, bool SetBits) override
    {
        instance_->UpdateImages2DFlagsBit(ClinicID, PatientID, Mask, SetBits);
    }

    // ---- IO3DbDeleteConnection ----
    void DeleteClinic(int32_t ClinicID) override { instance_->DeleteClinic(ClinicID); }
    void DeletePatient(int32_t ClinicID, const std::string& PatientID, const std::string&) override
    {
        instance_->DeletePatient(ClinicID, PatientID);
    }
    // The image goes for good whatever the flags say; without dfDeleteForGood its GUID is
    // recorded in the patient's deleted-images list.
    void DeleteImage2D(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID, uint8_t Flags) override
    {
        instance_->DeleteImage2D(ClinicID, PatientID, ImageID, (Flags & ifTouchPatient) != 0, (Flags & ifRecomputeStatus) != 0,
                                 (Flags & dfDeleteForGood) == 0);
    }

    // ---- IO3DbFindImages ----
    void FindImages2D(uint8_t ReadMask, int32_t ClinicID, const TDbSelectFilters* Filters, IntfPtr<IObDbDataSet>& Images) override
    {
        instance_->FindImages2D(ReadMask, ClinicID, Filters, Images);
    }
    void FindPatients(int32_t ClinicID, std::unique_ptr<TPatientsSelectFilter> Filter, IntfPtr<IObDbDataSet>& Patients) override
    {
        instance_->FindPatients(ClinicID, std::move(Filter), Patients);
    }

    // ---- IO3DbMoveImageConnection ----
    // The image gets the next free number of the target patient; "Destination patient %d:%s does
    // not exist" leaves everything as it was.
    void MoveImageToPatient(int32_t OrgClinicID, const std::string& OrgPatientID, const std::string& ImageID, int32_t VNumber,
                            int32_t NewClinicID, const std::string& NewPatientID, bool Touch, bool Recompute, std::string& NewImageID,
                            int32_t& NewVNumber) override;

    // ---- IO3DbUpdatePatientIdConnection ----
    void UpdatePatientID(int32_t ClinicID, const std::string& OrgPatientID, const std::string& NewPatientID) override
    {
        instance_->UpdatePatientID(ClinicID, OrgPatientID, NewPatientID);
    }

    // ---- IO3DbStatisticsConnection ----
    int32_t ClinicImageCount(int32_t ClinicID) override { return instance_->ClinicImageCount(ClinicID); }
    void ClinicPocketIndexRangeCounts(int32_t ClinicID, int32_t FirstIndex, int32_t LastIndex, int32_t& PatientCount, int32_t& ImageCount) override
    {
        instance_->ClinicPocketIndexRangeCounts(ClinicID, FirstIndex, LastIndex, PatientCount, ImageCount);
    }

    // ---- IO3DbDebugConnection ----
    void SwapPatientNames(int32_t ClinicID) override { instance_->SwapPatientNames(ClinicID); }

    // ---- IO3DbPrinterProfilesConnection ----
    void SelectPrinterProfiles(IntfPtr<IObDbDataSet>& Profiles) override { instance_->SelectPrinterProfiles(Profiles); }
    void LoadPrinterProfile(int32_t ProfileID, bool WithItems, TDbPrinterProfile& Profile) override
    {
        instance_->LoadPrinterProfile(ProfileID, WithItems, Profile);
    }
    void InsertPrinterProfile(TDbPrinterProfile& Profile) override { instance_->InsertPrinterProfile(Profile); }
    void UpdatePrinterProfile(TDbPrinterProfile& Profile, bool WithItems) override { instance_->UpdatePrinterProfile(Profile, WithItems); }
    void DeletePrinterProfile(int32_t ProfileID) override { instance_->DeletePrinterProfile(ProfileID); }

    // ---- IO3DbWorkstationsConnection ----
    void SelectWorkstations(IntfPtr<IObDbDataSet>& Workstations) override { instance_->SelectWorkstations(Workstations); }
    void SelectWorkstation(int32_t WorkstationID, TDbWorkstation& Workstation) override
    {
        instance_->SelectWorkstation(WorkstationID, Workstation);
    }
    void InsertWorkstation(TDbWorkstation& Workstation, int32_t& WorkstationID) override
    {
        instance_->InsertWorkstation(Workstation, WorkstationID);
    }
    void UpdateWorkstation(TDbWorkstation& Workstation) override { instance_->UpdateWorkstation(Workstation); }
    void DeleteWorkstation(int32_t WorkstationID) override { instance_->DeleteWorkstation(WorkstationID); }
    bool SelectWorkstationPatient(int32_t WorkstationID, TDbWorkstationPatient& Entry, TDateTime TimeStamp) override
    {
        return instance_->SelectWorkstationPatient(WorkstationID, Entry, TimeStamp);
    }
    void SetWorkstationPatient(const std::string& WorkstationName, int32_t ClinicID, const std::string& PatientID,
                               const std::string& PatientDesc, int32_t MaxEntries) override
    {
        instance_->SetWorkstationPatient(WorkstationName, ClinicID, PatientID, PatientDesc, MaxEntries);
    }
    void SelectWorkstationPatients(int32_t WorkstationID, IntfPtr<IObDbDataSet>& Entries) override
    {
        instance_->SelectWorkstationPatients(WorkstationID, Entries);
    }

    // ---- replication ----
    void Replication_DeleteImages(int32_t ClinicID, const std::string& PatientKey, const TStringList& ImageGuids) override
    {
        instance_->Replication_DeleteImages(ClinicID, PatientKey, ImageGuids);
    }
    void Replication_GetPatientList(int32_t ClinicID, TReplicationV1PatientInfoSmallList& List) override
    {
        instance_->Replication_GetPatientList(ClinicID, List);
    }
    void Replication_GetPatientInfo(int32_t ClinicID, const std::string& PatientKey, TReplicationV1PatientInfo& Info) override
    {
        instance_->Replication_GetPatientInfo(ClinicID, PatientKey, Info);
    }
    // The patient's ID becomes the padded form of its source link ID; written in mode 0.
    void Replication_UpdatePatient(TDbPatient& Patient, bool Touch) override;
    void Replication_GetPatients(int32_t ClinicID, IntfPtr<IObDbDataSet>& Patients) override
    {
        Patients = instance_->Replication_GetPatients(ClinicID);
    }
    void Replication_GetImages(int32_t ClinicID, IntfPtr<IObDbDataSet>& Images) override { Images = instance_->Replication_GetImages(ClinicID); }
    void Replication_Reserved1(int32_t, int32_t, uint8_t, std::string& Text, int32_t) override { Text.clear(); }
    void Replication_Reserved2(int32_t, int32_t, uint8_t, uint8_t, std::string& Text1, std::string& Text2) override
    {
        Text1.clear();
        Text2.clear();
    }

private:
    void Open();
    void Close();
    std::string DbInfoFileName() const;

    std::string sessionName_;
    std::string netPath_;
    bool isV4Db_ = false;
    TParadoxConnectionState state_;
    std::unique_ptr<TObParadoxConnectionInstance> instance_;
    std::unique_ptr<TParadoxFolderLock> folderLock_;
    std::unique_ptr<TParadoxPrivateFolder> privateFolder_;
    std::string privateBase_;
    std::string netFolder_;
    bool sessionActive_ = false;
    bool connected_ = false;
    std::string filesRoot_;
};

// Installs the Paradox connection and settings classes under the Paradox bit, with Frame as its
// configuration page.
void InstallParadoxBackend(TObjectSettingsFrameClass Frame = nullptr);

}  // namespace orbenta
