/*
 * Keeps each patient image as a small group of files in the patient's folder: an ini record, a
 * main image and a bitmap thumbnail, named from one number. XdbImageNumber takes that number from
 * the image ID, and reading and writing build their paths with the same helpers. ReadImage fills
 * the fields its mask asks for and then loads the pictures through LoadXdbImageFile, making a
 * thumbnail from the main image when there is no thumbnail file. WriteImage saves the record
 * first, then the thumbnail, then the main image unless only the record is wanted, and last
 * removes main images of other kinds. Pixel data travels in blobs whose handles are global memory
 * blocks.
 */
#include "storage/xdb/XdbImageFiles.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "foundation/util/RecordKeys.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "model/records/PhotoData.h"
#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/GlobalMemory.h"
#include "storage/xdb/IniFileReader.h"
#include "storage/xdb/IniFileWriter.h"
#include "storage/xdb/XdbPatientFiles.h"
#include "storage/xdb/XdbRecordFile.h"

namespace orbenta {

namespace {

// The main image's files, in the order the reader looks for them; a DICOM file another program
// put there comes after them and is never written or removed here.
constexpr const char* kXdbMainImageKinds[] = {".jpg", ".tif", ".jp2"};
// The same JPEG 2000 code as PhotoFormatJpeg2000, as older records give it.
constexpr int32_t PhotoFormatJpeg2000Alias = 6;

// The blob's bytes as the file, replaced only once the new one is complete.
void WriteStoredImageBytes(const std::string& FileName, const TDbImageBlob& Blob)
{
    // An empty blob is never locked: bytes stays null with a length of 0, which is a valid empty
    // string_view, and an empty file is written. A null pointer therefore counts as a failure only
    // when there are bytes to write.
    const size_t count = BlobByteCount(Blob);
    const void* bytes = count == 0 ? nullptr : GlobalLock(Blob.Handle);
    if (count != 0 && bytes == nullptr) throw Exception("Cannot get memory pointer of image");
    try {
        WriteFileSafely(FileName, std::string_view(static_cast<const char*>(bytes), count));
    } catch (...) {
        // The lock has to be given back on this path as well, or the block would stay locked after
        // a failed write. The exception then goes on to the caller unchanged.
        if (bytes) GlobalUnlock(Blob.Handle);
        throw;
    }
    if (bytes) GlobalUnlock(Blob.Handle);
}

using R = TIniFileReader;

const std::string ImageSection = "ImageData";
// The largest int32_t, used as the PocketIndex default by both ReadImage and WriteImage. The two
// must agree, since a value equal to the default can be missing from the record.
constexpr int32_t UncomputedPocketIndex = 2147483647;
// Beyond any image a sensor or scanner makes.
constexpr int64_t MaxXdbImageFileBytes = int64_t{1} << 30;

// The folder is joined as it is, so it must already end with a separator. For number 12 the result
// ends in Img12, and callers add the extension or "_thumb.bmp".
std::string ImageFileBase(const std::string& Folder, int32_t Number)
{
    return Folder + "Img" + std::to_string(Number);
}

// Copies the bytes into a new movable block and hands its handle to the caller. The handle is not
// a pointer: the block has to be locked to reach the data, which is what the guard does during the
// copy.
HGLOBAL BlockOfBytes(const void* Bytes, size_t Size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, Size);
    if (!block) throw EOutOfMemory();
    // A movable block of size 0 has no memory to lock, so both the lock and the copy are skipped.
    if (Size > 0) {
        TLockedBlock locked(block);
        std::memcpy(locked.Data(), Bytes, Size);
    }
    return block;
}

std::string ReadImageFileBytes(const std::string& FileName)
{
    int error = 0;
    // The size limit is given to the opening and to the reading, because a file can still grow
    // between the two.
    const int fd = OpenRegularFileForReading(FileName, MaxXdbImageFileBytes, error);
    if (fd < 0) throw EFOpenError::ForFile(FileName, SysErrorMessage(error));
    std::string bytes;
    error = ReadAllBytes(fd, MaxXdbImageFileBytes, bytes);
    ::close(fd);
    // Looked at only after the descriptor is closed, so a failed read does not leave it open.
    if (error != 0) throw EFOpenError::ForFile(FileName, SysErrorMessage(error));
    return bytes;
}

// The error_code overload reports a failure without throwing, and the result is dropped on
// purpose: a file that is already gone is the normal case here.
void RemoveFile(const std::string& FileName)
{
    std::error_code ignored;
    std::filesystem::remove(FileName, ignored);
}

}  // namespace

