// MxSensMpdx: the sensor module for the MPDx intra-oral sensors, reached through the maker's SDK
// (MpdxSdk.h). One connection type ("MPDX"); each configured sensor names the sensor description
// file of USB port 1 and of port 2.
//
// One acquisition: the host starts the exposure, the connection posts itself a capture request;
// the capture runs the SDK's blocking call on a worker while the main thread keeps an event loop,
// so the SDK's status messages reach the connection's message window in the order they were
// posted. The image is handed to the host with a pixel size read from the bitmap's resolution.
//
// Main thread only, except the capture worker and the SDK's posts.
#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "plugins/xray_modules/MxSensMpdx/MpdxSdk.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxSensMpdx {

using namespace MxModuleBase;

inline constexpr const char* MpdxModuleName = "MPDX (Suni)";
inline constexpr const char* MpdxSensorDeviceID = "MPDX Sensor";
inline constexpr uint32_t MpdxStatusMessage = 0x8001;
inline constexpr uint32_t MpdxCaptureRequest = 0x8002;

// The pixel size in micrometres of a sensor image with this horizontal resolution.
double MpdxPixelSize(int32_t XPelsPerMeter);
// The device log line of a status message.
std::string MpdxStatusText(uintptr_t Code, const std::string& Text);

class TMpdxConnection;

// The connection's message window: the SDK posts to it from any thread; each message reaches
// WndProc on the main thread in posting order. Posts after the window is gone are dropped.
class TMpdxMessageWindow : public QObject {
public:
    explicit TMpdxMessageWindow(TMpdxConnection& Connection);
    ~TMpdxMessageWindow() override;
    TMpdxWindow* Handle() { return &handle_; }
    void PostMessage(uint32_t Message, uintptr_t WParam, const std::string& Text);

private:
    struct TTarget {
        std::mutex Lock;
        TMpdxMessageWindow* Window = nullptr;
    };
    static void Post(void* Context, uint32_t Message, uintptr_t WParam, intptr_t LParam);
    TMpdxConnection& connection_;
    std::shared_ptr<TTarget> target_;
    TMpdxWindow handle_;
};

class TMpdxConnection : public TXRayDeviceInfo {
public:
    explicit TMpdxConnection(TXRayModule* Module);
    ~TMpdxConnection() override;

    std::string ClassDeviceID() const override { return MpdxSensorDeviceID; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    bool DoOpenConnection() override;
    bool DoCloseConnection(bool Force) override;
    void DoStartXray(uint8_t Param1, uint8_t Param2) override;
    // Aborts a running capture and waits for it a bounded time; a capture that does not end is
    // reported.
    void DoStopXray() override;
    bool SupportsPortSelection() override { return true; }
    bool GetExposureSoundSupport() override { return true; }

    void WndProc(uint32_t Message, uintptr_t WParam, const std::string& Text);
    void StatusMessage(uintptr_t Code, const std::string& Text);
    void CaptureImage();
    bool Capturing() const { return capturing_.load(); }

    std::unique_ptr<TMpdxMessageWindow> MessageWindow;
    std::atomic<bool> AbortRequested{false};
    // How long Stop waits for an aborted capture.
    std::chrono::milliseconds StopWait{5000};

private:
    void Deliver(HMXBLOCK Image);
    void ShowCaptureCursor(bool Busy);
    bool cursorPushed_ = false;
    std::atomic<bool> capturing_{false};
    std::mutex doneLock_;
    std::condition_variable done_;
};

class TMpdxSensor : public TXRayDeviceInstance {
public:
    TMpdxSensor(TXRayModule* Module, bool ShowError);

    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    void InitDefaults() override;
    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    std::string DisplayName() override;
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;

    std::string Port1Sensor;
    std::string Port2Sensor;
};

class TMpdxModule : public TXRayModule {
public:
    explicit TMpdxModule(IMxXRayModuleManager* Host);

    std::string ModuleName() const override { return MpdxModuleName; }
    std::string ModuleCode() const override { return "MPDX"; }
    TXRayModule* NewOfSameClass(IMxXRayModuleManager* Host) const override { return new TMpdxModule(Host); }
    void DoClose() override;
    // A sensor for "MPDX Sensor" only (exact spelling).
    std::unique_ptr<TXRayDeviceInstance> MakeDeviceInstance(const std::string& DeviceID) override;
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;
    // A new sensor from the keys of section "Xray" of the old program ini.
    void LoadLegacySettings(IInformConfig* Settings, const TCustomIniFile& Ini, const std::string& OldCode) override;
};

}  // namespace orbenta::MxSensMpdx
