#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/system/FileOperations.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/ChildProcess.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadWholeFile;
using testing_support::TTempFolder;

// Answers the retry questions in the order given (No once they run out) and records them.
class TScriptedAnswers {
public:
    explicit TScriptedAnswers(std::vector<TModalResult> answers)
        : answers_(std::move(answers)), previous_(SetMessageDialogProvider([this](const TMessageDlgRequest& r) {
              questions.push_back(r);
              return questions.size() <= answers_.size() ? answers_[questions.size() - 1] : mrNo;
          }))
    {
    }
    ~TScriptedAnswers() { SetMessageDialogProvider(std::move(previous_)); }
    std::vector<TMessageDlgRequest> questions;

private:
    std::vector<TModalResult> answers_;
    TMessageDialogProvider previous_;
};

// Sets the immutable flag, which keeps even the superuser from deleting the file; cleared again
// when the object goes. Ok() is false where the file system or the process cannot set it.
class TImmutableFile {
public:
    explicit TImmutableFile(std::string path) : path_(std::move(path)) { ok_ = SetFlag(true); }
    ~TImmutableFile()
    {
        if (ok_) SetFlag(false);
    }
    bool Ok() const { return ok_; }

private:
    bool SetFlag(bool on)
    {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    std::string path_;
    bool ok_ = false;
};

bool OwnerMayWrite(const std::string& path)
{
    return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

TEST(FileOperationsTest, CopyOntoAReadOnlyTargetSucceedsWithoutAQuestion)
{
    TTempFolder folder("copy");
    const std::string source = folder.WriteFile("new.txt", "new content");
    const std::string target = folder.WriteFile("old.txt", "old");
    fs::permissions(target, fs::perms::owner_read);
    fs::permissions(source, fs::perms::owner_read | fs::perms::group_read);
    const auto sourceTime = fs::last_write_time(source) - std::chrono::hours(24);
    fs::last_write_time(source, sourceTime);

    TScriptedAnswers answers({});
    EXPECT_TRUE(CopyFileRetry(source, target));
    EXPECT_TRUE(answers.questions.empty());
    EXPECT_EQ("new content", ReadWholeFile(target));
    EXPECT_TRUE(OwnerMayWrite(target)) << "the copy is not read-only";
    EXPECT_EQ(sourceTime, fs::last_write_time(target));
}

// The owner's write permission goes to the entry itself, also to a file its owner may not even
// read; a link in the entry's place is refused and what it names keeps its mode.
TEST(FileOperationsTest, MakingWritableChangesTheEntryNeverWhatALinkNames)
{
    TTempFolder temp("make-writable");
    temp.WriteFile("closed", "x");
    temp.WriteFile("target", "x");
    fs::create_directory(temp.Path() / "folder");
    ASSERT_EQ(0, ::chmod(temp.PathOf("closed").c_str(), 0000));
    ASSERT_EQ(0, ::chmod(temp.PathOf("target").c_str(), 0444));
    ASSERT_EQ(0, ::chmod(temp.PathOf("folder").c_str(), 0500));
    fs::create_symlink(temp.PathOf("target"), temp.Path() / "link");
    const auto mode = [&](const char* name) {
        struct stat st {};
        EXPECT_EQ(0, ::lstat(temp.PathOf(name).c_str(), &st));
        return st.st_mode & 07777;
    };
    EXPECT_EQ(0, MakePathWritable(temp.PathOf("closed")));
    EXPECT_EQ(0200u, mode("closed"));
    EXPECT_EQ(0, MakePathWritable(temp.PathOf("folder")));
    EXPECT_EQ(0700u, mode("folder"));
    EXPECT_EQ(ELOOP, MakePathWritable(temp.PathOf("link")));
    EXPECT_EQ(0444u, mode("target"));
    EXPECT_EQ(ENOENT, MakePathWritable(temp.PathOf("none")));
}

TEST(FileOperationsTest, AFailingCopyAsksAfterSevenAttemptsAndAgainOnYes)
{
    TTempFolder folder("copyfail");
    const std::string source = folder.PathOf("missing.txt");
    const std::string target = folder.PathOf("target.txt");
    TScriptedAnswers answers({mrYes, mrNo});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(CopyFileRetry(source, target));
    // Two series of seven attempts, six pauses of 100 ms in each.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
    ASSERT_EQ(2u, answers.questions.size());
    const TMessageDlgRequest& question = answers.questions[0];
    EXPECT_EQ("Error copying \"" + source + "\" to \"" + target +
                  "\":\r\n\r\n No such file or directory\r\n\r\nRetry?",
              question.Text);
    EXPECT_EQ("Error", question.Caption);
    EXPECT_EQ(mbYesNo, question.Buttons);
    EXPECT_FALSE(fs::exists(target));
}

TEST(FileOperationsTest, DeletingAndMovingSingleEntries)
{
    TTempFolder folder("single");
    TScriptedAnswers answers({});
    EXPECT_TRUE(DeleteFileRetry(folder.PathOf("never-there")));
    EXPECT_TRUE(RemoveDirRetry(folder.PathOf("no-folder")));

    const std::string file = folder.WriteFile("a.txt", "a");
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_TRUE(DeleteFileRetry(file));
    EXPECT_FALSE(fs::exists(file));

    const std::string source = folder.WriteFile("b.txt", "b");
    const std::string target = folder.WriteFile("c.txt", "c");
    EXPECT_TRUE(MoveFileRetry(source, target));
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ("b", ReadWholeFile(target));
    EXPECT_TRUE(answers.questions.empty());

    // Onto itself, however the name is spelled: nothing changes, and that is a success. A second
    // hard link of a file is another entry, which the move replaces.
    const std::string self = folder.WriteFile("self.txt", "s");
    EXPECT_TRUE(MoveFileRetry(self, self));
    EXPECT_TRUE(MoveFileRetry(self, folder.PathOf("./self.txt")));
    EXPECT_EQ("s", ReadWholeFile(self));
    fs::create_directory(folder.PathOf("dir"));
    folder.WriteFile("dir/inside", "i");
    EXPECT_TRUE(MoveFileRetry(folder.PathOf("dir"), folder.PathOf("dir")));
    EXPECT_TRUE(MoveFileRetry(folder.PathOf("dir"), folder.PathOf("dir/")));
    EXPECT_EQ("i", ReadWholeFile(folder.PathOf("dir/inside")));
    fs::create_hard_link(self, folder.PathOf("link.txt"));
    EXPECT_TRUE(MoveFileRetry(folder.PathOf("link.txt"), self));
    EXPECT_FALSE(fs::exists(folder.PathOf("link.txt")));
    EXPECT_EQ("s", ReadWholeFile(self));
    EXPECT_TRUE(answers.questions.empty());

    fs::create_directory(folder.PathOf("full"));
    folder.WriteFile("full/x", "x");
    EXPECT_FALSE(RemoveDirRetry(folder.PathOf("full")));
    ASSERT_EQ(1u, answers.questions.size());
    EXPECT_EQ("Error removing directory \"" + folder.PathOf("full") +
                  "\":\r\n\r\n Directory not empty\r\n\r\nRetry?",
              answers.questions[0].Text);
    EXPECT_EQ("error", answers.questions[0].Caption);
}

TEST(FileOperationsTest, FileMasks)
{
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    const Case cases[] = {
        {"a.txt", "*.*", true},   {"README", "*.*", true},  {"a.TXT", "*.txt", true}, {"a.txt.bak", "*.txt", false},
        {"sub.txt", "*.txt", true}, {"img01.dcm", "img??.dcm", true}, {"img1.dcm", "img??.dcm", false},
        {"x", "*", true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.matches, MatchesFileMask(c.name, c.mask)) << c.name << " " << c.mask;
}

TEST(FileOperationsTest, DeletingByMaskGoesIntoMatchingSubfoldersOnly)
{
    TTempFolder folder("mask");
    const fs::path root = folder.Path();
    fs::create_directories(root / "sub.txt" / "deeper.txt");
    fs::create_directories(root / "other");
    for (const char* name : {"a.txt", "b.dat", "sub.txt/c.txt", "sub.txt/d.dat", "sub.txt/deeper.txt/e.txt",
                             "other/f.txt"})
        folder.WriteFile(name, "x");

    EXPECT_TRUE(DeleteFilesInDir(root.string() + "/", "*.txt", true));
    EXPECT_FALSE(fs::exists(root / "a.txt"));
    EXPECT_FALSE(fs::exists(root / "sub.txt/c.txt"));
    EXPECT_FALSE(fs::exists(root / "sub.txt/deeper.txt/e.txt"));
    EXPECT_TRUE(fs::exists(root / "b.dat"));
    EXPECT_TRUE(fs::exists(root / "sub.txt/d.dat"));
    EXPECT_TRUE(fs::exists(root / "other/f.txt")) << "a subfolder whose name does not match is left alone";
    EXPECT_TRUE(fs::is_directory(root / "sub.txt/deeper.txt")) << "no folder is removed";
}

TEST(FileOperationsTest, TreeDeletionRemovesReadOnlyFoldersAndNeverFollowsLinks)
{
    TTempFolder outside("outside");
    const std::string kept = outside.WriteFile("precious.txt", "keep me");
    TTempFolder folder("tree");
    const fs::path tree = folder.Path() / "tree";
    fs::create_directories(tree / "a" / "b");
    folder.WriteFile("tree/a/b/file.txt", "x");
    folder.WriteFile("tree/a/file2", "x");
    fs::create_directory_symlink(outside.Path(), tree / "a" / "link-to-folder");
    fs::create_symlink(kept, tree / "link-to-file");
    fs::permissions(tree / "a" / "b", fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(tree / "a", fs::perms::owner_read | fs::perms::owner_exec);

    TScriptedAnswers answers({});
    EXPECT_TRUE(DeleteDirTree(tree.string()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_TRUE(answers.questions.empty());
    EXPECT_EQ("keep me", ReadWholeFile(kept));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(outside.Path()), fs::directory_iterator()));
}

TEST(FileOperationsTest, AFailureInsideASubfolderFailsTheCall)
{
    TTempFolder folder("subfail");
    fs::create_directories(folder.Path() / "sub");
    const std::string stuck = folder.WriteFile("sub/stuck.txt", "x");
    folder.WriteFile("z-later.txt", "x");
    TImmutableFile immutable(stuck);
    if (!immutable.Ok()) GTEST_SKIP() << "the immutable flag cannot be set here";

    TScriptedAnswers answers({});
    EXPECT_FALSE(DeleteFilesInDir(folder.Path().string(), "*.*", true));
    ASSERT_EQ(1u, answers.questions.size());
    EXPECT_THAT(answers.questions[0].Text, ::testing::StartsWith("Error deleting \"" + stuck + "\":\r\n\r\n "));
    EXPECT_FALSE(DeleteDirTree(folder.PathOf("sub")));
}

TEST(FileOperationsTest, TheFileSystemRootIsRefused)
{
    TScriptedAnswers answers({});
    EXPECT_FALSE(DeleteFilesInDir("/", "no-such-file-anywhere", false));
    EXPECT_TRUE(answers.questions.empty());
}

class TRecordingProgress : public TCopyFilesProgress {
public:
    explicit TRecordingProgress(std::vector<std::string>& shown) : shown_(shown) {}
    void ShowFiles(const std::string& Source, const std::string& Target) override
    {
        shown_.push_back(ExtractFileName(Source) + ">" + ExtractFileName(Target));
    }

private:
    std::vector<std::string>& shown_;
};

TEST(FileOperationsTest, CopyingATreeByModeAndWithProgress)
{
    TTempFolder outside("copy-outside");
    TTempFolder folder("copytree");
    const fs::path source = folder.Path() / "src";
    const fs::path target = folder.Path() / "dst";
    fs::create_directories(source / "sub");
    folder.WriteFile("src/prog.exe", "new exe");
    folder.WriteFile("src/readme.txt", "text");
    folder.WriteFile("src/sub/data.txt", "data");
    fs::create_symlink(outside.Path(), source / "sub" / "outside-link");
    fs::create_directories(target);
    folder.WriteFile("dst/prog.exe", "old exe");

    std::vector<std::string> shown;
    const TCopyFilesDlgFactory before =
        SetCopyFilesDlgFactory([&] { return std::make_unique<TRecordingProgress>(shown); });
    TScriptedAnswers answers({});
    EXPECT_TRUE(CopyDirTree(source.string(), "*.*", target.string(), true, true, CopyModeIfMissing));
    EXPECT_EQ("old exe", ReadWholeFile(target / "prog.exe")) << "mode 1 keeps an existing file";
    EXPECT_EQ("data", ReadWholeFile(target / "sub/data.txt"));
    EXPECT_TRUE(fs::is_symlink(target / "sub/outside-link")) << "a link is copied as a link";
    EXPECT_THAT(shown, ::testing::UnorderedElementsAre("readme.txt>readme.txt", "data.txt>data.txt",
                                                       "outside-link>outside-link"));

    // Executables carry no version here, so the version modes copy them.
    EXPECT_TRUE(CopyDirTree(source.string(), "*.exe", target.string(), false, false, CopyModeIfNewerVersion));
    EXPECT_EQ("new exe", ReadWholeFile(target / "prog.exe"));
    SetCopyFilesDlgFactory(before);
    EXPECT_TRUE(answers.questions.empty());

    EXPECT_FALSE(CopyDirTree(folder.PathOf("missing"), "*.*", target.string(), false, true, 0));
    ASSERT_EQ(1u, answers.questions.size());
    EXPECT_EQ("Error copying \"" + folder.PathOf("missing") + "/*.*\" to \"" + target.string() +
                  "\": Source directory \"" + folder.PathOf("missing") + "\" does not exist\"",
              answers.questions[0].Text);
    EXPECT_EQ("error", answers.questions[0].Caption);
}

TEST(FileOperationsTest, MovingATree)
{
    TTempFolder folder("movetree");
    fs::create_directories(folder.Path() / "src" / "sub");
    folder.WriteFile("src/a.txt", "a");
    folder.WriteFile("src/sub/b.txt", "b");
    EXPECT_TRUE(CopyMoveFiles(folder.PathOf("src/"), folder.PathOf("new/place/"), "*.*", nullptr, true, true, 0));
    EXPECT_EQ("a", ReadWholeFile(folder.PathOf("new/place/a.txt")));
    EXPECT_EQ("b", ReadWholeFile(folder.PathOf("new/place/sub/b.txt")));
    EXPECT_FALSE(fs::exists(folder.PathOf("src/a.txt")));
    EXPECT_FALSE(fs::exists(folder.PathOf("src/sub/b.txt")));
}

// Another user of a folder both may write swaps a link to a file of ours in under the name the
// moment a copy or a new folder gets it. strace holds the helper process right after the call
// that gives the name (rename, mkdir); whatever the process still did by name would then reach
// the linked file.
class NamedStepRaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::TChildProcess probe("/usr/bin/strace", {"-o", "/dev/null", "/bin/true"}, true);
        while (probe.ReadLine()) {
        }
        if (!probe.Started() || probe.Wait() != 0) GTEST_SKIP() << "strace cannot trace here";
        victim = temp.WriteFile("victim", "ours");
        ASSERT_EQ(0, ::chmod(victim.c_str(), 0600));
        struct stat st {};
        ASSERT_EQ(0, ::stat(victim.c_str(), &st));
        before = st;
    }
    // Runs the helper in Folder under strace, holding it for a second after each of Calls; once
    // Name appears, it becomes a link to the victim. The helper's answer.
    std::string RunSwapping(const std::string& Calls, const std::string& Folder,
                            const std::vector<std::string>& Command, const std::string& Name)
    {
        std::vector<std::string> args{"-f", "-o", "/dev/null", "-e", "inject=" + Calls + ":delay_exit=1000000", "--",
                                      "/usr/bin/env", "-C", Folder, testing_support::FoundationTestHelper()};
        args.insert(args.end(), Command.begin(), Command.end());
        testing_support::TChildProcess helper("/usr/bin/strace", args, true);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(fs::symlink_status(Name)) && std::chrono::steady_clock::now() < end) ::usleep(1000);
        fs::remove_all(Name);
        fs::create_symlink(victim, Name);
        std::string answer = helper.ReadLine(std::chrono::seconds(30)).value_or("<none>");
        helper.Wait();
        return answer;
    }
    void ExpectVictimUntouched()
    {
        struct stat st {};
        ASSERT_EQ(0, ::stat(victim.c_str(), &st));
        EXPECT_EQ(0600u, st.st_mode & 07777);
        EXPECT_EQ(before.st_mtim.tv_sec, st.st_mtim.tv_sec);
        EXPECT_EQ(before.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
        EXPECT_EQ("ours", ReadWholeFile(victim));
    }

    TTempFolder temp{"named-race"};
    std::string victim;
    struct stat before {};
};

TEST_F(NamedStepRaceTest, ACopyGivesItsModeAndTimesToTheNewFileNeverToWhatTakesItsName)
{
    const std::string source = temp.WriteFile("source", "image");
    ASSERT_EQ(0, ::chmod(source.c_str(), 0644));
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, source.c_str(), old, 0));
    const std::string target = temp.PathOf("target");
    EXPECT_EQ("copied", RunSwapping("rename,renameat,renameat2", temp.Path().string(), {"copy-file", source, target},
                                    target));
    ExpectVictimUntouched();
}

TEST_F(NamedStepRaceTest, ANewSharedFolderGetsItsModeThroughItsOwnDescriptor)
{
    const std::string shared = temp.PathOf("shared");
    fs::create_directories(shared);
    ASSERT_EQ(0, ::chmod(shared.c_str(), 02770));
    // Named from its parent, so that the new folder is the only one the helper makes.
    RunSwapping("mkdir,mkdirat", shared, {"make-folders", "Logs"}, shared + "/Logs");
    ExpectVictimUntouched();
}

}  // namespace
}  // namespace orbenta
