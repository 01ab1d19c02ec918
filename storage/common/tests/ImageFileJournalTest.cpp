// The journal of the external image files' writers: the names it writes and reads back, what it
// refuses from a damaged or planted journal, and how the next writer finishes what a dead one left
// (as the rows say) while a live writer's files stay untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/tests/TestSupport.h"
#include "platform/win/GlobalMemory.h"
#include "storage/common/ExternalImageFiles.h"
#include "storage/common/ImageFileJournal.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadWholeFile;
using TKind = TImageFileJournal::TKind;

struct TPendingNameCase {
    const char* Path;
    bool IsPending;
    const char* Target;
    const char* Writer;
    bool Partial;
};

TEST(ImageFileJournalNames, APendingNameTellsItsTargetWriterAndWhetherItIsComplete)
{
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
    const std::string put = PendingFileName("/r/1/p/v1_A.img", "ab", 1);
    const std::vector<TImageFileJournal::TEntry> kept = {
        {TKind::Put, put, "/r/1/p/v1_A.img", "17"},
        {TKind::Remove, "/r/1/p/v1_old.img", "", ""},
        {TKind::Rename, "/r/1/p/v2_X.img", "/r/1/p/v2_Y.img", ""},
        {TKind::Move, "/r/1/p/v3_M.img", "/r/2/q/v1_M.img", ""},
    };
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
    for (size_t i = 0; i < std::max(kept.size(), dropped.size()); ++i) {
        if (i < kept.size()) bytes += JournalEntryRecord(kept[i]);
        if (i < dropped.size()) bytes += JournalEntryRecord(dropped[i]);
    }
    const TImageFileJournal uncommitted = ParseImageFileJournal(bytes, "/r", "ab");
    EXPECT_FALSE(uncommitted.CommitToken);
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
    const std::string cut = JournalEntryRecord(kept[0]) + JournalEntryRecord(kept[2]);
    EXPECT_EQ(1u, ParseImageFileJournal(cut.substr(0, cut.size() - 3), "/r", "ab").Entries.size());
    EXPECT_TRUE(ParseImageFileJournal(std::string("garbage\0\0\x01", 10), "/r", "ab").Entries.empty());
}

// The database as a test sets it: the files its rows name, the rows the dead writer's transaction
// left as they are.
struct TFakeRows {
    std::set<std::string> Named;
    std::set<std::string> LeftBy;  // "<token>/<row>"
    int Questions = 0;

    TImageFileRows Rows()
    {
        TImageFileRows rows;
        rows.NamesFile = [this](const std::string& Target) {
            ++Questions;
            return Named.count(Target) != 0;
        };
        rows.LeftBy = [this](const std::string& Token, const std::string& Row) {
            ++Questions;
            return LeftBy.count(Token + "/" + Row) != 0;
        };
        rows.CommitToken = [] { return std::string("900"); };
        return rows;
    }
};

class ImageFileJournalTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(Folder()); }
    void TearDown() override
    {
        for (TDbImageBlob& blob : blobs) GlobalFree(blob.Handle);
    }
    const TDbImageBlob& Blob(const std::string& Bytes)
    {
        TDbImageBlob blob;
        blob.Kind = DbBlobImage;
        blob.Handle = GlobalAlloc(GHND, Bytes.size());
        std::memcpy(GlobalLock(blob.Handle), Bytes.data(), Bytes.size());
        GlobalUnlock(blob.Handle);
        blob.Size = static_cast<int32_t>(Bytes.size());
        return blobs.emplace_back(blob);
    }
    std::string Root() const { return temp.PathOf("Images"); }
    std::string Folder() const { return Root() + "/1/v12"; }
    std::string File(const std::string& Name) const { return Folder() + "/" + Name; }
    static void Put(const std::string& FileName, const std::string& Bytes) { std::ofstream(FileName) << Bytes; }
    // The names in Folder.
    std::set<std::string> Entries(const std::string& Folder) const
    {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(Folder)) names.insert(entry.path().filename());
        return names;
    }
    // A journal a dead writer left (no process holds it), with its records.
    void LeaveJournal(const std::string& Writer, const std::vector<TImageFileJournal::TEntry>& Entries,
                      std::optional<std::string> Token)
    {
        fs::create_directories(ImageJournalFolder(Root()));
        std::string bytes;
        for (const TImageFileJournal::TEntry& entry : Entries) bytes += JournalEntryRecord(entry);
        if (Token) bytes += JournalCommitRecord(*Token);
        std::ofstream(ImageJournalFile(Root(), Writer), std::ios::binary) << bytes;
    }
    std::string Pending(const std::string& Name, const std::string& Writer, int Sequence = 1) const
    {
        return PendingFileName(File(Name), Writer, Sequence);
    }
    // A commit as the connection runs it: outermost level 1 before, 0 after.
    static void Commit(TImageFileChanges& Changes, const std::function<void()>& Body = [] {})
    {
        int32_t depth = 1;
        Changes.CommitLevel(
            [&] {
                Body();
                depth = 0;
            },
            [&] { return depth; });
    }

    testing_support::TTempFolder temp{"imgjournal"};
    std::vector<TDbImageBlob> blobs;
    TFakeRows database;
};

