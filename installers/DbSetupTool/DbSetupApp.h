// What the database installer sets up before its window: its language texts and the storage
// backends it offers, and the window's set-up for this build and computer.
#pragma once

#include "installers/DbSetupTool/ServerInstallForm.h"

namespace orbenta {

// Registers the language sections glob and remotexray and activates the texts; installs the
// Paradox, SQL Server and Firebird backends (both of them also with external images), each with
// its configuration page. Main thread, once.
void StartDbSetupTool();

// This build's version, the system's package tools and the Paradox demo tables of the
// installation below ExeFolder.
TServerInstallSetup DbSetupToolSetup(const std::string& ExeFolder);

}  // namespace orbenta
