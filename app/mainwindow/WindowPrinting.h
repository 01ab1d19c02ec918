// The main window's print commands on this version's printing: the current, marked or collected
// images, the status-view sheets, the printer set-up and the photo printer's test page. The other
// later services stay with the set the window had.
#pragma once

#include <memory>

#include "app/mainwindow/LaterServices.h"

namespace orbenta {

class TObWindow;

std::unique_ptr<ILaterServices> MakePrintingServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others);

}  // namespace orbenta
