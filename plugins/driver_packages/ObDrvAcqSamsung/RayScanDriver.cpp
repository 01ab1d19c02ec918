#include "plugins/driver_packages/ObDrvAcqSamsung/RayScanDriver.h"

#include <QWidget>

#include "foundation/base/HvxApp.h"
#include "plugins/driver_packages/ObDrvAcqSamsung/RayScanAcqDlg.h"
#include "plugins/driver_packages/ObDrvAcqSamsung/RayScanCfgDlg.h"

namespace orbenta::ObDrvAcqSamsung {

void TRayScanAlphaPlusDriver::InitInfo(bool IsFirst)
{
    TImageAcquireDriver::InitInfo(IsFirst);
    if (!IsFirst) return;
    for (const char* modality : {"Intra", "Pan", "Ceph", "Occl"}) AddSupportedModality(modality);
}

bool TRayScanAlphaPlusDriver::Configure(TObHandle, TObHandle ParentWnd)
{
    try {
        TRayScanAlphaPlusCfgDlg dialog(static_cast<QWidget*>(ParentWnd));
        return dialog.Execute(GetDriverSettings().get());
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

bool TRayScanAlphaPlusDriver::Acquire(TObHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager)
{
    if (Manager == nullptr) return false;
    try {
        TRayScanAlphaPlusAcqDlg dialog(static_cast<QWidget*>(ParentWnd));
        return dialog.Execute(*this, *Manager);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

}  // namespace orbenta::ObDrvAcqSamsung
