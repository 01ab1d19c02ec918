// The "Digora PCT" connection, which drives the maker's DSD control itself (DsdOcx.h) instead of a
// shared DSD driver: the control lives on the library's hidden host window, the scanner is opened
// with a fixed device code after a version check, the connection polls the scanner status, starts
// a scan when a plate is inserted and hands on the bitmap the scanner wrote into its image store.
//
// The image store lies in the user's private run-time folder, never in the current folder.
// A close the busy scanner refuses keeps the control for the next opening. Main thread only.
#pragma once

#include <climits>
#include <memory>
#include <string>

#include "plugins/xray_modules/MxSensDigora/DsdOcx.h"
#include "plugins/xray_modules/common/DeviceInfo.h"
#include "plugins/xray_modules/common/DeviceInstance.h"

class QWidget;

namespace orbenta::MxSensDigora {

using namespace MxModuleBase;

// The library's host window of the controls: made at the first use, freed when the last use goes.
QWidget* AcquireControlContainer();
void ReleaseControlContainer();
// The window while it exists, else nullptr.
QWidget* ExistingControlContainer();

class TDigoraDeviceConnection : public TXRayDeviceInfo {
public:
    explicit TDigoraDeviceConnection(TXRayModule* Module);
    ~TDigoraDeviceConnection() override;

    bool DoOpenConnection() override;
    bool DoCloseConnection(bool Force) override;
    void Poll() override;
    // With an active device only: 0 and 3 become acquisition states; the field is not written.
    void SetConnectionState(uint8_t State) override;
    void DoConnectionClosed() override { LastStatus = -1; }
    void AssignFrom(TXRayDeviceInfo& Source) override;
    bool GetAutoAcquireSupport(bool&, bool&) override { return false; }
    bool SupportsXrayCommand() override { return false; }
    bool GetExposureSoundSupport() override { return false; }

    // The scanner status as acquisition state and button.
    virtual void ApplyDsdStatus(int32_t Status);
    // The control's scanner status, -1 without a control.
    int32_t GetScannerStatus() const;
    // The control while the connection holds one.
    IDsdOcx* Dsd() const;

    int32_t MinimumVersion = 0;
    int32_t DeviceCode = 0;
    std::string ImageFileName;
    std::string RegistryKey;
    int32_t DsdVersion = 0;
    int32_t OpenOption = 0;
    // INT_MAX after an opening or an image (the next poll reports the status again), -1 after a
    // reset.
    int32_t LastStatus = -1;

private:
    class TEventSink;
    void HandleStatusEvent(int32_t Status);
    void HandleEndOfImage(int32_t ScanStatus);
    void FreeControl();
    std::unique_ptr<TEventSink> sink_;
    std::unique_ptr<IDsdOcx> dsd_;
};

class TPctConnection : public TDigoraDeviceConnection {
public:
    explicit TPctConnection(TXRayModule* Module);
    std::string ClassDeviceID() const override { return "Digora PCT"; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    // The shared PCT driver's image format to 8-bit bitmaps, then the common opening.
    bool DoOpenConnection() override;
    // A scan, only with a plate inserted.
    void DoStartXray(uint8_t Param1, uint8_t Param2) override;
    void ApplyDsdStatus(int32_t Status) override;
};

// The configured device of a connection that drives its own control.
class TDigoraDevice : public TXRayDeviceInstance {
public:
    using TXRayDeviceInstance::TXRayDeviceInstance;

    // The lock by the address the vendor registered for the device.
    bool DoOpenDevice() override;
    std::string GetLockName() override;

    virtual void OnScannerStatus(int32_t /*Status*/) {}
    virtual void OnEndOfImage(int32_t ScanStatus) = 0;
};

class TDigoraPct : public TDigoraDevice {
public:
    TDigoraPct(TXRayModule* Module, bool ShowError);

    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    void InitDefaults() override { AutoScan = true; }
    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;

    // With AutoScan, a plate inserted queues an X-ray start.
    void OnScannerStatus(int32_t Status) override;
    // The scanner's bitmap, unfiltered, to the host.
    void OnEndOfImage(int32_t ScanStatus) override;

    bool AutoScan = true;
};

// "ScIP" of the connection's registry key; empty without a key.
std::string ReadDsdDeviceIp(const TDigoraDeviceConnection& Connection);

}  // namespace orbenta::MxSensDigora
