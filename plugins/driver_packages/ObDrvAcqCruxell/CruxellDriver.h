// The Cruxell plate scanner: the VSP scanner classes of the Vatech package, linked into this
// library as a copy of its own and known by the Cruxell names and texts (library
// lib/orbenta/vendor/cruxcan/cruxcan_sdk.so, its ring image list, the "Initialized" stop state).
#pragma once

#include <memory>
#include <string>

#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspDialogs.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspSdk.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspSdkFunctions.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspSettings.h"
#include "plugins/driver_packages/common/DriverPackage.h"

namespace orbenta::ObDrvAcqCruxell {

using TCruxellScannerSettings = VatechVsp::TVatechVspSettings;
using TCruxellScannerSdk = VatechVsp::TVspSdk;
using TCruxellScannerSdkDriverFunctions = VatechVsp::TVspSdkDriverFunctions;
using TCruxellScannerSdkFunctionsDll = VatechVsp::TVspSdkFunctionsDll;
using TCruxellScannerSdkFunctionsDemo = VatechVsp::TVspSdkFunctionsDemo;
using TCruxellScannerSdkFunctionsLogWrapper = VatechVsp::TVspSdkFunctionsLogWrapper;
using TCruxellImageInfo = VatechVsp::TVspImageInfo;
using TCruxellScannerSdkImageList = VatechVsp::TVspScannerSdkImageList;
using TTCruxellScannerAcqForm = VatechVsp::TVspScannerAcqForm;
using TCruxellScannerCachedImagesForm = VatechVsp::TVspCachedImagesForm;
using TCruxellScannerCfgDlg = VatechVsp::TVatechVspDeviceCfgDlg;

// Makes the scanner classes of this library speak as the Cruxell scanner.
void UseCruxellTexts();

std::unique_ptr<TCruxellScannerSdkDriverFunctions> CreateCruxellFunctions(bool Demo);
bool IsCruxellDemoFunctions(const TCruxellScannerSdkDriverFunctions* Functions);

class TImageAcquireDriverCruxell : public ObDrvAcqBase::TImageAcquireDriver {
public:
    explicit TImageAcquireDriverCruxell(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriver(Package) {}

    std::string GetDescription() override { return "Cruxell Scanner"; }
    std::string GetDriverId() override { return "CruxellScanner"; }
    bool CanConfigure() override { return true; }
    bool Configure(TObHandle AppHandle, TObHandle ParentWnd) override;
    bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager) override;
    void InitInfo(bool IsFirst) override;
};

}  // namespace orbenta::ObDrvAcqCruxell
