/*
 * Runs the file helpers on real files, folders, links and a FIFO in a temporary folder. The
 * deletion tests share one tree whose links lead outside it, and after clearing it they check that
 * the targets survive. The test of the root folder works in a forked child, which reports its
 * count of failed cases through its exit status. Other tests cover sizes and access, unique names,
 * private temporary files, path texts and the conversion of file times.
 */
#include "foundation/util/FileUtils.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <set>
#include <string>

#include "foundation/util/GlobalMem.h"
#include "foundation/util/SystemFolders.h"
#include "foundation/tests/TestSupport.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

class FileUtilsTest : public ::testing::Test {
protected:
    // The stream is a temporary that closes at the end of the statement, so the content is in the
    // file when Touch returns.
    static void Touch(const fs::path& path, const std::string& content = "x") { std::ofstream(path) << content; }

    // A tree with files, a read-only file, a read-only subfolder, nested folders, and links that
    // point out of the tree to a folder and a file that must survive.
    fs::path MakeTree()
    {
        const fs::path tree = root_ / "tree";
        fs::create_directories(tree / "sub" / "deeper");
        fs::create_directories(tree / "locked");
        Touch(tree / "a.txt");
        Touch(tree / "readonly.txt");
        // On POSIX systems removing a file needs the write right on its folder, not on the file,
        // so this file alone should not stop a deletion.
        fs::permissions(tree / "readonly.txt", fs::perms::owner_read);
        Touch(tree / "sub" / "b.txt");
        Touch(tree / "sub" / "deeper" / "c.txt");
        Touch(tree / "locked" / "d.txt");
        // This must follow the creation of d.txt. Without the write right on the folder, a user
        // other than root can neither add nor remove entries in it, which is what tells the two
        // deletion functions apart in the tests below.
        fs::permissions(tree / "locked", fs::perms::owner_read | fs::perms::owner_exec);

        fs::create_directories(root_ / "outside");
        Touch(root_ / "outside" / "keep.txt", "keep");
        Touch(root_ / "outside.txt", "keep too");
        fs::create_directory_symlink(root_ / "outside", tree / "link-to-folder");
        fs::create_directory_symlink(root_ / "outside", tree / "sub" / "deeper" / "nested-link");
        fs::create_symlink(root_ / "outside.txt", tree / "link-to-file");
        // The target does not exist, so a check that follows links would take this entry for
        // absent and leave it behind; a deletion has to look at the link itself.
        fs::create_symlink(root_ / "missing", tree / "dangling");
        return tree;
    }
    // Call this after each deletion on the tree: following a link instead of removing it would
    // take keep.txt or outside.txt away.
    void ExpectOutsideIntact()
    {
        EXPECT_TRUE(fs::exists(root_ / "outside" / "keep.txt"));
        EXPECT_TRUE(fs::exists(root_ / "outside.txt"));
    }

    // Members are initialised in the order of their declaration, and root_ is bound through temp_,
    // so temp_ has to stay first.
    testing_support::TTempFolder temp_{"fileutils"};
    const fs::path& root_ = temp_.Path();
};

TEST_F(FileUtilsTest, SizesAndAccess)
{
    Touch(root_ / "five.bin", "12345");
    EXPECT_EQ(5, FileSizeByName((root_ / "five.bin").string()));
    // The result -1 stands for a missing file and for a folder alike, which keeps both apart from
    // an empty file of size 0.
    EXPECT_EQ(-1, FileSizeByName((root_ / "missing").string()));
    EXPECT_EQ(-1, FileSizeByName(root_.string()));

    EXPECT_TRUE(CanOpenFileReadWrite((root_ / "five.bin").string()));
    EXPECT_FALSE(CanOpenFileReadWrite((root_ / "missing").string()));
    EXPECT_FALSE(CanOpenFileReadWrite(root_.string()));
    EXPECT_FALSE(fs::exists(root_ / "missing"));  // probing creates nothing
    fs::permissions(root_ / "five.bin", fs::perms::owner_read);
    // Root passes the permission check even on a read-only file, so the refusal can be expected
    // only for other users.
    if (::geteuid() != 0) {
        EXPECT_FALSE(CanOpenFileReadWrite((root_ / "five.bin").string()));
    }
}

