// ObDrvAcqVatech: the driver package of the Vatech and E-Woo units: the vendor's acquisition
// program, the VSP plate scanner and the TriDent sensor. The package frees the library's shared
// scanner and sensor objects when it ends.
#include "platform/win/PluginNote.h"
#include "plugins/driver_packages/ObDrvAcqVatech/VatechDrivers.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavSdk.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspSdk.h"
#include "plugins/driver_packages/common/DriverPackage.h"

OB_PLUGIN_NOTE("ObDrvAcqVatech", "Vatech driver package", "1.0.0")

namespace orbenta::ObDrvAcqVatech {
namespace {

using namespace ObDrvAcqBase;

class TVatechDriverPackage : public TDriverPackage {
public:
    TVatechDriverPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings)
        : TDriverPackage(AppIntf, Settings)
    {
        AddDriver(MakeIntf<TVatechDeviceDriver>(this));
        AddDriver(MakeIntf<TImageAcquireDriverVsp>(this));
        AddDriver(MakeIntf<TImageAcquireDriverTrident>(this));
    }
    ~TVatechDriverPackage() override
    {
        VatechVsp::SetLibraryVspSdk(nullptr);
        VatechVadav::SetLibraryVadavSdk(nullptr);
    }

    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return false; }
    std::string GetPackageName() override { return "Vatech"; }
};

}  // namespace
}  // namespace orbenta::ObDrvAcqVatech

OB_DRIVER_PACKAGE_EXPORTS(orbenta::ObDrvAcqVatech::TVatechDriverPackage)
