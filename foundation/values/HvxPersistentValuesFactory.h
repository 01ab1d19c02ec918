// The factory that makes persistent values from type codes, and memory blocks from memory
// classes. One is registered per module (PvFactory); it is stateless and usable from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/base/HvxClasses.h"
#include "foundation/values/HvxPersistentValuesIntf.h"

namespace orbenta {

// A kind of value as its class answers it: type code, type name and the constructor by name.
struct TPersistentValueClass {
    uint16_t ValueType;
    const char* TypeName;
    IntfPtr<IPersistentValue> (*Create)(const std::string& name);
};

// The kind with that type code, nullptr for none (0, above 15).
const TPersistentValueClass* ClassForType(uint16_t valueType);

// Creates values and lists; leaves memory blocks to a descendant, so that the value core does not
// need the memory classes.
class TPersistentValueBaseFactory : public THvxInterfacedObject, public virtual IPersistentValueFactory {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;

    IntfPtr<IPersistentValue> CreateValue(uint16_t valueType, const std::string& name, bool raiseError) override;
    IntfPtr<IPersistentValues> CreateValues(const std::string& name) override;
    IntfPtr<IPersistentString> CreateString(const std::string& name) override;
    IntfPtr<IPersistentInteger> CreateInteger(const std::string& name) override;
    IntfPtr<IPersistentBoolean> CreateBoolean(const std::string& name) override;
};

// Adds the memory blocks: class 1 a byte block, class 2 an image buffer, both empty.
class TPersistentValueFactory : public TPersistentValueBaseFactory {
public:
    IntfPtr<IHvxMemory> CreateMemory(int32_t memoryClass) override;
};

// A new TPersistentValueFactory: what the module registers as PvFactory.
IntfPtr<IPersistentValueFactory> NewPersistentValueFactory();

}  // namespace orbenta
