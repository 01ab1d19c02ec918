// The value base and the single-value kinds of persistent values (everything but the list kind,
// which is PersistentValues.h).
//
// Each kind answers, without an instance, its type code (ValueTypeCode), its type name
// (TypeNameText) and a constructor by name (Create). Values carry no lock: one thread at a time;
// the reference count is atomic, so the last reference may be dropped on any thread.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/base/HvxClasses.h"
#include "foundation/values/HvxPersistentValuesIntf.h"

namespace orbenta {

// Base of every kind: the name and the Modified flag, the name part of the stream form and the
// framework of Assign. Never created itself.
class TPersistentValue : public THvxInterfacedObject, public virtual IPersistentValue {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;

    // A missing source raises the assign message naming 'nil'.
    void Assign(IPersistentValue* source, bool copyName) override;
    std::string GetName() override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }
    bool GetModified() override { return modified_; }
    void SetModified(bool value) override { modified_ = value; }
    std::string GetAsString() override = 0;
    std::string TypeName() override = 0;
    IntfPtr<IPersistentValue> Clone() override { return ClonePersistentValue(this); }
    // The name, then the payload (ReadPayload); Modified is left as it is.
    void LoadFromStream(TStream& stream) override;
    // The name, then the payload (WritePayload); clears Modified.
    void SaveToStream(TStream& stream) override;

protected:
    explicit TPersistentValue(std::string name) : name_(std::move(name)) {}

    // The kind's conversion of a source (never none, never copying the name).
    virtual void AssignValue(IPersistentValue* source) = 0;
    virtual void ReadPayload(TStream& stream) = 0;
    virtual void WritePayload(TStream& stream) = 0;

    [[noreturn]] void RaiseAssignError(IPersistentValue* source);

    std::string name_;
    bool modified_ = false;
};

// The kinds that hold one value of type T behind an interface with GetValue/SetValue.
// Same(held, new) decides whether SetValue changes anything.
template <class Intf, class T, class Arg, bool (*Same)(const T&, const T&)>
class TPersistentTypedValue : public TPersistentValue, public virtual Intf {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<Intf, IPersistentValue>(this, iid, obj);
    }
    T GetValue() override { return value_; }
    void SetValue(Arg value) override
    {
        if (Same(value_, value)) return;
        value_ = value;
        modified_ = true;
    }

protected:
    using TPersistentValue::TPersistentValue;
    T value_{};
};

namespace persistent_value_detail {
template <class T>
bool Exact(const T& held, const T& value)
{
    return held == value;
}
// Floating-point kinds: an unordered comparison counts as equal, so a new NaN is neither stored
// nor marked and -0.0 equals 0.0; a held NaN is replaced by a new number.
template <class T>
bool SameFloat(const T& held, const T& value)
{
    if (value != value) return true;
    return held == held && held == value;
}
bool SameDPoint(const TDPoint& held, const TDPoint& value);
}  // namespace persistent_value_detail

#define OB_PERSISTENT_KIND(Class, Intf, Code, Name)                                             \
public:                                                                                        \
    static constexpr uint16_t ValueTypeCode = Code;                                            \
    static constexpr const char* TypeNameText = Name;                                          \
    static IntfPtr<Intf> Create(const std::string& name) { return MakeIntf<Class>(name); }     \
    uint16_t GetValueType() override { return ValueTypeCode; }                                 \
    std::string TypeName() override { return TypeNameText; }                                   \
                                                                                               \
protected:                                                                                     \
    friend class TInterfacedCreation;                                                          \
    explicit Class(const std::string& name)

class TPersistentString final
    : public TPersistentTypedValue<IPersistentString, std::string, const std::string&,
                                   persistent_value_detail::Exact<std::string>> {
    OB_PERSISTENT_KIND(TPersistentString, IPersistentString, VALTYPE_STRING, "string")
        : TPersistentTypedValue(name) {}

public:
    // Bytes of the text in the ANSI code page.
    int32_t GetDataSize() override;
    std::string GetAsString() override { return value_; }

protected:
    void AssignValue(IPersistentValue* source) override;
    void ReadPayload(TStream& stream) override;
    void WritePayload(TStream& stream) override;
};

class TPersistentInteger final
    : public TPersistentTypedValue<IPersistentInteger, int32_t, int32_t, persistent_value_detail::Exact<int32_t>> {
    OB_PERSISTENT_KIND(TPersistentInteger, IPersistentInteger, VALTYPE_INTEGER, "integer")
        : TPersistentTypedValue(name) {}

public:
    int32_t GetDataSize() override { return 4; }
    std::string GetAsString() override;

protected:
    void AssignValue(IPersistentValue* source) override;
    void ReadPayload(TStream& stream) override;
    void WritePayload(TStream& stream) override;
};

