/*
 * Runs TObSettingsMgr against temporary folders and a fake session, first with ini and .dat files,
 * then with a database double as the settings source. Creating a manager already opens it: it
 * moves old folders, makes the local ini copies and picks the user's private ini, so tests that
 * check the start build a second manager over the same folders. SetDataFolder adds the shared
 * Config folder, and SetDbSettingsSource switches value lists, group inis and single settings from
 * files to the source. The fake session supplies the user, computer and client names that select
 * files and database entries. The last tests cover the driver package settings and, in a child
 * process, a start without a program ini.
 */
#include "foundation/settings/ObSettingsMgr.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "foundation/settings/LocalSettingsMgr.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObDbIniFile.h"
#include "foundation/settings/ObSettings.h"
#include "foundation/system/SessionMgrIntf.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/DbSettingsTestDouble.h"
#include "foundation/tests/ChildProcess.h"
#include "foundation/tests/settings/SettingsFolders.h"
#include "foundation/util/Base64.h"
#include "foundation/values/HvxPersistentValuesIntf.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

namespace fs = std::filesystem;

// A session whose names are plain fields. A test changes them while the manager is running, and
// the manager sees the new values when it next asks. The effective names equal the plain ones, so
// no test here can tell which of the two the manager uses.
class TFakeSession : public ISessionData {
public:
    std::string GetClientIpAddress() override { return ""; }
    std::string GetClientName() override { return Client; }
    std::string GetIpAddress() override { return ""; }
    std::string GetDomainName() override { return ""; }
    bool IsRdpSession() override { return Rdp; }
    std::string GetComputerName() override { return Computer; }
    std::string GetUserName() override { return User; }
    std::string GetLocationId() override { return Location; }
    void SetLocationId(const std::string& Text) override { Location = Text; }
    std::string GetEffectiveDomainName() override { return ""; }
    std::string GetEffectiveComputerName() override { return Computer; }
    std::string GetEffectiveUserName() override { return User; }
    void Refresh() override {}

    bool Rdp = false;
    std::string Client;
    std::string Computer = "ws1";
    std::string User = "anna";
    std::string Location;
};

// Makes a list with the single string "Text", enough to recognise later which saved list was
// loaded.
IntfPtr<IPersistentValues> ValuesWithText(const std::string& text)
{
    IntfPtr<IPersistentValues> values = PvFactory().CreateValues("");
    values->SetString("Text", text);
    return values;
}

// Holds the folders, the session and a minimal program ini. The manager gets the address of the
// session, so it must be gone before the fixture is; a local variable in the test body or a member
// of a derived fixture is.
class SettingsMgrTest : public ::testing::Test {
protected:
    SettingsMgrTest()
    {
        fs::create_directories(work);
        // The ini must exist before Create, because a start without it ends the process.
        // FacadLinkKeysAreCarriedOverOnce relies on the FacadLink section, which has one key and
        // leaves WorklistPath out.
        WriteWholeFile(work + "/Orbenta.ini", "[Main]\r\nKey=main\r\n[FacadLink]\r\nExeFilePath=/opt/facad\r\n");
    }

    std::unique_ptr<TObSettingsMgr> Create()
    {
        return MakeOwned<TObSettingsMgr>("/opt/orbenta", "Orbenta.ini", &session, work);
    }

    // Members are initialised in this order, and work calls folders.Path, so folders has to stay
    // above it.
    testing_support::TSettingsFolders folders;
    TCoreTestDouble core;
    TFakeSession session;
    std::string work = folders.Path("work");
};

