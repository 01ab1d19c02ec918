// The main window's communication settings: the Tools menu's command opens the dialog of the mail
// methods, the address book, the Exquise link and the proxy on the open database. The other later
// services stay with the set the window had.
#pragma once

#include <memory>

#include "app/mainwindow/LaterServices.h"

namespace orbenta {

class TObWindow;

std::unique_ptr<ILaterServices> MakeComSettingsServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others);

}  // namespace orbenta