// Opening a FIFO for reading waits for a writer; the probes must answer at once instead.
TEST_F(FileUtilsTest, AFifoIsNotWaitedFor)
{
    const std::string fifo = (root_ / "fifo").string();
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    // The probes run on a thread of their own so that this one can time them; called directly, a
    // blocked open would hang the whole test program.
    auto probe = std::async(std::launch::async, [&] {
        int64_t size = 0;
        TDateTime date = 0;
        HGLOBAL h = LoadFileToGlobalMem(fifo, size, date);
        return std::make_pair(FileSizeByName(fifo), h);
    });
    // Leaving the test here would not help, since the destructor of a future from std::async waits
    // for its task. The loop is needed because both probes may block, one after the other. With
    // O_NONBLOCK, opening for writing fails at once when no reader is waiting, so the loop itself
    // cannot hang.
    if (probe.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "a probe waits for a writer";
        // Each waiting open ends when a writer comes; then the test can end.
        while (probe.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    }
    const auto [size, h] = probe.get();
    EXPECT_EQ(-1, size);
    EXPECT_EQ(nullptr, h);
}

TEST_F(FileUtilsTest, UniqueFileNameVariant)
{
    const std::string base = (root_ / "img").string();
    std::string name;
    UniqueFileNameVariant(base, "jpg", name);
    EXPECT_EQ(base + ".jpg", name);
    Touch(root_ / "img.jpg");
    Touch(root_ / "img (1).jpg");
    // The lowest free number is taken: the plain name and (1) exist, so (2) follows. The number
    // goes between the base name and the extension.
    UniqueFileNameVariant(base, "jpg", name);
    EXPECT_EQ(base + " (2).jpg", name);
    fs::create_directory(root_ / "img (2).jpg");  // a folder takes the name as well
    UniqueFileNameVariant(base, "jpg", name);
    EXPECT_EQ(base + " (3).jpg", name);
}

TEST_F(FileUtilsTest, UniqueTempFilesArePrivateAndReserved)
{
    const char* previous = std::getenv("XDG_CACHE_HOME");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer serves only to tell a variable that was set, perhaps to an empty text, from one that
    // was not.
    const std::string saved = previous ? previous : "";
    setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);

    const std::string folder = SystemFolderPath(TSystemFolder::Temp);
    EXPECT_EQ((root_ / "cache" / "Orbenta" / "tmp").string(), folder);
    struct stat st {};
    // Unlike stat, lstat does not follow a link, so the mode checked belongs to the entry of that
    // name itself.
    ASSERT_EQ(0, ::lstat(folder.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);

    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        const std::string name = GetUniqueTempFileName("OB", ".XML");
        // The prefix and extension come out in lower case with four digits between them, so "OB"
        // and ".XML" give a name such as ob0042.xml.
        EXPECT_TRUE(std::regex_match(name, std::regex(folder + "/ob[0-9]{4}\\.xml"))) << name;
        ASSERT_EQ(0, ::lstat(name.c_str(), &st)) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(0600u, st.st_mode & 0777);
        EXPECT_EQ(0, st.st_size);
        names.insert(name);
    }
    // The set drops duplicates, so 20 names prove that no call returned a name twice. The empty
    // files stay on disk between the calls and hold their names.
    EXPECT_EQ(20u, names.size());

    // A folder that others may enter is made private again.
    ::chmod(folder.c_str(), 0777);
    // The returned name is not needed; the call itself has to bring the folder back from 0777 to
    // 0700.
    GetUniqueTempFileName("x", ".tmp");
    ASSERT_EQ(0, ::lstat(folder.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);

    // The environment belongs to the whole process, so later tests would otherwise look for their
    // temporary folder below this test's root_.
    if (previous) setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
}

TEST_F(FileUtilsTest, PathTexts)
{
    EXPECT_EQ(0, CountPathDelimiters("file.txt"));
    // Doubled for C++, the text is \\server\share, which has three delimiters; the next line shows
    // that both kinds of slash count.
    EXPECT_EQ(3, CountPathDelimiters("\\\\server\\share"));
    EXPECT_EQ(3, CountPathDelimiters("/a/b\\c"));

    EXPECT_FALSE(IsNetworkPath(""));
    EXPECT_FALSE(IsNetworkPath("\\"));
    EXPECT_TRUE(IsNetworkPath("\\\\server\\share\\db.fdb"));
    EXPECT_TRUE(IsNetworkPath("//server/share"));
    EXPECT_FALSE(IsNetworkPath("C:\\data"));  // no drive letters here: a relative name
    EXPECT_FALSE(IsNetworkPath(root_.string()));
    EXPECT_FALSE(IsNetworkPath((root_ / "not" / "yet" / "there.fdb").string()));

    Touch(root_ / "shown.txt");
    EXPECT_EQ((root_ / "shown.txt").string(), GetShellDisplayPath((root_ / "shown.txt").string()));
    EXPECT_EQ("relative/missing.txt", GetShellDisplayPath("relative/missing.txt"));
}

TEST_F(FileUtilsTest, DeleteDirContentsRecursiveKeepsWhatLinksPointTo)
{
    const fs::path tree = MakeTree();
    // This succeeds although MakeTree made "locked" read-only: clearing the contents has to give
    // itself the write right there, which DeleteDirRecursive does not do.
    EXPECT_TRUE(DeleteDirContents(tree.string(), true));
    EXPECT_TRUE(fs::is_directory(tree));  // the folder itself stays
    EXPECT_TRUE(fs::is_empty(tree));
    ExpectOutsideIntact();
}

TEST_F(FileUtilsTest, DeleteDirContentsFlatLeavesSubfolders)
{
    const fs::path tree = MakeTree();
    // The added slash shows that a folder name may end in a delimiter.
    EXPECT_TRUE(DeleteDirContents(tree.string() + "/", false));
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(tree)) left.insert(entry.path().filename().string());
    EXPECT_EQ((std::set<std::string>{"locked", "sub"}), left);  // links are removed as links
    EXPECT_TRUE(fs::exists(tree / "sub" / "deeper" / "c.txt"));
    ExpectOutsideIntact();
}

TEST_F(FileUtilsTest, DeleteDirContentsSpecialFolders)
{
    // True does not mean that something was deleted: an empty name, a network path and a missing
    // folder all give it.
    EXPECT_TRUE(DeleteDirContents("", true));
    EXPECT_TRUE(DeleteDirContents("\\\\server\\share\\", true));
    EXPECT_TRUE(DeleteDirContents("//server/share", true));
    EXPECT_TRUE(DeleteDirContents((root_ / "missing").string(), true));

    // A link named as the folder: its folder is cleared, what lies below is not followed.
    const fs::path tree = MakeTree();
    fs::create_directory_symlink(tree, root_ / "tree-link");
    EXPECT_TRUE(DeleteDirContents((root_ / "tree-link").string(), true));
    EXPECT_TRUE(fs::is_symlink(root_ / "tree-link"));
    EXPECT_TRUE(fs::is_empty(tree));
    ExpectOutsideIntact();
}

// The root, also when reached through a link or through ".." after one, is never cleared. Checked
// in a child process shut into a folder of its own (chroot), so that a fault can only empty that
// folder, never the machine's real root.
TEST_F(FileUtilsTest, TheRootIsRefusedHoweverItIsNamed)
{
    const fs::path jail = root_ / "jail";
    fs::create_directories(jail / "tree" / "sub");
    Touch(jail / "keep.txt");
    Touch(jail / "tree" / "sub" / "file.txt");
    // Inside the jail this link leads to the jail's own root, because "/" is resolved after the
    // chroot. Until then it points to the machine's root, so the cases may run only in the child.
    fs::create_directory_symlink("/", jail / "tree" / "link");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Without the right to chroot, a user namespace may give it; else the test is skipped.
        if (::chroot(jail.c_str()) != 0 && (::unshare(CLONE_NEWUSER) != 0 || ::chroot(jail.c_str()) != 0)) _exit(77);
        // chroot leaves the current folder where it was, outside the new root, so the child has to
        // move in before it goes on.
        if (::chdir("/") != 0) _exit(78);
        struct Case {
            bool recursiveCall;  // DeleteDirRecursive, else DeleteDirContents(.., true)
            const char* folder;
            bool expected;
        };
        // For the root DeleteDirContents answers true and DeleteDirRecursive false, yet neither
        // may remove anything. A result alone therefore proves little, and the loop checks two
        // files after each case.
        const Case cases[] = {
            {false, "/", true},
            {false, "/tree/..", true},
            {false, "/tree/link", true},
            {false, "/tree/link/", true},
            {false, "/tree/link/..", true},
            {false, "/tree/sub/../link", true},
            {true, "/", false},
            {true, "/tree/link/..", false},
        };
        int failures = 0;
        for (const Case& c : cases) {
            const bool result = c.recursiveCall ? DeleteDirRecursive(c.folder) : DeleteDirContents(c.folder, true);
            if (result != c.expected || ::access("/keep.txt", F_OK) != 0 || ::access("/tree/sub/file.txt", F_OK) != 0)
                ++failures;
        }
        // _exit ends the child without running the destructors and exit handlers copied from the
        // parent, which could remove the temporary folder or report test results twice. The eight
        // cases give at most 8, so the count cannot be mistaken for 77 or 78.
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    // WEXITSTATUS has a meaning only for a child that exited normally, so one killed by a signal
    // must fail here first.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no chroot here";
    EXPECT_EQ(0, WEXITSTATUS(status)) << "cases that reached into the root";
    EXPECT_TRUE(fs::exists(jail / "keep.txt"));
    EXPECT_TRUE(fs::exists(jail / "tree" / "sub" / "file.txt"));
}