// Turns an ID into the number used in file names: the padding is removed, then one leading v in
// either case, and the rest must be plain digits. "v12" gives 12, while "vv5" and "12a" throw.
int32_t XdbImageNumber(const std::string& ImageID)
{
    std::string digits = UnpadIdKey(ImageID);
    if (!digits.empty() && (digits.front() == 'v' || digits.front() == 'V')) digits.erase(0, 1);
    int32_t number = 0;
    // The characters are checked one by one so that a sign or a hexadecimal prefix never gets as
    // far as TryStrToInt. Ten digits are allowed because 2147483647 has ten; 9999999999 passes
    // this test and is turned down by the conversion.
    bool valid = !digits.empty() && digits.size() <= 10;
    for (char c : digits) valid = valid && c >= '0' && c <= '9';
    if (!valid || !TryStrToInt(digits, number) || number < 0)
        throw Exception(Format("Invalid Xdb image ID '%s'", ImageID));
    return number;
}

// Gives the bare name without a folder, such as Img12.ini. XdbImageNumberOfRecordName turns it
// back into the number.
std::string XdbImageRecordName(int32_t Number)
{
    return "Img" + std::to_string(Number) + ".ini";
}

bool XdbImageNumberOfRecordName(const std::string& FileName, int32_t& Number)
{
    // Seven is the length of "Img" plus ".ini", so a name must be longer to have a number at all.
    // This test also keeps the substr positions below within the string: "img12.INI" has 9
    // characters, which leaves 2 for "12".
    if (FileName.size() <= 7 || !SameText(FileName.substr(0, 3), "Img") ||
        !SameText(FileName.substr(FileName.size() - 4), ".ini"))
        return false;
    const std::string middle = FileName.substr(3, FileName.size() - 7);
    if (middle.empty() || middle.size() > 10) return false;
    for (char c : middle)
        if (c < '0' || c > '9') return false;
    // The caller may use Number only when the result is true.
    return TryStrToInt(middle, Number) && Number >= 0;
}

// Loads a file in one of two ways: a main image in JPEG or JPEG 2000 keeps its coded bytes, and
// anything else goes through TImageData. The returned blob carries a handle of its own, which the
// caller takes over.
TDbImageBlob LoadXdbImageFile(const std::string& FileName, TXdbImageFileMode Mode)
{
    TDbImageBlob blob;
    blob.Kind = Mode == TXdbImageFileMode::MainImage ? DbBlobImage : DbBlobThumbnail;
    const bool jpeg = SameText(ExtractFileExt(FileName), ".jpg");
    // Keeping the bytes as they are lets WriteImage store them again without another round of
    // coding. Thumbnails don't take this path, whatever their extension.
    if (Mode == TXdbImageFileMode::MainImage && (jpeg || SameText(ExtractFileExt(FileName), ".jp2"))) {
        const std::string bytes = ReadImageFileBytes(FileName);
        blob.Handle = BlockOfBytes(bytes.data(), bytes.size());
        // The file limit of 1 << 30 is 1073741824 bytes, below the int32_t maximum, so this cast
        // can't overflow.
        blob.Size = static_cast<int32_t>(bytes.size());
        blob.Format = jpeg ? PhotoFormatJpeg : PhotoFormatJpeg2000;
        return blob;
    }
    const std::unique_ptr<TImageData> image = TImageData::Create(false);
    image->LoadFromFile(FileName);
    TImageDataCore& core = image->GetCore();
    // A thumbnail is wanted as a DIB, so a core in another form is decompressed first to let the
    // next branch take it.
    if (Mode == TXdbImageFileMode::Thumbnail && !core.IsIpp()) core.Decompress();
    if (core.IsIpp()) {
        size_t size = 0;
        blob.Handle = core.ConvertToDib(size, false);
        blob.Size = static_cast<int32_t>(size);
        // A thumbnail is marked with format 0, a main image with the DIB format, which is what
        // WriteImage later switches on.
        blob.Format = Mode == TXdbImageFileMode::Thumbnail ? 0 : PhotoFormatDib;
        return blob;
    }
    if (core.IsJpeg()) {
        IntfPtr<IHvxMemoryRtl> bytes = core.GetByteBuffer();
        // The bytes are copied into a block of their own because the image object is destroyed
        // when this function returns.
        blob.Handle = BlockOfBytes(bytes->GetData(), static_cast<size_t>(bytes->GetSize()));
        blob.Size = bytes->GetSize();
        blob.Format = PhotoFormatJpeg;
        return blob;
    }
    throw Exception("File format not implemented for Xdb image reader: " + FileName);
}

