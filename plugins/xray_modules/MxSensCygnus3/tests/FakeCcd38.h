// The fake capture library of the tests (FakeCcd38.cpp): what it answers and what it was asked,
// shared with the test through the library's exports FakeCcd38Script and FakeCcd38Complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/xray_modules/MxSensCygnus3/Ccd38Intf.h"

namespace orbenta::MxSensCygnus3::test {

struct TFakeCcd38Script {
    // The result codes of the entries.
    int32_t StartSessionCode = 0;
    int32_t EndSessionCode = 0;
    int32_t CancelCode = 0;
    int32_t ControlCode = 0;
    int32_t GetParametersCode = 0;
    int32_t SetParametersCode = 0;
    int32_t ExtendedCode = 0;
    int32_t CaptureCode = 0;
    // What GetCaptureParameters gives and GetExtendedCaptureParameters reports.
    TCr3CaptureParams Parameters{1, 2, 100, 200, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}};
    int32_t SensorType = 0;

    // The image FakeCcd38Complete hands over: Pixels (top row first) behind OffsetToData bytes,
    // in a pixel block MissingBytes shorter than the header says.
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint16_t> Pixels;
    int32_t CompletionCode = 0;
    int32_t LastError = 0;
    int32_t DataTypeCode = Ccd38RawImageDataType;
    int32_t OffsetToData = 8;
    int32_t MissingBytes = 0;

    // What the module did: one entry per call ("ControlTestAndSimulation 0,-1").
    std::vector<std::string> Calls;
    TCr3CaptureParams LastSetParameters{};
    TCcd38Window* Window = nullptr;
    uint32_t Message = 0;
    TCcd38Event* Event = nullptr;
    HMXBLOCK* ImageVariable = nullptr;
};

using TFakeCcd38ScriptFunction = TFakeCcd38Script* (*)();
// Completes the pending capture: posts the image to the window or stores it and sets the event.
using TFakeCcd38CompleteFunction = void (*)();
inline constexpr const char* FakeCcd38ScriptName = "FakeCcd38Script";
inline constexpr const char* FakeCcd38CompleteName = "FakeCcd38Complete";

}  // namespace orbenta::MxSensCygnus3::test
