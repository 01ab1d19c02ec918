// A scripted stand-in for the vendor's DSD engine: installed as the library's control factory for
// the life of the object, it makes one fake control per DSD device type, records what the module
// asks of it and reports what the test tells it to (states, scanner status, count-down, images).
//
// Opening climbs through OpenClimb (dsdLoaded, dsdLocked, dsdOpened unless a test changes it);
// closing reports dsdClosing and then the target state.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "plugins/xray_modules/MxSensDigora/DsdControl.h"

namespace orbenta::MxSensDigora::test {

class TFakeDsdEngine;

class TFakeDsdControl : public IDsdControl {
public:
    TFakeDsdControl(TFakeDsdEngine& Engine, uint8_t DeviceType, IDsdControlEvents& Events)
        : engine_(Engine), deviceType_(DeviceType), events_(Events)
    {
    }
    ~TFakeDsdControl() override;

    void Open(uint8_t Target, const TDsdOpenSettings& Settings) override;
    void Close(uint8_t Target, bool Force) override;
    int32_t ActivateScan(int32_t Mode) override;
    void SetPatientName(const std::string& Name) override;
    int32_t ActivateSetup(int32_t Mode) override;
    int32_t ActivateSM(int32_t Mode) override;

    // What the engine reports.
    void Report(uint8_t State) { events_.DsdStateReported(State); }
    void ReportStatus(int32_t Status) { events_.DsdScannerStatusReported(Status); }
    void ReportCountdown(int32_t Seconds) { events_.DsdCountdownReported(Seconds); }
    void ReportImage(const TDsdImageParms& Params) { events_.DsdImageReported(Params); }

    std::vector<uint8_t> OpenClimb = {dsdLoaded, dsdLocked, dsdOpened};
    int32_t ScanResult = 1;
    // Closing raises this text (empty: it does not).
    std::string CloseFailure;
    TDsdOpenSettings LastOpen;

private:
    TFakeDsdEngine& engine_;
    uint8_t deviceType_;
    IDsdControlEvents& events_;
};

class TFakeDsdEngine {
public:
    TFakeDsdEngine();
    ~TFakeDsdEngine();
    TFakeDsdEngine(const TFakeDsdEngine&) = delete;
    TFakeDsdEngine& operator=(const TFakeDsdEngine&) = delete;

    // The control of the type; nullptr before the driver made one.
    TFakeDsdControl* Control(uint8_t DeviceType) const;

    // "<type>:Open(4)", "<type>:Close(0,false)", "<type>:ActivateScan(8192)", "<type>:SetPatientName(x)",
    // "<type>:made", in order.
    std::vector<std::string> Calls;
    // Run inside each Open before the climb (to look at what was set up before the control loads).
    std::function<void(uint8_t DeviceType)> BeforeOpen;
    // Climbs of controls not made yet, by type.
    std::map<uint8_t, std::vector<uint8_t>> OpenClimbOf;

private:
    friend class TFakeDsdControl;
    std::map<uint8_t, TFakeDsdControl*> controls_;
};

}  // namespace orbenta::MxSensDigora::test
