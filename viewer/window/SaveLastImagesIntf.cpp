/*
 * Keeps copies of images as files in one folder and, when constructed, deletes those older than
 * the given number of days. The save methods all end in Keep: it obtains a new file in
 * CreateNewFile, lets a callback write the image to a temporary file, and copies that into the new
 * file through its descriptor. Whatever fails after the new file is opened and is reported by
 * false or an Exception, Keep removes that file, so no half-written image stays behind. The
 * overloads taking plain bytes first copy them into a global memory block and then go the same
 * way.
 */
#include "viewer/window/SaveLastImagesIntf.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/GlobalMem.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/core/ImageData.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/tiff/TiffDib.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

namespace {

constexpr const char* TwoLineBreaks = "\r\n\r\n";

// The whole file From, with its modification time, through the descriptor To; a failure shows
// "Unable to save last image:" with Name and the reason.
bool CopyIntoFile(const std::string& From, int To, const std::string& Name)
{
    const int from = ::open(From.c_str(), O_RDONLY | O_CLOEXEC);
    // errno is stored at once, because later calls such as close may overwrite it before the
    // message is made.
    int error = from < 0 ? errno : 0;
    struct stat st {};
    if (error == 0 && ::fstat(from, &st) != 0) error = errno;
    char buffer[65536];
    while (error == 0) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno != EINTR) error = errno;
            // After an interrupted read error is still 0 and the loop tries again; any other
            // failure ends it.
            continue;
        }
        error = WriteAllBytes(To, buffer, static_cast<size_t>(n));
    }
    if (from >= 0) ::close(from);
    if (error == 0) {
        // Set after the last write, since each write would move the modification time to now.
        // DeleteOldFiles judges age by this time.
        const timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(To, times) != 0) error = errno;
    }
    if (error != 0) ShowErrorMsg("Unable to save last image: " + Name + TwoLineBreaks + SysErrorMessage(error));
    return error == 0;
}

}  // namespace

// PixelSize is in micrometres: 100 gives 10000 pixels per metre. Zero, negative and NaN sizes give
// 0, and so does a size so small that the result would not fit, such as 0.0001, which would be
// 10000000000.
int32_t PixelsPerMetreOf(double PixelSize)
{
    const double perMetre = PixelSize > 0 ? 1000000.0 / PixelSize : 0;
    return perMetre < std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(Round(perMetre)) : 0;
}

// Goes by the content alone; whatever matches no signature is called ".tif", so the result is
// never empty.
std::string ImageFileExtensionOf(const void* Bytes, int64_t Count)
{
    if (IsDicomSignature(Bytes, Count)) return ".dcm";
    if (IsJpegSignature(Bytes, Count)) return ".jpg";
    if (IsPngSignature(Bytes, Count)) return ".png";
    if (IsBmpSignature(Bytes, Count)) return ".bmp";
    // A bare JPEG 2000 codestream starts with the marker byte 0xFF, while the JP2 container starts
    // with a box length.
    if (IsJpeg2000Signature(Bytes, Count))
        return static_cast<const uint8_t*>(Bytes)[0] == 0xFF ? ".j2k" : ".jp2";
    return ".tif";
}

// Refuses folders where deleting old files could hit more than kept images: the root, the home
// folder, the program's folder and its parent. Only these folders themselves are refused; one
// below them passes.
bool IsRefusedKeeperFolder(const std::string& Folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // Resolving links and ".." makes different spellings of one folder compare equal. The weak
    // form also accepts a folder that does not exist yet.
    const fs::path folder = fs::weakly_canonical(fs::absolute(Folder, ec), ec);
    // Both calls share ec, so the second can clear an error of the first; the test for an empty
    // path covers that. A folder that cannot be resolved counts as refused.
    if (ec || folder.empty()) return true;
    std::vector<fs::path> refused = {"/"};
    if (const char* home = std::getenv("HOME"); home && *home) refused.push_back(home);
    // HOME can be set to anything, so the home folder from the user database is checked as well.
    if (const struct passwd* user = ::getpwuid(::geteuid()); user && user->pw_dir) refused.push_back(user->pw_dir);
    const fs::path program = ExecutableFolder();
    if (!program.empty()) {
        refused.push_back(program);
        refused.push_back(program.parent_path());
    }
    for (const fs::path& path : refused) {
        std::error_code error;
        const fs::path canonical = fs::weakly_canonical(path, error);
        if (!error && canonical == folder) return true;
    }
    return false;
}

