// The errors of the JSON and BSON document layer, with their message texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

// A member lookup or conversion failed: "<path>: <underlying message>".
class EJsonParseException : public Exception {
public:
    EJsonParseException(std::string_view Path, std::string_view Message);
    const char* ClassName() const noexcept override { return "EJsonParseException"; }
};

// A BSON document is malformed or ends early; the message names the element being read.
OB_DECLARE_EXCEPTION(EBsonReadError, Exception);

// An error inside an element handler, wrapped once with the element's path and index, so that
// outer documents pass it on unchanged and the innermost element is named.
class ELoadBsonItemException : public Exception {
public:
    using Exception::Exception;
    // "Error loading '<path>' (Cnt=<count>): <message>"
    static ELoadBsonItemException ForElement(std::string_view Path, int32_t Count, std::string_view Message);
    const char* ClassName() const noexcept override { return "ELoadBsonItemException"; }
};

// The texts of the BSON reader's errors; Name is the element (or part) being read.
namespace BsonErrors {
std::string DocumentSizeOverrun();                       // the document runs past its end limit
std::string InvalidDocumentSize(int32_t Size);           // a size below the five bytes of an empty one
std::string DocumentEndMismatch(std::string_view Path);  // the end byte is not where the size says
std::string ReadPastDocument(std::string_view Name);
std::string ReadPastStream(std::string_view Name);
std::string CStringPastDocument(std::string_view Name);
std::string StringTooLarge(std::string_view Name, int32_t Length);
std::string StringNotTerminated(std::string_view Name);
std::string WrongType(std::string_view Name, int32_t Actual, int32_t Expected);
std::string SkipPastDocument(std::string_view Name);
std::string SkipPastStream(std::string_view Name);
}  // namespace BsonErrors

}  // namespace orbenta
