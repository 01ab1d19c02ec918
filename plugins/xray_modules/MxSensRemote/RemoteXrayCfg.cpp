/*
 * Moves the settings of a remote device between memory, a value set and an ini section, and works
 * out the folders and file names where they are kept. Tables that pair a stored key with a member
 * pointer drive the loops, so loading, saving and comparing cover the same fields. The layers meet
 * in ApplyValues, which changes only what a value set holds, and in SaveToValues, which can leave
 * out what equals a base set. Asking for either user folder also creates it, logs it and tests it
 * for writing.
 */
#include "plugins/xray_modules/MxSensRemote/RemoteXrayCfg.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "foundation/system/SystemQueries.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "foundation/util/TextUtils.h"
#include "foundation/values/HvxPersistentValuesFactory.h"
#include "foundation/values/HvxPersistentValuesIntf.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/ProgramFiles.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::MxSensRemote {
namespace {

// Ties one stored key to the string member it fills, so that one loop can serve every text field.
struct TCfgKey {
    const char* Name;
    std::string TRemoteXrayCfg::* Field;
};

// A field added here is at once loaded, saved, read from the ini and compared. SubModalities is
// missing because it is a string list, not a std::string; the four functions that use this table
// treat it separately.
constexpr TCfgKey kTextKeys[] = {
    {"DriverPackageFn", &TRemoteXrayCfg::DriverPackageFn}, {"DriverID", &TRemoteXrayCfg::DriverID},
    {"DriverCfgID", &TRemoteXrayCfg::DriverCfgID},         {"DropDownValue", &TRemoteXrayCfg::DropDownValue},
    {"Modality", &TRemoteXrayCfg::Modality},               {"DriverDescription", &TRemoteXrayCfg::DriverDescription},
    {"DisplayText", &TRemoteXrayCfg::DisplayText},
};

// Creates Folder when missing, logs it and checks that it can be written.
std::string PreparedFolder(const std::string& Folder, const char* CreateError, const char* LogPrefix)
{
    // With an error_code the calls report instead of throwing filesystem_error. create_directories
    // also makes missing parents and clears the code on success, so the test after it sees that
    // call's result only.
    std::error_code error;
    if (!std::filesystem::is_directory(Folder, error)) {
        std::filesystem::create_directories(Folder, error);
        if (error) throw Exception(std::string(CreateError) + "\r\n\r\n" + Folder + "\r\n\r\n" + error.message());
    }
    LogDatabase(LogPrefix + Folder, 1);
    // Tested for an existing folder too, so that a read-only one is reported when the folder is
    // asked for and not when a file is written later.
    std::string writeError;
    if (!CheckFolderWritable(Folder, writeError))
        throw Exception("Orbenta Remote Xray settings directory is not writable: " + writeError);
    return Folder;
}

}  // namespace

// Absent keys become empty strings, so the stored set replaces this one completely and nothing of
// the former choice stays behind.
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

// Decides in TRemoteXraySettings::SaveToValues whether a modality is written, so a field left out
// here would lose its changes when only differences are saved.
bool operator==(const TRemoteXrayCfg& A, const TRemoteXrayCfg& B)
{
    for (const TCfgKey& key : kTextKeys)
        if (A.*key.Field != B.*key.Field) return false;
    return A.SubModalities.Equals(B.SubModalities);
}

// ---- the whole set ----

namespace {

template <typename T>
using TSettingsField = T TRemoteXraySettings::*;

struct TIntegerKey {
    const char* Name;
    TSettingsField<int32_t> Field;
};

// Keys of the value-set form. LoadFromIni does not use this table, since it needs its own defaults
// and one other spelling.
constexpr TIntegerKey kIntegerKeys[] = {
    {"XrayPort", &TRemoteXraySettings::XrayPort},
    {"WaitForAbortDlg", &TRemoteXraySettings::WaitForAbortDlg},
    {"ReadTimeout", &TRemoteXraySettings::ReadTimeout},
    {"WriteTimeout", &TRemoteXraySettings::WriteTimeout},
    {"WaitForDataTimeOut", &TRemoteXraySettings::WaitForDataTimeOut},
};

}  // namespace

// Each present value is passed as the default of its own read, so a missing key changes nothing.
// If the machine-wide file sets XrayPort to 32000 and the user's file holds only XrayHost, the
// port stays 32000.
void TRemoteXraySettings::ApplyValues(IPersistentValues& Values)
{
    XrayHost = Values.GetString("XrayHost", XrayHost);
    LockEnabled = Values.GetBoolean("LockEnabled", LockEnabled);
    for (const TIntegerKey& key : kIntegerKeys) this->*key.Field = Values.GetInteger(key.Name, this->*key.Field);
    for (size_t i = 0; i < Cfgs.size(); ++i) {
        // A modality is taken over as a whole or not at all. This keeps a driver from one file
        // from being combined with the configuration id of another.
        if (!Values.HasValue(ModalityNames[i])) continue;
        Cfgs[i].Clear();
        Cfgs[i].LoadFromValues(*Values.GetValues(ModalityNames[i], false));
    }
}

