/*
 * Names, loads and saves the settings of one server instance. The instance name gives the settings
 * name, which gives the folder that the caller passes to Load and Save. Getters and setters are
 * generated by three macros and work directly on the current value list, so a change reaches the
 * file only through Save.
 */
#include "replication/server/ReplicationSrvSettings.h"

#include <algorithm>
#include <filesystem>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"

namespace orbenta {

std::string ServerSettingsName(const std::string& instanceName)
{
    if (instanceName.empty()) return "ObReplicationServer";
    return Format("%s_%s", "ObReplicationServer", instanceName);
}

bool IsValidInstanceName(const std::string& name)
{
    // The empty name fails here although it stands for the default instance, so a caller that
    // allows the default must test for it first.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    // The ranges are spelled out so that the locale has no say: "clinic_2" passes, while
    // "clinic-2" and names with accented letters fail.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::string InstanceSettingsFolder(const std::string& root, const std::string& instanceName)
{
    // With root "/var/lib" and instance "north" this gives "/var/lib/ObReplicationServer_north";
    // an empty instance gives "/var/lib/ObReplicationServer".
    return (std::filesystem::path(root) / ServerSettingsName(instanceName)).string();
}

TReplicationSrvSettings::TReplicationSrvSettings() : TPersistentValuesClass(false)
{
    // Starts with an empty list so that the getters have something to read and return their
    // defaults before Load.
    SetValues(PvFactory().CreateValues("TReplicationSrvSettings").get(), false);
}

void TReplicationSrvSettings::Load(const std::string& folder)
{
    // The file is read into a new list that replaces the current one only at the end. If reading
    // raises, the old settings stay in force, and no key of an earlier load survives a successful
    // one.
    IntfPtr<IPersistentValues> values = PvFactory().CreateValues("TReplicationSrvSettings");
    const std::string path = (std::filesystem::path(folder) / FileName).string();
    std::error_code error;
    if (std::filesystem::exists(path, error)) values->LoadFromFile(path);
    SetValues(values.get(), false);
}

void TReplicationSrvSettings::Save(const std::string& folder)
{
    // The folder must exist before the file can be written. Any code but 0 is a system error and
    // stops the save with its message.
    if (const int code = MakeFolders(folder); code != 0)
        throw Exception(Format("Cannot create directory %s: %s", folder, SysErrorMessage(code)));
    Values()->SaveToFile((std::filesystem::path(folder) / FileName).string());
}

// The setting's name is also its key in the file, through #Name. Renaming a setting therefore
// makes values saved under the old name read as the default.
#define OB_INTEGER_SETTING(Name, Default)                                                   \
    int32_t TReplicationSrvSettings::Get##Name() { return Values()->GetInteger(#Name, Default); } \
    void TReplicationSrvSettings::Set##Name(int32_t value) { Values()->SetInteger(#Name, value); }
// Text settings take no default of their own; a missing key reads as empty text.
#define OB_TEXT_SETTING(Name)                                                                          \
    std::string TReplicationSrvSettings::Get##Name() { return Values()->GetString(#Name, std::string()); } \
    void TReplicationSrvSettings::Set##Name(const std::string& value) { Values()->SetString(#Name, value); }
#define OB_BOOLEAN_SETTING(Name, Default)                                                 \
    bool TReplicationSrvSettings::Get##Name() { return Values()->GetBoolean(#Name, Default); } \
    void TReplicationSrvSettings::Set##Name(bool value) { Values()->SetBoolean(#Name, value); }

// This line defines GetPort and SetPort on the key "Port", with 31000 returned when the key is
// missing. A new setting needs a line here and both declarations in the class.
OB_INTEGER_SETTING(Port, 31000)
OB_INTEGER_SETTING(WaitForDataTimeOut, 300000)
OB_INTEGER_SETTING(ReadTimeOut, 60000)
OB_INTEGER_SETTING(WriteTimeOut, 60000)
OB_TEXT_SETTING(ObServerFolder)
OB_TEXT_SETTING(LogDirectory)
OB_INTEGER_SETTING(MinLogLevel, 1)
OB_BOOLEAN_SETTING(LogReplication, true)
OB_BOOLEAN_SETTING(LogDatabase, false)
OB_BOOLEAN_SETTING(LogOrbentaServer, false)
OB_TEXT_SETTING(Address)
OB_INTEGER_SETTING(MaxConnections, 100)
OB_INTEGER_SETTING(HandshakeTimeOut, 10000)
OB_TEXT_SETTING(CertificateFile)
OB_TEXT_SETTING(KeyFile)
OB_TEXT_SETTING(SiteSecretFile)

#undef OB_INTEGER_SETTING
#undef OB_TEXT_SETTING
#undef OB_BOOLEAN_SETTING

}  // namespace orbenta
