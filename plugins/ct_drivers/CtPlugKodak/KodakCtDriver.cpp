/*
 * Imports, opens and lists the recordings of one CT driver and keeps its settings. ImportRecording
 * lets EnsureTaskInfo decide the path: a raw acquisition goes through the reconstruction dialog
 * and AcceptedResultFolders, another folder straight to ImportFolder, where both paths meet.
 * Helpers report failures by raising, and ImportRecording turns these into an error box and false.
 * Settings live in two places: cfg_ for the driver's own values and viewerSettings_ for the viewer
 * links. LoadSettings fills both, the settings dialog changes them in place, and SaveSettings
 * writes them out.
 */
#include "plugins/ct_drivers/CtPlugKodak/KodakCtDriver.h"

#include <sys/stat.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "acquisition/interfaces/MxCounted.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/system/FileOperations.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/TextUtils.h"
#include "model/storage_api/ImageList.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/MessageDialog.h"
#include "plugins/ct_drivers/CtPlugKodak/KodakCtCfgForm.h"
#include "plugins/ct_drivers/CtPlugKodak/KodakCtFiles.h"
#include "plugins/ct_drivers/CtPlugKodak/KodakReconstructForm.h"
#include "plugins/ct_drivers/common/CtDicomFile.h"
#include "plugins/ct_drivers/common/CommandLineViewerLinks.h"
#include "plugins/ct_drivers/common/CtFolder.h"
#include "plugins/ct_drivers/common/CtViewerChoice.h"
#include "plugins/ct_drivers/common/CtViewerLinks.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::CtPlugin {
namespace fs = std::filesystem;
namespace {

// A 2D image known by nothing but a name and a file. The date 0 and the empty texts mean that the
// driver has no such data.
class T2DImage final : public TMxCounted<T2DImage, I2DImage> {
public:
    T2DImage(std::string Identifier, std::string File) : identifier_(std::move(Identifier)), file_(std::move(File)) {}
    std::string GetIdentifier() override { return identifier_; }
    std::string GetModality() override { return {}; }
    std::string GetPreviewFileName() override { return {}; }
    std::string GetImageFileName() override { return file_; }
    TDateTime GetDate() override { return 0; }
    std::string GetNotes() override { return {}; }

private:
    std::string identifier_;
    std::string file_;
};

void Add2DImage(I2DImages& Images, const std::string& Identifier, const std::string& File)
{
    // The new object goes straight into a counting pointer, so no raw pointer is left that someone
    // would have to delete.
    Images.Add(IntfPtr<IInterface>(static_cast<I2DImage*>(new T2DImage(Identifier, File))));
}

// The regular files (not links) of Folder matching Mask, in name order.
std::vector<fs::path> FilesMatching(const fs::path& Folder, const char* Mask)
{
    std::vector<fs::path> files;
    // With the error code a folder that does not exist gives an empty list instead of an
    // exception. Scan2DImages depends on this for recordings without "Captures".
    std::error_code error;
    for (fs::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && !it->is_symlink(error) && MatchesFileMask(it->path().filename().string(), Mask))
            files.push_back(it->path());
    std::ranges::sort(files);
    return files;
}

bool IsRealFolder(const fs::path& Path)
{
    std::error_code error;
    // symlink_status does not follow links, so a link to a folder is refused here, as is a path
    // that does not exist.
    return fs::is_directory(fs::symlink_status(Path, error));
}

bool AskYesNo(const std::string& Text)
{
    constexpr TConfigLinkButtons yesNo =
        (1u << static_cast<unsigned>(TMsgDlgBtn::mbYes)) | (1u << static_cast<unsigned>(TMsgDlgBtn::mbNo));
    // Without a host link nobody can be asked, and the answer is no. ImportRecording then keeps
    // the source folder.
    IConfigLink* link = MxModuleBase::PluginLink();
    return link != nullptr && link->MessageDialog(Text, 3, 0, yesNo) == mrYes;
}

}  // namespace

