// The unzip component against archives made by the zip tool and by Python's zipfile module; what
// it writes is compared with what the unzip tool or zipfile extract from the same archive.
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installers/common/ConsoleRunner.h"
#include "installers/common/Zip.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {
namespace fs = std::filesystem;
using testing_support::ReadWholeFile;

// Runs an outside tool of the test; its output on failure.
void ZipTestTool(const TProcessCommand& command, const std::string& folder = "")
{
    TStringList lines;
    TScriptOutputStrings output(lines);
    // A failed ASSERT returns from this helper alone, which is why it has to be void. The calling
    // test runs on with the failure recorded, so its later checks may fail too.
    ASSERT_TRUE(RunConsoleProgram(command, folder, nullptr, &output)) << lines.Text();
}

// What the unzip tool prints for a text entry.
std::string UnzipPrint(const std::string& archive, const std::string& entry)
{
    TStringList lines;
    TScriptOutputStrings output(lines);
    EXPECT_TRUE(RunConsoleProgram(TProcessCommand{"unzip", {"-p", archive, entry}}, "", nullptr, &output));
    std::string text;
    // Each line gets its newline back, so the result equals the extracted file only when the
    // entry's last line ends in one, as the files of ToolArchive do.
    for (int i = 0; i < lines.Count(); ++i) text += lines[i] + "\n";
    return text;
}

// Whether Python's zipfile reads the entry as exactly the file's bytes.
bool ZipfileAgrees(const std::string& archive, const std::string& entry, const fs::path& file)
{
    // The comparison is the exit status: equal bytes give False, which is status 0, and different
    // bytes give True, which is 1. A missing entry or file raises an exception in Python and also
    // ends non-zero, so it counts as disagreement.
    return RunConsoleProgram(
        TProcessCommand{"python3",
                        {"-c",
                         "import sys, zipfile\n"
                         "sys.exit(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]) != open(sys.argv[3], 'rb').read())",
                         archive, entry, file.string()}},
        "", nullptr, nullptr);
}

void SetFileTime(const fs::path& file, std::time_t time)
{
    // Access and modification time are both set, in whole seconds.
    const utimbuf times{time, time};
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
}

std::set<std::string> FilesBelow(const fs::path& root)
{
    std::set<std::string> files;
    // The iterator does not enter linked folders by default, and a link gets no slash even when it
    // leads to a folder. fs::relative resolves links, so a link is listed by the place it leads to
    // and not by its own name.
    for (const auto& item : fs::recursive_directory_iterator(root))
        files.insert(fs::relative(item.path(), root).string() + (item.is_directory() && !item.is_symlink() ? "/" : ""));
    return files;
}

// A new fixture object is built for each test, so folder_ is not shared between them. Archives,
// the "src-" trees and "dest" lie side by side in it, which keeps the archives and sources out of
// what FilesBelow lists for the destination.
class ZipTest : public ::testing::Test {
protected:
    // An archive written by a Python script that gets the archive's path as "path".
    std::string PythonArchive(const std::string& name, const std::string& body)
    {
        const std::string archive = folder_.PathOf(name);
        // The body is appended to these lines as it stands, so its first statement must start in
        // the first column. With -c, sys.argv[0] is "-c" itself and the archive's path is
        // sys.argv[1].
        const std::string script = "import sys, zipfile\npath = sys.argv[1]\n" + body;
        ZipTestTool(TProcessCommand{"python3", {"-c", script, archive}});
        return archive;
    }
    // An archive written by the zip tool from a tree of text files, each holding its own name.
    std::string ToolArchive(const std::string& name, const std::vector<std::string>& files,
                            const std::vector<std::string>& extraArguments = {})
    {
        // The tree has a folder of its own, apart from the archive, so that zipping "." cannot
        // pick up the archive being written.
        const fs::path source = folder_.Path() / ("src-" + name);
        for (const std::string& file : files) {
            fs::create_directories((source / file).parent_path());
            // The temporary stream is closed at the end of this statement. The time must be set
            // after that, because writing out the buffered text would move it to now again.
            std::ofstream(source / file) << "content of " << file << "\n";
            SetFileTime(source / file, kEntryTime);
        }
        const std::string archive = folder_.PathOf(name);
        std::vector<std::string> arguments = extraArguments;
        // The tool runs inside the source folder, so entry names are relative to it, such as
        // "sub/b.txt". -r also stores an entry for each subfolder, here "sub/", and -X leaves out
        // the extra file attributes. With {"-P", "sesame"} the command becomes zip -P sesame -r -X
        // archive .
        arguments.insert(arguments.end(), {"-r", "-X", archive, "."});
        ZipTestTool(TProcessCommand{"zip", arguments}, source.string());
        return archive;
    }
    fs::path Destination()
    {
        const fs::path destination = folder_.Path() / "dest";
        // An existing folder is no error and keeps its content, so a test may call this repeatedly
        // and get the same place.
        fs::create_directories(destination);
        return destination;
    }

