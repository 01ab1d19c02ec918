// The machine's registry as the links to other programs read it (read-only): the keys of
// HKEY_LOCAL_MACHINE that other programs' installers leave there on Windows are here sections of
// one ini file, "HKEY_LOCAL_MACHINE.ini" in the administrator's registry folder
// ($ORBENTA_REGISTRY_DIR, else /etc/orbenta/registry). A section is named by the key's path with
// "\" between its parts ("Software\Sirona Dental Systems\Paths"), without regard to letter case;
// each of its keys is one value, the key's unnamed (default) value under the name "@". A key exists
// while its section exists. The 32-bit and 64-bit
// views are one here. A missing or unreadable file is an empty registry.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orbenta {

// The folder of the registry's files, without a trailing delimiter.
std::string RegistryFolder();

// The value's text; none when the key or the value is missing.
std::optional<std::string> ReadLocalMachineValue(const std::string& Key, const std::string& Value);
// The current user's values the same way, from "HKEY_CURRENT_USER.ini" in the same folder.
std::optional<std::string> ReadCurrentUserValue(const std::string& Key, const std::string& Value);
bool LocalMachineKeyExists(const std::string& Key);
// The names of the direct subkeys of Key, in the order the file holds them.
std::vector<std::string> LocalMachineSubKeys(const std::string& Key);
std::vector<std::string> CurrentUserSubKeys(const std::string& Key);

// The name of a key's unnamed (default) value.
inline constexpr const char* RegistryDefaultValue = "@";

}  // namespace orbenta
