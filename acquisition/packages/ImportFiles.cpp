#include "acquisition/packages/ImportFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <filesystem>
#include <limits>
#include <set>
#include <system_error>
#include <unordered_set>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/system/FileOperations.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/dib/DibUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

std::string TimeText(TDateTime Time) { return FormatDateTime("", Time); }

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

// Whether someone other than this user (or the administrator) may rename or replace the entry
// Child of the folder Parent: Parent is another user's, or others may write it, unless the sticky
// bit keeps them from entries they do not own and Child is this user's or the administrator's.
bool OthersMayReplace(const struct stat& Parent, const struct stat& Child)
{
    const uid_t me = ::geteuid();
    const auto trusted = [me](uid_t Owner) { return Owner == me || Owner == 0; };
    if (!trusted(Parent.st_uid)) return true;
    if ((Parent.st_mode & (S_IWGRP | S_IWOTH)) == 0) return false;
    return (Parent.st_mode & S_ISVTX) == 0 || !trusted(Child.st_uid);
}

// Opens Folder one name at a time from the root, each name without following a link, and raises
// when a folder on the way lets another user replace the name that follows: the folder opened
// could then be one that user chose. A link is followed only from a folder nobody else can
// change (the system's own links, or one this user made), and its target is walked with the same
// checks; "." and ".." are taken as they are met.
TUniqueFd OpenFolderOnSafeWay(const std::string& Folder)
{
    namespace fs = std::filesystem;
    constexpr int MaxLinks = 40;
    const auto fail = [&Folder](const std::string& Why) {
        return Exception(Format(GetLangStr(1367), Folder) + ": " + Why);
    };
    struct TStep {
        TUniqueFd Fd;
        struct stat St {};
        fs::path Path;
    };
    // The folders walked, the root first: ".." goes back to the one before.
    std::vector<TStep> walked;
    const auto enterRoot = [&] {
        walked.clear();
        TStep root{TUniqueFd(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC)), {}, "/"};
        if (!root.Fd.Valid() || ::fstat(root.Fd.Get(), &root.St) != 0) throw fail(SysErrorMessage(errno));
        walked.push_back(std::move(root));
    };
    enterRoot();
    const fs::path start = fs::absolute(fs::path(Folder));
    std::deque<std::string> names;
    for (const fs::path& part : start.relative_path()) names.push_back(part.string());
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            if (walked.size() > 1) walked.pop_back();
            continue;
        }
        const TStep& here = walked.back();
        const fs::path reached = here.Path / name;
        struct stat st {};
        if (::fstatat(here.Fd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) throw fail(SysErrorMessage(errno));
        if (OthersMayReplace(here.St, st))
            throw Exception(Format("The direct import folder %s lies in the folder %s, which another user can change",
                                   Folder, here.Path.string()));
        if (S_ISLNK(st.st_mode)) {
            std::string target(PATH_MAX, '\0');
            const ssize_t length = ::readlinkat(here.Fd.Get(), name.c_str(), target.data(), target.size());
            if (length <= 0 || ++links > MaxLinks) throw fail(SysErrorMessage(length <= 0 ? errno : ELOOP));
            target.resize(static_cast<size_t>(length));
            const fs::path to(target);
            std::vector<std::string> parts;
            for (const fs::path& part : to.relative_path()) parts.push_back(part.string());
            names.insert(names.begin(), parts.begin(), parts.end());
            if (to.is_absolute()) enterRoot();
            continue;
        }
        TStep next{TUniqueFd(::openat(here.Fd.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)),
                   {}, reached};
        if (!next.Fd.Valid() || ::fstat(next.Fd.Get(), &next.St) != 0) throw fail(SysErrorMessage(errno));
        // What was opened is what was checked: a name swapped in between is refused.
        if (next.St.st_dev != st.st_dev || next.St.st_ino != st.st_ino) throw fail(SysErrorMessage(EAGAIN));
        walked.push_back(std::move(next));
    }
    return std::move(walked.back().Fd);
}

