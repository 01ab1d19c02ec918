// The tagged binary field stream of the data model: every value is a field with a 14-byte
// header (int32 size, int16 id, 8-character name) followed by its payload; a record is a field
// whose payload is fields. Records are written in one pass and their sizes back-patched, so a
// writer needs a seekable stream; readers skip fields they do not know by seeking.
//
// Blobs in this form arrive from other installations (replication, mail packages), so every
// reader bounds what it reads by the bytes the stream really holds: a field that reaches beyond
// the data or would send the reader backwards raises EObFieldStreamError, a short read
// EReadError. Nothing is read out of bounds and no walk can loop.
//
// The stream must know its size (memory, blob and file streams do). One object serves one read or
// write operation on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/fields/FieldStreamContext.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class THvxLangIntf;

// Raised for field data whose sizes cannot be right (see the header comment).
OB_DECLARE_EXCEPTION(EObFieldStreamError, Exception);

inline constexpr int32_t FieldHeaderSize = 14;

// How leaf sizes are counted: the old mode stores the payload length alone, the new mode the
// payload length plus the header. Records count the header in both.
enum class TFieldHeaderMode : uint16_t { Old = 0, New = 1 };

struct TFieldHeader {
    int32_t Size = 0;
    int16_t Id = 0;
    char Name[8] = {};
    int64_t Position = 0;  // of the header's first byte; not stored

    // The name up to its first zero byte (at most 8 characters).
    std::string NameText() const;
};

// The name of a field id of the table; raises Exception "Invalid parameter in GetFldDefName[%d]"
// for any other id, so a writer can only write ids of the table.
std::string GetFldDefName(int32_t Id);

class TObFieldsStream {
public:
    // Stream: not owned (the first form) or owned (the second). Lang (not owned, may be null:
    // English texts) gives the texts of messages. ShowMessages: unknown fields are shown in a
    // dialog that lets the user go on; otherwise they are reported as warnings and stop reading.
    TObFieldsStream(TStream& Stream, const THvxLangIntf* Lang, bool ShowMessages);
    TObFieldsStream(std::unique_ptr<TStream> Stream, const THvxLangIntf* Lang, bool ShowMessages);
    virtual ~TObFieldsStream();
    TObFieldsStream(const TObFieldsStream&) = delete;
    TObFieldsStream& operator=(const TObFieldsStream&) = delete;

    // The mode of this stream; entry points that read a record set it from the record's id.
    TFieldHeaderMode FieldHeaderMode = TFieldHeaderMode::Old;

    TStream& Stream() const { return *stream_; }
    bool ShowMessages() const { return showMessages_; }
    void SetContext(IntfPtr<IObFieldStreamContext> Context) { context_ = std::move(Context); }
    void ClearContext() { context_.reset(); }
    // The context's text, empty without a context.
    std::string ContextText() const;

