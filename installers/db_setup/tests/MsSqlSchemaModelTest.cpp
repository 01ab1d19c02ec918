// The SQL Server upgrade scripts bring a database of every older layout to the layout the
// creation script makes: the scripts' table statements (create, drop, add, alter and rename a
// column, create and drop an index) are played on a model of the tables, from a 1.0 database and
// from a 1.1 one, and the result is compared with the model of a new database. Procedures,
// grants and rows are not modelled (the opt-in server test runs them).

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installers/db_setup/DbUpgradeRun.h"
#include "installers/db_setup/MsSqlInstallerScripts.h"
#include "installers/db_setup/MsSqlScriptBatches.h"

namespace orbenta {
namespace {

// Replays the text of SQL scripts on an in-memory picture of tables, columns and indexes and
// compares two such pictures as sorted lines. Play cuts a script into batches and statements, and
// PlayStatement matches each statement against regular expressions that change the maps of
// TSchemaModel. The older layouts are made backwards, by playing the creation script and taking
// parts out again. Upgrade then plays the steps in list order and reads from each script which
// version comes next. A statement that does not fit the tables throws, which fails the test.
std::string LowerOf(std::string Text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char above 127 may have.
    for (char& c : Text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return Text;
}

// Commas are stripped along with blanks, so a line of a CREATE TABLE body such as "  Name
// varchar(64) NULL," becomes "Name varchar(64) NULL" and compares equal to the same definition
// from an ALTER TABLE.
std::string Trimmed(const std::string& Text)
{
    const size_t first = Text.find_first_not_of(" \t\n,");
    if (first == std::string::npos) return {};
    const size_t last = Text.find_last_not_of(" \t\n,");
    return Text.substr(first, last - first + 1);
}

// Splits at the commas outside parentheses.
std::vector<std::string> TopLevelParts(const std::string& Text)
{
    std::vector<std::string> parts;
    std::string part;
    int depth = 0;
    for (const char c : Text) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        // Only a comma at depth 0 ends a part: "A int NULL, B decimal(10,2) NULL" gives two parts,
        // since the comma in "(10,2)" is met at depth 1.
        if (c == ',' && depth == 0) {
            parts.push_back(Trimmed(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!Trimmed(part).empty()) parts.push_back(Trimmed(part));
    return parts;
}

// Tables by lower-case name: their columns (lower-case name to definition) and indexes (name to
// definition).
struct TSchemaModel {
    // Primary keys are kept in Indexes too, with a definition that starts with "primary (", so
    // they take part in the comparison like other indexes.
    struct TTable {
        std::map<std::string, std::string> Columns;
        std::map<std::string, std::string> Indexes;
    };
    std::map<std::string, TTable> Tables;

    TTable& Table(const std::string& Name)
    {
        // Throws instead of adding an empty table, so a script that names a table before creating
        // it, or after dropping it, does not go unnoticed.
        const auto it = Tables.find(LowerOf(Name));
        if (it == Tables.end()) throw std::runtime_error("no table " + Name);
        return it->second;
    }
    void AddColumn(const std::string& Table_, const std::string& Definition)
    {
        const std::string text = Trimmed(Definition);
        // The first blank parts the name from its definition: "SavedTime datetime NULL" is stored
        // as "savedtime" with "datetime NULL". The definition keeps its case, so the scripts must
        // spell types alike for the layouts to compare equal.
        const size_t blank = text.find_first_of(" \t");
        const std::string name = LowerOf(text.substr(0, blank));
        TTable& table = Table(Table_);
        if (table.Columns.count(name)) throw std::runtime_error("column " + Table_ + "." + name + " exists");
        table.Columns[name] = Trimmed(text.substr(blank));
    }
    // "Table.Column definition" lines, sorted.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const auto& [name, table] : Tables) {
            for (const auto& [column, definition] : table.Columns) lines.push_back(name + "." + column + " " + definition);
            for (const auto& [index, definition] : table.Indexes) lines.push_back(name + " index " + index + " " + definition);
        }
        // The loops give a table's columns before its indexes, while in sorted order "name index
        // ..." comes before "name.column", because a blank sorts before a point. Sorting gives
        // both sides one order.
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // Plays the table statements of Script.
    void Play(const std::string& Script)
    {
        for (const std::string& batch : SplitSqlBatches(Script))
            for (const std::string& statement : StatementsOf(batch)) PlayStatement(statement);
    }

private:
    // A statement starts at the start of a line; its further lines are indented or close it.
    static std::vector<std::string> StatementsOf(const std::string& Batch)
    {
        std::vector<std::string> statements;
        size_t at = 0;
        while (at <= Batch.size()) {
            size_t end = Batch.find('\n', at);
            if (end == std::string::npos) end = Batch.size();
            const std::string line = Batch.substr(at, end - at);
            if (!line.empty() && line.rfind("--", 0) != 0) {
                // A line that starts with a blank or a parenthesis continues the statement before
                // it, and the line break is kept because the patterns for CREATE TABLE and IF
                // COL_LENGTH look for it. Empty lines and lines starting with "--" are skipped
                // without ending a statement.
                if (line[0] == ' ' || line[0] == ')' || line[0] == '(') {
                    if (!statements.empty()) statements.back() += "\n" + line;
                } else {
                    statements.push_back(line);
                }
            }
            at = end + 1;
        }
        return statements;
    }

    void PlayStatement(const std::string& Statement)
    {
        // The patterns must match the whole statement, so a different spacing or an extra clause
        // falls through to the last branch. They use [\s\S] where text may run over several lines,
        // since "." does not match a line break. Being static, they are compiled once.
        static const std::regex createTable(R"(^CREATE TABLE (\w+) \(\n([\s\S]*)\n\)[^\n]*$)");
        static const std::regex dropTable(R"(^DROP TABLE (\w+)$)");
        static const std::regex addColumns(R"(^ALTER TABLE (\w+) ADD ([\s\S]*)$)");
        static const std::regex alterColumn(R"(^ALTER TABLE (\w+) ALTER COLUMN (\w+) ([\s\S]*)$)");
        static const std::regex rename(R"(^EXEC sp_rename '(\w+)\.(\w+)', '(\w+)', 'COLUMN'$)");
        static const std::regex createIndex(R"(^CREATE (UNIQUE )?NONCLUSTERED INDEX (\w+) ON (\w+)\s*\(([^)]*)\)$)");
        static const std::regex dropIndex(R"(^DROP INDEX (\w+) ON (\w+)$)");
        static const std::regex ifNoColumn(R"(^IF COL_LENGTH\('(\w+)', '(\w+)'\) IS NULL\n\s*([\s\S]*)$)");
        static const std::regex primaryKey(R"(^CONSTRAINT (\w+) PRIMARY KEY CLUSTERED \(([^)]*)\)$)");
        std::smatch m;
        if (std::regex_match(Statement, m, createTable)) {
            const std::string name = LowerOf(m[1]);
            if (Tables.count(name)) throw std::runtime_error("table " + name + " exists");
            // Makes the empty entry first, because AddColumn looks the table up and throws when it
            // is not there.
            Tables[name];
            std::stringstream lines(m[2].str());
            for (std::string line; std::getline(lines, line);) {
                const std::string text = Trimmed(line);
                std::smatch key;
                if (std::regex_match(text, key, primaryKey))
                    Tables[name].Indexes[LowerOf(key[1])] = "primary (" + LowerOf(key[2]) + ")";
                else
                    AddColumn(name, text);
            }
        } else if (std::regex_match(Statement, m, dropTable)) {
            if (Tables.erase(LowerOf(m[1])) == 0) throw std::runtime_error("no table " + m[1].str());
        } else if (std::regex_match(Statement, m, alterColumn)) {
            TTable& table = Table(m[1]);
            const std::string column = LowerOf(m[2]);
            if (!table.Columns.count(column)) throw std::runtime_error("no column " + column);
            table.Columns[column] = Trimmed(m[3]);
        } else if (std::regex_match(Statement, m, addColumns)) {
            // One ADD may carry several columns. Each goes through AddColumn, so adding a column
            // that is already there throws.
            for (const std::string& part : TopLevelParts(m[2])) AddColumn(m[1], part);
        } else if (std::regex_match(Statement, m, rename)) {
            TTable& table = Table(m[1]);
            const auto it = table.Columns.find(LowerOf(m[2]));
            if (it == table.Columns.end()) throw std::runtime_error("no column " + m[2].str());
            // The definition is copied before the erase, which invalidates the iterator. A rename
            // changes the key only and keeps the type.
            const std::string definition = it->second;
            table.Columns.erase(it);
            table.Columns[LowerOf(m[3])] = definition;
        } else if (std::regex_match(Statement, m, createIndex)) {
            // Runs of white space become one blank and the text is lower-cased, so "(A ASC,\n  B
            // ASC)" on two lines and "(a ASC, b ASC)" on one both give "(a asc, b asc)".
            std::string columns = std::regex_replace(m[4].str(), std::regex(R"(\s+)"), " ");
            Table(m[3]).Indexes[LowerOf(m[2])] = (m[1].matched ? "unique (" : "(") + LowerOf(Trimmed(columns)) + ")";
        } else if (std::regex_match(Statement, m, dropIndex)) {
            if (Table(m[2]).Indexes.erase(LowerOf(m[1])) == 0) throw std::runtime_error("no index " + m[1].str());
        } else if (std::regex_match(Statement, m, ifNoColumn)) {
            // The condition is decided on the model: if the column is there the inner statement is
            // left out, otherwise it is played as a statement of its own.
            if (!Table(m[1]).Columns.count(LowerOf(m[2]))) PlayStatement(m[3]);
        } else if (Statement.find("TABLE") != std::string::npos && Statement.rfind("IF COLUMNPROPERTY", 0) != 0 &&
                   Statement.rfind("IF EXISTS", 0) != 0 && Statement.find("CREATE PROCEDURE") == std::string::npos &&
                   Statement.rfind("CREATE VIEW", 0) != 0 && Statement.rfind("CREATE TRIGGER", 0) != 0) {
            // A table statement the model does not know would pass unchecked.
            throw std::runtime_error("not modelled: " + Statement.substr(0, 80));
        }
    }
};

// value() throws for a name that has no script, so a missing step script fails the test instead of
// playing nothing.
std::string MsSqlScript(const std::string& Name) { return MsSqlInstallerScript(Name).value(); }

// The model of a new database.
TSchemaModel Created()
{
    TSchemaModel model;
    model.Play(MsSqlScript("MSSQLCREATEDB_6_0"));
    return model;
}

// A database of version 1.0: the tables and columns that no step makes.
TSchemaModel VersionOneZero()
{
    TSchemaModel model = Created();
    // The keys are lower-case, so the prefixes are too. erase returns the iterator after the
    // removed table, which keeps the loop valid while the map shrinks.
    for (auto it = model.Tables.begin(); it != model.Tables.end();)
        it = it->first.rfind("settings", 0) == 0 || it->first.rfind("mx", 0) == 0 || it->first.rfind("log", 0) == 0
                 ? model.Tables.erase(it)
                 : std::next(it);
    for (const char* column : {"imagedeleted", "deletedtime", "savedtime"}) model.Table("ImageInfo").Columns.erase(column);
    model.Table("Patients").Columns.erase("savedtime");
    // Assigning replaces the definition from the creation script, so the upgrade has to bring this
    // column to its new type for the final comparison to hold.
    model.Table("ImageInfo").Columns["imageguid"] = "varchar(36) NULL";
    model.Table("ImageBitmaps").Columns["imageguid"] = "varchar(36) NULL";
    model.Table("Workstations").Indexes.erase("ix_nc_workstationname");
    return model;
}

// Plays the steps from Start on.
void Upgrade(TSchemaModel& Model, const std::string& Start)
{
    std::string held = Start;
    // One pass over the list is enough only while the starts are listed in ascending order. A
    // start that differs from the held version is skipped: from "1.1" the step "1.0" is not
    // played.
    for (const std::string& start : MsSqlUpgradeStepStarts()) {
        if (start != held) continue;
        SCOPED_TRACE(start);
        Model.Play(MsSqlScript(DbUpgradeScriptName("MSSQLUPGRADEDB_", start)));
        // The version each step writes is the start of the next one that runs.
        const std::string script = MsSqlScript(DbUpgradeScriptName("MSSQLUPGRADEDB_", start));
        std::smatch m;
        ASSERT_TRUE(std::regex_search(script, m, std::regex(R"(SET Value = '([0-9.]+)')")));
        held = m[1];
    }
    // If a step writes a version that no later start in the list matches, the remaining steps are
    // skipped and held stays below the current version, which shows here.
    EXPECT_EQ(held, std::string(kMsSqlSchemaVersion));
}

TEST(MsSqlSchemaModelTest, EveryOlderLayoutReachesTheLayoutOfANewDatabase)
{
    const std::vector<std::string> created = Created().Lines();
    // Guards the comparisons below: if the creation script were hardly recognised, two nearly
    // empty models could compare equal.
    ASSERT_GT(created.size(), 150u);

    TSchemaModel fromOneZero = VersionOneZero();
    Upgrade(fromOneZero, "1.0");
    EXPECT_EQ(fromOneZero.Lines(), created);

    // 1.1: the earlier settings tables without the scope override and the images without
    // their deletion marks.
    TSchemaModel fromOneOne = VersionOneZero();
    // Plays the first step alone to get the tables it makes, then takes columns out again. Erasing
    // a column that is absent does nothing, whereas Table throws for an absent table.
    fromOneOne.Play(MsSqlScript("MSSQLUPGRADEDB_1_0"));
    fromOneOne.Table("SettingsGroupsOverrides").Columns.erase("scopeidoverride");
    fromOneOne.Table("ImageInfo").Columns.erase("imagedeleted");
    fromOneOne.Table("ImageInfo").Columns.erase("deletedtime");
    Upgrade(fromOneOne, "1.1");
    EXPECT_EQ(fromOneOne.Lines(), created);
}

TEST(MsSqlSchemaModelTest, ANewDatabaseHasTheRectanglesOfPrintSlotsAsFractions)
{
    // The model is const, so the lookups use at(), which throws for a missing table or column. The
    // names must be given in lower case, as the maps hold them.
    const TSchemaModel created = Created();
    for (const char* column : {"rectleft", "recttop", "rectright", "rectbottom"})
        EXPECT_EQ(created.Tables.at("printprofdata").Columns.at(column), "float NULL") << column;
}

}  // namespace
}  // namespace orbenta
