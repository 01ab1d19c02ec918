#include "plugins/ct_drivers/common/CtViewerLinks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "foundation/system/FileOperations.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/ct_drivers/common/CmvViewerFrames.h"
#include "plugins/ct_drivers/common/CmvViewerLinks.h"
#include "plugins/ct_drivers/common/CommandLineViewerFrame.h"
#include "plugins/ct_drivers/common/DtxStudioFrame.h"
#include "plugins/ct_drivers/common/DtxStudioLink.h"
#include "plugins/ct_drivers/common/VatechEzFrames.h"
#include "plugins/ct_drivers/common/VatechEzLinks.h"

namespace orbenta::CtPlugin {
namespace {

// Ours, a real folder (no link) and marked as made by a link: only then may it be emptied.
bool IsOurMarkedFolder(const std::string& Folder)
{
    struct stat info {};
    if (lstat(Folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return false;
    struct stat marker {};
    const std::string markerName = Folder + "/" + CtTempFolderMarker;
    return lstat(markerName.c_str(), &marker) == 0 && S_ISREG(marker.st_mode) && marker.st_uid == geteuid();
}

bool MarkFolder(const std::string& Folder)
{
    const std::string markerName = Folder + "/" + CtTempFolderMarker;
    const int fd = open(markerName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// The parents with the user's own rights, the folder itself private to her.
bool MakePrivateFolder(const std::string& Folder)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(Folder).parent_path(), error);
    if (error) return false;
    return mkdir(Folder.c_str(), 0700) == 0 && MarkFolder(Folder);
}

}  // namespace

std::string DefaultCtTempFolder()
{
    return SystemFolderPath(TSystemFolder::UserData) + "/Halvernix/Orbenta/CtTemp";
}

TCtViewerLinkBase::TCtViewerLinkBase(TSettingsObjectDependencies* Dependencies) : TObjectSettingsObject(Dependencies)
{
    SetWorkFolder({});
}

void TCtViewerLinkBase::SetWorkFolder(const std::string& Folder)
{
    configuredTempFolder_ = Trim(Folder);
    tempFolderPath_ = configuredTempFolder_.empty() ? DefaultCtTempFolder() : configuredTempFolder_;
    tempFolder_.SetFolder({});
}

void TCtViewerLinkBase::SettingsChanged()
{
    TObjectSettingsObject::SettingsChanged();
    if (Settings() == nullptr) return;
    auto* settings = dynamic_cast<TCtViewerLinkSettingsBase*>(Settings());
    if (settings == nullptr) throw EInvalidCast();
    useTempDir_ = settings->UseTempDir;
}

void TCtViewerLinkBase::PrepareTempFolder()
{
    if (!tempFolder_.Folder().empty()) return;
    const std::string folder = ExcludeTrailingPathDelimiter(tempFolderPath_);
    PrepareMarkedFolder(folder);
    tempFolder_.SetFolder(folder);
}

void PrepareMarkedFolder(const std::string& Folder)
{
    struct stat info {};
    if (lstat(Folder.c_str(), &info) == 0) {
        if (!IsOurMarkedFolder(Folder) || !DeleteFilesInDir(Folder, "*.*", true) ||
            (!IsOurMarkedFolder(Folder) && !MarkFolder(Folder)))
            throw Exception(Format("Unable to empty folder:\r\n\r\n%s", Folder));
    } else if (!MakePrivateFolder(Folder)) {
        throw Exception(Format("Unable to create folder:\r\n\r\n%s", Folder));
    }
}

void TCtViewerLinkBase::Open(const std::string& RecordingFolder, const std::string& PatientReference,
                             const std::string& PatientId)
{
    if (RecordingFolder.empty()) return;
    patientReference_ = PatientReference;
    patientId_ = PatientId;
    recordingFolder_.SetFolder(RecordingFolder);
    workFolder_ = &recordingFolder_;
    if (recordingFolder_.HasPackedFile()) {
        PrepareTempFolder();
        recordingFolder_.CopyFiles(tempFolder_.Folder(), true);
        workFolder_ = &tempFolder_;
        // What was unpacked is known: only what the viewer adds or changes goes back, not every
        // slice beside the packed file.
        tempFolder_.Scan();
    } else if (useTempDir_ && !LeavesViewerRunning()) {
        PrepareTempFolder();
        recordingFolder_.CopyAllFiles(tempFolder_.Folder());
        workFolder_ = &tempFolder_;
        recordingFolder_.Scan();
        tempFolder_.Scan();
    } else {
        recordingFolder_.Scan();
    }
    RunViewer();
    if (workFolder_ == &tempFolder_) tempFolder_.CopyChangedFiles(recordingFolder_.Folder());
}

TCtViewersFactoryList::TCtViewersFactoryList() : TSettingsObjectFactoryList("CT viewers")
{
    struct TEntry {
        const char* Id;
        const char* DisplayName;
        TObjectSettingsObjectClass Link;
        TObjectSettingsClass Settings;
        TObjectSettingsFrameClass Frame;
    };
    std::vector<TEntry> entries = {
        {"EZ3D", "Ez3D", ObjectClassOf<TEz3DViewerLink>, SettingsClassOf<TEz3DSettings>, FrameClassOf<TEz3DSettingsCfgFrame>},
        {"EZ3D-I", "Ez3D-i", ObjectClassOf<TEz3DiViewerLink>, SettingsClassOf<TEz3DiSettings>, FrameClassOf<TEz3DiSettingsCfgFrame>},
        {"EZIMPLA", "EzImpla", ObjectClassOf<TEzImplaViewerLink>, SettingsClassOf<TEzImplaSettings>, FrameClassOf<TEzImplaSettingsCfgFrame>},
        {"BLUESKYPLAN", "Blue Sky Plan", ObjectClassOf<TBlueSkyPlanViewerLink>, SettingsClassOf<TBlueSkyPlanSettings>, CommandLineFrameClass<TBlueSkyPlanSettings>},
        {"CS3D", "CS3D", ObjectClassOf<TCs3DViewerLink>, SettingsClassOf<TCs3DSettings>, CommandLineFrameClass<TCs3DSettings>},
        {"DTXSTUDIO", "Dtx Studio", ObjectClassOf<TDtxStudioLink>, SettingsClassOf<TDtxStudioSettings>, FrameClassOf<TDtxStudioSettingsCfgFrame>},
        {"IMPLASTATION", "ImplaStation", ObjectClassOf<TImplaStationViewerLink>, SettingsClassOf<TImplaStationSettings>, CommandLineFrameClass<TImplaStationSettings>},
        {"ONDEMAND3D", "OnDemand3D", ObjectClassOf<TOnDemand3dViewerLink>, SettingsClassOf<TOnDemand3dSettings>, FrameClassOf<TOnDemand3dSettingsCfgFrame>},
        {"XELISDENTAL", "Xelis Dental", ObjectClassOf<TXelisDentalViewerLink>, SettingsClassOf<TXelisDentalSettings>, FrameClassOf<TXelisDentalSettingsCfgFrame>},
        {"QUICKVISION3D", "QuickVision 3D", ObjectClassOf<TQuickVision3DViewerLink>, SettingsClassOf<TQuickVision3DSettings>, CommandLineFrameClass<TQuickVision3DSettings>},
        {"SLICER3D", "3D Slicer", ObjectClassOf<TSlicer3DViewerLink>, SettingsClassOf<TSlicer3DSettings>, CommandLineFrameClass<TSlicer3DSettings>},
    };
    std::ranges::stable_sort(entries, [](const TEntry& A, const TEntry& B) { return std::string_view(A.DisplayName) < B.DisplayName; });
    for (const TEntry& e : entries) Register(e.Id, e.DisplayName, e.Link, e.Settings, e.Frame);
}

int TCtViewersFactoryList::IndexOf(const std::string& ViewerId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Name() == ViewerId) return i;
    return -1;
}

TCtViewersFactoryList& GetCtViewersFactoryList()
{
    static TCtViewersFactoryList list;
    return list;
}

}  // namespace orbenta::CtPlugin
