// Writes empty Paradox 7 tables: the data file (<name>.db) with its header and field list, the
// primary index file (<name>.px) of a keyed table and the blob file (<name>.mb) of a table with
// blob fields, as the Paradox engine opens them. Secondary indexes are not written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbenta {

enum class TParadoxFieldType : uint8_t {
    Alpha = 0x01,
    ShortInt = 0x03,
    LongInt = 0x04,
    Number = 0x06,
    Memo = 0x0C,
    Blob = 0x0D,
    Graphic = 0x10,
    Timestamp = 0x15,
    AutoInc = 0x16,
};

struct TParadoxField {
    std::string Name;
    TParadoxFieldType Type;
    // Alpha: its length; memo and blobs: the part kept inside the record; others: unused.
    int Size = 0;
};

struct TParadoxTableDef {
    std::string Name;  // the file name without extension
    int KeyFields = 0;  // the leading fields that form the primary key
    std::vector<TParadoxField> Fields;
};

// The bytes a field takes in a record.
int ParadoxFieldBytes(const TParadoxField& Field);

// Writes the table's files into Folder, never over an existing file; raises with the file's name
// and the reason when one cannot be written.
void WriteParadoxTable(const std::string& Folder, const TParadoxTableDef& Table);

}  // namespace orbenta
