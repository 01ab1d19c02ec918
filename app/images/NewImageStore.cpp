/*
 * Turns image data into a stored record of the current patient and lets the main window show it.
 * InsertPhotoFromDib and StoreWhitenedImage prepare a record and a compression pair, and both end
 * in InsertNewPhoto, which decodes the data for display, has StoreImage compress and write it, and
 * on success gives the record to the patient's list and runs AfterPhotoInserted. Global memory
 * blocks change owner on the way. A handle variable set to null marks that its block was passed on
 * or freed, so the order of hand-over and freeing matters.
 */
#include "app/images/NewImageStore.h"

#include <utility>

#include "app/images/ImageStoreHost.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/TextUtils.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/dib/DibHelpers.h"
#include "model/annotations/AnnotItem.h"
#include "model/fields/PocketIndex.h"
#include "model/records/PatientData.h"
#include "model/records/SecondOpinionData.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/Format.h"
#include "model/records/DbImage2D.h"

namespace orbenta {
namespace {

void ErrorBox(const std::string& Text) { AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }

// Keeps a global memory block locked for as long as the object lives and leaves the block itself
// to its owner. When the lock fails, dib and Header() are null, so users test for that before
// reading. Copying is forbidden because a copy would unlock the block once more.
struct TDibView {
    explicit TDibView(HGLOBAL Block) : block(Block), dib(GlobalLock(Block)) {}
    ~TDibView()
    {
        if (dib) GlobalUnlock(block);
    }
    TDibView(const TDibView&) = delete;
    TDibView& operator=(const TDibView&) = delete;
    const TBitmapInfoHeader* Header() const { return static_cast<const TBitmapInfoHeader*>(dib); }
    HGLOBAL block;
    void* dib;
};

// Picks out the DIBs whose palette entries have to survive exactly. A gray 8-bit DIB for which
// DibNumColors gives 256 meets neither test and may be coded as JPEG, while a gray one with 16
// entries or an 8-bit one with a colour palette goes to zlib.
bool NeedsLosslessStorage(HGLOBAL Dib)
{
    TDibView locked(Dib);
    if (locked.dib == nullptr) return false;
    const int32_t colours = DibNumColors(locked.dib);
    const bool colourPalette8 = DibBitCount(locked.dib) == 8 && colours > 0 && !DibHasGrayPalette(locked.dib, 0);
    return colourPalette8 || (colours >= 1 && colours <= 255);
}

// The pixel size in micrometres from the DIB's resolution; 100 each without one.
void SetPixelSizeFromDib(TPhotoData& Photo, const TBitmapInfoHeader& Header)
{
    // The two directions are taken together: with only one of them filled in, both fall back to
    // 100. 20000 pixels per metre give 1000000 / 20000 = 50 micrometres per pixel.
    if (Header.biXPelsPerMeter != 0 && Header.biYPelsPerMeter != 0) {
        Photo.Display.XMuPerD = 1000000.0 / Header.biXPelsPerMeter;
        Photo.Display.YMuPerD = 1000000.0 / Header.biYPelsPerMeter;
    } else {
        Photo.Display.XMuPerD = 100;
        Photo.Display.YMuPerD = 100;
    }
}

// Hands the new image to the windows that show its class.
void ShowNewImage(IImageStoreHost& Host, TDbImage2D& Image, TPhotoData& Photo, HGLOBAL& Dib)
{
    const TDbImageBlob large = Image.GetLargeThumbnail();
    if (large.Handle != nullptr && large.Format != StoredFormatDib2 && large.Format != StoredFormatDib) {
        HGLOBAL largeDib = nullptr;
        size_t largeSize = 0;
        if (GetExpandedDib(ImageFlagNormalRows, large.Handle, static_cast<size_t>(large.Size), largeSize, large.Format,
                           largeDib, true, 1)) {
            Image.SetBitmap(DbBlobLargeThumbnail,
                            {0, DbBlobLargeThumbnail, largeDib, static_cast<int32_t>(largeSize), StoredFormatDib2});
        }
    }
    Host.AddToThumbnailList(Photo, true);
    const int32_t index = Photo.PocketIndex;
    // Emptying the caller's variable marks the hand-over: the window owns the block from here, and
    // the clean-up at the end of InsertNewPhoto finds nothing to free.
    HGLOBAL shown = std::exchange(Dib, nullptr);
    if (index >= 20000 && index <= 20999) {
        Host.ShowDibInWindow(TImageWindowKind::iwkDocument, shown, Photo);
    } else if (index >= 21000 && index <= 21999) {
        Host.ShowDibInWindow(TImageWindowKind::iwkPanoramic, shown, Photo);
    } else if (index >= 22000 && index <= 22999) {
        Host.ShowDibInWindow(TImageWindowKind::iwkCeph, shown, Photo);
    } else {
        Host.ShowInImageArea(shown, Photo);
    }
}

void SendPhotoAddedLink(IImageStoreHost& Host, const TPhotoData& Photo, const TPatientData& Patient)
{
    int quadrant = 0;
    int position = 0;
    // Quadrant and position are filled in by this call along with the index, and all three go into
    // the message. An index that is still not computed is sent as 0.
    int32_t index = PocketIndexFromPosition(Photo.ToothCodes, Photo.PocketIndex, quadrant, position);
    if (index == PocketIndexNotComputed) index = 0;
    const std::optional<std::string> message =
        FormatPhotoAddedMessage(LinkClassOfPocketIndex(Photo.PocketIndex), Host.CurrentClinicID(),
                                Patient.PatientSrcID, Photo.GetDisplayId(), quadrant, position, index);
    if (message) {
        Host.SendAdminNotification(*message);
    } else {
        LogDatabase("photoadded not sent: the patient link id holds a field separator or a line break", 0);
    }
}

// Stores the record with the data, asking to retry while the write fails. Compressed: the
// compressed copy made for the write (none when the data went as given); the caller frees it.
bool StoreImage(IO3DbInsertConnection& Insert, TDbImage2D& Image, HGLOBAL Data, size_t Size,
                int32_t Kind, TCompressionSetting Compression, bool Silent, HGLOBAL& Compressed)
{
    // Each pass starts again from Data, which the coders leave as it was, so a retry after a
    // failed write codes the DIB afresh. The loop ends on a successful write, a coder without a
    // result, a silent failure or the answer no.
    for (;;) {
        TStoredImageBlock stored{Data, Size, Kind};
        if (Kind == StoredFormatDib2) {
            // The copy of the previous pass goes first, otherwise a retry would leave a block
            // behind. GlobalFree returns null on success, which also clears the variable.
            if (Compressed != nullptr) Compressed = GlobalFree(Compressed);
            uint32_t flags = Image.PhotoData().Flags;
            stored = CompressDibForStorage(Data, Compression, Size, flags, Silent ? 1 : 0);
            Image.PhotoData().Flags = flags;
            if (stored.Data == nullptr) return false;  // the coder reported why
            // Without compression the block to store is Data itself, which stays the caller's;
            // only a separate block is reported back for freeing.
            if (stored.Data != Data) Compressed = stored.Data;
        }
        Image.SetImageBitmap({0, DbBlobImage, stored.Data, static_cast<int32_t>(stored.Size), stored.Kind});
        try {
            std::string imageId;
            std::string guid;
            int32_t vnumber = 0;
            Insert.InsertImage2D(Image, false, 0, imageId, guid, vnumber);
            // The image object only borrowed the block for the write. It has to let go of it here
            // and after an exception, because Data and the compressed copy are freed by
            // InsertNewPhoto or its caller.
            Image.ForgetBitmap(DbBlobImage);
            Image.SetImageId(imageId);
            Image.SetImageGuid(guid);
            Image.SetVNumber(vnumber);
            return true;
        } catch (const std::exception& error) {
            Image.ForgetBitmap(DbBlobImage);
            const std::string text = error.what();
            if (Silent) {
                LogDatabase("InsertNewPhoto: " + text, 0);
                return false;
            }
            if (AppMessageDlg(text + "\r\n\r\n" + GetLangStr(1432), TMsgDlgType::mtError, mbYesNo, 0) != mrYes) {
                return false;
            }
        }
    }
}

}  // namespace

TStoredImageBlock CompressDibForStorage(HGLOBAL Dib, TCompressionSetting Compression, size_t DibSize,
                                        uint32_t& Flags, int32_t ErrorMode)
{
    // Comes before the palette test, so these two settings store a DIB of any layout unchanged,
    // and the result shares the caller's handle. JPEG 2000 at 100 is not included and still goes
    // through its coder.
    if (Compression.Mode == CompressionNone || (Compression.Mode == CompressionJpeg && Compression.Quality == 100)) {
        return {Dib, DibSize, StoredFormatDib2};
    }
    TStoredImageBlock result;
    // The palette test outranks the configured mode: with JPEG at 80, a 4-bit DIB with 16 entries
    // is stored as zlib data.
    if (NeedsLosslessStorage(Dib) || Compression.Mode == CompressionZip) {
        result.Data = ZipDibHandle(Dib, DibSize, result.Size, ErrorMode);
        result.Kind = StoredFormatZip;
    } else if (Compression.Mode == CompressionJpeg) {
        // Bit 13: the DIB's picture as an upright JPEG file, as every reader expects it.
        result.Data =
            CompressDibToStoredJpeg(Dib, Compression.Quality, Flags | ImageFlagJpegData, result.Size, ErrorMode);
        if (result.Data != nullptr) Flags |= ImageFlagJpegData;
        result.Kind = StoredFormatJpeg;
    } else if (Compression.Mode == CompressionJpeg2000) {
        result.Data = CompressDibToJpeg2000(Dib, Compression.Quality, result.Size, ErrorMode);
        result.Kind = StoredFormatJpeg2000;
    }
    if (result.Data == nullptr) return {};
    return result;
}

// The page numbers do not follow the order of the ranges: index 20500 gives page 5, 21500 page 3
// and 22500 page 4. InsertNewPhoto takes 0 as no page to switch to.
int32_t StatusViewPageOfPocketIndex(int32_t PocketIndex)
{
    if (PocketIndex >= 0 && PocketIndex <= 9999) return 1;
    if (PocketIndex >= 10000 && PocketIndex <= 19999) return 2;
    if (PocketIndex >= 20000 && PocketIndex <= 20999) return 5;
    if (PocketIndex >= 21000 && PocketIndex <= 21999) return 3;
    if (PocketIndex >= 22000 && PocketIndex <= 22999) return 4;
    return 0;
}

// Not interchangeable with the pages above: 20500 gives 3 here but 5 there, and 21500 gives 4 here
// but 3 there. Only the first two ranges, and 0 for none, agree.
int32_t LinkClassOfPocketIndex(int32_t PocketIndex)
{
    if (PocketIndex >= 0 && PocketIndex <= 9999) return 1;
    if (PocketIndex >= 10000 && PocketIndex <= 19999) return 2;
    if (PocketIndex >= 20000 && PocketIndex <= 20999) return 3;
    if (PocketIndex >= 21000 && PocketIndex <= 21999) return 4;
    if (PocketIndex >= 22000 && PocketIndex <= 22999) return 5;
    return 0;
}

std::optional<std::string> FormatPhotoAddedMessage(int32_t ClassNo, int32_t ClinicID, const std::string& PatientSrcID,
                                                   const std::string& DisplayId, int Quadrant, int Position,
                                                   int32_t PocketIndex)
{
    for (const std::string* field : {&PatientSrcID, &DisplayId}) {
        if (field->find_first_of("|\r\n") != std::string::npos) return std::nullopt;
    }
    // Quadrant and position share one field without a separator, so quadrant 2 and position 6
    // appear as 26.
    return Format("photoadded|%d|%d|%s|%s|%d%d|%d", ClassNo, ClinicID, PatientSrcID, DisplayId, Quadrant, Position,
                  PocketIndex);
}

bool InsertNewPhoto(IImageStoreHost& Host, std::unique_ptr<TPhotoData>& Photo, HGLOBAL& Data, size_t Size,
                    int32_t Kind, TCompressionSetting Compression, bool Silent, bool SwitchStatusView,
                    bool UpdatePatient, int32_t NewStatusIndex, const std::string& SourceName)
{
    LogDatabase("InsertNewPhoto", 1);
    const TProgramSettings& settings = Host.Settings();
    if (!Silent && settings.OnOff && !settings.NewPhotoSound.empty()) Host.PlaySoundFile(settings.NewPhotoSound);
    IntfPtr<IO3DbInsertConnection> insert = Host.Storage().GetInterface<IO3DbInsertConnection>();
    if (!insert) {
        if (!Silent) ErrorBox("Database is not writable");
        return false;
    }
    TPatientData* patient = Host.CurrentPatient();
    if (patient == nullptr || !Photo || Data == nullptr) return false;
    // A window that works on one patient stores to that one alone.
    if (const std::string refusal = Host.StoreRefusal(); !refusal.empty()) {
        if (Silent)
            LogDatabase(refusal, 0);
        else
            ErrorBox(refusal);
        return false;
    }
    TPhotoData& photo = *Photo;
    if (Size == 0) Size = GlobalSize(Data);

    TDbImage2D image(GlobalLangManager.get());
    image.AttachPhotoData(photo);
    image.SetClinicId(Host.CurrentClinicID());

    // A DIB that the decoder would turn is copied, so that the data stored stays as given.
    HGLOBAL dib = nullptr;
    size_t dibSize = 0;
    const bool copy = ExpandedDibNeedsFlip(photo.Flags, Kind);
    // Decoding comes before the write for two reasons: unreadable data is turned away while
    // nothing is stored, and the DIB is needed below for the pocket index and later for the
    // display.
    if (!GetExpandedDib(photo.Flags, Data, Size, dibSize, Kind, dib, copy, 1)) {
        // Never silently: an imported file would vanish without a word.
        const std::string text = SourceName.empty() ? "cannot decode image" : "cannot decode image " + SourceName;
        if (Silent) {
            LogDatabase(text, 0);
        } else {
            ErrorBox(text);
        }
        return false;
    }
    // A DIB that needs no turn may come back as the very block passed in. This has to be
    // remembered now, since dib is emptied once a window takes it and the freeing at the end
    // depends on whether there were one or two blocks.
    const bool dibIsData = dib == Data;

    // Index and tooth codes fill each other in: a missing index is derived from the teeth and the
    // DIB, and missing teeth are derived from a given index. When both are given, neither is
    // touched.
    if (photo.PocketIndex == PocketIndexNotComputed) {
        int quadrant = 0;
        int position = 0;
        photo.PocketIndex = PocketIndexOfImage(photo.ToothCodes, PocketIndexFromDib(dib), quadrant, position);
    } else if (photo.ToothCodes.empty()) {
        photo.ToothCodes = PocketIndexToPosition(photo.PocketIndex);
    }
    if (!Silent && SwitchStatusView) {
        const int32_t page = StatusViewPageOfPocketIndex(photo.PocketIndex);
        if (page != 0 && Host.StatusViewPage() != page) Host.SelectStatusView(page);
    }
    photo.BirthDate = patient->BirthDate;
    if (photo.ImageGuid.empty()) photo.ImageGuid = NewGuidStr(true, true);

    HGLOBAL compressed = nullptr;
    const bool stored = StoreImage(*insert, image, Data, Size, Kind, Compression, Silent, compressed);
    if (stored) {
        // Photo is emptied here, but the reference photo stays usable because the patient's list
        // now holds the record. This has to come before AfterPhotoInserted, which has the
        // patient's images counted again.
        std::unique_ptr<TPhotoData> owned = std::move(Photo);
        patient->Photos.AddPhoto(owned);
        if (Silent) {
            image.FreeAllBitmaps();
        } else {
            ShowNewImage(Host, image, photo, dib);
            if (settings.Use2WayLink) SendPhotoAddedLink(Host, photo, *patient);
        }
        AfterPhotoInserted(Host, photo, UpdatePatient, NewStatusIndex);
    }

    Host.ClearStatusText();
    if (compressed != nullptr) GlobalFree(compressed);
    if (stored) {
        // When dib is a block of its own, Data is freed here. When both are one block, it either
        // went to a window, which left dib null, or is freed through dib below, so it is released
        // once in either case.
        if (!dibIsData) GlobalFree(Data);
        Data = nullptr;
    }
    // The DIB went to a window unless silent; a copy made for the display is ours to free.
    if (dib != nullptr && !(dibIsData && !stored)) GlobalFree(dib);
    return stored;
}

void AfterPhotoInserted(IImageStoreHost& Host, TPhotoData& Photo, bool UpdatePatient, int32_t NewStatusIndex)
{
    TPatientData* patient = Host.CurrentPatient();
    if (patient == nullptr) return;
    Host.SetToothChartMask(patient->ImgStatusMask);
    Host.UpdateStatusViewButtons(true);
    if (!UpdatePatient) return;
    // 0 keeps the status the patient has. The assignment has to precede SavePatientRecord, or the
    // new status would not be saved with the record.
    if (NewStatusIndex != 0) patient->StatusIndex = NewStatusIndex;
    Host.SavePatientRecord();
    Host.RefreshImageCommands();
    Host.ShowPhotoInStatusView(Photo);
    Host.RefreshPatientButtons();
    Host.QueueForCloudAnalysis(Photo, patient->PatientSrcID);
}

std::optional<TCompressionSetting> StorageCompressionForDib(const TSharedImageSettings& Settings, const void* Dib)
{
    const auto* header = static_cast<const TBitmapInfoHeader*>(Dib);
    const auto pair = [](int32_t Mode, int32_t Quality) {
        return TCompressionSetting{static_cast<uint8_t>(Mode), Quality};
    };
    // The order matters: a 4-bit DIB counts as a document even with a gray palette, because this
    // test comes first. An 8-bit DIB with a colour palette passes all three tests by and gets no
    // pair.
    if (header->biPlanes > 1 || header->biBitCount < 8) return pair(Settings.DocCompressMode, Settings.DocCompressFact);
    if (DibHasGrayPalette(Dib, 0)) return pair(Settings.XRImageCompressMode, Settings.XRImageCompressFact);
    if (header->biPlanes == 1 && header->biBitCount == 24) {
        return pair(Settings.IOImageCompressMode, Settings.IOImageCompressFact);
    }
    return std::nullopt;
}

bool InsertPhotoFromDib(IImageStoreHost& Host, HGLOBAL& Data, int32_t Kind, int32_t PocketIndex,
                        TDateTime CreatedTime, const std::string& ToothCodes, const std::string& Notes,
                        const std::string& SourceName, bool SwitchStatusView)
{
    TPatientData* patient = Host.CurrentPatient();
    if (patient == nullptr || Data == nullptr) {
        if (Data != nullptr) Data = GlobalFree(Data);
        return false;
    }
    std::unique_ptr<TPhotoData> photo = patient->Photos.NewPhoto();
    photo->PocketIndex = PocketIndex;
    photo->CreatedTime = CreatedTime;
    photo->Flags = ImageFlagNormalRows;
    photo->ToothCodes = ToothCodes;
    photo->Notes = Notes;
    TCompressionSetting compression;
    bool usable = true;
    if (Kind == StoredFormatJpeg) {
        if (IsImageHandleGray(Data)) {
            const std::string question =
                GetLangStr(1629) + "\r\n" + GetLangStr(1630) + "\r\n\r\n" + GetLangStr(1631);
            if (AppMessageDlg(question, TMsgDlgType::mtConfirmation, mbOKCancel, 0) == mrOk) {
                size_t size = GlobalSize(Data);
                JpegTransformInPlace(Data, size);
            }
        }
        compression = {CompressionJpeg, 80};
        photo->SetFlag(ImageFlagJpegData, true);
    } else if (Kind == StoredFormatJpeg2000) {
        compression = {CompressionJpeg2000, 80};
        photo->SetFlag(ImageFlagJpegData, false);
    } else {
        // The lock ends with this branch, before InsertNewPhoto gets the block and may pass it on
        // or free it.
        TDibView locked(Data);
        const TBitmapInfoHeader* header = locked.Header();
        if (header == nullptr) {
            usable = false;
        } else {
            SetPixelSizeFromDib(*photo, *header);
            if (header->biPlanes > 1 || header->biBitCount < 8) {
                photo->SetFlag(ImageFlagDocument, true);
                // A 1-bit scan without an index is filed under documents; an index given by the
                // caller is kept.
                if (photo->PocketIndex == PocketIndexNotComputed) photo->PocketIndex = PocketClassDocument;
            } else {
                photo->SetFlag(ImageFlagDocument, false);
            }
            const std::optional<TCompressionSetting> pair = StorageCompressionForDib(Host.ImageSettings(), locked.dib);
            if (pair) {
                compression = *pair;
            } else {
                ErrorBox(Format("Unable to Handle this image type: %d planes, %d bitsperpixel.",
                                int32_t(header->biPlanes), int32_t(header->biBitCount)));
                usable = false;
            }
        }
    }
    // A size of 0 makes InsertNewPhoto measure the block itself. It empties Data on success, so
    // the next line frees only a block that was not stored.
    const bool stored = usable && InsertNewPhoto(Host, photo, Data, 0, Kind, compression, false, SwitchStatusView,
                                                 true, 0, SourceName);
    if (!stored && Data != nullptr) Data = GlobalFree(Data);
    Host.RepaintMainWindow();
    return stored;
}

bool StoreWhitenedImage(IImageStoreHost& Host, const TPhotoData& Source, HGLOBAL& Dib,
                        double SourcePixelsPerResultPixel)
{
    TPatientData* Patient = Host.CurrentPatient();
    // Doubles as the go-ahead: it stays empty without a patient or a DIB, when the block cannot be
    // locked and when the layout has no setting, and these cases share the exit that frees the
    // DIB.
    std::optional<TCompressionSetting> Compression;
    if (Patient && Dib) {
        TLockedDib Locked(Dib);
        if (Locked) Compression = StorageCompressionForDib(Host.ImageSettings(), Locked.Dib());
    }
    if (!Compression) {
        if (Dib) Dib = GlobalFree(Dib);
        return false;
    }
    std::unique_ptr<TPhotoData> Photo = Patient->Photos.NewPhoto();
    // Assign brings over the source's fields, and what belongs to the source alone is reset below.
    // A field added to the record that is particular to one image needs a reset here as well.
    Photo->Assign(Source);
    // A new image of its own: its own keys and time; the DIB already shows the display settings
    // and has its own size, so the source's settings, annotations and analysis do not apply.
    Photo->IsNewRecord = true;
    Photo->ImageId.clear();
    Photo->ImageGuid.clear();
    Photo->CreatedTime = Now();
    Photo->ChangedTime = Photo->CreatedTime;
    Photo->Flags = ImageFlagNormalRows;
    TPhotoDisplayRecord Display;
    // When one result pixel covers two source pixels of 50 micrometres, it measures 100, so
    // lengths on the new image agree with the source.
    Display.XMuPerD = Source.Display.XMuPerD * SourcePixelsPerResultPixel;
    Display.YMuPerD = Source.Display.YMuPerD * SourcePixelsPerResultPixel;
    Photo->Display = Display;
    if (Photo->Annotations) Photo->Annotations->ClearItems();
    Photo->SecondOpinion->Clear();
    const bool Stored = InsertNewPhoto(Host, Photo, Dib, 0, StoredFormatDib2, *Compression, false, false, true, 0);
    if (!Stored && Dib) Dib = GlobalFree(Dib);
    return Stored;
}

}  // namespace orbenta
