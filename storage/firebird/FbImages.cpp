// The image operations of the Firebird backend: one IMAGE row per image with its record
// columns, its annotations and short display record as field-object blobs, its thumbnails and
// its encoded data. The database numbers the images (trigger IMAGE_INSERT_UPDATE) and the
// backend reads the number back. Rows marked deleted are skipped by every read but the ones
// about deleted images.
//
// Each statement names its patient and clinic where the caller gives them, so an image ID of
// another patient or clinic reads nothing and changes nothing; a write that finds no row raises.
// Images found through their patient's clinic or link are reached from the patient: the
// statements join so that the engine finds the patients by index first and then their images
// by the patient index (an outer join from IMAGE would make it read every image first).
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/fields/FldObjects.h"
#include "model/storage_api/DbExceptions.h"
#include "model/storage_api/SelectFilters.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/GlobalMemory.h"
#include "storage/firebird/FbPatientContexts.h"
#include "storage/firebird/Ob3FirebirdBaseConnection.h"
#include "storage/firebird/Ob3FirebirdUtils.h"
#include "storage/firebird/client/FbError.h"
#include "storage/firebird/datasets/O3DbFbImages.h"
#include "model/records/DbImage2D.h"

namespace orbenta {

namespace {

// The image's patient, and that patient in the clinic: both as :PatientID and :ClinicID.
constexpr const char* kOfPatient =
    " and \"PATIENTID\"=:PatientID and exists (select 1 from \"PATIENT\" as P where "
    "P.\"PATIENTID\"=:PatientID and P.\"CLINICID\"=:ClinicID)";

// The number bound to IMAGEID parameters. The ID passes through IdKeyToStr first, the same form
// the messages and the returned IDs use.
int64_t ImageKey(const std::string& ImageID) { return StrToInt64(IdKeyToStr(ImageID)); }

// Sets the keys kOfPatient names.
void BindPatient(fb::TFbQuery& Query, int32_t ClinicID, int64_t PatientID)
{
    // Parameters are set by name, so one call serves both places where kOfPatient uses :PatientID.
    // The statement must contain both names.
    Query.SetInteger("PatientID", PatientID);
    Query.SetInteger("ClinicID", ClinicID);
}

// A block's bytes as a blob, passed from the locked block without a copy of our own; answers
// their checksum (FbImageDataCrc). The record's size of the block is believed only as far as the
// block reaches: a larger one (or a negative one) is refused before a byte is read.
uint32_t SetBlockBlob(fb::TFbQuery& Query, std::string_view Name, const TDbImageBlob& Block)
{
    // GlobalSize may answer more than was asked for at allocation, so the two sizes are not
    // compared for equality: a record size of 1000 in a block of 1008 passes, one of 1000 in a
    // block of 512 raises.
    const size_t available = GlobalSize(Block.Handle);
    if (Block.Size < 0 || static_cast<uint64_t>(Block.Size) > available)
        throw EObDbException(Format("The image's %s block holds %d bytes, not the %d its record names",
                                    std::string(Name), static_cast<int64_t>(available),
                                    static_cast<int64_t>(Block.Size)));
    // From a successful lock on, each way out has to unlock exactly once: the handler below for a
    // failing SetBlob or checksum, the last lines for the normal end.
    const void* bytes = GlobalLock(Block.Handle);
    if (!bytes) throw EObDbException("Cannot get memory pointer of image");
    uint32_t crc = 0;
    try {
        // The view points into the locked block and covers the record's size, not the slack behind
        // it. Both the blob and the checksum must be taken from it before GlobalUnlock, and from
        // the same bytes, or a later check would report damage.
        const std::string_view data(static_cast<const char*>(bytes), static_cast<size_t>(Block.Size));
        Query.SetBlob(Name, data);
        crc = FbImageDataCrc(data);
    } catch (...) {
        GlobalUnlock(Block.Handle);
        throw;
    }
    GlobalUnlock(Block.Handle);
    return crc;
}

// A block's format, null without a block; with Store also its bytes, an empty blob without one.
// Answers the checksum of the bytes stored, none when none are.
std::optional<uint32_t> SetFormattedBlock(fb::TFbQuery& Query, std::string_view Name, std::string_view FormatName,
                                          const TDbImageBlob& Block, bool Store)
{
    // The format is bound whatever Store says, because the insert and the full update name the
    // format column even when they leave the bytes out.
    if (Block.Handle)
        Query.SetInteger(FormatName, Block.Format);
    else
        Query.SetNull(FormatName);
    // Without Store the statement has no parameter called Name, so nothing may be bound to it.
    if (!Store) return std::nullopt;
    if (Block.Handle) return SetBlockBlob(Query, Name, Block);
    // A missing block stores an empty blob and not null, while its checksum becomes null through
    // the empty answer. FindImagesWithDamagedData then has nothing to compare for it.
    Query.SetBlob(Name, {});
    return std::nullopt;
}

// The blobs of an image row that may keep a checksum: the blob column, its checksum column, what
// it holds (for messages) and the read masks that read it.
struct TChecksumColumn {
    const char* Blob;
    const char* Column;
    const char* What;
    // One common bit with the caller's mask is enough. The bits have to agree with those under
    // which GetImageColumns adds the blob, or a checksum would be read without its bytes.
    uint8_t ReadMask;
    // Points at the flag in TImageChecksums that tells whether this database has the column, so
    // that loops over the table can both set and test it.
    bool TOb3FirebirdBaseConnection::TImageChecksums::*Kept;
};
// The order matters: FindImagesWithDamagedData builds its column positions in this order and uses
// the same index to name the blob in its message.
constexpr TChecksumColumn kChecksumColumns[] = {
    {"IMAGEDATA", "IMAGEDATACRC", "image data", rmImageData, &TOb3FirebirdBaseConnection::TImageChecksums::Data},
    {"THUMB", "THUMBCRC", "thumbnails", rmFullRecord | rmSmallThumbnail,
     &TOb3FirebirdBaseConnection::TImageChecksums::Thumb},
    {"LARGETHUMB", "LARGETHUMBCRC", "large thumbnails", rmLargeThumbnail,
     &TOb3FirebirdBaseConnection::TImageChecksums::LargeThumb},
};

// A checksum parameter: null when no bytes are stored.
void SetChecksum(fb::TFbQuery& Query, std::string_view Name, std::optional<uint32_t> Crc)
{
    // The optional itself is tested, not its value, so a checksum that happens to be 0 is stored
    // as 0 and stays apart from null.
    if (Crc)
        Query.SetInteger(Name, *Crc);
    else
        Query.SetNull(Name);
}

// Shared by the update, delete and move of a single image once their statement has changed no row.
// It is thrown inside their level, before the After hook runs. RestoreDeletedImage raises its own
// text instead.
[[noreturn]] void ImageNotFound(const std::string& ImageID, const std::string& PatientID, int32_t ClinicID)
{
    throw EDbRecordDoesNotExistError(
        Format("Image %s of patient %s not found in clinic %d", IdKeyToStr(ImageID), UnpadIdKey(PatientID), ClinicID));
}

}  // namespace

// Builds the quoted select list for a mask. Prefix is the table alias with its dot, as "I.", where
// a join makes bare names ambiguous, and empty otherwise. A mask of rmImageData alone gives the
// six key columns, IMAGEDATA and IMAGEFMT.
std::string TOb3FirebirdBaseConnection::GetImageColumns(uint8_t ReadMask, const std::string& Prefix)
{
    std::string columns;
    auto add = [&](std::initializer_list<const char*> Names) {
        for (const char* name : Names) {
            // The comma goes before each name but the first, so the list can stand directly after
            // "Select".
            if (!columns.empty()) columns += ',';
            columns += Prefix + "\"" + name + "\"";
        }
    };
    // These go in under any mask. The list is therefore never empty, which lets
    // ImageChecksumColumns start each of its names with a comma.
    add({"IMAGEID", "PATIENTID", "VNUMBER", "CREATEDTIME", "CHANGEDTIME", "INSERTEDTIME"});
    if (ReadMask & (rmBaseRecord | rmFullRecord)) add({"NOTES", "TOOTHCODES", "POCKETINDEX"});
    if (ReadMask & rmFullRecord)
        add({"DIAGNOSE", "DOCTOR", "POCKETSEQ", "STATUSINDEX", "FLAGS", "IMAGEGUID", "XMUPERD", "YMUPERD", "SOURCEID",
             "ANNOTATIONS", "EXT", "IMAGEFMT"});
    // Either bit brings the thumbnails, but one test adds them, so a mask holding both still names
    // THUMB once.
    if (ReadMask & (rmFullRecord | rmSmallThumbnail)) add({"THUMB"});
    if (ReadMask & rmLargeThumbnail) add({"LARGETHUMB", "LARGETHUMBFMT"});
    if (ReadMask & rmImageData) {
        add({"IMAGEDATA"});
        // The full record has already added IMAGEFMT above; naming it again would put the column
        // into the result twice.
        if (!(ReadMask & rmFullRecord)) add({"IMAGEFMT"});
    }
    return columns;
}

// Common path of the reads that hand rows back to the caller: it completes the statement, lets
// Bind set the parameters and passes the query on to be opened under Level. The caller's Sql holds
// one %s for the columns and names each parameter that Bind sets.
template <class B>
IntfPtr<IObDbDataSet> TOb3FirebirdBaseConnection::OpenImages(TDbTransactionLevel& Level, uint8_t ReadMask,
                                                             const std::string& Prefix, const std::string& Sql,
                                                             B&& Bind)
{
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    // Sql itself is the format text. The checksum columns follow the record columns and appear
    // only where the database has them.
    query->SetSQL(Format(Sql, GetImageColumns(ReadMask, Prefix) + ImageChecksumColumns(ReadMask, Prefix)));
    // Bind has to run here: the query is moved away in the next statement, and Bind's captured
    // references are needed no longer than this call.
    Bind(*query);
    // As OpenBlobDataSet, with the dataset of this backend.
    return OpenDataSetMadeBy(Level, std::make_unique<fb::TFbSnapshot>(Component()), std::move(query),
                             [&](std::unique_ptr<fb::TFbQuery> Opened) {
                                 // The dataset gets the same mask that chose the columns, so both
                                 // agree on what a row holds.
                                 return CreateImagesDataSet(ReadMask, std::move(Opened));
                             });
}

IntfPtr<TO3DbFbImages> TOb3FirebirdBaseConnection::CreateImagesDataSet(uint8_t ReadMask,
                                                                       std::unique_ptr<fb::TFbQuery> Query)
{
    // The dataset takes over the query. Lists from OpenImages and the single row of SelectImage2D
    // both come through here, so a row is decoded in one way.
    return MakeIntf<TO3DbFbImages>(*this, ReadMask, std::move(Query));
}

// ---- reads ----

bool TOb3FirebirdBaseConnection::ImageExists(int32_t ClinicID, const std::string& PatientID,
                                             const std::string& ImageID)
{
    return InLevel("ImageExists", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // kOfPatient starts with " and", so it can only follow a where clause that already has a
        // condition. The same holds for the other statements that append it.
        query->SetSQL(std::string("select \"IMAGEID\" from \"IMAGE\" where \"IMAGEID\"=:ImageID and not "
                                  "\"IMAGEDELETED\"") +
                      kOfPatient);
        query->SetInteger("ImageID", ImageKey(ImageID));
        BindPatient(*query, ClinicID, PatientKey(PatientID));
        query->Open();
        return !query->Eof();
    });
}

