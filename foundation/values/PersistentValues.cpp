#include "foundation/values/PersistentValues.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

// One collator for the process: the root collation, case-sensitive (tertiary strength). ICU's
// const operations (compare, sort keys) may be used from several threads at once.
const icu::Collator& NameCollator()
{
    static const std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !c) throw Exception("Could not open the collation of value names");
        c->setStrength(icu::Collator::TERTIARY);
        return c;
    }();
    return *collator;
}

std::string NameOf(const IntfPtr<IPersistentValue>& member) { return member ? member->GetName() : std::string(); }

[[noreturn]] void RequiredTypeError(const std::string& name, std::string_view wanted, const std::string& held)
{
    throw Exception(Format("Persistent value with name '%s' and required type '%s' already exists as type '%s'",
                           name, wanted, held));
}

[[noreturn]] void IndexTypeError(int32_t index, std::string_view wanted, const std::string& held)
{
    throw Exception(
        Format("Value with index %d and expected type '%s' already exists as type '%s'", index, wanted, held));
}

// Collation sort key of a name, for sorting many names at once.
std::string SortKey(const icu::Collator& collator, const std::string& name)
{
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), int32_t(name.size())));
    std::string key(64, '\0');
    int32_t length = collator.getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    if (length > int32_t(key.size())) {
        key.resize(size_t(length));
        length = collator.getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    }
    key.resize(size_t(std::max(length, 0)));
    return key;
}

}  // namespace

int CompareValueNames(std::string_view a, std::string_view b)
{
    if (a == b) return 0;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = NameCollator().compareUTF8(icu::StringPiece(a.data(), int32_t(a.size())),
                                                               icu::StringPiece(b.data(), int32_t(b.size())), status);
    if (U_SUCCESS(status) && result != UCOL_EQUAL) return result;
    return a < b ? -1 : 1;
}

IntfPtr<IPersistentValues> TPersistentValues::Create(const std::string& name)
{
    return MakeIntf<TPersistentValues>(name);
}

HRESULT TPersistentValues::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IPersistentValues, ISortablePersistentValues, IPersistentValue>(this, iid, obj);
}

// --- Members ----------------------------------------------------------------------------------

int32_t TPersistentValues::LockedFind(std::string_view name, int32_t* insertAt) const
{
    if (sorted_) {
        // The classic halving, probing the same members whatever holds them, so that a list whose
        // order was broken (InsertValue, Exchange) finds what it always found.
        int32_t low = 0, high = static_cast<int32_t>(members_.size()) - 1;
        while (low <= high) {
            const int32_t middle = low + (high - low) / 2;
            const int c = CompareValueNames(NameOf(members_[size_t(middle)]), name);
            if (c < 0)
                low = middle + 1;
            else if (c > 0)
                high = middle - 1;
            else
                return middle;
        }
        if (insertAt) *insertAt = low;
        return -1;
    }
    const size_t at =
        members_.FindIf([&](const IntfPtr<IPersistentValue>& member) { return member && member->GetName() == name; });
    if (at < members_.size()) return static_cast<int32_t>(at);
    if (insertAt) *insertAt = -1;
    return -1;
}

IntfPtr<IPersistentValue> TPersistentValues::FindMember(const std::string& name)
{
    std::lock_guard lock(mutex_);
    const int32_t index = LockedFind(name, nullptr);
    return index >= 0 ? members_[size_t(index)] : IntfPtr<IPersistentValue>();
}

IntfPtr<IPersistentValue> TPersistentValues::MemberAt(int32_t index)
{
    std::lock_guard lock(mutex_);
    if (index < 0 || size_t(index) >= members_.size())
        throw EListError(Format("Persistent value index out of bounds: %d", index));
    return members_[size_t(index)];
}

void TPersistentValues::LockedInsert(int32_t index, IPersistentValue* value)
{
    members_.insert(size_t(index), IntfPtr<IPersistentValue>(value));
}

int32_t TPersistentValues::GetCount()
{
    std::lock_guard lock(mutex_);
    return static_cast<int32_t>(members_.size());
}

