/*
 * Supplies what the manager's windows need to start and to label things: version texts, the
 * language sections and storage backends, and the words for service states.
 */
#include "replication/ObReplicationServerCfg/ServerManagerApp.h"

#include <filesystem>

#include "foundation/base/ModuleResources.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/ObjectSettingsFrame.h"
#include "replication/ObReplicationServerCfg/ServerManagerVersion.h"
#include "replication/server/ReplicationBackends.h"
#include "storage/firebird/ui/FirebirdDbCfgFrame.h"
#include "storage/paradox/ui/O3DbParadoxCfgFrame.h"
#include "storage/sqlserver/ui/SqlServerCfgFrame.h"

namespace orbenta {

std::string ServerManagerVersionText()
{
    return std::string(server_manager_build::Version) + (server_manager_build::PrivateBuild ? "-Beta" : "");
}

std::string ServerProgramVersionText(const std::string& ServerProgram)
{
    // The error_code overload reports a missing or unreadable path as false instead of throwing,
    // so such a path gives an empty version text.
    std::error_code code;
    // Both programs come from the same build.
    if (ServerProgram.empty() || !std::filesystem::is_regular_file(ServerProgram, code)) return {};
    return server_manager_build::Version;
}

void StartServerManager()
{
    GlobalLangManager->SetActive(false);
    // The sections go in while the language manager is switched off; it is switched on again once
    // all three are registered.
    for (const char* section : {"replication", "glob", "remotexray"})
        GlobalLangManager->AddResourceSection(section, HInstance());
    GlobalLangManager->SetActive(true);
    InstallReplicationBackends({FrameClassOf<TO3DbParadoxCfgFrame>, FrameClassOf<TSqlServerDacCfgFrame>,
                                FrameClassOf<TOb3FirebirdDbCfgFrame>});
}

std::string ServiceStateText(int32_t State)
{
    switch (State) {
    case 1: return "Stopped";
    case 2: return "Starting";
    case 3: return "Stopping";
    case 4: return "Running";
    default: return "Unknown";
    }
}

}  // namespace orbenta
