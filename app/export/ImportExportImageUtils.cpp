/*
 * Loads a patient image from the image store, optionally filters and stamps it, and writes it to a
 * file, a folder of files or the clipboard. ExportImageToFile is the hub: the dialog and folder
 * exports end there, and it picks the written format from the path's extension. Image data travels
 * as a global memory handle with its size and kind; the kind says whether a conversion is still
 * needed before writing. The loaders hand ownership to their caller, which wraps the handle in a
 * TExportBlock. Parameters are validated before loading, because the inner loaders use the clinic,
 * patient and photo pointers unchecked.
 */
#include "app/export/ImportExportImageUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <filesystem>
#include <random>

#include "app/images/ImageStoreHost.h"
#include "app/images/StoredImageOps.h"
#include "exchange/export/ExportBlocks.h"
#include "app/export/ImageStamper.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/log/LogFile.h"
#include "foundation/system/FileOperations.h"
#include "foundation/util/GlobalMem.h"
#include "foundation/util/RecordKeys.h"
#include "foundation/util/TextUtils.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/dib/ImageFileHelpers.h"
#include "imaging/tiff/TiffDib.h"
#include "imaging/ui/DibDrawing.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "model/ui/ObFileDialog.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {

namespace fs = std::filesystem;

namespace {

constexpr const char* ExportClassName = "TObImportExportImageUtils";
// Both save dialogs read and write LastExportPath and LastExportExt under this section, so a
// choice made in one is the starting point of the other.
constexpr const char* ExportFoldersSection = "Settings";

// Serves the exception texts only. A value outside the enum yields "?", so building the error
// message cannot itself fail.
const char* ExportTypeName(TImageToExportImageType Type)
{
    switch (Type) {
    case TImageToExportImageType::eftDib: return "eftDib";
    case TImageToExportImageType::eftJpeg: return "eftJpeg";
    }
    return "?";
}

// The hourglass while a file is written.
class TExportWaitCursor {
public:
    // Override cursors exist only under a full QApplication. With a plain QCoreApplication, or no
    // application object, the cast gives null and nothing is shown.
    TExportWaitCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            shown_ = true;
        }
    }
    // Qt keeps override cursors on a stack, so one set needs exactly one restore. Running in the
    // destructor, the restore also happens when a writer throws.
    ~TExportWaitCursor()
    {
        if (shown_) QApplication::restoreOverrideCursor();
    }
    // A copy would carry shown_ along and pop the cursor stack a second time.
    TExportWaitCursor(const TExportWaitCursor&) = delete;
    TExportWaitCursor& operator=(const TExportWaitCursor&) = delete;

private:
    bool shown_ = false;
};

// A record-derived part of a file name as one safe component (no separator, no leading dot).
std::string SafeNamePart(const std::string& Part) { return SafeImageFileName(Part); }

// "out" becomes "out/" and "out/" stays as it is. An empty folder becomes "/", the root, so
// callers must rule out an empty folder first, as ExportImagesToFolder does.
std::string WithTrailingDelimiter(const std::string& Folder)
{
    return !Folder.empty() && Folder.back() == '/' ? Folder : Folder + "/";
}

// Hands the handle on without copying the memory. The kind is forced to ExportKindNone when there
// is no data, so a kind left in an empty block is not mistaken for an image.
TExportImageData TakeBlock(TStoredImageBlock Block)
{
    return {Block.Data, Block.Size, Block.Data == nullptr ? ExportKindNone : Block.Kind};
}

}  // namespace

// Stores the pointers without checking or copying the records, which must outlive the use of the
// parameters. Null or mismatched records are found later by ValidateExportParams.
void TExportImageParams::Init(const TDentistData* ClinicData, TPhotoData* PhotoData, TImageToExportImageType Type,
                              TExportImageOptions ExportOptions, const TPatientData* PatientData)
{
    Clinic = ClinicData;
    Photo = PhotoData;
    ImageExportType = Type;
    Options = ExportOptions;
    Patient = PatientData;
}

// Names the image in error messages, not in paths. A CreatedTime of 0 counts as no time and leaves
// out the bracketed part.
std::string ExportImageName(const TPhotoData& Photo)
{
    std::string name = IntToIdKey(Photo.VNumber);
    if (Photo.CreatedTime != 0) name += " (" + FormatDateTime("", Photo.CreatedTime, ProgramFormatSettings()) + ")";
    return name;
}

