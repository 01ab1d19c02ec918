/*
 * Builds the image list that a practice program asks for and prepares a bitmap for each thumbnail.
 * Write empties the thumbnail folder, chooses the ini file to fill and hands it to WriteImages,
 * which gathers the photo records, filters them by date and turns each into one section with the
 * free functions above it. FormatVddsMmoId and ParseVddsMmoId are counterparts, so a change to the
 * ID's form has to be made in both. Failures leave as exceptions, and the import module, where one
 * is used, starts only after the list has been written.
 */
#include "links/vdds/VddsImageDescriptions.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/system/FileOperations.h"
#include "foundation/util/RecordKeys.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/dib/ImageFileHelpers.h"
#include "links/vdds/VddsController.h"
#include "links/vdds/VddsLinkHost.h"
#include "model/fields/ToothUtils.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/ObDbController.h"
#include "model/storage_api/ObDbDataSet.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

std::string FormatVddsMmoId(int32_t ClinicId, const std::string& PatientId, int32_t VNumber)
{
    return Format("%d_%s_%d", ClinicId, PatientId, VNumber);
}

// "3_A_17_5" gives clinic 3, patient "A_17" and version 5. PatientId is assigned before the
// numbers are tested, so the outputs count only when the result is true.
bool ParseVddsMmoId(const std::string& MmoId, int32_t& ClinicId, std::string& PatientId, int32_t& VNumber)
{
    const size_t first = MmoId.find('_');
    const size_t last = MmoId.rfind('_');
    // Two separate underscores are needed: "3_5" has one, so both searches meet at the same place
    // and it is rejected.
    if (first == std::string::npos || last == first) return false;
    PatientId = TrimLeft(MmoId.substr(first + 1, last - first - 1));
    return TryStrToInt(TrimLeft(MmoId.substr(0, first)), ClinicId) &&
           TryStrToInt(TrimLeft(MmoId.substr(last + 1)), VNumber);
}

TVddsImageType VddsImageTypeOf(int32_t PocketIndex)
{
    if (PocketIndex >= 21000 && PocketIndex <= 21999) return {3, "PSA (panoramic X-ray)"};
    if (PocketIndex >= 22000 && PocketIndex <= 22999) return {4, "FRS (ceph lateral)"};
    if (PocketIndex >= 10000 && PocketIndex <= 19999) return {7, "Photo"};
    if (PocketIndex >= 20000 && PocketIndex <= 20999) return {23, "Other"};
    // Has to follow the ranges above, since it also matches every index over 201: 21005 would end
    // here as type 8. What is left, 100 to 201, is a bite-wing.
    if (PocketIndex < 100 || PocketIndex > 201) return {8, "Intraoral image"};
    return {2, "Bite-wing"};
}

std::string VddsTeethOf(const std::string& ToothCodes)
{
    std::string teeth;
    size_t start = 0;
    while (start < ToothCodes.size()) {
        // The last code has no blank after it; the minimum turns "not found" into the text's
        // length, and the next start then lies past the end and stops the loop.
        const size_t blank = std::min(ToothCodes.find(' ', start), ToothCodes.size());
        const std::string code = ToothCodes.substr(start, blank - start);
        start = blank + 1;
        // Doubled blanks yield empty codes, which are skipped: "11 12  21" becomes "11,12,21".
        if (code.empty()) continue;
        // One unsuitable code discards the teeth already collected too, so a partial list is never
        // returned.
        if (!IsTwoDigitToothText(code)) return {};
        teeth += (teeth.empty() ? "" : ",") + code;
    }
    return teeth;
}

