#include "platform/win/DynamicLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/rtl/Exceptions.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

namespace {

std::string LastDlError()
{
    const char* text = dlerror();
    return text != nullptr ? text : "unknown error";
}

// The loader knows a module loaded through its open file by /proc/self/fd/N only: the real
// paths, by handle. And the descriptor each file was loaded through, by its real path.
struct TLoadedPaths {
    std::mutex lock;
    std::map<void*, std::string> paths;
    std::map<std::string, int> descriptors;
};

TLoadedPaths& LoadedPaths()
{
    static TLoadedPaths loaded;
    return loaded;
}

bool SameFile(int A, int B)
{
    struct stat a {}, b {};
    return ::fstat(A, &a) == 0 && ::fstat(B, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void* LoadCheckedLibrary(const std::filesystem::path& file, std::string& Error)
{
    int fd = OpenTrustedProgramFile(file.string(), "library", Error);
    if (fd < 0) return nullptr;
    std::error_code ec;
    std::string path = std::filesystem::weakly_canonical(file, ec).string();
    if (ec || path.empty()) path = file.string();
    // The loader knows a module by every name it was opened with and hands that module out again
    // for any of them: a module found resident by its file also takes the name "/proc/self/fd/N".
    // The descriptor therefore stays open for the rest of the process, so that N never names
    // another file (a module may also stay resident after dlclose). The same file loaded again
    // goes through the descriptor it was first loaded through, so that loading a library over
    // and over keeps one descriptor, not one per load.
    TLoadedPaths& loaded = LoadedPaths();
    bool reused = false;
    {
        std::lock_guard guard(loaded.lock);
        if (const auto it = loaded.descriptors.find(path); it != loaded.descriptors.end() && SameFile(fd, it->second)) {
            ::close(fd);
            fd = it->second;
            reused = true;
        }
    }
    dlerror();
    void* handle = dlopen(OpenFileName(fd).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        Error = LastDlError();
        if (!reused) ::close(fd);
        return nullptr;
    }
    std::lock_guard guard(loaded.lock);
    loaded.paths[handle] = path;
    // A file replaced since keeps its earlier descriptor open as well: a module may still bear its name.
    if (!reused) loaded.descriptors[path] = fd;
    return handle;
}

}  // namespace

void* LoadProgramLibrary(const std::string& FileName, const std::string& Folder, std::string& Error)
{
    return LoadCheckedLibrary(std::filesystem::path(Folder.empty() ? ProgramLibraryFolder() : Folder) / FileName,
                              Error);
}

void* LoadPluginLibrary(const std::string& Path, std::string& Error)
{
    if (!std::filesystem::path(Path).is_absolute()) {
        Error = "the library " + Path + " is refused: only a full path is loaded";
        return nullptr;
    }
    return LoadCheckedLibrary(Path, Error);
}

std::string VendorLibraryProblem(const std::string& Path, const std::string& Reason)
{
    const std::filesystem::path file(Path);
    std::string text = "The vendor library " + file.filename().string() + " cannot be loaded from " +
                       file.parent_path().string();
    return Reason.empty() ? text : text + ": " + Reason;
}

std::string LoadedModulePath(void* Handle)
{
    {
        TLoadedPaths& loaded = LoadedPaths();
        std::lock_guard guard(loaded.lock);
        if (const auto it = loaded.paths.find(Handle); it != loaded.paths.end()) return it->second;
    }
    link_map* map = nullptr;
    if (dlinfo(Handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) return {};
    std::error_code error;
    std::string path = std::filesystem::weakly_canonical(map->l_name, error).string();
    if (error || path.empty()) path = map->l_name;
    return path;
}

TSystemLibrary::TSystemLibrary(std::string Path) : Path_(std::move(Path))
{
    std::string error;
    Handle_ = LoadPluginLibrary(Path_, error);
    if (Handle_ == nullptr) throw Exception(Path_ + " could not be loaded: " + error);
}

void* TSystemLibrary::Symbol(const char* Name) const
{
    void* entry = dlsym(Handle_, Name);
    if (entry == nullptr) throw Exception(Path_ + " has no entry " + Name);
    return entry;
}

}  // namespace orbenta
