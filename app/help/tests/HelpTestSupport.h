// The English texts of the help tests' windows.
#pragma once

#include "foundation/lang/HvxLang.h"
#include "foundation/base/ModuleResources.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta::testing {

inline void UseEnglishTexts()
{
    TestApp();
    if (GlobalLangManager->IsActive()) return;
    GlobalLangManager->SetLangId(9);
    GlobalLangManager->AddResourceSection("glob", HInstance());
    GlobalLangManager->SetActive(true);
}

}  // namespace orbenta::testing