// folder_ is set only after the folder has passed both tests; on either early return it stays
// empty and no old files are looked for.
TSaveLastImage::TSaveLastImage(const std::string& Folder, int32_t KeepDays, TKeptFileTest IsKeptFile)
    : keepDays_(KeepDays), isKeptFile_(std::move(IsKeptFile))
{
    if (!Folder.empty() && IsRefusedKeeperFolder(Folder)) {
        ShowErrorMsg(Folder + " is no folder of its own for kept images");
        return;
    }
    // No folder is not the file system's root: "" would become "/" with a delimiter.
    std::error_code ec;
    if (!Folder.empty()) std::filesystem::create_directories(Folder, ec);
    // The folder's existence decides, not ec, so one that was there before is as good as a new
    // one.
    if (Folder.empty() || !DirectoryExists(Folder)) {
        ShowErrorMsg("Unable to create folder for kept images:" + std::string(TwoLineBreaks) + Folder);
        return;
    }
    folder_ = IncludeTrailingPathDelimiter(Folder);
    DeleteOldFiles();
}

void TSaveLastImage::DeleteOldFiles()
{
    // TDateTime counts in days, so the number of days is subtracted directly: with 7, a file last
    // modified eight days ago goes and one of six days ago stays.
    const TDateTime oldest = Now() - keepDays_;
    std::error_code ec;
    // Without a test for its own names the keeper cannot tell its files from others, and deletes
    // nothing.
    if (!isKeptFile_) return;
    // Only the folder's own files, never below it, and only those this keeper named.
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
        if (!isKeptFile_(entry.path().filename().string())) continue;
        const std::string name = entry.path().string();
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link with a fitting name is skipped, as
        // are folders.
        if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (FileTimeToDateTime(st.st_mtim) >= oldest) continue;
        if (std::remove(name.c_str()) != 0)
            ShowErrorMsg("Unable to Delete old image:" + std::string(TwoLineBreaks) + name + TwoLineBreaks +
                         SysErrorMessage(errno));
    }
}

