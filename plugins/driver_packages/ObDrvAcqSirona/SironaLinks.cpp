/*
 * Keeps at most one instance of each link for the whole package, built on first use and handed out
 * by reference. Local statics hold the owning pointers; the Library functions create on demand,
 * while the Existing ones return null when nothing has been made. FreeLibraryLinks empties the
 * holders, after which earlier references are invalid.
 */
#include "plugins/driver_packages/ObDrvAcqSirona/SironaLinks.h"

#include <memory>

#include "plugins/driver_packages/ObDrvAcqSirona/JwSdxDriver.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SidexisLink.h"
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

std::unique_ptr<TSidexisLink>& Sidexis()
{
    static std::unique_ptr<TSidexisLink> link;
    return link;
}

}  // namespace

TSironaSidiinDriver& LibrarySidiinDriver(bool Demo)
{
    std::unique_ptr<TSironaSidiinDriver>& driver = Sidiin();
    // The launcher is passed in at construction, so a change between demo and real mode builds a
    // new driver. References to the old one become invalid and its callbacks are gone.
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

TSidexisLink& LibrarySidexisLink()
{
    std::unique_ptr<TSidexisLink>& link = Sidexis();
    if (!link) link = std::make_unique<TSidexisLink>();
    return *link;
}

TSidexisLink* ExistingSidexisLink() { return Sidexis().get(); }

void FreeLibraryLinks()
{
    // Resetting an empty holder does nothing, so links that were never used need no check.
    Sidexis().reset();
    Sidiin().reset();
    JwSdx().reset();
}

}  // namespace orbenta::ObDrvAcqSirona
