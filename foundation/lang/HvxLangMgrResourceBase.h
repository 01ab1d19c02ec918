// The language manager that takes its tables from module resources: the list of registered
// sections, each with the module whose resources hold it.
#pragma once

#include <memory>
#include <string>

#include "foundation/lang/HvxLangIntf.h"
#include "foundation/base/ModuleResources.h"
#include "platform/rtl/StringList.h"

namespace orbenta {

// The registered sections in registration order; each item's object is the module (not owned)
// whose resources hold the section.
class TLanguageResNames : public TStringList {
public:
    void Add(const std::string& Name, TModuleResources* Module) { AddObject(Name, Module); }
    TModuleResources* Module(int Index) const { return static_cast<TModuleResources*>(Objects(Index)); }
};

class TLangMgrResourceBase : public THvxLangMgrBase {
public:
    // Registers the section "HvxLang" of this module's own resources.
    TLangMgrResourceBase();

    // Appends the section unless one of that name (compared without regard to case) is already
    // registered. A section registered while active takes effect at the next activation.
    void AddResourceSection(const std::string& Name, TModuleResources* Module);

    const TLanguageResNames& ResNames() const { return *resNames_; }

private:
    std::unique_ptr<TLanguageResNames> resNames_;
};

}  // namespace orbenta
