/*
 * Builds, copies and fills the property record of an image and keeps its two thumbnail blocks.
 * Records come only from the factory functions, which take their starting filter values from the
 * shared process settings. When an image arrives, its texts and flags are set first, then tooth
 * codes and pocket index are worked out together. The pocket index later decides whether a large
 * thumbnail is built, so it has to be right before the thumbnails are. Thumbnails are raw global
 * memory handles, and the record frees the old block whenever one is replaced.
 */
#include "model/records/PhotoData.h"

#include <atomic>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/DibUtils.h"
#include "model/annotations/AnnotItem.h"
#include "model/fields/FldObjects.h"
#include "model/fields/PocketIndex.h"
#include "model/fields/ToothUtils.h"
#include "model/records/DbImage2DHelper.h"
#include "model/records/RovuduzeInferenceData.h"
#include "model/records/SecondOpinionData.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Dib.h"

namespace orbenta {

namespace {

// Pixels per metre written into a DIB without a resolution: 100 micrometres.
constexpr int32_t kDefaultPelsPerMeter = 10000;
// The same default as above in micrometres per pixel: 1000000 / 10000 = 100. The two constants
// must change together, or a defaulted record and its DIB header would disagree.
constexpr double kDefaultPixelSize = 100;
constexpr int32_t kPixelSizeWarning = 944;

bool IsLetterIndex(int32_t index) { return index >= 20000 && index <= 20999; }
bool IsColourImageIndex(int32_t index) { return index >= 10000 && index <= 19999; }

// A locked DIB's info header for the scope.
class TLockedInfoHeader {
public:
    // GlobalLock returns null on failure, so test the object before using the arrow operator.
    explicit TLockedInfoHeader(HGLOBAL dib) : dib_(dib), header_(static_cast<TBitmapInfoHeader*>(GlobalLock(dib))) {}
    ~TLockedInfoHeader()
    {
        // Unlocks only what was locked, to keep the block's lock count balanced. Copying is
        // deleted for the same reason: a second destructor would unlock once too often.
        if (header_ != nullptr) GlobalUnlock(dib_);
    }
    TLockedInfoHeader(const TLockedInfoHeader&) = delete;
    TLockedInfoHeader& operator=(const TLockedInfoHeader&) = delete;
    TBitmapInfoHeader* operator->() const { return header_; }
    explicit operator bool() const { return header_ != nullptr; }

private:
    HGLOBAL dib_;
    TBitmapInfoHeader* header_;
};

// Takes the handle by reference and nulls it, so freeing the same member twice does nothing the
// second time.
void FreeBlock(HGLOBAL& block)
{
    if (block != nullptr) GlobalFree(block);
    block = nullptr;
}

// The DIB resampled to fit a square of side; none (with the error box) when resampling fails.
HGLOBAL ResampledThumbnail(HGLOBAL dib, int32_t side)
{
    int32_t width = 0, height = 0;
    ThumbnailSizeOfDib(dib, side, width, height);
    // The caller owns the returned block.
    HGLOBAL result = ResizeDib(dib, width, height, true);
    if (result == nullptr) ShowErrorMsg("Unexpected error: image resize Failed");
    return result;
}

// Through the stored form, as the record is stored: the copy owns new items built from the same
// fields, so nothing is shared with the source.
void CopyAnnotations(TAnnotations& source, TAnnotations& target, const THvxLangIntf* lang)
{
    TMemoryStream memory;
    {
        // The inner scope ends the writer's life before the stream is rewound and read.
        TObFldObjects writer(memory, lang, false);
        // Writer and reader must use the same header mode, or the reader would not understand what
        // was written.
        writer.FieldHeaderMode = TFieldHeaderMode::New;
        writer.WriteAnnotationsRecord(source);
    }
    // Writing leaves the position at the end of the data; without the rewind the reader would
    // start there.
    memory.SetPosition(0);
    TObFldObjects reader(memory, lang, false);
    reader.FieldHeaderMode = TFieldHeaderMode::New;
    TFieldHeader header;
    reader.ReadAnnotationList(reader.ReadFieldHeader(header), target);
}

}  // namespace

TPhotoDataSettings& PhotoDataSettings()
{
    // Created on the first call and shared by all callers through the reference. A change affects
    // later reads, while existing records keep the filter values they copied when made.
    static TPhotoDataSettings settings;
    return settings;
}

// --- construction and copying -------------------------------------------------------------------

namespace {
// Atomic because records may be created and destroyed on different threads.
std::atomic<int32_t> liveRecords{0};
}  // namespace

int32_t TPhotoData::LiveCount() { return liveRecords.load(); }

TPhotoData::TPhotoData()
    : Annotations(std::make_unique<TAnnotations>()), SecondOpinion(std::make_unique<TSecondOpinionData>()),
      Inference(std::make_unique<TObRovuduzeInferenceData>())
{
    ++liveRecords;
}

TPhotoData::~TPhotoData()
{
    --liveRecords;
    // The handles are raw and need freeing here; the annotation, second-opinion and inference
    // objects are released by their smart pointers.
    FreeBlock(Thumbnail);
    FreeBlock(LargeThumbnail);
}

std::unique_ptr<TPhotoData> TPhotoData::CreateFor(const std::string& PatientId, const std::string& ImageId,
                                                  int32_t VNumber, const THvxLangIntf* Lang)
{
    // The constructor is private, so std::make_unique cannot reach it and plain new is used inside
    // the member function.
    std::unique_ptr<TPhotoData> photo(new TPhotoData());
    photo->PatientId = PatientId;
    photo->ImageId = ImageId;
    photo->VNumber = VNumber;
    photo->Lang = Lang;
    const TPhotoDataSettings& settings = PhotoDataSettings();
    photo->Display.StFilterThreshold = settings.StFilterThreshold;
    photo->Display.StFilterArea = settings.StFilterArea;
    photo->Display.StFilterEffect = settings.StFilterEffect;
    return photo;
}

std::unique_ptr<TPhotoData> TPhotoData::CreateFull(const std::string& PatientId, TDateTime BirthDate,
                                                   const std::string& FirstName, const std::string& LastName,
                                                   const std::string& ImageId, int32_t VNumber,
                                                   const THvxLangIntf* Lang)
{
    std::unique_ptr<TPhotoData> photo = CreateFor(PatientId, ImageId, VNumber, Lang);
    photo->BirthDate = BirthDate;
    photo->FirstName = FirstName;
    photo->LastName = LastName;
    return photo;
}

std::unique_ptr<TPhotoData> TPhotoData::CreateEmpty(const THvxLangIntf* Lang) { return CreateFor("", "", 0, Lang); }

std::unique_ptr<TPhotoData> TPhotoData::Clone(const TPhotoData& Source, bool ClearImageId)
{
    // Lang has to be given here: Assign does not copy it, yet uses this record's own Lang to
    // rewrite the annotations.
    std::unique_ptr<TPhotoData> copy = CreateEmpty(Source.Lang);
    copy->Assign(Source);
    if (ClearImageId) copy->ImageId.clear();
    return copy;
}

void TPhotoData::Assign(const TPhotoData& Source)
{
    // Assigning a record to itself would read the annotations back into the very list they were
    // written from.
    if (&Source == this) return;
    ClinicId = Source.ClinicId;
    PatientId = Source.PatientId;
    ImageId = Source.ImageId;
    CreatedTime = Source.CreatedTime;
    ChangedTime = Source.ChangedTime;
    ToothCodes = Source.ToothCodes;
    ImageStatus = Source.ImageStatus;
    Doctor = Source.Doctor;
    Notes = Source.Notes;
    Diagnose = Source.Diagnose;
    // Copied together with Notes, so the has-notes bit stays as consistent with the text as it was
    // in the source.
    Flags = Source.Flags;
    Display = Source.Display;
    PocketIndex = Source.PocketIndex;
    PocketSeq = Source.PocketSeq;
    ImageGuid = Source.ImageGuid;
    ImageFormat = Source.ImageFormat;
    ExtraValue = Source.ExtraValue;
    SourceId = Source.SourceId;
    CopyAnnotations(*Source.Annotations, *Annotations, Lang);
    SecondOpinion->Assign(*Source.SecondOpinion, true);
    Inference->Assign(*Source.Inference);
}

IAnnotationList* TPhotoData::GetAnnotations() { return Annotations.get(); }

TIntensityRecord TPhotoData::GetIntensity() const
{
    // The enhance type is narrowed to 8 bits, so only values from 0 to 255 come through unchanged.
    // ParmC is not part of the result.
    return {static_cast<uint8_t>(Display.EnhanceType), Display.Shadow, Display.Highlight, Display.Gamma};
}

HRESULT TPhotoData::QueryInterface(const TGUID& iid, void** obj)
{
    if (obj == nullptr) return E_NOINTERFACE;
    // Both ids yield the same IPhotoData pointer. No reference is counted, so the pointer is good
    // only while the record's owner keeps the record.
    if (iid == IPhotoData::IID || iid == IInterface::IID) {
        *obj = static_cast<IPhotoData*>(this);
        return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
}

// --- filling and DIB helpers --------------------------------------------------------------------

void TPhotoData::SetFromAcquisition(const std::string& ImageId, const std::string& ToothText, TDateTime CreatedTime,
                                    const std::string& Doctor, HGLOBAL Dib, const TStringList& Notes,
                                    const std::string& SourceId)
{
    // The parameters hide the members of the same name, hence the explicit this.
    this->ImageId = ImageId;
    this->CreatedTime = CreatedTime;
    this->Notes = Notes.Text();
    SetFlag(PhotoFlagHasNotes, !this->Notes.empty());
    SetFlag(PhotoFlagRowOrder, true);
    this->Doctor = Doctor;
    this->SourceId = SourceId;
    // The text is converted to FDI first because the pocket index is derived from the converted
    // codes. With a null Dib the class comes from the current thumbnail.
    SetToothCodesAndIndex(external2fdi(ToothText, PhotoDataSettings().ToothNumberingSystem), Dib);
}

bool TPhotoData::ReadPixelSizeFromDib(HGLOBAL Dib, bool Quiet)
{
    TLockedInfoHeader header(Dib);
    // When the block cannot be locked, the pixel size stays as it was and no warning appears.
    if (!header) return false;
    // Both directions must be given; a single zero discards the other value too. Example: 20000
    // pixels per metre gives 1000000 / 20000 = 50 micrometres.
    if (header->biXPelsPerMeter != 0 && header->biYPelsPerMeter != 0) {
        Display.XMuPerD = 1000000.0 / header->biXPelsPerMeter;
        Display.YMuPerD = 1000000.0 / header->biYPelsPerMeter;
        return true;
    }
    Display.XMuPerD = Display.YMuPerD = kDefaultPixelSize;
    // This changes the caller's DIB even when Quiet is set. A second read of the same DIB
    // therefore finds 10000, returns true and does not warn again.
    header->biXPelsPerMeter = header->biYPelsPerMeter = kDefaultPelsPerMeter;
    if (!Quiet) ShowWarningMsg(GetLangStr(kPixelSizeWarning));
    return false;
}

bool TPhotoData::WritePixelSizeToDib(HGLOBAL Dib)
{
    TLockedInfoHeader header(Dib);
    if (!header) return true;
    // One missing direction resets both, and the record itself is corrected along with the header.
    if (Display.XMuPerD == 0 || Display.YMuPerD == 0) {
        Display.XMuPerD = Display.YMuPerD = kDefaultPixelSize;
        header->biXPelsPerMeter = header->biYPelsPerMeter = kDefaultPelsPerMeter;
        ShowWarningMsg(GetLangStr(kPixelSizeWarning));
        return true;
    }
    // The header holds whole numbers, so a size may shift slightly on the way through: 33
    // micrometres becomes 30303 pixels per metre, which reads back as about 33.00003.
    header->biXPelsPerMeter = static_cast<int32_t>(Round(1000000.0 / Display.XMuPerD));
    header->biYPelsPerMeter = static_cast<int32_t>(Round(1000000.0 / Display.YMuPerD));
    return true;
}

// --- pocket index and tooth codes ---------------------------------------------------------------

void TPhotoData::ApplyPocketIndex(int32_t Index, bool RewriteToothCodes)
{
    bool isDocument = false;
    // The isDocument result is required by the call but not used here.
    PocketIndex = ResolvePocketIndex(Index, Thumbnail, isDocument);
    // Tested on the resolved index, not on the Index argument, which may be the placeholder for
    // "take the thumbnail's class".
    SetFlag(PhotoFlagIsLetter, IsLetterIndex(PocketIndex));
    if (RewriteToothCodes) ToothCodes = PocketIndexToPosition(PocketIndex);
}

void TPhotoData::SetToothCodesAndIndex(const std::string& Codes, HGLOBAL Dib)
{
    const int32_t imageClass = PocketIndexFromDib(Dib != nullptr ? Dib : Thumbnail);
    const std::string lower = LowerCase(Codes);
    int quadrant = 0, position = 0;
    // Passing false keeps ApplyPocketIndex from replacing the codes with the position text of the
    // index; the given codes are stored just below. Quadrant and position are outputs not needed
    // here.
    ApplyPocketIndex(PocketIndexOfImage(lower, imageClass, quadrant, position), false);
    ToothCodes = lower;
}

// --- thumbnails ---------------------------------------------------------------------------------

void TPhotoData::BuildThumbnails(TPhotoData& Record, HGLOBAL Dib)
{
    // Both old thumbnails go first, so a null DIB or a failed step leaves an empty thumbnail, not
    // one of an earlier image.
    Record.FreeThumbnail();
    Record.FreeLargeThumbnail();
    if (Dib == nullptr) return;
    const TPhotoDataSettings& settings = PhotoDataSettings();
    if (HGLOBAL small = ResampledThumbnail(Dib, settings.SmallThumbSize)) {
        // From here the record owns the block.
        Record.SetThumbnail(small, static_cast<int32_t>(GlobalSize(small)));
    }
    // Relies on PocketIndex being set already. A record outside 10000 to 19999, or a greyscale
    // DIB, ends up with the small thumbnail only.
    if (!IsColourImageIndex(Record.PocketIndex) || DibHandleIsGrayScale(Dib)) return;
    HGLOBAL large = ResampledThumbnail(Dib, settings.LargeThumbSize);
    if (large == nullptr) return;
    size_t bytes = GlobalSize(large);
    HGLOBAL compressed = nullptr;
    int32_t format = PhotoFormatDib;
    switch (settings.IOLargeThumbCompressMode) {
        case 1:
            // Large thumbnails are expanded with bit 3 alone, as every installation stores them.
            compressed = CompressDibToStoredJpeg(large, settings.IOLargeThumbCompressFact, PhotoFlagRowOrder, bytes, 0);
            format = PhotoFormatJpeg;
            break;
        case 2:
            compressed = ZipDibHandle(large, GlobalSize(large), bytes, 0);
            format = PhotoFormatZip;
            break;
        case 3:
            compressed = CompressDibToJpeg2000(large, settings.IOLargeThumbCompressFact, bytes, 0);
            format = PhotoFormatJpeg2000;
            break;
        // Any other mode leaves compressed null, so the branch below stores the plain DIB.
        default: break;
    }
    if (compressed != nullptr) {
        // The resampled block still belongs to this function, so it is freed before the coded one
        // takes its place.
        GlobalFree(large);
        large = compressed;
    } else {
        // Kept uncompressed when the coder failed (it reported why).
        format = PhotoFormatDib;
        // Measured again because the coder was given bytes to write to; the format is likewise
        // reset from the one chosen in the switch.
        bytes = GlobalSize(large);
    }
    Record.SetLargeThumbnail(large, static_cast<int32_t>(bytes), format);
}

void TPhotoData::SetThumbnail(HGLOBAL Handle, int32_t Size)
{
    // Setting the handle already held only updates the size. Without the test the block would be
    // freed and its dead handle stored.
    if (Handle != Thumbnail) FreeBlock(Thumbnail);
    Thumbnail = Handle;
    ThumbnailSize = Size;
}

// Swaps the block only; the recorded size stays as it was.
void TPhotoData::SetThumbnailHandle(HGLOBAL Handle) { SetThumbnail(Handle, ThumbnailSize); }

void TPhotoData::FreeThumbnail()
{
    FreeBlock(Thumbnail);
    ThumbnailSize = 0;
}

void TPhotoData::SetLargeThumbnail(HGLOBAL Handle, int32_t Size, int32_t Format)
{
    SetLargeThumbnailHandle(Handle);
    LargeThumbnailSize = Size;
    LargeThumbnailFormat = Format;
}

void TPhotoData::SetLargeThumbnailHandle(HGLOBAL Handle)
{
    // Same guard as for the small thumbnail. Size and format are left alone here, and
    // SetLargeThumbnail fills them in afterwards.
    if (Handle != LargeThumbnail) FreeBlock(LargeThumbnail);
    LargeThumbnail = Handle;
}

void TPhotoData::FreeLargeThumbnail()
{
    FreeBlock(LargeThumbnail);
    LargeThumbnailSize = 0;
    LargeThumbnailFormat = 0;
}

void TPhotoData::MakeThumbnail(HGLOBAL Blob, int32_t Size, int32_t Format)
{
    // Freed before the blob is read, so Blob must not be the record's own small thumbnail.
    FreeThumbnail();
    // A negative size is refused here because the cast to size_t below would turn it into a huge
    // one.
    if (Blob == nullptr || Size < 0) return;
    HGLOBAL dib = nullptr;
    size_t bytes = 0;
    if (GetExpandedDib(Flags, Blob, static_cast<size_t>(Size), bytes, Format, dib, true, 0) && dib != nullptr) {
        SetThumbnail(dib, static_cast<int32_t>(bytes));
    }
}

// --- display helpers ----------------------------------------------------------------------------

std::string TPhotoData::GetDisplayId() const
{
    return VNumber != 0 ? "v" + std::to_string(VNumber) : UnpadIdKey(ImageId);
}

std::string TPhotoData::GetCreatedDateText() const
{
    // An image without a date (a preview of a file not stored yet) shows none, not the null date.
    if (CreatedTime == 0) return {};
    std::string text = FormatDateTime("ddddd", CreatedTime, ProgramFormatSettings());
    // Without a birth date the age is left out, even when the setting asks for it.
    if (!PhotoDataSettings().DisplayAgeInImageDate || BirthDate == 0) return text;
    uint16_t createdYear = 0, createdMonth = 0, createdDay = 0, birthYear = 0, birthMonth = 0, birthDay = 0;
    DecodeDate(CreatedTime, createdYear, createdMonth, createdDay);
    DecodeDate(BirthDate, birthYear, birthMonth, birthDay);
    int months = int(createdMonth) - int(birthMonth);
    int years = int(createdYear) - int(birthYear);
    // Borrows a year when the birth month is later than the creation month. Born in November 2010,
    // taken in February 2020: 2 - 11 = -9 becomes 3, and 10 years become 9, shown as "(9-3)". Only
    // calendar months count; the days are ignored.
    if (months < 0) {
        months += 12;
        --years;
    }
    return text + " (" + std::to_string(years) + "-" + std::to_string(months) + ")";
}

// Cuts at the first carriage return. When there is none, find returns npos and substr gives the
// whole text.
std::string TPhotoData::GetNotesFirstLine() const { return Notes.substr(0, Notes.find('\r')); }

int32_t TPhotoData::ComparePhotoDataByTime(const TPhotoData& A, const TPhotoData& B)
{
    if (A.CreatedTime > B.CreatedTime) return -1;
    if (A.CreatedTime < B.CreatedTime) return 1;
    // The id breaks ties so that images with equal times keep a fixed order. The comparison is by
    // bytes, not by number: "9" ranks above "12" unless both are padded to the same length.
    const int cmp = A.ImageId.compare(B.ImageId);
    if (cmp > 0) return -1;
    if (cmp < 0) return 1;
    return 0;
}

}  // namespace orbenta
