// The main window's receiving of transport packages by mail: by the receiving method of the mail
// options, the packages of the POP3 mailbox go through the import wizard, the outside e-mail
// program is started, and the mail program and Outlook, which this system cannot read from, say
// so. The other later services stay with the set the window had.
#pragma once

#include <memory>

#include "app/mainwindow/LaterServices.h"

namespace orbenta {

class TObWindow;

std::unique_ptr<ILaterServices> MakeMailServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others);

}  // namespace orbenta
