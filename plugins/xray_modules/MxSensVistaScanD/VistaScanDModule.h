// MxSensVistaScanD: the module for the image-plate scanners driven directly through their library
// (acquisition/vistascan/VistaScanDriver.h). One connection type ("VistaScan"); an exposure request
// runs the scan routine with its dialog (VistaScannerDlg.h) and delivers every scanned plate as an
// 8-bit DIB, turned as the scanner needs.
//
// Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "acquisition/vistascan/VistaScanDriver.h"
#include "acquisition/vistascan/VistaScanRecords.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxSensVistaScanD {

using namespace MxModuleBase;

inline constexpr const char* VistaScanDModuleName = "VistaScan (Direct)";
inline constexpr const char* VistaScanDeviceID = "VistaScan";
// The stored radius that is no number.
inline constexpr double InvalidRadius = 1.7e308;

int32_t CategoryToScanKind(TXrayDeviceCategory Category);
TXrayDeviceCategory ScanKindToCategory(int32_t ScanKind);
// The parameter-set kind a scan of ScanKind started in Mode uses (the host's quick mode 2 takes
// the endo set for intra-oral scans); -1 for none.
int32_t ParamKindForScan(int32_t ScanKind, uint8_t Mode);
// The slot text of a plate: its slot's number for a mask of one bit, else empty.
std::string SlotText(uint8_t Mask);
// The radius text as stored: ',' or '.' as decimal separator; InvalidRadius for no number.
double ReadRadius(const std::string& Text);

class TVistaScanDDevice;

class TVistaScanConnection : public TXRayDeviceInfo {
public:
    explicit TVistaScanConnection(TXRayModule* Module);

    std::string ClassDeviceID() const override { return VistaScanDeviceID; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    void DoStartXray(uint8_t Mode, uint8_t Option) override;
    bool GetAutoAcquireSupport(bool& Forced, bool& Default) override;
    bool GetMultiImageSupport(bool& Forced, bool& Default) override;
    bool SupportsQuickXray() override { return true; }
    bool SupportsMultiXray() override { return true; }
    bool GetExposureSoundSupport() override { return false; }

    // One scanned plate to the host: turned unless the scanner's model says not, dated by the
    // scan (or now), with its slot text. Takes Dib.
    void DeliverScannedImage(HGLOBAL Dib, const TVistaScanFeatures& Features, const TVistaScanInfo& Info);

    TVistaScanDDevice* Device() const;
};

class TVistaScanDDevice : public TXRayDeviceInstance {
public:
    TVistaScanDDevice(TXRayModule* Module, bool ShowError);

    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    void InitDefaults() override;
    // Refreshes the scanner's parameter sets from the installation (see the source).
    bool DoOpenDevice() override;
    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;

    // The keys of the table in Section, with its defaults.
    void ReadKeys(const TCustomIniFile& Ini, const std::string& Section, bool WithLocking);

    std::array<TVistaScanParamSet, VistaScanParamKindCount> ParamSets{};
    double GaussianRadius = 1.2;
    int32_t DeviceTimeout = 1000;
    bool EnableLocking = false;
};

class TVistaScanDModule : public TXRayModule {
public:
    explicit TVistaScanDModule(IMxXRayModuleManager* Host);

    std::string ModuleName() const override { return VistaScanDModuleName; }
    std::string ModuleCode() const override { return "VSCD"; }
    TXRayModule* NewOfSameClass(IMxXRayModuleManager* Host) const override { return new TVistaScanDModule(Host); }
    bool DoPrepareXray() override;
    bool DoOpen() override;
    std::unique_ptr<TXRayDeviceInstance> MakeDeviceInstance(const std::string& DeviceID) override;
    // A scanner from the section "Xray" of the old program ini, at the first free position.
    void LoadLegacySettings(IInformConfig* Settings, const TCustomIniFile& Ini, const std::string& OldCode) override;
};

}  // namespace orbenta::MxSensVistaScanD
