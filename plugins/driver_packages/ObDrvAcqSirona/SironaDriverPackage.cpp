// ObDrvAcqSirona: the driver package of Sirona's X-ray units. Its three drivers reach the Sirona
// software through the JW SDX component or the SIDIIN exchange; the links live as long as the
// package.
#include "imaging/tiff/TiffImage.h"
#include "platform/win/PluginNote.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SironaAcquireDriver.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SironaLinks.h"
#include "plugins/driver_packages/common/DriverPackage.h"

OB_PLUGIN_NOTE("ObDrvAcqSirona", "Sirona driver package", "1.0.0")

namespace orbenta::ObDrvAcqSirona {
namespace {

using namespace ObDrvAcqBase;

class TSironaDriverPackage : public TDriverPackage {
public:
    TSironaDriverPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings)
        : TDriverPackage(AppIntf, Settings)
    {
        AddDriver(MakeIntf<TSironaOrthophos>(this));
        AddDriver(MakeIntf<TSironaXios>(this));
        AddDriver(MakeIntf<TSironaXiosPlus>(this));
        AddLanguageSection("sirona");
        // SIDIIN leaves TIFF files; the library's own copy of the image library needs its reader.
        InstallTiffImageDataLoaders();
    }
    ~TSironaDriverPackage() override { FreeLibraryLinks(); }

    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return false; }
    std::string GetPackageName() override { return "Sirona"; }
};

}  // namespace
}  // namespace orbenta::ObDrvAcqSirona

OB_DRIVER_PACKAGE_EXPORTS(orbenta::ObDrvAcqSirona::TSironaDriverPackage)
