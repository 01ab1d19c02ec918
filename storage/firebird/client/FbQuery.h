// A statement on a TFbDatabase, run in the database's current transaction: SQL text with
// ":Name" parameters (a name may stand several times), values set by name and always passed as
// parameters, a unidirectional cursor for selects, the output row of "RETURNING" and of
// executed procedures, and blobs written from and read as streams.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"
#include "storage/firebird/client/FbDatabase.h"

namespace Firebird {
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
}  // namespace Firebird

namespace orbenta::fb {

class TFbQuery {
public:
    explicit TFbQuery(TFbDatabase& database);
    ~TFbQuery();
    TFbQuery(const TFbQuery&) = delete;
    TFbQuery& operator=(const TFbQuery&) = delete;

    // Replaces the statement; parameters are cleared.
    void SetSQL(std::string_view sql);
    // From now on the statement runs, and its blobs are read, in snapshot instead of the
    // database's current transaction (null: back to that one). The snapshot outlives the query's
    // use of it.
    void SetSnapshot(TFbSnapshot* snapshot);
    // Prepares in the current transaction (Execute and Open do it when needed), or takes the
    // statement of the same text that the database keeps prepared; it goes back there when the
    // query is done with it (TFbDatabase::TakeStatement).
    void Prepare();

    // Parameters by name, case-insensitive; a name the statement does not hold raises. A value
    // is converted by the engine to the parameter's type (a text into a number column, say).
    void SetNull(std::string_view name);
    void SetInteger(std::string_view name, int64_t value);
    void SetDouble(std::string_view name, double value);
    void SetString(std::string_view name, std::string_view utf8);
    void SetDateTime(std::string_view name, TDateTime value);
    void SetDate(std::string_view name, TDateTime value);
    void SetBoolean(std::string_view name, bool value);
    // Blob parameters: the bytes, or the rest of a stream, written into a new blob of the current
    // transaction at once, in segments (nothing is kept or copied whole).
    void SetBlob(std::string_view name, std::string_view bytes);
    void SetBlobStream(std::string_view name, TStream& source);
    void ClearParams();

    // Runs a statement; a select is opened instead. An output row (RETURNING, EXECUTE
    // PROCEDURE) becomes the current row.
    void Execute();
    // Opens a select on its first row.
    void Open();
    bool Eof() const { return eof_; }
    void Next();
    void Close();
    // Rows changed by the last Execute.
    uint64_t RowsAffected();

    // Columns of the current row by name (the alias where the statement gives one):
    // FieldIndex answers -1 for a column the result does not have, FieldByName raises.
    int FieldIndex(std::string_view name) const;
    int FieldByName(std::string_view name) const;
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    bool IsNull(int field) const;
    // Conversions of the common kinds: a null gives 0, "" or false; a type that cannot be
    // converted raises.
    int64_t AsInteger(int field) const;
    double AsDouble(int field) const;
    std::string AsString(int field) const;
    TDateTime AsDateTime(int field) const;
    bool AsBoolean(int field) const;
    // A blob column: its whole content, or a stream that reads it in segments within the
    // current transaction (empty for null).
    std::string AsBlob(int field) const;
    std::unique_ptr<TStream> OpenBlob(int field) const;

private:
    struct TParamValue;
    // A column of the output message.
    struct TField {
        std::string name;  // upper case
        unsigned type = 0;
        int scale = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
        unsigned length = 0;
    };

    TParamValue& ParamByName(std::string_view name);
    // The named parameter, cleared and set to the kind (a TParamValue::Kind).
    TParamValue& ResetParam(std::string_view name, int kind);
    void BuildInput(std::vector<unsigned char>& buffer, Firebird::IMessageMetadata*& metadata);
    void DescribeOutput();
    // Raises the error of a failed run with the statement; see the .cpp.
    void CheckRun();
    const unsigned char* FieldData(int field) const;
    const TField& Field(int field) const;
    void ReleaseStatement() noexcept;
    // The transaction the statement runs in.
    Firebird::ITransaction* Transaction() const;

    TFbDatabase& database_;
    TFbSnapshot* snapshot_ = nullptr;
    std::string sql_;
    std::vector<std::string> paramNames_;  // per marker, upper case
    std::map<std::string, std::unique_ptr<TParamValue>, std::less<>> params_;
    Firebird::IStatement* statement_ = nullptr;
    uint64_t statementSerial_ = 0;  // the database's attachment the statement belongs to
    Firebird::IResultSet* cursor_ = nullptr;
    Firebird::IMessageMetadata* outputMetadata_ = nullptr;
    std::vector<TField> fields_;
    std::vector<unsigned char> row_;
    bool eof_ = true;
};

}  // namespace orbenta::fb