void TKodakCtCfg::Load(const TCustomIniFile& Ini)
{
    // The defaults for absent keys equal the member initializers of TKodakCtCfg, so a changed
    // default belongs in both places. An empty ini therefore leaves the driver disabled.
    Enabled = Ini.ReadBool(KodakSettingsSection, "Enabled", false);
    UseCsModel = Ini.ReadBool(KodakSettingsSection, "UseCsModel", false);
    ScanDicomFiles = Ini.ReadBool(KodakSettingsSection, "ScanDicomFiles", true);
    ViewerID = Ini.ReadString(KodakSettingsSection, "ViewerID", KodakDefaultViewerId);
    ModelViewerID = Ini.ReadString(KodakSettingsSection, "ModelViewerID", KodakDefaultModelViewerId);
}

void TKodakCtCfg::Save(TCustomIniFile& Ini) const
{
    Ini.WriteBool(KodakSettingsSection, "Enabled", Enabled);
    Ini.WriteBool(KodakSettingsSection, "UseCsModel", UseCsModel);
    Ini.WriteBool(KodakSettingsSection, "ScanDicomFiles", ScanDicomFiles);
    Ini.WriteString(KodakSettingsSection, "ViewerID", ViewerID);
    Ini.WriteString(KodakSettingsSection, "ModelViewerID", ModelViewerID);
}

bool EnsureTaskInfo(const std::string& Folder)
{
    const fs::path folder(Folder);
    const fs::path taskInfo = folder / "TaskInfo.xml";
    std::error_code error;
    if (fs::is_regular_file(taskInfo, error)) return true;
    fs::path found;
    // The order is the preference: with both files present, found is set by "TaskInfoMar.xml" and
    // the second name is skipped.
    for (const char* name : {"TaskInfoMar.xml", "TaskInfoStd.xml"})
        if (found.empty() && fs::is_regular_file(folder / name, error)) found = folder / name;
    if (found.empty()) {
        const std::vector<fs::path> others = FilesMatching(folder, "TaskInfo*.xml");
        if (others.empty()) return false;
        // FilesMatching sorts by name, so the choice does not depend on the order in which the
        // file system lists the folder.
        found = others.front();
    }
    // The copy stays in the acquisition folder, even when the reconstruction fails later. The next
    // import then returns early with it.
    fs::copy_file(found, taskInfo, fs::copy_options::overwrite_existing, error);
    if (error)
        throw Exception(Format("Error copying file.\r\n\r\nFrom: %s\r\nTo: %s\r\n\r\nError: %s", found.string(),
                               taskInfo.string(), error.message()));
    return true;
}

std::vector<std::string> AcceptedResultFolders(const std::string& WorkFolder, const std::string& Listed)
{
    std::vector<std::string> candidates = SplitResultFolders(Listed);
    // A list made up of separators, such as ";", also yields no candidates and falls back to the
    // scan of the work folder.
    if (Listed.empty() || candidates.empty()) {
        candidates.clear();
        std::error_code error;
        for (fs::directory_iterator it(WorkFolder, error), end; !error && it != end; it.increment(error))
            if (MatchesFileMask(it->path().filename().string(), "VOL_*")) candidates.push_back(it->path().string());
        // Directory order is unspecified. Sorting fixes the import order and with it the folder
        // the recording ends up with.
        std::ranges::sort(candidates);
    }
    std::error_code error;
    // When the work folder cannot be resolved, work stays empty and the check below refuses every
    // candidate.
    const fs::path work = fs::canonical(WorkFolder, error);
    std::vector<std::string> accepted;
    for (const std::string& candidate : candidates) {
        const fs::path real = fs::canonical(candidate, error);
        // With work "/w", "/w/VOL_A" gives "VOL_A" and passes, "/x" gives "../x" and is refused,
        // and "/w" itself gives ".". The last condition compares spellings: a path through a link
        // differs from its canonical form, and so does one with a trailing "/", which is why
        // SplitResultFolders strips it.
        const fs::path inside = error ? fs::path() : real.lexically_relative(work);
        // Only a folder the queue wrote below the work folder, reached without a link.
        if (!work.empty() && IsRealFolder(candidate) && !inside.empty() && *inside.begin() != ".." && inside != "." &&
            real == fs::path(candidate).lexically_normal())
            accepted.push_back(real.string());
        else
            LogDevice("Kodak 3D: refused result folder outside the work folder: " + candidate, llWarning);
    }
    return accepted;
}

