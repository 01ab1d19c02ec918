#include "remoting/protocol/WireLimits.h"

#include <algorithm>
#include <cstring>

#include "foundation/values/HvxMemory.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Format.h"
#include "remoting/RemotingErrors.h"
#include "remoting/protocol/HvxConnection.h"

namespace orbenta {

namespace {

// Bytes of the payload of the kinds with a fixed size.
int FixedPayloadSize(uint16_t valueType)
{
    switch (valueType) {
    case VALTYPE_INTEGER: return 4;
    case VALTYPE_BOOLEAN: return 1;
    case VALTYPE_DATETIME: return 8;
    case VALTYPE_DOUBLE: return 8;
    case VALTYPE_GUID: return 16;
    case VALTYPE_CARDINAL: return 4;
    case VALTYPE_EXTENDED: return 10;
    case VALTYPE_INT64: return 8;
    case VALTYPE_POINT: return 8;
    case VALTYPE_DPOINT: return 16;
    case VALTYPE_RECT: return 16;
    default: return -1;
    }
}

bool KnownValueType(uint16_t valueType)
{
    return FixedPayloadSize(valueType) >= 0 || valueType == VALTYPE_STRING || valueType == VALTYPE_HANDLE ||
           valueType == VALTYPE_MEMORY || valueType == VALTYPE_VALUES;
}

// Payloads arrive in steps of this size at most, so memory grows only with what really came.
constexpr int64_t kCollectStep = int64_t(1) << 20;
// A large block's steps: read straight into it, they may be longer, up to this.
constexpr int64_t kBlockStep = int64_t(8) << 20;
constexpr int64_t kRetainedBuffer = int64_t(64) << 20;

}  // namespace

TWireValueReader::TWireValueReader(THvxConnection& connection, const TWireLimits& limits)
    : connection_(connection), limits_(limits)
{
}

void TWireValueReader::BeginCommand()
{
    commandBytes_ = 0;
    commandValues_ = 0;
}

void TWireValueReader::Refuse(const std::string& message)
{
    // What follows the refused length cannot be found again: the connection goes.
    connection_.Close();
    throw EHvxWireLimitExceeded(message);
}

void TWireValueReader::Charge(int64_t count)
{
    if (count > limits_.MaxCommandBytes - commandBytes_)
        Refuse(
            Format("Command from %s exceeds the limit of %d bytes", connection_.GetPeerName(), limits_.MaxCommandBytes));
    commandBytes_ += count;
}

void TWireValueReader::ReadRaw(void* buffer, int64_t count)
{
    Charge(count);
    connection_.ReadFromConnection(buffer, count);
}

int32_t TWireValueReader::ReadInt32()
{
    int32_t value = 0;
    ReadRaw(&value, sizeof value);
    return value;
}

uint16_t TWireValueReader::ReadValType()
{
    uint16_t code = 0;
    ReadRaw(&code, sizeof code);
    return code;
}

template <class Room>
void TWireValueReader::ReadInSteps(int64_t count, Room&& room)
{
    // A long payload is one transfer for the progress report, however many steps it takes.
    const bool longTransfer = count > kCollectStep;
    const int64_t total = count;
    if (longTransfer) {
        if (connection_.OnBeginTransfer) connection_.OnBeginTransfer(TTransferDirection::Receive, total);
        connection_.HoldTransferReports = true;
    }
    struct TEnd {
        THvxConnection& connection;
        bool active;
        ~TEnd()
        {
            if (!active) return;
            connection.HoldTransferReports = false;
            if (connection.OnEndTransfer) connection.OnEndTransfer(TTransferDirection::Receive);
        }
    } end{connection_, longTransfer};
    while (count > 0) {
        int64_t step = 0;
        void* into = room(total - count, count, step);
        connection_.ReadFromConnection(into, step);
        count -= step;
        if (longTransfer && count > 0 && connection_.OnTransferProgress) {
            bool abort = false;
            connection_.OnTransferProgress(TTransferDirection::Receive, total - count, abort, total);
            if (abort) throw EHvxReadWriteTimeOut("Aborted reading data from socket");
        }
    }
}

void TWireValueReader::CollectBytes(int64_t count)
{
    Charge(count);
    // The buffer doubles at most, and never runs more than one step ahead of the bytes received.
    ReadInSteps(count, [&](int64_t, int64_t left, int64_t& step) -> void* {
        step = std::min(left, kCollectStep);
        const size_t have = bytes_.size();
        if (bytes_.capacity() < have + step)
            bytes_.reserve(std::max<size_t>(have + step, std::min<size_t>(bytes_.capacity() * 2, have + left)));
        bytes_.resize(have + static_cast<size_t>(step));
        return bytes_.data() + have;
    });
}

IntfPtr<IHvxMemoryRtl> TWireValueReader::ReceiveBlock(int32_t size)
{
    Charge(size);
    // The block grows with what has come, doubling at most; each step is read straight into it.
    IntfPtr<IHvxMemoryRtl> block = THvxMemoryRtl::Create();
    ReadInSteps(size, [&](int64_t have, int64_t left, int64_t& step) -> void* {
        step = std::min({left, std::max(have, kCollectStep), kBlockStep});
        block->SetSize(static_cast<int32_t>(have + step));
        return static_cast<uint8_t*>(block->GetData()) + have;
    });
    return block;
}

int32_t TWireValueReader::CollectInt32()
{
    const size_t at = bytes_.size();
    CollectBytes(4);
    int32_t value = 0;
    std::memcpy(&value, bytes_.data() + at, sizeof value);
    return value;
}

void TWireValueReader::CollectString(const char* what)
{
    const int32_t length = CollectInt32();
    if (length < 0 || length > limits_.MaxStringBytes)
        Refuse(Format("Refused %s of %d bytes from %s (limit %d)", what, length,
                                           connection_.GetPeerName(), limits_.MaxStringBytes));
    const size_t at = bytes_.size();
    CollectBytes(length);
    if (limits_.TextCodePage == AnsiCodePage()) return;
    // The text as the foundation's reader expects it: in the process's code page.
    std::string text = CodePageToUtf8(std::string_view(bytes_).substr(at), limits_.TextCodePage);
    if (AnsiCodePage() != CodePageUtf8) text = Utf8ToCodePage(text, AnsiCodePage());
    bytes_.resize(at - 4);
    const auto size = static_cast<int32_t>(text.size());
    bytes_.append(reinterpret_cast<const char*>(&size), sizeof size);
    bytes_ += text;
}

void TWireValueReader::CollectValue(uint16_t valueType, int depth)
{
    if (++commandValues_ > limits_.MaxValuesPerCommand)
        Refuse(Format("Command from %s holds more than %d values", connection_.GetPeerName(),
                      limits_.MaxValuesPerCommand));
    // Refused before its name is read: a peer that sends nothing more would keep the reader
    // waiting for a name that never comes.
    if (!KnownValueType(valueType))
        Refuse(Format("Could not create persistent value of type %d", static_cast<int32_t>(valueType)));
    CollectString("a value name");
    if (const int fixed = FixedPayloadSize(valueType); fixed >= 0) {
        CollectBytes(fixed);
        return;
    }
    const auto refuseMemory = [&](int64_t size) {
        Refuse(Format("Refused a memory value of %d bytes from %s (limit %d)", size,
                                           connection_.GetPeerName(), limits_.MaxMemoryBytes));
    };
    switch (valueType) {
    case VALTYPE_STRING: CollectString("a string"); return;
    case VALTYPE_HANDLE: {
        const int32_t size = CollectInt32();
        if (size < 0 || size > limits_.MaxMemoryBytes) refuseMemory(size);
        CollectBytes(size);
        return;
    }
    case VALTYPE_MEMORY: {
        const int32_t memoryClass = CollectInt32();
        if (memoryClass == HvxMemoryClassNone) return;
        if (memoryClass == HvxMemoryClassRtl) {
            const int32_t size = CollectInt32();
            if (size < 0 || size > limits_.MaxMemoryBytes) refuseMemory(size);
            if (depth == 0 && size > kCollectStep) {
                // An image: its bytes go straight into the block the value will hold; the value
                // is decoded without a block (class none) and given this one.
                bytes_.resize(bytes_.size() - 8);
                const int32_t none = HvxMemoryClassNone;
                bytes_.append(reinterpret_cast<const char*>(&none), sizeof none);
                block_ = ReceiveBlock(size);
                return;
            }
            CollectBytes(size);
            return;
        }
        if (memoryClass == HvxMemoryClassIpp) {
            // Pixel format (the decoder checks it), width, height, row step, then height rows of
            // step bytes.
            CollectInt32();
            const int32_t width = CollectInt32();
            const int32_t height = CollectInt32();
            const int32_t step = CollectInt32();
            if (width < 0 || height < 0 || step < 0) refuseMemory(-1);
            const int64_t size = int64_t(height) * step;
            if (size > limits_.MaxMemoryBytes) refuseMemory(size);
            CollectBytes(size);
            return;
        }
        Refuse(Format("Could not create persistent memory of type '%d'", memoryClass));
    }
    case VALTYPE_VALUES: {
        if (depth >= limits_.MaxNesting)
            Refuse(Format("Refused value lists nested deeper than %d levels from %s",
                                               limits_.MaxNesting, connection_.GetPeerName()));
        const int32_t count = CollectInt32();
        if (count < 0 || count > limits_.MaxMembers)
            Refuse(Format("Refused a value list of %d members from %s (limit %d)", count,
                                               connection_.GetPeerName(), limits_.MaxMembers));
        for (int32_t i = 0; i < count; ++i) {
            const size_t at = bytes_.size();
            CollectBytes(2);
            uint16_t code = 0;
            std::memcpy(&code, bytes_.data() + at, sizeof code);
            CollectValue(code, depth + 1);
        }
        return;
    }
    default:
        // KnownValueType lists every kind handled above.
        Refuse(Format("Could not create persistent value of type %d", static_cast<int32_t>(valueType)));
    }
}

IntfPtr<IPersistentValue> TWireValueReader::ReadValue(uint16_t valueType)
{
    bytes_.clear();
    block_ = nullptr;
    CollectValue(valueType, 0);
    IntfPtr<IPersistentValue> value = PvFactory().CreateValue(valueType, std::string(), false);
    if (!value) Refuse(Format("Could not create persistent value of type %d", valueType));
    TPointerStream stream(bytes_.data(), static_cast<int64_t>(bytes_.size()));
    value->LoadFromStream(stream);
    if (block_) {
        Supports<IPersistentMemory>(static_cast<IInterface*>(value.get()))->SetMemory(block_.get());
        block_ = nullptr;
    }
    // The buffer is kept for the next value (images come one after the other), up to a size
    // worth keeping per connection.
    if (bytes_.capacity() > size_t(kRetainedBuffer)) std::string().swap(bytes_);
    return value;
}

IntfPtr<IPersistentValues> TWireValueReader::ReadValues()
{
    const uint16_t code = ReadValType();
    if (code != VALTYPE_VALUES)
        throw Exception(Format("Expected ValType '%s', but found '%s'", ValTypeName(VALTYPE_VALUES), ValTypeName(code)));
    IntfPtr<IPersistentValue> value = ReadValue(code);
    IntfPtr<IPersistentValues> list = Supports<IPersistentValues>(static_cast<IInterface*>(value.get()));
    list->SetName(std::string());
    return list;
}

void TWireValueReader::ReadValuesHeader(std::string& name, int32_t& count)
{
    bytes_.clear();
    CollectString("a value name");
    // Collected in the process's code page, as every text.
    name = AnsiCodePage() == CodePageUtf8 ? bytes_.substr(4) : CodePageToUtf8(std::string_view(bytes_).substr(4), AnsiCodePage());
    count = ReadInt32();
    if (count < 0 || count > limits_.MaxMembers)
        Refuse(Format("Refused a value list of %d members from %s (limit %d)", count,
                                           connection_.GetPeerName(), limits_.MaxMembers));
}

std::string TWireValueReader::ReadString()
{
    const uint16_t code = ReadValType();
    if (code != VALTYPE_STRING)
        throw Exception(Format("Expected ValType '%s', but found '%s'", ValTypeName(VALTYPE_STRING), ValTypeName(code)));
    return ReadValue(code)->GetAsString();
}

std::string WireText(const std::string& text, int codePage)
{
    if (codePage == AnsiCodePage()) return text;
    std::string bytes = Utf8ToCodePage(text, codePage);
    // The foundation's writer converts a text to the process's code page; what it should send is
    // these bytes.
    return AnsiCodePage() == CodePageUtf8 ? bytes : CodePageToUtf8(bytes, AnsiCodePage());
}

void ToWireTexts(IPersistentValue* value, int codePage)
{
    if (value == nullptr || codePage == AnsiCodePage()) return;
    const bool modified = value->GetModified();
    value->SetName(WireText(value->GetName(), codePage));
    if (IntfPtr<IPersistentString> text = Supports<IPersistentString>(static_cast<IInterface*>(value))) {
        text->SetValue(WireText(text->GetValue(), codePage));
    } else if (IntfPtr<IPersistentValues> list = Supports<IPersistentValues>(static_cast<IInterface*>(value))) {
        for (int32_t i = 0; i < list->GetCount(); ++i) ToWireTexts(list->GetItem(i).get(), codePage);
    }
    value->SetModified(modified);
}

}  // namespace orbenta
