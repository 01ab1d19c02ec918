/*
 * Translates between the bytes of Paradox files and the program's table definitions and values.
 * Parsing turns a data file's header into a checked field list, whose types and sizes then steer
 * how DecodeParadoxField and EncodeParadoxField treat each field of a record. For new files the
 * New functions build headers of a fixed size with no records, and the Patch functions later enter
 * the counts into those bytes. Header numbers are little-endian, while integers and numbers inside
 * records are big-endian with a changed sign, so the two sets of helpers must not be mixed.
 */
#include "storage/paradox/engine/ParadoxFormat.h"

#include <bit>
#include <cmath>
#include <ctime>
#include <limits>

#include "platform/rtl/Convert.h"
#include "platform/rtl/Format.h"
#include "storage/paradox/engine/ParadoxEngineError.h"

namespace orbenta {

namespace {

// The size of headers written here, 2048 bytes; a header that is read states its own size.
constexpr int kParadoxHeaderSize = 0x0800;
constexpr uint8_t kParadoxVersion7 = 0x0C;
constexpr uint16_t kParadoxDosCodePage = 850;
// Bytes of a table name in the header: Paradox 7 files keep long names.
constexpr size_t kParadoxLongTableNameBytes = 261;
constexpr size_t kParadoxShortTableNameBytes = 79;
// Days from 0001-01-01 (day 1 of the format) to 1899-12-30 (day 0 of a TDateTime).
constexpr double kParadoxDateDelta = 693594.0;
constexpr double kMillisecondsPerDay = 86400000.0;

// A header buffer of fixed size, filled in two ways: by position with Byte, Word and Long, and one
// after another from StartAt with the Append methods. A position outside the buffer raises through
// at(), and the buffer never grows.
class THeaderBytes {
public:
    explicit THeaderBytes(size_t Size) : bytes_(Size, '\0') {}
    void Byte(size_t At, uint8_t Value) { bytes_.at(At) = static_cast<char>(Value); }
    void Word(size_t At, uint16_t Value)
    {
        Byte(At, Value & 0xFF);
        Byte(At + 1, Value >> 8);
    }
    void Long(size_t At, uint32_t Value)
    {
        Word(At, Value & 0xFFFF);
        Word(At + 2, Value >> 16);
    }
    void Append(const std::string& Bytes)
    {
        // Without this check replace would lengthen the buffer, and the data blocks would no
        // longer start where the header size says.
        if (tail_ + Bytes.size() > bytes_.size()) throw Exception("The Paradox table's header is too small for its fields");
        bytes_.replace(tail_, Bytes.size(), Bytes);
        tail_ += Bytes.size();
    }
    void AppendWord(uint16_t Value) { Append(std::string{static_cast<char>(Value & 0xFF), static_cast<char>(Value >> 8)}); }
    void AppendLong(uint32_t Value)
    {
        AppendWord(Value & 0xFFFF);
        AppendWord(Value >> 16);
    }
    void StartAt(size_t At) { tail_ = At; }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
    size_t tail_ = 0;
};

void PutWord(std::string& Bytes, size_t At, uint16_t Value)
{
    Bytes.at(At) = static_cast<char>(Value & 0xFF);
    Bytes.at(At + 1) = static_cast<char>(Value >> 8);
}

void PutLong(std::string& Bytes, size_t At, uint32_t Value)
{
    PutWord(Bytes, At, Value & 0xFFFF);
    PutWord(Bytes, At + 2, Value >> 16);
}

// Does not check its range, so callers first make sure that the bytes are there. The casts to
// uint8_t keep bytes from 0x80 up from turning negative where char is signed.
uint16_t WordAt(std::string_view Bytes, size_t At)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(Bytes[At]) | (static_cast<uint8_t>(Bytes[At + 1]) << 8));
}

uint32_t LongAt(std::string_view Bytes, size_t At)
{
    return WordAt(Bytes, At) | (static_cast<uint32_t>(WordAt(Bytes, At + 2)) << 16);
}