void VddsThumbnailSize(int32_t X, int32_t Y, int32_t& Width, int32_t& Height)
{
    // Leaving here keeps the caller's size and also keeps zero out of the divisions below.
    if (X < 0 || Y < 0 || (X == 0 && Y == 0) || Width <= 0 || Height <= 0) return;
    // A 200 x 100 thumbnail in a 100 x 100 box has ratio 2 against 1, so the width becomes 100 and
    // the height 100 * 100 / 200 = 50. A thumbnail smaller than the box is enlarged in the same
    // way.
    const double w = Width, h = Height;
    // A box without a width fits by height, one without a height by width.
    if (X > 0 && (Y == 0 || w / h >= static_cast<double>(X) / Y)) {
        Width = X;
        Height = static_cast<int32_t>(Round(X * h / w));
    } else {
        Height = Y;
        Width = static_cast<int32_t>(Round(Y * w / h));
    }
}

namespace {

// A DIB block of the thumbnail writer's own, freed with it.
class TVddsOwnedDib {
public:
    TVddsOwnedDib() = default;
    // Not copyable, because two owners would free the same block twice.
    TVddsOwnedDib(const TVddsOwnedDib&) = delete;
    TVddsOwnedDib& operator=(const TVddsOwnedDib&) = delete;
    ~TVddsOwnedDib() { Reset(nullptr); }
    void Reset(HGLOBAL Handle)
    {
        // Setting the handle already held must not free it, as it stays in use.
        if (handle_ != nullptr && handle_ != Handle) GlobalFree(handle_);
        handle_ = Handle;
    }
    HGLOBAL Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HGLOBAL handle_ = nullptr;
};

}  // namespace

void WriteVddsThumbnail(HGLOBAL Thumbnail, int32_t X, int32_t Y, const std::string& FileName, TDateTime FileTime)
{
    if (Thumbnail == nullptr) throw Exception("The image has no thumbnail: " + FileName);
    TVddsOwnedDib dib;
    {
        const void* bits = GlobalLock(Thumbnail);
        size_t size = 0;
        // A thumbnail that already has 24 bits is copied rather than taken over, so that dib frees
        // only its own block and the caller's stays intact. The source is unlocked only after
        // this, as bits is read here.
        dib.Reset(DibBitCount(bits) == 24 ? CopyDibToNewHandle(bits, size) : ConvertDibTo24Bit(bits, size));
        GlobalUnlock(Thumbnail);
    }
    if (!dib) throw Exception("The thumbnail cannot be converted: " + FileName);
    const void* bits = GlobalLock(dib.Get());
    // The height in a DIB header is negative for top-down rows; only its size matters for fitting.
    int32_t width = DibWidth(bits), height = std::abs(DibHeight(bits));
    GlobalUnlock(dib.Get());
    const int32_t oldWidth = width, oldHeight = height;
    VddsThumbnailSize(X, Y, width, height);
    if (width != oldWidth || height != oldHeight) {
        // Very long shapes can round to 0 on one side: 1000 x 1 fitted to width 100 gives height
        // 0.1. The lower bound of 2 keeps the bitmap from vanishing.
        HGLOBAL resized = ResizeDib(dib.Get(), std::max(width, 2), std::max(height, 2), true);
        if (resized == nullptr) throw Exception("The thumbnail cannot be resized: " + FileName);
        dib.Reset(resized);
    }
    if (SaveDibToBitmapFile(dib.Get(), FileName, false, FileTime) != 0) throw Exception("Cannot write " + FileName);
}

// The request, language manager and controller are held by reference and must outlive this object.
// Host may be null, which counts as no open patient and no database.
TVddsTransferImageDescriptions::TVddsTransferImageDescriptions(const TVddsImageDescriptionsRequestParams& Request,
                                                               THvxLangImpl& LangManager, TVddsController& Controller,
                                                               IVddsLinkHost* Host)
    : request_(Request), langManager_(LangManager), controller_(Controller), host_(Host)
{
}

