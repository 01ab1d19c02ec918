// MxSensCygnus3: the sensor module for the CygnusRay MPS intra-oral CCD sensors (CCD38, CCD76,
// CCD78), reached through the maker's capture library and the module's capture session
// (Cr3Session.h). One connection type ("Cynus MPS", spelt as stored in ini files), one kind of
// configured sensor with its acquisition and image settings.
//
// One acquisition: the host starts the sensor (its settings go to the session), the connection
// opens the session and starts one capture, the host's poll turns session states into acquisition
// states, the image comes by a message to the connection's hidden window (or by the session's
// event, seen by the poll) and is handed to the host; state 0 makes the host stop the device,
// which closes the connection and the session.
//
// Main thread only.
#pragma once

#include <QObject>

#include <array>
#include <memory>
#include <string>

#include "plugins/xray_modules/MxSensCygnus3/Cr3Session.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxSensCygnus3 {

using namespace MxModuleBase;

inline constexpr const char* Cygnus3ModuleName = "Cygnus MPS";
inline constexpr const char* MpsSensorDeviceID = "Cynus MPS";
// The message the capture library posts when a raw image is done (WM_APP + 1).
inline constexpr uint32_t Cr3ImageMessage = 32769;

class TMpsSensorConnection;

// The connection's hidden window: what the capture library posts to, from any thread; each
// message reaches WindowProc on the main thread. Messages posted to a window that is gone are
// dropped.
class TCr3MessageWindow : public QObject {
public:
    explicit TCr3MessageWindow(TMpsSensorConnection& Connection);
    TCcd38Window* Handle() { return &handle_; }

private:
    static void Post(void* Context, uint32_t Message, uintptr_t WParam, intptr_t LParam);
    TMpsSensorConnection& connection_;
    TCcd38Window handle_;
};

class TMpsSensorConnection : public TXRayDeviceInfo {
public:
    explicit TMpsSensorConnection(TXRayModule* Module);
    ~TMpsSensorConnection() override;

    std::string ClassDeviceID() const override { return MpsSensorDeviceID; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    bool DoOpenConnection() override;
    bool DoCloseConnection(bool Force) override;
    void Poll() override;
    bool GetExposureSoundSupport() override { return true; }

    // Message Cr3ImageMessage: FetchImage(LParam); others are ignored.
    void WindowProc(uint32_t Message, intptr_t LParam);
    // Retrieves the image behind ImageHandle (none: the event's image) and hands it to the host;
    // the acquisition state returns to 0 either way.
    void FetchImage(HMXBLOCK ImageHandle);

    // Present while the connection is open.
    std::unique_ptr<TCr3MessageWindow> WindowHandle;
};

class TMpsSensor : public TXRayDeviceInstance {
public:
    TMpsSensor(TXRayModule* Module, bool ShowError);

    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    void InitDefaults() override;
    // Hands the settings to the capture session (Simulate stays here).
    bool DoOpenDevice() override;
    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;

    // What the session takes when the sensor is opened.
    TCr3Settings SessionSettings() const;

    // Index 0 CCD38, 1 CCD76, 2 CCD78.
    std::array<TCr3SensorTypeSettings, Cr3SensorTypeCount> SensorTypes{};
    bool Simulate = false;
    bool EnableHistoStretch = true;
    uint8_t AcquisitionMode = 0;
    int32_t MaxPowerTime = 10;
    int32_t HoldOffTime = 5;
    int32_t IntegrationMillisecTime = 500;
    int32_t PixelThreshold = 800;
    bool FullRange = false;
    double Gamma = 0.0;
};

class TCygnus3Module : public TXRayModule {
public:
    explicit TCygnus3Module(IMxXRayModuleManager* Host);

    std::string ModuleName() const override { return Cygnus3ModuleName; }
    std::string ModuleCode() const override { return "CR3"; }
    TXRayModule* NewOfSameClass(IMxXRayModuleManager* Host) const override { return new TCygnus3Module(Host); }
    TDefaultRotations GetToothDefaults() override;
    bool DoOpen() override;
    void DoClose() override;
    // A sensor for "Cynus MPS" only (exact spelling).
    std::unique_ptr<TXRayDeviceInstance> MakeDeviceInstance(const std::string& DeviceID) override;
    // A new sensor from the keys of the old program ini, at the first free intra-oral position.
    void LoadLegacySettings(IInformConfig* Settings, const TCustomIniFile& Ini, const std::string& OldCode) override;
};

// The text of key "OperationalVersion" of section "General" ("1.0" without one): the suffix of
// the sections that keep the integration time and the pixel threshold.
std::string OperationalVersion(const TCustomIniFile& Ini);
// The seven keys of each sensor type in Section, in the order CCD38, CCD76, CCD78.
void ReadSensorTypeSettings(const TCustomIniFile& Ini, const std::string& Section,
                            std::array<TCr3SensorTypeSettings, Cr3SensorTypeCount>& Types);
void WriteSensorTypeSettings(TCustomIniFile& Ini, const std::string& Section,
                             const std::array<TCr3SensorTypeSettings, Cr3SensorTypeCount>& Types);

}  // namespace orbenta::MxSensCygnus3
