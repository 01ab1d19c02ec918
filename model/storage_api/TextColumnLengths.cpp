/*
 * Finds a text column's length by scanning the schema's columns in order; table and column must
 * match exactly, letter case included.
 */
#include "model/storage_api/TextColumnLengths.h"

#include <string>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

int32_t GetTextColumnLength(std::string_view Table, std::string_view Column)
{
    for (const TTextColumn& column : SchemaTextColumns())
        if (column.Table == Table && column.Column == Column) return column.Length;
    throw Exception("The database has no text column " + std::string(Table) + "." + std::string(Column));
}

}  // namespace orbenta