// Older versions kept the user's and the roaming copies below a maker folder: the first start
// moves them, with everything in them, to the program's own folders and leaves no empty maker
// folder; what else lies beside them stays. Where both places exist the new one counts and the old
// one is left alone; a link at the old place is not taken over.
TEST_F(SettingsMgrTest, TheFoldersOfOlderVersionsMoveOnceToTheProgramsOwnPlace)
{
    const std::string oldUser = folders.Path("data/Halvernix/Orbenta/O3");
    const std::string oldRoaming = folders.Path("config/Halvernix/Orbenta/O3");
    fs::create_directories(oldUser);
    fs::create_directories(oldRoaming);
    // This neighbour keeps the maker folder below config in place, whereas the one below data
    // becomes empty by the move and must disappear.
    fs::create_directories(folders.Path("config/Halvernix/Other"));
    WriteWholeFile(oldUser + "/Orbenta.ini", "[Options]\r\nLogLink=1\r\n");
    WriteWholeFile(oldUser + "/Print.dat", "kept");
    WriteWholeFile(oldRoaming + "/Orbenta.ini", "[Roaming]\r\n");
    auto mgr = Create();
    EXPECT_EQ(folders.UserDir() + "/Orbenta.ini", mgr->GetUserIniFileName());
    EXPECT_EQ(folders.RoamingDir() + "/Orbenta.ini", mgr->GetRoamingIniFileName());
    EXPECT_EQ("[Options]\r\nLogLink=1\r\n", ReadWholeFile(mgr->GetUserIniFileName()));
    EXPECT_EQ("kept", ReadWholeFile(folders.UserDir() + "/Print.dat"));
    EXPECT_EQ("[Roaming]\r\n", ReadWholeFile(mgr->GetRoamingIniFileName()));
    EXPECT_FALSE(fs::exists(folders.Path("data/Halvernix")));
    EXPECT_FALSE(fs::exists(oldRoaming));
    EXPECT_TRUE(fs::is_directory(folders.Path("config/Halvernix/Other")));
    // The move belongs to the start, so each stage ends the running manager before the next one is
    // created.
    mgr.reset();

    // An older version run again made its folder anew: the moved one counts.
    fs::create_directories(oldUser);
    // The two files get different texts, so the checks below can tell which one is read and that
    // neither was written over the other.
    WriteWholeFile(oldUser + "/Orbenta.ini", "[Old]\r\n");
    mgr = Create();
    EXPECT_EQ("[Options]\r\nLogLink=1\r\n", ReadWholeFile(mgr->GetUserIniFileName()));
    EXPECT_EQ("[Old]\r\n", ReadWholeFile(oldUser + "/Orbenta.ini"));
    mgr.reset();

    // A link at the old place, to a folder elsewhere, is neither moved nor read.
    fs::remove_all(folders.Path("config"));
    fs::create_directories(folders.Path("elsewhere"));
    WriteWholeFile(folders.Path("elsewhere/Orbenta.ini"), "[Planted]\r\n");
    fs::create_directories(folders.Path("config/Halvernix/Orbenta"));
    // The link points to a folder with a readable ini, so following it would show up as the
    // planted text in the roaming copy.
    fs::create_directory_symlink(folders.Path("elsewhere"), oldRoaming);
    mgr = Create();
    EXPECT_EQ(folders.RoamingDir() + "/Orbenta.ini", mgr->GetRoamingIniFileName());
    EXPECT_NE("[Planted]\r\n", ReadWholeFile(mgr->GetRoamingIniFileName()));
    EXPECT_TRUE(fs::is_symlink(oldRoaming));
}

TEST_F(SettingsMgrTest, OpenMakesTheLocalCopiesOnce)
{
    auto mgr = Create();
    EXPECT_EQ(work + "/Orbenta.ini", mgr->GetMainIniFileName());
    EXPECT_EQ(work + "/Orbenta.ini", mgr->GetUserMainIniFileName());
    EXPECT_EQ(folders.CommonDir() + "/Orbenta.ini", mgr->GetCommonIniFileName());
    EXPECT_EQ(folders.UserDir() + "/Orbenta.ini", mgr->GetUserIniFileName());
    EXPECT_EQ(folders.RoamingDir() + "/Orbenta.ini", mgr->GetRoamingIniFileName());
    // The three local copies are taken from the program ini byte for byte, so whole texts can be
    // compared.
    const std::string main = ReadWholeFile(work + "/Orbenta.ini");
    for (const std::string& copy : {mgr->GetCommonIniFileName(), mgr->GetUserIniFileName(), mgr->GetRoamingIniFileName()})
        EXPECT_EQ(main, ReadWholeFile(copy)) << copy;

    // Existing copies are independent from then on.
    WriteWholeFile(mgr->GetUserIniFileName(), "[Own]\r\n");
    mgr.reset();
    mgr = Create();
    EXPECT_EQ("[Own]\r\n", ReadWholeFile(mgr->GetUserIniFileName()));

    // After Close the main, user and private names are empty, but the common name remains. The
    // joined text below is empty only if all three names are.
    mgr->Close();
    EXPECT_EQ("", mgr->GetMainIniFileName() + mgr->GetUserIniFileName() + mgr->GetUserMainIniFileName());
    EXPECT_EQ(folders.CommonDir() + "/Orbenta.ini", mgr->GetCommonIniFileName());
    EXPECT_FALSE(mgr->LocalValues().LocalSettings()->Active());
}

