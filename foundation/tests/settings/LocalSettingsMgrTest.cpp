#include "foundation/settings/LocalSettingsMgr.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/ChildProcess.h"
#include "foundation/tests/settings/SettingsFolders.h"
#include "foundation/values/HvxPersistentValuesIntf.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using testing_support::ReadWholeFile;

namespace fs = std::filesystem;

IntfPtr<IPersistentValues> ListWith(const std::string& text)
{
    IntfPtr<IPersistentValues> values = PvFactory().CreateValues("");
    values->SetString("Text", text);
    values->SetInteger("Length", static_cast<int32_t>(text.size()));
    return values;
}

class LocalSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { settings.SetActive(true); }

    testing_support::TSettingsFolders folders;
    TCoreTestDouble core;
    TLocalSettingsMgr settings{"O3"};
    TLocalPersistentValuesMgr values{&settings, false};
};

TEST_F(LocalSettingsTest, ActivationMakesAndLogsBothFolders)
{
    EXPECT_EQ(folders.CommonDir(), settings.GetCommonDir());
    EXPECT_EQ(folders.UserDir(), settings.GetUserDir());
    EXPECT_TRUE(fs::is_directory(folders.CommonDir()));
    EXPECT_TRUE(fs::is_directory(folders.UserDir()));
    EXPECT_EQ(folders.Path("common"), settings.CommonProductDir());
    // Only the activation's two lines, and no test file left behind in the common folder.
    bool commonLogged = false, userLogged = false;
    for (const auto& call : core.Logs()) {
        commonLogged |= call.Text == "Common settings directory: " + folders.CommonDir();
        userLogged |= call.Text == "User settings directory: " + folders.UserDir();
    }
    EXPECT_TRUE(commonLogged);
    EXPECT_TRUE(userLogged);
    EXPECT_TRUE(fs::is_empty(folders.CommonDir()));

    EXPECT_EQ("LocalSettingsMgr: Settingsname can only be set when inactive",
              MessageOf([&] { settings.SetSettingsName("X"); }));
    settings.SetActive(false);
    EXPECT_EQ("", settings.CommonBaseDir());
    settings.SetSettingsName("");
    settings.SetActive(true);
    EXPECT_EQ(folders.Path("data/Orbenta/default"), settings.GetUserDir());
}

TEST_F(LocalSettingsTest, EveryOperationNeedsTheActiveState)
{
    settings.SetActive(false);
    IntfPtr<IPersistentValues> list = ListWith("x");
    const std::vector<std::function<void()>> operations = {
        [&] { settings.GetCommonDir(); },
        [&] { settings.GetUserDir(); },
        [&] { values.CommonFileExists("a"); },
        [&] { values.UserFileExists("a"); },
        [&] { values.LoadCommon("a", list); },
        [&] { values.LoadUser("a", list); },
        [&] { values.SaveCommon("a", list.get()); },
        [&] { values.SaveUser("a", list.get()); },
        [&] { values.CopyCommonToUser("a"); },
        [&] { values.CopyUserToCommon("a"); },
    };
    for (size_t i = 0; i < operations.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ("Local Settings manager should be active", MessageOf(operations[i]));
    }
}

// A single user without the machine-wide folder (none, and none can be made) keeps the common
// settings in a folder of their own; the start never stops for it.
TEST(LocalSettings, WithoutAUsableMachineWideFolderTheCommonSettingsStayWithTheUser)
{
    testing_support::TSettingsFolders folders;
    TCoreTestDouble core;
    testing_support::WriteWholeFile(folders.Path("common"), "x");  // a file where the folder should be
    TLocalSettingsMgr settings("O3");
    settings.SetActive(true);
    EXPECT_EQ(folders.Path("data/Orbenta/Common/O3"), settings.GetCommonDir());
    EXPECT_TRUE(fs::is_directory(settings.GetCommonDir()));
    int fallbackLines = 0;
    for (const auto& call : core.Logs())
        fallbackLines += call.Text.find("The machine-wide settings folder cannot be used") == 0 &&
                         call.Text.find(folders.CommonDir()) != std::string::npos;
    EXPECT_EQ(1, fallbackLines);

    // A user folder that cannot be made still fails the activation.
    settings.SetActive(false);
    fs::remove_all(folders.Path("data"));
    testing_support::WriteWholeFile(folders.Path("data"), "x");
    const std::string message = MessageOf([&] { settings.SetActive(true); });
    EXPECT_EQ(0u, message.find("Error creating Orbenta ")) << message;
    EXPECT_FALSE(settings.Active());
}

