// The storage backend over an Xdb database ("Ob3XDB"): one folder of patient folders with their
// record files (XdbPatientFiles.h, XdbImageFiles.h). It reads patients and images, inserts and
// updates them, finds patients by their link ID and answers the database properties; there is
// one fixed clinic (ID 1), no deletion, no settings, printer profiles, workstations, logs or
// statistics, and no transactions.
//
// Several workstations on one folder: image numbers and generated patient IDs are chosen under
// an exclusive lock on the file ".xdb-lock" of the database folder, so two inserts never get
// the same number.
//
// One thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/IniFiles.h"
#include "storage/xdb/XdbImageFiles.h"
#include "storage/xdb/XdbPatientFiles.h"

namespace orbenta {

class TObXdbConnection : public TDbConnection,
                         public IObDbProperties,
                         public IO3DbPatientLinkConnection,
                         public IO3DbUpdateConnection,
                         public IO3DbInsertConnection,
                         public IO3DbReadConnection {
public:
    explicit TObXdbConnection(TSettingsObjectDependencies* Dependencies);
    ~TObXdbConnection() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IObDbProperties, IO3DbPatientLinkConnection, IO3DbUpdateConnection,
                                IO3DbInsertConnection, IO3DbReadConnection>(this, iid, obj);
    }

    // ---- TDbConnection ----
    void SettingsChanged() override;
    bool IsConnected() override { return active_; }
    // Opening checks the folder: "XDB path is not set" for an empty setting, "XDB path does not
    // exist: <folder>" for a missing one. Opening and closing forget the link cache and the
    // numbering.
    void SetActive(bool Active) override;
    bool SupportsTransactions() override { return false; }
    void CheckDbVersion(std::string&) override {}

    const std::string& DbFolder() const { return dbFolder_; }

    // ---- IObDbProperties ----
    bool HasExtPatID() override { return true; }
    bool SupportsMultiClinics() override { return false; }
    bool CanChangePatientID() override { return false; }
    std::string GetFilesRoot() override { return filesRoot_; }
    void SetFilesRoot(const std::string& Folder) override { filesRoot_ = Folder; }
    bool GetVetDB() override { return vetDb_; }
    void SetVetDB(bool Value) override { vetDb_ = Value; }
    // "ObDataVersion" of section "DbProps" of "DbInfo.ini" while open; empty while closed.
    std::string GetDataVersion() override;
    // Nothing while closed.
    void SetDataVersion(const std::string& Version) override;

    // ---- IO3DbPatientLinkConnection (the link is the patient's PatientSrcID) ----
    bool SelectPatientByLink(int32_t ClinicID, const std::string& PatientLink, TDbPatient& Patient,
                             bool ListFieldsOnly) override;
    // The list fields only, whatever ListFieldsOnly says; no dataset for an unknown link.
    void SelectPatientsByLink(int32_t ClinicID, const std::string& PatientLink, bool ListFieldsOnly,
                              IntfPtr<IObDbDataSet>& Patients) override;
    bool GetPatientIDByLink(int32_t ClinicID, const std::string& PatientLink, std::string& PatientID) override;
    bool LocateImageByLink(int32_t ClinicID, const std::string& PatientLink, int32_t VNumber, std::string& PatientID,
                           std::string& ImageID) override;

    // ---- IO3DbUpdateConnection ----
    void UpdateClinic(TDbClinic&) override {}
    void UpdatePatient(TDbPatient& Patient, uint8_t Flag, bool Touch) override;
    void UpdatePatientChangedDate(int32_t ClinicID, const std::string& PatientID) override;
    void UpdateImage2D(TDbImage2D& Image, bool RecordOnly, bool Touch, bool Recompute) override;

    // ---- IO3DbInsertConnection ----
    void InsertClinic(TDbClinic&, bool, int32_t& ClinicID) override { ClinicID = 0; }
    // Option ipoBackendSuppliesID: the link ID, else the patient ID, as a folder name unless that
    // folder exists, else the first free "v<n>". Without it: the patient ID, else the link ID;
    // neither raises "Cannot insert patient: patient ID and link ID are not set".
    void InsertPatient(TDbPatient& Patient, uint8_t Options, std::string& PatientID, int32_t& PhotoDb) override;
    // KeepNumber keeps the image's VNumber while no record of it exists; otherwise the patient's
    // next free number.
    void InsertImage2D(TDbImage2D& Image, bool KeepNumber, uint8_t Flags, std::string& ImageID,
                       std::string& ImageGuid, int32_t& VNumber) override;

    // ---- IO3DbReadConnection ----
    std::string GetDbVersion() override { return {}; }
    IntfPtr<IObDbDataSet> ClinicsLoad() override;
    // The clinic gets the ID and the name "-".
    void ClinicLoad(int32_t ClinicID, TDbClinic& Clinic) override;
    int32_t GetClinicCount() override { return 1; }
    IntfPtr<IObDbDataSet> SelectPatientList(int32_t ClinicID) override;
    bool SelectPatient(int32_t ClinicID, const std::string& PatientID, TDbPatient& Patient,
                       bool ListFieldsOnly) override;
    bool PatientExists(int32_t ClinicID, const std::string& PatientID) override;
    bool ClinicExists(int32_t ClinicID) override { return ClinicID == 1; }
    bool ImageExists(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID) override;
    bool ImageVersionExists(int32_t ClinicID, const std::string& PatientID, int32_t VNumber,
                            std::string& ImageID) override;
    IntfPtr<IObDbDataSet> SelectPatientImages2D(int32_t ClinicID, const std::string& PatientID,
                                                uint8_t ReadMask) override;
    void SelectImage2D(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID, TDbImage2D& Image,
                       uint8_t ReadMask) override;

private:
    using TLinkCache = std::map<std::string, std::vector<std::string>, TIniNameLess>;

    void CheckActive() const;
    void FillLinkCache();
    void AddToLinkCache(const std::string& LinkID, const std::string& PatientID);
    void RemoveFromLinkCache(const std::string& LinkID, const std::string& PatientID);
    // The patient IDs (folder names) of the link; none when unknown.
    const std::vector<std::string>* LookupLink(const std::string& LinkID);
    // The link a patient is stored under: its PatientSrcID, else its ID.
    static std::string StoredLinkOf(const TDbPatient& Patient);
    bool PatientFolderExists(const std::string& FolderName) const;
    bool ImageRecordExists(const std::string& PatientID, int32_t Number) const;
    // The largest image number of the patient's records plus 1 (1 without any).
    int32_t NextFreeImageNumber(const std::string& PatientID) const;
    std::string DbInfoFileName() const;

    std::string dbFolder_;
    bool active_ = false;
    TXdbPatientReader patientReader_;
    TXdbPatientWriter patientWriter_;
    TXdbImageReader imageReader_;
    TXdbImageWriter imageWriter_;
    TLinkCache linkCache_;
    bool linkCacheFilled_ = false;
    std::string numberingPatient_;
    int32_t numberingCounter_ = 0;
    int32_t folderCounter_ = 1;
    std::string filesRoot_;
    bool vetDb_ = false;
};

// Installs the Xdb connection and settings classes under the Xdb bit, with Frame as its
// configuration page (none for a program without one).
void InstallXdbBackend(TObjectSettingsFrameClass Frame = nullptr);

}  // namespace orbenta
