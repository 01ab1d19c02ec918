// The bytes of Paradox 7 table files: the field types, the header of a data file (.db), of its
// primary index (.px) and of its blob file (.mb), and how a field's value is kept in a record.
// Written from the format's public descriptions. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orbenta {

enum class TParadoxFieldType : uint8_t {
    Alpha = 0x01,
    Date = 0x02,
    ShortInt = 0x03,
    LongInt = 0x04,
    Currency = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FmtMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoInc = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};

struct TParadoxField {
    std::string Name;
    TParadoxFieldType Type;
    // Alpha and bytes: their length; memo and blobs: the part kept inside the record; others:
    // unused when a table is defined (read tables give the bytes in the record).
    int Size = 0;
};

struct TParadoxTableDef {
    std::string Name;  // the file name without extension
    int KeyFields = 0;  // the leading fields that form the primary key
    std::vector<TParadoxField> Fields;
};

// The bytes a field takes in a record.
int ParadoxFieldBytes(const TParadoxField& Field);
bool IsParadoxBlobType(TParadoxFieldType Type);
// Memo types hold text in the table's code page; the other blobs hold bytes.
bool IsParadoxMemoType(TParadoxFieldType Type);

// A blob field keeps 10 bytes of its own (offset, length, modification count) after the part
// kept inside the record.
inline constexpr int kParadoxBlobDescriptorBytes = 10;
inline constexpr int kParadoxBlobBlockBytes = 4096;
inline constexpr int kParadoxDataBlockHeaderBytes = 6;

// What the engine needs of a data file's header.
struct TParadoxDataHeader {
    int RecordSize = 0;
    int HeaderSize = 0;
    int FileType = 0;  // 0: keyed, 2: without key
    int BlockBytes = 0;
    uint32_t RecordCount = 0;
    int FileBlocks = 0;
    int FirstBlock = 0;
    int KeyFields = 0;
    int CodePage = 850;
    uint32_t AutoInc = 0;
    std::vector<TParadoxField> Fields;  // Size: the bytes in the record
};

// Reads the header at the start of Bytes (at least its HeaderSize bytes, or the whole file when
// shorter); raises EDBEngineError kParadoxErrorCorruptFile naming Path when it is not a data
// file of a supported version or contradicts itself.
TParadoxDataHeader ParseParadoxDataHeader(std::string_view Bytes, const std::string& Path);

// The header of a new data file, of its primary index and of a blob file without blobs.
std::string NewParadoxDataHeader(const TParadoxTableDef& Table);
std::string NewParadoxIndexHeader(const TParadoxTableDef& Table);
std::string NewParadoxBlobFile();

// The counters of a data file's header after a rewrite.
struct TParadoxBlockCounts {
    uint32_t Records = 0;
    int Blocks = 0;
    uint32_t AutoInc = 0;
};
void PatchParadoxDataHeader(std::string& Header, const TParadoxBlockCounts& Counts);
// The counters of an index file's header: entries, blocks, the root block and the levels.
void PatchParadoxIndexHeader(std::string& Header, uint32_t Entries, int Blocks, int RootBlock, int Levels, int BlockKb);

// A field's value as callers see it: null, text (alpha and memo, UTF-8), an integer (short,
// long, auto-increment, logical 0/1), a number (number, currency, date, time and timestamp as
// TDateTime, days since 1899-12-30) or bytes (blobs, bytes fields: held in the text).
struct TParadoxBytes {
    std::string Data;
    bool operator==(const TParadoxBytes&) const = default;
};
using TParadoxValue = std::variant<std::monostate, std::string, int64_t, double, TParadoxBytes>;

// A fixed-size field's value from its bytes in a record and back (blobs are not fixed-size).
// Texts are converted from and to CodePage. Encoding raises EDBEngineError when a value does not
// fit the field (an integer out of range, a type that does not fit); a text longer than an
// alpha field is cut to it.
TParadoxValue DecodeParadoxField(const TParadoxField& Field, std::string_view Bytes, int CodePage);
std::string EncodeParadoxField(const TParadoxField& Field, const TParadoxValue& Value, int CodePage);

// Text of the table's code page from UTF-8 and back.
std::string ParadoxTextToUtf8(std::string_view Text, int CodePage);
std::string Utf8ToParadoxText(std::string_view Utf8, int CodePage);

// The location of a blob inside a blob field's bytes.
struct TParadoxBlobRef {
    uint32_t Offset = 0;
    uint32_t Length = 0;
    uint16_t Modification = 0;
};
TParadoxBlobRef ReadParadoxBlobRef(std::string_view FieldBytes);
void WriteParadoxBlobRef(std::string& FieldBytes, const TParadoxBlobRef& Ref);

}  // namespace orbenta