std::string TableNameBytes(const std::string& FileName)
{
    // Cut to 260 bytes so that at least one zero always ends the name in its 261 bytes.
    std::string name = FileName.substr(0, kParadoxLongTableNameBytes - 1);
    name.resize(kParadoxLongTableNameBytes, '\0');
    return name;
}

// Fills the positions that data and index files have in common. The counts of records and blocks
// stay zero until a Patch function sets them.
void PutCommonHeader(THeaderBytes& Header, int RecordSize, uint8_t FileType, uint8_t BlockKb, size_t FieldCount, int KeyFields)
{
    Header.Word(0x00, static_cast<uint16_t>(RecordSize));
    Header.Word(0x02, kParadoxHeaderSize);
    Header.Byte(0x04, FileType);
    Header.Byte(0x05, BlockKb);
    Header.Word(0x21, static_cast<uint16_t>(FieldCount));
    Header.Word(0x23, static_cast<uint16_t>(KeyFields));
    Header.Byte(0x39, kParadoxVersion7);
}

int RecordSizeOf(const TParadoxTableDef& Table)
{
    int size = 0;
    for (const TParadoxField& field : Table.Fields) size += ParadoxFieldBytes(field);
    return size;
}

[[noreturn]] void Corrupt(const std::string& Path, const std::string& What)
{
    throw EDBEngineError(kParadoxErrorCorruptFile, "Corrupt table file: " + What, Path);
}

// The byte comes from a file and may match no enumerator, in which case the switch falls through
// to false. A type added here needs its width in ParadoxFieldBytes as well, or parsing rejects it
// for its size.
bool IsKnownFieldType(uint8_t Type)
{
    switch (static_cast<TParadoxFieldType>(Type)) {
    case TParadoxFieldType::Alpha:
    case TParadoxFieldType::Date:
    case TParadoxFieldType::ShortInt:
    case TParadoxFieldType::LongInt:
    case TParadoxFieldType::Currency:
    case TParadoxFieldType::Number:
    case TParadoxFieldType::Logical:
    case TParadoxFieldType::Memo:
    case TParadoxFieldType::Blob:
    case TParadoxFieldType::FmtMemo:
    case TParadoxFieldType::Ole:
    case TParadoxFieldType::Graphic:
    case TParadoxFieldType::Time:
    case TParadoxFieldType::Timestamp:
    case TParadoxFieldType::AutoInc:
    case TParadoxFieldType::Bcd:
    case TParadoxFieldType::Bytes:
        return true;
    }
    return false;
}

// Integers are kept big-endian with the sign bit inverted, so that the bytes sort as the values;
// all zero bytes are null.
uint64_t BigEndianAt(std::string_view Bytes, size_t Count)
{
    uint64_t value = 0;
    for (size_t i = 0; i < Count; ++i) value = (value << 8) | static_cast<uint8_t>(Bytes[i]);
    return value;
}

std::string BigEndian(uint64_t Value, size_t Count)
{
    std::string bytes(Count, '\0');
    for (size_t i = Count; i-- > 0; Value >>= 8) bytes[i] = static_cast<char>(Value & 0xFF);
    return bytes;
}

bool AllZero(std::string_view Bytes)
{
    for (char c : Bytes)
        if (c != '\0') return false;
    return true;
}

// Numbers: big-endian, positive ones with the sign bit set, negative ones with every bit inverted.
double DecodeDouble(std::string_view Bytes)
{
    // A set top bit marks a positive number, which only loses that bit; otherwise all bits are
    // turned back. BF F0 and six zero bytes give 1.0.
    uint64_t bits = BigEndianAt(Bytes, 8);
    bits = (bits & 0x8000000000000000ULL) ? bits & 0x7FFFFFFFFFFFFFFFULL : ~bits;
    return std::bit_cast<double>(bits);
}

