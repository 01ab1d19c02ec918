/*
 * Checks how ini files are read, changed and saved, mostly by comparing exact text or the bytes on
 * disk. Each test starts with a fresh temporary folder, puts a file there, works on it through
 * TMemIniFile or TIniFile and then looks at the file again. TMemIniFile reads once in its
 * constructor and changes the disk only on UpdateFile, while TIniFile goes to the disk at each
 * call. Tests of behaviour the two share run once for each entry of kKinds. The later tests cover
 * what happens when the file is replaced, cannot be written or is not a plain file.
 */
#include "platform/rtl/IniFiles.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

using testing_support::ReadWholeFile;

// Binary mode keeps the line ends exactly as given. The stream is a temporary that closes at the
// end of the statement, so the content can be read by others when this returns.
void WriteBytes(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Tells whether a path still names the same file or a new one has taken the name. If stat fails,
// the test is marked as failed and the zeroed structure gives 0.
ino_t InodeOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_ino;
}

class IniFilesTest : public ::testing::Test {
protected:
    // Everything in the folder but the ini file itself: left-over temporary files.
    std::vector<std::string> Strays() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path() != file_) names.push_back(e.path().filename().string());
        return names;
    }

    // The order of these three matters: dir_ refers into temp_ and file_ is built from dir_, and
    // members are initialised in the order of their declaration.
    testing_support::TTempFolder temp_{"ini"};
    const fs::path& dir_ = temp_.Path();
    const fs::path file_ = dir_ / "test.ini";
};

// Both file classes read the same form; TIniFile reads it from disk at every call.
using IniFactory = std::function<std::unique_ptr<TCustomIniFile>(const std::string&)>;
// The name goes into SCOPED_TRACE, so that a failure inside a shared loop says which class it came
// from.
const std::pair<const char*, IniFactory> kKinds[] = {
    {"TMemIniFile", [](const std::string& f) { return std::make_unique<TMemIniFile>(f); }},
    {"TIniFile", [](const std::string& f) { return std::make_unique<TIniFile>(f); }},
};

TEST_F(IniFilesTest, ReadsTheFileForm)
{
    // The text starts with a UTF-8 byte order mark and mixes three line ends: CR LF, LF alone
    // after "second value" and CR alone after the path. Each must end a line, or two keys would
    // run together.
    WriteBytes(file_,
               "\xEF\xBB\xBF"
               "orphan=before any section\r\n"
               "[Main]\r\n"
               "; Key=commented out\r\n"
               "  Key = first value  \r\n"
               "key=second value\n"
               "Path=C:\\a=b;c\r"
               "no equals sign here\r\n"
               "Empty=\r\n"
               "\r\n"
               "[ Other ]\r\n"
               "Name=Ünïcode\r\n"
               "[MAIN]\r\n"
               "Later=continued\r\n");
    for (const auto& [kind, make] : kKinds) {
        SCOPED_TRACE(kind);
        auto ini = make(file_.string());
        EXPECT_EQ(ini->ReadString("main", "KEY", "-"), "first value");  // first key wins, blanks trimmed
        EXPECT_EQ(ini->ReadString("Main", "Path", "-"), "C:\\a=b;c");    // split at the first "="
        EXPECT_EQ(ini->ReadString("Main", "Empty", "-"), "");
        EXPECT_EQ(ini->ReadString("Main", "Later", "-"), "continued");   // repeated section continues
        EXPECT_EQ(ini->ReadString("other", "name", "-"), "Ünïcode");
        // A line without "=" is no key, so the default comes back, as it does for a key that
        // stands before the first section.
        EXPECT_EQ(ini->ReadString("Main", "no equals sign here", "-"), "-");
        EXPECT_EQ(ini->ReadString("", "orphan", "-"), "-");
        EXPECT_EQ(ini->ReadString("Missing", "Key", "-"), "-");

        TStringList list;
        // An entry left from earlier use shows that the list is emptied before it is filled.
        list.Add("stale");
        ini->ReadSection("MAIN", list);
        // Names come in file order and in the file's own spelling, whatever case the caller asks
        // in. "key" is not listed again after "Key", and "Later" from the repeated section joins
        // the first part.
        EXPECT_EQ(list.Text(), "Key\r\nPath\r\nEmpty\r\nLater\r\n");
        ini->ReadSectionValues("main", list);
        EXPECT_EQ(list.Text(), "Key=first value\r\nPath=C:\\a=b;c\r\nEmpty=\r\nLater=continued\r\n");
        ini->ReadSections(list);
        EXPECT_EQ(list.Text(), "Main\r\nOther\r\n");
        // The list still holds the two section names here, so a count of 0 shows that a missing
        // section empties it too.
        ini->ReadSection("Missing", list);
        EXPECT_EQ(list.Count(), 0);

        EXPECT_TRUE(ini->SectionExists("OTHER"));
        EXPECT_FALSE(ini->SectionExists("Missing"));
        EXPECT_TRUE(ini->ValueExists("main", "EMPTY"));
        EXPECT_FALSE(ini->ValueExists("main", "Nothing"));
    }
}

