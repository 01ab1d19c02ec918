/*
 * Checks settings storages kept in ini files, using real files in a temporary folder. A test
 * writes through the settings interface and compares the bytes on disk, or puts the bytes there
 * first and reads them back as typed values. Two tests wrap an ini object in a storage instead of
 * naming a file, which brings in the question of who frees that object. The last test builds the
 * storage directly to look at its file name and at whether the file exists, and changes the
 * process's current folder while it runs.
 */
#include "foundation/settings/IniFileStorage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::Items;
using testing_support::ReadWholeFile;

class IniFileStorageTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return temp_.PathOf(name); }
    std::string WriteFile(const std::string& name, const std::string& text) const { return temp_.WriteFile(name, text); }

    IntfPtr<ISettingsStorage> Open(const std::string& name) const
    {
        // With both flags false the path is used as given and opening creates no file, so a test
        // can tell whether a later write made it.
        return MakeIntf<TIniFileStorage>(PathOf(name), false, false);
    }

    testing_support::TTempFolder temp_{"inistorage"};
    // Refers into temp_ and must stay declared after it, because members are initialised in the
    // order of their declaration.
    const std::filesystem::path& dir_ = temp_.Path();
};

TEST_F(IniFileStorageTest, WritesGoToTheFileAtOnce)
{
    IntfPtr<ISettingsStorage> storage = Open("a.ini");
    storage->WriteString("Db", "Path", "/srv/db");
    storage->WriteInteger("Db", "Port", -3050);
    storage->WriteBool("Db", "On", true);
    storage->WriteFloat("Db", "Scale", 0.25);
    EXPECT_EQ("[Db]\r\nPath=/srv/db\r\nPort=-3050\r\nOn=1\r\nScale=0.25\r\n", ReadWholeFile(PathOf("a.ini")));

    // A second storage on the same file sees every value.
    IntfPtr<ISettingsStorage> other = Open("a.ini");
    EXPECT_EQ("/srv/db", other->ReadString("db", "path", ""));
    EXPECT_EQ(-3050, other->ReadInteger("Db", "Port", 0));
    EXPECT_TRUE(other->ReadBool("Db", "On", false));
    EXPECT_EQ(0.25, other->ReadFloat("Db", "Scale", 0));
    EXPECT_TRUE(other->ValueExists("DB", "PORT"));

    // Deleted through the second storage and then listed through the first, so the first must not
    // answer from content it remembered earlier.
    other->DeleteKey("Db", "Port");
    other->EraseSection("Nothing");
    TStringList keys;
    storage->ReadSection("Db", keys);
    EXPECT_THAT(Items(keys), ElementsAre("Path", "On", "Scale"));
    storage->ReadSectionValues("Db", keys);
    EXPECT_THAT(Items(keys), ElementsAre("Path=/srv/db", "On=1", "Scale=0.25"));
    storage->EraseSection("Db");
    storage->ReadSections(keys);
    EXPECT_THAT(Items(keys), IsEmpty());
}