// A file the import may take and delete: this user's own, or one the practice's group may write.
bool MayTake(const struct stat& St)
{
    if (St.st_uid == ::geteuid()) return true;
    const std::optional<gid_t> practice = PracticeGroup();
    return practice && St.st_gid == *practice && (St.st_mode & S_IWGRP) != 0;
}

}  // namespace

// ---- the list ----

bool TImportFiles::IsImportable(const std::string& FileName)
{
    return IsImportableImageExt(LowerCase(ExtractFileExt(FileName)));
}

void TImportFiles::SetActive(bool Active)
{
    if (Active == active_) return;
    if (Active) {
        Open();
        Scan();
        active_ = true;
    } else {
        RemoveItemsIf([](const TFileDbItem& Item) { return !Item.Failed; });
        Stop();
        active_ = false;
    }
}

TFileDbItem* TImportFiles::FindItem(const std::string& Path) const
{
    const auto found = byPath_.find(Path);
    return found != byPath_.end() ? found->second : nullptr;
}

bool TImportFiles::AddItem(std::unique_ptr<TFileDbItem> Item)
{
    if (const TFileDbItem* listed = FindItem(Item->Path)) {
        if (listed->DateTime == Item->DateTime && listed->Size == Item->Size) return false;
        RemoveItem(listed->Path);
    }
    Item->Kind = MediaFileKind(Item->Name);
    LogGeneral(Format("Adding file %s, %s", Item->Path, TimeText(Item->DateTime)), llInfo);
    byPath_[Item->Path] = Item.get();
    items_.push_back(std::move(Item));
    return true;
}

void TImportFiles::ClearItems()
{
    byPath_.clear();
    items_.clear();
}

void TImportFiles::RemoveItem(const std::string& Path)
{
    // A copy: Path may be the listed item's own.
    const std::string gone = Path;
    RemoveItemsIf([&gone](const TFileDbItem& Listed) { return Listed.Path == gone; });
}

void TImportFiles::RemoveItemsIf(const std::function<bool(const TFileDbItem&)>& Drop)
{
    std::erase_if(items_, [&](const std::unique_ptr<TFileDbItem>& Item) {
        if (!Drop(*Item)) return false;
        byPath_.erase(Item->Path);
        return true;
    });
}

void TImportFiles::PrepareImage(HGLOBAL& Image, int32_t& Format, int32_t Flag)
{
    if (Image == nullptr) return;
    if (Format == 1 && DecodeFiles) {
        // The decoder gives an upright bottom-up DIB, as every acquisition road hands over.
        size_t size = 0;
        HGLOBAL dib = DecodeImageHandleToDib(Image, size, Flag);
        if (dib == nullptr) throw Exception("The image file could not be decoded");
        GlobalFree(Image);
        Image = dib;
        Format = 2;
    } else if (Format == 1) {
        if (IsImageHandleGray(Image)) {
            size_t size = GlobalSize(Image);
            JpegTransformInPlace(Image, size);
        }
    }
    if (Format == 2 && DibIsGrayImage(Image, 0, -1)) {
        if (HGLOBAL gray = DibHandleToGray8(Image)) {
            GlobalFree(Image);
            Image = gray;
        }
    }
}

// ---- the folder ----

TImportFileFromDrive::TImportFileFromDrive()
{
    rescanTimer_.setSingleShot(true);
    lookTimer_.setSingleShot(true);
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, &watcher_, [this] { FolderChanged(); });
    QObject::connect(&rescanTimer_, &QTimer::timeout, &watcher_, [this] { Rescan(); });
    QObject::connect(&lookTimer_, &QTimer::timeout, &watcher_, [this] { Rescan(); });
}

TImportFileFromDrive::~TImportFileFromDrive() { Stop(); }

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
    if (!DirectoryExists(Folder)) return;
    const TUniqueFd fd = OpenFolderOnSafeWay(Folder);
    RefuseAnotherUsersHome(OpenedFolderPath(fd.Get()), Folder);
}

std::string TImportFileFromDrive::OpenedFolder() const
{
    const std::string opened = folderFd_.Valid() ? OpenedFolderPath(folderFd_.Get()) : std::string();
    return opened.empty() ? folder_ : opened;
}

