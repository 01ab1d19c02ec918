/*
 * Keeps CT recordings as folders of slice files in a store below the host's data folder, and
 * lists, opens and imports them. An import copies a volume's slices into a folder with a new id,
 * deletes the source if asked once the copy has succeeded, and passes the stored slices on when
 * the host also takes 3D images. Listing and opening go the other way, from a recording id to its
 * folder. The store path is asked from the host on each use and not kept.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/KodakCtImageMgr.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>

#include "acquisition/interfaces/AppIntfForDriverPackages.h"
#include "foundation/system/Processes.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/TextUtils.h"
#include "model/records/AcquisitionValues.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "plugins/driver_packages/common/PackageHost.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUnableToReceive = "Orbenta is unable to receive CT recordings. Please upgrade.";

// The slice files of a recording or volume folder: regular files (never links) "3DSlice*.dcm".
std::vector<fs::path> SliceFiles(const fs::path& Folder)
{
    // A missing or unreadable folder gives an empty list, not an exception. The name test is
    // case-sensitive: "3DSlice01.dcm" is taken, "3dslice01.dcm" is not. The sort compares text, so
    // "3DSlice10.dcm" comes before "3DSlice2.dcm".
    std::vector<fs::path> slices;
    std::error_code error;
    for (fs::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // is_regular_file follows links, so links have to be ruled out first. An error here skips
        // just this entry, because increment sets the error code afresh before the loop tests it.
        if (it->is_symlink(error) || !it->is_regular_file(error)) continue;
        if (name.starts_with("3DSlice") && it->path().extension() == ".dcm") slices.push_back(it->path());
    }
    // Name order: "the first slice" is the same on every file system.
    std::sort(slices.begin(), slices.end());
    return slices;
}

// Throws when the file's time cannot be read; FillCtImage relies on that to reset the image's
// values.
TDateTime FileDateTime(const fs::path& File)
{
    const auto written = std::chrono::file_clock::to_sys(fs::last_write_time(File));
    return UnixToDateTime(std::chrono::duration_cast<std::chrono::seconds>(written.time_since_epoch()).count());
}

}  // namespace

std::string TKodakCtImageMgr::StoreFolder()
{
    IAppIntfForDriverPackages* host = ObDrvAcqBase::PackageAppIntf();
    if (host == nullptr) return {};
    // The host's data-folder query answers the folder the store lies in.
    void* out = nullptr;
    if (host->QueryInterface(IAppIntfForDriverPackagesEx::IID_Notify, &out) != S_OK || out == nullptr) return {};
    // QueryInterface hands over a counted reference. Adopt takes it over without counting again,
    // so it is released once, when data goes out of scope.
    const IntfPtr<IAppIntfForDriverPackagesEx> data =
        IntfPtr<IAppIntfForDriverPackagesEx>::Adopt(static_cast<IAppIntfForDriverPackagesEx*>(out));
    const std::string folder = data->QueryText2();
    // The path is only composed here. The folder itself may not exist until CopyRecording creates
    // it along with the first recording.
    return folder.empty() ? std::string() : (fs::path(folder) / "Kodak").string();
}

bool TKodakCtImageMgr::ListCtImages(IPersistentValues* CtImages)
{
    const std::unique_ptr<TCtImages> list = TCtImages::Create();
    list->SetValues(CtImages, false);
    const std::string store = StoreFolder();
    if (store.empty()) return false;
    std::error_code error;
    // A store folder that does not exist yet sets error at once, so the loop adds nothing.
    for (fs::directory_iterator it(store, error), end; !error && it != end; it.increment(error)) {
        TCtImage image;
        image.SetValues(list->AddImage().get(), false);
        // The id must be set before FillCtImage, which finds the recording's folder through it.
        image.SetRecordingID(it->path().filename().string());
        FillCtImage(image);
    }
    return list->GetCount() != 0;
}

bool TKodakCtImageMgr::OpenCtImage(IPersistentValues* CtImage)
{
    if (CtImage == nullptr) return false;
    TCtImage image;
    image.SetValues(CtImage, false);
    TProcessCommand viewer;
    viewer.Program = "Kodak3DViewer";
    std::string problem;
    // The viewer is checked before the recording, so without it the user gets this one message
    // whatever the id is.
    if (!UseTrustedProgram(viewer, problem)) {
        LogDevice(problem, llWarning);
        ShowErrorMsg("Kodak 3D visualisation program not installed");
        return false;
    }
    const std::string id = image.GetRecordingID();
    const std::string store = StoreFolder();
    const fs::path folder = fs::path(store) / id;
    std::error_code error;
    // Only a recording of the store: a bare name of a real folder in it.
    const bool inStore = !store.empty() && !id.empty() && id != "." && id != ".." &&
                         id.find_first_of("/\\") == std::string::npos &&
                         fs::symlink_status(folder, error).type() == fs::file_type::directory;
    // An id that fails the test is never searched. "a/b", for example, is refused for its
    // separator and ends in the same "no files" message as a recording without slices.
    const std::vector<fs::path> slices = inStore ? SliceFiles(folder) : std::vector<fs::path>{};
    if (slices.empty()) {
        ShowErrorMsg("No Kodak CT files found:\r\n\r\nPath: " + folder.string());
        return true;
    }
    viewer.Arguments.push_back(slices.front().string());
    LogDevice(viewer.DisplayText(), llInfo);
    int32_t exitCode = 0;
    // Read after UseTrustedProgram has worked on the command: the bare name set above has no
    // parent folder.
    const std::string viewerFolder = fs::path(viewer.Program).parent_path().string();
    return RunProcessWait(viewer, viewerFolder, exitCode, true, false, false, false, 0, false);
}

// Derives an image's values from the recording id it already carries. The driver fields are set
// first, so they are present even when the id is empty or the folder holds no slices.
void TKodakCtImageMgr::FillCtImage(TCtImage& Image)
{
    Image.SetDriverPackageFn(GetPackageFileName());
    Image.SetDriverID(GetDriverId());
    Image.SetDriverDescription(GetDescription());
    if (Image.GetRecordingID().empty()) {
        ShowErrorMsg("Kodak Ct recording ID cannot be empty");
        return;
    }
    try {
        const std::vector<fs::path> slices = SliceFiles(fs::path(StoreFolder()) / Image.GetRecordingID());
        // A recording without slices keeps the time and size it came with; they are not reset.
        if (slices.empty()) return;
        uint64_t size = 0;
        for (const fs::path& slice : slices) size += fs::file_size(slice);
        Image.SetImageTime(FileDateTime(slices.front()));
        Image.SetCtSize(static_cast<uint32_t>(size));
    } catch (const std::exception&) {
        Image.SetImageTime(0);
        Image.SetCtSize(0);
    }
}

std::vector<std::string> TKodakCtImageMgr::ImportVolumes(IInterface* Host, const TKodakImagesFolders& Folders,
                                                         bool ImportAll)
{
    std::vector<std::string> imported;
    // Two separate abilities of the host are asked for: this one is required for any import, while
    // IAcquisitionMgr3D below only adds the hand-over of the files.
    const bool accepts = static_cast<bool>(Supports<IAcquisitionMgr3>(Host));
    // Without a host that takes recordings, or a store to put them in, the volumes stay.
    if (!accepts || StoreFolder().empty()) {
        ShowWarningMsg(kUnableToReceive);
        return imported;
    }
    const IntfPtr<IAcquisitionMgr3D> patientCt = Supports<IAcquisitionMgr3D>(Host);
    // Imports one volume. A failed copy has already been shown to the user and just leaves the
    // name out of the result, so with ImportAll the next volumes are still tried.
    const auto import = [&](int32_t Index) {
        const std::string path = (fs::path(Folders.Root()) / Folders.Name(Index)).string();
        LogDevice("Sending recording to Orbenta: " + path, llInfo);
        const std::string recording = CopyRecording(path, true);
        if (recording.empty()) return;
        imported.push_back(Folders.Name(Index));
        if (!patientCt) return;
        // The store keeps its copy: the host tells the user when it could not take the files.
        std::vector<std::string> files;
        // The slices are listed from the stored copy, since CopyRecording was told to delete the
        // source folder.
        for (const fs::path& slice : SliceFiles(recording)) files.push_back(slice.string());
        patientCt->Add3DImages(static_cast<IDriver*>(this), "Kodak", files, Now());
    };
    if (ImportAll) {
        for (int32_t i = 0; i < Folders.Count(); ++i) import(i);
        return imported;
    }
    // A negative index means that there is no volume to take.
    const int32_t best = Folders.FindBestVolume();
    if (best < 0) return imported;
    const std::string path = (fs::path(Folders.Root()) / Folders.Name(best)).string();
    LogDevice((Folders.IsStitched(best) ? "Found stitched CT recording: " : "Found CT recording: ") + path, llInfo);
    import(best);
    return imported;
}

bool TKodakCtImageMgr::ImportRecording(const std::string& SourceFolder, bool DeleteSource)
{
    return !CopyRecording(SourceFolder, DeleteSource).empty();
}

std::string TKodakCtImageMgr::CopyRecording(const std::string& SourceFolder, bool DeleteSource)
{
    // A new id for each call means that importing the same source twice gives two recordings, and
    // that copy_file, which refuses to overwrite, meets no earlier files.
    const fs::path target = fs::path(StoreFolder()) / NewGuidStr(true, true);
    LogDevice("Kodak: Importing CT '" + SourceFolder + "' to '" + target.string() + "'", llInfo);
    std::error_code error;
    // Creates the store folder too if this is its first recording.
    fs::create_directories(target, error);
    if (error) ShowErrorMsg("Error creating folder: " + target.string() + "\n\nError: " + error.message());
    bool ok = false;
    try {
        LogDevice("Copying from " + (fs::path(SourceFolder) / "3DSlice*.dcm").string() + " to " + target.string(), llInfo);
        for (const fs::path& slice : SliceFiles(SourceFolder)) {
            // The first slice that fails ends the copy. The exception skips ok = true, which also
            // keeps the source from being deleted.
            fs::copy_file(slice, target / slice.filename(), error);
            if (error)
                throw Exception("Error copying file.\n\nFrom: " + slice.string() + "\nTo: " + target.string() +
                                "\n\nError: " + error.message());
        }
        TCtImage image;
        image.SetValues(TCtImages::Create()->AddImage().get(), false);
        image.SetRecordingID(target.filename().string());
        FillCtImage(image);
        ok = true;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error importing CT recording:\n\n") + e.what());
    }
    // The source goes only after the whole copy has succeeded. A failed deletion is reported but
    // does not undo the import: the new folder is still returned.
    if (ok && DeleteSource) {
        // remove_all deletes a link itself, never what it points to.
        fs::remove_all(SourceFolder, error);
        if (error) ShowErrorMsg("Error deleting files from folder:\n\nFolder: " + SourceFolder + "Error: " + error.message());
    }
    return ok ? target.string() : std::string();
}

}  // namespace orbenta::ObDrvAcqKodak
