// A capture library of the tests in place of the sensor maker's: the ten entries answering as the
// shared script says (built without the never-called bitmap capture with FAKE_CCD38_INCOMPLETE).
// It carries a version note, as the maker's library carries a version resource.
#include <cstring>
#include <string>

#include "acquisition/interfaces/MxBlock.h"
#include "platform/win/PluginNote.h"
#include "plugins/xray_modules/MxSensCygnus3/tests/FakeCcd38.h"

using namespace orbenta;
using namespace orbenta::MxSensCygnus3;
using orbenta::MxSensCygnus3::test::TFakeCcd38Script;

// The frame test compares these texts literally, so a change here has to be made there too.
OB_PLUGIN_NOTE("ccd38if", "CCD38 capture library of the tests", "4.2.1")

namespace {

// Lives in the loaded library, and the test works on it through the pointer from
// `FakeCcd38Script`. That pointer is valid only while the library stays loaded.
TFakeCcd38Script Script;

// Records the call before answering, so the last entry of `Calls` names the latest call even if
// its result code reports a failure.
int32_t Called(const std::string& Call, int32_t Code)
{
    Script.Calls.push_back(Call);
    return Code;
}

// The image as the maker's library leaves it: a header block naming a pixel block.
HMXBLOCK MakeImage()
{
    const size_t pixelBytes = Script.Pixels.size() * 2;
    // `MissingBytes` shortens the block and the copy alike and must not exceed the pixel bytes, or
    // the unsigned size wraps. Four pixels behind an offset of 8 need 8 + 8 = 16 bytes; with 2
    // missing the block has 14 and 6 pixel bytes are copied.
    const size_t blockBytes = Script.OffsetToData + pixelBytes - static_cast<size_t>(Script.MissingBytes);
    HMXBLOCK pixels = MxBlockAlloc(blockBytes);
    auto* bytes = static_cast<uint8_t*>(MxBlockLock(pixels));
    std::memcpy(bytes + Script.OffsetToData, Script.Pixels.data(), pixelBytes - static_cast<size_t>(Script.MissingBytes));
    MxBlockUnlock(pixels);
    HMXBLOCK image = MxBlockAlloc(sizeof(TCr3CaptureHeader));
    // The header states the full `pixelBytes` even when the block was made shorter, which is how a
    // test presents an image with too little data.
    auto* header = static_cast<TCr3CaptureHeader*>(MxBlockLock(image));
    *header = TCr3CaptureHeader{Script.CompletionCode, Script.DataTypeCode, Script.LastError, 0x1234, Script.Width,
                                Script.Height, 16, static_cast<int32_t>(pixelBytes), 0, Script.OffsetToData, pixels};
    MxBlockUnlock(image);
    return image;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) TFakeCcd38Script* FakeCcd38Script() { return &Script; }

// Delivers to the window if one is set, otherwise to the event. The target stays set afterwards,
// so a second call without a cancel delivers another image.
__attribute__((visibility("default"))) void FakeCcd38Complete()
{
    HMXBLOCK image = MakeImage();
    if (Script.Window != nullptr) {
        // The image handle travels as the message's last argument, and from here on the receiver
        // has to deal with it.
        Script.Window->Post(Script.Window->Context, Script.Message, 0, reinterpret_cast<intptr_t>(image));
    } else if (Script.Event != nullptr) {
        *Script.ImageVariable = image;
        // The image is stored before the flag is set with release order, so a waiter that reads
        // the flag with acquire order also sees the handle.
        Script.Event->Signalled.store(1, std::memory_order_release);
    } else {
        MxBlockFree(image);
    }
}

// The entries have C linkage and default visibility so that they can be looked up by their plain
// names.
__attribute__((visibility("default"))) int32_t CCD38LibStartSession() { return Called("StartSession", Script.StartSessionCode); }
__attribute__((visibility("default"))) int32_t CCD38LibEndSession() { return Called("EndSession", Script.EndSessionCode); }
__attribute__((visibility("default"))) int32_t CCD38LibCancelPendingCaptures()
{
    // Forgets the target whatever `CancelCode` says, so a later completion reaches nobody.
    Script.Window = nullptr;
    Script.Event = nullptr;
    return Called("CancelPendingCaptures", Script.CancelCode);
}
__attribute__((visibility("default"))) int32_t CCD38LibControlTestAndSimulation(TCr3TestAndSimulation* Control)
{
    return Called("ControlTestAndSimulation " + std::to_string(Control->Command) + "," +
                      std::to_string(Control->Simulation),
                  Script.ControlCode);
}
__attribute__((visibility("default"))) int32_t CCD38LibGetCaptureParameters(TCr3CaptureParams* Params)
{
    *Params = Script.Parameters;
    return Called("GetCaptureParameters", Script.GetParametersCode);
}
__attribute__((visibility("default"))) int32_t CCD38LibSetCaptureParameters(TCr3CaptureParams* Params)
{
    // Keeps the whole record for the test, as the logged text holds only two of its fields.
    Script.LastSetParameters = *Params;
    return Called("SetCaptureParameters " + std::to_string(Params->IntegrationTime) + "/" +
                      std::to_string(Params->PixelThreshold),
                  Script.SetParametersCode);
}
__attribute__((visibility("default"))) int32_t CCD38LibGetExtendedCaptureParameters(TCr3ExtendedParams* Params)
{
    // The module zeroes the record before it asks after an image.
    const bool zeroed = Params->SensorType == 0 && Params->Values[0] == 0;
    // Leaves the record dirty on purpose, after `zeroed` was taken. A caller that reuses it
    // uncleared is logged as "(not zeroed)" next time, even if `SensorType` is 0, because 77
    // remains.
    Params->Values[0] = 77;
    Params->SensorType = Script.SensorType;
    return Called(zeroed ? "GetExtendedCaptureParameters" : "GetExtendedCaptureParameters (not zeroed)",
                  Script.ExtendedCode);
}
#ifndef FAKE_CCD38_INCOMPLETE
__attribute__((visibility("default"))) int32_t CCD38LibCaptureBitmapWithPostMessage(int32_t, TCcd38Window*, uint32_t, int32_t)
{
    return Called("CaptureBitmapWithPostMessage", 0);
}
#endif
__attribute__((visibility("default"))) int32_t CCD38LibCaptureRawImageWithPostMessage(int32_t, TCcd38Window* Window,
                                                                                      uint32_t Message, int32_t)
{
    // The target is remembered even if `CaptureCode` reports a failure.
    Script.Window = Window;
    Script.Message = Message;
    Script.Event = nullptr;
    return Called("CaptureRawImageWithPostMessage " + std::to_string(Message), Script.CaptureCode);
}
__attribute__((visibility("default"))) int32_t CCD38LibCaptureRawImageWithEventSignal(int32_t, TCcd38Event* Event,
                                                                                      HMXBLOCK* ImageHandle, int32_t)
{
    Script.Event = Event;
    // Written only when the capture completes, so the caller's variable has to live until then or
    // until a cancel.
    Script.ImageVariable = ImageHandle;
    // Needed because `FakeCcd38Complete` looks at the window first, and one left from an earlier
    // capture would get the image instead of the event.
    Script.Window = nullptr;
    return Called("CaptureRawImageWithEventSignal", Script.CaptureCode);
}
}
