/*
 * Turns values into a byte stream of tagged fields and back. A field is a header (a 32-bit size, a
 * 16-bit id, an eight-byte name) followed by its payload. When the payload length is known
 * beforehand, the header is written complete; a string list gets a placeholder size that EndRecord
 * patches afterwards. A reader calls ReadFieldHeader, then reads the payload, then SeekToFieldEnd
 * or HandleUnknownField moves past what is left. These calls share one stream position, so reads
 * must follow the stored order, and FieldHeaderMode must be the same for reading as it was for
 * writing.
 */
#include "model/fields/FieldStream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLangIntf.h"
#include "foundation/util/CursorStack.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

// Days from 0001-01-01 (day 1) to the date-time epoch 1899-12-30.
constexpr double DateTimeOffset = 693594.0;
// A short string stores its length in one byte, so 255 bytes is the longest it can hold.
constexpr size_t ShortStringMax = 255;
// The id is looked up when a language interface is given; the English text below serves when there
// is none.
constexpr int32_t UnknownFieldTextId = 297;
constexpr const char* UnknownFieldText = "Unknown field type in data: '%s'";

// Name goes into the eight-byte name part of the header; a shorter one such as "PHGUID" is padded
// there with two zero bytes.
struct TFieldDef {
    int16_t Id;
    const char* Name;
};

// Both id and name end up in stored data, so changing an entry changes what is written from then
// on. The id is the key: "MEASIANG" is listed under 426 and again under 445, so a name alone does
// not identify a field. Reading a header does not consult this table.
constexpr TFieldDef FieldDefs[] = {
    {100, "TRANDATA"},
    {101, "TDPATPKG"},
    {102, "TRANDAT2"},
    {200, "PHDBDATA"},
    {201, "PHDMUPDX"},
    {202, "PHDMUPDY"},
    {203, "PHDZOOMF"},
    {204, "PHDENHTP"},
    {205, "PHDPARMA"},
    {206, "PHDPARMB"},
    {207, "PHDPARMC"},
    {208, "PHDPARMD"},
    {209, "PHDPOCKX"},
    {210, "PHDPOCKS"},
    {211, "PHDBDAT2"},
    {212, "PHDSTFT"},
    {213, "PHDSTFA"},
    {214, "PHDSTFE"},
    {215, "PHDSRID"},
    {216, "PHDBDAT3"},
    {217, "PHDSECOP"},
    {300, "PHDATA"},
    {301, "PhotoID"},
    {302, "PHCRDATE"},
    {303, "PHCHDATE"},
    {304, "TOOTHPOS"},
    {305, "PHNOTES"},
    {306, "PHDIAGN"},
    {307, "PHFLAGS"},
    {308, "PHGUID"},
    {309, "PHIMGST"},
    {310, "PHIMGDOC"},
    {400, "MEASDATA"},
    {401, "MEASITEM"},
    {402, "MEASIRCT"},
    {403, "MEASITXT"},
    {404, "MEASNONE"},
    {405, "MEASDOT"},
    {406, "MEASTEXT"},
    {407, "MEASLINE"},
    {408, "MEASENDO"},
    {409, "MEASBLPS"},
    {410, "MEASTYPE"},
    {411, "MEASFLEN"},
    {412, "MEASASLN"},
    {413, "MEASEFLG"},
    {414, "MEASSDST"},
    {415, "MEASSLPS"},
    {416, "MEASSTPS"},
    {417, "MEASLSEQ"},
    {418, "MEASLSPT"},
    {419, "MEASLSMX"},
    {420, "MEASLSNL"},
    {421, "MEASANGL"},
    {422, "MEASAPTS"},
    {423, "MEASLINH"},
    {424, "MEASLSNE"},
    {425, "MEASLSRL"},
    {426, "MEASIANG"},
    {427, "MEASIAPT"},
    {428, "MEASIAIL"},
    {429, "MEASCDOT"},
    {430, "MEASDOTP"},
    {431, "MEASDOTT"},
    {432, "MEASDTTX"},
    {433, "MEASTOML"},
    {434, "MEASTOMR"},
    {435, "MEASLOCK"},
    {436, "MEASAREA"},
    {437, "MEASARPT"},
    {438, "MEASARCL"},
    {439, "MEASARVA"},
    {440, "MEASARCP"},
    {441, "MEASIDEN"},
    {442, "MEASIDPT"},
    {443, "MEASIMPL"},
    {444, "MEASICP"},
    {445, "MEASIANG"},
    {446, "MEASIDAT"},
    {447, "MEASRECT"},
    {448, "MEASELPS"},
    {449, "MEASARRO"},
    {450, "MEASLNWD"},
    {451, "MEASLNCL"},
    {502, "DENTTNOT"},
    {503, "DENTCLID"},
    {504, "DENTCIDL"},
    {600, "DENTDATA"},
    {601, "DENTNAME"},
    {602, "DENTDESC"},
    {603, "DENTSTRT"},
    {604, "DENTZIP"},
    {605, "DENTCITY"},
    {606, "DENTCNTR"},
    {607, "DENTPHON"},
    {608, "DENTFAX"},
    {609, "DENTEML"},
    {700, "PATDATA"},
    {701, "PATID"},
    {702, "PATSID"},
    {703, "PATFNAM"},
    {704, "PATLNAM"},
    {705, "PATSTRT"},
    {706, "PATZIP"},
    {707, "PATCITY"},
    {708, "PATCNTRY"},
    {709, "PATPHON"},
    {710, "PATFAX"},
    {711, "PATEMAIL"},
    {712, "PATBDATE"},
    {713, "PATGENDR"},
    {714, "PATNOTES"},
    {715, "PATSOFI"},
    {716, "PATSTATM"},
    {717, "PATORDNM"},
    {718, "PATDIAGN"},
    {719, "PATSTAT"},
    {720, "PATXFLDS"},
    {721, "PATCHLD"},
    {800, "PATDBDAT"},
    {801, "PATLVT"},
    {802, "PATLV"},
    {803, "PATLVIDS"},
    {804, "PATXRRGS"},
    {805, "PATIORGS"},
    {806, "PATDBDA2"},
    {807, "PATSVIDA"},
    {900, "PHLIST"},
    {901, "PHLDATA"},
    {902, "PHLIMAGE"},
    {903, "PHLIMGT"},
    {904, "PHLIMGS"},
    {1000, "PATLIST"},
    {1001, "PATPKG"},
    {1100, "TRLIST"},
    {1101, "TRITEM"},
    {1200, "RNAME"},
    {1201, "RBEGIN"},
    {1202, "REND"},
    {1300, "PGDLIST"},
    {1301, "PGDITEM"},
    {1400, "PACLIST"},
    {1401, "PACITEM"},
    {1402, "PACFLID"},
    {1403, "PACLOCV"},
    {1404, "PACREMV"},
    {1500, "CKSLIST"},
    {1501, "CKSITEM"},
    {1502, "CHKSPID"},
    {1503, "CKSCHKS"},
};

