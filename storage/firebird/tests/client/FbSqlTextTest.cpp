/*
 * Checks the two passes over SQL text: MapNamedParams swaps each :name for a ? marker and returns
 * the names in marker order, and SplitScript cuts a script into statements. Both must recognise
 * quoted text and comments, and no database is needed.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"
#include "storage/firebird/client/FbSqlText.h"

namespace orbenta::fb {
namespace {

TEST(FbSqlTextTest, NamedParamsBecomeMarkersOutsideLiteralsAndComments) {
    struct Case {
        const char* sql;
        const char* mapped;
        std::vector<std::string> names;
    };
    // Names come back in upper case and once per marker: :a, :b, :A gives A, B, A, so the third
    // marker has its own entry. A colon followed by a space is no parameter.
    const Case cases[] = {
        {"select * from T where A = :Id", "select * from T where A = ?", {"ID"}},
        {"update T set A=:a, B=:b where C=:A", "update T set A=?, B=? where C=?", {"A", "B", "A"}},
        {"select ':x' from T where \"A:y\" = :Z", "select ':x' from T where \"A:y\" = ?", {"Z"}},
        {"select 'it''s :x' || :v from T", "select 'it''s :x' || ? from T", {"V"}},
        {"select 1 -- :comment\n from T where A=:p", "select 1 -- :comment\n from T where A=?", {"P"}},
        {"select /* :c */ :p_1$ from T", "select /* :c */ ? from T", {"P_1$"}},
        {"select a : b from T", "select a : b from T", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const TSqlWithParams mapped = MapNamedParams(c.sql);
        EXPECT_EQ(mapped.Sql, c.mapped);
        EXPECT_EQ(mapped.Names, c.names);
    }
}

TEST(FbSqlTextTest, ScriptSplitsOnTheCurrentTerminator) {
    // SET TERM makes ^ the terminator, so the semicolons in the trigger body do not split it.
    // Neither SET TERM nor the lone semicolon at the end yields a statement.
    const auto statements = SplitScript(
        "/* header; with a semicolon */\n"
        "CREATE TABLE A (X VARCHAR(10) DEFAULT ';');\n"
        "-- a comment;\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER T FOR A BEFORE INSERT AS BEGIN NEW.X = 'a;b'; END^\n"
        "set term ; ^\n"
        "INSERT INTO A VALUES ('^');\n"
        "COMMIT;\n"
        "   ;\n");
    // Fatal on a wrong count, because the indexing below would run past a shorter list.
    ASSERT_EQ(statements.size(), 4u);
    EXPECT_EQ(statements[0], "CREATE TABLE A (X VARCHAR(10) DEFAULT ';')");
    EXPECT_EQ(statements[1], "CREATE TRIGGER T FOR A BEFORE INSERT AS BEGIN NEW.X = 'a;b'; END");
    EXPECT_EQ(statements[2], "INSERT INTO A VALUES ('^')");
    EXPECT_EQ(statements[3], "COMMIT");
}

TEST(FbSqlTextTest, UnterminatedTextIsRefused) {
    EXPECT_THROW(SplitScript("INSERT INTO A VALUES ('x);"), EConvertError);
    EXPECT_THROW(SplitScript("/* open comment; SELECT 1;"), EConvertError);
    EXPECT_THROW(MapNamedParams("select \"A from T where X = :p"), EConvertError);
}

}  // namespace
}  // namespace orbenta::fb
