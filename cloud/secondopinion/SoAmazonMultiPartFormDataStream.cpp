/*
 * Builds a multipart/form-data request body and delivers it as a read-only stream, part by part
 * instead of as one assembled block. The add methods collect the parts; Read then walks them in
 * order, taking a part's head from a small buffer, its data from the current data stream and a
 * line end after it, and finishes with the closing boundary line. Size computes the same layout
 * from the same head formatter and encoders, so both must yield identical bytes. Parts and their
 * settings therefore have to be complete before the size is taken or reading starts.
 */
#include "cloud/secondopinion/SoAmazonMultiPartFormDataStream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/util/Base64.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Size counts this line end as a literal 2 after a part's data and within the 6 of the closing
// line, so its length can't change alone.
constexpr const char* MultipartLineEnd = "\r\n";

// The program's 8-bit code page by the name a MIME header gives it.
std::string MultipartHeaderCharsetName()
{
    const int codePage = AnsiCodePage();
    return codePage == CodePageUtf8 ? "UTF-8" : "windows-" + std::to_string(codePage);
}

// Control characters and DEL fail the test, so a name holding a line break gets encoded and can't
// split the header. Empty text passes.
bool IsPrintableAscii(const std::string& Text)
{
    return std::all_of(Text.begin(), Text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7f;
    });
}

// A name for the head: outside printable ASCII as one RFC 2047 encoded word in the header
// character set; a double quote, which would end the quoted name early, as "%22" (RFC 7578).
std::string MultipartHeaderName(const TSoAmazonFormDataField& Field, const std::string& Name)
{
    if (!IsPrintableAscii(Name)) {
        // The bytes must be in the code page that HeaderCharset names, hence the conversion from
        // UTF-8 before the base64 step. Base64 has no double quote, so this branch needs no
        // escaping.
        const std::string bytes = AnsiCodePage() == CodePageUtf8 ? Name : Utf8ToAnsi(Name);
        return "=?" + Field.HeaderCharset + "?" + Field.HeaderEncoding + "?" + EncodeBase64(bytes) + "?=";
    }
    return StringReplace(Name, "\"", "%22", rfReplaceAll);
}

// UTF-8 text as 7-bit ASCII: each character outside it becomes "?".
std::string MultipartSevenBit(const std::string& Text)
{
    std::string ascii;
    for (const char c : Text) {
        const auto u = static_cast<unsigned char>(c);
        // A lead byte stands for its whole character and continuation bytes are dropped: "é" (C3
        // A9) gives one "?", not two.
        if (u < 0x80)
            ascii += c;
        else if ((u & 0xC0) != 0x80)
            ascii += '?';
    }
    return ascii;
}

// The UTF-8 value in the part's character set (UTF-8 for none or one the program cannot write).
std::string MultipartValueInCharset(const std::string& Value, const std::string& Charset)
{
    const std::string name = LowerCase(Trim(Charset));
    if (name == "us-ascii" || name == "ascii") return MultipartSevenBit(Value);
    if (name == "iso-8859-1" || name == "latin1" || name == "windows-1252") return Utf8ToCp1252(Value);
    // The code page number follows the eight characters of "windows-": "windows-1251" gives 1251.
    // A malformed number or unsupported page falls through to the unchanged UTF-8 bytes.
    if (name.rfind("windows-", 0) == 0) {
        int codePage = 0;
        if (TryStrToInt(name.substr(8), codePage) && IsCodePageSupported(codePage))
            return Utf8ToCodePage(Value, codePage);
    }
    return Value;
}

// RFC 2045 base64: lines of 76 characters separated by line ends.
std::string MultipartBase64(const std::string& Bytes)
{
    const std::string encoded = EncodeBase64(Bytes);
    std::string lines;
    // 100 bytes encode to 136 characters, sent as a line of 76, a line end and a line of 60. The
    // last line gets no line end here, because the stream adds the one that closes the part.
    for (size_t start = 0; start < encoded.size(); start += 76) {
        if (start > 0) lines += MultipartLineEnd;
        lines += encoded.substr(start, 76);
    }
    return lines;
}

