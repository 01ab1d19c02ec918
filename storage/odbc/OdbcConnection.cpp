#include "storage/odbc/OdbcConnection.h"

#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <cstdio>

#include "platform/rtl/Convert.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta::odbc {

int TOdbcRows::ColumnIndex(const std::string& Column) const
{
    for (size_t i = 0; i < Columns.size(); ++i) {
        const std::string& name = Columns[i];
        if (name.size() != Column.size()) continue;
        bool same = true;
        for (size_t k = 0; k < name.size() && same; ++k)
            same = std::tolower(static_cast<unsigned char>(name[k])) == std::tolower(static_cast<unsigned char>(Column[k]));
        if (same) return static_cast<int>(i);
    }
    return -1;
}

TOdbcValue TOdbcRows::FirstValue(const std::string& Column) const
{
    const int column = ColumnIndex(Column);
    if (Rows.empty() || column < 0 || static_cast<size_t>(column) >= Rows.front().size()) return std::nullopt;
    return Rows.front()[static_cast<size_t>(column)];
}

std::string TOdbcRows::Text(size_t Row, int Column) const
{
    if (Row >= Rows.size() || Column < 0 || static_cast<size_t>(Column) >= Rows[Row].size()) return {};
    return Rows[Row][static_cast<size_t>(Column)].value_or(std::string());
}

namespace {

// unixODBC's driver manager is loaded where the first connection is made: only a SQL Server
// database needs it.
#define OB_ODBC_ENTRIES(X)               \
    X(AllocHandle, SQLAllocHandle)       \
    X(FreeHandle, SQLFreeHandle)         \
    X(SetEnvAttr, SQLSetEnvAttr)         \
    X(SetConnectAttr, SQLSetConnectAttr) \
    X(DriverConnect, SQLDriverConnect)   \
    X(Disconnect, SQLDisconnect)         \
    X(EndTran, SQLEndTran)               \
    X(GetDiagRec, SQLGetDiagRec)         \
    X(BindParameter, SQLBindParameter)   \
    X(ExecDirect, SQLExecDirect)         \
    X(NumResultCols, SQLNumResultCols)   \
    X(DescribeCol, SQLDescribeCol)       \
    X(Fetch, SQLFetch)                   \
    X(GetData, SQLGetData)               \
    X(MoreResults, SQLMoreResults)
OB_SYSTEM_LIBRARY(TOdbcEntries, Odbc, OB_LIBODBC_PATH, OB_ODBC_ENTRIES)

// The driver manager's entries for a new connection: one that cannot be loaded fails the
// connection as a driver manager that cannot start does.
const TOdbcEntries& StartedOdbc()
{
    try {
        return Odbc();
    } catch (const Exception& error) {
        throw EOdbcError("Cannot start ODBC\r\n" + error.Message, "HY000");
    }
}

// A value as a connection string holds it: braced, its closing braces doubled, when it has a
// character that would end or change the pair; as it stands otherwise (some drivers read no
// braces).
std::string BracedOdbcValue(const std::string& Value)
{
    const bool plain = Value.find_first_of(";{}=") == std::string::npos &&
                       (Value.empty() || (Value.front() != ' ' && Value.back() != ' '));
    if (plain) return Value;
    std::string out = "{";
    for (const char c : Value) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

// The diagnostic records of a failed call as one message.
EOdbcError OdbcDiagnostics(SQLSMALLINT Type, SQLHANDLE Handle, const std::string& What)
{
    std::string message = What;
    std::string firstState;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN got = Odbc().GetDiagRec(Type, Handle, record, state, &native, text, sizeof text, &length);
        if (!SQL_SUCCEEDED(got)) break;
        if (firstState.empty()) firstState = reinterpret_cast<const char*>(state);
        message += "\r\n";
        message += reinterpret_cast<const char*>(text);
    }
    return EOdbcError(message, firstState.empty() ? "HY000" : firstState);
}

void CheckOdbc(SQLRETURN Result, SQLSMALLINT Type, SQLHANDLE Handle, const char* What)
{
    if (!SQL_SUCCEEDED(Result) && Result != SQL_NO_DATA) throw OdbcDiagnostics(Type, Handle, What);
}

}  // namespace

TOdbcConnectParams SqlServerConnectParams(const std::string& Server, const std::string& Database,
                                          bool TrustedConnection, const std::string& User,
                                          const std::string& Password)
{
    TOdbcConnectParams params;
    params.Driver = "FreeTDS";
    params.Server = Server;
    params.Database = Database;
    params.TrustedConnection = TrustedConnection;
    if (!TrustedConnection) {
        params.User = User;
        params.Password = Password;
    }
    return params;
}