// Returns a descriptor the caller must close, or -1. Name is also filled in when the open fails.
int TSaveLastImage::CreateNewFile(const std::string& Extension, std::string& Name)
{
    Name = GetNewFileName(Extension);
    if (Name.empty()) return -1;
    // There is no O_CREAT, so the file must already exist under the name from GetNewFileName.
    // O_NOFOLLOW refuses a symbolic link in its place, and O_NONBLOCK makes a pipe without a
    // reader fail instead of waiting.
    return ::open(Name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// Write gets the name of the temporary file, not of the kept one, and returns whether it
// succeeded. It may also throw an Exception, which is shown and counts as a failure.
bool TSaveLastImage::Keep(const std::string& Extension, const std::function<bool(const std::string& Name)>& Write)
{
    std::string name;
    const int fd = CreateNewFile(Extension, name);
    if (fd < 0) return false;
    bool kept = false;
    std::string temp;
    try {
        temp = GetTempFileNameInTemp();
        // Nothing is copied when Write fails.
        kept = Write(temp) && CopyIntoFile(temp, fd, name);
    } catch (const Exception& e) {
        ShowErrorMsg("Unable to save last image: " + name + TwoLineBreaks + e.Message);
    }
    // temp is still empty if getting its name threw. Otherwise the temporary file goes on success
    // and failure alike.
    if (!temp.empty()) ::unlink(temp.c_str());
    ::close(fd);
    // The new file exists before anything is written to it, so a failure would leave an empty or
    // partial image in the folder.
    if (!kept) ::unlink(name.c_str());
    return kept;
}

void TSaveLastImage::SaveImage(HGLOBAL Dib, TDateTime Time)
{
    Keep(".tif", [&](const std::string& Name) { return SaveDibToTiffFile(Name, Dib, false, Time, false); });
}

// Writes the resolution into the header of the caller's own block, where it stays after the save.
void TSaveLastImage::SaveImageWithPixelSize(HGLOBAL Dib, double PixelSize, TDateTime Time)
{
    {
        // The inner scope ends the life of locked before SaveImage gets the same block.
        TLockedDib locked(Dib);
        if (TBitmapInfoHeader* info = locked.Info()) {
            info->biXPelsPerMeter = PixelsPerMetreOf(PixelSize);
            info->biYPelsPerMeter = info->biXPelsPerMeter;
        }
    }
    SaveImage(Dib, Time);
}

namespace {

// The caller's DIB bytes in a block of this program, or none for too few bytes.
HGLOBAL DibBlockOf(const void* Dib, size_t DibSize)
{
    // Anything shorter than the header is refused, so reading the header of the copy stays within
    // the block.
    if (Dib == nullptr || DibSize < sizeof(TBitmapInfoHeader)) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, DibSize);
    if (!block) return nullptr;
    std::memcpy(GlobalLock(block), Dib, DibSize);
    GlobalUnlock(block);
    return block;
}

}  // namespace

// The copy belongs to this method and is freed after saving. If no block can be made, nothing is
// saved and no message is shown.
void TSaveLastImage::SaveImage(const void* Dib, size_t DibSize, TDateTime Time)
{
    if (HGLOBAL block = DibBlockOf(Dib, DibSize)) {
        SaveImage(block, Time);
        GlobalFree(block);
    }
}

// The resolution is written into the copy, so unlike the HGLOBAL overload this leaves the caller's
// bytes unchanged.
void TSaveLastImage::SaveImageWithPixelSize(const void* Dib, size_t DibSize, double PixelSize, TDateTime Time)
{
    if (HGLOBAL block = DibBlockOf(Dib, DibSize)) {
        SaveImageWithPixelSize(block, PixelSize, Time);
        GlobalFree(block);
    }
}

void TSaveLastImage::SaveRaw16(const void* Pixels, int32_t Width, TDateTime Time, double PixelSize, int32_t Height)
{
    // Two bytes a pixel and no padding between rows: a width of 1000 gives rows of 2000 bytes.
    SaveRawTiff(Pixels, Width, Time, PixelSize, Width * 2, Height);
}

void TSaveLastImage::SaveRawTiff(const void* Pixels, int32_t Width, TDateTime Time, double PixelSize,
                                 int32_t RowSize, int32_t Height)
{
    // One value serves both directions, as the pixels are taken to be square.
    const int32_t resolution = PixelsPerMetreOf(PixelSize);
    Keep(".tif", [&](const std::string& Name) {
        return SaveRawToTiffFile(Name, Width, RowSize, Time, Height, 16, resolution, resolution, Pixels, false, true);
    });
}

void TSaveLastImage::CopyImageFile(const std::string& FileName) { KeepFileCopy(FileName); }

bool TSaveLastImage::KeepFileCopy(const std::string& FileName)
{
    // The kept file takes its extension from FileName, not from the content as SaveImageOfKind
    // does.
    return Keep(ExtractFileExt(FileName), [&](const std::string& Name) {
        std::error_code ec;
        // Overwriting is allowed because the temporary file may already exist under that name.
        std::filesystem::copy_file(FileName, Name, std::filesystem::copy_options::overwrite_existing, ec);
        if (!ec) return true;
        ShowErrorMsg("Unable to Copy image file:" + std::string(TwoLineBreaks) + FileName + TwoLineBreaks +
                     SysErrorMessage(ec.value()));
        return false;
    });
}

// Block stays the caller's: it is not freed here for any kind. An unknown kind is ignored.
void TSaveLastImage::SaveImageOfKind(HGLOBAL Block, int32_t Kind, TDateTime Time)
{
    switch (Kind) {
    case LastImageKindFile: {
        std::string extension;
        if (const void* bytes = GlobalLock(Block)) {
            extension = ImageFileExtensionOf(bytes, static_cast<int64_t>(GlobalSize(Block)));
            GlobalUnlock(Block);
        }
        // Still empty only when the block could not be locked. The lock above is released before
        // Keep, whose callback takes Block by its handle.
        if (extension.empty()) return;
        Keep(extension, [&](const std::string& Name) { return SaveGlobalMemToFile(Name, Block, 0, Time); });
        return;
    }
    case LastImageKindDib: SaveImage(Block, Time); return;
    case LastImageKindJpeg2000: {
        size_t size = 0;
        // The decoder gives the picture upright already.
        HGLOBAL dib = DecompressJpeg2000ToDib(Block, size, 0);
        if (!dib) return;
        SaveImage(dib, Time);
        // The decoded picture is a block of its own, to be freed here once it is saved.
        FreeGlobalMem(dib);
        return;
    }
    default: return;
    }
}

}  // namespace orbenta