// The machine-wide folder of a practice (group-shared, setgid): what the program makes in it
// stays open to the group, so another user of the practice can read and update it; the folders
// it makes there are sticky, so that none can delete or replace what another made.
TEST(LocalSettings, WhatIsMadeInAGroupSharedFolderStaysOpenToTheGroup)
{
    testing_support::TSettingsFolders folders;
    TCoreTestDouble core;
    fs::create_directories(folders.Path("common"));
    ASSERT_EQ(0, ::chmod(folders.Path("common").c_str(), 02770));
    TLocalSettingsMgr settings("O3");
    settings.SetActive(true);
    TLocalPersistentValuesMgr values(&settings, false);
    ASSERT_EQ(folders.CommonDir(), settings.GetCommonDir());
    EXPECT_EQ(03770u, static_cast<unsigned>(fs::status(folders.CommonDir()).permissions()) & 07777u);
    const mode_t previous = ::umask(022);
    values.SaveCommon("Print", ListWith("common").get());
    values.SaveUser("Print", ListWith("user").get());
    ::umask(previous);
    struct stat st {};
    ASSERT_EQ(0, ::stat(values.GetFileName("Print", false).c_str(), &st));
    EXPECT_EQ(0660u, st.st_mode & 07777);
    ASSERT_EQ(0, ::stat(values.GetFileName("Print", true).c_str(), &st));
    EXPECT_EQ(0644u, st.st_mode & 07777);  // the user's own folder: the umask decides
}

// The common folder is shared: what another user puts in place of a list is not followed,
// waited on or read without end; it loads as an error, and the start goes on.
TEST_F(LocalSettingsTest, ALinkFifoOrDeviceInPlaceOfAListIsNotRead)
{
    values.SaveUser("Victim", ListWith("private").get());
    const std::string common = values.GetFileName("Taken", false);
    for (const std::string& target : {values.GetFileName("Victim", true), std::string("/dev/zero"), std::string()}) {
        SCOPED_TRACE(target);
        fs::remove(common);
        if (target.empty()) {
            ASSERT_EQ(0, ::mkfifo(common.c_str(), 0600));
        } else {
            fs::create_symlink(target, common);
        }
        IntfPtr<IPersistentValues> loaded;
        const std::string message = MessageOf([&] { values.LoadCommon("Taken", loaded); });
        EXPECT_EQ(0u, message.find("Error loading Orbenta local common settings '" + common + "'")) << message;
    }
    // Saving replaces the name, never the file a link names.
    fs::remove(common);
    fs::create_symlink(values.GetFileName("Victim", true), common);
    values.SaveCommon("Taken", ListWith("common").get());
    EXPECT_FALSE(fs::is_symlink(common));
    IntfPtr<IPersistentValues> loaded;
    values.LoadUser("Victim", loaded);
    EXPECT_EQ("private", loaded->GetString("Text", ""));
}

TEST_F(LocalSettingsTest, FileNamesAreMadeSafe)
{
    EXPECT_EQ(folders.CommonDir() + "/a_b_c.dat", values.GetFileName("a/b:c  ", false));
    EXPECT_EQ(folders.UserDir() + "/.._x.dat", values.GetFileName("../x", true));
}

TEST_F(LocalSettingsTest, SaveAndLoadBothScopes)
{
    values.SaveCommon("Print", ListWith("common text").get());
    values.SaveUser("Print", ListWith("user text").get());
    EXPECT_TRUE(fs::exists(folders.CommonDir() + "/Print.dat"));
    EXPECT_TRUE(values.UserFileExists("Print"));

    IntfPtr<IPersistentValues> loaded;
    values.LoadCommon("Print", loaded);
    EXPECT_EQ("common text", loaded->GetString("Text", ""));
    values.LoadUser("Print", loaded);
    EXPECT_EQ("user text", loaded->GetString("Text", ""));
    // No temporary file stays behind.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(folders.CommonDir()), fs::directory_iterator()));

    values.SaveUser("Print", nullptr);  // nothing to save: the file stays
    values.LoadUser("Print", loaded);
    EXPECT_EQ("user text", loaded->GetString("Text", ""));
}