// RFC 2045 quoted-printable of bytes taken as binary (line ends encoded too), in lines of at most
// 76 characters joined by soft line breaks.
std::string MultipartQuotedPrintable(const std::string& Bytes)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string encoded;
    size_t lineLength = 0;
    for (const char c : Bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Space lies outside the literal range and becomes "=20", so no line can end in bare white
        // space, which mail software may strip.
        const bool literal = u >= 33 && u <= 126 && u != '=';
        const size_t width = literal ? 1 : 3;
        // The limit is 75 because the soft break's own "=" takes the 76th place. An escape is
        // measured as a whole and never split: at length 73 a three-character escape would reach
        // 76, so the break comes first.
        if (lineLength + width > 75) {
            encoded += "=\r\n";
            lineLength = 0;
        }
        if (literal) {
            encoded += c;
        } else {
            encoded += '=';
            encoded += hex[u >> 4];
            encoded += hex[u & 0x0F];
        }
        lineLength += width;
    }
    return encoded;
}

// Loads the whole stream into memory, whatever its current position, and puts that position back
// afterwards, so sizing a part doesn't disturb its reader.
std::string StreamBytesFromStart(TStream& Stream)
{
    const int64_t saved = Stream.Position();
    Stream.Seek(0, TSeekOrigin::soBeginning);
    std::string bytes;
    char chunk[65536];
    for (int64_t n; (n = Stream.Read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<size_t>(n));
    Stream.SetPosition(saved);
    return bytes;
}

bool IsTransfer(const std::string& Encoding, const char* Name)
{
    return SameText(Trim(Encoding), Name);
}

}  // namespace

// Goes by the extension alone, ignoring case, and never opens the file. A missing or unlisted
// extension gives the general binary type.
std::string SoContentTypeOfFile(const std::string& FileName)
{
    static const std::pair<const char*, const char*> types[] = {
        {".jpg", "image/jpeg"},      {".jpeg", "image/jpeg"},      {".jpe", "image/jpeg"},
        {".png", "image/png"},       {".bmp", "image/bmp"},        {".gif", "image/gif"},
        {".tif", "image/tiff"},      {".tiff", "image/tiff"},      {".dcm", "application/dicom"},
        {".dic", "application/dicom"}, {".txt", "text/plain"},     {".htm", "text/html"},
        {".html", "text/html"},      {".xml", "text/xml"},         {".json", "application/json"},
        {".pdf", "application/pdf"}, {".zip", "application/zip"},
    };
    const std::string extension = LowerCase(ExtractFileExt(FileName));
    for (const auto& [ext, type] : types)
        if (extension == ext) return type;
    return "application/octet-stream";
}

// HeaderEncoding is derived from HeaderCharset, so HeaderCharset has to stay declared before it in
// the class: members are initialised in declaration order.
TSoAmazonFormDataField::TSoAmazonFormDataField()
    : HeaderCharset(MultipartHeaderCharsetName()), HeaderEncoding(HeaderCharset == "ISO-8859-1" ? "Q" : "B")
{
}

// The stream is deleted only if the part was told it owns it, as AddFile does; otherwise it stays
// the caller's and must outlive the part.
TSoAmazonFormDataField::~TSoAmazonFormDataField()
{
    if (FreeStream) delete FieldStream;
}

