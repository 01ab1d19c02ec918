/*
 * Keeps a patient's CT recordings as folders on disk and scans, imports, packs, moves, deletes and
 * opens them. The operations find a recording through RecordingFolder, which joins the patient
 * folder, the driver's subfolder and the recording's folder name, so that name has to be set
 * before the recording is used. ScanFolder fills in description, date and size for both the scan
 * and the import. Import and move remove their source only after the files have reached the
 * target, and delete renames the folder before it clears it.
 */
#include "plugins/ct_drivers/common/FileDbCtDriver.h"

#include <sys/stat.h>

#include <QFileDialog>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "acquisition/ct/CtRecordings.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/IniFileStorage.h"
#include "foundation/system/FileOperations.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/TextUtils.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/MessageDialog.h"
#include "plugins/ct_drivers/common/CtDicomFile.h"
#include "plugins/ct_drivers/common/CtFolder.h"
#include "plugins/ct_drivers/common/CtViewerLinks.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::CtPlugin {
namespace fs = std::filesystem;
namespace {

// A recording's folder name names one folder inside the driver's folder, nothing beyond it.
bool IsBareFolderName(const std::string& Name)
{
    // An empty name or "." would stand for the driver's whole subfolder and ".." for the patient
    // folder, so a delete would take far more than one recording. A slash could lead to a folder
    // elsewhere.
    return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string::npos;
}

// Whether Path is a real folder (a symbolic link to one is not).
bool IsRealFolder(const std::string& Path)
{
    struct stat st{};
    // lstat looks at the link itself and not at its target. The trailing delimiter has to go,
    // because a path ending in a slash makes the system follow the link.
    return ::lstat(ExcludeTrailingPathDelimiter(Path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The name with its extension replaced by ".$$$".
std::string DeletingName(const std::string& Folder)
{
    // Folder must come without a trailing slash, or the suffix would name an entry inside it.
    // "/img/7/CT/AB12" gives "/img/7/CT/AB12.$$$"; a name with a dot, "scan.1", gives "scan.$$$".
    fs::path path(Folder);
    return path.replace_extension(".$$$").string();
}

bool AskYesNo(const std::string& Text)
{
    constexpr TConfigLinkButtons yesNo =
        (1u << static_cast<unsigned>(TMsgDlgBtn::mbYes)) | (1u << static_cast<unsigned>(TMsgDlgBtn::mbNo));
    IConfigLink* link = MxModuleBase::PluginLink();
    // Without a host link the question cannot be asked and counts as answered with no, so the
    // import source is kept.
    return link != nullptr && link->MessageDialog(Text, 3, 0, yesNo) == mrYes;
}

}  // namespace

std::string TFileDbCtDriver::RecordingFolder(ICtRecording* Recording)
{
    // The recording's patient ID is used as the path of the patient folder: "/img/7" with
    // subfolder "CT" and folder name "AB12" gives "/img/7/CT/AB12/".
    return IncludeTrailingPathDelimiter(Recording->GetPatientId()) + subFolder_ + "/" + Recording->GetFolderName() + "/";
}

void TFileDbCtDriver::GetRecordingFolder(ICtRecording* Recording, std::string& Folder)
{
    Folder = RecordingFolder(Recording);
}

void TFileDbCtDriver::ScanRecordings(const std::string& PatientFolder, ICtRecordingCollector* Collector)
{
    if (!IsEnabled()) return;
    LogDevice(GetName() + ": scanning recordings...", 1);
    const std::string folder = IncludeTrailingPathDelimiter(PatientFolder) + subFolder_ + "/";
    std::error_code error;
    // With the error code a missing folder raises nothing; such a patient simply has no recordings
    // from this driver.
    if (!fs::is_directory(folder, error)) return;
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder), end; it != end; ++it) names.push_back(it->path().filename().string());
    // A directory iterator returns entries in no particular order, so sorting gives the collector
    // the same order on each scan.
    std::ranges::sort(names);
    for (const std::string& name : names) {
        IntfPtr<ICtRecording> recording;
        Collector->Add(this, PatientFolder, recording);
        // The name has to be set before ScanFolder, which builds the path from it.
        recording->SetFolderName(name);
        ScanFolder(recording.get(), false);
    }
}

void TFileDbCtDriver::ScanFolder(ICtRecording* Recording, bool AcceptDx)
{
    // Set before anything can fail, so a recording with an empty or unreadable folder still has
    // its description.
    Recording->SetDescription(GetName());
    try {
        TCtFolder folder(RecordingFolder(Recording));
        std::string packedName;
        // A packed file takes precedence: when there is one, date and size come from it alone and
        // DICOM files beside it are not counted.
        const bool packed = folder.FindPackedFile(packedName);
        const TFileTimes& dicom = folder.DicomFiles();
        if (!packed && dicom.empty()) return;
        int64_t size = 0;
        TDateTime date = 0;
        if (packed) {
            struct stat st{};
            if (::stat(packedName.c_str(), &st) == 0) {
                date = FileTimeToDateTime(st.st_mtim);
                size = st.st_size;
            }
        } else {
            // The file time of the first DICOM file is the fallback date, used when reading dates
            // from the files is switched off or no file is accepted.
            date = FileTimeToDateTime(dicom.begin()->second);
            bool dated = false;
            for (const auto& [name, time] : dicom) {
                const std::string file = folder.Folder() + name;
                // Files are examined until one is accepted; from then on only their sizes are
                // added up, which spares opening every slice.
                if (!dated && GetScanDicomFiles()) dated = IsCtDicomFile(file, AcceptDx, date);
                struct stat st{};
                if (::stat(file.c_str(), &st) == 0) size += st.st_size;
            }
        }
        Recording->SetDateTime(date);
        // The interface takes a 32-bit size, so larger recordings are capped: 3,221,225,472 bytes
        // are reported as 2,147,483,647.
        Recording->SetSize(static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX)));
    } catch (const std::exception&) {
        // An unreadable folder gets zero date and size instead of raising, so one bad recording
        // does not end the scan of the others.
        Recording->SetDateTime(0);
        Recording->SetSize(0);
    }
}