TEST_F(SettingsMgrTest, UsersSectionNamesPrivateIniFiles)
{
    // The keys are a user name or a terminal client name, the values ini files. The folder in
    // anna's value is dropped, which gives anna.ini in the work folder, and bob's ".." leaves no
    // file name at all.
    WriteWholeFile(work + "/Orbenta.ini",
                   "[Users]\r\nanna=C:\\Somewhere\\anna.ini\r\nthin7=thin7.ini\r\nbob=..\r\n[Main]\r\nKey=main\r\n");
    auto mgr = Create();
    // The user's entry: only its file name counts; the file is made as a copy of the program ini.
    EXPECT_EQ(work + "/anna.ini", mgr->GetUserMainIniFileName());
    EXPECT_EQ(ReadWholeFile(work + "/Orbenta.ini"), ReadWholeFile(work + "/anna.ini"));
    // The local user copy comes from the private ini, not the program ini.
    WriteWholeFile(work + "/anna.ini", "[Anna]\r\n");
    // An existing local copy is kept at the start, so it has to be removed before the next manager
    // makes it again from the changed private ini.
    fs::remove(mgr->GetUserIniFileName());
    mgr.reset();
    mgr = Create();
    EXPECT_EQ("[Anna]\r\n", ReadWholeFile(mgr->GetUserIniFileName()));

    // In a remote session the terminal client's entry wins over the user's.
    session.Rdp = true;
    session.Client = "thin7";
    // The call compares the file for the present session with the one in use and also takes the
    // new one over. That is why the name is thin7.ini right after it, and why a second call with
    // the same session answers false.
    EXPECT_TRUE(mgr->UserIniChanged());
    EXPECT_EQ(work + "/thin7.ini", mgr->GetUserMainIniFileName());
    EXPECT_FALSE(mgr->UserIniChanged());

    // An entry that names no file is ignored.
    session.Rdp = false;
    session.User = "bob";
    EXPECT_TRUE(mgr->UserIniChanged());
    EXPECT_EQ(work + "/Orbenta.ini", mgr->GetUserMainIniFileName());
}

TEST_F(SettingsMgrTest, GroupFilesInFileMode)
{
    auto mgr = Create();
    const std::string config = folders.Path("data-folder/Config/");
    // One row per group: the file opened without a data folder and the one opened with it. An
    // empty file name means an ini kept in memory. Rows with the same file twice are local groups
    // that the data folder does not affect.
    struct Case {
        int32_t Group;
        std::string File;  // without a data folder
        std::string WithConfig;
    };
    const std::string userMain = work + "/Orbenta.ini";
    const Case cases[] = {
        {GROUP_MXINFORMS, userMain, userMain},
        {GROUP_OBINI_WORKPLACE, userMain, userMain},
        {GROUP_MXCONFIGURATIONS, work + "/Cfg.ini", work + "/Cfg.ini"},
        {GROUP_SCANNERDEFS, work + "/Cfg.ini", work + "/Cfg.ini"},
        {20, work + "/Cfg.ini", work + "/Cfg.ini"},
        {GROUP_CTCONFIGURATIONS, work + "/Cfg.ini", config + "Cfg.ini"},
        {GROUP_GLOBALADDRESSBOOK, "", config + "AddressBook.ini"},
        {GROUP_RECENTPATIENTS, mgr->GetUserIniFileName(), mgr->GetUserIniFileName()},
        {GROUP_OBINI_DEFUSERCOMPUTER, mgr->GetUserIniFileName(), mgr->GetUserIniFileName()},
        {GROUP_FOLDERSETTINGS, mgr->GetUserIniFileName(), mgr->GetUserIniFileName()},
        {GROUP_COMMONSETTINGS, "", config + "CommonSettings.ini"},
        {GROUP_ROOTFOLDERS, "", config + "CommonSettings.ini"},
        {GROUP_AD, "", config + "AD.ini"},
        {GROUP_OBINI_DEFGLOBAL, userMain, config + "CommonSettings.ini"},
        {GROUP_FACADLINK, "", config + "FacadLink.ini"},
        {GROUP_LOCALMAILSETTINGS, userMain, userMain},
        {GROUP_OBINI_DEFCOMPUTER, userMain, userMain},
        {GROUP_CENTRALMAILSETTINGS, "", config + "MailAccount.ini"},
        {GROUP_OBINI_DEFUSER, mgr->GetRoamingIniFileName(), mgr->GetRoamingIniFileName()},
    };
    for (bool withConfig : {false, true}) {
        // An empty data folder means none. The round without it comes first, so its expectations
        // cannot depend on a Config folder.
        mgr->SetDataFolder(withConfig ? folders.Path("data-folder") : "");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.Group) + (withConfig ? " with Config" : ""));
            // The name "Cfg" becomes part of the file name just for the groups with a file per
            // setting. The others share a fixed file such as CommonSettings.ini and ignore the
            // name.
            std::unique_ptr<TCustomIniFile> ini = mgr->OpenDbIni("Cfg", c.Group);
            EXPECT_EQ(withConfig ? c.WithConfig : c.File, ini->FileName());
        }
    }
    EXPECT_TRUE(fs::is_directory(config));
    // A local CT configuration takes precedence over the shared template.
    WriteWholeFile(work + "/Cfg.ini", "");
    EXPECT_EQ(work + "/Cfg.ini", mgr->OpenDbIni("Cfg", GROUP_CTCONFIGURATIONS)->FileName());

    // These groups have no ini file in file mode and are refused with an error that names the
    // group. 99 has no name, so the message shows its digits.
    for (int32_t group : {8, GROUP_LOCALSETTINGS_COMPUTER, GROUP_LOCALSETTINGS_COMPUTERUSER, 99}) {
        SCOPED_TRACE(group);
        EXPECT_EQ("Setting 'Cfg': Settings group '" + SettingsGroupName(group) +
                      "' is not implemented in 'TObSettingsMgr.CreateIniFileClassic' ",
                  MessageOf([&] { mgr->OpenDbIni("Cfg", group); }));
    }
    // These names leave nothing usable as a file name. The test asks for some exception and leaves
    // its text open.
    for (const char* name : {".", "..", ""}) {
        SCOPED_TRACE(name);
        EXPECT_NE("<no exception>", MessageOf([&] { mgr->OpenDbIni(name, GROUP_MXCONFIGURATIONS); }));
    }
    // Folder parts cannot leave the work folder.
    EXPECT_EQ(work + "/.._x.ini", mgr->OpenDbIni("../x", GROUP_MXCONFIGURATIONS)->FileName());
}

