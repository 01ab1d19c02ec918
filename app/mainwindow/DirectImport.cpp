#include "app/mainwindow/DirectImport.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/images/ImageFileImport.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Dib.h"

namespace orbenta {

namespace {

constexpr int32_t LockRetryMs = 100;
constexpr int32_t LockWaitMs = 1000;

// The folder's real path as the system resolved it when it was opened.
std::string OpenedFolderPath(int Fd)
{
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(Fd), ec);
    return ec ? std::string() : path.string();
}

// Raises when Path (a real path) is the home folder of another user or lies in one: such a
// folder, or one above it, belongs to a user whose home it is.
void RefuseAnotherUsersHome(const std::string& Path, const std::string& Shown)
{
    namespace fs = std::filesystem;
    for (fs::path folder = Path; !folder.empty(); folder = folder.parent_path()) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0 && st.st_uid != ::geteuid()) {
            const passwd* owner = ::getpwuid(st.st_uid);
            std::error_code ec;
            const fs::path home = owner != nullptr && owner->pw_dir != nullptr ? fs::path(owner->pw_dir) : fs::path();
            if (!home.empty() && home != "/" && fs::equivalent(home, folder, ec) && !ec)
                throw Exception(Format("The direct import folder %s lies in the home folder of the user %s", Shown,
                                       owner->pw_name));
        }
        if (folder == folder.root_path()) break;
    }
}

// A file the import may take and delete: this user's own, or one the practice's group may write.
bool MayTake(const struct stat& St)
{
    if (St.st_uid == ::geteuid()) return true;
    const std::optional<gid_t> practice = PracticeGroup();
    return practice && St.st_gid == *practice && (St.st_mode & S_IWGRP) != 0;
}

}  // namespace

// ---- the watched folder ----

TImportFileFromDrive::TImportFileFromDrive()
{
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { FolderChanged(); });
}

std::string TImportFileFromDrive::OwnFolder()
{
    return SystemFolderPath(TSystemFolder::UserData) + "/Orbenta/DirectImport";
}

std::string TImportFileFromDrive::MakeOwnFolder()
{
    const std::string folder = OwnFolder();
    if (const int error = MakeFolders(folder); error != 0) {
        LogDevice("Cannot create the direct import folder " + folder + ": " + SysErrorMessage(error), 1);
        return {};
    }
    return folder;
}

void TImportFileFromDrive::CheckFolder(const std::string& Folder)
{
    const TUniqueFd fd(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid()) RefuseAnotherUsersHome(OpenedFolderPath(fd.Get()), Folder);
}

void TImportFileFromDrive::SetFolder(const std::string& Folder)
{
    if (Folder == folder_) return;
    SetActive(false);
    folder_ = Folder;
}

void TImportFileFromDrive::SetActive(bool Active)
{
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    items_.clear();
    folderFd_.Close();
    active_ = false;
    if (!Active || folder_.empty()) return;
    // A folder that is missing now is looked for again at the next activation.
    TUniqueFd folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Valid()) RefuseAnotherUsersHome(OpenedFolderPath(folder.Get()), folder_);
    folderFd_ = std::move(folder);
    active_ = true;
    Rescan();
    if (enabled_) watcher_.addPath(QString::fromStdString(folder_));
}

void TImportFileFromDrive::SetEnabled(bool Enabled)
{
    enabled_ = Enabled;
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    if (enabled_ && active_) watcher_.addPath(QString::fromStdString(folder_));
}

bool TImportFileFromDrive::IsOwnFolder() const
{
    struct stat open {};
    struct stat own {};
    return folderFd_.Valid() && ::fstat(folderFd_.Get(), &open) == 0 &&
           ::lstat(OwnFolder().c_str(), &own) == 0 && S_ISDIR(own.st_mode) && own.st_uid == ::geteuid() &&
           own.st_dev == open.st_dev && own.st_ino == open.st_ino;
}

void TImportFileFromDrive::Rescan()
{
    std::vector<TItem> found;
    // The open folder is read through a descriptor of its own, from its start.
    const int listed = folderFd_.Valid() ? ::openat(folderFd_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (dir == nullptr && listed >= 0) ::close(listed);
    while (dir != nullptr) {
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        struct stat st {};
        if (::fstatat(folderFd_.Get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        const std::string name = entry->d_name;
        const std::string path = (std::filesystem::path(folder_) / name).string();
        const auto known = std::find_if(items_.begin(), items_.end(), [&](const TItem& i) { return i.Name == name; });
        found.push_back({path, name, known != items_.end() && known->Failed});
    }
    if (dir != nullptr) ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const TItem& a, const TItem& b) { return a.FileName < b.FileName; });
    items_ = std::move(found);
}

void TImportFileFromDrive::FolderChanged()
{
    if (!active_) return;
    Rescan();
    if (!items_.empty() && OnNewFiles) OnNewFiles();
}

TImportFileFromDrive::TLook TImportFileFromDrive::LookAt(const TItem& Item) const
{
    TLook look;
    if (!folderFd_.Valid()) return look;
    const TUniqueFd fd(::openat(folderFd_.Get(), Item.Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.Valid() && ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd.Get(), LOCK_SH | LOCK_NB) == 0) {
        look.Readable = true;
        look.Size = st.st_size;
        look.Time = st.st_mtim;
    }
    return look;
}

HGLOBAL TImportFileFromDrive::LoadFile(TItem& Item, int32_t& Kind, double& PixelSize, TDateTime& Created) const
{
    Created = 0;
    Kind = 0;
    PixelSize = 0;
    // Opened once: the checks and every reader see the same file, whatever takes its name later.
    int error = 0;
    const TUniqueFd fd(folderFd_.Valid()
                           ? OpenRegularFileForReadingAt(folderFd_.Get(), Item.Name, MaxImportFileBytes, error)
                           : -1);
    if (!fd.Valid()) throw Exception(SysErrorMessage(folderFd_.Valid() ? error : ENOENT));
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) throw Exception(SysErrorMessage(errno));
    if (!MayTake(st)) throw Exception("The file belongs to another user and is not shared with the practice's group");
    Item.Device = st.st_dev;
    Item.Inode = st.st_ino;
    HGLOBAL image = LoadImageFile(fd.Get(), Item.FileName, "", ErrorModeRaise, true, Recompress, Created, Kind);
    if (image && Kind == 2) {
        if (const auto* info = static_cast<const TBitmapInfoHeader*>(GlobalLock(image))) {
            if (GlobalSize(image) >= sizeof(TBitmapInfoHeader) && info->biXPelsPerMeter > 0)
                PixelSize = 1000000.0 / info->biXPelsPerMeter;
            GlobalUnlock(image);
        }
    }
    return image;
}

