// A streaming BSON reader and writer (little-endian, as the published BSON format): the analysis
// cache of an image is kept in this form. Both hand every element or embedded document to a
// handler routine; each embedded document or array is read or written by a new reader or writer
// on the same stream.
//
// Reading checks every size against what is left of its document before it reads or allocates;
// a document whose size runs past its parent's end fails at once. Handled types: 1 (double),
// 2 (string), 3 (document), 4 (array), 8 (boolean), 9 (UTC date-time, raw milliseconds),
// 10 (null, never handed to a handler) and 18 (int64); the others are passed over.
//
// The reader and writer are used by one thread at a time; the interfaces they hand to their
// handlers are not reference-counted (the creator frees the object).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/base/HvxClasses.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

namespace BsonTypes {
inline constexpr uint8_t End = 0;
inline constexpr uint8_t Double = 1;
inline constexpr uint8_t String = 2;
inline constexpr uint8_t Document = 3;
inline constexpr uint8_t Array = 4;
inline constexpr uint8_t Boolean = 8;
inline constexpr uint8_t DateTime = 9;
inline constexpr uint8_t Null = 10;
inline constexpr uint8_t Int64 = 18;
}  // namespace BsonTypes

struct IBsonDocumentReader;
struct IBsonDocumentWriter;

// Called for each element but null ones; it may read the value or leave it (it is passed over).
using TBsonElementHandler =
    std::function<void(IBsonDocumentReader& Reader, const std::string& Name, TObject* User, uint8_t ElementType)>;
// Writes the elements of one document; an array's elements are named "0", "1", ...
using TBsonDocumentHandler = std::function<void(IBsonDocumentWriter& Writer, TObject* User)>;

// Every operation takes the element's name for its error messages.
struct IBsonDocumentReader : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{DEBF84A7-5E60-4054-A5E2-04F7ED22FF4D}");
    // The next element's type; for a type other than 0 (the document's end) also its name.
    virtual uint8_t ReadElement(std::string& Name) = 0;
    // Eight bytes as a double, whatever the element's type.
    virtual double ReadDouble(std::string_view Name) = 0;
    virtual std::string ReadString(std::string_view Name, uint8_t ElementType) = 0;
    // True only for the byte 1.
    virtual bool ReadBoolean(std::string_view Name, uint8_t ElementType) = 0;
    virtual int64_t ReadDateTime(std::string_view Name, uint8_t ElementType) = 0;
    virtual int64_t ReadInt64(std::string_view Name, uint8_t ElementType) = 0;
    virtual void SkipValue(std::string_view Name, uint8_t ElementType) = 0;
    // Raises when the types differ.
    virtual void CheckType(std::string_view Name, uint8_t Expected, uint8_t Actual) = 0;
    // Reads an embedded document (type 3) or array (type 4) with a new reader whose path is this
    // one's, a backslash and Name, handing its elements to Handler with User.
    virtual void ReadDocument(std::string_view Name, uint8_t ElementType, TObject* User, TBsonElementHandler Handler) = 0;
    virtual void ReadArray(std::string_view Name, uint8_t ElementType, TObject* User, TBsonElementHandler Handler) = 0;
};

struct IBsonDocumentWriter : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{631689A2-5804-4B78-AB29-8816C6C98ED0}");
    virtual void WriteDouble(std::string_view Name, double Value) = 0;
    // The text's bytes as they are.
    virtual void WriteString(std::string_view Name, std::string_view Text) = 0;
    virtual void WriteBoolean(std::string_view Name, bool Value) = 0;
    virtual void WriteInt64(std::string_view Name, int64_t Value) = 0;
    virtual void WriteNull(std::string_view Name) = 0;
    virtual void WriteArray(std::string_view Name, TObject* User, TBsonDocumentHandler Handler) = 0;
    virtual void WriteDocument(std::string_view Name, TObject* User, TBsonDocumentHandler Handler) = 0;
};

class TBsonDocumentReader : public TUncounted<IBsonDocumentReader> {
public:
    // Reads the document's size at the stream's position. EndLimit is the stream position the
    // document must not pass (negative: none). Raises EBsonReadError when the size does not fit.
    TBsonDocumentReader(TStream& Stream, std::string Path, TObject* User, TBsonElementHandler Handler,
                        int64_t EndLimit = -1);

    // Reads the whole document. A handler's error is raised as ELoadBsonItemException naming the
    // element's path and index ("Error loading '<path>\<name>' (Cnt=<n>): <message>"), once,
    // however deep the element; the reader's own errors are EBsonReadError.
    void ReadElements();

    uint8_t ReadElement(std::string& Name) override;
    double ReadDouble(std::string_view Name) override;
    std::string ReadString(std::string_view Name, uint8_t ElementType) override;
    bool ReadBoolean(std::string_view Name, uint8_t ElementType) override;
    int64_t ReadDateTime(std::string_view Name, uint8_t ElementType) override;
    int64_t ReadInt64(std::string_view Name, uint8_t ElementType) override;
    void SkipValue(std::string_view Name, uint8_t ElementType) override;
    void CheckType(std::string_view Name, uint8_t Expected, uint8_t Actual) override;
    void ReadDocument(std::string_view Name, uint8_t ElementType, TObject* User, TBsonElementHandler Handler) override;
    void ReadArray(std::string_view Name, uint8_t ElementType, TObject* User, TBsonElementHandler Handler) override;

    const std::string& Path() const { return path_; }

private:
    int64_t Consumed() { return stream_.Position() - start_; }
    void ReadExact(std::string_view Name, void* Buffer, int64_t Count);
    uint8_t ReadByte(std::string_view Name);
    int32_t ReadInt32(std::string_view Name);
    int64_t ReadRawInt64(std::string_view Name);
    std::string ReadCString(std::string_view Name);
    void SkipBytes(std::string_view Name, int64_t Count);
    void SkipString(std::string_view Name);
    void SkipDocument(std::string_view Name);
    void ReadEmbedded(std::string_view Name, TObject* User, TBsonElementHandler Handler);

    TStream& stream_;
    int64_t start_;     // the stream position of the size field
    int32_t size_ = 0;  // the document's size as read
    int64_t end_ = 0;   // the stream position after the document
    TBsonElementHandler handler_;
    TObject* user_;
    std::string path_;
    int32_t count_ = 0;  // elements read so far
};

class TBsonDocumentWriter : public TUncounted<IBsonDocumentWriter> {
public:
    TBsonDocumentWriter(TStream& Stream, TObject* User, TBsonDocumentHandler Handler);

    // Writes the whole document at the stream's position, leaving the stream after it.
    void WriteDocument();

    void WriteDouble(std::string_view Name, double Value) override;
    void WriteString(std::string_view Name, std::string_view Text) override;
    void WriteBoolean(std::string_view Name, bool Value) override;
    void WriteInt64(std::string_view Name, int64_t Value) override;
    void WriteNull(std::string_view Name) override;
    void WriteArray(std::string_view Name, TObject* User, TBsonDocumentHandler Handler) override;
    void WriteDocument(std::string_view Name, TObject* User, TBsonDocumentHandler Handler) override;

private:
    void WriteHeader(uint8_t ElementType, std::string_view Name);

    TStream& stream_;
    int64_t start_ = 0;
    TBsonDocumentHandler handler_;
    TObject* user_;
};

}  // namespace orbenta
