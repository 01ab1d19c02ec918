// The database image record: one image row as an object, in which an image travels between the
// storage backends and the rest of the program. It wraps a property record (TPhotoData, owned or
// borrowed) and adds the encoded image (a block in one of the stored formats) and a decoded image
// data object made on first use.
//
// Ownership: the creator frees the record. Blocks handed in become the record's (the image blob
// its own, the thumbnails its property record's); blocks handed out by GetBitmap stay the
// record's unless ForgetBitmap is called after taking them over. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "foundation/util/Geometry.h"
#include "model/fields/ImageFields.h"
#include "model/records/DbImage2DHelper.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Object.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class THvxLangIntf;
class TObImageData;

// The abstract media item of the storage layer.
class TDBMediaItem : public TObject {
public:
    virtual int32_t GetClinicId() const = 0;
    virtual void SetClinicId(int32_t Value) = 0;
    virtual std::string GetPatientId() const = 0;
    virtual void SetPatientId(const std::string& Value) = 0;
    virtual TDateTime GetCreatedTime() const = 0;
    virtual void SetCreatedTime(TDateTime Value) = 0;
    virtual TDateTime GetInsertedTime() const = 0;
    virtual void SetInsertedTime(TDateTime Value) = 0;
    // Clinic id 1, no patient id, created and inserted time 0.
    virtual void Clear();
};

// Blob kinds.
inline constexpr uint8_t DbBlobThumbnail = 0;
inline constexpr uint8_t DbBlobLargeThumbnail = 1;
inline constexpr uint8_t DbBlobImage = 2;

// The unit in which blocks are handed in and out.
struct TDbImageBlob {
    uint32_t Flags = 0;  // the record's flags when handed out; ignored when handed in
    uint8_t Kind = DbBlobThumbnail;
    HGLOBAL Handle = nullptr;
    int32_t Size = 0;
    int32_t Format = 0;  // always 0 for the small thumbnail
};

// The bytes of a blob that its block really holds: its stated size, never beyond the block; none
// without a block or for a negative size. Whoever reads or writes a blob's bytes goes by it, so
// that a size stated wrongly never reaches past the block.
size_t BlobByteCount(const TDbImageBlob& Blob);

// ResetFields masks.
inline constexpr uint32_t DbResetBaseFields = 0x01;  // tooth codes, notes, pocket index
inline constexpr uint32_t DbResetAllFields = 0x02;   // every field
inline constexpr uint32_t DbResetThumbnail = 0x04;
inline constexpr uint32_t DbResetLargeThumbnail = 0x08;
inline constexpr uint32_t DbResetImage = 0x10;

class TDbImage2D : public TDBMediaItem, public IDbImage2DRecord, public IObImageFields {
public:
    // An owned, empty property record with OwnerContext as its language interface; then Clear.
    explicit TDbImage2D(const THvxLangIntf* OwnerContext);
    ~TDbImage2D() override;
    TDbImage2D(const TDbImage2D&) = delete;
    TDbImage2D& operator=(const TDbImage2D&) = delete;

    // --- TDBMediaItem ---
    int32_t GetClinicId() const override { return photo_->ClinicId; }
    void SetClinicId(int32_t Value) override { photo_->ClinicId = Value; }
    std::string GetPatientId() const override { return photo_->PatientId; }
    void SetPatientId(const std::string& Value) override { photo_->PatientId = Value; }
    TDateTime GetCreatedTime() const override { return photo_->CreatedTime; }
    void SetCreatedTime(TDateTime Value) override { photo_->CreatedTime = Value; }
    TDateTime GetInsertedTime() const override { return photo_->InsertedTime; }
    void SetInsertedTime(TDateTime Value) override { photo_->InsertedTime = Value; }
    // ResetFields(0x1E).
    void Clear() override;