IntfPtr<IPersistentValue> TPersistentValues::GetItem(int32_t index)
{
    std::lock_guard lock(mutex_);
    if (index < 0 || size_t(index) >= members_.size()) throw EListError::IndexOutOfBounds(index);
    return members_[size_t(index)];
}

bool TPersistentValues::FindValue(const std::string& name, IntfPtr<IPersistentValue>& value)
{
    value = FindMember(name);
    return static_cast<bool>(value);
}

bool TPersistentValues::HasValue(const std::string& name) { return static_cast<bool>(FindMember(name)); }

bool TPersistentValues::FindIndex(const std::string& name, int32_t& index, bool raiseError, void** value,
                                  const TGUID& iid, const std::string& typeName)
{
    if (value) *value = nullptr;
    IntfPtr<IPersistentValue> member;
    {
        std::lock_guard lock(mutex_);
        int32_t insertAt = -1;
        const int32_t found = LockedFind(name, &insertAt);
        if (found < 0) {
            index = insertAt;
            return false;
        }
        index = found;
        member = members_[size_t(found)];
    }
    void* typed = nullptr;
    if (member && member->QueryInterface(iid, &typed) == S_OK) {
        if (value)
            *value = typed;
        else
            member->_Release();  // the reference QueryInterface added belongs to the same object
        return true;
    }
    if (raiseError)
        throw Exception(Format("Persistent value with name '%s' and type '%s' already exists as type '%s'", name,
                               typeName, member ? member->TypeName() : std::string("nil")));
    return false;
}

int32_t TPersistentValues::IndexOfValue(IPersistentValue* value)
{
    std::lock_guard lock(mutex_);
    const size_t at = members_.FindIf([&](const IntfPtr<IPersistentValue>& member) { return member.get() == value; });
    return at < members_.size() ? static_cast<int32_t>(at) : -1;
}

void TPersistentValues::Clear()
{
    TValueSequence old;
    {
        std::lock_guard lock(mutex_);
        old.swap(members_);
    }
    // Released outside the lock: a member's last release may run arbitrary teardown.
}

void TPersistentValues::Remove(const std::string& name)
{
    IntfPtr<IPersistentValue> removed;
    std::lock_guard lock(mutex_);
    const int32_t index = LockedFind(name, nullptr);
    if (index < 0) return;
    removed = members_.erase(size_t(index));
}

void TPersistentValues::Delete(int32_t index)
{
    IntfPtr<IPersistentValue> removed;
    std::lock_guard lock(mutex_);
    if (index < 0 || size_t(index) >= members_.size()) throw EListError::IndexOutOfBounds(index);
    removed = members_.erase(size_t(index));
}

void TPersistentValues::Exchange(int32_t index1, int32_t index2)
{
    std::lock_guard lock(mutex_);
    for (const int32_t index : {index1, index2})
        if (index < 0 || size_t(index) >= members_.size()) throw EListError::IndexOutOfBounds(index);
    std::swap(members_[size_t(index1)], members_[size_t(index2)]);
}

void TPersistentValues::AddValue(IPersistentValue* value)
{
    {
        std::lock_guard lock(mutex_);
        const std::string name = value ? value->GetName() : std::string();
        if (!sorted_ || name.empty()) {
            members_.push_back(IntfPtr<IPersistentValue>(value));
        } else {
            // Before a member of the same name, or where the name belongs.
            int32_t insertAt = 0;
            const int32_t found = LockedFind(name, &insertAt);
            LockedInsert(found >= 0 ? found : insertAt, value);
        }
        modified_ = true;
    }
}

void TPersistentValues::AddNamedValue(const std::string& name, IPersistentValue* value)
{
    if (value) value->SetName(name);
    AddValue(value);
}

void TPersistentValues::InsertValue(int32_t index, IPersistentValue* value)
{
    std::lock_guard lock(mutex_);
    if (index < 0 || size_t(index) > members_.size()) throw EListError::IndexOutOfBounds(index);
    LockedInsert(index, value);
}

