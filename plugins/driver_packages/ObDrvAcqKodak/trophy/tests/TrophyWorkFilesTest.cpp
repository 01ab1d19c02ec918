// The work folders and files the driver shares with the vendor's library: made fresh and marked,
// only a marked folder emptied and never through a link, files private and never through a link,
// and reported paths taken only inside their folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyWorkFiles.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

namespace fs = std::filesystem;

// The tests work on real files, folders and links below a temporary root and check both the answer
// and what is left on disk afterwards. Most of them set a link or an outside file as a trap and
// then make sure that its target is unchanged. ModeOf reads the permission bits for them. It uses
// lstat, so a link would report its own mode and not that of its target, and the mask removes the
// file type from the result.
mode_t ModeOf(const std::string& Path)
{
    struct stat info {};
    EXPECT_EQ(0, ::lstat(Path.c_str(), &info)) << Path;
    return info.st_mode & 07777;
}

TEST(TrophyWorkFilesTest, WorkFolderIsMadeMarkedAndEmptiedWithoutFollowingLinks)
{
    testing_support::TTempFolder root("trophy-work");
    const std::string folder = root.PathOf("a/b/TrophyAcq");
    // Neither a nor b exists yet, so the missing parents have to be made as well.
    PrepareTrophyWorkFolder(folder);
    EXPECT_EQ(0700u, ModeOf(folder));
    EXPECT_TRUE(fs::is_regular_file(folder + "/" + TrophyWorkFolderMark));

    // These files lie outside the work folder and are reached from it only through the links made
    // below.
    const std::string outside = root.WriteFile("outside.txt", "keep");
    fs::create_directories(root.PathOf("outside-folder"));
    root.WriteFile("outside-folder/inner.txt", "keep");
    std::ofstream(folder + "/image.dcm") << "x";
    fs::create_directories(folder + "/sub/deeper");
    std::ofstream(folder + "/sub/deeper/f") << "x";
    fs::create_symlink(outside, folder + "/link-to-file");
    fs::create_directory_symlink(root.PathOf("outside-folder"), folder + "/link-to-folder");

    // The second call finds the mark of the first one, and that allows it to empty the folder.
    PrepareTrophyWorkFolder(folder);
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
    // One entry is left, the mark. The nested folders are gone, and so are both links, while their
    // targets are checked next.
    EXPECT_EQ(std::vector<std::string>{TrophyWorkFolderMark}, left);
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(root.PathOf("outside-folder/inner.txt")));
}

TEST(TrophyWorkFilesTest, UnmarkedFolderOrLinkIsRefusedAndKept)
{
    testing_support::TTempFolder root("trophy-work");
    const std::string unmarked = root.PathOf("TrophyAcq");
    fs::create_directories(unmarked);
    root.WriteFile("TrophyAcq/precious.dcm", "x");
    const std::string link = root.PathOf("TrophyReconstruction");
    fs::create_directory_symlink(unmarked, link);
    // A marked folder reached through a link is not ours either.
    std::ofstream(unmarked + "/" + TrophyWorkFolderMark) << "";
    // The target carries the mark at this point, so the refusal can only come from the link.
    for (const std::string& folder : {link}) {
        try {
            PrepareTrophyWorkFolder(folder);
            ADD_FAILURE() << folder;
        } catch (const Exception& e) {
            // Only the start of the message is fixed; the reason after the colon is left open.
            EXPECT_EQ(0u, e.Message.find("Error creating directory \"" + folder + "\": ")) << e.Message;
        }
    }
    // Now the real folder is tried without its mark. This is the other ground for refusal, with no
    // link involved.
    fs::remove(unmarked + "/" + TrophyWorkFolderMark);
    EXPECT_THROW(PrepareTrophyWorkFolder(unmarked), Exception);
    // Checked after both attempts: a refusal has to come before anything is deleted.
    EXPECT_TRUE(fs::exists(root.PathOf("TrophyAcq/precious.dcm")));
}

TEST(TrophyWorkFilesTest, PrivateFilesAreWrittenAndReadNeverThroughALink)
{
    testing_support::TTempFolder root("trophy-work");
    std::string error;
    const std::string file = root.PathOf("Input.xml");
    ASSERT_TRUE(WritePrivateFile(file, "<a/>\r\n", error)) << error;
    EXPECT_EQ(0600u, ModeOf(file));
    // The line end has to come back byte for byte. The fallback text differs from the content, so
    // a failed read cannot pass for a good one.
    EXPECT_EQ("<a/>\r\n", ReadPrivateFile(file).value_or("none"));

    const std::string target = root.WriteFile("target.txt", "target");
    const std::string link = root.PathOf("Output.xml");
    fs::create_symlink(target, link);
    // Writing to a link fails; the link is neither followed nor replaced by a new file.
    EXPECT_FALSE(WritePrivateFile(link, "overwritten", error));
    EXPECT_FALSE(ReadPrivateFile(link).has_value());
    // The target can be read under its own name, so the failed read above was due to the link, and
    // its content shows that nothing was written through it.
    EXPECT_EQ("target", ReadPrivateFile(target).value_or(""));
    // A missing file gives an empty optional and no exception.
    EXPECT_FALSE(ReadPrivateFile(root.PathOf("missing.xml")).has_value());
}

TEST(TrophyWorkFilesTest, ReportedPathsCountOnlyInsideTheirFolder)
{
    testing_support::TTempFolder root("trophy-work");
    const std::string folder = root.PathOf("out");
    fs::create_directories(folder + "/sub");
    const std::string inside = root.WriteFile("out/sub/1.dcm", "x");
    const std::string outside = root.WriteFile("secret.txt", "x");
    fs::create_symlink(outside, folder + "/link.dcm");
    fs::create_symlink(folder, root.PathOf("alias"));

    EXPECT_TRUE(IsRegularFileInside(inside, folder));
    EXPECT_FALSE(IsRegularFileInside(outside, folder));
    // This path begins with the folder's own path and yet leads out of it, so comparing the text
    // alone would not do.
    EXPECT_FALSE(IsRegularFileInside(folder + "/../secret.txt", folder));
    // The link lies inside the folder, but it is no regular file itself and its target is outside.
    EXPECT_FALSE(IsRegularFileInside(folder + "/link.dcm", folder));
    EXPECT_FALSE(IsRegularFileInside(folder + "/sub", folder));
    EXPECT_FALSE(IsRegularFileInside(folder + "/missing.dcm", folder));
    EXPECT_FALSE(IsRegularFileInside("relative.dcm", folder));
    // An empty folder name contains nothing; it does not stand for any place.
    EXPECT_FALSE(IsRegularFileInside(inside, ""));
    EXPECT_FALSE(IsRegularFileInside(root.PathOf("out-other/1.dcm"), folder));

    EXPECT_TRUE(IsFolderInside(folder + "/sub", folder));
    // Unlike a file, a folder counts as inside when it is the folder itself.
    EXPECT_TRUE(IsFolderInside(folder, folder));
    // The alias leads to the very same folder and is still refused, because the path given is a
    // link.
    EXPECT_FALSE(IsFolderInside(root.PathOf("alias"), folder)) << "a link";
    EXPECT_FALSE(IsFolderInside(root.Path().string(), folder));
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak
