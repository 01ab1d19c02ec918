#include "installers/db_setup/ParadoxTableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr int kParadoxHeaderSize = 0x0800;
constexpr uint8_t kParadoxVersion7 = 0x0C;
constexpr uint16_t kParadoxDosCodePage = 850;
// Bytes of a table name in the header of a Paradox 7 file.
constexpr size_t kParadoxTableNameBytes = 261;
// A blob field keeps 10 bytes of its own (offset, length, modification count) after the part
// kept inside the record.
constexpr int kParadoxBlobDescriptorBytes = 10;
constexpr size_t kParadoxBlobBlockBytes = 4096;

class TParadoxHeader {
public:
    explicit TParadoxHeader(size_t Size) : bytes_(Size, '\0') {}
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
    // Appends at the write position (after the fixed part).
    void Append(const std::string& Bytes)
    {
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

void WriteNewParadoxFile(const std::string& Path, const std::string& Bytes)
{
    const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) throw EFCreateError::ForFile(Path, SysErrorMessage(errno));
    size_t done = 0;
    while (done < Bytes.size()) {
        const ssize_t wrote = ::write(fd, Bytes.data() + done, Bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            const int error = errno;
            ::close(fd);
            throw EFCreateError::ForFile(Path, SysErrorMessage(error));
        }
        done += static_cast<size_t>(wrote);
    }
    if (::close(fd) != 0) throw EFCreateError::ForFile(Path, SysErrorMessage(errno));
}

bool IsParadoxBlob(TParadoxFieldType Type)
{
    return Type == TParadoxFieldType::Memo || Type == TParadoxFieldType::Blob || Type == TParadoxFieldType::Graphic;
}

std::string ParadoxTableNameBytes(const std::string& FileName)
{
    std::string name = FileName.substr(0, kParadoxTableNameBytes - 1);
    name.resize(kParadoxTableNameBytes, '\0');
    return name;
}

// The fixed part every file of a table shares.
void PutCommonParadoxHeader(TParadoxHeader& Header, int RecordSize, uint8_t FileType, uint8_t BlockKb,
                            size_t FieldCount, int KeyFields)
{
    Header.Word(0x00, static_cast<uint16_t>(RecordSize));
    Header.Word(0x02, kParadoxHeaderSize);
    Header.Byte(0x04, FileType);
    Header.Byte(0x05, BlockKb);
    Header.Word(0x21, static_cast<uint16_t>(FieldCount));
    Header.Word(0x23, static_cast<uint16_t>(KeyFields));
    Header.Byte(0x39, kParadoxVersion7);
}

std::string ParadoxDataFile(const TParadoxTableDef& Table, int RecordSize)
{
    TParadoxHeader header(kParadoxHeaderSize);
    const size_t count = Table.Fields.size();
    PutCommonParadoxHeader(header, RecordSize, Table.KeyFields > 0 ? 0 : 2, 4, count, Table.KeyFields);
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
    header.Word(0x64, static_cast<uint16_t>(count + 1));
    header.Word(0x6A, kParadoxDosCodePage);
    header.Byte(0x6C, 1);
    header.Byte(0x6D, 1);

    header.StartAt(0x78);
    for (const TParadoxField& field : Table.Fields)
        header.Append(std::string{static_cast<char>(field.Type), static_cast<char>(ParadoxFieldBytes(field))});
    header.AppendLong(0);  // the table name's place in memory: the engine's own
    for (size_t i = 0; i < count; ++i) header.AppendLong(0);
    header.Append(ParadoxTableNameBytes(Table.Name + ".db"));
    for (const TParadoxField& field : Table.Fields) header.Append(field.Name + std::string(1, '\0'));
    for (size_t i = 0; i < count; ++i) header.AppendWord(static_cast<uint16_t>(i + 1));
    header.Append(std::string("intl850\0", 8));
    return header.Bytes();
}

// The primary index of an empty table. Its records hold the key fields and, after them, the
// block reference of the entry (block number, record count, reserved: three short integers),
// which the field list leaves out.
std::string ParadoxPrimaryIndexFile(const TParadoxTableDef& Table)
{
    TParadoxHeader header(kParadoxHeaderSize);
    int keyBytes = 0;
    for (int i = 0; i < Table.KeyFields; ++i) keyBytes += ParadoxFieldBytes(Table.Fields[static_cast<size_t>(i)]);
    constexpr int kIndexReferenceBytes = 6;
    PutCommonParadoxHeader(header, keyBytes + kIndexReferenceBytes, 1, 1, static_cast<size_t>(Table.KeyFields),
                           Table.KeyFields);
    header.Word(0x12, 17);
    header.Byte(0x2C, 102);
    header.StartAt(0x58);
    for (int i = 0; i < Table.KeyFields; ++i) {
        const TParadoxField& field = Table.Fields[static_cast<size_t>(i)];
        header.Append(std::string{static_cast<char>(field.Type), static_cast<char>(ParadoxFieldBytes(field))});
    }
    header.AppendLong(0);
    header.Append(ParadoxTableNameBytes(Table.Name + ".db"));
    return header.Bytes();
}

// A blob file with its header block and no blobs: one block of 4 KB, blobs of up to 2 KB kept
// in sub-allocated blocks of 64 chunks of 16 bytes.
std::string ParadoxBlobFile()
{
    TParadoxHeader header(kParadoxBlobBlockBytes);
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

}  // namespace

int ParadoxFieldBytes(const TParadoxField& Field)
{
    switch (Field.Type) {
    case TParadoxFieldType::Alpha:
        return Field.Size;
    case TParadoxFieldType::ShortInt:
        return 2;
    case TParadoxFieldType::LongInt:
    case TParadoxFieldType::AutoInc:
        return 4;
    case TParadoxFieldType::Number:
    case TParadoxFieldType::Timestamp:
        return 8;
    case TParadoxFieldType::Memo:
    case TParadoxFieldType::Blob:
    case TParadoxFieldType::Graphic:
        return Field.Size + kParadoxBlobDescriptorBytes;
    }
    return 0;
}

void WriteParadoxTable(const std::string& Folder, const TParadoxTableDef& Table)
{
    int recordSize = 0;
    bool blobs = false;
    for (const TParadoxField& field : Table.Fields) {
        const int bytes = ParadoxFieldBytes(field);
        if (bytes < 1 || bytes > 255) throw Exception("The Paradox field " + field.Name + " has no valid size");
        recordSize += bytes;
        blobs = blobs || IsParadoxBlob(field.Type);
    }
    const std::string base = IncludeTrailingPathDelimiter(Folder) + Table.Name;
    WriteNewParadoxFile(base + ".db", ParadoxDataFile(Table, recordSize));
    if (Table.KeyFields > 0) WriteNewParadoxFile(base + ".px", ParadoxPrimaryIndexFile(Table));
    if (blobs) WriteNewParadoxFile(base + ".mb", ParadoxBlobFile());
}

}  // namespace orbenta
