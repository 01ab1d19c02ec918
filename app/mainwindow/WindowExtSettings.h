// The main window's external programs settings: the Tools menu's command opens the dialog of the
// admin link, the paint program, the user's programs and the built-in links, and applies what it
// confirmed to the window's menus and cloud links. The other later services stay with the set the
// window had.
#pragma once

#include <memory>

#include "app/mainwindow/LaterServices.h"

namespace orbenta {

class TObWindow;

std::unique_ptr<ILaterServices> MakeExtSettingsServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others);

}  // namespace orbenta
