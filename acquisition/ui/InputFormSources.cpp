/*
 * Collects images for an input form from kept copies in a folder, from a configured export folder
 * of DICOM files and from a driver's list of 2D images. Both folder paths start from one snapshot
 * of the regular files, which is then filtered and sorted. The two imports hold each loaded block
 * in TGlobalBlock and release it only at the handover, so a block that never gets that far is
 * freed by the guard. NntImportFolder checks the folder; ImportNntFolder deletes files without
 * repeating that check.
 */
#include "acquisition/ui/InputFormSources.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "acquisition/interfaces/MxIntf.h"
#include "acquisition/prefilters/PreFiltersCfg.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/system/FileOperations.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/TextUtils.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageWrappers.h"
#include "model/storage_api/ImageList.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

void LogSourceEvent(const std::string& Text) { LogDevice(Text, llInfo); }

std::string ImageDateText(TDateTime Date) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", Date); }

// The regular files of Folder (links and other entries left out) with their modification times.
std::vector<TLastImgData> RegularFilesOf(const std::string& Folder)
{
    std::vector<TLastImgData> files;
    std::error_code error;
    // The error_code overloads do not throw: a missing folder gives an empty list, and a failure
    // midway ends the loop with the files found so far.
    for (fs::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        // symlink_status looks at the entry itself, so a link to a regular file is skipped instead
        // of followed.
        if (it->symlink_status(statusError).type() != fs::file_type::regular) continue;
        struct stat info {};
        if (lstat(it->path().c_str(), &info) != 0) continue;
        files.push_back({it->path().string(), FileTimeToDateTime(info.st_mtim)});
    }
    return files;
}

// Resolves links, "." and ".." so that two spellings of one folder compare equal. The path must
// exist; any failure gives an empty string.
std::string Canonical(const std::string& Path)
{
    std::error_code error;
    const fs::path canonical = fs::canonical(Path, error);
    return error ? std::string() : canonical.string();
}

// Sole owner of a global memory block. Copying is deleted because two owners would free the same
// handle twice.
struct TGlobalBlock {
    explicit TGlobalBlock(HGLOBAL H = nullptr) : h(H) {}
    ~TGlobalBlock()
    {
        if (h) GlobalFree(h);
    }
    TGlobalBlock(const TGlobalBlock&) = delete;
    TGlobalBlock& operator=(const TGlobalBlock&) = delete;
    // Gives the handle up and leaves null behind, so the destructor then frees nothing.
    HGLOBAL release() { return std::exchange(h, nullptr); }
    HGLOBAL h;
};

}  // namespace

std::vector<TLastImgData> ListKeptImages(const std::string& Folder, int32_t ClinicID, const std::string& PatientID)
{
    // Clinic 3 and patient "17" give "3-17-Img" before the file-safe step. The dash after the id
    // keeps patient "170" from matching.
    const std::string prefix = MakeFileNameSafe(Format("%d-%s-Img", ClinicID, PatientID));
    std::vector<TLastImgData> kept;
    for (TLastImgData& file : RegularFilesOf(Folder)) {
        const std::string name = fs::path(file.FileName).filename().string();
        const std::string extension = fs::path(name).extension().string();
        if (name.rfind(prefix, 0) == 0 && (extension == ".tif" || extension == ".jpg")) kept.push_back(std::move(file));
    }
    // Files with equal times stay in the order the directory listing gave them.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const TLastImgData& a, const TLastImgData& b) { return a.FileDate < b.FileDate; });
    return kept;
}

