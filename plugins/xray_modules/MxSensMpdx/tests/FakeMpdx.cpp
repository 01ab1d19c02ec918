// An MPDx SDK of the tests in place of the maker's: every entry the module binds (all but
// MPDxTrackDiagnosticMessages with FAKE_MPDX_INCOMPLETE), recording its calls; the capture
// follows the shared script.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "acquisition/interfaces/MxBlock.h"
#include "platform/win/Dib.h"
#include "plugins/xray_modules/MxSensMpdx/tests/FakeMpdx.h"

using namespace orbenta;
using orbenta::MxSensMpdx::TMpdxWindow;
using orbenta::MxSensMpdx::test::TFakeMpdxScript;

namespace {

// The single script of this library: tests reach it through FakeMpdxScript, and the entries read
// and change it, the capture entry from the module's worker thread.
TFakeMpdxScript Script;

// Posts straight from the calling thread, as the SDK may. Without a registered window the status
// is dropped.
void Status(uintptr_t Code, const char* Text)
{
    if (Script.Window != nullptr)
        Script.Window->Post(Script.Window->Context, Script.Message, Code, reinterpret_cast<intptr_t>(Text));
}

// A bottom-up 8-bit grey DIB with its palette.
HMXBLOCK MakeImage()
{
    // DIB rows are padded to a multiple of four bytes: a width of 5 gives 8, and a width of 8
    // stays 8.
    const int32_t stride = (Script.Width + 3) & ~3;
    const size_t size = sizeof(TBitmapInfoHeader) + 256 * sizeof(TRGBQuad) + size_t(stride) * size_t(Script.Height);
    HMXBLOCK block = MxBlockAlloc(size);
    auto* bytes = static_cast<uint8_t*>(MxBlockLock(block));
    // Clearing the block also settles the header fields not set below, such as compression (0 is
    // uncompressed), and the row padding.
    std::memset(bytes, 0, size);
    auto* header = reinterpret_cast<TBitmapInfoHeader*>(bytes);
    header->biSize = sizeof(TBitmapInfoHeader);
    header->biWidth = Script.Width;
    header->biHeight = Script.Height;
    header->biPlanes = 1;
    header->biBitCount = 8;
    // This value picks the pixel size in the module: above 32000 gives 22.5, otherwise 45.0.
    header->biXPelsPerMeter = Script.XPelsPerMeter;
    header->biYPelsPerMeter = Script.YPelsPerMeter;
    header->biClrUsed = 256;
    auto* palette = reinterpret_cast<TRGBQuad*>(bytes + sizeof(TBitmapInfoHeader));
    for (int i = 0; i < 256; ++i) palette[i] = TRGBQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    uint8_t* bits = bytes + sizeof(TBitmapInfoHeader) + 256 * sizeof(TRGBQuad);
    // Row y counts from the top but is stored from the bottom: with a height of 4, row 0 goes to
    // stored row 3. The value follows the position, so a flipped or shifted image shows: x = 100,
    // y = 10 gives 310 % 256 = 54.
    for (int32_t y = 0; y < Script.Height; ++y)
        for (int32_t x = 0; x < Script.Width; ++x)
            bits[size_t(Script.Height - 1 - y) * size_t(stride) + size_t(x)] = uint8_t((3 * x + y) % 256);
    MxBlockUnlock(block);
    return block;
}

// Records the call's text in the script and gives the 0 that most entries answer with.
int32_t Called(const std::string& Call)
{
    Script.Record(Call);
    return 0;
}

}  // namespace

