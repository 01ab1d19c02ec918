// The program's settings manager on temporary folders, as the mail settings and the address book
// find it: the program ini in the work folder, the central configuration folder of the server
// folder, and (MailDbTest) the settings groups in a real embedded database opened through the
// storage controller. English texts stay active for the other tests of the program.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/system/SessionData.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/tests/TestSupport.h"
#include "model/storage_api/ObDbController.h"
#include "platform/rtl/IniFiles.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::mail_test {

using testing_support::TScopedEnv;
using testing_support::TScopedUserFolders;
using testing_support::TTempFolder;

// The messages meant for the user (category 0) of one level: 3 errors, 2 warnings, 1 information.
inline std::vector<std::string> MessagesAt(const TCoreTestDouble& Core, int32_t Level)
{
    std::vector<std::string> texts;
    for (const TCoreTestDouble::TLogCall& call : Core.Logs())
        if (call.Category == 0 && call.Level == Level) texts.push_back(call.Text);
    return texts;
}

// Folders, session and settings manager of one workstation.
class TMailSettings {
public:
    TMailSettings()
    {
        std::filesystem::create_directories(root.PathOf("work"));
        std::filesystem::create_directories(root.PathOf("server"));
        { std::ofstream(root.PathOf("work/Orbenta.ini")) << ""; }
        session.SetComputerName("ws1");
        session.SetUserName("anna");
        mgr = MakeOwned<TObSettingsMgr>("", "Orbenta.ini", &session, root.PathOf("work"));
        mgr->SetDataFolder(root.PathOf("server"));
        ObSettingsMgr = mgr.get();
    }
    ~TMailSettings()
    {
        ObSettingsMgr = nullptr;
        mgr.reset();
    }

    std::string ProgramIni() const { return root.PathOf("work/Orbenta.ini"); }
    std::string ConfigFile(const std::string& Name) const { return root.PathOf("server/Config/" + Name); }
    std::unique_ptr<TCustomIniFile> Open(const std::string& Name, int32_t Group) { return mgr->OpenDbIni(Name, Group); }
    void Put(const std::string& Name, int32_t Group, const std::string& Section, const std::string& Key,
             const std::string& Value)
    {
        const std::unique_ptr<TCustomIniFile> ini = Open(Name, Group);
        ini->WriteString(Section, Key, Value);
        ini->UpdateFile();
    }

    TTempFolder root{"mail"};
    TScopedUserFolders userFolders{root};
    TScopedEnv cache{"XDG_CACHE_HOME", root.PathOf("cache")};
    TSessionData session;
    std::unique_ptr<TObSettingsMgr> mgr;
};

// File settings.
class MailFilesTest : public ::testing::Test {
protected:
    MailFilesTest() { testing_support::ActivateEnglishGlobTexts(); }

    TCoreTestDouble core;
    TMailSettings settings;
};

// Settings groups in a real embedded database, reached through the storage controller as the
// program reaches them once its database is open.
class MailDbTest : public fbtest::FbBackendTest {
protected:
    void SetUp() override
    {
        FbBackendTest::SetUp();
        controller = MakeOwned<TObDbController>(&factories->Dependencies());
        std::unique_ptr<TMemStorage> configuration = Configuration();
        controller->CheckDbProperties(CreateDbConnection(*factories, "Ob3Firebird", *configuration));
        controller->SetActive(true);
        ASSERT_TRUE(controller->IsConnected());
        UseDatabase(*settings);
    }
    void TearDown() override
    {
        settings.reset();
        controller.reset();
        FbBackendTest::TearDown();
        testing_support::ActivateEnglishGlobTexts();
    }
    void UseDatabase(TMailSettings& Workstation)
    {
        IntfPtr<IO3DbSettingsConnection> source = controller->GetInterface<IO3DbSettingsConnection>();
        ASSERT_TRUE(source);
        Workstation.mgr->SetDbSettingsSource(source);
    }
    std::unique_ptr<TObDbController> controller;
    std::unique_ptr<TMailSettings> settings = std::make_unique<TMailSettings>();
};

}  // namespace orbenta::mail_test