std::string EncodeDouble(double Value)
{
    // Inverting the negative ones makes larger magnitudes sort lower, so the bytes compare as the
    // values do. 1.0 (0x3FF0...) becomes 0xBFF0..., -1.0 (0xBFF0...) becomes 0x400FFF..., and 0.0
    // becomes 0x80 followed by zeros, which keeps it apart from null.
    uint64_t bits = std::bit_cast<uint64_t>(Value);
    bits = (bits & 0x8000000000000000ULL) ? ~bits : bits | 0x8000000000000000ULL;
    return BigEndian(bits, 8);
}

[[noreturn]] void DoesNotFit(const TParadoxField& Field)
{
    throw EDBEngineError(kParadoxErrorInvalidOperation, Format("The value does not fit the field '%s'", Field.Name));
}

// A double is accepted when it is a whole number: 5.0 gives 5, while 5.5, infinity and text raise.
// The bound of 9.0e18 keeps the cast within the range of int64_t.
int64_t IntegerOf(const TParadoxField& Field, const TParadoxValue& Value)
{
    if (const auto* i = std::get_if<int64_t>(&Value)) return *i;
    if (const auto* d = std::get_if<double>(&Value)) {
        if (std::isfinite(*d) && *d == std::trunc(*d) && std::fabs(*d) < 9.0e18) return static_cast<int64_t>(*d);
    }
    DoesNotFit(Field);
}

// Integers beyond 2^53 may lose their lowest digits here, as a double cannot hold them all.
double NumberOf(const TParadoxField& Field, const TParadoxValue& Value)
{
    if (const auto* d = std::get_if<double>(&Value)) return *d;
    if (const auto* i = std::get_if<int64_t>(&Value)) return static_cast<double>(*i);
    DoesNotFit(Field);
}

std::string EncodeInteger(const TParadoxField& Field, int64_t Value, int Bytes)
{
    // For two bytes the limit is 32768, so -32767 to 32767 can be stored.
    const int64_t limit = int64_t{1} << (Bytes * 8 - 1);
    // The lowest value would be kept as all zero bytes, which mean null.
    if (Value <= -limit || Value >= limit) DoesNotFit(Field);
    // With two bytes, 5 becomes 0x8005 and -1 becomes 0x7FFF. The mask drops the sign extension
    // above the field; its shift is defined only for widths below 8, and the callers pass 1, 2 or
    // 4.
    const uint64_t flipped = static_cast<uint64_t>(Value) ^ static_cast<uint64_t>(limit);
    return BigEndian(flipped & ((uint64_t{1} << (Bytes * 8)) - 1), static_cast<size_t>(Bytes));
}

// Flips the sign bit back and then extends the sign: 0x7FFF becomes 0xFFFF, and 65535 - 65536
// gives -1. All zero bytes would come out as the lowest value, so null has to be ruled out before
// the call.
int64_t DecodeInteger(std::string_view Bytes)
{
    const size_t count = Bytes.size();
    const uint64_t limit = uint64_t{1} << (count * 8 - 1);
    const uint64_t raw = BigEndianAt(Bytes, count) ^ limit;
    return static_cast<int64_t>(raw) - ((raw & limit) ? static_cast<int64_t>(limit) * 2 : 0);
}

}  // namespace

// The width of a field within the record. Size counts only for text, raw bytes and blobs; for a
// blob it is the part kept in the record, to which the descriptor is added. Record sizes, header
// entries and encoding all rely on this one function, so a change here alters the layout of the
// files.
int ParadoxFieldBytes(const TParadoxField& Field)
{
    switch (Field.Type) {
    case TParadoxFieldType::Alpha:
    case TParadoxFieldType::Bytes:
        return Field.Size;
    case TParadoxFieldType::Logical:
        return 1;
    case TParadoxFieldType::ShortInt:
        return 2;
    case TParadoxFieldType::Date:
    case TParadoxFieldType::LongInt:
    case TParadoxFieldType::Time:
    case TParadoxFieldType::AutoInc:
        return 4;
    case TParadoxFieldType::Currency:
    case TParadoxFieldType::Number:
    case TParadoxFieldType::Timestamp:
        return 8;
    case TParadoxFieldType::Bcd:
        return 17;
    case TParadoxFieldType::Memo:
    case TParadoxFieldType::Blob:
    case TParadoxFieldType::FmtMemo:
    case TParadoxFieldType::Ole:
    case TParadoxFieldType::Graphic:
        return Field.Size + kParadoxBlobDescriptorBytes;
    }
    return 0;
}