// Clinic and host supply the records for ExportImagesToFolder and ExportDisplayedOrOriginal; the
// other exports take theirs from the parameters they are given.
TObImportExportImageUtils::TObImportExportImageUtils(IImageStoreHost& Host, const TDentistData* CurrentClinic,
                                                     TExportMessages Messages)
    : host_(Host), clinic_(CurrentClinic), messages_(std::move(Messages))
{
    // Calling an empty std::function throws, so both callbacks get a default here and the methods
    // can call them without a test. Status text is dropped by default, errors go to a message box.
    if (!messages_.StatusText) messages_.StatusText = [](const std::string&) {};
    if (!messages_.ErrorBox) messages_.ErrorBox = [](const std::string& Text) { ShowErrorMsg(Text); };
}

// Throws on the first violation, with Action as the prefix of the text. The three null checks must
// stay first, since the checks after them read through these pointers.
void TObImportExportImageUtils::ValidateExportParams(const TExportImageParams& Params, const std::string& Action)
{
    if (Params.Clinic == nullptr) throw Exception(Format("%s: clinic is not assigned", Action));
    if (Params.Patient == nullptr) throw Exception(Format("%s: patient is not assigned", Action));
    if (Params.Photo == nullptr) throw Exception(Format("%s: image is not assigned", Action));
    // A photo with ClinicId 0 names no clinic and passes with whichever one is supplied. With
    // ClinicId 7 it passes only with clinic 7. The patient check treats an empty PatientId the
    // same way.
    if (Params.Photo->ClinicId != 0 && Params.Photo->ClinicId != Params.Clinic->ClinicID)
        throw Exception(Format("%s: incorrect clinic supplied", Action));
    if (!Params.Photo->PatientId.empty() && Params.Photo->PatientId != Params.Patient->PatientID)
        throw Exception(Format("%s: incorrect patient supplied", Action));
    // An enum variable can hold a number outside its names after a cast. Refusing it here keeps
    // the type switches of the loaders from reaching their "Not implemented" throws.
    if (Params.ImageExportType != TImageToExportImageType::eftDib &&
        Params.ImageExportType != TImageToExportImageType::eftJpeg)
        throw Exception(Format("%s: ImageExportType is out of bounds", Action));
}

// Accepts the extension with or without its dot and in any case: ".JPEG", "jpeg" and "jif" all
// give Jpeg. An empty or unknown extension gives None, which callers must handle.
TExportFormat TObImportExportImageUtils::ExportFormatFromExt(const std::string& Ext)
{
    std::string ext = LowerCase(Ext);
    // Removes one dot only; "..tif" is left as ".tif" and matches nothing.
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    if (ext == "bmp") return TExportFormat::Bitmap;
    if (ext == "jpg" || ext == "jif" || ext == "jpeg") return TExportFormat::Jpeg;
    if (ext == "jp2" || ext == "jpc") return TExportFormat::Jpeg2000;
    if (ext == "dcm") return TExportFormat::Dicom;
    if (ext == "tif" || ext == "tiff") return TExportFormat::Tiff;
    return TExportFormat::None;
}

// Gives one fixed spelling per format, so a round trip may change the text: "jpeg" becomes Jpeg
// and then "jpg". None gives an empty string even when a dot is asked for.
std::string TObImportExportImageUtils::ExportFormatExt(TExportFormat Format, bool WithDot)
{
    const char* ext = "";
    switch (Format) {
    case TExportFormat::Bitmap: ext = "bmp"; break;
    case TExportFormat::Jpeg: ext = "jpg"; break;
    case TExportFormat::Jpeg2000: ext = "jp2"; break;
    case TExportFormat::Dicom: ext = "dcm"; break;
    case TExportFormat::Tiff: ext = "tif"; break;
    case TExportFormat::None: return {};
    }
    return (WithDot ? "." : "") + std::string(ext);
}

// Chooses the file format when the caller of GetExportFileName gives no extension. A kind not
// listed falls back to JPEG.
TExportFormat TObImportExportImageUtils::DefaultExportFormat(int32_t StoredKind)
{
    switch (StoredKind) {
    case 0: case 2: case 3: return TExportFormat::Bitmap;
    case 4: case 6: return TExportFormat::Jpeg2000;
    default: return TExportFormat::Jpeg;
    }
}

// Lets ExportImageToFile request a stored image in the kind it already has. Kinds not listed, 0
// among them, are requested as a DIB.
int32_t TObImportExportImageUtils::ConversionTypeForStoredKind(int32_t StoredKind)
{
    switch (StoredKind) {
    case 1: return TargetJpeg;
    case 3: return TargetZip;
    case 4: case 6: return TargetJpeg2000;
    default: return TargetDib;
    }
}

