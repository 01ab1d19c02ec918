// ObDrvAcqSamsung: the driver package of the Samsung (Ray) panoramic, cephalometric and CT units,
// whose one driver takes their images through the vendor's RayScanS program.
#include "imaging/tiff/TiffImage.h"
#include "platform/win/PluginNote.h"
#include "plugins/driver_packages/ObDrvAcqSamsung/RayScanDriver.h"
#include "plugins/driver_packages/common/DriverPackage.h"

OB_PLUGIN_NOTE("ObDrvAcqSamsung", "Samsung driver package", "1.0.0")

namespace orbenta::ObDrvAcqSamsung {
namespace {

using namespace ObDrvAcqBase;

class TSamsungDriverPackage : public TDriverPackage {
public:
    TSamsungDriverPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings)
        : TDriverPackage(AppIntf, Settings)
    {
        AddDriver(MakeIntf<TRayScanAlphaPlusDriver>(this));
        // The library's own copy of the image library reads TIFF images only with its reader.
        InstallTiffImageDataLoaders();
    }

    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return false; }
    std::string GetPackageName() override { return "Samsung"; }
};

}  // namespace
}  // namespace orbenta::ObDrvAcqSamsung

OB_DRIVER_PACKAGE_EXPORTS(orbenta::ObDrvAcqSamsung::TSamsungDriverPackage)
