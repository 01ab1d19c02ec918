// The install helper library as the installer reaches it: loaded by its path, its four C entries.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/tests/TestSupport.h"
#include "tools/xrayserver/XrayServerSqLiteDB.h"
#include "tools/xrayserver/XrayServerTool.h"
#include "tools/xrayserver/tests/XrayServerTestSupport.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadWholeFile;
using testing_support::RunXrayTestProgram;
using testing_support::SqliteShell;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;

using TUpdateSettingsEntry = int32_t (*)(const char*, const char*, const char*, const char*, char*, int32_t);
using TInstallEntry = int32_t (*)(const char*, char*, int32_t);
using TPlainEntry = int32_t (*)(char*, int32_t);

// Success is the nonzero value here and failure is 0, so a result must not be read like a process
// exit code.
constexpr int32_t kEntrySuccess = -1;
constexpr int32_t kEntryFailure = 0;

// Loads the library afresh for each test and gives it a temporary server folder with a Database
// folder inside. The settings are stored and read back through the sqlite3 shell, so the entries
// are judged by what is in the file and not by the code that wrote it.
class XrayServerToolLibraryTest : public ::testing::Test {
protected:
    XrayServerToolLibraryTest()
    {
        // RTLD_NOW resolves the library's functions at once, so one that cannot be found fails
        // here with a text from dlerror instead of at the first call.
        library_ = ::dlopen(OB_XRAY_SERVER_TOOL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library_) {
            ADD_FAILURE() << ::dlerror();
            return;
        }
        update_ = reinterpret_cast<TUpdateSettingsEntry>(::dlsym(library_, "UpdateSettings"));
        install_ = reinterpret_cast<TInstallEntry>(::dlsym(library_, "InstallAutoStartLink"));
        remove_ = reinterpret_cast<TPlainEntry>(::dlsym(library_, "RemoveAutoStartLink"));
        stop_ = reinterpret_cast<TPlainEntry>(::dlsym(library_, "StopXrayServer"));
        fs::create_directories(ServerFolder() + "/Database");
    }
    ~XrayServerToolLibraryTest() override
    {
        // A failed dlopen leaves no handle to close. The body runs before the members go, so the
        // library is unloaded while the temporary folder still exists.
        if (library_) ::dlclose(library_);
    }
    void SetUp() override
    {
        // A fatal assertion cannot stand in a constructor, so a library or an entry that was not
        // found ends the test here, before a null pointer is called.
        ASSERT_TRUE(update_ && install_ && remove_ && stop_) << "the four entries are exported";
    }

    std::string ServerFolder() const { return temp.PathOf("server"); }
    std::string ServerPath() const { return ServerFolder() + "/ObXrayServer.exe"; }
    std::string DbFile() const { return ServerFolder() + "/Database/ObXRayServer.db3"; }
    // Port (setting 5) and install flag (setting 4) as stored.
    std::string PortAndFlag() const
    {
        // The descending order puts setting 5 first: port 4242 and flag 0 read as "4242,0".
        // quote() turns a stored NULL into the word NULL, which group_concat would otherwise leave
        // out unnoticed.
        return SqliteShell(DbFile(), "SELECT group_concat(quote(intvalue), ',') FROM (SELECT intvalue FROM settings "
                                     "WHERE settingsid IN (5, 4) ORDER BY settingsid DESC);");
    }
    void StoreSettings(const std::string& rows)
    {
        // Opened through the program's own class first, because the shell statement needs the
        // settings table to exist. The temporary object is gone at the end of this line, before
        // the shell opens the same file.
        TXrayServerSqLiteDB("ObXrayServer", ServerFolder()).SetOpen(true);
        SqliteShell(DbFile(), "DELETE FROM settings; INSERT INTO settings VALUES " + rows + ";");
    }

    // Built before the members of derived fixtures and destroyed after them, so they may use its
    // path in their initialisers.
    TTempFolder temp{"xraytool"};
    void* library_ = nullptr;
    TUpdateSettingsEntry update_ = nullptr;
    TInstallEntry install_ = nullptr;
    TPlainEntry remove_ = nullptr;
    TPlainEntry stop_ = nullptr;
};

