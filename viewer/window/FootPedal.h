// The foot pedal: opens the configured pedal device and, polled by the main window's system
// timer, turns what the device reports into pedal bits (freeze, save, camera open and close).
// Serial pedals and dental units talk through an IPedalPort, joysticks through IPedalJoysticks,
// the camera driver with its own button through IPedalCameraDriver. One object serves the
// program; the main window owns it.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "viewer/window/PedalJoystick.h"
#include "viewer/window/PedalPort.h"

namespace orbenta {

struct TProgramSettings;

// Pedal bits: the value a poll returns (0: nothing). The high byte qualifies the camera bit.
constexpr uint32_t pbFreeze = 0x01;
constexpr uint32_t pbSave = 0x02;
constexpr uint32_t pbCamera = 0x04;
constexpr uint32_t pbCameraOpen = 0x0104;
constexpr uint32_t pbCameraClose = 0x0204;

// The keys of section "FootPedal" the pedal works with.
struct TFootPedalSettings {
    int32_t PedalMode = 0;
    int32_t PedalSaveTime = 1000;
    bool PedalInvert = false;
    int32_t PedalSaveDelayMs = 400;
    int32_t PedalSwitchSaveFreeze = 0;
    int32_t PedalJoyDevIndex = -1;
    int32_t PedalJoyFreezeBit = 0;
    int32_t PedalJoySaveBit = 1;
    std::string CommParameters = "com1:1200,E,7,1";
    int32_t SironaCameraOnCmd = 129;
    int32_t SironaCameraOffCmd = 131;
    int32_t SironaLargePedalDownCmd = 133;
    int32_t SironaLargePedalUpCmd = 0;
    int32_t SironaTopPedalDownCmd = 240;
    std::string ErgoComSaveCmd = "SAVE ...";
    std::string ErgoComLiveCmd = "GO";
    std::string ErgoComFreezeCmd = "STOP";
    std::string ErgoComCameraOpenCmd = "CAMERA ON";
    std::string ErgoComCameraCloseCmd = "CAMERA OFF";
};

TFootPedalSettings FootPedalSettingsOf(const TProgramSettings& Settings);

// The camera driver whose handpiece button is the pedal (mode 17).
class IPedalCameraDriver {
public:
    virtual ~IPedalCameraDriver() = default;
    virtual void SetLive(bool Live) = 0;
    virtual bool IsConnected() const = 0;
    // The pedal bits of button presses since the last call (0: none); clears them.
    virtual uint32_t TakePendingBits() = 0;
};

// The device type's language text id (277 "None" for unknown modes).
int32_t PedalModeTextId(int32_t Mode);
// The port name of a serial mode as the error box names it (empty for modes without a port).
std::string PedalPortName(int32_t Mode);

class TFootPedal : public QObject {
public:
    struct TDevices {
        std::unique_ptr<IPedalPort> Port;            // the real serial port when null
        std::unique_ptr<IPedalJoysticks> Joysticks;  // evdev when null
        std::function<int64_t()> TickCount;          // milliseconds; a steady clock when empty
        std::function<std::unique_ptr<IPedalCameraDriver>()> CreateCameraDriver;  // none: mode 17 fails
    };

    explicit TFootPedal(TFootPedalSettings Settings, TDevices Devices = {});
    ~TFootPedal() override;

    // Takes new settings; the next InitPedal opens the device they name.
    void SetSettings(const TFootPedalSettings& Settings) { settings_ = Settings; }
    const TFootPedalSettings& Settings() const { return settings_; }

    bool InitPedal();
    void ClosePedal();
    uint32_t ReadRawPedals();
    void SetPendingPedalBit(uint32_t Bits);
    void MapFootPedalBits(uint32_t& Bits);
    // The buttons of the configured joystick (0 when it cannot be read).
    uint32_t ReadJoystickButtons();
    int32_t FindJoystickByVidPid(uint16_t VendorId, uint16_t ProductId);
    std::string GetJoystickOemName(int32_t Index);

    // Receives the delayed save (the main window's pedal-signal handler).
    std::function<void(uint32_t Bits)> OnPedalSignal;
    // Closes the camera's own USB port (the main window's second serial port).
    std::function<void()> OnCloseVistaCamUsb;

    QTimer& PedalDelayTimer() { return delayTimer_; }
    bool PortOpen() const { return port_->IsOpen(); }
    // The modem-status lines of the pedal's serial port; all off while it is closed.
    TModemLines ModemLines() { return port_->IsOpen() ? port_->ModemLines() : TModemLines{}; }
    // The DTR and RTS states last set on the port.
    bool Dtr() const { return dtr_; }
    bool Rts() const { return rts_; }
    // Puts other device adapters in place of the ones the pedal talks to (where no real device can
    // be had); the pedal is closed first. A null adapter keeps the current one.
    void ReplaceDevices(std::unique_ptr<IPedalPort> Port, std::unique_ptr<IPedalJoysticks> Joysticks);

private:
    bool InitCommPort(const std::string& PortName, bool Dtr, bool Rts);
    uint32_t ReadDevice();
    uint32_t PressLength(bool Level);
    uint32_t ReadSerialBits();
    uint32_t ReadModemEdges();
    uint32_t ReadSironaByte();
    uint32_t ReadPlanmeca();
    uint32_t ReadXoCare(bool FourFive);
    uint32_t ReadErgoCom();
    std::optional<uint32_t> JoystickButtons();
    bool JoystickButton(int32_t Number);
    void DeliverDelayedSave();

    TFootPedalSettings settings_;
    std::unique_ptr<IPedalPort> port_;
    std::unique_ptr<IPedalJoysticks> joysticks_;
    std::function<int64_t()> tickCount_;
    std::function<std::unique_ptr<IPedalCameraDriver>()> createCameraDriver_;
    std::unique_ptr<IPedalCameraDriver> cameraDriver_;
    QTimer delayTimer_;

    // State kept between polls.
    uint32_t lastSerialBits_ = 0;
    uint32_t lastJoyBits_ = 0;
    bool lastCts_ = false;
    bool lastRlsd_ = false;
    bool pedalLevel_ = false;
    int64_t pressStart_ = 0;
    bool sironaCameraOn_ = false;
    std::string lineBuffer_;
    bool alternateSave_ = false;
    uint32_t pendingBits_ = 0;
    bool pending_ = false;
    bool dtr_ = false;
    bool rts_ = false;
};

}  // namespace orbenta
