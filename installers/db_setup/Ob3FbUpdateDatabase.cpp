#include "installers/db_setup/Ob3FbUpdateDatabase.h"

#include <exception>
#include <utility>

#include "installers/db_setup/FbScriptTool.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "storage/firebird/FbSchema.h"
#include "storage/firebird/Ob3FirebirdUtils.h"

namespace orbenta {

namespace {

bool FbUpgradeVersionPart(const std::string& Text, int32_t Highest, int32_t& Part)
{
    if (Text.empty() || Text.size() > 5) return false;
    for (const char c : Text)
        if (c < '0' || c > '9') return false;
    Part = std::stoi(Text);
    return Part <= Highest;
}

}  // namespace

bool DbVersionNumber(const std::string& Text, int32_t& Number)
{
    const size_t point = Text.find('.');
    int32_t major = 0;
    int32_t minor = 0;
    // The major part stops where the number would leave its 32 bits.
    if (point == std::string::npos || !FbUpgradeVersionPart(Text.substr(0, point), 0x7FFF, major) ||
        !FbUpgradeVersionPart(Text.substr(point + 1), 0xFFFF, minor))
        return false;
    Number = major * 65536 + minor;
    return true;
}

std::string DbVersionText(int32_t Number) { return Format("%d.%d", Number / 65536, Number % 65536); }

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

std::string TOb3FbUpdateDatabase::RunStep(const std::string& Start)
{
    const size_t point = Start.find('.');
    int32_t major = 0;
    int32_t minor = 0;
    if (point == std::string::npos || !TryStrToInt(Start.substr(0, point), major) ||
        !TryStrToInt(Start.substr(point + 1), minor))
        throw Exception("Db version number invalid: " + Start);
    const std::string name = Format("FBUPGRADEDB_%d_%d", major, minor);
    const std::optional<std::string> script = Scripts(name);
    if (!script) throw Exception("Upgrade database script is missing in resources: " + name);
    try {
        RunFbToolScript(toolProgram_,
                        {connection_.Server, connection_.Database, connection_.User, connection_.Password},
                        *script + "\r\nCOMMIT;", false);
        return ReadVersion(false);
    } catch (const std::exception& e) {
        throw Exception(Format("Error running update script for version %s: %s", Start, std::string(e.what())));
    }
}

bool TOb3FbUpdateDatabase::Run(TScriptOutputStrings& Lines)
{
    try {
        const std::string found = ReadVersion(true);
        if (found.empty()) throw Exception("Cannot determine version of database");
        int32_t held = 0;
        if (!DbVersionNumber(found, held)) throw Exception("Database version number is not valid: " + found);
        int32_t current = 0;
        DbVersionNumber(std::string(fb::kFbSchemaVersion), current);
        if (held > current)
            throw Exception(Format("Database version number (%s) is higher then known (%s) ", found,
                                   std::string(fb::kFbSchemaVersion)));
        for (const std::string& start : FbUpgradeStepStarts()) {
            int32_t startNumber = 0;
            if (!DbVersionNumber(start, startNumber) || startNumber != held) continue;
            // A step that leaves no valid version ends the chain there.
            if (!DbVersionNumber(RunStep(start), held)) held = 0;
        }
        Lines.AddLine("OLDVER=" + found);
        Lines.AddLine("NEWVER=" + DbVersionText(held));
        return true;
    } catch (const std::exception& e) {
        Lines.AddLine(e.what());
        return false;
    }
}

}  // namespace orbenta