TKodakDriver::TKodakDriver() : TFileDbCtDriver("KodakCT", "Kodak 3D", "Kodak") {}

int32_t TKodakDriver::OpenRecording(ICtRecording* Recording)
{
    if (!IsEnabled()) return 0;
    std::string folder;
    GetRecordingFolder(Recording, folder);
    std::string file;
    TCtFolder recording(folder);
    if (std::string packed; recording.FindPackedFile(packed)) {
        const std::string first = FirstArchiveEntryName(packed);
        // The archive is not unpacked to find out what it holds; its first entry decides. If that
        // is no ".dcm", file stays empty and the recording opens in the volume viewer.
        if (HasExtension(first, ".dcm")) file = first;
    } else {
        file = FindRepresentativeCtFile(folder);
    }
    if (IsSurfaceModelFile(file))
        OpenInViewer(GetCtModelViewersFactoryList(), cfg_.ModelViewerID, Recording);
    else
        OpenInViewer(cfg_.ViewerID, Recording);
    return 0;
}

void TKodakDriver::ImportFolder(ICtRecording* Recording, const std::string& Folder)
{
    // The new name has to be set before GetRecordingFolder is asked, since the destination
    // contains it. It also gives each call a folder of its own.
    Recording->SetFolderName(NewGuidStr(true, true));
    std::string destination;
    GetRecordingFolder(Recording, destination);
    LogDevice(Format("Kodak: Importing CT '%s' to '%s'", Folder, destination), llInfo);
    std::error_code error;
    fs::create_directories(ExcludeTrailingPathDelimiter(destination), error);
    if (error) throw Exception(Format("Error creating folder: %s\r\n\r\nError: %s", destination, error.message()));
    LogDevice(Format("Copying from %s to %s", IncludeTrailingPathDelimiter(Folder) + "*.*", destination), llInfo);
    TCtFolder(Folder).CopyAllFiles(destination);
    // Comes after the copy because the scan reads the files in the new recording folder.
    ScanFolder(Recording, true);
}

void TKodakDriver::ImportReconstruction(ICtRecording* Recording, const std::string& SourceFolder)
{
    const std::string work = GetTempDir() + "/" + KodakWorkFolderName;
    // Has to run before the task is queued: it empties what an earlier reconstruction left, which
    // the "VOL_*" scan would otherwise pick up. It raises for a folder it may not empty, and
    // nothing is queued then.
    PrepareMarkedFolder(work);
    std::string listed;
    // The import has no window of its own to hand over: the dialog belongs to the window in use.
    TKodakReconstructForm form(QApplication::activeWindow());
    // A user's cancel ends here as well as a failed task, so in both cases ImportRecording reports
    // an error and keeps the source.
    if (!form.Execute(SourceFolder, work, listed)) throw Exception("The reconstruction was not completed.");
    LogDevice("Kodak 3D: Folders=" + listed, llInfo);
    const std::vector<std::string> folders = AcceptedResultFolders(work, listed);
    if (folders.empty()) throw Exception("The reconstruction gave no volume.");
    for (const std::string& folder : folders) {
        if (!listed.empty()) LogDevice("Kodak 3D: copying from=" + folder, llInfo);
        // The same Recording is renamed for each volume. With VOL_A and VOL_B two folders are
        // made, and Recording afterwards refers to the one of VOL_B.
        ImportFolder(Recording, folder);
    }
}