    // --- the property record ---
    TPhotoData& PhotoData() const { return *photo_; }
    bool OwnsPhotoData() const { return owned_ != nullptr; }
    // Frees every block and the decoded image, frees the current record when owned, then takes
    // Record: owned, or borrowed (the caller keeps it alive while attached).
    void AttachPhotoData(std::unique_ptr<TPhotoData> Record);
    void AttachPhotoData(TPhotoData& Record);
    // Forgets the record without freeing it: an owned record goes to the caller. Until a record is
    // attached again the object holds an empty owned one.
    std::unique_ptr<TPhotoData> DetachPhotoData();

    // --- blocks ---
    TDbImageBlob GetBitmap(uint8_t Kind) const;
    // Frees the block of that kind first (the image also clears the decoded image), then takes
    // handle and size, and the format for kinds 1 and 2 (kind 2 into the record's ImageFormat).
    void SetBitmap(uint8_t Kind, const TDbImageBlob& Blob);
    TDbImageBlob GetThumbnail() const { return GetBitmap(DbBlobThumbnail); }
    TDbImageBlob GetLargeThumbnail() const { return GetBitmap(DbBlobLargeThumbnail); }
    TDbImageBlob GetImageBitmap() const { return GetBitmap(DbBlobImage); }
    // SetBitmap kind 2; a block with size 0 gets the block's allocation size.
    void SetImageBitmap(const TDbImageBlob& Blob);
    bool HasImageBitmap() const override { return imageBlob_ != nullptr; }
    bool HasThumbnail() const override { return photo_->Thumbnail != nullptr; }
    bool HasLargeThumbnail() const { return photo_->LargeThumbnail != nullptr; }
    // Drops the reference without freeing the block (the image also clears the decoded image).
    void ForgetBitmap(uint8_t Kind);
    void FreeBitmap(uint8_t Kind);
    void FreeAllBitmaps();

    // --- the decoded image ---
    // Decodes the held image blob first when the image data holds no pixels; without a blob the
    // empty image data.
    TObImageData& GetImageData() override;
    bool IsImageDataDecoded() const;
    TPoint GetImageDimensions();
    int64_t GetImageMemorySize();
    // The pixel format code of the decoded buffer; 2 is colour.
    int32_t GetPixelType();
    int32_t GetImageBitmapSize() const { return imageBlobSize_; }
    // "None", "JPEG", "Zip" or "JPEG2000" by the stored format's compression; "(unknown)" else.
    std::string GetImageFormatName() const;
    // Clears Image, then (with a block) loads it (format 3 as a zlib core, any other by detection),
    // decompresses it, turns it upright by the blob's flags, fills a missing pocket index from the
    // pixel type and tooth codes, and writes the record's metadata into it. Decoding failures
    // raise the image library's exceptions; Image stays cleared then.
    void DecodeImageData(const TDbImageBlob& Blob, TObImageData& Image);
    void DecodeThumbnailInto(TObImageData& Target) override { DecodeImageData(GetThumbnail(), Target); }

    // --- before a database write ---
    // Builds the small thumbnail when there is none, and the large one for a colour image without
    // one. Raises "Could not create small thumbnail" / "Could not create large thumbnail".
    void CreateThumbnails();
    // Raises "Dentist ID cannot be 0" / "Patient ID cannot be empty"; fills the times, the GUID,
    // the flags of a new row (Flags 0), the thumbnails and the pocket index as asked.
    void PrepareInsert(bool SetChangedTime, bool FillCreatedTime, bool GiveGuid, bool MakeThumbnails);
    void PrepareUpdate(bool SetChangedTime, bool ThumbnailsPresent);
    // Only for an uncomputed pocket index (2147483647): letters 20000, others the class of the
    // small thumbnail (0 when none), refined by the tooth codes.
    void UpdatePocketIndex();
    void SetToothCodesAndIndex(const std::string& Codes) { photo_->SetToothCodesAndIndex(Codes, nullptr); }
    // The mask bits above; 0 resets the ids and times only.
    void ResetFields(uint32_t Mask);
    void ClearFields(uint32_t Mask) { ResetFields(Mask); }

