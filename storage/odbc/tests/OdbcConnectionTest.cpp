// The ODBC layer on a real driver manager and driver (unixODBC with SQLite's ODBC driver, a
// database file of the test's own): parameters reach the server as values, results come back
// whole, the commit mode holds, and failures carry the driver's diagnostics. FreeTDS against a
// listener that never answers shows the login's time-out. The connection
// string keeps every value inside its own key.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/TestSupport.h"
#include "storage/odbc/OdbcConnection.h"

namespace orbenta::odbc {
namespace {

class OdbcConnectionTest : public ::testing::Test {
protected:
    // Every connection opened with these parameters in one test reaches the same database file, so
    // a second session can check what the first one stored.
    TOdbcConnectParams SqliteParams() const
    {
        TOdbcConnectParams params;
        params.Driver = OB_SQLITE_ODBC_DRIVER;
        params.Database = folder.PathOf("test.db");
        return params;
    }
    // Googletest builds a new fixture for each test and destroys it after the test body, so the
    // sessions local to a test are closed before this member goes.
    testing_support::TTempFolder folder{"odbc"};
};

TEST_F(OdbcConnectionTest, ParametersAreValuesAndResultsComeBackWhole)
{
    TOdbcConnection session(SqliteParams());
    session.Execute("CREATE TABLE t (name TEXT, value TEXT)");
    // Spliced into the SQL text, this value would end the INSERT and drop the table. Bound as a
    // parameter it is plain data, and the query below finds the row by it.
    const std::string quoted = "x'); DROP TABLE t; --";
    // Long enough that a column cut off at a smaller read buffer would fail the comparison.
    const std::string longValue(10000, 'v');
    session.Execute("INSERT INTO t VALUES (?, ?)", {quoted, longValue});
    session.Execute("INSERT INTO t VALUES (?, ?)", {"empty", std::string()});
    session.Execute("INSERT INTO t VALUES (?, ?)", {"null", std::nullopt});

    const TOdbcRows rows = session.Query("SELECT name, value FROM t WHERE name = ?", {quoted});
    ASSERT_EQ(rows.Rows.size(), 1u);
    // The column is called "name" in the statement; the capitals check that the lookup ignores
    // case.
    EXPECT_EQ(rows.FirstValue("NAME"), quoted);
    EXPECT_EQ(rows.FirstValue("value"), longValue);
    // An empty text and a null must stay apart on the way in and out: the first comes back as a
    // present, empty value, the second as none. The last query shows that a missing row also gives
    // none, so FirstValue alone cannot tell it from a null.
    EXPECT_EQ(session.Query("SELECT value FROM t WHERE name = 'empty'").FirstValue("value"), std::string());
    EXPECT_EQ(session.Query("SELECT value FROM t WHERE name = 'null'").FirstValue("value"), std::nullopt);
    EXPECT_EQ(session.Query("SELECT COUNT(*) AS n FROM t").FirstValue("n"), "3");
    EXPECT_EQ(session.Query("SELECT value FROM t WHERE name = 'none'").FirstValue("value"), std::nullopt);
}

TEST_F(OdbcConnectionTest, TypedParametersKeepTheirValues)
{
    TOdbcConnection session(SqliteParams());
    session.Execute("CREATE TABLE t (name TEXT, wide TEXT, number INTEGER, bytes BLOB)");
    // Mixes UTF-8 sequences of one to four bytes; the four-byte one needs a surrogate pair in
    // UTF-16. The literal is split before "d" because a hex escape takes in every hex digit that
    // follows it.
    const std::string wide = "\xC5\x81\xC3\xB3" "d\xC5\xBA \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\xA6\xB7";
    std::string bytes(9000, '\0');
    // Since 7 and 256 share no factor, each run of 256 bytes holds every byte value once. Zero
    // bytes therefore occur throughout, and a column read as a zero-terminated text would come
    // back short.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    session.Execute("INSERT INTO t VALUES (?, ?, ?, ?)",
                    {"row", TOdbcParam(wide, TOdbcParamType::Unicode), TOdbcParam("-42", TOdbcParamType::Integer),
                     TOdbcParam(bytes, TOdbcParamType::Binary)});
    // The number itself comes back as text like any other value, so typeof is asked for separately
    // to see how SQLite stored it.
    const TOdbcRows rows = session.Query("SELECT wide, number, typeof(number) AS kind, bytes FROM t");
    ASSERT_EQ(rows.Rows.size(), 1u);
    EXPECT_EQ(rows.FirstValue("wide"), wide);
    EXPECT_EQ(rows.FirstValue("number"), "-42");
    EXPECT_EQ(rows.FirstValue("kind"), "integer");
    EXPECT_EQ(rows.FirstValue("bytes"), bytes);
}

// A date and time goes in the ISO 8601 form, which no login's date format reads otherwise; a value
// that is none is refused before anything is sent.
TEST_F(OdbcConnectionTest, ADateAndTimeGoesInItsIsoForm)
{
    TOdbcConnection session(SqliteParams());
    session.Execute("CREATE TABLE t (at TIMESTAMP)");
    session.Execute("INSERT INTO t VALUES (?)", {TOdbcParam("2024-03-13 07:08:09.250", TOdbcParamType::DateTime)});
    session.Execute("INSERT INTO t VALUES (?)", {TOdbcParam(std::nullopt, TOdbcParamType::DateTime)});
    // SQLite sorts nulls first in ascending order, so the null row is row 0 and the date row 1.
    const TOdbcRows rows = session.Query("SELECT at FROM t ORDER BY at");
    ASSERT_EQ(2u, rows.Rows.size());
    EXPECT_EQ(std::nullopt, rows.Rows[0][0]);
    ASSERT_TRUE(rows.Rows[1][0].has_value());
    EXPECT_EQ("2024-03-13T07:08:09.250", *rows.Rows[1][0]);
    // In turn: another order and separator, a month 13, text after a complete value, and an hour
    // without minutes.
    for (const char* wrong : {"13.03.2024", "2024-13-01 00:00:00.000", "2024-03-13 07:08:09.250 x", "2024-03-13 07"}) {
        SCOPED_TRACE(wrong);
        try {
            session.Execute("INSERT INTO t VALUES (?)", {TOdbcParam(wrong, TOdbcParamType::DateTime)});
            // Not FAIL(), which would leave the test at the first value wrongly accepted; this way
            // the remaining ones are tried as well.
            ADD_FAILURE() << "sent";
        } catch (const EOdbcError& e) {
            EXPECT_EQ("22007", e.SqlState);
        }
    }
    // Only the two inserts before the loop count, so no refused value left a row behind.
    EXPECT_EQ("2", session.Query("SELECT COUNT(*) AS n FROM t").FirstValue("n"));
}

// A server that accepts the connection and never answers: the login fails within its time-out,
// not after the system's TCP time-outs.
TEST(OdbcConnectionTimeoutTest, ASilentServerFailsTheLoginWithinItsTimeOut)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_LE(0, listener);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the system picks a free one; getsockname then reads it back
    // for the connection string.
    ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
    // There is no accept call: the kernel completes the TCP handshake for connections waiting in
    // the backlog, so the client connects and its login request stays unanswered.
    ASSERT_EQ(0, ::listen(listener, 8));
    socklen_t length = sizeof address;
    ASSERT_EQ(0, ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));

    TOdbcConnectParams params;
    params.Driver = OB_FREETDS_ODBC_DRIVER;
    params.Server = "127.0.0.1";
    // A fixed protocol version, as the program's connections have: with "auto" the driver waits on.
    params.Extra = "TDS_Version=7.3;Port=" + std::to_string(ntohs(address.sin_port)) + ";";
    params.User = "sa";
    params.Password = "none";
    params.TimeoutSeconds = 2;
    const auto start = std::chrono::steady_clock::now();
    // The braces matter: as a statement, TOdbcConnection(params) would declare a new variable
    // called params instead of connecting with this one.
    EXPECT_THROW(TOdbcConnection{params}, EOdbcError);
    const auto waited = std::chrono::steady_clock::now() - start;
    // Six seconds of slack over the two asked for, so that a slow machine does not fail the test.
    EXPECT_LT(waited, std::chrono::seconds(8));
    ::close(listener);
}

