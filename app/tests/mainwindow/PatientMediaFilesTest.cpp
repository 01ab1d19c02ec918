// The patient's file folder: listing, notes, copying in without replacing, deleting with the
// companion, and the rules that keep names from outside inside the folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/mainwindow/FileDatabasePage.h"
#include "app/mainwindow/PatientMediaFiles.h"
#include "app/mainwindow/StatusPages.h"
#include "model/records/TimeRangeList.h"
#include "platform/rtl/Exceptions.h"
#include "foundation/tests/TestSupport.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadWholeFile;

// A break ends a line rather than separating two, so a final break adds no empty line:
// "one\r\ntwo\r\n" gives two lines and "\r\n\r\n" gives two empty ones. "\r\n" counts as one
// break, and a lone "\r" or "\n" as one each. In "a\r\r\nb" the first "\r" ends "a" and the "\r\n"
// after it ends an empty line, hence three lines.
TEST(PatientMediaFilesTest, NotesTextsSplitIntoLinesAtEveryKindOfBreak)
{
    struct TCase {
        const char* Text;
        std::vector<std::string> Lines;
    };
    const TCase cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\ntwo\rthree", {"one", "two", "three"}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
    };
    for (const TCase& c : cases) EXPECT_EQ(c.Lines, ParseNotesText(c.Text)) << c.Text;
}

TEST(PatientMediaFilesTest, OnlyPlainFileNamesNameAFileOfTheFolder)
{
    // Dots within a longer name do no harm, so "..x" and "x.." pass; a check that merely searched
    // for ".." would fail here.
    for (const char* name : {"clip.wav", "a b.avi", ".hidden", "..x", "x.."}) EXPECT_TRUE(IsPlainFileName(name)) << name;
    for (const char* name : {"", ".", "..", "../x", "a/b", "/etc/passwd"}) EXPECT_FALSE(IsPlainFileName(name)) << name;
    EXPECT_EQ("/data/3/K12", PatientFolderOf("/data", 3, "K12"));
    // A trailing slash on the root must not double up, so both spellings of the root give the same
    // path text.
    EXPECT_EQ("/data/3/K12", PatientFolderOf("/data/", 3, "K12"));
    // The empty string is the refusal. Joined without the check, "../../etc" would give
    // "/data/3/../../etc", which resolves to "/etc".
    for (const char* name : {"", "..", "../../etc", "a/b"}) EXPECT_EQ("", PatientFolderOf("/data", 3, name)) << name;
    // Without a root the result is empty too, instead of a path that starts at the file system's
    // root or the working directory.
    EXPECT_EQ("", PatientFolderOf("", 3, "K12"));
}

TEST(PatientMediaFilesTest, TheListLeavesOutCompanionsHiddenFilesFoldersAndLinks)
{
    testing_support::TTempFolder temp("media-list");
    const std::string folder = temp.PathOf("patient");
    fs::create_directories(folder + "/sub");
    testing_support::TTempFolder other("media-other");
    for (const char* name : {"a.avi", "b.AVI", "c.wav", "d.Mov", "e.txt", ".hidden"})
        testing_support::WriteWholeFile(folder + "/" + name, name);
    testing_support::WriteWholeFile(folder + "/a.vtx", "note of a\r\n");
    // The upper-case extension and the absence of an "x" media file show that a companion is left
    // out whatever its case and whether or not it has a partner.
    testing_support::WriteWholeFile(folder + "/x.VTX", "lone companion");
    // The link carries a listable extension, so it is its being a link that keeps it out.
    fs::create_symlink(other.WriteFile("secret", "s"), folder + "/link.wav");
    std::vector<std::string> errors;
    const std::vector<TFileDbItem> items = ListPatientMediaFiles(folder, errors);
    std::map<std::string, int32_t> kinds;
    for (const TFileDbItem& item : items) kinds[item.Name] = item.Kind;
    // The kind follows the extension without regard to case: "b.AVI" gets the same 3 as "a.avi",
    // and "d.Mov" gets 2. A text file is still listed, with kind 0.
    EXPECT_EQ((std::map<std::string, int32_t>{{"a.avi", 3}, {"b.AVI", 3}, {"c.wav", 1}, {"d.Mov", 2}, {"e.txt", 0}}),
              kinds);
    for (const TFileDbItem& item : items) {
        EXPECT_EQ(item.Name == "a.avi" ? std::vector<std::string>{"note of a"} : std::vector<std::string>{},
                  item.Notes)
            << item.Name;
        EXPECT_EQ(folder + "/" + item.Name, item.Path);
        EXPECT_NE(0, item.DateTime);
    }
    EXPECT_TRUE(errors.empty());
    // A folder that does not exist gives an empty list instead of an exception.
    EXPECT_TRUE(ListPatientMediaFiles(temp.PathOf("missing"), errors).empty());
}

