#include "replication/admin/InstanceFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "replication/server/ReplicationSrvSettings.h"

namespace orbenta {

namespace {

constexpr const char* UnitPrefix = "orbenta-replication";
constexpr const char* DescriptionKey = "Description=";
constexpr const char* WriteOperation = "write-instance";
constexpr const char* RemoveOperation = "remove-instance";

// A text as one value of a unit file: "%" would start a specifier.
std::string UnitValue(const std::string& text)
{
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
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

std::string DropInText(const TReplicationSvrInst& instance)
{
    return "# Written by the Orbenta replication server administration.\n"
           "[Unit]\n" +
           std::string(DescriptionKey) + UnitValue(instance.DisplayName) +
           "\n\n[Service]\n"
           "ReadWritePaths=-" +
           UnitPathWord(instance.SharedFolder) + "\n";
}

// Root would otherwise write wherever a link placed by the folder's owner points.
void RefuseLinkedFolder(const std::string& folder)
{
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        throw Exception(Format("%s is a symbolic link", folder));
}

// The nearest existing folder of path, and whether this process may change entries there.
bool MayChangeBelow(const std::string& path)
{
    std::filesystem::path existing(path);
    struct stat st {};
    while (::lstat(existing.c_str(), &st) != 0 && existing.has_relative_path()) existing = existing.parent_path();
    // An existing folder is replaced or removed in its parent, and its entries in itself.
    if (existing == std::filesystem::path(path) &&
        ::faccessat(AT_FDCWD, existing.parent_path().c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    return ::faccessat(AT_FDCWD, existing.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

std::string InstanceUnitName(const std::string& instanceName)
{
    if (instanceName.empty()) return std::string(UnitPrefix) + ".service";
    return Format("%s@%s.service", UnitPrefix, instanceName);
}

bool InstanceOfUnit(const std::string& unit, std::string& instance)
{
    const std::string plain = std::string(UnitPrefix) + ".service";
    const std::string templated = std::string(UnitPrefix) + "@";
    if (unit == plain) {
        instance.clear();
        return true;
    }
    if (unit.rfind(templated, 0) != 0 || unit.size() <= templated.size() + 8 ||
        unit.compare(unit.size() - 8, 8, ".service") != 0)
        return false;
    instance = unit.substr(templated.size(), unit.size() - templated.size() - 8);
    return IsValidInstanceName(instance);
}

void CheckInstance(const TReplicationSvrInst& instance)
{
    if (!instance.InstanceName.empty() && !IsValidInstanceName(instance.InstanceName))
        throw Exception(Format("Instancename '%s' is not valid", instance.InstanceName));
    if (instance.Port <= 0 || instance.Port > 65535) throw Exception(Format("Port %d is not valid", instance.Port));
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
    text.resize(size > 0 ? static_cast<size_t>(size) : 0);
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        if (line.rfind(DescriptionKey, 0) == 0) {
            std::string value;
            const std::string escaped = line.substr(std::string(DescriptionKey).size());
            for (size_t i = 0; i < escaped.size(); ++i) {
                value += escaped[i];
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
    const std::string folder = DropInFolder(paths, InstanceUnitName(instance.InstanceName));
    RefuseLinkedFolder(settingsFolder);
    RefuseLinkedFolder(folder);
    TReplicationSrvSettings settings;
    settings.Load(settingsFolder);
    settings.SetPort(instance.Port);
    settings.SetObServerFolder(instance.SharedFolder);
    settings.Save(settingsFolder);

    if (const int code = MakeFolders(folder); code != 0)
        throw Exception(Format("Cannot create directory %s: %s", folder, SysErrorMessage(code)));
    WriteFileSafely((std::filesystem::path(folder) / InstanceDropInName).string(), DropInText(instance));
}

void RemoveInstanceFiles(const TServiceAdminPaths& paths, const std::string& serviceName,
                         const std::string& instanceName)
{
    CheckInstanceToRemove(serviceName, instanceName);
    // remove_all removes a link itself, never what it points to.
    std::filesystem::remove_all(DropInFolder(paths, serviceName));
    if (!instanceName.empty()) std::filesystem::remove_all(InstanceSettingsFolder(paths.SettingsRoot, instanceName));
}

bool MayChangeInstanceFiles(const TServiceAdminPaths& paths, const std::string& serviceName,
                            const std::string& instanceName)
{
    return MayChangeBelow(DropInFolder(paths, serviceName)) &&
           MayChangeBelow(InstanceSettingsFolder(paths.SettingsRoot, instanceName));
}

std::vector<std::string> WriteInstanceArguments(const TReplicationSvrInst& instance)
{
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
