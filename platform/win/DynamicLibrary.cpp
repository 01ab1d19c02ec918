#include "platform/win/DynamicLibrary.h"

#include <dlfcn.h>
#include <link.h>

#include <system_error>

namespace orbenta {

namespace {

std::string LastDlError()
{
    const char* text = dlerror();
    return text != nullptr ? text : "unknown error";
}

}  // namespace

std::vector<std::filesystem::path> ProgramLibraryFolders()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.empty()) return {};
    return {exe.parent_path(), (exe.parent_path() / ".." / "lib").lexically_normal()};
}

void* LoadProgramLibrary(const std::string& FileName, const std::string& Folder, std::string& Error)
{
    std::vector<std::string> candidates;
    if (!Folder.empty()) {
        candidates.push_back((std::filesystem::path(Folder) / FileName).string());
    } else {
        for (const auto& dir : ProgramLibraryFolders()) {
            const auto file = dir / FileName;
            std::error_code error;
            if (std::filesystem::exists(file, error)) candidates.push_back(file.string());
        }
        candidates.push_back(FileName);
    }
    Error.clear();
    for (const std::string& file : candidates) {
        dlerror();
        if (void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
        Error = LastDlError();
    }
    return nullptr;
}

std::string LoadedModulePath(void* Handle)
{
    link_map* map = nullptr;
    if (dlinfo(Handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) return {};
    std::error_code error;
    std::string path = std::filesystem::weakly_canonical(map->l_name, error).string();
    if (error || path.empty()) path = map->l_name;
    return path;
}

}  // namespace orbenta
