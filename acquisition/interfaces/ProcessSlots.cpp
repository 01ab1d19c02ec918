/*
 * Keeps one map from slot name to shared pointer; looking up an unset name gives null without
 * adding an entry, and setting a name again replaces its value.
 */
#include "acquisition/interfaces/ProcessSlots.h"

#include <map>
#include <string>

namespace orbenta {
namespace {

std::map<std::string, std::shared_ptr<void>>& Slots()
{
    // Built on the first call, so a slot can be used before other static objects of the library
    // are set up.
    static std::map<std::string, std::shared_ptr<void>> slots;
    return slots;
}

}  // namespace

std::shared_ptr<void> ProcessSlot(const char* Name)
{
    const auto found = Slots().find(Name);
    return found != Slots().end() ? found->second : nullptr;
}

void SetProcessSlot(const char* Name, std::shared_ptr<void> Value) { Slots()[Name] = std::move(Value); }

}  // namespace orbenta
