// The main window's application settings command: the application settings dialog over the
// program settings and the image settings, its test buttons acting on the window's active image.
// The other settings dialogs stay with the set the window had.
#pragma once

#include <memory>

#include "app/mainwindow/LaterServices.h"

namespace orbenta {

class TObWindow;

std::unique_ptr<ILaterServices> MakeAppSettingsServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others);

}  // namespace orbenta
