// The schema of the central database on Firebird: the creation script (shared with the database
// installer) and the creation of a new database from it.
#pragma once

#include <string_view>

#include "storage/firebird/client/FbDatabase.h"

namespace orbenta::fb {

// The schema version that a new database gets and that this program needs.
inline constexpr std::string_view kFbSchemaVersion = "1.6";

// The creation script of the current schema (resources/db/firebird/Create.sql).
std::string_view FbCreateSchemaScript();

// Creates the database file named by database.Params (page size 8192, UTF8) and its schema;
// the database stays connected. A file that exists is refused. forcedWrites: see
// TFbDatabase::CreateDatabase.
void CreateFbDatabaseWithSchema(TFbDatabase& database, bool forcedWrites = true);

}  // namespace orbenta::fb
