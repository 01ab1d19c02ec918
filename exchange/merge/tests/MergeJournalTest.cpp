// The merge journal's text form and file: what is written comes back, and a damaged or planted
// file in the shared locks folder is refused with a clear message.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "exchange/merge/MergeJournal.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {

namespace {

// Fills the journal with values that are hard to keep in a line-based text: spaces, a percent
// sign, a tab, a line end and empty strings.
TMergeJournal SampleMergeJournal()
{
    TMergeJournal journal;
    journal.Operation = TMergeOperation::Execute;
    journal.State = 6;
    journal.ClinicID = 3;
    journal.FdbPath = "/srv/orbenta files/";
    journal.DestinationID = "D 9%";
    journal.DestinationKey = "14";
    journal.Deleting = true;
    journal.DbLocks = {"12=A1", "13=B\t2"};
    // The empty second entry must come back as an entry, not vanish, so the list still has two
    // elements.
    journal.FdbLocks = {"A1", ""};
    journal.DbActions = {{0, "", "", ""}, {1, "14", "77", "{GUID}"}};
    TCtRecordingMoved move;
    move.SourceName = "A1_merge";
    move.NewFolderName = "{NEW}";
    move.OldFolderName = "rec 1\n";
    move.DriverIndex = 2;
    move.SourceFolder = "/f/3/A1_merge";
    move.DestinationFolder = "/f/3/D 9%";
    journal.CtMoves = {move};
    journal.FolderRoot.Destination = "/f/3/D 9%/";
    // The tree goes two levels down and back up: sub is at depth 1, x.txt and deep at depth 2,
    // then a.jpg at depth 1 again. A reader that does not return to the parent level would hang
    // a.jpg below sub. The deep folder has to be added before sub is copied into the root's
    // children.
    TFdbMergeItem sub{true, "/f/3/A1_merge/sub/", "/f/3/D/sub/", {{false, "/f/3/A1_merge/sub/x.txt", "/f/3/D/sub/x.txt", {}}}};
    sub.Children.push_back({true, "/f/3/A1_merge/sub/deep/", "/f/3/D/sub/deep/", {}});
    journal.FolderRoot.Children = {sub, {false, "/f/3/A1_merge/a.jpg", "/f/3/D/a_1_2.jpg", {}}};
    return journal;
}

// Compares two trees item by item, in order. The size assertion returns from this call before the
// loop could index past the shorter list.
void ExpectSameFolderItems(const TFdbMergeItem& A, const TFdbMergeItem& B)
{
    EXPECT_EQ(A.IsFolder, B.IsFolder);
    EXPECT_EQ(A.Source, B.Source);
    EXPECT_EQ(A.Destination, B.Destination);
    ASSERT_EQ(A.Children.size(), B.Children.size());
    for (size_t i = 0; i < A.Children.size(); ++i) ExpectSameFolderItems(A.Children[i], B.Children[i]);
}

}  // namespace

TEST(MergeJournal, TextComesBackAsWritten)
{
    const TMergeJournal journal = SampleMergeJournal();
    const std::string text = MergeJournalText(journal);
    EXPECT_EQ(std::string::npos, text.find('\t')) << "control characters are escaped";
    const TMergeJournal back = ReadMergeJournalText(text);
    EXPECT_EQ(journal.Operation, back.Operation);
    EXPECT_EQ(journal.State, back.State);
    EXPECT_EQ(journal.ClinicID, back.ClinicID);
    EXPECT_EQ(journal.FdbPath, back.FdbPath);
    EXPECT_EQ(journal.DestinationID, back.DestinationID);
    EXPECT_EQ(journal.DestinationKey, back.DestinationKey);
    EXPECT_EQ(journal.Deleting, back.Deleting);
    EXPECT_EQ(journal.DbLocks, back.DbLocks);
    EXPECT_EQ(journal.FdbLocks, back.FdbLocks);
    // An assertion rather than an expectation, since the next lines index into the list.
    ASSERT_EQ(2u, back.DbActions.size());
    EXPECT_EQ(1, back.DbActions[1].Kind);
    EXPECT_EQ("77", back.DbActions[1].ImageId);
    EXPECT_EQ("{GUID}", back.DbActions[1].ImageGuid);
    ASSERT_EQ(1u, back.CtMoves.size());
    EXPECT_EQ("rec 1\n", back.CtMoves[0].OldFolderName);
    EXPECT_EQ(2, back.CtMoves[0].DriverIndex);
    EXPECT_EQ("/f/3/D 9%", back.CtMoves[0].DestinationFolder);
    ExpectSameFolderItems(journal.FolderRoot, back.FolderRoot);
    // Writing the journal that was read must give identical text, which also covers written fields
    // not compared above, such as the SourceName of a move.
    EXPECT_EQ(text, MergeJournalText(back));
}