// Holds the byte it was given or read: any non-zero byte is true and is written back unchanged.
class TPersistentBoolean final : public TPersistentValue, public virtual IPersistentBoolean {
    OB_PERSISTENT_KIND(TPersistentBoolean, IPersistentBoolean, VALTYPE_BOOLEAN, "boolean")
        : TPersistentValue(name) {}

public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    bool GetValue() override { return value_ != 0; }
    void SetValue(bool value) override;
    int32_t GetDataSize() override { return 1; }
    std::string GetAsString() override { return value_ != 0 ? "true" : "false"; }

protected:
    void AssignValue(IPersistentValue* source) override;
    void ReadPayload(TStream& stream) override;
    void WritePayload(TStream& stream) override;

private:
    uint8_t value_ = 0;
};

class TPersistentDateTime final
    : public TPersistentTypedValue<IPersistentDateTime, TDateTime, TDateTime, persistent_value_detail::SameFloat<double>> {
    OB_PERSISTENT_KIND(TPersistentDateTime, IPersistentDateTime, VALTYPE_DATETIME, "datetime")
        : TPersistentTypedValue(name) {}

public:
    int32_t GetDataSize() override { return 8; }
    // "yyyy-mm-dd hh:nn:ss", the time left out at midnight.
    std::string GetAsString() override;

protected:
    void AssignValue(IPersistentValue* source) override;
    void ReadPayload(TStream& stream) override;
    void WritePayload(TStream& stream) override;
};

class TPersistentDouble final
    : public TPersistentTypedValue<IPersistentDouble, double, double, persistent_value_detail::SameFloat<double>> {
    OB_PERSISTENT_KIND(TPersistentDouble, IPersistentDouble, VALTYPE_DOUBLE, "double")
        : TPersistentTypedValue(name) {}

public:
    int32_t GetDataSize() override { return 8; }
    // General form, 15 significant digits, "." as decimal separator.
    std::string GetAsString() override;

protected:
    void AssignValue(IPersistentValue* source) override;
    void ReadPayload(TStream& stream) override;
    void WritePayload(TStream& stream) override;
};

// Shares its block; a copy of the value (Assign, Clone) clones the block.
class TPersistentMemory final : public TPersistentValue, public virtual IPersistentMemory {
    OB_PERSISTENT_KIND(TPersistentMemory, IPersistentMemory, VALTYPE_MEMORY, "memory")
        : TPersistentValue(name) {}

public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    IntfPtr<IHvxMemory> GetMemory() override { return memory_; }
    void SetMemory(IHvxMemory* memory) override { memory_ = IntfPtr<IHvxMemory>(memory); }
    int32_t GetDataSize() override;
    // "{<size> bytes}" while a block with data is held, else "nil".
    std::string GetAsString() override;

protected:
    void AssignValue(IPersistentValue* source) override;
    // int32 memory class (0 without a block), then the block's stream form.
    void ReadPayload(TStream& stream) override;
    void WritePayload(TStream& stream) override;

private:
    IntfPtr<IHvxMemory> memory_;
};

class TPersistentGuid final
    : public TPersistentTypedValue<IPersistentGuid, TGUID, const TGUID&, persistent_value_detail::Exact<TGUID>> {
    OB_PERSISTENT_KIND(TPersistentGuid, IPersistentGuid, VALTYPE_GUID, "guid")
        : TPersistentTypedValue(name) {}

public:
    int32_t GetDataSize() override { return 16; }
    std::string GetAsString() override { return value_.ToString(); }

protected:
    void AssignValue(IPersistentValue* source) override;
    void ReadPayload(TStream& stream) override;
    void WritePayload(TStream& stream) override;
};

class TPersistentCardinal final
    : public TPersistentTypedValue<IPersistentCardinal, uint32_t, uint32_t, persistent_value_detail::Exact<uint32_t>> {
    OB_PERSISTENT_KIND(TPersistentCardinal, IPersistentCardinal, VALTYPE_CARDINAL, "cardinal")
        : TPersistentTypedValue(name) {}

public:
    int32_t GetDataSize() override { return 4; }
    std::string GetAsString() override;

protected:
    void AssignValue(IPersistentValue* source) override;
    void ReadPayload(TStream& stream) override;
    void WritePayload(TStream& stream) override;
};

