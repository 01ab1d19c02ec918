// The root folders of the import and export dialogs (settings group "rootfolders"): the folder a
// dialog keeps its user in, so that a practice browses only the places meant for the purpose. They
// order the dialogs and protect nothing: what a user may read is what the file system lets them.
#pragma once

#include <string>

#include "platform/rtl/Interface.h"

namespace orbenta {

// A source of variable values for ExpandEnvVarsInPath.
struct IExpandEnvars : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{A5E901C2-3FA3-4E01-A88C-4F89E2EAB6AA}");
    virtual void GetValue(const std::string& Name, std::string& Value) = 0;
};

// The process environment as a variable source; an unset variable is empty.
class TExpandWindowsEnvars : public IExpandEnvars {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IExpandEnvars>(this, iid, obj); }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    void GetValue(const std::string& Name, std::string& Value) override;
};

// Expands "%NAME%" references from Source (none: every value is empty) and "%%" to "%". A part
// in "[...]" is kept only when the last reference inside it gave a value. An unfinished reference
// or part at the end is dropped.
std::string ExpandEnvVarsInPath(const std::string& Text, IExpandEnvars* Source);

// The root folder of Name, environment references expanded; "imageexport", "exportobd" and
// "exportct" fall back to their import folder when empty.
std::string ReadRootFolder(const std::string& Name);
bool ReadCtFolderEnabled();
bool ReadImplantFolderEnabled();

}  // namespace orbenta