void TPersistentValues::InsertNamedValue(int32_t index, const std::string& name, IPersistentValue* value)
{
    if (value) value->SetName(name);
    InsertValue(index, value);
}

void TPersistentValues::ReplaceValue(const std::string& name, IPersistentValue* value)
{
    Remove(name);
    if (value) value->SetName(name);
    AddValue(value);  // marks the list
}

// --- Copies -----------------------------------------------------------------------------------

void TPersistentValues::Assign(IPersistentValue* source, bool copyName)
{
    if (source == static_cast<IPersistentValue*>(this)) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    if (copyName) name_ = source->GetName();
    AssignValue(source);
}

void TPersistentValues::AssignValue(IPersistentValue* source)
{
    if (source == static_cast<IPersistentValue*>(this)) return;
    IntfPtr<IPersistentValues> list = Supports<IPersistentValues>(static_cast<IInterface*>(source));
    if (source->GetValueType() != VALTYPE_VALUES || !list) RaiseAssignError(source);
    IntfPtr<ISortablePersistentValues> sortable = Supports<ISortablePersistentValues>(list);
    const bool sorted = sortable && sortable->GetSorted();

    Members sourceMembers;
    if (auto* own = dynamic_cast<TPersistentValues*>(source)) {
        std::lock_guard lock(own->mutex_);
        sourceMembers = own->members_.ToVector();
    } else {
        const int32_t count = list->GetCount();
        sourceMembers.reserve(size_t(std::max(count, 0)));
        for (int32_t i = 0; i < count; ++i) sourceMembers.push_back(list->GetItem(i));
    }
    // Cloned outside any lock; the copies (nested lists, memory and handle blocks) are separate.
    Members copies;
    copies.reserve(sourceMembers.size());
    for (const IntfPtr<IPersistentValue>& member : sourceMembers) copies.push_back(ClonePersistentValue(member.get()));

    TValueSequence old;
    {
        std::lock_guard lock(mutex_);
        old.swap(members_);
        members_.Assign(std::move(copies));
        sorted_ = sorted;
    }
}

void TPersistentValues::ExportTo(IPersistentValues* dest)
{
    // Exporting into itself would empty the list first and then have nothing to give back.
    if (dest == nullptr || dest == static_cast<IPersistentValues*>(this)) return;
    Members shared;
    bool sorted = false;
    {
        std::lock_guard lock(mutex_);
        shared = members_.ToVector();
        sorted = sorted_;
    }
    if (auto* own = dynamic_cast<TPersistentValues*>(dest)) {
        TValueSequence old;
        std::lock_guard lock(own->mutex_);
        old.swap(own->members_);
        own->members_.Assign(std::move(shared));
        own->sorted_ = sorted;
        return;
    }
    dest->Clear();
    if (IntfPtr<ISortablePersistentValues> sortable = Supports<ISortablePersistentValues>(static_cast<IInterface*>(dest)))
        sortable->SetSorted(sorted);
    for (const IntfPtr<IPersistentValue>& member : shared) dest->InsertValue(dest->GetCount(), member.get());
}

// --- Value overrides --------------------------------------------------------------------------

int32_t TPersistentValues::GetDataSize()
{
    std::lock_guard lock(mutex_);
    int64_t total = 0;
    members_.ForEach([&](const IntfPtr<IPersistentValue>& member) {
        if (member) total += member->GetDataSize();
    });
    return static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
}

bool TPersistentValues::GetModified()
{
    std::lock_guard lock(mutex_);
    if (modified_) return true;
    return members_.FindIf([](const IntfPtr<IPersistentValue>& member) { return member && member->GetModified(); }) <
           members_.size();
}

void TPersistentValues::SetModified(bool value)
{
    std::lock_guard lock(mutex_);
    modified_ = value;
    if (value) return;
    members_.ForEach([](const IntfPtr<IPersistentValue>& member) {
        if (member) member->SetModified(false);
    });
}

