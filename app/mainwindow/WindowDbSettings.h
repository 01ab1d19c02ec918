// The main window's database settings command: the database settings dialog on the program's
// records, its backends and its open database. The answer says whether the database must be
// opened again (any change flag of the dialog); after OK with the database open, the workstation
// tool button follows the workplace's "WorkstationsVisible". The other later services stay with
// the set the window had.
#pragma once

#include <memory>

#include "app/mainwindow/LaterServices.h"

namespace orbenta {

class TObAppCoreLinked;
class TObWindow;

std::unique_ptr<ILaterServices> MakeDbSettingsServices(TObWindow& Window, TObAppCoreLinked& Core,
                                                       std::unique_ptr<ILaterServices> Others);

}  // namespace orbenta
