// What a peer may send on one connection, and the reader that holds it to that.
//
// Every length, count and depth of a received value is checked against the limits before the
// bytes behind it are read; the bytes of one value are collected as they arrive (so a length that
// lies costs no more memory than the bytes really sent) and only then decoded by the persistent
// values of the foundation. A violation raises EHvxWireLimitExceeded, which closes the connection.
//
// Texts: one rule per connection. Our own programs speak UTF-8; a peer of the old Windows programs
// speaks its Windows code page, chosen for that connection (TextCodePage). Inside the program every
// text is UTF-8 either way.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/HvxMemoryIntf.h"
#include "foundation/values/HvxPersistentValuesIntf.h"

namespace orbenta {

class THvxConnection;

struct TWireLimits {
    // One text (a value's name or a string value).
    int64_t MaxStringBytes = int64_t(16) << 20;
    // One memory or handle value: images are allowed to be large.
    int64_t MaxMemoryBytes = int64_t(512) << 20;
    // Members of one value list, and string values of one exception command.
    int32_t MaxMembers = 100000;
    // Lists inside lists.
    int32_t MaxNesting = 32;
    // Values of one command, members of every list counted: a value costs far more memory once
    // decoded than its few bytes on the wire.
    int32_t MaxValuesPerCommand = 1000000;
    // Everything one command carries after its header, large values included.
    int64_t MaxCommandBytes = int64_t(1) << 30;
    // Code page of texts on the wire (65001 = UTF-8).
    int TextCodePage = 65001;
};

// Reads values from one connection under its limits. Not thread-safe: the engine's thread only.
class TWireValueReader {
public:
    TWireValueReader(THvxConnection& connection, const TWireLimits& limits);

    // A new command begins: its byte budget starts again.
    void BeginCommand();
    // Raw bytes of the command (header words, counts), counted against the command's budget.
    void ReadRaw(void* buffer, int64_t count);
    int32_t ReadInt32();
    uint16_t ReadValType();
    // The value behind a type code already read, decoded with its texts in UTF-8.
    IntfPtr<IPersistentValue> ReadValue(uint16_t valueType);
    // A type code and its value.
    IntfPtr<IPersistentValue> ReadValue() { return ReadValue(ReadValType()); }
    // A list (type code 11 expected, the found code named otherwise), unnamed.
    IntfPtr<IPersistentValues> ReadValues();
    // The name and count of a large-values header after its type code; a negative or too large
    // count is refused.
    void ReadValuesHeader(std::string& name, int32_t& count);
    // A string value's text.
    std::string ReadString();

    const TWireLimits& Limits() const { return limits_; }

private:
    // Appends the framing and payload of one value of that code to bytes_, checking as it goes.
    void CollectValue(uint16_t valueType, int depth);
    void CollectString(const char* what);
    void CollectBytes(int64_t count);
    // Reads count bytes in steps; room(done, left, step) sets the step and returns where it goes.
    template <class Room>
    void ReadInSteps(int64_t count, Room&& room);
    // The payload of a large top-level memory value, read into the block it is kept in.
    IntfPtr<IHvxMemoryRtl> ReceiveBlock(int32_t size);
    int32_t CollectInt32();
    void Charge(int64_t count);
    [[noreturn]] void Refuse(const std::string& message);

    THvxConnection& connection_;
    TWireLimits limits_;
    int64_t commandBytes_ = 0;
    int64_t commandValues_ = 0;
    std::string bytes_;
    // The block of the value being read, when its payload went straight into it.
    IntfPtr<IHvxMemoryRtl> block_;
};

// A text in the form the foundation's writer turns into the bytes of codePage on the wire.
std::string WireText(const std::string& text, int codePage);
// The same for every text of value (names included, through nested lists), in place.
void ToWireTexts(IPersistentValue* value, int codePage);

}  // namespace orbenta
