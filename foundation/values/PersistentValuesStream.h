// Typed persistent values on a connection stream: the payload unit of the remote-object protocol.
//
// Each value travels as its uint16 type code followed by its value form (name, payload). A list
// goes either whole (WriteValue of the list) or as a header (uint16 11, name, int32 count)
// followed by count values written one by one; both give the same bytes and ReadValues reads
// either.
//
// The stream is expected to behave like a connection: a read returns all bytes asked for or
// raises the connection's error, and its size is unknown (-1), so no length is checked against
// it and its position is never asked. A read that fails part-way leaves the stream inside that
// value; the protocol drops or resynchronises the connection.
//
// One reader-writer per connection, used by the thread that runs that connection's calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/values/HvxPersistentValuesIntf.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

class TPersistentValuesStream {
public:
    // Takes ownership of the stream: it is destroyed with this object.
    TPersistentValuesStream(std::unique_ptr<TStream> stream, int32_t protocolVersion);
    TPersistentValuesStream(const TPersistentValuesStream&) = delete;
    TPersistentValuesStream& operator=(const TPersistentValuesStream&) = delete;

    TStream& Stream() { return *stream_; }
    // Kept for the protocol; nothing here depends on it.
    int32_t ProtocolVersion() const { return protocolVersion_; }

    // The next uint16 type code.
    uint16_t ReadValType();
    // Raises "Expected ValType '<expected>', but found '<found>'" (ValTypeName of both) when the
    // codes differ.
    static void CheckValType(uint16_t expected, uint16_t found);
    // A new unnamed value of the code that reads its name and payload; a code without a class
    // raises "Could not create persistent value of type <code>".
    IntfPtr<IPersistentValue> ReadValue(uint16_t valueType);
    // The rest of a values header after its type code: the name and the member count.
    void ReadValuesHeader(std::string& name, int32_t& count);
    // A string value's text (its name is dropped); another kind raises the expected-type message.
    std::string ReadString();
    // A new unnamed, unsorted list of count values of any kind (none for a count of 0 or below).
    // The name is not used: the list comes back unnamed.
    IntfPtr<IPersistentValues> ReadValuesBody(const std::string& name, int32_t count);
    // A list sent whole or as header and members; unnamed, its members keep their names. Another
    // kind raises the expected-type message.
    IntfPtr<IPersistentValues> ReadValues();

    // The value's type code and value form; clears the value's Modified.
    void WriteValue(IPersistentValue* value);
    // The start of a list's typed value; the caller then writes exactly count values.
    void WriteValuesHeader(const std::string& name, int32_t count);
    // A string value of that name and text.
    void WriteStringValue(const std::string& name, const std::string& text);

private:
    std::unique_ptr<TStream> stream_;
    int32_t protocolVersion_;
};

}  // namespace orbenta
