/*
 * Opens and vets a SQL Server session. Activation connects through the base class first, then
 * compares the login's rights with what the program needs and closes the connection again if any
 * is missing. The schema version is judged separately: CheckDbVersion reads the stored text and
 * hands it to CheckMsSqlDbVersionText, which splits it into two numbers and compares them with the
 * required ones. Activation does not run that check, so a caller has to ask for it on an open
 * connection.
 */
#include "storage/sqlserver/Ob3MsSqlDacBaseConnection.h"

#include <cstdlib>
#include <vector>

#include "foundation/system/SessionData.h"
#include "foundation/util/LogCategories.h"
#include "model/storage_api/DbExceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "storage/sqlserver/Ob3MsSqlUtils.h"
#include "storage/sqlserver/SqlServerSettings.h"

namespace orbenta {

namespace {

// Major and minor of a version text; Shown is the text the messages name.
std::pair<int32_t, int32_t> SplitMsSqlDbVersion(const std::string& Version)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char c : Version + ".") {
        // The appended dot closes the last part, so "6.0" gives "6" and "0". An empty text gives
        // one empty part and "6.0.1" gives three, and both are refused by the count below.
        if (c == '.') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (parts.size() != 2) throw EObDbException("Unknown Db version format: " + Version);
    int32_t major = 0;
    int32_t minor = 0;
    if (!TryStrToInt(parts[0], major) || !TryStrToInt(parts[1], minor))
        throw EObDbException("Invalid Db version: " + Version);
    return {major, minor};
}

}  // namespace

void CheckMsSqlDbVersionText(const std::string& Version)
{
    const auto [needMajor, needMinor] = SplitMsSqlDbVersion(MsSqlRequiredDbVersion);
    const auto [major, minor] = SplitMsSqlDbVersion(Version);
    // The major number decides alone: against a required 6.0, "7.0" raises here and "5.9" raises
    // below, whatever their minor numbers. "6.1" passes without a message.
    if (major > needMajor)
        throw EObDbException(Format("The database version %s is to new for this version of Orbenta", Version));
    const std::string upgrade = Format("Please upgrade the database (%s ==>%s)", Version, MsSqlRequiredDbVersion);
    if (major < needMajor) throw EObDbException(upgrade);
    if (minor < needMinor) LogDatabase(upgrade, 1);
}

TOb3MsSqlDacBaseConnection::TOb3MsSqlDacBaseConnection(TSettingsObjectDependencies* Dependencies)
    : TSqlServerDacDb(Dependencies)
{
    scope_.UserName = SystemUserName();
    scope_.ComputerName = SystemComputerName();
    const char* client = std::getenv("CLIENTNAME");
    // An unset variable comes back as a null pointer, which must not reach the std::string
    // constructor; the name is then empty.
    scope_.ClientName = client ? std::string(client).substr(0, 100) : std::string();
}

HRESULT TOb3MsSqlDacBaseConnection::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IObDbProperties, IO3DbSettingsConnection, IO3DbReadConnection,
                            IO3DbReadAdvancedConnection, IO3DbStatisticsConnection,
                            IO3DbSelectPatientListConnection, IO3DbFindImages,
                            IO3DbInsertConnection, IO3DbUpdateConnection, IO3DbAdvancedUpdateConnection,
                            IO3DbDeleteConnection, IO3DbMoveImageConnection, IO3DbDeletedImages,
                            IO3DbUpdatePatientIdConnection,
                            IO3DbReplicationConnection, IO3DbReplicationV1Connection, IO3DbLogConnection,
                            IO3DbPrinterProfilesConnection, IO3DbWorkstationsConnection,
                            IO3DbMxSettingsConnection>(this, iid, obj);
}

std::string TOb3MsSqlDacBaseConnection::MissingPermissions()
{
    TStringList held;
    GetDatabasePermissions(held);
    std::vector<std::string> missing;
    for (const char* needed : {"Select", "Update", "Insert", "Delete"}) {
        bool found = false;
        // SameText ignores case, so a right reported as "SELECT" satisfies "Select".
        for (int i = 0; i < held.Count() && !found; ++i) found = SameText(held[i], needed);
        if (!found) missing.emplace_back(needed);
    }
    TStringList procedures;
    GetMissingExecutePermissions(procedures);
    for (int i = 0; i < procedures.Count(); ++i) missing.push_back("EXECUTE ON " + procedures[i]);
    std::string list;
    for (const std::string& item : missing) list += (list.empty() ? "" : ",") + item;
    return list;
}

void TOb3MsSqlDacBaseConnection::SetActive(bool Active)
{
    // Asking for the present state does nothing, so the rights are checked only on the change from
    // closed to open.
    if (Active == IsConnected()) return;
    TSqlServerDacDb::SetActive(Active);
    if (!Active) return;
    std::string missing;
    try {
        missing = MissingPermissions();
    } catch (...) {
        // A failed rights query must also close the connection; left open, the next
        // SetActive(true) would return at the first line with the rights unchecked.
        SetConnected(false);
        throw;
    }
    if (missing.empty()) return;
    SetConnected(false);
    throw EObDbException("Missing database permissions: " + missing);
}

std::string TOb3MsSqlDacBaseConnection::GetDataVersion()
{
    std::string version;
    GetGlobalSetting("ObDataVersion", version);
    return version;
}

void TOb3MsSqlDacBaseConnection::SetDataVersion(const std::string& Version)
{
    SetGlobalSetting("ObDataVersion", Version);
}

void TOb3MsSqlDacBaseConnection::CheckDbVersion(std::string& Version)
{
    Version.clear();
    InLevel("CheckDbVersion", [&] {
        // The inner level is committed before the text is judged, while an error from the checks
        // below rolls back the outer one. Version is already filled by then, so a caller that
        // catches a version error can still read the stored text.
        Version = InLevel("GetDbVersion", [&] { return TOb3MsSqlUtils(Session()).GetDbVersion(false); });
        if (Version.empty()) throw EObDbException("Please update the database");
        CheckMsSqlDbVersionText(Version);
    });
}

}  // namespace orbenta
