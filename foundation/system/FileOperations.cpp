#include "foundation/system/FileOperations.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/util/FileUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

constexpr int kRetriesPerSeries = 6;  // seven attempts in all
constexpr auto kRetryPause = std::chrono::milliseconds(100);
constexpr const char* kTwoLineBreaks = "\r\n\r\n";

// One retrying operation: the attempt and what the questions say.
struct TRetryOperation {
    std::function<int()> Attempt;          // 0, or the errno of the failure
    std::function<bool()> TargetReadOnly;  // the target exists and is read-only
    std::function<int()> MakeWritable;     // 0, or the errno of the failure
    std::string Target;
    // The failure's text before the retry word, given the system text.
    std::function<std::string(const std::string&)> FailureText;
    std::string ReadOnlyFormat;  // filled with target, two line breaks, system text
    std::string Caption;
    std::string RetryWord;  // followed by "?"
};

bool LanguageLoaded()
{
    return LangResourcesLoaded();
}

std::string ErrorCaption()
{
    return LanguageLoaded() ? GetLangStr(5005) : "Error";
}

std::string RetryWord()
{
    return LanguageLoaded() ? GetLangStr(5006) : "Retry";
}

bool AskRetry(const TRetryOperation& op, const std::string& text)
{
    return MessageBoxDlg(text + kTwoLineBreaks + op.RetryWord + "?", op.Caption, TMsgDlgType::mtInformation,
                         mbYesNo) == mrYes;
}

bool RunWithRetry(const TRetryOperation& op)
{
    for (;;) {
        int error = 0;
        for (int retry = 0;; ++retry) {
            error = op.Attempt();
            if (error == 0) return true;
            if (op.TargetReadOnly && op.TargetReadOnly()) {
                const int attributeError = op.MakeWritable();
                if (attributeError != 0 && retry >= kRetriesPerSeries) {
                    if (!AskRetry(op, Format(op.ReadOnlyFormat, op.Target, kTwoLineBreaks,
                                             SysErrorMessage(attributeError))))
                        return false;
                    break;  // a new series
                }
            }
            if (retry == kRetriesPerSeries) {
                if (!AskRetry(op, op.FailureText(SysErrorMessage(error)))) return false;
                break;
            }
            std::this_thread::sleep_for(kRetryPause);
        }
        std::this_thread::sleep_for(kRetryPause);
    }
}

bool IsReadOnlyMode(mode_t mode)
{
    return (mode & S_IWUSR) == 0;
}

bool EntryExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string DeleteFailureText(const std::string& path, const std::string& system)
{
    const std::string head =
        LanguageLoaded() ? GlobalLangManager->GetFmt(5002, {path}) : Format("Error deleting \"%s\"", path);
    return Format("%s:%s %s", head, kTwoLineBreaks, system);
}

std::function<std::string(const std::string&)> CopyFailureText(const std::string& source, const std::string& target)
{
    return [=](const std::string& system) {
        return Format("Error copying \"%s\" to \"%s\":%s %s", source, target, kTwoLineBreaks, system);
    };
}

TRetryOperation FileOperation(const std::string& target, std::function<int()> attempt,
                              std::function<std::string(const std::string&)> failureText)
{
    TRetryOperation op;
    op.Attempt = std::move(attempt);
    op.TargetReadOnly = [target] { return PathIsReadOnly(target); };
    op.MakeWritable = [target] { return MakePathWritable(target); };
    op.Target = target;
    op.FailureText = std::move(failureText);
    op.ReadOnlyFormat = "Error removing read-only attribute from file \"%s\":%s %s";
    op.Caption = ErrorCaption();
    op.RetryWord = RetryWord();
    return op;
}

int CopyBytes(int from, int to)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(from, buffer, sizeof(buffer));
        if (count == 0) return 0;
        if (count < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (const int error = WriteAllBytes(to, buffer, static_cast<size_t>(count))) return error;
    }
}

