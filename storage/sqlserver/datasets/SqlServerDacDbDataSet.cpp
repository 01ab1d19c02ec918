/*
 * Serves typed reads from a query result that is already held in memory as text. A derived dataset
 * binds its columns to indexes through Optional or Required, and its row reader passes those
 * indexes to the typed readers. These all end in Value, so absent, null and past-the-end cells
 * look alike to them. The destructor settles the transaction level, guarded by the generation
 * taken at construction.
 */
#include "storage/sqlserver/datasets/SqlServerDacDbDataSet.h"

#include <cctype>

#include "foundation/util/LogCategories.h"
#include "model/storage_api/DbExceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "storage/sqlserver/SqlServerDacDb.h"

namespace orbenta {

TSqlServerDacDbDataSet::TSqlServerDacDbDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction, odbc::TOdbcRows Rows)
    : connection_(Connection),
      rows_(std::move(Rows)),
      ownsTransaction_(OwnsTransaction),
      generation_(Connection.TransactionGeneration())
{
}

TSqlServerDacDbDataSet::~TSqlServerDacDbDataSet()
{
    // A different generation means the level this dataset was to end is already gone; a commit
    // here could then end one that belongs to another operation.
    if (!ownsTransaction_ || connection_.TransactionGeneration() != generation_) return;
    try {
        connection_.Commit();
    } catch (const std::exception& e) {
        LogDatabase(std::string("Ending the transaction of a dataset failed: ") + e.what(), 1);
    }
}

int TSqlServerDacDbDataSet::Optional(std::string_view Name) const
{
    return rows_.ColumnIndex(std::string(Name));
}

int TSqlServerDacDbDataSet::Required(std::string_view Name) const
{
    const int field = Optional(Name);
    if (field < 0) throw EObDbException(Format("Field '%s' not found", std::string(Name)));
    return field;
}

odbc::TOdbcValue TSqlServerDacDbDataSet::Value(int Field) const
{
    if (Field < 0 || AtEnd()) return std::nullopt;
    const auto& row = rows_.Rows[row_];
    // A row shorter than the column list reads as null in its missing cells.
    return static_cast<size_t>(Field) < row.size() ? row[static_cast<size_t>(Field)] : std::nullopt;
}

int64_t TSqlServerDacDbDataSet::Integer(int Field) const
{
    const odbc::TOdbcValue value = Value(Field);
    if (!value) return 0;
    // A bit column may come as a word.
    if (SameText(*value, "true")) return 1;
    if (SameText(*value, "false")) return 0;
    return StrToInt64(*value);
}

double TSqlServerDacDbDataSet::Float(int Field) const
{
    const odbc::TOdbcValue value = Value(Field);
    // Empty text becomes 0 here, before StrToFloat can see it.
    if (!value || value->empty()) return 0;
    return StrToFloat(*value);
}

bool TSqlServerDacDbDataSet::Boolean(int Field) const
{
    return Integer(Field) != 0;
}

TDateTime TSqlServerDacDbDataSet::DateTime(int Field) const
{
    const odbc::TOdbcValue value = Value(Field);
    return value ? MsSqlDateTimeOf(*value) : 0;
}

TDateTime MsSqlDateTimeOf(const std::string& Text)
{
    // Digits of the fields in order; the fraction's digits beyond milliseconds are dropped.
    int parts[6] = {0, 0, 0, 0, 0, 0};
    size_t at = 0;
    int field = 0;
    const auto digits = [&](int Max) {
        int number = 0;
        int count = 0;
        while (at < Text.size() && std::isdigit(static_cast<unsigned char>(Text[at])) && count < Max) {
            number = number * 10 + (Text[at] - '0');
            ++at;
            ++count;
        }
        return count == 0 ? -1 : number;
    };
    const char separators[] = {'-', '-', ' ', ':', ':'};
    for (field = 0; field < 6; ++field) {
        const int number = digits(field == 0 ? 4 : 2);
        if (number < 0) break;
        parts[field] = number;
        // Either way out leaves field as the count of parts read: "2026-12-29" stops at index 2
        // and is raised to 3, while a separator with no digit after it breaks above with the count
        // already right. Testing for index 5 first also keeps the five separators from being read
        // past their end.
        if (field == 5 || at >= Text.size() || Text[at] != separators[field]) {
            ++field;
            break;
        }
        ++at;
    }
    if (field < 3) return 0;
    int millis = 0;
    if (field == 6 && at < Text.size() && Text[at] == '.') {
        ++at;
        // Each digit weighs a tenth of the one before, and from the fourth on scale is 0: ".5"
        // gives 500, ".6789999" gives 600 + 70 + 8 = 678.
        int scale = 100;
        while (at < Text.size() && std::isdigit(static_cast<unsigned char>(Text[at]))) {
            millis += (Text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
    }
    TDateTime result = 0;
    // Parts that parse but form no calendar date, such as 30 February, are turned away here.
    if (!TryEncodeDateTime(static_cast<uint16_t>(parts[0]), static_cast<uint16_t>(parts[1]),
                           static_cast<uint16_t>(parts[2]), static_cast<uint16_t>(parts[3]),
                           static_cast<uint16_t>(parts[4]), static_cast<uint16_t>(parts[5]),
                           static_cast<uint16_t>(millis), result))
        return 0;
    return result;
}

std::string MsSqlDateTimeText(TDateTime Value)
{
    return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", Value);
}

}  // namespace orbenta
