#include "foundation/settings/GdCommonSettings.h"

#include <gtest/gtest.h>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/settings/SettingCrypt.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/system/SessionData.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/DbSettingsTestDouble.h"
#include "foundation/tests/settings/SettingsFolders.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using testing_support::ReadWholeFile;

class CommonSettingsTest : public ::testing::Test {
protected:
    CommonSettingsTest()
    {
        std::filesystem::create_directories(folders.Path("work"));
        testing_support::WriteWholeFile(folders.Path("work/Orbenta.ini"), "");
        session.SetComputerName("ws1");
        session.SetUserName("anna");
        mgr = MakeOwned<TObSettingsMgr>("", "Orbenta.ini", &session, folders.Path("work"));
        ObSettingsMgr = mgr.get();
    }
    ~CommonSettingsTest() override { ObSettingsMgr = nullptr; }

    // Write stores what Write wrote, as a settings dialog's OK does.
    void Stored(const std::function<void(TSettingsTransaction&)>& Write)
    {
        TSettingsTransaction transaction(*mgr, "test");
        Write(transaction);
        transaction.Commit();
    }

    testing_support::TSettingsFolders folders;
    TCoreTestDouble core;
    TSessionData session;
    std::unique_ptr<TObSettingsMgr> mgr;
};

TEST_F(CommonSettingsTest, ProxyRecordRoundTripsWithTheEncipheredPassword)
{
    auto db = MakeIntf<TDbSettingsTestDouble>(&session);
    mgr->SetDbSettingsSource(db);
    TGdCommonSettings settings;
    settings.Load();  // nothing stored: the defaults
    EXPECT_EQ(0, settings.OnlineSettings.ProxyMode);
    EXPECT_EQ("0.0.0.0", settings.OnlineSettings.ProxyServer);

    settings.OnlineSettings = {2, "proxy.local", 3128, true, "anna", "pa ss=word"};
    Stored([&](TSettingsTransaction& t) { settings.Save(t); });
    // One installation-wide entry; the password is not in it as plain text.
    const std::string stored = db->Stored("commoncfg", GROUP_COMMONSETTINGS, {}).value_or("");
    EXPECT_NE(std::string::npos, stored.find("ProxyServer=proxy.local"));
    EXPECT_EQ(std::string::npos, stored.find("pa ss=word"));
    const size_t password = stored.find("ProxyPassword=!");
    ASSERT_NE(std::string::npos, password) << "sealed";
    const size_t begin = password + 15;
    // Sealed together with the proxy it goes to: it does not open without that.
    EXPECT_THROW(OpenSealedSettingString(SettingKey(TSettingKeyKind::MailAndProxy),
                                         stored.substr(begin, stored.find_first_of("\r\n", begin) - begin)),
                 ESettingStringFormat);

    TGdCommonSettings loaded;
    loaded.Load();
    EXPECT_EQ(2, loaded.OnlineSettings.ProxyMode);
    EXPECT_EQ("proxy.local", loaded.OnlineSettings.ProxyServer);
    EXPECT_EQ(3128, loaded.OnlineSettings.ProxyPort);
    EXPECT_TRUE(loaded.OnlineSettings.ProxyBasicAuthentication);
    EXPECT_EQ("anna", loaded.OnlineSettings.ProxyUserName);
    EXPECT_EQ("pa ss=word", loaded.OnlineSettings.ProxyPassword);

    // Another client of the database points the proxy elsewhere: the password is not read for it.
    for (const auto& [server, port] : {std::pair{"127.0.0.1", "3128"}, std::pair{"proxy.local", "8080"}}) {
        const std::unique_ptr<TCustomIniFile> ini = mgr->OpenDbIni("commoncfg", GROUP_COMMONSETTINGS);
        ini->WriteString("Options", "ProxyServer", server);
        ini->WriteString("Options", "ProxyPort", port);
        ini->UpdateFile();
        TGdCommonSettings redirected;
        redirected.Load();
        EXPECT_EQ("", redirected.OnlineSettings.ProxyPassword) << server << ":" << port;
    }
}