bool TOb3FirebirdBaseConnection::ImageVersionExists(int32_t ClinicID, const std::string& PatientID, int32_t VNumber,
                                                    std::string& ImageID)
{
    // Cleared before the level starts, so a caller sees no stale ID when no row matches or the
    // read raises.
    ImageID.clear();
    return InLevel("ImageVersionExists", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL(std::string("select \"IMAGEID\" from \"IMAGE\" where \"VNUMBER\"=:VNumber and not "
                                  "\"IMAGEDELETED\"") +
                      kOfPatient);
        query->SetInteger("VNumber", VNumber);
        BindPatient(*query, ClinicID, PatientKey(PatientID));
        query->Open();
        if (query->Eof()) return false;
        ImageID = IntToStr(query->AsInteger(0));
        return true;
    });
}

IntfPtr<IObDbDataSet> TOb3FirebirdBaseConnection::SelectPatientImages2D(int32_t ClinicID, const std::string& PatientID,
                                                                        uint8_t ReadMask)
{
    TDbTransactionLevel level(*this, "SelectPatientImages2D");
    // The clinic is not a column of IMAGE; it comes back from the parameter, so that rows look
    // like those of FindImages2D, which take it from PATIENT. The cast gives the parameter a type,
    // as Firebird cannot derive one for a bare parameter in a select list.
    return OpenImages(level, ReadMask, "",
                      std::string("Select %s,cast(:ClinicID as integer) as \"CLINICID\" from IMAGE where "
                                  "not \"IMAGEDELETED\"") +
                          kOfPatient,
                      [&](fb::TFbQuery& Query) { BindPatient(Query, ClinicID, PatientKey(PatientID)); });
}

void TOb3FirebirdBaseConnection::SelectImage2D(int32_t ClinicID, const std::string& PatientID,
                                               const std::string& ImageID, TDbImage2D& Image, uint8_t ReadMask)
{
    InLevel("SelectImage2D", [&] {
        // The row's blobs are read after the row: in a snapshot they stay as the row found them.
        fb::TFbSnapshot snapshot(Component());
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // Must be set before Open. The snapshot is declared ahead of the query and of the dataset
        // that takes the query over, so it is destroyed after them.
        query->SetSnapshot(&snapshot);
        query->SetSQL(Format(std::string("Select %s,cast(:ClinicID as integer) as \"CLINICID\" from IMAGE where "
                                         "\"IMAGEID\"=:ImageID and not \"IMAGEDELETED\"") +
                                 kOfPatient,
                             GetImageColumns(ReadMask, "") + ImageChecksumColumns(ReadMask, "")));
        query->SetInteger("ImageID", ImageKey(ImageID));
        BindPatient(*query, ClinicID, PatientKey(PatientID));
        query->Open();
        // No row leaves the image cleared by the mask, as the record of a row would be.
        if (query->Eof()) {
            Image.ResetFields(ReadMask);
            return;
        }
        // The dataset serves as a decoder here: it receives the query already opened and standing
        // on its first row, so ReadCurrent is called without moving on.
        IntfPtr<IObDbDataSet> row = CreateImagesDataSet(ReadMask, std::move(query));
        row->ReadCurrent(Image);
    });
}

