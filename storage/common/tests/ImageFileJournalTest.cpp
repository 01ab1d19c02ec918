// The journal of the external image files' writers: the names it writes and reads back, and what
// it refuses from a damaged or planted journal.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "storage/common/ImageFileJournal.h"

namespace orbenta {
namespace {

using TKind = TImageFileJournal::TKind;

// One row of the name table: a path for ParsePendingFileName and the parts expected back. The loop
// leaves Target, Writer and Partial unread where IsPending is false.
struct TPendingNameCase {
    const char* Path;
    bool IsPending;
    const char* Target;
    const char* Writer;
    bool Partial;
};

TEST(ImageFileJournalNames, APendingNameTellsItsTargetWriterAndWhetherItIsComplete)
{
    // The accepted tails are a writer with a counter, as 00ab3f-3, or a single token without a
    // dash, as 7FFF12AB, which yields an empty writer. One more token and .tmp make either of them
    // partial. The refused rows lack one part each, or carry the mark in a directory.
    const TPendingNameCase cases[] = {
        {"/r/1/p/v1_{G}.img.pending-00ab3f-3", true, "/r/1/p/v1_{G}.img", "00ab3f", false},
        {"/r/1/p/v1_{G}_lt.img.pending-00ab3f-12.0A1B2C3D.tmp", true, "/r/1/p/v1_{G}_lt.img", "00ab3f", true},
        {"/r/1/p/v1_{G}.img.pending-7FFF12AB", true, "/r/1/p/v1_{G}.img", "", false},
        {"/r/1/p/v1_{G}.img.pending-7FFF12AB.0a1b2c3d.tmp", true, "/r/1/p/v1_{G}.img", "", true},
        {"/r/1/p/v1_{G}.img", false, "", "", false},
        {"/r/1/p/notes.txt.pending-ab-1", false, "", "", false},
        {"/r/1/p/v1_{G}.img.pending-xyz", false, "", "", false},
        {"/r/1/p/v1_{G}.img.pending-ab-", false, "", "", false},
        {"/r/1/p/v1_{G}.img.pending-ab-1.tmp", false, "", "", false},
        {"/r/1/p/.img.pending-ab-1", false, "", "", false},
        {"/r/1/x.img.pending-ab-1/v1.img", false, "", "", false},
    };
    for (const TPendingNameCase& c : cases) {
        SCOPED_TRACE(c.Path);
        const std::optional<TPendingFileName> name = ParsePendingFileName(c.Path);
        // ASSERT ends the test at the first path judged wrongly. A rightly refused path holds no
        // value to dereference, so the loop goes on.
        ASSERT_EQ(c.IsPending, name.has_value());
        if (!name) continue;
        EXPECT_EQ(c.Target, name->Target);
        EXPECT_EQ(c.Writer, name->WriterID);
        EXPECT_EQ(c.Partial, name->Partial);
    }
    EXPECT_EQ("/r/1/p/v1_{G}.img.pending-00ab-7", PendingFileName("/r/1/p/v1_{G}.img", "00ab", 7));
    EXPECT_EQ("/r/.writers/00ab.journal", ImageJournalFile("/r", "00ab"));
}

TEST(ImageFileJournalNames, AJournalReadsBackAndDropsWhatLiesOutsideTheRootOrIsCutShort)
{
    // Built for writer ab, the one the journal is parsed for below, and for the same target the
    // entry names in To; a Put entry has to match in both.
    const std::string put = PendingFileName("/r/1/p/v1_A.img", "ab", 1);
    const std::vector<TImageFileJournal::TEntry> kept = {
        {TKind::Put, put, "/r/1/p/v1_A.img", "17"},
        {TKind::Remove, "/r/1/p/v1_old.img", "", ""},
        {TKind::Rename, "/r/1/p/v2_X.img", "/r/1/p/v2_Y.img", ""},
        {TKind::Move, "/r/1/p/v3_M.img", "/r/2/q/v1_M.img", ""},
    };
    // The later entries leave the root, climb out of it with dots, lack an image's name, are
    // relative, lie in the journals' own directory or name the root itself.
    const std::vector<TImageFileJournal::TEntry> dropped = {
        {TKind::Put, PendingFileName("/r/1/p/v1_B.img", "other", 1), "/r/1/p/v1_B.img", "1"},  // another writer's
        {TKind::Put, PendingFileName("/r/1/p/v1_B.img", "ab", 2), "/r/1/p/v1_C.img", "1"},    // not its target
        {TKind::Remove, "/etc/v1_passwd.img", "", ""},
        {TKind::Remove, "/r/1/p/../../../home/v1_x.img", "", ""},
        {TKind::Remove, "/r/1/p/notes.txt", "", ""},
        {TKind::Remove, "relative/v1_x.img", "", ""},
        {TKind::Remove, "/r/.writers/v1_x.img", "", ""},
        {TKind::Rename, "/r/1/p/v2_X.img", "/tmp/v2_Y.img", ""},
        {TKind::Move, "/r", "/r/2/q/v1_M.img", ""},
    };
    std::string bytes;
    // Good and bad records alternate while there are good ones: four kept and nine dropped give K
    // D K D K D K D and five more D. A refused record must not swallow the one after it.
    for (size_t i = 0; i < std::max(kept.size(), dropped.size()); ++i) {
        if (i < kept.size()) bytes += JournalEntryRecord(kept[i]);
        if (i < dropped.size()) bytes += JournalEntryRecord(dropped[i]);
    }
    const TImageFileJournal uncommitted = ParseImageFileJournal(bytes, "/r", "ab");
    EXPECT_FALSE(uncommitted.CommitToken);
    // ASSERT, because the loop below indexes the parsed entries by the size of kept.
    ASSERT_EQ(kept.size(), uncommitted.Entries.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].Kind, uncommitted.Entries[i].Kind);
        EXPECT_EQ(kept[i].From, uncommitted.Entries[i].From);
        EXPECT_EQ(kept[i].To, uncommitted.Entries[i].To);
        EXPECT_EQ(kept[i].Row, uncommitted.Entries[i].Row);
    }

    const std::string committed = bytes + JournalCommitRecord("4711");
    EXPECT_EQ("4711", ParseImageFileJournal(committed, "/r", "ab").CommitToken.value_or("none"));
    EXPECT_EQ("none", ParseImageFileJournal(committed.substr(0, committed.size() - 1), "/r", "ab")
                          .CommitToken.value_or("none"))
        << "a token cut short is no token";
    // Three bytes off the end damage the second record, and the first still counts.
    const std::string cut = JournalEntryRecord(kept[0]) + JournalEntryRecord(kept[2]);
    EXPECT_EQ(1u, ParseImageFileJournal(cut.substr(0, cut.size() - 3), "/r", "ab").Entries.size());
    // The length is given because the text holds zero bytes: 7 letters and 3 bytes make 10.
    EXPECT_TRUE(ParseImageFileJournal(std::string("garbage\0\0\x01", 10), "/r", "ab").Entries.empty());
}

}  // namespace
}  // namespace orbenta
