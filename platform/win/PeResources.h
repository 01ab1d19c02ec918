// The string-table resources of a Windows program or library file (PE32 or PE32+), read from the
// file's bytes: the file is never loaded, mapped or run. Used to take over what an older Windows
// installation kept in its program file.
//
// Every offset and size the file gives is checked against the file and the section it lies in,
// the resource tree is walked only the three levels a string needs (type, block, language) and
// never back to a directory already visited, and a directory may hold at most a few thousand
// entries: a damaged or hostile file gives no string, never a read outside the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/rtl/ReadAt.h"

namespace orbenta {

// The string resource Id (0 to 65535) of the file of FileSize bytes reached through ReadAt, in
// UTF-8: block Id / 16 + 1 of the string tables, string Id % 16 in it, the first language the
// block holds. None when the file is no PE file, is damaged, or holds no such string (an empty
// string is no string, as for the platform's own loader).
std::optional<std::string> FindPeString(uint64_t FileSize, const TReadAt& ReadAt, uint32_t Id);
// The same for the file Path; none also when it cannot be read or is not a regular file.
std::optional<std::string> FindPeStringInFile(const std::string& Path, uint32_t Id);

}  // namespace orbenta
