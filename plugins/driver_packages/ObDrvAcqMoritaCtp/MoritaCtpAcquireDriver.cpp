/*
 * Announces the modalities the driver serves and runs a fresh modal dialog for each acquisition,
 * turning a standard exception from it into a message and a false result.
 */
#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaCtpAcquireDriver.h"

#include <QWidget>

#include "foundation/base/HvxApp.h"
#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaCtpAcqDlg.h"

namespace orbenta::ObDrvAcqMoritaCtp {

void TImageAcquireDriverMoritaCtp::InitInfo(bool IsFirst)
{
    TImageAcquireDriver::InitInfo(IsFirst);
    for (const char* modality : {"Pan", "Ceph", "Tomo", "Occl"}) AddSupportedModality(modality);
}

bool TImageAcquireDriverMoritaCtp::Acquire(TObHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager)
{
    // Execute takes the host by reference, so a null one has to be turned away here.
    if (Manager == nullptr) return false;
    try {
        TMoritaCtpAcqDlg dialog(static_cast<QWidget*>(ParentWnd));
        return dialog.Execute(*Manager, *this);
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception acquiring images: \r\n\r\n") + e.what());
        return false;
    }
}

}  // namespace orbenta::ObDrvAcqMoritaCtp
