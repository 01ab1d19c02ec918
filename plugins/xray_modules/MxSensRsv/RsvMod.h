// MxSensRsv: the X-ray module of the RSV intra-oral sensors. Two connection types are offered,
// in this order: the RSV HD sensor box over a Bluetooth serial port ("RsvHd", TRsvHdDriver) and
// the RSV3 USB sensor ("RSV3", E2vUsbMod.h). The USB variant of the RSV HD box is built and its
// configured sensors are known by device ID, but it is not offered. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "plugins/xray_modules/MxSensRsv/RsvHDDrv.h"
#include "plugins/xray_modules/MxSensRsv/RsvHdUsbDrv.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxSensRsv {

using namespace MxModuleBase;

inline constexpr const char* RsvModuleName = "RSV";
inline constexpr const char* RsvHdWirelessDeviceID = "RSVHD Sensor";
inline constexpr const char* RsvHdUsbDeviceID = "RSVHDUSB";
// Boxes below this firmware revision speak the old protocol.
inline constexpr int32_t RsvHdNewProtocolRevision = 0x320;
inline constexpr const char* FirmwareNotSetText =
    "RSV-HD firmware version not set: Please open the sensor configuration and open the information window to set "
    "it.";

// An RSV HD box's BMP image file as a packed DIB handed to the host through Connection, with the
// RSV HD arguments (19 micrometres unless the driver says otherwise); false when the file is no
// bitmap.
bool DeliverRsvHdBitmap(TXRayDeviceInfo& Connection, const std::string& FileName, double PixelSize);

class TRsvHdWirelessConnection : public TXRayDeviceInfo {
public:
    explicit TRsvHdWirelessConnection(TXRayModule* Module);
    // Frees the library's wireless driver.
    ~TRsvHdWirelessConnection() override;

    std::string ClassDeviceID() const override { return RsvHdWirelessDeviceID; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override
    {
        return std::make_unique<TRsvHdWirelessConnection>(Module);
    }
    bool DoOpenConnection() override;
    bool DoCloseConnection(bool Force) override;
    bool GetExposureSoundSupport() override { return true; }

    void DriverStateChanged(TRsvHdDriver& Driver);
    void AcquireStateChanged(TRsvHdDriver& Driver);
};

class TRsvHdWirelessSensor : public TXRayDeviceInstance {
public:
    TRsvHdWirelessSensor(TXRayModule* Module, bool ShowError);

    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override
    {
        return std::make_unique<TRsvHdWirelessSensor>(Module, true);
    }
    void InitDefaults() override;
    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;

    // The box's information through the library's driver (a temporary one when there is none);
    // success stores the box's revision in FirmwareVersion.
    bool ReadRsvHdInfo(std::string& Text);

    int32_t RsvHdBtCommPort = 0;
    int32_t RsvHdRetries = 5;
    int32_t FirmwareVersion = 0;
};

class TRsvHdUsbConnection : public TXRayDeviceInfo {
public:
    explicit TRsvHdUsbConnection(TXRayModule* Module);
    ~TRsvHdUsbConnection() override;

    std::string ClassDeviceID() const override { return RsvHdUsbDeviceID; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override
    {
        return std::make_unique<TRsvHdUsbConnection>(Module);
    }
    bool DoOpenConnection() override;
    // Lowers the driver's upper target first, so that the descent does not climb back.
    bool DoCloseConnection(bool Force) override;
    bool GetExposureSoundSupport() override { return true; }

    void DriverStateChanged(int32_t OldState, int32_t NewState);
    void ImageReady(const std::string& FileName, double PixelSize);
};

class TRsvHdUsbSensor : public TXRayDeviceInstance {
public:
    TRsvHdUsbSensor(TXRayModule* Module, bool ShowError);

    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override
    {
        return std::make_unique<TRsvHdUsbSensor>(Module, true);
    }
    void InitDefaults() override;
    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;
    bool GetInfo(std::string& Text);

    int32_t RsvUsbPortNumber = 0;
    int32_t RsvUsbRetries = 5;
    int32_t FirmwareVersion = 0;
    std::string RsvSdkPath;
};

class TRsvModule : public TXRayModule {
public:
    explicit TRsvModule(IMxXRayModuleManager* Host);

    std::string ModuleName() const override { return RsvModuleName; }
    std::string ModuleCode() const override { return "RSVHD"; }
    TXRayModule* NewOfSameClass(IMxXRayModuleManager* Host) const override { return new TRsvModule(Host); }
    TDefaultRotations GetToothDefaults() override;
    // Takes the IO USB driver back to loaded.
    void DoClose() override;
    std::unique_ptr<TXRayDeviceInstance> MakeDeviceInstance(const std::string& DeviceID) override;
    void LoadLegacySettings(IInformConfig*, const TCustomIniFile&, const std::string&) override {}
    // An RSV3 sensor when the RSV3 library is installed and the configuration has room for it.
    bool DoDetectDevices(IInformConfig* Config) override;
    // The vendor's installer copies into the Windows installation and system folder: nothing of
    // that here. Logs and answers false.
    bool DoInstallDriver(IInformConfig* Config, const std::string& SourceFolder, const std::string& TargetFolder) override;
};

// What the library's modules share and the library frees at unload.
void ReleaseRsvDrivers();

}  // namespace orbenta::MxSensRsv
