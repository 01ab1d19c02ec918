/*
 * Starts the external imaging program on a temporary work folder and picks up the image files that
 * appear there. Launch prepares the folder and remembers the process, Running tells whether it is
 * still alive, and LookForImageFiles passes new files to ImageFileHandler. The latter has to be
 * called repeatedly, since a file counts as complete only when two successive looks find it
 * unchanged.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/KodakImagingDriver.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UniqueFd.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyWorkFiles.h"

namespace orbenta::ObDrvAcqKodak {

TKodakImagingDriver& TKodakImagingDriver::Shared()
{
    static TKodakImagingDriver driver;
    return driver;
}

void TKodakImagingDriver::Launch(const TKodakImagingParameters& Parameters)
{
    if (DatabaseFolder.empty()) {
        // The member is set only after the folder has been prepared, so an exception there leaves
        // it empty and the next launch tries again. Later launches reuse the folder.
        const std::string folder = TrophyTempPath("KodakImagingTemp");
        PrepareTrophyWorkFolder(folder);
        DatabaseFolder = folder;
    }
    TProcessCommand command = KodakImagingCommand(DatabaseFolder, Parameters);
    std::string problem;
    const bool listed = UseTrustedProgram(command, problem);
    if (listed) ProgramFile = command.Program;
    LogDevice("Kodak Temp Db Path: " + DatabaseFolder, llInfo);
    LogDevice("Kodak Vozeduz ExeFn: " + (listed ? ProgramFile : std::string()), llInfo);
    if (!listed) {
        LogDevice(problem, llWarning);
        throw Exception("Kodak Vozeduz Program not found");
    }
    LogDevice(command.DisplayText(), llInfo);
    // Called for its side effect: it reaps an earlier program that has ended before its process id
    // is overwritten below.
    Running();
    pid_t started = -1;
    if (const int error = SpawnProcess(command, "", {}, started); error != 0)
        throw Exception("Kodak Vozeduz Program could not be started: " + SysErrorMessage(error));
    program_ = started;
}

bool TKodakImagingDriver::Running()
{
    if (program_ <= 0) return false;
    int status = 0;
    // With WNOHANG, 0 means the child is still running. Its process id or an error both clear
    // program_, so an id that is no longer ours is not asked about again.
    if (::waitpid(program_, &status, WNOHANG) == 0) return true;
    program_ = -1;
    return false;
}

void TKodakImagingDriver::LookForImageFiles()
{
    if (DatabaseFolder.empty()) return;
    const TUniqueFd folder(::open(DatabaseFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.Valid()) return;
    // closedir closes the descriptor given to fdopendir, so the listing gets a duplicate and the
    // original stays open for fstatat.
    const int listing = ::dup(folder.Get());
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (entries == nullptr) {
        if (listing >= 0) ::close(listing);
        return;
    }
    std::map<std::string, std::pair<int64_t, int64_t>> look;
    std::vector<std::string> settled;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.front() == '.') continue;
        struct stat st {};
        if (::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        const std::pair<int64_t, int64_t> state{st.st_size, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
        look[name] = state;
        const auto before = lastLook_.find(name);
        const auto handed = handedOver_.find(name);
        // A file seen with 100, 250 and 250 bytes is handed over at the third look. It is not
        // reported again unless its size or time changes and then holds still for two looks.
        if (before != lastLook_.end() && before->second == state && (handed == handedOver_.end() || handed->second != state))
            settled.push_back(name);
    }
    ::closedir(entries);
    lastLook_ = std::move(look);
    for (const std::string& name : settled) {
        // Marked before the handler runs, so a handler that throws does not get the same file
        // again; the names after it are still unmarked and come up at the next look.
        handedOver_[name] = lastLook_[name];
        const std::string path = DatabaseFolder + "/" + name;
        LogDevice("Kodak image file received: " + path, llInfo);
        if (ImageFileHandler) ImageFileHandler(path);
    }
}

// The extension wins over the host's wish: "a.PANO" is "Pan" even for a "Ceph" host. For other
// extensions, anything but "Ceph" becomes "Pan".
std::string KodakImagingFileModality(const std::string& FileName, const std::string& HostModality)
{
    const std::string extension = std::filesystem::path(FileName).extension().string();
    if (SameText(extension, ".rvg")) return "Intra";
    if (SameText(extension, ".pano")) return "Pan";
    if (SameText(extension, ".ceph")) return "Ceph";
    return SameText(HostModality, "Ceph") ? "Ceph" : "Pan";
}

}  // namespace orbenta::ObDrvAcqKodak
