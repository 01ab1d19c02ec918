/*
 * Creates the empty database first, because the schema script runs inside it.
 */
#include "storage/firebird/FbSchema.h"

namespace orbenta::fb {

void CreateFbDatabaseWithSchema(TFbDatabase& database, bool forcedWrites) {
    database.CreateDatabase(8192, forcedWrites);
    database.ExecuteScript(FbCreateSchemaScript());
}

}  // namespace orbenta::fb
