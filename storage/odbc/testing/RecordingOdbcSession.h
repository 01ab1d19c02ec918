// An ODBC session for tests: records every call in order and answers as the test says, so that
// what a caller sends to a database server is checked without one. Like a server under a login
// whose date format is not the sender's, it refuses (EOdbcError, state 22007) a date and time
// sent as text, and a DateTime parameter that is no date and time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "storage/odbc/OdbcSession.h"

namespace orbenta::odbc {

struct TRecordedOdbcCall {
    enum class Kind { Execute, Query, AutoCommitOn, AutoCommitOff, Commit, Rollback };
    Kind What;
    std::string Sql;
    std::vector<TOdbcValue> Params;
    std::vector<TOdbcParamType> ParamTypes;  // of Params, in order
    bool AutoCommit;  // the mode the call ran in
};

class TRecordingOdbcSession final : public IOdbcSession {
public:
    // The rows a query gets; no rows unless set. Raise EOdbcError in it (or in Fail) to fail the
    // call; a failed call is recorded too.
    std::function<TOdbcRows(const TRecordedOdbcCall&)> Answer;
    // Called for every Execute and Query before Answer.
    std::function<void(const TRecordedOdbcCall&)> Fail;

    void Execute(const std::string& Sql, const std::vector<TOdbcParam>& Params = {}) override;
    TOdbcRows Query(const std::string& Sql, const std::vector<TOdbcParam>& Params = {}) override;
    void SetAutoCommit(bool On) override;
    void Commit() override;
    void Rollback() override;

    std::vector<TRecordedOdbcCall> Calls;
    bool AutoCommit = true;

    // The SQL of the Execute and Query calls, in order.
    std::vector<std::string> Statements() const;
};

// A session that hands every call to another one, for code that owns the session it opens while the
// test keeps the recording one.
class TForwardingOdbcSession final : public IOdbcSession {
public:
    explicit TForwardingOdbcSession(IOdbcSession& To) : to_(To) {}
    void Execute(const std::string& Sql, const std::vector<TOdbcParam>& Params = {}) override { to_.Execute(Sql, Params); }
    TOdbcRows Query(const std::string& Sql, const std::vector<TOdbcParam>& Params = {}) override
    {
        return to_.Query(Sql, Params);
    }
    void SetAutoCommit(bool On) override { to_.SetAutoCommit(On); }
    void Commit() override { to_.Commit(); }
    void Rollback() override { to_.Rollback(); }

private:
    IOdbcSession& to_;
};

}  // namespace orbenta::odbc
