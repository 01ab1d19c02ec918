/*
 * Finds the user's and the machine's folders from environment variables with fixed fallbacks, and
 * creates the private ones. Most paths are only computed; the temporary and run-time folders are
 * also made on disk and checked for owner and mode before they are returned. Both rely on the same
 * order: create, accept that the folder may exist already, then test what is really there.
 * FolderMovedFrom stands apart and moves a folder from an old place to a new one.
 */
#include "foundation/util/SystemFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

std::string AbsoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    // A relative or empty value counts as unset, so each caller falls through to its own default.
    if (value && value[0] == '/') return ExcludeTrailingPathDelimiter(value);
    return {};
}

std::string HomeFolder()
{
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty()) return home;
    // The strings in pw point into this buffer, so it must live until pw_dir has been copied.
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry; only found tells the two cases apart.
    if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return ExcludeTrailingPathDelimiter(found->pw_dir);
    return "/";
}

std::string XdgFolder(const char* variable, const char* fallbackBelowHome)
{
    std::string folder = AbsoluteEnv(variable);
    return folder.empty() ? HomeFolder() + "/" + fallbackBelowHome : folder;
}

// Creates each missing folder of path with the given mode.
bool MakeFolders(const std::string& path, mode_t mode)
{
    // Starting at 1 skips the leading "/", so "/a/b" makes "/a" and then "/a/b". A folder that
    // exists already keeps its mode.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

// A real folder (not a link) of ours that nobody else can enter.
bool IsPrivateFolder(const std::string& path)
{
    // lstat describes a link itself instead of its target, so a link fails the S_ISDIR test.
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Makes path (mode 0700) unless it exists: 0, or the errno of mkdir.
int MakePrivateFolder(const std::string& path)
{
    // EEXIST counts as success but says nothing about owner, mode or even type, so callers must
    // follow up with IsPrivateFolder.
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

constexpr int RuntimeFolderChoices = 10;

std::string PrivateTempFolder()
{
    const std::string folder = XdgFolder("XDG_CACHE_HOME", ".cache") + "/Orbenta/tmp";
    if (MakeFolders(folder, 0700)) {
        struct stat st {};
        // chmod follows links, so it runs only after lstat has shown a real folder of this user.
        // It tightens a folder that was made earlier with a wider mode.
        if (lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid())
            chmod(folder.c_str(), 0700);
        if (IsPrivateFolder(folder)) return folder;
    }
    // No usable home: one private folder per process in the shared temp folder.
    static std::mutex mutex;
    static std::string fallback;
    std::lock_guard lock(mutex);
    // The folder is tested again on each call, because it may have been removed from /tmp since
    // the last one; a new one is then made.
    if (fallback.empty() || !IsPrivateFolder(fallback)) {
        std::string pattern = "/tmp/orbenta-XXXXXX";
        // mkdtemp replaces the X characters in pattern with the name it made and creates the
        // folder with mode 0700.
        if (mkdtemp(pattern.data())) fallback = pattern;
    }
    return fallback;
}

}  // namespace

std::string SystemFolderPath(TSystemFolder Folder)
{
    switch (Folder) {
    // The only case that touches the disk to create something; the others return a path that may
    // not exist.
    case TSystemFolder::Temp: return PrivateTempFolder();
    case TSystemFolder::Home: return HomeFolder();
    case TSystemFolder::UserConfig: return XdgFolder("XDG_CONFIG_HOME", ".config");
    case TSystemFolder::UserData: return XdgFolder("XDG_DATA_HOME", ".local/share");
    case TSystemFolder::UserCache: return XdgFolder("XDG_CACHE_HOME", ".cache");
    case TSystemFolder::CommonData: {
        std::string folder = AbsoluteEnv("ORBENTA_COMMON_DATA");
        return folder.empty() ? "/var/lib/orbenta" : folder;
    }
    case TSystemFolder::AdminConfig: {
        std::string folder = AbsoluteEnv("ORBENTA_ADMIN_CONFIG");
        return folder.empty() ? "/etc/orbenta" : folder;
    }
    }
    return {};
}

std::optional<gid_t> PracticeGroup()
{
    const std::string folder = SystemFolderPath(TSystemFolder::CommonData);
    struct stat st {};
    // stat follows links, so the group is that of the folder a link leads to.
    if (!IsGroupSharedFolder(folder) || ::stat(folder.c_str(), &st) != 0) return std::nullopt;
    return st.st_gid;
}

std::string PrivateRuntimeFolder()
{
    const std::string runtime = AbsoluteEnv("XDG_RUNTIME_DIR");
    if (!runtime.empty()) {
        const std::string folder = runtime + "/Orbenta";
        // With XDG_RUNTIME_DIR set there is no second choice: a folder that cannot be made or is
        // not private raises an exception.
        if (const int error = MakePrivateFolder(folder); error != 0)
            throw Exception("Cannot create the folder " + folder + ": " + std::strerror(error));
        if (!IsPrivateFolder(folder)) throw Exception("The folder " + folder + " is not a private folder of this user");
        return folder;
    }
    std::error_code ec;
    const std::string shared = ExcludeTrailingPathDelimiter(std::filesystem::temp_directory_path(ec).string());
    const std::string base = (ec || shared.empty() ? std::string("/tmp") : shared) + "/Orbenta-" +
                             std::to_string(geteuid());
    // The names are tried in a fixed order, so processes that see the same folders settle on the
    // same one. For user 1000 under /tmp that is "/tmp/Orbenta-1000", then "/tmp/Orbenta-1000-1"
    // and so on. Only an existing but unsuitable folder leads to the next name; any other mkdir
    // error raises at once.
    for (int choice = 0; choice < RuntimeFolderChoices; ++choice) {
        const std::string folder = choice == 0 ? base : base + "-" + std::to_string(choice);
        if (const int error = MakePrivateFolder(folder); error != 0)
            throw Exception("Cannot create the folder " + folder + ": " + std::strerror(error));
        // Another user may have made the name first: that folder is never ours to use.
        if (IsPrivateFolder(folder)) return folder;
    }
    throw Exception("No private run-time folder of this user can be made as " + base + "[-1...-9]");
}

std::optional<TSystemFolder> SystemFolderFromWindowsName(std::string_view Name)
{
    struct Entry {
        const char* name;
        TSystemFolder folder;
    };
    static constexpr Entry entries[] = {
        {"TEMP", TSystemFolder::Temp},
        {"TMP", TSystemFolder::Temp},
        {"USERPROFILE", TSystemFolder::Home},
        {"APPDATA", TSystemFolder::UserConfig},
        {"LOCALAPPDATA", TSystemFolder::UserData},
        {"PROGRAMDATA", TSystemFolder::CommonData},
        {"ALLUSERSPROFILE", TSystemFolder::CommonData},
    };
    for (const Entry& e : entries)
        if (SameText(Name, e.name)) return e.folder;
    return std::nullopt;
}

std::string FolderMovedFrom(const std::string& Old, const std::string& New, const std::string& Base)
{
    struct stat st {};
    // Anything at New wins, even a dangling link, so a later call returns here and leaves Old
    // untouched.
    if (::lstat(New.c_str(), &st) == 0) return New;
    if (::lstat(Old.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return New;
    const std::filesystem::path target(New);
    // rename needs the parent of New to exist and fails between file systems, in which case Old
    // stays where it is. With Base "/home/a" and Old "/home/a/x/y/old", a successful move then
    // removes "y" and "x" if they are empty and stops at Base.
    if (MakeFolders(target.parent_path().string()) == 0 && ::rename(Old.c_str(), New.c_str()) == 0) {
        // The old place's parents, emptied now, go too; any that still hold something stay.
        for (std::filesystem::path parent = std::filesystem::path(Old).parent_path();
             parent.string().size() > Base.size() && parent.string().starts_with(Base);
             parent = parent.parent_path())
            if (::rmdir(parent.c_str()) != 0) break;
        return New;
    }
    // Another start of the program may have moved it just now.
    if (::lstat(New.c_str(), &st) == 0) return New;
    return Old;
}

}  // namespace orbenta