// Builds the path only and creates no file. Params.Photo must be set, and Params.Patient too for
// eifIds, because nothing is checked here. DisplayName may be null.
void TObImportExportImageUtils::GetExportFileName(const TExportImageParams& Params, const std::string& Folder,
                                                  std::string& Path, std::string* DisplayName,
                                                  const std::string& Ext, TExportImageFilenameFormat Pattern)
{
    const TPhotoData& photo = *Params.Photo;
    // The extension is normalised through the format: "JPEG" ends as "jpg", and an unknown "xyz"
    // gives None and then "jpg" as well.
    const TExportFormat format = Ext.empty() ? DefaultExportFormat(photo.ImageFormat) : ExportFormatFromExt(Ext);
    std::string ext = ExportFormatExt(format == TExportFormat::None ? TExportFormat::Jpeg : format, false);
    if (ext.empty()) ext = "jpg";
    const std::string folder = WithTrailingDelimiter(Folder);
    const std::string displayId = SafeNamePart(photo.GetDisplayId());
    switch (Pattern) {
    case TExportImageFilenameFormat::eifTemp: {
        // A name that no file in the folder has yet: 10,000 numbers, drawn at random, then tried
        // in order so that a nearly full folder still finds the free ones.
        static thread_local std::mt19937 random{std::random_device{}()};
        // The start is random and the loop wraps by the modulo: from 9998 it tries 9998, 9999, 0,
        // 1 and so on, visiting each of the 10,000 numbers once.
        const int32_t start = static_cast<int32_t>(random() % 10000);
        Path.clear();
        for (int32_t i = 0; i < 10000; ++i) {
            const std::string candidate = Format("%s%s%0.04d.%s", folder, "OB", (start + i) % 10000, ext);
            if (!fs::exists(candidate)) {
                Path = candidate;
                break;
            }
        }
        // Path was cleared before the loop, so still being empty means that every number was
        // taken; a path left over from the caller cannot be mistaken for a result.
        if (Path.empty()) throw Exception("Cannot get export filename: no free name in " + Folder);
        break;
    }
    case TExportImageFilenameFormat::eifTempWithInfo:
        // In this format language "nn" is minutes while "mm" is the month. The name holds no
        // random part, so the same photo gives the same path each time.
        Path = Format("%s%s %s %s.%s", folder, "OB", displayId, FormatDateTime("yyyy_mm_dd hh_nn_ss", photo.CreatedTime),
                      ext);
        break;
    case TExportImageFilenameFormat::eifIds:
        // The source id and the display id are text from records and pass through SafeNamePart, so
        // a separator in them cannot move the file to another folder. ClinicId is a number and
        // needs no such step.
        Path = Format("%s%d-%s-%s.%s", folder, photo.ClinicId, SafeNamePart(Params.Patient->PatientSrcID), displayId,
                      ext);
        break;
    default:
        throw Exception(Format("Cannot get export filename: filename format %s is not handled",
                               std::to_string(static_cast<int32_t>(Pattern))));
    }
    if (DisplayName != nullptr) {
        // The whole part of a TDateTime counts days and the fraction is the time of day. 45000.5
        // therefore has a time and shows "12;00;00", while 45000.0 shows the date alone.
        // Semicolons replace the colons, which Windows refuses in file names.
        const bool hasTime = photo.CreatedTime != static_cast<double>(static_cast<int64_t>(photo.CreatedTime));
        *DisplayName = Format("Image %s %s.%s", displayId,
                              FormatDateTime(hasTime ? "yyyy-mm-dd hh;nn;ss" : "yyyy-mm-dd", photo.CreatedTime), ext);
    }
}

// The checked way in for callers that have not validated yet. ExportImageToFile has done so under
// its own action text and calls LoadImage directly.
TExportImageData TObImportExportImageUtils::LoadExportImage(const TExportImageParams& Params)
{
    ValidateExportParams(Params, "Load image");
    return LoadImage(Params);
}

TExportImageData TObImportExportImageUtils::LoadImage(const TExportImageParams& Params)
{
    return Params.Options.Has(TExportImageOption::eioFiltered) ? LoadFilteredImage(Params) : LoadUnfilteredImage(Params);
}

// Returns an empty result, not an exception, when the store reports failure or delivers no data.
// Otherwise the caller owns the block. Only a DIB request is normalised here and has its kind set
// to DIB; for other targets the kind reported by the store is kept.
TExportImageData TObImportExportImageUtils::LoadStoredImage(const TExportImageParams& Params, int32_t Target)
{
    TStoredImageBlock block;
    int32_t storedKind = -1;
    if (!LoadPhotoImage(host_, Params.Photo->ClinicId, Params.Photo->PatientId, *Params.Photo, Target, false, block,
                        storedKind) ||
        block.Data == nullptr)
        return {};
    TExportImageData data = TakeBlock(block);
    if (Target == TargetDib) {
        data.Kind = ExportKindDib;
        HGLOBAL normal = NormalizeDib(data.Data, data.Size);
        // NormalizeDib may hand back the same handle, a new one or null. The old block is freed
        // only when the handle differs, as it would otherwise be freed while still in use. On null
        // it is freed too, and the empty result leaves nothing behind.
        if (normal != data.Data) {
            GlobalFree(data.Data);
            data.Data = normal;
            if (normal == nullptr) return {};
        }
    }
    return data;
}

