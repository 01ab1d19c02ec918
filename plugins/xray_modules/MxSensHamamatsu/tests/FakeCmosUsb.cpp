// A CMOS USB library of the tests in place of the sensor maker's: the ten entries the SDK binds,
// answering as the shared script says.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win/PluginNote.h"
#include "plugins/xray_modules/MxSensHamamatsu/CmosUsbIntf.h"
#include "plugins/xray_modules/MxSensHamamatsu/tests/FakeCmosUsb.h"

using orbenta::MxSensHamamatsu::CmosAcqModeDark;
using orbenta::MxSensHamamatsu::CmosBufferSize;
using orbenta::MxSensHamamatsu::TCmosAcqParams;
using orbenta::MxSensHamamatsu::test::TFakeCmosScript;

// Plays USB sensors out of one Script that the test fills beforehand and reads afterwards. Handles
// count up from 100 and stand for indexes into Script.Sensors. An image read sleeps on
// Script.Changed until FakeCmosTrigger or one of the two abort entries sets its flag under
// Script.Mutex and notifies. The waking call therefore comes from another thread, unless the flag
// was set before the read began.
OB_PLUGIN_NOTE("CMOS_USB", "CMOS USB library of the tests", "1.0.2")

namespace {

TFakeCmosScript Script;

// Takes the mutex itself, so it must not be called with Script.Mutex held: the mutex is not
// recursive.
void Record(const std::string& Call)
{
    std::lock_guard<std::mutex> lock(Script.Mutex);
    Script.Calls.push_back(Call);
}

int32_t Deliver(const std::vector<uint8_t>& Bytes, void* Buffer, int32_t* Size)
{
    // The copy is capped at CmosBufferSize, so a longer script vector cannot write past a buffer
    // of that size.
    const size_t n = std::min(Bytes.size(), static_cast<size_t>(CmosBufferSize));
    std::memcpy(Buffer, Bytes.data(), n);
    *Size = static_cast<int32_t>(Bytes.size());
    return 0;
}

}  // namespace

// The C linkage keeps the plain names that a lookup by name needs, and the visibility exports them
// even in a build that hides symbols by default.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT TFakeCmosScript* FakeCmosScript() { return &Script; }

// The flag outlasts the notification: a trigger that comes before the read is kept, and that read
// then does not wait. The read clears it, so one trigger serves one read.
FAKE_EXPORT void FakeCmosTrigger()
{
    {
        std::lock_guard<std::mutex> lock(Script.Mutex);
        Script.Triggered = true;
    }
    Script.Changed.notify_all();
}

