/*
 * Registers the installer's texts and database kinds with the process, then describes this build
 * to the window. StartDbSetupTool has to run first, because the window's constructor already looks
 * up captions and fills its list of database types.
 */
#include "installers/DbSetupTool/DbSetupApp.h"

#include "foundation/base/ModuleResources.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/ObjectSettingsFrame.h"
#include "installers/DbSetupTool/DbSetupVersion.h"
#include "platform/win/ProgramFiles.h"
#include "storage/firebird/Ob3FirebirdConnection.h"
#include "storage/firebird/Ob3FirebirdExternalImagesConnection.h"
#include "storage/firebird/ui/FirebirdDbCfgFrame.h"
#include "storage/paradox/ObParadoxConnection.h"
#include "storage/paradox/ui/O3DbParadoxCfgFrame.h"
#include "storage/sqlserver/Ob3MsSqlDacBaseConnection.h"
#include "storage/sqlserver/Ob3MsSqlDacExternalImagesConnection.h"
#include "storage/sqlserver/ui/SqlServerCfgFrame.h"

namespace orbenta {

void StartDbSetupTool()
{
    // The sections are added while the manager is inactive, so that the one activation that
    // follows covers both of them.
    GlobalLangManager->SetActive(false);
    for (const char* section : {"glob", "remotexray"}) GlobalLangManager->AddResourceSection(section, HInstance());
    GlobalLangManager->SetActive(true);
    // Every kind the programs of a practice open, each with its configuration page.
    InstallParadoxBackend(FrameClassOf<TO3DbParadoxCfgFrame>);
    // The plain and the external-images backend of a server share one configuration page class.
    InstallSqlServerBackend(FrameClassOf<TSqlServerDacCfgFrame>);
    InstallSqlServerExternalImagesBackend(FrameClassOf<TSqlServerDacCfgFrame>);
    InstallFirebirdBackend(FrameClassOf<TOb3FirebirdDbCfgFrame>);
    InstallFirebirdExternalImagesBackend(FrameClassOf<TOb3FirebirdDbCfgFrame>);
}

TServerInstallSetup DbSetupToolSetup(const std::string& ExeFolder)
{
    TServerInstallSetup setup;
    setup.Version = db_setup_build::Version;
    setup.PreRelease = db_setup_build::PreRelease;
    // Only the path is built here. The Paradox creation dialog checks whether the folder exists.
    setup.ParadoxDemoFolder = ProgramDataFolderOf(ExeFolder) + "/DemoData/Paradox";
    return setup;
}

}  // namespace orbenta
