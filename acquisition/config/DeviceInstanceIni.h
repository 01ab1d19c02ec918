// A device connection's settings as the device instance of its module: the module reads an
// instance from section "<module>;<n>" (section "Settings" of the stored text, with the
// connection's ID and type) and gives its configuration back in the same layout.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

class TDbDeviceConnection;
class TObMemIniFile;

// Every section of the connection's settings into Ini, its section "Settings" as the module's
// instance Number with "InstanceID" (the ConnectionID) and "DeviceID".
void AddDeviceInstance(const TDbDeviceConnection& Connection, int32_t Number, TObMemIniFile& Ini);

// The module's whole configuration of one device (what ModuleName wrote into Ini, instance 0)
// as a connection's settings: instance 0 back as section "Settings" with "DeviceIdentifier",
// the module's "InstanceCount" left out. Description is set to the instance's description.
std::string ConnectionSettingsOf(TObMemIniFile& Ini, const std::string& ModuleName, const std::string& Identifier,
                                 std::string& Description);

}  // namespace orbenta
