// The fake protocol component of the tests (FakeMps4Protocol.cpp, built as "MPS4Protocol.so"): a
// sensor box that answers each request with the message a box sends, shared with the test
// through the library's exports FakeMps4Box (the script) and FakeMps4Expose (the exposure: the
// capture message with the script's image).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/xray_modules/MxSensCygnus4/Mps4ProtocolIntf.h"

namespace orbenta::MxSensCygnus4::test {

struct TFakeMps4Box {
    // The helper's answer for the host address: -1 found.
    int32_t FindResult = -1;
    // The status texts the box answers in turn ("" answers nothing); none after the last.
    std::vector<std::string> Statuses{"IDLE", "WAITXRAY"};
    std::string CcdId = "2";
    // Answer requests with messages.
    bool Answers = true;
    // The call (as recorded in Calls) that fails with FailText.
    std::string FailingCall;
    std::string FailText = "call failed";
    // The BMP file the exposure sends; empty: a capture message without image data.
    std::vector<uint8_t> Image;

    // What the driver did, one entry per call ("StartSession 10.0.0.9:104 1000").
    std::vector<std::string> Calls;
    IMps4Events* Events = nullptr;
    int32_t LiveObjects = 0;
    size_t NextStatus = 0;
    std::string SessionHost;
    int32_t SessionHostPort = 0, SessionLocalPort = 0;
};

using TFakeMps4BoxFunction = TFakeMps4Box* (*)();
inline constexpr const char* FakeMps4BoxName = "FakeMps4Box";
inline constexpr const char* FakeMps4ExposeName = "FakeMps4Expose";

// A BMP file of Width x Height 16-bit samples with Pixels per metre.
inline std::vector<uint8_t> Mps4Bmp(int32_t Width, int32_t Height, const std::vector<uint16_t>& Samples,
                                    int32_t PelsPerMeter)
{
    std::vector<uint8_t> bmp(54 + Samples.size() * 2, 0);
    const auto put32 = [&](size_t At, uint32_t V) {
        for (int i = 0; i < 4; ++i) bmp[At + size_t(i)] = uint8_t(V >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, uint32_t(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(Width));
    put32(22, uint32_t(Height));
    bmp[26] = 1;
    bmp[28] = 16;
    put32(38, uint32_t(PelsPerMeter));
    put32(42, uint32_t(PelsPerMeter));
    for (size_t i = 0; i < Samples.size(); ++i) {
        bmp[54 + 2 * i] = uint8_t(Samples[i]);
        bmp[54 + 2 * i + 1] = uint8_t(Samples[i] >> 8);
    }
    return bmp;
}

}  // namespace orbenta::MxSensCygnus4::test
