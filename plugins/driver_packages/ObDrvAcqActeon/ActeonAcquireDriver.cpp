/*
 * Turns the host's calls into dialogs: Configure and Acquire each build one on the stack, run it
 * to its end and return its result. An exception derived from std::exception ends here as an error
 * message and false, so it does not travel into the host.
 */
#include "plugins/driver_packages/ObDrvAcqActeon/ActeonAcquireDriver.h"

#include <QWidget>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "plugins/driver_packages/ObDrvAcqActeon/ActeonAcqDlg.h"
#include "plugins/driver_packages/ObDrvAcqActeon/PsPix2CfgDlg.h"

namespace orbenta::ObDrvAcqActeon {

void TActeonPsPix2AcquireDriver::InitInfo(bool IsFirst)
{
    TImageAcquireDriver::InitInfo(IsFirst);
    if (IsFirst) AddSupportedModality("Intra");
}

bool TActeonPsPix2AcquireDriver::Configure(TObHandle, TObHandle ParentWnd)
{
    try {
        TPsPix2CfgDlg dialog(static_cast<QWidget*>(ParentWnd));
        return dialog.Execute(GetDriverSettings().get());
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

bool TActeonPsPix2AcquireDriver::Acquire(TObHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager)
{
    // Run takes the manager by reference, so null has to end here, before a dialog is made.
    if (Manager == nullptr) return false;
    LogDevice("Creating Acteon PSPIX2 acquisition window...", llTrace);
    try {
        TActeonAcqDlg dialog(static_cast<QWidget*>(ParentWnd));
        return dialog.Run(*this, *Manager);
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception acquiring images: \r\n\r\n") + e.what());
        return false;
    }
}

}  // namespace orbenta::ObDrvAcqActeon
