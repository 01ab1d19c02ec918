// Another program's files in a folder, each taken only once it stood still between two looks, and
// only when it is a regular file of that folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "foundation/system/SettledFiles.h"
#include "foundation/tests/TestSupport.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::TTempFolder;

// Appends, creating the file if needed, so a second call makes it grow. The temporary stream
// closes at the end of the statement, and the bytes are in the file before the next look.
void WriteIn(const std::string& Folder, const std::string& Name, const std::string& Bytes)
{
    std::ofstream(fs::path(Folder) / Name, std::ios::binary | std::ios::app) << Bytes;
}

std::vector<std::string> Names(const std::vector<TSettledFile>& Files)
{
    std::vector<std::string> names;
    for (const TSettledFile& file : Files) names.push_back(file.Name);
    // A folder lists its entries in no fixed order. Sorting goes by byte, which puts "UPPER.DCM"
    // before "lower.dcm".
    std::sort(names.begin(), names.end());
    return names;
}

// The scan object remembers sizes between looks; each test gets a new fixture and so starts with
// nothing seen.
class SettledFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fd_ = ::open(folder_.Path().string().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override { ::close(fd_); }

    TTempFolder folder_{"settled"};
    int fd_ = -1;
    TSettledFileScan scan_{"*.dcm"};
};

TEST_F(SettledFilesTest, AFileCountsOnceItsSizeStoodStillFromOneLookToTheNext)
{
    WriteIn(folder_.Path().string(), "a.dcm", "half");
    EXPECT_TRUE(scan_.Scan(fd_).empty()) << "first seen: it may still be written";
    WriteIn(folder_.Path().string(), "a.dcm", " and the rest");
    EXPECT_TRUE(scan_.Scan(fd_).empty()) << "it grew since the last look";
    // The third look finds the size of the second again: 4 bytes, then 17, then 17.
    const std::vector<TSettledFile> settled = scan_.Scan(fd_);
    ASSERT_EQ(1u, settled.size());
    EXPECT_EQ("a.dcm", settled[0].Name);
    EXPECT_EQ(17, settled[0].Size);
    EXPECT_EQ(1u, scan_.Scan(fd_).size()) << "a settled file stays settled; its users tell what they took";

    scan_.Forget();
    EXPECT_TRUE(scan_.Scan(fd_).empty()) << "after Forget it must stand still once more";
    EXPECT_EQ(1u, scan_.Scan(fd_).size());
}

TEST_F(SettledFilesTest, OnlyRegularNotHiddenFilesMatchingTheMaskCount)
{
    TTempFolder elsewhere("settled-outside");
    const std::string outside = elsewhere.PathOf("outside.dcm");
    WriteIn(elsewhere.Path().string(), "outside.dcm", "elsewhere");
    // The target is a regular file with a fitting name, so being a link is the one reason to leave
    // it out.
    fs::create_symlink(outside, folder_.PathOf("link.dcm"));
    ASSERT_EQ(0, ::mkfifo(folder_.PathOf("pipe.dcm").c_str(), 0600));
    fs::create_directories(folder_.PathOf("folder.dcm"));
    WriteIn(folder_.Path().string(), ".hidden.dcm", "x");
    WriteIn(folder_.Path().string(), "other.txt", "x");
    // The mask "*.dcm" matches without regard to letter case.
    WriteIn(folder_.Path().string(), "UPPER.DCM", "x");
    WriteIn(folder_.Path().string(), "lower.dcm", "x");
    // A first look reports nothing yet; it is needed so that the second can.
    scan_.Scan(fd_);
    EXPECT_EQ((std::vector<std::string>{"UPPER.DCM", "lower.dcm"}), Names(scan_.Scan(fd_)));
}

TEST_F(SettledFilesTest, AFileReplacedByALinkNoLongerCounts)
{
    WriteIn(folder_.Path().string(), "a.dcm", "image");
    scan_.Scan(fd_);
    ASSERT_EQ(1u, scan_.Scan(fd_).size());
    fs::remove(folder_.PathOf("a.dcm"));
    fs::create_symlink("/etc/passwd", folder_.PathOf("a.dcm"));
    EXPECT_TRUE(scan_.Scan(fd_).empty());
    // A second look, because a link treated as a new file would settle just now.
    EXPECT_TRUE(scan_.Scan(fd_).empty());
}

TEST(FolderEntryNamesTest, ListsTheEntriesOfTheOpenFolderWithoutItsDots)
{
    TTempFolder folder("entries");
    WriteIn(folder.Path().string(), "one", "1");
    fs::create_directories(folder.PathOf("two"));
    const int fd = ::open(folder.Path().string().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::vector<std::string> names = FolderEntryNames(fd);
    std::sort(names.begin(), names.end());
    // Folders are listed as well, unlike in a scan.
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), names);
    ::close(fd);
    // An invalid descriptor gives an empty list.
    EXPECT_TRUE(FolderEntryNames(-1).empty());
}

}  // namespace
}  // namespace orbenta
