// ObDrvAcqProgeny: the driver package of the Progeny intra-oral sensors. Its still-image driver
// "Progeny" takes MPSe and VisionDX sensors through the network sensor box, its driver
// "CygnusRay" the Cygnus Ray sensors through the maker's capture library.
#include "platform/win/PluginNote.h"
#include "plugins/driver_packages/ObDrvAcqProgeny/CygnusRayAcquireDriver.h"
#include "plugins/driver_packages/ObDrvAcqProgeny/ProgenyDriver.h"
#include "plugins/driver_packages/common/DriverPackage.h"

OB_PLUGIN_NOTE("ObDrvAcqProgeny", "Progeny driver package", "1.106.0")

namespace orbenta::ObDrvAcqProgeny {
namespace {

using namespace ObDrvAcqBase;

class TProgenyDriverPackage : public TDriverPackage {
public:
    TProgenyDriverPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings)
        : TDriverPackage(AppIntf, Settings)
    {
        AddDriver(MakeIntf<TProgenyDriver>(this));
        AddDriver(MakeIntf<TCygnusRayAcquireDriver>(this));
        AddLanguageSection("progeny");
    }

    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return true; }
    std::string GetPackageName() override { return "Progeny"; }
};

}  // namespace
}  // namespace orbenta::ObDrvAcqProgeny

OB_DRIVER_PACKAGE_EXPORTS(orbenta::ObDrvAcqProgeny::TProgenyDriverPackage)
