// The waiting room of the main window's Tools menu, as a later service of the window: the
// practice program's picture or the network cameras on the main window's monitor.
#pragma once

#include <memory>

#include "app/mainwindow/LaterServices.h"

namespace orbenta {

class TObWindow;

std::unique_ptr<ILaterServices> MakeWaitingRoomServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others);

}  // namespace orbenta
