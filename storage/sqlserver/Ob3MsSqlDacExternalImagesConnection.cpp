/*
 * Keeps the image files in step with the SQL Server rows that describe them. An operation changes
 * rows through the base class or its own SQL and records the matching file writes, moves and
 * removals in changes_, which acts on them when the outermost level commits. Paths come from
 * names_, built from clinic, patient, image number and GUID, so an operation that deletes or
 * rewrites rows has to read the stored GUID first. The images root feeds both names_ and changes_,
 * and leftovers of dead writers are finished once a connection and a root are both there.
 */
#include "storage/sqlserver/Ob3MsSqlDacExternalImagesConnection.h"

#include <filesystem>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DbImage2D.h"
#include "model/storage_api/DbConnection.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "storage/sqlserver/MsSqlBindings.h"
#include "storage/sqlserver/SqlServerSettings.h"
#include "storage/sqlserver/datasets/MsSqlExternalImagesDataSet.h"

namespace orbenta {

namespace {

namespace fs = std::filesystem;

// The large thumbnail first: a move that fails on the main image leaves the data where it was.
constexpr TExternalImageKind kFileKinds[] = {TExternalImageKind::LargeThumbnail, TExternalImageKind::Image};

// The number that names an image's files: that of its ID key.
int32_t FileNumber(const std::string& ImageID)
{
    // MsSqlImageKey comes first so that the number is taken from the same key form that the
    // queries bind.
    return IdKeyToInt(MsSqlImageKey(ImageID));
}

}  // namespace

HRESULT TOb3MsSqlDacExternalImagesConnection::QueryInterface(const TGUID& iid, void** obj)
{
    if (iid == IO3DbExternalImages::IID) return QueryInterfaceOf<IO3DbExternalImages>(this, iid, obj);
    return TOb3MsSqlDacBaseConnection::QueryInterface(iid, obj);
}

void TOb3MsSqlDacExternalImagesConnection::SetActive(bool Active)
{
    // Has to be read before the base call: afterwards IsConnected can no longer tell a fresh
    // opening from a repeated SetActive(true), which must not start the cleanup again.
    const bool opening = Active && !IsConnected();
    TOb3MsSqlDacBaseConnection::SetActive(Active);
    // With no root set yet the cleanup is left to SetImagesRoot, which runs it on an open
    // connection, so the two calls may come in either order.
    if (opening && !names_.Root().empty()) changes_.FinishDeadWriters();
}

void TOb3MsSqlDacExternalImagesConnection::SetImagesRoot(const std::string& Folder)
{
    if (Folder == names_.Root()) return;
    names_.SetRoot(Folder);
    // The journal follows the root before any cleanup runs. The callbacks from FileRows query this
    // connection, which is why the cleanup below waits until it is open.
    changes_.SetJournal(Folder, FileRows());
    if (IsConnected() && !Folder.empty()) changes_.FinishDeadWriters();
}

TImageFileRows TOb3MsSqlDacExternalImagesConnection::FileRows()
{
    TImageFileRows rows;
    // The callback holds this connection's pointer, so the returned rows must not outlive it; they
    // are handed to changes_, a member of the same object.
    rows.NamesFile = [this](const std::string& Target) { return StoredRowNamesFile(Target); };
    rows.LeftBy = [](const std::string&, const std::string&) { return false; };
    return rows;
}

bool TOb3MsSqlDacExternalImagesConnection::StoredRowNamesFile(const std::string& Target)
{
    // Only the file name is parsed here. The folder part of Target is checked further down, where
    // whole paths are compared.
    const std::optional<TImageFileNameParts> parts = ParseImageFileName(fs::path(Target).filename().string());
    // A name that does not parse, or whose number is below 1, counts as named by no row, and no
    // query is made.
    if (!parts || parts->VNumber <= 0) return false;
    return InLevel("StoredRowNamesFile", [&] {
        for (const std::string& guid : parts->ImageGuids) {
            // The file name tells neither clinic nor patient, so the query asks by number and GUID
            // alone and takes both from the rows found. Bitmap type 0 is the small thumbnail's
            // row, which stands for the whole image.
            const odbc::TOdbcRows rows =
                Query("select ClinicID, PatientID from ImageBitmaps where ImageID=:ImageID and "
                      "ImageGuid=:ImageGuid and BitmapType=:BitmapType",
                      {{"ImageID", MsSqlImageKey(IntToIdKey(parts->VNumber))},
                       {"ImageGuid", guid},
                       {"BitmapType", MsSqlInteger(0)}});
            const int clinic = rows.ColumnIndex("ClinicID"), patient = rows.ColumnIndex("PatientID");
            for (size_t row = 0; row < rows.Rows.size(); ++row) {
                int32_t clinicID = 0;
                if (!TryStrToInt(rows.Text(row, clinic), clinicID)) continue;
                // The try lies inside the row loop, so a stored row with an unsafe name is passed
                // over and the remaining rows are still compared.
                try {
                    // Target may be either kind of file. The full path must match, so a file of
                    // the same name in another patient's folder does not count.
                    for (const TExternalImageKind kind : kFileKinds)
                        if (ImageFile(clinicID, rows.Text(row, patient), parts->VNumber, guid, kind) == Target)
                            return true;
                } catch (const EUnsafeImageFileName&) {
                    // names no file
                }
            }
        }
        return false;
    });
}

std::string TOb3MsSqlDacExternalImagesConnection::ImageFile(int32_t ClinicID, const std::string& PatientID,
                                                            int32_t VNumber, const std::string& ImageGuid,
                                                            TExternalImageKind Kind) const
{
    // Unpadding gives a padded key from a row and a plain ID from a caller the same folder. A part
    // that can be no file name raises EUnsafeImageFileName; uncaught inside a level, it fails the
    // operation.
    return names_.ImageFile(ClinicID, UnpadIdKey(PatientID), VNumber, ImageGuid, Kind);
}

std::optional<std::string> TOb3MsSqlDacExternalImagesConnection::StoredPatientFolder(int32_t ClinicID,
                                                                                    const std::string& PatientID) const
{
    // Catching here lets UpdatePatientID and DeletePatient finish their row changes for such an
    // ID, with no file change recorded.
    try {
        return names_.PatientFolder(ClinicID, UnpadIdKey(PatientID));
    } catch (const EUnsafeImageFileName& e) {
        LogDatabase(e.what(), llInfo);
        return std::nullopt;
    }
}

std::optional<std::string> TOb3MsSqlDacExternalImagesConnection::StoredImageGuid(int32_t ClinicID,
                                                                                const std::string& PatientID,
                                                                                const std::string& ImageID)
{
    const odbc::TOdbcRows rows =
        Query("select ImageGuid from ImageBitmaps  where ClinicID=:ClinicID and PatientID=:PatientID and "
              "ImageID=:ImageID and BitmapType=:BitmapType",
              {{"ClinicID", MsSqlInteger(ClinicID)},
               {"PatientID", MsSqlPatientKey(PatientID)},
               {"ImageID", MsSqlImageKey(ImageID)},
               {"BitmapType", MsSqlInteger(0)}});
    // No row gives nullopt, while a row whose GUID is empty gives an empty string.
    if (rows.Rows.empty()) return std::nullopt;
    return rows.Text(0, rows.ColumnIndex("ImageGuid"));
}

IntfPtr<TOb3MsSqlDacImagesDataSet> TOb3MsSqlDacExternalImagesConnection::CreateImagesDataSet(bool OwnsTransaction,
                                                                                            uint8_t ReadMask,
                                                                                            odbc::TOdbcRows Rows)
{
    return MakeIntf<TOb3MsSqlDacExternalImagesDataSet>(*this, OwnsTransaction, ReadMask, std::move(Rows));
}

// ---- transactions: the file changes follow the outermost level ----

void TOb3MsSqlDacExternalImagesConnection::StartTransaction(const std::string& Name, TDbAccess Access)
{
    // Changes left over from a transaction that ended with the database (a lost connection) never
    // committed.
    if (TransactionDepth() == 0) changes_.Discard();
    // A nested start skips the discard above, because the changes recorded by the outer levels are
    // still waiting for their commit.
    TOb3MsSqlDacBaseConnection::StartTransaction(Name, Access);
}

void TOb3MsSqlDacExternalImagesConnection::Commit()
{
    // The database commit is passed in as a callback so that CommitLevel decides when it runs
    // relative to the file work. The depth is passed as a function because the commit changes it.
    // With two levels open, the inner commit leaves one and the files wait; the outer one leaves
    // none and they are carried out.
    changes_.CommitLevel([this] { TOb3MsSqlDacBaseConnection::Commit(); }, [this] { return TransactionDepth(); });
}

void TOb3MsSqlDacExternalImagesConnection::Rollback()
{
    // Takes the depth as a function for the same reason as Commit: a value read beforehand would
    // be out of date once the base class has rolled back.
    changes_.RollbackLevel([this] { TOb3MsSqlDacBaseConnection::Rollback(); }, [this] { return TransactionDepth(); });
}

// ---- images ----

void TOb3MsSqlDacExternalImagesConnection::InsertImageBitmaps(TDbImage2D& Image, const std::string& ImageID)
{
    auto file = [&](TExternalImageKind Kind) {
        return ImageFile(Image.GetClinicId(), Image.GetPatientId(), FileNumber(ImageID), Image.GetImageGuid(), Kind);
    };
    // Named before any row: a name the image cannot give stores nothing.
    const std::string main = file(TExternalImageKind::Image);
    const std::string large = file(TExternalImageKind::LargeThumbnail);
    // The last argument says whether the bitmap goes into the row. It is true for the small
    // thumbnail alone, as the other two have their bytes in files.
    InsertImageBitmapRow(Image, ImageID, DbBlobThumbnail, true);
    InsertImageBitmapRow(Image, ImageID, DbBlobImage, false);
    changes_.Write(main, Image.GetImageBitmap(), std::nullopt, TImageWriteKind::Insert);
    if (!Image.HasLargeThumbnail()) return;
    InsertImageBitmapRow(Image, ImageID, DbBlobLargeThumbnail, false);
    changes_.Write(large, Image.GetLargeThumbnail(), std::nullopt, TImageWriteKind::Insert);
}

void TOb3MsSqlDacExternalImagesConnection::UpdateImageBitmaps(TDbImage2D& Image, const std::string& ImageID,
                                                              bool RecordOnly)
{
    // Read before any row is updated: the old GUID is the only way to the names of the old files,
    // and the update of the small thumbnail's row below replaces it.
    const std::optional<std::string> stored = StoredImageGuid(Image.GetClinicId(), Image.GetPatientId(), ImageID);
    // The GUID is a parameter here, unlike in InsertImageBitmaps, because the old and the new
    // names are both needed.
    auto file = [&](const std::string& Guid, TExternalImageKind Kind) {
        return ImageFile(Image.GetClinicId(), Image.GetPatientId(), FileNumber(ImageID), Guid, Kind);
    };
    const std::string guid = Image.GetImageGuid();
    // A created time of 0 means none is known, and then no file time is passed on.
    const std::optional<TDateTime> fileTime =
        Image.GetCreatedTime() == 0 ? std::nullopt : std::optional<TDateTime>(Image.GetCreatedTime());
    UpdateImageBitmapRow(Image, ImageID, DbBlobImage, !RecordOnly, false);
    if (!RecordOnly)
        changes_.Write(file(guid, TExternalImageKind::Image), Image.GetImageBitmap(), fileTime, TImageWriteKind::Update);
    if (Image.HasLargeThumbnail()) {
        UpdateImageBitmapRow(Image, ImageID, DbBlobLargeThumbnail, !RecordOnly, false);
        if (!RecordOnly)
            changes_.Write(file(guid, TExternalImageKind::LargeThumbnail), Image.GetLargeThumbnail(), fileTime,
                           TImageWriteKind::Update);
    }
    // The old files go only after the new ones are in place; with the record alone they are the
    // image's files under its new name.
    if (stored && !stored->empty() && *stored != guid) {
        // Say the stored GUID is A and the new one B. With RecordOnly, A's files are renamed to
        // B's names; otherwise B's files were written above and A's are removed. If both are A,
        // this block is skipped, since removing A's files would take the new contents along.
        for (const TExternalImageKind kind : kFileKinds) {
            if (RecordOnly)
                changes_.Rename(file(*stored, kind), file(guid, kind));
            else
                changes_.Remove(file(*stored, kind));
        }
    }
    // The small thumbnail keeps its bitmap in the row, so the last flag is true for a full update,
    // where the two rows above pass false.
    UpdateImageBitmapRow(Image, ImageID, DbBlobThumbnail, !RecordOnly, !RecordOnly);
}

void TOb3MsSqlDacExternalImagesConnection::DeleteImage2D(int32_t ClinicID, const std::string& PatientID,
                                                         const std::string& ImageID, uint8_t Flags)
{
    // The lookup, the row delete and the file removals share one level, so a failure in any of
    // them undoes the rows and drops the recorded removals.
    InLevel("DeleteImage2D", [&] {
        // Looked up before the base call, which deletes the row the GUID is read from. Without
        // dfDeleteForGood it stays empty, and the files are left alone.
        const std::optional<std::string> guid =
            (Flags & dfDeleteForGood) ? StoredImageGuid(ClinicID, PatientID, ImageID) : std::nullopt;
        TOb3MsSqlDacBaseConnection::DeleteImage2D(ClinicID, PatientID, ImageID, Flags);
        if (!guid) return;
        for (const TExternalImageKind kind : kFileKinds)
            changes_.Remove(ImageFile(ClinicID, PatientID, FileNumber(ImageID), *guid, kind));
    });
}

void TOb3MsSqlDacExternalImagesConnection::MoveImageToPatient(int32_t OrgClinicID, const std::string& OrgPatientID,
                                                              const std::string& ImageID, int32_t VNumber,
                                                              int32_t NewClinicID, const std::string& NewPatientID,
                                                              bool Touch, bool Recompute, std::string& NewImageID,
                                                              int32_t& NewVNumber)
{
    // The results are cleared first and collected in locals, then handed over only after InLevel
    // has returned. A move that throws therefore leaves the caller with an empty ID and 0, not
    // with the number of a move that was rolled back.
    NewImageID.clear();
    NewVNumber = 0;
    std::string id;
    int32_t number = 0;
    InLevel("MoveImageToPatient", [&] {
        // Read under the old patient, before the base class moves the rows away from there.
        const std::optional<std::string> guid = StoredImageGuid(OrgClinicID, OrgPatientID, ImageID);
        TOb3MsSqlDacBaseConnection::MoveImageToPatient(OrgClinicID, OrgPatientID, ImageID, VNumber, NewClinicID,
                                                       NewPatientID, Touch, Recompute, id, number);
        if (!guid) return;
        // The base class has set number by now. An image 12 that becomes 3 goes from number 12 in
        // the old patient's folder to number 3 in the new one's, with its GUID unchanged.
        for (const TExternalImageKind kind : kFileKinds)
            changes_.Move(ImageFile(OrgClinicID, OrgPatientID, FileNumber(ImageID), *guid, kind),
                          ImageFile(NewClinicID, NewPatientID, number, *guid, kind));
    });
    NewImageID = id;
    NewVNumber = number;
}

// ---- patients ----

void TOb3MsSqlDacExternalImagesConnection::UpdatePatientID(int32_t ClinicID, const std::string& OrgPatientID,
                                                           const std::string& NewPatientID)
{
    InLevel("UpdatePatientID", [&] {
        TOb3MsSqlDacBaseConnection::UpdatePatientID(ClinicID, OrgPatientID, NewPatientID);
        // Two spellings that give the same key mean the same patient, so there is no other folder
        // to move files to.
        if (MsSqlPatientKey(OrgPatientID) == MsSqlPatientKey(NewPatientID)) return;
        const std::optional<std::string> from = StoredPatientFolder(ClinicID, OrgPatientID);
        // An unsafe old ID is only logged, but the new ID goes straight to names_: if it can be no
        // folder name, this raises and the row update above is rolled back.
        if (from) changes_.MoveFolderFiles(*from, names_.PatientFolder(ClinicID, UnpadIdKey(NewPatientID)));
    });
}

void TOb3MsSqlDacExternalImagesConnection::DeletePatient(int32_t ClinicID, const std::string& PatientID,
                                                         const std::string& PatientLink)
{
    InLevel("DeletePatient", [&] {
        TOb3MsSqlDacBaseConnection::DeletePatient(ClinicID, PatientID, PatientLink);
        // The folder follows from the IDs alone, so it can still be worked out after the rows are
        // gone.
        if (const std::optional<std::string> folder = StoredPatientFolder(ClinicID, PatientID))
            changes_.RemoveFolderTree(*folder);
    });
}

// ---- purge ----

void TOb3MsSqlDacExternalImagesConnection::PurgeDeletedImages(const std::string& Condition,
                                                              const TMsSqlParams& Params)
{
    // The patient and image IDs stay exactly as the rows gave them, so they can be bound again as
    // keys; they are unpadded only for messages and paths.
    struct TMarkedImage {
        int32_t ClinicID;
        std::string PatientID, ImageID, ImageGuid;
    };
    std::vector<TMarkedImage> marked;
    InLevel("SelectDeletedImages", [&] {
        TMsSqlParams params = Params;
        // Params is constant and belongs to the caller, so the extra parameter goes into a copy.
        params.emplace_back("BitmapType", MsSqlInteger(0));
        // The left join keeps marked images that have no row of this bitmap type; their GUID comes
        // back empty and no files are removed for them. Condition is added to the end of the where
        // clause, so it must be empty or begin with " and ", with its values given in Params.
        const odbc::TOdbcRows rows = Query(
            "select Info.ClinicID,Info.PatientID,Info.ImageID,Data.ImageGuid from ImageInfo as Info  left join "
            "ImageBitmaps as Data on  Data.ClinicID=Info.ClinicID and Data.PatientID=Info.PatientID and  "
            "Data.ImageID=Info.ImageID and Data.BitmapType=:BitmapType where IsNull(Info.ImageDeleted,0)<>0" +
                Condition,
            params);
        // A main image of bitmap type 0 lists its image twice.
        std::set<std::tuple<std::string, std::string, std::string>> seen;
        for (size_t row = 0; row < rows.Rows.size(); ++row) {
            // Columns are read by position, so this order must match the select list above.
            TMarkedImage image{StrToIntDef(rows.Text(row, 0), 0), rows.Text(row, 1), rows.Text(row, 2),
                               rows.Text(row, 3)};
            // The key is clinic, patient and image without the GUID, so the first row of an image
            // decides which GUID is used.
            if (seen.emplace(rows.Text(row, 0), image.PatientID, image.ImageID).second)
                marked.push_back(std::move(image));
        }
    });
    // The list is complete and its level closed before the first delete, so each image succeeds or
    // fails by itself.
    for (const TMarkedImage& image : marked) {
        try {
            InLevel("SelectDeletedImage", [&] {
                const TMsSqlParams key{{"ClinicID", MsSqlInteger(image.ClinicID)},
                                       {"PatientID", image.PatientID},
                                       {"ImageID", image.ImageID}};
                // Only while the image is still marked: one restored meanwhile keeps its rows.
                Execute("Delete b from ImageBitmaps b join ImageInfo i on i.ClinicID=b.ClinicID and "
                        "i.PatientID=b.PatientID and i.ImageID=b.ImageID where b.ClinicID=:ClinicID and "
                        "b.PatientID=:PatientID and b.ImageID=:ImageID and IsNull(i.ImageDeleted,0)<>0",
                        key);
                // Must come after the delete from ImageBitmaps, which joins ImageInfo to check the
                // mark. In the reverse order that join would find nothing and the bitmap rows
                // would stay behind.
                Execute("Delete from ImageInfo where ClinicID=:ClinicID and PatientID=:PatientID and "
                        "ImageID=:ImageID and IsNull(ImageDeleted,0)<>0",
                        key);
                // Names that are no plain file names raise here: the rows stay.
                if (!image.ImageGuid.empty())
                    for (const TExternalImageKind kind : kFileKinds)
                        changes_.Remove(ImageFile(image.ClinicID, image.PatientID, FileNumber(image.ImageID),
                                                  image.ImageGuid, kind));
            });
        } catch (const std::exception& e) {
            // InLevel has already left this image's level by the exception, so the loop can go on.
            // The log gets the cause, the user the image's IDs.
            LogDatabase(e.what(), llInfo);
            ShowWarningMsg(Format("Cannot delete image %d:%s:%s", image.ClinicID, UnpadIdKey(image.PatientID),
                                  UnpadIdKey(image.ImageID)));
        }
    }
}

void TOb3MsSqlDacExternalImagesConnection::DeleteAllDeletedImages()
{
    // With no extra condition, every image marked as deleted is selected.
    PurgeDeletedImages("", {});
}

void TOb3MsSqlDacExternalImagesConnection::DeleteOldDeletedImages(int32_t Days)
{
    // Subtracting a number from GetDate() takes off days by the server's clock: with Days 30,
    // images deleted more than 30 days ago are selected. A null DeletedTime never satisfies the
    // comparison.
    PurgeDeletedImages(" and Info.DeletedTime<GetDate()-:Days", {{"Days", MsSqlInteger(Days)}});
}

// ---- replication ----

uint32_t TOb3MsSqlDacExternalImagesConnection::MainImageChecksum(int32_t ClinicID, const std::string& PatientID,
                                                                 const std::string& ImageID,
                                                                 const std::string& ImageGuid, const std::string&)
{
    // Built inside the try because a name that can be no file gives a checksum of 0 and a log
    // entry instead of an exception.
    std::string file;
    try {
        file = ImageFile(ClinicID, PatientID, FileNumber(ImageID), ImageGuid, TExternalImageKind::Image);
    } catch (const EUnsafeImageFileName& e) {
        LogDatabase(e.what(), llInfo);
        return 0;
    }
    // Computed from the file itself, not from the stored value passed in, because the main image's
    // row holds no bitmap.
    return ReplicationChecksumOfFile(file);
}

void InstallSqlServerExternalImagesBackend(TObjectSettingsFrameClass Page)
{
    // Has its own bit and its own connection and settings classes, so it is registered separately
    // from the backend that keeps its images in the database.
    SetDbBackendClasses(dbbSqlServerExtImgs, {ObjectClassOf<TOb3MsSqlDacExternalImagesConnection>,
                                              SettingsClassOf<TOb3MsSqlDacExternalImagesSettings>, Page});
}

}  // namespace orbenta