bool TOb3FirebirdBaseConnection::PatientImageGuidExists(int32_t ClinicID, const std::string& PatientID,
                                                        const std::string& ImageGuid, std::string& ImageID)
{
    // A miss answers "0" here, not an empty text as in ImageVersionExists.
    ImageID = "0";
    return InLevel("PatientImageGuidExists", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL(std::string("select \"IMAGEID\" from \"IMAGE\"  where \"IMAGEGUID\"=:ImageGuid and not "
                                  "\"IMAGEDELETED\"") +
                      kOfPatient);
        SetText(*query, "ImageGuid", ImageGuid);
        BindPatient(*query, ClinicID, PatientKey(PatientID));
        query->Open();
        // Copies of an image share its GUID, so several rows can match. The first one delivered
        // answers, and the statement asks for no order.
        if (query->Eof()) return false;
        ImageID = IntToStr(query->AsInteger(0));
        return true;
    });
}

int32_t TOb3FirebirdBaseConnection::PatientImageCount(int32_t ClinicID, const std::string& PatientID)
{
    return InLevel("PatientImageCount", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL(std::string("select Count(\"IMAGEID\") as \"IMAGECOUNT\" from \"IMAGE\"  where not "
                                  "\"IMAGEDELETED\"") +
                      kOfPatient);
        BindPatient(*query, ClinicID, PatientKey(PatientID));
        query->Open();
        // A count without grouping delivers one row even for no images, so 0 normally comes from
        // the row itself. Marked images are left out, unlike in ClinicImageCount.
        return query->Eof() ? 0 : static_cast<int32_t>(query->AsInteger(0));
    });
}

void TOb3FirebirdBaseConnection::FindImages2D(uint8_t ReadMask, int32_t ClinicID, const TDbSelectFilters* Filters,
                                              IntfPtr<IObDbDataSet>& Images)
{
    // Dropped first, so that a call that raises leaves the caller without a dataset from an
    // earlier search.
    Images = nullptr;
    // One condition, from the first kind the filters hold of image, patient and creation span.
    std::string condition;
    // Starts as a function that does nothing, not as an empty one: it is called below even without
    // a filter, and calling an empty std::function throws.
    std::function<void(fb::TFbQuery&)> bindCondition = [](fb::TFbQuery&) {};
    // Filters may be null, which selects the whole clinic. With several kinds present the later
    // ones are ignored: an image filter together with a span reads that image whatever its
    // creation time.
    const auto* image = Filters ? Filters->FindByClass<TImageSelectFilter>() : nullptr;
    const auto* patient = Filters ? Filters->FindByClass<TPatientSelectFilter>() : nullptr;
    const auto* span = Filters ? Filters->FindByClass<TCreatedDateTimeFilter>() : nullptr;
    if (image) {
        condition = " and I.\"PATIENTID\"=:PatientID and I.\"IMAGEID\"=:ImageID";
        // Captures the filter's pointer, not a copy. This is enough because OpenImages calls the
        // binder before FindImages2D returns, while the caller's filters still exist.
        bindCondition = [image](fb::TFbQuery& Query) {
            Query.SetInteger("PatientID", PatientKey(image->PatientID));
            Query.SetInteger("ImageID", ImageKey(image->ImageID));
        };
    } else if (patient) {
        condition = " and I.\"PATIENTID\"=:PatientID";
        bindCondition = [patient](fb::TFbQuery& Query) { Query.SetInteger("PatientID", PatientKey(patient->PatientID)); };
    } else if (span) {
        // The span includes From and excludes To, and 0 leaves that side open. With both 0 no
        // condition is added and all unmarked images of the clinic are found.
        if (span->From != 0) condition += " and I.\"CREATEDTIME\">=:FromDt";
        if (span->To != 0) condition += " and I.\"CREATEDTIME\"<:ToDt";
        // Repeats the tests that built the condition, because a bound left out of the statement
        // has no parameter to set.
        bindCondition = [span](fb::TFbQuery& Query) {
            if (span->From != 0) Query.SetDateTime("FromDt", span->From);
            if (span->To != 0) Query.SetDateTime("ToDt", span->To);
        };
    }
    // PATIENTID exists in both tables, hence the aliases here and the "I." passed to OpenImages.
    // The newest images come first.
    const std::string sql =
        "Select %s,P.\"CLINICID\" from IMAGE as I  join \"PATIENT\" as P on P.\"PATIENTID\"=I.\"PATIENTID\" "
        "where P.\"CLINICID\"=:ClinicID and not I.\"IMAGEDELETED\"" +
        condition + " order by I.\"CREATEDTIME\" DESC";
    TDbTransactionLevel level(*this, "FindImages2D");
    Images = OpenImages(level, ReadMask, "I.", sql, [&](fb::TFbQuery& Query) {
        Query.SetInteger("ClinicID", ClinicID);
        bindCondition(Query);
    });
}

// ---- writes ----

void TOb3FirebirdBaseConnection::CheckPatientOfClinic(int32_t ClinicID, const std::string& PatientID)
{
    // Opens no level of its own: the insert, the flag change and the move call it inside theirs,
    // so the check and the write that relies on it belong to the same transaction.
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    query->SetSQL("select 1 from \"PATIENT\" where \"PATIENTID\"=:PatientID and \"CLINICID\"=:ClinicID");
    BindPatient(*query, ClinicID, PatientKey(PatientID));
    query->Open();
    if (query->Eof()) throw EObDbException(Format("Patient %s not found in clinic %d", UnpadIdKey(PatientID), ClinicID));
}

