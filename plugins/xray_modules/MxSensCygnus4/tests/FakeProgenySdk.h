// The fake wrapper libraries of the tests (FakeProgenyWrapper.cpp, built once per SDK generation):
// what the fake SDK answers and what it was asked, shared with the test through the library's
// export FakeProgenyScript.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkIntf.h"

namespace orbenta::MxSensCygnus4::test {

struct TFakeProgenyScript {
    bool FactoryGivesNone = false;
    int32_t InitCode = 0;
    int32_t SelectCode = 0;
    int32_t StartCode = 0;
    // The statuses GetDeviceStatus answers in turn; the last one repeats.
    std::vector<int32_t> Statuses{3};
    // GetImageCompletedFlag answers 0 this many times, then 1.
    int32_t PollsBeforeImage = 0;
    std::vector<std::u16string> Devices;
    // The image GetImage fills in (SDK1) or the callback hands over (SDK2).
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint16_t> Pixels;
    // The status record a failed call is explained by.
    int32_t StatusCode = 0;
    std::u16string ErrorText;
    std::u16string ExceptionText;

    // What the driver did, one entry per call ("SelectDevice VisionDX 600", "GetDevices 10/4096").
    std::vector<std::string> Calls;
    std::string SdkFile;
    void* Context = nullptr;
    TProgenyImageCallback Callback = nullptr;
    int32_t LiveLibraries = 0;
};

using TFakeProgenyScriptFunction = TFakeProgenyScript* (*)();
inline constexpr const char* FakeProgenyScriptName = "FakeProgenyScript";

}  // namespace orbenta::MxSensCygnus4::test
