// The main window's patient export and hand-over to paint programs: the "Export patient" dialog
// and the "Edit photos" window over the open patient. The other later services stay with the set
// the window had.
#pragma once

#include <memory>

#include "app/mainwindow/LaterServices.h"

namespace orbenta {

class TObWindow;

std::unique_ptr<ILaterServices> MakeExportFormsServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others);

}  // namespace orbenta