bool TKodakDriver::ImportRecording(ICtRecording* Recording, const std::string& Source, bool DeleteSource, bool)
{
    // Source names a file in the folder or the folder with a trailing "/": "/raw/TaskInfoMar.xml"
    // and "/raw/" both give "/raw".
    const std::string source = ExcludeTrailingPathDelimiter(fs::path(Source).parent_path().string());
    try {
        if (EnsureTaskInfo(source))
            ImportReconstruction(Recording, source);
        else
            ImportFolder(Recording, source);
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error importing CT recording:\r\n\r\n") + e.what());
        // Returning here keeps a failed import away from the deletion below.
        return false;
    }
    // The conditions run from left to right: the user is asked only when deletion was requested,
    // and files go only after a yes. A failed deletion is reported, but the import still counts as
    // done.
    if (DeleteSource && AskYesNo(GetLangStr(2090) + "\r\n\r\n" + GetLangStr(1669)) && !DeleteDirTree(source))
        ShowErrorMsg(Format("Error deleting files from folder:\r\n\r\nFolder: %sError: %s", source, std::strerror(errno)));
    return true;
}

bool TKodakDriver::Configure(TObHandle ParentWindow)
{
    LogDevice("Kodak 3D: Configure", llInfo);
    if (IConfigLink* link = MxModuleBase::PluginLink()) MxModuleBase::SetPluginAppHandle(link->GetApplicationHandle());
    // The dialog changes cfg_ and viewerSettings_ directly. They reach the ini file when
    // SaveSettings is called.
    TKodakCtCfgForm form(cfg_, viewerSettings_, static_cast<QWidget*>(ParentWindow));
    return form.exec() == QDialog::Accepted;
}

void TKodakDriver::LoadSettings(TCustomIniFile& Ini)
{
    LogDevice("Kodak 3D: Loading settings", llInfo);
    try {
        TStringList sections;
        viewerSettings_.ReadSections(sections);
        // Copying alone would leave sections from an earlier load that Ini no longer has. The
        // names were collected beforehand, so erasing does not disturb the loop.
        for (int i = 0; i < sections.Count(); ++i) viewerSettings_.EraseSection(sections[i]);
        CopyIniSections(Ini, viewerSettings_);
        cfg_.Load(Ini);
        // Reached only when everything above succeeded; after an exception the flag keeps its
        // former value.
        loaded_ = true;
    } catch (const std::exception& e) {
        ShowErrorMsg(Format("Error loading Carestream/Kodak CT configuration: %s ", e.what()));
    }
}

void TKodakDriver::SaveSettings(TCustomIniFile& Ini)
{
    LogDevice("Kodak 3D: Saving settings", llInfo);
    try {
        CopyIniSections(viewerSettings_, Ini);
        // Written last so that the current values replace whatever the copied viewer settings hold
        // in the "general" section.
        cfg_.Save(Ini);
    } catch (const std::exception& e) {
        ShowErrorMsg(Format("Error saving Carestream/Kodak CT configuration: %s ", e.what()));
    }
}

void TKodakDriver::Scan2DImages(const std::string& PatientFolder, I2DImages* Images)
{
    if (!IsEnabled() || Images == nullptr) return;
    const fs::path root = fs::path(IncludeTrailingPathDelimiter(PatientFolder)) / SubFolder();
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        if (IsRealFolder(it->path())) entries.push_back(it->path());
    // Sorted so that the images come in the same order on each scan; within a recording the PNG
    // files precede the captures.
    std::ranges::sort(entries);
    for (const fs::path& entry : entries) {
        for (const fs::path& png : FilesMatching(entry, "*.png")) Add2DImage(*Images, png.filename().string(), png.string());
        for (const fs::path& xml : FilesMatching(entry / "Captures", "*.Xml")) {
            // The XML file gives the identifier and its DICOM twin the image: "c1.Xml" is listed
            // with "c1.dcm", while an XML file without a twin is left out.
            fs::path dicom = xml;
            dicom.replace_extension(".dcm");
            if (fs::is_regular_file(fs::symlink_status(dicom, error)))
                Add2DImage(*Images, xml.filename().string(), dicom.string());
        }
    }
}

}  // namespace orbenta::CtPlugin