    // An even number of seconds, because the DOS time of a zip entry counts in steps of two and
    // could not hold an odd one exactly.
    static constexpr std::time_t kEntryTime = 1600000000;  // September 2020
    testing_support::TTempFolder folder_{"zip"};
};

TEST_F(ZipTest, OptionsZeroReplacesWithoutAskingAndFlattens)
{
    const std::string archive = ToolArchive("plain.zip", {"a.txt", "sub/b.txt"});
    const fs::path destination = Destination();
    std::ofstream(destination / "a.txt") << "newer local file";  // dated now, after the entry

    TZip zip;
    zip.SetArchiveFileName(archive);
    int asked = 0;
    // The answer is No so that an unwanted question would show twice: in the counter, and in a.txt
    // keeping its local text.
    zip.OnQuestion = [&](const std::string&, TMsgDlgButtons) {
        ++asked;
        return mrNo;
    };
    std::set<std::string> begun;
    zip.OnZEDBeginFileEvent = [&](TZip&, const std::string& name, int64_t, int64_t, int64_t) { begun.insert(name); };
    zip.Options = 0;
    zip.DestinationFolder = destination.string();
    zip.FileSpecs = {"*.*"};
    // Three entries begin but two are counted: "sub/" reaches the begin event, as the last check
    // shows, yet a folder does not add to the result.
    EXPECT_EQ(zip.Extract(), 2);
    EXPECT_EQ(asked, 0);
    // Extract uses up the specs. A second call without new ones takes all entries, which other
    // tests rely on by never setting any.
    EXPECT_TRUE(zip.FileSpecs.empty());
    EXPECT_EQ(ReadWholeFile(destination / "a.txt"), UnzipPrint(archive, "a.txt"));
    EXPECT_EQ(ReadWholeFile(destination / "b.txt"), UnzipPrint(archive, "sub/b.txt"));
    EXPECT_EQ(FilesBelow(destination), (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(begun, (std::set<std::string>{"a.txt", "sub/", "sub/b.txt"}));
}

TEST_F(ZipTest, SpecsChooseTheEntries)
{
    const std::string archive = ToolArchive("specs.zip", {"a.txt", "b.sql", "sub/c.sql", "sub/d.txt"});
    const fs::path destination = Destination();
    TZip zip;
    zip.SetArchiveFileName(archive);
    zip.DestinationFolder = destination.string();
    zip.Options = ZipRecreateFolders;
    // Specs ignore case and also reach entries in folders: "*.SQL" takes b.sql and sub/c.sql,
    // "a.txt" takes itself, and sub/d.txt matches neither, which makes three of four.
    zip.FileSpecs = {"*.SQL", "a.txt"};
    EXPECT_EQ(zip.Extract(), 3);
    EXPECT_EQ(FilesBelow(destination), (std::set<std::string>{"a.txt", "b.sql", "sub/", "sub/c.sql"}));
}

TEST_F(ZipTest, Options17KeepsNewerReplacesOlderAndRecreatesFolders)
{
    const std::string archive = PythonArchive("py.zip",
                                              "with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                              "    for name in ['docs/readme.txt', 'docs/old.txt', 'bin/deep/tool.txt']:\n"
                                              "        info = zipfile.ZipInfo(name, (2020, 9, 13, 12, 26, 40))\n"
                                              "        info.compress_type = zipfile.ZIP_DEFLATED\n"
                                              "        z.writestr(info, ('text of ' + name + '\\n') * 50)\n");
    const fs::path destination = Destination();
    fs::create_directories(destination / "docs");
    std::ofstream(destination / "docs/readme.txt") << "kept: newer than the entry";
    std::ofstream(destination / "docs/old.txt") << "replaced: older than the entry";
    SetFileTime(destination / "docs/old.txt", 946684800);  // 2000

    TZip zip;
    zip.SetArchiveFileName(archive);
    ASSERT_EQ(zip.Entries().size(), 3u);
    // Both start at -1, a value no batch reports, so a hook that is never called fails the checks
    // below.
    int64_t skipped = -1, count = -1;
    zip.OnZEDEndBatchEvent = [&](TZip&, int64_t s, int64_t c, int64_t) {
        skipped = s;
        count = c;
    };
    zip.Options = 17;
    zip.DestinationFolder = destination.string();
    // Of three entries, readme.txt is kept because the file on disk was written just now, old.txt
    // from 2000 is replaced by the entry from 2020, and tool.txt is new. That makes two written,
    // one skipped and a count of three.
    EXPECT_EQ(zip.Extract(), 2);
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ReadWholeFile(destination / "docs/readme.txt"), "kept: newer than the entry");
    EXPECT_TRUE(ZipfileAgrees(archive, "docs/old.txt", destination / "docs/old.txt"));
    EXPECT_TRUE(ZipfileAgrees(archive, "bin/deep/tool.txt", destination / "bin/deep/tool.txt"));
    // No temporary file is left beside the targets.
    EXPECT_EQ(FilesBelow(destination), (std::set<std::string>{"docs/", "docs/readme.txt", "docs/old.txt", "bin/",
                                                              "bin/deep/", "bin/deep/tool.txt"}));

    // Written again, the files carry the entries' time and are the same age: all kept.
    zip.Options = 17;
    EXPECT_EQ(zip.Extract(), 0);
    EXPECT_EQ(skipped, 3);
}

TEST_F(ZipTest, AskBeforeReplaceGoesThroughTheHookAndDefaultsToCancel)
{
    const std::string archive = ToolArchive("ask.zip", {"a.txt", "b.txt"});
    const fs::path destination = Destination();
    std::ofstream(destination / "a.txt") << "local";
    std::ofstream(destination / "b.txt") << "local";
    TZip zip;
    zip.SetArchiveFileName(archive);
    zip.DestinationFolder = destination.string();
    zip.Options = ZipAskBeforeReplace;
    zip.FileSpecs = {"a.txt", "b.txt"};
    std::vector<std::string> questions;
    // The answer depends on the file named in the question and not on the order of the calls. No
    // passes over one file and the batch goes on, so both questions are still asked and one file
    // is written.
    zip.OnQuestion = [&](const std::string& text, TMsgDlgButtons) {
        questions.push_back(text);
        return text.find("a.txt") != std::string::npos ? mrYes : mrNo;
    };
    EXPECT_EQ(zip.Extract(), 1);
    ASSERT_EQ(questions.size(), 2u);
    // The zip tool stores files in the order in which the folder lists them, which is not fixed,
    // so the question about a.txt may be the first or the second.
    EXPECT_TRUE(questions[0] == "\"" + (destination / "a.txt").string() +
                                    "\" is the same age or newer than the zipped file.\nDo you really want to "
                                    "overwrite this file? ..." ||
                questions[1] == "\"" + (destination / "a.txt").string() +
                                    "\" is the same age or newer than the zipped file.\nDo you really want to "
                                    "overwrite this file? ...")
        << questions[0];
    EXPECT_EQ(ReadWholeFile(destination / "a.txt"), "content of a.txt\n");
    EXPECT_EQ(ReadWholeFile(destination / "b.txt"), "local");

    // Without a window nobody is asked: Cancel stops the extraction at the first question.
    std::ofstream(destination / "a.txt") << "local";
    // The first call emptied FileSpecs, so this one covers both entries. a.txt had been replaced
    // and is set back to "local" above, so an unwanted write to either file would be seen.
    zip.OnQuestion = nullptr;
    EXPECT_EQ(zip.Extract(), 0);
    EXPECT_TRUE(zip.Cancel);
    EXPECT_EQ(ReadWholeFile(destination / "a.txt"), "local");
    EXPECT_EQ(ReadWholeFile(destination / "b.txt"), "local");
}

// The comment is 150 + 4 + 46 = 200 bytes long, and a search back from the end of the file meets
// the false signature at its byte 150 first. Read as a 22-byte end record, that place gives a
// comment length of FF FF, or 65535, while only 50 - 22 = 28 bytes follow. The candidate must be
// dropped and the search carried on to the real record.
TEST_F(ZipTest, CommentOf200BytesIsFoundBehindTheRecord)
{
    // The comment holds a record signature whose comment length does not fit the file.
    const std::string archive = PythonArchive("comment.zip",
                                              "with zipfile.ZipFile(path, 'w') as z:\n"
                                              "    z.writestr('x.txt', 'xx')\n"
                                              "    z.comment = b'c' * 150 + b'PK\\x05\\x06' + b'\\xff' * 46\n");
    TZip zip;
    int changed = 0;
    // Set before the archive is opened, because opening is what raises the event, once.
    zip.OnContentsChanged = [&](TZip&) { ++changed; };
    zip.SetArchiveFileName(archive);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(zip.Comment().size(), 200u);
    EXPECT_EQ(zip.Comment().substr(0, 150), std::string(150, 'c'));
    ASSERT_EQ(zip.Entries().size(), 1u);
    EXPECT_EQ(zip.Entries()[0].Name, "x.txt");
    zip.DestinationFolder = Destination().string();
    EXPECT_EQ(zip.Extract(), 1);
    EXPECT_EQ(ReadWholeFile(Destination() / "x.txt"), "xx");
}

TEST_F(ZipTest, OpeningFailures)
{
    // 5000 equal letters contain no end record anywhere, so the file cannot be taken for an
    // archive.
    const std::string notZip = folder_.WriteFile("notes.zip", std::string(5000, 'n'));
    TZip zip;
    EXPECT_EQ(testing_support::MessageOf([&] { zip.SetArchiveFileName(notZip); }),
              "\"" + notZip + "\"\nis not a valid Zip file.");
    // Here the folder "none" is missing, not just the file. A missing file in an existing folder
    // is no error: it is created, as shown below.
    EXPECT_EQ(testing_support::MessageOf([&] { zip.SetArchiveFileName(folder_.PathOf("none/x.zip")); }),
              "Unable to access the selected drive!");
    // A broken directory behind a sound end record.
    const std::string broken = PythonArchive("broken.zip",
                                             "with zipfile.ZipFile(path, 'w') as z:\n"
                                             "    z.writestr('x.txt', 'xx')\n"
                                             "data = bytearray(open(path, 'rb').read())\n"
                                             "at = data.rfind(b'PK\\x01\\x02')\n"
                                             "data[at:at + 4] = b'XXXX'\n"
                                             "open(path, 'wb').write(data)\n");
    // The script overwrites the last central header signature, which is the only one in an archive
    // of one entry. The end record still points there, so the opening gets past it and fails on
    // the directory itself.
    EXPECT_EQ(testing_support::MessageOf([&] { zip.SetArchiveFileName(broken); }), "Error reading CentralFileHeader.");

    // A missing archive becomes an empty one that Python's zipfile reads.
    const std::string created = folder_.PathOf("new.zip");
    // The same object has failed to open three archives by now; a failure must leave it able to
    // open the next one.
    zip.SetArchiveFileName(created);
    EXPECT_TRUE(zip.Entries().empty());
    // No destination has been set yet. With no entries to write, Extract returns 0 and does not
    // complain about the folder as it does further down.
    EXPECT_EQ(zip.Extract(), 0);
    ZipTestTool(TProcessCommand{
        "python3", {"-c", "import sys, zipfile; assert zipfile.ZipFile(sys.argv[1]).namelist() == []", created}});

    const std::string archive = ToolArchive("a.zip", {"a.txt"});
    zip.SetArchiveFileName(archive);
    zip.DestinationFolder = folder_.PathOf("missing");
    EXPECT_EQ(testing_support::MessageOf([&] { zip.Extract(); }),
              "Unable to extract files to:\n\"" + folder_.PathOf("missing") + "\"\nThis folder does not exist.");
}

TEST_F(ZipTest, EntriesLeadingOutsideAreRefusedAndNothingIsWrittenOutside)
{
    const std::string archive =
        PythonArchive("slip.zip",
                      "with zipfile.ZipFile(path, 'w') as z:\n"
                      "    z.writestr('../outside.txt', 'evil')\n"
                      "    z.writestr('inner/../../up.txt', 'evil')\n"
                      "    z.writestr('/tmp/ob-absolute-entry.txt', 'evil')\n"
                      "    z.writestr('..\\\\backslash.txt', 'evil')\n"
                      "    link = zipfile.ZipInfo('escape')\n"
                      "    link.create_system = 3\n"
                      "    link.external_attr = 0o120777 << 16\n"
                      "    z.writestr(link, '..')\n"
                      "    z.writestr('escape/through-link.txt', 'evil')\n"
                      "    z.writestr('planted/through-folder.txt', 'evil')\n"
                      "    z.writestr('good/ok.txt', 'fine')\n");
    // Made before the snapshot, together with the link, so that neither counts as something the
    // extraction added.
    const fs::path destination = Destination();
    // A link already in the destination that leads out of it.
    fs::create_directory_symlink(folder_.Path(), destination / "planted");
    // The whole temporary folder is listed, not just the destination, because "../outside.txt" and
    // "inner/../../up.txt" would land one level above "dest".
    const std::set<std::string> before = FilesBelow(folder_.Path());
    {
        TZip zip;
        zip.SetArchiveFileName(archive);
        zip.Options = ZipRecreateFolders;
        zip.DestinationFolder = destination.string();
        int64_t skipped = 0;
        zip.OnZEDEndBatchEvent = [&](TZip&, int64_t s, int64_t, int64_t) { skipped = s; };
        EXPECT_EQ(zip.Extract(), 2);
        // Six of eight entries are refused: the two that climb with "..", the absolute path, the
        // one that climbs with a backslash, the link itself, and the file behind "planted". Only
        // escape/through-link.txt and good/ok.txt are written.
        EXPECT_EQ(skipped, 6);
        EXPECT_EQ(ReadWholeFile(destination / "good/ok.txt"), "fine");
    }
    std::set<std::string> after = FilesBelow(folder_.Path());
    // What remains is exactly what the extraction added, wherever below the temporary folder it
    // landed.
    for (const std::string& name : before) after.erase(name);
    // The refused link is not made, so the entry below its name lands in a plain folder.
    EXPECT_EQ(after, (std::set<std::string>{"dest/good/", "dest/good/ok.txt", "dest/escape/",
                                            "dest/escape/through-link.txt"}));
    EXPECT_FALSE(fs::exists("/tmp/ob-absolute-entry.txt"));
    EXPECT_FALSE(fs::is_symlink(destination / "escape"));
}

TEST_F(ZipTest, PasswordFromThePropertyOrTheHook)
{
    // The arguments make the zip tool encrypt the entry, so it can be read only with this
    // password.
    const std::string archive = ToolArchive("secret.zip", {"s.txt"}, {"-P", "sesame"});
    const fs::path destination = Destination();
    {
        TZip zip;
        zip.SetArchiveFileName(archive);
        ASSERT_TRUE(zip.Entries()[0].Encrypted);
        zip.DestinationFolder = destination.string();
        zip.Password = "sesame";
        EXPECT_EQ(zip.Extract(), 1);
        EXPECT_EQ(ReadWholeFile(destination / "s.txt"), "content of s.txt\n");
        // Removed so that the next block starts with an empty destination and its own read of
        // s.txt proves a new write.
        fs::remove(destination / "s.txt");
    }
    {
        TZip zip;
        zip.SetArchiveFileName(archive);
        zip.DestinationFolder = destination.string();
        std::vector<std::string> prompts;
        zip.OnPassword = [&](const std::string& prompt, std::string& answer) {
            prompts.push_back(prompt);
            // The prompt has already been stored, so the size is 1 during the first call. "wrong"
            // is answered once, and the second prompt, now with the text for an invalid password,
            // gets the right one.
            answer = prompts.size() == 1 ? "wrong" : "sesame";
            return true;
        };
        EXPECT_EQ(zip.Extract(), 1);
        EXPECT_EQ(prompts, (std::vector<std::string>{"A new password is required for \"s.txt\"",
                                                     "Password is invalid, please retry ..."}));
        EXPECT_EQ(ReadWholeFile(destination / "s.txt"), "content of s.txt\n");
        fs::remove(destination / "s.txt");
    }
    {
        // Without a window: the prompt is cancelled, nothing is written.
        TZip zip;
        zip.SetArchiveFileName(archive);
        zip.DestinationFolder = destination.string();
        EXPECT_EQ(zip.Extract(), 0);
        EXPECT_TRUE(zip.Cancel);
        EXPECT_TRUE(FilesBelow(destination).empty());
    }
}

TEST_F(ZipTest, DamagedEntryIsWrittenOnlyWhenTheUserSaysSo)
{
    // The entry is stored uncompressed, so its 1000 letters can be found in the file as they are.
    // Changing the one at offset 500 leaves the size right and the data readable; the checksum
    // alone is wrong.
    const std::string archive = PythonArchive("crc.zip",
                                              "with zipfile.ZipFile(path, 'w', zipfile.ZIP_STORED) as z:\n"
                                              "    z.writestr('bad.txt', 'A' * 1000)\n"
                                              "data = bytearray(open(path, 'rb').read())\n"
                                              "at = data.find(b'A' * 1000)\n"
                                              "data[at + 500] = ord('B')\n"
                                              "open(path, 'wb').write(data)\n");
    const fs::path destination = Destination();
    // Yes has to come last: it leaves bad.txt behind, nothing is removed between the rounds, and
    // the two others expect an empty destination.
    for (const TModalResult answer : {mrNo, mrCancel, mrYes}) {
        SCOPED_TRACE(answer);
        TZip zip;
        zip.SetArchiveFileName(archive);
        zip.DestinationFolder = destination.string();
        std::string question;
        zip.OnQuestion = [&](const std::string& text, TMsgDlgButtons) {
            question = text;
            return answer;
        };
        EXPECT_EQ(zip.Extract(), answer == mrYes ? 1 : 0);
        EXPECT_EQ(question, "\"bad.txt\" may be corrupted (CRC error).\nExtract this file anyway? ...");
        // No and Cancel both write nothing, but only Cancel marks the whole batch as cancelled.
        EXPECT_EQ(zip.Cancel, answer == mrCancel);
        EXPECT_EQ(FilesBelow(destination),
                  answer == mrYes ? std::set<std::string>{"bad.txt"} : std::set<std::string>{});
    }
}

// An entry encrypted in a way libzip cannot undo (the flag of the strong encryption) is skipped
// before any password is asked for; the other entries are still written.
TEST_F(ZipTest, AnEntryOfAnEncryptionThatCannotBeUndoneIsSkippedWithoutAPasswordQuestion)
{
    // The flags are patched in the local header and in the central directory, so both agree. 0x41
    // joins bit 0, encrypted, with bit 6, strong encryption. The name is compared first, which
    // leaves plain.txt untouched.
    const std::string archive = PythonArchive("strong.zip",
                                              "import struct\n"
                                              "with zipfile.ZipFile(path, 'w', zipfile.ZIP_STORED) as z:\n"
                                              "    z.writestr('strong.txt', 'sealed')\n"
                                              "    z.writestr('plain.txt', 'open')\n"
                                              "data = bytearray(open(path, 'rb').read())\n"
                                              "for signature, field, start in ((b'PK\\x03\\x04', 6, 30), (b'PK\\x01\\x02', 8, 46)):\n"
                                              "    at = data.find(signature)\n"
                                              "    while at >= 0:\n"
                                              "        if data[at + start:at + start + 10] == b'strong.txt':\n"
                                              "            struct.pack_into('<H', data, at + field, 0x41)\n"
                                              "        at = data.find(signature, at + 4)\n"
                                              "open(path, 'wb').write(data)\n");
    // One round has no password and the other has one set beforehand; neither may change the
    // outcome.
    for (const std::string& password : {std::string(), std::string("sesame")}) {
        SCOPED_TRACE(password);
        const fs::path destination = Destination();
        TZip zip;
        zip.SetArchiveFileName(archive);
        ASSERT_EQ(2u, zip.Entries().size());
        ASSERT_TRUE(zip.Entries()[0].Encrypted);
        zip.DestinationFolder = destination.string();
        zip.Password = password;
        std::vector<std::string> prompts;
        zip.OnPassword = [&](const std::string& prompt, std::string& answer) {
            prompts.push_back(prompt);
            answer = "sesame";
            return true;
        };
        int64_t skipped = 0;
        zip.OnZEDEndBatchEvent = [&](TZip&, int64_t s, int64_t, int64_t) { skipped = s; };
        EXPECT_EQ(zip.Extract(), 1);
        // The streamed part is evaluated only when the check fails, and then prompts is not empty,
        // so front() is valid.
        EXPECT_TRUE(prompts.empty()) << prompts.front();
        EXPECT_FALSE(zip.Cancel);
        EXPECT_EQ(skipped, 1);
        EXPECT_EQ(FilesBelow(destination), std::set<std::string>{"plain.txt"});
        // The next round needs an empty destination, or the plain.txt of this round could pass for
        // its own. Destination() makes the folder again.
        fs::remove_all(destination);
    }
}

// Folder entries and the folders of files are made part by part below the destination, never
// through a link that is already there: nothing is made where the link leads.
TEST_F(ZipTest, FoldersAreNeverMadeThroughALinkInTheDestination)
{
    const std::string archive = PythonArchive("folders.zip",
                                              "with zipfile.ZipFile(path, 'w') as z:\n"
                                              "    z.writestr('planted/', '')\n"
                                              "    z.writestr('planted/made/', '')\n"
                                              "    z.writestr('planted/deeper/file.txt', 'evil')\n"
                                              "    z.writestr('own/sub/', '')\n"
                                              "    z.writestr('own/file.txt', 'fine')\n");
    const fs::path destination = Destination();
    const fs::path elsewhere = folder_.Path() / "elsewhere";
    fs::create_directories(elsewhere);
    // The link is there before the extraction, so "planted/" in the archive meets an existing name
    // that leads to a folder elsewhere.
    fs::create_directory_symlink(elsewhere, destination / "planted");
    TZip zip;
    zip.SetArchiveFileName(archive);
    zip.Options = ZipRecreateFolders;
    zip.DestinationFolder = destination.string();
    // Only own/file.txt counts. Folder entries do not add to the result, and the file below
    // "planted" is refused.
    EXPECT_EQ(zip.Extract(), 1);
    EXPECT_TRUE(fs::is_empty(elsewhere));
    // The link is neither followed nor replaced by a real folder of the same name.
    EXPECT_TRUE(fs::is_symlink(destination / "planted"));
    EXPECT_TRUE(fs::is_directory(destination / "own/sub"));
    EXPECT_EQ(ReadWholeFile(destination / "own/file.txt"), "fine");
}

// An entry whose content is longer or shorter than its directory declares is not written, and the
// others still are; so is one whose name this system cannot hold.
TEST_F(ZipTest, AnEntryOfTheWrongSizeOrAnOverlongNameFailsAlone)
{
    // declare() writes the false size into both the local and the central header, so the two agree
    // and only the unpacked data gives it away: bomb.txt declares 1000 bytes and holds 100000,
    // short.txt declares 200 and holds 100. The third name has 300 + 4 = 304 characters, above the
    // 255 bytes that common Linux file systems allow for one name.
    const std::string archive = PythonArchive(
        "sizes.zip",
        "import struct\n"
        "with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.writestr('bomb.txt', 'a' * 100000)\n"
        "    z.writestr('short.txt', 'b' * 100)\n"
        "    z.writestr('x' * 300 + '.txt', 'long')\n"
        "    z.writestr('ok.txt', 'fine')\n"
        "data = bytearray(open(path, 'rb').read())\n"
        "def declare(name, size):\n"
        "    for signature, field in ((b'PK\\x03\\x04', 22), (b'PK\\x01\\x02', 24)):\n"
        "        at = data.find(signature)\n"
        "        while at >= 0:\n"
        "            length, start = (26, 30) if field == 22 else (28, 46)\n"
        "            n = struct.unpack_from('<H', data, at + length)[0]\n"
        "            if data[at + start:at + start + n] == name: struct.pack_into('<I', data, at + field, size)\n"
        "            at = data.find(signature, at + 4)\n"
        "declare(b'bomb.txt', 1000)\n"
        "declare(b'short.txt', 200)\n"
        "open(path, 'wb').write(data)\n");
    const fs::path destination = Destination();
    TZip zip;
    zip.SetArchiveFileName(archive);
    zip.Options = 0;
    zip.DestinationFolder = destination.string();
    int64_t skipped = 0;
    zip.OnZEDEndBatchEvent = [&](TZip&, int64_t s, int64_t, int64_t) { skipped = s; };
    EXPECT_EQ(zip.Extract(), 1);
    // bomb.txt, short.txt and the overlong name; each fails by itself and the batch goes on to
    // ok.txt.
    EXPECT_EQ(skipped, 3);
    EXPECT_EQ(FilesBelow(destination), std::set<std::string>{"ok.txt"});
    EXPECT_EQ(ReadWholeFile(destination / "ok.txt"), "fine");

    // An entry declared larger than allowed is not even opened.
    TZip limited;
    limited.SetArchiveFileName(archive);
    limited.Options = 0;
    // The smallest entries hold four bytes, "long" and "fine", so a limit of 3 shuts out all of
    // them.
    limited.MaxEntryBytes = 3;
    limited.DestinationFolder = Destination().string();
    fs::remove(destination / "ok.txt");
    EXPECT_EQ(limited.Extract(), 0);
    TZip total;
    total.SetArchiveFileName(archive);
    total.MaxTotalBytes = 100;
    total.DestinationFolder = destination.string();
    // The declared sizes add up to 1000 + 200 + 4 + 4 = 1208, above 100. Going over the limit for
    // one entry only skips it, while going over the total ends the call with an exception.
    EXPECT_THROW(total.Extract(), EZipError);
}

// Cancels from the progress display, as the progress window's button does.
class TCancellingView final : public TZipProgressView {
public:
    explicit TCancellingView(TZip& zip) : zip_(zip) {}
    void ShowProgress() override { shown = true; }
    void SetProgressLabel(const std::string& text) override { labels.push_back(text); }
    void SetProgressPosition(int position) override
    {
        positions.push_back(position);
        // Position 0 is reported at the start and must not cancel; the first real progress does,
        // in the middle of an entry. The flag is set from inside Extract's own callback, on the
        // object that is running.
        if (position > 0) zip_.Cancel = true;
    }
    void HideProgress() override { shown = false; }
    bool shown = false;
    std::vector<std::string> labels;
    std::vector<int> positions;

private:
    TZip& zip_;
};

TEST_F(ZipTest, CancelStopsAfterTheCurrentCallbackAndLeavesNoPartialFile)
{
    // Random bytes do not compress, so one.bin stays about 300000 bytes long and is large enough
    // for progress to be reported before it is complete.
    const std::string archive = PythonArchive("big.zip",
                                              "import os\n"
                                              "with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                              "    z.writestr('one.bin', os.urandom(300000))\n"
                                              "    z.writestr('two.bin', os.urandom(1000))\n");
    const fs::path destination = Destination();
    TZip zip;
    zip.SetArchiveFileName(archive);
    zip.DestinationFolder = destination.string();
    TCancellingView view(zip);
    zip.ProgressView = &view;
    EXPECT_EQ(zip.Extract(), 0);
    // two.bin never begins, so the cancel ends the batch and not just the current entry.
    EXPECT_EQ(view.labels, (std::vector<std::string>{"one.bin"}));
    // The first report is 0 and the second is the one that cancels; a third would mean that the
    // extraction went on after it.
    ASSERT_EQ(view.positions.size(), 2u);
    EXPECT_EQ(view.positions[0], 0);
    EXPECT_GT(view.positions[1], 0);
    EXPECT_LT(view.positions[1], 65535);
    EXPECT_FALSE(view.shown);
    // Part of one.bin had been unpacked by then, so what was written has to be removed again.
    EXPECT_TRUE(FilesBelow(destination).empty());

    // Without the window nothing is shown, and the whole batch is written.
    zip.ShowProgressDialog = false;
    // Cancel was set during the first call. That two files are written now shows that a new call
    // does not start out cancelled. The view is still attached, but it would cancel again at the
    // first progress, so it must not be called; the label count staying at 1 confirms that.
    EXPECT_EQ(zip.Extract(), 2);
    EXPECT_EQ(view.labels.size(), 1u);
    EXPECT_TRUE(ZipfileAgrees(archive, "one.bin", destination / "one.bin"));
    EXPECT_TRUE(ZipfileAgrees(archive, "two.bin", destination / "two.bin"));
}

}  // namespace
}  // namespace orbenta
