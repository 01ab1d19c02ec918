#include "app/images/ImageFileImport.h"

#include <libexif/exif-data.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "acquisition/vistascan/VistaScanReader.h"
#include "app/images/ImageStoreHost.h"
#include "app/images/NewImageStore.h"
#include "exchange/export/RawImageFile.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/log/LogFile.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/LogCategories.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "model/fields/PocketIndex.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/codecs/JpegTransform.h"
#include "imaging/codecs/PngFileDecoder.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageWrappers.h"
#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dicom/ForeignImage.h"
#include "imaging/tiff/TiffDib.h"
#include "model/records/PatientData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {
namespace {

// The lossless transform for Exif orientations 2 to 8 (mirror left-right, rotate 180, mirror
// top-bottom, transpose, rotate 90, transverse, rotate 270), in JpegTransform's codes.
constexpr std::array<int32_t, 9> ExifTransforms{0, 0, 1, 6, 2, 3, 5, 4, 7};

// libexif is loaded where the first imported JPEG asks for its orientation, not at every start.
#define OB_EXIF_ENTRIES(X)                        \
    X(DataNewFromData, exif_data_new_from_data)   \
    X(DataUnref, exif_data_unref)                 \
    X(DataGetByteOrder, exif_data_get_byte_order) \
    X(ContentGetEntry, exif_content_get_entry)    \
    X(GetShort, exif_get_short)
OB_SYSTEM_LIBRARY(TExifEntries, Exif, OB_LIBEXIF_PATH, OB_EXIF_ENTRIES)

struct TExifDataDeleter {
    void operator()(ExifData* Data) const { Exif().DataUnref(Data); }
};

int32_t ReadLoadedExifOrientation(const void* Data, size_t Size)
{
    std::unique_ptr<ExifData, TExifDataDeleter> exif(
        Exif().DataNewFromData(static_cast<const unsigned char*>(Data), static_cast<unsigned int>(Size)));
    if (!exif) return 0;
    ExifEntry* entry = Exif().ContentGetEntry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || entry->size < 2) return 0;
    const int32_t orientation = Exif().GetShort(entry->data, Exif().DataGetByteOrder(exif.get()));
    return orientation >= 1 && orientation <= 8 ? orientation : 0;
}

std::string LowerExtension(const std::string& FileName)
{
    std::string extension = std::filesystem::path(FileName).extension().string();
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
    return LowerCase(extension);
}