TExportImageData TObImportExportImageUtils::LoadUnfilteredImage(const TExportImageParams& Params)
{
    // The stamp is drawn on pixels, so this branch loads and returns a DIB whatever
    // ImageExportType asks for. Callers must go by the returned Kind: for a stamped JPEG export,
    // ExportImageToFile sees DIB against a JPEG target and compresses afterwards.
    if (Params.Options.Has(TExportImageOption::eioStamped)) {
        TExportBlock dib(LoadStoredImage(Params, TargetDib).Data);
        if (!dib) return {};
        TExportImageData stamped;
        // The stamp is a new block, so the loaded DIB stays owned by its wrapper and is released
        // on return, also when stamping gives null.
        stamped.Data = StampImage(dib.Get(), GlobalSize(dib.Get()), stamped.Size, Params);
        stamped.Kind = stamped.Data != nullptr ? ExportKindDib : ExportKindNone;
        return stamped;
    }
    switch (Params.ImageExportType) {
    case TImageToExportImageType::eftDib: return LoadStoredImage(Params, TargetDib);
    case TImageToExportImageType::eftJpeg: return LoadStoredImage(Params, TargetJpeg);
    }
    throw Exception(Format("%s.LoadUnfilteredImage: Not implemented for type %s", ExportClassName,
                           ExportTypeName(Params.ImageExportType)));
}

// Works in a fixed order: stored image as DIB, conversion of the photo's image data, stamp, then
// the requested type. Stamping comes after the conversion, so the band and its text do not pass
// through it. Failure at the load, conversion or stamp gives an empty result.
TExportImageData TObImportExportImageUtils::LoadFilteredImage(const TExportImageParams& Params)
{
    TExportBlock stored(LoadStoredImage(Params, TargetDib).Data);
    if (!stored) return {};
    TStoredImageBlock filtered;
    if (!ConvertPhotoImageData(*Params.Photo, stored.Get(), GlobalSize(stored.Get()), true, true, TargetDib,
                               StoredFormatDib2, filtered) ||
        filtered.Data == nullptr)
        return {};
    TExportBlock dib(filtered.Data);
    size_t size = filtered.Size;
    if (Params.Options.Has(TExportImageOption::eioStamped)) {
        // The size goes in by value and comes back through the last reference, so from here on it
        // describes the taller stamped image, not the filtered one.
        HGLOBAL stamped = StampImage(dib.Get(), size, size, Params);
        if (stamped == nullptr) return {};
        dib.Reset(stamped);
    }
    // Release gives up ownership in the call, because ConvertResultDib takes the handle over and
    // frees it itself.
    return ConvertResultDib(dib.Release(), size, Params.ImageExportType);
}

// Takes ownership of Dib in every case: it is passed on as the result for eftDib, and freed after
// compression or on a throw otherwise. A null Dib gives an empty result.
TExportImageData TObImportExportImageUtils::ConvertResultDib(HGLOBAL Dib, size_t Size, TImageToExportImageType Type)
{
    TExportBlock dib(Dib);
    switch (Type) {
    // The values in the braces are evaluated from left to right, so the wrapper is already empty
    // when the kind is chosen. That is why the test reads the parameter Dib and not dib.
    case TImageToExportImageType::eftDib: return {dib.Release(), Size, Dib == nullptr ? ExportKindNone : ExportKindDib};
    case TImageToExportImageType::eftJpeg: {
        if (!dib) return {};
        TExportImageData jpeg;
        jpeg.Data = DibToJpeg(dib.Get(), 98, jpeg.Size);
        jpeg.Kind = jpeg.Data != nullptr ? ExportKindJpeg : ExportKindNone;
        return jpeg;
    }
    }
    throw Exception(Format("%s.ConvertResultDib: Not implemented for type %s", ExportClassName, ExportTypeName(Type)));
}

