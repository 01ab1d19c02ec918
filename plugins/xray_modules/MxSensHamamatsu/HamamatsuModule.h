// MxSensHamamatsu: the module for the maker's intra-oral sensors, two kinds with two sensor ports
// each (port 0 the small sensor, settings set 1; any other port the large sensor, set 2):
//   the DCam sensors (THamamatsuConnection, THamamatsuDevice) through the DCam driver, an exposure
//   arriving as a TIFF file that becomes an inverted, mirrored and turned 8-bit DIB;
//   the CMOS USB sensors (THamamatsuCmosUsbConnection, THamamatsuCmosUsbDevice) through the CMOS
//   SDK, an exposure arriving as raw 12-bit pixels that go through the "Intra" pre-filters (or a
//   histogram stretch) into an 8-bit DIB.
// Both connections hand the DIB to the host with the pixel size written into its header.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "acquisition/prefilters/PreFiltersCfgList.h"
#include "platform/win/GlobalMemory.h"
#include "plugins/xray_modules/MxSensHamamatsu/CmosUsbSdk.h"
#include "plugins/xray_modules/MxSensHamamatsu/HamamatsuDriver.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxSensHamamatsu {

using namespace MxModuleBase;

inline constexpr const char* HamamatsuModuleName = "Hamamatsu";
inline constexpr const char* HamamatsuDeviceID = "HamamatsuSensor";
inline constexpr const char* HamamatsuCmosDeviceID = "HamamatsuCmosSensor";
inline constexpr const char* IntraPreFiltersName = "Intra";
inline constexpr int32_t LangNoSensorDetected = 1802;

// The DCam settings of one sensor port.
struct THamamatsuPortSettings {
    int32_t DriveMode = 1;
    int32_t DriveModeTimeout = 3000;
    int32_t Gain = 1;
    int32_t Offset = 10;
    int32_t Binning = 0;
    int32_t ModelNumber = 0;
    int32_t CcdType = 0;
    int32_t TriggerPolarity = 1;
    int32_t TriggerMode = 2;
    int32_t CaptureTimeout = 90000;
    bool DoGamma = false;
    double Gamma = 1.0;  // kept and edited, not applied
    bool EnableMedianFilter = true;

    friend bool operator==(const THamamatsuPortSettings&, const THamamatsuPortSettings&) = default;
};

// The CMOS settings of one sensor port.
struct TCmosPortSettings {
    int32_t AcqMode = 2;  // 1 edge detection, 2 fixed integration time
    uint16_t IncidentThreshold = 440;
    uint16_t EndThreshold = 437;
    int32_t IntegrationTime = 750;

    friend bool operator==(const TCmosPortSettings&, const TCmosPortSettings&) = default;
};

// The settings set of a sensor port: 0 for port 0, 1 for any other.
inline size_t PortSet(int32_t Port) { return Port == 0 ? 0 : 1; }

// The driver's settings from a port's record.
void ApplyHamamatsuSettings(const THamamatsuPortSettings& Port);
void ApplyCmosPortSettings(const TCmosPortSettings& Port);

// The exposure's TIFF file as the DIB the host gets: 8-bit, inverted, mirrored top to bottom and
// turned by 90 degrees, with a 3 x 3 median when Median. None when the file does not load (told
// by MessageMode, TiffDib.h).
HGLOBAL LoadHamamatsuTiff(const std::string& FileName, bool Median, uint8_t MessageMode = 2);
// Raw 16-bit pixels (12 significant bits, first row on top) as an 8-bit DIB: through Filters'
// illumination and filters, else a histogram stretch; the pixel size in micrometres goes into the
// header. None when no DIB could be made.
HGLOBAL RawCmosImageToDib(const uint16_t* Buffer, int32_t Width, int32_t Height, double PixelSize,
                          const TPreFiltersCfg* Filters);
// Writes the resolution of PixelSize micrometres into the DIB's header.
void SetDibPixelSize(HGLOBAL Dib, double PixelSize);