bool IsParadoxBlobType(TParadoxFieldType Type)
{
    return Type == TParadoxFieldType::Memo || Type == TParadoxFieldType::Blob || Type == TParadoxFieldType::FmtMemo ||
           Type == TParadoxFieldType::Ole || Type == TParadoxFieldType::Graphic;
}

bool IsParadoxMemoType(TParadoxFieldType Type)
{
    return Type == TParadoxFieldType::Memo || Type == TParadoxFieldType::FmtMemo;
}

// Checks each value before anything depends on it, so that a damaged file raises an error naming
// Path instead of leading to reads out of range. Bytes must hold the whole header, not just its
// fixed part.
TParadoxDataHeader ParseParadoxDataHeader(std::string_view Bytes, const std::string& Path)
{
    // Covers the fixed positions read below; those from 0x58 on are read only once the header is
    // known to reach 0x78.
    if (Bytes.size() < 0x58) Corrupt(Path, "the header is truncated");
    TParadoxDataHeader header;
    header.RecordSize = WordAt(Bytes, 0x00);
    header.HeaderSize = WordAt(Bytes, 0x02);
    header.FileType = static_cast<uint8_t>(Bytes[0x04]);
    const int blockKb = static_cast<uint8_t>(Bytes[0x05]);
    header.RecordCount = LongAt(Bytes, 0x06);
    header.FileBlocks = WordAt(Bytes, 0x0C);
    header.FirstBlock = WordAt(Bytes, 0x0E);
    const int fieldCount = WordAt(Bytes, 0x21);
    header.KeyFields = WordAt(Bytes, 0x23);
    const int version = static_cast<uint8_t>(Bytes[0x39]);
    header.AutoInc = LongAt(Bytes, 0x49);

    // 0 is a table with a key and 2 one without, as NewParadoxDataHeader writes them. An index
    // file, type 1, is refused.
    if (header.FileType != 0 && header.FileType != 2) Corrupt(Path, "not a table's data file");
    if (blockKb != 1 && blockKb != 2 && blockKb != 3 && blockKb != 4 && blockKb != 8 && blockKb != 16 && blockKb != 32)
        Corrupt(Path, "unknown block size");
    header.BlockBytes = blockKb * 1024;
    if (version < 3 || version > kParadoxVersion7) Corrupt(Path, Format("unknown file version %d", version));
    if (header.HeaderSize < 0x58 || static_cast<size_t>(header.HeaderSize) > Bytes.size())
        Corrupt(Path, "the header is truncated");
    const bool modern = version >= 5;
    uint32_t encryption = LongAt(Bytes, 0x25);
    if (modern && header.HeaderSize >= 0x78) {
        // The marker only says that the real encryption word is in the second part of the header.
        // Taken for the word itself, it would make every table written here look encrypted.
        if (encryption == 0xFF00FF00) encryption = LongAt(Bytes, 0x5C);
        header.CodePage = WordAt(Bytes, 0x6A);
    } else {
        header.CodePage = 437;
    }
    if (encryption != 0) throw EDBEngineError(kParadoxErrorInvalidOperation, "Encrypted tables are not supported", Path);
    if (fieldCount < 1 || header.KeyFields > fieldCount) Corrupt(Path, "wrong field count");
    // A record may not span blocks, so it has to fit one block behind that block's own header.
    if (header.RecordSize < 1 || header.RecordSize > header.BlockBytes - kParadoxDataBlockHeaderBytes)
        Corrupt(Path, "wrong record size");

    // Limits the walk below to the header, so that a name without its closing zero cannot run on
    // into the data blocks.
    const std::string_view head = Bytes.substr(0, static_cast<size_t>(header.HeaderSize));
    size_t at = modern ? 0x78 : 0x58;
    const size_t nameBytes = version >= kParadoxVersion7 ? kParadoxLongTableNameBytes : kParadoxShortTableNameBytes;
    // The part before the field names: two bytes per field for type and width, 4 for the table
    // name's place, 4 more per field, and the table name. With 3 fields in the newest version this
    // is 120 + 6 + 4 + 12 + 261 = 403.
    const size_t fixed = at + static_cast<size_t>(fieldCount) * 2 + 4 + static_cast<size_t>(fieldCount) * 4 + nameBytes;
    if (fixed > head.size()) Corrupt(Path, "the field list is truncated");
    int recordSize = 0;
    for (int i = 0; i < fieldCount; ++i, at += 2) {
        const uint8_t type = static_cast<uint8_t>(head[at]);
        const int bytes = static_cast<uint8_t>(head[at + 1]);
        if (!IsKnownFieldType(type)) Corrupt(Path, Format("unknown field type %d", static_cast<int>(type)));
        TParadoxField field{"", static_cast<TParadoxFieldType>(type), bytes};
        // The file gives a blob field's full width, while Size means the part kept in the record.
        // A width smaller than the descriptor makes Size negative, which the next check rejects.
        if (IsParadoxBlobType(field.Type)) field.Size = bytes - kParadoxBlobDescriptorBytes;
        // Working the width out again from the type catches a fixed type with a wrong width, such
        // as a long integer of 2 bytes.
        if (bytes < 1 || field.Size < 0 || ParadoxFieldBytes(field) != bytes) Corrupt(Path, "wrong field size");
        recordSize += bytes;
        header.Fields.push_back(std::move(field));
    }
    if (recordSize != header.RecordSize) Corrupt(Path, "the fields do not fill the record");
    at = fixed;
    // The names follow in field order, each ended by a zero byte, so the position of a name
    // decides which field gets it.
    for (TParadoxField& field : header.Fields) {
        const size_t end = head.find('\0', at);
        if (end == std::string_view::npos) Corrupt(Path, "the field names are truncated");
        field.Name = std::string(head.substr(at, end - at));
        at = end + 1;
    }
    return header;
}

