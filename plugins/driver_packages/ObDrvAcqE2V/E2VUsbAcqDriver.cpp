/*
 * Opens the USB driver's configuration and acquisition dialogs for the host and turns standard
 * exceptions into an error message and a false result.
 */
#include "plugins/driver_packages/ObDrvAcqE2V/E2VUsbAcqDriver.h"

#include <QWidget>

#include "foundation/base/HvxApp.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2VUsbAcqForm.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2vUsbCfgDlg.h"

namespace orbenta::ObDrvAcqE2V {

void TE2VUsbAcqDriver::InitInfo(bool IsFirst)
{
    TImageAcquireDriver::InitInfo(IsFirst);
    // Set on the first initialisation only, so later calls do not put these defaults back over
    // changed values.
    if (IsFirst) SetDefHistostretchFilterEnabled("Intra", false, 10, 90, 0.01, 0.01, 0.0);
}

bool TE2VUsbAcqDriver::Configure(TObHandle, TObHandle ParentWnd)
{
    try {
        // The handle is taken as a QWidget pointer without a check, so the host must pass one of
        // that type or null.
        TE2vUsbCfgDlg dialog(static_cast<QWidget*>(ParentWnd));
        return dialog.ShowConfig(*this);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

bool TE2VUsbAcqDriver::Acquire(TObHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager)
{
    try {
        // Run takes the manager by reference, so null has to be turned away before the form is
        // made.
        if (Manager == nullptr) return false;
        TE2VUsbAcqForm form(static_cast<QWidget*>(ParentWnd));
        return form.Run(*this, *Manager);
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception acquiring images: \r\n\r\n") + e.what());
        return false;
    }
}

}  // namespace orbenta::ObDrvAcqE2V
