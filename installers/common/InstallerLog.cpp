/*
 * Keeps one process-wide log manager in an atomic pointer, loaded once per line so that the null
 * test and the call use the same manager.
 */
#include "installers/common/InstallerLog.h"

#include <atomic>

#include "replication/common/LogManager.h"

namespace orbenta {
namespace {

std::atomic<TLogManager*> installerLogManager{nullptr};

}  // namespace

void SetInstallerLogManager(TLogManager* manager)
{
    installerLogManager = manager;
}

void InstallerLogLine(const std::string& Text, int32_t Category)
{
    if (TLogManager* manager = installerLogManager.load()) manager->Log(Text, Category, TLogManager::Error);
}

}  // namespace orbenta
