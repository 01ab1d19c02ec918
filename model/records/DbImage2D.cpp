/*
 * Manages one 2D image: a property record with its thumbnail blocks, an image block held by the
 * object itself, and a picture decoded from that block on demand. photo_ points at the record in
 * use, which is either owned through owned_ or lent by the caller. Replacing or dropping the image
 * block also resets the decoded picture, so the two stay in step. Before a database write, the
 * prepare methods check the ids, then fill times, flags, thumbnails and pocket index in that
 * order. The hooks installed at the end let other code run those steps.
 */
#include "model/records/DbImage2D.h"

#include <algorithm>

#include "foundation/util/TextUtils.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "imaging/core/ImageProcessor.h"
#include "model/annotations/AnnotItem.h"
#include "model/fields/PocketIndex.h"
#include "model/records/ObImageData.h"
#include "model/storage_api/DbImageRecordHooks.h"
#include "model/records/SecondOpinionData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/win/Dib.h"

namespace orbenta {

namespace {

// Stands for an index not worked out yet: UpdatePocketIndex replaces this value alone, and
// PocketIndexFromDib can also return it.
constexpr int32_t kNoPocketIndex = 2147483647;
constexpr int32_t kLetterPocketIndex = 20000;
constexpr int32_t kColourPocketIndex = 10000;
constexpr uint8_t kLetterKind = 2;

// The bit count of a packed DIB block; 0 without one.
int32_t DibBitCount(HGLOBAL dib)
{
    // The size check comes first because a block shorter than the header would be read past its
    // end.
    if (dib == nullptr || GlobalSize(dib) < sizeof(TBitmapInfoHeader)) return 0;
    const auto* header = static_cast<const TBitmapInfoHeader*>(GlobalLock(dib));
    const int32_t bits = header->biBitCount;
    GlobalUnlock(dib);
    return bits;
}

}  // namespace

void TDBMediaItem::Clear()
{
    // Clinic 1 passes CheckIds before a write while the empty patient id does not, so a cleared
    // item needs a patient before it can be stored.
    SetClinicId(1);
    SetPatientId("");
    SetCreatedTime(0);
    SetInsertedTime(0);
}

// --- construction and the property record -------------------------------------------------------

TDbImage2D::TDbImage2D(const THvxLangIntf* OwnerContext)
    : owned_(TPhotoData::CreateEmpty(OwnerContext)), photo_(owned_.get())
{
    Clear();
}

// The thumbnails belong to the record, so just the image block, which this object holds itself, is
// freed here.
TDbImage2D::~TDbImage2D() { FreeImageBlob(); }

void TDbImage2D::AttachPhotoData(std::unique_ptr<TPhotoData> Record)
{
    // Must run before the switch: it frees the old record's thumbnails through photo_, along with
    // the image block and the decoded picture. Record must not be null, since photo_ is used
    // unchecked afterwards.
    FreeAllBitmaps();
    owned_ = std::move(Record);
    photo_ = owned_.get();
}

// The lent record must stay alive as long as it is attached. owned_ is emptied, so DetachPhotoData
// then returns null. The record's thumbnails are still freed from here by the next attach or by a
// reset.
void TDbImage2D::AttachPhotoData(TPhotoData& Record)
{
    FreeAllBitmaps();
    owned_.reset();
    photo_ = &Record;
}

// Hands over the owned record with its thumbnails and leaves a fresh empty one in place. The image
// block is not part of the record and stays with this object.
std::unique_ptr<TPhotoData> TDbImage2D::DetachPhotoData()
{
    const THvxLangIntf* lang = photo_->Lang;
    std::unique_ptr<TPhotoData> detached = std::move(owned_);
    // Never without a record: the accessors reach it unchecked.
    owned_ = TPhotoData::CreateEmpty(lang);
    photo_ = owned_.get();
    return detached;
}

void TDbImage2D::Clear() { ResetFields(DbResetAllFields | DbResetThumbnail | DbResetLargeThumbnail | DbResetImage); }

// --- blocks -------------------------------------------------------------------------------------

size_t BlobByteCount(const TDbImageBlob& Blob)
{
    if (Blob.Handle == nullptr || Blob.Size <= 0) return 0;
    // Takes the smaller of the two sizes: a stored 5000 in a 4096-byte block gives 4096, while a
    // stored 4090 gives 4090, because GlobalAlloc may round a block up.
    return std::min(static_cast<size_t>(Blob.Size), GlobalSize(Blob.Handle));
}

TDbImageBlob TDbImage2D::GetBitmap(uint8_t Kind) const
{
    TDbImageBlob blob;
    blob.Flags = photo_->Flags;
    blob.Kind = Kind;
    switch (Kind) {
        case DbBlobThumbnail:
            blob.Handle = photo_->Thumbnail;
            blob.Size = photo_->ThumbnailSize;
            break;
        case DbBlobLargeThumbnail:
            blob.Handle = photo_->LargeThumbnail;
            blob.Size = photo_->LargeThumbnailSize;
            blob.Format = photo_->LargeThumbnailFormat;
            break;
        case DbBlobImage:
            blob.Handle = imageBlob_;
            blob.Size = imageBlobSize_;
            blob.Format = photo_->ImageFormat;
            break;
        default: break;
    }
    // The caller gets a view of the handle, not ownership; an unknown kind gives a null handle.
    return blob;
}

void TDbImage2D::SetBitmap(uint8_t Kind, const TDbImageBlob& Blob)
{
    switch (Kind) {
        case DbBlobThumbnail: photo_->SetThumbnail(Blob.Handle, Blob.Size); break;
        case DbBlobLargeThumbnail: photo_->SetLargeThumbnail(Blob.Handle, Blob.Size, Blob.Format); break;
        case DbBlobImage:
            // Setting the handle already held, for instance with another size or format, must not
            // free it. The decoded picture is reset in either case, so the next GetImageData
            // decodes again.
            if (Blob.Handle != imageBlob_) FreeImageBlob();
            ClearImageData();
            imageBlob_ = Blob.Handle;
            imageBlobSize_ = Blob.Size;
            photo_->ImageFormat = Blob.Format;
            break;
        default: break;
    }
}

void TDbImage2D::SetImageBitmap(const TDbImageBlob& Blob)
{
    TDbImageBlob blob = Blob;
    if (blob.Handle != nullptr && blob.Size == 0) blob.Size = static_cast<int32_t>(GlobalSize(blob.Handle));
    SetBitmap(DbBlobImage, blob);
}

// Drops the handle without freeing it, for a block that now belongs to someone else; FreeBitmap is
// the counterpart that releases it.
void TDbImage2D::ForgetBitmap(uint8_t Kind)
{
    switch (Kind) {
        case DbBlobThumbnail:
            photo_->Thumbnail = nullptr;
            photo_->ThumbnailSize = 0;
            break;
        case DbBlobLargeThumbnail:
            photo_->LargeThumbnail = nullptr;
            photo_->LargeThumbnailSize = 0;
            break;
        case DbBlobImage:
            imageBlob_ = nullptr;
            imageBlobSize_ = 0;
            ClearImageData();
            break;
        default: break;
    }
}

void TDbImage2D::FreeBitmap(uint8_t Kind)
{
    switch (Kind) {
        case DbBlobThumbnail: photo_->FreeThumbnail(); break;
        case DbBlobLargeThumbnail: photo_->FreeLargeThumbnail(); break;
        case DbBlobImage:
            FreeImageBlob();
            ClearImageData();
            break;
        default: break;
    }
}

void TDbImage2D::FreeAllBitmaps()
{
    FreeBitmap(DbBlobThumbnail);
    FreeBitmap(DbBlobLargeThumbnail);
    FreeBitmap(DbBlobImage);
}

void TDbImage2D::FreeImageBlob()
{
    if (imageBlob_ != nullptr) GlobalFree(imageBlob_);
    imageBlob_ = nullptr;
    imageBlobSize_ = 0;
}

void TDbImage2D::ClearImageData()
{
    if (imageData_) imageData_->Reset();
}

// --- the decoded image --------------------------------------------------------------------------

TObImageData& TDbImage2D::GetImageData()
{
    // Made here, not with the record: most records (a patient's strip) never decode their image.
    if (!imageData_) imageData_ = TObImageData::Create();
    // A failed decode throws and leaves the picture empty, so the next call tries again; a
    // successful one is reused until the block changes. Dimensions, memory size and pixel type
    // come through here and may trigger the decode too.
    if (!imageData_->HasData() && imageBlob_ != nullptr) DecodeImageData(GetImageBitmap(), *imageData_);
    return *imageData_;
}

bool TDbImage2D::IsImageDataDecoded() const { return imageData_ && imageData_->HasData(); }

TPoint TDbImage2D::GetImageDimensions()
{
    IntfPtr<IHvxMemoryIpp> buffer = GetImageData().GetIppBuffer();
    return buffer ? buffer->GetDimensions() : TPoint{};
}

int64_t TDbImage2D::GetImageMemorySize()
{
    IntfPtr<IHvxMemoryIpp> buffer = GetImageData().GetIppBuffer();
    return buffer ? buffer->GetSize() : 0;
}

int32_t TDbImage2D::GetPixelType()
{
    IntfPtr<IHvxMemoryIpp> buffer = GetImageData().GetIppBuffer();
    return buffer ? buffer->GetPixelFormat() : IppFormatNone;
}

std::string TDbImage2D::GetImageFormatName() const
{
    const int32_t format = photo_->ImageFormat;
    const bool known = format == 0 || format == StoredFormatJpeg || format == StoredFormatDib2 ||
                       format == StoredFormatZip || format == StoredFormatJpeg2000 || format == StoredFormatJpeg2000b;
    return known ? CompressionTypeName(StoredFormatToCompression(format)) : CompressionTypeName(-1);
}

void TDbImage2D::DecodeImageData(const TDbImageBlob& Blob, TObImageData& Image)
{
    Image.Reset();
    if (Blob.Handle == nullptr) return;
    try {
        // A stored size beyond the block (a damaged row) reads only the block.
        const auto size = static_cast<int64_t>(BlobByteCount(Blob));
        if (Blob.Format == StoredFormatZip) {
            TMemoryStream stream;
            stream.WriteBuffer(GlobalLock(Blob.Handle), size);
            GlobalUnlock(Blob.Handle);
            stream.SetPosition(0);
            Image.LoadZipFromStream(stream, size);
        } else {
            Image.LoadFromGlobalHandle(Blob.Handle, size);
        }
        // Mirroring works on pixels, so the expansion has to come first.
        Image.GetCore().Decompress();
        // Our decoders give the picture as any viewer shows the file; the flags say when that is
        // the image upside down (the same rule as for expanded DIBs).
        if (ExpandedDibNeedsFlip(Blob.Flags, Blob.Format)) {
            TImageProcessor::CreateForBuffer(Image.GetIppBuffer().get())->MirrorY();
        }
    } catch (...) {
        // Leaves no half-loaded picture that HasData could take for a finished decode.
        Image.Reset();
        throw;
    }
    TPhotoData& photo = *photo_;
    // Decoding also writes to the record: an index of 0 is replaced by one derived from the tooth
    // codes, with base 10000 for three-channel 8-bit pixels and 0 otherwise. The metadata set
    // below then carries the new index.
    if (photo.PocketIndex == 0 && Image.HasData()) {
        IntfPtr<IHvxMemoryIpp> pixels = Image.GetIppBuffer();
        const bool colour = pixels && pixels->GetPixelFormat() == IppFormat8uC3;
        const int32_t byPixels = colour ? kColourPocketIndex : 0;
        int quadrant = 0, position = 0;
        photo.PocketIndex = PocketIndexOfImage(photo.ToothCodes, byPixels, quadrant, position);
    }
    Image.GetCore().SetImageRes(photo.Display.XMuPerD, photo.Display.YMuPerD);
    Image.GetMeta().SetImageTime(photo.CreatedTime);
    TImageSysMeta& sys = Image.GetSysMeta();
    sys.SetDentistLink(std::to_string(photo.ClinicId));
    sys.SetPatientLink(photo.PatientId);
    sys.SetDoctorLink(photo.Doctor);
    sys.SetImageGUID(photo.ImageGuid);
    sys.SetImageID(photo.ImageId);
    sys.SetMediaLink("");
    TImageMeta& meta = Image.GetImageMeta();
    meta.SetChangedTime(photo.ChangedTime);
    meta.SetDiagnose(photo.Diagnose);
    meta.SetDevInfo("");
    meta.SetImageDbSize(static_cast<uint32_t>(Blob.Size));
    meta.SetImageName("");
    meta.SetImageSource(photo.SourceId);
    meta.SetModality(photo.ToothCodes);
    meta.SetNotes(photo.Notes);
    meta.SetPocketIndex(photo.PocketIndex);
    meta.SetSavedTime(photo.InsertedTime);
    meta.SetStatusIndex(photo.ImageStatus);
    meta.SetScaleFactor(photo.ScaleFactor);
}

// --- before a database write --------------------------------------------------------------------

void TDbImage2D::CreateThumbnails()
{
    TDbImage2DHelper helper;
    bool colour = false;
    if (HasThumbnail()) {
        // 24 and 32 bits count as colour, 8 bits does not; the result decides whether a large
        // thumbnail is made.
        colour = DibBitCount(photo_->Thumbnail) > 23;
    } else {
        helper.SetImage(this);
        bool produced = false;
        std::unique_ptr<TObDbImageHandle> handle = helper.GetHandleForStorage(DbImageKindThumbnail, produced);
        if (!handle || !produced || handle->Block == nullptr) throw Exception("Could not create small thumbnail");
        SetBitmap(DbBlobThumbnail, {0, DbBlobThumbnail, handle->Block, static_cast<int32_t>(handle->Size), 0});
        // The record now holds the block, so the handle gives up its claim; otherwise both would
        // free it.
        handle->OwnsBlock = false;
        colour = DibBitCount(photo_->Thumbnail) > 23;
    }
    // An image whose small thumbnail has fewer than 24 bits gets no large one, and an existing
    // large thumbnail is kept.
    if (HasLargeThumbnail() || !colour) return;
    helper.SetImage(this);
    bool produced = false;
    std::unique_ptr<TObDbImageHandle> handle = helper.GetHandleForStorage(DbImageKindLargeThumbnail, produced);
    if (!handle || !produced || handle->Block == nullptr) throw Exception("Could not create large thumbnail");
    SetBitmap(DbBlobLargeThumbnail,
              {0, DbBlobLargeThumbnail, handle->Block, static_cast<int32_t>(handle->Size), handle->Format});
    handle->OwnsBlock = false;
}

namespace {

void CheckIds(const TPhotoData& photo)
{
    if (photo.ClinicId == 0) throw Exception("Dentist ID cannot be 0");
    if (photo.PatientId.empty()) throw Exception("Patient ID cannot be empty");
}

// The flags of a new row (Flags 0).
void FillNewRowFlags(TPhotoData& photo)
{
    if (photo.Flags != 0) return;
    photo.SetFlag(PhotoFlagRowOrder, true);
    photo.SetFlag(PhotoFlagJpegData, photo.ImageFormat == PhotoFormatJpeg);
    photo.SetFlag(PhotoFlagHasNotes, !photo.Notes.empty());
    photo.SetFlag(PhotoFlagIsLetter, LowerCase(photo.ToothCodes) == "doc");
}

}  // namespace

void TDbImage2D::PrepareInsert(bool SetChangedTime, bool FillCreatedTime, bool GiveGuid, bool MakeThumbnails)
{
    // The ids are checked before anything is changed, so a rejected record stays as it was.
    CheckIds(*photo_);
    const TDateTime now = Now();
    if (FillCreatedTime && photo_->CreatedTime == 0) photo_->CreatedTime = now;
    if (SetChangedTime) photo_->ChangedTime = now;
    photo_->InsertedTime = now;
    if (GiveGuid && photo_->ImageGuid.empty()) photo_->ImageGuid = NewGuidStr(true, true);
    FillNewRowFlags(*photo_);
    if (MakeThumbnails) CreateThumbnails();
    // Comes last because it reads the small thumbnail that CreateThumbnails may just have made.
    UpdatePocketIndex();
}

void TDbImage2D::PrepareUpdate(bool SetChangedTime, bool ThumbnailsPresent)
{
    CheckIds(*photo_);
    if (SetChangedTime) photo_->ChangedTime = Now();
    FillNewRowFlags(*photo_);
    if (!ThumbnailsPresent) CreateThumbnails();
    UpdatePocketIndex();
}

void TDbImage2D::UpdatePocketIndex()
{
    if (photo_->PocketIndex != kNoPocketIndex) return;
    // Letters start from 20000 and never look at the thumbnail. Other images take their base from
    // the thumbnail, or 0 if it yields none; PocketIndexOfImage then works out the final index
    // from that base and the tooth codes.
    int32_t index = kLetterPocketIndex;
    if (GetImageKind() != kLetterKind) {
        index = PocketIndexFromDib(photo_->Thumbnail);
        if (index == kNoPocketIndex) index = 0;
    }
    int quadrant = 0, position = 0;
    photo_->PocketIndex = PocketIndexOfImage(photo_->ToothCodes, index, quadrant, position);
}

void TDbImage2D::ResetFields(uint32_t Mask)
{
    TPhotoData& photo = *photo_;
    if ((Mask & DbResetThumbnail) != 0) photo.FreeThumbnail();
    if ((Mask & DbResetLargeThumbnail) != 0) photo.FreeLargeThumbnail();
    if ((Mask & DbResetImage) != 0) FreeBitmap(DbBlobImage);
    const bool all = (Mask & DbResetAllFields) != 0;
    // Mask 0 still clears the identity: image id, clinic, patient and times. A mask of block bits
    // alone frees those blocks and leaves these fields untouched.
    if (Mask == 0 || all) {
        photo.ImageId.clear();
        // The qualified call is required: a plain Clear() would lead back into this method without
        // end.
        TDBMediaItem::Clear();
        photo.ChangedTime = 0;
    }
    if ((Mask & DbResetBaseFields) != 0 || all) {
        photo.ToothCodes.clear();
        photo.Notes.clear();
        photo.PocketIndex = 0;
    }
    if (!all) return;
    photo.Annotations->ClearItems();
    photo.SecondOpinion->Clear();
    photo.Flags = TPhotoData::DefaultFlags;
    photo.SourceId.clear();
    photo.ImageGuid.clear();
    photo.Diagnose.clear();
    photo.Doctor.clear();
    photo.ImageStatus = 0;
    photo.Display.XMuPerD = 0;
    photo.Display.YMuPerD = 0;
    photo.Display.Shadow = 0;
    photo.Display.Highlight = 1;
    photo.Display.EnhanceType = 1;
    photo.Display.ParmC = 0;
    photo.Display.Gamma = 0;
    photo.Display.ZoomFactor = 1;
    photo.ScaleFactor = 0;
    photo.PocketSeq = 0;
    photo.ImageIndex = -1;
}

int32_t TDbImage2D::GetSuperFilter() const
{
    if (!photo_->GetFlag(PhotoFlagSuperFilter)) return 0;
    // The level is stored as one less than the value: 3 sets the flag and stores 2, which reads
    // back as 1 + 2 = 3. A result of 0 means the flag is off.
    return 1 + int32_t((photo_->Flags & PhotoFlagSuperFilterLevelMask) >> PhotoFlagSuperFilterLevelShift);
}

void TDbImage2D::SetSuperFilter(int32_t V)
{
    // The old bits go first because the new ones are ORed in: value 3 (stored 2) followed by value
    // 2 (stored 1) would otherwise leave 3 and read back as 4.
    photo_->Flags &= ~PhotoFlagSuperFilterLevelMask;
    if (V <= 0) {
        photo_->SetFlag(PhotoFlagSuperFilter, false);
        return;
    }
    photo_->SetFlag(PhotoFlagSuperFilter, true);
    photo_->Flags |= (uint32_t(V - 1) << PhotoFlagSuperFilterLevelShift) & PhotoFlagSuperFilterLevelMask;
}

// The lambdas capture nothing, so they stay valid after this function returns and work on
// whichever image is passed to them.
void InstallDbImageRecordHooks()
{
    TDbImageRecordHooks hooks;
    hooks.PrepareInsert = [](TDbImage2D& Image, bool SetChanged, bool SetCreated, bool MakeGuid, bool MakeThumbnails) {
        Image.PrepareInsert(SetChanged, SetCreated, MakeGuid, MakeThumbnails);
    };
    // A record-only update keeps the stored pictures, so the thumbnails count as present.
    hooks.PrepareUpdate = [](TDbImage2D& Image, bool Touch, bool RecordOnly) { Image.PrepareUpdate(Touch, RecordOnly); };
    hooks.Keys = [](const TDbImage2D& Image) {
        return TDbImageKeys{Image.GetClinicId(), Image.GetPatientId(), Image.GetImageId(), Image.GetImageGuid()};
    };
    SetDbImageRecordHooks(std::move(hooks));
}

}  // namespace orbenta
