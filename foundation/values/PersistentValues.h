// The list kind of persistent value: the record structure of stored objects, settings and remote
// calls. See IPersistentValues for the contract.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/values/PersistentValue.h"
#include "foundation/values/ValueSequence.h"

namespace orbenta {

// Orders two value names as sorted lists do: the root collation of the Unicode collation
// algorithm (linguistic order, case-sensitive: "a" < "b" < "C"), so every workstation sorts the
// same names the same way; names that collate alike but differ in their bytes are ordered by
// their bytes, so only identical names are equal. <0, 0 or >0.
int CompareValueNames(std::string_view a, std::string_view b);

class TPersistentValues final : public TPersistentValue,
                                public virtual IPersistentValues,
                                public virtual ISortablePersistentValues {
public:
    static constexpr uint16_t ValueTypeCode = VALTYPE_VALUES;
    static constexpr const char* TypeNameText = "values";
    // A new empty, unsorted list.
    static IntfPtr<IPersistentValues> Create(const std::string& name);

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;

    // --- IPersistentValue ---
    // Deep copy: the members are cleared, Sorted is taken from the source, and every source
    // member is cloned and appended in order. None empties the list; the list itself does
    // nothing; another kind raises the assign message.
    void Assign(IPersistentValue* source, bool copyName) override;
    // Sum of the members' data sizes.
    int32_t GetDataSize() override;
    std::string GetAsString() override { return {}; }
    // The own flag, or any member's.
    bool GetModified() override;
    // True sets the own flag only; false clears it and every member's, nested lists included.
    void SetModified(bool value) override;
    uint16_t GetValueType() override { return ValueTypeCode; }
    std::string TypeName() override { return TypeNameText; }

    // --- IPersistentValues ---
    void ExportTo(IPersistentValues* dest) override;
    int32_t GetCount() override;
    bool FindValue(const std::string& name, IntfPtr<IPersistentValue>& value) override;
    IntfPtr<IPersistentValue> GetItem(int32_t index) override;
    void Clear() override;
    void Remove(const std::string& name) override;
    void Delete(int32_t index) override;

    bool GetBoolean(const std::string& name, bool defaultValue) override;
    bool GetBooleanAt(int32_t index, bool defaultValue) override;
    IntfPtr<IHvxMemory> GetMemory(const std::string& name) override;
    IntfPtr<IHvxMemory> GetMemoryAt(int32_t index) override;
    uint32_t GetCardinal(const std::string& name, uint32_t defaultValue) override;
    uint32_t GetCardinalAt(int32_t index, uint32_t defaultValue) override;
    TDateTime GetDateTime(const std::string& name, TDateTime defaultValue) override;
    TDateTime GetDateTimeAt(int32_t index, TDateTime defaultValue) override;
    double GetDouble(const std::string& name, double defaultValue) override;
    double GetDoubleAt(int32_t index, double defaultValue) override;
    long double GetExtended(const std::string& name, long double defaultValue) override;
    long double GetExtendedAt(int32_t index, long double defaultValue) override;
    TGUID GetGuid(const std::string& name, const TGUID& defaultValue) override;
    TGUID GetGuid(const std::string& name) override;
    TGUID GetGuidAt(int32_t index, const TGUID& defaultValue) override;
    TGUID GetGuidAt(int32_t index) override;
    void GetHandle(const std::string& name, HGLOBAL& handle, bool detach, int32_t& size) override;
    void GetHandleAt(int32_t index, HGLOBAL& handle, bool detach, int32_t& size) override;
    int64_t GetInt64(const std::string& name, int64_t defaultValue) override;
    int64_t GetInt64At(int32_t index, int64_t defaultValue) override;
    TPoint GetPoint(const std::string& name) override;
    TPoint GetPointAt(int32_t index) override;
    TDPoint GetDPoint(const std::string& name) override;
    TDPoint GetDPointAt(int32_t index) override;
    TRect GetRect(const std::string& name) override;
    TRect GetRectAt(int32_t index) override;
    int32_t GetInteger(const std::string& name, int32_t defaultValue) override;
    int32_t GetIntegerAt(int32_t index, int32_t defaultValue) override;
    IntfPtr<IPersistentValues> GetValues(const std::string& name, bool clear) override;
    IntfPtr<IPersistentValues> GetValuesAt(int32_t index, bool clear) override;
    std::string GetString(const std::string& name, const std::string& defaultValue) override;
    std::string GetStringAt(int32_t index, const std::string& defaultValue) override;

    // The binary and file forms (PersistentValuesStreaming.cpp).
    void LoadFromFileStream(TStream& stream) override;
    void SaveToFileStream(TStream& stream) override;
    void LoadFromFile(const std::string& fileName) override;
    void SaveToFile(const std::string& fileName) override;

    void ReplaceValue(const std::string& name, IPersistentValue* value) override;

    void SetBoolean(const std::string& name, bool value) override;
    void SetMemory(const std::string& name, IHvxMemory* memory) override;
    void SetCardinal(const std::string& name, uint32_t value) override;
    void SetDateTime(const std::string& name, TDateTime value) override;
    void SetDouble(const std::string& name, double value) override;
    void SetExtended(const std::string& name, long double value) override;
    void SetGuid(const std::string& name, const TGUID& value) override;
    void SetHandle(const std::string& name, HGLOBAL handle, int32_t size) override;
    void SetInt64(const std::string& name, int64_t value) override;
    void SetPoint(const std::string& name, const TPoint& value) override;
    void SetDPoint(const std::string& name, const TDPoint& value) override;
    void SetRect(const std::string& name, const TRect& value) override;
    void SetInteger(const std::string& name, int32_t value) override;
    void SetString(const std::string& name, const std::string& value) override;

    void AddValue(IPersistentValue* value) override;
    void AddNamedValue(const std::string& name, IPersistentValue* value) override;
    void InsertValue(int32_t index, IPersistentValue* value) override;
    void InsertNamedValue(int32_t index, const std::string& name, IPersistentValue* value) override;

    IntfPtr<IPersistentBoolean> AddBooleanItem(bool value) override;
    IntfPtr<IPersistentBoolean> AddBoolean(const std::string& name, bool value) override;
    IntfPtr<IPersistentMemory> AddMemory(const std::string& name, IHvxMemory* memory) override;
    IntfPtr<IPersistentMemory> AddMemoryItem(IHvxMemory* memory) override;
    IntfPtr<IPersistentCardinal> AddCardinalItem(uint32_t value) override;
    IntfPtr<IPersistentCardinal> AddCardinal(const std::string& name, uint32_t value) override;
    IntfPtr<IPersistentDateTime> AddDateTimeItem(TDateTime value) override;
    IntfPtr<IPersistentDateTime> AddDateTime(const std::string& name, TDateTime value) override;
    IntfPtr<IPersistentDouble> AddDoubleItem(double value) override;
    IntfPtr<IPersistentDouble> AddDouble(const std::string& name, double value) override;
    IntfPtr<IPersistentExtended> AddExtendedItem(long double value) override;
    IntfPtr<IPersistentExtended> AddExtended(const std::string& name, long double value) override;
    IntfPtr<IPersistentGuid> AddGuidItem(const TGUID& value) override;
    IntfPtr<IPersistentGuid> AddGuid(const std::string& name, const TGUID& value) override;
    IntfPtr<IPersistentHandle> AddHandleItem(HGLOBAL handle, int32_t size) override;
    IntfPtr<IPersistentHandle> AddHandle(const std::string& name, HGLOBAL handle, int32_t size) override;
    IntfPtr<IPersistentInt64> AddInt64Item(int64_t value) override;
    IntfPtr<IPersistentInt64> AddInt64(const std::string& name, int64_t value) override;
    IntfPtr<IPersistentPoint> AddPointItem(const TPoint& value) override;
    IntfPtr<IPersistentPoint> AddPoint(const std::string& name, const TPoint& value) override;
    IntfPtr<IPersistentDPoint> AddDPointItem(const TDPoint& value) override;
    IntfPtr<IPersistentDPoint> AddDPoint(const std::string& name, const TDPoint& value) override;
    IntfPtr<IPersistentRect> AddRectItem(const TRect& value) override;
    IntfPtr<IPersistentRect> AddRect(const std::string& name, const TRect& value) override;
    IntfPtr<IPersistentInteger> AddIntegerItem(int32_t value) override;
    IntfPtr<IPersistentInteger> AddInteger(const std::string& name, int32_t value) override;
    IntfPtr<IPersistentString> AddStringItem(const std::string& value) override;
    IntfPtr<IPersistentString> AddString(const std::string& name, const std::string& value) override;
    IntfPtr<IPersistentValues> AddValuesItem() override;
    IntfPtr<IPersistentValues> AddValues(const std::string& name) override;

    bool HasValue(const std::string& name) override;
    bool FindIndex(const std::string& name, int32_t& index, bool raiseError, void** value, const TGUID& iid,
                   const std::string& typeName) override;
    int32_t IndexOfValue(IPersistentValue* value) override;
    void Exchange(int32_t index1, int32_t index2) override;

    // --- ISortablePersistentValues ---
    void SetSorted(bool value) override;
    bool GetSorted() override;

protected:
    friend class TInterfacedCreation;
    explicit TPersistentValues(const std::string& name) : TPersistentValue(name) {}

    void AssignValue(IPersistentValue* source) override;
    // The list payload (PersistentValuesStreaming.cpp).
    void ReadPayload(TStream& stream) override;
    void WritePayload(TStream& stream) override;

private:
    // A copy of the members, taken to work on them outside the lock.
    using Members = std::vector<IntfPtr<IPersistentValue>>;

    // Lookup by name with the lock held: the index of the member the search meets (-1 when
    // absent; with insertAt, where the name belongs in a sorted list).
    int32_t LockedFind(std::string_view name, int32_t* insertAt) const;
    // The member of that name (any kind), none when absent.
    IntfPtr<IPersistentValue> FindMember(const std::string& name);
    // The member at the index for a typed getter: raises the index message; none for an empty
    // slot.
    IntfPtr<IPersistentValue> MemberAt(int32_t index);
    void LockedInsert(int32_t index, IPersistentValue* value);

    template <class I>
    IntfPtr<I> Typed(const std::string& name, const char* typeName);
    template <class I>
    IntfPtr<I> TypedAt(int32_t index, const char* typeName);
    template <class Class, class V>
    auto AddKind(const std::string& name, const V& value);
    template <class Class, class I, class V>
    void SetKind(const std::string& name, const V& value);

    mutable std::mutex mutex_;
    TValueSequence members_;
    bool sorted_ = false;
};

}  // namespace orbenta
