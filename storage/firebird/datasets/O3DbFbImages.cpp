#include "storage/firebird/datasets/O3DbFbImages.h"

#include <cstring>

#include "foundation/base/HvxApp.h"
#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/SysUtils.h"
#include "storage/firebird/FbPatientContexts.h"
#include "model/storage_api/DbExceptions.h"
#include "platform/rtl/Format.h"
#include "storage/firebird/FirebirdDbConnection.h"
#include "storage/firebird/Ob3FirebirdUtils.h"
#include "storage/firebird/client/FbError.h"
#include "model/records/DbImage2D.h"

namespace orbenta {

TO3DbFbImages::TO3DbFbImages(TFirebirdDbConnection& Connection, uint8_t ReadMask, std::unique_ptr<fb::TFbQuery> Query)
    : TFirebirdDbDataset(Connection, std::move(Query)),
      mask_(ReadMask),
      imageId_(Optional("IMAGEID")),
      clinicId_(Optional("CLINICID")),
      patientId_(Optional("PATIENTID")),
      vNumber_(Optional("VNUMBER")),
      annotations_(Optional("ANNOTATIONS")),
      toothCodes_(Optional("TOOTHCODES")),
      notes_(Optional("NOTES")),
      diagnose_(Optional("DIAGNOSE")),
      doctor_(Optional("DOCTOR")),
      ext_(Optional("EXT")),
      createdTime_(Optional("CREATEDTIME")),
      changedTime_(Optional("CHANGEDTIME")),
      insertedTime_(Optional("INSERTEDTIME")),
      flags_(Optional("FLAGS")),
      pocketIndex_(Optional("POCKETINDEX")),
      pocketSeq_(Optional("POCKETSEQ")),
      statusIndex_(Optional("STATUSINDEX")),
      imageGuid_(Optional("IMAGEGUID")),
      xMuPerD_(Optional("XMUPERD")),
      yMuPerD_(Optional("YMUPERD")),
      sourceId_(Optional("SOURCEID")),
      thumb_(Optional("THUMB")),
      largeThumb_(Optional("LARGETHUMB")),
      largeThumbFmt_(Optional("LARGETHUMBFMT")),
      imageData_(Optional("IMAGEDATA")),
      imageFmt_(Optional("IMAGEFMT")),
      imageDataCrc_(Optional("IMAGEDATACRC")),
      thumbCrc_(Optional("THUMBCRC")),
      largeThumbCrc_(Optional("LARGETHUMBCRC"))
{
}

HGLOBAL TO3DbFbImages::BytesBlock(const std::string& bytes)
{
    if (bytes.empty()) return nullptr;
    // Not zeroed: the copy fills every byte.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block) throw EOutOfMemory();
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

void TO3DbFbImages::ReadBlock(TDbImage2D& Image, uint8_t Kind, int Field, int FormatField) const
{
    const bool needsFormat = Kind != DbBlobThumbnail;
    if (IsNull(Field) || (needsFormat && IsNull(FormatField))) {
        // A block with a checksum cannot have gone.
        if (IsNull(Field)) CheckBlock(Kind, {});
        Image.FreeBitmap(Kind);
        return;
    }
    std::string bytes;
    try {
        bytes = Query().AsBlob(Field);
    } catch (const fb::EFirebirdError& e) {
        // The engine lost the blob, as a crash of its server can leave a row.
        throw EDbImageDataDamaged(Format("The stored %s of image %s of patient %s cannot be read: the database is "
                                         "damaged, and the image is not shown (%s)",
                                         std::string(BlockName(Kind)), IntToStr(Integer(imageId_)),
                                         IntToStr(Integer(patientId_)), e.Message));
    }
    CheckBlock(Kind, bytes);
    HGLOBAL block = BytesBlock(bytes);
    if (!block) return;
    TDbImageBlob blob;
    blob.Kind = Kind;
    blob.Handle = block;
    blob.Size = static_cast<int32_t>(GlobalSize(block));
    blob.Format = FormatField < 0 ? 0 : static_cast<int32_t>(Integer(FormatField));
    Image.SetBitmap(Kind, blob);
}

const char* TO3DbFbImages::BlockName(uint8_t Kind)
{
    switch (Kind) {
    case DbBlobThumbnail: return "thumbnail";
    case DbBlobLargeThumbnail: return "large thumbnail";
    default: return "data";
    }
}

void TO3DbFbImages::CheckBlock(uint8_t Kind, const std::string& Bytes) const
{
    const int crc = Kind == DbBlobThumbnail ? thumbCrc_ : Kind == DbBlobLargeThumbnail ? largeThumbCrc_ : imageDataCrc_;
    if (IsNull(crc) || FbImageDataCrc(Bytes) == static_cast<uint32_t>(Integer(crc))) return;
    throw EDbImageDataDamaged(Format("The stored %s of image %s of patient %s does not match its checksum: the "
                                     "database is damaged, and the image is not shown",
                                     std::string(BlockName(Kind)), IntToStr(Integer(imageId_)),
                                     IntToStr(Integer(patientId_))));
}

void TO3DbFbImages::ReadRow(const TDbRecordRef& Target)
{
    TDbImage2D& image = Target.As<TDbImage2D>();
    image.ClearFields(mask_);
    image.SetImageId(imageId_ < 0 ? std::string() : IntToStr(Integer(imageId_)));
    image.SetClinicId(static_cast<int32_t>(Integer(clinicId_)));
    image.SetPatientId(patientId_ < 0 ? std::string() : IntToStr(Integer(patientId_)));
    image.SetVNumber(static_cast<int32_t>(Integer(vNumber_)));
    lastVNumber_ = image.GetVNumber();
    image.SetCreatedTime(DateTime(createdTime_));
    image.SetChangedTime(DateTime(changedTime_));
    image.SetInsertedTime(DateTime(insertedTime_));
    if (mask_ & (rmBaseRecord | rmFullRecord)) {
        image.SetNotes(notes_ < 0 ? std::string() : Utf8ToAnsi(Query().AsBlob(notes_)));
        image.SetToothCodes(Text(toothCodes_));
        image.SetPocketIndex(static_cast<int32_t>(Integer(pocketIndex_)));
    }
    if (imageGuid_ >= 0) image.SetImageGuid(Text(imageGuid_));
    if (mask_ & rmFullRecord) {
        image.SetDiagnose(diagnose_ < 0 ? std::string() : Utf8ToAnsi(Query().AsBlob(diagnose_)));
        image.SetDoctor(Text(doctor_));
        image.SetPocketSeq(static_cast<int32_t>(Integer(pocketSeq_)));
        image.SetStatusIndex(static_cast<int32_t>(Integer(statusIndex_)));
        image.SetFlags(static_cast<int32_t>(Integer(flags_)));
        image.SetPixelSizeX(Float(xMuPerD_));
        image.SetPixelSizeY(Float(yMuPerD_));
        image.SetSourceId(Text(sourceId_));
        // The stored format is known without loading the data.
        if (!IsNull(imageFmt_) && !(mask_ & rmImageData) && !image.HasImageBitmap()) {
            TDbImageBlob format;
            format.Kind = DbBlobImage;
            format.Format = static_cast<int32_t>(Integer(imageFmt_));
            image.SetBitmap(DbBlobImage, format);
        }
        ReadAnnotations(image);
        ReadExtension(image);
    }
    if (mask_ & rmSmallThumbnail) ReadBlock(image, DbBlobThumbnail, thumb_, -1);
    if (mask_ & rmLargeThumbnail) ReadBlock(image, DbBlobLargeThumbnail, largeThumb_, largeThumbFmt_);
    if (mask_ & rmImageData) ReadBlock(image, DbBlobImage, imageData_, imageFmt_);
}

IntfPtr<IObFieldStreamContext> TO3DbFbImages::ImageContext(const TDbImage2D& Image)
{
    return MakeIntf<TFbImagePatientIdContext>(
        Connection(), Image.GetVNumber(), StrToIntDef(Image.GetPatientId(), 0), Image.GetClinicId());
}

void TO3DbFbImages::ReadAnnotations(TDbImage2D& Image)
{
    try {
        std::unique_ptr<TObFldObjects> fields = OpenBlobFieldObjects(annotations_);
        if (!fields || fields->GetSize() == 0) return;
        fields->ReadImageAnnotations(ImageContext(Image), Image);
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception when loading image annotations: \r\n\r\n") + e.what());
    }
}

void TO3DbFbImages::ReadExtension(TDbImage2D& Image)
{
    try {
        std::unique_ptr<TObFldObjects> fields = OpenBlobFieldObjects(ext_);
        if (!fields || fields->GetSize() == 0) return;
        fields->ReadImageExt3(ImageContext(Image), Image);
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception when loading image ext data: \r\n\r\n") + e.what());
    }
}

}  // namespace orbenta
