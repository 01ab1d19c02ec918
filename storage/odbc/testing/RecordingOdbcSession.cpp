#include "storage/odbc/testing/RecordingOdbcSession.h"

namespace orbenta::odbc {

namespace {

TRecordedOdbcCall RecordedCall(TRecordedOdbcCall::Kind What, const std::string& Sql,
                               const std::vector<TOdbcParam>& Params, bool AutoCommit)
{
    TRecordedOdbcCall call{What, Sql, {}, {}, AutoCommit};
    for (const TOdbcParam& param : Params) {
        call.Params.push_back(param.Value);
        call.ParamTypes.push_back(param.Type);
    }
    return call;
}

}  // namespace

void TRecordingOdbcSession::Execute(const std::string& Sql, const std::vector<TOdbcParam>& Params)
{
    Calls.push_back(RecordedCall(TRecordedOdbcCall::Kind::Execute, Sql, Params, AutoCommit));
    if (Fail) Fail(Calls.back());
    if (Answer) Answer(Calls.back());
}

TOdbcRows TRecordingOdbcSession::Query(const std::string& Sql, const std::vector<TOdbcParam>& Params)
{
    Calls.push_back(RecordedCall(TRecordedOdbcCall::Kind::Query, Sql, Params, AutoCommit));
    if (Fail) Fail(Calls.back());
    return Answer ? Answer(Calls.back()) : TOdbcRows{};
}

void TRecordingOdbcSession::SetAutoCommit(bool On)
{
    AutoCommit = On;
    Calls.push_back({On ? TRecordedOdbcCall::Kind::AutoCommitOn : TRecordedOdbcCall::Kind::AutoCommitOff, {}, {}, {}, On});
}

void TRecordingOdbcSession::Commit() { Calls.push_back({TRecordedOdbcCall::Kind::Commit, {}, {}, {}, AutoCommit}); }

void TRecordingOdbcSession::Rollback() { Calls.push_back({TRecordedOdbcCall::Kind::Rollback, {}, {}, {}, AutoCommit}); }

std::vector<std::string> TRecordingOdbcSession::Statements() const
{
    std::vector<std::string> out;
    for (const TRecordedOdbcCall& call : Calls)
        if (call.What == TRecordedOdbcCall::Kind::Execute || call.What == TRecordedOdbcCall::Kind::Query)
            out.push_back(call.Sql);
    return out;
}

}  // namespace orbenta::odbc
