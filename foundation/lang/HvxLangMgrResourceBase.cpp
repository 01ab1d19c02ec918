/*
 * Keeps the list of resource sections, each with its module, starting with this module's own;
 * adding a name already listed keeps the first module.
 */
#include "foundation/lang/HvxLangMgrResourceBase.h"

#include "platform/rtl/SysUtils.h"

namespace orbenta {

TLangMgrResourceBase::TLangMgrResourceBase() : resNames_(std::make_unique<TLanguageResNames>())
{
    resNames_->Add("HvxLang", HInstance());
}

void TLangMgrResourceBase::AddResourceSection(const std::string& Name, TModuleResources* Module)
{
    for (int i = 0; i < resNames_->Count(); ++i)
        if (SameText(resNames_->Strings(i), Name)) return;
    resNames_->Add(Name, Module);
}

}  // namespace orbenta