// Reads all Count bytes of Fd from Offset into Buffer; false when the file ends early or reading
// fails.
bool ReadAllAt(int Fd, char* Buffer, size_t Count, off_t Offset)
{
    while (Count > 0) {
        const ssize_t n = ::pread(Fd, Buffer, Count, Offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        Buffer += n;
        Offset += n;
        Count -= static_cast<size_t>(n);
    }
    return true;
}

// The whole open file in a new zero-filled movable block; none after the report.
HGLOBAL ReadDescriptorToBlock(int Fd, const std::string& FileName, size_t& Size, int32_t ErrorMode)
{
    Size = 0;
    struct stat st {};
    if (::fstat(Fd, &st) != 0) {
        ReportLoadError(FileName, SysErrorMessage(errno), ErrorMode);
        return nullptr;
    }
    // The file may have grown since it was opened and checked.
    if (st.st_size > MaxImportFileBytes) {
        ReportLoadError(FileName, SysErrorMessage(EFBIG), ErrorMode);
        return nullptr;
    }
    const auto bytes = static_cast<size_t>(st.st_size);
    HGLOBAL block = GlobalAlloc(GHND, bytes);
    if (block == nullptr) {
        ReportLoadError(FileName, "Out of memory", ErrorMode);
        return nullptr;
    }
    const bool complete = ReadAllAt(Fd, static_cast<char*>(GlobalLock(block)), bytes, 0);
    GlobalUnlock(block);
    if (!complete) {
        GlobalFree(block);
        ReportLoadError(FileName, "The file could not be read completely", ErrorMode);
        return nullptr;
    }
    Size = bytes;
    return block;
}

// A movable block freed unless released.
struct TBlock {
    HGLOBAL Handle = nullptr;
    ~TBlock()
    {
        if (Handle != nullptr) GlobalFree(Handle);
    }
    HGLOBAL Release() { return std::exchange(Handle, nullptr); }
};

// A TIFF file (and no DICOM file, which may start like one) by its first bytes.
bool IsTiffFile(HGLOBAL Bytes, size_t Size)
{
    const void* head = GlobalLock(Bytes);
    const auto count = static_cast<int64_t>(std::min<size_t>(Size, 1024));
    const bool tiff = head != nullptr && IsTiffSignature(head, count) && !IsDicomSignature(head, count);
    GlobalUnlock(Bytes);
    return tiff;
}

// An image file's bytes read through the image data loaders, as an upright bottom-up DIB.
HGLOBAL LoadThroughImageData(HGLOBAL Bytes, size_t Size)
{
    TIppImage image;
    image.LoadFromGlobalHandle(Bytes, static_cast<int64_t>(Size), 0, -1, false, false);
    size_t size = 0;
    return image.ConvertToDib(size, false);
}

// 16-bit samples into 8 bits through the window that cuts ClipPercent of all pixels at each end
// of the histogram.
void ReduceByHistogram(const uint8_t* Source, int32_t SourceStep, int32_t Width, int32_t Height, uint8_t* Dest,
                       int64_t DestStep, double ClipPercent)
{
    std::vector<uint64_t> counts(65536, 0);
    for (int32_t y = 0; y < Height; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(Source + int64_t(y) * SourceStep);
        for (int32_t x = 0; x < Width; ++x) ++counts[row[x]];
    }
    const uint64_t total = uint64_t(Width) * uint64_t(Height);
    const auto clip = static_cast<uint64_t>(double(total) * ClipPercent / 100.0);
    int32_t low = 0;
    for (uint64_t sum = 0; low < 65535 && sum + counts[low] <= clip; ++low) sum += counts[low];
    int32_t high = 65535;
    for (uint64_t sum = 0; high > low && sum + counts[high] <= clip; --high) sum += counts[high];
    const double range = std::max(1, high - low);
    for (int32_t y = 0; y < Height; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(Source + int64_t(y) * SourceStep);
        uint8_t* out = Dest + int64_t(y) * DestStep;
        for (int32_t x = 0; x < Width; ++x) {
            const double level = (double(row[x]) - low) * 255.0 / range;
            out[x] = static_cast<uint8_t>(std::clamp(level + 0.5, 0.0, 255.0));
        }
    }
}

// A PNG file's bytes as a DIB: 16-bit gray reduced through its histogram, 8-bit gray with a gray
// table, anything else 24-bit colour.
HGLOBAL LoadPngToDib(HGLOBAL File, size_t FileSize)
{
    TDecodedPng png;
    try {
        png = DecodePngFile(GlobalLock(File), FileSize);
    } catch (...) {
        GlobalUnlock(File);
        throw;
    }
    GlobalUnlock(File);
    IHvxMemoryIpp& pixels = *png.Pixels;
    const TPoint size = pixels.GetDimensions();
    const int32_t format = pixels.GetPixelFormat();
    size_t dibSize = 0;
    HGLOBAL dib = format == IppFormat8uC3 ? DibCreateHandle(size.X, size.Y, 24, 0, dibSize)
                                          : DibCreateGrayHandle(size.X, size.Y, 8, dibSize);
    if (dib == nullptr) throw Exception("Out of memory");
    auto* header = static_cast<TBitmapInfoHeader*>(GlobalLock(dib));
    auto* bits = static_cast<uint8_t*>(DibGetBits(header));
    const int64_t rowBytes = DibRowBytes(header);
    const auto* source = static_cast<const uint8_t*>(pixels.GetData());
    if (format == IppFormat16uC1) {
        ReduceByHistogram(source, pixels.GetStep(), size.X, size.Y, bits, rowBytes, 0.5);
    } else {
        const int64_t bytes = int64_t(size.X) * (format == IppFormat8uC3 ? 3 : 1);
        for (int32_t y = 0; y < size.Y; ++y) {
            std::memcpy(bits + y * rowBytes, source + int64_t(y) * pixels.GetStep(), size_t(bytes));
        }
    }
    if (png.ImageRes.X > 0 && png.ImageRes.Y > 0) {
        header->biXPelsPerMeter = static_cast<int32_t>(1000000.0 / png.ImageRes.X + 0.5);
        header->biYPelsPerMeter = static_cast<int32_t>(1000000.0 / png.ImageRes.Y + 0.5);
    }
    GlobalUnlock(dib);
    return dib;
}

}  // namespace

