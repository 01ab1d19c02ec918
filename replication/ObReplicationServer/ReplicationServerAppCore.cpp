#include "replication/ObReplicationServer/ReplicationServerAppCore.h"

#include "foundation/base/ModuleResources.h"
#include "foundation/lang/HvxLang.h"
#include "model/records/ObPersistentValuesClass.h"
#include "foundation/settings/IniFileStorage.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "replication/server/ReplicationBackends.h"
#include "storage/paradox/ObParadoxConnection.h"

namespace orbenta {

TReplicationServerAppCore::TReplicationServerAppCore(std::string settingsFolder)
    : settingsFolder_(std::move(settingsFolder))
{
    // Records from clients are checked against the data model's version, as in every program.
    SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
    // The service has no user to choose a language: its messages are English.
    GlobalLangManager->SetActive(false);
    GlobalLangManager->SetLangId(EnglishLangId);
    for (const char* section : {"replication", "glob", "remotexray"})
        GlobalLangManager->AddResourceSection(section, HInstance());
    GlobalLangManager->SetActive(true);
    // The database password in the shared folder's storage settings is sealed with the
    // installation's keys.
    LoadProgramInstallationKeys(SystemFolderPath(TSystemFolder::CommonData));
    InstallReplicationBackends();
    factories_ = std::make_unique<TObDbConnectionFactoryList>("Orbenta DB factory list", GlobalLangManager.get());
    RegisterDbConnectionFactories(*factories_, DbMaskReplicationAndInstallers);

    settings_.Load(settingsFolder_);
    sharedFolder_.SetFolder(settings_.GetObServerFolder());

    const std::string storageIni = sharedFolder_.GetStorageIniPath();
    if (storageIni.empty()) throw Exception("No database configured");
    TIniFileStorage storage(storageIni, false, false);
    const std::string backend = storage.ReadString("Dbase", "DentistDbType", "");
    if (backend.empty()) throw Exception("No database configured");
    storage_ = CreateDbConnection(*factories_, backend, storage);
    SetReplicationImagesRoot(*storage_, storage.ReadString("Dbase", "DentistImgPth", ""), sharedFolder_.Folder());
    // No one can answer a question about a locked row here.
    if (auto* paradox = dynamic_cast<TObParadoxConnection*>(storage_.get())) paradox->SetNonInteractive(true);
}

TReplicationServerAppCore::~TReplicationServerAppCore()
{
    // The connection closes its database before the backend's classes go.
    storage_.reset();
    factories_.reset();
}

}  // namespace orbenta
