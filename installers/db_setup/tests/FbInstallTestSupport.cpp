#include "installers/db_setup/tests/FbInstallTestSupport.h"

#include <algorithm>
#include <functional>
#include <regex>
#include <sstream>

#include <stdlib.h>

#include "foundation/lang/HvxLang.h"
#include "foundation/testing/EnglishTexts.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/ToolRunner.h"
#include "storage/firebird/FbSchema.h"
#include "storage/firebird/client/FbDatabase.h"
#include "storage/firebird/client/FbSqlText.h"

namespace orbenta::dbsetuptest {

namespace {

using TStatements = std::vector<std::string>;

// Removes the statements that match Pattern; raises unless exactly Expected did.
void RemoveStatements(TStatements& Statements, const std::string& Pattern, size_t Expected)
{
    const std::regex pattern(Pattern);
    const auto kept = std::remove_if(Statements.begin(), Statements.end(),
                                     [&](const std::string& s) { return std::regex_search(s, pattern); });
    const size_t removed = static_cast<size_t>(Statements.end() - kept);
    Statements.erase(kept, Statements.end());
    if (removed != Expected)
        throw Exception("fixture: " + std::to_string(removed) + " statements match " + Pattern + ", not " +
                        std::to_string(Expected));
}

// Replaces the one statement that begins with Head by Statement.
void ReplaceStatement(TStatements& Statements, const std::string& Head, const std::string& Statement)
{
    size_t found = 0;
    for (std::string& s : Statements)
        if (s.rfind(Head, 0) == 0) {
            s = Statement;
            ++found;
        }
    if (found != 1) throw Exception("fixture: " + std::to_string(found) + " statements begin with " + Head);
}

// Replaces every match of Pattern in the one statement that begins with Head; raises unless
// there are exactly Expected.
void EditStatement(TStatements& Statements, const std::string& Head, const std::string& Pattern,
                   const std::string& Replacement, size_t Expected)
{
    const std::regex pattern(Pattern);
    for (std::string& s : Statements) {
        if (s.rfind(Head, 0) != 0) continue;
        const auto count = static_cast<size_t>(std::distance(std::sregex_iterator(s.begin(), s.end(), pattern), std::sregex_iterator()));
        if (count != Expected) break;
        s = std::regex_replace(s, pattern, Replacement);
        return;
    }
    throw Exception("fixture: " + Pattern + " is not found " + std::to_string(Expected) + " times in " + Head);
}

// The forms of the numbering triggers before the steps that gave them their current ones: a
// number is the patient's highest plus one, a link "v" and the patient's id.
const std::string kEarlierImageNumbering =
    "CREATE TRIGGER IMAGE_INSERT_UPDATE FOR IMAGE ACTIVE BEFORE INSERT OR UPDATE POSITION 0\nAS\n"
    "  DECLARE VARIABLE HIGHEST INTEGER;\nBEGIN\n"
    "  IF (NEW.VNUMBER IS NULL OR UPDATING) THEN\n  BEGIN\n"
    "    SELECT MAX(VNUMBER) FROM IMAGE WHERE PATIENTID = NEW.PATIENTID INTO :HIGHEST;\n"
    "    NEW.VNUMBER = COALESCE(HIGHEST, 0) + 1;\n  END\nEND";
const std::string kEarlierPatientLink =
    "CREATE TRIGGER PATIENT_INSERT FOR PATIENT ACTIVE BEFORE INSERT POSITION 0\nAS\nBEGIN\n"
    "  IF (NEW.PATIENTLINK IS NULL OR NEW.PATIENTLINK = '') THEN NEW.PATIENTLINK = 'v' || NEW.PATIENTID;\nEND";

// The version steps with what each changes, as undone on the creation script of the version it
// reaches. The backup user's rights (1.2 to 1.3) are no part of the creation script: a fixture
// carries no rights at all, as the installer grants them after every upgrade.
struct TFbStepUndo {
    std::string Start;
    std::function<void(TStatements&)> Undo;
};

const std::vector<TFbStepUndo>& FbStepUndos()
{
    static const std::vector<TFbStepUndo> undos = {
        {"1.0",
         [](TStatements& s) {
             RemoveStatements(s, R"(^CREATE \w+ INDEX (I_IMAGE_CREATEDTIME|I_IMAGE_PATIENT_VNUM|I_PATIENT_CLINIC) )", 3);
         }},
        {"1.1",
         [](TStatements& s) {
             EditStatement(s, "CREATE TABLE PATIENT (", R"(\b(TELEPHONE|FAX)(\s+)VARCHAR\(40\))", "$1$2VARCHAR(30)", 2);
         }},
        {"1.2", [](TStatements&) {}},
        {"1.3", [](TStatements& s) { ReplaceStatement(s, "CREATE TRIGGER IMAGE_INSERT_UPDATE ", kEarlierImageNumbering); }},
        {"1.4", [](TStatements& s) { ReplaceStatement(s, "CREATE TRIGGER PATIENT_INSERT ", kEarlierPatientLink); }},
        {"1.5",
         [](TStatements& s) {
             // The six tables, their two foreign keys and the two assignment indexes.
             RemoveStatements(s, R"(\bMX(ASSIGNMENT|BUTTONSETITEM|BUTTONSET|COMBINATIONCONNECTION|COMBINATION|DEVICECONNECTION)\b)", 10);
         }},
    };
    return undos;
}

const std::string kIsql = OB_ISQL_FB;

std::string IsqlConnect(const TIsqlLogin& Login)
{
    std::string out = "'";
    for (const char c : Login.Database) out += c == '\'' ? std::string("''") : std::string(1, c);
    return "CONNECT " + out + "';\n";
}

}  // namespace

void FbInstallerTest::SetUp()
{
    // The embedded engine's lock files in a folder of this run, not in the one every engine of
    // the computer shares (a file of a crashed process there can hold a new file of the same
    // inode); the engine reads it once, and the tool runs inherit it, so that they and this
    // process see each other's locks.
    static const testing_support::TTempFolder locks{"dbsetup-fblock"};
    setenv("FIREBIRD_LOCK", locks.Path().c_str(), 1);
    testing_support::ActivateEnglishGlobTexts();
    setenv("XDG_CACHE_HOME", temp.PathOf("cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", temp.PathOf("config").c_str(), 1);
}

void FbInstallerTest::TearDown() { GlobalLangManager->SetActive(false); }

TDbFirebirdParams FbInstallerTest::Params(const std::string& DatabaseFile)
{
    TDbFirebirdParams params(*GlobalLangManager);
    params.ToolProgram = OB_ISQL_FB;
    params.DatabaseFile = DatabaseFile;
    params.ServerFolder = temp.PathOf("server");
    return params;
}

std::string FbSchemaScriptOfVersion(const std::string& Version)
{
    TStatements statements = fb::SplitScript(fb::FbCreateSchemaScript());
    const auto& undos = FbStepUndos();
    bool known = Version == "1.6";
    for (auto step = undos.rbegin(); step != undos.rend() && !known; ++step) {
        step->Undo(statements);
        known = step->Start == Version;
    }
    if (!known) throw Exception("fixture: no schema version " + Version);
    const std::string versionRow = "INSERT INTO SETTING (SETTINGSNAME, SETTINGSVALUE) VALUES ('CurrentVersion', '1.6')";
    if (Version == "1.0")
        RemoveStatements(statements, "^" + std::regex_replace(versionRow, std::regex(R"([()'.])"), R"(\$&)") + "$", 1);
    else
        ReplaceStatement(statements, versionRow,
                         "INSERT INTO SETTING (SETTINGSNAME, SETTINGSVALUE) VALUES ('CurrentVersion', '" + Version + "')");
    std::string script = "SET TERM ^ ;\n";
    for (const std::string& s : statements) script += s + "^\n";
    return script + "SET TERM ; ^\n";
}

void CreateFbDatabaseOfScript(const std::string& Path, const std::string& Script)
{
    fb::TFbDatabase database;
    database.Params.Database = Path;
    database.Params.User = "SYSDBA";
    database.CreateDatabase(8192, false);
    database.ExecuteScript(Script);
}

void CreateFbDatabaseOfVersion(const std::string& Path, const std::string& Version)
{
    CreateFbDatabaseOfScript(Path, FbSchemaScriptOfVersion(Version));
}

TIsqlOutcome IsqlRun(const TIsqlLogin& Login, const std::string& Statements)
{
    // The login goes in the tool's environment, as the installer hands it over: isql-fb's own
    // reading of a CONNECT statement does not take every password as it stands.
    const testing_support::TToolResult result = testing_support::RunToolCapture(
        {"/usr/bin/env", "ISC_USER=" + Login.User, "ISC_PASSWORD=" + Login.Password, kIsql, "-q", "-bail"},
        IsqlConnect(Login) + Statements + "\nCOMMIT;\n");
    return {result.ExitCode == 0, result.Output};
}

std::vector<std::string> IsqlSelect(const TIsqlLogin& Login, const std::string& Select)
{
    // One value per line ("COLUMN value") with a blank line between rows: unambiguous to read back.
    const TIsqlOutcome outcome = IsqlRun(Login, "SET LIST ON;\n" + Select);
    if (!outcome.Ok) throw Exception("isql-fb failed: " + outcome.Output);
    std::vector<std::string> rows;
    std::string row;
    std::istringstream lines(outcome.Output);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            if (!row.empty()) rows.push_back(row);
            row.clear();
            continue;
        }
        const size_t gap = line.find(' ');
        const size_t start = gap == std::string::npos ? std::string::npos : line.find_first_not_of(' ', gap);
        std::string value = start == std::string::npos ? std::string() : line.substr(start);
        value.erase(value.find_last_not_of(' ') + 1);
        if (!row.empty()) row += "|";
        row += value;
    }
    if (!row.empty()) rows.push_back(row);
    return rows;
}

