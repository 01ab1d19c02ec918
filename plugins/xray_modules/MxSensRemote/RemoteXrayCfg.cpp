#include "plugins/xray_modules/MxSensRemote/RemoteXrayCfg.h"

#include <filesystem>
#include <system_error>

#include "foundation/system/SystemQueries.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "foundation/util/TextUtils.h"
#include "foundation/values/HvxPersistentValuesIntf.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::MxSensRemote {
namespace {

struct TCfgKey {
    const char* Name;
    std::string TRemoteXrayCfg::* Field;
};

constexpr TCfgKey kTextKeys[] = {
    {"DriverPackageFn", &TRemoteXrayCfg::DriverPackageFn}, {"DriverID", &TRemoteXrayCfg::DriverID},
    {"DriverCfgID", &TRemoteXrayCfg::DriverCfgID},         {"DropDownValue", &TRemoteXrayCfg::DropDownValue},
    {"Modality", &TRemoteXrayCfg::Modality},               {"DriverDescription", &TRemoteXrayCfg::DriverDescription},
    {"DisplayText", &TRemoteXrayCfg::DisplayText},
};

// Creates Folder when missing, logs it and checks that it can be written.
std::string PreparedFolder(const std::string& Folder, const char* CreateError, const char* LogPrefix)
{
    std::error_code error;
    if (!std::filesystem::is_directory(Folder, error)) {
        std::filesystem::create_directories(Folder, error);
        if (error) throw Exception(std::string(CreateError) + "\r\n\r\n" + Folder + "\r\n\r\n" + error.message());
    }
    LogDatabase(LogPrefix + Folder, 1);
    std::string writeError;
    if (!CheckFolderWritable(Folder, writeError))
        throw Exception("Orbenta Remote Xray settings directory is not writable: " + writeError);
    return Folder;
}

}  // namespace

void TRemoteXrayCfg::LoadFromValues(IPersistentValues& Values)
{
    for (const TCfgKey& key : kTextKeys) this->*key.Field = Values.GetString(key.Name, "");
    SubModalities.Clear();
    SubModalities.SetDelimitedText(Values.GetString("SubModalities", ""));
}

void TRemoteXrayCfg::SaveToValues(IPersistentValues& Values) const
{
    for (const TCfgKey& key : kTextKeys) Values.SetString(key.Name, this->*key.Field);
    Values.SetString("SubModalities", SubModalities.DelimitedText());
}

void TRemoteXrayCfg::LoadFromIni(const TCustomIniFile& Ini, const std::string& Section)
{
    for (const TCfgKey& key : kTextKeys) this->*key.Field = Ini.ReadString(Section, key.Name, "");
    SubModalities.Clear();
    SubModalities.SetDelimitedText(Ini.ReadString(Section, "SubModalities", ""));
}

std::string RemoteXraySettingsFolder()
{
    std::string folder;
    if (IConfigLink* link = MxModuleBase::PluginLink()) link->GetConfigFolder(folder);
    folder = folder.empty() ? SystemFolderPath(TSystemFolder::UserConfig) + "/Orbenta/RemoteXray"
                            : IncludeTrailingPathDelimiter(folder) + "RemoteXray";
    return PreparedFolder(folder, "Error creating Remote Xray settings directory", "Settings directory: ");
}

std::string RemoteXrayUserSettingsFolder()
{
    return PreparedFolder(SystemFolderPath(TSystemFolder::UserData) + "/Orbenta/O3/RemoteXray",
                          "Error creating Remote Xray user settings directory", "User settings directory: ");
}

std::string DeviceSettingsFileName(const std::string& InstanceID)
{
    const bool plain = !InstanceID.empty() && InstanceID != "." && InstanceID != ".." &&
                       InstanceID.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
                       MakeFileNameSafe(InstanceID) == InstanceID;
    if (!plain) throw Exception(Format("Invalid device instance id '%s'", InstanceID));
    return InstanceID + ".dat";
}

}  // namespace orbenta::MxSensRemote
