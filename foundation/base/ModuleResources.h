// The raw-data resources a module (program, plug-in library, tool) carries, such as its language
// tables. A module's own resources are HInstance(); a plug-in may be handed its host's instead.
//
// Each module links its own copy of the foundation, so HInstance() is per module. The build
// embeds the resources as generated sources whose TResourceRegistration objects add them to the
// module's directory while the module starts (see resources/lang/README.md). Every resource is
// named; names compare without regard to ASCII letter case.
//
// Resources are registered while the module starts and only read afterwards; a directory that
// is still being filled must not be read on another thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Object.h"

namespace orbenta {

struct TResourceEntry {
    const char* Name;
    const uint8_t* Data;
    size_t Size;
};

class TModuleResources : public TObject {
public:
    TModuleResources() = default;
    TModuleResources(const TModuleResources&) = delete;
    TModuleResources& operator=(const TModuleResources&) = delete;

    // Adds a resource whose bytes stay valid and unchanged for the directory's life (static
    // data). A resource of the same name is replaced.
    void AddStatic(std::string_view Name, std::span<const uint8_t> Data);
    // Adds a copy of the bytes. A resource of the same name is replaced.
    void Add(std::string_view Name, std::span<const uint8_t> Data);

    // The bytes of the named resource; false when there is none.
    bool Find(std::string_view Name, std::span<const uint8_t>& Data) const;

    // The resources in directory order: sorted by their names in upper case, as the resource
    // directory of an executable lists named entries.
    int Count() const { return static_cast<int>(entries_.size()); }
    const std::string& Name(int Index) const { return entries_.at(static_cast<size_t>(Index)).name; }
    std::span<const uint8_t> Data(int Index) const { return entries_.at(static_cast<size_t>(Index)).data; }

private:
    struct Entry {
        std::string name;
        std::span<const uint8_t> data;
        std::vector<uint8_t> copy;  // the owned bytes of Add; empty for AddStatic
    };
    void Insert(std::string_view name, Entry entry);

    std::vector<Entry> entries_;
};

// The module's own resources.
TModuleResources* HInstance();

// Adds static resources to HInstance() when the module starts; generated sources define one.
struct TResourceRegistration {
    explicit TResourceRegistration(std::span<const TResourceEntry> Entries);
};

}  // namespace orbenta
