/*
 * Keeps image data and large thumbnails in files under an images folder, while the records stay in
 * the Firebird database. names_ builds a path from the clinic, the patient link, the VNumber and
 * the GUID, and changes_ takes the writes, moves and removals so that they follow the transaction.
 * For most operations a Before hook saves the names the row gives, the base connection runs the
 * SQL, and the After hook reads the row again and hands the file changes to changes_. The images
 * root can be set before or after connecting; FinishDeadWriters runs once both are there.
 */
#include "storage/firebird/Ob3FirebirdExternalImagesConnection.h"

#include <sys/stat.h>

#include <charconv>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbConnection.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "storage/common/ExternalImageFiles.h"
#include "storage/firebird/Ob3FirebirdUtils.h"
#include "storage/firebird/client/FbError.h"
#include "storage/firebird/datasets/O3DbFbExternalImages.h"

namespace orbenta {

namespace {

namespace fs = std::filesystem;

// The large thumbnail first: a move that fails on the main image leaves the data where it was.
constexpr TExternalImageKind kExternalKinds[] = {TExternalImageKind::LargeThumbnail, TExternalImageKind::Image};

// What an image's row named before an operation changed it (none: no such row).
class TPreImageInfo : public TObject {
public:
    explicit TPreImageInfo(std::optional<TFbImageFileKeys> Keys) : Keys(std::move(Keys)) {}
    // Has to be read before the SQL runs: the old file names are built from these keys, and the
    // row may no longer hold them afterwards.
    std::optional<TFbImageFileKeys> Keys;
};

// The patient's link before its update.
class TPreUpdatePatientInfo : public TObject {
public:
    explicit TPreUpdatePatientInfo(std::optional<std::string> Link) : Link(std::move(Link)) {}
    // None means there was no patient row, while an empty string stands for a patient whose link
    // is null or empty.
    std::optional<std::string> Link;
};

// A whole decimal number; none for any other text.
std::optional<int64_t> DecimalNumber(const std::string& Text)
{
    int64_t value = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    // The end check refuses trailing text: "812" gives 812, while "812x" stops at the x and gives
    // none. A number too large for 64 bits sets error and gives none as well.
    if (error != std::errc() || end != Text.data() + Text.size() || Text.empty()) return std::nullopt;
    return value;
}

// The numeric IMAGEID that the queries here bind, taken from the textual form of the key.
int64_t ExternalImageKey(const std::string& ImageID) { return StrToInt64(IdKeyToStr(ImageID)); }

// The file time of an update: the image's creation, when it has one.
std::optional<TDateTime> CreationFileTime(const TDbImage2D& Image)
{
    // A creation time of 0 means that none is known; the write then gets no file time to set.
    if (Image.GetCreatedTime() == 0) return std::nullopt;
    return Image.GetCreatedTime();
}

}  // namespace

HRESULT TOb3FirebirdExternalImagesConnection::QueryInterface(const TGUID& iid, void** obj)
{
    // Adds IO3DbExternalImages to the interfaces of the base class, which answers for every other
    // IID.
    if (iid == IO3DbExternalImages::IID) return QueryInterfaceOf<IO3DbExternalImages>(this, iid, obj);
    return TOb3FirebirdBaseConnection::QueryInterface(iid, obj);
}

void TOb3FirebirdExternalImagesConnection::SetActive(bool Active)
{
    // Has to be worked out before the base call, after which IsConnected no longer tells a fresh
    // opening from a repeated SetActive(true).
    const bool opening = Active && !IsConnected();
    TOb3FirebirdBaseConnection::SetActive(Active);
    // Runs after the connection is open because the callbacks from FileRows query the database.
    // Without a root there is no journal folder to look in, and SetImagesRoot makes the call
    // later.
    if (opening && !names_.Root().empty()) changes_.FinishDeadWriters();
}

void TOb3FirebirdExternalImagesConnection::SetImagesRoot(const std::string& Folder)
{
    if (Folder == names_.Root()) return;
    names_.SetRoot(Folder);
    // The journal lies in the images folder, so it has to change together with the root of names_.
    changes_.SetJournal(Folder, FileRows());
    // Covers a root set on an open connection. If the root comes first, SetActive makes this call
    // when it connects.
    if (IsConnected() && !Folder.empty()) changes_.FinishDeadWriters();
}

TImageFileRows TOb3FirebirdExternalImagesConnection::FileRows()
{
    // The callbacks capture this connection, so the returned object must not be used after the
    // connection is gone.
    TImageFileRows rows;
    rows.NamesFile = [this](const std::string& Target) { return StoredRowNamesFile(Target); };
    rows.LeftBy = [this](const std::string& Transaction, const std::string& ImageID) {
        return ImageRowLeftBy(Transaction, ImageID);
    };
    rows.CommitToken = [this] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // RDB$DATABASE has exactly one row, so this yields the number of the transaction the query
        // runs in. ImageRowLeftBy compares such a number with the record version of an image row.
        query->SetSQL("select CURRENT_TRANSACTION from RDB$DATABASE");
        query->Open();
        return IntToStr(query->AsInteger(0));
    };
    return rows;
}

