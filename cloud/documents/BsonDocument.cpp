/*
 * Turns a stream into handler calls and handler calls into a stream, with one object for each
 * document. A reader takes the size when it is built, then ReadElements walks the elements and the
 * handler calls back into the same reader for the values. The stream's position is the state they
 * share: it shows how much of the document is used and whether a handler took its value, so a
 * handler must read a value whole or not at all. The writer leaves room for the size, runs its
 * handler and goes back to fill it in, so its stream must allow repositioning.
 */
#include "cloud/documents/BsonDocument.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "cloud/documents/DocumentErrors.h"

namespace orbenta {

namespace {

// A document's size counts its size field and its end byte.
constexpr int32_t BsonEmptyDocumentSize = 5;
// Long texts are read in pieces, so a length a damaged stream cannot back allocates no more
// than the bytes really there.
constexpr int64_t BsonReadPiece = 64 * 1024;

[[noreturn]] void BsonFail(std::string Message) { throw EBsonReadError(std::move(Message)); }

// Starts at the last byte, the most significant one: 10 01 00 00 (hex) gives 0x110, which is 272.
// Four bytes are not sign-extended here, so FF FF FF FF gives 4294967295 and turns into -1 through
// the caller's cast to int32_t.
int64_t BsonLittleEndian(const uint8_t* Bytes, int Count)
{
    uint64_t value = 0;
    for (int i = Count - 1; i >= 0; --i) value = (value << 8) | Bytes[i];
    return static_cast<int64_t>(value);
}

// The inverse of BsonLittleEndian: 272 in four bytes becomes 10 01 00 00 (hex). Bits above Count
// bytes are dropped, so callers check the range first.
void BsonPutLittleEndian(uint8_t* Bytes, uint64_t Value, int Count)
{
    for (int i = 0; i < Count; ++i) Bytes[i] = static_cast<uint8_t>(Value >> (8 * i));
}

}  // namespace

TBsonDocumentReader::TBsonDocumentReader(TStream& Stream, std::string Path, TObject* User, TBsonElementHandler Handler,
                                         int64_t EndLimit)
    : stream_(Stream), start_(Stream.Position()), handler_(std::move(Handler)), user_(User), path_(std::move(Path))
{
    // Checked before the read, so that an embedded document cannot take its size from bytes behind
    // its parent.
    if (EndLimit >= 0 && start_ + 4 > EndLimit) BsonFail(BsonErrors::DocumentSizeOverrun());
    uint8_t bytes[4];
    if (stream_.Read(bytes, 4) != 4) BsonFail(BsonErrors::DocumentSizeOverrun());
    size_ = static_cast<int32_t>(BsonLittleEndian(bytes, 4));
    if (size_ < BsonEmptyDocumentSize) BsonFail(BsonErrors::InvalidDocumentSize(size_));
    // The size counts from its own first byte, so a document of 16 bytes starting at position 100
    // ends at 116.
    end_ = start_ + size_;
    if (EndLimit >= 0 && end_ > EndLimit) BsonFail(BsonErrors::DocumentSizeOverrun());
}

void TBsonDocumentReader::ReadElements()
{
    count_ = 0;
    while (true) {
        std::string name;
        const uint8_t type = ReadElement(name);
        if (type == BsonTypes::End) break;
        // Remembered so that the comparison after the handler shows whether it read anything.
        const int64_t valueStart = stream_.Position();
        if (type != BsonTypes::Null && handler_) {
            try {
                handler_(*this, name, user_, type);
            } catch (const ELoadBsonItemException&) {
                throw;
            } catch (const std::exception& e) {
                throw ELoadBsonItemException::ForElement(path_ + "\\" + name, count_, e.what());
            }
        }
        // An unmoved position means that the value is still unread: there was no handler, or it
        // ignored the element. For null and other types without a value SkipValue moves nothing.
        if (stream_.Position() == valueStart) SkipValue(name, type);
        // Null elements count too, so the index in an error is the element's zero-based place in
        // the document.
        ++count_;
    }
    // What follows the end byte would otherwise be read as the parent's next elements.
    if (stream_.Position() != end_) BsonFail(BsonErrors::DocumentEndMismatch(path_));
}

void TBsonDocumentReader::ReadExact(std::string_view Name, void* Buffer, int64_t Count)
{
    // Bounds the read by the document, not the stream: with a size of 16 and 12 bytes used, a
    // request for 8 raises before a byte is read.
    if (Count < 0 || Consumed() + Count > size_) BsonFail(BsonErrors::ReadPastDocument(Name));
    auto* bytes = static_cast<uint8_t*>(Buffer);
    // A stream may return fewer bytes than asked, so the loop goes on until all have come; 0 or
    // less means that the stream ended early.
    for (int64_t done = 0; done < Count;) {
        const int64_t n = stream_.Read(bytes + done, Count - done);
        if (n <= 0) BsonFail(BsonErrors::ReadPastStream(Name));
        done += n;
    }
}

uint8_t TBsonDocumentReader::ReadByte(std::string_view Name)
{
    uint8_t value = 0;
    ReadExact(Name, &value, 1);
    return value;
}

int32_t TBsonDocumentReader::ReadInt32(std::string_view Name)
{
    uint8_t bytes[4];
    ReadExact(Name, bytes, 4);
    return static_cast<int32_t>(BsonLittleEndian(bytes, 4));
}

int64_t TBsonDocumentReader::ReadRawInt64(std::string_view Name)
{
    uint8_t bytes[8];
    ReadExact(Name, bytes, 8);
    return BsonLittleEndian(bytes, 8);
}

std::string TBsonDocumentReader::ReadCString(std::string_view Name)
{
    std::string text;
    while (true) {
        char c = 0;
        // The limit is tested for each byte, so a name without its zero byte stops at the
        // document's end instead of running into what follows.
        if (Consumed() + 1 > size_ || stream_.Read(&c, 1) != 1) BsonFail(BsonErrors::CStringPastDocument(Name));
        if (c == 0) return text;
        text += c;
    }
}

uint8_t TBsonDocumentReader::ReadElement(std::string& Name)
{
    const uint8_t type = ReadByte("BSON element type");
    // The end byte has no name behind it; reading one would consume bytes that belong to the
    // parent.
    Name = type == BsonTypes::End ? std::string() : ReadCString("BSON element name");
    return type;
}

double TBsonDocumentReader::ReadDouble(std::string_view Name)
{
    const int64_t bits = ReadRawInt64(Name);
    double value = 0;
    // Copies the bit pattern; a cast would convert the integer's value instead.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string TBsonDocumentReader::ReadString(std::string_view Name, uint8_t ElementType)
{
    CheckType(Name, BsonTypes::String, ElementType);
    // The stored length includes the zero byte: "abc" has length 4, of which the loop reads 3 and
    // the last ReadByte the zero. A length below 1 gives empty text and takes nothing beyond the
    // length field.
    const int32_t length = ReadInt32(Name);
    if (length < 1) return {};
    // The text with its zero byte and the document's end byte must fit.
    if (length > 1 && stream_.Position() + length + 1 > end_) BsonFail(BsonErrors::StringTooLarge(Name, length));
    std::string text;
    // The text grows by one piece at a time, each filled before the next is added. If the sizes
    // claim 1 GB but 100 KB are there, the second piece fails with the text at 128 KB.
    for (int64_t left = length - 1; left > 0;) {
        const int64_t piece = std::min(left, BsonReadPiece);
        const size_t done = text.size();
        text.resize(done + static_cast<size_t>(piece));
        ReadExact(Name, text.data() + done, piece);
        left -= piece;
    }
    if (ReadByte(Name) != 0) BsonFail(BsonErrors::StringNotTerminated(Name));
    return text;
}

bool TBsonDocumentReader::ReadBoolean(std::string_view Name, uint8_t ElementType)
{
    CheckType(Name, BsonTypes::Boolean, ElementType);
    return ReadByte(Name) == 1;
}

int64_t TBsonDocumentReader::ReadDateTime(std::string_view Name, uint8_t ElementType)
{
    // Dates and int64 values have the same eight bytes, so the type check is what keeps one from
    // being read as the other.
    CheckType(Name, BsonTypes::DateTime, ElementType);
    return ReadRawInt64(Name);
}

int64_t TBsonDocumentReader::ReadInt64(std::string_view Name, uint8_t ElementType)
{
    CheckType(Name, BsonTypes::Int64, ElementType);
    return ReadRawInt64(Name);
}

void TBsonDocumentReader::CheckType(std::string_view Name, uint8_t Expected, uint8_t Actual)
{
    // Callers check before reading, so on a mismatch the stream still stands at the start of the
    // value.
    if (Expected != Actual) BsonFail(BsonErrors::WrongType(Name, Actual, Expected));
}

void TBsonDocumentReader::SkipBytes(std::string_view Name, int64_t Count)
{
    if (Count < 0 || Consumed() + Count > size_) BsonFail(BsonErrors::SkipPastDocument(Name));
    const int64_t streamSize = stream_.Size();
    // Seeking might not notice the end of the stream as a read does, so the target is compared
    // with the stream's size first. A negative size leaves this test out.
    if (streamSize >= 0 && stream_.Position() + Count > streamSize) BsonFail(BsonErrors::SkipPastStream(Name));
    stream_.Seek(Count, TSeekOrigin::soCurrent);
}

// The length already includes the zero byte, so nothing is added to it.
void TBsonDocumentReader::SkipString(std::string_view Name) { SkipBytes(Name, ReadInt32(Name)); }

void TBsonDocumentReader::SkipDocument(std::string_view Name)
{
    const int32_t size = ReadInt32(Name);
    // A size below the empty document's would move the stream backwards.
    if (size < BsonEmptyDocumentSize) BsonFail(BsonErrors::InvalidDocumentSize(size));
    // The size includes its own four bytes, which are already read. An empty document of 5 leaves
    // 1 byte to pass, its end byte.
    SkipBytes(Name, int64_t(size) - 4);
}

void TBsonDocumentReader::SkipValue(std::string_view Name, uint8_t ElementType)
{
    switch (ElementType) {
    case 1:   // double
    case 9:   // UTC date-time
    case 17:  // timestamp
    case 18:  // int64
        SkipBytes(Name, 8);
        break;
    case 2:   // string
    case 13:  // JavaScript code
    case 14:  // symbol
        SkipString(Name);
        break;
    case 3:  // document
    case 4:  // array
        SkipDocument(Name);
        break;
    case 5: {  // binary: length, subtype, bytes
        const int32_t length = ReadInt32(Name);
        if (length < 0) BsonFail(BsonErrors::SkipPastDocument(Name));
        // The length leaves out the subtype byte, hence the 1: a binary of 3 bytes passes 4. The
        // sum is made in 64 bits so that the largest length does not overflow.
        SkipBytes(Name, int64_t(length) + 1);
        break;
    }
    case 7:  // object id
        SkipBytes(Name, 12);
        break;
    case 8:  // boolean
        SkipBytes(Name, 1);
        break;
    case 11:  // regular expression: pattern and options
        ReadCString(Name);
        ReadCString(Name);
        break;
    case 12:  // database pointer: a string and an object id
        SkipString(Name);
        SkipBytes(Name, 12);
        break;
    case 15:  // code with scope: total length, code string, scope document
        // The total is read just to get past it; the code string and the scope document carry
        // their own lengths.
        ReadInt32(Name);
        SkipString(Name);
        SkipDocument(Name);
        break;
    case 16:  // int32
        SkipBytes(Name, 4);
        break;
    case 19:  // decimal128
        SkipBytes(Name, 16);
        break;
    default:  // null, undefined, min and max key and unknown types carry no value
        break;
    }
}

void TBsonDocumentReader::ReadEmbedded(std::string_view Name, TObject* User, TBsonElementHandler Handler)
{
    // Passing this document's end as the limit makes an embedded size that runs past it fail in
    // the constructor, before any element is read.
    TBsonDocumentReader embedded(stream_, path_ + "\\" + std::string(Name), User, std::move(Handler), end_);
    embedded.ReadElements();
}

void TBsonDocumentReader::ReadDocument(std::string_view Name, uint8_t ElementType, TObject* User,
                                       TBsonElementHandler Handler)
{
    CheckType(Name, BsonTypes::Document, ElementType);
    ReadEmbedded(Name, User, std::move(Handler));
}

void TBsonDocumentReader::ReadArray(std::string_view Name, uint8_t ElementType, TObject* User,
                                    TBsonElementHandler Handler)
{
    CheckType(Name, BsonTypes::Array, ElementType);
    ReadEmbedded(Name, User, std::move(Handler));
}

TBsonDocumentWriter::TBsonDocumentWriter(TStream& Stream, TObject* User, TBsonDocumentHandler Handler)
    : stream_(Stream), handler_(std::move(Handler)), user_(User)
{
}

void TBsonDocumentWriter::WriteDocument()
{
    start_ = stream_.Position();
    // The size is unknown until the handler has run, so four zero bytes hold its place.
    const uint8_t placeholder[4] = {};
    stream_.WriteBuffer(placeholder, 4);
    // Embedded writers work on the same stream inside this call. Each fills in its own size and
    // returns to its end, so the elements that follow land in the right place. Without a handler
    // the result is the empty document of 5 bytes.
    if (handler_) handler_(*this, user_);
    const uint8_t end = 0;
    stream_.WriteBuffer(&end, 1);
    const int64_t after = stream_.Position();
    const int64_t size = after - start_;
    if (size > std::numeric_limits<int32_t>::max()) throw EWriteError("BSON document is too large");
    uint8_t bytes[4];
    BsonPutLittleEndian(bytes, static_cast<uint64_t>(size), 4);
    stream_.SetPosition(start_);
    stream_.WriteBuffer(bytes, 4);
    // Back behind the end byte, where an enclosing writer goes on.
    stream_.SetPosition(after);
}

void TBsonDocumentWriter::WriteHeader(uint8_t ElementType, std::string_view Name)
{
    // A zero byte inside the name would end it early and shift every later element.
    if (Name.find('\0') != std::string_view::npos) throw EWriteError("BSON element name holds a zero byte");
    // The name check comes before this first write, so a refused name leaves the stream as it was.
    stream_.WriteBuffer(&ElementType, 1);
    stream_.WriteBuffer(Name.data(), static_cast<int64_t>(Name.size()));
    const uint8_t end = 0;
    stream_.WriteBuffer(&end, 1);
}

void TBsonDocumentWriter::WriteDouble(std::string_view Name, double Value)
{
    WriteHeader(BsonTypes::Double, Name);
    uint64_t bits = 0;
    std::memcpy(&bits, &Value, sizeof bits);
    uint8_t bytes[8];
    BsonPutLittleEndian(bytes, bits, 8);
    stream_.WriteBuffer(bytes, 8);
}

void TBsonDocumentWriter::WriteString(std::string_view Name, std::string_view Text)
{
    // Equality is refused too, since the stored length is one more than the text and must fit an
    // int32_t. The test precedes the header, so a refused text leaves no half-written element.
    if (Text.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw EWriteError("BSON string is too large");
    WriteHeader(BsonTypes::String, Name);
    uint8_t bytes[4];
    // The length is what delimits the text, so zero bytes inside it are kept, unlike in a name.
    BsonPutLittleEndian(bytes, Text.size() + 1, 4);
    stream_.WriteBuffer(bytes, 4);
    stream_.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
    const uint8_t end = 0;
    stream_.WriteBuffer(&end, 1);
}

void TBsonDocumentWriter::WriteBoolean(std::string_view Name, bool Value)
{
    WriteHeader(BsonTypes::Boolean, Name);
    const uint8_t byte = Value ? 1 : 0;
    stream_.WriteBuffer(&byte, 1);
}

void TBsonDocumentWriter::WriteInt64(std::string_view Name, int64_t Value)
{
    WriteHeader(BsonTypes::Int64, Name);
    uint8_t bytes[8];
    BsonPutLittleEndian(bytes, static_cast<uint64_t>(Value), 8);
    stream_.WriteBuffer(bytes, 8);
}

void TBsonDocumentWriter::WriteNull(std::string_view Name) { WriteHeader(BsonTypes::Null, Name); }

void TBsonDocumentWriter::WriteArray(std::string_view Name, TObject* User, TBsonDocumentHandler Handler)
{
    // An array is written as a document with another type byte. The element names come from the
    // handler; nothing here numbers them.
    WriteHeader(BsonTypes::Array, Name);
    TBsonDocumentWriter(stream_, User, std::move(Handler)).WriteDocument();
}

void TBsonDocumentWriter::WriteDocument(std::string_view Name, TObject* User, TBsonDocumentHandler Handler)
{
    WriteHeader(BsonTypes::Document, Name);
    TBsonDocumentWriter(stream_, User, std::move(Handler)).WriteDocument();
}

}  // namespace orbenta
