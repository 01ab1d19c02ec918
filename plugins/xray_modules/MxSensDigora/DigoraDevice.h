// The configured devices of the Digora module that use a DSD driver: what their connections read
// when they open and when an image arrives. TDigoraDevice2 keeps the working folder, the automatic
// disconnect and one pre-filter setting per image category the device delivers; the classes below
// it add the switches the connections ask for. Settings keys, frames and the concrete device
// classes build on these.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "acquisition/prefilters/PreFiltersCfgList.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/xray_modules/common/DeviceInstance.h"

namespace orbenta::MxSensDigora {

using namespace MxModuleBase;

class TDigoraDevice2 : public TXRayDeviceInstance {
public:
    // PreFilterNames: the pre-filter settings of the device, one per category it delivers
    // (PreFilterCategoryName).
    TDigoraDevice2(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID,
                   const std::vector<std::string>& PreFilterNames);

    // Automatic disconnect off, both time-outs 40, every pre-filter setting at its defaults.
    void InitDefaults() override;
    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    // The connection's lock by the address registered for the DSD device type.
    bool DoOpenDevice() override;
    std::string GetLockName() override;

    // The DSD device type of the connection; dsdFmx without one.
    uint8_t DsdDeviceType() const;

    // Stored after the device's keys, in sections named by the InstanceID.
    TPreFiltersCfgList PreFilters;
    std::string WorkingDir;  // empty: the driver's own folder
    // A device whose defaults never ran (the FMX's skip these) has them off and 0.
    bool EnableTimeout = false;
    int32_t FirstDisconnectTimeout = 0;  // seconds
    int32_t NextDisconnectTimeout = 0;

protected:
    // The old gamma keys of an earlier version, read once into the pre-filter setting Name.
    void LoadOldGamma(const TCustomIniFile& Ini, const std::string& Name);
    // Marks the old keys read.
    void SaveOldGamma(TCustomIniFile& Ini);
};

// The FMX: an intra-oral plate scanner that may scan by itself.
class TDigoraFmx : public TDigoraDevice2 {
public:
    TDigoraFmx(TXRayModule* Module, bool ShowError);
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    // AutoScan only.
    void InitDefaults() override { AutoScan = true; }
    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    // The FMX driver's auto-scan only; no lock.
    bool DoOpenDevice() override;

    bool AutoScan = true;
};

// The PCT through the shared DSD driver.
class TDigoraPct2 : public TDigoraDevice2 {
public:
    TDigoraPct2(TXRayModule* Module, bool ShowError);
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    void InitDefaults() override;
    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    // The lock, then the PCT driver's auto-scan.
    bool DoOpenDevice() override;

    bool AutoScan = true;
};

// A network scanner with an address of its own; the address is its identifier for the host.
class TDigoraIpBase : public TDigoraDevice2, public IXrayDeviceIdentifier {
public:
    using TDigoraDevice2::TDigoraDevice2;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    std::string GetDeviceIdentifier() override { return IpAddress; }

    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    // The lock, then the address registered for the device type and made the lock name.
    bool DoOpenDevice() override;
    // By the effective address: IpAddress, else the registered one.
    std::string GetLockName() override;
    // "<Description>, <effective address>".
    std::string DisplayName() override;
    std::string EffectiveIp() const;

    std::string IpAddress;  // empty: the address registered for the DSD device type
};

// The Optime.
class TDigoraBaseOpt : public TDigoraIpBase {
public:
    TDigoraBaseOpt(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID);
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;
    // Those of TDigoraDevice2, then DisableMultiConnect true.
    void InitDefaults() override;
    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;

    // Multi-connect is switched off in the vendor's settings before the driver loads.
    bool DisableMultiConnect = true;
};

class TDigoraOpt : public TDigoraBaseOpt {
public:
    TDigoraOpt(TXRayModule* Module, bool ShowError);
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
};

// The Toto unit: no device lock.
class TDigoraToto : public TDigoraDevice2 {
public:
    TDigoraToto(TXRayModule* Module, bool ShowError);
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    void InitDefaults() override {}
    std::string GetLockName() override { return {}; }
};

// The Excel-D.
class TDigoraPdc : public TDigoraDevice2 {
public:
    TDigoraPdc(TXRayModule* Module, bool ShowError);
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    void InitDefaults() override {}
    void SendTestImage();
};

// The Cranex-D.
class TDigoraPpc : public TDigoraDevice2 {
public:
    TDigoraPpc(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID = "Digora Cranex-D");
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    void InitDefaults() override {}
    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;

    bool Simulation = false;
};

// The Cranex-Novus and Cranex-Novus e.
class TDigoraNovus : public TDigoraIpBase {
public:
    TDigoraNovus(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID = "Digora Cranex-Novus");
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    void InitDefaults() override {}
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
};

class TDigoraNovusE : public TDigoraNovus {
public:
    TDigoraNovusE(TXRayModule* Module, bool ShowError);
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
};

// The Scanora 3D: its recordings come through the host's CT import; no settings of its own.
class TDigoraScanora3D : public TXRayDeviceInstance {
public:
    TDigoraScanora3D(TXRayModule* Module, bool ShowError);
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    void InitDefaults() override {}
};

// "<DeviceID>-<Ip>" for a device lock; empty (no lock) without an address.
std::string FormatDeviceLockName(const std::string& DeviceID, const std::string& Ip);

}  // namespace orbenta::MxSensDigora
