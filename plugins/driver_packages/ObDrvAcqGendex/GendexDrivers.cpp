/*
 * Runs one acquisition in a dialog that lives only for the call, and turns a standard exception
 * into an error message and a false result.
 */
#include "plugins/driver_packages/ObDrvAcqGendex/GendexDrivers.h"

#include <QWidget>

#include "foundation/base/HvxApp.h"
#include "plugins/driver_packages/ObDrvAcqGendex/GendexAcqDlg.h"

namespace orbenta::ObDrvAcqGendex {

bool TImageAcquireDriverGendex::Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager)
{
    // Execute takes the manager by reference, so null is refused before it is dereferenced.
    if (Manager == nullptr) return false;
    try {
        TGendexAcqDlg dialog(static_cast<QWidget*>(ParentWnd));
        return dialog.Execute(reinterpret_cast<uintptr_t>(AppHandle), deviceCode_, *Manager, *this);
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception acquiring images: \r\n\r\n") + e.what());
        return false;
    }
}

}  // namespace orbenta::ObDrvAcqGendex