// Sets the parameters that insert and update share. Names are bound under the same conditions
// under which the callers put them into their statements, so a change to one side needs the same
// change on the other. Keys and VNumber are not set here, because the two statements differ in
// them.
void TOb3FirebirdBaseConnection::BindImage(fb::TFbQuery& Query, TDbImage2D& Image, bool RecordOnly,
                                           bool StoreImageData, bool StoreLargeThumb)
{
    // Makes a new context at each call, so the two field writers below do not share one. It tells
    // them the patient and clinic of the image.
    auto context = [&] {
        return MakeIntf<TFbPatientIdContext>(*this, PatientKey(Image.GetPatientId()), Image.GetClinicId());
    };
    TMemoryStream annotations;
    {
        // The inner block ends the writer's life before the stream is rewound and bound.
        TObFldObjects fields(annotations, &Lang(), !Silent);
        fields.WriteImageAnnotations(context(), Image);
    }
    // Writing has left the position at the end, and the blob is to be taken from the first byte.
    annotations.SetPosition(0);
    Query.SetBlobStream("Annotations", annotations);
    TMemoryStream ext;
    {
        TObFldObjects fields(ext, &Lang(), !Silent);
        fields.WriteImageExt3(context(), Image);
    }
    ext.SetPosition(0);
    Query.SetBlobStream("Ext", ext);

    SetText(Query, "ToothCodes", Image.GetToothCodes());
    // Notes and diagnose are text blobs in the table, so they do not go through SetText like the
    // short texts around them.
    SetTextBlob(Query, "Notes", Image.GetNotes());
    SetTextBlob(Query, "Diagnose", Image.GetDiagnose());
    SetText(Query, "Doctor", Image.GetDoctor());
    SetText(Query, "ImageGuid", Image.GetImageGuid());
    SetText(Query, "SourceID", Image.GetSourceId());
    SetDateTimeOrNull(Query, "CreatedTime", Image.GetCreatedTime());
    SetDateTimeOrNull(Query, "ChangedTime", Image.GetChangedTime());
    Query.SetInteger("Flags", Image.GetFlags());
    Query.SetInteger("PocketIndex", Image.GetPocketIndex());
    Query.SetInteger("StatusIndex", Image.GetStatusIndex());
    Query.SetInteger("PocketSeq", Image.GetPocketSeq());
    Query.SetDouble("XmuPerD", Image.GetPixelSizeX());
    Query.SetDouble("YmuPerD", Image.GetPixelSizeY());
    // A record-only update names none of the picture columns, so none of the parameters below
    // exists in its statement.
    if (RecordOnly) return;

    TDbImageBlob thumb = Image.GetThumbnail();
    // Stays empty without a block and then makes the checksum null. The small thumbnails have no
    // format column, so SetFormattedBlock does not fit them, and a missing block becomes a null
    // blob here instead of an empty one.
    std::optional<uint32_t> thumbCrc;
    if (thumb.Handle)
        thumbCrc = SetBlockBlob(Query, "Thumb", thumb);
    else
        Query.SetNull("Thumb");
    // Called even when the bytes are not stored, because LargeThumbFmt is in the statement either
    // way; the same holds for ImageFmt in the next call.
    const std::optional<uint32_t> largeThumbCrc =
        SetFormattedBlock(Query, "LargeThumb", "LargeThumbFmt", Image.GetLargeThumbnail(), StoreLargeThumb);
    const std::optional<uint32_t> dataCrc =
        SetFormattedBlock(Query, "ImageData", "ImageFmt", Image.GetImageBitmap(), StoreImageData);
    // The caller composed its statement from these same flags. They are cached for the transaction
    // generation, so they still agree with the names it put in.
    const TImageChecksums& kept = ImageChecksums();
    if (kept.Thumb) SetChecksum(Query, "ThumbCrc", thumbCrc);
    // Both tests are needed: a checksum is written together with its bytes or not at all. Bound
    // alone, it would belong to bytes that are not in the row.
    if (StoreLargeThumb && kept.LargeThumb) SetChecksum(Query, "LargeThumbCrc", largeThumbCrc);
    if (StoreImageData && kept.Data) SetChecksum(Query, "ImageDataCrc", dataCrc);
}

// Tells which checksum columns this database has, so the same code works with tables that lack
// some or all of them. The answer refers to the cached member, which the first call in a later
// transaction generation overwrites.
const TOb3FirebirdBaseConnection::TImageChecksums& TOb3FirebirdBaseConnection::ImageChecksums()
{
    // Reading again when the generation has changed lets a column that was added or dropped
    // between transactions be noticed, at the price of one query per generation.
    if (!imageChecksums_ || imageChecksumsGeneration_ != TransactionGeneration()) {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // Firebird keeps names in its system tables padded with blanks. Without trim the lookup by
        // c.Column below would find none of them.
        query->SetSQL("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS where RDB$RELATION_NAME='IMAGE' and "
                      "RDB$FIELD_NAME in ('IMAGEDATACRC','THUMBCRC','LARGETHUMBCRC')");
        std::set<std::string> columns;
        for (query->Open(); !query->Eof(); query->Next()) columns.insert(query->AsString(0));
        TImageChecksums kept;
        for (const TChecksumColumn& c : kChecksumColumns) {
            kept.*c.Kept = columns.count(c.Column) != 0;
            // Logged when the columns are read, not at each use of the cached answer.
            if (!(kept.*c.Kept))
                LogDatabase(Format("The database keeps no checksums of %s (IMAGE has no column %s)", std::string(c.What),
                                   std::string(c.Column)),
                            llInfo);
        }
        // Stored after the whole list has been read, so a failing query leaves the earlier answer
        // and its generation as they were.
        imageChecksums_ = kept;
        imageChecksumsGeneration_ = TransactionGeneration();
    }
    return *imageChecksums_;
}

// The checksum part of a select list, made to be appended to GetImageColumns. With
// rmSmallThumbnail, the prefix "I." and a THUMBCRC column it gives ,I."THUMBCRC"; without such a
// column it gives nothing.
std::string TOb3FirebirdBaseConnection::ImageChecksumColumns(uint8_t ReadMask, const std::string& Prefix)
{
    std::string columns;
    const TImageChecksums& kept = ImageChecksums();
    for (const TChecksumColumn& c : kChecksumColumns)
        if ((ReadMask & c.ReadMask) && kept.*c.Kept) columns += "," + Prefix + "\"" + c.Column + "\"";
    return columns;
}

// Goes through the images of all clinics, marked ones included, and reads each blob until one
// proves damaged. An image is damaged when a blob cannot be read or does not match its stored
// checksum. This reads the full image data, so its cost grows with the size of the database.
std::vector<TDbImageKeys> TOb3FirebirdBaseConnection::FindImagesWithDamagedData()
{
    std::vector<TDbImageKeys> damaged;
    InLevel("FindImagesWithDamagedData", [&] {
        const TImageChecksums& kept = ImageChecksums();
        // Each blob column with the place of its checksum column (-1: none kept).
        std::string columns = "I.\"IMAGEID\",I.\"PATIENTID\",P.\"CLINICID\"";
        std::vector<std::pair<int, int>> blobs;
        // Positions 0 to 2 are the three keys. With all checksums kept the pairs are (3,4), (5,6)
        // and (7,8); with IMAGEDATACRC alone they are (3,4), (5,-1) and (6,-1).
        int next = 3;
        for (const TChecksumColumn& c : kChecksumColumns) {
            columns += std::string(",I.\"") + c.Blob + "\"";
            if (kept.*c.Kept) columns += std::string(",I.\"") + c.Column + "\"";
            blobs.emplace_back(next, kept.*c.Kept ? next + 1 : -1);
            next += kept.*c.Kept ? 2 : 1;
        }
        // The blobs are read row by row after the rows were fetched.
        fb::TFbSnapshot snapshot(Component());
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSnapshot(&snapshot);
        query->SetSQL("select " + columns +
                      " from \"IMAGE\" as I join \"PATIENT\" as P on P.\"PATIENTID\"=I.\"PATIENTID\" order by "
                      "I.\"IMAGEID\"");
        for (query->Open(); !query->Eof(); query->Next()) {
            // The first damaged blob ends the inner loop, so an image is listed once however many
            // of its blobs are affected.
            bool intact = true;
            for (size_t i = 0; i < blobs.size() && intact; ++i) {
                const auto [blob, crc] = blobs[i];
                // The handler covers one blob and the engine's own errors. An exception of another
                // type is no sign of damage and ends the whole search.
                try {
                    // A null blob reads as no bytes: a row whose checksum names some lost them.
                    const std::string bytes = query->AsBlob(blob);
                    // A blob without a checksum column, or with a null in it, has passed once it
                    // could be read. The cast brings the column's value back to 32 bits unsigned,
                    // the type FbImageDataCrc is stored from.
                    if (crc >= 0 && !query->IsNull(crc))
                        intact = FbImageDataCrc(bytes) == static_cast<uint32_t>(query->AsInteger(crc));
                } catch (const fb::EFirebirdError& e) {
                    // The engine lost the blob (as a crash of the server can leave it): this image
                    // is damaged, the others are still checked.
                    LogDatabase(Format("The stored %s of image %d cannot be read: %s",
                                       std::string(kChecksumColumns[i].Blob), query->AsInteger(0), e.Message),
                                llInfo);
                    intact = false;
                }
            }
            if (intact) continue;
            // Filled in the order clinic, patient, image, the reverse of the select list.
            damaged.push_back({static_cast<int32_t>(query->AsInteger(2)), IntToStr(query->AsInteger(1)),
                               IntToStr(query->AsInteger(0)), {}});
        }
    });
    return damaged;
}