void TPersistentValues::SetSorted(bool value)
{
    std::lock_guard lock(mutex_);
    if (value && !sorted_ && members_.size() >= 2) {
        // Sort keys once per member instead of collating names pairwise; ties keep their order.
        struct Entry {
            std::string key;
            std::string name;
            IntfPtr<IPersistentValue> member;
        };
        const icu::Collator& collator = NameCollator();
        std::vector<Entry> entries;
        entries.reserve(members_.size());
        for (IntfPtr<IPersistentValue>& member : members_.ToVector()) {
            std::string name = NameOf(member);
            std::string key = SortKey(collator, name);
            entries.push_back({std::move(key), std::move(name), std::move(member)});
        }
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            if (const int c = a.key.compare(b.key); c != 0) return c < 0;
            return a.name < b.name;
        });
        Members sorted;
        sorted.reserve(entries.size());
        for (Entry& entry : entries) sorted.push_back(std::move(entry.member));
        members_.Assign(std::move(sorted));
    }
    sorted_ = value;
}

bool TPersistentValues::GetSorted()
{
    std::lock_guard lock(mutex_);
    return sorted_;
}

// --- Typed access -----------------------------------------------------------------------------

template <class I>
IntfPtr<I> TPersistentValues::Typed(const std::string& name, const char* typeName)
{
    IntfPtr<IPersistentValue> member = FindMember(name);
    if (!member) return {};
    IntfPtr<I> typed = Supports<I>(member);
    if (!typed) RequiredTypeError(name, typeName, member->TypeName());
    return typed;
}

template <class I>
IntfPtr<I> TPersistentValues::TypedAt(int32_t index, const char* typeName)
{
    IntfPtr<IPersistentValue> member = MemberAt(index);
    if (!member) return {};
    IntfPtr<I> typed = Supports<I>(member);
    if (!typed) IndexTypeError(index, typeName, member->TypeName());
    return typed;
}

template <class Class, class V>
auto TPersistentValues::AddKind(const std::string& name, const V& value)
{
    auto created = Class::Create(name);
    created->SetValue(value);
    AddValue(created.get());
    return created;
}

template <class Class, class I, class V>
void TPersistentValues::SetKind(const std::string& name, const V& value)
{
    if (IntfPtr<I> typed = Typed<I>(name, Class::TypeNameText))
        typed->SetValue(value);
    else
        AddKind<Class>(name, value);
}

#define OB_TYPED_GETTERS(Get, Class, Intf, T)                                            \
    T TPersistentValues::Get(const std::string& name, T defaultValue)                    \
    {                                                                                    \
        IntfPtr<Intf> typed = Typed<Intf>(name, Class::TypeNameText);                    \
        return typed ? typed->GetValue() : defaultValue;                                 \
    }                                                                                    \
    T TPersistentValues::Get##At(int32_t index, T defaultValue)                          \
    {                                                                                    \
        IntfPtr<Intf> typed = TypedAt<Intf>(index, Class::TypeNameText);                 \
        return typed ? typed->GetValue() : defaultValue;                                 \
    }

OB_TYPED_GETTERS(GetBoolean, TPersistentBoolean, IPersistentBoolean, bool)
OB_TYPED_GETTERS(GetDateTime, TPersistentDateTime, IPersistentDateTime, TDateTime)
OB_TYPED_GETTERS(GetDouble, TPersistentDouble, IPersistentDouble, double)
OB_TYPED_GETTERS(GetExtended, TPersistentExtended, IPersistentExtended, long double)
OB_TYPED_GETTERS(GetInt64, TPersistentInt64, IPersistentInt64, int64_t)
OB_TYPED_GETTERS(GetInteger, TPersistentInteger, IPersistentInteger, int32_t)
#undef OB_TYPED_GETTERS

uint32_t TPersistentValues::GetCardinal(const std::string& name, uint32_t defaultValue)
{
    IntfPtr<IPersistentValue> member = FindMember(name);
    if (!member) return defaultValue;
    if (IntfPtr<IPersistentCardinal> cardinal = Supports<IPersistentCardinal>(member)) return cardinal->GetValue();
    // An integer member serves as well, its bits read as unsigned.
    if (IntfPtr<IPersistentInteger> integer = Supports<IPersistentInteger>(member))
        return static_cast<uint32_t>(integer->GetValue());
    RequiredTypeError(name, TPersistentCardinal::TypeNameText, member->TypeName());
}