TEST_F(IniFilesTest, MissingFileIsEmptyAndUnreadableFileRaises)
{
    for (const auto& [kind, make] : kKinds) {
        SCOPED_TRACE(kind);
        auto ini = make((dir_ / "none.ini").string());
        EXPECT_EQ(ini->ReadString("a", "b", "default"), "default");
    }
    // A folder in place of the file cannot be read: an error, not an empty file to overwrite.
    fs::create_directory(dir_ / "folder.ini");
    EXPECT_THROW(TMemIniFile((dir_ / "folder.ini").string()), EFOpenError);
    // Unlike the line above, this constructor does not raise, because TIniFile first touches the
    // file when a value is read or written.
    TIniFile ini((dir_ / "folder.ini").string());
    EXPECT_THROW(ini.ReadString("a", "b", ""), EFOpenError);
    // The error is the one for opening, not for creating: a write has to read the present content
    // first and stops there.
    EXPECT_THROW(ini.WriteString("a", "b", "c"), EFOpenError);
}

TEST_F(IniFilesTest, Integers)
{
    struct Case {
        const char* text;
        int32_t expected;
    };
    // The default passed below is -1, so a text that is no number, or one that is out of range,
    // gives -1. Both "$" and "0x" introduce hexadecimal digits, and a sign may stand before them:
    // "-$10" is -(1 * 16) = -16.
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+7", 7},
        {" 12 ", 12},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", -1},  // out of range: default
        {"0x1F", 31},
        {"0X1f", 31},
        {"$ff", 255},
        {"-$10", -16},
        {"0xFFFFFFFF", -1},
        {"0x100000000", -1},  // more than 32 bits: default
        {"0x", -1},
        {"$", -1},
        {"12abc", -1},
        {"1.5", -1},
        {"1 2", -1},
        {"", -1},
        {"ten", -1},
    };
    std::string content = "[N]\r\n";
    // The row number makes the key, so the third row is read back as "k2". No text has to serve as
    // a key name itself.
    for (size_t i = 0; i < std::size(cases); ++i) content += "k" + std::to_string(i) + "=" + cases[i].text + "\r\n";
    WriteBytes(file_, content);
    TMemIniFile ini(file_.string());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(ini.ReadInteger("N", "k" + std::to_string(i), -1), cases[i].expected);
    }
    EXPECT_EQ(ini.ReadInteger("N", "missing", 5), 5);
    ini.WriteInteger("N", "w", -123);
    // The written number is visible to the next read from memory, before any UpdateFile.
    EXPECT_EQ(ini.ReadString("N", "w", ""), "-123");
}

