#include "foundation/values/HvxPersistentValuesIntf.h"

#include <atomic>

#include "foundation/values/HvxMemory.h"
#include "foundation/values/HvxPersistentValuesFactory.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

namespace {

// The module's registered factory, holding one reference. The module's own factory is put in
// when the slot is first touched, as the factory unit's initialisation did; it is released
// when the module ends.
class FactorySlot {
public:
    FactorySlot() { Set(NewPersistentValueFactory().get()); }
    ~FactorySlot() { Set(nullptr); }

    IPersistentValueFactory* Get() const { return factory_.load(std::memory_order_acquire); }
    void Set(IPersistentValueFactory* factory)
    {
        if (factory != nullptr) factory->_AddRef();
        if (IPersistentValueFactory* old = factory_.exchange(factory, std::memory_order_acq_rel)) old->_Release();
    }

private:
    std::atomic<IPersistentValueFactory*> factory_{nullptr};
};

FactorySlot& Slot()
{
    static FactorySlot slot;
    return slot;
}

}  // namespace

IPersistentValueFactory& PvFactory()
{
    IPersistentValueFactory* factory = Slot().Get();
    if (factory == nullptr)
        throw Exception("HvxPersistentValuesIntf.PvFactory not set (use HvxPersistentValuesFactory in project)");
    return *factory;
}

void SetPvFactory(IPersistentValueFactory* factory) { Slot().Set(factory); }

IntfPtr<IPersistentValue> ClonePersistentValue(IPersistentValue* value)
{
    if (value == nullptr) return {};
    IntfPtr<IPersistentValue> clone = PvFactory().CreateValue(value->GetValueType(), value->GetName(), false);
    if (clone) clone->Assign(value, false);
    return clone;
}

std::string ValTypeName(uint16_t valueType)
{
    static const char* const names[] = {
        "VALTYPE_NONE",     "VALTYPE_INTEGER", "VALTYPE_STRING", "VALTYPE_BOOLEAN",
        "VALTYPE_DATETIME", "VALTYPE_DOUBLE",  "VALTYPE_MEMORY", "VALTYPE_GUID",
        "VALTYPE_CARDINAL", "VALTYPE_EXTENDED", "VALTYPE_INT64", "VALTYPE_VALUES",
        "VALTYPE_HANDLE",   "VALTYPE_POINT",   "VALTYPE_DPOINT", "VALTYPE_RECT",
    };
    if (valueType < std::size(names)) return names[valueType];
    return Format("Unknown valtype '%d'", valueType);
}

void WriteStreamString(TStream& stream, const std::string& text)
{
    const std::string bytes = AnsiCodePage() == CodePageUtf8 ? text : Utf8ToAnsi(text);
    const auto count = static_cast<int32_t>(bytes.size());
    stream.WriteBuffer(&count, sizeof count);
    if (count > 0) stream.WriteBuffer(bytes.data(), count);
}

std::string ReadStreamString(TStream& stream)
{
    int32_t count = 0;
    stream.ReadBuffer(&count, sizeof count);
    if (count == 0) return {};
    // Taken as unsigned, a negative count is as far beyond any stream as it can be.
    const int64_t needed = static_cast<uint32_t>(count);
    int64_t available = StreamBytesLeft(stream);
    if (available < 0) available = MaxUnsizedStreamPayload;
    if (needed > available)
        throw EReadError(Format(
            "Error reading string from stream, size is too large for stream (needed:%d, available:%d)", count,
            available));
    std::string bytes = ReadStreamBytes(stream, needed);
    return AnsiCodePage() == CodePageUtf8 ? bytes : AnsiToUtf8(bytes);
}

}  // namespace orbenta
