/*
 * Adapts the shared VSP scanner code to the host's driver interface. Text selection and creation
 * of the function table are passed straight on to VatechVsp, while the driver's two window entry
 * points each build a dialog on the stack and run it. A std::exception thrown there becomes an
 * error message and a false result, so it does not travel on into the host.
 */
#include "plugins/driver_packages/ObDrvAcqCruxell/CruxellDriver.h"

#include <QWidget>

#include "foundation/util/LogCategories.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspTexts.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqCruxell {

void UseCruxellTexts() { VatechVsp::UseVspTexts(VatechVsp::CruxellTexts()); }

std::unique_ptr<TCruxellScannerSdkDriverFunctions> CreateCruxellFunctions(bool Demo)
{
    return VatechVsp::CreateVspFunctions(Demo);
}

bool IsCruxellDemoFunctions(const TCruxellScannerSdkDriverFunctions* Functions)
{
    return VatechVsp::IsVspDemoFunctions(Functions);
}

void TImageAcquireDriverCruxell::InitInfo(bool IsFirst)
{
    TImageAcquireDriver::InitInfo(IsFirst);
    // Tied to the first call, so that a repeated InitInfo does not add the modality again.
    if (IsFirst) AddSupportedModality("Intra");
}

bool TImageAcquireDriverCruxell::Configure(TObHandle, TObHandle ParentWnd)
{
    try {
        TCruxellScannerCfgDlg dialog(static_cast<QWidget*>(ParentWnd));
        dialog.setWindowTitle(QString::fromStdString(GetDisplayName()));
        return dialog.Execute(GetDriverSettings().get());
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

bool TImageAcquireDriverCruxell::Acquire(TObHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager)
{
    // Checked before the form is built, because Execute takes the manager by reference.
    if (Manager == nullptr) return false;
    LogDevice("Creating Cruxell Scanner acquisition window...", llTrace);
    try {
        TTCruxellScannerAcqForm form(static_cast<QWidget*>(ParentWnd));
        return form.Execute(*this, *Manager);
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Exception acquiring images: \r\n\r\n") + e.what());
        return false;
    }
}

}  // namespace orbenta::ObDrvAcqCruxell