// C linkage keeps the plain names dlsym looks up, and default visibility exports them even in a
// build that hides symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
// For entries that only have to exist so that the module's table is complete; a call would record
// the bare name.
#define FAKE_UNUSED(Name) \
    FAKE_EXPORT int32_t Name() { return Called(#Name); }

FAKE_EXPORT TFakeMpdxScript* FakeMpdxScript() { return &Script; }

FAKE_EXPORT int32_t MPDxSetSettingsFile(const char* File) { return Called(std::string("MPDxSetSettingsFile ") + File); }
FAKE_EXPORT int32_t MPDxSetSensorDevicesDir(const char* Folder)
{
    return Called(std::string("MPDxSetSensorDevicesDir ") + Folder);
}
FAKE_EXPORT int32_t MPDxSetAutoOrientation(int32_t V) { return Called("MPDxSetAutoOrientation " + std::to_string(V)); }
FAKE_EXPORT int32_t MPDxSetHiDefCaptureType(int32_t V) { return Called("MPDxSetHiDefCaptureType " + std::to_string(V)); }
FAKE_EXPORT int32_t MPDxSetExtendedFlushTimes(int32_t V)
{
    return Called("MPDxSetExtendedFlushTimes " + std::to_string(V));
}
// The name and both numbers form one text, such as "MPDxSetSmoothing -1,25".
#define FAKE_TWO(Name) \
    FAKE_EXPORT int32_t Name(int32_t A, int32_t B) { return Called(#Name " " + std::to_string(A) + "," + std::to_string(B)); }
FAKE_TWO(MPDxSetMedianFilter)
FAKE_TWO(MPDxSetSmoothing)
FAKE_TWO(MPDxSetBrightnessContrastAnterior)
FAKE_TWO(MPDxSetBrightnessContrastPosterior)
FAKE_EXPORT int32_t MPDxSetGammaAnterior(double V) { return Called("MPDxSetGammaAnterior " + std::to_string(V)); }
// std::to_string writes six decimals, so 0.65 is recorded as 0.650000.
FAKE_EXPORT int32_t MPDxSetGammaPosterior(double V) { return Called("MPDxSetGammaPosterior " + std::to_string(V)); }
FAKE_EXPORT int32_t MPDxSetMainWindow(void* Window)
{
    // Only whether there is a window is recorded, since its address differs from run to run.
    return Called(Window != nullptr ? "MPDxSetMainWindow window" : "MPDxSetMainWindow none");
}
FAKE_EXPORT int32_t MPDxSetStatusMessageWindow(TMpdxWindow* Window, uint32_t Message)
{
    // The pointer is kept, not copied, so the window must stay alive until null is passed here.
    Script.Window = Window;
    Script.Message = Message;
    return Called(Window != nullptr ? "MPDxSetStatusMessageWindow " + std::to_string(Message)
                                    : std::string("MPDxSetStatusMessageWindow none"));
}
FAKE_EXPORT int32_t MPDxSetCurrentSensor(int32_t Port, const char* Name)
{
    // The quotes make an empty name visible: port 0 without a sensor is recorded as 0,"".
    return Called("MPDxSetCurrentSensor " + std::to_string(Port) + ",\"" + Name + "\"");
}
FAKE_EXPORT int32_t MPDxIsCapturing() { return Script.Capturing ? 1 : 0; }
FAKE_EXPORT int32_t MPDxAbortCapture()
{
    // Only a flag is set; the waiting capture notices it at its next look, about 5 ms later at
    // most times.
    Script.Aborted = true;
    return Called("MPDxAbortCapture");
}
FAKE_EXPORT int32_t MPDxGetErrorMessage(char* Buffer, int32_t Size)
{
    // At most Size - 1 bytes are written and the last one is left alone; MpdxErrorMessage sets it
    // to zero itself.
    std::strncpy(Buffer, Script.ErrorMessage.c_str(), size_t(Size) - 1);
    return Called("MPDxGetErrorMessage");
}
FAKE_EXPORT HMXBLOCK MPDxCaptureImage(int32_t, int32_t)
{
    Called("MPDxCaptureImage");
    // Fails before any status is sent and before Capturing is set, which leads the module to its
    // driver error box.
    if (Script.FailCapture) return nullptr;
    // Set before the first status, so that a stop requested on "sensor ready" finds the capture
    // running.
    Script.Capturing = true;
    Status(4, "");
    Status(5, "port sensor");
    Status(6, "port sensor");
    // Waits until the test exposes or the module aborts. With IgnoreAbort an abort has no effect,
    // which lets the module's bounded wait run out.
    while (!Script.Expose && !(Script.Aborted && !Script.IgnoreAbort))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    HMXBLOCK image = nullptr;
    // An exposure wins over an abort when both are set; an abort alone sends code 1 and returns no
    // image.
    if (Script.Expose) {
        Status(7, "image");
        Status(0, "");
        image = MakeImage();
    } else {
        Status(1, "");
    }
    // The flags are used up here, so the next capture waits for its own exposure or abort.
    Script.Expose = false;
    Script.Aborted = false;
    Script.Capturing = false;
    return image;
}

FAKE_UNUSED(MPDxAddNewSensor)
FAKE_UNUSED(MPDxDisplaySensorSelect)
FAKE_UNUSED(MPDxDisplaySettings)
FAKE_UNUSED(MPDxDisplaySettingsNR)
FAKE_UNUSED(MPDxDisplaySettingsBCGamma)
FAKE_UNUSED(MPDxDisplaySettingsHiDef)
FAKE_UNUSED(MPDxGetAutoOrientation)
FAKE_UNUSED(MPDxGetBrightnessContrastAnterior)
FAKE_UNUSED(MPDxGetBrightnessContrastPosterior)
FAKE_UNUSED(MPDxGetCurrentPort)
FAKE_UNUSED(MPDxGetCurrentSensorID)
FAKE_UNUSED(MPDxGetExtendedFlushTimes)
FAKE_UNUSED(MPDxGetDiagnosticMessage)
FAKE_UNUSED(MPDxGetDLLInfo)
FAKE_UNUSED(MPDxGetErrorID)
FAKE_UNUSED(MPDxGetGammaAnterior)
FAKE_UNUSED(MPDxGetGammaPosterior)
FAKE_UNUSED(MPDxGetHardwareProtocolVersion)
FAKE_UNUSED(MPDxGetHiDefCaptureType)
FAKE_UNUSED(MPDxGetMainWindow)
FAKE_UNUSED(MPDxGetMCSFirmwareFile)
FAKE_UNUSED(MPDxGetMedianFilter)
FAKE_UNUSED(MPDxGetNumberOfDiagnosticMessages)
FAKE_UNUSED(MPDxGetNumberOfSensors)
FAKE_UNUSED(MPDxGetSensorID)
FAKE_UNUSED(MPDxGetSettings)
FAKE_UNUSED(MPDxGetSettingsSize)
FAKE_UNUSED(MPDxGetSmoothing)
FAKE_UNUSED(MPDxGetStatusMessageWindow)
FAKE_UNUSED(MPDxManuallyTrigger)
FAKE_UNUSED(MPDxReorientImage)
FAKE_UNUSED(MPDxResetDiagnosticMessages)
FAKE_UNUSED(MPDxSetMCSFirmwareFile)
FAKE_UNUSED(MPDxSetSettings)
FAKE_UNUSED(MPDxSwitchSensor)
#ifndef FAKE_MPDX_INCOMPLETE
FAKE_UNUSED(MPDxTrackDiagnosticMessages)
#endif