    int64_t GetPosition() const { return stream_->Position(); }
    void SetPosition(int64_t Position) { stream_->SetPosition(Position); }
    int64_t GetSize() const { return stream_->Size(); }
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) { return stream_->Seek(Offset, Origin); }
    // Bytes from the position to the end of the stream (0 when past it).
    int64_t Remaining() const;

    // ---- headers and records ----
    // Writes size (plus 14 in the new mode), id and name; returns the header's position. A
    // record is opened with size 0 and closed with EndRecord.
    int64_t WriteFieldHeader(int32_t Size, int16_t Id);
    // Stores the bytes from the header to the current position as the record's size.
    void EndRecord(int64_t HeaderPosition);
    // Reads a header; returns the field's end (header position + size). Raises
    // EObFieldStreamError for a negative size or an end beyond the stream.
    int64_t ReadFieldHeader(TFieldHeader& Header);
    // The end of the field whose header was just read.
    int64_t FieldEnd(const TFieldHeader& Header) const { return Header.Position + Header.Size; }
    // The payload length of a variable-length leaf: size - 14 (new mode) or size (old mode);
    // raises EObFieldStreamError when that is negative or more than the stream holds.
    int64_t PayloadLength(const TFieldHeader& Header) const;
    // Seeks forward to End; raises EObFieldStreamError rather than move backwards or past the
    // stream, so that a damaged size cannot make a reader loop.
    void SeekToFieldEnd(int64_t End);
    // Reports an unknown field (see the .cpp) and skips it; true when reading goes on. A size
    // below the header's refuses with EObFieldStreamError.
    virtual bool HandleUnknownField(const TFieldHeader& Header, const std::string& ExtraText = {});

    // ---- leaf fields: a header of the payload size, then the payload ----
    void WriteByteField(uint8_t Value, int16_t Id);
    void WriteWordField(int32_t Value, int16_t Id);  // the low 16 bits
    void WriteIntField(int32_t Value, int16_t Id);
    void WriteDoubleField(double Value, int16_t Id);
    void WriteDateTimeField(double Value, int16_t Id);
    void WriteInt64Field(const void* Bytes8, int16_t Id);
    void WriteGuidField(const void* Bytes16, int16_t Id);
    void WriteRectField(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int16_t Id);
    void WriteShortStringField(std::string_view Text, int16_t Id);
    void WriteBufferField(const void* Buffer, int32_t Length, int16_t Id);
    void WriteGlobalMemoryField(HGLOBAL Block, int16_t Id);
    // A record-style field: placeholder header, the list, EndRecord.
    void WriteStringListField(const TStringList& List, int16_t Id);

    // ---- raw values without header ----
    void WriteByte(uint8_t Value);
    void WriteWord(int32_t Value);  // the low 16 bits
    void WriteInt(int32_t Value);
    void WriteRawDouble(double Value);
    void WriteDateTime(double Value);  // the date-time plus 693594
    void WriteInt64(const void* Bytes8);
    void WriteGuid(const void* Bytes16);
    void WriteRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
    // Texts are UTF-8 here and ANSI in the stream; a short string keeps at most 255 bytes, cut
    // on a character boundary.
    void WriteShortString(std::string_view Text);
    void WriteLongString(std::string_view Text);
    void WriteStringList(const TStringList& List);  // each line cut as a short string
    void WriteBuffer(const void* Buffer, int64_t Length);
    void WriteGlobalMemory(HGLOBAL Block);

    uint8_t ReadByte();
    uint16_t ReadWord();  // unsigned; callers sign-extend where the format says so
    int32_t ReadInt();
    double ReadDouble();
    double ReadDateTime();  // minus 693594
    void ReadInt64(void* Bytes8);
    void ReadGuid(void* Bytes16);
    // Sign-extended int16 coordinates.
    void ReadRect(int32_t& Left, int32_t& Top, int32_t& Right, int32_t& Bottom);
    std::string ReadShortString();
    std::string ReadLongString();  // a length of 0 or less reads as empty
    void ReadStringList(TStringList& List);  // clears the list first
    void ReadBuffer(void* Buffer, int64_t Length);
    // A new movable zero-filled block of N bytes holding the next N bytes; N beyond the bytes
    // remaining raises EObFieldStreamError. Out of memory: reports "Unexpected error: not enough
    // memory to load Photo image." and returns null without reading.
    HGLOBAL ReadGlobalMemoryField(int64_t N);

protected:
    const THvxLangIntf* Lang() const { return lang_; }

private:
    std::unique_ptr<TStream> owned_;
    TStream* stream_;
    const THvxLangIntf* lang_;
    bool showMessages_;
    IntfPtr<IObFieldStreamContext> context_;
};

// The texts of a multi-line text as lines (split at CR, LF or both), and back: each line
// followed by CR LF.
TStringList TextToLines(std::string_view Text);
std::string LinesToText(const TStringList& Lines);

}  // namespace orbenta
