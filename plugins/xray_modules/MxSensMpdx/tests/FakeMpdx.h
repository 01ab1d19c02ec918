// The script the tests' MPDx SDK follows, reached through its exported FakeMpdxScript.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "plugins/xray_modules/MxSensMpdx/MpdxSdk.h"

namespace orbenta::MxSensMpdx::test {

struct TFakeMpdxScript {
    // Every call with its arguments, in order.
    std::vector<std::string> Calls;
    std::mutex CallsLock;
    // The captured image: Width x Height 8-bit grey pixels, value (3x + y) mod 256, y from the top.
    int32_t Width = 40;
    int32_t Height = 24;
    int32_t XPelsPerMeter = 32001;
    int32_t YPelsPerMeter = 32001;
    // Capture: posts 4, 5, 6, then waits until Expose or an abort; then 7, 0 and the image, or
    // 1 and none after an abort. A capture that ignores the abort keeps waiting for Expose.
    std::atomic<bool> Expose{false};
    std::atomic<bool> Aborted{false};
    bool IgnoreAbort = false;
    // Answered by MPDxCaptureImage without waiting: none.
    bool FailCapture = false;
    std::string ErrorMessage = "Sensor not connected";
    TMpdxWindow* Window = nullptr;
    uint32_t Message = 0;
    std::atomic<bool> Capturing{false};

    void Record(const std::string& Call)
    {
        const std::lock_guard<std::mutex> lock(CallsLock);
        Calls.push_back(Call);
    }
    std::vector<std::string> CallsSoFar()
    {
        const std::lock_guard<std::mutex> lock(CallsLock);
        return Calls;
    }
};

using TFakeMpdxScriptFunction = TFakeMpdxScript* (*)();
inline constexpr const char* FakeMpdxScriptName = "FakeMpdxScript";

}  // namespace orbenta::MxSensMpdx::test
