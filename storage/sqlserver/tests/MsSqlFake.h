// A SQL Server as the storage backend sees it, for tests: the connection parameters it was
// opened with, the login's rights, the catalogue and version row of its database, and the
// answers the test scripts for other statements, over a recording ODBC session that keeps every
// call in order.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "storage/odbc/testing/RecordingOdbcSession.h"
#include "storage/sqlserver/SqlServerDacDb.h"

namespace orbenta::mssqltest {

class TMsSqlFake {
public:
    TMsSqlFake();
    TMsSqlFake(const TMsSqlFake&) = delete;
    TMsSqlFake& operator=(const TMsSqlFake&) = delete;

    // The opener to add to a factory list as its "TSqlServerSessionOpener" dependency (owned by
    // the list); its sessions forward to Session.
    TSqlServerSessionOpener* NewOpener();
    // A message: opening fails with it.
    std::optional<std::string> RefuseLogin;
    std::vector<odbc::TOdbcConnectParams> Opened;
    // Whether the driver checks server certificates, and the hosts it was asked about.
    bool DriverChecksCertificates = true;
    std::vector<std::string> CertificateHostsAsked;

    // The permission names fn_my_permissions gives.
    std::vector<std::string> Permissions{"SELECT", "INSERT", "UPDATE", "DELETE", "EXECUTE"};
    // The procedures the login may not execute, schema-qualified.
    std::vector<std::string> DeniedProcedures;
    // "Table.Column:type" entries of the database.
    std::set<std::string> Columns{"Settings.ScopeID:int", "Settings.Value:nvarchar"};
    std::optional<std::string> Version = "6.0";
    // Rows for statements that contain the first text; looked at before everything else, the last
    // added first.
    std::vector<std::pair<std::string, odbc::TOdbcRows>> Answers;
    // Rows for a call by its statement and parameters; looked at first, none: the other answers.
    std::function<std::optional<odbc::TOdbcRows>(const odbc::TRecordedOdbcCall&)> Script;

    odbc::TRecordingOdbcSession Session;

    // The calls after the login's checks, as "<kind> <sql>" lines with "[<params>]", and the
    // transaction calls by name.
    std::vector<std::string> Trace(size_t From = 0) const;
    // Forgets the calls so far.
    void ClearCalls() { Session.Calls.clear(); }

private:
    odbc::TOdbcRows AnswerOf(const odbc::TRecordedOdbcCall& Call);
};

// "Łódź 東京 🦷" in UTF-8: outside every 8-bit code page.
inline const std::string WideText = "\xC5\x81\xC3\xB3" "d\xC5\xBA \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\xA6\xB7";

// A result of one column per entry of Names and the rows given.
odbc::TOdbcRows Result(std::vector<std::string> Names, std::vector<std::vector<odbc::TOdbcValue>> Values);

}  // namespace orbenta::mssqltest