bool TOb3FirebirdExternalImagesConnection::StoredRowNamesFile(const std::string& Target)
{
    // The file name alone yields the VNumber and the GUIDs it may stand for, but not the clinic or
    // the patient, which the query below has to supply. A name that does not parse belongs to no
    // row.
    const std::optional<TImageFileNameParts> parts = ParseImageFileName(fs::path(Target).filename().string());
    if (!parts) return false;
    return InLevel(
        "StoredRowNamesFile",
        [&] {
            for (const std::string& guid : parts->ImageGuids) {
                std::unique_ptr<fb::TFbQuery> query = NewQuery();
                query->SetSQL("select P.\"CLINICID\",P.\"PATIENTLINK\" from \"IMAGE\" as I join \"PATIENT\" as P on "
                              "P.\"PATIENTID\"=I.\"PATIENTID\" where I.\"VNUMBER\"=:VNumber and "
                              "I.\"IMAGEGUID\"=:ImageGuid");
                query->SetInteger("VNumber", parts->VNumber);
                query->SetString("ImageGuid", guid);
                for (query->Open(); !query->Eof(); query->Next()) {
                    // The path is rebuilt from the row's present keys and compared as a whole. A
                    // file left in the folder of an earlier patient link therefore does not match,
                    // even though its VNumber and GUID do.
                    const TFbImageFileKeys keys{static_cast<int32_t>(query->AsInteger(0)),
                                                query->IsNull(1) ? std::string() : query->AsString(1),
                                                parts->VNumber, guid};
                    try {
                        for (const TExternalImageKind kind : kExternalKinds)
                            if (ImageFile(keys, kind) == Target) return true;
                    } catch (const EUnsafeImageFileName&) {
                        // names no file
                    }
                }
            }
            return false;
        },
        TDbAccess::ReadOnly);
}

bool TOb3FirebirdExternalImagesConnection::ImageRowLeftBy(const std::string& Transaction, const std::string& ImageID)
{
    // Both texts must be whole numbers; otherwise the answer is false without a query.
    const std::optional<int64_t> transaction = DecimalNumber(Transaction), image = DecimalNumber(ImageID);
    if (!transaction || !image) return false;
    return InLevel(
        "ImageRowLeftBy",
        [&] {
            std::unique_ptr<fb::TFbQuery> query = NewQuery();
            query->SetSQL("select RDB$RECORD_VERSION from \"IMAGE\" where \"IMAGEID\"=:ImageID");
            query->SetInteger("ImageID", *image);
            query->Open();
            // RDB$RECORD_VERSION is the number of the transaction that wrote the row's current
            // version. If 812 inserted the image, asking for 812 gives true; once 900 has updated
            // the row, the same question gives false. A missing row gives false too.
            return !query->Eof() && query->AsInteger(0) == *transaction;
        },
        TDbAccess::ReadOnly);
}

std::string TOb3FirebirdExternalImagesConnection::ImageFile(const TFbImageFileKeys& Keys, TExternalImageKind Kind) const
{
    // Raises EUnsafeImageFileName when the keys cannot form a plain file name, so a caller that
    // must go on with other images has to catch it.
    return names_.ImageFile(Keys.ClinicID, Keys.PatientLink, Keys.VNumber, Keys.ImageGuid, Kind);
}

