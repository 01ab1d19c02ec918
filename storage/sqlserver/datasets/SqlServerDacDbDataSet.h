// The base of every SQL Server dataset: it holds the rows of one query result, walks them for the
// caller and maps the current row into one record object through the columns it bound by name.
// A dataset made with OwnsTransaction ends one transaction level of its connection (a commit)
// when it is released, the level the operation that opened it had started; a level whose
// database was closed meanwhile ended with it and is left alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/base/HvxClasses.h"
#include "model/storage_api/ObDbDataSet.h"
#include "platform/rtl/DateTime.h"
#include "storage/odbc/OdbcSession.h"

namespace orbenta {

class TSqlServerDacDb;

class TSqlServerDacDbDataSet : public THvxInterfacedObject, public IObDbDataSet {
public:
    TSqlServerDacDbDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction, odbc::TOdbcRows Rows);
    // A failing commit is logged (a destructor cannot raise).
    ~TSqlServerDacDbDataSet() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IObDbDataSet>(this, iid, obj);
    }

    bool Eof() override { return AtEnd(); }
    // Past the last row the values read as empty.
    void ReadCurrent(TDbRecordRef Target) override { ReadRow(Target); }
    void Next() override
    {
        if (!AtEnd()) ++row_;
    }
    // Not known.
    int32_t GetRecordCount() override { return -1; }

    bool AtEnd() const { return row_ >= rows_.Rows.size(); }

    // The bound columns of the current row, for the dataset and its field maps.
    TSqlServerDacDb& Connection() const { return connection_; }
    // The column's index (names compared without regard to case), -1 when the result lacks it.
    int Optional(std::string_view Name) const;
    // The column's index; a result without it raises "Field '<Name>' not found".
    int Required(std::string_view Name) const;
    // The value of a column (-1: absent) of the current row; none when absent, null or past the end.
    odbc::TOdbcValue Value(int Field) const;
    bool IsNull(int Field) const { return !Value(Field); }
    // Absent or null columns give "", 0 or false.
    std::string Text(int Field) const { return Value(Field).value_or(std::string()); }
    int64_t Integer(int Field) const;
    double Float(int Field) const;
    // A bit column: "1" (or "true") is true.
    bool Boolean(int Field) const;
    // "yyyy-mm-dd hh:nn:ss[.fff]" as the driver gives it.
    TDateTime DateTime(int Field) const;

protected:
    // Maps the current row; a record of another class raises EInvalidCast before anything is read.
    virtual void ReadRow(const TDbRecordRef& Target) = 0;

private:
    TSqlServerDacDb& connection_;
    odbc::TOdbcRows rows_;
    size_t row_ = 0;
    bool ownsTransaction_;
    uint64_t generation_;
};

// The driver's form of a date and time ("yyyy-mm-dd hh:nn:ss[.fff]", the time optional); 0 for a
// text that is none.
TDateTime MsSqlDateTimeOf(const std::string& Text);
// The same form of a date and time, to the millisecond.
std::string MsSqlDateTimeText(TDateTime Value);

}  // namespace orbenta
