/*
 * Answers registry queries from two ini files, one per root key, in which sections stand for keys.
 * Each query creates its own TMemIniFile and keeps no state here afterwards. Keys from callers are
 * brought to one spelling before they are looked up, and the functions that list sections do the
 * same to the section names.
 */
#include "platform/win/Registry.h"

#include <cstdlib>
#include <memory>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

std::unique_ptr<TMemIniFile> OpenLocalMachineFile()
{
    return std::make_unique<TMemIniFile>(RegistryFolder() + "/HKEY_LOCAL_MACHINE.ini");
}

// Key paths compare with single "\" between parts and none at either end.
std::string NormalisedKey(const std::string& Key)
{
    std::string result;
    for (char c : Key) {
        if (c == '/') c = '\\';
        // Drops leading and repeated separators, so "/Software//Vendor/" becomes
        // "Software\Vendor\", whose last separator is removed after the loop.
        if (c == '\\' && (result.empty() || result.back() == '\\')) continue;
        result += c;
    }
    while (!result.empty() && result.back() == '\\') result.pop_back();
    return result;
}

}  // namespace

std::string RegistryFolder()
{
    const char* folder = std::getenv("ORBENTA_REGISTRY_DIR");
    // Only an absolute path is accepted from the environment; a relative one would make the result
    // depend on the current folder.
    return folder != nullptr && *folder == '/' ? std::string(folder) : std::string("/etc/orbenta/registry");
}

namespace {

std::optional<std::string> ReadRegistryFileValue(const TMemIniFile& File, const std::string& Key,
                                                 const std::string& Value)
{
    const std::string section = NormalisedKey(Key);
    // Tested separately so that a value present with empty text is told apart from a missing one,
    // for which ReadString would just return its default.
    if (!File.ValueExists(section, Value)) return std::nullopt;
    return File.ReadString(section, Value, "");
}

}  // namespace

std::optional<std::string> ReadCurrentUserValue(const std::string& Key, const std::string& Value)
{
    return ReadRegistryFileValue(TMemIniFile(RegistryFolder() + "/HKEY_CURRENT_USER.ini"), Key, Value);
}

std::optional<std::string> ReadLocalMachineValue(const std::string& Key, const std::string& Value)
{
    return ReadRegistryFileValue(*OpenLocalMachineFile(), Key, Value);
}

bool LocalMachineKeyExists(const std::string& Key)
{
    const auto file = OpenLocalMachineFile();
    TStringList sections;
    file->ReadSections(sections);
    const std::string key = NormalisedKey(Key);
    // Both sides are normalised and compared without regard to case, so a section written with "/"
    // or a trailing separator still matches.
    for (int i = 0; i < sections.Count(); ++i)
        if (SameText(NormalisedKey(sections[i]), key)) return true;
    return false;
}

namespace {

std::vector<std::string> SubKeysOf(const TMemIniFile& File, const std::string& Key)
{
    TStringList sections;
    File.ReadSections(sections);
    // The closing separator keeps "Software\AB" from counting as a subkey of "Software\A".
    const std::string prefix = NormalisedKey(Key) + "\\";
    std::vector<std::string> result;
    for (int i = 0; i < sections.Count(); ++i) {
        const std::string name = NormalisedKey(sections[i]);
        // A name no longer than the prefix has nothing left to list, and this also leaves out the
        // key itself.
        if (name.size() <= prefix.size() || !SameText(name.substr(0, prefix.size()), prefix)) continue;
        const std::string rest = name.substr(prefix.size());
        // Only direct children remain: for "Software", the section "Software\Vendor\Paths" leaves
        // "Vendor\Paths" and is skipped. "Vendor" is therefore listed only if it has a section of
        // its own. Names keep the letter case of the file.
        if (rest.find('\\') == std::string::npos) result.push_back(rest);
    }
    return result;
}

}  // namespace

std::vector<std::string> LocalMachineSubKeys(const std::string& Key)
{
    return SubKeysOf(*OpenLocalMachineFile(), Key);
}

std::vector<std::string> CurrentUserSubKeys(const std::string& Key)
{
    return SubKeysOf(TMemIniFile(RegistryFolder() + "/HKEY_CURRENT_USER.ini"), Key);
}

}  // namespace orbenta
