// The SQL Server scripts the database installer carries: the creation script of the current
// schema ("MSSQLCREATEDB_<major>_<minor>") and the upgrade script of each version step
// ("MSSQLUPGRADEDB_<major>_<minor>", named by the version it starts from).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbenta {

// The schema version a new SQL Server database gets and an upgrade ends at.
inline constexpr std::string_view kMsSqlSchemaVersion = "6.0";

// The version steps in the order an upgrade walks them.
const std::vector<std::string>& MsSqlUpgradeStepStarts();

// The text of the resource Name (a byte order mark is read and dropped); none for a name the
// installer does not carry.
std::optional<std::string> MsSqlInstallerScript(std::string_view Name);

}  // namespace orbenta
