/*
 * Opens the shared dialogs for the host and tells it which modalities each driver covers. Both
 * entry points build their dialog on the stack and return its verdict, so no window outlives the
 * call.
 */
#include "plugins/driver_packages/ObDrvAcqSirona/SironaAcquireDriver.h"

#include <QWidget>

#include "foundation/base/HvxApp.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SironaAcqDlg.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SironaCfgDlg.h"

namespace orbenta::ObDrvAcqSirona {

bool TImageAcquireDriverSirona::Configure(TObHandle, TObHandle ParentWnd)
{
    // A standard exception ends here as a message and counts as not confirmed.
    try {
        TSironaCfgDlg dialog(static_cast<QWidget*>(ParentWnd));
        return dialog.Execute(*this);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

bool TImageAcquireDriverSirona::Acquire(TObHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager)
{
    if (Manager == nullptr) return false;
    TSironaAcqDlg dialog(static_cast<QWidget*>(ParentWnd));
    return dialog.Run(*this, *Manager);
}

void TSironaOrthophos::InitInfo(bool IsFirst)
{
    TImageAcquireDriverSirona::InitInfo(IsFirst);
    // Modalities are added on the first call only, so later calls do not add them again.
    if (!IsFirst) return;
    for (const char* modality : {"Pan", "Ceph", "Tomo", "Occl"}) AddSupportedModality(modality);
}

void TSironaXios::InitInfo(bool IsFirst)
{
    TImageAcquireDriverSirona::InitInfo(IsFirst);
    if (IsFirst) AddSupportedModality("Intra");
}

void TSironaXiosPlus::InitInfo(bool IsFirst)
{
    TImageAcquireDriverSirona::InitInfo(IsFirst);
    if (IsFirst) AddSupportedModality("Intra");
}

}  // namespace orbenta::ObDrvAcqSirona
