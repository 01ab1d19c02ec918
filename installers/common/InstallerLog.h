// The installers' log: lines go to the program's log manager when the program installed one, and
// are dropped otherwise (the database installer installs none).
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

class TLogManager;

// Installs the manager the installer parts log to (none: lines are dropped); not owned.
void SetInstallerLogManager(TLogManager* manager);
// Writes Text at the error level with the category number Category.
void InstallerLogLine(const std::string& Text, int32_t Category);

}  // namespace orbenta
