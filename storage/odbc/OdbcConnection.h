// An ODBC session through the unixODBC driver manager: one connection, one statement at a time.
#pragma once

#include <memory>
#include <string>

#include "storage/odbc/OdbcSession.h"

namespace orbenta::odbc {

struct TOdbcConnectParams {
    // The driver: a name from odbcinst.ini or the driver library's absolute path (FreeTDS by
    // default). A DSN, when set, names the data source instead and Driver and Server are unused.
    std::string Driver = "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so";
    std::string Dsn;
    std::string Server;    // "host", "host\\instance" or "host,port"
    std::string Database;  // empty: the login's default database
    // Integrated (Kerberos) login instead of User and Password.
    bool TrustedConnection = false;
    std::string User;
    std::string Password;
    // Further "key=value;" pairs for the driver, as the administrator wrote them.
    std::string Extra;
    // Seconds the connection waits for the server to answer its login, and any later request
    // on the connection itself; a server that accepts and never answers fails within them.
    int TimeoutSeconds = 15;
};

// The connection string for Params. A value that holds ";", "=", a brace or blanks at its ends is
// braced with its closing braces doubled, so that no value can add or change a key.
std::string OdbcConnectionString(const TOdbcConnectParams& Params);

// A SQL Server database through the driver the system's ODBC set-up registers as "FreeTDS":
// the integrated login, or User and Password.
TOdbcConnectParams SqlServerConnectParams(const std::string& Server, const std::string& Database,
                                          bool TrustedConnection, const std::string& User,
                                          const std::string& Password);

class TOdbcConnection final : public IOdbcSession {
public:
    // Connects; raises EOdbcError with the driver's diagnostics when it cannot, at the latest
    // after Params.TimeoutSeconds. Auto-commit is on.
    explicit TOdbcConnection(const TOdbcConnectParams& Params);
    ~TOdbcConnection() override;
    TOdbcConnection(const TOdbcConnection&) = delete;
    TOdbcConnection& operator=(const TOdbcConnection&) = delete;

    void Execute(const std::string& Sql, const std::vector<TOdbcParam>& Params = {}) override;
    TOdbcRows Query(const std::string& Sql, const std::vector<TOdbcParam>& Params = {}) override;
    void SetAutoCommit(bool On) override;
    void Commit() override;
    void Rollback() override;

private:
    struct THandles;
    std::unique_ptr<THandles> handles_;
};

}  // namespace orbenta::odbc
