/*
 * Registers under dbbSqlServer the connection class, the settings class and the caller's
 * configuration page as one database backend.
 */
#include "model/storage_api/DbConnection.h"
#include "storage/sqlserver/Ob3MsSqlDacBaseConnection.h"
#include "storage/sqlserver/SqlServerSettings.h"

namespace orbenta {

void InstallSqlServerBackend(TObjectSettingsFrameClass Page)
{
    SetDbBackendClasses(dbbSqlServer,
                        {ObjectClassOf<TOb3MsSqlDacConnection>, SettingsClassOf<TOb3MsSqlDacSettings>, Page});
}

}  // namespace orbenta