// A password an earlier version stored without the proxy it is for is not read: it is typed again,
// and then sealed with its proxy.
TEST_F(CommonSettingsTest, AnEarlierVersionsPasswordIsTypedAgainAndThenSealed)
{
    mgr->SetDataFolder(folders.Path("shared"));
    const std::string file = folders.Path("shared/Config/CommonSettings.ini");
    std::filesystem::create_directories(folders.Path("shared/Config"));
    const std::string old = EncryptSettingString(SettingKey(TSettingKeyKind::MailAndProxy), "old pass");
    testing_support::WriteWholeFile(file, "[Options]\r\nProxyMode=1\r\nProxyPassword=" + old + "\r\n");
    TGdCommonSettings settings;
    settings.Load();
    EXPECT_EQ("", settings.OnlineSettings.ProxyPassword);
    settings.OnlineSettings.ProxyPassword = "old pass";
    Stored([&](TSettingsTransaction& t) { settings.Save(t); });
    const std::string saved = ReadWholeFile(file);
    EXPECT_EQ(std::string::npos, saved.find(old));
    EXPECT_NE(std::string::npos, saved.find("ProxyPassword=!"));
    TGdCommonSettings again;
    again.Load();
    EXPECT_EQ("old pass", again.OnlineSettings.ProxyPassword);
}

TEST_F(CommonSettingsTest, FileModeAndAnUnreadablePassword)
{
    mgr->SetDataFolder(folders.Path("shared"));
    TGdCommonSettings settings;
    settings.OnlineSettings.ProxyPassword = "topsecret";
    Stored([&](TSettingsTransaction& t) { settings.Save(t); });
    const std::string file = ReadWholeFile(folders.Path("shared/Config/CommonSettings.ini"));
    EXPECT_NE(std::string::npos, file.find("[Options]"));
    EXPECT_EQ(std::string::npos, file.find("topsecret"));

    testing_support::WriteWholeFile(folders.Path("shared/Config/CommonSettings.ini"),
                                    "[Options]\r\nProxyMode=1\r\nProxyPassword=%%%plain%%%\r\n");
    settings.Load();
    EXPECT_EQ(1, settings.OnlineSettings.ProxyMode);
    EXPECT_EQ("", settings.OnlineSettings.ProxyPassword);
    ASSERT_FALSE(core.Logs().empty());
    EXPECT_EQ(std::string::npos, core.Logs().back().Text.find("plain"));
}

TEST_F(CommonSettingsTest, SharedOptionsWithTheirDefaults)
{
    mgr->SetDataFolder(folders.Path("shared"));
    testing_support::TScopedEnv domain("USERDNSDOMAIN", std::string("Praxis.Example.COM"));
    TGdCommonSettings settings;
    settings.Load();
    EXPECT_TRUE(settings.Loaded);
    EXPECT_EQ("m", settings.GenderCodesMale);
    EXPECT_EQ("f;v;k", settings.GenderCodesFemale);
    EXPECT_FALSE(settings.eam);
    EXPECT_EQ("\\[%COMPUTERNAME%[-%CAPTION%]\\] %YEAR%-%MONTH%.log", settings.LogFnFormat);
    EXPECT_EQ("DC=praxis,DC=example,DC=com", settings.AdDomainDn);

    // Empty gender codes read as the defaults; the options dialog writes only the codes.
    testing_support::WriteWholeFile(folders.Path("shared/Config/CommonSettings.ini"),
                                    "[Options]\r\nGenderCodesMale=\r\neam=1\r\nProxyMode=2\r\nAdDomainDn=DC=x\r\n");
    settings.Load();
    EXPECT_EQ("m", settings.GenderCodesMale);
    EXPECT_TRUE(settings.eam);
    EXPECT_EQ("DC=x", settings.AdDomainDn);
    settings.GenderCodesMale = "1;h";
    settings.OnlineSettings.ProxyMode = 0;
    Stored([&](TSettingsTransaction& t) { settings.SaveGenderCodes(t); });
    TGdCommonSettings loaded;
    loaded.Load();
    EXPECT_EQ("1,h", loaded.GenderCodesMale);  // stored as the database text can hold it
    EXPECT_EQ(2, loaded.OnlineSettings.ProxyMode);

    testing_support::TScopedEnv noDomain("USERDNSDOMAIN", std::nullopt);
    EXPECT_EQ("DC=", DefaultAdDomainDn());
}

TEST(CommonSettings, NeedsTheSettingsManager)
{
    TGdCommonSettings settings;
    EXPECT_EQ("TGdCommonSettings: no settings manager", MessageOf([&] { settings.Load(); }));
}

}  // namespace
}  // namespace orbenta
