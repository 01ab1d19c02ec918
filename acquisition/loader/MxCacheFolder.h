// Where the descriptions of the X-ray module libraries of one module folder are cached: one folder
// per module folder in the user's cache, named after a checksum of the module folder's path.
#pragma once

#include <string>
#include <string_view>

namespace orbenta {

// The folder name for ModuleFolder: the zlib CRC-32 of the path as written, without trailing
// delimiters, taken as a signed 32-bit number and written as its absolute value in decimal
// ("-2147483648" for 0x80000000, whose absolute value has no signed form). Paths are compared as
// the file system does: two folders that differ in letter case are two folders.
std::string MxCacheFolderName(std::string_view ModuleFolder);

// ${XDG_CACHE_HOME:-~/.cache}/Orbenta/MxModulesCache/<MxCacheFolderName>; not created here.
std::string MxModulesCacheFolder(std::string_view ModuleFolder);

}  // namespace orbenta