// The stored bytes of a text: ANSI, cut to MaxBytes on a character boundary.
std::string AnsiBytes(std::string_view Text, size_t MaxBytes)
{
    // The limit counts stored bytes, so the conversion comes first: 200 letters "é" take 400 bytes
    // in UTF-8 but 200 in a single-byte code page, and are then kept whole.
    std::string bytes = Utf8ToAnsi(Text);
    if (bytes.size() <= MaxBytes) return bytes;
    // With UTF-8 as the code page, a plain cut could split a character of several bytes.
    if (AnsiCodePage() == CodePageUtf8) return TruncateUtf8(bytes, MaxBytes);
    bytes.resize(MaxBytes);
    return bytes;
}

}  // namespace

// An eight-character name such as "TRANDATA" fills the stored bytes with no terminating zero, so
// the search for the end is bounded by the size of the array.
std::string TFieldHeader::NameText() const
{
    return std::string(Name, strnlen(Name, sizeof(Name)));
}

// Raises for an id that is not in the table, so a field must be listed there before it can be
// written.
std::string GetFldDefName(int32_t Id)
{
    for (const TFieldDef& def : FieldDefs) {
        if (def.Id == Id) return def.Name;
    }
    throw Exception(Format("Invalid parameter in GetFldDefName[%d]", Id));
}

TStringList TextToLines(std::string_view Text)
{
    TStringList lines;
    lines.SetText(Text);
    return lines;
}

