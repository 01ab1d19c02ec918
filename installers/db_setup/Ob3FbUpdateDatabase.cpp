#include "installers/db_setup/Ob3FbUpdateDatabase.h"

#include <exception>
#include <utility>

#include "installers/db_setup/FbScriptTool.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "storage/firebird/FbSchema.h"
#include "storage/firebird/Ob3FirebirdUtils.h"

namespace orbenta {

TOb3FbUpdateDatabase::TOb3FbUpdateDatabase(fb::TFbConnectParams Connection, std::string ToolProgram)
    : connection_(std::move(Connection)), toolProgram_(std::move(ToolProgram))
{
}

std::string TOb3FbUpdateDatabase::ReadVersion(bool Stamp)
{
    fb::TFbDatabase database;
    database.Params = connection_;
    database.Connect();
    database.StartTransaction();
    std::string version;
    TOb3FirebirdUtils(database).ReadVersion(Stamp, version);
    database.Commit();
    return version;
}

std::string TOb3FbUpdateDatabase::RunScript(const std::string& Name, const std::string& Version)
{
    const std::optional<std::string> script = Scripts(Name);
    if (!script) throw Exception("Upgrade database script is missing in resources: " + Name);
    try {
        RunFbToolScript(toolProgram_,
                        {connection_.Server, connection_.Database, connection_.User, connection_.Password},
                        *script + "\r\nCOMMIT;", false);
        return ReadVersion(false);
    } catch (const std::exception& e) {
        throw Exception(Format("Error running update script for version %s: %s", Version, std::string(e.what())));
    }
}

std::string TOb3FbUpdateDatabase::RunStep(const std::string& Start)
{
    return RunScript(DbUpgradeScriptName("FBUPGRADEDB_", Start), Start);
}

bool TOb3FbUpdateDatabase::Run(TScriptOutputStrings& Lines)
{
    TDbUpgradeChain chain;
    chain.Current = fb::kFbSchemaVersion;
    chain.Starts = FbUpgradeStepStarts();
    chain.RunStep = [this](const std::string& Start) { return RunStep(Start); };
    chain.AtCurrent = [this] { RunScript(std::string(kFbCompletionScriptName), std::string(fb::kFbSchemaVersion)); };
    return RunDbUpgradeChain([this] { return ReadVersion(true); }, chain, Lines);
}

}  // namespace orbenta
