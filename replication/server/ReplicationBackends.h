// The storage backends the replication programs serve: Paradox, SQL Server and Firebird, the last
// two also with external image files. The service and its configuration program install the same
// set, so that every kind the configuration offers is one the service opens.
#pragma once

#include <string>

#include "foundation/settings/ObjectSettings.h"

namespace orbenta {

class TDbConnection;

// The configuration pages of the backends; none for a program without windows.
struct TReplicationBackendPages {
    TObjectSettingsFrameClass Paradox = nullptr;
    TObjectSettingsFrameClass SqlServer = nullptr;
    TObjectSettingsFrameClass Firebird = nullptr;
};

// Installs the classes of the five backends; main thread, at start-up, before the registry is
// filled.
void InstallReplicationBackends(const TReplicationBackendPages& Pages = {});

// A connection that keeps its images outside the database gets the images folder of the shared
// folder's storage settings: DentistImgPth, else SharedFolder followed by "Images"; raises
// "Orbenta external images path not initialized" when neither gives one. Others are left alone.
void SetReplicationImagesRoot(TDbConnection& Connection, const std::string& DentistImgPth,
                              const std::string& SharedFolder);

}  // namespace orbenta