uint32_t TPersistentValues::GetCardinalAt(int32_t index, uint32_t defaultValue)
{
    IntfPtr<IPersistentCardinal> typed = TypedAt<IPersistentCardinal>(index, TPersistentCardinal::TypeNameText);
    return typed ? typed->GetValue() : defaultValue;
}

IntfPtr<IHvxMemory> TPersistentValues::GetMemory(const std::string& name)
{
    IntfPtr<IPersistentMemory> typed = Typed<IPersistentMemory>(name, TPersistentMemory::TypeNameText);
    return typed ? typed->GetMemory() : IntfPtr<IHvxMemory>();
}

IntfPtr<IHvxMemory> TPersistentValues::GetMemoryAt(int32_t index)
{
    IntfPtr<IPersistentMemory> typed = TypedAt<IPersistentMemory>(index, TPersistentMemory::TypeNameText);
    return typed ? typed->GetMemory() : IntfPtr<IHvxMemory>();
}

TGUID TPersistentValues::GetGuid(const std::string& name, const TGUID& defaultValue)
{
    IntfPtr<IPersistentGuid> typed = Typed<IPersistentGuid>(name, TPersistentGuid::TypeNameText);
    return typed ? typed->GetValue() : defaultValue;
}

TGUID TPersistentValues::GetGuid(const std::string& name) { return GetGuid(name, TGUID{}); }

TGUID TPersistentValues::GetGuidAt(int32_t index, const TGUID& defaultValue)
{
    IntfPtr<IPersistentGuid> typed = TypedAt<IPersistentGuid>(index, TPersistentGuid::TypeNameText);
    return typed ? typed->GetValue() : defaultValue;
}

TGUID TPersistentValues::GetGuidAt(int32_t index) { return GetGuidAt(index, TGUID{}); }

namespace {
void TakeHandle(const IntfPtr<IPersistentHandle>& typed, HGLOBAL& handle, bool detach, int32_t& size)
{
    handle = nullptr;
    size = 0;
    if (!typed) return;
    handle = typed->GetHandle();
    size = typed->GetDataSize();
    if (detach) typed->Detach();
}
}  // namespace

void TPersistentValues::GetHandle(const std::string& name, HGLOBAL& handle, bool detach, int32_t& size)
{
    TakeHandle(Typed<IPersistentHandle>(name, TPersistentHandle::TypeNameText), handle, detach, size);
}

void TPersistentValues::GetHandleAt(int32_t index, HGLOBAL& handle, bool detach, int32_t& size)
{
    TakeHandle(TypedAt<IPersistentHandle>(index, TPersistentHandle::TypeNameText), handle, detach, size);
}

TPoint TPersistentValues::GetPoint(const std::string& name)
{
    IntfPtr<IPersistentPoint> typed = Typed<IPersistentPoint>(name, TPersistentPoint::TypeNameText);
    return typed ? typed->GetValue() : TPoint{};
}

TPoint TPersistentValues::GetPointAt(int32_t index)
{
    IntfPtr<IPersistentPoint> typed = TypedAt<IPersistentPoint>(index, TPersistentPoint::TypeNameText);
    return typed ? typed->GetValue() : TPoint{};
}

TDPoint TPersistentValues::GetDPoint(const std::string& name)
{
    IntfPtr<IPersistentDPoint> typed = Typed<IPersistentDPoint>(name, TPersistentDPoint::TypeNameText);
    return typed ? typed->GetValue() : TDPoint{};
}

TDPoint TPersistentValues::GetDPointAt(int32_t index)
{
    IntfPtr<IPersistentDPoint> typed = TypedAt<IPersistentDPoint>(index, TPersistentDPoint::TypeNameText);
    return typed ? typed->GetValue() : TDPoint{};
}

TRect TPersistentValues::GetRect(const std::string& name)
{
    IntfPtr<IPersistentRect> typed = Typed<IPersistentRect>(name, TPersistentRect::TypeNameText);
    return typed ? typed->GetValue() : TRect{};
}