// The 10 bytes read are held as they came and written back unchanged.
class TPersistentExtended final
    : public TPersistentTypedValue<IPersistentExtended, long double, long double,
                                   persistent_value_detail::SameFloat<long double>> {
    OB_PERSISTENT_KIND(TPersistentExtended, IPersistentExtended, VALTYPE_EXTENDED, "extended")
        : TPersistentTypedValue(name) {}

public:
    int32_t GetDataSize() override { return 10; }
    std::string GetAsString() override;

protected:
    void AssignValue(IPersistentValue* source) override;
    void ReadPayload(TStream& stream) override;
    void WritePayload(TStream& stream) override;
};

class TPersistentInt64 final
    : public TPersistentTypedValue<IPersistentInt64, int64_t, int64_t, persistent_value_detail::Exact<int64_t>> {
    OB_PERSISTENT_KIND(TPersistentInt64, IPersistentInt64, VALTYPE_INT64, "int64")
        : TPersistentTypedValue(name) {}

public:
    int32_t GetDataSize() override { return 8; }
    std::string GetAsString() override;

protected:
    void AssignValue(IPersistentValue* source) override;
    void ReadPayload(TStream& stream) override;
    void WritePayload(TStream& stream) override;
};

// Owns a movable global memory block and records its size.
class TPersistentHandle final : public TPersistentValue, public virtual IPersistentHandle {
    OB_PERSISTENT_KIND(TPersistentHandle, IPersistentHandle, VALTYPE_HANDLE, "handle")
        : TPersistentValue(name) {}

public:
    ~TPersistentHandle() override;
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    HGLOBAL GetHandle() override { return handle_; }
    void Detach() override;
    void SetSize(int32_t size) override { size_ = size; }
    void SetHandle(HGLOBAL handle) override;
    // The recorded size.
    int32_t GetDataSize() override { return size_; }
    std::string GetAsString() override { return {}; }

protected:
    // A source recording a size without holding a block gives no block and size 0.
    void AssignValue(IPersistentValue* source) override;
    // int32 size, then the bytes. Writing a size above 0 without a block (or with a block smaller
    // than the size) raises "Could not write persistent handle to stream: handle should be valid".
    void ReadPayload(TStream& stream) override;
    void WritePayload(TStream& stream) override;

private:
    // Releases the held block and holds a new zero-filled one of size bytes (none for 0).
    void NewBlock(int32_t size);

    HGLOBAL handle_ = nullptr;
    int32_t size_ = 0;
};

class TPersistentPoint final
    : public TPersistentTypedValue<IPersistentPoint, TPoint, const TPoint&, persistent_value_detail::Exact<TPoint>> {
    OB_PERSISTENT_KIND(TPersistentPoint, IPersistentPoint, VALTYPE_POINT, "point")
        : TPersistentTypedValue(name) {}

public:
    int32_t GetDataSize() override { return 8; }
    // "(x,y)"
    std::string GetAsString() override;

protected:
    void AssignValue(IPersistentValue* source) override;
    void ReadPayload(TStream& stream) override;
    void WritePayload(TStream& stream) override;
};

class TPersistentDPoint final
    : public TPersistentTypedValue<IPersistentDPoint, TDPoint, const TDPoint&, persistent_value_detail::SameDPoint> {
    OB_PERSISTENT_KIND(TPersistentDPoint, IPersistentDPoint, VALTYPE_DPOINT, "dpoint")
        : TPersistentTypedValue(name) {}

public:
    int32_t GetDataSize() override { return 16; }
    // "(x,y)" with two decimals each.
    std::string GetAsString() override;

protected:
    void AssignValue(IPersistentValue* source) override;
    void ReadPayload(TStream& stream) override;
    void WritePayload(TStream& stream) override;
};

class TPersistentRect final
    : public TPersistentTypedValue<IPersistentRect, TRect, const TRect&, persistent_value_detail::Exact<TRect>> {
    OB_PERSISTENT_KIND(TPersistentRect, IPersistentRect, VALTYPE_RECT, "rect")
        : TPersistentTypedValue(name) {}

public:
    int32_t GetDataSize() override { return 16; }
    // "(left,top,right,bottom)"
    std::string GetAsString() override;

protected:
    void AssignValue(IPersistentValue* source) override;
    void ReadPayload(TStream& stream) override;
    void WritePayload(TStream& stream) override;
};

#undef OB_PERSISTENT_KIND

}  // namespace orbenta
