// The SQL Server backend with externally stored images ("Ob3DbSqlServerExtImgs"): the image rows
// stay in the database, the small thumbnail with its bitmap, the main image and the large
// thumbnail without theirs, whose bytes lie as files below the images root
// (storage/common/ExternalImageNames.h) in the folder of the patient's plain ID.
//
// The files follow the database: every operation records its file changes while its transaction
// is open, new contents already written to pending files (a failed write fails the operation and
// rolls it back), and they are carried out only when the outermost level commits; a rollback
// discards them, so the old files stay as they were. Name parts that come from the database and
// are no plain file names are refused before anything changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/settings/ObjectSettings.h"
#include "storage/common/ExternalImageFiles.h"
#include "storage/common/ExternalImageNames.h"
#include "storage/sqlserver/Ob3MsSqlDacBaseConnection.h"

namespace orbenta {

class TOb3MsSqlDacExternalImagesConnection : public TOb3MsSqlDacBaseConnection, public IO3DbExternalImages {
public:
    using TOb3MsSqlDacBaseConnection::TOb3MsSqlDacBaseConnection;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;

    // Once open, finishes what dead writers left below the images root
    // (TImageFileChanges::SetJournal).
    void SetActive(bool Active) override;

    // ---- IO3DbExternalImages ----
    // Open, finishes what dead writers left below the new root.
    void SetImagesRoot(const std::string& Folder) override;
    std::string GetImagesRoot() override { return names_.Root(); }

    // The file of Kind of the image with number VNumber and ImageGuid of the patient (padded or
    // plain ID).
    std::string ImageFile(int32_t ClinicID, const std::string& PatientID, int32_t VNumber,
                          const std::string& ImageGuid, TExternalImageKind Kind) const;

    // The outermost level's commit carries the file changes out (their failure raises after the
    // commit); its rollback discards them. A commit that fails leaves the files where either
    // outcome looks for them (TImageFileChanges::ApplyKeepingOld): its answer may have been lost.
    void StartTransaction(const std::string& Name, TDbAccess Access) override;
    void Commit() override;
    void Rollback() override;

    // A delete for good takes the image's files along; a marked image keeps them for a restore or
    // the purge.
    void DeleteImage2D(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID,
                       uint8_t Flags) override;
    // The files move with the image to the target patient's folder under the new number; a file
    // already there fails the move ("Destination file exists") and leaves everything as it was.
    void MoveImageToPatient(int32_t OrgClinicID, const std::string& OrgPatientID, const std::string& ImageID,
                            int32_t VNumber, int32_t NewClinicID, const std::string& NewPatientID, bool Touch,
                            bool Recompute, std::string& NewImageID, int32_t& NewVNumber) override;
    // The files of the old ID's folder move into the new ID's folder.
    void UpdatePatientID(int32_t ClinicID, const std::string& OrgPatientID, const std::string& NewPatientID) override;
    // The patient's folder goes with the patient.
    void DeletePatient(int32_t ClinicID, const std::string& PatientID, const std::string& PatientLink) override;
    // Each marked image in a transaction of its own, rows and files; an image that cannot be
    // purged is reported ("Cannot delete image %d:%s:%s") and left, and the purge goes on.
    void DeleteAllDeletedImages() override;
    void DeleteOldDeletedImages(int32_t Days) override;

protected:
    IntfPtr<TOb3MsSqlDacImagesDataSet> CreateImagesDataSet(bool OwnsTransaction, uint8_t ReadMask,
                                                          odbc::TOdbcRows Rows) override;
    // The small thumbnail's row with its bitmap, the main image's and the large thumbnail's rows
    // without theirs, and the writes of their files ("Failed saving image file %s" on failure).
    void InsertImageBitmaps(TDbImage2D& Image, const std::string& ImageID) override;
    // The rows without the bitmaps of the files; a changed GUID renames the files (RecordOnly) or
    // removes the old ones, and the image's blobs are written to its files unless RecordOnly.
    void UpdateImageBitmaps(TDbImage2D& Image, const std::string& ImageID, bool RecordOnly) override;
    // Of the main image's file.
    uint32_t MainImageChecksum(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID,
                               const std::string& ImageGuid, const std::string& Stored) override;

private:
    // The GUID of the image's small thumbnail row, read in the caller's level; none for no row.
    std::optional<std::string> StoredImageGuid(int32_t ClinicID, const std::string& PatientID,
                                               const std::string& ImageID);
    // The patient's folder; a stored ID that can be no folder name is logged and gives none (no
    // file was ever stored under it).
    std::optional<std::string> StoredPatientFolder(int32_t ClinicID, const std::string& PatientID) const;
    // The database's answers for finishing a dead writer's files: whether a row names a file. The
    // database keeps no version of a row, so a dead writer's file that was to replace one under
    // the same name is never known to be needed: the file stays as it was, whole.
    TImageFileRows FileRows();
    bool StoredRowNamesFile(const std::string& Target);
    // The purge over the marked images Condition selects (with Params).
    void PurgeDeletedImages(const std::string& Condition, const TMsSqlParams& Params);

    TExternalImageNames names_;
    TImageFileChanges changes_;  // of the transaction open
};

// Installs the connection and settings classes under the bit of this backend, with Page (the SQL
// Server page) as its configuration page.
void InstallSqlServerExternalImagesBackend(TObjectSettingsFrameClass Page = nullptr);

}  // namespace orbenta