// Splits a type text into ContentType and Charset, because FormatHeader writes the charset itself
// and would otherwise repeat it. For example, text/html; charset="utf-8"; x=1 gives the type
// "text/html; x=1" and the charset "utf-8". An empty text derives the type from FileName, which
// must therefore be set first, and leaves Charset alone.
void TSoAmazonFormDataField::SetContentType(const std::string& Text)
{
    std::string type = Trim(Text);
    if (type.empty()) {
        ContentType = FileName.empty() ? "application/octet-stream" : SoContentTypeOfFile(FileName);
        return;
    }
    // The parameters after the type; "charset" is taken out, the others stay.
    std::string rest;
    std::string found;
    size_t start = type.find(';');
    std::string bare = Trim(type.substr(0, start));
    while (start != std::string::npos) {
        const size_t next = type.find(';', start + 1);
        const std::string parameter = Trim(type.substr(start + 1, next == std::string::npos ? std::string::npos : next - start - 1));
        const size_t equals = parameter.find('=');
        if (equals != std::string::npos && SameText(Trim(parameter.substr(0, equals)), "charset")) {
            found = Trim(parameter.substr(equals + 1));
            if (found.size() >= 2 && found.front() == '"' && found.back() == '"') found = found.substr(1, found.size() - 2);
        } else if (!parameter.empty()) {
            rest += "; " + parameter;
        }
        start = next;
    }
    ContentType = bare + rest;
    // A charset named in the text replaces one set earlier. Without one, an earlier setting stays,
    // and the us-ascii default applies just to text types that have none.
    if (!found.empty())
        Charset = found;
    else if (Charset.empty() && LowerCase(bare).rfind("text", 0) == 0)
        Charset = "us-ascii";
}

std::string TSoAmazonFormDataField::FormatHeader(const std::string& Boundary) const
{
    std::string head = "--" + Boundary + MultipartLineEnd;
    head += "Content-Disposition: form-data; name=\"" + MultipartHeaderName(*this, FieldName) + "\"";
    if (!FileName.empty()) head += "; filename=\"" + MultipartHeaderName(*this, FileName) + "\"";
    head += MultipartLineEnd;
    if (!ContentType.empty()) {
        head += "Content-Type: " + ContentType;
        if (!Charset.empty()) head += "; charset=\"" + Charset + "\"";
        head += MultipartLineEnd;
    }
    if (!Trim(ContentTransfer).empty()) head += "Content-Transfer-Encoding: " + Trim(ContentTransfer) + MultipartLineEnd;
    // This empty line ends the head; what follows it is the part's data.
    head += MultipartLineEnd;
    return head;
}

// True when the stream's bytes go out unchanged, so that Read can pass a large file through
// without loading it whole. The two encodings that alter the bytes need EncodedData instead.
bool TSoAmazonFormDataField::ReadsStreamDirectly() const
{
    return FieldStream != nullptr && !IsTransfer(ContentTransfer, "quoted-printable") &&
           !IsTransfer(ContentTransfer, "base64");
}

// Gives the data exactly as sent, without the line end after it. A stream takes precedence over
// FieldValue, and its bytes are never converted between character sets.
std::string TSoAmazonFormDataField::EncodedData()
{
    const bool quoted = IsTransfer(ContentTransfer, "quoted-printable");
    const bool base64 = IsTransfer(ContentTransfer, "base64");
    if (FieldStream != nullptr) {
        const std::string bytes = StreamBytesFromStart(*FieldStream);
        return quoted ? MultipartQuotedPrintable(bytes) : base64 ? MultipartBase64(bytes) : bytes;
    }
    if (FieldValue.empty()) return {};
    const bool eightBit = IsTransfer(ContentTransfer, "8bit") || IsTransfer(ContentTransfer, "binary");
    // Without a transfer encoding that can carry eight-bit data the value is reduced to ASCII
    // whatever Charset says. A value with other characters needs 8bit, binary, base64 or
    // quoted-printable in ContentTransfer before reading.
    if (!quoted && !base64 && !eightBit) return MultipartSevenBit(FieldValue);
    const std::string bytes = MultipartValueInCharset(FieldValue, Charset);
    return quoted ? MultipartQuotedPrintable(bytes) : base64 ? MultipartBase64(bytes) : bytes;
}

// An encoded part is encoded in full just to be measured, and again when it is read; a direct
// stream merely reports its size.
int64_t TSoAmazonFormDataField::DataSize()
{
    if (ReadsStreamDirectly()) return FieldStream->Size();
    return static_cast<int64_t>(EncodedData().size());
}