void ReportLoadError(const std::string& FileName, const std::string& Detail, int32_t ErrorMode)
{
    ReportErrorMsg(Format("Error loading image %s", FileName) + "\r\n\r\n" + Detail, ErrorMode);
}

std::string DetectImageFileType(const std::string& FileName)
{
    int error = 0;
    const TUniqueFd fd(OpenRegularFileForReading(FileName, MaxImportFileBytes, error));
    return fd.Valid() ? DetectImageFileType(fd.Get()) : std::string();
}

std::string DetectImageFileType(int Fd)
{
    std::array<unsigned char, 132> head{};
    struct stat st {};
    if (::fstat(Fd, &st) != 0) return {};
    const auto size = static_cast<uint64_t>(st.st_size);
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size, head.size()));
    if (!ReadAllAt(Fd, reinterpret_cast<char*>(head.data()), wanted, 0)) return {};
    const auto starts = [&](size_t Offset, std::string_view Bytes) {
        return size >= Offset + Bytes.size() && std::memcmp(head.data() + Offset, Bytes.data(), Bytes.size()) == 0;
    };
    if (size >= 200 && starts(0, "BM")) return "bmp";
    if (size >= 1000 && starts(0, "\xFF\xD8\xFF\xE0") && starts(6, "JFIF")) return "jpg";
    if (size >= 200 && starts(0, "II*")) return "tif";
    if (size >= 2000 && starts(128, "DICM")) return "dcm";
    if (size >= 200 && starts(0, "DDB")) return "pic";
    return {};
}

int32_t ReadJpegExifOrientation(const void* Data, size_t Size)
{
    if (Data == nullptr || Size == 0 || Size > std::numeric_limits<unsigned int>::max()) return 0;
    try {
        return ReadLoadedExifOrientation(Data, Size);
    } catch (const Exception& error) {
        // Without libexif the file is taken as it lies, as one whose Exif block cannot be read.
        LogImage("Exif: the orientation cannot be read: " + error.Message, llError);
        return 0;
    }
}

