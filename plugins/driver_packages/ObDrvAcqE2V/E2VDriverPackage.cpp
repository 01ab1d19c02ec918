// ObDrvAcqE2V: the driver package of the E2V sensors. Its still-image drivers are "E2V" (the CCD
// sensors) and "E2vUsb" (the IO USB sensors on either of their SDKs); the shared sensor drivers
// are freed with the package, which takes both SDKs down to unloaded.
#include "platform/win/PluginNote.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2VAcqDriver.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2VMatDrv.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2VUsbAcqDriver.h"
#include "plugins/driver_packages/common/DriverPackage.h"
#include "plugins/driver_packages/common/e2vio/E2vIoXrayUsbDrv.h"

OB_PLUGIN_NOTE("ObDrvAcqE2V", "E2V driver package", "1.101.0")

namespace orbenta::ObDrvAcqE2V {
namespace {

using namespace ObDrvAcqBase;

class TE2VDriverPackage : public TDriverPackage {
public:
    TE2VDriverPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings) : TDriverPackage(AppIntf, Settings)
    {
        AddDriver(MakeIntf<TE2VAcqDriver>(this));
        AddDriver(MakeIntf<TE2VUsbAcqDriver>(this));
        AddLanguageSection("E2V");
        AddLanguageSection("RSV");
    }
    ~TE2VDriverPackage() override
    {
        TE2VMatDriver::FreeShared();
        E2vIo::TE2vIoXrayUsbDriver::FreeShared();
    }

    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return true; }
    std::string GetPackageName() override { return "E2V driver package"; }
};

}  // namespace
}  // namespace orbenta::ObDrvAcqE2V

OB_DRIVER_PACKAGE_EXPORTS(orbenta::ObDrvAcqE2V::TE2VDriverPackage)
