/*
 * Derives the program's folders from the running executable and opens its helper files after
 * checking who can write to them. The folder functions build on one another, and an executable
 * that cannot be determined passes through them as an empty string. A caller gets a file's path,
 * opens it with OpenTrustedProgramFile, and then uses OpenFileName to refer to that same open file
 * rather than to its path.
 */
#include "platform/win/ProgramFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

// Defined only by the test, benchmark and fuzz programs of the build tree: the built helper
// program Name, or nullptr. The program itself leaves it undefined (weak: its address is null), so
// that no value it reads can send it into a build tree.
extern "C" const char* ObBuildTreeHelperProgram(const char* Name) __attribute__((weak));

namespace orbenta {

namespace {

std::string InstalledOrBeside(const std::string& exe, const char* BelowPrefix)
{
    if (exe.empty()) return exe;
    std::error_code ec;
    // From "/opt/orbenta/bin" and "lib/orbenta" this makes "/opt/orbenta/lib/orbenta". The ".." is
    // removed from the text alone, without following symbolic links.
    const std::filesystem::path installed = (std::filesystem::path(exe) / ".." / BelowPrefix).lexically_normal();
    return std::filesystem::is_directory(installed, ec) ? installed.string() : exe;
}

// Nobody but root or this user can change it.
bool OnlyOwnerWrites(const struct stat& st)
{
    // Mode 0755 passes and 0775 fails; a file of a third user fails whatever its mode.
    return (st.st_uid == 0 || st.st_uid == ::geteuid()) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string ExecutablePath()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::string ExecutableFolder()
{
    const std::string exe = ExecutablePath();
    return exe.empty() ? std::string() : std::filesystem::path(exe).parent_path().string();
}

std::string ProgramLibraryFolder() { return InstalledOrBeside(ExecutableFolder(), "lib/orbenta"); }

std::string ProgramDataFolder() { return ProgramDataFolderOf(ExecutableFolder()); }

std::string ProgramDataFolderOf(const std::string& ExeFolder) { return InstalledOrBeside(ExeFolder, "share/orbenta"); }

std::string HelperProgramFile(const std::string& Name)
{
    const std::string beside = ProgramLibraryFolder() + "/" + Name;
    // The weak function's address must be tested before the call, as it is null in programs that
    // do not define it. An executable file in the library folder takes precedence.
    if (ObBuildTreeHelperProgram != nullptr && ::access(beside.c_str(), X_OK) != 0)
        if (const char* built = ObBuildTreeHelperProgram(Name.c_str()); built != nullptr) return built;
    return beside;
}

int OpenTrustedProgramFile(const std::string& Path, const std::string& Kind, std::string& Problem)
{
    Problem.clear();
    const std::string what = "the " + Kind + " " + Path;
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which the check
    // for a regular file then refuses.
    const int fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Building the message may change errno, so it is saved first and restored for the caller.
        const int error = errno;
        Problem = what + " cannot be opened: " + std::strerror(error);
        errno = error;
        return -1;
    }
    const std::string folder = std::filesystem::path(Path).parent_path().string();
    struct stat file {}, dir {};
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        Problem = what + " is not a file";
    } else if (!OnlyOwnerWrites(file)) {
        Problem = what + " is refused: it can be written by others than root and its owner";
    } else if (::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0 || !OnlyOwnerWrites(dir)) {
        Problem = what + " is refused: its folder " + folder + " can be written by others than root and its owner";
    } else {
        // The caller now owns the descriptor and must close it; the other branches fall through to
        // the close below.
        return fd;
    }
    ::close(fd);
    // Set after close, which may itself change errno.
    errno = EPERM;
    return -1;
}

// The name is valid only while Fd stays open, and "self" means whichever process looks it up.
std::string OpenFileName(int Fd) { return "/proc/self/fd/" + std::to_string(Fd); }

}  // namespace orbenta
