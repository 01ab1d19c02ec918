// The SQL Server a test may use: ORBENTA_TEST_MSSQL names an ODBC data source (FreeTDS),
// ORBENTA_TEST_MSSQL_USER and ORBENTA_TEST_MSSQL_PASSWORD its login (none: the integrated login).
#pragma once

#include <cstdlib>
#include <string>

#include "storage/odbc/OdbcConnection.h"

namespace orbenta::odbc {

// The variable's value; Default when it is unset or empty.
inline std::string TestEnvOr(const char* Name, const std::string& Default = "")
{
    const char* value = std::getenv(Name);
    return value != nullptr && *value != '\0' ? value : Default;
}

// The data source; empty when the tests are given no SQL Server.
inline std::string TestSqlServerDataSource() { return TestEnvOr("ORBENTA_TEST_MSSQL"); }

// The data source with the login, in Database (empty: the login's default database).
inline TOdbcConnectParams TestSqlServerParams(const std::string& Database)
{
    TOdbcConnectParams params;
    params.Dsn = TestSqlServerDataSource();
    params.User = TestEnvOr("ORBENTA_TEST_MSSQL_USER");
    params.Password = TestEnvOr("ORBENTA_TEST_MSSQL_PASSWORD");
    params.TrustedConnection = params.User.empty();
    params.Database = Database;
    return params;
}

}  // namespace orbenta::odbc