std::vector<std::string> FbCatalogue(const TIsqlLogin& Login)
{
    // Each query's rows are led by the kind of object, so that one sorted list holds them all.
    const std::vector<std::string> queries = {
        "SELECT 'relation', TRIM(RDB$RELATION_NAME), COALESCE(RDB$RELATION_TYPE, 0), HASH(RDB$VIEW_SOURCE) "
        "FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0;",
        "SELECT 'column', TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME), RF.RDB$FIELD_POSITION, "
        "F.RDB$FIELD_TYPE, COALESCE(F.RDB$FIELD_SUB_TYPE, 0), F.RDB$FIELD_LENGTH, COALESCE(F.RDB$CHARACTER_LENGTH, 0), "
        "COALESCE(F.RDB$FIELD_PRECISION, 0), F.RDB$FIELD_SCALE, COALESCE(F.RDB$CHARACTER_SET_ID, 0), "
        "COALESCE(F.RDB$SEGMENT_LENGTH, 0), COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0), "
        "COALESCE(RF.RDB$IDENTITY_TYPE, -1), HASH(RF.RDB$DEFAULT_SOURCE), HASH(F.RDB$COMPUTED_SOURCE) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0;",
        "SELECT 'index', TRIM(I.RDB$INDEX_NAME), TRIM(I.RDB$RELATION_NAME), COALESCE(I.RDB$UNIQUE_FLAG, 0), "
        "COALESCE(I.RDB$INDEX_TYPE, 0), COALESCE(I.RDB$INDEX_INACTIVE, 0), COALESCE(TRIM(I.RDB$FOREIGN_KEY), ''), "
        "HASH(I.RDB$EXPRESSION_SOURCE), COALESCE((SELECT CAST(LIST(TRIM(S.RDB$FIELD_NAME), ',') AS VARCHAR(500)) "
        "FROM (SELECT * FROM RDB$INDEX_SEGMENTS ORDER BY RDB$FIELD_POSITION) S "
        "WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME), '') "
        "FROM RDB$INDICES I WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0;",
        "SELECT 'constraint', TRIM(RDB$CONSTRAINT_NAME), TRIM(RDB$CONSTRAINT_TYPE), TRIM(RDB$RELATION_NAME), "
        "TRIM(RDB$INDEX_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE <> 'NOT NULL' "
        "AND RDB$RELATION_NAME NOT STARTING WITH 'RDB$' AND RDB$RELATION_NAME NOT STARTING WITH 'MON$' "
        "AND RDB$RELATION_NAME NOT STARTING WITH 'SEC$';",
        "SELECT 'reference', TRIM(RDB$CONSTRAINT_NAME), TRIM(RDB$CONST_NAME_UQ), TRIM(RDB$UPDATE_RULE), "
        "TRIM(RDB$DELETE_RULE) FROM RDB$REF_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME NOT STARTING WITH 'RDB$';",
        "SELECT 'trigger', TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME), RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_TYPE, "
        "COALESCE(RDB$TRIGGER_INACTIVE, 0), HASH(RDB$TRIGGER_SOURCE) FROM RDB$TRIGGERS "
        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0;",
        "SELECT 'procedure', TRIM(RDB$PROCEDURE_NAME), HASH(RDB$PROCEDURE_SOURCE) FROM RDB$PROCEDURES "
        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0;",
        "SELECT 'parameter', TRIM(P.RDB$PROCEDURE_NAME) || '.' || TRIM(P.RDB$PARAMETER_NAME), P.RDB$PARAMETER_TYPE, "
        "P.RDB$PARAMETER_NUMBER, F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH, COALESCE(F.RDB$CHARACTER_SET_ID, 0) "
        "FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
        "WHERE COALESCE(P.RDB$SYSTEM_FLAG, 0) = 0;",
        "SELECT DISTINCT 'privilege', TRIM(RDB$USER), RDB$USER_TYPE, TRIM(RDB$PRIVILEGE), TRIM(RDB$RELATION_NAME), "
        "RDB$OBJECT_TYPE, COALESCE(RDB$GRANT_OPTION, 0), COALESCE(TRIM(RDB$FIELD_NAME), '') "
        "FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME NOT STARTING WITH 'RDB$' "
        "AND RDB$RELATION_NAME NOT STARTING WITH 'MON$' AND RDB$RELATION_NAME NOT STARTING WITH 'SEC$';",
    };
    std::string all;
    for (const std::string& q : queries) all += q + "\n";
    std::vector<std::string> rows = IsqlSelect(Login, all);
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<std::string> LinesOf(const TStringList& Lines)
{
    std::vector<std::string> lines;
    for (int i = 0; i < Lines.Count(); ++i) lines.push_back(Lines[i]);
    return lines;
}

std::string StoredFbVersion(const TIsqlLogin& Login)
{
    const std::vector<std::string> rows = IsqlSelect(
        Login, "SELECT SETTINGSVALUE FROM SETTING WHERE SETTINGSNAME = 'CurrentVersion' AND SETTINGSGROUPID IS NULL "
               "AND SCOPEID IS NULL;");
    return rows.empty() ? std::string() : rows.front();
}

}  // namespace orbenta::dbsetuptest