// ---- reading ----

std::string TXdbImageReader::FindImageFile(const std::string& Folder, int32_t Number)
{
    // The first match decides, so the order of kinds matters: with Img5.tif and Img5.dcm both
    // present the .tif is returned. An empty string means that there is no main image.
    const std::string base = ImageFileBase(Folder, Number);
    for (const char* ext : kXdbMainImageKinds)
        if (FileExists(base + ext)) return base + ext;
    if (FileExists(base + ".dcm")) return base + ".dcm";
    return {};
}

void TXdbImageReader::ReadImage(const std::string& DbFolder, const std::string& PatientID, uint8_t ReadMask,
                                TDbImage2D& Image, const std::string& ImageID) const
{
    // Comes first, so an invalid ID throws before anything in Image has been changed.
    const int32_t n = XdbImageNumber(ImageID);
    Image.SetPatientId(PatientID);
    Image.SetImageId(ImageID);
    Image.SetVNumber(n);
    const std::string folder = XdbPatientFolder(DbFolder, PatientID);
    TXdbRecordFile file(folder + XdbImageRecordName(n));
    // This is a reference into the record file object, which therefore has to live as long as the
    // keys are being read.
    const TCustomIniFile& ini = file.Ini();
    const std::string& s = ImageSection;

    // The two dates are read whatever the mask says. The groups below depend on its bits, and a
    // full record includes the base fields.
    Image.SetCreatedTime(R::ReadDateTime(ini, s, "CreatedDate"));
    Image.SetChangedTime(R::ReadDateTime(ini, s, "ChangedDate"));
    if (ReadMask & (rmBaseRecord | rmFullRecord)) {
        Image.SetToothCodes(R::ReadString(ini, s, "ToothPositions", ""));
        Image.SetNotes(R::ReadMultiLine(ini, s, "Notes", ""));
        Image.SetPocketIndex(R::ReadInteger(ini, s, "PocketIndex", UncomputedPocketIndex));
    }
    if (ReadMask & rmFullRecord) {
        // A filter setting missing from the record takes the program's current value. WriteImage
        // passes the same settings as its defaults.
        const TPhotoDataSettings& program = PhotoDataSettings();
        Image.SetDiagnose(R::ReadMultiLine(ini, s, "Diagnose", ""));
        Image.SetDoctor(R::ReadString(ini, s, "Doctor", ""));
        Image.SetStFilter(R::ReadBool(ini, s, "StFilter", false));
        Image.SetStFilterArea(R::ReadInteger(ini, s, "StFilterArea", program.StFilterArea));
        Image.SetStFilterEffect(R::ReadInteger(ini, s, "StFilterEffect", program.StFilterEffect));
        Image.SetStFilterThreshold(R::ReadInteger(ini, s, "StFilterThreshold", program.StFilterThreshold));
        Image.SetMedianFilter(R::ReadBool(ini, s, "MedianFilter", false));
        Image.SetEmbossFilter(R::ReadBool(ini, s, "EmbossFilter", false));
        Image.SetClaheFilter(R::ReadBool(ini, s, "ClaheFilter", false));
        Image.SetSuperFilter(R::ReadInteger(ini, s, "SuperFilter", 0));
        Image.SetSharped(R::ReadBool(ini, s, "Sharped", false));
        Image.SetSmooth(R::ReadBool(ini, s, "Smooth", false));
        Image.SetInvert(R::ReadBool(ini, s, "Invert", false));
        Image.SetPseudoColor(R::ReadBool(ini, s, "PseudoColor", false));
        // The record uses a scale of 0 to 255 and the image one of 0 to 1: a stored 51 becomes
        // 0.2, and a missing Highlight becomes 1.0. WriteImage multiplies by 255 again.
        Image.SetShadow(R::ReadFloat(ini, s, "Shadow", 0) / 255.0);
        Image.SetHighlight(R::ReadFloat(ini, s, "Highlight", 255) / 255.0);
        Image.SetParmC(R::ReadFloat(ini, s, "ParmC", 0));
        Image.SetGamma(R::ReadFloat(ini, s, "Gamma", 0));
        Image.SetZoomFactor(R::ReadFloat(ini, s, "ZoomFactor", 0));
        // The status slot and the image status are one field of the record; both keys hold it.
        Image.SetStatusIndex(R::ReadInteger(ini, s, "StatusIndex", 0));
        const std::string source = R::ReadString(ini, s, "SourceID", "");
        // An empty source stays empty. Padding it would make it look like a key.
        Image.SetSourceId(source.empty() ? source : PadIdKey20(source));
        Image.SetImageGuid(R::ReadString(ini, s, "Guid", ""));
        const double pixelSize = R::ReadFloat(ini, s, "PixelSize", 100);
        const double pixelSizeY = R::ReadFloat(ini, s, "PixelSizeY", 0);
        Image.SetPixelSizeX(pixelSize);
        // A vertical size of 0 or none at all means square pixels: PixelSize 100 alone gives 100
        // both ways.
        Image.SetPixelSizeY(pixelSizeY == 0 ? pixelSize : pixelSizeY);
        Image.SetImageIndex(-1);
        Image.SetImageStatus(R::ReadInteger(ini, s, "ImageStatus", 0));
        Image.SetEnhanceType(R::ReadInteger(ini, s, "EnhanceType", 1));
        Image.SetPocketSeq(R::ReadInteger(ini, s, "PocketSeq", 0));
        Image.SetBatchPrint(R::ReadBool(ini, s, "BatchPrint", false));
        Image.SetPrintWide(R::ReadBool(ini, s, "PrintWide", false));
        // The record knows only whether the kind is 2, so a kind other than 2 comes back as 1.
        Image.SetImageKind(R::ReadBool(ini, s, "IsLetter", false) ? 2 : 1);
        annotations_.ReadAnnotations(ini, Image.GetAnnotations());
        secondOpinion_.ReadSecondOpinion(ini, Image.GetSecondOpinionData());
    }
    // Looked up even when the image itself was not asked for, because the thumbnail below may have
    // to be made from it.
    const std::string imageFile = FindImageFile(folder, n);
    if ((ReadMask & rmImageData) && !imageFile.empty())
        Image.SetImageBitmap(LoadXdbImageFile(imageFile, TXdbImageFileMode::MainImage));
    if (ReadMask & rmSmallThumbnail) {
        const std::string thumbnail = ImageFileBase(folder, n) + "_thumb.bmp";
        // Three sources are tried from the cheapest on: the thumbnail file, the bitmap Image
        // already holds, perhaps loaded just above, and last the main image file. With none of
        // them the image simply has no thumbnail, and nothing is thrown.
        if (FileExists(thumbnail)) {
            Image.SetBitmap(DbBlobThumbnail, LoadXdbImageFile(thumbnail, TXdbImageFileMode::Thumbnail));
        } else if (Image.HasImageBitmap()) {
            Image.CreateThumbnails();
        } else if (!imageFile.empty()) {
            // The thumbnail is made from the image file, which is not kept unless asked for.
            Image.SetImageBitmap(LoadXdbImageFile(imageFile, TXdbImageFileMode::MainImage));
            Image.CreateThumbnails();
            Image.FreeBitmap(DbBlobImage);
        }
    }
}

