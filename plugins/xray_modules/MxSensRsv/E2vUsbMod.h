// The RSV3 USB intra-oral sensor as a connection of the RSV module: the library's one IO USB
// sensor driver (TE2vIoXrayUsbDriver, shared with the configuration frames) climbs to waiting for
// an exposure when the host opens the connection; each raw frame it reads goes through the RSV3
// image pipeline (Rsv3Image.h) to the host. The input form's two port buttons choose the small
// sensor (port 0, parameter set 1) or the large ones (set 2). The connection also takes a
// simulated exposure from the host's simulation images, with no sensor library loaded.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "acquisition/prefilters/PreFiltersCfgList.h"
#include "plugins/driver_packages/common/e2vio/E2vIoRecords.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxSensRsv {

using namespace MxModuleBase;

inline constexpr const char* Rsv3DeviceID = "RSV3";
inline constexpr const char* Rsv3KeyPrefix = "Rsv3";
inline constexpr int32_t DefaultMaxArmedTime = 180000;

// Driver state to acquisition state (0 idle, 1 preparing, 3 exposing, 6 image arriving).
uint8_t E2vAcquireStateOf(int32_t OldState, int32_t NewState);

class TE2vUsbSensorBase;

class TE2vUsbConnectionBase : public TXRayDeviceInfo, public IXRayDeviceSimulation {
public:
    TE2vUsbConnectionBase(TXRayModule* Module, const std::string& Description, const std::string& Name);
    // Takes its handlers off the driver.
    ~TE2vUsbConnectionBase() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    bool DoOpenConnection() override;
    bool DoCloseConnection(bool Force) override;
    bool GetAutoAcquireSupport(bool& Forced, bool& Default) override;
    bool SupportsPortSelection() override { return true; }
    bool GetExposureSoundSupport() override { return true; }

    void SimulateStartXray(uint8_t XrayMode, uint8_t Option) override;
    void SimulateStopXray() override;
    void SimulateExposure() override;

    void DriverStateChanged(int32_t OldState, int32_t NewState);
    // One raw frame of Width x Height samples: the pipeline, then the host.
    void ImageReceived(const uint16_t* Pixels, int32_t Width, int32_t Height, double PixelSize);

    // The sensor port of the last open; -1 before the first.
    int32_t LastSensorPort = -1;

private:
    TE2vUsbSensorBase* ActiveSensor() const;
};

class TRsv3UsbConnection : public TE2vUsbConnectionBase {
public:
    explicit TRsv3UsbConnection(TXRayModule* Module) : TE2vUsbConnectionBase(Module, "RSV3", "RSV3") {}
    std::string ClassDeviceID() const override { return Rsv3DeviceID; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override
    {
        return std::make_unique<TRsv3UsbConnection>(Module);
    }
};

class TE2vUsbSensorBase : public TXRayDeviceInstance {
public:
    TE2vUsbSensorBase(TXRayModule* Module, bool ShowError, const std::string& DeviceID, std::string KeyPrefix);

    void InitDefaults() override;
    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;

    // The "Intra" set of the pre-filters; none when the list has none.
    TPreFiltersCfg* IntraFilters() const { return PreFilters->FindByName("Intra"); }
    // A new list with the one set "Intra" at its defaults (black and white clip 0.1).
    static std::unique_ptr<TPreFiltersCfgList> DefaultPreFilters();

    std::string KeyPrefix;
    std::string SdkPath;
    std::string CalibrationFilesPath;
    bool WarnIfNotCalibrated = true;
    int32_t MaxArmedTime = DefaultMaxArmedTime;
    // Set 1: the small sensor ("Size #1"); set 2: the large ones.
    E2vIo::TE2vSensorParameters Parameters1, Parameters2;
    std::unique_ptr<TPreFiltersCfgList> PreFilters = DefaultPreFilters();
};

class TRsv3UsbSensor : public TE2vUsbSensorBase {
public:
    TRsv3UsbSensor(TXRayModule* Module, bool ShowError)
        : TE2vUsbSensorBase(Module, ShowError, Rsv3DeviceID, Rsv3KeyPrefix)
    {
    }
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override
    {
        return std::make_unique<TRsv3UsbSensor>(Module, true);
    }
};

}  // namespace orbenta::MxSensRsv