std::optional<std::string> TOb3FirebirdExternalImagesConnection::StoredPatientLink(int64_t PatientID)
{
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    query->SetSQL("select \"PATIENTLINK\" from \"PATIENT\" where \"PATIENTID\"=:PatientID");
    query->SetInteger("PatientID", PatientID);
    query->Open();
    if (query->Eof()) return std::nullopt;
    // A null link becomes an empty string, which keeps it apart from the missing patient above.
    // The callers rely on this: they move a folder when the link changes from empty to a value,
    // but not when there is no row.
    return query->IsNull(0) ? std::string() : query->AsString(0);
}

std::optional<TFbImageFileKeys> TOb3FirebirdExternalImagesConnection::StoredImageKeys(int64_t ImageID)
{
    // The clinic and the link come from the patient's row, so an image without a patient row gives
    // none, just as a missing image does.
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    query->SetSQL("select P.\"CLINICID\",P.\"PATIENTLINK\",I.\"VNUMBER\",I.\"IMAGEGUID\" from \"IMAGE\" as I join "
                  "\"PATIENT\" as P on P.\"PATIENTID\"=I.\"PATIENTID\" where I.\"IMAGEID\"=:ImageID");
    query->SetInteger("ImageID", ImageID);
    query->Open();
    if (query->Eof()) return std::nullopt;
    TFbImageFileKeys keys;
    keys.ClinicID = static_cast<int32_t>(query->AsInteger(0));
    keys.PatientLink = query->IsNull(1) ? std::string() : query->AsString(1);
    keys.VNumber = static_cast<int32_t>(query->AsInteger(2));
    keys.ImageGuid = query->IsNull(3) ? std::string() : query->AsString(3);
    return keys;
}

TFbImageFileKeys TOb3FirebirdExternalImagesConnection::RequiredImageKeys(const std::string& ImageID)
{
    // For use after an operation, when the row has to exist: going on without keys would leave the
    // image's files under no name, so a missing row raises and fails the operation.
    std::optional<TFbImageFileKeys> keys = StoredImageKeys(ExternalImageKey(ImageID));
    if (!keys) throw EDbRecordDoesNotExistError(Format("Image %s not found", IdKeyToStr(ImageID)));
    return *keys;
}

std::string TOb3FirebirdExternalImagesConnection::GetImageColumns(uint8_t ReadMask, const std::string& Prefix)
{
    // The GUID is added behind the base columns, so their positions stay as the base class laid
    // them out. With rmFullRecord set it is not added, since it would then be selected twice.
    std::string columns = TOb3FirebirdBaseConnection::GetImageColumns(ReadMask, Prefix);
    // The files are named by the GUID, which only the full record reads.
    if ((ReadMask & (rmLargeThumbnail | rmImageData)) && !(ReadMask & rmFullRecord))
        columns += "," + Prefix + "\"IMAGEGUID\"";
    return columns;
}

IntfPtr<TO3DbFbImages> TOb3FirebirdExternalImagesConnection::CreateImagesDataSet(uint8_t ReadMask,
                                                                                 std::unique_ptr<fb::TFbQuery> Query)
{
    return MakeIntf<TO3DbFbExternalImages>(*this, ReadMask, std::move(Query));
}

// ---- transactions: the file changes follow the outermost level ----

void TOb3FirebirdExternalImagesConnection::StartTransaction(const std::string& Name, TDbAccess Access)
{
    // Changes left over from a transaction that ended with the database (a lost connection) never
    // committed.
    if (TransactionDepth() == 0) changes_.Discard();
    // The discard above is limited to depth 0 and comes before this call, which opens the level.
    // At a nested start it would drop the file changes that the outer levels still wait to commit.
    TOb3FirebirdBaseConnection::StartTransaction(Name, Access);
}

