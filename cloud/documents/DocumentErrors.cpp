/*
 * Builds the message texts for failed JSON and BSON reads. The BsonErrors functions only return
 * text and leave raising it to the caller, while EJsonParseException and ForElement join a
 * location to an underlying message. Names and paths go into the text as given, without escaping.
 */
#include "cloud/documents/DocumentErrors.h"

namespace orbenta {

// The path stands first and unquoted: "/result/width" with the message "'abc' is not a valid
// integer value" reads "/result/width: 'abc' is not a valid integer value".
EJsonParseException::EJsonParseException(std::string_view Path, std::string_view Message)
    : Exception(std::string(Path) + ": " + std::string(Message))
{
}

// Returns the exception instead of throwing it, so the throw is up to the caller. Path "items",
// Count 2 and message "x" give "Error loading 'items' (Cnt=2): x".
ELoadBsonItemException ELoadBsonItemException::ForElement(std::string_view Path, int32_t Count,
                                                          std::string_view Message)
{
    return ELoadBsonItemException("Error loading '" + std::string(Path) + "' (Cnt=" + std::to_string(Count) +
                                  "): " + std::string(Message));
}

namespace BsonErrors {

namespace {
std::string Quoted(std::string_view Name) { return "'" + std::string(Name) + "'"; }
}  // namespace

std::string DocumentSizeOverrun() { return "Error reading BSON data: unexpected end of document reading document size"; }
std::string InvalidDocumentSize(int32_t Size)
{
    return "Error reading BSON data: invalid document size (" + std::to_string(Size) + ")";
}
std::string DocumentEndMismatch(std::string_view Path)
{
    return "Error reading BSON data: document " + Quoted(Path) + " does not end where its size says";
}
std::string ReadPastDocument(std::string_view Name)
{
    return "Error reading " + Quoted(Name) + " from BSON stream: unexpected end of document";
}
std::string ReadPastStream(std::string_view Name)
{
    return "Error reading " + Quoted(Name) + " from BSON stream: unexpected end of stream";
}
std::string CStringPastDocument(std::string_view Name)
{
    return "Error reading CString " + Quoted(Name) + " from BSON stream: unexpected end of document";
}
std::string StringTooLarge(std::string_view Name, int32_t Length)
{
    return "BSON string of element " + Quoted(Name) + " is too large (" + std::to_string(Length) + ")";
}
std::string StringNotTerminated(std::string_view Name) { return "BSON string " + Quoted(Name) + " is not null terminated"; }
// Both types are printed in decimal: a 32-bit integer (0x10) where a string (2) is expected reads
// "has type 16, but 2 is expected".
std::string WrongType(std::string_view Name, int32_t Actual, int32_t Expected)
{
    return "BSON element " + Quoted(Name) + " has type " + std::to_string(Actual) + ", but " + std::to_string(Expected) +
           " is expected";
}
std::string SkipPastDocument(std::string_view Name)
{
    return "Error skipping " + Quoted(Name) + " from BSON stream: unexpected end of document";
}
std::string SkipPastStream(std::string_view Name)
{
    return "Error skipping " + Quoted(Name) + " from BSON stream: unexpected end of stream";
}

}  // namespace BsonErrors

}  // namespace orbenta
