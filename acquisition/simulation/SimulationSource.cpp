/*
 * Walks a per-module folder of test images and hands them out one by one. Next does the work for
 * both the file walk and the sub-folder walk: it lists the folder when a walk starts, then steps
 * through that list with a cursor and returns an empty string once at the end. LoadNextImage opens
 * the file that comes next, and NextImageData turns it into a plain pixel buffer owned by the
 * caller.
 */
#include "acquisition/simulation/SimulationSource.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageProcessor.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace fs = std::filesystem;

namespace {

void LogSimulation(const std::string& Text) { CoreLogMessage(Text, lcDevice, llInfo); }

// The whole extension is compared, so "a.TIF" is taken and "a.tiff" is not.
bool IsSimulationFile(const fs::path& Name)
{
    const std::string extension = Name.extension().string();
    return SameText(extension, ".tif") || SameText(extension, ".dcm");
}

// The names of the folder's files (or sub-folders) that the walk takes, sorted; empty when the
// folder cannot be read.
std::vector<std::string> ListEntries(const std::string& Folder, bool Folders)
{
    std::vector<std::string> names;
    std::error_code error;
    // The error_code forms do not throw: a missing folder gives no names, and a failure halfway
    // ends the loop with the names found so far.
    for (fs::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error)) {
        // Kept apart from error, so that an entry whose kind cannot be read is skipped without
        // ending the walk.
        std::error_code kindError;
        const fs::path name = it->path().filename();
        if (Folders ? it->is_directory(kindError) : it->is_regular_file(kindError) && IsSimulationFile(name))
            names.push_back(name.string());
    }
    // Directory order is unspecified, hence the sort. Names equal but for letter case fall back to
    // the plain comparison, which gives them a fixed order. Digits compare as text: "img10.tif"
    // comes before "img2.tif".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int folded = CompareText(a, b);
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}

}  // namespace

std::string SimulationFolderOf(const std::string& LibraryPath)
{
    // "/opt/modules/cam.so" gives the stem "cam" and so a folder ending in
    // "/Orbenta/Simulation/cam/". Libraries with the same stem share one folder.
    const std::string stem = fs::path(LibraryPath).stem().string();
    if (stem.empty()) return {};
    return SystemFolderPath(TSystemFolder::UserData) + "/Orbenta/Simulation/" + stem + "/";
}

// With a.tif and b.tif in the folder, successive calls return a.tif, b.tif, an empty string, then
// a.tif again. LibraryPath is looked at only when a walk starts, so a change of library needs
// Reset first.
std::string TMxSimulationSource::Next(TCursor& Cursor, const std::string& LibraryPath, bool Folders)
{
    if (!Cursor.Searching) {
        folder_ = SimulationFolderOf(LibraryPath);
        std::error_code error;
        // A failure to create the folder is not reported here; the listing then comes out empty.
        if (!folder_.empty()) fs::create_directories(folder_, error);
        LogSimulation((Folders ? "Looking for simulation Ct in directory: " : "Looking for simulation files in directory: ") +
            folder_);
        // The list is fixed for the whole walk: files added meanwhile turn up in the next one.
        Cursor.Names = folder_.empty() ? std::vector<std::string>() : ListEntries(folder_, Folders);
        Cursor.Next = 0;
        Cursor.Searching = true;
        if (!Folders && Cursor.Names.empty()) emptyFileFolder_ = folder_;
    }
    if (Cursor.Next >= Cursor.Names.size()) {
        // Clearing the cursor makes the next call list the folder afresh.
        Cursor = TCursor();
        return {};
    }
    return folder_ + Cursor.Names[Cursor.Next++];
}

std::string TMxSimulationSource::NextFile(const std::string& LibraryPath) { return Next(files_, LibraryPath, false); }

std::string TMxSimulationSource::NextCt(const std::string& LibraryPath) { return Next(cts_, LibraryPath, true); }

std::unique_ptr<TImageData> TMxSimulationSource::LoadNextImage(const std::string& LibraryPath)
{
    // The cursor moves on before the file is loaded, so a file that fails is not tried again until
    // the next walk.
    const std::string fileName = NextFile(LibraryPath);
    if (fileName.empty()) return nullptr;
    LogSimulation("Loading simulation file: " + fileName);
    std::unique_ptr<TImageData> image = TImageData::Create(false);
    image->LoadFromFile(fileName);
    // The samples are handed over as they are, so a compressed core is decoded here once.
    image->GetCore().Decompress();
    const IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
    if (!buffer || buffer->GetPixelFormat() == IppFormatNone || IppNumChannels(buffer->GetPixelFormat()) != 1)
        throw Exception(Format("Simulation file [%s] is not grayscale", fileName));
    return image;
}

void* TMxSimulationSource::NextImageData(const std::string& LibraryPath, bool Invert, bool FlipVertical,
                                         TMxSimulationImageInfo& Info)
{
    const std::unique_ptr<TImageData> image = LoadNextImage(LibraryPath);
    if (!image) return nullptr;
    const IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
    const std::unique_ptr<TImageProcessor> processor = TImageProcessor::CreateForBuffer(buffer.get());
    // Works on the image's own buffer, so it has to come before the rows are copied out.
    if (Invert) processor->Invert();
    const TPoint size = buffer->GetDimensions();
    const int32_t format = buffer->GetPixelFormat();
    const TDPoint resolution = image->GetCore().GetImageRes();
    TMxSimulationImageInfo info;
    info.Width = size.X;
    info.Height = size.Y;
    info.PixelSizeX = resolution.X;
    info.PixelSizeY = resolution.Y;
    info.PixelFormat = format;
    LogSimulation("Simulation image bpp: " + std::to_string(IppBitsPerPixel(format)));
    const int32_t rowBytes = size.X * IppBytes(format);
    // Widened before multiplying, so that the total is not limited to 32 bits. 1000 x 800 pixels
    // of 2 bytes give rows of 2000 bytes and 1600000 in all.
    info.DataSize = int64_t(rowBytes) * size.Y;
    info.ImageTime = image->GetMeta().GetImageTime();
    // At least one byte is requested, because malloc(0) may return null, which would be taken for
    // lack of memory.
    void* pixels = std::malloc(static_cast<size_t>(std::max<int64_t>(info.DataSize, 1)));
    if (pixels == nullptr) throw EOutOfMemory("Out of memory");
    try {
        // The image library keeps rows bottom-up; the buffer has the top row first unless flipped.
        if (FlipVertical) processor->CopyTo(pixels, rowBytes);
        else processor->MirrorYTo(pixels, rowBytes);
    } catch (...) {
        std::free(pixels);
        throw;
    }
    // Written only once the copy has succeeded, so an exception leaves the caller's Info as it
    // was.
    Info = info;
    return pixels;
}

// emptyFileFolder_ is kept, so TakeEmptyFileFolder can still report a walk that ended before the
// reset.
void TMxSimulationSource::Reset()
{
    folder_.clear();
    files_ = TCursor();
    cts_ = TCursor();
}

}  // namespace orbenta
