// A read-only stream that produces a "multipart/form-data" request body (RFC 7578) part by part
// while the HTTP client pulls it, with its total length known before the first byte. It carries
// the upload of an image file to a pre-signed storage address, whose form fields must arrive
// exactly as the storage service issued them: a part gets no content type and no transfer
// encoding unless the caller gives them.
//
// Every part is its head, its data and a line end; the body ends with the closing delimiter line.
// Reading again after Seek(0, soBeginning) gives the same bytes. Used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cloud/documents/SoOwnedList.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

// One part of the body.
class TSoAmazonFormDataField {
public:
    TSoAmazonFormDataField();
    ~TSoAmazonFormDataField();
    TSoAmazonFormDataField(const TSoAmazonFormDataField&) = delete;
    TSoAmazonFormDataField& operator=(const TSoAmazonFormDataField&) = delete;

    // Empty text: "application/octet-stream" without a file name, else the type of the file
    // name's extension. A "charset" parameter (quoted or not) is taken out of the text into
    // Charset; a "text/..." type without one gets "us-ascii" when the part has no character set.
    void SetContentType(const std::string& Text);
    // The part's head: the delimiter line of Boundary, the disposition, the content type and transfer
    // encoding lines when set, and the empty line.
    std::string FormatHeader(const std::string& Boundary) const;
    // The bytes that follow the head (before the part's line end): a data stream's bytes from
    // its start, or the value, each in the transfer encoding; the stream's position is restored.
    std::string EncodedData();
    // The length of EncodedData without building it where the data go unencoded.
    int64_t DataSize();
    // The data stream is read directly (no transfer encoding turns it into a copy).
    bool ReadsStreamDirectly() const;

    std::string FileName;
    std::string Charset;
    std::string ContentType;
    std::string ContentTransfer;  // "7bit", "8bit", "binary", "quoted-printable", "base64"; empty: none
    std::string FieldName;
    TStream* FieldStream = nullptr;  // owned when FreeStream
    std::string FieldValue;
    bool FreeStream = false;
    // The character set and RFC 2047 encoding ("B") of names outside printable ASCII in the head:
    // the program's 8-bit code page.
    std::string HeaderCharset;
    std::string HeaderEncoding;
};

class TSoAmazonFormDataFields : public TSoOwnedList<TSoAmazonFormDataField> {};

class TSoAmazonMultiPartFormDataStream : public TStream {
public:
    TSoAmazonMultiPartFormDataStream();
    ~TSoAmazonMultiPartFormDataStream() override;

    // A part with the field name, the file name part of FileName and the value; ContentType and
    // Charset are set only when given; no transfer encoding.
    TSoAmazonFormDataField& AddFormField(const std::string& FieldName, const std::string& Value,
                                         const std::string& FileName = {}, const std::string& ContentType = {},
                                         const std::string& Charset = {});
    // A part whose data is the file, opened for reading here and kept open until the stream goes
    // (EFOpenError when it cannot be opened; no part is added then). Its file name in the head is
    // the file's bare name, without its folder; the content type is the given one or the type of
    // the file's extension.
    TSoAmazonFormDataField& AddFile(const std::string& FieldName, const std::string& FileName,
                                    const std::string& ContentType = {});

    const std::string& Boundary() const { return boundary_; }
    // "multipart/form-data; boundary=" and the boundary: the request's Content-Type.
    const std::string& RequestContentType() const { return requestContentType_; }
    TSoAmazonFormDataFields& Fields() { return fields_; }

    int64_t Read(void* Buffer, int64_t Count) override;
    // Offset 0 from the beginning starts reading again (returns 0); 0 from the end returns the
    // size, 0 from the current position the position; any other seek changes nothing and returns
    // the position.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    // The total length; 0 without parts (such a stream delivers nothing either).
    int64_t Size() override;
    // Both raise EStreamError "Unsupported operation.".
    int64_t Write(const void* Buffer, int64_t Count) override;
    void SetSize(int64_t NewSize) override;

private:
    void StartReading();
    void OpenNextPart();
    size_t TakeFromBuffer(char* Target, size_t Count);

    std::string boundary_;
    std::string requestContentType_;
    TSoAmazonFormDataFields fields_;

    bool initialized_ = false;
    size_t currentIndex_ = 0;
    std::string buffer_;
    size_t bufferOffset_ = 0;
    TStream* currentData_ = nullptr;
    std::unique_ptr<TStream> ownedData_;  // an encoded copy made for the current part
    bool closed_ = false;
    int64_t position_ = 0;
};

// The content type of a file name's extension ("application/octet-stream" for one not listed).
std::string SoContentTypeOfFile(const std::string& FileName);

}  // namespace orbenta