class THamamatsuConnection : public TXRayDeviceInfo {
public:
    explicit THamamatsuConnection(TXRayModule* Module);
    ~THamamatsuConnection() override;

    std::string ClassDeviceID() const override { return HamamatsuDeviceID; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    bool DoOpenConnection() override;
    bool DoCloseConnection(bool Force) override;
    void DoStartXray(uint8_t Mode, uint8_t Option) override;
    bool SupportsPortSelection() override { return true; }
    bool GetExposureSoundSupport() override { return true; }
    bool GetCapability11() override { return true; }

    void DriverStateChanged(THamamatsuState NewState, THamamatsuState OldState);
    void ImageFileReady(const std::string& FileName, double PixelSize);

    bool Delivering = false;
    THamamatsuPortSettings PortSettings;

private:
    void Detach();
};

class THamamatsuCmosUsbConnection : public TXRayDeviceInfo, public IXRayDeviceSimulation {
public:
    explicit THamamatsuCmosUsbConnection(TXRayModule* Module);
    ~THamamatsuCmosUsbConnection() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    std::string ClassDeviceID() const override { return HamamatsuCmosDeviceID; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    bool DoOpenConnection() override;
    bool DoCloseConnection(bool Force) override;
    void DoStartXray(uint8_t Mode, uint8_t Option) override;
    bool SupportsPortSelection() override { return true; }
    bool SupportsMultiXray() override { return true; }
    bool GetExposureSoundSupport() override { return true; }
    bool GetCapability11() override { return true; }

    // ---- IXRayDeviceSimulation ----
    void SimulateStartXray(uint8_t XrayMode, uint8_t Option) override;
    void SimulateStopXray() override;
    void SimulateExposure() override;

    void CmosStateChanged(TCmosUsbState OldState, TCmosUsbState NewState);
    void CmosImageReady(const uint16_t* Buffer, int32_t Width, int32_t Height, double PixelSize, bool& Rearm);

    bool Delivering = false;
    bool Rearm = false;
    TCmosPortSettings PortSettings;

private:
    void Detach();
};

class THamamatsuDevice : public TXRayDeviceInstance {
public:
    THamamatsuDevice(TXRayModule* Module, bool ShowError);

    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    void InitDefaults() override;
    // The CCD-type names of both ports (model names without CCD-type support), a line apart.
    std::string DisplayName() override;
    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;

    std::array<THamamatsuPortSettings, 2> Ports;
};

class THamamatsuCmosUsbDevice : public TXRayDeviceInstance {
public:
    THamamatsuCmosUsbDevice(TXRayModule* Module, bool ShowError);

    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    void InitDefaults() override;
    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;

    // The list back to one "Intra" set with the module's defaults.
    void ResetPreFilters();

    std::string SdkPath;
    int32_t UsbProductId = 0x4400;
    std::array<TCmosPortSettings, 2> Ports;
    TPreFiltersCfgList PreFilters;
};

class THamamatsuModule : public TXRayModule {
public:
    explicit THamamatsuModule(IMxXRayModuleManager* Host);

    std::string ModuleName() const override { return HamamatsuModuleName; }
    std::string ModuleCode() const override { return "HAMA"; }
    TXRayModule* NewOfSameClass(IMxXRayModuleManager* Host) const override { return new THamamatsuModule(Host); }
    std::unique_ptr<TXRayDeviceInstance> MakeDeviceInstance(const std::string& DeviceID) override;
    void LoadLegacySettings(IInformConfig*, const TCustomIniFile&, const std::string&) override {}
    void DoClose() override;
    // A DCam sensor when its camera library is installed and the configuration has room for it.
    bool DoDetectDevices(IInformConfig* Config) override;
    // The maker's installer is a Windows program: nothing is run here.
    bool DoInstallDriver(IInformConfig* Config, const std::string& SourceFolder, const std::string& TargetFolder) override;
};

// Frees the library's driver and SDK (the library is about to go).
void ReleaseHamamatsuDrivers();

}  // namespace orbenta::MxSensHamamatsu