// The last line gets its line break too: the lines "a" and "b" give "a\r\nb\r\n", and an empty
// list gives an empty text.
std::string LinesToText(const TStringList& Lines)
{
    std::string text;
    for (int i = 0; i < Lines.Count(); ++i) text += Lines[i] + "\r\n";
    return text;
}

// ---- TObFieldsStream ----

TObFieldsStream::TObFieldsStream(TStream& Stream, const THvxLangIntf* Lang, bool ShowMessages)
    : stream_(&Stream), lang_(Lang), showMessages_(ShowMessages)
{
}

// Takes ownership of the stream, while the other constructor only borrows one that must outlive
// this object. stream_ is set from owned_, so owned_ has to be declared before it in the class.
TObFieldsStream::TObFieldsStream(std::unique_ptr<TStream> Stream, const THvxLangIntf* Lang, bool ShowMessages)
    : owned_(std::move(Stream)), stream_(owned_.get()), lang_(Lang), showMessages_(ShowMessages)
{
}

TObFieldsStream::~TObFieldsStream() = default;

std::string TObFieldsStream::ContextText() const
{
    return context_ ? context_->GetText() : std::string();
}

// A position beyond the end counts as nothing left, so the length checks that use this never
// compare against a negative number.
int64_t TObFieldsStream::Remaining() const
{
    return std::max<int64_t>(0, stream_->Size() - stream_->Position());
}

// Size is the length of the payload alone. The result is the position where the header starts,
// which EndRecord needs for patching the size.
int64_t TObFieldsStream::WriteFieldHeader(int32_t Size, int16_t Id)
{
    // Looked up before anything is written, so an unlisted id raises without leaving half a header
    // in the stream.
    const std::string name = GetFldDefName(Id);
    const int64_t position = GetPosition();
    char nameBytes[8] = {};
    std::memcpy(nameBytes, name.data(), std::min(name.size(), sizeof(nameBytes)));
    // In New mode the stored size counts the header as well: an integer field stores 4 +
    // FieldHeaderSize there, and plain 4 otherwise.
    WriteInt(FieldHeaderMode == TFieldHeaderMode::New ? Size + FieldHeaderSize : Size);
    WriteWord(Id);
    WriteBuffer(nameBytes, sizeof(nameBytes));
    return position;
}

// Closes a record whose length was unknown when its header was written. The size stored is the
// distance from the header's start to the current position: a header at 100 and an end at 130
// store 30. The stream must be seekable and stand at the record's end when this is called.
void TObFieldsStream::EndRecord(int64_t HeaderPosition)
{
    const int64_t end = GetPosition();
    SetPosition(HeaderPosition);
    WriteInt(static_cast<int32_t>(end - HeaderPosition));
    // Back to the end, or the next field would overwrite the payload just written.
    SetPosition(end);
}

// Leaves the stream at the first payload byte and returns the position where the field ends, which
// the caller keeps for SeekToFieldEnd.
int64_t TObFieldsStream::ReadFieldHeader(TFieldHeader& Header)
{
    Header.Position = GetPosition();
    Header.Size = ReadInt();
    Header.Id = static_cast<int16_t>(ReadWord());
    ReadBuffer(Header.Name, sizeof(Header.Name));
    const int64_t end = FieldEnd(Header);
    // Refuses a negative size and a field that reaches past the data. A New mode size smaller than
    // the header can pass here; PayloadLength finds it as a negative length.
    if (Header.Size < 0 || end > stream_->Size()) {
        throw EObFieldStreamError(Format("Damaged field data: field '%s' / %d at %d has size %d beyond the end of the data",
                                         Header.NameText(), Header.Id, Header.Position, Header.Size));
    }
    return end;
}

// To be called right after ReadFieldHeader, since the length is compared with the bytes left from
// the current position.
int64_t TObFieldsStream::PayloadLength(const TFieldHeader& Header) const
{
    const int64_t length =
        FieldHeaderMode == TFieldHeaderMode::New ? int64_t(Header.Size) - FieldHeaderSize : int64_t(Header.Size);
    if (length < 0 || length > Remaining()) {
        throw EObFieldStreamError(Format("Damaged field data: field '%s' / %d at %d has a payload of %d bytes",
                                         Header.NameText(), Header.Id, Header.Position, length));
    }
    return length;
}