// ---- writing ----

void TXdbImageWriter::WriteImage(const std::string& DbFolder, TDbImage2D& Image, bool RecordOnly,
                                 bool StampChanged) const
{
    const int32_t n = XdbImageNumber(Image.GetImageId());
    const std::string folder = XdbPatientFolder(DbFolder, Image.GetPatientId());
    // The patient's folder is not created here. Checking it first gives an error that names the
    // record file and the cause before any field is written.
    if (!DirectoryExists(folder)) throw EFCreateError::ForFile(folder + XdbImageRecordName(n), SysErrorMessage(ENOENT));
    TXdbRecordFile file(folder + XdbImageRecordName(n));
    TCustomIniFile& ini = file.Ini();
    const std::string& s = ImageSection;
    // Unlike the annotation writers, this one may leave out a value that equals its default. Each
    // default below must therefore match the one in ReadImage, or the missing key would read back
    // as a different value.
    const TIniFileWriter w(true);
    const TPhotoDataSettings& program = PhotoDataSettings();

    w.WriteString(ini, s, "ToothPositions", Image.GetToothCodes());
    w.WriteMultiLine(ini, s, "Notes", Image.GetNotes());
    w.WriteInteger(ini, s, "PocketIndex", UncomputedPocketIndex, Image.GetPocketIndex());
    // Has to come before ChangedDate is written, so that the record gets the new time. It also
    // changes the caller's Image, which then agrees with the file.
    if (StampChanged) Image.SetChangedTime(Now());
    w.WriteDateTime(ini, s, "CreatedDate", Image.GetCreatedTime());
    w.WriteDateTime(ini, s, "ChangedDate", Image.GetChangedTime());
    w.WriteMultiLine(ini, s, "Diagnose", Image.GetDiagnose());
    w.WriteString(ini, s, "Doctor", Image.GetDoctor());
    w.WriteBool(ini, s, "StFilter", false, Image.GetStFilter());
    w.WriteInteger(ini, s, "StFilterArea", program.StFilterArea, Image.GetStFilterArea());
    w.WriteInteger(ini, s, "StFilterEffect", program.StFilterEffect, Image.GetStFilterEffect());
    w.WriteInteger(ini, s, "StFilterThreshold", program.StFilterThreshold, Image.GetStFilterThreshold());
    w.WriteBool(ini, s, "MedianFilter", false, Image.GetMedianFilter());
    w.WriteBool(ini, s, "EmbossFilter", false, Image.GetEmbossFilter());
    w.WriteBool(ini, s, "ClaheFilter", false, Image.GetClaheFilter());
    w.WriteInteger(ini, s, "SuperFilter", 0, Image.GetSuperFilter());
    w.WriteBool(ini, s, "Sharped", false, Image.GetSharped());
    w.WriteBool(ini, s, "Smooth", false, Image.GetSmooth());
    w.WriteBool(ini, s, "Invert", false, Image.GetInvert());
    w.WriteBool(ini, s, "PseudoColor", false, Image.GetPseudoColor());
    w.WriteFloat(ini, s, "Shadow", 0, Image.GetShadow() * 255.0);
    w.WriteFloat(ini, s, "Highlight", 255, Image.GetHighlight() * 255.0);
    w.WriteFloat(ini, s, "ParmC", 0, Image.GetParmC());
    w.WriteFloat(ini, s, "Gamma", 0, Image.GetGamma());
    w.WriteFloat(ini, s, "ZoomFactor", 0, Image.GetZoomFactor());
    w.WriteInteger(ini, s, "StatusIndex", 0, Image.GetStatusIndex());
    w.WriteString(ini, s, "SourceID", Image.GetSourceId());
    w.WriteString(ini, s, "Guid", Image.GetImageGuid());
    w.WriteFloat(ini, s, "PixelSize", 100, Image.GetPixelSizeX());
    if (Image.GetPixelSizeY() != Image.GetPixelSizeX())
        w.WriteFloat(ini, s, "PixelSizeY", 0, Image.GetPixelSizeY());
    else
        ini.DeleteKey(s, "PixelSizeY");  // an older, different value would read back otherwise
    w.WriteInteger(ini, s, "ImageStatus", 0, Image.GetImageStatus());
    w.WriteInteger(ini, s, "EnhanceType", 1, Image.GetEnhanceType());
    w.WriteInteger(ini, s, "PocketSeq", 0, Image.GetPocketSeq());
    w.WriteBool(ini, s, "BatchPrint", false, Image.GetBatchPrint());
    w.WriteBool(ini, s, "PrintWide", false, Image.GetPrintWide());
    w.WriteBool(ini, s, "IsLetter", false, Image.GetImageKind() == 2);
    annotations_.WriteAnnotations(ini, Image.GetAnnotations());
    secondOpinion_.WriteSecondOpinion(ini, Image.GetSecondOpinionData());
    // Follows the annotation and analysis sections, so that one save carries the whole record.
    file.Save();

    const std::string base = ImageFileBase(folder, n);
    TDbImage2DHelper helper;
    helper.SetImage(&Image);
    // Each image saver replaces its file only once the new one is complete.
    if (Image.HasThumbnail())
        helper.GetThumbnailData().SaveToBmpFile(base + "_thumb.bmp");
    else
        RemoveFile(base + "_thumb.bmp");
    // A save of the record alone still brings the thumbnail up to date and leaves only the main
    // image files untouched.
    if (RecordOnly) return;
    const TDbImageBlob blob = Image.HasImageBitmap() ? Image.GetImageBitmap() : TDbImageBlob{};
    // The record file keeps no orientation: a turned or mirrored image is written upright.
    const bool upright = (blob.Flags & (PhotoFlagRotationMask | PhotoFlagMirrorX | PhotoFlagMirrorY)) == 0;
    // Each case that saves a file must put its path here, because the loop at the end spares this
    // file and removes the other kinds. Saving Img5.tif removes Img5.jpg, which FindImageFile
    // would otherwise find first.
    std::string written;
    switch (blob.Format) {
    case 0:
        // With no main image in memory the method ends before the removal loop, so the image files
        // already in the folder stay.
        return;
    case PhotoFormatJpeg:
        written = base + ".jpg";
        if (upright) {
            // The stored bytes as they are: coding them again would lose detail at every save.
            WriteStoredImageBytes(written, blob);
        } else {
            // The quality matters only on this path, where the turned picture has to be coded
            // again.
            const int32_t quality = Image.GetPixelType() == 2 ? ColourJpegQuality : GrayJpegQuality;
            helper.GetMainImageData().SaveToJpegFile(written, 8, quality);
        }
        break;
    case PhotoFormatJpeg2000:
    case PhotoFormatJpeg2000Alias:
        // The extension and the way of saving depend on the same flag and must stay in step. An
        // upright image keeps its JPEG 2000 bytes; a turned one is saved as TIFF.
        written = upright ? base + ".jp2" : base + ".tif";
        if (upright)
            WriteStoredImageBytes(written, blob);
        else
            helper.GetMainImageData().SaveToTiffFile(written, false);
        break;
    case PhotoFormatDib:
    case PhotoFormatZip:
        written = base + ".tif";
        helper.GetMainImageData().SaveToTiffFile(written, false);
        break;
    default:
        // Thrown before the removal loop, so an unsupported format does not cost the folder its
        // existing main image.
        throw Exception(Format("XdbImageWriter.SaveImageData: BitmapType %d not supported", blob.Format));
    }
    // The reader takes the first of its kinds it finds: an older file of another kind would shadow
    // the new one.
    for (const char* ext : kXdbMainImageKinds)
        if (base + ext != written) RemoveFile(base + ext);
}

}  // namespace orbenta