// Dib stays the caller's and the returned block is the caller's too. Failure to normalise gives
// null with OutSize 0; callers test for null.
HGLOBAL TObImportExportImageUtils::DibToJpeg(HGLOBAL Dib, int32_t Quality, size_t& OutSize)
{
    OutSize = 0;
    if (Dib == nullptr) return nullptr;
    TExportBlock copy;
    HGLOBAL normal = NormalizeDibHandle(Dib);
    if (normal == nullptr) return nullptr;
    // The wrapper takes the handle only if normalising made a new block. Without the test it would
    // free the caller's own DIB on return.
    if (normal != Dib) copy.Reset(normal);
    // Our coder writes the upright picture of a bottom-up DIB itself: no flip around it.
    return CompressDibToJpeg(normal, Quality, OutSize, 0);
}

// Maps the extension to a target kind, loads the image, converts it if the loaded kind differs,
// writes it and logs it. Failures leave as exceptions; EAbort means that the user has already been
// told.
void TObImportExportImageUtils::ExportImageToFile(const std::string& Path, const TExportImageParams& Given,
                                                  bool UseImageTime, bool CompressTiff)
{
    // Runs before validation because the validation message contains the name, hence its own null
    // test for the photo.
    const std::string name = Given.Photo != nullptr ? ExportImageName(*Given.Photo) : std::string();
    ValidateExportParams(Given, "Export patient image " + name);
    // Options and export type are adjusted below; the copy keeps these changes from the caller,
    // who may reuse the parameters for the next image.
    TExportImageParams params = Given;
    const TExportFormat format = ExportFormatFromExt(fs::path(Path).extension().string());
    // A record with image format 0 is treated as a stored DIB.
    const int32_t storedKind = params.Photo->ImageFormat == 0 ? ExportKindDib : params.Photo->ImageFormat;
    int32_t target = ExportKindDib;
    switch (format) {
    case TExportFormat::Bitmap: case TExportFormat::Tiff: target = ExportKindDib; break;
    case TExportFormat::Jpeg: target = ExportKindJpeg; break;
    case TExportFormat::Jpeg2000: target = ExportKindJpeg2000; break;
    case TExportFormat::Dicom:
        // JPEG data goes into the DICOM file only if the photo is stored as JPEG and no option was
        // requested. Otherwise the DICOM export works from a DIB.
        target = params.Options.Empty() && storedKind == StoredFormatJpeg ? ExportKindJpeg : ExportKindDib;
        break;
    case TExportFormat::None:
        throw Exception(Format("Unexpected: Unable to export %s to this format:\r\n\r\n", name) +
                        fs::path(Path).extension().string());
    }
    // A DICOM file carries the patient in its attributes, never burnt into the pixels.
    if (format == TExportFormat::Dicom) params.Options.Exclude(TExportImageOption::eioStamped);
    // JPEG 2000 has no load type of its own: it is loaded as a DIB here and encoded by the
    // conversion step below.
    params.ImageExportType =
        target == ExportKindJpeg ? TImageToExportImageType::eftJpeg : TImageToExportImageType::eftDib;

    TExportImageData loaded;
    // A stored JPEG exported to "x.jpg" without options skips this branch and is requested in its
    // own kind. With a filter or stamp, or for "x.bmp", the image has to go through LoadImage.
    if (!params.Options.Empty() || target != storedKind) {
        try {
            loaded = LoadImage(params);
        } catch (const std::exception& error) {
            throw Exception(Format("Unexpected: Error loading image %s.\r\n\r\n", name) + error.what());
        }
    } else {
        loaded = LoadStoredImage(params, ConversionTypeForStoredKind(storedKind));
    }
    // From here the block owns the data. loaded.Data goes stale at the first Reset, so later steps
    // read block.Get() and take only Size and Kind from loaded.
    TExportBlock block(loaded.Data);
    if (!block) throw Exception(Format("Unexpected: Error loading image %s", name));
    // Filtered and stamped DIBs have not been normalised since they were made, so it is done here
    // for the writers and encoders that follow.
    if (loaded.Kind == ExportKindDib) {
        HGLOBAL normal = NormalizeDib(block.Get(), loaded.Size);
        if (normal == nullptr) throw Exception(Format("Unexpected: Error converting image %s", name));
        block.Reset(normal);
    }
    if (loaded.Kind != target) {
        HGLOBAL converted = nullptr;
        size_t size = 0;
        // DIB to JPEG uses the local coder at quality 98. Other pairs, such as DIB to JPEG 2000,
        // go through ConvertPhotoImageData, which can fail by throwing or by leaving no data; both
        // end in an exception that names the image.
        if (loaded.Kind == ExportKindDib && target == ExportKindJpeg) {
            converted = DibToJpeg(block.Get(), 98, size);
            if (converted == nullptr) throw Exception(Format("Unexpected: Error compressing image %s to Jpeg", name));
        } else {
            TStoredImageBlock result;
            const int32_t conversion = target == ExportKindDib        ? TargetDib
                                       : target == ExportKindJpeg     ? TargetJpeg
                                                                       : TargetJpeg2000;
            try {
                ConvertPhotoImageData(*params.Photo, block.Get(), loaded.Size, false, false, conversion, loaded.Kind,
                                      result);
            } catch (const std::exception& error) {
                throw Exception(Format("Unexpected: Error compressing image %s.\r\n\r\n", name) + error.what());
            }
            converted = result.Data;
            size = result.Size;
        }
        if (converted == nullptr) throw Exception(Format("Unexpected: Error converting image %s", name));
        block.Reset(converted);
        // Size and kind must change together with the block, since the JPEG and DICOM writers
        // below take the length and kind from loaded.
        loaded.Size = size;
        loaded.Kind = target;
    }

    // The time handed to the bitmap, JPEG and TIFF writers. The DICOM writer receives the
    // UseImageTime flag instead.
    const TDateTime fileTime = UseImageTime ? params.Photo->CreatedTime : Now();
    {
        TExportWaitCursor wait;
        switch (format) {
        case TExportFormat::Bitmap: {
            const int32_t code = SaveDibToBitmapFile(block.Get(), Path, false, fileTime);
            if (code != 0)
                throw Exception(Format("Unexpected: Error writing image %s:\r\n\r\n", name) +
                                DosErrorText(DosErrorCodeOf(code)));
            break;
        }
        case TExportFormat::Jpeg:
        case TExportFormat::Jpeg2000:
            // SaveGlobalMemToFile has told the user why; the export only stops.
            if (!SaveGlobalMemToFile(Path, block.Get(), loaded.Size, fileTime)) throw EAbort();
            break;
        case TExportFormat::Dicom:
            ExportImageAsDicom(Path, params, UseImageTime, loaded.Kind, loaded.Size, block.Get());
            break;
        case TExportFormat::Tiff:
            if (!SaveDibToTiffFile(Path, block.Get(), CompressTiff, fileTime, true))
                throw Exception(Format("Unexpected: Error writing image %s:\r\n\r\n", name) + Path);
            break;
        case TExportFormat::None: break;
        }
    }
    // Reached only after the writer succeeded, as failures above throw, so the log holds no export
    // that was not written.
    LogFileExport(params.Photo->ClinicId, {params.Photo->PatientId, params.Patient->PatientSrcID},
                  {params.Photo->ImageId, params.Photo->VNumber}, Path,
                  params.Options.Has(TExportImageOption::eioFiltered));
}

