#include "acquisition/loader/MxCacheFolder.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>

#include "foundation/util/SystemFolders.h"

namespace orbenta {

namespace {

std::string_view WithoutTrailingDelimiters(std::string_view Path)
{
    // The root stays "/": it is a folder of its own, not an empty path.
    while (Path.size() > 1 && Path.back() == '/') Path.remove_suffix(1);
    return Path;
}

}  // namespace

std::string MxCacheFolderName(std::string_view ModuleFolder)
{
    const std::string_view path = WithoutTrailingDelimiters(ModuleFolder);
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB per call; a path is far below that.
    crc = crc32(crc, reinterpret_cast<const Bytef*>(path.data()), static_cast<uInt>(path.size()));
    const auto value = static_cast<int32_t>(static_cast<uint32_t>(crc));
    if (value == INT32_MIN) return std::to_string(value);
    return std::to_string(std::abs(value));
}

std::string MxModulesCacheFolder(std::string_view ModuleFolder)
{
    return SystemFolderPath(TSystemFolder::UserCache) + "/Orbenta/MxModulesCache/" + MxCacheFolderName(ModuleFolder);
}

}  // namespace orbenta
