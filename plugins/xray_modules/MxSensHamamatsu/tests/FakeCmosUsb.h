// The fake CMOS USB library of the tests (FakeCmosUsb.cpp): the attached sensors, the frames it
// delivers and what it was asked, shared with the test through the export FakeCmosScript. Its
// image read blocks on a condition until the test triggers the exposure (FakeCmosTrigger) or the
// read is aborted (HPK_AbortBulkPipe, HPK_ForceTrigAndGetDummy); the dark read answers at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace orbenta::MxSensHamamatsu::test {

struct TFakeCmosSensor {
    uint8_t SensorType = 0;  // bit 7: large
    uint16_t SensorId = 0x1234;
    bool PipeFails = false;
    int32_t InformationCode = 0;
};

struct TFakeCmosScript {
    std::vector<TFakeCmosSensor> Sensors;
    // The bytes the exposed read and the dark read deliver (header and pixels), with their codes.
    std::vector<uint8_t> Image;
    std::vector<uint8_t> Dark;
    int32_t ImageCode = 0;
    int32_t DarkCode = 0;
    // A read that ignores the abort (a sensor that hangs) until triggered.
    bool IgnoreAbort = false;
    // A dark read that waits for a second trigger.
    bool BlockDark = false;

    // Guarded by Mutex: the state of the pending read and the calls made.
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Triggered = false;
    bool Aborted = false;
    bool Reading = false;
    bool ReadingDark = false;
    int32_t Opened = 0;
    std::vector<std::string> Calls;

    // The calls so far, emptied.
    std::vector<std::string> TakeCalls()
    {
        std::lock_guard<std::mutex> lock(Mutex);
        std::vector<std::string> calls;
        calls.swap(Calls);
        return calls;
    }
    // Sets everything back, sensors included.
    void Reset()
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Sensors.clear();
        Image.clear();
        Dark.clear();
        ImageCode = DarkCode = 0;
        IgnoreAbort = BlockDark = Triggered = Aborted = Reading = ReadingDark = false;
        Opened = 0;
        Calls.clear();
    }
};

using TFakeCmosScriptFunction = TFakeCmosScript* (*)();
using TFakeCmosTriggerFunction = void (*)();
inline constexpr const char* FakeCmosScriptName = "FakeCmosScript";
inline constexpr const char* FakeCmosTriggerName = "FakeCmosTrigger";

}  // namespace orbenta::MxSensHamamatsu::test