TEST_F(ImageFileJournalTest, ADeadWritersCommittedStepsAreFinishedAndWhatNoRowNeedsGoes)
{
    const std::string writer = "0000dead";
    database.Named = {File("v1_A.img"), File("v3_C.img"), File("v4_D.img"), File("v6_F.img"), File("v7_H.img")};
    database.LeftBy = {"55/3"};
    Put(Pending("v1_A.img", writer, 1), "new A");  // an insert the row names
    Put(Pending("v2_B.img", writer, 2), "new B");  // an insert no row names
    Put(File("v3_C.img"), "old C");
    Put(Pending("v3_C.img", writer, 3), "new C");  // replaced in place, the row is the writer's
    Put(File("v4_D.img"), "old D");
    Put(Pending("v4_D.img", writer, 4), "new D");  // replaced in place, the row is not the writer's
    Put(File("v5_E.img"), "old GUID");             // to go: no row names it
    Put(File("v6_F.img"), "still named");          // to go, but a row names it
    Put(File("v7_G.img"), "renamed");              // a record-only rename the row made
    Put(Pending("v8_X.img", writer, 8), "not journaled yet");
    Put(Pending("v9_Y.img", writer, 9) + ".0a0b0c0d.tmp", "partial");
    Put(Pending("v1_A.img", "0000a11e", 1), "a live writer's?");  // no journal: a dead one's too
    LeaveJournal(writer,
                 {{TKind::Put, Pending("v1_A.img", writer, 1), File("v1_A.img"), "1"},
                  {TKind::Put, Pending("v2_B.img", writer, 2), File("v2_B.img"), "2"},
                  {TKind::Put, Pending("v3_C.img", writer, 3), File("v3_C.img"), "3"},
                  {TKind::Put, Pending("v4_D.img", writer, 4), File("v4_D.img"), "4"},
                  {TKind::Remove, File("v5_E.img"), "", ""},
                  {TKind::Remove, File("v6_F.img"), "", ""},
                  {TKind::Rename, File("v7_G.img"), File("v7_H.img"), ""}},
                 "55");

    TImageFileChanges next;
    next.SetJournal(Root(), database.Rows());
    next.FinishDeadWriters();
    EXPECT_EQ("new A", ReadWholeFile(File("v1_A.img")));
    EXPECT_EQ("new C", ReadWholeFile(File("v3_C.img")));
    EXPECT_EQ("old D", ReadWholeFile(File("v4_D.img")));
    EXPECT_EQ("still named", ReadWholeFile(File("v6_F.img")));
    EXPECT_EQ("renamed", ReadWholeFile(File("v7_H.img")));
    EXPECT_EQ((std::set<std::string>{"v1_A.img", "v3_C.img", "v4_D.img", "v6_F.img", "v7_H.img",
                                     fs::path(Pending("v1_A.img", "0000a11e", 1)).filename()}),
              Entries(Folder()))
        << "the writer's other pending files go with its journal";
    EXPECT_TRUE(Entries(ImageJournalFolder(Root())).empty());

    // The next write into the folder takes the pending file whose writer left no journal: its
    // target is there, so it is no row's.
    next.Write(File("v10_N.img"), Blob("mine"), std::nullopt, TImageWriteKind::Insert, "10");
    Commit(next);
    EXPECT_EQ((std::set<std::string>{"v1_A.img", "v3_C.img", "v4_D.img", "v6_F.img", "v7_H.img", "v10_N.img"}),
              Entries(Folder()));
    EXPECT_EQ("new A", ReadWholeFile(File("v1_A.img")));
    EXPECT_TRUE(Entries(ImageJournalFolder(Root())).empty()) << "a finished transaction leaves no journal";
}