TEST_F(FileUtilsTest, DeleteDirRecursive)
{
    const fs::path tree = MakeTree();
    fs::permissions(tree / "locked", fs::perms::owner_all);  // this one changes no permissions
    EXPECT_TRUE(DeleteDirRecursive(tree.string()));
    // symlink_status looks at the entry itself; a plain exists would follow a link and call a
    // dangling one gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    ExpectOutsideIntact();

    EXPECT_FALSE(DeleteDirRecursive((root_ / "missing").string()));
    EXPECT_FALSE(DeleteDirRecursive(""));

    // A link given as the folder goes as a link.
    fs::create_directory_symlink(root_ / "outside", root_ / "link");
    EXPECT_TRUE(DeleteDirRecursive((root_ / "link").string()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "link")));
    ExpectOutsideIntact();
}

TEST_F(FileUtilsTest, DeleteDirRecursiveStopsAtAFolderItMayNotChange)
{
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    const fs::path tree = MakeTree();
    EXPECT_FALSE(DeleteDirRecursive(tree.string()));
    // Only d.txt is sure to remain. The order in which a folder's entries are visited is not
    // fixed, so the others may be gone before the deletion stops.
    EXPECT_TRUE(fs::exists(tree / "locked" / "d.txt"));
    ExpectOutsideIntact();
}

TEST(FileTimeTest, RoundTripsToTheMillisecond)
{
    const TDateTime value = EncodeDateTime(2020, 7, 1, 12, 34, 56, 789);
    const timespec time = DateTimeToFileTime(value);
    // A TDateTime counts days in a double, whose steps are about 0.6 microseconds at this date.
    // Exactly 789 million nanoseconds therefore shows that the time is rounded to whole
    // milliseconds. The way back is allowed half a millisecond, as a day has 86400000 of them.
    EXPECT_EQ(789000000L, time.tv_nsec);
    EXPECT_NEAR(value, FileTimeToDateTime(time), 0.5 / 86400000.0);
}

}  // namespace
}  // namespace orbenta