std::string OdbcConnectionString(const TOdbcConnectParams& Params)
{
    std::string text;
    if (!Params.Dsn.empty()) {
        text += "DSN=" + BracedOdbcValue(Params.Dsn) + ";";
    } else {
        text += "Driver=" + BracedOdbcValue(Params.Driver) + ";";
        text += "Server=" + BracedOdbcValue(Params.Server) + ";";
    }
    if (!Params.Database.empty()) text += "Database=" + BracedOdbcValue(Params.Database) + ";";
    if (Params.TrustedConnection) {
        text += "Trusted_Connection=Yes;";
    } else {
        text += "UID=" + BracedOdbcValue(Params.User) + ";";
        text += "PWD=" + BracedOdbcValue(Params.Password) + ";";
    }
    return text + Params.Extra;
}

struct TOdbcConnection::THandles {
    SQLHENV Environment = SQL_NULL_HENV;
    SQLHDBC Connection = SQL_NULL_HDBC;
    bool Connected = false;

    ~THandles()
    {
        if (Connected) Odbc().Disconnect(Connection);
        if (Connection != SQL_NULL_HDBC) Odbc().FreeHandle(SQL_HANDLE_DBC, Connection);
        if (Environment != SQL_NULL_HENV) Odbc().FreeHandle(SQL_HANDLE_ENV, Environment);
    }
};

namespace {

// The SQL type of a parameter; values longer than the server's longest plain column go as the
// long type.
SQLSMALLINT OdbcSqlType(TOdbcParamType Type, size_t Size)
{
    switch (Type) {
    case TOdbcParamType::Unicode: return Size > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
    case TOdbcParamType::Integer: return SQL_BIGINT;
    case TOdbcParamType::Binary: return Size > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
    case TOdbcParamType::Text:
    case TOdbcParamType::DateTime: break;
    }
    return Size > 8000 ? SQL_LONGVARCHAR : SQL_VARCHAR;
}

// "yyyy-mm-dd hh:nn:ss.fff" (the seconds, or the fraction of up to nine digits, may be left out:
// the server's own texts of its date types) in the ISO 8601 form "yyyy-mm-ddThh:nn:ss.fff", which
// the server reads alike under every login language and date format, and converts to the type of
// the column it meets without changing the value (a typed timestamp would meet a datetime column
// as datetime2, where its thirds of milliseconds no longer compare equal). Raises for any other
// text, before anything is sent.
std::string OdbcIsoDateTimeText(const std::string& Text)
{
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int used = 0;
    const int fields = std::sscanf(Text.c_str(), "%4u-%2u-%2u %2u:%2u%n", &year, &month, &day, &hour, &minute, &used);
    bool whole = fields == 5;
    size_t at = whole ? static_cast<size_t>(used) : 0;
    if (whole && at < Text.size()) {
        int more = 0;
        whole = Text[at] == ':' && std::sscanf(Text.c_str() + at, ":%2u%n", &second, &more) == 1;
        at += static_cast<size_t>(more);
    }
    if (whole && at < Text.size()) {
        whole = Text[at] == '.' && at + 1 < Text.size() && Text.size() - at - 1 <= 9;
        for (size_t k = at + 1; whole && k < Text.size(); ++k) whole = Text[k] >= '0' && Text[k] <= '9';
    }
    if (!whole || Text.size() < 16 || Text[4] != '-' || Text[7] != '-' || Text[10] != ' ' || month < 1 || month > 12 ||
        day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        throw EOdbcError("Not a date and time: " + Text, "22007");
    std::string iso = Text;
    iso[10] = 'T';
    return iso;
}

// One statement with its parameters bound; the buffers live as long as the statement.
class TOdbcStatement {
public:
    TOdbcStatement(SQLHDBC Connection, const std::string& Sql, const std::vector<TOdbcParam>& Params)
        : params_(Params)
    {
        CheckOdbc(Odbc().AllocHandle(SQL_HANDLE_STMT, Connection, &statement_), SQL_HANDLE_DBC, Connection,
                  "Cannot make an ODBC statement");
        indicators_.resize(params_.size());
        wide_.resize(params_.size());
        iso_.resize(params_.size());
        for (size_t i = 0; i < params_.size(); ++i) {
            const TOdbcValue& value = params_[i].Value;
            const TOdbcParamType type = params_[i].Type;
            SQLSMALLINT cType = type == TOdbcParamType::Binary ? SQL_C_BINARY : SQL_C_CHAR;
            void* buffer = value ? const_cast<char*>(value->data()) : nullptr;
            SQLLEN bytes = value ? static_cast<SQLLEN>(value->size()) : 0;
            SQLULEN size = value && !value->empty() ? value->size() : 1;
            if (type == TOdbcParamType::Unicode && value) {
                // UTF-16 to the driver, so that the driver's own character set never narrows it.
                wide_[i] = Utf8ToUtf16(*value);
                cType = SQL_C_WCHAR;
                buffer = wide_[i].data();
                bytes = static_cast<SQLLEN>(wide_[i].size() * sizeof(char16_t));
                size = wide_[i].empty() ? 1 : wide_[i].size();
            }
            if (type == TOdbcParamType::DateTime && value) {
                iso_[i] = OdbcIsoDateTimeText(*value);
                buffer = iso_[i].data();
                bytes = static_cast<SQLLEN>(iso_[i].size());
                size = iso_[i].size();
            }
            indicators_[i] = value ? bytes : SQL_NULL_DATA;
            CheckOdbc(Odbc().BindParameter(statement_, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, cType,
                                           OdbcSqlType(type, size), size, 0, buffer, bytes, &indicators_[i]),
                      SQL_HANDLE_STMT, statement_, "Cannot pass a statement parameter");
        }
        const SQLRETURN run = Odbc().ExecDirect(statement_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Sql.c_str())),
                                                static_cast<SQLINTEGER>(Sql.size()));
        CheckOdbc(run, SQL_HANDLE_STMT, statement_, "The statement failed");
        // A batch reports the errors of its later statements only as its results are walked.
        if (run != SQL_NO_DATA) firstResultHasColumns_ = ResultHasColumns();
    }
    ~TOdbcStatement() { Odbc().FreeHandle(SQL_HANDLE_STMT, statement_); }
    TOdbcStatement(const TOdbcStatement&) = delete;
    TOdbcStatement& operator=(const TOdbcStatement&) = delete;