// The boundary is eight dashes and 15 date and time digits down to the millisecond, 23 characters
// in all. It is fixed at construction since the request's content type quotes it, and boundary_
// must be declared before the member built from it.
TSoAmazonMultiPartFormDataStream::TSoAmazonMultiPartFormDataStream()
    : boundary_("--------" + FormatDateTime("mmddyyhhnnsszzz", Now())),
      requestContentType_("multipart/form-data; boundary=" + boundary_)
{
}

TSoAmazonMultiPartFormDataStream::~TSoAmazonMultiPartFormDataStream() = default;

TSoAmazonFormDataField& TSoAmazonMultiPartFormDataStream::AddFormField(const std::string& FieldName,
                                                                       const std::string& Value,
                                                                       const std::string& FileName,
                                                                       const std::string& ContentType,
                                                                       const std::string& Charset)
{
    auto field = std::make_unique<TSoAmazonFormDataField>();
    field->FieldName = FieldName;
    // Backslashes are turned first so that a Windows path is cut too: "C:\scans\a.jpg" becomes
    // "a.jpg".
    field->FileName = ExtractFileName(StringReplace(FileName, "\\", "/", rfReplaceAll));
    field->FieldValue = Value;
    // Set before the type, so that a text type without a charset keeps this one instead of falling
    // back to us-ascii.
    if (!Charset.empty()) field->Charset = Charset;
    if (!ContentType.empty()) field->SetContentType(ContentType);
    return fields_.Add(std::move(field));
}

TSoAmazonFormDataField& TSoAmazonMultiPartFormDataStream::AddFile(const std::string& FieldName,
                                                                  const std::string& FileName,
                                                                  const std::string& ContentType)
{
    // Opened first: if this raises, no part has been added. The file stays open until the part is
    // destroyed, and writers are shut out meanwhile, which keeps the announced size true.
    auto file = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
    auto field = std::make_unique<TSoAmazonFormDataField>();
    field->FieldName = FieldName;
    // The bare name: the local folder (the user's home, a temporary folder) is no one else's business.
    field->FileName = ExtractFileName(StringReplace(FileName, "\\", "/", rfReplaceAll));
    field->FieldStream = file.release();
    field->FreeStream = true;
    field->SetContentType(ContentType);
    return fields_.Add(std::move(field));
}

void TSoAmazonMultiPartFormDataStream::StartReading()
{
    initialized_ = true;
    currentIndex_ = 0;
    buffer_.clear();
    bufferOffset_ = 0;
    // The comparison needs ownedData_ still in place, so it comes before the reset. A part's own
    // stream left half read is rewound, while an encoded copy is simply dropped.
    if (currentData_ != nullptr && currentData_ != ownedData_.get()) currentData_->Seek(0, TSeekOrigin::soBeginning);
    currentData_ = nullptr;
    ownedData_.reset();
    closed_ = false;
    position_ = 0;
}

// Puts the current part's head into the buffer and opens its data: the part's own stream from its
// start, or its encoded bytes. A part without data bytes is finished at once.
void TSoAmazonMultiPartFormDataStream::OpenNextPart()
{
    TSoAmazonFormDataField& field = fields_.Items(currentIndex_);
    buffer_ += field.FormatHeader(boundary_);
    if (field.ReadsStreamDirectly()) {
        field.FieldStream->Seek(0, TSeekOrigin::soBeginning);
        currentData_ = field.FieldStream;
        return;
    }
    const std::string encoded = field.EncodedData();
    if (encoded.empty()) {
        // With no data stream to run dry, Read's end-of-data branch won't run for this part, so
        // its line end and the step to the next part happen here.
        buffer_ += MultipartLineEnd;
        ++currentIndex_;
        return;
    }
    auto copy = std::make_unique<TMemoryStream>();
    copy->WriteBuffer(encoded.data(), static_cast<int64_t>(encoded.size()));
    copy->Seek(0, TSeekOrigin::soBeginning);
    ownedData_ = std::move(copy);
    currentData_ = ownedData_.get();
}

