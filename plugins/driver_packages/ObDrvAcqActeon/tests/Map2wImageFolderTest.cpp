// The image folder MAP2W writes into: made private below the user's data folder without following
// links, emptied of its files only, and watched tick by tick so that an information file is
// reported once, only after it stood still, and a new time of a reported one is only named.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/tests/TestSupport.h"
#include "plugins/driver_packages/ObDrvAcqActeon/Map2wImageFolder.h"

namespace orbenta::ObDrvAcqActeon {
namespace {

namespace fs = std::filesystem;
using testing_support::TTempFolder;

void WriteIn(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream(fs::path(folder) / name, std::ios::binary) << bytes;
}

void SetTime(const std::string& file, time_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

std::vector<std::string> Names(const TMap2wImageFolder::TScanResult& result)
{
    std::vector<std::string> names;
    for (const auto& info : result.NewImages) names.push_back(info->FileName);
    return names;
}

TEST(Map2wImageFolderTest, MadePrivateBelowTheDataFolder)
{
    const TTempFolder data("acteon-data");
    int error = 0;
    const auto folder = TMap2wImageFolder::Open(data.Path().string(), Map2wImageFolderName, error);
    ASSERT_NE(folder, nullptr) << error;
    EXPECT_EQ(folder->Path(), data.PathOf("Orbenta/Acteon/PsPix-2") + "/");
    EXPECT_EQ(fs::status(folder->Path()).permissions() & fs::perms::all, fs::perms::owner_all);
    // A folder that others could open is closed again.
    fs::permissions(folder->Path(), fs::perms::all);
    EXPECT_NE(TMap2wImageFolder::Open(data.Path().string(), Map2wImageFolderName, error), nullptr);
    EXPECT_EQ(fs::status(folder->Path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(Map2wImageFolderTest, LinkOnTheWayIsRefused)
{
    const TTempFolder data("acteon-data");
    const TTempFolder elsewhere("acteon-elsewhere");
    for (const char* link : {"Orbenta", "Orbenta/Acteon/PsPix-2"}) {
        SCOPED_TRACE(link);
        fs::remove_all(data.PathOf("Orbenta"));
        fs::create_directories(fs::path(data.PathOf(link)).parent_path());
        fs::create_directory_symlink(elsewhere.Path(), data.PathOf(link));
        int error = 0;
        EXPECT_EQ(TMap2wImageFolder::Open(data.Path().string(), Map2wImageFolderName, error), nullptr);
        EXPECT_NE(error, 0);
        EXPECT_TRUE(fs::is_empty(elsewhere.Path()));
    }
}

TEST(Map2wImageFolderTest, ClearDeletesOnlyTheFolderOwnFiles)
{
    const TTempFolder data("acteon-data");
    const TTempFolder elsewhere("acteon-elsewhere");
    int error = 0;
    const auto folder = TMap2wImageFolder::Open(data.Path().string(), Map2wImageFolderName, error);
    ASSERT_NE(folder, nullptr);
    const std::string outside = elsewhere.WriteFile("keep.bmp", "x");
    for (const char* name : {"a.nfo", "a.bmp", "notes.txt", ".hidden"}) WriteIn(folder->Path(), name, "x");
    fs::create_symlink(outside, folder->Path() + "link.bmp");
    fs::create_directory(folder->Path() + "sub");
    WriteIn(folder->Path() + "sub", "inner.nfo", "x");

    folder->Clear();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder->Path())) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"link.bmp", "sub"}));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(folder->Path() + "sub/inner.nfo"));
}

TEST(Map2wImageFolderTest, InformationFileReportedOnceAfterItStoodStill)
{
    const TTempFolder data("acteon-data");
    int error = 0;
    const auto folder = TMap2wImageFolder::Open(data.Path().string(), Map2wImageFolderName, error);
    ASSERT_NE(folder, nullptr);
    TImageDetectedList detected;
    const std::string nfo = folder->Path() + "img1.nfo";
    WriteIn(folder->Path(), "img1.nfo", "[acquisition]\nwidth=3\n");
    SetTime(nfo, 1000);
    // Not taken, not even looked at: other files, hidden ones, links and folders.
    WriteIn(folder->Path(), "img1.bmp", "BM");
    WriteIn(folder->Path(), ".img0.nfo", "[acquisition]\nwidth=1\n");
    fs::create_symlink(nfo, folder->Path() + "link.nfo");
    fs::create_directory(folder->Path() + "dir.nfo");

    EXPECT_TRUE(folder->Scan(detected).NewImages.empty());  // first seen: may still be written
    auto second = folder->Scan(detected);
    ASSERT_EQ(Names(second), std::vector<std::string>{"img1.nfo"});
    EXPECT_EQ(second.NewImages[0]->Width, 3);
    EXPECT_EQ(detected.Count(), 1U);
    EXPECT_TRUE(folder->Scan(detected).NewImages.empty());

    // Growing between ticks: held back until it stands still.
    WriteIn(folder->Path(), "img2.nfo", "[acquisition]\n");
    EXPECT_TRUE(folder->Scan(detected).NewImages.empty());
    WriteIn(folder->Path(), "img2.nfo", "[acquisition]\nwidth=4\n");
    EXPECT_TRUE(folder->Scan(detected).NewImages.empty());
    auto grown = folder->Scan(detected);
    ASSERT_EQ(Names(grown), std::vector<std::string>{"img2.nfo"});
    EXPECT_EQ(grown.NewImages[0]->Width, 4);

    // A new time of a reported file: named once, never reported as a new image.
    SetTime(nfo, 2000);
    EXPECT_TRUE(folder->Scan(detected).ChangedTimes.empty());
    auto changed = folder->Scan(detected);
    EXPECT_TRUE(changed.NewImages.empty());
    EXPECT_EQ(changed.ChangedTimes, std::vector<std::string>{"img1.nfo"});
    EXPECT_TRUE(folder->Scan(detected).ChangedTimes.empty());
    EXPECT_EQ(detected.Count(), 2U);
}

}  // namespace
}  // namespace orbenta::ObDrvAcqActeon