// A value equal to Base is not written, so a later change of that value in the machine-wide file
// still reaches the device. An emptied modality differs from a filled one in Base and is therefore
// written, which lets it override.
void TRemoteXraySettings::SaveToValues(IPersistentValues& Values, const TRemoteXraySettings* Base) const
{
    if (Base == nullptr || XrayHost != Base->XrayHost) Values.SetString("XrayHost", XrayHost);
    if (Base == nullptr || LockEnabled != Base->LockEnabled) Values.SetBoolean("LockEnabled", LockEnabled);
    for (const TIntegerKey& key : kIntegerKeys)
        if (Base == nullptr || this->*key.Field != Base->*key.Field) Values.SetInteger(key.Name, this->*key.Field);
    for (size_t i = 0; i < Cfgs.size(); ++i)
        if (Base == nullptr || !(Cfgs[i] == Base->Cfgs[i]))
            Cfgs[i].SaveToValues(*Values.GetValues(ModalityNames[i], true));
}

// Unlike ApplyValues, missing keys reset the members. The defaults given here repeat the member
// initialisers in the class and have to change together with them.
void TRemoteXraySettings::LoadFromIni(const TCustomIniFile& Ini, const std::string& Section)
{
    XrayHost = Ini.ReadString(Section, "XrayHost", "");
    XrayPort = Ini.ReadInteger(Section, "XrayPort", 31000);
    LockEnabled = Ini.ReadBool(Section, "LockEnabled", true);
    WaitForAbortDlg = Ini.ReadInteger(Section, "WaitForAbortDlg", 60000);
    ReadTimeout = Ini.ReadInteger(Section, "ReadTimeout", 60000);
    WriteTimeout = Ini.ReadInteger(Section, "WriteTimeout", 60000);
    // The earlier version spelt this key with a small "o".
    WaitForDataTimeOut = Ini.ReadInteger(Section, "WaitForDataTimeout", 300000);
    // For a section "X" the five sets are read from "X_Intra", "X_Pan", "X_Ceph", "X_Occl" and
    // "X_Tomo".
    for (size_t i = 0; i < Cfgs.size(); ++i) Cfgs[i].LoadFromIni(Ini, Section + "_" + ModalityNames[i]);
}

std::string RemoteXraySystemSettingsFolder() { return SystemFolderPath(TSystemFolder::AdminConfig) + "/RemoteXray"; }

std::optional<TRemoteXraySettings> SystemRemoteXraySettings(const std::string& FileName)
{
    const std::string path = RemoteXraySystemSettingsFolder() + "/" + FileName;
    std::error_code error;
    // A lookup that fails counts as no file, without a log entry.
    if (!std::filesystem::exists(path, error)) return std::nullopt;
    std::string problem;
    const int fd = OpenTrustedProgramFile(path, "settings file", problem);
    if (fd < 0) {
        LogDevice(problem, 1);
        return std::nullopt;
    }
    // Closes the descriptor on return and also when loading throws. It is set up after the test
    // for a negative fd, so it always has an open one.
    struct TCloseFd {
        int Fd;
        ~TCloseFd() { ::close(Fd); }
    } closeFd{fd};
    IntfPtr<IPersistentValues> values = PvFactory().CreateValues(std::string());
    // Reads by way of the descriptor that was checked, not by opening path a second time, so fd
    // must stay open until this call is done.
    values->LoadFromFile(OpenFileName(fd));
    // Starts from the defaults of a new device, so the result is complete and can serve as Base
    // even if the file holds one key.
    TRemoteXraySettings settings;
    settings.ApplyValues(*values);
    return settings;
}

std::string RemoteXraySettingsFolder()
{
    std::string folder;
    if (IConfigLink* link = MxModuleBase::PluginLink()) link->GetConfigFolder(folder);
    // An empty folder means that there is no link or that the link named none; both lead to the
    // user's configuration folder.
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
    // The length 3 makes the zero character part of the set; without it the string would end
    // before that character. An id that MakeFileNameSafe would change is refused, not rewritten,
    // because two ids could otherwise end up with the same file. So "a/b" raises, while an
    // accepted "42" gives "42.dat".
    const bool plain = !InstanceID.empty() && InstanceID != "." && InstanceID != ".." &&
                       InstanceID.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
                       MakeFileNameSafe(InstanceID) == InstanceID;
    if (!plain) throw Exception(Format("Invalid device instance id '%s'", InstanceID));
    return InstanceID + ".dat";
}

}  // namespace orbenta::MxSensRemote