size_t TSoAmazonMultiPartFormDataStream::TakeFromBuffer(char* Target, size_t Count)
{
    const size_t n = std::min(Count, buffer_.size() - bufferOffset_);
    std::memcpy(Target, buffer_.data() + bufferOffset_, n);
    bufferOffset_ += n;
    // Emptying the buffer once it is used up lets Read take an empty buffer_ to mean that
    // everything in it has been delivered.
    if (bufferOffset_ == buffer_.size()) {
        buffer_.clear();
        bufferOffset_ = 0;
    }
    return n;
}

// Fills the caller's block across part borders, so fewer bytes than asked for come back only at
// the end of the body; after that it returns 0. A stream without parts yields nothing, not even a
// closing line.
int64_t TSoAmazonMultiPartFormDataStream::Read(void* Buffer, int64_t Count)
{
    if (!initialized_) StartReading();
    if (Count <= 0 || fields_.Count() == 0) return 0;
    char* target = static_cast<char*>(Buffer);
    const auto wanted = static_cast<size_t>(Count);
    size_t delivered = 0;
    while (delivered < wanted) {
        if (buffer_.empty() && currentData_ == nullptr && currentIndex_ < fields_.Count()) OpenNextPart();
        delivered += TakeFromBuffer(target + delivered, wanted - delivered);
        if (delivered == wanted) break;
        if (buffer_.empty() && currentData_ != nullptr) {
            // Data goes straight into the caller's memory. This is reached only with the buffer
            // drained, otherwise data would overtake its head.
            const int64_t n = currentData_->Read(target + delivered, static_cast<int64_t>(wanted - delivered));
            if (n > 0) {
                delivered += static_cast<size_t>(n);
                continue;
            }
            if (currentData_ == ownedData_.get())
                ownedData_.reset();
            else
                currentData_->Seek(0, TSeekOrigin::soBeginning);
            currentData_ = nullptr;
            buffer_ += MultipartLineEnd;
            ++currentIndex_;
            continue;
        }
        if (buffer_.empty() && currentData_ == nullptr && currentIndex_ >= fields_.Count()) {
            // The closing line is queued once; when it has been delivered, the next pass ends the
            // loop here.
            if (closed_) break;
            buffer_ += "--" + boundary_ + "--" + MultipartLineEnd;
            closed_ = true;
        }
    }
    position_ += static_cast<int64_t>(delivered);
    return static_cast<int64_t>(delivered);
}

int64_t TSoAmazonMultiPartFormDataStream::Size()
{
    if (fields_.Count() == 0) return 0;
    // The 6 covers the two dashes on either side of the boundary and the final line end. With a
    // 23-character boundary, a field "a" of value "x" without type or encoding has a head of 71
    // bytes, so the total is 71 + 1 + 2 + 29 = 103.
    int64_t total = static_cast<int64_t>(boundary_.size()) + 6;
    for (size_t i = 0; i < fields_.Count(); ++i) {
        TSoAmazonFormDataField& field = fields_.Items(i);
        total += static_cast<int64_t>(field.FormatHeader(boundary_).size()) + field.DataSize() + 2;
    }
    return total;
}

// Supports rewinding and asking for the position or size, all with offset 0; another offset moves
// nothing and returns the current position. Asking for the end doesn't move there either: the next
// Read continues where it was.
int64_t TSoAmazonMultiPartFormDataStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    if (Offset != 0) return position_;
    switch (Origin) {
    case TSeekOrigin::soBeginning: StartReading(); return 0;
    case TSeekOrigin::soEnd: return Size();
    case TSeekOrigin::soCurrent: return position_;
    }
    return 0;
}

int64_t TSoAmazonMultiPartFormDataStream::Write(const void*, int64_t)
{
    throw EStreamError("Unsupported operation.");
}

void TSoAmazonMultiPartFormDataStream::SetSize(int64_t)
{
    throw EStreamError("Unsupported operation.");
}

}  // namespace orbenta