std::string NntImportFolder(const std::string& RequestFile, const std::string& ExportPath)
{
    if (ExportPath.empty()) {
        AppMessageDlg("Please define NNT export path (NntExportPath=) in [ImportExport] section in Orbenta.ini",
                      TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
        return {};
    }
    const std::string folder = Canonical(ExportPath);
    if (folder.empty()) {
        LogSourceEvent("NNT export folder not found: " + ExportPath);
        return {};
    }
    // A request naming a file that does not exist skips the folder comparison and yields the
    // configured folder.
    if (!RequestFile.empty() && FileExists(RequestFile)) {
        const std::string requested = Canonical(fs::path(RequestFile).parent_path().string());
        // The configured folder is known to be non-empty here, so a request folder that cannot be
        // resolved (empty) is refused as well.
        if (requested != folder) {
            LogSourceEvent("NNT import refused, the file is not in the export folder: " + RequestFile);
            return {};
        }
    }
    return folder;
}

int ImportNntFolder(const std::string& Folder, const TNntLoad& Load, const TNntAccept& Accept)
{
    LogSourceEvent("Searching dcm images in folder: " + Folder);
    // The list is complete before the first file is deleted, so the deletions cannot disturb the
    // directory walk.
    std::vector<TLastImgData> files = RegularFilesOf(Folder);
    std::sort(files.begin(), files.end(),
              [](const TLastImgData& a, const TLastImgData& b) { return a.FileName < b.FileName; });
    int taken = 0;
    for (const TLastImgData& file : files) {
        if (!SameText(fs::path(file.FileName).extension().string(), ".dcm")) continue;
        LogSourceEvent("dcm image found: " + file.FileName);
        int32_t format = 0;
        TDateTime date = 0;
        TGlobalBlock block(Load(file.FileName, format, date));
        if (block.h == nullptr) continue;
        // The guard is emptied before Accept runs; from here on the block is Accept's
        // responsibility, also when it returns false.
        if (!Accept(block.release(), format, date)) continue;
        ++taken;
        // Only an image the form took over loses its file.
        DeleteFileRetry(file.FileName);
    }
    return taken;
}

bool Ct2DModalityWanted(const TCt2DImportFilter& Filter, const std::string& Modality)
{
    if (!Filter.AutoImportRunning || Filter.AllModalities) return true;
    // A plain substring search: with the list "Intra;Pan", "Pan" is found and "pan" is not.
    return Filter.Modalities.find(Modality) != std::string::npos;
}

bool IsFileLocked(const std::string& FileName)
{
    // O_NONBLOCK keeps the open from hanging on a special file such as a pipe without a writer.
    const int fd = open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return true;
    // LOCK_NB makes the attempt return at once instead of waiting. A lock obtained here is only a
    // probe and ends with the close below.
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return locked;
}

HGLOBAL LoadThroughFilters(const std::string& FileName, IInterface* Source, TDateTime& ImageTime)
{
    TIppImage image;
    image.LoadFromFile(FileName, 0, -1, false, false);
    // 0 stands for no known time; Import2DImages then has only the driver's date to go by.
    ImageTime = image.GetImageData() ? image.GetImageData()->GetMeta().GetImageTime() : 0;
    TPreFiltersCfg filters;
    filters.LoadFromSource(Source);
    HGLOBAL dib = filters.ApplyIllumination(&image);
    try {
        filters.ApplyFilters(dib);
    } catch (...) {
        // The block is not yet the caller's when a filter throws, so it is freed here before the
        // error travels on.
        if (dib) GlobalFree(dib);
        throw;
    }
    return dib;
}

int Import2DImages(I2DImages& Images, const TCt2DImportFilter& Filter, ICt2DImportTarget& Target)
{
    int taken = 0;
    for (int32_t i = Images.GetCount() - 1; i >= 0; --i) {
        IntfPtr<I2DImage> image;
        Images.GetImage(i, image);
        if (!image) continue;
        const std::string id = image->GetIdentifier();
        if (Target.IsStoredForPatient(id)) continue;
        const std::string modality = image->GetModality();
        if (!Ct2DModalityWanted(Filter, modality)) continue;
        const std::string toothPosition = ImageKindCodeFromName(modality);
        const TDateTime date = image->GetDate();
        LogSourceEvent(Format("Image available with date: %s", ImageDateText(date)));
        if (Target.IsHeldByForm(id)) continue;

        const std::string file = image->GetImageFileName();
        std::string preview = image->GetPreviewFileName();
        // Without a preview of its own the image file serves for both, and the second lock test is
        // left out.
        if (preview.empty()) preview = file;
        if (IsFileLocked(file)) {
            LogSourceEvent("Ct 2D import, file is locked: " + file);
            continue;
        }
        if (preview != file) {
            if (IsFileLocked(preview)) {
                LogSourceEvent("Ct 2D import, file is locked: " + preview);
                continue;
            }
            LogSourceEvent("Ct 2D import, file is not locked: " + preview);
        }
        // Runs after all the skip tests but before loading, so it also happens for an image that
        // then fails to load.
        Target.SaveWaitingImage();
        // Stays null when the preview fails to load, which Accept allows; the image itself is
        // still imported.
        TGlobalBlock previewDib;
        try {
            TDateTime unused = 0;
            previewDib.h = LoadThroughFilters(preview, image.get(), unused);
        } catch (const std::exception&) {
            // The entry makes its own thumbnail.
        }
        try {
            TDateTime imageTime = 0;
            TGlobalBlock dib(LoadThroughFilters(file, image.get(), imageTime));
            // Leaves this image only; the guard frees a preview that was already loaded.
            if (dib.h == nullptr) continue;
            // The driver's date wins; the time read from the file is used only when that date is
            // 0.
            Target.Accept(dib.release(), previewDib.release(), date != 0 ? date : imageTime, image->GetNotes(),
                          toothPosition, id);
            ++taken;
        } catch (const std::exception& e) {
            ShowErrorMsg("Error loading image " + file + "\r\n\r\n" + e.what());
        }
    }
    return taken;
}

}  // namespace orbenta
