#include "installers/DbSetupTool/DbSetupApp.h"

#include "foundation/base/ModuleResources.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/ObjectSettingsFrame.h"
#include "installers/DbSetupTool/DbSetupVersion.h"
#include "platform/win/ProgramFiles.h"
#include "storage/firebird/Ob3FirebirdConnection.h"
#include "storage/firebird/ui/FirebirdDbCfgFrame.h"

namespace orbenta {

void StartDbSetupTool()
{
    GlobalLangManager->SetActive(false);
    for (const char* section : {"glob", "remotexray"}) GlobalLangManager->AddResourceSection(section, HInstance());
    GlobalLangManager->SetActive(true);
    InstallFirebirdBackend(FrameClassOf<TOb3FirebirdDbCfgFrame>);
}

TServerInstallSetup DbSetupToolSetup(const std::string& ExeFolder)
{
    TServerInstallSetup setup;
    setup.Version = db_setup_build::Version;
    setup.PreRelease = db_setup_build::PreRelease;
    setup.ParadoxDemoFolder = ProgramDataFolderOf(ExeFolder) + "/DemoData/Paradox";
    return setup;
}

}  // namespace orbenta