    TOdbcRows ReadFirstResult()
    {
        TOdbcRows rows;
        if (!firstResultHasColumns_) return rows;
        SQLSMALLINT count = 0;
        CheckOdbc(Odbc().NumResultCols(statement_, &count), SQL_HANDLE_STMT, statement_, "Cannot read the result");
        for (SQLSMALLINT column = 1; column <= count; ++column) {
            SQLCHAR name[256] = {};
            SQLSMALLINT length = 0;
            SQLSMALLINT type = 0;
            SQLULEN size = 0;
            SQLSMALLINT digits = 0;
            SQLSMALLINT nullable = 0;
            CheckOdbc(
                Odbc().DescribeCol(statement_, column, name, sizeof name, &length, &type, &size, &digits, &nullable),
                SQL_HANDLE_STMT, statement_, "Cannot read the result's columns");
            rows.Columns.emplace_back(reinterpret_cast<const char*>(name));
            binary_.push_back(type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY);
        }
        for (;;) {
            const SQLRETURN fetched = Odbc().Fetch(statement_);
            if (fetched == SQL_NO_DATA) break;
            CheckOdbc(fetched, SQL_HANDLE_STMT, statement_, "Cannot read a result row");
            std::vector<TOdbcValue> row;
            for (SQLSMALLINT column = 1; column <= count; ++column) row.push_back(ReadColumn(column));
            rows.Rows.push_back(std::move(row));
        }
        return rows;
    }

    // Walks the remaining results so that an error of a later statement of the batch is raised.
    void DrainResults()
    {
        for (;;) {
            const SQLRETURN next = Odbc().MoreResults(statement_);
            if (next == SQL_NO_DATA) return;
            CheckOdbc(next, SQL_HANDLE_STMT, statement_, "The statement failed");
        }
    }

private:
    bool ResultHasColumns()
    {
        SQLSMALLINT count = 0;
        return SQL_SUCCEEDED(Odbc().NumResultCols(statement_, &count)) && count > 0;
    }

