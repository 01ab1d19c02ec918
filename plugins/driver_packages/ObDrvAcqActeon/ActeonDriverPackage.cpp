// ObDrvAcqActeon: the driver package of the Acteon PSPIX-2 plate scanner, whose one still-image
// driver "ActeonPspix2" takes the plates through Acteon's MAP2W program. The package's MAP2W
// launcher is freed with the package, which closes a MAP2W that still runs.
#include "imaging/tiff/TiffImage.h"
#include "platform/win/PluginNote.h"
#include "plugins/driver_packages/ObDrvAcqActeon/ActeonAcquireDriver.h"
#include "plugins/driver_packages/ObDrvAcqActeon/ActeonLauncher.h"
#include "plugins/driver_packages/common/DriverPackage.h"

OB_PLUGIN_NOTE("ObDrvAcqActeon", "Acteon driver package", "1.0.0")

namespace orbenta::ObDrvAcqActeon {
namespace {

using namespace ObDrvAcqBase;

class TActeonDriverPackage : public TDriverPackage {
public:
    TActeonDriverPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings)
        : TDriverPackage(AppIntf, Settings)
    {
        AddDriver(MakeIntf<TActeonPsPix2AcquireDriver>(this));
        // The library's own copy of the image library reads TIFF plates only with its reader.
        InstallTiffImageDataLoaders();
    }
    ~TActeonDriverPackage() override { FreeLibraryMap2w(); }

    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return false; }
    std::string GetPackageName() override { return "Acteon"; }
};

}  // namespace
}  // namespace orbenta::ObDrvAcqActeon

OB_DRIVER_PACKAGE_EXPORTS(orbenta::ObDrvAcqActeon::TActeonDriverPackage)