// The shared image settings are the first to be written on a new installation: their Config
// folder is made for them.
TEST_F(SettingsMgrTest, SharedGroupMakesItsConfigFolder)
{
    auto mgr = Create();
    // The data folder is set before it exists, and afterwards the test makes just the folder
    // itself, not Config below it.
    mgr->SetDataFolder(folders.Path("new-server"));
    fs::create_directories(folders.Path("new-server"));
    // The ini is a temporary that is gone at the end of the statement. The value has to be in the
    // file by then without a call of UpdateFile, and the fresh TMemIniFile reads it from disk.
    mgr->OpenDbIni("obini", GROUP_OBINI_DEFGLOBAL)->WriteString("Images", "AutoHistVersion", "2");
    const TMemIniFile shared(folders.Path("new-server/Config/CommonSettings.ini"));
    EXPECT_EQ("2", shared.ReadString("Images", "AutoHistVersion", ""));
}

// The common settings hold the proxy password, the mail accounts theirs: whatever the umask,
// nobody but the owner reads them (in a folder a practice group shares, the group too).
TEST_F(SettingsMgrTest, TheConfigFilesWithPasswordsAreOpenToTheOwnerAlone)
{
    auto mgr = Create();
    // With the umask at 0 the modes found below are those the code asks for. With a usual umask
    // such as 022 the address book would show 0644 instead of 0666. The umask belongs to the whole
    // process, so it is put back at the end.
    const mode_t previous = ::umask(0);
    for (const char* server : {"private-server", "practice-server"}) {
        SCOPED_TRACE(server);
        const bool shared = std::string(server) == "practice-server";
        fs::create_directories(folders.Path(server));
        // 02770 is the mark of a shared practice folder: full access for the group, none for
        // others, and the set-group-ID bit, which hands the folder's group on to new files.
        if (shared) ::chmod(folders.Path(server).c_str(), 02770);
        mgr->SetDataFolder(folders.Path(server));
        mgr->OpenDbIni("commoncfg", GROUP_COMMONSETTINGS)->WriteString("Options", "ProxyPassword", "~x");
        mgr->OpenDbIni("mail", GROUP_CENTRALMAILSETTINGS)->WriteString("Mail", "Password", "~y");
        mgr->OpenDbIni("book", GROUP_GLOBALADDRESSBOOK)->WriteString("Book", "Entry", "z");
        // In the private folder the two files with passwords get 0600 while the address book,
        // which has none, gets 0666. In the shared folder all three get 0660, since the group
        // works with them but others do not.
        for (const auto& [file, mode] : {std::pair{"CommonSettings.ini", shared ? 0660u : 0600u},
                                         std::pair{"MailAccount.ini", shared ? 0660u : 0600u},
                                         std::pair{"AddressBook.ini", shared ? 0660u : 0666u}}) {
            struct stat st {};
            ASSERT_EQ(0, ::stat((folders.Path(server) + "/Config/" + file).c_str(), &st)) << file;
            // The mask 0777 keeps the permission bits and drops the file type, which st_mode also
            // holds.
            EXPECT_EQ(mode, st.st_mode & 0777) << file;
        }
    }
    ::umask(previous);
}