TEST_F(IniFilesTest, Booleans)
{
    WriteBytes(file_, "[B]\r\nzero=0\r\none=1\r\ntwo=2\r\nminus=-1\r\nhex0=0x0\r\nword=true\r\nempty=\r\n");
    TMemIniFile ini(file_.string());
    // Each key is read with both defaults. Equal expectations mean the file's value decides, as
    // with -1, which is not zero and so true. Different ones mean the default came through, as
    // with "true", which is not a number.
    struct Case {
        const char* key;
        bool ifDefaultFalse, ifDefaultTrue;
    };
    const Case cases[] = {
        {"zero", false, false}, {"one", true, true},   {"two", true, true},       {"minus", true, true},
        {"hex0", false, false}, {"word", false, true}, {"empty", false, true}, {"missing", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.ReadBool("B", c.key, false), c.ifDefaultFalse);
        EXPECT_EQ(ini.ReadBool("B", c.key, true), c.ifDefaultTrue);
    }
    ini.WriteBool("B", "t", true);
    ini.WriteBool("B", "f", false);
    EXPECT_EQ(ini.ReadString("B", "t", ""), "1");
    EXPECT_EQ(ini.ReadString("B", "f", ""), "0");
}

TEST_F(IniFilesTest, FloatsUseAPointWhateverTheLocale)
{
    // The name is copied into a string because a later setlocale call may overwrite the buffer the
    // pointer refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    // The locale belongs to the whole process. The destructor puts it back however the test ends,
    // so that later tests do not run with a decimal comma.
    struct Restore {
        std::string locale;
        ~Restore() { std::setlocale(LC_ALL, locale.c_str()); }
    } restore{saved};

    WriteBytes(file_, "[F]\r\npoint=2.25\r\ncomma=2,25\r\nexp=-1.5E-3\r\nint=7\r\nword=abc\r\nnan=NAN\r\n");
    TMemIniFile ini(file_.string());
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "point", 0), 2.25);
    // "2,25" is how this locale writes the number, so a conversion that followed the locale would
    // give 2.25 here instead of the default.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "comma", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "exp", 0), -0.0015);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "int", 0), 7);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "word", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "nan", -1), -1);
    ini.WriteFloat("F", "w", 1234.5);
    ini.WriteFloat("F", "small", 0.1);
    ini.UpdateFile();
    const std::string text = ReadWholeFile(file_);
    EXPECT_NE(text.find("w=1234.5\r\n"), std::string::npos) << text;
    // 0.1 has no exact binary form. The file must still hold the short text and not a long row of
    // digits.
    EXPECT_NE(text.find("small=0.1\r\n"), std::string::npos) << text;
    EXPECT_DOUBLE_EQ(TMemIniFile(file_.string()).ReadFloat("F", "w", 0), 1234.5);
}

TEST_F(IniFilesTest, WritingKeepsTheRestOfTheFile)
{
    // The input has bare LF line ends, while the saved file has CR LF on every line, including
    // those no call touched. Other details, such as the blanks in "A = 1", stay as they were.
    WriteBytes(file_,
               "; settings of this workstation\n"
               "[Main]\n"
               "; the first key\n"
               "A = 1\n"
               "a=shadowed\n"
               "B=2\n"
               "\n"
               "[Other]\n"
               "X=1\n");
    TMemIniFile ini(file_.string());
    ini.WriteString("main", "b", "22");   // replaces, keeps the key's spelling and place
    ini.WriteString("MAIN", "C", "3");    // new key after the last one, before the blank line
    ini.WriteString("New", "K", "v");     // new section at the end, after a blank line
    ini.WriteString("Other", "X", "1");   // unchanged
    EXPECT_EQ(ReadWholeFile(file_).find("C=3"), std::string::npos) << "TMemIniFile writes only on UpdateFile";
    ini.UpdateFile();
    EXPECT_EQ(ReadWholeFile(file_),
              "; settings of this workstation\r\n"
              "[Main]\r\n"
              "; the first key\r\n"
              "A = 1\r\n"
              "a=shadowed\r\n"
              "B=22\r\n"
              "C=3\r\n"
              "\r\n"
              "[Other]\r\n"
              "X=1\r\n"
              "\r\n"
              "[New]\r\n"
              "K=v\r\n");

    // Deleting a key removes every copy, so the shadowed one does not appear.
    ini.DeleteKey("Main", "a");
    EXPECT_EQ(ini.ReadString("Main", "A", "gone"), "gone");
    ini.EraseSection("OTHER");
    EXPECT_FALSE(ini.SectionExists("Other"));
    // The sections after an erased one are still found where they now are.
    EXPECT_EQ(ini.ReadString("new", "K", "-"), "v");
    // Section and value are already there, only in another letter case, so this must neither add a
    // second section nor respell "[New]".
    ini.WriteString("NEW", "K", "v");
    ini.UpdateFile();
    // The erased section took its heading, its key and the blank line after it, so one blank line
    // is left before "[New]". The comment above the deleted key stays.
    EXPECT_EQ(ReadWholeFile(file_),
              "; settings of this workstation\r\n"
              "[Main]\r\n"
              "; the first key\r\n"
              "B=22\r\n"
              "C=3\r\n"
              "\r\n"
              "[New]\r\n"
              "K=v\r\n");
}