// The copy itself: 0, or the errno of the step that failed.
int CopyFileContent(const std::string& source, const std::string& target)
{
    // Non-blocking, so that a FIFO in place of the source is refused rather than waited on.
    const int from = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (from < 0) return errno;
    struct stat st {};
    int error = ::fstat(from, &st) == 0 ? 0 : errno;
    if (error == 0 && !S_ISREG(st.st_mode)) error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (error == 0) ::fcntl(from, F_SETFL, ::fcntl(from, F_GETFL) & ~O_NONBLOCK);
    // The copy is writable by its owner whatever the source was ("archive" alone); in a folder a
    // practice group shares, by the group too. Mode and times go to the new file itself before it
    // takes the target's name: set by name afterwards they could reach whatever another user of
    // the folder put there meanwhile.
    const mode_t shared = SharedFileMode(std::filesystem::path(target).parent_path().string());
    const mode_t mode = shared != 0 ? shared : (st.st_mode & 07777) | S_IWUSR;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (error == 0)
        TryWriteFileSafely(
            target,
            [&](int fd) {
                if (const int copied = CopyBytes(from, fd); copied != 0) return copied;
                if (::fchmod(fd, mode) != 0) return errno;
                return ::futimens(fd, times) == 0 ? 0 : errno;
            },
            error);
    ::close(from);
    return error;
}

int CopyLink(const std::string& source, const std::string& target)
{
    std::error_code ec;
    const std::filesystem::path link = std::filesystem::read_symlink(source, ec);
    if (ec) return ec.value();
    ::unlink(target.c_str());
    return ::symlink(link.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// Whether two names lead to one directory entry: the same file (not following a last link) under
// the same name in the same folder. A folder has one entry; two hard links of a file are two.
bool SameEntry(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    if (::lstat(a.c_str(), &sa) != 0 || ::lstat(b.c_str(), &sb) != 0) return false;
    if (sa.st_dev != sb.st_dev || sa.st_ino != sb.st_ino) return false;
    if (S_ISDIR(sa.st_mode)) return true;
    const auto entry = [](const std::string& name) {
        const std::filesystem::path path(name);
        std::error_code error;
        const std::filesystem::path folder =
            std::filesystem::canonical(path.has_parent_path() ? path.parent_path() : ".", error);
        return folder / path.filename();
    };
    return entry(a) == entry(b);
}

int MoveEntry(const std::string& source, const std::string& target)
{
    if (::rename(source.c_str(), target.c_str()) == 0) return 0;
    if (errno != EXDEV) return errno;
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) return errno;
    const int error = S_ISLNK(st.st_mode) ? CopyLink(source, target) : CopyFileContent(source, target);
    if (error != 0) return error;
    return ::unlink(source.c_str()) == 0 ? 0 : errno;
}

// --- Trees --------------------------------------------------------------------------------

bool IsAllMask(std::string_view mask)
{
    return mask == "*.*" || mask == "*";
}

bool DeleteEntryRetry(int dirfd, const std::string& name, const std::string& path, int flags)
{
    TRetryOperation op;
    op.Attempt = [dirfd, name, flags] {
        if (::unlinkat(dirfd, name.c_str(), flags) == 0 || errno == ENOENT) return 0;
        return errno;
    };
    op.Target = path;
    op.Caption = ErrorCaption();
    op.RetryWord = RetryWord();
    if (flags == AT_REMOVEDIR) {
        op.FailureText = [path](const std::string& system) {
            return Format("Error removing directory \"%s\":%s %s", path, kTwoLineBreaks, system);
        };
        op.Caption = "error";
        op.RetryWord = "Retry";
    } else {
        op.FailureText = [path](const std::string& system) { return DeleteFailureText(path, system); };
    }
    return RunWithRetry(op);
}

// A subfolder its owner may not read, write or enter gets those permissions (a read-only folder
// keeps its entries from being deleted here).
bool MakeFolderEnterable(int dirfd, const std::string& name, const struct stat& st)
{
    if ((st.st_mode & S_IRWXU) == S_IRWXU) return true;
    return ::fchmodat(dirfd, name.c_str(), (st.st_mode & 07777) | S_IRWXU, 0) == 0;
}

bool DeleteFilesAt(int dirfd, const std::string& folder, const std::string& mask, bool recursive)
{
    std::vector<std::string> names;
    if (!ListFolderAt(dirfd, names)) return false;
    for (const std::string& name : names) {
        if (!MatchesFileMask(name, mask)) continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // gone meanwhile
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            // Links and files alike: the entry goes, whatever a link points to stays.
            if (!DeleteEntryRetry(dirfd, name, path, 0)) return false;
            continue;
        }
        if (!recursive) continue;
        if (!MakeFolderEnterable(dirfd, name, st)) return false;
        const TUniqueFd sub(::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sub.Get() < 0 || !DeleteFilesAt(sub.Get(), path, mask, true)) return false;
        if (IsAllMask(mask) && !DeleteEntryRetry(dirfd, name, path, AT_REMOVEDIR)) return false;
    }
    return true;
}

