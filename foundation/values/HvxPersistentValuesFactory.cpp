#include "foundation/values/HvxPersistentValuesFactory.h"

#include <array>

#include "foundation/values/HvxMemory.h"
#include "foundation/values/PersistentValue.h"
#include "foundation/values/PersistentValues.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

template <class Class>
constexpr TPersistentValueClass KindOf()
{
    return {Class::ValueTypeCode, Class::TypeNameText,
            [](const std::string& name) { return IntfPtr<IPersistentValue>(Class::Create(name)); }};
}

// Indexed by type code; codes are unique, so this answers what a search in the classes' order
// (integer, string, boolean, double, datetime, memory, guid, cardinal, extended, int64, point,
// dpoint, rect, values, handle) would.
constexpr std::array<TPersistentValueClass, 16> kClasses = [] {
    std::array<TPersistentValueClass, 16> table{};
    for (const TPersistentValueClass& kind :
         {KindOf<TPersistentInteger>(), KindOf<TPersistentString>(), KindOf<TPersistentBoolean>(),
          KindOf<TPersistentDouble>(), KindOf<TPersistentDateTime>(), KindOf<TPersistentMemory>(),
          KindOf<TPersistentGuid>(), KindOf<TPersistentCardinal>(), KindOf<TPersistentExtended>(),
          KindOf<TPersistentInt64>(), KindOf<TPersistentPoint>(), KindOf<TPersistentDPoint>(),
          KindOf<TPersistentRect>(), KindOf<TPersistentValues>(), KindOf<TPersistentHandle>()})
        table[kind.ValueType] = kind;
    return table;
}();

}  // namespace

const TPersistentValueClass* ClassForType(uint16_t valueType)
{
    if (valueType >= kClasses.size() || kClasses[valueType].Create == nullptr) return nullptr;
    return &kClasses[valueType];
}

// --- TPersistentValueBaseFactory --------------------------------------------------------------

HRESULT TPersistentValueBaseFactory::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IPersistentValueFactory>(this, iid, obj);
}

IntfPtr<IPersistentValue> TPersistentValueBaseFactory::CreateValue(uint16_t valueType, const std::string& name,
                                                                   bool raiseError)
{
    if (const TPersistentValueClass* kind = ClassForType(valueType)) return kind->Create(name);
    if (raiseError) throw Exception(Format("Could not create persistent value of type %d", valueType));
    return {};
}

IntfPtr<IPersistentValues> TPersistentValueBaseFactory::CreateValues(const std::string& name)
{
    return TPersistentValues::Create(name);
}

IntfPtr<IPersistentString> TPersistentValueBaseFactory::CreateString(const std::string& name)
{
    return TPersistentString::Create(name);
}

IntfPtr<IPersistentInteger> TPersistentValueBaseFactory::CreateInteger(const std::string& name)
{
    return TPersistentInteger::Create(name);
}

IntfPtr<IPersistentBoolean> TPersistentValueBaseFactory::CreateBoolean(const std::string& name)
{
    return TPersistentBoolean::Create(name);
}

// --- TPersistentValueFactory ------------------------------------------------------------------

IntfPtr<IHvxMemory> TPersistentValueFactory::CreateMemory(int32_t memoryClass)
{
    switch (memoryClass) {
    case HvxMemoryClassNone: return {};
    case HvxMemoryClassRtl: return THvxMemoryRtl::Create();
    case HvxMemoryClassIpp: return THvxMemoryIpp::Create();
    default: throw Exception(Format("Could not create persistent memory of type '%d'", memoryClass));
    }
}

IntfPtr<IPersistentValueFactory> NewPersistentValueFactory()
{
    return MakeIntf<TPersistentValueFactory>();
}

}  // namespace orbenta