TEST_F(IniFilesTest, NewFileAndFirstSection)
{
    TMemIniFile ini(file_.string());
    ini.WriteString("S", "k", "v");
    ini.WriteString("T", "k", "w");
    ini.UpdateFile();
    // The first section starts the file with no blank line before it, and only the second is set
    // off by one.
    EXPECT_EQ(ReadWholeFile(file_), "[S]\r\nk=v\r\n\r\n[T]\r\nk=w\r\n");
}

TEST_F(IniFilesTest, TIniFileWritesAtOnceAndSeesOtherWriters)
{
    TIniFile ini(file_.string());
    ini.WriteString("S", "k", "1");
    EXPECT_EQ(ReadWholeFile(file_), "[S]\r\nk=1\r\n");
    // Another program changes the file while ini exists. The next read must see the new text, and
    // the next write must build on it: "j=2" survives when "i" is added.
    WriteBytes(file_, "[S]\r\nk=changed by another program\r\nj=2\r\n");
    EXPECT_EQ(ini.ReadString("s", "K", ""), "changed by another program");
    ini.WriteInteger("S", "i", 5);
    EXPECT_EQ(ReadWholeFile(file_), "[S]\r\nk=changed by another program\r\nj=2\r\ni=5\r\n");

    // A write that changes nothing leaves the file alone.
    const ino_t before = InodeOf(file_);
    // "J" finds "j", which already holds "2". The three calls thus leave the content as it is, and
    // since a real write puts a new file in place, an equal inode number proves that none took
    // place.
    ini.WriteString("S", "J", "2");
    ini.DeleteKey("S", "missing");
    ini.EraseSection("Missing");
    EXPECT_EQ(InodeOf(file_), before);

    ini.DeleteKey("S", "j");
    ini.EraseSection("x");
    EXPECT_EQ(ReadWholeFile(file_), "[S]\r\nk=changed by another program\r\ni=5\r\n");
    ini.EraseSection("s");
    EXPECT_EQ(ReadWholeFile(file_), "");
}

TEST_F(IniFilesTest, FileIsReplacedAtomically)
{
    WriteBytes(file_, "[S]\r\nk=old\r\n");
    ::chmod(file_.c_str(), 0640);
    const ino_t before = InodeOf(file_);
    // An open stream stays with the old file even after its name goes to another. Had the old file
    // been rewritten in place, the stream would show the new text or a part of it.
    std::ifstream reader(file_, std::ios::binary);  // opened before the write

    TMemIniFile ini(file_.string());
    ini.WriteString("S", "k", "new");
    ini.UpdateFile();

    // A new file took the old one's name; the old one was never truncated or rewritten.
    EXPECT_NE(InodeOf(file_), before);
    std::ostringstream old;
    old << reader.rdbuf();
    EXPECT_EQ(old.str(), "[S]\r\nk=old\r\n");
    EXPECT_EQ(ReadWholeFile(file_), "[S]\r\nk=new\r\n");
    // The mode 0640 set above must carry over to the new file: read and write for the owner, read
    // for the group, nothing for others.
    EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(Strays().empty());
}