void TOb3FirebirdExternalImagesConnection::Commit()
{
    // The server may have committed before the connection broke, and a run again of the operation
    // may find it done: the files must then be there, while the old ones stay for the other outcome.
    changes_.CommitLevel([this] { TOb3FirebirdBaseConnection::Commit(); }, [this] { return TransactionDepth(); });
}

void TOb3FirebirdExternalImagesConnection::Rollback()
{
    // The base rollback is passed in as a callback, as in Commit, so that changes_ can deal with
    // the files around it. The depth is passed as a function because it changes while the callback
    // runs.
    changes_.RollbackLevel([this] { TOb3FirebirdBaseConnection::Rollback(); }, [this] { return TransactionDepth(); });
}

// ---- images ----

void TOb3FirebirdExternalImagesConnection::InsertImage2D(TDbImage2D& Image, bool KeepNumber, uint8_t Flags,
                                                         std::string& ImageID, std::string& ImageGuid,
                                                         int32_t& VNumber)
{
    // AfterInsertImage2D sets this flag during the base call. It is cleared first because it would
    // otherwise keep the value of an earlier insert and hide that the hook did not run this time.
    insertWroteFiles_ = false;
    // The two false arguments keep the image data and the large thumbnail out of the row;
    // TOb3FirebirdConnection passes true for both.
    TOb3FirebirdBaseConnection::InsertImage2D(Image, KeepNumber, Flags, ImageID, ImageGuid, VNumber, false, false);
    // A row an unanswered run stored was found: its files are written as a new insert's.
    if (insertWroteFiles_ || ImageID.empty()) return;
    // Reached when the base call returned an ID but the hook did not run. The level gives these
    // file changes a transaction of their own to follow, or joins them to one already open.
    InLevel("InsertImage2D", [&] { WriteInsertedFiles(Image, ImageID); });
}

void TOb3FirebirdExternalImagesConnection::AfterInsertImage2D(TDbImage2D& Image, bool KeepNumber, uint8_t Flags,
                                                              const std::string& ImageID, const std::string& ImageGuid,
                                                              int32_t VNumber)
{
    TOb3FirebirdBaseConnection::AfterInsertImage2D(Image, KeepNumber, Flags, ImageID, ImageGuid, VNumber);
    WriteInsertedFiles(Image, ImageID);
    // Set last, so a write that raises does not count as done.
    insertWroteFiles_ = true;
}

void TOb3FirebirdExternalImagesConnection::WriteInsertedFiles(TDbImage2D& Image, const std::string& ImageID)
{
    // The keys are read back from the stored row and not taken from Image, so the names match what
    // later reads will build from that row.
    const TFbImageFileKeys keys = RequiredImageKeys(ImageID);
    const std::string row = IdKeyToStr(ImageID);
    // No file time is passed for an insert; an update passes the image's creation time instead.
    changes_.Write(ImageFile(keys, TExternalImageKind::Image), Image.GetImageBitmap(), std::nullopt,
                   TImageWriteKind::Insert, row);
    if (Image.HasLargeThumbnail())
        changes_.Write(ImageFile(keys, TExternalImageKind::LargeThumbnail), Image.GetLargeThumbnail(), std::nullopt,
                       TImageWriteKind::Insert, row);
}

void TOb3FirebirdExternalImagesConnection::UpdateImage2D(TDbImage2D& Image, bool RecordOnly, bool Touch,
                                                         bool Recompute)
{
    // As for an insert, the data stays out of the row; AfterUpdateImage2D writes it to the files.
    TOb3FirebirdBaseConnection::UpdateImage2D(Image, RecordOnly, Touch, Recompute, false, false);
}

std::unique_ptr<TObject> TOb3FirebirdExternalImagesConnection::BeforeUpdateImage2D(TDbImage2D& Image, bool, bool,
                                                                                   bool)
{
    // The update can give the row another GUID, after which the old file names could no longer be
    // built. The result comes back to AfterUpdateImage2D as Info.
    return std::make_unique<TPreImageInfo>(StoredImageKeys(ExternalImageKey(Image.GetImageId())));
}

