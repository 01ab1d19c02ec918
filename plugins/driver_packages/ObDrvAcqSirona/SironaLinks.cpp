#include "plugins/driver_packages/ObDrvAcqSirona/SironaLinks.h"

#include <memory>

#include "plugins/driver_packages/ObDrvAcqSirona/JwSdxDriver.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SidiinDriver.h"

namespace orbenta::ObDrvAcqSirona {
namespace {

std::unique_ptr<TSironaSidiinDriver>& Sidiin()
{
    static std::unique_ptr<TSironaSidiinDriver> driver;
    return driver;
}

std::unique_ptr<TSironaJwSdxDriver>& JwSdx()
{
    static std::unique_ptr<TSironaJwSdxDriver> driver;
    return driver;
}

}  // namespace

TSironaSidiinDriver& LibrarySidiinDriver(bool Demo)
{
    std::unique_ptr<TSironaSidiinDriver>& driver = Sidiin();
    if (driver && driver->Launcher().IsDemo() != Demo) driver.reset();
    if (!driver) {
        std::unique_ptr<TSironaSidiinBaseLauncher> launcher;
        if (Demo)
            launcher = std::make_unique<TSironaSidiinDemoLauncher>();
        else
            launcher = std::make_unique<TSironaSidiinExeLauncher>();
        driver = std::make_unique<TSironaSidiinDriver>(std::move(launcher));
    }
    return *driver;
}

TSironaSidiinDriver* ExistingSidiinDriver() { return Sidiin().get(); }

TSironaJwSdxDriver& LibraryJwSdxDriver()
{
    std::unique_ptr<TSironaJwSdxDriver>& driver = JwSdx();
    if (!driver) driver = std::make_unique<TSironaJwSdxDriver>();
    return *driver;
}

void FreeLibraryLinks()
{
    Sidiin().reset();
    JwSdx().reset();
}

}  // namespace orbenta::ObDrvAcqSirona