TRect TPersistentValues::GetRectAt(int32_t index)
{
    IntfPtr<IPersistentRect> typed = TypedAt<IPersistentRect>(index, TPersistentRect::TypeNameText);
    return typed ? typed->GetValue() : TRect{};
}

IntfPtr<IPersistentValues> TPersistentValues::GetValues(const std::string& name, bool clear)
{
    if (IntfPtr<IPersistentValues> typed = Typed<IPersistentValues>(name, TypeNameText)) {
        if (clear) typed->Clear();
        return typed;
    }
    return AddValues(name);
}

IntfPtr<IPersistentValues> TPersistentValues::GetValuesAt(int32_t index, bool clear)
{
    if (IntfPtr<IPersistentValues> typed = TypedAt<IPersistentValues>(index, TypeNameText)) {
        if (clear) typed->Clear();
        return typed;
    }
    return AddValuesItem();
}

std::string TPersistentValues::GetString(const std::string& name, const std::string& defaultValue)
{
    IntfPtr<IPersistentString> typed = Typed<IPersistentString>(name, TPersistentString::TypeNameText);
    return typed ? typed->GetValue() : defaultValue;
}

std::string TPersistentValues::GetStringAt(int32_t index, const std::string& defaultValue)
{
    IntfPtr<IPersistentString> typed = TypedAt<IPersistentString>(index, TPersistentString::TypeNameText);
    return typed ? typed->GetValue() : defaultValue;
}

// --- Typed setters ----------------------------------------------------------------------------

void TPersistentValues::SetBoolean(const std::string& name, bool value)
{
    SetKind<TPersistentBoolean, IPersistentBoolean>(name, value);
}

void TPersistentValues::SetMemory(const std::string& name, IHvxMemory* memory)
{
    if (IntfPtr<IPersistentMemory> typed = Typed<IPersistentMemory>(name, TPersistentMemory::TypeNameText))
        typed->SetMemory(memory);
    else
        AddMemory(name, memory);
}

void TPersistentValues::SetCardinal(const std::string& name, uint32_t value)
{
    SetKind<TPersistentCardinal, IPersistentCardinal>(name, value);
}

void TPersistentValues::SetDateTime(const std::string& name, TDateTime value)
{
    SetKind<TPersistentDateTime, IPersistentDateTime>(name, value);
}

void TPersistentValues::SetDouble(const std::string& name, double value)
{
    SetKind<TPersistentDouble, IPersistentDouble>(name, value);
}

void TPersistentValues::SetExtended(const std::string& name, long double value)
{
    SetKind<TPersistentExtended, IPersistentExtended>(name, value);
}

void TPersistentValues::SetGuid(const std::string& name, const TGUID& value)
{
    SetKind<TPersistentGuid, IPersistentGuid>(name, value);
    std::lock_guard lock(mutex_);
    modified_ = true;
}

void TPersistentValues::SetHandle(const std::string& name, HGLOBAL handle, int32_t size)
{
    if (IntfPtr<IPersistentHandle> typed = Typed<IPersistentHandle>(name, TPersistentHandle::TypeNameText)) {
        typed->SetHandle(handle);  // releases the held block unless it is the same one
        typed->SetSize(size);
    } else {
        AddHandle(name, handle, size);
    }
}

void TPersistentValues::SetInt64(const std::string& name, int64_t value)
{
    SetKind<TPersistentInt64, IPersistentInt64>(name, value);
}

void TPersistentValues::SetPoint(const std::string& name, const TPoint& value)
{
    SetKind<TPersistentPoint, IPersistentPoint>(name, value);
}

void TPersistentValues::SetDPoint(const std::string& name, const TDPoint& value)
{
    SetKind<TPersistentDPoint, IPersistentDPoint>(name, value);
}

void TPersistentValues::SetRect(const std::string& name, const TRect& value)
{
    SetKind<TPersistentRect, IPersistentRect>(name, value);
}