void TOb3FirebirdExternalImagesConnection::AfterUpdateImage2D(TDbImage2D& Image, bool RecordOnly, bool Touch,
                                                              bool Recompute, TObject* Info)
{
    TOb3FirebirdBaseConnection::AfterUpdateImage2D(Image, RecordOnly, Touch, Recompute, Info);
    // The cast holds because BeforeUpdateImage2D creates exactly this type; change the two
    // together.
    const std::optional<TFbImageFileKeys>& before = static_cast<TPreImageInfo*>(Info)->Keys;
    const TFbImageFileKeys now = RequiredImageKeys(Image.GetImageId());
    // With RecordOnly the caller changes just the record, so the bitmap in Image is not written.
    if (!RecordOnly) {
        const std::string row = IdKeyToStr(Image.GetImageId());
        changes_.Write(ImageFile(now, TExternalImageKind::Image), Image.GetImageBitmap(), CreationFileTime(Image),
                       TImageWriteKind::Update, row);
        if (Image.HasLargeThumbnail())
            changes_.Write(ImageFile(now, TExternalImageKind::LargeThumbnail), Image.GetLargeThumbnail(),
                           CreationFileTime(Image), TImageWriteKind::Update, row);
    }
    // The old files go only after the new ones are in place; with the record alone they are the
    // image's files under its new name.
    if (before && before->ImageGuid != now.ImageGuid) {
        // If the GUID goes from A to B, a record-only update renames the files of A to B, and a
        // full one removes A's files after writing B's. With the same GUID the loop must not run:
        // old and new paths can be equal, and a removal would hit the files just written.
        for (const TExternalImageKind kind : kExternalKinds) {
            if (RecordOnly)
                changes_.Rename(ImageFile(*before, kind), ImageFile(now, kind));
            else
                changes_.Remove(ImageFile(*before, kind));
        }
    }
}

std::unique_ptr<TObject> TOb3FirebirdExternalImagesConnection::BeforeDeleteImage2D(int32_t, const std::string&,
                                                                                   const std::string& ImageID, uint8_t)
{
    // Once the image is deleted for good its row is gone, so the keys have to be saved now.
    return std::make_unique<TPreImageInfo>(StoredImageKeys(ExternalImageKey(ImageID)));
}

void TOb3FirebirdExternalImagesConnection::AfterDeleteImage2D(int32_t ClinicID, const std::string& PatientID,
                                                              const std::string& ImageID, uint8_t Flags, TObject* Info)
{
    TOb3FirebirdBaseConnection::AfterDeleteImage2D(ClinicID, PatientID, ImageID, Flags, Info);
    // A marked image keeps its files for a restore or the purge.
    const std::optional<TFbImageFileKeys>& keys = static_cast<TPreImageInfo*>(Info)->Keys;
    // No keys means that there was no such row before the delete, and so no file names to remove.
    if (!(Flags & dfDeleteForGood) || !keys) return;
    for (const TExternalImageKind kind : kExternalKinds) changes_.Remove(ImageFile(*keys, kind));
}

std::unique_ptr<TObject> TOb3FirebirdExternalImagesConnection::BeforeMoveImage(int32_t, const std::string&,
                                                                               const std::string& ImageID, int32_t)
{
    // Saves the old clinic, link and VNumber, which the move replaces in the row.
    return std::make_unique<TPreImageInfo>(StoredImageKeys(ExternalImageKey(ImageID)));
}

void TOb3FirebirdExternalImagesConnection::AfterMoveImage(int32_t OrgClinicID, const std::string& OrgPatientID,
                                                          const std::string& ImageID, int32_t VNumber,
                                                          int32_t NewClinicID, const std::string& NewPatientID,
                                                          bool Touch, bool Recompute, TObject* Info, int32_t NewVNumber)
{
    TOb3FirebirdBaseConnection::AfterMoveImage(OrgClinicID, OrgPatientID, ImageID, VNumber, NewClinicID, NewPatientID,
                                               Touch, Recompute, Info, NewVNumber);
    const std::optional<TFbImageFileKeys>& before = static_cast<TPreImageInfo*>(Info)->Keys;
    if (!before) return;
    // Read after the base call, so these keys hold the new patient's clinic and link and the
    // number the image got there. An image going from clinic 1 to clinic 2 thus has its files
    // moved between two different folders.
    const TFbImageFileKeys now = RequiredImageKeys(ImageID);
    for (const TExternalImageKind kind : kExternalKinds) changes_.Move(ImageFile(*before, kind), ImageFile(now, kind));
}