void TVddsTransferImageDescriptions::Write(TCustomIniFile& ParamsFile, bool FromOpenPatient)
{
    const std::string work = IncludeTrailingPathDelimiter(controller_.EffectiveWorkFolder());
    const std::string thumbnails = work + "Thumbnail";
    // File names start again at Img_1.bmp for each list, so without this a shorter list would
    // leave pictures of an earlier one behind.
    if (DirectoryExists(thumbnails))
        DeleteFilesInDir(thumbnails, "*.*", false);
    else
        MakeFolders(thumbnails);

    std::string module;
    std::unique_ptr<TCustomIniFile> moduleFile;
    TCustomIniFile* target = &ParamsFile;
    if (request_.PVSIMP) {
        const std::string file = work + "PvsImpImages.ini";
        std::error_code ec;
        // The error code form does not throw, and removing the old file keeps its sections out of
        // the new list.
        std::filesystem::remove(file, ec);
        moduleFile = std::make_unique<TIniFile>(file);
        // WriteToIni is called on a copy, so request_ stays as the caller gave it.
        TVddsImageDescriptionsRequestParams copy = request_;
        copy.WriteToIni(*moduleFile);
        TPvsRegisterInfo pvs;
        // Checked before WriteImages, so a missing import module is reported before any image is
        // read.
        if (!controller_.ReadRegisterInfo(request_.PVS, pvs) || pvs.MmoInfImport.empty())
            throw Exception(Format("PVS '%s' does not have an import module", request_.PVS));
        if (!FileExists(pvs.MmoInfImport)) throw Exception("PVS import module does not exist: " + pvs.MmoInfImport);
        module = pvs.MmoInfImport;
        target = moduleFile.get();
    }
    WriteImages(*target, FromOpenPatient, thumbnails);
    if (!module.empty()) {
        controller_.StartRegisteredProgram(module, {});
    }
}

namespace {

// One listed image: its record and the clinic and patient ID its MMOID names.
struct TVddsListedImage {
    // Borrowed from the open patient or from the rows held in WriteImages; never freed through
    // this pointer.
    const TPhotoData* Photo = nullptr;
    int32_t ClinicId = 0;
};

// An ini value is one line without blanks at its ends: the notes' lines are joined.
std::string VddsCommentOf(const std::string& Notes)
{
    std::string comment;
    // Each character is replaced singly, so a CR LF pair inside the text becomes two blanks.
    for (char c : Notes) comment += (c == '\r' || c == '\n' || c == '\0') ? ' ' : c;
    return Trim(comment);
}

// "JPG" for an image whose decoded pixels are 8-bit grey, else "TIF"; the stored image is decoded
// for it. An image that cannot be read counts as "TIF".
std::string VddsExtOf(IO3DbReadConnection* Read, const THvxLangImpl& LangManager, const TPhotoData& Photo)
{
    if (Read == nullptr) return "TIF";
    try {
        TDbImage2D image(&LangManager);
        // Loads and decodes the whole image for a single value, which makes this the costly step
        // for each listed image. A failure is caught below, so one unreadable image does not end
        // the list.
        Read->SelectImage2D(Photo.ClinicId, Photo.PatientId, Photo.ImageId, image, rmImageData);
        return image.GetPixelType() == IppFormat8uC1 ? "JPG" : "TIF";
    } catch (const std::exception&) {
        return "TIF";
    }
}

}  // namespace

