#include "app/mainwindow/DirectImport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "app/images/ImageFileImport.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Dib.h"

namespace orbenta {

namespace {

constexpr int32_t LockRetryMs = 100;
constexpr int32_t LockWaitMs = 1000;

struct TFileState {
    bool Readable = false;
    off_t Size = 0;
    timespec Time{};
    bool operator==(const TFileState& Other) const
    {
        return Readable == Other.Readable && Size == Other.Size && Time.tv_sec == Other.Time.tv_sec &&
               Time.tv_nsec == Other.Time.tv_nsec;
    }
};

// The file's size and time when it is a regular file that nobody holds a lock on.
TFileState LookAt(const std::string& FileName)
{
    TFileState state;
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return state;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        state.Readable = true;
        state.Size = st.st_size;
        state.Time = st.st_mtim;
    }
    ::close(fd);
    return state;
}

}  // namespace

// ---- the watched folder ----

TImportFileFromDrive::TImportFileFromDrive()
{
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { FolderChanged(); });
}

void TImportFileFromDrive::SetFolder(const std::string& Folder)
{
    if (Folder == folder_) return;
    const bool active = active_;
    SetActive(false);
    folder_ = Folder;
    SetActive(active);
}

void TImportFileFromDrive::SetActive(bool Active)
{
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    items_.clear();
    active_ = Active && !folder_.empty();
    if (!active_) return;
    Rescan();
    if (enabled_) watcher_.addPath(QString::fromStdString(folder_));
}

void TImportFileFromDrive::SetEnabled(bool Enabled)
{
    enabled_ = Enabled;
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    if (enabled_ && active_) watcher_.addPath(QString::fromStdString(folder_));
}

void TImportFileFromDrive::Rescan()
{
    std::vector<TItem> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError) || entry.is_symlink(typeError)) continue;
        const std::string name = entry.path().string();
        const auto known = std::find_if(items_.begin(), items_.end(), [&](const TItem& i) { return i.FileName == name; });
        found.push_back({name, known != items_.end() && known->Failed});
    }
    std::sort(found.begin(), found.end(), [](const TItem& a, const TItem& b) { return a.FileName < b.FileName; });
    items_ = std::move(found);
}

void TImportFileFromDrive::FolderChanged()
{
    if (!active_) return;
    Rescan();
    if (!items_.empty() && OnNewFiles) OnNewFiles();
}

HGLOBAL TImportFileFromDrive::LoadFile(const std::string& FileName, int32_t& Kind, double& PixelSize) const
{
    TDateTime created = 0;
    Kind = 0;
    PixelSize = 0;
    HGLOBAL image = LoadImageFile(FileName, "", ErrorModeRaise, true, Recompress, created, Kind);
    if (image && Kind == 2) {
        if (const auto* info = static_cast<const TBitmapInfoHeader*>(GlobalLock(image))) {
            if (GlobalSize(image) >= sizeof(TBitmapInfoHeader) && info->biXPelsPerMeter > 0)
                PixelSize = 1000000.0 / info->biXPelsPerMeter;
            GlobalUnlock(image);
        }
    }
    return image;
}

void TImportFileFromDrive::RemoveFile(const std::string& FileName)
{
    if (::unlink(FileName.c_str()) != 0) throw Exception(SysErrorMessage(errno));
    std::erase_if(items_, [&](const TItem& i) { return i.FileName == FileName; });
}

// ---- the main window's import ----

TDirectImport::TDirectImport(IDirectImportHost& Host) : host_(Host)
{
    watcher_.OnNewFiles = [this] { OnDirectImportFiles(); };
}

void TDirectImport::ApplyDirectImportSettings()
{
    if (!host_.IsFunctionAllowed(DirectImportFunction)) return;
    settings_ = host_.ReadSettings();
    watcher_.SetFolder(settings_.Path);
    watcher_.SetEnabled(settings_.Automatic);
    watcher_.Recompress = settings_.Recompress;
    host_.ShowButtonState(Format(GetLangStr(1360), settings_.Path.empty() ? GetLangStr(2037) : settings_.Path),
                          settings_.Automatic);
    try {
        watcher_.SetActive(host_.IsPatientOpen() && !settings_.Path.empty() && settings_.Automatic);
    } catch (const Exception& e) {
        host_.ShowErrorBox(e.Message);
    }
    if (host_.IsPatientOpen()) host_.PostImportMessage();
}

void TDirectImport::OnDirectImportFiles()
{
    if (watcher_.GetCount() > 0) ImportFromFolder();
}

void TDirectImport::OnImportMessage()
{
    if (host_.IsPatientOpen() && watcher_.Active() && watcher_.GetCount() > 0) ImportFromFolder();
}

