// The Cygnus 4 module's road to the MPSe sensor box: the configured device TMpseSensor keeps the
// box's addresses and the filters of each CCD sensor type; the connection TMpseSensorConnection
// hands the addresses to the library's one MPS4 driver (Mps4Driver.h), turns the driver's states
// into acquisition states and button looks and each image it reports into an 8-bit image for the
// host (MpseImageRoad.h). The connection takes no device lock.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "plugins/xray_modules/MxSensCygnus4/Mps4Driver.h"
#include "plugins/xray_modules/MxSensCygnus4/MpseImageRoad.h"
#include "plugins/xray_modules/common/DeviceInfo.h"
#include "plugins/xray_modules/common/DeviceInstance.h"

namespace orbenta::MxSensCygnus4 {

using namespace MxModuleBase;

inline constexpr const char* MpseSensorID = "Progeny MPSe/VisionDX";

// Indexed by the CCD type the driver reports: 0 CCD76, 1 CCD78, 2 CCD38.
using TMpseFilters = std::array<TMpseFilterSettings, 3>;

// The seven filter keys of each CCD type ("<key><CCD type name>") in Section, the types in the
// order CCD38, CCD76, CCD78; absent keys give the defaults.
void ReadMpseFilters(const TCustomIniFile& Ini, const std::string& Section, TMpseFilters& Filters);
void WriteMpseFilters(TCustomIniFile& Ini, const std::string& Section, const TMpseFilters& Filters);

class TMpseSensor : public TXRayDeviceInstance {
public:
    TMpseSensor(TXRayModule* Module, bool ShowError);

    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    void InitDefaults() override;
    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;

    TMpseFilters Filters;
    std::string HostIP = Mps4FactoryHostAddress;
    // Empty: the driver's plain session start.
    std::string LocalIP;
    int32_t HostPort = 104;
    int32_t LocalPort = 1000;
    // Milliseconds; kept and edited, the driver's own time-outs apply.
    int32_t ResponseTimeOut = 30000;
};

class TMpseSensorConnection : public TXRayDeviceInfo {
public:
    explicit TMpseSensorConnection(TXRayModule* Module);
    // Leaves the driver without handlers of this connection.
    ~TMpseSensorConnection() override;

    std::string ClassDeviceID() const override { return MpseSensorID; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    bool DoOpenConnection() override;
    bool DoCloseConnection(bool Force) override;
    void DoStartXray(uint8_t XrayMode, uint8_t Option) override;
    bool SupportsMultiXray() override { return true; }
    bool GetExposureSoundSupport() override { return true; }

    void DriverStateChanged(uint16_t PreviousState);
    void ImageReady(const uint16_t* Data, double PixelSizeX, double PixelSizeY, int32_t Height, int32_t Width,
                    int32_t CcdType);

private:
    TMpseSensor* ActiveSensor() const { return dynamic_cast<TMpseSensor*>(ActiveInstance); }
};

// The library's one MPS4 driver, made on first need; nullptr when it does not exist and Create is
// false.
TMps4Driver* SharedMps4Driver(bool Create);
// Frees the library's driver (its destruction ends the sensor box session).
void FreeSharedMps4Driver();
// The environment the shared driver is made with (the default one unless changed before).
TMps4DriverEnvironment& SharedMps4DriverEnvironment();
// Leaves the driver without handlers.
void ClearMps4DriverHandlers(TMps4Driver& Driver);

}  // namespace orbenta::MxSensCygnus4