// Keeps a repeated insert from storing an image twice when the answer to the first commit was
// lost. Say the first run got number 812: if row 812 is there, its numbers are answered and
// nothing is inserted; if it is not, the commit did not take place and the insert goes ahead.
bool TOb3FirebirdBaseConnection::FindUnconfirmedImage(TDbImage2D& Image, std::string& ImageID, int32_t& VNumber)
{
    // An empty GUID is never entered into the map, so a record without one ends here and is
    // inserted anew.
    const auto unconfirmed = unconfirmedImages_.find(Image.GetImageGuid());
    if (unconfirmed == unconfirmedImages_.end()) return false;
    // The GUID index finds the rows; only a row an unanswered run got is this record's (a copy of
    // an image keeps its GUID).
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    query->SetSQL(std::string("select \"IMAGEID\",\"VNUMBER\" from \"IMAGE\" where \"IMAGEGUID\"=:ImageGuid and not "
                              "\"IMAGEDELETED\"") +
                  kOfPatient);
    SetText(*query, "ImageGuid", Image.GetImageGuid());
    BindPatient(*query, Image.GetClinicId(), PatientKey(Image.GetPatientId()));
    for (query->Open(); !query->Eof(); query->Next()) {
        // Another image with this GUID is passed over, since its number was not given to one of
        // the unanswered inserts.
        if (unconfirmed->second.count(query->AsInteger(0)) == 0) continue;
        ImageID = IntToStr(query->AsInteger(0));
        VNumber = static_cast<int32_t>(query->AsInteger(1));
        LogDatabase(Format("Image %s (GUID %s) was stored by an insert whose answer was lost", ImageID,
                           Image.GetImageGuid()),
                    llInfo);
        return true;
    }
    return false;
}

void TOb3FirebirdBaseConnection::InsertImage2D(TDbImage2D& Image, bool KeepNumber, uint8_t Flags,
                                               std::string& ImageID, std::string& ImageGuid, int32_t& VNumber,
                                               bool StoreImageData, bool StoreLargeThumb)
{
    // The answers are reset before the level, so that a failure before the body starts leaves no
    // old values in them.
    ImageID.clear();
    ImageGuid.clear();
    VNumber = 0;
    // Taken once, because the map entry made inside the level has to be removed under the same key
    // after it.
    const std::string guid = Image.GetImageGuid();
    InLevel("InsertImage2D", [&] {
        // The record's own ID stands here until the number found by FindUnconfirmedImage or
        // returned by the insert replaces it.
        ImageID = Image.GetImageId();
        ImageGuid = guid;
        // Without KeepNumber the record goes in with number 0, and the number in force is read
        // back through RETURNING. It is answered in VNumber; Image itself is left with 0 here.
        if (!KeepNumber) Image.SetVNumber(0);
        const int64_t patient = PatientKey(Image.GetPatientId());
        LogDatabase(Format("Inserting new photo %d:%d (SourceID=%s)", Image.GetClinicId(), patient, Image.GetSourceId()),
                    llTrace);
        LogDatabase("Creating image Query", llTrace);
        LogDatabase(Format("Inserting new photo %d:%d:%s (SourceID=%s)", Image.GetClinicId(), patient,
                           Image.GetImageId(), Image.GetSourceId()),
                    llTrace);
        // The row names no clinic: the patient must be one of the image's clinic.
        CheckPatientOfClinic(Image.GetClinicId(), Image.GetPatientId());
        // Comes after the patient check and before anything is written. The return leaves just the
        // body of the level: AfterInsertImage2D is skipped, as it already ran in the transaction
        // that stored the row, while the map entry can still be erased below.
        if (FindUnconfirmedImage(Image, ImageID, VNumber)) {
            Image.SetImageIndex(-1);
            return;
        }
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // Columns and values are matched by position, so each addition below extends both texts at
        // the same point. IMAGEDELETED gets a literal FALSE and needs no parameter.
        std::string columns =
            "\"PATIENTID\",\"ANNOTATIONS\",\"TOOTHCODES\",\"NOTES\",\"DIAGNOSE\",  "
            "\"DOCTOR\",\"EXT\",\"CREATEDTIME\",\"CHANGEDTIME\",\"FLAGS\",\"POCKETINDEX\",  "
            "\"STATUSINDEX\",\"IMAGEGUID\",\"IMAGEDELETED\",\"XMUPERD\",\"YMUPERD\",  "
            "\"SOURCEID\",\"THUMB\",\"LARGETHUMBFMT\",  \"IMAGEFMT\",\"POCKETSEQ\",\"VNUMBER\"";
        std::string values =
            ":PatientID,:Annotations,:ToothCodes,:Notes,:Diagnose,  "
            ":Doctor,:Ext,:CreatedTime,:ChangedTime,:Flags,:PocketIndex,  "
            ":StatusIndex,:ImageGuid,FALSE,:XmuPerD,:YmuPerD,  "
            ":SourceID,:Thumb,:LargeThumbFmt,   :ImageFmt,:PocketSeq,:VNumber";
        // A checksum column is named only if the table has it; otherwise the engine would refuse
        // the whole insert.
        const TImageChecksums& kept = ImageChecksums();
        if (kept.Thumb) {
            columns += ",\"THUMBCRC\"";
            values += ",:ThumbCrc";
        }
        // Left out, the bytes stay null in the new row, though LARGETHUMBFMT above still records
        // the format of the block. Image data and IMAGEFMT behave alike.
        if (StoreLargeThumb) {
            columns += ",\"LARGETHUMB\"";
            values += ",:LargeThumb";
            if (kept.LargeThumb) {
                columns += ",\"LARGETHUMBCRC\"";
                values += ",:LargeThumbCrc";
            }
        }
        if (StoreImageData) {
            columns += ",\"IMAGEDATA\"";
            values += ",:ImageData";
            if (kept.Data) {
                columns += ",\"IMAGEDATACRC\"";
                values += ",:ImageDataCrc";
            }
        }
        query->SetSQL("insert into \"IMAGE\" (" + columns + ") values (" + values +
                      ")    RETURNING \"IMAGEID\",\"VNUMBER\";");
        // These two are set here because BindImage also serves the update, which changes neither
        // the patient nor the number.
        query->SetInteger("PatientID", patient);
        query->SetInteger("VNumber", Image.GetVNumber());
        BindImage(*query, Image, false, StoreImageData, StoreLargeThumb);
        query->Execute();
        // The returned values can be read after Execute alone, with no Open, in the order of the
        // RETURNING list.
        ImageID = IntToStr(query->AsInteger(0));
        VNumber = static_cast<int32_t>(query->AsInteger(1));
        // Until the commit is answered the row may be stored or not.
        if (!guid.empty()) unconfirmedImages_[guid].insert(query->AsInteger(0));
        // This store keeps every image in one table: the new record says so, as a record read back does.
        Image.SetImageIndex(-1);
        // Runs inside the level, so the insert and what the hook changes are committed or undone
        // together.
        AfterInsertImage2D(Image, KeepNumber, Flags, ImageID, ImageGuid, VNumber);
    });
    // Answered: stored under ImageID (a level of a caller commits later and answers for itself).
    if (TransactionDepth() == 0) unconfirmedImages_.erase(guid);
}

