// Makes the module's English "glob" texts the active language, as the program does when it loads
// its language: for tests, benchmarks and fuzz targets whose messages come from those tables.
#pragma once

#include "foundation/base/ModuleResources.h"
#include "foundation/lang/HvxLang.h"

namespace orbenta::testing_support {

inline void ActivateEnglishGlobTexts()
{
    GlobalLangManager->SetActive(false);
    GlobalLangManager->SetLangId(EnglishLangId);
    GlobalLangManager->AddResourceSection("glob", HInstance());
    GlobalLangManager->SetActive(true);
}

}  // namespace orbenta::testing_support
