// The import dialog's file list on its own: the sort texts of the four modes, the natural order,
// and the listing of a folder, which leaves out what is no plain file and a file a program still
// has open for writing until it is closed (the kernel's own view, no waiting).
#include "exchange/import/ImportFileList.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "exchange/import/FolderWatch.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

// Checks the import list in two steps that the dialog combines: ListImportFolder gathers the items
// and SortImportItems orders them. The sort tests build items by hand and need no disk, while the
// listing test works on a temporary folder with real files. Listed items are sorted before they
// are compared, since a folder gives its entries in no fixed order.
std::vector<std::string> ImportFileNames(const std::vector<TImportFileItem>& Items)
{
    std::vector<std::string> names;
    for (const TImportFileItem& item : Items) names.push_back(item.Name);
    return names;
}

// Key is the name unchanged, unlike in a real listing, where it is in lower case.
TImportFileItem ImportFileNamed(const std::string& Name, int64_t Size, TDateTime Date)
{
    TImportFileItem item;
    item.Name = Name;
    item.Key = Name;
    item.Size = Size;
    item.Date = Date;
    return item;
}

// The size is padded with zeros to 16 digits, so texts of different sizes line up digit by digit.
// The name follows the date or size and so decides between equal ones.
TEST(ImportFileListTest, EachSortModeHasItsText)
{
    const TImportFileItem item = ImportFileNamed("scan 7.jpg", 1234, EncodeDateTime(2024, 3, 9, 14, 5, 6, 0));
    EXPECT_EQ("scan 7.jpg .jpg", ImportSortText(item, TImportSortMode::Name));
    EXPECT_EQ(".jpg scan 7.jpg", ImportSortText(item, TImportSortMode::Type));
    EXPECT_EQ("2024-03-09 14:05:06 scan 7.jpg .jpg", ImportSortText(item, TImportSortMode::Date));
    EXPECT_EQ("0000000000001234 scan 7.jpg .jpg", ImportSortText(item, TImportSortMode::Size));
}

// Digits compare as numbers, which puts "IMG2.jpg" before "img10.jpg". The second sort is
// descending; the sizes run 6, 5, 4, 3, 2, 1, which tells the two "a.jpg" items apart.
TEST(ImportFileListTest, NamesSortNaturallyWithoutRegardToCaseAndEqualTextsAllStay)
{
    std::vector<TImportFileItem> items{ImportFileNamed("img10.jpg", 1, 0), ImportFileNamed("IMG2.jpg", 2, 0),
                                       ImportFileNamed("img002.png", 3, 0), ImportFileNamed("a.jpg", 4, 0),
                                       ImportFileNamed("img1.jpg", 5, 0), ImportFileNamed("a.jpg", 6, 0)};
    SortImportItems(items, TImportSortMode::Name, false);
    EXPECT_EQ((std::vector<std::string>{"a.jpg", "a.jpg", "img1.jpg", "IMG2.jpg", "img002.png", "img10.jpg"}),
              ImportFileNames(items));
    SortImportItems(items, TImportSortMode::Size, true);
    EXPECT_EQ((std::vector<std::string>{"a.jpg", "img1.jpg", "a.jpg", "img002.png", "IMG2.jpg", "img10.jpg"}),
              ImportFileNames(items));
}

TEST(ImportFileListTest, AFolderListsItsImagesButNotWhatIsStillBeingWritten)
{
    testing_support::TTempFolder temp{"importlist"};
    const std::string folder = temp.Path().string();
    for (const char* name : {"IMG_1.JPG", "scan.png", "notes.txt", ".hidden.jpg"})
        std::ofstream(folder + "/" + name) << "x";
    // A directory and a symbolic link with image names: neither is a plain file, so they are
    // missing even from the later listing of all file types.
    fs::create_directory(folder + "/sub.jpg");
    fs::create_symlink(folder + "/scan.png", folder + "/link.png");
    // The descriptor is held open on purpose: "busy.jpg" counts as being written although no byte
    // is ever put into it. The streams above were closed at once, so "scan.png" does not.
    const int writer = open((folder + "/busy.jpg").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_LE(0, writer);
    EXPECT_TRUE(IsFileBeingWritten(folder + "/busy.jpg"));
    EXPECT_FALSE(IsFileBeingWritten(folder + "/scan.png"));

    std::vector<TImportFileItem> items = ListImportFolder(folder, "", false);
    SortImportItems(items, TImportSortMode::Name, false);
    EXPECT_EQ((std::vector<std::string>{"IMG_1.JPG", "scan.png"}), ImportFileNames(items));
    EXPECT_EQ("img_1.jpg", items[0].Key);
    // Closing is all that releases the file; the next listing shows it, still empty. That listing
    // takes all types, which adds "notes.txt" but not the hidden file.
    close(writer);
    items = ListImportFolder(folder, "", true);
    SortImportItems(items, TImportSortMode::Name, false);
    EXPECT_EQ((std::vector<std::string>{"busy.jpg", "IMG_1.JPG", "notes.txt", "scan.png"}), ImportFileNames(items));
    // A name as second argument limits the listing to that one file and matches whatever the case;
    // an empty one lists the whole folder.
    EXPECT_EQ(std::vector<std::string>{"IMG_1.JPG"}, ImportFileNames(ListImportFolder(folder, "img_1.jpg", false)));
    EXPECT_THROW(ListImportFolder(folder + "/missing", "", false), Exception);
}

}  // namespace
}  // namespace orbenta