void TOb3FirebirdBaseConnection::AfterInsertImage2D(TDbImage2D& Image, bool, uint8_t Flags, const std::string&,
                                                    const std::string&, int32_t)
{
    // Marks the patient as touched in the same transaction as the new image, and only when the
    // caller asked for it.
    if (Flags & ifTouchPatient) TouchPatient(Image.GetClinicId(), PatientKey(Image.GetPatientId()));
}

std::unique_ptr<TObject> TOb3FirebirdBaseConnection::BeforeUpdateImage2D(TDbImage2D&, bool, bool, bool)
{
    // UpdateImage2D keeps what this hook answers and hands it to AfterUpdateImage2D once the row
    // is written. Here there is nothing to carry over.
    return nullptr;
}

void TOb3FirebirdBaseConnection::AfterUpdateImage2D(TDbImage2D& Image, bool, bool Touch, bool, TObject*)
{
    if (Touch) TouchPatient(Image.GetClinicId(), PatientKey(Image.GetPatientId()));
}

void TOb3FirebirdBaseConnection::UpdateImage2D(TDbImage2D& Image, bool RecordOnly, bool Touch, bool Recompute,
                                               bool StoreImageData, bool StoreLargeThumb)
{
    InLevel("UpdateImage2D", [&] {
        // Runs before the statement, while the row still holds its old values.
        std::unique_ptr<TObject> info = BeforeUpdateImage2D(Image, RecordOnly, Touch, Recompute);
        // These record columns are written in each update, even for a record-only one. PATIENTID
        // and VNUMBER are absent on purpose of the design: a change of patient goes through
        // MoveImageToPatient, where the database assigns the number.
        std::string set =
            "\"ANNOTATIONS\"=:Annotations,  \"TOOTHCODES\"=:Toothcodes,\"NOTES\"=:Notes,\"DIAGNOSE\"=:Diagnose,  "
            "\"DOCTOR\"=:Doctor,\"EXT\"=:Ext,\"CREATEDTIME\"=:CreatedTime,  "
            "\"CHANGEDTIME\"=:ChangedTime,\"FLAGS\"=:Flags,  "
            "\"POCKETINDEX\"=:PocketIndex,\"STATUSINDEX\"=:StatusIndex,  "
            "\"IMAGEGUID\"=:ImageGuid,\"XMUPERD\"=:XmuPerD,\"YMUPERD\"=:YmuPerD,  "
            "\"SOURCEID\"=:SourceID,\"POCKETSEQ\"=:PocketSeq";
        // The small thumbnails and both formats are always replaced here, the two large blobs only
        // on request. A blob left out keeps its checksum too, so the pair in the row still
        // matches.
        if (!RecordOnly) {
            const TImageChecksums& kept = ImageChecksums();
            set += ",\"THUMB\"=:Thumb,\"IMAGEFMT\"=:ImageFmt,\"LARGETHUMBFMT\"=:LargeThumbFmt";
            if (kept.Thumb) set += ",\"THUMBCRC\"=:ThumbCrc";
            if (StoreLargeThumb) set += ",\"LARGETHUMB\"=:LargeThumb";
            if (StoreLargeThumb && kept.LargeThumb) set += ",\"LARGETHUMBCRC\"=:LargeThumbCrc";
            if (StoreImageData) set += ",\"IMAGEDATA\"=:ImageData";
            if (StoreImageData && kept.Data) set += ",\"IMAGEDATACRC\"=:ImageDataCrc";
        }
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("update \"IMAGE\" set " + set + " Where \"IMAGEID\"=:ImageID" + kOfPatient);
        query->SetInteger("ImageID", ImageKey(Image.GetImageId()));
        BindPatient(*query, Image.GetClinicId(), PatientKey(Image.GetPatientId()));
        BindImage(*query, Image, RecordOnly, StoreImageData, StoreLargeThumb);
        query->Execute();
        // Tested before the hook, so AfterUpdateImage2D never runs for an image that was not found
        // under this patient and clinic.
        if (query->RowsAffected() == 0) ImageNotFound(Image.GetImageId(), Image.GetPatientId(), Image.GetClinicId());
        AfterUpdateImage2D(Image, RecordOnly, Touch, Recompute, info.get());
    });
}

std::unique_ptr<TObject> TOb3FirebirdBaseConnection::BeforeDeleteImage2D(int32_t, const std::string&,
                                                                         const std::string&, uint8_t)
{
    // The counterpart of BeforeUpdateImage2D for deletions; the null goes on to
    // AfterDeleteImage2D.
    return nullptr;
}

void TOb3FirebirdBaseConnection::AfterDeleteImage2D(int32_t ClinicID, const std::string& PatientID,
                                                    const std::string&, uint8_t Flags, TObject*)
{
    // Reached for both ways of deleting, marking and removing, after the row has been found and
    // changed.
    if (Flags & ifTouchPatient) TouchPatient(ClinicID, PatientKey(PatientID));
}