// Errors in the folder or extension throw before the first image. After that a failure costs only
// its own photo and the loop goes on. Results receives an entry for successful exports only.
void TObImportExportImageUtils::ExportImagesToFolder(const std::vector<TPhotoData*>& Photos,
                                                     const std::string& Folder, TExportImageOptions Options,
                                                     const std::string& Ext, TExportImageFilenameFormat Pattern,
                                                     TStringList& Results)
{
    if (Photos.empty()) return;
    if (Folder.empty()) throw Exception("Export images to folder: destination folder is required");
    std::error_code error;
    // The overload with an error code does not throw, so a missing and an unreadable folder both
    // end in the message below.
    if (!fs::is_directory(Folder, error))
        throw Exception(Format("Export images to folder: destination folder does not exist (%s)", Folder));
    TExportImageParams params;
    params.Clinic = clinic_;
    // The photos are expected to belong to the current patient. One that carries another PatientId
    // is refused by ValidateExportParams and ends as a warning.
    params.Patient = host_.CurrentPatient();
    params.Options = Options;
    // Narrower than a single export: only bitmap and JPEG extensions pass. An empty Ext is refused
    // too, although GetExportFileName would pick a default for it.
    switch (ExportFormatFromExt(Ext)) {
    case TExportFormat::Bitmap: params.ImageExportType = TImageToExportImageType::eftDib; break;
    case TExportFormat::Jpeg: params.ImageExportType = TImageToExportImageType::eftJpeg; break;
    default: throw Exception(Format("Unsupported file extension '%s' for export", Ext));
    }
    for (TPhotoData* photo : Photos) {
        if (photo == nullptr) continue;
        params.Photo = photo;
        try {
            std::string path, displayName;
            GetExportFileName(params, Folder, path, &displayName, Ext, Pattern);
            // The name parts are single safe components, so the file lies in the folder itself.
            if (!fs::equivalent(fs::path(path).parent_path(), Folder, error))
                throw Exception("Export images to folder: the name leaves the folder (" + path + ")");
            // symlink_status looks at the link itself, so a link whose target is gone still counts
            // as existing and is removed, not written through. If the old file cannot be deleted,
            // the photo is skipped.
            if (fs::exists(fs::symlink_status(path, error)) && !DeleteFileRetry(path)) continue;
            ExportImageToFile(path, params, true, false);
            // The entry reads "display name|path", with the photo attached as its object.
            Results.AddObject(Format("%s|%s", displayName, path), photo);
        } catch (const EAbort&) {
            // Already reported where it failed.
        } catch (const std::exception& failure) {
            ShowWarningMsg(failure.what());
        }
    }
}