// Lays out the header of an empty table so that ParseParadoxDataHeader can read it back.
// PatchParadoxDataHeader has to enter the counts once blocks are written. Raises when the fields
// and their names do not fit in 2048 bytes.
std::string NewParadoxDataHeader(const TParadoxTableDef& Table)
{
    THeaderBytes header(kParadoxHeaderSize);
    const size_t count = Table.Fields.size();
    // The file type follows from the key, 0 with one and 2 without, and blocks are 4 KB.
    PutCommonHeader(header, RecordSizeOf(Table), Table.KeyFields > 0 ? 0 : 2, 4, count, Table.KeyFields);
    header.Word(0x12, 12);
    // Not encrypted; the Paradox 4 and later marker that the second encryption word holds.
    header.Long(0x25, 0xFF00FF00);
    header.Byte(0x2D, 2);
    header.Byte(0x2E, 1);
    header.Byte(0x3E, 0x1F);
    header.Byte(0x3F, 0x0F);
    header.Byte(0x56, 0x20);
    // The data header of Paradox 4 and later.
    header.Word(0x58, 0x0100 | kParadoxVersion7);
    header.Word(0x5A, 0x0100 | kParadoxVersion7);
    header.Long(0x60, static_cast<uint32_t>(std::time(nullptr)));
    // One more than the last of the field numbers, which are appended below as 1 to count.
    header.Word(0x64, static_cast<uint16_t>(count + 1));
    header.Word(0x6A, kParadoxDosCodePage);
    header.Byte(0x6C, 1);
    header.Byte(0x6D, 1);

    // From here on the order of the appends is the format: parsing finds the names only by adding
    // up the sizes of the parts before them.
    header.StartAt(0x78);
    // Type and width take one byte each, so a field wider than 255 bytes would be stored with a
    // wrong width.
    for (const TParadoxField& field : Table.Fields)
        header.Append(std::string{static_cast<char>(field.Type), static_cast<char>(ParadoxFieldBytes(field))});
    header.AppendLong(0);  // the table name's place in memory: the engine's own
    for (size_t i = 0; i < count; ++i) header.AppendLong(0);
    header.Append(TableNameBytes(Table.Name + ".db"));
    for (const TParadoxField& field : Table.Fields) header.Append(field.Name + std::string(1, '\0'));
    for (size_t i = 0; i < count; ++i) header.AppendWord(static_cast<uint16_t>(i + 1));
    // The length is given because a string built from the bare literal would stop at the zero
    // byte, which belongs to the entry.
    header.Append(std::string("intl850\0", 8));
    return header.Bytes();
}

