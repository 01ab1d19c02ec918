// What the database installer's tests share: old-version databases derived from the current
// creation script by undoing the version steps, and isql-fb as the independent reader of a
// database's catalogue and rows.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "installers/db_setup/DbFirebirdParams.h"
#include "platform/rtl/StringList.h"
#include "platform/tests/TestSupport.h"

namespace orbenta::dbsetuptest {

// The installer's tests: English language texts, the engine's lock folder of the run, and the
// private temporary folder (where the script files go) and the configuration folder in a folder
// of the test.
class FbInstallerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Parameters of DatabaseFile on the embedded engine with isql-fb as the script tool; the
    // server folder is one of the test.
    TDbFirebirdParams Params(const std::string& DatabaseFile);

    testing_support::TTempFolder temp{"dbsetup"};
};

// The creation script of schema Version ("1.0" to "1.6"): the current script with the changes of
// every step from Version on undone (see the .cpp's step table). "1.0" has no version row, as the
// first databases had none; the others carry their version. Raises when a step's undo no longer
// finds what it undoes in the script.
std::string FbSchemaScriptOfVersion(const std::string& Version);

// Creates Path (embedded engine, as SYSDBA, page size 8192) and runs Script on it; closed again.
void CreateFbDatabaseOfScript(const std::string& Path, const std::string& Script);

// Creates Path (embedded engine, as SYSDBA) with the schema of Version. The file is closed again,
// so a server or another process may open it.
void CreateFbDatabaseOfVersion(const std::string& Path, const std::string& Version);

// Where isql-fb connects and as whom: Database is a file of the embedded engine or
// "<host/port>:<file>" of a server.
struct TIsqlLogin {
    TIsqlLogin(std::string Database_, std::string User_ = "SYSDBA", std::string Password_ = {})
        : Database(std::move(Database_)), User(std::move(User_)), Password(std::move(Password_))
    {
    }
    std::string Database;
    std::string User;
    std::string Password;
};

// Runs Statements with isql-fb (stopping at the first error, then committed). Output is what the
// tool printed; Ok whether it ended with exit code 0.
struct TIsqlOutcome {
    bool Ok = false;
    std::string Output;
};
TIsqlOutcome IsqlRun(const TIsqlLogin& Login, const std::string& Statements);
// The rows of Select, one line each with the columns separated by "|" (NULL as "<null>"); raises
// when the tool fails.
std::vector<std::string> IsqlSelect(const TIsqlLogin& Login, const std::string& Select);

// The catalogue of the database as isql-fb reads it, one sorted line per object or column:
// tables and views, columns with their types, indexes with their keys, constraints, triggers and
// procedures (their source by hash), procedure parameters and privileges. Names the engine makes
// up itself (column domains, identity generators, NOT NULL constraints) are left out.
std::vector<std::string> FbCatalogue(const TIsqlLogin& Login);

// The lines of a protocol.
std::vector<std::string> LinesOf(const TStringList& Lines);

// The stored version (SETTING "CurrentVersion"), empty when there is none.
std::string StoredFbVersion(const TIsqlLogin& Login);

}  // namespace orbenta::dbsetuptest