// ---- patients ----

void TOb3FirebirdExternalImagesConnection::MovePatientFolder(int32_t ClinicID, const std::string& From,
                                                             const std::string& To)
{
    std::string from;
    try {
        // Only the old folder is built inside the try: an unusable old link means there is nothing
        // to move, and the patient's update goes on.
        from = names_.PatientFolder(ClinicID, From);
    } catch (const EUnsafeImageFileName& e) {
        // No file was ever stored under such a link.
        LogDatabase(e.what(), llInfo);
        return;
    }
    // The new folder is built outside the try, so an unusable new link raises to the caller and
    // the update fails, instead of leaving the files behind under the old link.
    changes_.MoveFolderFiles(from, names_.PatientFolder(ClinicID, To));
}

std::unique_ptr<TObject> TOb3FirebirdExternalImagesConnection::BeforeUpdatePatient(TDbPatient& Patient, uint8_t, bool)
{
    // The link names the patient's folder, so its old value has to be saved before the update
    // overwrites it.
    return std::make_unique<TPreUpdatePatientInfo>(StoredPatientLink(PatientKey(Patient.Data().PatientID)));
}

void TOb3FirebirdExternalImagesConnection::AfterUpdatePatient(TDbPatient& Patient, uint8_t Flag, bool Touch,
                                                              TObject* Info)
{
    TOb3FirebirdBaseConnection::AfterUpdatePatient(Patient, Flag, Touch, Info);
    const std::optional<std::string>& before = static_cast<TPreUpdatePatientInfo*>(Info)->Link;
    // The link is read from the database again, not taken from Patient, so the files follow what
    // was really stored, whatever the flags let the update change.
    const std::optional<std::string> now = StoredPatientLink(PatientKey(Patient.Data().PatientID));
    if (before && now && *before != *now) MovePatientFolder(Patient.Data().DentistID, *before, *now);
}

void TOb3FirebirdExternalImagesConnection::UpdateExternalPatientID(int32_t ClinicID, const std::string& PatientID,
                                                                   const std::string& PatientLink)
{
    // No hooks are used here, so this level holds the two reads, the update and the folder move
    // together in one transaction.
    InLevel("UpdateExternalPatientID", [&] {
        const std::optional<std::string> before = StoredPatientLink(PatientKey(PatientID));
        TOb3FirebirdBaseConnection::UpdateExternalPatientID(ClinicID, PatientID, PatientLink);
        const std::optional<std::string> now = StoredPatientLink(PatientKey(PatientID));
        if (before && now && *before != *now) MovePatientFolder(ClinicID, *before, *now);
    });
}

void TOb3FirebirdExternalImagesConnection::DeletePatient(int32_t ClinicID, const std::string& PatientID,
                                                         const std::string& PatientLink)
{
    InLevel("DeletePatient", [&] {
        // Read before the delete takes the row away. The folder follows from this stored link; the
        // PatientLink argument just goes on to the base class.
        const std::optional<std::string> link = StoredPatientLink(PatientKey(PatientID));
        TOb3FirebirdBaseConnection::DeletePatient(ClinicID, PatientID, PatientLink);
        if (!link) return;
        try {
            // Takes the patient's whole folder and not the files image by image. If the link
            // cannot name a folder, the patient is still deleted and the exception is only logged.
            changes_.RemoveFolderTree(names_.PatientFolder(ClinicID, *link));
        } catch (const EUnsafeImageFileName& e) {
            LogDatabase(e.what(), llInfo);  // no file was ever stored under such a link
        }
    });
}

// ---- purge ----

