/*
 * Registers the storage backends and gives a connection with external image files its images
 * folder. Whether a connection needs the folder is decided by asking it for the external-images
 * interface, so no backend is named in that step.
 */
#include "replication/server/ReplicationBackends.h"

#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "storage/firebird/Ob3FirebirdConnection.h"
#include "storage/firebird/Ob3FirebirdExternalImagesConnection.h"
#include "storage/paradox/ObParadoxConnection.h"
#include "storage/sqlserver/Ob3MsSqlDacBaseConnection.h"
#include "storage/sqlserver/Ob3MsSqlDacExternalImagesConnection.h"

namespace orbenta {

void InstallReplicationBackends(const TReplicationBackendPages& Pages)
{
    InstallParadoxBackend(Pages.Paradox);
    InstallSqlServerBackend(Pages.SqlServer);
    InstallSqlServerExternalImagesBackend(Pages.SqlServer);
    InstallFirebirdBackend(Pages.Firebird);
    InstallFirebirdExternalImagesBackend(Pages.Firebird);
}

void SetReplicationImagesRoot(TDbConnection& Connection, const std::string& DentistImgPth,
                              const std::string& SharedFolder)
{
    const IntfPtr<IO3DbExternalImages> images = Connection.GetInterface<IO3DbExternalImages>();
    // This return comes before the path check, so a connection without the interface never fails
    // over missing folder settings.
    if (!images) return;
    // DentistImgPth is used as it stands, without "Images" added. With it empty, a SharedFolder of
    // "/data/ob" gives "/data/ob/Images". An empty SharedFolder must stay empty here, because
    // appending "Images" would get it past the check below.
    const std::string folder =
        !DentistImgPth.empty() ? DentistImgPth
                               : (SharedFolder.empty() ? std::string() : IncludeTrailingPathDelimiter(SharedFolder) + "Images");
    if (folder.empty()) throw Exception("Orbenta external images path not initialized");
    images->SetImagesRoot(folder);
}

}  // namespace orbenta
