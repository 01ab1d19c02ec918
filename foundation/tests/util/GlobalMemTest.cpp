/*
 * Exercises the helpers that move bytes between global memory blocks, buffers, streams and files.
 * Blocks are made from strings and read back as strings, so each check compares whole contents,
 * zero bytes included. A block handed out belongs to the test, which frees it with FreeGlobalMem;
 * that call also clears the handle. The file tests work in a temporary folder and count its
 * entries to show that saving leaves nothing extra behind. Errors are read from the log of a
 * TCoreTestDouble, which has to exist before the call that logs.
 */
#include "foundation/util/GlobalMem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/util/FileUtils.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

namespace orbenta {
namespace {

using testing_support::ReadWholeFile;

// Takes the length from GlobalSize rather than from a terminator, so embedded and trailing zeros
// count. The bytes are copied while the block is locked, because the pointer is only good until
// the unlock.
std::string BlockText(HGLOBAL h)
{
    const size_t size = GlobalSize(h);
    std::string text(static_cast<const char*>(GlobalLock(h)), size);
    GlobalUnlock(h);
    return text;
}

// The caller owns the block and has to free it. An empty text gives nullptr, because a buffer of
// zero bytes produces no block.
HGLOBAL BlockOf(const std::string& text)
{
    HGLOBAL h = nullptr;
    BufferToGlobalMem(text.data(), text.size(), h);
    return h;
}

class GlobalMemTest : public ::testing::Test {
protected:
    testing_support::TTempFolder temp_{"globalmem"};
    // Refers into temp_, so it has to be declared after it: members are initialized in the order
    // of declaration.
    const std::filesystem::path& folder_ = temp_.Path();
};

TEST_F(GlobalMemTest, CopiesAndBuffers)
{
    HGLOBAL h = BlockOf("hello");
    ASSERT_NE(nullptr, h);
    // A lock count of zero shows that filling the block released its lock again.
    EXPECT_EQ(0u, GlobalFlags(h) & GMEM_LOCKCOUNT);

    HGLOBAL copy = CopyGlobalMem(h);
    EXPECT_NE(h, copy);
    EXPECT_EQ("hello", BlockText(copy));
    FreeGlobalMem(copy);
    EXPECT_EQ(nullptr, copy);
    FreeGlobalMem(copy);  // nothing for none

    // The second argument is the number of bytes to take; 0 takes the whole block.
    HGLOBAL part = CopyGlobalMemEx(h, 3);
    EXPECT_EQ("hel", BlockText(part));
    FreeGlobalMem(part);
    HGLOBAL whole = CopyGlobalMemEx(h, 0);
    EXPECT_EQ("hello", BlockText(whole));
    // The copy is movable: it can be locked and grown.
    EXPECT_NE(nullptr, GlobalReAlloc(whole, 4096, GMEM_MOVEABLE));
    FreeGlobalMem(whole);
    // More than the block holds: the rest is zero, nothing is read beyond it.
    HGLOBAL longer = CopyGlobalMemEx(h, 8);
    // The length is passed explicitly, since a string built from the literal alone would end at
    // the first zero byte.
    EXPECT_EQ(std::string("hello\0\0\0", 8), BlockText(longer));
    FreeGlobalMem(longer);
    EXPECT_EQ(nullptr, CopyGlobalMemEx(nullptr, 0));
    EXPECT_EQ(0u, GlobalFlags(h) & GMEM_LOCKCOUNT);  // sources are left unlocked

    // Copying a block of size zero gives nullptr, whereas an empty stream or an empty file gives a
    // real block of size zero further down.
    HGLOBAL empty = GlobalAlloc(GHND, 0);
    EXPECT_EQ(nullptr, CopyGlobalMem(empty));
    GlobalFree(empty);

    // Starts with a live handle so that the reset to nullptr is visible. The block is not freed by
    // the call; h still owns it and releases it below.
    HGLOBAL none = h;
    BufferToGlobalMem("x", 0, none);
    EXPECT_EQ(nullptr, none);
    FreeGlobalMem(h);
}

TEST_F(GlobalMemTest, StreamToGlobalMemRewinds)
{
    TStringStream stream("stream content");
    // The position is at the end, so a copy that started from the current position would find
    // nothing to read.
    stream.Seek(0, TSeekOrigin::soEnd);
    HGLOBAL h = nullptr;
    StreamToGlobalMem(stream, h);
    EXPECT_EQ("stream content", BlockText(h));
    FreeGlobalMem(h);

    TStringStream empty;
    StreamToGlobalMem(empty, h);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(0u, GlobalSize(h));
    FreeGlobalMem(h);
}

// A stream that promises more than it holds (a file cut short while it is read, say).
class TShortStream : public TStringStream {
public:
    using TStringStream::TStringStream;
    // For "only this", 9 bytes long, this reports 19, and reading runs dry 10 bytes early.
    int64_t Size() override { return TStringStream::Size() + 10; }
};

TEST_F(GlobalMemTest, StreamToGlobalMemOfAShortStreamRaisesAndHandsOutNothing)
{
    TShortStream stream("only this");
    HGLOBAL h = BlockOf("earlier");
    // A second handle to the old block is needed: the call sets h to nullptr without freeing what
    // it pointed to.
    HGLOBAL earlier = h;
    try {
        StreamToGlobalMem(stream, h);
        ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
        EXPECT_EQ("Stream read error", e.Message);
    }
    EXPECT_EQ(nullptr, h);  // no half-filled block for the caller to free
    FreeGlobalMem(earlier);
}

TEST_F(GlobalMemTest, FileRoundTripKeepsContentAndDate)
{
    TCoreTestDouble core;
    std::string content(100000, '\0');
    // The factor 7 shares no divisor with 256, so the pattern runs through all 256 byte values,
    // zero included, before it repeats.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    HGLOBAL h = BlockOf(content);
    const std::string name = (folder_ / "image.jpg").string();
    const TDateTime date = EncodeDateTime(2021, 6, 15, 10, 30, 20, 0);
    // A count of 0 writes the whole block, and the date becomes the file's time, which the load
    // below reads back.
    ASSERT_TRUE(SaveGlobalMemToFile(name, h, 0, date));
    EXPECT_EQ(content, ReadWholeFile(name));
    EXPECT_EQ(1u, std::distance(std::filesystem::directory_iterator(folder_), {}));  // no temp file left

    int64_t size = 0;
    TDateTime fileDate = 0;
    HGLOBAL loaded = LoadFileToGlobalMem(name, size, fileDate);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(static_cast<int64_t>(content.size()), size);
    EXPECT_EQ(content, BlockText(loaded));
    // A TDateTime counts days and a day has 86400000 milliseconds, so the tolerance is half a
    // millisecond.
    EXPECT_NEAR(date, fileDate, 0.5 / 86400000.0);
    FreeGlobalMem(loaded);

    // A count writes only the first bytes and replaces the old file.
    ASSERT_TRUE(SaveGlobalMemToFile(name, h, 10, 0));
    EXPECT_EQ(content.substr(0, 10), ReadWholeFile(name));
    EXPECT_TRUE(core.Logs().empty());
    FreeGlobalMem(h);

    // size still held 100000 from the load above, so the 0 checked next proves that a failed load
    // resets it.
    EXPECT_EQ(nullptr, LoadFileToGlobalMem((folder_ / "missing").string(), size, fileDate));
    EXPECT_EQ(0, size);
    EXPECT_EQ(nullptr, LoadFileToGlobalMem(folder_.string(), size, fileDate));
    // The temporary stream creates the file and closes it at the end of the statement. An empty
    // file must load as a block of size 0, which sets it apart from the nullptr of a missing one.
    std::ofstream(folder_ / "empty");
    HGLOBAL empty = LoadFileToGlobalMem((folder_ / "empty").string(), size, fileDate);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, size);
    FreeGlobalMem(empty);
}

TEST_F(GlobalMemTest, FailedSaveReportsAndKeepsTheOldFile)
{
    TCoreTestDouble core;
    const std::string name = (folder_ / "old.jpg").string();
    std::ofstream(name) << "old content";
    HGLOBAL h = BlockOf("new");

    // More bytes than the block holds.
    EXPECT_FALSE(SaveGlobalMemToFile(name, h, 99, 0));
    // A folder nobody may write to.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Root ignores the permission bits, so the save would succeed and spoil the old content. The
    // number of errors expected below depends on this too.
    const bool canStillWrite = ::access(folder_.c_str(), W_OK) == 0;  // running as root
    if (!canStillWrite) {
        EXPECT_FALSE(SaveGlobalMemToFile(name, h, 0, 0));
    }
    // Write access has to return before the test ends, or the temporary folder could not be
    // emptied.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    EXPECT_EQ("old content", ReadWholeFile(name));
    EXPECT_EQ(1u, std::distance(std::filesystem::directory_iterator(folder_), {}));

    const auto errors = core.LogsAt(3);
    ASSERT_EQ(canStillWrite ? 1u : 2u, errors.size());
    EXPECT_EQ("Unexpected: Error writing image to file:\r\nInvalid argument\r\n\r\n" + name, errors[0]);
    if (!canStillWrite) {
        EXPECT_EQ("Unexpected: Error writing image to file:\r\nFile access denied.\r\n\r\n" + name, errors[1]);
    }

    // Into a missing folder.
    const std::string lost = (folder_ / "no" / "such.jpg").string();
    EXPECT_FALSE(SaveGlobalMemToFile(lost, h, 0, 0));
    // Takes the last entry, because the number of errors before it depends on canStillWrite.
    EXPECT_EQ("Unexpected: Error writing image to file:\r\nPath was not found.\r\n\r\n" + lost, core.LogsAt(3).back());
    FreeGlobalMem(h);
}

// Replacing an image keeps what the folder's users were allowed to do with it; a link in place of
// the name is replaced, never written through (in a folder others may write it could name any
// file of the user's).
TEST_F(GlobalMemTest, SaveKeepsPermissionsAndReplacesALinkNotItsTarget)
{
    TCoreTestDouble core;
    const std::string image = (folder_ / "image.jpg").string();
    const std::string link = (folder_ / "link.jpg").string();
    std::ofstream(image) << "old content";
    // 0640 differs from both the 0600 of mkstemp and the 0644 that the common umask of 022 yields,
    // so only a mode carried over from the old file passes.
    ASSERT_EQ(0, ::chmod(image.c_str(), 0640));
    std::filesystem::create_symlink(image, link);
    HGLOBAL h = BlockOf("new");

    ASSERT_TRUE(SaveGlobalMemToFile(image, h, 0, 0));
    EXPECT_EQ("new", ReadWholeFile(image));
    struct stat st {};
    ASSERT_EQ(0, ::stat(image.c_str(), &st));
    // The mask removes the file type bits that st_mode also holds.
    EXPECT_EQ(0640u, st.st_mode & 07777);
    HGLOBAL other = BlockOf("other");
    ASSERT_TRUE(SaveGlobalMemToFile(link, other, 0, 0));
    FreeGlobalMem(other);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ("other", ReadWholeFile(link));
    EXPECT_EQ("new", ReadWholeFile(image));
    // Two entries: the image and the regular file that took the place of the link.
    EXPECT_EQ(2u, std::distance(std::filesystem::directory_iterator(folder_), {}));
    EXPECT_TRUE(core.Logs().empty());
    FreeGlobalMem(h);
}

TEST(FreeMemAndNilTest, FreesAndClears)
{
    auto* p = static_cast<int*>(std::malloc(16));
    FreeMemAndNil(p);
    EXPECT_EQ(nullptr, p);
    // The pointer is null by now, and a second call has to accept that.
    FreeMemAndNil(p);
}

}  // namespace
}  // namespace orbenta
