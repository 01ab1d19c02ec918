// ObDrvAcqDuerr: the driver package of the Duerr devices operated through VistaScan Easy: seven
// still-image drivers (plate scanners, VistaRay, VistaPano) and the VistaCam video driver, all
// sharing the library's VistaScan Easy job driver.
#include "platform/win/PluginNote.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/DuerrDrivers.h"
#include "plugins/driver_packages/common/DriverPackage.h"

OB_PLUGIN_NOTE("ObDrvAcqDuerr", "Duerr driver package", "1.101.0")

namespace orbenta::ObDrvAcqDuerr {
namespace {

using namespace ObDrvAcqBase;

class TDuerrDriverPackage : public TDriverPackage {
public:
    TDuerrDriverPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings)
        : TDriverPackage(AppIntf, Settings)
    {
        size_t count = 0;
        const TVistaScanDriverKind* kinds = DuerrImageDriverKinds(count);
        // The video driver stands before the last image driver.
        for (size_t i = 0; i + 1 < count; ++i) AddDriver(MakeIntf<TImageAcquireDriverVistaScan>(this, images_, kinds[i]));
        AddDriver(MakeIntf<TOrbentaVistaScanEasyVideo>(this));
        AddDriver(MakeIntf<TImageAcquireDriverVistaScan>(this, images_, kinds[count - 1]));
        AddLanguageSection("vistascan");
    }

    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return false; }
    std::string GetPackageName() override { return "Duerr"; }

private:
    TDuerrImagesModule images_;
};

}  // namespace
}  // namespace orbenta::ObDrvAcqDuerr

OB_DRIVER_PACKAGE_EXPORTS(orbenta::ObDrvAcqDuerr::TDuerrDriverPackage)
