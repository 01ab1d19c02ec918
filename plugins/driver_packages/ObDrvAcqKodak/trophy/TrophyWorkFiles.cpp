/*
 * Prepares marked work folders, writes and reads files meant for their owner alone, and tests
 * whether a path truly lies inside a folder. PrepareTrophyWorkFolder goes by the mark to tell
 * whether it may empty a folder, and marks a new one through WritePrivateFile. Its trouble is
 * raised as an Exception, while the file functions and the path tests tell of theirs by the value
 * they return. Nothing is remembered between calls.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyWorkFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"

namespace fs = std::filesystem;

namespace orbenta::ObDrvAcqKodak {
namespace {

[[noreturn]] void RaiseFolderError(const std::string& Folder, const std::string& Reason)
{
    throw Exception("Error creating directory \"" + Folder + "\": " + Reason);
}

// Uses lstat, so a link standing in for the folder or for the mark fails the test. The folder must
// also belong to the effective user, so a marked folder of somebody else is not emptied.
bool IsMarkedWorkFolder(const fs::path& Folder)
{
    struct stat folder {};
    if (::lstat(Folder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != ::geteuid()) return false;
    struct stat mark {};
    return ::lstat((Folder / TrophyWorkFolderMark).c_str(), &mark) == 0 && S_ISREG(mark.st_mode);
}

// Removes every entry but the mark; a link is removed itself, never what it points to.
void EmptyWorkFolder(const fs::path& Folder)
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder, error)) {
        if (entry.path().filename() == TrophyWorkFolderMark) continue;
        fs::remove_all(entry.path(), error);
        if (error) RaiseFolderError(Folder.string(), error.message());
    }
    // If the folder cannot be opened, the iterator starts at its end and the loop body never runs,
    // so that error is noticed here.
    if (error) RaiseFolderError(Folder.string(), error.message());
}

bool RealPlaceInside(const std::string& Path, const std::string& Folder, bool AllowSame)
{
    std::error_code error;
    // Canonical resolves links and ".." and needs an existing path, so a missing path counts as
    // inside nothing.
    const fs::path real = fs::canonical(Path, error);
    if (error) return false;
    const fs::path base = fs::canonical(Folder, error);
    if (error) return false;
    if (real == base) return AllowSame;
    // Compared by path parts, not by text: with base /t/ab, /t/ab/x gives "x" and passes, while
    // /t/abc gives "../abc" and is refused.
    const fs::path relative = real.lexically_relative(base);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

std::string TrophyTempPath(const std::string& Name)
{
    return (fs::path(SystemFolderPath(TSystemFolder::Temp)) / Name).string();
}

void PrepareTrophyWorkFolder(const std::string& Folder)
{
    const fs::path folder(Folder);
    if (IsMarkedWorkFolder(folder)) {
        EmptyWorkFolder(folder);
        return;
    }
    std::error_code error;
    // The link itself is looked at, so even a link that leads nowhere counts as existing and is
    // refused.
    if (fs::symlink_status(folder, error).type() != fs::file_type::not_found)
        RaiseFolderError(Folder, "it exists and is not a work folder made by this program");
    if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), error);
    if (error) RaiseFolderError(Folder, error.message());
    // Unlike create_directories, mkdir fails if the folder has appeared since the test above, so
    // the mark goes into a folder created here.
    if (::mkdir(folder.c_str(), 0700) != 0) RaiseFolderError(Folder, std::strerror(errno));
    std::string problem;
    if (!WritePrivateFile((folder / TrophyWorkFolderMark).string(), "", problem)) RaiseFolderError(Folder, problem);
}

bool WritePrivateFile(const std::string& Path, const std::string& Text, std::string& Error)
{
    const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        Error = std::strerror(errno);
        return false;
    }
    // A file that existed before keeps its mode otherwise.
    bool ok = ::fchmod(fd, 0600) == 0;
    size_t written = 0;
    // A write may take fewer bytes than asked: if 4 of 10 are taken, the next round sends the 6
    // from offset 4.
    while (ok && written < Text.size()) {
        const ssize_t count = ::write(fd, Text.data() + written, Text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        ok = count > 0;
        if (ok) written += static_cast<size_t>(count);
    }
    // Taken before close, which may change errno.
    if (!ok) Error = std::strerror(errno);
    // Close can report a late write error; it counts unless an earlier failure has already filled
    // Error.
    if (::close(fd) != 0 && ok) {
        Error = std::strerror(errno);
        ok = false;
    }
    return ok;
}

std::optional<std::string> ReadPrivateFile(const std::string& Path)
{
    const int fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> text;
    // The type is read from the open descriptor, so the file tested is the file read.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // Set before reading, so an empty file gives an empty text and not none.
        text.emplace();
        char buffer[65536];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            // A failure midway drops what was gathered, so the caller never gets half a file.
            if (count < 0) text.reset();
            if (count <= 0) break;
            text->append(buffer, static_cast<size_t>(count));
        }
    }
    ::close(fd);
    return text;
}

bool IsRegularFileInside(const std::string& Path, const std::string& Folder)
{
    std::error_code error;
    return fs::symlink_status(Path, error).type() == fs::file_type::regular && RealPlaceInside(Path, Folder, false);
}

bool IsFolderInside(const std::string& Path, const std::string& Folder)
{
    std::error_code error;
    return fs::symlink_status(Path, error).type() == fs::file_type::directory && RealPlaceInside(Path, Folder, true);
}

}  // namespace orbenta::ObDrvAcqKodak
