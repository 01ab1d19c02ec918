// The Firebird scripts the database installer carries: the upgrade script of each schema
// version step, found by its resource name "FBUPGRADEDB_<major>_<minor>" (the version it starts
// from), the order in which the steps run, and the completion of the current version.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbenta {

// The version steps in the order an upgrade walks them, each named by the version it starts
// from; each step's script ends by writing the version it reaches.
const std::vector<std::string>& FbUpgradeStepStarts();

// The script that runs after every upgrade reaching the current version: what a new database has
// that the steps do not make, each part made only when it is missing.
inline constexpr std::string_view kFbCompletionScriptName = "FBCOMPLETEDB_1_6";

// The text of the resource Name (with the resource text rules: a byte order mark is read and
// dropped); none for a name the installer does not carry.
std::optional<std::string> FbInstallerScript(std::string_view Name);

}  // namespace orbenta
