#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyInventory.h"

#include <algorithm>

#include "foundation/util/LogCategories.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyLog.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

std::vector<std::string> ReadSensorTypes(const pugi::xml_node& SensorTypes)
{
    std::vector<std::string> types;
    for (const pugi::xml_node& type : SensorTypes.children("sensortype"))
        if (const std::string id = type.attribute("id").as_string(); !id.empty()) types.push_back(id);
    return types;
}

}  // namespace

bool TLineInfo::HasSensorType(const std::string& SensorType) const
{
    return std::any_of(SensorTypes.begin(), SensorTypes.end(),
                       [&SensorType](const std::string& type) { return SameText(type, SensorType); });
}

void ReadQueryDevices(const pugi::xml_node& Acquisition, TQueryDevices& Devices)
{
    Devices.Clear();
    const pugi::xml_node devices = Acquisition.child("devices");
    if (!devices) {
        TrophyLog("devices node not found");
        return;
    }
    TrophyLog("devices node found");
    for (const pugi::xml_node& device : devices.children("device")) {
        TrophyLog("device node found");
        TDeviceIdInfo info;
        info.DeviceId = device.attribute("id").as_string();
        TrophyLog("device id: " + info.DeviceId);
        if (const pugi::xml_node types = device.child("sensortypes")) {
            TrophyLog("sensortypes node found");
            info.SensorTypes = ReadSensorTypes(types);
        }
        Devices.Add(std::move(info));
    }
}

void ReadQueryLines(const pugi::xml_node& Acquisition, TQueryLineDevices& Lines)
{
    Lines.Clear();
    for (const pugi::xml_node& device : Acquisition.child("devices").children("device")) {
        TQueryLineDevice lineDevice;
        lineDevice.DeviceId = device.attribute("id").as_string();
        for (const pugi::xml_node& line : device.child("lines").children("line")) {
            TLineInfo info;
            info.LineId = line.attribute("id").as_string();
            info.Name = line.attribute("name").as_string();
            info.SerialNumber = line.attribute("serialnumber").as_string();
            info.DisplayModeName = line.child("displayMode").attribute("name").as_string();
            info.SynchronizationModeName = line.child("synchronizationmode").attribute("name").as_string();
            info.AsyncSupport = std::string_view(line.child("asyncsupport").attribute("value").as_string()) == "1";
            info.SensorTypes = ReadSensorTypes(line.child("sensortypes"));
            lineDevice.Add(std::move(info));
        }
        Lines.Add(std::move(lineDevice));
    }
}

}  // namespace orbenta::ObDrvAcqKodak
