// Brings a Firebird database of an older schema to the current one: one upgrade script per
// version step, run in the steps' order, each in one transaction of its own and each writing the
// version it reaches; a database at the current version then gets what a new one has that the
// steps do not make (kFbCompletionScriptName, any number of times). The run reports the version
// found and the one reached as the protocol lines "OLDVER=" and "NEWVER=" that the installer's
// main window reads back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "installers/common/ScriptOutputStrings.h"
#include "installers/db_setup/DbUpgradeRun.h"
#include "installers/db_setup/FbInstallerScripts.h"
#include "storage/firebird/client/FbDatabase.h"

namespace orbenta {

class TOb3FbUpdateDatabase {
public:
    // Connection: the database and the administrator who upgrades it (no server: the embedded
    // engine, which opens the file for one process at a time, so the run holds no attachment
    // while the tool works). ToolProgram: the Firebird script tool.
    TOb3FbUpdateDatabase(fb::TFbConnectParams Connection, std::string ToolProgram);

    // Reads the version (a database without one is given "1.0", written back), runs the steps
    // from it and adds "OLDVER=<found>" and "NEWVER=<reached>" to Lines: true. Any failure adds
    // its message instead and gives false; the steps done before stay done.
    bool Run(TScriptOutputStrings& Lines);

    // The scripts by resource name; the installer's own unless set.
    std::function<std::optional<std::string>(std::string_view Name)> Scripts = FbInstallerScript;

private:
    // The stored version; empty when there is none (with Stamp: "1.0", written).
    std::string ReadVersion(bool Stamp);
    // Runs the step that starts from Start; the version the database then carries.
    std::string RunStep(const std::string& Start);
    // Runs the script of resource Name (a failure names Version); the version then stored.
    std::string RunScript(const std::string& Name, const std::string& Version);

    fb::TFbConnectParams connection_;
    std::string toolProgram_;
};

}  // namespace orbenta