TEST_F(XrayServerToolLibraryTest, UpdateSettingsWritesThePortAndTheFlag)
{
    // Each case starts from port 4242 and flag 0. An empty port keeps the stored one, while the
    // flag is 1 just for "true" in whatever case: "yes" and an empty flag both store 0. The third
    // argument changes neither value, but it alone is enough to cause a write. With "abc" the
    // valid flag beside the bad port is not stored either.
    const struct {
        const char* Port;
        const char* Third;
        const char* Flag;
        int32_t Result;
        const char* Text;
        const char* Stored;
    } cases[] = {
        {"5000", "", "", kEntrySuccess, "", "5000,0"},
        {"", "", "true", kEntrySuccess, "", "4242,1"},
        {"", "", "TrUe", kEntrySuccess, "", "4242,1"},
        {"6000", "x", "yes", kEntrySuccess, "", "6000,0"},
        {"", "only this", "", kEntrySuccess, "", "4242,0"},
        {"abc", "", "true", kEntryFailure, "'abc' is not a valid integer value", "4242,0"},
        {"", "", "", kEntrySuccess, "", "4242,0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Port) + "/" + c.Third + "/" + c.Flag);
        StoreSettings("(5, NULL, 4242), (4, NULL, 0)");
        // Filled beforehand, so that an empty text proves that the entry ended the string itself.
        char text[128] = "#";
        EXPECT_EQ(c.Result, update_(ServerPath().c_str(), c.Port, c.Third, c.Flag, text, sizeof text));
        EXPECT_STREQ(c.Text, text);
        EXPECT_EQ(c.Stored, PortAndFlag());
        // A successful update writes every row; a refused or empty one writes none.
        const bool written = c.Result == kEntrySuccess && *c.Port + *c.Third + *c.Flag != 0;
        // StoreSettings leaves two rows, so 2 means that nothing was written and 20 that the full
        // set was. The condition adds the first characters of the three arguments; empty strings
        // contribute only their terminators, so the sum is 0 when all three are empty.
        EXPECT_EQ(written ? "20" : "2", SqliteShell(DbFile(), "SELECT count(*) FROM settings;"));
    }
}

TEST_F(XrayServerToolLibraryTest, UpdateSettingsWithNothingToWriteTouchesNoDatabase)
{
    // Data written below XDG_DATA_HOME would land in the test's own folder, where the check at the
    // end finds it.
    const TScopedEnv data("XDG_DATA_HOME", temp.PathOf("data"));
    const std::string bare = temp.PathOf("bare");
    fs::create_directories(bare);
    char text[16] = "#";
    // Null arguments count as empty ones, and with nothing to write even a null server path, as in
    // the second call, is a success.
    EXPECT_EQ(kEntrySuccess, update_((bare + "/ObXrayServer.exe").c_str(), nullptr, nullptr, nullptr, text, sizeof text));
    EXPECT_STREQ("", text);
    EXPECT_EQ(kEntrySuccess, update_(nullptr, "", "", "", text, sizeof text));
    EXPECT_FALSE(fs::exists(temp.PathOf("data")));
    EXPECT_TRUE(fs::is_empty(bare));
}

TEST_F(XrayServerToolLibraryTest, TheServerPathArrivesWithDoubledBackslashes)
{
    // Every "/" written as a doubled backslash, and only the last ones.
    std::string allDoubled;
    // "/a/b" becomes "\\a\\b", with two real backslashes in each place.
    for (const char c : ServerPath()) allDoubled += c == '/' ? std::string("\\\\") : std::string(1, c);
    const std::string tailDoubled = temp.Path().string() + "\\\\server\\\\ObXrayServer.exe";
    for (const std::string& path : {allDoubled, tailDoubled}) {
        SCOPED_TRACE(path);
        // No row for setting 4 is stored, so the 0 read back below shows that the update adds the
        // missing flag row.
        StoreSettings("(5, NULL, 4242)");
        char text[256] = "#";
        EXPECT_EQ(kEntrySuccess, update_(path.c_str(), "7777", "", "", text, sizeof text)) << text;
        EXPECT_EQ("7777,0", PortAndFlag());
    }
}

TEST_F(XrayServerToolLibraryTest, TheFailureTextIsWrittenWithinTheBufferSize)
{
    // The literal is split because a hex escape takes in all hex digits that follow, and "b" and
    // "c" are hex digits too.
    const std::string message = "'\xC3\xA4" "bc' is not a valid integer value";
    // The size counts the terminator. The message has 35 bytes, so size 35 loses its last
    // character and 36 holds it whole. At size 3 the quote and the terminator leave a single byte,
    // too little for the two-byte letter, so the text ends after the quote.
    const struct {
        int32_t Size;
        std::string Written;
    } cases[] = {
        {0, ""},
        {1, std::string(1, '\0')},
        {2, std::string("'") + '\0'},
        {3, std::string("'") + '\0'},  // the two bytes of "ä" fit only whole
        {4, std::string("'\xC3\xA4") + '\0'},
        {static_cast<int32_t>(message.size()), message.substr(0, message.size() - 1) + '\0'},
        {static_cast<int32_t>(message.size() + 1), message + '\0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Size);
        char buffer[64];
        // The fill shows how far the entry wrote: the byte after the expected text must still be
        // "#". For size 0 that is the very first byte, for size 3 the third.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(kEntryFailure, update_(ServerPath().c_str(), "\xC3\xA4" "bc", "", "", buffer, c.Size));
        EXPECT_EQ(c.Written, std::string(buffer, c.Written.size()));
        EXPECT_EQ('#', buffer[c.Written.size()]) << "nothing beyond the size";
    }
    char unused = '#';
    // Without a buffer the text is dropped, but the result still tells of the failure.
    EXPECT_EQ(kEntryFailure, update_(ServerPath().c_str(), "abc", "", "", nullptr, 10)) << "no buffer";
    // With size 0 a success must not write even the terminator, which the next check sees from the
    // untouched character.
    EXPECT_EQ(kEntrySuccess, update_(ServerPath().c_str(), "1", "", "", &unused, 0));
    EXPECT_EQ('#', unused);
}

TEST_F(XrayServerToolLibraryTest, OnlyTheFourEntriesAreExported)
{
    // nm lists the dynamic symbols by name, so the expected text is in alphabetical order. A
    // helper function that becomes visible by accident adds a line and fails the comparison.
    const testing_support::TXrayProgramRun symbols =
        RunXrayTestProgram(OB_NM, {"-D", "--defined-only", "--format=just-symbols", OB_XRAY_SERVER_TOOL_LIBRARY});
    ASSERT_EQ(0, symbols.ExitCode) << symbols.Output;
    EXPECT_EQ("InstallAutoStartLink\nRemoveAutoStartLink\nStopXrayServer\nUpdateSettings", symbols.Output);
}

TEST(XrayServerPathTest, DoubledBackslashesAreUndoneAfterTheFirstCharacter)
{
    // A pair becomes one "/", but pairs are counted from the second character on. Two leading
    // backslashes therefore give "//": the first stands alone and the second has no partner. Of
    // four leading ones the first stands alone, the next two form a pair and the last is single,
    // which gives "///".
    const struct {
        const char* Given;
        const char* Path;
    } cases[] = {
        {"\\\\opt\\\\xray\\\\ObXrayServer.exe", "//opt/xray/ObXrayServer.exe"},
        {"/opt/xray\\\\ObXrayServer.exe", "/opt/xray/ObXrayServer.exe"},
        {"\\\\\\\\server\\\\share", "///server/share"},
        {"/opt/x\\ray", "/opt/x/ray"},
        {"/opt/xray/", "/opt/xray/"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Given);
        EXPECT_EQ(c.Path, XrayServerPathFromInstaller(c.Given));
    }
}

// Points both autostart locations into the temporary folder, so that installing and removing leave
// the real desktop settings alone.
class XrayServerAutoStartTest : public XrayServerToolLibraryTest {
protected:
    std::string UserEntry() const { return temp.PathOf("config/autostart/Remote X-Ray server.desktop"); }
    std::string AllUsersEntry() const { return temp.PathOf("xdg/autostart/Remote X-Ray server.desktop"); }
    void PlaceUserEntry() const
    {
        fs::create_directories(fs::path(UserEntry()).parent_path());
        // An outdated entry whose contents differ from what the install writes.
        std::ofstream(UserEntry()) << "[Desktop Entry]\nType=Application\nName=old\nExec=old\n";
    }

    const TScopedEnv config{"XDG_CONFIG_HOME", temp.PathOf("config")};
    // The relative folder comes first to show that it is passed over: the tests expect the entry
    // in the absolute folder after it.
    const TScopedEnv dirs{"XDG_CONFIG_DIRS", "relative/ignored:" + temp.PathOf("xdg") + ":/etc/xdg"};
};

TEST_F(XrayServerAutoStartTest, InstallingTwiceLeavesOneValidEntryForAllUsers)
{
    fs::create_directories(temp.PathOf("xdg/autostart"));
    // The folder is named x ray/$srv%\"q" and so holds a space and each character that the entry
    // has to escape.
    const std::string folder = temp.PathOf("x ray/$srv%\\\"q\"");
    // The second round finds the entry of the first one and must replace it, not add another.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        PlaceUserEntry();
        char text[256] = "#";
        EXPECT_EQ(kEntrySuccess, install_((folder + "/").c_str(), text, sizeof text)) << text;
        EXPECT_STREQ("", text);
        EXPECT_FALSE(fs::exists(UserEntry())) << "the user's own entry goes";
        EXPECT_EQ(1, std::distance(fs::directory_iterator(temp.PathOf("xdg/autostart")), fs::directory_iterator()));
    }
    const testing_support::TXrayProgramRun validation = RunXrayTestProgram(OB_DESKTOP_FILE_VALIDATE, {AllUsersEntry()});
    EXPECT_EQ(0, validation.ExitCode) << validation.Output;
    EXPECT_EQ(std::string::npos, validation.Output.find("error")) << validation.Output;
    // Inside the quotes $, \ and " carry a backslash, % is doubled, and every backslash is then
    // doubled once more as a string value.
    const std::string exec = "\"" + temp.Path().string() + "/x ray/\\\\$srv%%\\\\\\\\\\\\\"q\\\\\"/ObXrayServer.exe\"";
    // The folder was given with a trailing "/", yet Exec has a single one before the program and
    // Path has none. Path is a plain string value: its backslash is doubled just once, and $, %
    // and the quotes stay as they are. In Exec the same backslash ends up as four.
    EXPECT_EQ("[Desktop Entry]\nType=Application\nName=Remote X-Ray server\nComment=Remote X-Ray server\nExec=" + exec +
                  "\nPath=" + temp.Path().string() + "/x ray/$srv%\\\\\"q\"\nTerminal=false\n",
              ReadWholeFile(AllUsersEntry()));
}

TEST_F(XrayServerAutoStartTest, TheDesktopStartsTheServerFromTheEntryInItsFolder)
{
    fs::create_directories(temp.PathOf("xdg/autostart"));
    // GLib reads the entry as a desktop does. Its check of the program's path takes "%%" as it
    // stands, so the cases hold no "%".
    for (const std::string name : {"plain", "x ray", "x$y", "x\\y", "x\"y`z"}) {
        SCOPED_TRACE(name);
        const std::string folder = temp.PathOf(name);
        fs::create_directories(folder);
        // A link: the process is named after the stand-in itself, so that the stopping test of
        // another test process never takes it for a running server.
        fs::create_symlink(OB_XRAY_SERVER_STANDIN, folder + "/ObXrayServer.exe");
        char text[256] = "#";
        ASSERT_EQ(kEntrySuccess, install_(folder.c_str(), text, sizeof text)) << text;
        // The launch does not wait for the started program, which is why the note is polled for
        // below.
        const testing_support::TXrayProgramRun launch = RunXrayTestProgram(OB_GIO, {"launch", AllUsersEntry()});
        EXPECT_EQ(0, launch.ExitCode) << launch.Output;
        // The started program leaves its note whole; it is waited for, at most a minute.
        const std::string note = folder + "/launched";
        // 3000 rounds of 20 ms make the minute.
        for (int i = 0; i < 3000 && !fs::exists(note); ++i) ::usleep(20000);
        // The first line is the program's working folder, which shows that Path was followed; the
        // second is its argv[0], which shows that the escaped Exec is read back as the real path.
        EXPECT_EQ(folder + "\n" + folder + "/ObXrayServer.exe\n", ReadWholeFile(note));
    }
}

TEST_F(XrayServerAutoStartTest, RemovingDeletesBothEntriesAndAMissingOneIsNoFailure)
{
    fs::create_directories(temp.PathOf("xdg/autostart"));
    char text[256] = "#";
    ASSERT_EQ(kEntrySuccess, install_(ServerFolder().c_str(), text, sizeof text)) << text;
    PlaceUserEntry();
    // The first round deletes both entries, the second finds neither and must still succeed.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(kEntrySuccess, remove_(text, sizeof text)) << text;
        EXPECT_FALSE(fs::exists(UserEntry()));
        EXPECT_FALSE(fs::exists(AllUsersEntry()));
    }
}