TEST_F(OdbcConnectionTest, WorkWithoutAutoCommitIsHeldUntilCommitOrRollback)
{
    TOdbcConnection session(SqliteParams());
    // Created while auto-commit is still on, so the Rollback below takes back the first insert but
    // not the table.
    session.Execute("CREATE TABLE t (n INTEGER)");
    session.SetAutoCommit(false);
    session.Execute("INSERT INTO t VALUES (1)");
    session.Rollback();
    session.Execute("INSERT INTO t VALUES (2)");
    session.Commit();
    session.SetAutoCommit(true);

    // A separate connection sees only committed work, whereas the first session would also see its
    // own uncommitted rows. Finding just 2 shows that the Rollback dropped 1 and the Commit kept
    // 2.
    TOdbcConnection other(SqliteParams());
    const TOdbcRows rows = other.Query("SELECT n FROM t");
    ASSERT_EQ(rows.Rows.size(), 1u);
    EXPECT_EQ(rows.Rows[0][0], "2");
}

TEST_F(OdbcConnectionTest, FailuresCarryTheDiagnostics)
{
    TOdbcConnection session(SqliteParams());
    try {
        session.Execute("SELECT * FROM missing_table");
        FAIL() << "no error";
    } catch (const EOdbcError& e) {
        EXPECT_NE(std::string(e.what()).find("missing_table"), std::string::npos) << e.what();
        EXPECT_FALSE(e.SqlState.empty());
    }
    TOdbcConnectParams params = SqliteParams();
    // Nothing creates this file, so the driver cannot be loaded and the constructor itself has to
    // raise.
    params.Driver = folder.PathOf("no-such-driver.so");
    EXPECT_THROW(TOdbcConnection{params}, EOdbcError);
}

