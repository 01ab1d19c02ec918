// What the Trophy acquisition library answers to "querydevices" and "querylines": the devices
// serving a sensor type and the lines of a device. Sensor types are the vendor's modality codes
// ("IO", "PANO", "CEPH", "CR", "3D", "VL", "SC").
#pragma once

#include <string>
#include <vector>

#include <pugixml.hpp>

namespace orbenta::ObDrvAcqKodak {

struct TDeviceIdInfo {
    std::string DeviceId;
    std::vector<std::string> SensorTypes;
};

class TQueryDevices {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const TDeviceIdInfo& Item(int Index) const { return items_.at(static_cast<size_t>(Index)); }
    void Clear() { items_.clear(); }
    void Add(TDeviceIdInfo Device) { items_.push_back(std::move(Device)); }

private:
    std::vector<TDeviceIdInfo> items_;
};

struct TLineInfo {
    std::string LineId;
    std::string Name;
    std::string SerialNumber;
    std::string DisplayModeName;
    bool AsyncSupport = false;
    std::string SynchronizationModeName;
    std::vector<std::string> SensorTypes;

    // Case-insensitive.
    bool HasSensorType(const std::string& SensorType) const;
};

class TQueryLineDevice {
public:
    std::string DeviceId;

    int Count() const { return static_cast<int>(items_.size()); }
    const TLineInfo& Item(int Index) const { return items_.at(static_cast<size_t>(Index)); }
    void Add(TLineInfo Line) { items_.push_back(std::move(Line)); }

private:
    std::vector<TLineInfo> items_;
};

class TQueryLineDevices {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const TQueryLineDevice& Item(int Index) const { return items_.at(static_cast<size_t>(Index)); }
    void Clear() { items_.clear(); }
    void Add(TQueryLineDevice Device) { items_.push_back(std::move(Device)); }

private:
    std::vector<TQueryLineDevice> items_;
};

// The "devices" child of an answer's "acquisition" node, read into Devices (cleared first).
void ReadQueryDevices(const pugi::xml_node& Acquisition, TQueryDevices& Devices);
// The same for "querylines".
void ReadQueryLines(const pugi::xml_node& Acquisition, TQueryLineDevices& Lines);

}  // namespace orbenta::ObDrvAcqKodak