void TDirectImport::DirectImportBtnClick()
{
    if (!host_.IsFunctionAllowed(DirectImportFunction)) return;
    watcher_.SetActive(false);
    watcher_.SetActive(true);
    ImportFromFolder();
}

void TDirectImport::ImportFilesSetPathItemClick()
{
    if (!watcher_.Active()) watcher_.SetFolder(settings_.Path);
    if (const std::optional<std::string> chosen = host_.ChooseFolder(watcher_.Folder())) {
        settings_.Path = *chosen;
        host_.WriteImportPath(*chosen);
    }
    ApplyDirectImportSettings();
}

void TDirectImport::SetAutomatic(bool Automatic)
{
    if (!host_.IsFunctionAllowed(DirectImportFunction)) return;
    settings_.Automatic = Automatic;
    host_.WriteAutomatic(Automatic);
    ApplyDirectImportSettings();
}

bool TDirectImport::WaitUntilWritten(const std::string& FileName)
{
    // A device may still be writing: the file is taken once two looks a pause apart agree.
    TFileState last = LookAt(FileName);
    for (int32_t waited = 0; waited < LockWaitMs; waited += LockRetryMs) {
        host_.Pause(LockRetryMs);
        const TFileState now = LookAt(FileName);
        if (now.Readable && now == last) return true;
        last = now;
    }
    return false;
}

void TDirectImport::ImportFromFolder()
{
    if (!host_.IsPatientOpen() || !host_.IsFunctionAllowed(DirectImportFunction)) return;
    if (host_.IsModalDialogOpen() && !host_.HasXrayInputForm()) return;
    if (host_.IsMeasureToolBoxOpen()) return;
    if (watcher_.Folder().empty() || !DirectoryExists(watcher_.Folder())) {
        ImportFilesSetPathItemClick();
        if (watcher_.Folder().empty() || !DirectoryExists(watcher_.Folder())) return;
    }
    // The import itself must not start another one.
    auto callback = std::move(watcher_.OnNewFiles);
    watcher_.OnNewFiles = nullptr;
    struct TReattach {
        TImportFileFromDrive& Watcher;
        std::function<void()>& Callback;
        ~TReattach() { Watcher.OnNewFiles = std::move(Callback); }
    } reattach{watcher_, callback};

    bool go = true;
    if (watcher_.GetCount() > 0 && !settings_.Automatic)
        go = host_.Confirm(Format(GetLangStr(1353), watcher_.GetCount(), host_.CurrentClinicID(), host_.PatientCaption(),
                                  watcher_.Folder()));
    if (go)
        for (int32_t i = watcher_.GetCount() - 1; i >= 0; --i)
            if (i < watcher_.GetCount()) ImportItem(i);
    if (!settings_.Automatic) watcher_.SetActive(false);
}

void TDirectImport::ImportItem(int32_t Index)
{
    const TImportFileFromDrive::TItem item = watcher_.GetItem(Index);
    if (item.Failed) return;
    if (!WaitUntilWritten(item.FileName)) {
        LogDevice(Format("Cannot import locked file (%s): ", item.FileName), 1);
        return;
    }
    HGLOBAL image = nullptr;
    int32_t kind = 0;
    double pixelSize = 0;
    try {
        image = watcher_.LoadFile(item.FileName, kind, pixelSize);
    } catch (const Exception& e) {
        watcher_.GetItem(Index).Failed = true;
        LogDevice(Format("Error importing file (%s): ", item.FileName) + e.Message, 1);
        host_.ShowErrorBox("Error importing image: " + item.FileName + "\r\n\r\n" + e.Message +
                           "\r\n\r\nContact your support");
        return;
    }
    if (!image) return;
    bool stored = false;
    if (host_.HasXrayInputForm()) {
        // The form stores the image later; the file goes only once a copy of it is kept, so
        // that closing the form without saving loses nothing. Without a copy the file stays and
        // is not handed over again.
        const bool kept = host_.KeepCopy(item.FileName);
        if (host_.AddImageToInputForm(image, kind, pixelSize)) {
            image = nullptr;
            stored = kept;
            if (!kept) watcher_.GetItem(Index).Failed = true;
        }
    } else {
        stored = host_.InsertPhoto(image, kind);
        if (stored) image = nullptr;
    }
    if (image) GlobalFree(image);
    if (!stored) return;
    try {
        watcher_.RemoveFile(item.FileName);
    } catch (const Exception& e) {
        LogDevice(Format("Error deleting imported file (%s): ", item.FileName) + e.Message, 1);
    }
}

}  // namespace orbenta
