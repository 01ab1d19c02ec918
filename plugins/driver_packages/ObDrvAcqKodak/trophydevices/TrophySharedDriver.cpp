#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophySharedDriver.h"

#include <memory>

namespace orbenta::ObDrvAcqKodak {
namespace {

std::unique_ptr<TTrophyAcqDriver>& Instance()
{
    static std::unique_ptr<TTrophyAcqDriver> driver;
    return driver;
}

}  // namespace

TTrophyAcqDriver& SharedTrophyAcqDriver()
{
    if (!Instance()) Instance() = std::make_unique<TTrophyAcqDriver>();
    return *Instance();
}

TTrophyAcqDriver* ExistingTrophyAcqDriver() { return Instance().get(); }

void FreeSharedTrophyAcqDriver() { Instance().reset(); }

}  // namespace orbenta::ObDrvAcqKodak
