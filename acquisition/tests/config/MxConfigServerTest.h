// The fixture of the tests of the X-ray configuration kept in the database: a private Firebird
// server with a fresh schema database, reached through the storage controller as the program
// reaches it, and the module-info cache of a module folder holding the test module MxProbe
// (described by the module itself, so its connection types are known).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/loader/MxModulesCache.h"
#include "foundation/tests/TestSupport.h"
#include "model/fields/ToothUtils.h"
#include "model/storage_api/ObDbController.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/tests/QtTestApp.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/firebird/testing/FbTestServer.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::testing_support {

inline std::vector<std::string> Lines(const TStringList& List)
{
    std::vector<std::string> lines;
    for (int i = 0; i < List.Count(); ++i) lines.push_back(List[i]);
    return lines;
}

// The user's folders in a folder of the test's own, and the module-info cache of its module
// folder "lib" holding MxProbe.
class TProbeModuleFolder {
public:
    void Load()
    {
        std::filesystem::create_directories(folder_.PathOf("lib"));
        std::filesystem::copy_file(OB_MX_MODULE_FILE, folder_.PathOf("lib/MxProbe.so"));
        cache_.Refresh(folder_.PathOf("lib"));
        TMxModuleInfo* probe = cache_.FindModule("MxProbe");
        ASSERT_NE(nullptr, probe);
        ASSERT_TRUE(probe->CreateModule(nullptr)) << "the first module describes its connection types";
    }
    ~TProbeModuleFolder() { cache_.Clear(); }

    TTempFolder folder_{"mxconfig"};
    TScopedUserFolders userFolders_{folder_};
    TScopedEnv cacheHome_{"XDG_CACHE_HOME", folder_.PathOf("cache")};
    TMxModulesCache cache_;
};

class MxConfigServerTest : public fbtest::FbBackendTest, protected TProbeModuleFolder {
protected:
    void SetUp() override
    {
        FbBackendTest::SetUp();
        if (const std::string why = fbtest::TFbTestServer::Missing(); !why.empty()) GTEST_SKIP() << why;
        testing::TestApp();
        CreateToothUtilsGlb(*GlobalLangManager);
        Load();
        if (HasFatalFailure()) return;

        (server_ = std::make_unique<fbtest::TFbTestServer>())->Start();
        std::unique_ptr<TMemStorage> configuration = Configuration();
        configuration->WriteString("FirebirdDb", "Server", server_->Server());
        configuration->WriteString("FirebirdDb", "PasswordEnc", EncryptStoredDbPassword(server_->Password()));
        controller_ = MakeOwned<TObDbController>(&factories->Dependencies());
        controller_->CheckDbProperties(CreateDbConnection(*factories, "Ob3Firebird", *configuration));
        controller_->SetActive(true);
        store_ = controller_->GetInterface<IO3DbMxSettingsConnection>();
        ASSERT_TRUE(store_);
    }
    void TearDown() override
    {
        store_ = nullptr;
        controller_.reset();
        server_.reset();
        cache_.Clear();
        if (ToothUtilsGlb != nullptr) FreeToothUtilsGlb();
        FbBackendTest::TearDown();
    }

    // isql-fb's rows over the server, and its statements committed.
    std::vector<std::string> ServerSql(const std::string& Select)
    {
        return fbtest::IsqlRows(server_->Server() + ":" + db.Path(), Select, server_->Password());
    }
    void ServerExec(const std::string& Statements)
    {
        EXPECT_EQ("", fbtest::IsqlExecute(server_->Server() + ":" + db.Path(), Statements, server_->Password()));
    }

    std::unique_ptr<fbtest::TFbTestServer> server_;
    std::unique_ptr<TObDbController> controller_;
    IntfPtr<IO3DbMxSettingsConnection> store_;
};

}  // namespace orbenta::testing_support
