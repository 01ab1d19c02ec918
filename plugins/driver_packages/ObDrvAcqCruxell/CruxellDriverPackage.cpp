// ObDrvAcqCruxell: the driver package of the Cruxell plate scanner. The package frees the
// library's scanner object when it ends.
#include "platform/win/PluginNote.h"
#include "plugins/driver_packages/ObDrvAcqCruxell/CruxellDriver.h"

OB_PLUGIN_NOTE("ObDrvAcqCruxell", "Cruxell driver package", "1.0.0")

namespace orbenta::ObDrvAcqCruxell {
namespace {

using namespace ObDrvAcqBase;

class TCruxellDriverPackage : public TDriverPackage {
public:
    TCruxellDriverPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings)
        : TDriverPackage(AppIntf, Settings)
    {
        UseCruxellTexts();
        AddDriver(MakeIntf<TImageAcquireDriverCruxell>(this));
        AddLanguageSection("3disc");
    }
    ~TCruxellDriverPackage() override { VatechVsp::SetLibraryVspSdk(nullptr); }

    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return false; }
    std::string GetPackageName() override { return "Cruxell Driver Package"; }
};

}  // namespace
}  // namespace orbenta::ObDrvAcqCruxell

OB_DRIVER_PACKAGE_EXPORTS(orbenta::ObDrvAcqCruxell::TCruxellDriverPackage)