// Its records hold the key fields and, after them, the block reference of the entry (block
// number, record count, reserved: three short integers), which the field list leaves out.
std::string NewParadoxIndexHeader(const TParadoxTableDef& Table)
{
    THeaderBytes header(kParadoxHeaderSize);
    int keyBytes = 0;
    for (int i = 0; i < Table.KeyFields; ++i) keyBytes += ParadoxFieldBytes(Table.Fields[static_cast<size_t>(i)]);
    constexpr int kIndexReferenceBytes = 6;
    // For the key of "obinfo" (4 + 30 + 20 = 54 bytes) the index record is 60 bytes long. The
    // block size of 1 KB is a start value that PatchParadoxIndexHeader replaces.
    PutCommonHeader(header, keyBytes + kIndexReferenceBytes, 1, 1, static_cast<size_t>(Table.KeyFields), Table.KeyFields);
    header.Word(0x12, 17);
    header.Byte(0x2C, 102);
    // An index header has no second part, so its field list starts at 0x58 and not at 0x78 as in a
    // data file.
    header.StartAt(0x58);
    for (int i = 0; i < Table.KeyFields; ++i) {
        const TParadoxField& field = Table.Fields[static_cast<size_t>(i)];
        header.Append(std::string{static_cast<char>(field.Type), static_cast<char>(ParadoxFieldBytes(field))});
    }
    header.AppendLong(0);
    header.Append(TableNameBytes(Table.Name + ".db"));
    return header.Bytes();
}

// One block of 4 KB, blobs of up to 2 KB kept in sub-allocated blocks of 64 chunks of 16 bytes.
std::string NewParadoxBlobFile()
{
    // The header fills exactly one block and is all that an empty blob file holds, so the first
    // blob starts at the next block boundary.
    THeaderBytes header(kParadoxBlobBlockBytes);
    header.Byte(0x00, 0);  // the header block
    header.Word(0x01, 1);  // its size in 4 KB blocks
    header.Word(0x03, 1);  // modification count
    const uint8_t fixed[] = {0x82, 0x73, 0x02, 0x00, 0x29, 0x00};
    for (size_t i = 0; i < sizeof fixed; ++i) header.Byte(0x05 + i, fixed[i]);
    header.Word(0x0B, 0x1000);
    header.Word(0x0D, 0x1000);
    header.Byte(0x0F, 0x10);
    header.Word(0x10, 0x0040);
    header.Word(0x12, 0x0800);
    return header.Bytes();
}

// Changes only the counts in an existing header and leaves the field list as it is. Block counts
// are kept in two bytes and the casts drop anything above, so the caller must stay within 65535
// blocks.
void PatchParadoxDataHeader(std::string& Header, const TParadoxBlockCounts& Counts)
{
    PutLong(Header, 0x06, Counts.Records);
    PutWord(Header, 0x0A, static_cast<uint16_t>(Counts.Blocks));
    PutWord(Header, 0x0C, static_cast<uint16_t>(Counts.Blocks));
    // Blocks are numbered from 1, and 0 says that the table has none.
    PutWord(Header, 0x0E, static_cast<uint16_t>(Counts.Blocks > 0 ? 1 : 0));
    PutWord(Header, 0x10, static_cast<uint16_t>(Counts.Blocks));
    PutLong(Header, 0x49, Counts.AutoInc);
    // Before version 5 the field list starts at 0x58, so a time written at 0x60 would overwrite
    // field types.
    if (Header.size() >= 0x64 && static_cast<uint8_t>(Header[0x39]) >= 5)
        PutLong(Header, 0x60, static_cast<uint32_t>(std::time(nullptr)));
}