std::mutex& FactoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

TCopyFilesDlgFactory& InstalledFactory()
{
    static TCopyFilesDlgFactory factory;
    return factory;
}

bool ShouldCopy(int32_t mode, const std::string& target)
{
    // Versions of executables cannot be read here, and an unreadable version means "copy".
    return mode != CopyModeIfMissing || !EntryExists(target);
}

bool CreateFolders(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return DirectoryExists(folder);
}

}  // namespace

bool PathIsReadOnly(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && IsReadOnlyMode(st.st_mode);
}

int MakePathWritable(const std::string& path)
{
    // The entry itself, held while its mode is read and changed: by name, a link put in its
    // place meanwhile would pass the change to what it names. A descriptor that only names the
    // entry works also for a file its owner may not read; its mode changes through the process's
    // own view of that descriptor.
    const TUniqueFd fd(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid()) return errno;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return errno;
    if (S_ISLNK(st.st_mode)) return ELOOP;
    const mode_t extra = S_ISDIR(st.st_mode) ? S_IRWXU : S_IWUSR;
    const std::string held = "/proc/self/fd/" + std::to_string(fd.Get());
    return ::chmod(held.c_str(), (st.st_mode & 07777) | extra) == 0 ? 0 : errno;
}

bool CopyFileRetry(const std::string& Source, const std::string& Target)
{
    return RunWithRetry(
        FileOperation(Target, [=] { return CopyFileContent(Source, Target); }, CopyFailureText(Source, Target)));
}

bool MoveFileRetry(const std::string& Source, const std::string& Target)
{
    // Deleting the target first would delete the source.
    if (SameEntry(Source, Target)) return true;
    if (EntryExists(Target)) ::unlink(Target.c_str());
    return RunWithRetry(FileOperation(
        Target, [=] { return MoveEntry(Source, Target); },
        [=](const std::string& system) {
            return Format("Error moving \"%s\" to \"%s\":%s %s", Source, Target, kTwoLineBreaks, system);
        }));
}

bool DeleteFileRetry(const std::string& FileName)
{
    if (!EntryExists(FileName)) return true;
    return RunWithRetry(FileOperation(
        FileName, [=] { return ::unlink(FileName.c_str()) == 0 || errno == ENOENT ? 0 : errno; },
        [=](const std::string& system) { return DeleteFailureText(FileName, system); }));
}

bool RemoveDirRetry(const std::string& Folder)
{
    const std::string folder = ExcludeTrailingPathDelimiter(Folder);
    if (!DirectoryExists(folder)) return true;
    TRetryOperation op = FileOperation(
        folder, [=] { return ::rmdir(folder.c_str()) == 0 || errno == ENOENT ? 0 : errno; },
        [=](const std::string& system) {
            return Format("Error removing directory \"%s\":%s %s", folder, kTwoLineBreaks, system);
        });
    op.ReadOnlyFormat = "Error removing read-only attribute from directory \"%s\":%s %s";
    op.Caption = "error";
    op.RetryWord = "Retry";
    return RunWithRetry(op);
}