template <class B>
void TOb3FirebirdExternalImagesConnection::PurgeDeletedImages(const char* Operation, const std::string& Condition,
                                                              B&& Bind)
{
    // The purge works in two passes: one level lists the marked images, then each image is deleted
    // in a level of its own. A failure on one image therefore does not undo the others.
    struct TMarkedImage {
        int64_t ImageID;
        TFbImageFileKeys Keys;
    };
    std::vector<TMarkedImage> marked;
    try {
        InLevel(Operation, [&] {
            std::unique_ptr<fb::TFbQuery> query = NewQuery();
            // Condition is appended straight to the where clause, so it has to be empty or begin
            // with " and", and it may use the alias I. The left join also lists marked images
            // whose patient row is gone.
            query->SetSQL("select P.\"CLINICID\",P.\"PATIENTLINK\",I.\"IMAGEID\",I.\"VNUMBER\",I.\"IMAGEGUID\" from "
                          "\"IMAGE\" as I left join \"PATIENT\" as P on P.\"PATIENTID\"=I.\"PATIENTID\" where "
                          "I.\"IMAGEDELETED\"" +
                          Condition + " order by I.\"IMAGEID\"");
            // Bind sets the parameters that Condition names, which is why it runs after SetSQL and
            // before Open.
            Bind(*query);
            for (query->Open(); !query->Eof(); query->Next()) {
                TMarkedImage image{query->AsInteger(2), {}};
                // The clinic is null when the left join found no patient; it then counts as 0, and
                // the link below as empty.
                image.Keys.ClinicID = static_cast<int32_t>(query->IsNull(0) ? 0 : query->AsInteger(0));
                image.Keys.PatientLink = query->IsNull(1) ? std::string() : query->AsString(1);
                image.Keys.VNumber = static_cast<int32_t>(query->AsInteger(3));
                image.Keys.ImageGuid = query->IsNull(4) ? std::string() : query->AsString(4);
                marked.push_back(std::move(image));
            }
        });
    } catch (const std::exception&) {
        // A failure to list the images ends the purge with an exception, unlike a failure on a
        // single image further down.
        fb::RaiseWithHeading(std::string("Exception in THvxDbO3Connection.") + Operation + ": \r\n\r\n");
    }
    for (const TMarkedImage& image : marked) {
        try {
            InLevel(Operation, [&] {
                std::unique_ptr<fb::TFbQuery> query = NewQuery();
                query->SetSQL("Delete from \"IMAGE\" where \"IMAGEID\"=:ImageID and \"IMAGEDELETED\"");
                query->SetInteger("ImageID", image.ImageID);
                // The row goes first and the files after it within the same level, so an exception
                // from either step takes back the delete as well.
                query->Execute();
                // Names that are no plain file names raise here: the row stays.
                for (const TExternalImageKind kind : kExternalKinds) changes_.Remove(ImageFile(image.Keys, kind));
            });
        } catch (const std::exception& e) {
            // The user is told which image failed, and the loop goes on with the next one.
            ShowWarningMsg(Format("Cannot delete image %d: %s", image.ImageID, std::string(e.what())));
        }
    }
}

void TOb3FirebirdExternalImagesConnection::DeleteAllDeletedImages()
{
    // No further condition, so there is nothing to bind and every marked image is listed.
    PurgeDeletedImages("DeleteAllDeletedImages", "", [](fb::TFbQuery&) {});
}

void TOb3FirebirdExternalImagesConnection::DeleteOldDeletedImages(int32_t Days)
{
    PurgeDeletedImages("DeleteOldDeletedImages", " and I.\"DELETEDTIME\"<:DeletedTime",
                       [&](fb::TFbQuery& Query) { Query.SetDateTime("DeletedTime", Now() - Days); });
}

// ---- health ----