TEST(MergeJournal, DamagedTextsAreRefused)
{
    const std::string head = "OBMERGEJOURNAL 1\n";
    // Each text breaks one rule, and the exact message shows which check refused it. For example,
    // 99999999999 is all digits but exceeds the 32-bit maximum of 2147483647, while 1x has a
    // character left after the number. The depth cases cover a first item that skips level 1, and
    // an item placed below a file, which cannot have children.
    const struct {
        std::string Text;
        const char* Message;
    } cases[] = {
        {"", "Merge journal cut short"},
        {"OBMERGEJOURNAL 2\nend\n", "Not a merge journal"},
        {head, "Merge journal cut short"},
        {head + "end", "Merge journal damaged in line 2: no line end"},
        {head + "end\nop 1\n", "Merge journal damaged in line 3: text after the end"},
        {head + "op 5\nend\n", "Merge journal damaged in line 2: unknown operation"},
        {head + "state 11\nend\n", "Merge journal damaged in line 2: unknown state"},
        {head + "clinic 1x\nend\n", "Merge journal damaged in line 2: bad number"},
        {head + "clinic 99999999999\nend\n", "Merge journal damaged in line 2: bad number"},
        {head + "dblock a b\nend\n", "Merge journal damaged in line 2: wrong field count"},
        {head + "dblock a%2\nend\n", "Merge journal damaged in line 2: cut escape"},
        {head + "dblock a%zz\nend\n", "Merge journal damaged in line 2: bad escape"},
        {head + "db 2 a b c\nend\n", "Merge journal damaged in line 2: unknown action"},
        {head + "ct -1 a b c d e\nend\n", "Merge journal damaged in line 2: bad driver"},
        {head + "item 2 F a b\nend\n", "Merge journal damaged in line 2: bad depth"},
        {head + "item 1 f a b\nitem 2 f c d\nend\n", "Merge journal damaged in line 3: bad depth"},
        {head + "item 1 X a b\nend\n", "Merge journal damaged in line 2: bad item kind"},
        {head + "deleting 2\nend\n", "Merge journal damaged in line 2: bad flag"},
        {head + "sudo rm\nend\n", "Merge journal damaged in line 2: unknown record"},
    };
    // A text that is wrongly accepted is reported without ending the loop, so the remaining cases
    // still run. An exception of another type is not caught here and fails the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        try {
            ReadMergeJournalText(c.Text);
            ADD_FAILURE() << "read";
        } catch (const EMergeJournalError& e) {
            EXPECT_EQ(c.Message, e.Message);
        }
    }
}

TEST(MergeJournal, FileIsWrittenByRenameAndReadOnlyWhenRegularAndSmall)
{
    namespace fs = std::filesystem;
    testing_support::TTempFolder folder("merge-journal");
    const std::string file = (folder.Path() / "mergepat.journal").string();
    // A missing file is the normal case of no interrupted merge, so it gives an empty result and
    // not an exception.
    EXPECT_FALSE(LoadMergeJournal(file).has_value());
    SaveMergeJournal(file, SampleMergeJournal());
    // The second save has to replace an existing file; the first only creates one.
    SaveMergeJournal(file, SampleMergeJournal());
    EXPECT_FALSE(fs::exists(file + ".tmp"));
    ASSERT_TRUE(LoadMergeJournal(file).has_value());
    EXPECT_EQ("D 9%", LoadMergeJournal(file)->DestinationID);
    // The mode must match exactly. Under a umask of 022, merely creating the file with 0660 would
    // give 0640 and fail here.
    EXPECT_EQ(fs::perms(0660), fs::status(file).permissions() & fs::perms::all);

    // A link planted in the shared folder is not followed, a folder or an oversized file not read.
    const std::string link = (folder.Path() / "link.journal").string();
    // The link leads to the valid journal just read, so a refusal can only come from its being a
    // link.
    fs::create_symlink(file, link);
    EXPECT_THROW(LoadMergeJournal(link), EMergeJournalError);
    fs::create_directory(folder.Path() / "dir.journal");
    EXPECT_THROW(LoadMergeJournal((folder.Path() / "dir.journal").string()), EMergeJournalError);
    const std::string big = (folder.Path() / "big.journal").string();
    // Created empty first because resize_file needs an existing file; it is then extended to one
    // byte over the limit.
    std::ofstream(big).close();
    fs::resize_file(big, MergeJournalMaxBytes + 1);
    EXPECT_THROW(LoadMergeJournal(big), EMergeJournalError);

    RemoveMergeJournal(file);
    // Removing a journal that is already gone must not throw.
    RemoveMergeJournal(file);
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace orbenta