TEST_F(SettingsMgrTest, GroupsWithoutDataFolderLiveInMemory)
{
    auto mgr = Create();
    {
        // Without a data folder this group has no file, so even UpdateFile keeps the value just as
        // long as this object lives. The next opening starts empty.
        std::unique_ptr<TCustomIniFile> ini = mgr->OpenDbIni("commoncfg", GROUP_COMMONSETTINGS);
        ini->WriteString("Options", "ProxyMode", "2");
        ini->UpdateFile();
    }
    EXPECT_EQ("", mgr->OpenDbIni("commoncfg", GROUP_COMMONSETTINGS)->ReadString("Options", "ProxyMode", ""));
}

TEST_F(SettingsMgrTest, FacadLinkKeysAreCarriedOverOnce)
{
    auto mgr = Create();
    mgr->SetDataFolder(folders.Path("data-folder"));
    const std::string file = folders.Path("data-folder/Config/FacadLink.ini");
    {
        // Opening the missing FacadLink.ini fills it from the FacadLink section of the program
        // ini, which the fixture sets to /opt/facad.
        std::unique_ptr<TCustomIniFile> ini = mgr->OpenDbIni("x", GROUP_FACADLINK);
        EXPECT_EQ("/opt/facad", ini->ReadString("FacadLink", "ExeFilePath", "?"));
        // Carried over even when empty in the program ini.
        EXPECT_TRUE(ini->ValueExists("FacadLink", "WorklistPath"));
        ini->WriteString("FacadLink", "ExeFilePath", "/changed");
    }
    // The second opening finds the file and does not copy again, otherwise /opt/facad would
    // replace the changed value.
    EXPECT_EQ("/changed", mgr->OpenDbIni("x", GROUP_FACADLINK)->ReadString("FacadLink", "ExeFilePath", ""));
}

TEST_F(SettingsMgrTest, ValueListsInFileMode)
{
    auto mgr = Create();
    mgr->SaveValues("Print", SettingsScopeUser, ValuesWithText("user").get());
    mgr->SaveValues("Print", SettingsScopeCommon, ValuesWithText("common").get());
    // 2 is neither of the two value list scopes. Saving to it does nothing and raises no error,
    // ValuesExist answers false, and loading gives an empty list.
    mgr->SaveValues("Print", 2, ValuesWithText("nowhere").get());
    EXPECT_TRUE(fs::exists(folders.UserDir() + "/Print.dat"));
    EXPECT_TRUE(fs::exists(folders.CommonDir() + "/Print.dat"));
    EXPECT_TRUE(mgr->ValuesExist("Print", SettingsScopeUser));
    EXPECT_FALSE(mgr->ValuesExist("Print", 2));

    IntfPtr<IPersistentValues> loaded;
    mgr->LoadValuesEx("Print", SettingsScopeCommon, loaded);
    EXPECT_EQ("common", loaded->GetString("Text", ""));
    // The variable still holds the common list here, so a count of 0 shows that loading replaces
    // the old list even when there is nothing to load.
    mgr->LoadValuesEx("Print", 2, loaded);
    EXPECT_EQ(0, loaded->GetCount());
    // The common list is overwritten, not merged: its "common" from above becomes "user".
    EXPECT_TRUE(mgr->CopyUserToCommon("Print"));
    mgr->LoadValuesEx("Print", SettingsScopeCommon, loaded);
    EXPECT_EQ("user", loaded->GetString("Text", ""));
}