// Moves forward only. Payload bytes the reader did not take are skipped, while a reader that has
// already gone beyond the field's end gets an error instead of a silent step back.
void TObFieldsStream::SeekToFieldEnd(int64_t End)
{
    if (End < GetPosition() || End > stream_->Size())
        throw EObFieldStreamError(Format("Damaged field data: cannot move from %d to the field end %d", GetPosition(), End));
    SetPosition(End);
}

// Reports a field the caller does not know and skips it. True comes back only when messages are
// shown and the user answers OK; with messages off the result is false. In both cases the stream
// then stands at the field's end.
bool TObFieldsStream::HandleUnknownField(const TFieldHeader& Header, const std::string& ExtraText)
{
    if (Header.Size < FieldHeaderSize) {
        throw EObFieldStreamError(Format("Damaged field data: field '%s' / %d at %d has size %d, smaller than its header",
                                         Header.NameText(), Header.Id, Header.Position, Header.Size));
    }
    // The field reads like "PHNOTES / 305". ExtraText, when given, takes the place of the context
    // text in the brackets.
    const std::string field = Header.NameText() + " / " + std::to_string(Header.Id);
    std::string text = lang_ ? lang_->GetFmt(UnknownFieldTextId, {field}) : Format(UnknownFieldText, field);
    if (!ExtraText.empty())
        text += Format(" (%s)", ExtraText);
    else if (context_)
        text += Format(" (%s)", context_->GetText());

    // The message appears under the default cursor, and the caller's cursor is put back
    // afterwards.
    const TCursor previous = GetScreenCursor();
    SetScreenCursor(crDefault);
    bool goOn = false;
    if (showMessages_) {
        goOn = AppMessageDlg(text, TMsgDlgType::mtInformation, mbOKCancel, 0) == mrOk;
    } else {
        ShowWarningMsg(text);
    }
    SetScreenCursor(previous);
    SeekToFieldEnd(FieldEnd(Header));
    return goOn;
}

// ---- leaf fields ----

void TObFieldsStream::WriteByteField(uint8_t Value, int16_t Id)
{
    // The size given to the header must equal the bytes the raw writer then puts out, as nothing
    // corrects it later. The same holds for the other fixed-size fields below.
    WriteFieldHeader(1, Id);
    WriteByte(Value);
}

void TObFieldsStream::WriteWordField(int32_t Value, int16_t Id)
{
    WriteFieldHeader(2, Id);
    WriteWord(Value);
}

void TObFieldsStream::WriteIntField(int32_t Value, int16_t Id)
{
    WriteFieldHeader(4, Id);
    WriteInt(Value);
}

void TObFieldsStream::WriteDoubleField(double Value, int16_t Id)
{
    WriteFieldHeader(8, Id);
    WriteRawDouble(Value);
}

void TObFieldsStream::WriteDateTimeField(double Value, int16_t Id)
{
    WriteFieldHeader(8, Id);
    WriteDateTime(Value);
}

void TObFieldsStream::WriteInt64Field(const void* Bytes8, int16_t Id)
{
    WriteFieldHeader(8, Id);
    WriteInt64(Bytes8);
}

void TObFieldsStream::WriteGuidField(const void* Bytes16, int16_t Id)
{
    WriteFieldHeader(16, Id);
    WriteGuid(Bytes16);
}

void TObFieldsStream::WriteRectField(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int16_t Id)
{
    WriteFieldHeader(8, Id);
    WriteRect(Left, Top, Right, Bottom);
}