// Ini files may lie in folders other users can write: what they put in place of one is neither
// followed, waited on nor read without end, and a write replaces the name, never a link's target.
TEST_F(IniFilesTest, ALinkFifoOrDeviceInPlaceOfTheFileIsRefusedAndNeverWrittenThrough)
{
    const fs::path target = dir_ / "victim.ini";
    WriteBytes(target, "[S]\r\nk=old\r\n");
    const fs::path fifo = dir_ / "fifo.ini";
    // No one writes to this FIFO, so an ordinary blocking open for reading would wait for ever and
    // hang the test.
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const fs::path zero = dir_ / "zero.ini";
    fs::create_symlink("/dev/zero", zero);
    const fs::path huge = dir_ / "huge.ini";
    WriteBytes(huge, "");
    // 64 << 20 is 67108864, so the file is 67108865 bytes long. It has no blocks for the gap, yet
    // its size alone must get it refused.
    fs::resize_file(huge, (std::uintmax_t{64} << 20) + 1);  // sparse: costs nothing
    fs::create_symlink(target, file_);
    for (const fs::path& path : {file_, fifo, zero, fs::path("/dev/zero"), huge}) {
        SCOPED_TRACE(path.string());
        EXPECT_THROW(TIniFile(path.string()).ReadString("S", "k", ""), EFOpenError);
        EXPECT_THROW(TMemIniFile{path.string()}, EFOpenError);
        // A write is refused with the opening error as well, since it reads first. Nothing reaches
        // the target of the link, which is checked at the end.
        EXPECT_THROW(TIniFile(path.string()).WriteString("S", "k", "new"), EFOpenError);
    }
    // A link made after the file was read is replaced, not written through.
    fs::remove(file_);
    // The name is free at this point, so the constructor sees a missing file and starts empty. The
    // link appears only between reading and UpdateFile.
    TMemIniFile ini(file_.string());
    ini.WriteString("S", "k", "new");
    fs::create_symlink(target, file_);
    ini.UpdateFile();
    EXPECT_FALSE(fs::is_symlink(file_));
    EXPECT_EQ(ReadWholeFile(file_), "[S]\r\nk=new\r\n");
    EXPECT_EQ(ReadWholeFile(target), "[S]\r\nk=old\r\n");
}

TEST_F(IniFilesTest, FailedWriteLeavesTheOldFile)
{
    const std::string original = "[S]\r\nk=old\r\n";
    WriteBytes(file_, original);
    const std::string big(64 * 1024, 'x');

    // A file size limit makes the write fail part-way, even for a privileged user.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write call fails instead and the code under test can report it.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. The hard one stays, so the old value can be set again
    // without privileges. The 65536 bytes of the big value are far above 4096, while the original
    // file is well below it.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

    TMemIniFile mem(file_.string());
    mem.WriteString("S", "big", big);
    EXPECT_THROW(mem.UpdateFile(), EFCreateError);
    TIniFile ini(file_.string());
    EXPECT_THROW(ini.WriteString("S", "big", big), EFCreateError);

    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    // Checked after the limit is lifted: both failed writes must have left the old content in
    // place and taken their temporary files away.
    EXPECT_EQ(ReadWholeFile(file_), original);
    EXPECT_TRUE(Strays().empty());

    // A folder that does not exist.
    TMemIniFile nowhere((dir_ / "missing" / "x.ini").string());
    // A file in a missing folder reads as empty, like any missing file, so the constructor and
    // this call pass and only UpdateFile fails.
    nowhere.WriteString("S", "k", "v");
    try {
        nowhere.UpdateFile();
        FAIL() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message, "Cannot create file \"" + (dir_ / "missing" / "x.ini").string() +
                                 "\". No such file or directory");
    }
}

