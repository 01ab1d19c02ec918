// The fake camera and image-file libraries of the tests (FakeDcam.cpp, FakeDcamImg.cpp): what they
// answer and what they were asked, shared with the test through the exports FakeDcamScript and
// FakeDcamImgScript.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace orbenta::MxSensHamamatsu::test {

struct TFakeDcamScript {
    // The frame the sensor delivers once Exposed is set: Width x Height pixels, top row first.
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerPixel = 12;
    std::vector<uint16_t> Pixels;
    bool Exposed = false;
    // Entries that answer failure, with LastError as the library's last error.
    std::set<std::string> Failing;
    int32_t LastError = 1;
    // What DcamGetUnitState gives.
    int32_t UnitState = 0;
    std::string UnitType = "C10153-03";
    std::string SerialNumber = "SN 4711";
    std::string FirmwareVersion = "FW 2.01";
    std::string DriverVersion = "DRV 1.0.0.1";
    // One entry per call with its arguments ("DcamSetGain 1").
    std::vector<std::string> Calls;
};

struct TFakeDcamImgScript {
    bool FailSave = false;
    int32_t LastError = 8;
    std::vector<std::string> Calls;
};

using TFakeDcamScriptFunction = TFakeDcamScript* (*)();
using TFakeDcamImgScriptFunction = TFakeDcamImgScript* (*)();
inline constexpr const char* FakeDcamScriptName = "FakeDcamScript";
inline constexpr const char* FakeDcamImgScriptName = "FakeDcamImgScript";

}  // namespace orbenta::MxSensHamamatsu::test