void TPersistentValues::SetInteger(const std::string& name, int32_t value)
{
    SetKind<TPersistentInteger, IPersistentInteger>(name, value);
}

void TPersistentValues::SetString(const std::string& name, const std::string& value)
{
    int32_t index = -1;
    void* found = nullptr;
    if (FindIndex(name, index, true, &found, IPersistentString::IID, TPersistentString::TypeNameText)) {
        IntfPtr<IPersistentString>::Adopt(static_cast<IPersistentString*>(found))->SetValue(value);
        return;
    }
    // A new member, not marking the list itself: the member is modified unless its text is empty.
    IntfPtr<IPersistentString> created = TPersistentString::Create(name);
    created->SetValue(value);
    std::lock_guard lock(mutex_);
    int32_t insertAt = -1;
    const int32_t present = sorted_ && !name.empty() ? LockedFind(name, &insertAt) : -1;
    if (sorted_ && !name.empty())
        LockedInsert(present >= 0 ? present : insertAt, created.get());
    else
        members_.push_back(IntfPtr<IPersistentValue>(created.get()));
}

// --- Typed adders -----------------------------------------------------------------------------

#define OB_TYPED_ADDERS(Kind, Class, Intf, Arg)                                                             \
    IntfPtr<Intf> TPersistentValues::Add##Kind##Item(Arg value) { return AddKind<Class>(std::string(), value); } \
    IntfPtr<Intf> TPersistentValues::Add##Kind(const std::string& name, Arg value) { return AddKind<Class>(name, value); }

OB_TYPED_ADDERS(Boolean, TPersistentBoolean, IPersistentBoolean, bool)
OB_TYPED_ADDERS(Cardinal, TPersistentCardinal, IPersistentCardinal, uint32_t)
OB_TYPED_ADDERS(DateTime, TPersistentDateTime, IPersistentDateTime, TDateTime)
OB_TYPED_ADDERS(Double, TPersistentDouble, IPersistentDouble, double)
OB_TYPED_ADDERS(Extended, TPersistentExtended, IPersistentExtended, long double)
OB_TYPED_ADDERS(Guid, TPersistentGuid, IPersistentGuid, const TGUID&)
OB_TYPED_ADDERS(Int64, TPersistentInt64, IPersistentInt64, int64_t)
OB_TYPED_ADDERS(Point, TPersistentPoint, IPersistentPoint, const TPoint&)
OB_TYPED_ADDERS(DPoint, TPersistentDPoint, IPersistentDPoint, const TDPoint&)
OB_TYPED_ADDERS(Rect, TPersistentRect, IPersistentRect, const TRect&)
OB_TYPED_ADDERS(Integer, TPersistentInteger, IPersistentInteger, int32_t)
OB_TYPED_ADDERS(String, TPersistentString, IPersistentString, const std::string&)
#undef OB_TYPED_ADDERS

IntfPtr<IPersistentMemory> TPersistentValues::AddMemory(const std::string& name, IHvxMemory* memory)
{
    IntfPtr<IPersistentMemory> created = TPersistentMemory::Create(name);
    created->SetMemory(memory);
    AddValue(created.get());
    return created;
}

IntfPtr<IPersistentMemory> TPersistentValues::AddMemoryItem(IHvxMemory* memory) { return AddMemory({}, memory); }

IntfPtr<IPersistentHandle> TPersistentValues::AddHandle(const std::string& name, HGLOBAL handle, int32_t size)
{
    IntfPtr<IPersistentHandle> created = TPersistentHandle::Create(name);
    created->SetHandle(handle);
    created->SetSize(size);
    AddValue(created.get());
    return created;
}

IntfPtr<IPersistentHandle> TPersistentValues::AddHandleItem(HGLOBAL handle, int32_t size)
{
    return AddHandle({}, handle, size);
}

IntfPtr<IPersistentValues> TPersistentValues::AddValues(const std::string& name)
{
    IntfPtr<IPersistentValues> created = Create(name);
    AddValue(created.get());
    return created;
}

IntfPtr<IPersistentValues> TPersistentValues::AddValuesItem() { return AddValues({}); }

}  // namespace orbenta
