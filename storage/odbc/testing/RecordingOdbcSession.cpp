#include "storage/odbc/testing/RecordingOdbcSession.h"

namespace orbenta::odbc {

void TRecordingOdbcSession::Execute(const std::string& Sql, const std::vector<TOdbcValue>& Params)
{
    Calls.push_back({TRecordedOdbcCall::Kind::Execute, Sql, Params, AutoCommit});
    if (Fail) Fail(Calls.back());
    if (Answer) Answer(Calls.back());
}

TOdbcRows TRecordingOdbcSession::Query(const std::string& Sql, const std::vector<TOdbcValue>& Params)
{
    Calls.push_back({TRecordedOdbcCall::Kind::Query, Sql, Params, AutoCommit});
    if (Fail) Fail(Calls.back());
    return Answer ? Answer(Calls.back()) : TOdbcRows{};
}

void TRecordingOdbcSession::SetAutoCommit(bool On)
{
    AutoCommit = On;
    Calls.push_back({On ? TRecordedOdbcCall::Kind::AutoCommitOn : TRecordedOdbcCall::Kind::AutoCommitOff, {}, {}, On});
}

void TRecordingOdbcSession::Commit() { Calls.push_back({TRecordedOdbcCall::Kind::Commit, {}, {}, AutoCommit}); }

void TRecordingOdbcSession::Rollback() { Calls.push_back({TRecordedOdbcCall::Kind::Rollback, {}, {}, AutoCommit}); }

std::vector<std::string> TRecordingOdbcSession::Statements() const
{
    std::vector<std::string> out;
    for (const TRecordedOdbcCall& call : Calls)
        if (call.What == TRecordedOdbcCall::Kind::Execute || call.What == TRecordedOdbcCall::Kind::Query)
            out.push_back(call.Sql);
    return out;
}

}  // namespace orbenta::odbc
