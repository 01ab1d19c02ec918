/*
 * Plays the server for tests by matching statement text. The constructor routes the calls of the
 * one recording Session to AnswerOf, and each session an opener hands out forwards to that
 * Session, so calls from several connections land in one list in order. Trace turns that list into
 * text lines for comparison. The lambdas hold a pointer to the fake, so it must outlive the
 * openers and sessions made from it.
 */
#include "storage/sqlserver/tests/MsSqlFake.h"

namespace orbenta::mssqltest {

namespace {

std::string TypeName(odbc::TOdbcParamType Type)
{
    switch (Type) {
    case odbc::TOdbcParamType::Unicode: return "N";
    case odbc::TOdbcParamType::Integer: return "I";
    case odbc::TOdbcParamType::Binary: return "B";
    case odbc::TOdbcParamType::DateTime: return "D";
    case odbc::TOdbcParamType::Text: break;
    }
    return "";
}

}  // namespace

odbc::TOdbcRows Result(std::vector<std::string> Names, std::vector<std::vector<odbc::TOdbcValue>> Values)
{
    return {std::move(Names), std::move(Values)};
}

TMsSqlFake::TMsSqlFake()
{
    Session.Answer = [this](const odbc::TRecordedOdbcCall& Call) { return AnswerOf(Call); };
}

TSqlServerSessionOpener* TMsSqlFake::NewOpener()
{
    auto* opener = new TSqlServerSessionOpener;
    opener->Open = [this](const odbc::TOdbcConnectParams& Params) -> std::unique_ptr<odbc::IOdbcSession> {
        // Recorded before the refusal, so a failed login also leaves its parameters in Opened.
        Opened.push_back(Params);
        if (RefuseLogin) throw odbc::EOdbcError(*RefuseLogin, "28000");
        return std::make_unique<odbc::TForwardingOdbcSession>(Session);
    };
    opener->ChecksCertificates = [this](const std::string& Host) {
        CertificateHostsAsked.push_back(Host);
        return DriverChecksCertificates;
    };
    return opener;
}

odbc::TOdbcRows TMsSqlFake::AnswerOf(const odbc::TRecordedOdbcCall& Call)
{
    // Only nullopt passes the call on; a result without rows is an answer and ends the search.
    if (Script)
        if (std::optional<odbc::TOdbcRows> rows = Script(Call)) return *rows;
    const std::string& sql = Call.Sql;
    for (auto answer = Answers.rbegin(); answer != Answers.rend(); ++answer)
        if (sql.find(answer->first) != std::string::npos) return answer->second;
    // A parameter that is null and one that was not bound both read as nullopt.
    const auto param = [&](size_t i) -> std::optional<std::string> {
        return i < Call.Params.size() ? Call.Params[i] : std::nullopt;
    };
    if (sql.find("fn_my_permissions") != std::string::npos) {
        odbc::TOdbcRows rows{{"permission_name"}, {}};
        for (const std::string& name : Permissions) rows.Rows.push_back({name});
        return rows;
    }
    if (sql.find("HAS_PERMS_BY_NAME") != std::string::npos) {
        odbc::TOdbcRows rows{{"has_permission", "objname"}, {}};
        rows.Rows.push_back({"1", std::string("dbo.GetSetting")});
        for (const std::string& name : DeniedProcedures) rows.Rows.push_back({"0", name});
        return rows;
    }
    if (sql.find("INFORMATION_SCHEMA.COLUMNS") != std::string::npos) {
        bool found = false;
        // "Settings.ScopeID:int" has its point at 8 and its colon at 16, so the column is the 7
        // characters from 9. A null column or type parameter matches any entry of the table.
        for (const std::string& entry : Columns) {
            const size_t point = entry.find('.');
            const size_t colon = entry.find(':');
            if (entry.substr(0, point) != param(0).value_or("")) continue;
            if (param(1) && entry.substr(point + 1, colon - point - 1) != *param(1)) continue;
            if (param(2) && entry.substr(colon + 1) != *param(2)) continue;
            found = true;
        }
        // One row in either case: a flag, not the number of matching columns.
        return {{"n"}, {{found ? "1" : "0"}}};
    }
    // Matches only at the start of the statement. Without a Version the column comes back with no
    // row, rather than a row holding null.
    if (sql.rfind("SELECT Value FROM Settings WHERE Name = 'CurrentVersion'", 0) == 0)
        return Version ? odbc::TOdbcRows{{"Value"}, {{Version}}} : odbc::TOdbcRows{{"Value"}, {}};
    return {};
}

std::vector<std::string> TMsSqlFake::Trace(size_t From) const
{
    std::vector<std::string> lines;
    using Kind = odbc::TRecordedOdbcCall::Kind;
    for (size_t i = From; i < Session.Calls.size(); ++i) {
        const odbc::TRecordedOdbcCall& call = Session.Calls[i];
        switch (call.What) {
        case Kind::AutoCommitOff: lines.emplace_back("begin"); break;
        case Kind::AutoCommitOn: lines.emplace_back("autocommit"); break;
        case Kind::Commit: lines.emplace_back("commit"); break;
        case Kind::Rollback: lines.emplace_back("rollback"); break;
        case Kind::Execute:
        case Kind::Query: {
            std::string line = (call.What == Kind::Query ? "query " : "execute ") + call.Sql;
            if (!call.Params.empty()) {
                line += " [";
                for (size_t p = 0; p < call.Params.size(); ++p) {
                    if (p > 0) line += ", ";
                    // A Unicode x gives N'x', a Text x just 'x', and a null Integer "Inull".
                    // ParamTypes must be at least as long as Params.
                    line += TypeName(call.ParamTypes[p]) + (call.Params[p] ? "'" + *call.Params[p] + "'" : "null");
                }
                line += "]";
            }
            lines.push_back(std::move(line));
            break;
        }
        }
    }
    return lines;
}

}  // namespace orbenta::mssqltest