// Returns an empty string when the user cancels, and then leaves the remembered settings alone.
// Folder and extension are saved as soon as a file is chosen, so they are kept even if the export
// fails later.
std::string TObImportExportImageUtils::RunExportDialog(const std::string& Filter, const std::string& DefaultExt,
                                                       int32_t FilterIndex, bool LowerExt)
{
    std::unique_ptr<TObFileDialog> dialog = TObFileDialog::CreateSave(false);
    dialog->SetFilter(Filter);
    dialog->SetRootFolder(host_.ConfiguredRootFolder("imageexport"));
    dialog->SetInitialDir(host_.ReadFoldersSetting(ExportFoldersSection, "LastExportPath", ""));
    dialog->SetDefaultExt(DefaultExt);
    dialog->SetFilterIndex(FilterIndex);
    dialog->Options = static_cast<uint8_t>(TObFileDialogOption::OverwritePrompt) |
                      static_cast<uint8_t>(TObFileDialogOption::PathMustExist);
    dialog->SetTitle(GetLangStr(923));
    if (!dialog->Execute(nullptr)) return {};
    const std::string path = dialog->GetFileName();
    std::string chosenExt = fs::path(path).extension().string();
    // The setting holds the extension without its dot, which is the form the callers compare with,
    // such as "tif".
    if (!chosenExt.empty() && chosenExt.front() == '.') chosenExt.erase(0, 1);
    host_.WriteFoldersSetting(ExportFoldersSection, "LastExportPath", fs::path(path).parent_path().string());
    host_.WriteFoldersSetting(ExportFoldersSection, "LastExportExt", LowerExt ? LowerCase(chosenExt) : chosenExt);
    return path;
}