// RootBlock is where a search begins and Levels is the depth of the tree, so both must match the
// index blocks as written, as must the block size, which is set anew here.
void PatchParadoxIndexHeader(std::string& Header, uint32_t Entries, int Blocks, int RootBlock, int Levels, int BlockKb)
{
    Header.at(0x05) = static_cast<char>(BlockKb);
    PutLong(Header, 0x06, Entries);
    PutWord(Header, 0x0A, static_cast<uint16_t>(Blocks));
    PutWord(Header, 0x0C, static_cast<uint16_t>(Blocks));
    PutWord(Header, 0x0E, static_cast<uint16_t>(Blocks > 0 ? 1 : 0));
    PutWord(Header, 0x10, static_cast<uint16_t>(Blocks));
    PutWord(Header, 0x1E, static_cast<uint16_t>(RootBlock));
    Header.at(0x20) = static_cast<char>(Levels);
}

std::string ParadoxTextToUtf8(std::string_view Text, int CodePage)
{
    return CodePageToUtf8(Text, CodePage);
}

std::string Utf8ToParadoxText(std::string_view Utf8, int CodePage)
{
    return Utf8ToCodePage(Utf8, CodePage);
}

// Bytes must be exactly the field's part of the record, because integers take their width from its
// length. Text and raw bytes are dealt with before the test for null, as that test does not suit
// them.
TParadoxValue DecodeParadoxField(const TParadoxField& Field, std::string_view Bytes, int CodePage)
{
    switch (Field.Type) {
    case TParadoxFieldType::Alpha: {
        // Text that fills its field has no zero byte; find then returns npos and the minimum takes
        // the whole field.
        const std::string_view text = Bytes.substr(0, std::min(Bytes.find('\0'), Bytes.size()));
        // Empty text and null look the same in the file, so an empty string that was stored comes
        // back as null.
        if (text.empty()) return std::monostate{};
        return ParadoxTextToUtf8(text, CodePage);
    }
    case TParadoxFieldType::Bytes:
        // Raw bytes that are all zero are returned as data, since they cannot be told from null.
        return TParadoxBytes{std::string(Bytes)};
    default:
        break;
    }
    if (AllZero(Bytes)) return std::monostate{};
    switch (Field.Type) {
    case TParadoxFieldType::Logical:
        // False is stored as 0x80 and true as 0x81, which leaves the zero byte for null.
        return DecodeInteger(Bytes) != 0 ? int64_t{1} : int64_t{0};
    case TParadoxFieldType::ShortInt:
    case TParadoxFieldType::LongInt:
    case TParadoxFieldType::AutoInc:
        return DecodeInteger(Bytes);
    case TParadoxFieldType::Date:
        // Day 730120 of the format gives 36526, which is 2000-01-01 as a TDateTime.
        return static_cast<double>(DecodeInteger(Bytes)) - kParadoxDateDelta;
    case TParadoxFieldType::Time:
        return static_cast<double>(DecodeInteger(Bytes)) / kMillisecondsPerDay;
    case TParadoxFieldType::Currency:
    case TParadoxFieldType::Number:
        return DecodeDouble(Bytes);
    case TParadoxFieldType::Timestamp:
        return DecodeDouble(Bytes) / kMillisecondsPerDay - kParadoxDateDelta;
    // Blob fields end up here when their bytes are not all zero: their content has to be fetched
    // through ReadParadoxBlobRef and the blob file.
    default:
        throw EDBEngineError(kParadoxErrorInvalidOperation, Format("The field '%s' cannot be read here", Field.Name));
    }
}

