// What the database installer's creation dialog collected for a SQL Server database, and what
// it does with it: create a new database with the current schema, tell whether the server is an
// Express edition, and upgrade a database. The server is reached through ODBC (FreeTDS).
//
// Creation never replaces a database: a name the server has already is refused, and only a
// database this creation made is dropped again when a later step fails.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "installers/common/ScriptOutputStrings.h"
#include "storage/odbc/OdbcConnection.h"

namespace orbenta {

class THvxLangIntf;

class TDbMsSqlParams {
public:
    // Texts: the installer's language texts; must outlive the object.
    explicit TDbMsSqlParams(const THvxLangIntf& Texts);

    std::string Server;                 // "Server\\Instance", "host,port"
    bool WindowsAuthentication = true;  // integrated login; off: LoginId and Password
    std::string LoginId;
    std::string Password;
    std::string DatabaseName = "OrbentaDB";
    std::string DatabaseFolder;  // a local folder of the SQL Server computer
    int DataFileSize = 1;        // GB, per data file
    int DataFileGrowth = 1;      // GB
    int DataFileMaximum = -1;    // GB; 0 or less: unlimited
    int LogSize = 100;           // MB
    int LogGrowth = 10;          // MB
    int LogMaximum = -1;         // GB; 0 or less: unlimited
    int NumberOfDataFiles = 1;
    std::string Driver = odbc::TOdbcConnectParams().Driver;

    // Opens a session; the real ODBC connection unless set.
    std::function<std::unique_ptr<odbc::IOdbcSession>(const odbc::TOdbcConnectParams&)> OpenSession;

    // Creates the database with the current schema and checks its version. Raises with the
    // message to show.
    void CreateDatabase();
    // True when the server's edition names itself Express.
    bool IsExpressEdition();
    // Upgrades the database (TOb3MsSqlUpdateDatabase, protocol in Lines): its result.
    bool Update(TScriptOutputStrings& Lines);
    // A connection's parameters, with the database only when WithDatabase.
    odbc::TOdbcConnectParams Connection(bool WithDatabase) const;

private:
    const THvxLangIntf& texts_;
};

// The statement that creates the database of Params, in lines: "create database [...]", its
// data files (each with size, maximum and growth), its log file. Names are quoted as names and
// file names as texts, so that neither can end the statement.
std::vector<std::string> MsSqlCreateDatabaseLines(const TDbMsSqlParams& Params);

}  // namespace orbenta