TEST(PatientMediaFilesTest, TheNewestFileComesFirst)
{
    testing_support::TTempFolder temp("media-order");
    const auto now = fs::file_time_type::clock::now();
    const std::pair<const char*, int> files[] = {{"old.txt", -3000}, {"new.txt", 0}, {"mid.txt", -1000}};
    for (const auto& [name, age] : files) {
        const std::string path = temp.WriteFile(name, "x");
        // The times are set by hand because files written in quick succession could share one. The
        // expected order differs from both the order of creation and the alphabetical one, so
        // neither can pass for sorting by time.
        fs::last_write_time(path, now + std::chrono::seconds(age));
    }
    std::vector<std::string> errors;
    std::vector<std::string> names;
    for (const TFileDbItem& item : ListPatientMediaFiles(temp.Path().string(), errors)) names.push_back(item.Name);
    EXPECT_EQ((std::vector<std::string>{"new.txt", "mid.txt", "old.txt"}), names);
}

TEST(PatientMediaFilesTest, ACompanionThatIsALinkOrTooBigIsNotRead)
{
    testing_support::TTempFolder temp("media-notes");
    testing_support::TTempFolder other("media-notes-other");
    const std::string clip = temp.WriteFile("clip.wav", "RIFF");
    fs::create_symlink(other.WriteFile("private.txt", "secret\n"), temp.PathOf("clip.vtx"));
    // Read directly, a refused companion throws; the listing below meets the same link but turns
    // it into one entry in errors and keeps the clip with empty notes, so a bad companion does not
    // hide its media file.
    EXPECT_THROW(ReadItemNotes(clip), EFOpenError);
    std::vector<std::string> errors;
    const std::vector<TFileDbItem> items = ListPatientMediaFiles(temp.Path().string(), errors);
    ASSERT_EQ(1u, items.size());
    EXPECT_TRUE(items[0].Notes.empty());
    EXPECT_EQ(1u, errors.size());

    const std::string big = temp.WriteFile("big.avi", "x");
    // One byte over the limit is the smallest size that has to be refused.
    temp.WriteFile("big.vtx", std::string(MaxNotesFileBytes + 1, 'n'));
    EXPECT_THROW(ReadItemNotes(big), EFOpenError);
}

TEST(PatientMediaFilesTest, NotesAreWrittenToTheCompanionAndReadBack)
{
    testing_support::TTempFolder temp("media-write");
    TFileDbItem item;
    item.Path = temp.WriteFile("Clip 1.wav", "RIFF");
    item.Notes = {"first", "", "third"};
    WriteItemNotes(item);
    // The last line gets its "\r\n" as well, and the empty one becomes a bare "\r\n".
    // ParseNotesText treats a break as the end of a line, so this form reads back as the same
    // three lines.
    EXPECT_EQ("first\r\n\r\nthird\r\n", ReadWholeFile(temp.PathOf("Clip 1.vtx")));
    EXPECT_EQ(item.Notes, ReadItemNotes(item.Path));
}

TEST(PatientMediaFilesTest, CopyingNeverReplacesAFileOrFollowsALink)
{
    testing_support::TTempFolder temp("media-copy");
    const std::string folder = temp.PathOf("data/1/K12");
    const std::string source = temp.WriteFile("clip.wav", "new bytes");
    std::string target, error;
    // The folder is made with its parents.
    ASSERT_EQ(TCopyResult::Copied, CopyFileToFolder(source, folder, target, error)) << error;
    EXPECT_EQ(folder + "/clip.wav", target);
    EXPECT_EQ("new bytes", ReadWholeFile(target));

    // Different contents make a replacement visible, since the source still holds "new bytes".
    testing_support::WriteWholeFile(target, "the patient's own");
    EXPECT_EQ(TCopyResult::TargetExists, CopyFileToFolder(source, folder, target, error));
    EXPECT_EQ("the patient's own", ReadWholeFile(target));

    // A link in the target's place is not written through.
    const std::string outside = temp.WriteFile("outside.txt", "untouched");
    const std::string linked = temp.WriteFile("linked.wav", "payload");
    fs::create_symlink(outside, folder + "/linked.wav");
    // Which refusal comes back is left open; what counts is that the copy is not reported as done
    // and the link's destination keeps its text.
    EXPECT_NE(TCopyResult::Copied, CopyFileToFolder(linked, folder, target, error));
    EXPECT_EQ("untouched", ReadWholeFile(outside));

    // A folder or a missing file is no source.
    EXPECT_EQ(TCopyResult::Failed, CopyFileToFolder(temp.PathOf("data"), folder, target, error));
    EXPECT_EQ(TCopyResult::Failed, CopyFileToFolder(temp.PathOf("missing.wav"), folder, target, error));
    // A failed copy leaves no empty target behind.
    EXPECT_FALSE(fs::exists(folder + "/missing.wav"));
}

