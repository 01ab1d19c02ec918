// The main window's device settings: the Tools menu's command opens the dialog on the window's
// foot pedal, hot key, auto-import device, printer profiles and video drivers. The other later
// services stay with the set the window had.
#pragma once

#include <memory>

#include "app/mainwindow/LaterServices.h"

namespace orbenta {

class TObAppCoreLinked;
class TObWindow;

std::unique_ptr<ILaterServices> MakeDevSettingsServices(TObWindow& Window, TObAppCoreLinked& Core,
                                                        std::unique_ptr<ILaterServices> Others);

}  // namespace orbenta