void TVddsTransferImageDescriptions::WriteImages(TCustomIniFile& Target, bool FromOpenPatient,
                                                 const std::string& ThumbnailFolder)
{
    // Owns the database records that images points into. Each lies in its own heap object, so its
    // address holds while the vector grows.
    std::vector<std::unique_ptr<TDbImage2D>> rows;
    std::vector<TVddsListedImage> images;
    std::string patientId = request_.PATID;
    TObDbController* storage = host_ != nullptr ? host_->VddsStorage() : nullptr;
    const IntfPtr<IO3DbReadConnection> read = storage ? storage->GetInterface<IO3DbReadConnection>() : nullptr;
    if (FromOpenPatient) {
        const TPatientData* patient = host_ != nullptr ? host_->VddsOpenPatient() : nullptr;
        // Without an open patient the list stays empty and a count of 0 is written, with no error.
        if (patient != nullptr) {
            // Never the images of another patient under the ID asked for.
            if (patient->PatientSrcID != request_.PATID)
                throw Exception("The patient '" + request_.PATID + "' is not the open patient");
            patientId = patient->PatientSrcID;
            for (int32_t i = 0; i < patient->Photos.Count(); ++i) {
                const TPhotoData* photo = patient->Photos.GetPhotoData(i);
                images.push_back({photo, photo->ClinicId});
            }
        }
    } else {
        if (!read) throw Exception("No database is open");
        const int32_t practice = request_.GetPracticeNumber();
        // The padded ID serves as key unless the database keeps external patient IDs; then the
        // link lookup supplies it. If that finds nothing, the list is empty. The MMOIDs carry the
        // requested ID in either case, not this key.
        std::string key = PadIdKey30(request_.PATID);
        bool found = true;
        const IntfPtr<IObDbProperties> properties = storage->GetInterface<IObDbProperties>();
        if (properties && properties->HasExtPatID()) {
            const IntfPtr<IO3DbPatientLinkConnection> links = storage->GetInterface<IO3DbPatientLinkConnection>();
            found = links && links->GetPatientIDByLink(practice, request_.PATID, key);
        }
        if (found) {
            // Thumbnails are selected only on request; WriteVddsThumbnail below raises for a
            // record without one.
            const IntfPtr<IObDbDataSet> set =
                read->SelectPatientImages2D(practice, key, request_.THUMBNAILS ? rmFullRecord | rmSmallThumbnail : rmFullRecord);
            for (; set && !set->Eof(); set->Next()) {
                auto row = std::make_unique<TDbImage2D>(&langManager_);
                set->ReadCurrent(*row);
                images.push_back({&row->PhotoData(), practice});
                rows.push_back(std::move(row));
            }
        }
    }

    const TDateTime since = VddsStrToDate(request_.DATE);
    // Text that is not a number counts as 0, and with both sides 0 the thumbnails keep their size.
    const int32_t boxX = StrToIntDef(request_.THUMBNAILSX, 0), boxY = StrToIntDef(request_.THUMBNAILSY, 0);
    int32_t n = 0;
    for (const TVddsListedImage& image : images) {
        const TPhotoData& photo = *image.Photo;
        // Whole days are compared, so an image taken at 14:30 on the requested day stays in. A
        // date of 0 turns the filter off.
        if (since != 0 && std::floor(photo.CreatedTime) < since) continue;
        // The number rises only for images that pass the filter, so sections have no gaps: if the
        // second of three is too old, MMO1 and MMO2 result.
        const std::string section = Format("MMO%d", ++n);
        Target.WriteString(section, "MMOID", FormatVddsMmoId(image.ClinicId, patientId, photo.VNumber));
        Target.WriteString(section, "DATE", VddsDateToStr(photo.CreatedTime));
        Target.WriteString(section, "TIME", VddsTimeToStr(photo.CreatedTime));
        const TVddsImageType type = VddsImageTypeOf(photo.PocketIndex);
        Target.WriteInteger(section, "TYPENR", type.Number);
        Target.WriteString(section, "TYPE", type.Name);
        Target.WriteString(section, "TEETH", VddsTeethOf(photo.ToothCodes));
        Target.WriteString(section, "EXT", VddsExtOf(read.get(), langManager_, photo));
        Target.WriteString(section, "COMMENT", VddsCommentOf(photo.Notes));
        if (request_.THUMBNAILS) {
            const std::string file = IncludeTrailingPathDelimiter(ThumbnailFolder) + Format("Img_%d.bmp", n);
            WriteVddsThumbnail(photo.Thumbnail, boxX, boxY, file, photo.CreatedTime);
            Target.WriteString(section, "THUMBNAIL", file);
        }
    }
    // Written last, with the number of sections rather than of records found; an exception in the
    // loop leaves it unwritten.
    Target.WriteInteger("MMOS", "COUNT", n);
}

}  // namespace orbenta
