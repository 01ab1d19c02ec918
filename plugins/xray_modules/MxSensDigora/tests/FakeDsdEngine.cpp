/*
 * Fakes the DSD controls by installing a control factory that builds them and indexes them by
 * device type. The module owns each control; the index holds raw pointers that a control's
 * destructor takes out. Requests append to the shared Calls, and states go back through the events
 * synchronously, inside Open or Close. The engine has to outlive its controls, since their
 * destructors use its index.
 */
#include "plugins/xray_modules/MxSensDigora/tests/FakeDsdEngine.h"

#include "platform/rtl/Exceptions.h"

namespace orbenta::MxSensDigora::test {

TFakeDsdControl::~TFakeDsdControl()
{
    // A newer control of the same type may have taken this entry; the comparison keeps an older
    // one's end from erasing it.
    if (engine_.Control(deviceType_) == this) engine_.controls_.erase(deviceType_);
}

void TFakeDsdControl::Open(uint8_t Target, const TDsdOpenSettings& Settings)
{
    LastOpen = Settings;
    engine_.Calls.push_back(std::to_string(deviceType_) + ":Open(" + std::to_string(Target) + ")");
    if (engine_.BeforeOpen) engine_.BeforeOpen(deviceType_);
    // States above Target are skipped, not treated as the end of the climb.
    for (const uint8_t state : OpenClimb)
        if (state <= Target) Report(state);
}

void TFakeDsdControl::Close(uint8_t Target, bool Force)
{
    engine_.Calls.push_back(std::to_string(deviceType_) + ":Close(" + std::to_string(Target) +
                            (Force ? ",true)" : ",false)"));
    // Thrown after the call is recorded but before any report, so a failed close announces no
    // state.
    if (!CloseFailure.empty()) throw Exception(CloseFailure);
    Report(dsdClosing);
    Report(Target);
}

int32_t TFakeDsdControl::ActivateScan(int32_t Mode)
{
    engine_.Calls.push_back(std::to_string(deviceType_) + ":ActivateScan(" + std::to_string(Mode) + ")");
    return ScanResult;
}

void TFakeDsdControl::SetPatientName(const std::string& Name)
{
    engine_.Calls.push_back(std::to_string(deviceType_) + ":SetPatientName(" + Name + ")");
}

int32_t TFakeDsdControl::ActivateSetup(int32_t Mode)
{
    engine_.Calls.push_back(std::to_string(deviceType_) + ":ActivateSetup(" + std::to_string(Mode) + ")");
    return 1;
}

int32_t TFakeDsdControl::ActivateSM(int32_t Mode)
{
    engine_.Calls.push_back(std::to_string(deviceType_) + ":ActivateSM(" + std::to_string(Mode) + ")");
    return 1;
}

TFakeDsdEngine::TFakeDsdEngine()
{
    // The factory captures this, so the destructor must uninstall it and the engine cannot be
    // copied.
    SetDsdControlFactory([this](uint8_t DeviceType, IDsdControlEvents& Events) -> std::unique_ptr<IDsdControl> {
        auto control = std::make_unique<TFakeDsdControl>(*this, DeviceType, Events);
        if (const auto climb = OpenClimbOf.find(DeviceType); climb != OpenClimbOf.end()) control->OpenClimb = climb->second;
        controls_[DeviceType] = control.get();
        Calls.push_back(std::to_string(DeviceType) + ":made");
        return control;
    });
}

TFakeDsdEngine::~TFakeDsdEngine() { SetDsdControlFactory({}); }

TFakeDsdControl* TFakeDsdEngine::Control(uint8_t DeviceType) const
{
    const auto found = controls_.find(DeviceType);
    return found != controls_.end() ? found->second : nullptr;
}

}  // namespace orbenta::MxSensDigora::test
