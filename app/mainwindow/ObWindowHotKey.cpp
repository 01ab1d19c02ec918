// The waiting room's system-wide hot key, grabbed on the X server while the settings enable it.
#include <QAction>

#include "app/core/StartupGlobals.h"
#include "app/mainwindow/GlobalHotKey.h"
#include "app/mainwindow/ObWindow.h"
#include "foundation/log/LogFile.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/LogCategories.h"

namespace orbenta {

void TObWindow::ApplyGlobalHotKey()
{
    if (!GdSettings || !GdSettings->WaitingRoomGHEnabled) {
        hotKey_.reset();
        return;
    }
    if (!hotKey_) {
        hotKey_ = std::make_unique<TGlobalHotKey>();
        // The key runs the waiting-room command as its menu item does.
        hotKey_->OnPressed = [this] {
            if (QAction* item = findChild<QAction*>("WaitingRoomItem"); item != nullptr && item->isEnabled()) item->trigger();
        };
    }
    if (!hotKey_->HasServer()) {
        LogGeneral("No X server: the waiting room's hot key is off", llInfo);
        return;
    }
    if (!hotKey_->SetShortcut(GdSettings->WaitingRoomGHotKey))
        LogGeneral("The waiting room's hot key \"" + GdSettings->WaitingRoomGHotKey + "\" is not a key or is held by another program: it is off",
                   llInfo);
}

}  // namespace orbenta
