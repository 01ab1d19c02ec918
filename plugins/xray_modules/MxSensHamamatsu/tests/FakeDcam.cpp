// A camera library of the tests in place of the sensor maker's: every entry the driver binds,
// answering as the shared script says. Built without the CCD-type entries (a library that knows
// model numbers only) with FAKE_DCAM_MODELS_ONLY.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win/PluginNote.h"
#include "plugins/xray_modules/MxSensHamamatsu/tests/FakeDcam.h"

using orbenta::MxSensHamamatsu::test::TFakeDcamScript;

// Answers the camera calls from one Script, in which most entries log their name and arguments and
// look up whether they are to fail. A capture only remembers the caller's buffer; DcamWait fills
// it once the test has set Exposed, and DcamStop forgets it. The calls return 1 for success and 0
// for failure, with the reason in DcamGetLastError. Nothing here takes a lock, so the test and the
// driver must not use the script at the same time.
OB_PLUGIN_NOTE("DCamLIB", "DCam camera library of the tests", "3.1.0")

namespace {

TFakeDcamScript Script;
uint16_t* Frame = nullptr;
int32_t FrameBytes = 0;

// Logs the call whether or not it fails, so a test also sees the failed ones. The name is matched
// exactly against Failing and without the arguments: "DcamSetGain" makes the call fail for each
// gain.
int32_t Called(const std::string& Name, const std::string& Arguments = {})
{
    Script.Calls.push_back(Arguments.empty() ? Name : Name + " " + Arguments);
    return Script.Failing.count(Name) != 0 ? 0 : 1;
}

int32_t Text(const std::string& Name, const std::string& Value, char* Buffer, int32_t Size)
{
    // Called stands first so that the call is logged even when Size leaves no room for text.
    if (Called(Name) == 0 || Size <= 0) return 0;
    // One byte is kept for the terminator: "3.1" needs a Size of 4, and with 3 the caller gets
    // "3.".
    const size_t n = std::min(Value.size(), static_cast<size_t>(Size - 1));
    std::memcpy(Buffer, Value.data(), n);
    Buffer[n] = '\0';
    return 1;
}

}  // namespace

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

// The script lives in this library, so the pointer is good only while the library stays loaded.
FAKE_EXPORT TFakeDcamScript* FakeDcamScript() { return &Script; }