    // --- properties over the property record (IObImageFields for the field records) ---
    std::string GetImageId() const override { return photo_->ImageId; }
    void SetImageId(std::string V) override { photo_->ImageId = std::move(V); }
    int32_t GetVNumber() const { return photo_->VNumber; }
    void SetVNumber(int32_t V) { photo_->VNumber = V; }
    std::string GetSourceId() const override { return photo_->SourceId; }
    void SetSourceId(std::string V) override { photo_->SourceId = std::move(V); }
    TDateTime GetChangedTime() const override { return photo_->ChangedTime; }
    void SetChangedTime(TDateTime V) override { photo_->ChangedTime = V; }
    std::string GetImageGuid() const override { return photo_->ImageGuid; }
    void SetImageGuid(std::string V) override { photo_->ImageGuid = std::move(V); }
    // Stored unchanged.
    std::string GetToothCodes() const override { return photo_->ToothCodes; }
    void SetToothCodes(std::string V) override { photo_->ToothCodes = std::move(V); }
    std::string GetNotes() const override { return photo_->Notes; }
    void SetNotes(std::string V) override { photo_->Notes = std::move(V); }
    std::string GetDiagnose() const override { return photo_->Diagnose; }
    void SetDiagnose(std::string V) override { photo_->Diagnose = std::move(V); }
    std::string GetDoctor() const override { return photo_->Doctor; }
    void SetDoctor(std::string V) override { photo_->Doctor = std::move(V); }
    int32_t GetPocketIndex() const override { return photo_->PocketIndex; }
    void SetPocketIndex(int32_t V) override { photo_->PocketIndex = V; }
    int32_t GetPocketSeq() const override { return photo_->PocketSeq; }
    void SetPocketSeq(int32_t V) override { photo_->PocketSeq = V; }
    // Both the image status.
    int32_t GetStatusIndex() const override { return photo_->ImageStatus; }
    void SetStatusIndex(int32_t V) override { photo_->ImageStatus = V; }
    int32_t GetImageStatus() const { return photo_->ImageStatus; }
    void SetImageStatus(int32_t V) { photo_->ImageStatus = V; }
    double GetPixelSizeX() const override { return photo_->Display.XMuPerD; }
    void SetPixelSizeX(double V) override { photo_->Display.XMuPerD = V; }
    double GetPixelSizeY() const override { return photo_->Display.YMuPerD; }
    void SetPixelSizeY(double V) override { photo_->Display.YMuPerD = V; }
    double GetScaleFactor() const { return photo_->ScaleFactor; }
    void SetScaleFactor(double V) { photo_->ScaleFactor = V; }
    // The flag word's bits as a signed word, as the stored records carry it.
    int32_t GetFlags() const override { return static_cast<int32_t>(photo_->Flags); }
    void SetFlags(int32_t V) override { photo_->Flags = static_cast<uint32_t>(V); }
    double GetShadow() const override { return photo_->Display.Shadow; }
    void SetShadow(double V) override { photo_->Display.Shadow = V; }
    double GetHighlight() const override { return photo_->Display.Highlight; }
    void SetHighlight(double V) override { photo_->Display.Highlight = V; }
    void SetShadowHighlight(double Shadow, double Highlight) override
    {
        photo_->Display.Shadow = Shadow;
        photo_->Display.Highlight = Highlight;
    }
    double GetParmC() const override { return photo_->Display.ParmC; }
    void SetParmC(double V) override { photo_->Display.ParmC = V; }
    double GetGamma() const override { return photo_->Display.Gamma; }
    void SetGamma(double V) override { photo_->Display.Gamma = V; }
    int32_t GetEnhanceType() const override { return photo_->Display.EnhanceType; }
    void SetEnhanceType(int32_t V) override { photo_->Display.EnhanceType = V; }
    double GetZoomFactor() const override { return photo_->Display.ZoomFactor; }
    void SetZoomFactor(double V) override { photo_->Display.ZoomFactor = V; }
    int32_t GetStFilterArea() const override { return photo_->Display.StFilterArea; }
    void SetStFilterArea(int32_t V) override { photo_->Display.StFilterArea = V; }
    int32_t GetStFilterEffect() const override { return photo_->Display.StFilterEffect; }
    void SetStFilterEffect(int32_t V) override { photo_->Display.StFilterEffect = V; }
    int32_t GetStFilterThreshold() const override { return photo_->Display.StFilterThreshold; }
    void SetStFilterThreshold(int32_t V) override { photo_->Display.StFilterThreshold = V; }
    int32_t GetImageIndex() const { return photo_->ImageIndex; }
    void SetImageIndex(int32_t V) { photo_->ImageIndex = V; }
    TAnnotations& GetAnnotations() override { return *photo_->Annotations; }
    TSecondOpinionData& GetSecondOpinionData() override { return *photo_->SecondOpinion; }
    const THvxLangIntf* GetOwnerContext() const { return photo_->Lang; }
    std::string GetDisplayId() const { return photo_->GetDisplayId(); }