void TOb3FirebirdBaseConnection::DeleteImage2D(int32_t ClinicID, const std::string& PatientID,
                                               const std::string& ImageID, uint8_t Flags)
{
    // The try encloses the level and not just its body, so an error raised while the level is
    // ended gets the heading as well.
    try {
        InLevel("DeleteImage2D", [&] {
            std::unique_ptr<TObject> info = BeforeDeleteImage2D(ClinicID, PatientID, ImageID, Flags);
            std::unique_ptr<fb::TFbQuery> query = NewQuery();
            // This removes the row whether it was marked before or not. The other branch leaves it
            // for SelectDeletedPatientImages2D and RestoreDeletedImage.
            if (Flags & dfDeleteForGood) {
                query->SetSQL(std::string("Delete from \"IMAGE\" where \"IMAGEID\"=:ImageID") + kOfPatient);
            } else {
                // An image marked before keeps its first time; its row is still there.
                query->SetSQL(std::string("update \"IMAGE\" set \"IMAGEDELETED\"=TRUE, \"DELETEDTIME\"=case when "
                                          "\"IMAGEDELETED\" then \"DELETEDTIME\" else cast(:DeletedTime as "
                                          "timestamp) end where \"IMAGEID\"=:ImageID") +
                              kOfPatient);
                // Only the marking statement has this parameter. As the first time is kept,
                // DeleteOldDeletedImages counts its days from the first deletion and not from a
                // repeated one.
                query->SetDateTime("DeletedTime", Now());
            }
            query->SetInteger("ImageID", ImageKey(ImageID));
            BindPatient(*query, ClinicID, PatientKey(PatientID));
            query->Execute();
            // Marking an image that is already marked still counts as one changed row, so
            // repeating a deletion does not raise.
            if (query->RowsAffected() == 0) ImageNotFound(ImageID, PatientID, ClinicID);
            AfterDeleteImage2D(ClinicID, PatientID, ImageID, Flags, info.get());
        });
    } catch (const std::exception&) {
        fb::RaiseWithHeading("Exception in THvxDbO3Connection.DeleteImage2D: \r\n\r\n");
    }
}

void TOb3FirebirdBaseConnection::UpdateImages2DFlagsBit(int32_t ClinicID, const std::string& PatientID, int32_t Mask,
                                                        bool SetBits)
{
    InLevel("UpdateImages2DFlagsBit", [&] {
        const int64_t patient = PatientKey(PatientID);
        // The updates below name the patient alone, so the clinic has to be checked first. A
        // patient without images is no error: the number of changed rows is not looked at.
        CheckPatientOfClinic(ClinicID, PatientID);
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // With flags 5, setting mask 2 gives 7 and clearing mask 4 gives 1. The coalesce turns a
        // null into 0, since a null would stay null under either function. Marked images are
        // changed along with the others.
        query->SetSQL(SetBits ? "update \"IMAGE\" set \"FLAGS\"=BIN_OR(coalesce(\"FLAGS\",0),cast(:Mask as integer)) where "
                                "\"PATIENTID\"=:PatientID"
                              : "update \"IMAGE\" set \"FLAGS\"=BIN_AND(coalesce(\"FLAGS\",0),BIN_NOT(cast(:Mask as integer))) where "
                                "\"PATIENTID\"=:PatientID");
        query->SetInteger("Mask", Mask);
        query->SetInteger("PatientID", patient);
        query->Execute();
    });
}

// ---- moves ----

std::unique_ptr<TObject> TOb3FirebirdBaseConnection::BeforeMoveImage(int32_t, const std::string&, const std::string&,
                                                                     int32_t)
{
    // MoveImageToPatient calls this before it checks the new patient and before the row changes,
    // and passes the answer to AfterMoveImage.
    return nullptr;
}

// Receives the new number together with Touch and Recompute, which MoveImageToPatient does not
// evaluate itself. No further work is done here.
void TOb3FirebirdBaseConnection::AfterMoveImage(int32_t, const std::string&, const std::string&, int32_t, int32_t,
                                                const std::string&, bool, bool, TObject*, int32_t)
{
}

void TOb3FirebirdBaseConnection::MoveImageToPatient(int32_t OrgClinicID, const std::string& OrgPatientID,
                                                    const std::string& ImageID, int32_t VNumber, int32_t NewClinicID,
                                                    const std::string& NewPatientID, bool Touch, bool Recompute,
                                                    std::string& NewImageID, int32_t& NewVNumber)
{
    NewImageID.clear();
    NewVNumber = 0;
    InLevel("MoveImageToPatient", [&] {
        std::unique_ptr<TObject> info = BeforeMoveImage(OrgClinicID, OrgPatientID, ImageID, VNumber);
        // The statement below ties the image to its old patient and clinic only, so the new pair
        // needs this separate check.
        CheckPatientOfClinic(NewClinicID, NewPatientID);
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // The database gives the image the next number of its new patient.
        query->SetSQL(std::string("update \"IMAGE\" set \"PATIENTID\"=:NewPatientID  where \"IMAGEID\"=:ImageID") +
                      kOfPatient + " returning \"VNUMBER\"");
        // Old and new patient need different names: :PatientID in kOfPatient is the present owner,
        // :NewPatientID the value to be written.
        query->SetInteger("NewPatientID", PatientKey(NewPatientID));
        query->SetInteger("ImageID", ImageKey(ImageID));
        BindPatient(*query, OrgClinicID, PatientKey(OrgPatientID));
        query->Execute();
        // Has to come before the returned number is read, because an update that matched no row
        // returns none.
        if (query->RowsAffected() == 0) ImageNotFound(ImageID, OrgPatientID, OrgClinicID);
        // A move keeps the image's ID and changes only its number within the patient.
        NewImageID = IdKeyToStr(ImageID);
        NewVNumber = static_cast<int32_t>(query->AsInteger(0));
        AfterMoveImage(OrgClinicID, OrgPatientID, ImageID, VNumber, NewClinicID, NewPatientID, Touch, Recompute,
                       info.get(), NewVNumber);
    });
}

// ---- deleted images ----

template <class B>
void TOb3FirebirdBaseConnection::ChangeImages(const char* Operation, const std::string& Sql, B&& Bind)
{
    // For statements over many images: changing no row counts as success, so there is no
    // RowsAffected test. Operation names both the level and the heading of an error.
    try {
        InLevel(Operation, [&] {
            std::unique_ptr<fb::TFbQuery> query = NewQuery();
            query->SetSQL(Sql);
            Bind(*query);
            query->Execute();
        });
    } catch (const std::exception&) {
        fb::RaiseWithHeading(std::string("Exception in THvxDbO3Connection.") + Operation + ": \r\n\r\n");
    }
}

void TOb3FirebirdBaseConnection::DeleteAllDeletedImages()
{
    // Not limited to a clinic or patient: all marked images of the database go, whatever their
    // age.
    ChangeImages("DeleteAllDeletedImages", "Delete from \"IMAGE\" where \"IMAGEDELETED\"", [](fb::TFbQuery&) {});
}

void TOb3FirebirdBaseConnection::DeleteOldDeletedImages(int32_t Days)
{
    // A TDateTime counts in days, so with 30 the limit is this time of day 30 days ago, and with 0
    // it is the present moment. A marked row without a deletion time does not satisfy the
    // comparison and stays.
    ChangeImages("DeleteOldDeletedImages", "Delete from \"IMAGE\" where \"IMAGEDELETED\" and \"DELETEDTIME\"<:DeletedTime",
                 [&](fb::TFbQuery& Query) { Query.SetDateTime("DeletedTime", Now() - Days); });
}

IntfPtr<IObDbDataSet> TOb3FirebirdBaseConnection::SelectDeletedPatientImages2D(int32_t ClinicID,
                                                                               const std::string& PatientID,
                                                                               uint8_t ReadMask)
{
    TDbTransactionLevel level(*this, "SelectDeletedPatientImages2D");
    // The statement of SelectPatientImages2D with the mark's condition reversed, so between them
    // the two lists cover the patient's images without overlap.
    return OpenImages(level, ReadMask, "",
                      std::string("Select %s,cast(:ClinicID as integer) as \"CLINICID\" from IMAGE where "
                                  "\"IMAGEDELETED\"") +
                          kOfPatient,
                      [&](fb::TFbQuery& Query) { BindPatient(Query, ClinicID, PatientKey(PatientID)); });
}

