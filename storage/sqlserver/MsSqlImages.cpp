// The images of the SQL Server backend: one ImageInfo row per image and one ImageBitmaps row per
// stored blob (index 0 the small thumbnail, 3 the large one, 1 the main image of a picture and 2
// that of a document), and the patient's bookkeeping that follows every change of its images.
#include <string>
#include <vector>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbExceptions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/GlobalMemory.h"
#include "storage/sqlserver/MsSqlBindings.h"
#include "storage/sqlserver/Ob3MsSqlDacBaseConnection.h"
#include "storage/sqlserver/datasets/MsSqlRecordDataSets.h"

namespace orbenta {

namespace {

// The bit of ImageInfo.Flags that marks a document. ImageStatement writes the same 16 straight
// into its SQL, so the two must change together.
constexpr int32_t kDocumentFlag = 16;
// Continues a condition that already has its "where", and needs ImageInfo to carry the alias I.
// IsNull lets a row whose ImageDeleted is NULL count as live.
constexpr const char* kLiveImage = " and IsNull(I.ImageDeleted,0)=0";


// The key of one image. The order of the three entries is part of the contract: MoveImageToPatient
// picks them by position, 0 for the clinic, 1 for the patient and 2 for the image.
TMsSqlParams ImageParams(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID)
{
    return {{"ClinicID", MsSqlInteger(ClinicID)}, {"PatientID", MsSqlPatientKey(PatientID)}, {"ImageID", MsSqlImageKey(ImageID)}};
}

// Copies the blob out of its global memory block, using the string as a plain byte container. The
// bytes are copied while the handle is locked, because the pointer may not be used after
// GlobalUnlock. A blob of size 0 gives an empty string and its handle is not locked at all.
std::string BlobBytes(const TDbImageBlob& Blob)
{
    const size_t size = BlobByteCount(Blob);
    if (size == 0) return {};
    const auto* bytes = static_cast<const char*>(GlobalLock(Blob.Handle));
    // The explicit length keeps zero bytes inside the picture data; a copy that stopped at a
    // terminator would cut it short.
    std::string copy(bytes, size);
    GlobalUnlock(Blob.Handle);
    return copy;
}

// Tests the one bit and ignores the others: Flags 17 gives 17 & 16 = 16, a document, while Flags
// 15 gives 0, a picture.
bool IsDocument(const TDbImage2D& Image)
{
    return (Image.GetFlags() & kDocumentFlag) != 0;
}

// The ImageInfo binding of Image under ImageID.
TMsSqlParams ImageInfoParams(TSqlServerDacDb& Connection, TDbImage2D& Image, const std::string& ImageID)
{
    // The key comes from the ImageID argument and not from Image, because during an insert Image
    // does not yet hold its new id; InsertImage2D sets that only at the end. The names bound here
    // serve both the insert and the update of ImageInfo, so a new column has to be added in all
    // three places.
    TMsSqlParams params = ImageParams(Image.GetClinicId(), Image.GetPatientId(), ImageID);
    const std::string ext = MsSqlImageExtData(Connection, Image);
    params.insert(params.end(), {{"ToothCodes", Image.GetToothCodes()},
                                 {"Notes", MsSqlUnicode(Image.GetNotes())},
                                 {"Diagnose", MsSqlUnicode(Image.GetDiagnose())},
                                 {"Doctor", MsSqlUnicode(Image.GetDoctor())},
                                 {"Flags", MsSqlInteger(Image.GetFlags())},
                                 {"ExtData", MsSqlBinary(ext)},
                                 {"CreatedTime", MsSqlDateTimeOrNull(Image.GetCreatedTime())},
                                 {"ChangedTime", MsSqlDateTimeOrNull(Image.GetChangedTime())},
                                 {"PocketIndex", MsSqlInteger(Image.GetPocketIndex())},
                                 {"StatusIndex", MsSqlInteger(Image.GetStatusIndex())},
                                 {"ImageGuid", Image.GetImageGuid()}});
    return params;
}

// The ImageBitmaps binding of the image's blob of Kind under ImageID.
TMsSqlParams BlobParams(TDbImage2D& Image, const std::string& ImageID, uint8_t Kind, bool WithBlob)
{
    TMsSqlParams params = ImageParams(Image.GetClinicId(), Image.GetPatientId(), ImageID);
    // The index sent depends on Image's current document flag as well as on Kind, so the same main
    // image binds 1 as a picture and 2 as a document.
    const TDbImageBlob blob = Image.GetBitmap(Kind);
    params.insert(params.end(), {{"CreatedDate", MsSqlDateTimeOrNull(Image.GetCreatedTime())},
                                 {"ImageGuid", Image.GetImageGuid()},
                                 {"ImageIndex", MsSqlInteger(ImageIndexFromKind(Kind, IsDocument(Image)))}});
    // BitmapType and Bitmap go in together or not at all. Without them the list suits a statement
    // that touches just the date, the guid and the index, and the blob is not copied.
    if (WithBlob) {
        // A small thumbnail is stored with type 0 whatever its own format says.
        // PatientImageGuidExists and DeleteImage2D look for BitmapType 0 to find an image's guid,
        // so this value must stay in step with them.
        params.emplace_back("BitmapType", MsSqlInteger(Kind == DbBlobThumbnail ? 0 : blob.Format));
        // Bitmap has to remain the last entry, since InsertImageBitmapRow replaces params.back()
        // to store a row without its bytes.
        params.emplace_back("Bitmap", MsSqlBinary(BlobBytes(blob)));
    }
    return params;
}

}  // namespace

// Builds the select for the parts of an image that ReadMask asks for, joining ImageBitmaps once
// per kind of blob under the aliases A, B and C. Condition is appended as it is, so it must bring
// its leading space and "where" and name the columns through I. With rmSmallThumbnail alone the
// result is "select I.*,A.ImageGuid as ThumbGuid,A.Bitmap as SmallThumb from ImageInfo as I", then
// the join of A, then Condition.
std::string TOb3MsSqlDacBaseConnection::ImageStatement(uint8_t ReadMask, const std::string& Condition,
                                                       bool MainImageType)
{
    // The guid is read from the small thumbnail's row. The test includes rmSmallThumbnail, so the
    // join of A is present whenever A.Bitmap is selected further down.
    const bool thumbGuid = ReadMask & (rmFullRecord | rmSmallThumbnail | rmLargeThumbnail | rmImageData);
    // The main image's row is joined either for its bytes or, on a full record read with
    // MainImageType set, just for its type. The second case spares sending the whole picture when
    // the format is enough.
    const bool mainRow = (ReadMask & rmImageData) || (MainImageType && (ReadMask & rmFullRecord));
    std::string columns = "I.*";
    std::string joins;
    if (thumbGuid) {
        columns += ",A.ImageGuid as ThumbGuid";
        // The index is tested in the join and not in the where clause. There it would drop images
        // that have no such blob; here they stay in the result with NULL in the blob's columns.
        joins += " left join ImageBitmaps as A on A.ClinicID=I.ClinicID and A.PatientID=I.PatientID and "
                 "A.ImageID=I.ImageID and A.ImageIndex=0";
    }
    if (ReadMask & rmSmallThumbnail) columns += ",A.Bitmap as SmallThumb";
    if (ReadMask & rmLargeThumbnail) {
        columns += ",B.Bitmap as LargeThumb, B.BitmapType as LargeThumbType";
        joins += " left join ImageBitmaps as B on B.ClinicID=I.ClinicID and B.PatientID=I.PatientID and "
                 "B.ImageID=I.ImageID and B.ImageIndex=3";
    }
    if (mainRow) {
        // When both the data and the type are wanted, the first branch already delivers the type,
        // so MainImageType appears once in the column list.
        columns += (ReadMask & rmImageData) ? ",C.Bitmap as MainImage, C.BitmapType as MainImageType"
                                            : ",C.BitmapType as MainImageType";
        // The document flag decides which index counts as the main image: Flags 0 joins index 1,
        // Flags 16 joins index 2. A stored index that disagrees with the flag would leave the
        // image without its main blob, which is why the update methods below move the index along
        // with the flag.
        joins += " left join ImageBitmaps as C on C.ClinicID=I.ClinicID and C.PatientID=I.PatientID and "
                 "C.ImageID=I.ImageID and ((C.ImageIndex=1 and (I.Flags & 16=0)) or (C.ImageIndex=2 and "
                 "(I.Flags & 16=16)))";
    }
    return "select " + columns + " from ImageInfo as I" + joins + Condition;
}

// ---- the blobs' rows, as this backend keeps them ----

IntfPtr<TOb3MsSqlDacImagesDataSet> TOb3MsSqlDacBaseConnection::CreateImagesDataSet(bool OwnsTransaction,
                                                                                  uint8_t ReadMask,
                                                                                  odbc::TOdbcRows Rows)
{
    // OwnsTransaction tells the dataset whether it has to end the transaction level. SelectImage2D
    // passes false, because InLevel ends it there; HandOverImages passes true.
    return MakeIntf<TOb3MsSqlDacImagesDataSet>(*this, OwnsTransaction, ReadMask, std::move(Rows));
}

// Last step of the methods that return a list of images. Rows must have been read inside Level,
// and ReadMask should be the mask given to the query, as the dataset reads its columns by it.
IntfPtr<IObDbDataSet> TOb3MsSqlDacBaseConnection::HandOverImages(TDbTransactionLevel& Level, uint8_t ReadMask,
                                                                 odbc::TOdbcRows Rows)
{
    // Made before it owns the level: a dataset that cannot bind its columns ends nothing.
    IntfPtr<IObDbDataSet> dataset = CreateImagesDataSet(true, ReadMask, std::move(Rows));
    // From here on the dataset is responsible for the level. If building it throws, this line is
    // not reached and the level stays with the caller's local object.
    Level.HandOver();
    return dataset;
}

// Writes one row for the main image and one for the small thumbnail even when their blobs are
// empty, and a third for the large thumbnail only if there is one. A document with a large
// thumbnail thus gets the indexes 2, 0 and 3. The ImageInfo row supplies ImageID, so it is made
// first.
void TOb3MsSqlDacBaseConnection::InsertImageBitmaps(TDbImage2D& Image, const std::string& ImageID)
{
    std::vector<uint8_t> kinds{DbBlobImage, DbBlobThumbnail};
    if (Image.HasLargeThumbnail()) kinds.push_back(DbBlobLargeThumbnail);
    for (const uint8_t kind : kinds) InsertImageBitmapRow(Image, ImageID, kind, true);
}

void TOb3MsSqlDacBaseConnection::InsertImageBitmapRow(TDbImage2D& Image, const std::string& ImageID, uint8_t Kind,
                                                      bool WithBlob)
{
    // Asks for the blob entries even when WithBlob is false, because the insert names :BitmapType
    // and :Bitmap in both cases.
    TMsSqlParams params = BlobParams(Image, ImageID, Kind, true);
    // Replaces the last entry, Bitmap, by a NULL that still carries the binary type, so that the
    // server is not left to infer the type of an empty parameter. The row keeps its BitmapType.
    if (!WithBlob) params.back().second = odbc::TOdbcParam(std::nullopt, odbc::TOdbcParamType::Binary);
    Execute("insert into ImageBitmaps (ClinicID,PatientID,ImageID,ImageIndex,CreatedDate,ImageGuid,BitmapType,"
            "Bitmap) values (:ClinicID,:PatientID,:ImageID,:ImageIndex,:CreatedDate,:ImageGuid,:BitmapType,"
            ":Bitmap)",
            params);
}

// With RecordOnly the stored bytes and their type stay untouched, but the date and guid of each
// row still follow the record, and the main image's row still takes the index of the current
// document flag.
void TOb3MsSqlDacBaseConnection::UpdateImageBitmaps(TDbImage2D& Image, const std::string& ImageID, bool RecordOnly)
{
    std::vector<uint8_t> thumbnails{DbBlobThumbnail};
    if (Image.HasLargeThumbnail()) thumbnails.push_back(DbBlobLargeThumbnail);
    for (const uint8_t kind : thumbnails) UpdateImageBitmapRow(Image, ImageID, kind, !RecordOnly, !RecordOnly);
    UpdateImageBitmapRow(Image, ImageID, DbBlobImage, !RecordOnly, !RecordOnly);
}

void TOb3MsSqlDacBaseConnection::UpdateImageBitmapRow(TDbImage2D& Image, const std::string& ImageID, uint8_t Kind,
                                                      bool WithType, bool WithBlob)
{
    // These columns are written in every case. ExtData is cleared, so the extra data kept for an
    // image is that of its ImageInfo row, which UpdateImage2D writes just before.
    std::string set = "CreatedDate=:CreatedDate,ImageGuid=:ImageGuid,ExtData=NULL";
    if (WithType) set += ",BitmapType=:BitmapType, BitmapFormat=NULL";
    if (WithBlob) set += ",Bitmap=:Bitmap";
    const std::string where = "ClinicID=:ClinicID and PatientID=:PatientID and ImageID=:ImageID";
    // WithType decides whether the type and the bytes are bound. UpdateImageBitmaps passes the
    // same value for WithType and WithBlob, which keeps the list and the placeholders in step.
    const TMsSqlParams params = BlobParams(Image, ImageID, Kind, WithType);
    // The main row is looked up under both indexes because the flag may have changed since it was
    // stored. If a picture stored under 1 now has Flags 16, :ImageIndex is 2; a search for 2 would
    // find nothing, while this one finds the row under 1 and moves it to 2.
    if (Kind == DbBlobImage) {
        // The main image's row also takes the index of the document flag.
        Execute("Update ImageBitmaps set " + set + ",ImageIndex=:ImageIndex where " + where +
                    " and (ImageIndex=1 or ImageIndex=2)",
                params);
    } else {
        // A thumbnail's index does not depend on the document flag, so here it is part of the key
        // and is not written.
        Execute("Update ImageBitmaps set " + set + " where " + where + " and ImageIndex=:ImageIndex", params);
    }
}

// ---- reading ----

bool TOb3MsSqlDacBaseConnection::ImageExists(int32_t ClinicID, const std::string& PatientID,
                                             const std::string& ImageID)
{
    // Counts live images only: one marked deleted is reported as missing. ImageIdUsed is the
    // counterpart that also sees the marked ones, and the two are not interchangeable.
    return InLevel("ImageExists", [&] {
        return !Query("select ImageID from ImageInfo where ClinicID=:ClinicID and  PatientID=:PatientID and "
                      "ImageID=:ImageID and IsNull(ImageDeleted,0)=0",
                      ImageParams(ClinicID, PatientID, ImageID))
                    .Rows.empty();
    });
}

bool TOb3MsSqlDacBaseConnection::ImageVersionExists(int32_t ClinicID, const std::string& PatientID, int32_t VNumber,
                                                    std::string& ImageID)
{
    // The key is handed back even when the result is false, so a filled ImageID does not mean that
    // the image exists.
    ImageID = Int64ToIdKey20(VNumber);
    return ImageExists(ClinicID, PatientID, ImageID);
}

IntfPtr<IObDbDataSet> TOb3MsSqlDacBaseConnection::SelectPatientImages2D(int32_t ClinicID,
                                                                        const std::string& PatientID, uint8_t ReadMask)
{
    // The level is opened here and outlives the method inside the returned dataset. If the query
    // throws, nothing has been handed over yet and the level is still this local object's to end.
    TDbTransactionLevel level(*this, "SelectPatientImages2D");
    return HandOverImages(
        level, ReadMask,
        Query(ImageStatement(ReadMask, std::string(" where I.ClinicID=:ClinicID and  I.PatientID=:PatientID") +
                                           kLiveImage),
              {{"ClinicID", MsSqlInteger(ClinicID)}, {"PatientID", MsSqlPatientKey(PatientID)}}));
}

// Reads one live image into Image. The dataset is used up inside the level, so it does not own it.
// An image that is missing or marked deleted raises an exception before Image is filled.
void TOb3MsSqlDacBaseConnection::SelectImage2D(int32_t ClinicID, const std::string& PatientID,
                                               const std::string& ImageID, TDbImage2D& Image, uint8_t ReadMask)
{
    InLevel("SelectImage2D", [&] {
        IntfPtr<TOb3MsSqlDacImagesDataSet> rows = CreateImagesDataSet(
            false, ReadMask,
            Query(ImageStatement(ReadMask, std::string(" where I.ClinicID=:ClinicID and  I.PatientID=:PatientID and "
                                                       "I.ImageID=:ImageID") +
                                               kLiveImage),
                  ImageParams(ClinicID, PatientID, ImageID)));
        if (rows->Eof())
            throw EObDbException(Format("Unexpected error: Image %d-%s-%s does not exist", ClinicID,
                                        UnpadIdKey(PatientID), UnpadIdKey(ImageID)));
        rows->ReadCurrent(Image);
    });
}

void TOb3MsSqlDacBaseConnection::FindImages2D(uint8_t ReadMask, int32_t ClinicID, const TDbSelectFilters* Filters,
                                              IntfPtr<IObDbDataSet>& Images)
{
    // Cleared before anything can fail, so after an exception the caller holds no dataset from an
    // earlier search.
    Images = nullptr;
    TDbTransactionLevel level(*this, "FindImages2D");
    std::string condition = std::string(" where I.ClinicID=:ClinicID") + kLiveImage;
    TMsSqlParams params{{"ClinicID", MsSqlInteger(ClinicID)}};
    // The filters are not combined: an image filter wins over a patient filter, and that one over
    // a date range. Given a patient and a range, the search returns all live images of the patient
    // whatever their date. Without any of the three it returns every live image of the clinic.
    const auto* image = Filters ? Filters->FindByClass<TImageSelectFilter>() : nullptr;
    const auto* patient = Filters ? Filters->FindByClass<TPatientSelectFilter>() : nullptr;
    const auto* created = Filters ? Filters->FindByClass<TCreatedDateTimeFilter>() : nullptr;
    if (image != nullptr) {
        condition += " and I.PatientID=:PatientID and I.ImageID=:ImageID";
        params.emplace_back("PatientID", MsSqlPatientKey(image->PatientID));
        params.emplace_back("ImageID", MsSqlImageKey(image->ImageID));
    } else if (patient != nullptr) {
        condition += " and I.PatientID=:PatientID";
        params.emplace_back("PatientID", MsSqlPatientKey(patient->PatientID));
    } else if (created != nullptr) {
        // A bound of 0 means open on that side. From is included and To is not, so ranges that
        // meet do not overlap: an image created exactly at midnight falls in the range starting
        // then, not in the one ending then.
        if (created->From != 0) {
            condition += " and I.CreatedTime>=:FromDt";
            params.emplace_back("FromDt", MsSqlDateTimeOrNull(created->From));
        }
        if (created->To != 0) {
            condition += " and I.CreatedTime<:ToDt";
            params.emplace_back("ToDt", MsSqlDateTimeOrNull(created->To));
        }
    }
    condition += " order by I.CreatedTime DESC";
    // The false leaves the main image's type out of a full record read, which saves the third join
    // in a search that may span the whole clinic. With rmImageData in the mask the row is joined
    // all the same.
    Images = HandOverImages(level, ReadMask, Query(ImageStatement(ReadMask, condition, false), params));
}

bool TOb3MsSqlDacBaseConnection::PatientImageGuidExists(int32_t ClinicID, const std::string& PatientID,
                                                       const std::string& ImageGuid, std::string& ImageID)
{
    // Stays empty if nothing is found or the query fails; it is filled only together with a true
    // result.
    ImageID.clear();
    return InLevel("PatientImageGuidExists", [&] {
        // Looks for the guid among the blob rows of type 0, the type BlobParams gives each small
        // thumbnail, and leaves out images marked deleted. Since the join is a left one, a blob
        // row without an ImageInfo row gives NULL for ImageDeleted and passes as live.
        const odbc::TOdbcValue found =
            Query("select ImageBitmaps.ImageID from ImageBitmaps  left join ImageInfo on "
                  "ImageInfo.ClinicID=ImageBitmaps.ClinicID and ImageInfo.PatientID=ImageBitmaps.PatientID and "
                  "ImageInfo.ImageID=ImageBitmaps.ImageID  where ImageBitmaps.ClinicID=:ClinicID and  "
                  "ImageBitmaps.PatientID=:PatientID and ImageBitmaps.ImageGuid=:ImageGuid and  "
                  "ImageBitmaps.BitmapType=:BitmapType and IsNull(ImageDeleted,0)=0",
                  {{"ClinicID", MsSqlInteger(ClinicID)},
                   {"PatientID", MsSqlPatientKey(PatientID)},
                   {"ImageGuid", ImageGuid},
                   {"BitmapType", MsSqlInteger(0)}})
                .FirstValue("ImageID");
        if (!found) return false;
        ImageID = *found;
        return true;
    });
}

// ---- inserting ----

bool TOb3MsSqlDacBaseConnection::ImageIdUsed(int32_t ClinicID, const std::string& PatientID,
                                             const std::string& ImageID)
{
    // Has no test of ImageDeleted on purpose of the key: an image marked deleted still occupies
    // its number, and RestoreDeletedImage can bring it back under that number, so it must not be
    // given to another image.
    return !Query("select ImageID from ImageInfo where ClinicID=:ClinicID and  PatientID=:PatientID and "
                  "ImageID=:ImageID",
                  ImageParams(ClinicID, PatientID, ImageID))
                .Rows.empty();
}

int32_t TOb3MsSqlDacBaseConnection::NextImageNumber(int32_t ClinicID, const std::string& PatientID,
                                                    bool UpdateChangedDate)
{
    // The number comes from the stored procedure GetNextImageId, which is also told whether to
    // update the patient's changed date.
    const odbc::TOdbcValue next = Query("EXEC GetNextImageId :ClinicID,:PatientID,:UpdateChangedDate",
                                        {{"ClinicID", MsSqlInteger(ClinicID)},
                                         {"PatientID", MsSqlPatientKey(PatientID)},
                                         {"UpdateChangedDate", MsSqlInteger(UpdateChangedDate ? 1 : 0)}})
                                      .FirstValue("NextImageID");
    int32_t number = 0;
    // No row, a NULL or a text that is not a number all end in the exception, so the caller never
    // goes on with the initial 0.
    if (!next || !TryStrToInt(*next, number)) throw EObDbException("Failed to generate new ImageID");
    return number;
}

// Settles the image's number and writes its ImageInfo row. Runs inside the level that
// InsertImage2D opens, so that the number, the counter and the row belong to one transaction.
void TOb3MsSqlDacBaseConnection::InsertImageInfo(TDbImage2D& Image, bool KeepNumber, uint8_t Flags,
                                                 std::string& ImageID, std::string& ImageGuid, int32_t& VNumber)
{
    const int32_t clinic = Image.GetClinicId();
    const std::string patient = Image.GetPatientId();
    ImageID = Image.GetImageId();
    ImageGuid = Image.GetImageGuid();
    int32_t number = Image.GetVNumber();
    // The image's own number is kept only if the caller asks for it and no row of the patient has
    // it, deleted ones included. With KeepNumber set and number 7 already stored, a new number is
    // drawn as if KeepNumber were false.
    if (!KeepNumber || ImageIdUsed(clinic, patient, Int64ToIdKey20(number))) {
        number = NextImageNumber(clinic, patient, Flags & ifTouchPatient);
        // The counter does not know numbers stored past it (an import): they are passed over,
        // and the counter is raised to the number taken.
        bool raised = false;
        // If the procedure returns 5 while 5 and 6 are stored, the loop stops at 7 and
        // ImageCounter is set to 7. If 5 is free, the loop does not run and the counter needs no
        // correction.
        while (ImageIdUsed(clinic, patient, Int64ToIdKey20(number))) {
            ++number;
            raised = true;
        }
        if (raised)
            Execute(std::string("update Patients set ImageCounter=:ImageCounter") +
                        ((Flags & ifTouchPatient) ? ", ChangedTime=GetDate()" : "") +
                        " where ClinicID=:ClinicID and PatientID=:PatientID",
                    {{"ImageCounter", MsSqlInteger(number)},
                     {"ClinicID", MsSqlInteger(clinic)},
                     {"PatientID", MsSqlPatientKey(patient)}});
    }
    ImageID = Int64ToIdKey20(number);
    VNumber = number;
    // Set before ImageInfoParams runs, so Image already has its final number when its extra data
    // is put together.
    Image.SetVNumber(number);
    LogDatabase("Creating image info Query", 0);
    LogDatabase(Format("Inserting new photo %d:%s:%s (SourceID=%s)", clinic, UnpadIdKey(patient), UnpadIdKey(ImageID),
                       Image.GetSourceId()),
                0);
    Execute("insert into ImageInfo (ClinicID,PatientID,ImageID,ToothCodes,Notes,Diagnose,Doctor,  Flags,ExtData,"
            "CreatedTime,ChangedTime,PocketIndex,StatusIndex,  ImageGuid,ImageDeleted) values (:ClinicID,:PatientID,"
            ":ImageID,:ToothCodes,:Notes,:Diagnose,:Doctor,  :Flags,:ExtData,:CreatedTime,:ChangedTime,:PocketIndex,"
            ":StatusIndex,  :ImageGuid,0)",
            ImageInfoParams(*this, Image, ImageID));
}

void TOb3MsSqlDacBaseConnection::InsertImage2D(TDbImage2D& Image, bool KeepNumber, uint8_t Flags,
                                               std::string& ImageID, std::string& ImageGuid, int32_t& VNumber)
{
    // The results are emptied first and filled from locals only after the level has finished. A
    // failure on the way leaves them empty, so a caller cannot pick up the id of an image that was
    // not stored.
    ImageID.clear();
    ImageGuid.clear();
    VNumber = 0;
    std::string id, guid;
    int32_t number = 0;
    InLevel("InsertImage2D", [&] {
        // The order matters: the ImageInfo step yields the id that the blob rows need, and the
        // patient comes last because the recount of its status reads ImageInfo and has to find the
        // new row there.
        InsertImageInfo(Image, KeepNumber, Flags, id, guid, number);
        InsertImageBitmaps(Image, id);
        UpdatePatientAfterImageChange(Image.GetClinicId(), Image.GetPatientId(), Flags & ifTouchPatient,
                                      Flags & ifRecomputeStatus, "");
    });
    ImageID = id;
    ImageGuid = guid;
    VNumber = number;
    Image.SetImageId(id);
}

// ---- updating ----

void TOb3MsSqlDacBaseConnection::UpdateImage2D(TDbImage2D& Image, bool RecordOnly, bool Touch, bool Recompute)
{
    // The three steps share one level, so the record, its blobs and the patient's row change
    // together. The ImageInfo row is written before the patient is updated, so that a recount sees
    // the new tooth codes.
    InLevel("UpdateImage2D", [&] {
        const std::string id = MsSqlImageKey(Image.GetImageId());
        LogDatabase(Format("updating photo %d:%s:%s", Image.GetClinicId(), UnpadIdKey(Image.GetPatientId()),
                           UnpadIdKey(id)),
                    0);
        Execute("Update ImageInfo set ToothCodes=:ToothCodes,Notes=:Notes,Diagnose=:Diagnose,  Doctor=:Doctor,"
                "Flags=:Flags,ExtData=:ExtData,  CreatedTime=:CreatedTime,ChangedTime=:ChangedTime,  "
                "PocketIndex=:PocketIndex,StatusIndex=:StatusIndex,  ImageGuid=:ImageGuid  where ClinicID=:ClinicID "
                "and PatientID=:PatientID   and ImageID=:ImageID",
                ImageInfoParams(*this, Image, id));
        UpdateImageBitmaps(Image, id, RecordOnly);
        UpdatePatientAfterImageChange(Image.GetClinicId(), Image.GetPatientId(), Touch, Recompute, "");
    });
}

void TOb3MsSqlDacBaseConnection::UpdateImages2DFlagsBit(int32_t ClinicID, const std::string& PatientID, int32_t Mask,
                                                        bool SetBits)
{
    // Changes the bits on all images of the patient, those marked deleted included, so that a
    // restored image agrees with the others.
    InLevel("UpdateImages2DFlagsBit", [&] {
        const TMsSqlParams patient{{"ClinicID", MsSqlInteger(ClinicID)}, {"PatientID", MsSqlPatientKey(PatientID)}};
        TMsSqlParams params = patient;
        params.emplace_back("Mask", MsSqlInteger(Mask));
        // IsNull is needed because NULL combined with any mask stays NULL. Flags 5 with Mask 16
        // become 21 when set, and 21 goes back to 5 when cleared; a NULL counts as 0.
        Execute(SetBits ? "update ImageInfo set Flags=IsNull(Flags,0) | :Mask where ClinicID=:ClinicID and "
                          "PatientID=:PatientID"
                        : "update ImageInfo set Flags=IsNull(Flags,0) & ~:Mask where ClinicID=:ClinicID and "
                          "PatientID=:PatientID",
                params);
        // Only the document bit has an effect on ImageBitmaps. The return leaves just the lambda,
        // so the update of the flags above stands.
        if (!(Mask & kDocumentFlag)) return;
        params = patient;
        // Moves the main rows to the index that fits the new flag, 2 for documents and 1 for
        // pictures; otherwise the join in ImageStatement would no longer find them.
        params.emplace_back("ImageIndex", MsSqlInteger(SetBits ? 2 : 1));
        Execute("Update ImageBitmaps set ImageIndex=:ImageIndex where ClinicID=:ClinicID and PatientID=:PatientID "
                "and (ImageIndex=1 or ImageIndex=2)",
                params);
    });
}

// Collects up to three independent changes of the patient's row and writes them with a single
// update. It must be called after the images themselves have changed, because the recount reads
// ImageInfo as it stands at that moment.
void TOb3MsSqlDacBaseConnection::UpdatePatientAfterImageChange(int32_t ClinicID, const std::string& PatientID,
                                                               bool Touch, bool Recompute,
                                                               const std::string& DeletedGuid)
{
    // With nothing to change, the statement would have an empty "Set" list and be invalid SQL.
    if (!Touch && !Recompute && DeletedGuid.empty()) return;
    // Kept apart from params, which grows with each change: the two lookups below name just these
    // two keys.
    const TMsSqlParams patient{{"ClinicID", MsSqlInteger(ClinicID)}, {"PatientID", MsSqlPatientKey(PatientID)}};
    TMsSqlParams params = patient;
    std::vector<std::string> parts;
    if (Touch) {
        parts.emplace_back(" ChangedTime=:ChangedTime");
        params.emplace_back("ChangedTime", MsSqlDateTimeOrNull(Now()));
    }
    if (Recompute) {
        // The mask is built anew from 50 zeros and not adjusted, so the teeth of an image that was
        // deleted or moved away drop out by themselves. Each live image adds its tooth codes to
        // the same string.
        std::string mask(50, '0');
        const odbc::TOdbcRows images = Query(
            "select * from ImageInfo where ClinicID=:ClinicID and PatientID=:PatientID and IsNull(ImageDeleted,0)=0",
            patient);
        const int codes = images.ColumnIndex("ToothCodes");
        for (size_t row = 0; row < images.Rows.size(); ++row) TeethRegionCountString(images.Text(row, codes), mask);
        parts.emplace_back(" StatusMask=:StatusMask");
        params.emplace_back("StatusMask", mask);
    }
    if (!DeletedGuid.empty()) {
        // The list of deleted guids lives inside the patient's ExtraFields blob. The stored blob
        // is read into a record, the list is extended there and the record is written back whole,
        // so that its other content is carried along. A NULL is read as an empty blob.
        TDbPatient record;
        const odbc::TOdbcValue stored =
            Query("select ExtraFields from Patients where ClinicID=:ClinicID and PatientID=:PatientID", patient)
                .FirstValue("ExtraFields");
        ReadMsSqlPatientStorage(*this, stored.value_or(std::string()), record);
        TStringList ids;
        ids.SetText(record.GetDeletedImagesText());
        std::string joined;
        // Joins the entries with commas and skips blank ones, and the new guid follows without a
        // trailing comma: the lines A, blank and B with DeletedGuid C give "A,B,C". For an empty
        // list the result is just "C".
        for (int i = 0; i < ids.Count(); ++i)
            if (!ids[i].empty()) joined += ids[i] + ",";
        record.SetDeletedImagesText(joined + DeletedGuid);
        parts.emplace_back(" ExtraFields=:ExtraFields");
        params.emplace_back("ExtraFields", MsSqlBinary(MsSqlPatientStorageBlob(*this, record)));
    }
    std::string sql = "update Patients Set";
    // Each part brings its own leading space, so two changes give "update Patients Set
    // ChangedTime=:ChangedTime, StatusMask=:StatusMask".
    for (size_t i = 0; i < parts.size(); ++i) sql += (i == 0 ? "" : ",") + parts[i];
    Execute(sql + " where ClinicID=:ClinicID and PatientID=:PatientID", params);
}

// ---- deleting and moving ----

void TOb3MsSqlDacBaseConnection::DeleteImage2D(int32_t ClinicID, const std::string& PatientID,
                                               const std::string& ImageID, uint8_t Flags)
{
    // Either removes the rows for good or only marks the image deleted. Flags carries the choice
    // together with the bits for touching the patient and recounting its status. The guid stays
    // empty for a final removal, so the patient's list of deleted images is then left alone.
    InLevel("DeleteImage2D", [&] {
        const TMsSqlParams image = ImageParams(ClinicID, PatientID, ImageID);
        std::string guid;
        if (Flags & dfDeleteForGood) {
            Execute("Delete from ImageBitmaps where ClinicID=:ClinicID and  PatientID=:PatientID and ImageID=:ImageID",
                    image);
            Execute("Delete from ImageInfo where ClinicID=:ClinicID and  PatientID=:PatientID and ImageID=:ImageID",
                    image);
        } else {
            TMsSqlParams params = image;
            params.emplace_back("BitmapType", MsSqlInteger(0));
            // Has to run before the image is marked, since it accepts live images only. For the
            // same reason a second deletion of the same image finds no guid and does not list it
            // twice.
            guid = Query("select Ib.ImageGuid from ImageBitmaps as Ib  left join ImageInfo as Ii on "
                         "Ii.ClinicID=Ib.ClinicID and Ii.PatientID=Ib.PatientID and Ii.ImageID=Ib.ImageID  where "
                         "Ib.ClinicID=:ClinicID and  Ib.PatientID=:PatientID and Ib.ImageID=:ImageID and  "
                         "Ib.BitmapType=:BitmapType and IsNull(Ii.ImageDeleted,0)=0",
                         params)
                       .FirstValue("ImageGuid")
                       .value_or(std::string());
            // Starts again from the bare key, because the update below has no use for BitmapType.
            params = image;
            params.emplace_back("DeletedTime", MsSqlDateTimeOrNull(Now()));
            Execute("Update ImageInfo set ImageDeleted=1, DeletedTime=:DeletedTime where ClinicID=:ClinicID and  "
                    "PatientID=:PatientID and ImageID=:ImageID",
                    params);
        }
        UpdatePatientAfterImageChange(ClinicID, PatientID, Flags & ifTouchPatient, Flags & ifRecomputeStatus, guid);
    });
}

void TOb3MsSqlDacBaseConnection::MoveImageToPatient(int32_t OrgClinicID, const std::string& OrgPatientID,
                                                    const std::string& ImageID, int32_t, int32_t NewClinicID,
                                                    const std::string& NewPatientID, bool Touch, bool Recompute,
                                                    std::string& NewImageID, int32_t& NewVNumber)
{
    NewImageID.clear();
    NewVNumber = 0;
    std::string id;
    int32_t number = 0;
    InLevel("MoveImageToPatient", [&] {
        // Checked before a number is drawn or a row is touched, so a wrong destination fails
        // without any change.
        if (Query("select PatientID from Patients where ClinicID=:ClinicID and PatientID=:PatientID",
                  {{"ClinicID", MsSqlInteger(NewClinicID)}, {"PatientID", MsSqlPatientKey(NewPatientID)}})
                .Rows.empty())
            throw EObDbException(
                Format("Destination patient %d-%s does not exist", NewClinicID, UnpadIdKey(NewPatientID)));
        const TMsSqlParams source = ImageParams(OrgClinicID, OrgPatientID, ImageID);
        // Notes which blobs the image has while their rows still carry the old key; the loop below
        // then moves them one by one.
        const odbc::TOdbcRows blobs = Query(
            "Select ImageIndex from ImageBitmaps where  ClinicID=:ClinicID and PatientID=:PatientID and  "
            "ImageID=:ImageID",
            source);
        // The image cannot keep its number, as numbers run per patient, so the new patient's
        // counter provides one. The true also updates that patient's changed date.
        number = NextImageNumber(NewClinicID, NewPatientID, true);
        id = Int64ToIdKey20(number);
        // The old key is taken over from source by position, already in the form it was bound in
        // for the query above.
        const TMsSqlParams moved{{"NewClinicID", MsSqlInteger(NewClinicID)},
                                 {"NewPatientID", MsSqlPatientKey(NewPatientID)},
                                 {"NewImageID", id},
                                 {"OrgClinicID", source[0].second},
                                 {"OrgPatientID", source[1].second},
                                 {"OrgImageID", source[2].second}};
        Execute("Update ImageInfo  set ClinicID=:NewClinicID, PatientID=:NewPatientID, ImageID=:NewImageID  where "
                "ClinicID=:OrgClinicID and PatientID=:OrgPatientID and  ImageID=:OrgImageID",
                moved);
        for (size_t row = 0; row < blobs.Rows.size(); ++row) {
            TMsSqlParams params = moved;
            // ImageIndex is the only column selected, hence column 0. The index itself is kept, so
            // a document stays a document at its new patient.
            params.emplace_back("ImageIndex", MsSqlInteger(StrToIntDef(blobs.Text(row, 0), 0)));
            Execute("Update ImageBitmaps  set ClinicID=:NewClinicID, PatientID=:NewPatientID, ImageID=:NewImageID  "
                    "where ClinicID=:OrgClinicID and PatientID=:OrgPatientID and  ImageID=:OrgImageID and "
                    "ImageIndex=:ImageIndex",
                    params);
        }
        // Both recounts follow the move, so the old patient no longer counts the image and the new
        // one does. Touch and Recompute apply to the old patient alone; the new one gets both in
        // any case.
        UpdatePatientAfterImageChange(OrgClinicID, OrgPatientID, Touch, Recompute, "");
        UpdatePatientAfterImageChange(NewClinicID, NewPatientID, true, true, "");
    });
    NewImageID = id;
    NewVNumber = number;
}

// ---- images marked deleted ----

void TOb3MsSqlDacBaseConnection::DeleteAllDeletedImages()
{
    InLevel("DeleteAllDeletedImages", [&] {
        // The blobs go first, because the deleted mark is in ImageInfo; once those rows are gone,
        // nothing would tell which blobs belonged to them. Both statements cover all clinics and
        // patients.
        Execute("Delete b from ImageBitmaps b left join ImageInfo i on i.ClinicID=b.ClinicID and "
                "i.PatientID=b.PatientID and i.ImageID=b.ImageID where IsNull(i.ImageDeleted,0)<>0");
        Execute("Delete from ImageInfo where IsNull(ImageDeleted,0)<>0");
    });
}

void TOb3MsSqlDacBaseConnection::DeleteOldDeletedImages(int32_t Days)
{
    InLevel("DeleteOldDeletedImages", [&] {
        // Days is subtracted from the server's clock: with 30, images marked more than 30 days ago
        // are removed. A marked row without a DeletedTime fails the comparison and stays;
        // DeleteAllDeletedImages removes it.
        const TMsSqlParams days{{"Days", MsSqlInteger(Days)}};
        Execute("Delete b from ImageBitmaps b join ImageInfo i on i.ClinicID=b.ClinicID and i.PatientID=b.PatientID "
                "and i.ImageID=b.ImageID where IsNull(i.ImageDeleted,0)<>0 and i.DeletedTime<GetDate()-:Days",
                days);
        Execute("Delete from ImageInfo where IsNull(ImageDeleted,0)<>0 and DeletedTime<GetDate()-:Days", days);
    });
}

IntfPtr<IObDbDataSet> TOb3MsSqlDacBaseConnection::SelectDeletedPatientImages2D(int32_t ClinicID,
                                                                               const std::string& PatientID,
                                                                               uint8_t ReadMask)
{
    TDbTransactionLevel level(*this, "SelectDeletedPatientImages2D");
    // The statement is fixed and does not depend on ReadMask, which is passed on to the dataset
    // alone.
    return HandOverImages(level, ReadMask,
                          Query("select * from ImageInfo where ClinicID=:ClinicID and  PatientID=:PatientID and "
                                "IsNull(ImageDeleted,0)<>0",
                                {{"ClinicID", MsSqlInteger(ClinicID)}, {"PatientID", MsSqlPatientKey(PatientID)}}));
}

void TOb3MsSqlDacBaseConnection::RestoreDeletedImage(int32_t ClinicID, const std::string& PatientID,
                                                     const std::string& ImageID, bool Touch, uint8_t Flags,
                                                     std::string& NewImageID)
{
    NewImageID.clear();
    InLevel("RestoreDeletedImage", [&] {
        // DeletedTime is cleared with the mark, so a later deletion starts its waiting time for
        // DeleteOldDeletedImages afresh. The blobs need no change, as marking an image leaves them
        // in place.
        Execute("Update ImageInfo set ImageDeleted=0, DeletedTime=NULL where ClinicID=:ClinicID and  "
                "PatientID=:PatientID and ImageID=:ImageID",
                ImageParams(ClinicID, PatientID, ImageID));
        UpdatePatientAfterImageChange(ClinicID, PatientID, Touch, Flags & ifRecomputeStatus, "");
    });
    // The image returns under its old key, so this is the given id in its stored form, set only
    // after the restore went through.
    NewImageID = MsSqlImageKey(ImageID);
}

void TOb3MsSqlDacBaseConnection::Replication_DeleteImages(int32_t ClinicID, const std::string& PatientID,
                                                          const TStringList& ImageGuids)
{
    // An empty list would match nothing, so neither a level nor a query is spent on it.
    if (ImageGuids.Count() == 0) return;
    InLevel("Replication_DeleteImages", [&] {
        const TMsSqlParams patient{{"ClinicID", MsSqlInteger(ClinicID)}, {"PatientID", MsSqlPatientKey(PatientID)}};
        // Reads the patient's images once and compares the guids here instead of sending a query
        // per guid. The rows are complete before the loop starts, so the updates inside it do not
        // disturb the reading.
        const odbc::TOdbcRows images = Query(
            "select * from ImageInfo  where ClinicID=:ClinicID and PatientID=:PatientID and IsNull(ImageDeleted,0)<>1",
            patient);
        const int imageId = images.ColumnIndex("ImageID"), guid = images.ColumnIndex("ImageGuid");
        for (size_t row = 0; row < images.Rows.size(); ++row) {
            const std::string imageGuid = images.Text(row, guid);
            // Images without a guid are passed over first, so that a blank entry in the list
            // cannot mark all of them deleted.
            if (imageGuid.empty() || ImageGuids.IndexOf(imageGuid) < 0) continue;
            TMsSqlParams params = patient;
            // The id comes straight from the table and is already in its stored form, so unlike in
            // ImageParams it is not converted.
            params.emplace_back("ImageID", images.Text(row, imageId));
            params.emplace_back("DeletedTime", MsSqlDateTimeOrNull(Now()));
            Execute("Update ImageInfo set ImageDeleted=1, DeletedTime=:DeletedTime where ClinicID=:ClinicID and  "
                    "PatientID=:PatientID and ImageID=:ImageID",
                    params);
        }
    });
}

}  // namespace orbenta