TEST_F(LocalSettingsTest, MissingEmptyAndDamagedFilesLoadAsEmptyLists)
{
    IntfPtr<IPersistentValues> loaded;
    values.LoadCommon("Never", loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(0, loaded->GetCount());
    EXPECT_FALSE(values.CommonFileExists("Never"));

    testing_support::WriteWholeFile(folders.CommonDir() + "/Empty.dat", "");
    values.LoadCommon("Empty", loaded);
    EXPECT_EQ(0, loaded->GetCount());

    const size_t logsBefore = core.Logs().size();
    testing_support::WriteWholeFile(folders.UserDir() + "/Bad.dat", "not a list of values");
    values.LoadUser("Bad", loaded);
    EXPECT_EQ(0, loaded->GetCount());
    const auto logs = core.Logs();
    ASSERT_EQ(logsBefore + 1, logs.size());
    EXPECT_EQ(0u, logs.back().Text.find("Exception loading persistent values from '" + folders.UserDir() +
                                        "/Bad.dat': \r\n"));
}

TEST_F(LocalSettingsTest, NamesMustNotBeEmpty)
{
    IntfPtr<IPersistentValues> list = ListWith("x");
    EXPECT_EQ("Cannot load local user settings without specifying section", MessageOf([&] { values.LoadUser("", list); }));
    EXPECT_EQ("Cannot load local common settings without specifying section",
              MessageOf([&] { values.LoadCommon("", list); }));
    EXPECT_EQ("Cannot save local user settings without specifying section",
              MessageOf([&] { values.SaveUser("", list.get()); }));
    EXPECT_EQ("Cannot save local common settings without specifying section",
              MessageOf([&] { values.SaveCommon("", list.get()); }));
}

TEST_F(LocalSettingsTest, AFailedSaveKeepsTheOldFile)
{
    values.SaveCommon("Keep", ListWith("old").get());
    // A folder where the file's temporary neighbour cannot be renamed over: the target is a folder.
    fs::create_directories(folders.CommonDir() + "/Dir.dat");
    const std::string message = MessageOf([&] { values.SaveCommon("Dir", ListWith("new").get()); });
    EXPECT_EQ(0u, message.find("Error updating Orbenta local common settings '" + folders.CommonDir() +
                               "/Dir.dat'\r\n\r\n"))
        << message;
    IntfPtr<IPersistentValues> loaded;
    values.LoadCommon("Keep", loaded);
    EXPECT_EQ("old", loaded->GetString("Text", ""));
}

TEST_F(LocalSettingsTest, CopyBetweenScopes)
{
    // Neither file: true one way, false the other.
    EXPECT_TRUE(values.CopyCommonToUser("N"));
    EXPECT_FALSE(values.CopyUserToCommon("N"));

    values.SaveCommon("N", ListWith("common").get());
    EXPECT_TRUE(values.CopyCommonToUser("N"));
    EXPECT_EQ(ReadWholeFile(values.GetFileName("N", false)), ReadWholeFile(values.GetFileName("N", true)));

    // No common file any more: the user file goes too.
    fs::remove(values.GetFileName("N", false));
    EXPECT_TRUE(values.CopyCommonToUser("N"));
    EXPECT_FALSE(values.UserFileExists("N"));

    values.SaveUser("M", ListWith("user").get());
    EXPECT_TRUE(values.CopyUserToCommon("M"));
    IntfPtr<IPersistentValues> loaded;
    values.LoadCommon("M", loaded);
    EXPECT_EQ("user", loaded->GetString("Text", ""));
}

// Another process reads the file in a loop while this one replaces it again and again: every
// read sees one whole list.
TEST_F(LocalSettingsTest, AReaderNeverSeesAPartialFile)
{
    values.SaveCommon("Shared", ListWith(std::string(1000, 'a')).get());
    testing_support::TChildProcess reader(testing_support::FoundationTestHelper(), {"read-local-values", "Shared"});
    ASSERT_TRUE(reader.Started());
    ASSERT_EQ("reading", reader.ReadLine().value_or(""));
    for (int i = 0; i < 120; ++i) {
        const size_t length = 1000 + static_cast<size_t>(i % 7) * 40000;
        values.SaveCommon("Shared", ListWith(std::string(length, static_cast<char>('a' + i % 26))).get());
    }
    reader.CloseInput();
    const std::string result = reader.ReadLine().value_or("");
    EXPECT_EQ(0, reader.Wait());
    EXPECT_EQ(0u, result.find("bad=0 reads=")) << result;
    EXPECT_NE("bad=0 reads=0", result);
}

}  // namespace
}  // namespace orbenta
