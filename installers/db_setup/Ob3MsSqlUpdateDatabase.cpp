#include "installers/db_setup/Ob3MsSqlUpdateDatabase.h"

#include <exception>

#include "installers/db_setup/DbUpgradeRun.h"
#include "installers/db_setup/MsSqlScriptBatches.h"
#include "storage/sqlserver/Ob3MsSqlUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

void TOb3MsSqlUpdateDatabase::AddMissingDeletedTime(int32_t Found)
{
    int32_t from = 0;
    int32_t to = 0;
    DbVersionNumber("1.2", from);
    DbVersionNumber("3.0", to);
    if (Found < from || Found > to) return;
    if (!TOb3MsSqlUtils(session_).ColumnExists("ImageInfo", "DeletedTime"))
        session_.Execute("ALTER TABLE ImageInfo ADD DeletedTime datetime NULL");
}

std::string TOb3MsSqlUpdateDatabase::RunStep(const std::string& Start)
{
    const std::string name = DbUpgradeScriptName("MSSQLUPGRADEDB_", Start);
    const std::optional<std::string> script = Scripts(name);
    if (!script) throw Exception("Upgrade database script is missing in resources: " + name);
    try {
        RunMsSqlScript(session_, *script, false);
        return TOb3MsSqlUtils(session_).GetDbVersion(false);
    } catch (const std::exception& e) {
        throw Exception(Format("Error running update script for version %s: %s", Start, std::string(e.what())));
    }
}

bool TOb3MsSqlUpdateDatabase::Run(TScriptOutputStrings& Lines)
{
    TDbUpgradeChain chain;
    chain.Current = kMsSqlSchemaVersion;
    chain.Starts = MsSqlUpgradeStepStarts();
    chain.RunStep = [this](const std::string& Start) { return RunStep(Start); };
    chain.BeforeSteps = [this](int32_t Found) { AddMissingDeletedTime(Found); };
    return RunDbUpgradeChain([this] { return TOb3MsSqlUtils(session_).GetDbVersion(true); }, chain, Lines);
}

}  // namespace orbenta
