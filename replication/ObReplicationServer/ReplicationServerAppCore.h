// The replication service's application core: the instance's settings, the storage backends,
// the shared folder and the one storage connection all clients share. Built once per run, on the
// thread that starts the service; the storage connection is then touched on the server's service
// thread only.
#pragma once

#include <memory>
#include <string>

#include "foundation/base/HvxApp.h"
#include "model/storage_api/DbConnection.h"
#include "replication/server/ObSharedFolder.h"
#include "replication/server/ReplicationSrvSettings.h"

namespace orbenta {

class TReplicationServerAppCore : public TApplicationBaseCore {
public:
    // Loads the settings of settingsFolder, takes their shared folder (made when missing) and
    // creates the storage connection its "Config/StorageEngine.ini" names, not yet connected.
    // Raises "No database configured" without a shared folder, settings file or [Dbase]
    // DentistDbType, "Unknown database type '%s'" for a backend this program does not carry, and
    // the failures of the settings file and the shared folder.
    explicit TReplicationServerAppCore(std::string settingsFolder);
    ~TReplicationServerAppCore() override;

    TReplicationSrvSettings& Settings() { return settings_; }
    TDbConnection& Storage() { return *storage_; }
    TObSharedFolderMgr& SharedFolder() { return sharedFolder_; }
    // The folder of the instance's settings file.
    const std::string& SettingsFolder() const { return settingsFolder_; }

private:
    std::string settingsFolder_;
    TReplicationSrvSettings settings_;
    std::unique_ptr<TObDbConnectionFactoryList> factories_;
    TObSharedFolderMgr sharedFolder_;
    std::unique_ptr<TDbConnection> storage_;
};

}  // namespace orbenta