TEST(PatientMediaFilesTest, DeletingTakesTheCompanionAlongAndRefusesNamesOutsideTheFolder)
{
    testing_support::TTempFolder temp("media-delete");
    const std::string folder = temp.PathOf("patient");
    fs::create_directories(folder);
    testing_support::WriteWholeFile(folder + "/clip.wav", "RIFF");
    testing_support::WriteWholeFile(folder + "/clip.vtx", "notes");
    testing_support::WriteWholeFile(folder + "/alone.txt", "x");
    const std::string outside = temp.WriteFile("outside.txt", "keep");
    std::string error;
    EXPECT_TRUE(DeleteMediaFile(folder, "clip.wav", error)) << error;
    EXPECT_FALSE(fs::exists(folder + "/clip.wav"));
    EXPECT_FALSE(fs::exists(folder + "/clip.vtx"));
    // A file without a companion is deleted with success; the missing companion is no error.
    EXPECT_TRUE(DeleteMediaFile(folder, "alone.txt", error)) << error;
    // Joined to the folder, "." and "" would name the folder itself, ".." its parent and
    // "../outside.txt" a file that really exists, so the checks after the loop would show a
    // deletion.
    for (const char* name : {"..", "../outside.txt", ".", ""}) {
        EXPECT_FALSE(DeleteMediaFile(folder, name, error)) << name;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(folder));
    EXPECT_FALSE(DeleteMediaFile(folder, "missing.wav", error));
}

// Without a patient neither flag is set, whatever the mode. With one, modes 6 and 8 set the first
// flag and the other modes tried here set the second, never both.
TEST(PatientMediaFilesTest, DropsAreTakenByPageAndPatient)
{
    struct TCase {
        bool Patient;
        int32_t Mode;
        TDropAcceptance Expected;
    };
    const TCase cases[] = {
        {true, 6, {true, false}},  {true, 8, {true, false}},  {true, 0, {false, true}}, {true, 1, {false, true}},
        {true, 2, {false, true}},  {true, 10, {false, true}}, {false, 6, {false, false}}, {false, 0, {false, false}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.Expected, DropAcceptance(c.Patient, c.Mode)) << c.Patient << " " << c.Mode;
}

TEST(StatusPagesRulesTest, ANewRangeTakesThisYearThenTheYearBeforeTheLastEnd)
{
    TTimeRangeList ranges(0);
    EXPECT_EQ(2026, NewTimeRangeYear(ranges, 2026));
    // The fraction is the time of day, so 0.99 is about 23:45 on 31 December. The end still falls
    // in 2019, and the year before it is 2018.
    ranges.Add()->SetRangeEnd(EncodeDate(2019, 12, 31) + 0.99);
    EXPECT_EQ(2018, NewTimeRangeYear(ranges, 2026));
    ranges.Add()->SetRangeEnd(EncodeDate(2030, 1, 1));
    // The year passed in counts only while the list is empty: an end in 2030 gives 2029, although
    // that lies after 2026.
    EXPECT_EQ(2029, NewTimeRangeYear(ranges, 2026));
}

TEST(StatusPagesRulesTest, OnlyTheFiveImageModesGiveAClass)
{
    // No class is -1, not 0, because 0 is the class of mode 1. The classes of modes 3 to 5 do not
    // rise with the mode, so they cannot be computed from it by a simple step.
    const std::pair<int32_t, int32_t> modes[] = {{0, -1}, {1, 0},     {2, 10000}, {3, 21000}, {4, 22000},
                                                 {5, 20000}, {6, -1}, {7, -1},    {8, -1},    {10, -1}};
    for (const auto& [mode, cls] : modes) EXPECT_EQ(cls, ToothClassOfMode(mode)) << mode;
}

}  // namespace
}  // namespace orbenta
