// Helpers shared by the foundation tests: those of the runtime's tests, and settings storages
// read as plain vectors.
#pragma once

#include <string>
#include <vector>

#include "foundation/settings/HvxSettingsStorageIntf.h"
#include "platform/tests/TestSupport.h"

namespace orbenta::testing_support {

// A section's "name=value" lines as the storage lists them.
inline std::vector<std::string> Lines(ISettingsStorage& storage, const std::string& section)
{
    TStringList list;
    storage.ReadSectionValues(section, list);
    return Items(list);
}

inline std::vector<std::string> Sections(ISettingsStorage& storage)
{
    TStringList list;
    storage.ReadSections(list);
    return Items(list);
}

}  // namespace orbenta::testing_support