TEST_F(XrayServerAutoStartTest, WithoutTheAllUsersFolderOnlyTheUsersEntryGoes)
{
    PlaceUserEntry();
    char text[256] = "#";
    EXPECT_EQ(kEntrySuccess, install_(ServerFolder().c_str(), text, sizeof text)) << text;
    EXPECT_FALSE(fs::exists(UserEntry()));
    // The install succeeds without creating the missing folder for all users.
    EXPECT_FALSE(fs::exists(temp.PathOf("xdg")));
}

TEST_F(XrayServerAutoStartTest, AFolderNameAnEntryCannotHoldIsRefused)
{
    fs::create_directories(temp.PathOf("xdg/autostart"));
    PlaceUserEntry();
    char text[256] = "#";
    // Written as it stands, the line break would end the Exec line and begin another key with a
    // command of its own.
    EXPECT_EQ(kEntryFailure, install_("/opt/server\nExec=/bin/false", text, sizeof text));
    EXPECT_STREQ("Cannot create shortcut: Invalid argument", text);
    // The name is refused before anything is deleted, so the user's old entry survives a failed
    // install.
    EXPECT_TRUE(fs::exists(UserEntry())) << "nothing is changed";
    EXPECT_TRUE(fs::is_empty(temp.PathOf("xdg/autostart")));
}

}  // namespace
}  // namespace orbenta