void TOb3FirebirdBaseConnection::RestoreDeletedImage(int32_t ClinicID, const std::string& PatientID,
                                                     const std::string& ImageID, bool Touch, uint8_t,
                                                     std::string& NewImageID)
{
    NewImageID.clear();
    InLevel("RestoreDeletedImage", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // Requiring the mark makes an image that is not deleted count as not found. DELETEDTIME
        // stays in the row; a later deletion overwrites it, because DeleteImage2D keeps the old
        // time only while the mark is set.
        query->SetSQL(std::string("update \"IMAGE\" set \"IMAGEDELETED\"=false") +
                      (Touch ? ", \"CHANGEDTIME\"=:ChangedTime" : "") + " where \"IMAGEID\"=:ImageID and \"IMAGEDELETED\"" +
                      kOfPatient);
        // The parameter exists only if Touch put CHANGEDTIME into the statement above.
        if (Touch) query->SetDateTime("ChangedTime", Now());
        query->SetInteger("ImageID", ImageKey(ImageID));
        BindPatient(*query, ClinicID, PatientKey(PatientID));
        query->Execute();
        if (query->RowsAffected() == 0)
            throw EObDbException(Format("Deleted image %s of patient %s not found in clinic %d", IdKeyToStr(ImageID),
                                        UnpadIdKey(PatientID), ClinicID));
        if (Touch) TouchPatient(ClinicID, PatientKey(PatientID));
        // The same row comes back, so the new ID is the old one in its plain form.
        NewImageID = IdKeyToStr(ImageID);
    });
}

// ---- saved dates ----

namespace {

// The conditions of a saved-date range on INSERTEDTIME; both bounds 0 raise with Operation.
std::string SavedDateConditions(const char* Operation, TDateTime FromDt, TDateTime ToDt)
{
    // Without a bound the statements would apply to the whole table, and
    // DeleteImagesBySavedDateRange would mark each image of each clinic.
    if (FromDt == 0 && ToDt == 0) throw EObDbException(std::string(Operation) + ": both FromDt and ToDt are zero");
    std::string conditions;
    // The start is included and the end excluded, so adjoining ranges can share a bound without an
    // image falling into both. One bound of 0 leaves that side open.
    if (FromDt != 0) conditions += " AND \"INSERTEDTIME\">=:FromDt";
    if (ToDt != 0) conditions += " AND \"INSERTEDTIME\"<:ToDt";
    return conditions;
}

void BindSavedDates(fb::TFbQuery& Query, TDateTime FromDt, TDateTime ToDt)
{
    // Uses the same tests as SavedDateConditions, so that no parameter is set that the statement
    // lacks.
    if (FromDt != 0) Query.SetDateTime("FromDt", FromDt);
    if (ToDt != 0) Query.SetDateTime("ToDt", ToDt);
}

}  // namespace

int32_t TOb3FirebirdBaseConnection::GetCountOfImagesBySavedDateRange(TDateTime FromDt, TDateTime ToDt)
{
    // Composed before the level, so an empty range raises before any database work starts. The
    // count spans all clinics.
    const std::string sql = "Select Count(IMAGEID) from \"IMAGE\" where not \"IMAGEDELETED\"" +
                            SavedDateConditions("GetCountOfImagesBySavedDateRange", FromDt, ToDt);
    return InLevel("GetCountOfImagesBySavedDateRange", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL(sql);
        BindSavedDates(*query, FromDt, ToDt);
        query->Open();
        return query->Eof() ? 0 : static_cast<int32_t>(query->AsInteger(0));
    });
}

void TOb3FirebirdBaseConnection::DeleteImagesBySavedDateRange(TDateTime FromDt, TDateTime ToDt)
{
    // Images already marked are left out, which keeps their first deletion time, the rule
    // DeleteImage2D follows too. The rows stay and can be restored.
    const std::string sql = "Update \"IMAGE\" set \"IMAGEDELETED\"=TRUE, \"DELETEDTIME\"=:DeletedTime where not "
                            "IMAGEDELETED" +
                            SavedDateConditions("DeleteImagesBySavedDateRange", FromDt, ToDt);
    InLevel("DeleteImagesBySavedDateRange", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL(sql);
        query->SetDateTime("DeletedTime", Now());
        BindSavedDates(*query, FromDt, ToDt);
        query->Execute();
    });
}

// ---- statistics: marked images included ----
// Counted from the clinic's patients on: the outer join fixes that order, whatever the index
// statistics say; a patient without matching images adds only nulls, which the counts skip.

int32_t TOb3FirebirdBaseConnection::ClinicImageCount(int32_t ClinicID)
{
    return InLevel("ClinicImageCount", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // The image's column is counted, not the rows: three patients with 4, 0 and 1 images give
        // 5, where a count of rows would give 6.
        query->SetSQL("Select COUNT(I.IMAGEID) as \"IMAGECOUNT\"  from \"PATIENT\" as P  left join \"IMAGE\" as I on "
                      "I.\"PATIENTID\"=P.\"PATIENTID\"   where P.CLINICID=:ClinicID");
        query->SetInteger("ClinicID", ClinicID);
        query->Open();
        return query->Eof() ? 0 : static_cast<int32_t>(query->AsInteger(0));
    });
}

void TOb3FirebirdBaseConnection::ClinicPocketIndexRangeCounts(int32_t ClinicID, int32_t FirstIndex,
                                                              int32_t LastIndex, int32_t& PatientCount,
                                                              int32_t& ImageCount)
{
    // Set before the level, so both are 0 if the query raises.
    PatientCount = 0;
    ImageCount = 0;
    InLevel("ClinicPocketIndexRangeCounts", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // The index limits, both inclusive, stand in the join condition. In the where clause they
        // would discard the patients without a match and undo the outer join. Two matching images
        // of one patient and one of another give 3 images and 2 patients; a first index above the
        // last gives 0 and 0.
        query->SetSQL("select Count(I.\"IMAGEID\") as \"IMAGECOUNT\", Count(DISTINCT I.\"PATIENTID\") as "
                      "\"PATIENTCOUNT\" from \"PATIENT\" as P  left join  \"IMAGE\" as I on "
                      "I.\"PATIENTID\"=P.\"PATIENTID\" and I.\"POCKETINDEX\">=:FirstIndex and  "
                      "I.\"POCKETINDEX\"<=:LastIndex where P.\"CLINICID\"=:ClinicID");
        query->SetInteger("ClinicID", ClinicID);
        query->SetInteger("FirstIndex", FirstIndex);
        query->SetInteger("LastIndex", LastIndex);
        query->Open();
        if (query->Eof()) return;
        // The select list has the image count first, the reverse of the parameter order.
        ImageCount = static_cast<int32_t>(query->AsInteger(0));
        PatientCount = static_cast<int32_t>(query->AsInteger(1));
    });
}

}  // namespace orbenta