    // --- flag properties ---
    bool GetInvert() const { return photo_->GetFlag(PhotoFlagInvert); }
    void SetInvert(bool V) { photo_->SetFlag(PhotoFlagInvert, V); }
    bool GetPseudoColor() const { return photo_->GetFlag(PhotoFlagPseudoColor); }
    void SetPseudoColor(bool V) { photo_->SetFlag(PhotoFlagPseudoColor, V); }
    bool GetSharped() const { return photo_->GetFlag(PhotoFlagSharpen); }
    void SetSharped(bool V) { photo_->SetFlag(PhotoFlagSharpen, V); }
    bool GetSmooth() const { return photo_->GetFlag(PhotoFlagSmooth); }
    void SetSmooth(bool V) { photo_->SetFlag(PhotoFlagSmooth, V); }
    bool GetBatchPrint() const { return photo_->GetFlag(PhotoFlagBatchPrint); }
    void SetBatchPrint(bool V) { photo_->SetFlag(PhotoFlagBatchPrint, V); }
    bool GetPrintWide() const { return photo_->GetFlag(PhotoFlagPrintWide); }
    void SetPrintWide(bool V) { photo_->SetFlag(PhotoFlagPrintWide, V); }
    bool GetMedianFilter() const { return photo_->GetFlag(PhotoFlagMedian); }
    void SetMedianFilter(bool V) { photo_->SetFlag(PhotoFlagMedian, V); }
    bool GetEmbossFilter() const { return photo_->GetFlag(PhotoFlagEmboss); }
    void SetEmbossFilter(bool V) { photo_->SetFlag(PhotoFlagEmboss, V); }
    bool GetStFilter() const override { return photo_->GetFlag(PhotoFlagStFilter); }
    void SetStFilter(bool V) { photo_->SetFlag(PhotoFlagStFilter, V); }
    bool GetClaheFilter() const { return photo_->GetFlag(PhotoFlagClaheFilter); }
    void SetClaheFilter(bool V) { photo_->SetFlag(PhotoFlagClaheFilter, V); }
    // 2 (letter or document) when bit 4 is set, else 1; setting 2 sets bit 4, anything else
    // clears it.
    int32_t GetImageKind() const { return photo_->GetFlag(PhotoFlagIsLetter) ? 2 : 1; }
    void SetImageKind(int32_t V) { photo_->SetFlag(PhotoFlagIsLetter, V == 2); }
    // 0 off, else the level 1..4 (bit 19 and bits 20-21).
    int32_t GetSuperFilter() const;
    void SetSuperFilter(int32_t V);

private:
    void FreeImageBlob();
    void ClearImageData();

    std::unique_ptr<TPhotoData> owned_;
    TPhotoData* photo_ = nullptr;
    HGLOBAL imageBlob_ = nullptr;
    int32_t imageBlobSize_ = 0;
    std::unique_ptr<TObImageData> imageData_;  // made on first use
};

// Installs the record's insert and update preparations and its keys as the storage controller's
// image record operations (model/storage_api/DbImageRecordHooks.h). A program with a storage
// controller calls it once at start-up.
void InstallDbImageRecordHooks();

}  // namespace orbenta
