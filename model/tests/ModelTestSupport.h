// Helpers shared by the data-model tests: the English language tables and the tooth tables built
// from them.
#pragma once

#include <gtest/gtest.h>

#include "foundation/lang/HvxLang.h"
#include "foundation/testing/EnglishTexts.h"
#include "model/fields/ToothUtils.h"
#include "platform/tests/TestSupport.h"

namespace orbenta::testing_support {

// Activates the module's English tables and builds ToothUtilsGlb from them for each test.
class EnglishToothTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        CreateToothUtilsGlb(*GlobalLangManager);
    }
    void TearDown() override
    {
        FreeToothUtilsGlb();
        GlobalLangManager->SetActive(false);
    }
};

}  // namespace orbenta::testing_support