int32_t TFileDbCtDriver::DeleteRecording(ICtRecording* Recording)
{
    const std::string folder = ExcludeTrailingPathDelimiter(RecordingFolder(Recording));
    const std::string deleting = DeletingName(folder);
    // The tests run from left to right, so the rename is tried only for a bare name that leads to
    // a real folder. Renaming first takes the recording away from its name in one step; when it
    // fails, no file has been deleted yet.
    if (!IsBareFolderName(Recording->GetFolderName()) || !IsRealFolder(folder) ||
        ::rename(folder.c_str(), deleting.c_str()) != 0)
        throw Exception("Unable to rename CT recording folder:\r\n\r\n" + folder);
    DeleteDirTree(deleting);
    return 0;
}

bool TFileDbCtDriver::ImportRecording(ICtRecording* Recording, const std::string& Source, bool DeleteSource, bool PackNew)
{
    // The new name has to be set before RecordingFolder works out the target below. A failed
    // import leaves it set on the recording although the folder is removed.
    Recording->SetFolderName(NewGuidStr(true, true));
    // Source is the path of one file, but the folder holding it is what gets imported.
    TCtFolder source(fs::path(Source).parent_path().string());
    const std::string target = RecordingFolder(Recording);
    bool imported = false;
    try {
        std::error_code error;
        fs::create_directories(ExcludeTrailingPathDelimiter(target), error);
        if (error) throw Exception(Format("Error creating folder: %s\r\n\r\nError: %s", target, error.message()));
        std::string packed;
        if (source.HasPackedFile())
            PackNew ? source.CopyTo(target) : source.CopyFiles(target, false);
        else if (PackNew)
            source.PackFolder(target, packed, false);
        else
            source.CopyTo(target);
        // ScanFolder handles its own standard exceptions, so a file whose date or size cannot be
        // read does not undo the import.
        ScanFolder(Recording, false);
        imported = true;
    } catch (const std::exception& e) {
        // Nothing half imported stays behind.
        DeleteDirTree(ExcludeTrailingPathDelimiter(target));
        ShowErrorMsg(std::string("Error importing CT recording:\r\n\r\n") + e.what());
        return false;
    }
    // The user is asked only when the caller wants the source deleted, and only after the target
    // is complete.
    if (imported && DeleteSource && AskYesNo(GetLangStr(2090) + "\r\n\r\n" + GetLangStr(1669))) {
        std::string packed;
        // A source folder with a packed file loses just that file; otherwise its files are deleted
        // by mask.
        if (source.FindPackedFile(packed)) {
            if (::unlink(packed.c_str()) != 0)
                ShowErrorMsg(Format("Error deleting file:\r\n\r\nFile: %sError: %s", packed, std::strerror(errno)));
        } else if (!DeleteFilesInDir(ExcludeTrailingPathDelimiter(source.Folder()), "*.*", false)) {
            ShowErrorMsg(Format("Error deleting files from folder:\r\n\r\nFolder: %sError: %s", source.Folder(),
                                std::strerror(errno)));
        }
    }
    // A source that could not be deleted is reported to the user but does not change the result,
    // because the recording itself has been imported.
    return imported;
}

bool TFileDbCtDriver::IsPacked(ICtRecording* Recording) { return TCtFolder(RecordingFolder(Recording)).HasPackedFile(); }

int32_t TFileDbCtDriver::Pack(ICtRecording* Recording, bool Pack)
{
    TCtFolder folder(RecordingFolder(Recording));
    if (Pack) {
        // Packing a packed recording, like unpacking an unpacked one, raises before any file is
        // touched.
        if (folder.HasPackedFile()) throw Exception("CT recording is already packed.");
        std::string name;
        folder.PackInPlace(name, true);
    } else {
        if (!folder.HasPackedFile()) throw Exception("CT recording is already unpacked.");
        folder.UnpackInPlace();
    }
    return 0;
}

