// Field maps: a map binds the columns of one table or query result by name and moves the
// current row's values into a record object. The bases here hold the bound columns of one kind
// of row and its reader; each backend binds its own column names and reads its own columns
// through the accessors. A column a backend leaves unbound is -1; the reader then uses the
// default of that value.
#pragma once

#include <cstdint>
#include <string>

#include "model/records/DentistData.h"

namespace orbenta {

class TDbConnection;

class TObDataSetFields {
public:
    explicit TObDataSetFields(TDbConnection& Connection) : connection_(Connection) {}
    virtual ~TObDataSetFields() = default;
    TObDataSetFields(const TObDataSetFields&) = delete;
    TObDataSetFields& operator=(const TObDataSetFields&) = delete;

    TDbConnection& Connection() const { return connection_; }

protected:
    // Values of bound columns (Field >= 0) of the current row, texts in the program's code page.
    virtual std::string ColumnText(int Field) const = 0;
    virtual int64_t ColumnInteger(int Field) const = 0;
    // A text blob.
    virtual std::string ColumnBlobText(int Field) const = 0;

    std::string TextOr(int Field) const { return Field < 0 ? std::string() : ColumnText(Field); }
    int64_t IntegerOr(int Field) const { return Field < 0 ? 0 : ColumnInteger(Field); }

private:
    TDbConnection& connection_;
};

// The clinic ("dentist") row.
class TObDentTableFields : public TObDataSetFields {
public:
    using TObDataSetFields::TObDataSetFields;

    // Every value from its column; location ID, location list and the two local paths empty
    // when unbound; the patient counter 0 when unbound.
    virtual void ReadClinic(TDbClinic& Clinic);

protected:
    int ClinicID = -1, ClinicName = -1, Description = -1, Street = -1, City = -1, Zip = -1, Country = -1,
        Telephone = -1, Fax = -1, Email = -1, TransportLog = -1, ClinicLocID = -1, ClinicLocList = -1,
        LocalDbPath = -1, LocalFDbPath = -1, PatientCounter = -1;
};

}  // namespace orbenta