// The reverse of DecodeParadoxField; the result always has the field's exact width, so it can
// replace the field's bytes in a record. A value of the wrong kind raises instead of being
// converted, apart from integers and doubles, which stand in for each other where they fit.
std::string EncodeParadoxField(const TParadoxField& Field, const TParadoxValue& Value, int CodePage)
{
    const size_t bytes = static_cast<size_t>(ParadoxFieldBytes(Field));
    if (std::holds_alternative<std::monostate>(Value)) return std::string(bytes, '\0');
    switch (Field.Type) {
    case TParadoxFieldType::Alpha: {
        const auto* text = std::get_if<std::string>(&Value);
        if (!text) DoesNotFit(Field);
        // Converted first and cut afterwards, since the width counts bytes of the code page. Text
        // that is too long is shortened without an error, unlike raw bytes, which raise.
        std::string stored = Utf8ToParadoxText(*text, CodePage).substr(0, bytes);
        stored.resize(bytes, '\0');
        return stored;
    }
    case TParadoxFieldType::Bytes: {
        const auto* data = std::get_if<TParadoxBytes>(&Value);
        if (!data || data->Data.size() > bytes) DoesNotFit(Field);
        std::string stored = data->Data;
        stored.resize(bytes, '\0');
        return stored;
    }
    case TParadoxFieldType::Logical:
        return EncodeInteger(Field, IntegerOf(Field, Value) != 0 ? 1 : 0, 1);
    case TParadoxFieldType::ShortInt:
    case TParadoxFieldType::LongInt:
    case TParadoxFieldType::AutoInc:
        return EncodeInteger(Field, IntegerOf(Field, Value), static_cast<int>(bytes));
    case TParadoxFieldType::Date:
        // The time of day is dropped: 36526.75 becomes day 730120. Rounding down, not towards
        // zero, keeps this right for dates before 1899-12-30 too.
        return EncodeInteger(Field, static_cast<int64_t>(std::floor(NumberOf(Field, Value) + kParadoxDateDelta)), 4);
    case TParadoxFieldType::Time: {
        // Only the part within the day is stored, so a full time stamp can be passed: 36526.5
        // gives 43200000 milliseconds, which is noon.
        const double day = NumberOf(Field, Value);
        return EncodeInteger(Field, std::llround((day - std::floor(day)) * kMillisecondsPerDay), 4);
    }
    case TParadoxFieldType::Currency:
    case TParadoxFieldType::Number:
        return EncodeDouble(NumberOf(Field, Value));
    case TParadoxFieldType::Timestamp:
        // Whole milliseconds, as the format keeps them.
        return EncodeDouble(std::round((NumberOf(Field, Value) + kParadoxDateDelta) * kMillisecondsPerDay));
    default:
        DoesNotFit(Field);
    }
}

// The descriptor takes the last bytes of the field, behind the part kept in the record. With 138
// bytes kept, the offset is at 138, the length at 142 and the modification count at 146.
// FieldBytes must be a whole blob field, as a shorter string would make the position wrap around.
TParadoxBlobRef ReadParadoxBlobRef(std::string_view FieldBytes)
{
    const size_t at = FieldBytes.size() - kParadoxBlobDescriptorBytes;
    return {LongAt(FieldBytes, at), LongAt(FieldBytes, at + 4), WordAt(FieldBytes, at + 8)};
}

// Leaves the bytes in front of the descriptor alone, so the caller fills in the part kept in the
// record separately.
void WriteParadoxBlobRef(std::string& FieldBytes, const TParadoxBlobRef& Ref)
{
    const size_t at = FieldBytes.size() - kParadoxBlobDescriptorBytes;
    PutLong(FieldBytes, at, Ref.Offset);
    PutLong(FieldBytes, at + 4, Ref.Length);
    PutWord(FieldBytes, at + 8, Ref.Modification);
}

}  // namespace orbenta
