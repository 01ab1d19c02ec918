// The few calls a SQL database is reached by through ODBC: statements with parameters, result rows
// as texts, and the transaction mode. The installer and the SQL Server storage work on this
// interface; TOdbcConnection serves it through unixODBC, a recording fake in the tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace orbenta::odbc {

// A parameter or a column value; none is SQL null. Binary columns come back as their bytes.
using TOdbcValue = std::optional<std::string>;

// How a parameter reaches the server: Text as an 8-bit text (the server's code page), Unicode as
// a wide text (the value is UTF-8 here, so no character is lost), Integer as a number written in
// decimal, Binary as bytes, DateTime as a date and time in the ISO 8601 form that no login's
// language or date format reads otherwise (the value "yyyy-mm-dd hh:nn:ss.zzz" here, or the
// server's own text of a date and time).
enum class TOdbcParamType { Text, Unicode, Integer, Binary, DateTime };

struct TOdbcParam {
    TOdbcParam(TOdbcValue Value = std::nullopt, TOdbcParamType Type = TOdbcParamType::Text)
        : Value(std::move(Value)), Type(Type)
    {
    }
    TOdbcParam(std::string Value) : Value(std::move(Value)) {}
    TOdbcParam(const char* Value) : Value(std::string(Value)) {}
    TOdbcParam(std::nullopt_t) {}

    TOdbcValue Value;
    TOdbcParamType Type = TOdbcParamType::Text;
};

struct TOdbcRows {
    std::vector<std::string> Columns;
    std::vector<std::vector<TOdbcValue>> Rows;

    // The value of Column (compared without regard to case) in the first row; none when there is
    // no row, no such column or the value is null.
    TOdbcValue FirstValue(const std::string& Column) const;
    // The index of Column (compared without regard to case); -1 when there is none.
    int ColumnIndex(const std::string& Column) const;
    // The value of the column (-1: none) in Row as text; empty when absent or null.
    std::string Text(size_t Row, int Column) const;
};

// A failure the database or the driver reported; Message holds its diagnostic records.
class EOdbcError : public Exception {
public:
    EOdbcError(const std::string& Message, std::string State) : Exception(Message), SqlState(std::move(State)) {}
    std::string SqlState;  // of the first diagnostic record, "HY000" when none
};

class IOdbcSession {
public:
    virtual ~IOdbcSession() = default;

    // Runs one batch; its "?" markers take Params in order, each of its type. Raises EOdbcError
    // when the batch fails.
    virtual void Execute(const std::string& Sql, const std::vector<TOdbcParam>& Params = {}) = 0;
    // The same for a batch whose first result set is wanted.
    virtual TOdbcRows Query(const std::string& Sql, const std::vector<TOdbcParam>& Params = {}) = 0;
    // On: every batch commits itself. Off: the work is held until Commit or Rollback.
    virtual void SetAutoCommit(bool On) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
};

}  // namespace orbenta::odbc
