// The Firebird backend with externally stored images ("Ob3FirebirdExtImgs"): the image rows
// stay in the database without the image data and the large thumbnail, which lie as files below
// the images root (storage/common/ExternalImageNames.h), in the folder of the patient's link.
//
// The files follow the database: every operation records its file changes while its transaction
// is open, new contents already written to pending files (a failed write fails the operation and
// rolls it back), and they are carried out only when the outermost level commits; a rollback
// discards them, so the old files stay as they were. Name parts that come from the database and
// are no plain file names are refused before anything changes. What a writer that died after its
// commit left is finished at the next open and before the next write into the patient's folder
// (TImageFileChanges::SetJournal): the rows tell which files they need, and the record version of
// an image row tells whether the dead writer's transaction is the one that left it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/settings/ObjectSettings.h"
#include "storage/common/ExternalImageFiles.h"
#include "storage/common/ExternalImageNames.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/firebird/Ob3FirebirdBaseConnection.h"

namespace orbenta {

// The Firebird settings under a section of their own, apart from the plain backend's.
class TOb3FirebirdExternalImagesSettings : public TFirebirdDbSettings {
public:
    explicit TOb3FirebirdExternalImagesSettings(TSettingsObjectFactory* Factory) : TFirebirdDbSettings(Factory)
    {
        SettingsName = "FirebirdDbExtImgs";
    }
};

// What names an image's files, as stored: the patient's clinic and link (UTF-8), the number and
// the GUID.
struct TFbImageFileKeys {
    int32_t ClinicID = 0;
    std::string PatientLink;
    int32_t VNumber = 0;
    std::string ImageGuid;
};

class TOb3FirebirdExternalImagesConnection : public TOb3FirebirdBaseConnection, public IO3DbExternalImages {
public:
    using TOb3FirebirdBaseConnection::TOb3FirebirdBaseConnection;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;

    // Once open, finishes what dead writers left below the images root.
    void SetActive(bool Active) override;

    // ---- IO3DbExternalImages ----
    // Open, finishes what dead writers left below the new root.
    void SetImagesRoot(const std::string& Folder) override;
    std::string GetImagesRoot() override { return names_.Root(); }

    // The image's file of Kind.
    std::string ImageFile(const TFbImageFileKeys& Keys, TExternalImageKind Kind) const;
    // The stored link of the patient (UTF-8), read in the caller's level; none for no patient.
    std::optional<std::string> StoredPatientLink(int64_t PatientID);

    // Plus IMAGEGUID when the image data or the large thumbnail is read without the full record.
    std::string GetImageColumns(uint8_t ReadMask, const std::string& Prefix) override;
    IntfPtr<TO3DbFbImages> CreateImagesDataSet(uint8_t ReadMask, std::unique_ptr<fb::TFbQuery> Query) override;

    // The outermost level's commit carries the file changes out (their failure raises after the
    // commit); its rollback discards them. A commit that fails leaves the files where either
    // outcome looks for them (TImageFileChanges::ApplyKeepingOld): its answer may have been lost.
    void StartTransaction(const std::string& Name, TDbAccess Access) override;
    void Commit() override;
    void Rollback() override;

    // The row holds neither the image data nor the large thumbnail. A run again of an insert whose
    // commit answer was lost (the row was stored, its files were given up with the answer) finds
    // the row and writes the files.
    void InsertImage2D(TDbImage2D& Image, bool KeepNumber, uint8_t Flags, std::string& ImageID,
                       std::string& ImageGuid, int32_t& VNumber) override;
    void UpdateImage2D(TDbImage2D& Image, bool RecordOnly, bool Touch, bool Recompute) override;
    // A link changed by the practice program takes the patient's files to the new link's folder.
    void UpdateExternalPatientID(int32_t ClinicID, const std::string& PatientID,
                                 const std::string& PatientLink) override;
    // The folder of the patient's stored link goes with the patient (PatientLink is not needed:
    // the stored link names the folder the files are in).
    void DeletePatient(int32_t ClinicID, const std::string& PatientID, const std::string& PatientLink) override;
    // Each marked image in a transaction of its own, row and files; an image that cannot be
    // purged is reported ("Cannot delete image %d: %s") and left, and the purge goes on.
    void DeleteAllDeletedImages() override;
    void DeleteOldDeletedImages(int32_t Days) override;

    // Also the images whose data file or large thumbnail file the row has and the folder lacks.
    std::vector<TDbImageKeys> FindImagesWithDamagedData() override;

protected:
    uint32_t ReplicationDataChecksum(const fb::TFbQuery& Images, const TPatientData& Patient) override;

    void AfterInsertImage2D(TDbImage2D& Image, bool KeepNumber, uint8_t Flags, const std::string& ImageID,
                            const std::string& ImageGuid, int32_t VNumber) override;
    std::unique_ptr<TObject> BeforeUpdateImage2D(TDbImage2D& Image, bool RecordOnly, bool Touch,
                                                 bool Recompute) override;
    void AfterUpdateImage2D(TDbImage2D& Image, bool RecordOnly, bool Touch, bool Recompute, TObject* Info) override;
    std::unique_ptr<TObject> BeforeDeleteImage2D(int32_t ClinicID, const std::string& PatientID,
                                                 const std::string& ImageID, uint8_t Flags) override;
    void AfterDeleteImage2D(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID,
                            uint8_t Flags, TObject* Info) override;
    std::unique_ptr<TObject> BeforeMoveImage(int32_t OrgClinicID, const std::string& OrgPatientID,
                                             const std::string& ImageID, int32_t VNumber) override;
    void AfterMoveImage(int32_t OrgClinicID, const std::string& OrgPatientID, const std::string& ImageID,
                        int32_t VNumber, int32_t NewClinicID, const std::string& NewPatientID, bool Touch,
                        bool Recompute, TObject* Info, int32_t NewVNumber) override;
    std::unique_ptr<TObject> BeforeUpdatePatient(TDbPatient& Patient, uint8_t Flag, bool Touch) override;
    void AfterUpdatePatient(TDbPatient& Patient, uint8_t Flag, bool Touch, TObject* Info) override;

private:
    // The stored keys of the image, read in the caller's level; none for no such row.
    std::optional<TFbImageFileKeys> StoredImageKeys(int64_t ImageID);
    // The keys of an image that must be there: none raises.
    TFbImageFileKeys RequiredImageKeys(const std::string& ImageID);
    // Records that the patient's files move from the folder of link From to that of link To.
    void MovePatientFolder(int32_t ClinicID, const std::string& From, const std::string& To);
    // The purge over the marked images Condition selects (with the parameters Bind sets).
    template <class B>
    void PurgeDeletedImages(const char* Operation, const std::string& Condition, B&& Bind);

    // Records the writes of the image's files, named by the stored row of ImageID.
    void WriteInsertedFiles(TDbImage2D& Image, const std::string& ImageID);

    // The database's answers for finishing a dead writer's files (TImageFileRows).
    TImageFileRows FileRows();
    bool StoredRowNamesFile(const std::string& Target);
    bool ImageRowLeftBy(const std::string& Transaction, const std::string& ImageID);

    TExternalImageNames names_;
    bool insertWroteFiles_ = false;  // AfterInsertImage2D ran in the insert under way
    TImageFileChanges changes_;  // of the transaction open
};

// Installs the connection and settings classes under the bit of this backend, with Frame (the
// Firebird page) as its configuration page.
void InstallFirebirdExternalImagesBackend(TObjectSettingsFrameClass Frame = nullptr);

}  // namespace orbenta