TEST_F(SettingsMgrTest, CtConfigurationsInFileMode)
{
    auto mgr = Create();
    mgr->SetDataFolder(folders.Path("data-folder"));
    fs::create_directories(folders.Path("data-folder/Config"));
    WriteWholeFile(folders.Path("data-folder/Config/CtA.ini"), "[T]\r\nK=template\r\n");

    // In file mode only the configuration in the work folder counts as existing, not the template
    // in Config.
    EXPECT_FALSE(mgr->GroupExists("CtA"));
    mgr->EnsureGroupIni("CtA");  // from the template
    EXPECT_EQ("[T]\r\nK=template\r\n", ReadWholeFile(work + "/CtA.ini"));
    WriteWholeFile(work + "/CtA.ini", "[T]\r\nK=own\r\n");
    mgr->EnsureGroupIni("CtA");  // an existing configuration stays
    EXPECT_EQ("[T]\r\nK=own\r\n", ReadWholeFile(work + "/CtA.ini"));
    mgr->EnsureGroupIni("CtB");  // no template: an empty file
    EXPECT_TRUE(fs::exists(work + "/CtB.ini"));
    EXPECT_EQ(0u, fs::file_size(work + "/CtB.ini"));
    EXPECT_TRUE(mgr->GroupExists("CtB"));
    mgr->DeleteGroup("CtB");
    EXPECT_FALSE(mgr->GroupExists("CtB"));
}

// Runs the same manager with a database double as its source. The double and the manager share one
// session, so a changed user name affects both.
class SettingsMgrDbTest : public SettingsMgrTest {
protected:
    void SetUp() override
    {
        mgr = Create();
        mgr->SetDbSettingsSource(db);
    }

    IntfPtr<TDbSettingsTestDouble> db = MakeIntf<TDbSettingsTestDouble>(&session);
    // Declared after db, so the manager is destroyed before the fixture lets go of the source.
    std::unique_ptr<TObSettingsMgr> mgr;
};

TEST_F(SettingsMgrDbTest, ValueListsAreBase64OfTheFileForm)
{
    mgr->SaveValues("Print", SettingsScopeUser, ValuesWithText("user").get());
    mgr->SaveValues("Print", SettingsScopeCommon, ValuesWithText("common").get());
    // The user scope is group 19 per computer and user, the common one group 18 per computer.
    const std::optional<std::string> user = db->Stored("Print", 19, {"anna", "ws1", "", ""});
    const std::optional<std::string> common = db->Stored("Print", 18, {"", "ws1", "", ""});
    ASSERT_TRUE(user && common);
    ASSERT_EQ(2u, db->EntryCount());
    // Mask 10 is 8 + 2, user and computer; mask 2 is the computer alone.
    EXPECT_EQ(10, db->Calls[0].Mask);
    EXPECT_EQ(2, db->Calls[1].Mask);

    // The stored text is the file form a local .dat file holds.
    std::string bytes;
    ASSERT_TRUE(TryDecodeBase64(*user, bytes));
    // The Base64 text is stored as one line without breaks.
    EXPECT_EQ(std::string::npos, user->find_first_of("\r\n"));
    // Taking the source away returns the manager to files, so the same list saved again gives the
    // .dat file to compare with. The source is then set again for the steps below.
    mgr->SetDbSettingsSource(nullptr);
    mgr->SaveValues("Print", SettingsScopeUser, ValuesWithText("user").get());
    EXPECT_EQ(ReadWholeFile(folders.UserDir() + "/Print.dat"), bytes);
    mgr->SetDbSettingsSource(db);

    IntfPtr<IPersistentValues> loaded;
    mgr->LoadValuesEx("Print", SettingsScopeUser, loaded);
    EXPECT_EQ("user", loaded->GetString("Text", ""));
    EXPECT_TRUE(mgr->ValuesExist("Print", SettingsScopeCommon));
    EXPECT_FALSE(mgr->ValuesExist("Other", SettingsScopeCommon));

    // Another user on the same computer shares the common list only.
    session.User = "bob";
    EXPECT_FALSE(mgr->ValuesExist("Print", SettingsScopeUser));
    // Bob has no list of his own yet, so the copy creates his entry from the one all users of the
    // computer share.
    EXPECT_TRUE(mgr->CopyCommonToUser("Print"));
    mgr->LoadValuesEx("Print", SettingsScopeUser, loaded);
    EXPECT_EQ("common", loaded->GetString("Text", ""));
}

