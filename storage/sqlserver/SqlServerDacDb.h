// The SQL Server storage connection: one ODBC session (FreeTDS) configured by TSqlServerSettings,
// nested transaction levels over the session's one server transaction, statements with ":Name"
// parameters, and the permission queries of the login. Statements never carry a value in their
// text: every value is a parameter.
//
// The session comes from the dependency "TSqlServerSessionOpener" of the factory list when there
// is one (the tests' recording sessions), else from the ODBC driver manager.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/storage_api/DbConnection.h"
#include "storage/odbc/OdbcConnection.h"

namespace orbenta {

class TSqlServerSettings;
class TStringList;

// Opens the session of the connection parameters; raises with the cause when it cannot.
// ChecksCertificates answers whether the driver behind Open checks the certificate of the named
// host's server on an encrypted connection.
class TSqlServerSessionOpener : public TObject {
public:
    std::function<std::unique_ptr<odbc::IOdbcSession>(const odbc::TOdbcConnectParams&)> Open;
    std::function<bool(const std::string& Host)> ChecksCertificates;
};
inline constexpr const char* SqlServerSessionOpenerName = "TSqlServerSessionOpener";

// The values of a statement's ":Name" markers, by name (compared without regard to case).
using TMsSqlParams = std::vector<std::pair<std::string, odbc::TOdbcParam>>;

// A text as a Unicode parameter, none as null.
odbc::TOdbcParam MsSqlUnicode(const std::string& Text);
odbc::TOdbcParam MsSqlInteger(int64_t Value);
// Empty texts as null (the scope parts and names of the settings procedures).
odbc::TOdbcParam MsSqlTextOrNull(const std::string& Text);

class TSqlServerDacDb : public TDbConnection {
public:
    explicit TSqlServerDacDb(TSettingsObjectDependencies* Dependencies);
    ~TSqlServerDacDb() override;

    bool IsConnected() override { return session_ != nullptr; }
    // Connects when asked to open, disconnects when asked to close; nothing when the state matches.
    void SetActive(bool Active) override;
    bool SupportsTransactions() override { return true; }
    void CheckDbVersion(std::string& Version) override { Version.clear(); }
    bool InTransaction() override { return nesting_.InTransaction(); }
    uint64_t TransactionGeneration() override { return nesting_.Generation(); }
    // At depth 0 the database log gets "Starting transaction <Name>", the database is opened when
    // it is closed and a server transaction starts; deeper, "Transaction already started" and the
    // depth only rises.
    void StartTransaction(const std::string& Name, TDbAccess Access) override;
    // The outermost level commits ("Comitting" in the database log) or rolls back.
    void Commit() override;
    void Rollback() override;
    int32_t TransactionDepth() const { return nesting_.Depth(); }

    // Opens the session from the settings (SqlServerOdbcParams). Settings of another class raise
    // "SqlServerDacDb.Connect: Settings not loaded". An encrypted connection whose certificate is
    // not trusted by the settings is refused, with what to do, while the driver would not check
    // the certificate (its configuration names no certificate authorities). A failure to reach or log in to the server
    // "Error connectting to SQL server DB: " and the driver's message, and leaves no session.
    void Connect();
    void Disconnect();

    // Runs Sql, whose ":Name" markers take the values of Params; a marker without a value raises.
    odbc::TOdbcRows Query(const std::string& Sql, const TMsSqlParams& Params = {});
    void Execute(const std::string& Sql, const TMsSqlParams& Params = {});
    // The open session; raises when the database is closed.
    odbc::IOdbcSession& Session();

    // The permission names the login holds on the securable (empty: none) of the class, in their
    // own level "GetPermissions".
    void GetPermissions(const std::string& Securable, const std::string& SecurableClass, TStringList& List);
    void GetDatabasePermissions(TStringList& List);
    // The schema-qualified names of the stored procedures the login may not execute, in their own
    // level "GetMissingExecutePermissions".
    void GetMissingExecutePermissions(TStringList& List);

protected:
    TSqlServerSettings* SqlServerSettings() const;

private:
    std::unique_ptr<odbc::IOdbcSession> session_;
    TDbTransactionNesting nesting_;
};

}  // namespace orbenta
