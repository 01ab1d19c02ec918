/*
 * Converts between a connection's stored settings and the numbered instance section its module
 * works with, by renaming one section and adjusting a few keys.
 */
#include "acquisition/config/DeviceInstanceIni.h"

#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/ObMemIniFile.h"
#include "platform/rtl/Format.h"

namespace orbenta {

void AddDeviceInstance(const TDbDeviceConnection& Connection, int32_t Number, TObMemIniFile& Ini)
{
    // The rename happens in a separate ini, so a "Settings" section already present in Ini is not
    // touched. Number 2 of module "Alpha" becomes "Alpha;2".
    TObMemIniFile device;
    device.SetText(Connection.Settings());
    const std::string section = Format("%s;%d", Connection.ModuleName, Number);
    device.RenameSection("Settings", section);
    device.CopyTo(Ini);
    Ini.WriteString(section, "InstanceID", std::to_string(Connection.ConnectionID()));
    Ini.WriteString(section, "DeviceID", Connection.DeviceID);
}

std::string ConnectionSettingsOf(TObMemIniFile& Ini, const std::string& ModuleName, const std::string& Identifier,
                                 std::string& Description)
{
    const std::string section = Format("%s;%d", ModuleName, 0);
    // Read before the rename below, after which this section no longer exists.
    Description = Ini.ReadString(section, "Description", "");
    Ini.DeleteKey(ModuleName, "InstanceCount");
    Ini.RenameSection(section, "Settings");
    Ini.WriteString("Settings", "DeviceIdentifier", Identifier);
    return Ini.GetText();
}

}  // namespace orbenta