void TImportFileFromDrive::SetFolder(const std::string& Folder)
{
    if (Folder == folder_) return;
    SetActive(false);
    folder_ = Folder;
}

void TImportFileFromDrive::SetEnabled(bool Value)
{
    // Unchanged, a rescan already due must not be lost.
    if (Value == enabled_) return;
    StopWatching();
    enabled_ = Value;
    if (enabled_ && Active()) StartWatching();
}

bool TImportFileFromDrive::IsOwnFolder() const
{
    struct stat open {};
    struct stat own {};
    return folderFd_.Valid() && ::fstat(folderFd_.Get(), &open) == 0 &&
           ::lstat(OwnFolder().c_str(), &own) == 0 && S_ISDIR(own.st_mode) && own.st_uid == ::geteuid() &&
           own.st_dev == open.st_dev && own.st_ino == open.st_ino;
}

void TImportFileFromDrive::Open()
{
    if (folder_.empty()) throw Exception(GetLangStr(1366));
    if (!DirectoryExists(folder_)) throw Exception(Format(GetLangStr(1367), folder_));
    TUniqueFd folder = OpenFolderOnSafeWay(folder_);
    RefuseAnotherUsersHome(OpenedFolderPath(folder.Get()), folder_);
    folderFd_ = std::move(folder);
    currentFolder_ = IncludeTrailingPathDelimiter(folder_);
    if (currentFolder_ != lastFolder_) {
        ClearItems();
        lastFolder_ = currentFolder_;
    }
    if (enabled_) StartWatching();
}

void TImportFileFromDrive::Stop()
{
    StopWatching();
    pending_.clear();
    givenUp_.clear();
    folderFd_.Close();
}

void TImportFileFromDrive::StartWatching()
{
    if (DirectoryExists(folder_)) watcher_.addPath(QString::fromStdString(folder_));
}

void TImportFileFromDrive::StopWatching()
{
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    rescanTimer_.stop();
    lookTimer_.stop();
}