TEST_F(SettingsMgrDbTest, ValueListFailuresAreLoggedAndReported)
{
    // There are two kinds of damage: text that is not Base64, and below it valid Base64 whose
    // content is not a value list. Both answer false and still give an empty list, so the caller
    // has a list to work with.
    db->Put("Bad", 19, {"anna", "ws1", "", ""}, "***not base64***");
    IntfPtr<IPersistentValues> loaded;
    EXPECT_FALSE(mgr->ReadDbValues("Bad", 19, loaded, 10));
    EXPECT_EQ(0, loaded->GetCount());
    db->Put("Damaged", 19, {"anna", "ws1", "", ""}, EncodeBase64("NAME but not a list"));
    EXPECT_FALSE(mgr->ReadDbValues("Damaged", 19, loaded, 10));
    EXPECT_EQ(0, loaded->GetCount());
    // A missing entry is no failure, so the answer is true here.
    EXPECT_TRUE(mgr->ReadDbValues("Missing", 19, loaded, 10));

    // The failed readings above may have logged too, so just the increase is checked.
    const size_t logsBefore = core.Logs().size();
    db->Put("Kept", 18, {"", "ws1", "", ""}, "old");
    // Makes the next call to the source fail. The manager logs this once and raises an error with
    // the setting, its group and the source's own message, and the old entry stays.
    db->FailNext = true;
    EXPECT_EQ("Error writing settings 'Kept' of group GROUP_LOCALSETTINGS_COMPUTER to the database: "
              "settings source failure",
              MessageOf([&] { mgr->SaveValues("Kept", SettingsScopeCommon, ValuesWithText("new").get()); }));
    EXPECT_EQ("old", db->Stored("Kept", 18, {"", "ws1", "", ""}).value_or(""));
    EXPECT_EQ(logsBefore + 1, core.Logs().size());
}

TEST_F(SettingsMgrDbTest, GroupIniFilesAreCommittedExplicitly)
{
    {
        std::unique_ptr<TCustomIniFile> ini = mgr->OpenDbIni("workplace", GROUP_OBINI_WORKPLACE);
        ini->WriteString("View", "Zoom", "2");
        ini->WriteFloat("View", "Bad", 1.0);
        ini->WriteString("View", "Bad", "1,5x");
    }
    // Not committed: nothing reached the database.
    EXPECT_EQ(0u, db->EntryCount());
    {
        std::unique_ptr<TCustomIniFile> ini = mgr->OpenDbIni("workplace", GROUP_OBINI_WORKPLACE);
        ini->WriteString("View", "Zoom", "2");
        ini->WriteString("View", "Bad", "1,5x");
        ini->UpdateFile();
    }
    // The sections are stored as sorted text with CRLF line ends: Zoom was written first, yet Bad
    // comes first.
    EXPECT_EQ("[View]\r\nBad=1,5x\r\nZoom=2\r\n", db->Stored("workplace", 10, {"anna", "ws1", "", ""}).value_or(""));
    std::unique_ptr<TCustomIniFile> ini = mgr->OpenDbIni("workplace", GROUP_OBINI_WORKPLACE);
    EXPECT_EQ("2", ini->ReadString("View", "Zoom", ""));
    // An unreadable number gives the default.
    EXPECT_EQ(7.5, ini->ReadFloat("View", "Bad", 7.5));
    // Unchanged: committing writes nothing.
    db->Calls.clear();
    ini->UpdateFile();
    EXPECT_TRUE(db->Calls.empty());

    // Stored text that is not ini text fails the opening with the parser's error.
    db->Put("broken", 7, {}, "[Open");
    // Position 0 means that the message begins with the parser's text, with nothing put in front
    // of it.
    EXPECT_EQ(0u, MessageOf([&] { mgr->OpenDbIni("broken", GROUP_COMMONSETTINGS); }).find("Syntax error at "));
    std::string value;
    EXPECT_FALSE(mgr->ReadDbSetting("none", GROUP_COMMONSETTINGS, value));
    mgr->WriteDbSetting("plain", GROUP_COMMONSETTINGS, "v");
    EXPECT_TRUE(mgr->ReadDbSetting("plain", GROUP_COMMONSETTINGS, value));
    EXPECT_EQ("v", value);
}