// Keys are found by name in any letter case, a repeated key where it first appears, through every
// change of the section; a section of many keys reads back whole.
TEST_F(IniFilesTest, KeysAreFoundByNameThroughEveryChange)
{
    // This form takes the content as text and has an empty file name, so the test runs in memory.
    // The "A" of section T must stay untouched by the changes to S.
    TMemIniFile ini("", "[S]\r\nA=1\r\na=2\r\nB=3\r\n\r\n[T]\r\nA=t\r\n");
    EXPECT_EQ("1", ini.ReadString("S", "a", ""));
    ini.WriteString("S", "C", "4");
    ini.WriteString("s", "b", "5");
    EXPECT_EQ("4", ini.ReadString("S", "c", ""));
    EXPECT_EQ("5", ini.ReadString("S", "B", ""));
    ini.DeleteKey("S", "A");
    EXPECT_EQ("-", ini.ReadString("S", "A", "-")) << "every copy goes";
    EXPECT_EQ("4", ini.ReadString("S", "C", ""));
    ini.WriteString("S", "A", "6");
    // B was changed in place, but A was deleted and written again, so it now stands after C. It
    // still goes before the blank line that ends the section.
    EXPECT_EQ("[S]\r\nB=5\r\nC=4\r\nA=6\r\n\r\n[T]\r\nA=t\r\n", ini.Text());

    TMemIniFile many("", std::string_view());
    for (int i = 0; i < 40000; ++i) many.WriteString("Keys", "Key" + std::to_string(i), std::to_string(i));
    // Deletes the keys 0, 997, 1994 and so on up to 39880, 41 in all, spread over the section. The
    // keys behind each gap must still be found.
    for (int i = 0; i < 40000; i += 997) many.DeleteKey("Keys", "Key" + std::to_string(i));
    const TMemIniFile read("", many.Text());
    for (int i = 0; i < 40000; ++i)
        ASSERT_EQ(i % 997 == 0 ? "-" : std::to_string(i), read.ReadString("Keys", "KEY" + std::to_string(i), "-")) << i;
}

TEST_F(IniFilesTest, WhatIsWrittenReadsBackOrIsRefused)
{
    for (const auto& [kind, make] : kKinds) {
        SCOPED_TRACE(kind);
        // The first function gives an empty ini object on a removed file. The second saves it and
        // reads the file with a new TMemIniFile, so values are compared as they come from disk and
        // not from the writer's memory.
        testing_support::ExpectWritesReadBackOrAreRefused(
            [&, make = make] {
                std::filesystem::remove(file_);
                return make(file_.string());
            },
            [&](TCustomIniFile& ini) {
                ini.UpdateFile();
                return std::make_unique<TMemIniFile>(file_.string());
            });
    }
}

TEST_F(IniFilesTest, RefusesWhatTheFileCannotHold)
{
    WriteBytes(file_, "[S]\r\nk=v\r\n");
    struct Case {
        const char *section, *key, *value;
    };
    // Written as it is, the value in the first row would end its line and start a section of its
    // own. The other rows would likewise break a line, leave a name empty or blank, or give a name
    // a character it may not hold.
    const Case cases[] = {
        {"S", "k", "line\r\n[Injected]\r\nx=1"},
        {"S", "k", "a\nb"},
        {"S\r\n", "k", "v"},
        {"S", "k\n", "v"},
        {"", "k", "v"},
        {"  ", "k", "v"},
        {"a]b", "k", "v"},
        {"S", "", "v"},
        {"S", " ", "v"},
        {"S", "a=b", "v"},
        {"S", "a;b", "v"},
        {"S", ";k", "v"},
        {"S", "[k", "v"},
        {"S", "]k", "v"},
    };
    for (const auto& [kind, make] : kKinds) {
        SCOPED_TRACE(kind);
        auto ini = make(file_.string());
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.section) + "|" + c.key + "|" + c.value);
            EXPECT_THROW(ini->WriteString(c.section, c.key, c.value), EIniFileException);
        }
        // Saving after the refusals shows that none of them left a partial change in memory: the
        // file must be the same as before.
        ini->UpdateFile();
        EXPECT_EQ(ReadWholeFile(file_), "[S]\r\nk=v\r\n");
    }
    // A NUL cannot be written as a C string literal in the table above.
    TMemIniFile ini(file_.string());
    // The length is given because a string made from the literal alone would end at the NUL and
    // hold just "a".
    EXPECT_THROW(ini.WriteString("S", "k", std::string("a\0b", 3)), EIniFileException);
    try {
        ini.WriteString("S", "k", "x\ny");
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message, "Cannot write key \"k\" of section \"S\": a line break or NUL character is not allowed");
    }
}

}  // namespace
}  // namespace orbenta
