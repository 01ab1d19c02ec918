#include "foundation/values/PersistentValuesStream.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

TPersistentValuesStream::TPersistentValuesStream(std::unique_ptr<TStream> stream, int32_t protocolVersion)
    : stream_(std::move(stream)), protocolVersion_(protocolVersion)
{
    if (!stream_) throw EInvalidPointer();
}

uint16_t TPersistentValuesStream::ReadValType()
{
    uint16_t code = 0;
    stream_->ReadBuffer(&code, sizeof code);
    return code;
}

void TPersistentValuesStream::CheckValType(uint16_t expected, uint16_t found)
{
    if (expected != found)
        throw Exception(Format("Expected ValType '%s', but found '%s'", ValTypeName(expected), ValTypeName(found)));
}

IntfPtr<IPersistentValue> TPersistentValuesStream::ReadValue(uint16_t valueType)
{
    IntfPtr<IPersistentValue> value = PvFactory().CreateValue(valueType, std::string(), false);
    if (!value) throw Exception(Format("Could not create persistent value of type %d", valueType));
    value->LoadFromStream(*stream_);
    return value;
}

void TPersistentValuesStream::ReadValuesHeader(std::string& name, int32_t& count)
{
    name = ReadStreamString(*stream_);
    stream_->ReadBuffer(&count, sizeof count);
}

std::string TPersistentValuesStream::ReadString()
{
    CheckValType(VALTYPE_STRING, ReadValType());
    return ReadValue(VALTYPE_STRING)->GetAsString();
}

IntfPtr<IPersistentValues> TPersistentValuesStream::ReadValuesBody(const std::string& /*name*/, int32_t count)
{
    IntfPtr<IPersistentValues> list = PvFactory().CreateValues(std::string());
    for (int32_t i = 0; i < count; ++i) {
        IntfPtr<IPersistentValue> value = ReadValue(ReadValType());
        list->AddValue(value.get());
    }
    return list;
}

IntfPtr<IPersistentValues> TPersistentValuesStream::ReadValues()
{
    CheckValType(VALTYPE_VALUES, ReadValType());
    std::string name;
    int32_t count = 0;
    ReadValuesHeader(name, count);
    return ReadValuesBody(name, count);
}

void TPersistentValuesStream::WriteValue(IPersistentValue* value)
{
    // Nothing can stand for a missing value without breaking the count of a header sent ahead.
    if (value == nullptr) throw EInvalidPointer();
    const uint16_t code = value->GetValueType();
    stream_->WriteBuffer(&code, sizeof code);
    value->SaveToStream(*stream_);
}

void TPersistentValuesStream::WriteValuesHeader(const std::string& name, int32_t count)
{
    const uint16_t code = VALTYPE_VALUES;
    stream_->WriteBuffer(&code, sizeof code);
    WriteStreamString(*stream_, name);
    stream_->WriteBuffer(&count, sizeof count);
}

void TPersistentValuesStream::WriteStringValue(const std::string& name, const std::string& text)
{
    IntfPtr<IPersistentString> value = PvFactory().CreateString(name);
    value->SetValue(text);
    value->SetModified(false);
    WriteValue(value.get());
}

}  // namespace orbenta
