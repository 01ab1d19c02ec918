// ObDrvAcqMoritaCtp: the driver package of the Morita units run by the CTP daemon, reached on
// the session bus. The library's daemon link is freed with the package.
#include "imaging/tiff/TiffImage.h"
#include "platform/win/PluginNote.h"
#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaCtpAcquireDriver.h"
#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaCtpDriver.h"
#include "plugins/driver_packages/common/DriverPackage.h"

OB_PLUGIN_NOTE("ObDrvAcqMoritaCtp", "Morita CTP driver package", "1.0.0")

namespace orbenta::ObDrvAcqMoritaCtp {
namespace {

using namespace ObDrvAcqBase;

class TMoritaCtpDriverPackage : public TDriverPackage {
public:
    TMoritaCtpDriverPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings)
        : TDriverPackage(AppIntf, Settings)
    {
        AddDriver(MakeIntf<TImageAcquireDriverMoritaCtp>(this));
        // The library's own copy of the image library reads the daemon's TIFF files only with its
        // reader.
        InstallTiffImageDataLoaders();
    }
    ~TMoritaCtpDriverPackage() override { TMoritaCtpDriver::FreeShared(); }

    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return false; }
    std::string GetPackageName() override { return "Morita CTP"; }
};

}  // namespace
}  // namespace orbenta::ObDrvAcqMoritaCtp

OB_DRIVER_PACKAGE_EXPORTS(orbenta::ObDrvAcqMoritaCtp::TMoritaCtpDriverPackage)
