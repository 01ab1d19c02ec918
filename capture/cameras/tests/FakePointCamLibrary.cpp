// A stand-in for the intra-oral camera's driver library. Built a second time without
// PCamGetDelayTime, as a library that lacks an entry point.
#include <cstdint>
#include <string>

#include "capture/cameras/tests/FakePointCamControl.h"

namespace {

orbenta::testing::TFakePointCamState State;
uint32_t Delay = 0;
uint64_t Window = 0;

void Note(const std::string& Call) { State.Calls.push_back(Call); }

}  // namespace

#define OB_EXPORT extern "C" __attribute__((visibility("default")))
OB_EXPORT orbenta::testing::TFakePointCamState* FakePointCamControl() { return &State; }
OB_EXPORT int32_t PCamInitialize()
{
    Note("Initialize");
    return State.CameraFound ? 1 : 0;
}
OB_EXPORT void PCamFinalize() { Note("Finalize"); }
OB_EXPORT int32_t PCamWatchStart()
{
    Note("WatchStart");
    return 1;
}
OB_EXPORT int32_t PCamWatchStop()
{
    Note("WatchStop");
    return 1;
}
OB_EXPORT void PCamSetHwnd(uint64_t Handle)
{
    Window = Handle;
    Note("SetHwnd");
}
OB_EXPORT uint64_t PCamGetHwnd() { return Window; }
OB_EXPORT void PCamSetDelayTime(uint32_t Time)
{
    Delay = Time;
    Note("SetDelayTime(" + std::to_string(Time) + ")");
}
#ifndef OB_WITHOUT_GET_DELAY
OB_EXPORT uint32_t PCamGetDelayTime() { return Delay; }
#endif