// False means that the user cancelled; a failing export throws instead. Validation runs first so
// that bad parameters are reported before a file is asked for.
bool TObImportExportImageUtils::ExportImageWithDialog(const TExportImageParams& Params)
{
    ValidateExportParams(Params, "Export patient image");
    // This dialog saves the extension as typed, so "TIF" may come back and must be lowered before
    // the comparisons below.
    std::string ext = LowerCase(host_.ReadFoldersSetting(ExportFoldersSection, "LastExportExt", "jpg"));
    if (ext.empty()) ext = "jpg";
    // The filter index counts from 1 in the order of the filter text: bitmap 1, JPEG 2, TIFF 3,
    // DICOM 4. Adding or moving an entry means changing these numbers as well. Other extensions
    // select JPEG.
    const std::string path =
        RunExportDialog("Windows Bitmap|*.bmp|JPEG image|*.jpg;*.jif;*.jpeg|TIFF image|*.tif|DICOM image|*.dcm", ext,
                        ext == "dcm" ? 4 : ext == "tif" ? 3 : ext == "bmp" ? 1 : 2, false);
    if (path.empty()) return false;
    bool compress = false;
    if (SameText(fs::path(path).extension().string(), ".tif"))
        compress = MessageDlg("Compress TIFF image?", TMsgDlgType::mtConfirmation,
                              {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, 0) == mrYes;
    ExportImageToFile(path, Params, true, compress);
    return true;
}

bool TObImportExportImageUtils::ExportDisplayedOrOriginal(TPhotoData& Photo, bool Original)
{
    TExportImageOptions options;
    if (!Original) options.Include(TExportImageOption::eioFiltered);
    if (host_.Settings().StampImagesEnabled) options.Include(TExportImageOption::eioStamped);
    TExportImageParams params;
    // The DIB type only has to pass validation; ExportImageToFile replaces it once the chosen
    // extension is known.
    params.Init(clinic_, &Photo, TImageToExportImageType::eftDib, options, host_.CurrentPatient());
    return ExportImageWithDialog(params);
}

// Reports failures through the ErrorBox callback and returns false, so exceptions derived from
// std::exception do not reach the caller.
bool TObImportExportImageUtils::CopyImageToClipboard(const TExportImageParams& Given)
{
    TExportImageParams params = Given;
    // Set before validation, so the caller's own export type plays no part here.
    params.ImageExportType = TImageToExportImageType::eftDib;
    try {
        ValidateExportParams(params, "Copy image to clipboard");
        TExportImageData loaded = LoadExportImage(params);
        TExportBlock dib(loaded.Data);
        if (!dib) throw Exception(Format("Unexpected: Error loading image %s", ExportImageName(*params.Photo)));
        const QImage image = DibHandleToBitmap(dib.Get());
        if (image.isNull()) throw Exception(Format("Unexpected: Error converting image %s", ExportImageName(*params.Photo)));
        QGuiApplication::clipboard()->setImage(image);
        messages_.StatusText(" " + GetLangStr(507));
        const TPhotoData& photo = *params.Photo;
        // The log entry needs clinic, patient, image id and number. A photo lacking one of them is
        // still copied, but not logged.
        if (photo.ClinicId != 0 && !photo.PatientId.empty() && !photo.ImageId.empty() && photo.VNumber != 0)
            LogClipboardExport(photo.ClinicId, {photo.PatientId, params.Patient->PatientSrcID},
                               {photo.ImageId, photo.VNumber});
        return true;
    } catch (const std::exception& error) {
        messages_.ErrorBox(GetLangStr(112) + ": " + error.what());
        return false;
    }
}

// Saves a DIB supplied by the caller, who keeps ownership. WindowImage may be null and serves only
// for the file time. False covers a null DIB, a cancelled dialog and a failed write; this path
// makes no call to the export log.
bool TObImportExportImageUtils::ExportSelectionToFile(HGLOBAL Dib, const TPhotoData* WindowImage)
{
    if (Dib == nullptr) return false;
    const TDateTime fileTime = WindowImage != nullptr ? WindowImage->CreatedTime : Now();
    const std::string defaultExt = LowerCase(host_.ReadFoldersSetting(ExportFoldersSection, "LastExportExt", "BMP"));
    // The order differs from the other dialog: bitmap 1, JPEG 2, JPEG 2000 3, TIFF 4. The numbers
    // must follow the filter text below.
    const int32_t filterIndex = defaultExt == "tif" || defaultExt == "tiff"                         ? 4
                                : defaultExt == "jpc"                                               ? 3
                                : defaultExt == "jpg" || defaultExt == "jpeg" || defaultExt == "jif" ? 2
                                                                                                    : 1;
    const std::string path = RunExportDialog("Windows Bitmap (*.bmp)|*.bmp|JPEG image (*.jpg,*.jpeg,*.jif)|"
                                             "*.jpg;*.jpeg;*.jif|JPEG2000 image (*.jpc)|*.jpc|TIFF image (*.tif)|"
                                             "*.tif;*.tiff",
                                             defaultExt, filterIndex, true);
    if (path.empty()) return false;
    const std::string dottedExt = fs::path(path).extension().string();
    // substr(1) throws on an empty string, and this line lies outside the try block, so a path
    // without an extension needs the test. It then reaches the unsupported format message.
    const std::string ext = LowerCase(dottedExt.empty() ? dottedExt : dottedExt.substr(1));
    try {
        TExportWaitCursor wait;
        if (ext == "bmp") {
            const int32_t code = SaveDibToBitmapFile(Dib, path, false, fileTime);
            if (code != 0)
                throw Exception("Unexpected: Error writing image:\r\n\r\n" + DosErrorText(DosErrorCodeOf(code)));
        } else if (ext == "jpg" || ext == "jpeg" || ext == "jif" || ext == "jp2" || ext == "jpc") {
            TExportBlock normal;
            HGLOBAL source = NormalizeDibHandle(Dib);
            if (source == nullptr) throw Exception("Unexpected: Error converting image");
            // Owns the normalised block only when it is a new one; the caller's DIB must survive.
            // The wrapper is declared before the encoding so that the source lives until the coder
            // is done.
            if (source != Dib) normal.Reset(source);
            size_t size = 0;
            // Coder failures come as exceptions, reported once below.
            const bool jpeg = ext == "jpg" || ext == "jpeg" || ext == "jif";
            TExportBlock encoded(jpeg ? CompressDibToJpeg(source, 85, size, ErrorModeRaise)
                                      : CompressDibToJpeg2000(source, 10, size, ErrorModeRaise));
            if (!encoded) throw Exception("Unexpected: Error compressing image");
            // SaveGlobalMemToFile reports its own failure.
            if (!SaveGlobalMemToFile(path, encoded.Get(), size, fileTime)) return false;
        } else if (ext == "tif" || ext == "tiff") {
            if (!SaveDibToTiffFile(path, Dib, false, fileTime, true))
                throw Exception("Unexpected: Error writing image:\r\n\r\n" + path);
        } else {
            throw Exception("Unexpected: Unable to export to this Format:\r\n\r\n" + dottedExt);
        }
    } catch (const std::exception& error) {
        messages_.ErrorBox(error.what());
        return false;
    }
    return true;
}

}  // namespace orbenta
