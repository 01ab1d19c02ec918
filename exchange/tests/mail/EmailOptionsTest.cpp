// The mail settings: their defaults, the sealed passwords and the clear ones of older versions,
// the files that hold them, and the one-time move of a workstation's settings to the central
// ones, in files and in a real embedded database.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "exchange/mail/EmailOptions.h"
#include "exchange/tests/mail/MailSettingsFixture.h"
#include "foundation/settings/SettingKeys.h"

namespace orbenta::mail_test {
namespace {

// Settings are planted with settings.Put or written with SaveToStorage, then read back through
// another options object or straight from the ini, so a mistake that saving and loading share can
// still show. FillOptions and ExpectSameOptions work as a pair for the round trip and for the
// takeover by the central options. The takeover tests depend on order: the workstation's options
// are saved first, a central Load(true) copies them, and only then is the workstation changed, to
// show that the copy no longer follows it.
constexpr const char* MailAccount = "MailAccount";

// Every field away from its default.
void FillOptions(TEMailOptions& o)
{
    o.EmailMode = emDirect;
    // Differs from EmailMode on purpose: a missing EmailModeR loads as the sending method, so
    // equal values would hide a key that was never written.
    o.EmailModeR = emExternal;
    o.IEMailProgramPath = "/opt/mailer/bin/mailer --quiet";
    o.EnableMapiLogon = false;
    o.EnableMapiModeless = false;
    o.User = "profile";
    o.Password = "profile secret";
    o.MapiUseCurSession = false;
    o.MapiDeleteMessages = true;
    o.MapiForceDLAfterSend = true;
    o.MapiShowSendWindow = false;
    o.ShowTransportNote = true;
    o.OpenRecListOnTr = true;
    o.ConnectUsingLan = false;
    o.DefaultRasEntry = "Provider";
    o.DisconnectWhenDone = false;
    o.PopHost = "pop.example.org";
    o.PopPort = 995;
    o.PopEncryption = true;
    o.SmtpHost = "smtp.example.org";
    o.SmtpServerPort = 465;
    o.SmtpEncryption = true;
    o.SMTPAuthentification = true;
    o.SmtpBcc = "archive@example.org";
    o.SmtpCc = "copy@example.org";
    o.DisplayName = "Practice Dr. Berg";
    o.UserName = "berg";
    o.UserPassword = "account secret";
    o.ReturnAddress = "berg@example.org";
    o.CaFile = "/etc/orbenta/mail-ca.pem";
    o.MaxAttachmentsMB = 300;
    // The two security values differ from each other, so reading one key into the other field
    // would show.
    o.PopSecurity = 1;
    o.SmtpSecurity = 2;
}

// Compares field by field, so a failure names the field. EmailBodyTxt is absent here and in
// FillOptions because SaveToStorage does not write it. A new stored field belongs in both
// functions, or the round trip will not notice its loss.
void ExpectSameOptions(const TEMailOptions& a, const TEMailOptions& b)
{
    EXPECT_EQ(a.EmailMode, b.EmailMode);
    EXPECT_EQ(a.EmailModeR, b.EmailModeR);
    EXPECT_EQ(a.IEMailProgramPath, b.IEMailProgramPath);
    EXPECT_EQ(a.EnableMapiLogon, b.EnableMapiLogon);
    EXPECT_EQ(a.EnableMapiModeless, b.EnableMapiModeless);
    EXPECT_EQ(a.User, b.User);
    EXPECT_EQ(a.Password, b.Password);
    EXPECT_EQ(a.MapiUseCurSession, b.MapiUseCurSession);
    EXPECT_EQ(a.MapiDeleteMessages, b.MapiDeleteMessages);
    EXPECT_EQ(a.MapiForceDLAfterSend, b.MapiForceDLAfterSend);
    EXPECT_EQ(a.MapiShowSendWindow, b.MapiShowSendWindow);
    EXPECT_EQ(a.ShowTransportNote, b.ShowTransportNote);
    EXPECT_EQ(a.OpenRecListOnTr, b.OpenRecListOnTr);
    EXPECT_EQ(a.ConnectUsingLan, b.ConnectUsingLan);
    EXPECT_EQ(a.DefaultRasEntry, b.DefaultRasEntry);
    EXPECT_EQ(a.DisconnectWhenDone, b.DisconnectWhenDone);
    EXPECT_EQ(a.PopHost, b.PopHost);
    EXPECT_EQ(a.PopPort, b.PopPort);
    EXPECT_EQ(a.PopEncryption, b.PopEncryption);
    EXPECT_EQ(a.SmtpHost, b.SmtpHost);
    EXPECT_EQ(a.SmtpServerPort, b.SmtpServerPort);
    EXPECT_EQ(a.SmtpEncryption, b.SmtpEncryption);
    EXPECT_EQ(a.SMTPAuthentification, b.SMTPAuthentification);
    EXPECT_EQ(a.SmtpBcc, b.SmtpBcc);
    EXPECT_EQ(a.SmtpCc, b.SmtpCc);
    EXPECT_EQ(a.DisplayName, b.DisplayName);
    EXPECT_EQ(a.UserName, b.UserName);
    EXPECT_EQ(a.UserPassword, b.UserPassword);
    EXPECT_EQ(a.ReturnAddress, b.ReturnAddress);
    EXPECT_EQ(a.CaFile, b.CaFile);
    EXPECT_EQ(a.MaxAttachmentsMB, b.MaxAttachmentsMB);
    EXPECT_EQ(a.PopSecurity, b.PopSecurity);
    EXPECT_EQ(a.SmtpSecurity, b.SmtpSecurity);
}

uint32_t ModeOf(const std::string& File)
{
    // Zeroed first, so a failed stat does not leave the result to uninitialised memory; the
    // failure itself is reported with the path.
    struct stat st {};
    EXPECT_EQ(0, ::stat(File.c_str(), &st)) << File;
    // Keeps the permission bits and drops the file type: a regular file of mode 0100600 gives
    // 0600.
    return st.st_mode & 0777;
}

// Without a stored choice both methods are the direct one: there is no Simple MAPI here.
TEST_F(MailFilesTest, WithoutStoredMethodsMailGoesDirectlyThroughTheServers)
{
    std::unique_ptr<TEMailOptions> o = CreateEmailOptions(false);
    o->Load(true);
    EXPECT_EQ(emDirect, o->EmailMode);
    EXPECT_EQ(emDirect, o->EmailModeR);
}

TEST_F(MailFilesTest, MissingKeysTakeTheDefaultsAndTheReceivingMethodFollowsTheSendingOne)
{
    // The only key stored at first, so the checks on other fields see fallbacks. The stored "2"
    // reads as emExternal, which also differs from the direct method that applies when nothing is
    // stored.
    settings.Put(MailAccount, GROUP_LOCALMAILSETTINGS, "MAPI", "EmailMode", "2");
    std::unique_ptr<TEMailOptions> o = CreateEmailOptions(false);
    o->Load(true);
    EXPECT_FALSE(o->IsCentral());
    EXPECT_EQ(emExternal, o->EmailMode);
    EXPECT_EQ(emExternal, o->EmailModeR) << "a missing EmailModeR is the sending method";
    EXPECT_TRUE(o->EnableMapiLogon);
    EXPECT_TRUE(o->EnableMapiModeless);
    EXPECT_TRUE(o->MapiUseCurSession);
    EXPECT_TRUE(o->MapiShowSendWindow);
    EXPECT_TRUE(o->EmailBodyTxt);
    EXPECT_FALSE(o->MapiDeleteMessages);
    EXPECT_TRUE(o->ConnectUsingLan);
    EXPECT_TRUE(o->DisconnectWhenDone);
    EXPECT_EQ(110, o->PopPort);
    EXPECT_EQ(25, o->SmtpServerPort);
    EXPECT_EQ("", o->Password);
    EXPECT_EQ(1024, o->MaxAttachmentsMB);
    // A limit the mail reader cannot keep, or none at all, is the default.
    for (const char* stored : {"0", "-5", "4096"}) {
        // The same object is loaded again for each value; 0, -5 and 4096 all end as 1024 instead
        // of being clamped to the nearest limit.
        settings.Put(MailAccount, GROUP_LOCALMAILSETTINGS, "DirectPOP", "MaxAttachmentsMB", stored);
        o->Load(true);
        EXPECT_EQ(1024, o->MaxAttachmentsMB) << stored;
    }
}

TEST_F(MailFilesTest, EveryFieldReadsBackAndPasswordsAreStoredOnlySealedInAFileOfTheOwner)
{
    // With umask 022 a file created in the usual way with 0666 would end as 0644. The 0600
    // expected below must therefore come from the save itself and not from a strict umask of the
    // test run. The old mask is put back right after the save.
    const mode_t previous = ::umask(022);
    TLocalEmailOptions saved;
    FillOptions(saved);
    saved.SaveToStorage();
    ::umask(previous);

    // A new object, so the compared values can only come from the storage and its defaults, not
    // from what FillOptions left in memory.
    TLocalEmailOptions loaded;
    loaded.Load(true);
    ExpectSameOptions(saved, loaded);

    const TMemIniFile ini(settings.ProgramIni());
    for (const auto& [section, key, clear] : {std::tuple{"MAPI", "Password", "profile secret"},
                                              std::tuple{"DirectPOP", "UserPassword", "account secret"}}) {
        SCOPED_TRACE(key);
        // The sealed value sits under the clear key's name plus "Enc": "UserPassword" becomes
        // "UserPasswordEnc". An absent key would read as empty and fail the next check.
        const std::string sealed = ini.ReadString(section, std::string(key) + "Enc", "");
        EXPECT_FALSE(sealed.empty());
        EXPECT_EQ(std::string::npos, sealed.find(clear));
        // The account's password is sealed with the servers it goes to.
        EXPECT_EQ(clear, std::string(key) == "Password"
                             ? DecipherSecret(TSettingKeyKind::MailAndProxy, sealed)
                             : DecipherSecretFor(TSettingKeyKind::MailAndProxy, sealed, saved.ServerDestination()));
        // The clear key must be absent altogether; an empty one left behind would fail too.
        EXPECT_FALSE(ini.ValueExists(section, key));
    }
    EXPECT_EQ(0600u, ModeOf(settings.ProgramIni())) << "the program ini holds the workstation's mail passwords";
}

TEST_F(MailFilesTest, AClearPasswordOfAnOlderVersionIsReadThenRemovedOnSave)
{
    settings.Put(MailAccount, GROUP_LOCALMAILSETTINGS, "MAPI", "Password", "old profile secret");
    settings.Put(MailAccount, GROUP_LOCALMAILSETTINGS, "DirectPOP", "UserPassword", "old account secret");
    // No "Enc" key exists yet, so this load has to fall back to the clear values. The save that
    // follows turns them into sealed ones.
    TLocalEmailOptions o;
    o.Load(true);
    EXPECT_EQ("old profile secret", o.Password);
    EXPECT_EQ("old account secret", o.UserPassword);

    o.SaveToStorage();
    {
        const TMemIniFile ini(settings.ProgramIni());
        EXPECT_FALSE(ini.ValueExists("MAPI", "Password"));
        EXPECT_FALSE(ini.ValueExists("DirectPOP", "UserPassword"));
        EXPECT_TRUE(ini.ValueExists("MAPI", "PasswordEnc"));
        EXPECT_EQ(std::string::npos, ini.ReadString("MAPI", "PasswordEnc", "").find("old"));
    }
    // The clear keys are gone by now, so this object gets both passwords from the sealed ones: the
    // change of format loses nothing.
    TLocalEmailOptions again;
    again.Load(true);
    EXPECT_EQ("old profile secret", again.Password);
    EXPECT_EQ("old account secret", again.UserPassword);

    // A sealed password wins over a clear one left beside it.
    settings.Put(MailAccount, GROUP_LOCALMAILSETTINGS, "MAPI", "Password", "stale");
    // Now both forms are in the storage, PasswordEnc from the save above and the clear "stale".
    again.Load(true);
    EXPECT_EQ("old profile secret", again.Password);
}

TEST_F(MailFilesTest, AnEmptyPasswordIsStoredEmptyAndRemovesTheClearKey)
{
    settings.Put(MailAccount, GROUP_LOCALMAILSETTINGS, "MAPI", "Password", "old");
    TLocalEmailOptions o;
    o.Load(true);
    // Cleared after the load, which had filled it with "old"; the save then has to replace a
    // password by none.
    o.Password.clear();
    o.SaveToStorage();
    const TMemIniFile ini(settings.ProgramIni());
    EXPECT_FALSE(ini.ValueExists("MAPI", "Password"));
    // The fallback "missing" tells an empty stored value from an absent key, which would return
    // the fallback.
    EXPECT_EQ("", ini.ReadString("MAPI", "PasswordEnc", "missing"));
}

TEST_F(MailFilesTest, TheBodyFileSwitchIsReadButNeverWritten)
{
    // Stored as "0" because a missing key loads as true and would not prove that the switch is
    // read.
    settings.Put(MailAccount, GROUP_LOCALMAILSETTINGS, "MAPI", "EmailBodyTxt", "0");
    TLocalEmailOptions o;
    o.Load(true);
    EXPECT_FALSE(o.EmailBodyTxt);
    o.EmailBodyTxt = true;
    o.SaveToStorage();
    // Memory held true at the save, so the "0" shows that the save neither overwrote nor removed
    // the key.
    EXPECT_EQ("0", TMemIniFile(settings.ProgramIni()).ReadString("MAPI", "EmailBodyTxt", ""));
}

TEST_F(MailFilesTest, CentralOptionsTakeOverTheWorkstationsOnceAndKeepThem)
{
    TLocalEmailOptions local;
    FillOptions(local);
    local.SaveToStorage();

    TCentralEmailOptions withoutMigration;
    // Must run before the migrating load: once that has filled the central file, neither the empty
    // host nor the missing section could be seen.
    withoutMigration.Load(false);
    EXPECT_EQ("", withoutMigration.SmtpHost) << "without migrate nothing is taken over";
    EXPECT_FALSE(TMemIniFile(settings.ConfigFile("MailAccount.ini")).SectionExists("MAPI"));

    TCentralEmailOptions central;
    // The central file has no mail settings yet, so this load takes the workstation's and also
    // writes them to MailAccount.ini, as the checks on the file show.
    central.Load(true);
    ExpectSameOptions(local, central);
    EXPECT_TRUE(central.IsCentral());
    const TMemIniFile stored(settings.ConfigFile("MailAccount.ini"));
    EXPECT_EQ("smtp.example.org", stored.ReadString("DirectPOP", "SmtpHost", ""));
    EXPECT_FALSE(stored.ValueExists("MAPI", "Password"));
    // The stored password opens with the central options' own server destination, so it stays
    // usable after the takeover.
    EXPECT_EQ("account secret", DecipherSecretFor(TSettingKeyKind::MailAndProxy,
                                                  stored.ReadString("DirectPOP", "UserPasswordEnc", ""),
                                                  central.ServerDestination()));
    EXPECT_EQ(0600u, ModeOf(settings.ConfigFile("MailAccount.ini")));

    // The workstation changes afterwards; the central options stay as they were taken over.
    local.SmtpHost = "smtp.changed.example.org";
    local.SaveToStorage();
    TCentralEmailOptions later;
    // Migration is asked for again, but the central settings now exist and win over the
    // workstation's changed host.
    later.Load(true);
    EXPECT_EQ("smtp.example.org", later.SmtpHost);
}

TEST_F(MailDbTest, InTheDatabaseTheCentralOptionsAreTakenOverOnceAndKeptThere)
{
    TLocalEmailOptions local;
    FillOptions(local);
    local.SaveToStorage();
    TCentralEmailOptions central;
    // The same takeover as with files, but both the workstation's and the central settings are
    // kept in the database.
    central.Load(true);
    ExpectSameOptions(local, central);

    local.SmtpHost = "smtp.changed.example.org";
    local.SaveToStorage();
    TCentralEmailOptions later;
    later.Load(true);
    EXPECT_EQ("smtp.example.org", later.SmtpHost);
    // Read by a second object, so the sealed password also survives being stored in and loaded
    // from the database.
    EXPECT_EQ("account secret", later.UserPassword);

    // Nothing went to the files: the settings groups live in the database.
    EXPECT_FALSE(TMemIniFile(settings->ProgramIni()).SectionExists("MAPI"));
    EXPECT_FALSE(std::filesystem::exists(settings->ConfigFile("MailAccount.ini")));
}

}  // namespace
}  // namespace orbenta::mail_test