bool MatchesFileMask(std::string_view Name, std::string_view Mask)
{
    if (IsAllMask(Mask)) return true;
    return ::fnmatch(std::string(Mask).c_str(), std::string(Name).c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0;
}

bool DeleteFilesInDir(const std::string& Folder, const std::string& Mask, bool Recursive)
{
    const std::string folder = ExcludeTrailingPathDelimiter(Folder);
    // The named folder may itself be a link (to a data disk, say); nothing below it is followed.
    const TUniqueFd fd(::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0) return errno == ENOENT;  // nothing there to delete
    if (IsFileSystemRoot(fd.Get())) return false;
    return DeleteFilesAt(fd.Get(), folder, Mask, Recursive);
}

bool DeleteDirTree(const std::string& Folder)
{
    DeleteFilesInDir(Folder, "*.*", true);
    return RemoveDirRetry(Folder);
}

TCopyFilesDlgFactory SetCopyFilesDlgFactory(TCopyFilesDlgFactory Factory)
{
    std::lock_guard lock(FactoryMutex());
    std::swap(InstalledFactory(), Factory);
    return Factory;
}

bool CopyDirTree(const std::string& SourceFolder, const std::string& Mask, const std::string& TargetFolder,
                 bool ShowProgress, bool Recursive, int32_t Mode)
{
    const std::string source = ExcludeTrailingPathDelimiter(SourceFolder);
    if (!DirectoryExists(source)) {
        ShowTaskModalError(Format("Error copying \"%s/%s\" to \"%s\": Source directory \"%s\" does not exist\"", source,
                                  Mask, TargetFolder, source));
        return false;
    }
    std::unique_ptr<TCopyFilesProgress> form;
    if (ShowProgress) {
        TCopyFilesDlgFactory factory;
        {
            std::lock_guard lock(FactoryMutex());
            factory = InstalledFactory();
        }
        if (factory) form = factory();
    }
    return CopyMoveFiles(IncludeTrailingPathDelimiter(source), IncludeTrailingPathDelimiter(TargetFolder), Mask,
                         form.get(), false, Recursive, Mode);
}

bool CopyMoveFiles(const std::string& SourceFolder, const std::string& TargetFolder, const std::string& Mask,
                   TCopyFilesProgress* ProgressForm, bool Move, bool Recursive, int32_t Mode)
{
    const std::string source = ExcludeTrailingPathDelimiter(SourceFolder);
    const std::string target = ExcludeTrailingPathDelimiter(TargetFolder);
    if (!CreateFolders(target)) {
        ShowTaskModalError(Format(Move ? "Error moving files \"%s/%s\" to \"%s\". Could not create directory \"%s\""
                                       : "Error copying files \"%s/%s\" to \"%s\". Could not create directory \"%s\"",
                                  source, Mask, target, target));
        return false;
    }
    const TUniqueFd fd(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> names;
    if (fd.Get() < 0 || !ListFolderAt(fd.Get(), names)) return false;
    for (const std::string& name : names) {
        if (!MatchesFileMask(name, Mask)) continue;
        struct stat st {};
        if (::fstatat(fd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
        const std::string from = source + "/" + name;
        const std::string to = target + "/" + name;
        if (S_ISDIR(st.st_mode)) {
            if (Recursive && !CopyMoveFiles(from, to, Mask, ProgressForm, Move, Recursive, Mode)) return false;
            continue;
        }
        if (!ShouldCopy(Mode, to)) continue;
        if (ProgressForm) ProgressForm->ShowFiles(from, to);
        // A link in the target is replaced, never written through.
        struct stat existing {};
        if (::lstat(to.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode)) ::unlink(to.c_str());
        bool done = false;
        if (Move)
            done = MoveFileRetry(from, to);
        else if (S_ISLNK(st.st_mode))
            done = RunWithRetry(FileOperation(to, [=] { return CopyLink(from, to); }, CopyFailureText(from, to)));
        else
            done = CopyFileRetry(from, to);
        if (!done) return false;
    }
    return true;
}

}  // namespace orbenta
