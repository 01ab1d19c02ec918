// The fixture of the storage API tests: English texts, a connection factory list with the
// language dependency, the test image record operations and a fresh log storage per test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "foundation/lang/HvxLang.h"
#include "foundation/log/LogFile.h"
#include "foundation/testing/EnglishTexts.h"
#include "model/storage_api/DbConnection.h"
#include "model/tests/storage_api/TestDbBackend.h"
#include "model/tests/storage_api/TestDbImage2D.h"
#include "platform/tests/TestSupport.h"

namespace orbenta::testing_support {

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        InstallTestImageRecordHooks();
        LogStorage = std::make_unique<TObLogStorage>();
        factories = std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
    }
    void TearDown() override
    {
        factories.reset();
        LogStorage = std::make_unique<TObLogStorage>();
        SetDbImageRecordHooks({});
        GlobalLangManager->SetActive(false);
    }

    TSettingsObjectDependencies* Dependencies() { return &factories->Dependencies(); }
    std::unique_ptr<TTestDbBackend> NewBackend(TTestDbProfile Profile = TTestDbProfile::Everything)
    {
        return MakeOwned<TTestDbBackend>(Dependencies(), Profile);
    }

    std::unique_ptr<TObDbConnectionFactoryList> factories;
};

}  // namespace orbenta::testing_support
