// The upgrade chain on databases of every older schema version, derived from the creation
// script by undoing the version steps, and on a database as the first releases made it: the
// protocol lines, the catalogue it leaves as isql-fb reads it, and the runs that must stop (a version that is not valid or too high, a failing
// step, a missing script).

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installers/db_setup/DbFirebirdParams.h"
#include "installers/db_setup/FbInstallerScripts.h"
#include "installers/db_setup/Ob3FbUpdateDatabase.h"
#include "installers/db_setup/tests/FbInstallTestSupport.h"
#include "platform/rtl/StringList.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using dbsetuptest::LinesOf;

std::vector<std::string> Difference(const std::vector<std::string>& A, const std::vector<std::string>& B)
{
    std::vector<std::string> out;
    std::set_difference(A.begin(), A.end(), B.begin(), B.end(), std::back_inserter(out));
    return out;
}

class Ob3FbUpdateDatabaseTest : public dbsetuptest::FbInstallerTest {
protected:
    // A database of schema Version in a file of its own.
    std::string OldDatabase(const std::string& Version)
    {
        const std::string file = temp.PathOf("schema-" + Version + "-" + std::to_string(++made) + ".fdb");
        dbsetuptest::CreateFbDatabaseOfVersion(file, Version);
        return file;
    }
    // Runs the upgrade alone (without the grants that follow it in the installer).
    bool Upgrade(TOb3FbUpdateDatabase& Update, std::vector<std::string>& Lines)
    {
        TStringList lines;
        TScriptOutputStrings protocol(lines);
        const bool done = Update.Run(protocol);
        Lines = LinesOf(lines);
        return done;
    }
    TOb3FbUpdateDatabase UpdateOf(const std::string& File) { return TOb3FbUpdateDatabase(Params(File).Connection(), OB_ISQL_FB); }

    int made = 0;
};

TEST_F(Ob3FbUpdateDatabaseTest, EveryOlderVersionIsBroughtToTheCurrentOne)
{
    for (const std::string version : {"1.0", "1.1", "1.2", "1.3", "1.4", "1.5", "1.6"}) {
        SCOPED_TRACE(version);
        const std::string file = OldDatabase(version);
        EXPECT_EQ(version == "1.0" ? "" : version, dbsetuptest::StoredFbVersion({file}));
        TOb3FbUpdateDatabase update = UpdateOf(file);
        std::vector<std::string> lines;
        EXPECT_TRUE(Upgrade(update, lines));
        EXPECT_EQ((std::vector<std::string>{"OLDVER=" + version, "NEWVER=1.6"}), lines);
        EXPECT_EQ("1.6", dbsetuptest::StoredFbVersion({file}));
    }
}

// The rows of Catalogue of one kind ("index", "column", ...).
std::vector<std::string> RowsOfKind(const std::vector<std::string>& Catalogue, const std::string& Kind)
{
    std::vector<std::string> rows;
    for (const std::string& row : Catalogue)
        if (row.rfind(Kind + "|", 0) == 0) rows.push_back(row);
    return rows;
}

TEST_F(Ob3FbUpdateDatabaseTest, AnUpgradedFirstVersionHasTheIndexesOfANewDatabase)
{
    const std::string fresh = temp.PathOf("fresh.fdb");
    Params(fresh).CreateDatabase();
    // A database as the first releases made it, not one derived from today's creation script.
    const std::string old = temp.PathOf("first-release.fdb");
    std::ifstream fixture(OB_FB_SCHEMA_1_0, std::ios::binary);
    dbsetuptest::CreateFbDatabaseOfScript(old, {std::istreambuf_iterator<char>(fixture), std::istreambuf_iterator<char>()});
    const std::vector<std::string> freshIndexes = RowsOfKind(dbsetuptest::FbCatalogue({fresh}), "index");
    // The fixture truly lacks what the steps and the completion make.
    const std::vector<std::string> before = RowsOfKind(dbsetuptest::FbCatalogue({old}), "index");
    for (const char* name : {"I_IMAGE_CREATEDTIME", "I_IMAGE_PATIENT_VNUM", "I_PATIENT_CLINIC", "I_IMAGE_GUID",
                             "I_PATIENT_FIRSTNAME", "I_PATIENT_LASTNAME", "I_PATIENT_BIRTHDATE", "I_PATIENT_CHANGED",
                             "I_PATIENT_SRCID", "I_PATIENT_STATUS", "I_PATIENT_LINKSORT"})
        for (const std::string& row : before) EXPECT_NE(0u, row.rfind("index|" + std::string(name) + "|", 0)) << row;

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        TDbFirebirdParams params = Params(old);
        TStringList lines;
        TScriptOutputStrings protocol(lines);
        ASSERT_TRUE(params.Update(protocol)) << lines.Text();
        EXPECT_EQ((std::vector<std::string>{"OLDVER=" + std::string(run == 1 ? "1.0" : "1.6"), "NEWVER=1.6"}),
                  LinesOf(lines));

        // Index by index, with its table, kind, state and keys; databases upgraded to 1.6 have no
        // I_NC_ASSIGNMENT, nothing else is missing or different.
        const std::vector<std::string> upgraded = RowsOfKind(dbsetuptest::FbCatalogue({old}), "index");
        EXPECT_EQ(std::vector<std::string>{}, Difference(upgraded, freshIndexes));
        const std::vector<std::string> missing = Difference(freshIndexes, upgraded);
        ASSERT_EQ(1u, missing.size());
        EXPECT_EQ(0u, missing[0].rfind("index|I_NC_ASSIGNMENT|MXASSIGNMENT|1|1|", 0)) << missing[0];
    }
}