    // A column's whole value, read in pieces: a binary column as its bytes, any other as text.
    TOdbcValue ReadColumn(SQLSMALLINT Column)
    {
        const bool binary = binary_.at(static_cast<size_t>(Column - 1));
        // A text piece ends in the driver's terminating zero, a binary one does not.
        const size_t terminator = binary ? 0 : 1;
        std::string value;
        for (;;) {
            char piece[4096];
            SQLLEN indicator = 0;
            const SQLRETURN got = Odbc().GetData(statement_, static_cast<SQLUSMALLINT>(Column),
                                                 binary ? SQL_C_BINARY : SQL_C_CHAR, piece, sizeof piece, &indicator);
            if (got == SQL_NO_DATA) break;
            CheckOdbc(got, SQL_HANDLE_STMT, statement_, "Cannot read a column value");
            if (indicator == SQL_NULL_DATA) return std::nullopt;
            const size_t stored = (indicator == SQL_NO_TOTAL || indicator > static_cast<SQLLEN>(sizeof piece - terminator))
                                      ? sizeof piece - terminator
                                      : static_cast<size_t>(indicator);
            value.append(piece, stored);
            if (got == SQL_SUCCESS) break;
        }
        return value;
    }

    SQLHSTMT statement_ = SQL_NULL_HSTMT;
    std::vector<TOdbcParam> params_;
    std::vector<SQLLEN> indicators_;
    std::vector<std::u16string> wide_;  // the UTF-16 form of each Unicode parameter
    std::vector<std::string> iso_;      // the ISO 8601 form of each DateTime parameter
    std::vector<bool> binary_;          // of each result column
    bool firstResultHasColumns_ = false;
};

}  // namespace

TOdbcConnection::TOdbcConnection(const TOdbcConnectParams& Params) : handles_(std::make_unique<THandles>())
{
    const TOdbcEntries& odbc = StartedOdbc();
    if (!SQL_SUCCEEDED(odbc.AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handles_->Environment)))
        throw EOdbcError("Cannot start ODBC", "HY000");
    CheckOdbc(odbc.SetEnvAttr(handles_->Environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
              SQL_HANDLE_ENV, handles_->Environment, "Cannot start ODBC");
    CheckOdbc(odbc.AllocHandle(SQL_HANDLE_DBC, handles_->Environment, &handles_->Connection), SQL_HANDLE_ENV,
              handles_->Environment, "Cannot start ODBC");
    // Without them the driver waits for a server that accepts and never answers as long as the
    // system's TCP time-outs last.
    const auto seconds = reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(Params.TimeoutSeconds > 0 ? Params.TimeoutSeconds : 15));
    for (const SQLINTEGER attribute : {SQL_ATTR_LOGIN_TIMEOUT, SQL_ATTR_CONNECTION_TIMEOUT})
        CheckOdbc(odbc.SetConnectAttr(handles_->Connection, attribute, seconds, 0), SQL_HANDLE_DBC, handles_->Connection,
                  "Cannot set the connection's time-out");
    const std::string text = OdbcConnectionString(Params);
    CheckOdbc(odbc.DriverConnect(handles_->Connection, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                                 static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, handles_->Connection, "Cannot connect to the database server");
    handles_->Connected = true;
    // Read committed, as every session of the program works.
    odbc.SetConnectAttr(handles_->Connection, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(SQL_TXN_READ_COMMITTED), 0);
}

TOdbcConnection::~TOdbcConnection() = default;

void TOdbcConnection::Execute(const std::string& Sql, const std::vector<TOdbcParam>& Params)
{
    TOdbcStatement statement(handles_->Connection, Sql, Params);
    statement.DrainResults();
}

TOdbcRows TOdbcConnection::Query(const std::string& Sql, const std::vector<TOdbcParam>& Params)
{
    TOdbcStatement statement(handles_->Connection, Sql, Params);
    TOdbcRows rows = statement.ReadFirstResult();
    statement.DrainResults();
    return rows;
}

void TOdbcConnection::SetAutoCommit(bool On)
{
    CheckOdbc(Odbc().SetConnectAttr(handles_->Connection, SQL_ATTR_AUTOCOMMIT,
                                    reinterpret_cast<SQLPOINTER>(On ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0),
              SQL_HANDLE_DBC, handles_->Connection, "Cannot change the commit mode");
}

void TOdbcConnection::Commit()
{
    CheckOdbc(Odbc().EndTran(SQL_HANDLE_DBC, handles_->Connection, SQL_COMMIT), SQL_HANDLE_DBC,
              handles_->Connection, "Cannot commit");
}

void TOdbcConnection::Rollback()
{
    CheckOdbc(Odbc().EndTran(SQL_HANDLE_DBC, handles_->Connection, SQL_ROLLBACK), SQL_HANDLE_DBC,
              handles_->Connection, "Cannot roll back");
}

}  // namespace orbenta::odbc
