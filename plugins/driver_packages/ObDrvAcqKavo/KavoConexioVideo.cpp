/*
 * Connects the host's calls to the driver's two dialogs, settings and transfer. Both entry points
 * read the settings afresh and run their dialog modally. Exceptions are shown as a message and
 * become false, so that none leaves the driver.
 */
#include "plugins/driver_packages/ObDrvAcqKavo/KavoConexioVideo.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QSysInfo>
#include <QWidget>

#include "foundation/base/HvxApp.h"
#include "plugins/driver_packages/ObDrvAcqKavo/ConexioAcqForm.h"
#include "plugins/driver_packages/ObDrvAcqKavo/ConexioImages.h"
#include "plugins/driver_packages/ObDrvAcqKavo/KavoConexioCfgForm.h"
#include "plugins/driver_packages/ObDrvAcqKavo/KavoConexioSettings.h"

namespace orbenta::ObDrvAcqKavo {

void TKavoConexioVideo::InitInfo(bool IsFirst)
{
    TVideoDriver::InitInfo(IsFirst);
    // The pictures are added at the first call only, so that later calls do not add them again.
    if (!IsFirst) return;
    AddButtonImage(images16_, 0);
    AddButtonImage(images20_, 0);
    AddButtonImage(images32_, 0);
}

bool TKavoConexioVideo::Configure(TObHandle AppHandle, TObHandle)
{
    try {
        TKavoConexioVideoSettings settings(GetDriverSettings());
        TKavoConexioCfgForm form(static_cast<QWidget*>(AppHandle));
        // Centred on the mouse cursor, inside the screen's work area.
        if (const QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
            QRect place(QPoint(0, 0), form.sizeHint());
            place.moveCenter(QCursor::pos());
            const QRect area = screen->availableGeometry();
            // The inner max keeps the upper bound from falling below the lower, which std::clamp
            // requires; an oversized dialog starts at the left edge. With an area of 0 to 1919 and
            // a width of 500, a wanted left of 1650 becomes 1419.
            place.moveLeft(std::clamp(place.left(), area.left(), std::max(area.left(), area.right() - place.width())));
            place.moveTop(std::clamp(place.top(), area.top(), std::max(area.top(), area.bottom() - place.height())));
            form.move(place.topLeft());
        }
        return form.Execute(settings);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

bool TKavoConexioVideo::StartVideo(TObHandle AppHandle, TObHandle, IVideoAcquisitionMgr* Mgr)
{
    try {
        if (Mgr == nullptr) return false;
        TKavoConexioVideoSettings settings(GetDriverSettings());
        TConexioAcqForm form(static_cast<QWidget*>(AppHandle));
        // Run's result is not passed on: true tells the host that the dialog ran, even if it was
        // cancelled.
        form.Run(ConexioTempPatientId(QSysInfo::machineHostName().toStdString()), settings, *Mgr,
                 static_cast<IVideoAcquireDriver*>(this));
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

}  // namespace orbenta::ObDrvAcqKavo
