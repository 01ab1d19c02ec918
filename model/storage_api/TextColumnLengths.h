// How many characters the text columns of the central database hold. The table is made from the
// database's creation script when the program is built, so the script stays the one place that
// says how long a column is; the record dialogs limit their edit boxes with it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace orbenta {

struct TTextColumn {
    std::string_view Table;   // upper case, as the script writes it
    std::string_view Column;
    int32_t Length;           // characters
};

// Every text column of the schema's tables, in the script's order.
std::span<const TTextColumn> SchemaTextColumns();

// The length of a text column; raises Exception when the schema has no such text column, which
// is a fault of the caller, not of the data.
int32_t GetTextColumnLength(std::string_view Table, std::string_view Column);

}  // namespace orbenta
