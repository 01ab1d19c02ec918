// The main window's video window: opened from the video command, the remote-control items, the
// outside control program and the X-ray input form, it stores frames as new images of the open
// patient or hands them to its caller.
#pragma once

#include <cstdint>

#include "capture/video/VideoForm.h"

namespace orbenta {

class TObWindow;
class TObAppCoreLinked;

// The role function of the video command; outside requests to the video window need it too.
inline constexpr int32_t RoleFuncImageVideo = 3012;

// Opens the video window modally over Owner for the open patient (nothing without one, nor while
// one is open) and frees it when it closes. Callback (may be empty) takes each stored frame
// instead of the patient's images. The remote control hears of the window's coming and going.
void ShowVideoForm(TObWindow& Window, TObAppCoreLinked& Core, QWidget* Owner, TVideoFormCallback Callback = {});
// Closes the open video window, if any.
void CloseVideoForm();
// The open video window for a request of another program (the remote-control items, the outside
// control program): none when no window is open or the current role may not use the video.
TVideoForm* VideoFormForOutsideRequest(TObAppCoreLinked& Core);
// Whether another program may open the video window: the role must allow the video command.
bool OutsideVideoRequestAllowed(TObAppCoreLinked& Core);

}  // namespace orbenta