TEST_F(IniFileStorageTest, ReadsStoredTextsLikeAnIniFile)
{
    TCoreTestDouble core;
    WriteFile("b.ini", "[S]\nhex=0x1F\nword=abc\nempty=\ntwo=2\ntrue=true\ncomma=1,5\ndot=2.5\nbad=1.2.3\n");
    IntfPtr<ISettingsStorage> storage = Open("b.ini");
    struct Case {
        const char* key;
        int32_t integer;  // default 7
        bool boolean;     // default true
    };
    // A text that is no integer gives the default 7 instead of an error, and so does an empty or
    // missing value. "0x1F" is read as hexadecimal: 1 * 16 + 15 = 31.
    const Case cases[] = {
        {"hex", 31, true},     {"word", 7, true}, {"empty", 7, true}, {"two", 2, true},
        {"true", 7, true},     {"missing", 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.integer, storage->ReadInteger("S", c.key, 7));
        EXPECT_EQ(c.boolean, storage->ReadBool("S", c.key, true));
    }
    EXPECT_FALSE(storage->ReadBool("S", "missing", false));

    EXPECT_EQ(1.5, storage->ReadFloat("S", "comma", 0));
    EXPECT_EQ(2.5, storage->ReadFloat("S", "dot", 0));
    EXPECT_EQ(9.5, storage->ReadFloat("S", "empty", 9.5));
    // One third has no exact decimal text, so this equality holds only if the default is returned
    // without a detour through a string.
    EXPECT_EQ(1.0 / 3.0, storage->ReadFloat("S", "missing", 1.0 / 3.0));
    EXPECT_EQ(std::numeric_limits<double>::infinity(),
              storage->ReadFloat("S", "missing", std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(core.LogsAt(3).empty());
    // A damaged number gives 1.7e308, not the caller's default 0, and logs one line. The empty log
    // just before shows that the reads above, "1,5" included, were accepted silently.
    EXPECT_EQ(1.7e308, storage->ReadFloat("S", "bad", 0));
    EXPECT_THAT(core.LogsAt(3), ElementsAre("Invalid number:\r\n1.2.3"));
}

TEST_F(IniFileStorageTest, SubSettingsLiveInFilesBesideIt)
{
    // Two dots in the name show that just the last extension moves: "main.cfg.ini" with "Links"
    // becomes "main.cfg_Links.ini".
    IntfPtr<ISettingsStorage> storage = Open("main.cfg.ini");
    IntfPtr<ISettingsStorage> sub = storage->GetSubSettings("Links");
    EXPECT_FALSE(std::filesystem::exists(PathOf("main.cfg_Links.ini")));  // not created
    sub->WriteString("S", "k", "v");
    EXPECT_EQ("[S]\r\nk=v\r\n", ReadWholeFile(PathOf("main.cfg_Links.ini")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("main.cfg.ini")));

    // The name becomes part of a file name, so a separator of either kind could point into another
    // folder and is refused.
    for (const std::string name : {"../escape", "a/b", "a\\b"}) {
        SCOPED_TRACE(name);
        try {
            storage->GetSubSettings(name);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ("Invalid settings name '" + name + "'", e.Message);
        }
    }
}

TEST_F(IniFileStorageTest, AnIniObjectStorageHasNoSubSettings)
{
    // Declared before the storage and passed with false, so the test keeps ownership and can still
    // read the object after the storage is gone.
    TMemIniFile ini(PathOf("c.ini"));
    IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&ini, false);
    try {
        storage->GetSubSettings("x");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ("TCustomIniFileStorage.GetSubSettings is not implemented", e.Message);
    }
    // Writes stay in the ini object, which outlives the storage that did not own it.
    storage->WriteString("S", "k", "v");
    storage.reset();
    EXPECT_EQ("v", ini.ReadString("S", "k", ""));
    EXPECT_FALSE(std::filesystem::exists(PathOf("c.ini")));
}

TEST_F(IniFileStorageTest, OwnsTheIniObjectWhenAsked)
{
    // Leak and double-free checks of the sanitizer builds watch this one.
    IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(new TMemIniFile(PathOf("d.ini")), true);
    storage->WriteString("S", "k", "v");
    EXPECT_EQ("v", storage->ReadString("S", "k", ""));
}

TEST_F(IniFileStorageTest, RefusesNamesTheFileCannotHold)
{
    IntfPtr<ISettingsStorage> storage = Open("e.ini");
    // An ini entry is one line, so a line break in a key or value would split it. The refusal
    // comes before the file is created.
    EXPECT_THROW(storage->WriteString("S", "a\r\nb", "v"), EIniFileException);
    EXPECT_THROW(storage->WriteString("S", "k", "line\nbreak"), EIniFileException);
    EXPECT_FALSE(std::filesystem::exists(PathOf("e.ini")));
}

// Changes the current folder for one scope and restores it in the destructor, also when a failed
// assertion leaves the test early. As a local of the test body it is destroyed before the
// fixture's temporary folder.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::filesystem::path& dir) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~CurrentDirectory() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

TEST_F(IniFileStorageTest, ExpandsAndCreatesTheFileOnlyWhenAsked)
{
    std::filesystem::create_directories(dir_ / "sub");
    CurrentDirectory cwd(dir_ / "sub");
    {
        // Seen from "sub", "../expanded.ini" lies in the folder above, and the stored name must
        // have the ".." resolved.
        TIniFileStorage storage("../expanded.ini", true, true);
        EXPECT_EQ(PathOf("expanded.ini"), storage.IniFile()->FileName());
        EXPECT_EQ("", ReadWholeFile(PathOf("expanded.ini")));
        EXPECT_TRUE(std::filesystem::exists(PathOf("expanded.ini")));
    }
    {
        // Asking for creation without expansion leaves both the name and the disk untouched.
        TIniFileStorage storage("relative.ini", false, true);
        EXPECT_EQ("relative.ini", storage.IniFile()->FileName());
        EXPECT_FALSE(std::filesystem::exists(dir_ / "sub" / "relative.ini"));
    }
    {
        TIniFileStorage storage("expanded-only.ini", true, false);
        EXPECT_EQ((dir_ / "sub" / "expanded-only.ini").string(), storage.IniFile()->FileName());
        EXPECT_FALSE(std::filesystem::exists(dir_ / "sub" / "expanded-only.ini"));
    }
    // An existing file is left as it is.
    WriteFile("kept.ini", "[S]\r\nk=v\r\n");
    TIniFileStorage storage("../kept.ini", true, true);
    EXPECT_EQ("[S]\r\nk=v\r\n", ReadWholeFile(PathOf("kept.ini")));
}

}  // namespace
}  // namespace orbenta
