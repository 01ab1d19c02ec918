// The SQL Server backend on a real server, when one is named (skipped otherwise):
// ORBENTA_TEST_MSSQL holds an ODBC data source (FreeTDS), ORBENTA_TEST_MSSQL_DATABASE a database
// of the current schema that the database installer made, ORBENTA_TEST_MSSQL_USER and
// ORBENTA_TEST_MSSQL_PASSWORD its login (none: Windows login), ORBENTA_TEST_MSSQL_TRUST=1 trusts a
// server certificate no authority signed (a test server's own); without it the FreeTDS
// configuration must name the certificate authorities ("ca file" in its section [global]). The backend connects with the
// settings a user would store, so the driver also judges our mapping of them (encryption, the
// certificate check). The tests remove the settings they write.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/settings/O3DbGlb.h"
#include "model/storage_api/ConfigRecords.h"
#include "platform/rtl/Guid.h"
#include "storage/sqlserver/tests/MsSqlBackendTestSupport.h"

namespace orbenta::mssqltest {
namespace {

std::string EnvOr(const char* Name, const std::string& Default = "")
{
    const char* value = std::getenv(Name);
    return value != nullptr && *value != '\0' ? value : Default;
}


class MsSqlServerTest : public MsSqlBackendTest {
protected:
    void SetUp() override
    {
        if (EnvOr("ORBENTA_TEST_MSSQL").empty() || EnvOr("ORBENTA_TEST_MSSQL_DATABASE").empty())
            GTEST_SKIP() << "no SQL Server named in ORBENTA_TEST_MSSQL and ORBENTA_TEST_MSSQL_DATABASE";
        MsSqlBackendTest::SetUp();
        // The real driver in place of the fake: the data source names the server.
        auto* opener = dynamic_cast<TSqlServerSessionOpener*>(
            factories->Dependencies().Find(SqlServerSessionOpenerName, true));
        opener->Open = [](const odbc::TOdbcConnectParams& Params) -> std::unique_ptr<odbc::IOdbcSession> {
            odbc::TOdbcConnectParams params = Params;
            params.Dsn = EnvOr("ORBENTA_TEST_MSSQL");
            return std::make_unique<odbc::TOdbcConnection>(params);
        };
        opener->ChecksCertificates = nullptr;  // the driver's own configuration decides
        name = "OrbentaTest_" + TGUID::NewGuid().ToString().substr(1, 8);
    }
    void TearDown() override
    {
        if (connection && connection->IsConnected()) {
            auto& db = dynamic_cast<TOb3MsSqlDacBaseConnection&>(*connection);
            try {
                db.DeleteGlobalSetting(name);
                db.DeleteSettingInAllScopes(name, 9000);
                db.DeleteSettingsGroup(9000);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "cannot remove the test's settings: " << e.what();
            }
        }
        if (factories) MsSqlBackendTest::TearDown();
    }
    TOb3MsSqlDacBaseConnection& OpenReal()
    {
        IntfPtr<TMemStorage> storage = MakeIntf<TMemStorage>();
        storage->WriteString("SqlServerDac", "DataSource", "from-the-data-source");
        storage->WriteString("SqlServerDac", "InitialCatalog", EnvOr("ORBENTA_TEST_MSSQL_DATABASE"));
        const std::string user = EnvOr("ORBENTA_TEST_MSSQL_USER");
        storage->WriteInteger("SqlServerDac", "Authentication", user.empty() ? 1 : 0);
        storage->WriteString("SqlServerDac", "UserName", user);
        storage->WriteString("SqlServerDac", "Password", EnvOr("ORBENTA_TEST_MSSQL_PASSWORD"));
        storage->WriteBool("SqlServerDac", "TrustServerCertificate", EnvOr("ORBENTA_TEST_MSSQL_TRUST") == "1");
        connection = CreateDbConnection(*factories, "Ob3DbSqlServer", *storage);
        connection->SetConnected(true);
        return dynamic_cast<TOb3MsSqlDacBaseConnection&>(*connection);
    }

    std::string name;
};

TEST_F(MsSqlServerTest, TheBackendOpensAndKeepsGlobalSettingsWhole)
{
    TOb3MsSqlDacBaseConnection& db = OpenReal();
    std::string version;
    db.CheckDbVersion(version);
    EXPECT_EQ("6.0", version);

    std::string value;
    EXPECT_FALSE(db.GetGlobalSetting(name, value));
    db.SetGlobalSetting(name, "first");
    db.SetGlobalSetting(name, WideText);
    EXPECT_TRUE(db.GetGlobalSetting(name, value));
    EXPECT_EQ(WideText, value);
    EXPECT_EQ("1", db.Query("select count(*) as n from Settings where Name=:Name", {{"Name", name}}).FirstValue("n"));
    db.DeleteGlobalSetting(name);
    EXPECT_FALSE(db.GetGlobalSetting(name, value));
}

TEST_F(MsSqlServerTest, ScopedSettingsGoThroughTheProceduresWithUnicodeValues)
{
    TOb3MsSqlDacBaseConnection& db = OpenReal();
    TSettingsScope scope;
    scope.ComputerName = "WS-" + name.substr(12, 6);
    scope.UserName = "anna";
    db.SetSettingsScope(scope);
    TDbSettingsGroup group{9000, 10};
    db.SetSettingsGroup(group);
    TDbSettingsGroup loaded;
    ASSERT_TRUE(db.LoadSettingsGroup(9000, loaded));
    EXPECT_EQ(10, loaded.ScopeMask);

    db.SetSetting(name, 9000, WideText, 10);
    std::string value;
    EXPECT_TRUE(db.GetSetting(name, 9000, value, 10));
    EXPECT_EQ(WideText, value);
    TSettingsScope exact;
    exact.ComputerName = scope.ComputerName;
    exact.UserName = "anna";
    EXPECT_TRUE(db.GetSettingOfScope(name, exact, value, 9000));
    EXPECT_EQ(WideText, value);

    IntfPtr<IObDbDataSet> rows;
    db.GetSettingInAllScopes(name, 9000, rows);
    const std::vector<TDbSettingsScopeValue> values = Rows<TDbSettingsScopeValue>(rows);
    ASSERT_EQ(1u, values.size());
    EXPECT_EQ(scope.ComputerName, values[0].ComputerName);
    EXPECT_EQ(WideText, values[0].Value);
    rows = nullptr;

    db.GetSettingsScopes(0, "", 3, scope.ComputerName, 3, "anna", 0, "", rows);
    EXPECT_EQ(1u, Rows<TDbSettingsScope>(rows).size());
    rows = nullptr;
    db.DeleteSettingOfScope(name, 9000, exact);
    EXPECT_FALSE(db.GetSettingOfScope(name, exact, value, 9000));
    EXPECT_FALSE(db.InTransaction());
}

}  // namespace
}  // namespace orbenta::mssqltest
