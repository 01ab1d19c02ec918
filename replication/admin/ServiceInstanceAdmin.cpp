#include "replication/admin/ServiceInstanceAdmin.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "replication/server/ReplicationSrvSettings.h"

namespace orbenta {

namespace {

constexpr const char* UnitPrefix = "orbenta-replication";
constexpr const char* DescriptionKey = "Description=";

std::string MessageOf(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message;
    return e.what();
}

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

std::string DropInText(const TReplicationSvrInst& instance)
{
    return "# Written by the Orbenta replication server administration.\n"
           "[Unit]\n" +
           std::string(DescriptionKey) + UnitValue(instance.DisplayName) +
           "\n\n[Service]\n"
           "ReadWritePaths=-" +
           UnitPathWord(instance.SharedFolder) + "\n";
}

// The description the drop-in gives, unescaped; empty when it has none.
std::string DropInDescription(const std::filesystem::path& dropIn)
{
    int error = 0;
    const int fd = OpenRegularFileForReading(dropIn.string(), 65536, error);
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

// The instance of a unit of ours; false for other names.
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

}  // namespace

std::string InstanceUnitName(const std::string& instanceName)
{
    if (instanceName.empty()) return std::string(UnitPrefix) + ".service";
    return Format("%s@%s.service", UnitPrefix, instanceName);
}

int32_t ServiceStateNumber(const TUnitState& state)
{
    if (state.ActiveState == "inactive" || state.ActiveState == "failed") return 1;
    if (state.ActiveState == "activating") return 2;
    if (state.ActiveState == "deactivating") return 3;
    if (state.ActiveState == "active" || state.ActiveState == "reloading") return 4;
    return 0;
}

TServiceInstanceAdmin::TServiceInstanceAdmin(TServiceAdminPaths paths, const std::string& busAddress)
    : paths_(std::move(paths)), manager_(busAddress)
{
}

std::string TServiceInstanceAdmin::DropInFolder(const std::string& serviceName) const
{
    return (std::filesystem::path(paths_.UnitConfigFolder) / (serviceName + ".d")).string();
}

bool TServiceInstanceAdmin::InstallInstance(const TReplicationSvrInst& instance, std::string& error)
{
    try {
        CheckInstance(instance);
        const std::string unit = InstanceUnitName(instance.InstanceName);
        const std::string settingsFolder = InstanceSettingsFolder(paths_.SettingsRoot, instance.InstanceName);
        TReplicationSrvSettings settings;
        settings.Load(settingsFolder);
        settings.SetPort(instance.Port);
        settings.SetObServerFolder(instance.SharedFolder);
        settings.Save(settingsFolder);

        const std::string folder = DropInFolder(unit);
        if (const int code = MakeFolders(folder); code != 0)
            throw Exception(Format("Cannot create directory %s: %s", folder, SysErrorMessage(code)));
        WriteFileSafely((std::filesystem::path(folder) / InstanceDropInName).string(), DropInText(instance));
        manager_.Reload();
        manager_.Enable(unit);
        return true;
    } catch (const std::exception& e) {
        error = MessageOf(e);
        return false;
    }
}

bool TServiceInstanceAdmin::UninstallInstance(const std::string& serviceName, const std::string& instanceName,
                                              std::string& error)
{
    try {
        if (!instanceName.empty() && !IsValidInstanceName(instanceName))
            throw Exception(Format("Instancename '%s' is not valid", instanceName));
        std::string ignored;
        if (!InstanceOfUnit(serviceName, ignored)) throw Exception(Format("'%s' is no replication service", serviceName));
        // A stopped instance is stopped already.
        if (ServiceStateNumber(manager_.State(serviceName)) != 1) manager_.Stop(serviceName);
        manager_.Disable(serviceName);
        std::filesystem::remove_all(DropInFolder(serviceName));
        manager_.Reload();
        if (!instanceName.empty())
            std::filesystem::remove_all(InstanceSettingsFolder(paths_.SettingsRoot, instanceName));
        return true;
    } catch (const std::exception& e) {
        error = MessageOf(e);
        return false;
    }
}

bool TServiceInstanceAdmin::StartInstanceService(const std::string& serviceName, std::string& error)
{
    try {
        manager_.Start(serviceName);
        return true;
    } catch (const std::exception& e) {
        error = MessageOf(e);
        return false;
    }
}

bool TServiceInstanceAdmin::StopServiceByName(const std::string& serviceName, std::string& error)
{
    try {
        manager_.Stop(serviceName);
        return true;
    } catch (const std::exception& e) {
        error = MessageOf(e);
        return false;
    }
}

bool TServiceInstanceAdmin::ServiceExists(const std::string& serviceName, std::string& error)
{
    try {
        return manager_.State(serviceName).LoadState == "loaded";
    } catch (const std::exception& e) {
        error = "Error checking existance of the '" + serviceName + "' service:\r\n\r\n" + MessageOf(e);
        return false;
    }
}

int32_t TServiceInstanceAdmin::GetServiceState(const std::string& serviceName, std::string& error)
{
    try {
        return ServiceStateNumber(manager_.State(serviceName));
    } catch (const std::exception& e) {
        error = "Error getting status of the '" + serviceName + "' service:\r\n\r\n" + MessageOf(e);
        return 0;
    }
}

std::vector<TReplicationSvrInst> TServiceInstanceAdmin::EnumInstances()
{
    std::vector<TReplicationSvrInst> instances;
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator(paths_.UnitConfigFolder, code)) {
        std::string name = entry.path().filename().string();
        if (name.size() <= 2 || name.compare(name.size() - 2, 2, ".d") != 0) continue;
        name.resize(name.size() - 2);
        TReplicationSvrInst instance;
        if (!InstanceOfUnit(name, instance.InstanceName)) continue;
        instance.ServiceDescription = DropInDescription(entry.path() / InstanceDropInName);
        // Without our description the folder is not one of our instances.
        if (instance.ServiceDescription.empty()) continue;
        try {
            instance.ServiceName = name;
            instance.DisplayName = instance.ServiceDescription;
            instance.State = ServiceStateNumber(manager_.State(name));
            bool changed = false;
            ReadInstanceSettings(instance, changed);
        } catch (const std::exception&) {
            continue;  // one instance that cannot be read does not hide the others
        }
        instances.push_back(std::move(instance));
    }
    return instances;
}

void TServiceInstanceAdmin::ReadInstanceSettings(TReplicationSvrInst& instance, bool& changed)
{
    TReplicationSrvSettings settings;
    settings.Load(InstanceSettingsFolder(paths_.SettingsRoot, instance.InstanceName));
    const int32_t port = settings.GetPort();
    const std::string folder = settings.GetObServerFolder();
    changed = port != instance.Port || folder != instance.SharedFolder;
    instance.Port = port;
    instance.SharedFolder = folder;
}

bool IsPortFree(int32_t port)
{
    // All local addresses: both families where the computer has IPv6, else IPv4 alone.
    sockaddr_in6 any6{};
    any6.sin6_family = AF_INET6;
    any6.sin6_addr = in6addr_any;
    any6.sin6_port = htons(static_cast<uint16_t>(port));
    sockaddr_in any4{};
    any4.sin_family = AF_INET;
    any4.sin_addr.s_addr = htonl(INADDR_ANY);
    any4.sin_port = htons(static_cast<uint16_t>(port));
    int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr* address = reinterpret_cast<const sockaddr*>(&any6);
    socklen_t length = sizeof any6;
    if (fd < 0) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address = reinterpret_cast<const sockaddr*>(&any4);
        length = sizeof any4;
    }
    if (fd < 0) return true;  // without sockets nothing holds the port
    const bool bound = ::bind(fd, address, length) == 0;
    ::close(fd);
    return bound;
}

}  // namespace orbenta