TEST_F(ImageFileJournalTest, AWriterThatDiedBeforeItsCommitLeavesTheOldFiles)
{
    const std::string writer = "0000beef";
    database.Named = {File("v3_C.img")};
    database.LeftBy = {"55/3"};  // would say so, but no commit token was written
    Put(File("v3_C.img"), "old C");
    Put(Pending("v3_C.img", writer), "new C");
    Put(File("v5_E.img"), "old GUID");
    LeaveJournal(writer,
                 {{TKind::Put, Pending("v3_C.img", writer), File("v3_C.img"), "3"}, {TKind::Remove, File("v5_E.img"), "", ""}},
                 std::nullopt);
    TImageFileChanges next;
    next.SetJournal(Root(), database.Rows());
    next.FinishDeadWriters();
    EXPECT_EQ((std::set<std::string>{"v3_C.img", "v5_E.img"}), Entries(Folder()));
    EXPECT_EQ("old C", ReadWholeFile(File("v3_C.img")));
}

TEST_F(ImageFileJournalTest, ALiveWritersJournalAndPendingFilesAreLeftAlone)
{
    TFakeRows otherDatabase;
    TImageFileChanges live;
    live.SetJournal(Root(), otherDatabase.Rows());
    live.Write(File("v1_A.img"), Blob("live A"), std::nullopt, TImageWriteKind::Insert, "1");
    const std::set<std::string> written = Entries(Folder());
    ASSERT_EQ(1u, written.size());
    ASSERT_EQ(1u, Entries(ImageJournalFolder(Root())).size());

    // Another writer of this process or another: the live one's journal is locked.
    TImageFileChanges other;
    other.SetJournal(Root(), database.Rows());
    other.FinishDeadWriters();
    other.Write(File("v2_B.img"), Blob("other B"), std::nullopt, TImageWriteKind::Insert, "2");
    Commit(other);
    EXPECT_EQ(1u, Entries(ImageJournalFolder(Root())).size());
    std::set<std::string> expected = written;
    expected.insert("v2_B.img");
    EXPECT_EQ(expected, Entries(Folder()));

    Commit(live);
    EXPECT_EQ((std::set<std::string>{"v1_A.img", "v2_B.img"}), Entries(Folder()));
    EXPECT_EQ("live A", ReadWholeFile(File("v1_A.img")));
    EXPECT_TRUE(Entries(ImageJournalFolder(Root())).empty());
}

TEST_F(ImageFileJournalTest, TheJournalIsOnDiskWithTheCommitTokenBeforeTheCommit)
{
    Put(File("v1_A.img"), "old A");
    Put(File("v2_B.img"), "old B");
    TImageFileChanges changes;
    changes.SetJournal(Root(), database.Rows());
    changes.Write(File("v1_A.img"), Blob("new A"), std::nullopt, TImageWriteKind::Update, "1");
    changes.Remove(File("v2_B.img"));
    changes.Rename(File("v3_C.img"), File("v3_D.img"));
    std::vector<int32_t> steps;
    TImageFileChanges::SetStepHook([&](int32_t Step) { steps.push_back(Step); });
    std::optional<TImageFileJournal> atCommit;
    Commit(changes, [&] {
        const std::set<std::string> journals = Entries(ImageJournalFolder(Root()));
        ASSERT_EQ(1u, journals.size());
        const std::string name = *journals.begin();
        atCommit = ParseImageFileJournal(ReadWholeFile(ImageJournalFolder(Root()) + "/" + name), Root(),
                                         name.substr(0, name.size() - std::string(".journal").size()));
    });
    TImageFileChanges::SetStepHook({});
    ASSERT_TRUE(atCommit);
    EXPECT_EQ("900", atCommit->CommitToken.value_or("none"));
    ASSERT_EQ(3u, atCommit->Entries.size());
    EXPECT_EQ(TKind::Put, atCommit->Entries[0].Kind);
    EXPECT_EQ(File("v1_A.img"), atCommit->Entries[0].To);
    EXPECT_EQ("1", atCommit->Entries[0].Row);
    EXPECT_EQ(TKind::Remove, atCommit->Entries[1].Kind);
    EXPECT_EQ(TKind::Rename, atCommit->Entries[2].Kind);
    EXPECT_EQ((std::vector<int32_t>{-1, 0, 1, 2, 3}), steps);
    EXPECT_EQ("new A", ReadWholeFile(File("v1_A.img")));
    EXPECT_TRUE(Entries(ImageJournalFolder(Root())).empty());

    // A rollback leaves no journal either.
    changes.Write(File("v1_A.img"), Blob("never"), std::nullopt, TImageWriteKind::Update, "1");
    changes.Discard();
    EXPECT_TRUE(Entries(ImageJournalFolder(Root())).empty());
    EXPECT_EQ((std::set<std::string>{"v1_A.img"}), Entries(Folder()));
}

}  // namespace
}  // namespace orbenta