void TObFieldsStream::WriteShortStringField(std::string_view Text, int16_t Id)
{
    // Converted before the header is written, because the size depends on the stored bytes: "abc"
    // makes a payload of 4, the length byte and three characters.
    const std::string bytes = AnsiBytes(Text, ShortStringMax);
    WriteFieldHeader(static_cast<int32_t>(bytes.size() + 1), Id);
    WriteByte(static_cast<uint8_t>(bytes.size()));
    WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TObFieldsStream::WriteBufferField(const void* Buffer, int32_t Length, int16_t Id)
{
    WriteFieldHeader(Length, Id);
    WriteBuffer(Buffer, Length);
}

void TObFieldsStream::WriteGlobalMemoryField(HGLOBAL Block, int16_t Id)
{
    // WriteGlobalMemory asks GlobalSize again, so the block must not be resized between the two
    // calls.
    WriteFieldHeader(static_cast<int32_t>(GlobalSize(Block)), Id);
    WriteGlobalMemory(Block);
}

void TObFieldsStream::WriteStringListField(const TStringList& List, int16_t Id)
{
    // The length is known only once the lines have been converted and cut, so 0 is written first
    // and EndRecord replaces it.
    const int64_t header = WriteFieldHeader(0, Id);
    WriteStringList(List);
    EndRecord(header);
}

// ---- raw values ----

void TObFieldsStream::WriteByte(uint8_t Value) { WriteBuffer(&Value, 1); }

// Keeps the low 16 bits, low byte first: 70000 is stored as 4464, and -1 as 65535.
void TObFieldsStream::WriteWord(int32_t Value)
{
    const uint16_t word = static_cast<uint16_t>(Value);
    const uint8_t bytes[2] = {uint8_t(word), uint8_t(word >> 8)};
    WriteBuffer(bytes, 2);
}

void TObFieldsStream::WriteInt(int32_t Value)
{
    const uint32_t v = static_cast<uint32_t>(Value);
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    WriteBuffer(bytes, 4);
}

void TObFieldsStream::WriteRawDouble(double Value)
{
    // The bit pattern is taken with memcpy and written lowest byte first, so the stored form does
    // not depend on the byte order of the machine.
    uint64_t bits = 0;
    std::memcpy(&bits, &Value, 8);
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(bits >> (8 * i));
    WriteBuffer(bytes, 8);
}

// Stored dates count from 0001-01-01: the value 1.5 is written as 693595.5, and ReadDateTime
// subtracts the same offset.
void TObFieldsStream::WriteDateTime(double Value) { WriteRawDouble(Value + DateTimeOffset); }

// The eight bytes are copied as they lie in memory, without the reordering that WriteInt does; the
// caller's pointer must cover all eight.
void TObFieldsStream::WriteInt64(const void* Bytes8) { WriteBuffer(Bytes8, 8); }

void TObFieldsStream::WriteGuid(const void* Bytes16) { WriteBuffer(Bytes16, 16); }

// Four 16-bit words, so only coordinates from -32768 to 32767 read back unchanged.
void TObFieldsStream::WriteRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom)
{
    WriteWord(Left);
    WriteWord(Top);
    WriteWord(Right);
    WriteWord(Bottom);
}

