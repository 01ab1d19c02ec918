#include "platform/rtl/SafeFileWrite.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

using testing_support::MessageOf;
using testing_support::ReadWholeFile;

class SafeFileWriteTest : public ::testing::Test {
protected:
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp_.Path())) names.push_back(entry.path().filename().string());
        return names;
    }

    testing_support::TTempFolder temp_{"safewrite"};
    const std::string file_ = temp_.PathOf("data.bin");
};

TEST_F(SafeFileWriteTest, AFailedFillLeavesTheOldFileAndNoTemporaryFile)
{
    temp_.WriteFile("data.bin", "old");
    const std::string part(100000, 'x');

    // A step reported by its errno.
    int error = 0;
    EXPECT_FALSE(TryWriteFileSafely(
        file_,
        [&](int fd) {
            if (const int failed = WriteAllBytes(fd, part.data(), part.size()); failed != 0) return failed;
            return ENOSPC;
        },
        error));
    EXPECT_EQ(error, ENOSPC);
    EXPECT_EQ(ReadWholeFile(file_), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"data.bin"});

    // An exception passes on as it was raised.
    EXPECT_EQ(MessageOf<EConvertError>([&] {
                  WriteFileSafely(file_, [&](TStream& stream) {
                      stream.WriteBuffer(part.data(), int64_t(part.size()));
                      throw EConvertError("not a number");
                  });
              }),
              "not a number");
    EXPECT_EQ(ReadWholeFile(file_), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"data.bin"});
}

TEST_F(SafeFileWriteTest, NoFileNameAndAFolderAreRefused)
{
    fs::create_directory(temp_.Path() / "folder");
    struct Case {
        std::string name;
        int error;
    };
    const Case cases[] = {{"", ENOENT}, {temp_.PathOf("folder"), EISDIR}, {temp_.PathOf("none/data.bin"), ENOENT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int error = 0;
        bool filled = false;
        EXPECT_FALSE(TryWriteFileSafely(
            c.name,
            [&](int) {
                filled = true;
                return 0;
            },
            error));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(filled);
    }
    EXPECT_TRUE(fs::is_directory(temp_.Path() / "folder"));
    EXPECT_EQ(Entries(), std::vector<std::string>{"folder"});
}

// The stream buffers small writes and passes large ones through; the bytes arrive in order.
TEST_F(SafeFileWriteTest, StreamFillWritesEveryByteInOrder)
{
    std::string expected;
    WriteFileSafely(file_, [&](TStream& stream) {
        for (int i = 0; i < 3; ++i) {
            const std::string small(1000, char('a' + i));
            const std::string large(70000, char('A' + i));
            stream.WriteBuffer(small.data(), int64_t(small.size()));
            stream.WriteBuffer(large.data(), int64_t(large.size()));
            expected += small + large;
            EXPECT_EQ(stream.Position(), int64_t(expected.size()));
        }
    });
    EXPECT_EQ(ReadWholeFile(file_), expected);
    EXPECT_EQ(Entries(), std::vector<std::string>{"data.bin"});
}

TEST_F(SafeFileWriteTest, ANewFileGetsWhatTheUmaskLeaves)
{
    const mode_t saved = ::umask(027);
    WriteFileSafely(file_, std::string_view("new"));
    ::umask(saved);
    struct stat st {};
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadWholeFile(file_), "new");
}

// The mode is the writer's: a file someone put in place open to all lends none of that, while a
// file kept closed (a secret's) stays closed.
TEST_F(SafeFileWriteTest, AReplacedFileCanNarrowTheModeButNeverWidenIt)
{
    struct Case {
        mode_t old;
        mode_t written;
    };
    const Case cases[] = {{0777, 0640}, {04666, 0640}, {0600, 0600}, {0644, 0640}, {0400, 0400}};
    const mode_t saved = ::umask(027);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old);
        temp_.WriteFile("data.bin", "planted");
        ASSERT_EQ(::chmod(file_.c_str(), c.old), 0);
        WriteFileSafely(file_, std::string_view("ours"));
        struct stat st {};
        ASSERT_EQ(::stat(file_.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.written);
        EXPECT_EQ(ReadWholeFile(file_), "ours");
    }
    ::umask(saved);
}

// Written into the folder held open: a folder moved away and replaced by a link meanwhile still
// gets the file, and the link's target nothing.
TEST_F(SafeFileWriteTest, AFolderHeldOpenGetsTheFileWhateverItsNameNowNames)
{
    fs::create_directory(temp_.Path() / "real");
    fs::create_directory(temp_.Path() / "elsewhere");
    const int folder = ::open(temp_.PathOf("real").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    fs::rename(temp_.Path() / "real", temp_.Path() / "moved");
    fs::create_directory_symlink(temp_.Path() / "elsewhere", temp_.Path() / "real");
    int error = 0;
    const std::string content = "content";
    EXPECT_TRUE(TryWriteFileSafelyAt(
        folder, "data.bin", [&](int fd) { return WriteAllBytes(fd, content.data(), content.size()); }, error));
    ::close(folder);
    EXPECT_EQ(ReadWholeFile(temp_.PathOf("moved/data.bin")), content);
    EXPECT_TRUE(fs::is_empty(temp_.Path() / "elsewhere"));
    EXPECT_FALSE(TryWriteFileSafelyAt(AT_FDCWD, "a/b", [](int) { return 0; }, error));
    EXPECT_EQ(error, EINVAL);
}

}  // namespace
}  // namespace orbenta