bool TFileDbCtDriver::ImportFiles(TObHandle ParentWindow, bool PackNew)
{
    // The patient folder comes from this interface, so its absence is reported before the user is
    // asked for a file.
    IConfigLink2* patients = MxModuleBase::PluginLink2();
    if (!patients) {
        ShowErrorMsg("Orbenta does not support ConfigLink2 interface");
        return false;
    }
    QFileDialog dialog(static_cast<QWidget*>(ParentWindow), {}, QString::fromStdString(lastImportFolder_),
                       QString::fromStdString(ImportFileFilter()));
    dialog.setObjectName("CtImportFilesDialog");
    dialog.setDefaultSuffix(QString::fromStdString(ImportFileSuffix()));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const std::string file = dialog.selectedFiles().front().toStdString();
    // Kept in this driver object, so the next dialog opens in the folder of the last chosen file.
    lastImportFolder_ = fs::path(file).parent_path().string();
    std::string patientFolder;
    patients->GetPatientFolder(patientFolder);
    IntfPtr<ICtRecording> recording(new TCtRecording(this, IncludeTrailingPathDelimiter(patientFolder)));
    // The recording has no folder name yet; ImportRecording gives it one. With DeleteSource false
    // the user is not asked about deleting and the chosen files stay.
    return ImportRecording(recording.get(), file, false, PackNew);
}

bool TFileDbCtDriver::MoveRecording(ICtRecording* Recording, int32_t, const std::string& PatientFolder,
                                    const std::string&, const std::string&, const std::string&, TDateTime,
                                    const std::string& NewFolderName)
{
    const std::string source = RecordingFolder(Recording);
    // An empty new name keeps the present one, as when a recording only goes to another patient.
    const std::string name = NewFolderName.empty() ? Recording->GetFolderName() : NewFolderName;
    const std::string target = IncludeTrailingPathDelimiter(PatientFolder) + subFolder_ + "/" + name + "/";
    std::string failure;
    // Both names and the source are checked before the target is created, so a refused move leaves
    // no empty folder behind.
    if (!IsBareFolderName(Recording->GetFolderName()) || !IsBareFolderName(name) || !IsRealFolder(source))
        failure = "not a recording folder of this driver";
    std::error_code error;
    if (failure.empty()) fs::create_directories(ExcludeTrailingPathDelimiter(target), error);
    if (failure.empty() && error) failure = error.message();
    if (failure.empty())
        for (fs::directory_iterator it(source), end; it != end; ++it) {
            struct stat st{};
            // lstat does not follow links, so a symbolic link is passed over just like a
            // subfolder; only regular files are moved.
            if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            if (!MoveFileRetry(it->path().string(), target + it->path().filename().string())) {
                // The error text is taken right after the failed move, before another call can
                // change errno.
                failure = std::strerror(errno);
                break;
            }
        }
    if (!failure.empty()) {
        // Files moved before the failure stay in the target, and the source folder is kept with
        // the rest.
        ShowErrorMsg(Format("Error moving file.\r\n\r\nFrom: %s\r\nTo: %s\r\n\r\nError: %s", source + "*.*", target, failure));
        return false;
    }
    // Only once every file arrived.
    DeleteDirTree(ExcludeTrailingPathDelimiter(source));
    // Renamed last, so after a failed move the recording still leads to its source folder.
    Recording->SetFolderName(name);
    return true;
}

void TFileDbCtDriver::OpenInViewer(const std::string& ViewerId, ICtRecording* Recording)
{
    OpenInViewer(GetCtViewersFactoryList(), ViewerId, Recording);
}

void TFileDbCtDriver::OpenInViewer(const TSettingsObjectFactoryList& Viewers, const std::string& ViewerId, ICtRecording* Recording)
{
    if (!IsEnabled()) return;
    TSettingsObjectFactory* entry = Viewers.FindByName(ViewerId);
    // An unknown viewer is raised to the caller, while failures from creating or opening the link
    // are caught below and shown to the user.
    if (entry == nullptr) throw Exception(Format("Unknown CT viewer ID '%s'", ViewerId));
    try {
        const IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&GetViewerSettings(), false);
        const std::unique_ptr<TObjectSettingsObject> object = entry->CreateFromStorage(*storage);
        // link points into object, which owns it, so it may be used only while object lives.
        auto* link = dynamic_cast<TCtViewerLinkBase*>(object.get());
        if (link == nullptr) throw EInvalidCast();
        link->SetWorkFolder({});
        std::string reference;
        // Without this interface the viewer is opened with an empty patient reference.
        if (IConfigLink3* patient = MxModuleBase::PluginLink3()) patient->GetPatientIdText(reference);
        link->Open(RecordingFolder(Recording), reference, Recording->GetPatientId());
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception opening recording: ") + e.what());
    }
}

}  // namespace orbenta::CtPlugin
