/*
 * Keeps a log of the calls made on the session and lets the test's callbacks decide how a
 * statement ends. Execute and Query take the same path: the statement is logged, its parameters
 * are checked for untyped dates, then Fail and Answer get the logged call. The transaction calls
 * are only logged. Each log entry carries the AutoCommit flag, so a test can tell which statements
 * ran inside a held transaction.
 */
#include "storage/odbc/testing/RecordingOdbcSession.h"

#include <regex>

namespace orbenta::odbc {

namespace {

// A server reads a date sent as text by the login's date format ("2024-03-05" is 3 May under
// dmy, day 13 and later fail): every date and time must go typed, as a real server would then
// read it the same under any login.
void CheckDateTimesTyped(const std::vector<TOdbcParam>& Params)
{
    // Checks the shape, not the calendar, and must cover the whole value: "2024-03-05" and
    // "2024-03-05T07:08" match, "2024-03-05 07" and "due 2024-03-05" do not.
    static const std::regex dateText(R"(\d{4}-\d{2}-\d{2}([ T]\d{2}:\d{2}(:\d{2}(\.\d{1,3})?)?)?)");
    for (size_t i = 0; i < Params.size(); ++i) {
        const TOdbcParam& param = Params[i];
        if (!param.Value) continue;
        const bool typed = param.Type == TOdbcParamType::DateTime;
        const bool looksDated = std::regex_match(*param.Value, dateText);
        if (looksDated && !typed &&
            (param.Type == TOdbcParamType::Text || param.Type == TOdbcParamType::Unicode))
            throw EOdbcError("Parameter " + std::to_string(i + 1) + " is a date and time sent as text: " + *param.Value,
                             "22007");
        if (typed && !std::regex_match(*param.Value, dateText))
            throw EOdbcError("Parameter " + std::to_string(i + 1) + " is not a date and time: " + *param.Value, "22007");
    }
}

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
    // Logged before the check and the callbacks, since each of them may throw and both callbacks
    // take the entry from Calls.back().
    Calls.push_back(RecordedCall(TRecordedOdbcCall::Kind::Execute, Sql, Params, AutoCommit));
    CheckDateTimesTyped(Params);
    if (Fail) Fail(Calls.back());
    // The rows are dropped, but Answer still runs so that it can fail or react to a statement
    // without results.
    if (Answer) Answer(Calls.back());
}

TOdbcRows TRecordingOdbcSession::Query(const std::string& Sql, const std::vector<TOdbcParam>& Params)
{
    Calls.push_back(RecordedCall(TRecordedOdbcCall::Kind::Query, Sql, Params, AutoCommit));
    CheckDateTimesTyped(Params);
    if (Fail) Fail(Calls.back());
    return Answer ? Answer(Calls.back()) : TOdbcRows{};
}

void TRecordingOdbcSession::SetAutoCommit(bool On)
{
    // Set before logging, so the entry shows the mode that the call switched to.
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
