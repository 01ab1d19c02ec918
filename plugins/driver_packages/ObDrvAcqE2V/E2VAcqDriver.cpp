/*
 * Sets the driver's defaults for tooth rotation and noise filter, and opens one dialog for
 * settings and one for acquisition. Both entry points build their dialog over the caller's window
 * and turn a std::exception into a message and false, so that it doesn't reach the caller.
 */
#include "plugins/driver_packages/ObDrvAcqE2V/E2VAcqDriver.h"

#include <QWidget>

#include "foundation/base/HvxApp.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2VCfgDlg.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2VSensorAcqDlg.h"

namespace orbenta::ObDrvAcqE2V {

void TE2VAcqDriver::InitInfo(bool IsFirst)
{
    TImageAcquireDriver::InitInfo(IsFirst);
    // The base class runs on each call, but the defaults below are set only on the first.
    if (!IsFirst) return;
    // How the sensor's image is turned for each tooth, quadrant by quadrant.
    const ObDrvAcqBase::TIntraAngles angles = {{{0, 0, 0, 1, 1, 1, 1, 1},
                                                {0, 0, 0, 3, 3, 3, 3, 3},
                                                {2, 2, 2, 3, 3, 3, 3, 3},
                                                {2, 2, 2, 1, 1, 1, 1, 1}}};
    SetDefaultIntraRotation(angles, 1, 3);
    SetDefNoiseFilter("Intra", 0.5);
}

bool TE2VAcqDriver::Configure(TObHandle, TObHandle ParentWnd)
{
    try {
        // The cast is unchecked: the handle must really be a QWidget pointer.
        TE2VCfgDlg dialog(static_cast<QWidget*>(ParentWnd));
        return dialog.ShowConfig(*this);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

bool TE2VAcqDriver::Acquire(TObHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager)
{
    try {
        // Without a manager there is nothing to pass to Run, so no dialog is built.
        if (Manager == nullptr) return false;
        TE2VSensorAcqDlg dialog(static_cast<QWidget*>(ParentWnd));
        return dialog.Run(*this, *Manager);
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception acquiring images: \r\n\r\n") + e.what());
        return false;
    }
}

}  // namespace orbenta::ObDrvAcqE2V
