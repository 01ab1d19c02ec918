// A stand-in for the frame grabber's vendor library: one grabber whose answers the tests script
// through FakeLeutronControl.
#include <cstring>
#include <string>

#include "capture/cameras/tests/FakeLeutronControl.h"

namespace {

orbenta::testing::TFakeLeutronState State;

void Copy(const std::string& Text, char* Buffer, int32_t Size)
{
    if (Size <= 0) return;
    const size_t n = std::min(Text.size(), static_cast<size_t>(Size - 1));
    std::memcpy(Buffer, Text.data(), n);
    Buffer[n] = '\0';
}

void SetName(std::string& Field, const char* Call, const char* Name)
{
    State.Calls.push_back(std::string(Call) + "(" + Name + ")");
    if (State.FailingName == Name) {
        State.Status = 17;
        State.ShortMessage = "Leutron error";
        State.LongMessage = std::string("No such device: ") + Name;
        return;
    }
    Field = Name;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) orbenta::testing::TFakeLeutronState* FakeLeutronControl() { return &State; }

#define OB_EXPORT __attribute__((visibility("default")))
OB_EXPORT void lvx_SetLoadWindowEnable(int32_t Enable) { State.Calls.push_back("SetLoadWindowEnable(" + std::to_string(Enable) + ")"); }
OB_EXPORT int32_t lvx_OpenTask(int32_t Index)
{
    State.Calls.push_back("OpenTask(" + std::to_string(Index) + ")");
    State.Task = 7;
    return State.Task;
}
OB_EXPORT void lvx_CloseTask(int32_t) { State.Calls.push_back("CloseTask"); State.Task = 0; }
OB_EXPORT int32_t lvx_GetLastStatus(int32_t) { return State.Status; }
OB_EXPORT void lvx_GetLastStatusShortMsg(int32_t, char* Buffer, int32_t Size) { Copy(State.ShortMessage, Buffer, Size); }
OB_EXPORT void lvx_GetLastStatusLongMsg(int32_t, char* Buffer, int32_t Size) { Copy(State.LongMessage, Buffer, Size); }
OB_EXPORT void lvx_SetGrabber(int32_t, const char* Name) { SetName(State.Grabber, "SetGrabber", Name); }
OB_EXPORT void lvx_GetGrabber(int32_t, char* Buffer, int32_t Size) { Copy(State.Grabber, Buffer, Size); }
OB_EXPORT void lvx_SetCamera(int32_t, const char* Name) { SetName(State.Camera, "SetCamera", Name); }
OB_EXPORT void lvx_GetCamera(int32_t, char* Buffer, int32_t Size) { Copy(State.Camera, Buffer, Size); }
OB_EXPORT void lvx_SetConnector(int32_t, const char* Name) { SetName(State.Connector, "SetConnector", Name); }
OB_EXPORT void lvx_GetConnector(int32_t, char* Buffer, int32_t Size) { Copy(State.Connector, Buffer, Size); }
OB_EXPORT void lvx_SetLiveMode(int32_t, int32_t Mode) { State.LiveMode = Mode; }
OB_EXPORT void lvx_Command(int32_t, const char* Command) { State.Calls.push_back(std::string("Command(") + Command + ")"); }
OB_EXPORT void lvx_SetLive(int32_t, int32_t Live) { State.Live = Live != 0; }
OB_EXPORT int32_t lvx_GetLive(int32_t) { return State.Live ? -1 : 0; }
OB_EXPORT int32_t lvx_GetActive(int32_t) { return State.Active ? -1 : 0; }
OB_EXPORT void lvx_MakeSnap(int32_t) { State.Calls.push_back("MakeSnap"); }
OB_EXPORT void lvx_SetScaling(int32_t, int32_t On) { State.Scaling = On != 0; }
OB_EXPORT void lvx_SetHorizontalMirror(int32_t, int32_t On) { State.HorizontalMirror = On != 0; }
OB_EXPORT void lvx_SetVerticalMirror(int32_t, int32_t On) { State.VerticalMirror = On != 0; }
OB_EXPORT void lvx_SetContrast(int32_t, int32_t Value) { State.Contrast = Value; }
OB_EXPORT int32_t lvx_GetContrast(int32_t) { return State.Contrast; }
OB_EXPORT void lvx_SetBrightness(int32_t, int32_t Value) { State.Brightness = Value; }
OB_EXPORT int32_t lvx_GetBrightness(int32_t) { return State.Brightness; }
OB_EXPORT void lvx_SetHue(int32_t, int32_t Value) { State.Hue = Value; }
OB_EXPORT int32_t lvx_GetHue(int32_t) { return State.Hue; }
OB_EXPORT void lvx_SetSaturation(int32_t, int32_t Value) { State.Saturation = Value; }
OB_EXPORT int32_t lvx_GetSaturation(int32_t) { return State.Saturation; }
OB_EXPORT int32_t lvx_GetImageMaxWidth(int32_t) { return State.MaxWidth; }
OB_EXPORT int32_t lvx_GetImageMaxHeight(int32_t) { return State.MaxHeight; }
OB_EXPORT const void* lvx_GetImageBitmapInfo(int32_t) { return State.ImageInfo.empty() ? nullptr : State.ImageInfo.data(); }
OB_EXPORT const void* lvx_GetImageBitmapData(int32_t) { return State.ImageBits.empty() ? nullptr : State.ImageBits.data(); }
OB_EXPORT void lvx_SetDisplayWindow(int32_t, uint64_t Window) { State.DisplayWindow = Window; }
OB_EXPORT int32_t lvx_DisplayConnectionDialog(int32_t, uint64_t)
{
    State.Calls.push_back("DisplayConnectionDialog");
    if (!State.DialogConfirms) return 0;
    State.Grabber = State.DialogGrabber;
    State.Camera = State.DialogCamera;
    State.Connector = State.DialogConnector;
    return -1;
}
#undef OB_EXPORT
}