TEST_F(SettingsMgrDbTest, MostSpecificEntryForMask16)
{
    db->Put("Ct", GROUP_CTCONFIGURATIONS, {}, "[S]\r\nK=installation\r\n");
    // The session runs on ws1, so this entry must not be picked, although it is more specific than
    // the installation's.
    db->Put("Ct", GROUP_CTCONFIGURATIONS, {"", "ws2", "", ""}, "[S]\r\nK=other computer\r\n");
    EXPECT_EQ("installation", mgr->OpenDbIni("Ct", GROUP_CTCONFIGURATIONS)->ReadString("S", "K", ""));
    EXPECT_EQ(16, db->Calls.back().Mask);

    // As with the template in file mode, the installation's entry does not make the group exist;
    // it needs one for this computer.
    EXPECT_FALSE(mgr->GroupExists("Ct"));
    mgr->EnsureGroupIni("Ct");
    EXPECT_TRUE(mgr->GroupExists("Ct"));
    EXPECT_EQ("[S]\r\nK=installation\r\n", db->Stored("Ct", 3, {"", "ws1", "", ""}).value_or(""));
    db->Put("Ct", GROUP_CTCONFIGURATIONS, {"", "ws1", "", ""}, "[S]\r\nK=this computer\r\n");
    EXPECT_EQ("this computer", mgr->OpenDbIni("Ct", GROUP_CTCONFIGURATIONS)->ReadString("S", "K", ""));
    // EnsureGroupIni resets the computer's entry to the installation's.
    mgr->EnsureGroupIni("Ct");
    EXPECT_EQ("installation", mgr->OpenDbIni("Ct", GROUP_CTCONFIGURATIONS)->ReadString("S", "K", ""));
    // Removes the entry of this computer and leaves the installation's, which the last check finds
    // under the empty scope.
    mgr->DeleteGroup("Ct");
    EXPECT_FALSE(mgr->GroupExists("Ct"));
    EXPECT_TRUE(db->Stored("Ct", 3, {}).has_value());

    // A group the installation left empty is copied all the same, and an entry without text (what
    // a backend answers for a scope without one) is none.
    mgr->EnsureGroupIni("Blank");
    // An entry with empty text counts as none, see "Unset" below. The entry made for "Blank"
    // therefore has to hold some text, though it reads back without keys.
    EXPECT_TRUE(mgr->GroupExists("Blank"));
    EXPECT_EQ("", mgr->OpenDbIni("Blank", GROUP_CTCONFIGURATIONS)->ReadString("S", "K", ""));
    db->Put("Unset", GROUP_CTCONFIGURATIONS, {"", "ws1", "", ""}, "");
    EXPECT_FALSE(mgr->GroupExists("Unset"));
}

TEST_F(SettingsMgrTest, SingleDbSettingsNeedTheSource)
{
    auto mgr = Create();
    std::string value = "old";
    // Without a source the reading answers false and also clears the value, so the caller does not
    // keep the "old" from before.
    EXPECT_FALSE(mgr->ReadDbSetting("1", GROUP_AD, value));
    EXPECT_EQ("", value);
    mgr->WriteDbSetting("1", GROUP_AD, "plug-in text");  // no source: nothing stored, no error

    auto db = MakeIntf<TDbSettingsTestDouble>(&session);
    mgr->SetDbSettingsSource(db);
    mgr->WriteDbSetting("1", GROUP_AD, "plug-in text");
    EXPECT_EQ(0, db->Calls.back().Mask);  // the group's default scope: installation-wide
    EXPECT_TRUE(mgr->ReadDbSetting("1", GROUP_AD, value));
    EXPECT_EQ("plug-in text", value);
}

TEST(ObSettings, DriverPackageSettingsCopy)
{
    TObDriverPackageSettings a;
    EXPECT_EQ("Drivers", a.DriverPackageDir);
    a.DriverPackageDir = "/opt/drivers";
    TObDriverPackageSettings b;
    b.Assign(a);
    EXPECT_EQ("/opt/drivers", b.DriverPackageDir);
    // A second settings class. Assign takes the base type, so a wrong class is noticed at run
    // time, as EInvalidCast, and not by the compiler.
    class TOther : public TObSettings {
    public:
        void InitDefaults() override {}
        void Assign(const TObSettings&) override {}
    } other;
    EXPECT_EQ("Invalid class typecast", MessageOf<EInvalidCast>([&] { b.Assign(other); }));
}

// Needs no fixture, because SettingsMgrTest would write the program ini. The start runs in a child
// process, since ending the process here would end the whole test run.
TEST(SettingsMgrStart, AMissingProgramIniEndsTheProcess)
{
    testing_support::TSettingsFolders folders;
    fs::create_directories(folders.Path("empty"));
    testing_support::TChildProcess child(testing_support::FoundationTestHelper(),
                                         {"open-settings", folders.Path("empty"), "Orbenta.ini"});
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(1, child.Wait());

    fs::create_directories(folders.Path("ok"));
    // An empty program ini is enough for a start: the file has to exist but needs no content.
    WriteWholeFile(folders.Path("ok/Orbenta.ini"), "");
    testing_support::TChildProcess good(testing_support::FoundationTestHelper(),
                                        {"open-settings", folders.Path("ok"), "Orbenta.ini"});
    // The helper reports the opened manager by this line, so the test tells a real start from an
    // exit with code 0 alone.
    EXPECT_EQ("opened", good.ReadLine().value_or(""));
    EXPECT_EQ(0, good.Wait());
}

}  // namespace
}  // namespace orbenta
