/*
 * Converts, turns, deletes and exports images that are already stored. LoadPhotoImage reads a
 * stored block and has ConvertPhotoImageData bring it into the wanted kind. TransformStoredImage
 * reads an image, turns it, moves annotations, pixel sizes and analysis orientation along with it
 * and writes it back; both RotateActiveImage and the thumbnail rebuild go through it. Deletions
 * and flag changes reach the storage before the patient's list in memory follows. Storage
 * interfaces are asked for in each call through the host, and many blocks sit in small owner
 * objects until they are passed on.
 */
#include "app/images/StoredImageOps.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "app/images/ImageFileImport.h"
#include "app/images/ImageStoreHost.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/log/LogFile.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "foundation/util/TextUtils.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/codecs/JpegTransform.h"
#include "imaging/core/OrientationCodes.h"
#include "imaging/dib/DibFilterProcessor.h"
#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/dib/ObDib.h"
#include "model/records/PatientData.h"
#include "model/records/SecondOpinionData.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "model/records/DbImage2D.h"
#include "model/annotations/AnnotItem.h"
#include "model/annotations/AnnotTurn.h"

namespace orbenta {
namespace {

void StoredImageErrorBox(const std::string& Text) { AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }

}  // namespace

namespace {

// The JPEG turned upright (losslessly when its edge blocks allow it, else decoded and coded
// again); none when it cannot be read.
HGLOBAL UprightJpegOf(HGLOBAL Jpeg, size_t& Size)
{
    // The transform returns 0 on success and works on the coded data. The way round it decodes,
    // flips and codes again at the quality GetCompressionParamsForDibHandle gives, which costs
    // some picture detail. The DIB is only an intermediate and is freed here.
    HGLOBAL upright = nullptr;
    if (JpegTransformHandle(Jpeg, upright, Size, 2, -1, 0) == 0) return upright;
    size_t dibSize = 0;
    HGLOBAL dib = DecodeImageHandleToDib(Jpeg, dibSize, 0);
    if (dib == nullptr) return nullptr;
    DibFlipVertical(dib);
    upright = CompressDibToJpeg(dib, GetCompressionParamsForDibHandle(dib).Quality, Size, 0);
    GlobalFree(dib);
    return upright;
}

// Copies exactly Size bytes, so Size may not exceed what Data holds. The new block belongs to the
// caller; null means there was no memory for it.
HGLOBAL CopyBlock(HGLOBAL Data, size_t Size)
{
    HGLOBAL copy = GlobalAlloc(GHND, Size);
    if (copy == nullptr) return nullptr;
    std::memcpy(GlobalLock(copy), GlobalLock(Data), Size);
    GlobalUnlock(Data);
    GlobalUnlock(copy);
    return copy;
}

// Owns a block until released.
struct TOwnedBlock {
    HGLOBAL Handle = nullptr;
    TOwnedBlock() = default;
    explicit TOwnedBlock(HGLOBAL H) : Handle(H) {}
    ~TOwnedBlock()
    {
        if (Handle) GlobalFree(Handle);
    }
    TOwnedBlock(const TOwnedBlock&) = delete;
    TOwnedBlock& operator=(const TOwnedBlock&) = delete;
    // Passing the handle already held changes nothing. Calls such as
    // Reset(NormalizeDibHandle(Release())) give the block up before the function runs, so the
    // function may return the same block or a replacement and nothing is freed twice here.
    void Reset(HGLOBAL H = nullptr)
    {
        if (Handle && Handle != H) GlobalFree(Handle);
        Handle = H;
    }
    HGLOBAL Release() { return std::exchange(Handle, nullptr); }
};

// A DIB with a 12-byte core header has no resolution fields: it keeps its header as it is.
void WriteDibResolution(const TPhotoData& Photo, HGLOBAL Dib)
{
    if (GlobalSize(Dib) < sizeof(TBitmapInfoHeader)) return;
    auto* header = static_cast<TBitmapInfoHeader*>(GlobalLock(Dib));
    if (header == nullptr) return;
    if (!DibIsCoreHeader(header)) {
        const auto perMetre = [](double Micrometres) {
            // A pixel size of 0 becomes 0, which in a bitmap header means that no resolution is
            // given, and avoids a division by zero. 100 micrometres give 10000 pixels per metre,
            // and 84.7 give 11806 after rounding.
            return Micrometres != 0 ? static_cast<int32_t>(std::nearbyint(1000000.0 / Micrometres)) : 0;
        };
        header->biXPelsPerMeter = perMetre(Photo.Display.XMuPerD);
        header->biYPelsPerMeter = perMetre(Photo.Display.YMuPerD);
    }
    GlobalUnlock(Dib);
}

TLogPatient LogPatientOf(const std::string& PatientID, const std::string& PatientLinkID)
{
    return {PatientID, PatientLinkID};
}

int32_t NewOrientationAfter(int32_t Orientation, int32_t Operation)
{
    // The operation numbers used throughout: 1 mirrors the columns, 2 the rows, and 3, 4 and 5
    // turn by 90, 180 and 270 degrees. Any other number, such as the 0 of the thumbnail rebuild,
    // leaves the orientation as it is.
    switch (Operation) {
    case 1: return OrientationMirrorColumns(Orientation);
    case 2: return OrientationMirrorRows(Orientation);
    case 3: return RotateOrientation(Orientation, 90);
    case 4: return RotateOrientation(Orientation, 180);
    case 5: return RotateOrientation(Orientation, 270);
    default: return Orientation;
    }
}

}  // namespace

TStoredImageBlock EncodeDibAs(int32_t TargetKind, TPhotoData& Photo, HGLOBAL Dib)
{
    if (Dib == nullptr) return {};
    // The flip happens in the block passed in, so a caller that needs its DIB unchanged has to
    // pass a copy, as ConvertPhotoImageData does. Without the normal-rows flag the picture lies
    // upside down and is turned before coding.
    if (!Photo.GetFlag(ImageFlagNormalRows)) DibFlipVertical(Dib);
    TStoredImageBlock result;
    const TCompressionSetting setting = GetCompressionParamsForDibHandle(Dib);
    switch (TargetKind) {
    case TargetJpeg:
        // Our coder writes the DIB's picture as an upright JPEG file.
        result.Data = CompressDibToJpeg(Dib, setting.Quality, result.Size, 0);
        Photo.SetFlag(ImageFlagJpegData, true);
        result.Kind = StoredFormatJpeg;
        break;
    case TargetJpeg2000:
        result.Data = CompressDibToJpeg2000(Dib, setting.Quality, result.Size, 0);
        result.Kind = StoredFormatJpeg2000;
        break;
    case TargetZip:
        result.Data = ZipDibHandle(Dib, 0, result.Size, 0);
        result.Kind = StoredFormatZip;
        break;
    default:
        result.Data = CopyDibHandleEx(Dib, result.Size);
        result.Kind = StoredFormatDib2;
        break;
    }
    if (result.Data == nullptr) return {};
    return result;
}

bool ConvertPhotoImageData(TPhotoData& Photo, HGLOBAL Data, size_t Size, bool ApplyOrientation, bool ApplyFilters,
                           int32_t TargetKind, int32_t StoredKind, TStoredImageBlock& Result)
{
    Result = {};
    // The record's rotation and mirror bits apply only when asked for.
    const uint32_t flags = ApplyOrientation ? Photo.Flags : Photo.Flags & ~uint32_t(PhotoFlagRotationMask | PhotoFlagMirrorX | PhotoFlagMirrorY);
    // Asks for a DIB of its own in each call, so the branches below may change and free it without
    // touching the stored block. A decoding failure gives null, which the branches carry to the
    // common failure exit.
    const auto decode = [&](bool Orient) {
        HGLOBAL dib = nullptr;
        size_t dibSize = 0;
        if (!GetExpandedDib(flags, Data, Size, dibSize, StoredKind, dib, true, 0)) return HGLOBAL(nullptr);
        if (Orient) ApplyOrientationFlags(Photo.Flags, dib);
        return dib;
    };
    // Data leaves the program upright, as it is shown: the stored block itself only when its
    // picture is stored upright (an upside-down picture is turned on the way out).
    const bool upright = !ExpandedDibNeedsFlip(Photo.Flags, StoredKind);
    if (StoredKind == StoredFormatDib2 || StoredKind == StoredFormatDib) {
        TOwnedBlock copy(CopyDibHandleEx(Data, Result.Size));
        Result = EncodeDibAs(TargetKind, Photo, copy.Handle);
        if (Result.Kind == StoredFormatDib2) {
            // The copy made for the conversion is the result.
            Result.Data = copy.Release();
            Result.Size = GlobalSize(Result.Data);
        }
    } else if (TargetKind == TargetDib) {
        Result.Data = decode(ApplyOrientation);
        Result.Kind = StoredFormatDib2;
    } else if (TargetKind == TargetJpeg) {
        // Copying the stored bytes avoids coding the JPEG a second time, which would lose detail.
        // Only a picture stored upside down needs UprightJpegOf.
        if (StoredKind == StoredFormatJpeg && upright) {
            Result = {CopyBlock(Data, Size), Size, StoredFormatJpeg};
        } else if (StoredKind == StoredFormatJpeg) {
            Result.Data = UprightJpegOf(Data, Result.Size);
            Result.Kind = StoredFormatJpeg;
        } else if (TOwnedBlock dib(decode(ApplyOrientation)); dib.Handle) {
            // Our coder writes an upright JPEG of the upright DIB, so no flip goes around it.
            dib.Reset(NormalizeDibHandle(dib.Release()));
            Result.Data = CompressDibToJpeg(dib.Handle, GetCompressionParamsForDibHandle(dib.Handle).Quality,
                                            Result.Size, 0);
            Result.Kind = StoredFormatJpeg;
        }
    } else if (TargetKind == TargetJpeg2000) {
        // As with JPEG, an upright block of the wanted kind is handed out byte for byte, and
        // anything else goes through a DIB.
        if (StoredKind == StoredFormatJpeg2000 && upright) {
            Result = {CopyBlock(Data, Size), Size, StoredFormatJpeg2000};
        } else if (TOwnedBlock dib(decode(false)); dib.Handle) {
            Result.Data = CompressDibToJpeg2000(dib.Handle, GetCompressionParamsForDibHandle(dib.Handle).Quality,
                                                Result.Size, 0);
            Result.Kind = StoredFormatJpeg2000;
        }
    } else if (TargetKind == TargetZip) {
        if (StoredKind == StoredFormatZip && upright) {
            Result = {CopyBlock(Data, Size), Size, StoredFormatZip};
        } else if (TOwnedBlock dib(decode(false)); dib.Handle) {
            Result.Data = ZipDibHandle(dib.Handle, 0, Result.Size, 0);
            Result.Kind = StoredFormatZip;
        }
    }
    // Kind may have been set before a coder failed, so the whole result is emptied and the caller
    // does not see a kind without data.
    if (Result.Data == nullptr) {
        Result = {};
        return false;
    }
    if (TargetKind == TargetDib && Result.Kind == StoredFormatDib2) WriteDibResolution(Photo, Result.Data);
    // The filters work on pixels, so they run only when the result is a DIB.
    if (ApplyFilters && Result.Kind == StoredFormatDib2) {
        TObDibFilterProcessor processor;
        processor.SetDib(Result.Data, false);
        processor.ApplyImageSettings(Photo, {}, false, false);
        if (processor.HasRtDib()) {
            HGLOBAL filtered = processor.RtDib().ReleaseHandle();
            // The processor may hand back another block or the same one. For another block the
            // processor is cleared first, so that it no longer refers to the old block when that
            // is freed.
            if (filtered != nullptr && filtered != Result.Data) {
                processor.ClearAll();
                GlobalFree(Result.Data);
                Result.Data = filtered;
                Result.Size = GlobalSize(filtered);
            }
        }
    }
    return true;
}

bool LoadPhotoImage(IImageStoreHost& Host, int32_t ClinicID, const std::string& PatientID, TPhotoData& Photo,
                    int32_t TargetKind, bool ApplyFilters, TStoredImageBlock& Result, int32_t& StoredKind)
{
    Result = {};
    // -1 tells the caller that no block was read. Once one has been read its real kind is
    // reported, even when the conversion fails.
    StoredKind = -1;
    IntfPtr<IO3DbReadConnection> read = Host.Storage().GetInterface<IO3DbReadConnection>();
    if (!read) return false;
    TDbImage2D image(GlobalLangManager.get());
    image.AttachPhotoData(Photo);
    try {
        read->SelectImage2D(ClinicID, PatientID, Photo.ImageId, image, rmImageData);
    } catch (const std::exception& error) {
        image.FreeBitmap(DbBlobImage);
        ShowErrorMsg(Format("Image %d-%s-%s error: %s", ClinicID, UnpadIdKey(PatientID), Photo.GetDisplayId(),
                            error.what()));
        return false;
    }
    const TDbImageBlob blob = image.GetImageBitmap();
    if (blob.Handle == nullptr) {
        ShowErrorMsg(Format("Image %d-%s-%s is not available", ClinicID, UnpadIdKey(PatientID), Photo.GetDisplayId()));
        return false;
    }
    const bool converted = ConvertPhotoImageData(Photo, blob.Handle, size_t(blob.Size), false, ApplyFilters,
                                                 TargetKind, blob.Format, Result);
    StoredKind = blob.Format;
    // The conversion reads from the block that image holds, so freeing it has to wait until the
    // result is finished.
    image.FreeBitmap(DbBlobImage);
    return converted;
}

TStoredImageBlock LoadImageBlob(IImageStoreHost& Host, const TPhotoData& Photo, int32_t StoredIndexCode)
{
    uint8_t kind = 0;
    uint8_t mask = 0;
    // kind names the blob to fetch from the image object and mask tells the storage which part to
    // read, so the two have to match. Codes 1 and 2 both mean the full image; an unknown code
    // gives an empty block without asking the storage.
    switch (StoredIndexCode) {
    case 0: kind = DbBlobThumbnail, mask = rmSmallThumbnail; break;
    case 1:
    case 2: kind = DbBlobImage, mask = rmImageData; break;
    case 3: kind = DbBlobLargeThumbnail, mask = rmLargeThumbnail; break;
    default: return {};
    }
    IntfPtr<IO3DbReadConnection> read = Host.Storage().GetInterface<IO3DbReadConnection>();
    if (!read) return {};
    TDbImage2D image(GlobalLangManager.get());
    read->SelectImage2D(Photo.ClinicId, Photo.PatientId, Photo.ImageId, image, mask);
    const TDbImageBlob blob = image.GetBitmap(kind);
    // Detaches the block from the image object, and the caller owns it from here. In the line
    // below a negative size becomes 0, since the conversion to size_t would make a huge number of
    // it.
    image.ForgetBitmap(kind);
    return {blob.Handle, size_t(std::max(blob.Size, 0)), blob.Format};
}

bool AnalysisAllowsChange(int32_t State, const std::string& StateWorkstation, const std::string& ThisWorkstation)
{
    // In the listed states any workstation may change the image. Otherwise only the one recorded
    // with the analysis may, compared without regard to case: state 1 recorded for ROOM2 lets
    // Room2 through and stops ROOM3.
    switch (State) {
    case 0:
    case 3:
    case 5:
    case 6:
    case 7: return true;
    default: return LowerCase(StateWorkstation) == LowerCase(ThisWorkstation);
    }
}

namespace {

// What the record measures and marks turns with its image: the annotations stay on what they
// were drawn on, and on a quarter turn the pixel sizes change places, so that every length stays.
// Turned: the image after the operation.
void TurnWithImage(TPhotoData& Photo, int32_t Operation, HGLOBAL Turned)
{
    const auto* dib = static_cast<const uint8_t*>(GlobalLock(Turned));
    int32_t width = DibWidth(dib);
    int32_t height = DibHeight(dib);
    GlobalUnlock(Turned);
    const bool quarter = TAnnotTurn::IsQuarterTurn(Operation);
    // An image of 800 by 600 arrives here as 600 by 800 after a quarter turn. The swap brings back
    // 800 by 600, the frame in which the annotations were drawn.
    if (quarter) std::swap(width, height);  // the size before the turn
    if (Photo.Annotations) {
        // At the pixel sizes before the turn; the list exchanges them itself.
        Photo.Annotations->Calibration = {Photo.Display.XMuPerD, Photo.Display.YMuPerD};
        TurnAnnotations(*Photo.Annotations, TAnnotTurn(Operation, width, height));
    }
    // Has to follow the annotations, whose calibration above needs the sizes from before the turn.
    // Pixels of 50 by 60 micrometres become 60 by 50.
    if (quarter) std::swap(Photo.Display.XMuPerD, Photo.Display.YMuPerD);
}

}  // namespace

bool TransformStoredImage(IImageStoreHost& Host, HGLOBAL Data, int32_t Operation, bool ShowResult, int32_t Kind,
                          int32_t Mode, TPhotoData& Photo, size_t& NewSize)
{
    NewSize = 0;
    IntfPtr<IInterface> hourglass = AutoHourGlass();
    IntfPtr<IO3DbReadConnection> read = Host.Storage().GetInterface<IO3DbReadConnection>();
    IntfPtr<IO3DbUpdateConnection> update = Host.Storage().GetInterface<IO3DbUpdateConnection>();
    // True with NewSize 0 means that nothing was written: no interface, no such image, an analysis
    // held by another workstation or no data. False is left for data that could not be handled.
    // RebuildThumbnailsOfPatient relies on this difference.
    if (!read || !update) return true;
    const int32_t clinic = Host.CurrentClinicID();
    const TPatientData* patient = Host.CurrentPatient();
    const std::string patientId = patient ? patient->PatientID : Photo.PatientId;
    if (!read->ImageExists(clinic, patientId, Photo.ImageId)) return true;

    TDbImage2D image(GlobalLangManager.get());
    image.AttachPhotoData(Photo);
    // The full record comes first because the analysis state decides whether the image may be
    // touched at all; the image data is read only after that check.
    read->SelectImage2D(clinic, patientId, Photo.ImageId, image, rmFullRecord);
    TSecondOpinionData& analysis = image.GetSecondOpinionData();
    const auto state = static_cast<int32_t>(analysis.State);
    if (!AnalysisAllowsChange(state, analysis.WorkStation, Host.WorkstationName())) {
        StoredImageErrorBox("Image is being processed by Zezora Vidiviv on other workstation");
        return true;
    }
    TOwnedBlock read_data;
    size_t size = 0;
    int32_t kind = 0;
    if (Data == nullptr) {
        read->SelectImage2D(clinic, patientId, Photo.ImageId, image, rmImageData);
        const TDbImageBlob blob = image.GetImageBitmap();
        image.ForgetBitmap(DbBlobImage);
        // A block read here is owned by read_data and freed on every way out, while a block passed
        // in stays the caller's and is only used.
        read_data.Reset(blob.Handle);
        Data = blob.Handle;
        size = size_t(std::max(blob.Size, 0));
        kind = blob.Format;
    } else {
        size = GlobalSize(Data);
        kind = Kind;
    }
    if (Data == nullptr) return true;

    bool result = true;
    TOwnedBlock newData;
    TOwnedBlock display;
    switch (kind) {
    case StoredFormatJpeg: {
        // In a picture stored upside down, a quarter turn would show as one the other way round.
        // The operation is therefore translated with upsideDown in mind, and the decoded DIB is
        // flipped below to match what the user sees.
        const bool upsideDown = ExpandedDibNeedsFlip(Photo.Flags, StoredFormatJpeg);
        HGLOBAL jpeg = Data;
        if (Mode == 0) {
            HGLOBAL turned = nullptr;
            size_t turnedSize = 0;
            if (JpegTransformHandle(Data, turned, turnedSize,
                                    JpegTransformOfOperation(Operation, upsideDown), -1, 0) != 0) {
                StoredImageErrorBox("Error rotating JPEG image.");
                result = false;
                break;
            }
            newData.Reset(turned);
            size = turnedSize;
            jpeg = turned;
        }
        size_t dibSize = 0;
        // The JPEG is decoded in either mode. With a Mode other than 0 this checks that the stored
        // data can be read, and a failure keeps it from being written back.
        display.Reset(DecodeImageHandleToDib(jpeg, dibSize, 1));
        if (display.Handle == nullptr) {
            StoredImageErrorBox("Error decompressing JPEG image.");
            result = false;
        } else if (upsideDown) {
            DibFlipVertical(display.Handle);
        }
        break;
    }
    case StoredFormatDib:
    case StoredFormatDib2:
        if (Mode == 0) {
            // The source has to survive the turn, since Data belongs to the caller or to
            // read_data. The display gets a copy because newData is freed at the end of this call,
            // while the shown block goes to a window.
            newData.Reset(RotateMirrorDib(Data, Operation, false));
            if (newData.Handle == nullptr) result = false;
            size = newData.Handle ? GlobalSize(newData.Handle) : 0;
            display.Reset(newData.Handle ? CopyDibHandleEx(newData.Handle, size) : nullptr);
        }
        break;
    case StoredFormatZip:
        if (Mode == 0) {
            size_t dibSize = 0;
            TOwnedBlock dib(UnzipDibHandle(Data, size, dibSize, 0));
            if (dib.Handle) dib.Reset(RotateMirrorDib(dib.Release(), Operation, true));
            if (dib.Handle) {
                // The turned DIB is packed for the storage and then serves as the display block
                // itself, so nothing has to be unpacked again.
                newData.Reset(ZipDibHandle(dib.Handle, 0, size, 0));
                display.Reset(dib.Release());
            }
            if (newData.Handle == nullptr) result = false;
        }
        break;
    case StoredFormatJpeg2000:
    case StoredFormatJpeg2000b:
        if (Mode == 0) {
            size_t dibSize = 0;
            TOwnedBlock dib(DecompressJpeg2000ToDib(Data, dibSize, 0));
            if (dib.Handle) dib.Reset(RotateMirrorDib(dib.Release(), Operation, true));
            if (dib.Handle) {
                // JPEG 2000 data is not turned in its coded form as JPEG is: it is decoded, turned
                // and coded anew at the quality chosen for the turned DIB.
                newData.Reset(CompressDibToJpeg2000(dib.Handle, GetCompressionParamsForDibHandle(dib.Handle).Quality,
                                                    size, 0));
                display.Reset(dib.Release());
            }
            if (newData.Handle == nullptr) result = false;
        }
        break;
    default: result = false; break;
    }
    // A failed turn leaves before the annotations, the pixel sizes, the analysis orientation and
    // the stored image are changed, so picture and record still belong together.
    if (!result) return false;
    if (Mode == 0 && display.Handle != nullptr) TurnWithImage(Photo, Operation, display.Handle);
    if (Photo.ImageGuid.empty()) Photo.ImageGuid = NewGuidStr(true, true);
    if (Mode == 0) {
        // In these states the analysis orientation has to follow the picture. Operations build on
        // the value already there, so two turns by 90 degrees add up to 180.
        switch (state) {
        case 1: case 2: case 4: case 6: case 7: case 9: case 10: case 11:
            analysis.SetNewOrientation(NewOrientationAfter(analysis.NewOrientation, Operation));
            analysis.LastCmdTm = Now();
            // A cache turned for the old orientation would show every finding beside its place.
            analysis.RebuildResponseCache();
            Host.SaveCloudAnalysisData(Photo);
            break;
        default: break;
        }
    }
    // With a Mode other than 0 the image data is written back as it was read or passed in, which
    // is what the thumbnail rebuild uses.
    HGLOBAL stored = Mode == 0 ? newData.Handle : Data;
    if (stored == nullptr) return result;
    image.SetImageBitmap({0, DbBlobImage, stored, static_cast<int32_t>(size), kind});
    // Both thumbnails were made from the picture as it was, so they are dropped before the update.
    Photo.FreeThumbnail();
    Photo.FreeLargeThumbnail();
    try {
        update->UpdateImage2D(image, false, true, false);
    } catch (...) {
        // The block belongs to newData, read_data or the caller, so image has to let go of it
        // whether the update succeeds or throws; a second owner would free it twice.
        image.ForgetBitmap(DbBlobImage);
        throw;
    }
    image.ForgetBitmap(DbBlobImage);
    NewSize = size;
    // The window owns the DIB from here. When it is not shown, display frees it at the end of the
    // call.
    if (Mode == 0 && display.Handle != nullptr && ShowResult) Host.ShowTransformedImage(display.Release(), Photo);
    return result;
}

void RotateActiveImage(IImageStoreHost& Host, int32_t Operation)
{
    TPhotoData* photo = Host.ActiveImagePhoto();
    if (photo == nullptr) return;
    size_t size = 0;
    {
        IntfPtr<IInterface> hourglass = AutoHourGlass();
        TransformStoredImage(Host, nullptr, Operation, true, 0, 0, *photo, size);
    }
    const TPatientData* patient = Host.CurrentPatient();
    const TLogPatient logPatient = patient ? LogPatientOf(patient->PatientID, patient->PatientSrcID) : TLogPatient{};
    const TLogImage logImage{photo->ImageId, photo->VNumber};
    const int32_t clinic = Host.CurrentClinicID();
    switch (Operation) {
    case 3: LogRotation(clinic, logPatient, logImage, 90); break;
    case 4: LogRotation(clinic, logPatient, logImage, 180); break;
    case 5: LogRotation(clinic, logPatient, logImage, 270); break;
    case 1: LogMirrorX(clinic, logPatient, logImage); break;
    case 2: LogMirrorY(clinic, logPatient, logImage); break;
    default: break;
    }
}

void RebuildThumbnailsOfPatient(IImageStoreHost& Host)
{
    TPatientData* patient = Host.CurrentPatient();
    if (patient == nullptr) return;
    if (Host.IsStatusViewShown()) {
        Host.SelectStatusView(1);
        Host.RepaintMainWindow();
    }
    {
        IntfPtr<IInterface> hourglass = AutoHourGlass();
        for (int32_t i = 0; i < patient->Photos.Count(); ++i) {
            size_t size = 0;
            // Operation 0 with Mode 1 turns nothing and stores each image again without its old
            // thumbnails. Images that are missing or held by an analysis elsewhere return true and
            // are passed over; the first one that cannot be handled ends the loop.
            if (!TransformStoredImage(Host, nullptr, 0, false, 0, 1, *patient->Photos.GetPhotoData(i), size)) break;
        }
    }
    Host.ReloadThumbnails();
    Host.SelectStatusView(Host.StatusViewPage());
}

void ChangeImageFlags(IImageStoreHost& Host, int32_t Bits, bool SetOn)
{
    TPatientData* patient = Host.CurrentPatient();
    if (patient == nullptr || patient->PatientID.empty()) return;
    IntfPtr<IO3DbAdvancedUpdateConnection> update = Host.Storage().GetInterface<IO3DbAdvancedUpdateConnection>();
    if (!update) throw Exception("Database does not support changing image flags");
    // One call changes the bits for the patient's images in the storage, and the records in memory
    // follow only after it. If it throws, they stay as they were.
    update->UpdateImages2DFlagsBit(Host.CurrentClinicID(), patient->PatientID, Bits, SetOn);
    for (int32_t i = 0; i < patient->Photos.Count(); ++i) {
        patient->Photos.GetPhotoData(i)->SetFlag(static_cast<uint32_t>(Bits), SetOn);
    }
    Host.RefreshThumbnailList();
    if (Host.IsStatusViewShown()) Host.RefreshStatusView();
}

void DeleteStoredImage(IImageStoreHost& Host, int32_t ClinicID, const std::string& PatientID,
                       const std::string& PatientLinkID, const std::string& ImageID, int32_t VNumber, bool WriteLog)
{
    IntfPtr<IInterface> hourglass = AutoHourGlass();
    IntfPtr<IO3DbDeleteConnection> remove = Host.Storage().GetInterface<IO3DbDeleteConnection>();
    if (!remove) throw Exception("Database does not support deleting images");
    // Marked deleted, so that it can be restored; the patient's changed time is touched.
    remove->DeleteImage2D(ClinicID, PatientID, ImageID, ifTouchPatient);
    if (WriteLog) LogImageDeleted(ClinicID, LogPatientOf(PatientID, PatientLinkID), {ImageID, VNumber});
    if (TPatientData* patient = Host.CurrentPatient()) {
        // The storage comes first: if it throws, neither the log nor the list records a deletion.
        // The image may belong to a patient who is not open, and then the list in memory is left
        // alone.
        const int32_t index = patient->Photos.IndexOf(ImageID);
        if (index >= 0) patient->Photos.Delete(index);
    }
    Host.RefreshImageCommands();
}

bool DeleteImageOfCurrentPatient(IImageStoreHost& Host, const std::string& ImageID, int32_t VNumber, bool WriteLog)
{
    TPatientData* patient = Host.CurrentPatient();
    if (patient == nullptr) return true;
    // The viewers have to drop the image first, because DeleteStoredImage removes its record from
    // the patient's list while they may still refer to it.
    Host.CloseImageInViewers(ImageID);
    DeleteStoredImage(Host, Host.CurrentClinicID(), patient->PatientID, patient->PatientSrcID, ImageID, VNumber,
                      WriteLog);
    Host.SetToothChartMask(patient->ImgStatusMask);
    Host.SavePatientRecordAllFlags();
    Host.UpdateStatusViewButtons(true);
    return true;
}

bool DeletePatientFromDatabase(IImageStoreHost& Host, const std::string& PatientID, const std::string& Reply)
{
    Host.RemoveCloudWorkOfPatient(PatientID);
    // The patient is closed before the deletion, so that no open record is left to be written back
    // afterwards. A refusal ends the call before the database is asked to delete anything.
    if (!Host.ClosePatient()) return false;
    IntfPtr<IO3DbDeleteConnection> remove = Host.Storage().GetInterface<IO3DbDeleteConnection>();
    if (!remove) return false;
    IntfPtr<IInterface> hourglass = AutoHourGlass();
    // A storage error is shown and becomes false here, unlike in DeleteStoredImage, whose
    // exceptions reach its caller.
    try {
        remove->DeletePatient(Host.CurrentClinicID(), PatientID, Reply);
    } catch (const std::exception& error) {
        ShowErrorMsg(error.what());
        return false;
    }
    return true;
}

bool CheckIfImageHasChanged(IImageStoreHost& Host, TDbImage2D* Current, TDbImage2D* Stored)
{
    if (Current == nullptr || Stored == nullptr) {
        LogDatabase("CheckIfImageHasChanged: Parameters must be assigned", 1);
        return false;
    }
    try {
        IntfPtr<IO3DbReadConnection> read = Host.Storage().GetInterface<IO3DbReadConnection>();
        if (!read) return false;
        // Mask 0 asks for none of the optional parts, which is enough to compare the changed
        // times; the full record is read only when they differ. A stored time of 0 counts as not
        // changed. Errors give false too, so false means only that no change was seen.
        read->SelectImage2D(Current->GetClinicId(), Current->GetPatientId(), Current->GetImageId(), *Stored, 0);
        const bool changed = Stored->GetChangedTime() != 0 && Stored->GetChangedTime() != Current->GetChangedTime();
        if (changed) {
            read->SelectImage2D(Current->GetClinicId(), Current->GetPatientId(), Current->GetImageId(), *Stored,
                                rmFullRecord);
        }
        return changed;
    } catch (const std::exception& error) {
        LogDatabase(std::string("Exception in CheckIfImageHasChanged: ") + error.what(), 1);
        return false;
    }
}

void ApplyRotationAndMirror(HGLOBAL& Dib, int32_t RotationCode, int32_t MirrorCode)
{
    IntfPtr<IInterface> hourglass;
    if (RotationCode != 0 || MirrorCode != 0) hourglass = AutoHourGlass();
    const auto apply = [&](int32_t Code) {
        // A successful step replaces the handle, and the old one must not be used any more. A step
        // without a result leaves Dib as it was, and the next one still runs.
        if (HGLOBAL turned = RotateMirrorDib(Dib, Code, true)) Dib = turned;
    };
    // Rotation codes 1 to 3 become operations 3 to 5, and mirror code 3 does both mirrors. The
    // turn has to come first: a quarter turn followed by one mirror gives a different picture than
    // the same steps in reverse.
    if (RotationCode >= 1 && RotationCode <= 3) apply(RotationCode + 2);
    if (MirrorCode == 1 || MirrorCode == 3) apply(1);
    if (MirrorCode == 2 || MirrorCode == 3) apply(2);
}

std::string SafeImageFileName(const std::string& Name)
{
    std::string safe;
    for (const char c : Name) {
        // Any other byte becomes an underscore, including path separators and each byte of a
        // multi-byte character. For example ../a b.bmp turns into .._a_b.bmp, and into _a_b.bmp
        // once the leading dots are gone.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        safe += plain ? c : '_';
    }
    const size_t start = safe.find_first_not_of('.');
    safe = start == std::string::npos ? std::string() : safe.substr(start);
    if (safe.size() > 64) safe.resize(64);
    // An empty name, or one left with nothing but dots and underscores, becomes image, so the
    // caller has a usable stem in each case.
    return safe.find_first_not_of("._") == std::string::npos ? "image" : safe;
}

std::string DragImageOut(IImageStoreHost& Host, HGLOBAL Dib, int32_t BudgetMiB, const std::string& Name)
{
    if (Dib == nullptr) return {};
    // A budget below 1 counts as 1 MiB. The product is formed in 64 bits because 2048 MiB would
    // already overflow a signed 32-bit number.
    const int64_t budget = int64_t(std::max(BudgetMiB, 1)) * 1048576;
    TOwnedBlock scaled;
    HGLOBAL source = Dib;
    {
        const auto* header = static_cast<const TBitmapInfoHeader*>(GlobalLock(Dib));
        const int64_t imageSize = DibImageSize(header);
        GlobalUnlock(Dib);
        if (imageSize >= budget) {
            // Works on a copy, so the caller's DIB keeps its size and layout.
            scaled.Reset(NormalizeDibHandle(CopyDibHandle(Dib)));
            if (scaled.Handle == nullptr) return {};
            const auto* normal = static_cast<const TBitmapInfoHeader*>(GlobalLock(scaled.Handle));
            const int64_t width = normal->biWidth;
            const int64_t height = std::abs(normal->biHeight);
            const int64_t bytesPerPixel = normal->biBitCount > 8 ? 3 : 1;
            GlobalUnlock(scaled.Handle);
            const auto newWidth = static_cast<int32_t>(std::nearbyint(double(budget) / double(bytesPerPixel * height)));
            const auto newHeight = static_cast<int32_t>(std::nearbyint(double(newWidth) * double(height) / double(width)));
            scaled.Reset(ResizeDib(scaled.Handle, std::min<int64_t>(newWidth, width), newHeight, true));
            if (scaled.Handle == nullptr) return {};
            source = scaled.Handle;
        }
    }
    // A folder only this user can enter, so that no one else can swap the file before the drop.
    std::string pattern = (std::filesystem::temp_directory_path() / "orbenta-drag-XXXXXX").string();
    // mkdtemp writes the generated name over the six X in pattern itself, so pattern is the real
    // folder path from here on.
    if (::mkdtemp(pattern.data()) == nullptr) {
        ShowErrorMsg("Unable to create a temporary folder for the image:\r\n" + SysErrorMessage(errno));
        return {};
    }
    std::string stem = SafeImageFileName(Name);
    // Compared without regard to case: Scan.BMP stays as it is, while scan.jpg becomes
    // scan.jpg.bmp. A name cut to 64 characters that lost its extension gets a new one here.
    if (LowerCase(std::filesystem::path(stem).extension().string()) != ".bmp") stem += ".bmp";
    const std::string path = (std::filesystem::path(pattern) / stem).string();
    const size_t dibSize = size_t(DibHandleTotalSize(source));
    const auto* dib = static_cast<const uint8_t*>(GlobalLock(source));
    const auto* header = reinterpret_cast<const TBitmapInfoHeader*>(dib);
    TBitmapFileHeader file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfSize = static_cast<uint32_t>(sizeof(file) + dibSize);
    // The pixels start after the file header, the DIB header and the palette. An 8-bit DIB with a
    // 40-byte header and 256 palette entries gives 14 + 40 + 1024 = 1078.
    file.bfOffBits = static_cast<uint32_t>(sizeof(file) + DibHeaderAndPaletteSize(header));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(dib), static_cast<std::streamsize>(dibSize));
    out.close();
    GlobalUnlock(source);
    // One test after close covers a file that could not be opened, a failed write and a failed
    // flush, since the stream keeps its error state. The folder then goes together with whatever
    // was written.
    if (!out) {
        ShowErrorMsg("Unable to write the image file:\r\n" + path);
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
        return {};
    }
    // File and folder stay in place when this returns, as the drop target may still have to read
    // them; the caller gets the path.
    Host.StartFileDrag(path);
    return path;
}

}  // namespace orbenta