TEST_F(Ob3FbUpdateDatabaseTest, AVersionThatIsNotValidOrTooHighStopsTheRunAndChangesNothing)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"7.0", "Database version number (7.0) is higher then known (1.6) "},
        {"1.7", "Database version number (1.7) is higher then known (1.6) "},
        {"1", "Database version number is not valid: 1"},
        {"1.x", "Database version number is not valid: 1.x"},
        {"one.zero", "Database version number is not valid: one.zero"},
        {"1.0.1", "Database version number is not valid: 1.0.1"},
    };
    for (const auto& [stored, message] : cases) {
        SCOPED_TRACE(stored);
        const std::string file = OldDatabase("1.0");
        ASSERT_TRUE(dbsetuptest::IsqlRun({file}, "INSERT INTO SETTING (SETTINGSNAME, SETTINGSVALUE) VALUES "
                                                 "('CurrentVersion', '" + stored + "');").Ok);
        const std::vector<std::string> before = dbsetuptest::FbCatalogue({file});
        TOb3FbUpdateDatabase update = UpdateOf(file);
        std::vector<std::string> lines;
        EXPECT_FALSE(Upgrade(update, lines));
        EXPECT_EQ(std::vector<std::string>{message}, lines);
        EXPECT_EQ(before, dbsetuptest::FbCatalogue({file}));
        EXPECT_EQ(stored, dbsetuptest::StoredFbVersion({file}));
    }
}

TEST_F(Ob3FbUpdateDatabaseTest, AFailingStepIsUndoneWholeAndTheStepsBeforeItStay)
{
    // The step from 1.5 makes six tables; the last of them is there already.
    const std::string file = OldDatabase("1.3");
    ASSERT_TRUE(dbsetuptest::IsqlRun({file}, "CREATE TABLE MXDEVICECONNECTION (CONNECTIONID INTEGER);").Ok);
    TOb3FbUpdateDatabase update = UpdateOf(file);
    std::vector<std::string> lines;
    EXPECT_FALSE(Upgrade(update, lines));
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(0u, lines[0].rfind("Error running update script for version 1.5: ", 0)) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find("MXDEVICECONNECTION")) << lines[0];
    EXPECT_EQ("1.5", dbsetuptest::StoredFbVersion({file}));
    EXPECT_EQ(std::vector<std::string>{"MXDEVICECONNECTION"},
              dbsetuptest::IsqlSelect({file}, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                              "WHERE RDB$RELATION_NAME STARTING WITH 'MX';"));

    // Run again once the obstacle is gone, the upgrade goes on from where the database stands.
    ASSERT_TRUE(dbsetuptest::IsqlRun({file}, "DROP TABLE MXDEVICECONNECTION;").Ok);
    EXPECT_TRUE(Upgrade(update, lines));
    EXPECT_EQ((std::vector<std::string>{"OLDVER=1.5", "NEWVER=1.6"}), lines);
}

TEST_F(Ob3FbUpdateDatabaseTest, AStepWithoutItsScriptOrWithoutItsVersionEndsTheChain)
{
    struct TCase {
        std::string Name;
        std::optional<std::string> Script;  // of the step from 1.3
        bool Done;
        std::vector<std::string> Lines;
    };
    const std::vector<TCase> cases = {
        {"missing", std::nullopt, false, {"Upgrade database script is missing in resources: FBUPGRADEDB_1_3"}},
        {"leaves the version", "SELECT 1 FROM RDB$DATABASE;", true, {"OLDVER=1.2", "NEWVER=1.3"}},
        {"leaves no valid version", "UPDATE SETTING SET SETTINGSVALUE = 'none' WHERE SETTINGSNAME = 'CurrentVersion';",
         true, {"OLDVER=1.2", "NEWVER=0.0"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = OldDatabase("1.2");
        TOb3FbUpdateDatabase update = UpdateOf(file);
        update.Scripts = [&c](std::string_view Name) {
            return Name == "FBUPGRADEDB_1_3" ? c.Script : FbInstallerScript(Name);
        };
        std::vector<std::string> lines;
        EXPECT_EQ(c.Done, Upgrade(update, lines));
        EXPECT_EQ(c.Lines, lines);
    }
}

TEST(DbVersionNumberTest, AVersionIsItsMajorAndMinorNumberInOneInteger)
{
    const std::vector<std::pair<std::string, std::optional<int32_t>>> cases = {
        {"1.6", 65536 + 6}, {"6.0", 6 * 65536}, {"0.0", 0}, {"32767.65535", 32767 * 65536 + 65535},
        {"32768.0", std::nullopt}, {"1.65536", std::nullopt}, {"1", std::nullopt}, {"1.", std::nullopt}, {".5", std::nullopt},
        {"1.-5", std::nullopt}, {" 1.5", std::nullopt}, {"1.5.0", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, number] : cases) {
        int32_t found = -1;
        EXPECT_EQ(number.has_value(), DbVersionNumber(text, found)) << text;
        if (number) {
            EXPECT_EQ(*number, found) << text;
            EXPECT_EQ(text, DbVersionText(found));
        }
    }
}

}  // namespace
}  // namespace orbenta