TEST(OdbcConnectionStringTest, EveryValueStaysInsideItsKey)
{
    struct Case {
        TOdbcConnectParams Params;
        std::string Expected;
    };
    TOdbcConnectParams login;
    login.Driver = "FreeTDS";
    login.Server = "db\\main";
    // Unbraced, the semicolon would end the value and turn the rest into a key that switches the
    // login to the integrated one.
    login.Database = "Orb;Trusted_Connection=Yes";
    login.User = "sa";
    // Only the closing brace is doubled inside the braces: p}w;d{ becomes {p}}w;d{}.
    login.Password = "p}w;d{";
    TOdbcConnectParams trusted;
    trusted.Driver = "/usr/lib/tds.so";
    trusted.Server = "db,1433";
    trusted.TrustedConnection = true;
    // With the integrated login neither UID nor PWD may appear, even though a user is set.
    trusted.User = "ignored";
    TOdbcConnectParams dsn;
    // The data source takes the place of Driver and Server. PWD is written even when empty, as it
    // belongs to the login by user.
    dsn.Dsn = "Practice";
    dsn.Server = "ignored";
    dsn.User = "u";
    TOdbcConnectParams spaced;
    spaced.Driver = "FreeTDS";
    spaced.Server = "db";
    spaced.User = " u ";
    spaced.Password = "a=b";
    for (const Case& c : std::vector<Case>{
             {login, "Driver=FreeTDS;Server=db\\main;Database={Orb;Trusted_Connection=Yes};UID=sa;PWD={p}}w;d{};"},
             {trusted, "Driver=/usr/lib/tds.so;Server=db,1433;Trusted_Connection=Yes;"},
             {dsn, "DSN=Practice;UID=u;PWD=;"},
             {spaced, "Driver=FreeTDS;Server=db;UID={ u };PWD={a=b};"},
         }) {
        EXPECT_EQ(OdbcConnectionString(c.Params), c.Expected);
    }
}

}  // namespace
}  // namespace orbenta::odbc
