// A connection to an X-ray device that the program drives as a scan source, over the library's
// one scan engine (THvxTwainManager on the system's scan sources, created on first use and kept
// until the library unloads): its configured device (the source, a fixed pixel size) and the
// device's settings frame. A vendor module derives its connection and device from these.
//
// One acquisition: the connection opening binds the engine (no source call yet); the exposure
// request enables the source in memory transfer and waits, running the program's events, until
// the source is disabled again, which it is after its images (a source on this system shows no
// window of its own that the user would close) or when the connection closes. Each image is
// delivered as it arrives. The engine's "message-only window" of the scan protocol has no
// counterpart here: the engine hands the source's notifications over on the program's event loop.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "capture/scan/HvxTwainManager.h"
#include "capture/scan/TwainSourceBox.h"
#include "plugins/xray_modules/common/ConfigDialogs.h"
#include "plugins/xray_modules/common/DeviceInfo.h"
#include "plugins/xray_modules/common/DeviceInstance.h"

class QCheckBox;
class QEventLoop;
class QLineEdit;

namespace orbenta::MxSensAjat {

using namespace MxModuleBase;

// The library's scan engine; TwainManager creates it when missing.
THvxTwainManager* FindTwainManager();
THvxTwainManager& TwainManager();
void FreeTwainManager();

inline constexpr double DefaultFixedPixelSize = 100.0;

class TTwainConnection : public TXRayDeviceInfo {
public:
    explicit TTwainConnection(TXRayModule* Module);
    // Ends a wait for the source.
    ~TTwainConnection() override;

    bool DoOpenConnection() override;
    // The engine down to the loaded source manager.
    bool DoCloseConnection(bool Force) override;
    // Enables the source and waits until it is disabled again.
    void DoStartXray(uint8_t Param1, uint8_t Param2) override;

    // The source name of the active device before the engine takes it; unchanged here.
    virtual void AdjustSourceName(std::string& /*Name*/) {}

    // The engine's states as acquisition states.
    void TwainStateChanged(TTwainState Old, TTwainState New);
    // Takes the DIB over and delivers what PrepareReceivedDib makes of it.
    void ImageReceived(HGLOBAL Dib);

    bool WaitingForSource() const { return wait_ != nullptr; }

private:
    // The active device's source, through AdjustSourceName, as the engine's.
    void TakeSourceName(THvxTwainManager& Manager);
    void EndWait();

    QEventLoop* wait_ = nullptr;
};

class TTWainDevice : public TXRayDeviceInstance {
public:
    using TXRayDeviceInstance::TXRayDeviceInstance;

    // The source of a new device; empty: the engine's default source.
    virtual std::string DefaultSourceName() const = 0;

    void AssignFrom(TXRayDeviceInstance& Source) override;
    // "SourceName", "FixedPixelSz" ("," or "." read; a text that is no pixel size gives 100) and
    // "UseFixedPixSz".
    void LoadSettings(const TCustomIniFile& Ini) override;
    // "FixedPixelSz" with "." as the decimal separator.
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;

    // The fixed pixel size when the device uses it.
    std::optional<double> DeliveredPixelSize() const;

    std::string SourceName;
    double FixedPixelSize = DefaultFixedPixelSize;  // micrometres
    bool UseFixedPixelSize = false;
};

class TTwainDriverCfgFrame : public TXrayDeviceInstanceCfgFrame {
public:
    explicit TTwainDriverCfgFrame(QWidget* Owner);

    void LoadFromObject() override;
    // The source, the check box and the pixel size; a pixel size that is no number leaves the
    // device's as it was (the user is told), an empty one is 100.
    void SaveToObject() override;
    // The edited text as the pixel size: an accepted one is kept, one that is no number is
    // refused with "Invalid number:" and the edit shows the previous size again.
    void AcceptPixelSizeText();

    TTwainSourceBox* cbSource;
    QCheckBox* cbFixedPixelSize;
    QLineEdit* edPixelSize;

private:
    TTWainDevice* Device() const;

    double pixelSize_ = DefaultFixedPixelSize;
};

}  // namespace orbenta::MxSensAjat
