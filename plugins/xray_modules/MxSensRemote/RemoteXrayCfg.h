// The settings of a configured remote X-ray device: the server's driver chosen per modality
// (TRemoteXrayCfg), the folders of the device settings files and the checks of their names.
#pragma once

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