void TObFieldsStream::WriteShortString(std::string_view Text)
{
    const std::string bytes = AnsiBytes(Text, ShortStringMax);
    WriteByte(static_cast<uint8_t>(bytes.size()));
    WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// Unlike a short string this is not cut; the length is a signed 32-bit number, and a longer text
// raises before anything is written.
void TObFieldsStream::WriteLongString(std::string_view Text)
{
    const std::string bytes = Utf8ToAnsi(Text);
    if (bytes.size() > size_t(std::numeric_limits<int32_t>::max())) throw EObFieldStreamError("Text too long for a field");
    WriteInt(static_cast<int32_t>(bytes.size()));
    WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// A 16-bit count, then each line as a short string: "a" and "bc" take 2 + 2 + 3 = 7 bytes. Lines
// longer than 255 stored bytes are cut.
void TObFieldsStream::WriteStringList(const TStringList& List)
{
    WriteWord(List.Count());
    for (int i = 0; i < List.Count(); ++i) WriteShortString(List[i]);
}

// A length of zero or less does not touch the stream, so an empty value needs no valid pointer.
void TObFieldsStream::WriteBuffer(const void* Buffer, int64_t Length)
{
    if (Length > 0) stream_->WriteBuffer(Buffer, Length);
}

void TObFieldsStream::WriteGlobalMemory(HGLOBAL Block)
{
    const size_t size = GlobalSize(Block);
    if (size == 0) return;
    const void* bytes = GlobalLock(Block);
    WriteBuffer(bytes, static_cast<int64_t>(size));
    GlobalUnlock(Block);
}

uint8_t TObFieldsStream::ReadByte()
{
    uint8_t value = 0;
    ReadBuffer(&value, 1);
    return value;
}

uint16_t TObFieldsStream::ReadWord()
{
    uint8_t bytes[2];
    ReadBuffer(bytes, 2);
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

int32_t TObFieldsStream::ReadInt()
{
    uint8_t b[4];
    ReadBuffer(b, 4);
    // Each byte is widened to unsigned before the shift; shifting a high byte of 0x80 or more by
    // 24 as a signed int would overflow.
    return static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

double TObFieldsStream::ReadDouble()
{
    uint8_t b[8];
    ReadBuffer(b, 8);
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(b[i]) << (8 * i);
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

double TObFieldsStream::ReadDateTime() { return ReadDouble() - DateTimeOffset; }

void TObFieldsStream::ReadInt64(void* Bytes8) { ReadBuffer(Bytes8, 8); }

void TObFieldsStream::ReadGuid(void* Bytes16) { ReadBuffer(Bytes16, 16); }

// The words are read as signed: -5 is stored as 65531 and comes back as -5.
void TObFieldsStream::ReadRect(int32_t& Left, int32_t& Top, int32_t& Right, int32_t& Bottom)
{
    Left = static_cast<int16_t>(ReadWord());
    Top = static_cast<int16_t>(ReadWord());
    Right = static_cast<int16_t>(ReadWord());
    Bottom = static_cast<int16_t>(ReadWord());
}

// The cut applies to code page bytes, not to UTF-8 length. In a single-byte code page, 200
// accented letters grow to 400 bytes here yet fit when converted back, so they stay whole. With
// UTF-8 as the code page, 100 unreadable bytes become 300 and are cut to 255, which is 85
// replacement characters.
std::string TObFieldsStream::ReadShortString()
{
    const uint8_t length = ReadByte();
    std::string bytes(length, '\0');
    ReadBuffer(bytes.data(), length);
    std::string text = AnsiToUtf8(bytes);
    // Bytes that are no text of the code page read as U+FFFD, three bytes each, so the text can
    // outgrow a short string; it is cut here as writing it would cut it, so that a record read and
    // saved again reads back the same.
    if (text.size() > ShortStringMax) text = AnsiToUtf8(AnsiBytes(text, ShortStringMax));
    return text;
}

std::string TObFieldsStream::ReadLongString()
{
    const int32_t length = ReadInt();
    // A zero or negative length gives an empty text, with only the four length bytes consumed.
    if (length <= 0) return {};
    // Checked before the buffer is allocated, so a damaged length cannot demand up to 2 GB of
    // memory.
    if (length > Remaining())
        throw EObFieldStreamError(Format("Damaged field data: a text of %d bytes at %d reaches beyond the data", length,
                                         GetPosition() - 4));
    std::string bytes(static_cast<size_t>(length), '\0');
    ReadBuffer(bytes.data(), length);
    return AnsiToUtf8(bytes);
}

void TObFieldsStream::ReadStringList(TStringList& List)
{
    // The old lines are gone even when the read fails further on.
    List.Clear();
    // Read as signed: a negative count passes the check below, runs no loop and leaves the list
    // empty.
    const int16_t count = static_cast<int16_t>(ReadWord());
    // Every line takes at least its length byte, so a count beyond the bytes left is damage.
    if (count > Remaining())
        throw EObFieldStreamError(Format("Damaged field data: a list of %d lines at %d reaches beyond the data", count,
                                         GetPosition() - 2));
    for (int i = 0; i < count; ++i) List.Add(ReadShortString());
}

void TObFieldsStream::ReadBuffer(void* Buffer, int64_t Length)
{
    if (Length > 0) stream_->ReadBuffer(Buffer, Length);
}

// Reads N raw bytes into a new global block that the caller then owns and must free. Despite the
// name no header is read here; the caller has done that and passes the payload length.
HGLOBAL TObFieldsStream::ReadGlobalMemoryField(int64_t N)
{
    if (N < 0 || N > Remaining())
        throw EObFieldStreamError(Format("Damaged field data: a block of %d bytes at %d reaches beyond the data", N,
                                         GetPosition()));
    HGLOBAL block = GlobalAlloc(GHND, static_cast<size_t>(N));
    // Nothing has been read at this point, so a caller that gets null still has the stream at the
    // start of the payload.
    if (!block) {
        ShowErrorMsg("Unexpected error: not enough memory to load Photo image.");
        return nullptr;
    }
    void* bytes = GlobalLock(block);
    // A failed read must release the block here, since the caller never receives its handle.
    try {
        ReadBuffer(bytes, N);
    } catch (...) {
        GlobalUnlock(block);
        GlobalFree(block);
        throw;
    }
    GlobalUnlock(block);
    return block;
}

}  // namespace orbenta
