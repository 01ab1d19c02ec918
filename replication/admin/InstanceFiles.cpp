/*
 * Checks, writes, reads and removes what an instance has on disk: a systemd drop-in below the unit
 * folder and a settings file below the settings root. RunInstanceFilesOperation turns a list of
 * arguments into a call of WriteInstanceFiles or RemoveInstanceFiles, which a caller in the same
 * process can also use directly. Both check their input first, then walk down from a folder whose
 * owner and mode were verified, each step opening the next folder from the descriptor of the one
 * above. Paths passed along beside the descriptors serve only the messages.
 */
#include "replication/admin/InstanceFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UniqueFd.h"
#include "replication/server/ReplicationSrvSettings.h"

namespace orbenta {

namespace {

// InstanceUnitName builds unit names from this and InstanceOfUnit parses them with it, so after a
// change the units already installed are no longer recognised.
constexpr const char* UnitPrefix = "orbenta-replication";
// DropInText writes this key and ReadDropInDescription looks for it at the start of a line, so
// both must keep using the same text.
constexpr const char* DescriptionKey = "Description=";
constexpr const char* WriteOperation = "write-instance";
constexpr const char* RemoveOperation = "remove-instance";

// A text as one value of a unit file: "%" would start a specifier.
std::string UnitValue(const std::string& text)
{
    // "50% off" becomes "50%% off", which systemd reads as a single percent sign;
    // ReadDropInDescription undoes the same doubling.
    std::string value;
    for (const char c : text) {
        if (c == '%') value += '%';
        value += c;
    }
    return value;
}

// A path as one quoted word of a unit file's path list.
std::string UnitPathWord(const std::string& path)
{
    // Percent signs are doubled first, then quotes and backslashes get a backslash: /a"b% ends up
    // as "/a\"b%%" including the outer quotes. Without those quotes systemd would split a path
    // with a space into two.
    std::string word = "\"";
    for (const char c : UnitValue(path)) {
        if (c == '"' || c == '\\') word += '\\';
        word += c;
    }
    return word + "\"";
}

// A text written into a unit file must stay one value on one line.
bool HasControlCharacter(const std::string& text)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there,
    // fall below 0x20 and make every accented name look invalid.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

std::string DropInText(const TReplicationSvrInst& instance)
{
    // The dash before the path tells systemd to ignore a shared folder that does not exist,
    // instead of failing to start the service. Neither value is checked here for line breaks, so
    // CheckInstance must have run before.
    return "# Written by the Orbenta replication server administration.\n"
           "[Unit]\n" +
           std::string(DescriptionKey) + UnitValue(instance.DisplayName) +
           "\n\n[Service]\n"
           "ReadWritePaths=-" +
           UnitPathWord(instance.SharedFolder) + "\n";
}

namespace fs = std::filesystem;

// Far more than the settings and the drop-in hold; a bigger file was not written by us.
constexpr int64_t MostInstanceFileBytes = 1 << 20;
// Trees below an instance's settings folder are as deep as its log folder; deeper ones are not ours.
constexpr int DeepestTreeToRemove = 16;

// A place of the system's (the unit folder, the folder above the settings root), which nobody but
// root or this process may change: everything below it is opened from its descriptor. Made when
// missing if Make, else not open when missing.
TUniqueFd OpenTrustedFolder(const std::string& folder, bool make)
{
    // MakeFolders gives an error code, with 0 for success; without make the step is skipped and a
    // missing folder shows up in the open below.
    if (const int code = make ? MakeFolders(folder) : 0; code != 0)
        throw Exception(Format("Cannot create directory %s: %s", folder, SysErrorMessage(code)));
    TUniqueFd open(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The caller tells "nothing there" from a failure by Valid(): only a missing folder comes back
    // as an invalid descriptor, everything else throws.
    if (!open.Valid() && !make && errno == ENOENT) return open;
    if (!open.Valid()) throw Exception(Format("Cannot open directory %s: %s", folder, SysErrorMessage(errno)));
    struct stat st {};
    // Owner and mode are read from the open descriptor, not from the path, so they belong to the
    // very folder that is returned. Mode 0755 passes; 0775 is refused because its group could swap
    // entries below.
    if (::fstat(open.Get(), &st) != 0 || (st.st_uid != 0 && st.st_uid != ::geteuid()) ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw Exception(Format("%s can be changed by other users", folder));
    return open;
}

// The folder Name in Parent, never through a link (Shown names it in messages); made when missing
// if Make, else not open when missing.
TUniqueFd OpenSubfolder(const TUniqueFd& parent, const std::string& name, const std::string& shown, bool make)
{
    // EEXIST says only that something has this name, perhaps a file or a link; the open below
    // decides whether it is usable.
    if (make && ::mkdirat(parent.Get(), name.c_str(), 0755) != 0 && errno != EEXIST)
        throw Exception(Format("Cannot create directory %s: %s", shown, SysErrorMessage(errno)));
    TUniqueFd open(::openat(parent.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (open.Valid() || (!make && errno == ENOENT)) return open;
    // fstatat may overwrite errno, so the reason of the failed open is kept first. The lookup only
    // picks the clearer message; the open has already refused the entry.
    const int error = errno;
    struct stat st {};
    if (::fstatat(parent.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        throw Exception(Format("%s is a symbolic link", shown));
    throw Exception(Format("Cannot open directory %s: %s", shown, SysErrorMessage(error)));
}

// The settings folder of an instance: the settings root belongs to the service's account, so it
// and the instance's folder are taken from the descriptor of the folder above it.
TUniqueFd OpenInstanceSettingsFolder(const TServiceAdminPaths& paths, const std::string& instanceName)
{
    // For a root of /a/b the parent /a is opened and verified, then b is opened from it. The root
    // must not end in a slash, because filename() would then be empty.
    const fs::path root(paths.SettingsRoot);
    const TUniqueFd settingsRoot =
        OpenSubfolder(OpenTrustedFolder(root.parent_path().string(), true), root.filename().string(), root.string(), true);
    return OpenSubfolder(settingsRoot, ServerSettingsName(instanceName),
                         InstanceSettingsFolder(paths.SettingsRoot, instanceName), true);
}

// Writes Content as Name into Folder, readable by all (the service reads it) and changeable by
// the writer only, whatever the umask.
void WriteInstanceFile(const TUniqueFd& folder, const std::string& name, const std::string& shown,
                       const std::string& content)
{
    int error = 0;
    const auto fill = [&](int fd) {
        // The mode is set on the descriptor because a mode given at creation is reduced by the
        // umask: 077 would turn 0644 into 0600 and the service could not read the file. The result
        // is an error code, 0 for success.
        if (::fchmod(fd, 0644) != 0) return errno;
        return WriteAllBytes(fd, content.data(), content.size());
    };
    if (!TryWriteFileSafelyAt(folder.Get(), name, fill, error))
        throw Exception(Format("Cannot create file \"%s\". %s", shown, SysErrorMessage(error)));
}

// The instance's settings as they are in Folder (defaults when it has none).
void LoadInstanceSettings(const TUniqueFd& folder, const std::string& shown, TReplicationSrvSettings& settings)
{
    int error = 0;
    const int fd = OpenRegularFileForReadingAt(folder.Get(), TReplicationSrvSettings::FileName, MostInstanceFileBytes, error);
    if (fd < 0) {
        // A new instance has no file yet, so settings stays as the caller constructed it.
        if (error == ENOENT) return;
        throw Exception(Format("Cannot open file \"%s\". %s", shown, SysErrorMessage(error)));
    }
    std::string text;
    // The error is kept while the descriptor is closed, so the file is closed on both outcomes
    // before anything is thrown.
    error = ReadAllBytes(fd, MostInstanceFileBytes, text);
    ::close(fd);
    if (error != 0) throw Exception(Format("Cannot read file \"%s\". %s", shown, SysErrorMessage(error)));
    TStringStream stream(std::move(text));
    try {
        settings.Values()->LoadFromFileStream(stream);
    } catch (const Exception& e) {
        // The parser does not know the file, as it gets a stream only; the path is added here
        // below its message.
        throw Exception(e.Message + "\r\n\r\n" + shown);
    }
}

// Removes the entry Name of Parent and, for a folder, everything in it, each through the
// descriptor of the folder it is in: a folder replaced by a link meanwhile loses the link only.
void RemoveTreeAt(int parent, const std::string& name, int depth)
{
    struct stat st {};
    // A link is looked at itself and not followed, so it counts as a non-folder below and is
    // unlinked while its target stays. An entry already gone counts as removed.
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return;
        throw Exception(Format("Cannot remove %s: %s", name, SysErrorMessage(errno)));
    }
    if (S_ISDIR(st.st_mode)) {
        // The callers start at depth 0, so folders down to depth 16 are entered and one at 17
        // stops the removal. Entries removed before that stay removed.
        if (depth > DeepestTreeToRemove) throw Exception(Format("Cannot remove %s: too deep", name));
        const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) throw Exception(Format("Cannot remove %s: %s", name, SysErrorMessage(errno)));
        // On success the stream owns the descriptor and closedir closes it; only when fdopendir
        // fails must it be closed by hand.
        DIR* entries = ::fdopendir(fd);
        if (entries == nullptr) {
            ::close(fd);
            throw Exception(Format("Cannot remove %s: %s", name, SysErrorMessage(errno)));
        }
        // All names are collected before the first removal, because what readdir returns for a
        // folder changed during the listing is not defined.
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(entries))
            if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        try {
            // The children are opened and unlinked relative to this stream's descriptor, so it
            // must stay open until the loop ends, and the handler closes it when a child throws.
            for (const std::string& child : names) RemoveTreeAt(::dirfd(entries), child, depth + 1);
        } catch (...) {
            ::closedir(entries);
            throw;
        }
        ::closedir(entries);
    }
    // Folders need AT_REMOVEDIR and are empty by now unless something was added meanwhile, which
    // makes the call fail. ENOENT means another process removed the entry first.
    if (::unlinkat(parent, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
        throw Exception(Format("Cannot remove %s: %s", name, SysErrorMessage(errno)));
}

// The nearest existing folder of path, and whether this process may change entries there.
bool MayChangeBelow(const std::string& path)
{
    // Climbs until something exists: for /a/b/c with only /a present, /a is tested. The root
    // folder ends the climb.
    std::filesystem::path existing(path);
    struct stat st {};
    while (::lstat(existing.c_str(), &st) != 0 && existing.has_relative_path()) existing = existing.parent_path();
    // An existing folder is replaced or removed in its parent, and its entries in itself.
    if (existing == std::filesystem::path(path) &&
        ::faccessat(AT_FDCWD, existing.parent_path().c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    // Creating or removing entries needs both write and search permission. AT_EACCESS asks for the
    // effective user, the one that file operations are judged by.
    return ::faccessat(AT_FDCWD, existing.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

std::string InstanceUnitName(const std::string& instanceName)
{
    if (instanceName.empty()) return std::string(UnitPrefix) + ".service";
    return Format("%s@%s.service", UnitPrefix, instanceName);
}

// The result must be tested before instance is used: a name that fails the last check has already
// been stored in it.
bool InstanceOfUnit(const std::string& unit, std::string& instance)
{
    const std::string plain = std::string(UnitPrefix) + ".service";
    const std::string templated = std::string(UnitPrefix) + "@";
    if (unit == plain) {
        instance.clear();
        return true;
    }
    // The 8 is the length of ".service". With a prefix of 20 characters a unit needs at least 29,
    // so orbenta-replication@.service, with 28, is refused for its empty instance.
    if (unit.rfind(templated, 0) != 0 || unit.size() <= templated.size() + 8 ||
        unit.compare(unit.size() - 8, 8, ".service") != 0)
        return false;
    instance = unit.substr(templated.size(), unit.size() - templated.size() - 8);
    return IsValidInstanceName(instance);
}

// Runs before anything is written, since DropInText and the folder names rely on it. An empty
// instance name is allowed and means the unnamed instance.
void CheckInstance(const TReplicationSvrInst& instance)
{
    if (!instance.InstanceName.empty() && !IsValidInstanceName(instance.InstanceName))
        throw Exception(Format("Instancename '%s' is not valid", instance.InstanceName));
    if (instance.Port <= 0 || instance.Port > 65535) throw Exception(Format("Port %d is not valid", instance.Port));
    // The test for empty comes first because front() on an empty string is undefined.
    if (instance.SharedFolder.empty() || instance.SharedFolder.front() != '/' ||
        HasControlCharacter(instance.SharedFolder))
        throw Exception(Format("Shared folder '%s' is not a valid absolute path", instance.SharedFolder));
    if (HasControlCharacter(instance.DisplayName))
        throw Exception(Format("Display name '%s' is not valid", instance.DisplayName));
}

void CheckInstanceToRemove(const std::string& serviceName, const std::string& instanceName)
{
    if (!instanceName.empty() && !IsValidInstanceName(instanceName))
        throw Exception(Format("Instancename '%s' is not valid", instanceName));
    std::string ignored;
    if (!InstanceOfUnit(serviceName, ignored)) throw Exception(Format("'%s' is no replication service", serviceName));
}

std::string DropInFolder(const TServiceAdminPaths& paths, const std::string& serviceName)
{
    // systemd reads additions to a unit from a folder named after it plus ".d"; EnumInstances
    // strips the same suffix to get the unit back.
    return (std::filesystem::path(paths.UnitConfigFolder) / (serviceName + ".d")).string();
}

std::string ReadDropInDescription(const std::string& dropIn)
{
    int error = 0;
    const int fd = OpenRegularFileForReading(dropIn, 65536, error);
    if (fd < 0) return {};
    std::string text(65536, '\0');
    const ssize_t size = ::read(fd, text.data(), text.size());
    ::close(fd);
    // A failed read gives -1, which becomes an empty text and so an empty description.
    text.resize(size > 0 ? static_cast<size_t>(size) : 0);
    size_t start = 0;
    while (start < text.size()) {
        // Without a final newline find gives npos, and min turns that into the end of the text, so
        // the last line is still examined.
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        if (line.rfind(DescriptionKey, 0) == 0) {
            std::string value;
            const std::string escaped = line.substr(std::string(DescriptionKey).size());
            for (size_t i = 0; i < escaped.size(); ++i) {
                value += escaped[i];
                // Skips the second sign of a pair: "50%% off" gives "50% off", while a lone
                // percent sign is kept as it is.
                if (escaped[i] == '%' && i + 1 < escaped.size() && escaped[i + 1] == '%') ++i;
            }
            return value;
        }
        start = end + 1;
    }
    return {};
}

void WriteInstanceFiles(const TServiceAdminPaths& paths, const TReplicationSvrInst& instance)
{
    CheckInstance(instance);
    const std::string settingsFolder = InstanceSettingsFolder(paths.SettingsRoot, instance.InstanceName);
    const std::string serviceName = InstanceUnitName(instance.InstanceName);
    // Both folders are opened before either file is written, so a refused folder leaves existing
    // files untouched.
    const TUniqueFd settingsAt = OpenInstanceSettingsFolder(paths, instance.InstanceName);
    const TUniqueFd dropInAt =
        OpenSubfolder(OpenTrustedFolder(paths.UnitConfigFolder, true), serviceName + ".d", DropInFolder(paths, serviceName), true);

    const std::string settingsFile = (fs::path(settingsFolder) / TReplicationSrvSettings::FileName).string();
    TReplicationSrvSettings settings;
    // The existing settings are loaded first so that saving changes the port and the folder but
    // keeps the other values.
    LoadInstanceSettings(settingsAt, settingsFile, settings);
    settings.SetPort(instance.Port);
    settings.SetObServerFolder(instance.SharedFolder);
    TStringStream content;
    settings.Values()->SaveToFileStream(content);
    // The drop-in comes last because EnumInstances lists an instance by its description: if the
    // settings cannot be written, a new instance does not appear.
    WriteInstanceFile(settingsAt, TReplicationSrvSettings::FileName, settingsFile, content.DataString());
    WriteInstanceFile(dropInAt, InstanceDropInName,
                      (fs::path(DropInFolder(paths, serviceName)) / InstanceDropInName).string(), DropInText(instance));
}

void RemoveInstanceFiles(const TServiceAdminPaths& paths, const std::string& serviceName,
                         const std::string& instanceName)
{
    CheckInstanceToRemove(serviceName, instanceName);
    // Nothing is created on the way to a removal; a missing folder at any level just means there
    // is nothing to remove there.
    if (const TUniqueFd units = OpenTrustedFolder(paths.UnitConfigFolder, false); units.Valid())
        RemoveTreeAt(units.Get(), serviceName + ".d", 0);
    // The unnamed instance loses its drop-in only; its settings stay.
    if (instanceName.empty()) return;
    const fs::path root(paths.SettingsRoot);
    const TUniqueFd above = OpenTrustedFolder(root.parent_path().string(), false);
    if (!above.Valid()) return;
    const TUniqueFd settingsRoot = OpenSubfolder(above, root.filename().string(), root.string(), false);
    if (settingsRoot.Valid()) RemoveTreeAt(settingsRoot.Get(), ServerSettingsName(instanceName), 0);
}

bool MayChangeInstanceFiles(const TServiceAdminPaths& paths, const std::string& serviceName,
                            const std::string& instanceName)
{
    // Both places must be changeable, since the operation is not split: if either is not, the
    // caller hands all of it to the helper.
    return MayChangeBelow(DropInFolder(paths, serviceName)) &&
           MayChangeBelow(InstanceSettingsFolder(paths.SettingsRoot, instanceName));
}

std::vector<std::string> WriteInstanceArguments(const TReplicationSvrInst& instance)
{
    // The order must match the indexes in RunInstanceFilesOperation. An empty instance name is
    // still passed as an argument of its own, so the later ones keep their places.
    return {WriteOperation, instance.InstanceName, std::to_string(instance.Port), instance.SharedFolder,
            instance.DisplayName};
}

std::vector<std::string> RemoveInstanceArguments(const std::string& serviceName, const std::string& instanceName)
{
    return {RemoveOperation, serviceName, instanceName};
}

void RunInstanceFilesOperation(const TServiceAdminPaths& paths, const std::vector<std::string>& arguments)
{
    if (arguments.empty()) throw Exception("No operation given");
    const std::string& operation = arguments.front();
    // Counts the arguments after the operation name and must run before they are indexed.
    const auto expect = [&](size_t count) {
        if (arguments.size() != count + 1)
            throw Exception(Format("'%s' takes %d arguments, not %d", operation, static_cast<int>(count),
                                   static_cast<int>(arguments.size() - 1)));
    };
    if (operation == WriteOperation) {
        expect(4);
        TReplicationSvrInst instance;
        instance.InstanceName = arguments[1];
        const std::string& port = arguments[2];
        // from_chars takes no leading space or plus sign and stops at the first character that is
        // no digit, so "80x" is caught by comparing end with the end of the text. The range is
        // left to CheckInstance.
        const auto [end, code] = std::from_chars(port.data(), port.data() + port.size(), instance.Port);
        if (port.empty() || code != std::errc() || end != port.data() + port.size())
            throw Exception(Format("Port '%s' is not valid", port));
        instance.SharedFolder = arguments[3];
        instance.DisplayName = arguments[4];
        WriteInstanceFiles(paths, instance);
    } else if (operation == RemoveOperation) {
        expect(2);
        RemoveInstanceFiles(paths, arguments[1], arguments[2]);
    } else {
        throw Exception(Format("Unknown operation '%s'", operation));
    }
}

}  // namespace orbenta
