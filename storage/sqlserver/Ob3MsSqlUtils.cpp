/*
 * Finds the schema version of a SQL Server database, from its stored "CurrentVersion" row or,
 * failing that, from the tables and columns it has. The three catalogue checks each run a COUNT(*)
 * query and share one helper that turns the count into yes or no. GuessDbVersion chains these
 * checks into a decision list. GetDbVersion settles which layout the Settings table has before it
 * reads the row, and uses the guess only when WriteBack is set.
 */
#include "storage/sqlserver/Ob3MsSqlUtils.h"

namespace orbenta {

namespace {

// The count arrives as text: "3" is yes, while "0", an empty text or no value at all is no.
bool MsSqlCountIsPositive(const odbc::TOdbcRows& Rows)
{
    const odbc::TOdbcValue count = Rows.FirstValue("n");
    return count && !count->empty() && *count != "0";
}

constexpr const char* kCurrentLayoutVersion =
    "SELECT Value FROM Settings WHERE Name = 'CurrentVersion' AND SettingsGroupID IS NULL AND ScopeID IS NULL";
constexpr const char* kEarlierLayoutVersion =
    "SELECT Value FROM Settings WHERE Name = 'CurrentVersion' AND ModuleScopeID = 0 AND SectionID = 0";

}  // namespace

bool TOb3MsSqlUtils::TableExists(const std::string& Table) const
{
    return MsSqlCountIsPositive(
        session_.Query("SELECT COUNT(*) AS n FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = ?", {Table}));
}

bool TOb3MsSqlUtils::ColumnExists(const std::string& Table, const std::string& Column) const
{
    return MsSqlCountIsPositive(session_.Query(
        "SELECT COUNT(*) AS n FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = ? AND COLUMN_NAME = ?", {Table, Column}));
}

bool TOb3MsSqlUtils::ColumnHasDataType(const std::string& Table, const std::string& Column,
                                       const std::string& Type) const
{
    return MsSqlCountIsPositive(session_.Query("SELECT COUNT(*) AS n FROM INFORMATION_SCHEMA.COLUMNS "
                                               "WHERE TABLE_NAME = ? AND COLUMN_NAME = ? AND DATA_TYPE = ?",
                                               {Table, Column, Type}));
}

std::string TOb3MsSqlUtils::GuessDbVersion() const
{
    // The order carries the meaning, as each test relies on the earlier ones having failed.
    // Settings without ScopeID, no LogData, and MxAssignments with UserName but no LocationName
    // gives "2.0".
    if (ColumnExists("Settings", "ScopeID")) return "5.0";
    if (TableExists("LogData")) return "4.0";
    if (!TableExists("Settings")) return "1.0";
    if (TableExists("MxAssignments")) {
        if (ColumnExists("MxAssignments", "LocationName")) return "1.3";
        if (ColumnExists("MxAssignments", "UserName")) return "2.0";
        // Only the type of the Value column separates these two: varchar gives "2.1", any other
        // type "2.2".
        if (ColumnHasDataType("Settings", "Value", "varchar")) return "2.1";
        return "2.2";
    }
    if (ColumnExists("SettingsGroupsOverrides", "ScopeIDOverride")) return "1.2";
    return "1.1";
}

std::string TOb3MsSqlUtils::GetDbVersion(bool WriteBack)
{
    // The ScopeID column proves that the table exists too, so the second catalogue query runs only
    // for the earlier layout.
    const bool currentLayout = ColumnExists("Settings", "ScopeID");
    const bool settings = currentLayout || TableExists("Settings");
    if (!settings && !WriteBack) return {};
    odbc::TOdbcRows rows;
    // The statement has to fit the layout, because the server rejects one that names a column the
    // table lacks.
    if (settings) rows = session_.Query(currentLayout ? kCurrentLayoutVersion : kEarlierLayoutVersion);
    const odbc::TOdbcValue stored = rows.FirstValue("Value");
    // A row whose value is null or empty counts as no version, the same as a missing row.
    if ((stored && !stored->empty()) || !WriteBack) return stored.value_or(std::string());

    const std::string version = GuessDbVersion();
    // Without a Settings table there is nowhere to store the guess, so the next call works it out
    // again.
    if (!settings) return version;
    // A row can be present with an empty value; it is updated, since an insert would add a second
    // "CurrentVersion" row.
    if (!rows.Rows.empty()) {
        session_.Execute(currentLayout ? "UPDATE Settings SET Value = ? WHERE Name = 'CurrentVersion' AND "
                                         "SettingsGroupID IS NULL AND ScopeID IS NULL"
                                       : "UPDATE Settings SET Value = ? WHERE Name = 'CurrentVersion' AND "
                                         "ModuleScopeID = 0 AND SectionID = 0",
                         {version});
    } else {
        session_.Execute(currentLayout ? "INSERT INTO Settings (Name, Value) VALUES ('CurrentVersion', ?)"
                                       : "INSERT INTO Settings (ModuleScopeID, SectionID, Name, Value) "
                                         "VALUES (0, 0, 'CurrentVersion', ?)",
                         {version});
    }
    return version;
}

}  // namespace orbenta
