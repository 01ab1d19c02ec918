// ObDrvAcqKodak: the driver package of the Kodak/Carestream devices: the CT image manager, the
// panoramic/cephalometric/CT unit, the RVG sensor, the intra-oral camera, the vendor's imaging
// program and the units and plate scanner driven through the Trophy acquisition SDK. The process's
// GIP and Trophy SDK drivers are made by the first driver that needs them and freed with the
// package.
#include "platform/win/PluginNote.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakCtImageMgr.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakDriver.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakPackageDrivers.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakSharedTrophy.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyDrivers.h"
#include "plugins/driver_packages/common/DriverPackage.h"

OB_PLUGIN_NOTE("ObDrvAcqKodak", "Kodak driver package", "1.0.0")

namespace orbenta::ObDrvAcqKodak {
namespace {

using namespace ObDrvAcqBase;

class TKodakDriverPackage : public TDriverPackage {
public:
    TKodakDriverPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings)
        : TDriverPackage(AppIntf, Settings)
    {
        AddDriver(MakeIntf<TKodakCtImageMgr>(this));
        AddDriver(MakeIntf<TKodakPanoCephCtDevice>(this));
        AddDriver(MakeIntf<TKodakRvgDevice>(this));
        AddDriver(NewTrophyCameraDriver(this));
        AddDriver(MakeIntf<TKodakImagingProgramDevice>(this));
        AddDriver(NewTrophyAcquisitionDevice(this));
        AddDriver(NewTrophyCrDevice(this));
        AddLanguageSection("kodak");
    }
    ~TKodakDriverPackage() override
    {
        ReleaseTrophyDrivers();
        TKodakDriver::FreeShared();
    }

    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return true; }
    std::string GetPackageName() override { return "Kodak"; }
};

// A host that unloads the library without releasing the package still gets the SDK let go.
struct TFreeAtUnload {
    ~TFreeAtUnload() { TKodakDriver::FreeShared(); }
} FreeAtUnload;

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak

OB_DRIVER_PACKAGE_EXPORTS(orbenta::ObDrvAcqKodak::TKodakDriverPackage)