void TImportFileFromDrive::RemoveFile(const TItem& Item)
{
    struct stat st {};
    if (!folderFd_.Valid() || ::fstatat(folderFd_.Get(), Item.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        throw Exception(SysErrorMessage(folderFd_.Valid() ? errno : ENOENT));
    if (st.st_dev != Item.Device || st.st_ino != Item.Inode)
        throw Exception("Another file took the name of the imported file; it stays");
    if (::unlinkat(folderFd_.Get(), Item.Name.c_str(), 0) != 0) throw Exception(SysErrorMessage(errno));
    std::erase_if(items_, [&](const TItem& i) { return i.Name == Item.Name; });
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
    try {
        watcher_.SetActive(true);
    } catch (const Exception& e) {
        host_.ShowErrorBox(e.Message);
        return;
    }
    ImportFromFolder();
}

void TDirectImport::ImportFilesSetPathItemClick()
{
    if (!watcher_.Active()) watcher_.SetFolder(settings_.Path);
    // Without a folder the dialog offers the program's own.
    const std::string start = watcher_.Folder().empty() ? TImportFileFromDrive::MakeOwnFolder() : watcher_.Folder();
    if (const std::optional<std::string> chosen = host_.ChooseFolder(start)) {
        try {
            TImportFileFromDrive::CheckFolder(*chosen);
            settings_.Path = *chosen;
            host_.WriteImportPath(*chosen);
        } catch (const Exception& e) {
            host_.ShowErrorBox(e.Message);
        }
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

bool TDirectImport::WaitUntilWritten(const TImportFileFromDrive::TItem& Item)
{
    // A device may still be writing: the file is taken once two looks a pause apart agree.
    TImportFileFromDrive::TLook last = watcher_.LookAt(Item);
    for (int32_t waited = 0; waited < LockWaitMs; waited += LockRetryMs) {
        host_.Pause(LockRetryMs);
        const TImportFileFromDrive::TLook now = watcher_.LookAt(Item);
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

    int32_t waiting = 0;
    for (int32_t i = 0; i < watcher_.GetCount(); ++i)
        if (!watcher_.GetItem(i).Failed) ++waiting;
    // Imported files are deleted without a question only in the program's own folder: any other
    // folder may hold files its owner wants to keep.
    bool go = true;
    if (waiting > 0 && (!settings_.Automatic || !watcher_.IsOwnFolder())) {
        go = host_.Confirm(Format(GetLangStr(1353), waiting, host_.CurrentClinicID(), host_.PatientCaption(),
                                  watcher_.Folder()));
        // Files declined while watching are not offered again until the watch starts anew.
        if (!go && settings_.Automatic)
            for (int32_t i = 0; i < watcher_.GetCount(); ++i) watcher_.GetItem(i).Failed = true;
    }
    if (go)
        for (int32_t i = watcher_.GetCount() - 1; i >= 0; --i)
            if (i < watcher_.GetCount()) ImportItem(i);
    if (!settings_.Automatic) watcher_.SetActive(false);
}

void TDirectImport::ImportItem(int32_t Index)
{
    TImportFileFromDrive::TItem item = watcher_.GetItem(Index);
    if (item.Failed) return;
    if (!WaitUntilWritten(item)) {
        LogDevice(Format("Cannot import locked file (%s): ", item.FileName), 1);
        return;
    }
    HGLOBAL image = nullptr;
    int32_t kind = 0;
    double pixelSize = 0;
    TDateTime created = 0;
    try {
        image = watcher_.LoadFile(item, kind, pixelSize, created);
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
        stored = host_.InsertPhoto(image, kind, created);
        if (stored) image = nullptr;
    }
    if (image) GlobalFree(image);
    if (!stored) return;
    try {
        watcher_.RemoveFile(item);
    } catch (const Exception& e) {
        LogDevice(Format("Error deleting imported file (%s): ", item.FileName) + e.Message, 1);
    }
}

}  // namespace orbenta
