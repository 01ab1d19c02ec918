// ObDrvAcqGendex: the driver package of the Gendex scanners and sensors, all driven through the
// vendor's GxPicture control. The library's control driver and its hidden container are freed
// with the package.
#include "imaging/tiff/TiffImage.h"
#include "platform/win/PluginNote.h"
#include "plugins/driver_packages/ObDrvAcqGendex/CtrlContainer.h"
#include "plugins/driver_packages/ObDrvAcqGendex/GendexDrivers.h"
#include "plugins/driver_packages/ObDrvAcqGendex/GxPictureDriver.h"
#include "plugins/driver_packages/common/DriverPackage.h"

OB_PLUGIN_NOTE("ObDrvAcqGendex", "Gendex driver package", "1.0.0")

namespace orbenta::ObDrvAcqGendex {
namespace {

using namespace ObDrvAcqBase;

class TGendexDriverPackage : public TDriverPackage {
public:
    TGendexDriverPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings)
        : TDriverPackage(AppIntf, Settings)
    {
        AddDriver(MakeIntf<TGendexDenoptix>(this));
        AddDriver(MakeIntf<TGendexQSpeedDenoptix>(this));
        AddDriver(MakeIntf<TGendexOrthoralix>(this));
        AddDriver(MakeIntf<TGendexGx700>(this));
        AddDriver(MakeIntf<TKavoIxs>(this));
        // The library's own copy of the image library reads the control's TIFF files only with
        // its reader.
        InstallTiffImageDataLoaders();
    }
    ~TGendexDriverPackage() override
    {
        TGxPictureDriver::FreeShared();
        TCtrlContainer::FreeShared();
    }

    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return false; }
    std::string GetPackageName() override { return "Gendex"; }
};

}  // namespace
}  // namespace orbenta::ObDrvAcqGendex

OB_DRIVER_PACKAGE_EXPORTS(orbenta::ObDrvAcqGendex::TGendexDriverPackage)