std::vector<TDbImageKeys> TOb3FirebirdExternalImagesConnection::FindImagesWithDamagedData()
{
    std::vector<TDbImageKeys> damaged = TOb3FirebirdBaseConnection::FindImagesWithDamagedData();
    // Holds the IDs the base check has already reported, so an image found by both checks appears
    // once in the result.
    std::set<std::string> listed;
    for (const TDbImageKeys& keys : damaged) listed.insert(keys.ImageID);
    // A regular file with bytes: anything else reads as no image.
    auto readable = [](const std::string& FileName) {
        struct stat st {};
        // lstat looks at a symbolic link itself and not at its target, so a link counts as
        // unreadable even if it leads to a good file.
        return ::lstat(FileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    };
    InLevel(
        "FindImagesWithDamagedData",
        [&] {
            std::unique_ptr<fb::TFbQuery> query = NewQuery();
            query->SetSQL("select I.\"IMAGEID\",I.\"PATIENTID\",P.\"CLINICID\",P.\"PATIENTLINK\",I.\"VNUMBER\","
                          "I.\"IMAGEGUID\",I.\"IMAGEFMT\",I.\"LARGETHUMBFMT\" from \"IMAGE\" as I join \"PATIENT\" "
                          "as P on P.\"PATIENTID\"=I.\"PATIENTID\" order by I.\"IMAGEID\"");
            for (query->Open(); !query->Eof(); query->Next()) {
                const TFbImageFileKeys keys{static_cast<int32_t>(query->AsInteger(2)),
                                            query->IsNull(3) ? std::string() : query->AsString(3),
                                            static_cast<int32_t>(query->AsInteger(4)),
                                            query->IsNull(5) ? std::string() : query->AsString(5)};
                // A format names a block the row has, so its file must be there.
                std::vector<std::string> missing;
                try {
                    // A null format means the image has no such block, and no file is expected.
                    // With IMAGEFMT set and LARGETHUMBFMT null, only the main file is looked for.
                    if (!query->IsNull(6) && !readable(ImageFile(keys, TExternalImageKind::Image)))
                        missing.push_back(ImageFile(keys, TExternalImageKind::Image));
                    if (!query->IsNull(7) && !readable(ImageFile(keys, TExternalImageKind::LargeThumbnail)))
                        missing.push_back(ImageFile(keys, TExternalImageKind::LargeThumbnail));
                } catch (const EUnsafeImageFileName& e) {
                    // Keys that cannot form a file name count as damage too; the exception's text
                    // takes the place of the path in the log.
                    missing.push_back(e.what());
                }
                if (missing.empty()) continue;
                const std::string image = IntToStr(query->AsInteger(0));
                for (const std::string& file : missing)
                    LogDatabase(Format("The file of image %s is missing: %s", image, file), llInfo);
                // The insert reports false for an ID that is already listed. Each missing file is
                // still logged above, but the image gets no second entry.
                if (listed.insert(image).second)
                    damaged.push_back({keys.ClinicID, IntToStr(query->AsInteger(1)), image, keys.ImageGuid});
            }
        },
        TDbAccess::ReadOnly);
    return damaged;
}

// ---- replication ----

uint32_t TOb3FirebirdExternalImagesConnection::ReplicationDataChecksum(const fb::TFbQuery& Images,
                                                                       const TPatientData& Patient)
{
    const std::optional<std::string> link = StoredPatientLink(PatientKey(Patient.PatientID));
    // Without a patient row no path can be built, and the checksum is 0.
    if (!link) return 0;
    TFbImageFileKeys keys;
    keys.ClinicID = Patient.DentistID;
    keys.PatientLink = *link;
    // Images has to stand on a row and to have the columns VNUMBER and IMAGEGUID. They are looked
    // up by name, so their position in the caller's query does not matter.
    keys.VNumber = static_cast<int32_t>(Images.AsInteger(Images.FieldByName("VNUMBER")));
    const int guid = Images.FieldByName("IMAGEGUID");
    keys.ImageGuid = Images.IsNull(guid) ? std::string() : Images.AsString(guid);
    // The checksum covers the main image's file; the large thumbnail has no part in it.
    return ReplicationChecksumOfFile(ImageFile(keys, TExternalImageKind::Image));
}

// Registers this connection under dbbFirebirdExtImgs, apart from the dbbFirebird entry for images
// kept in the rows, and with a settings class of its own.
void InstallFirebirdExternalImagesBackend(TObjectSettingsFrameClass Frame)
{
    SetDbBackendClasses(dbbFirebirdExtImgs, {ObjectClassOf<TOb3FirebirdExternalImagesConnection>,
                                             SettingsClassOf<TOb3FirebirdExternalImagesSettings>, Frame});
}

}  // namespace orbenta