std::optional<TImportFileFromDrive::TLook> TImportFileFromDrive::LookAtName(const std::string& Name, bool Lock) const
{
    struct stat st {};
    if (!folderFd_.Valid() || ::fstatat(folderFd_.Get(), Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return std::nullopt;
    TLook look{st.st_size, st.st_mtim, st.st_dev, st.st_ino, false};
    if (Lock) {
        // Someone writing with a lock holds it exclusively; a shared lock of ours then fails.
        const TUniqueFd file(::openat(folderFd_.Get(), Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        look.Locked = !file.Valid() || ::flock(file.Get(), LOCK_SH | LOCK_NB) != 0;
    }
    return look;
}

TImportFileFromDrive::TLook TImportFileFromDrive::LookAt(const TFileDbItem& Item) const
{
    TLook gone;
    gone.Locked = true;
    return LookAtName(Item.Name, true).value_or(gone);
}

std::vector<std::pair<std::string, TImportFileFromDrive::TLook>> TImportFileFromDrive::ListFolder(
    const std::function<bool(const std::string&)>& Lock)
{
    std::vector<std::pair<std::string, TLook>> found;
    if (!folderFd_.Valid()) return found;
    // Each entry is looked at as it is read, while the kernel has it at hand.
    ForEachNameAt(folderFd_.Get(), [&](std::string_view Entry) {
        std::string name(Entry);
        if (!IsImportable(name)) return;
        if (const std::optional<TLook> look = LookAtName(name, Lock(name))) found.emplace_back(std::move(name), *look);
    });
    return found;
}

std::unique_ptr<TFileDbItem> TImportFileFromDrive::NewItem(const std::string& Name, const TLook& Look) const
{
    auto item = std::make_unique<TFileDbItem>();
    item->Name = Name;
    item->Path = currentFolder_ + Name;
    item->DateTime = FileTimeToDateTime(Look.Time);
    item->Size = Look.Size;
    item->Device = Look.Device;
    item->Inode = Look.Inode;
    return item;
}

void TImportFileFromDrive::Scan()
{
    if (!folderFd_.Valid()) return;
    // The files there before the activation are taken as they are, unless someone holds a lock,
    // and listed in the order of their names.
    std::vector<std::pair<std::string, TLook>> found = ListFolder([](const std::string&) { return true; });
    std::sort(found.begin(), found.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    for (const auto& [name, look] : found) {
        if (look.Locked) {
            pending_[name] = {look, std::chrono::steady_clock::now()};
            continue;
        }
        AddItem(NewItem(name, look));
    }
    if (!pending_.empty()) lookTimer_.start(LookIntervalMs);
}

void TImportFileFromDrive::FolderChanged()
{
    // The owner's import deletes files while it runs: the list is read again once it is done.
    if (inHandler_) {
        changedInHandler_ = true;
        return;
    }
    LogGeneral("Changed: " + folder_ + ", Actions: caChangeFileName", llInfo);
    givenUp_.clear();
    // Events of one burst are merged into one rescan.
    if (!rescanTimer_.isActive()) rescanTimer_.start(RescanDelayMs);
}

void TImportFileFromDrive::Rescan()
{
    if (!Active()) return;
    // The listed names hashed, not sorted, and only the new files kept apart: a rescan then costs
    // about one listing of the folder, however many files it holds.
    std::unordered_set<std::string> missing;
    missing.reserve(static_cast<size_t>(GetCount()));
    for (int32_t i = 0; i < GetCount(); ++i) missing.insert(GetItem(i).Name);
    // Listed files are not looked at again; only the others are tested for a lock.
    std::vector<std::pair<std::string, TLook>> found =
        ListFolder([&](const std::string& Name) { return missing.count(Name) == 0; });
    std::erase_if(found, [&](const auto& Entry) { return missing.erase(Entry.first) > 0; });

    bool changed = false;
    // A listed file whose name went may have been renamed: the same file under a new name is
    // still and is taken at once.
    std::set<std::pair<dev_t, ino_t>> renamed;
    RemoveItemsIf([&](const TFileDbItem& Item) {
        if (missing.count(Item.Name) == 0) return false;
        LogGeneral(Format("File deleted: %s, %s", Item.Path, TimeText(Item.DateTime)), llInfo);
        renamed.insert({Item.Device, Item.Inode});
        changed = true;
        return true;
    });

    const auto now = std::chrono::steady_clock::now();
    std::vector<std::pair<std::string, TLook>> still;
    std::map<std::string, TPending> waiting;
    for (const auto& [name, look] : found) {
        if (const auto dropped = givenUp_.find(name); dropped != givenUp_.end() && dropped->second.SameFile(look)) continue;
        LogGeneral(Format("Testing file: %s, %s", currentFolder_ + name, TimeText(FileTimeToDateTime(look.Time))), llInfo);
        const auto seen = pending_.find(name);
        const bool unchanged = seen != pending_.end() && seen->second.Last.SameFile(look);
        if (!look.Locked && (unchanged || renamed.count({look.Device, look.Inode}) > 0)) {
            still.emplace_back(name, look);
            continue;
        }
        TPending next{look, {}};
        if (look.Locked) {
            next.LockedSince = unchanged && seen->second.LockedSince != std::chrono::steady_clock::time_point{}
                                   ? seen->second.LockedSince
                                   : now;
            if (now - next.LockedSince >= std::chrono::milliseconds(LockedFileWaitMs)) {
                // Looked at again after the next change in the folder.
                LogDevice(Format("Cannot import locked file (%s): ", currentFolder_ + name), llInfo);
                givenUp_[name] = look;
                continue;
            }
        }
        waiting.emplace(name, next);
    }
    pending_ = std::move(waiting);

    std::sort(still.begin(), still.end(),
              [](const auto& A, const auto& B) { return AnsiLowerCase(A.first) < AnsiLowerCase(B.first); });
    for (auto it = still.rbegin(); it != still.rend(); ++it) {
        std::unique_ptr<TFileDbItem> item = NewItem(it->first, it->second);
        LogGeneral(Format("New file: %s, %s", item->Path, TimeText(item->DateTime)), llInfo);
        changed = AddItem(std::move(item)) || changed;
    }
    if (!pending_.empty() && !lookTimer_.isActive()) lookTimer_.start(LookIntervalMs);
    if (changed) NotifyChanged();
}

void TImportFileFromDrive::LookAgain(const TFileDbItem& Item)
{
    const TLook look = LookAt(Item);
    RemoveItem(Item.Path);
    const auto lockedSince = look.Locked ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    pending_[Item.Name] = {look, lockedSince};
    if (!lookTimer_.isActive()) lookTimer_.start(LookIntervalMs);
}

void TImportFileFromDrive::NotifyChanged()
{
    if (!OnChanged) return;
    inHandler_ = true;
    try {
        OnChanged(*this);
    } catch (...) {
        inHandler_ = false;
        throw;
    }
    inHandler_ = false;
    if (changedInHandler_) {
        changedInHandler_ = false;
        FolderChanged();
    }
}

bool TImportFileFromDrive::DeleteImported(const TFileDbItem& Item)
{
    struct stat st {};
    // Only the file that was listed or read goes: another one put under its name meanwhile stays.
    if (!folderFd_.Valid() || ::fstatat(folderFd_.Get(), Item.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        st.st_dev != Item.Device || st.st_ino != Item.Inode || st.st_size != Item.Size ||
        FileTimeToDateTime(st.st_mtim) != Item.DateTime)
        return false;
    // Write-protected as a read-only file is elsewhere: its owner may not write it.
    if ((st.st_mode & S_IWUSR) == 0) {
        const bool confirmed = ConfirmDeleteReadOnly
                                   ? ConfirmDeleteReadOnly(Item.Path)
                                   : AppMessageDlg(GetLangStr(1016), TMsgDlgType::mtConfirmation, mbYesNo, 0) == mrYes;
        if (!confirmed) return false;
        if (::fchmodat(folderFd_.Get(), Item.Name.c_str(), (st.st_mode & 07777) | S_IWUSR, 0) != 0) {
            ShowErrorMsg(GetLangStr(1017));
            return false;
        }
    }
    if (::unlinkat(folderFd_.Get(), Item.Name.c_str(), 0) != 0) {
        ShowErrorMsg(Format(GetLangStr(660), Item.Path));
        return false;
    }
    const std::string companion = ChangeFileExt(Item.Name, ".ini");
    struct stat companionSt {};
    if (::fstatat(folderFd_.Get(), companion.c_str(), &companionSt, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(companionSt.st_mode))
        ::unlinkat(folderFd_.Get(), companion.c_str(), 0);
    RemoveItem(Item.Path);
    return true;
}

HGLOBAL TImportFileFromDrive::LoadImage(TFileDbItem& Item, int32_t& Format, int32_t Flag, TDateTime& DateTime)
{
    if (!ImageFileLoader) throw Exception("No image file reader is set for the direct import");
    // Opened once: the checks and the reader see the same file, whatever takes its name later.
    // The reader applies its own size limit.
    int error = 0;
    const TUniqueFd fd(folderFd_.Valid() ? OpenRegularFileForReadingAt(folderFd_.Get(), Item.Name,
                                                                       std::numeric_limits<int64_t>::max(), error)
                                         : -1);
    if (!fd.Valid()) throw Exception(SysErrorMessage(folderFd_.Valid() ? error : ENOENT));
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) throw Exception(SysErrorMessage(errno));
    if (!MayTake(st)) throw Exception("The file belongs to another user and is not shared with the practice's group");
    Item.Device = st.st_dev;
    Item.Inode = st.st_ino;
    Item.Size = st.st_size;
    Item.DateTime = FileTimeToDateTime(st.st_mtim);
    HGLOBAL image = ImageFileLoader(fd.Get(), Item.Path, Format, DateTime);
    try {
        PrepareImage(image, Format, Flag);
    } catch (...) {
        if (image != nullptr) GlobalFree(image);
        throw;
    }
    return image;
}

}  // namespace orbenta