FAKE_EXPORT int32_t DcamInitialize() { return Called("DcamInitialize"); }
FAKE_EXPORT int32_t DcamUninitialize() { return Called("DcamUninitialize"); }
FAKE_EXPORT int32_t DcamOpen() { return Called("DcamOpen"); }
FAKE_EXPORT int32_t DcamClose() { return Called("DcamClose"); }
// The outputs are written before the failure is looked up, so they are set even when the answer is
// 0.
FAKE_EXPORT int32_t DcamGetImageSize(int32_t* Width, int32_t* Height)
{
    *Width = Script.Width;
    *Height = Script.Height;
    return Called("DcamGetImageSize");
}
FAKE_EXPORT int32_t DcamGetBitPerPixel(int32_t* Bits)
{
    *Bits = Script.BitsPerPixel;
    return Called("DcamGetBitPerPixel");
}
// Two bytes for each pixel whatever BitsPerPixel says: 6 x 4 pixels give 48.
FAKE_EXPORT int32_t DcamGetFrameBytes(int32_t* Bytes)
{
    *Bytes = Script.Width * Script.Height * 2;
    return Called("DcamGetFrameBytes");
}
FAKE_EXPORT int32_t DcamCapture(void* Buffer, int32_t Bytes)
{
    // Only the address is kept, so the buffer must stay alive until DcamStop or the next capture.
    Frame = static_cast<uint16_t*>(Buffer);
    FrameBytes = Bytes;
    return Called("DcamCapture", std::to_string(Bytes));
}
// Logged only: it arms no buffer, so DcamWait has nothing to fill from it.
FAKE_EXPORT int32_t DcamCaptureReverseX(void*, int32_t) { return Called("DcamCaptureReverseX"); }
FAKE_EXPORT int32_t DcamStop()
{
    Frame = nullptr;
    return Called("DcamStop");
}
FAKE_EXPORT int32_t DcamWait(int32_t* Status, int32_t)
{
    // The frame is filled when the exposure has come, as the library fills the armed buffer.
    if (Script.Exposed && Frame != nullptr) {
        // The smaller of the two sizes counts, so neither the script's pixels nor the armed buffer
        // is overrun.
        const size_t bytes = std::min(Script.Pixels.size() * 2, static_cast<size_t>(FrameBytes));
        std::memcpy(Frame, Script.Pixels.data(), bytes);
        *Status = 0;
    } else {
        *Status = 1;
    }
    // Logged without a look at Failing: the wait itself succeeds each time, and Status alone tells
    // 0 for a frame and 1 for none yet.
    Script.Calls.push_back("DcamWait");
    return 1;
}
FAKE_EXPORT int32_t DcamSetGain(int32_t V) { return Called("DcamSetGain", std::to_string(V)); }
// This getter and those for the other settings below write nothing through their pointers, so the
// caller's variable keeps its value.
FAKE_EXPORT int32_t DcamGetGain(int32_t*) { return Called("DcamGetGain"); }
FAKE_EXPORT int32_t DcamSetOffset(int32_t V) { return Called("DcamSetOffset", std::to_string(V)); }
FAKE_EXPORT int32_t DcamGetOffset(int32_t*) { return Called("DcamGetOffset"); }
FAKE_EXPORT int32_t DcamSetDriveMode(int32_t M, int32_t T)
{
    return Called("DcamSetDriveMode", std::to_string(M) + "," + std::to_string(T));
}
FAKE_EXPORT int32_t DcamGetDriveMode(int32_t*, int32_t*) { return Called("DcamGetDriveMode"); }
FAKE_EXPORT int32_t DcamSetBinning(int32_t V) { return Called("DcamSetBinning", std::to_string(V)); }
FAKE_EXPORT int32_t DcamGetBinning(int32_t*) { return Called("DcamGetBinning"); }
FAKE_EXPORT int32_t DcamSetTriggerMode(int32_t V) { return Called("DcamSetTriggerMode", std::to_string(V)); }
FAKE_EXPORT int32_t DcamGetTriggerMode(int32_t*) { return Called("DcamGetTriggerMode"); }
FAKE_EXPORT int32_t DcamSetTriggerPolarity(int32_t V) { return Called("DcamSetTriggerPolarity", std::to_string(V)); }
FAKE_EXPORT int32_t DcamGetTriggerPolarity(int32_t*) { return Called("DcamGetTriggerPolarity"); }
FAKE_EXPORT int32_t DcamSetExposureTime(int32_t V) { return Called("DcamSetExposureTime", std::to_string(V)); }
FAKE_EXPORT int32_t DcamGetExposureTime(int32_t*) { return Called("DcamGetExposureTime"); }
FAKE_EXPORT int32_t DcamSetModelNumber(int32_t V) { return Called("DcamSetModelNumber", std::to_string(V)); }
FAKE_EXPORT int32_t DcamGetModelNumber(int32_t*) { return Called("DcamGetModelNumber"); }
#ifndef FAKE_DCAM_MODELS_ONLY
// A library built without these two lacks the names altogether, which is how a driver that looks
// them up can tell the two kinds apart.
FAKE_EXPORT int32_t DcamSetCCDType(int32_t V) { return Called("DcamSetCCDType", std::to_string(V)); }
FAKE_EXPORT int32_t DcamGetCCDType(int32_t*) { return Called("DcamGetCCDType"); }
#endif
FAKE_EXPORT int32_t DcamLoadParameters() { return Called("DcamLoadParameters"); }
FAKE_EXPORT int32_t DcamStoreParameters() { return Called("DcamStoreParameters"); }
FAKE_EXPORT int32_t DcamGetVersion(char* B, int32_t S) { return Text("DcamGetVersion", "3.1", B, S); }
FAKE_EXPORT int32_t DcamGetDriverVersion(char* B, int32_t S) { return Text("DcamGetDriverVersion", Script.DriverVersion, B, S); }
FAKE_EXPORT int32_t DcamGetFirmwareVersion(char* B, int32_t S)
{
    return Text("DcamGetFirmwareVersion", Script.FirmwareVersion, B, S);
}
FAKE_EXPORT int32_t DcamGetUnitInformation(int32_t Kind, char* B, int32_t S)
{
    const std::string values[] = {Script.UnitType, Script.SerialNumber, "V 1.2", "SSN 0815"};
    // The range is checked before the index is used; a kind outside 0 to 3 answers 0 and is not
    // logged.
    return Kind >= 0 && Kind < 4 ? Text("DcamGetUnitInformation", values[Kind], B, S) : 0;
}
FAKE_EXPORT int32_t DcamGetTransferRateType(int32_t*) { return Called("DcamGetTransferRateType"); }
// Not logged, so polling the state leaves the expected call lists alone. Failing has no effect
// here either.
FAKE_EXPORT int32_t DcamGetUnitState(int32_t* State)
{
    *State = Script.UnitState;
    return 1;
}
// Gives the script's value after successes too; it is not reset between calls.
FAKE_EXPORT int32_t DcamGetLastError() { return Script.LastError; }
