// The Cygnus 4 module's connections and configured devices that reach their sensors through the
// SDK driver (ProgenySdkDriver.h): the VisionDX 500, the VisionDX 600, the ClearVision and any
// other device of the vendor's suite. A start steps the library's one driver up to waiting for the
// image; its state changes set the acquisition state, its messages the button's text while it
// waits for the device, and its image goes the image road (ProgenyImageRoad.h) to the host.
// These connections take no device lock.
#pragma once

#include <memory>
#include <string>

#include "acquisition/prefilters/PreFiltersCfgList.h"
#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkDriver.h"
#include "plugins/xray_modules/common/DeviceInfo.h"
#include "plugins/xray_modules/common/DeviceInstance.h"

namespace orbenta::MxSensCygnus4 {

using namespace MxModuleBase;

inline constexpr const char* ProgenyDx500ID = "ProgenyVisionDX500";
inline constexpr const char* ProgenyDx600ID = "ProgenyVisionDX600";
inline constexpr const char* ProgenyClearVisionID = "Progeny ClearVision sensor";
inline constexpr const char* ProgenyGenericDeviceID = "Progeny Vision DX sensor";

// The pixel size of a sensor that names none, micrometres.
inline constexpr double ProgenyDefaultPixelSize = 22.0;

class TProgenySdkDevice;

class TProgenySdkConnection : public TXRayDeviceInfo {
public:
    TProgenySdkConnection(TXRayModule* Module, std::string DefaultNameV1, std::string DefaultNameV2);
    // Leaves the driver without handlers of this connection.
    ~TProgenySdkConnection() override;

    bool DoOpenConnection() override;
    bool DoCloseConnection(bool Force) override;
    void DoStartXray(uint8_t XrayMode, uint8_t Option) override;
    void DoStopXray() override;
    bool GetExposureSoundSupport() override { return true; }

    // The pixel size of an image of Width x Height, micrometres.
    virtual bool GetPixelSize(int32_t Width, int32_t Height, double& PixelSizeX, double& PixelSizeY) = 0;

    void DriverStateChanged(ProgenyDriverDxState OldState, ProgenyDriverDxState NewState);
    void DriverMessage(const std::string& Text);
    void ImageReceived(const TProgenyImageInfo* Image);

    // The active configured device when it is one of these; else nullptr.
    TProgenySdkDevice* ActiveDevice() const;

    // The device to select when the configured device names none, with SDK1 and with SDK2.
    std::string DefaultNameV1;
    std::string DefaultNameV2;

private:
    // The driver's handlers lead to this connection.
    void BindDriver(TProgenySdkDriver& Driver);
};

class TProgenyDx500Connection : public TProgenySdkConnection {
public:
    explicit TProgenyDx500Connection(TXRayModule* Module);
    std::string ClassDeviceID() const override { return ProgenyDx500ID; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    bool GetPixelSize(int32_t Width, int32_t Height, double& PixelSizeX, double& PixelSizeY) override;
};

class TProgenyDx600Connection : public TProgenySdkConnection {
public:
    explicit TProgenyDx600Connection(TXRayModule* Module);
    std::string ClassDeviceID() const override { return ProgenyDx600ID; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    bool GetPixelSize(int32_t Width, int32_t Height, double& PixelSizeX, double& PixelSizeY) override;
};

class TProgenyClearVisionConnection : public TProgenySdkConnection {
public:
    explicit TProgenyClearVisionConnection(TXRayModule* Module);
    std::string ClassDeviceID() const override { return ProgenyClearVisionID; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    bool GetPixelSize(int32_t Width, int32_t Height, double& PixelSizeX, double& PixelSizeY) override;
};

// Any device the suite lists: its name and pixel size come from the configured device.
class TProgenyGenericDeviceConnection : public TProgenySdkConnection {
public:
    explicit TProgenyGenericDeviceConnection(TXRayModule* Module);
    std::string ClassDeviceID() const override { return ProgenyGenericDeviceID; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    // The active device's PixSzX and PixSzY, each 0 taken as ProgenyDefaultPixelSize.
    bool GetPixelSize(int32_t Width, int32_t Height, double& PixelSizeX, double& PixelSizeY) override;
};

class TProgenySdkDevice : public TXRayDeviceInstance {
public:
    // With the pre-filter set "Intra".
    TProgenySdkDevice(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID);

    void InitDefaults() override;
    bool DoOpenDevice() override;
    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    // The settings frame of the devices of fixed kind.
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;

    // The SDK applies its own image filters.
    bool UseFilters = true;
    // The SDK device to select; empty: the connection's default name.
    std::string DeviceName;
    // Micrometres, the generic device only; 0 means ProgenyDefaultPixelSize.
    double PixSzX = 0.0;
    double PixSzY = 0.0;
    // The folder the SDK lies in; empty: the module's vendor folder.
    std::string SdkPath;
    // Kept in the module ini's "Prefilters_<name>" sections, which all devices of the module share.
    TPreFiltersCfgList PreFilters;
};

class TProgenyVisionDx500 : public TProgenySdkDevice {
public:
    TProgenyVisionDx500(TXRayModule* Module, bool ShowError) : TProgenySdkDevice(Module, ShowError, ProgenyDx500ID) {}
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
};

class TProgenyVisionDx600 : public TProgenySdkDevice {
public:
    TProgenyVisionDx600(TXRayModule* Module, bool ShowError) : TProgenySdkDevice(Module, ShowError, ProgenyDx600ID) {}
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
};

class TProgenyClearVision : public TProgenySdkDevice {
public:
    TProgenyClearVision(TXRayModule* Module, bool ShowError)
        : TProgenySdkDevice(Module, ShowError, ProgenyClearVisionID)
    {
    }
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
};

class TProgenyGenericDevice : public TProgenySdkDevice {
public:
    TProgenyGenericDevice(TXRayModule* Module, bool ShowError)
        : TProgenySdkDevice(Module, ShowError, ProgenyGenericDeviceID)
    {
    }
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;
};

}  // namespace orbenta::MxSensCygnus4
