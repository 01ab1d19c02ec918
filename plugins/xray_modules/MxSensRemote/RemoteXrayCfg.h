// The settings of a configured remote X-ray device: the server's driver chosen per modality
// (TRemoteXrayCfg), the whole set with its settings-file form (TRemoteXraySettings), the folders of
// the device settings files and the checks of their names.
//
// Where patient data goes is the administrator's to say: a device's settings are read first from
// the machine-wide file "<admin config>/RemoteXray/<instance id>.dat" (only when neither it nor its
// folder can be written by others than root and its owner), then from the user's own file in
// RemoteXraySettingsFolder(), whose values override those. The user's file keeps only what differs
// from the machine-wide file when there is one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"

namespace orbenta {
struct IPersistentValues;
}

namespace orbenta::MxSensRemote {

class TRemoteXrayCfg {
public:
    void Assign(const TRemoteXrayCfg& Source) { *this = Source; }
    void Clear() { *this = TRemoteXrayCfg(); }
    // The eight strings of a value set; absent ones empty. SubModalities in the delimited-text
    // form (items holding blanks, commas or quotes double-quoted).
    void LoadFromValues(IPersistentValues& Values);
    void SaveToValues(IPersistentValues& Values) const;
    // The same eight keys from an ini section of an earlier version.
    void LoadFromIni(const TCustomIniFile& Ini, const std::string& Section);

    std::string DriverPackageFn, DriverID, DriverCfgID, DriverDescription, DisplayText, DropDownValue, Modality;
    TStringList SubModalities;
};

bool operator==(const TRemoteXrayCfg& A, const TRemoteXrayCfg& B);

// What a device's settings file holds, with the defaults of a new device. Times in milliseconds.
struct TRemoteXraySettings {
    // The modalities in the order of Cfgs and of the settings file.
    static constexpr std::array<const char*, 5> ModalityNames = {"Intra", "Pan", "Ceph", "Occl", "Tomo"};

    // The values Values holds replace these; the others stay as they are.
    void ApplyValues(IPersistentValues& Values);
    // All values, or with Base only those that differ from Base's (a modality's set as a whole).
    void SaveToValues(IPersistentValues& Values, const TRemoteXraySettings* Base) const;
    // An earlier version's keys of the module ini: Section and Section + "_<modality>".
    void LoadFromIni(const TCustomIniFile& Ini, const std::string& Section);

    std::string XrayHost;
    int32_t XrayPort = 31000;
    bool LockEnabled = true;
    int32_t WaitForAbortDlg = 60000;
    int32_t WaitForDataTimeOut = 300000;
    int32_t ReadTimeout = 60000;
    int32_t WriteTimeout = 60000;
    std::array<TRemoteXrayCfg, 5> Cfgs;
};

// The machine-wide settings of the file FileName (DeviceSettingsFileName); none when there is no
// such file. A file that others than root and its owner could have changed is refused: logged,
// and none.
std::optional<TRemoteXraySettings> SystemRemoteXraySettings(const std::string& FileName);
// The administrator's folder of the machine-wide files (read only).
std::string RemoteXraySystemSettingsFolder();

// The folder of the device settings files: the host's configuration folder followed by
// "RemoteXray", else the user's configuration folder's "Orbenta/RemoteXray". Created when
// missing and checked to be writable; raises the folder errors otherwise.
std::string RemoteXraySettingsFolder();
// Where an earlier version kept the files (read only to take them over); created like the above.
std::string RemoteXrayUserSettingsFolder();

// The name of a device settings file: the instance id with ".dat". The id comes from an ini and
// must be one plain file-name component; raises "Invalid device instance id '%s'" otherwise.
std::string DeviceSettingsFileName(const std::string& InstanceID);

}  // namespace orbenta::MxSensRemote
