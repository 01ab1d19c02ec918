// Brings a SQL Server database of an older schema to the current one: one upgrade script per
// version step, run in the steps' order, each committed on its own and each writing the version
// it reaches. The protocol lines are those of every upgrade run ("OLDVER=", "NEWVER=").
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "installers/common/ScriptOutputStrings.h"
#include "installers/db_setup/MsSqlInstallerScripts.h"
#include "storage/odbc/OdbcSession.h"

namespace orbenta {

class TOb3MsSqlUpdateDatabase {
public:
    // Session: connected to the database to upgrade; must outlive the object.
    explicit TOb3MsSqlUpdateDatabase(odbc::IOdbcSession& Session) : session_(Session) {}

    // Reads the version (stamping one the structure shows when there is none), runs the steps
    // from it and adds "OLDVER=<found>" and "NEWVER=<reached>" to Lines: true. Any failure adds
    // its message instead and gives false; the steps done before stay done.
    bool Run(TScriptOutputStrings& Lines);

    // The scripts by resource name; the installer's own unless set.
    std::function<std::optional<std::string>(std::string_view Name)> Scripts = MsSqlInstallerScript;

private:
    std::string RunStep(const std::string& Start);
    // Databases that went through the 1.1 step lack ImageInfo.DeletedTime, which later steps use.
    void AddMissingDeletedTime(int32_t Found);

    odbc::IOdbcSession& session_;
};

}  // namespace orbenta