bool RotateJpegByExif(HGLOBAL Data, size_t Size, bool Silent, HGLOBAL& NewData, size_t& NewSize)
{
    NewData = nullptr;
    NewSize = 0;
    const int32_t orientation = ReadJpegExifOrientation(GlobalLock(Data), std::min(Size, GlobalSize(Data)));
    GlobalUnlock(Data);
    if (orientation <= 1) return true;
    if (JpegTransformHandle(Data, NewData, NewSize, ExifTransforms[size_t(orientation)], -1, 0) == 0) return true;
    if (!Silent) AppMessageDlg("Exif: Error rotating JPEG image.", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    return false;
}

namespace {

// The decoded picture of a JPEG turned as its Exif orientation (2 to 8) asks, in the steps of
// RotateMirrorDib on an upright bottom-up DIB (1 mirrors left to right, 2 top to bottom, 4 turns
// half, 5 a quarter clockwise, 3 a quarter the other way). Takes Dib; none when a step fails.
HGLOBAL TurnDibByExif(HGLOBAL Dib, int32_t Orientation)
{
    static const std::array<std::vector<int32_t>, 9> Steps{{{}, {}, {1}, {4}, {2}, {5, 1}, {5}, {5, 2}, {3}}};
    return RotateMirrorDibSteps(Dib, Steps.at(static_cast<size_t>(Orientation)));
}

// The bytes of a JPEG (Kind 1) or JPEG 2000 file (Kind 4) as the import takes them: a JPEG turned
// by its Exif orientation with RotateByExif; with Decode a DIB of them (Kind 2). A JPEG that cannot
// be turned without loss is decoded and its pixels turned, so that it is stored as it is meant to
// be seen (FileName names it in the report). Takes Block.
HGLOBAL PrepareEncodedFile(HGLOBAL Block, size_t Size, const std::string& FileName, bool Decode, bool RotateByExif,
                           int32_t ErrorMode, int32_t& Kind)
{
    TBlock block{Block};
    int32_t turnPixels = 0;
    if (Kind == StoredFormatJpeg && RotateByExif) {
        HGLOBAL rotated = nullptr;
        size_t rotatedSize = 0;
        if (!RotateJpegByExif(block.Handle, Size, true, rotated, rotatedSize)) {
            turnPixels = ReadJpegExifOrientation(GlobalLock(block.Handle), std::min(Size, GlobalSize(block.Handle)));
            GlobalUnlock(block.Handle);
        } else if (rotated != nullptr) {
            GlobalFree(block.Handle);
            block.Handle = rotated;
        }
    }
    if (!Decode && turnPixels == 0) return block.Release();
    size_t dibSize = 0;
    // Our decoders hand out upright bottom-up DIBs, so no flip follows.
    HGLOBAL dib = Kind == StoredFormatJpeg2000 ? DecompressJpeg2000ToDib(block.Handle, dibSize, ErrorMode)
                                               : DecodeImageHandleToDib(block.Handle, dibSize, ErrorMode);
    if (dib == nullptr) return nullptr;
    Kind = StoredFormatDib2;
    if (turnPixels == 0) return dib;
    dib = TurnDibByExif(dib, turnPixels);
    const std::string text =
        "Exif: Error rotating JPEG image.\r\n\r\n" + FileName + "\r\n\r\n" +
        Format("The picture cannot be turned to its Exif orientation (%d) without loss. ", turnPixels) +
        (dib != nullptr ? "It is stored turned from its decoded pixels instead."
                        : "Its decoded pixels could not be turned either; it is not stored.");
    if (ErrorMode == ErrorModeBox) {
        AppMessageDlg(text, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
    } else {
        LogImage(text, llInfo);
    }
    return dib;
}

}  // namespace

HGLOBAL LoadImageFileAsDib(const std::string& FileName, bool Decode, bool RotateByExif, int32_t ErrorMode,
                           int32_t Kind)
{
    int error = 0;
    const TUniqueFd fd(OpenRegularFileForReading(FileName, MaxImportFileBytes, error));
    if (!fd.Valid()) {
        ReportLoadError(FileName, SysErrorMessage(error), ErrorMode);
        return nullptr;
    }
    size_t size = 0;
    HGLOBAL block = ReadDescriptorToBlock(fd.Get(), FileName, size, ErrorMode);
    if (block == nullptr) return nullptr;
    int32_t kind = Kind;
    return PrepareEncodedFile(block, size, FileName, Decode, RotateByExif, ErrorMode, kind);
}

HGLOBAL LoadImageFile(const std::string& FileName, const std::string& Extension, int32_t ErrorMode,
                      bool RotateByExif, bool Decode, TDateTime& CreatedTime, int32_t& Kind)
{
    Kind = StoredFormatDib2;
    CreatedTime = 0;
    // Opened once: whatever another user puts in the file's place meanwhile in a shared import
    // folder (a link, a FIFO that would block, a device) is never read.
    int error = 0;
    const TUniqueFd fd(OpenRegularFileForReading(FileName, MaxImportFileBytes, error));
    if (!fd.Valid()) {
        ReportLoadError(FileName, SysErrorMessage(error), ErrorMode);
        return nullptr;
    }
    return LoadImageFile(fd.Get(), FileName, Extension, ErrorMode, RotateByExif, Decode, CreatedTime, Kind);
}

HGLOBAL LoadImageFile(int Fd, const std::string& FileName, const std::string& Extension, int32_t ErrorMode,
                      bool RotateByExif, bool Decode, TDateTime& CreatedTime, int32_t& Kind)
{
    IntfPtr<IInterface> hourglass = AutoHourGlass();
    Kind = StoredFormatDib2;
    CreatedTime = 0;
    const std::string extension = LowerCase(Extension.empty() ? LowerExtension(FileName) : Extension);
    const bool jpeg = extension == "jpg" || extension == "jpeg" || extension == "jif";
    const bool jpeg2000 = extension == "jpc" || extension == "jp2" || extension == "j2k";
    const bool read = jpeg || jpeg2000 || extension == "bmp" || extension == "png" || extension == "dic" ||
                      extension == "dcm";
    if (!read && extension != "tif" && extension != "tiff" && extension != "xyz" && extension != "pic") {
        ReportLoadError(FileName, "Unsupported file Format", ErrorMode);
        return nullptr;
    }
    // Every reader takes the bytes of this one descriptor (TIFF reads through it).
    TBlock bytes;
    size_t size = 0;
    if (read) {
        bytes.Handle = ReadDescriptorToBlock(Fd, FileName, size, ErrorMode);
        if (bytes.Handle == nullptr) return nullptr;
    }
    HGLOBAL data = nullptr;
    const uint8_t tiffMode = ErrorMode == 0   ? TiffMessageBox
                             : ErrorMode == 2 ? TiffMessageRaise
                                              : TiffMessageSilentWithWarnings;
    if (extension == "bmp" && IsTiffFile(bytes.Handle, size)) {
        // The image data loaders read a TIFF file only by its name.
        data = LoadTiffToDibFromDescriptor(Fd, FileName, size, true, false, false, 0, tiffMode);
    } else if (extension == "bmp" || extension == "png") {
        try {
            data = extension == "bmp" ? LoadThroughImageData(bytes.Handle, size) : LoadPngToDib(bytes.Handle, size);
            if (data == nullptr) throw Exception("The file holds no image");
        } catch (const std::exception& error) {
            ReportLoadError(FileName, error.what(), ErrorMode);
            return nullptr;
        }
    } else if (jpeg || jpeg2000) {
        Kind = jpeg ? StoredFormatJpeg : StoredFormatJpeg2000;
        data = PrepareEncodedFile(bytes.Release(), size, FileName, Decode, RotateByExif, ErrorMode, Kind);
    } else if (extension == "tif" || extension == "tiff") {
        data = LoadTiffToDibFromDescriptor(Fd, FileName, size, true, false, false, 0, tiffMode);
    } else if (extension == "pic") {
        size_t rawSize = 0;
        data = ReadRawImageFile(Fd, FileName, ErrorMode, rawSize);
    } else if (extension == "xyz") {
        // The scanner's library reads the file by its name and says itself what went wrong.
        data = ReadVistaScanXyzImage(FileName);
    } else {
        bool colour = false;
        data = LoadDicomBytesToDib(GlobalLock(bytes.Handle), size, FileName, colour, CreatedTime);
        GlobalUnlock(bytes.Handle);
    }
    if (data == nullptr) return nullptr;
    // A DICOM file dates its image itself; a copied file's time says only when it was copied.
    if (CreatedTime != 0) return data;
    struct stat status {};
    if (::fstat(Fd, &status) == 0) {
        CreatedTime = FileTimeToDateTime(status.st_mtim);
    } else {
        ReportLoadError(FileName, "Invalid date in file", ErrorMode == 2 ? 1 : ErrorMode);
        CreatedTime = Now();
    }
    return data;
}

// Only the types LoadImageFile reads are offered: the ".pano", ".ceph" and ".rvg" files have no
// reader yet.
std::string ImportFileFilter()
{
    return GetLangStr(1612) + "|*.*|" + GetLangStr(1613) +
           "|*.bmp;*.jpg;*.jpeg;*.jif;*.tif;*.pic;*.dcm;*.dic;*.png;*.xyz"
           "|Windows Bitmap (*.bmp)|*.bmp"
           "|JPEG image (*.jpg,*.jpeg,*.jif)|*.jpg;*.jpeg;*.jif"
           "|TIFF image (*.tif,*.tiff)|*.tif;*.tiff"
           "|PNG image (*.png)|*.png"
           "|Dicom file (*.dcm,*.dic)|*.dcm;*.dic"
           "|Friacom image (*.pic)|*.pic"
           "|XYZ image (*.xyz)|*.xyz";
}

int32_t ImportFilterIndexOfExtension(const std::string& Extension)
{
    const std::string e = LowerCase(Extension);
    if (e == "xyz") return 9;
    if (e == "pic") return 8;
    if (e == "dcm" || e == "dic") return 7;
    if (e == "png") return 6;
    if (e == "tif" || e == "tiff") return 5;
    if (e == "jpg" || e == "jpeg" || e == "jif") return 4;
    if (e == "bmp") return 3;
    return e.empty() ? 2 : 1;
}

bool SelectXrayImportFile(IImageStoreHost& Host, std::string& Folder, const std::string& DefaultExtension,
                          bool Decode, bool RotateByExif, TImportedImageFile& Result)
{
    Result = {};
    // Until the user picks a type, the dialog shows every type a reader takes.
    const std::string extension = LowerCase(
        !DefaultExtension.empty() ? DefaultExtension : Host.ReadFoldersSetting("Settings", "LastXrayImportExt", ""));
    const std::optional<TImportFileChoice> choice =
        Host.SelectOpenFile(GetLangStr(567), ImportFileFilter(), ImportFilterIndexOfExtension(extension),
                            Host.ConfiguredRootFolder("xrayimport"), Folder);
    if (!choice) return false;
    Result.FileName = choice->FileName;
    Folder = std::filesystem::path(choice->FileName).parent_path().string();
    // The type is found in the same file that is then read.
    int error = 0;
    const TUniqueFd fd(OpenRegularFileForReading(choice->FileName, MaxImportFileBytes, error));
    std::string type;
    if (choice->FilterIndex == 1) {
        if (fd.Valid()) type = DetectImageFileType(fd.Get());
        Host.WriteFoldersSetting("Settings", "LastXrayImportExt", "*");
    } else {
        type = LowerExtension(choice->FileName);
        Host.WriteFoldersSetting("Settings", "LastXrayImportExt", choice->FilterIndex == 2 ? "" : type);
    }
    Host.RepaintMainWindow();
    if (!fd.Valid()) {
        ReportLoadError(choice->FileName, SysErrorMessage(error), 0);
        return false;
    }
    Result.Data =
        LoadImageFile(fd.Get(), choice->FileName, type, 0, RotateByExif, Decode, Result.CreatedTime, Result.Kind);
    if (Result.Data == nullptr) return false;
    if (const TPatientData* patient = Host.CurrentPatient()) {
        LogFileImport(Host.CurrentClinicID(), {patient->PatientID, patient->PatientSrcID}, choice->FileName);
    } else {
        LogFileImport(0, {}, choice->FileName);
    }
    return true;
}

void ImportXrayImageFile(IImageStoreHost& Host, std::string& Folder, const std::string& DefaultExtension,
                         const std::function<bool(const std::string&)>& Accept)
{
    TImportedImageFile file;
    if (!SelectXrayImportFile(Host, Folder, DefaultExtension, false, true, file)) return;
    if (Accept && !Accept(file.FileName)) {
        if (file.Data != nullptr) GlobalFree(file.Data);
        return;
    }
    InsertPhotoFromDib(Host, file.Data, file.Kind, PocketIndexNotComputed, file.CreatedTime, {}, {}, file.FileName);
}

}  // namespace orbenta