FAKE_EXPORT int32_t USB_OpenDevice(uint16_t ProductId)
{
    std::lock_guard<std::mutex> lock(Script.Mutex);
    Script.Calls.push_back("USB_OpenDevice " + std::to_string(ProductId));
    if (Script.Opened >= static_cast<int32_t>(Script.Sensors.size())) return -1;
    // With two sensors the calls give 100, 101 and then -1. Closing does not lower Opened, so no
    // handle comes twice until Reset.
    return 100 + Script.Opened++;
}
FAKE_EXPORT int32_t USB_OpenTargetDevice(uint16_t, int32_t) { return -1; }
FAKE_EXPORT int32_t USB_CloseDevice(int32_t Handle)
{
    Record("USB_CloseDevice " + std::to_string(Handle));
    return 0;
}
FAKE_EXPORT int32_t USB_OpenPipe(int32_t Handle)
{
    Record("USB_OpenPipe " + std::to_string(Handle));
    // Handle 100 gives pipe 1100. A handle outside the sensor list makes at() throw.
    return Script.Sensors.at(static_cast<size_t>(Handle - 100)).PipeFails ? -1 : Handle + 1000;
}
FAKE_EXPORT int32_t HPK_GetSensorInformation(int32_t Handle, uint8_t*, uint8_t* Info24)
{
    Record("HPK_GetSensorInformation " + std::to_string(Handle));
    const auto& sensor = Script.Sensors.at(static_cast<size_t>(Handle - 100));
    if (sensor.InformationCode != 0) return sensor.InformationCode;
    // The id fills bytes 16 and 17 in the host's byte order; the bytes before 16 and after 19 stay
    // as the caller left them.
    std::memcpy(Info24 + 16, &sensor.SensorId, 2);
    Info24[18] = sensor.SensorType;
    Info24[19] = 0x5A;
    return 0;
}
FAKE_EXPORT int32_t HPK_GetXrayImage(int32_t Handle, void* Buffer, int32_t* Size, const TCmosAcqParams* Params)
{
    if (Params->Mode == CmosAcqModeDark) {
        Record("HPK_GetXrayImage dark " + std::to_string(Handle));
        if (Script.BlockDark) {
            std::unique_lock<std::mutex> lock(Script.Mutex);
            Script.ReadingDark = true;
            Script.Changed.notify_all();
            // Only a trigger ends this wait; an abort does not. ReadingDark tells the test that
            // the read has got here.
            Script.Changed.wait(lock, [] { return Script.Triggered; });
            Script.Triggered = false;
            Script.ReadingDark = false;
        }
        if (Script.DarkCode != 0) return Script.DarkCode;
        return Deliver(Script.Dark, Buffer, Size);
    }
    std::unique_lock<std::mutex> lock(Script.Mutex);
    // Pushed directly because the lock is already held and Record would lock again.
    Script.Calls.push_back("HPK_GetXrayImage " + std::to_string(Handle) + " mode " + std::to_string(Params->Mode) + " " +
                           std::to_string(Params->XrayThreshold) + "/" + std::to_string(Params->EndThreshold) + "/" +
                           std::to_string(static_cast<int>(Params->IntegrationTime)));
    Script.Reading = true;
    Script.Changed.notify_all();
    // With IgnoreAbort set, an abort wakes the wait but does not end it.
    Script.Changed.wait(lock, [] { return Script.Triggered || (Script.Aborted && !Script.IgnoreAbort); });
    // The test may wait for the read's end (notified as the entry returns).
    struct TEnd {
        // The local is declared after the lock and so destroyed before it: Reading is cleared with
        // the mutex still held, on each way out.
        ~TEnd()
        {
            Script.Reading = false;
            Script.Changed.notify_all();
        }
    } end;
    // A trigger wins over an abort when both are set: the image is delivered and both flags are
    // cleared below.
    if (Script.Aborted && !Script.Triggered) {
        Script.Aborted = false;
        *Size = 0;
        return 65;
    }
    Script.Triggered = false;
    Script.Aborted = false;
    if (Script.ImageCode != 0) return Script.ImageCode;
    return Deliver(Script.Image, Buffer, Size);
}
FAKE_EXPORT int32_t HPK_GetTrigPdData(int32_t, void*, int32_t*) { return 0; }
FAKE_EXPORT int32_t HPK_StopTrigPdData(int32_t) { return 0; }
FAKE_EXPORT int32_t HPK_AbortBulkPipe(int32_t Handle)
{
    {
        std::lock_guard<std::mutex> lock(Script.Mutex);
        Script.Calls.push_back("HPK_AbortBulkPipe " + std::to_string(Handle));
        Script.Aborted = true;
    }
    Script.Changed.notify_all();
    return 0;
}
FAKE_EXPORT int32_t HPK_ForceTrigAndGetDummy(int32_t Handle, void*, int32_t* Size, const TCmosAcqParams*)
{
    {
        std::lock_guard<std::mutex> lock(Script.Mutex);
        Script.Calls.push_back("HPK_ForceTrigAndGetDummy " + std::to_string(Handle));
        // Ends a pending read just as HPK_AbortBulkPipe does; the caller itself gets an empty
        // frame.
        Script.Aborted = true;
    }
    Script.Changed.notify_all();
    *Size = 0;
    return 0;
}
