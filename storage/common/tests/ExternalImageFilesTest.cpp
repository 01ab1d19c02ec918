// The files of externally stored images: written complete before the commit, put in place only by
// Apply, left as they were otherwise; moves that never replace; reads that follow no link; the
// replication checksum of a file; and how the next writer finishes what a dead one left (as the
// rows say) while a live writer's files stay untouched.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/util/BufferCrc.h"
#include "model/storage_api/DbExceptions.h"
#include "platform/rtl/DateTime.h"
#include "platform/tests/FileSizeLimit.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/GlobalMemory.h"
#include "storage/common/ExternalImageFiles.h"
#include "storage/common/ImageFileJournal.h"
#include "foundation/util/BufferCrc.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::MessageOf;
using testing_support::ReadWholeFile;
using TKind = TImageFileJournal::TKind;

// A blob over a new block holding Bytes.
TDbImageBlob BlobOf(const std::string& Bytes)
{
    TDbImageBlob blob;
    blob.Kind = DbBlobImage;
    // GHND asks for a movable block, so its bytes have an address only between GlobalLock and
    // GlobalUnlock. Whoever receives the blob must free the handle.
    blob.Handle = GlobalAlloc(GHND, Bytes.size());
    std::memcpy(GlobalLock(blob.Handle), Bytes.data(), Bytes.size());
    GlobalUnlock(blob.Handle);
    // Size carries the exact length, since a global block may be larger than what was asked for.
    blob.Size = static_cast<int32_t>(Bytes.size());
    return blob;
}

// The names in Folder.
std::set<std::string> Entries(const std::string& Folder)
{
    // A set makes comparisons independent of the iteration order, which is unspecified. Subfolders
    // count as names but are not entered, and a folder that does not exist raises an exception.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder)) names.insert(entry.path().filename());
    return names;
}

class ExternalImageFilesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Covers the blobs made by Blob() and those a test adds itself after a load. A test must
        // not free a handle that is in the list, or it would be freed twice.
        for (TDbImageBlob& blob : blobs) GlobalFree(blob.Handle);
    }
    // The reference points into the vector and goes stale when a later call makes it grow, so pass
    // it straight to Write and do not keep it.
    const TDbImageBlob& Blob(const std::string& Bytes) { return blobs.emplace_back(BlobOf(Bytes)); }
    std::string Folder() const { return temp.PathOf("Images/1/v12"); }
    std::string File(const std::string& Name) const { return Folder() + "/" + Name; }

    testing_support::TTempFolder temp{"extimg"};
    std::vector<TDbImageBlob> blobs;
};

TEST_F(ExternalImageFilesTest, AWriteIsInPlaceOnlyAfterApplyAndThenHoldsTheBytesExactly)
{
    // The explicit length 6 keeps the leading zero byte, at which a plain C string would end. With
    // 100000 more bytes the file must come to 100006, so truncation or text handling would show.
    const std::string bytes = std::string("\0\xff\x01img", 6) + std::string(100000, 'z');
    TImageFileChanges changes;
    // The folder does not exist yet, so Write has to create it along with the pending file.
    changes.Write(File("v7_G.img"), Blob(bytes), std::nullopt, TImageWriteKind::Insert);
    EXPECT_FALSE(fs::exists(File("v7_G.img"))) << "not before the commit";
    changes.Apply();
    EXPECT_EQ(bytes, ReadWholeFile(File("v7_G.img")));
    EXPECT_EQ(std::set<std::string>{"v7_G.img"}, Entries(Folder())) << "no pending file is left";
}

TEST_F(ExternalImageFilesTest, ChangesNeverAppliedLeaveTheOldFilesAndNoPendingOnes)
{
    fs::create_directories(Folder());
    std::ofstream(File("v7_G.img")) << "old";
    std::ofstream(File("v7_G_lt.img")) << "old thumb";
    {
        // Leaving this block destroys the change set without an Apply. That must drop the pending
        // file and forget the other three steps, even the one that would remove the whole folder.
        TImageFileChanges changes;
        changes.Write(File("v7_G.img"), Blob("new"), std::nullopt, TImageWriteKind::Update);
        changes.Remove(File("v7_G_lt.img"));
        changes.Rename(File("v7_G.img"), File("v7_H.img"));
        changes.RemoveFolderTree(Folder());
    }
    EXPECT_EQ("old", ReadWholeFile(File("v7_G.img")));
    EXPECT_EQ("old thumb", ReadWholeFile(File("v7_G_lt.img")));
    EXPECT_EQ((std::set<std::string>{"v7_G.img", "v7_G_lt.img"}), Entries(Folder()));

    TImageFileChanges discarded;
    discarded.Write(File("v7_G.img"), Blob("newer"), std::nullopt, TImageWriteKind::Update);
    discarded.Discard();
    // Discard has emptied the change set, so this Apply has nothing to carry out; a step that
    // survived would put "newer" in place.
    discarded.Apply();
    EXPECT_EQ("old", ReadWholeFile(File("v7_G.img"))) << "discarded before Apply";
}

TEST_F(ExternalImageFilesTest, AnUpdateReplacesTheFileWithTheImageTimeAndABlobWithoutBlockRemovesIt)
{
    fs::create_directories(Folder());
    std::ofstream(File("v7_G.img")) << "old";
    std::ofstream(File("v8_G.img")) << "gone";
    TImageFileChanges changes;
    changes.Write(File("v7_G.img"), Blob("new"), EncodeDate(2024, 3, 4) + EncodeTime(10, 20, 30, 0),
                  TImageWriteKind::Update);
    // A default blob has no memory block. In an update it stands for an image that no longer has
    // data, so the file goes instead of becoming an empty one.
    changes.Write(File("v8_G.img"), TDbImageBlob{}, std::nullopt, TImageWriteKind::Update);
    changes.Apply();
    EXPECT_EQ("new", ReadWholeFile(File("v7_G.img")));
    EXPECT_FALSE(fs::exists(File("v8_G.img")));
    struct stat st {};
    ASSERT_EQ(0, ::stat(File("v7_G.img").c_str(), &st));
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    // tm_year counts from 1900 and tm_mon from 0, so March arrives as 2 and is compared as 3.
    EXPECT_EQ((std::vector<int>{2024, 3, 4, 10, 20, 30}),
              (std::vector<int>{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                local.tm_sec}))
        << "the file's local modification time is the image's";
}

TEST_F(ExternalImageFilesTest, FailedWritesRaiseTheirMessageAndLeaveTheOldFile)
{
    // A file where the patient folder should be.
    fs::create_directories(temp.PathOf("Images/1"));
    std::ofstream(temp.PathOf("Images/1/v12")) << "in the way";
    TImageFileChanges changes;
    // The system's error text follows the blank line; a plain file in the place of a folder gives
    // ENOTDIR.
    EXPECT_EQ("Cannot create images folder '" + Folder() + "'\r\n\r\nNot a directory",
              MessageOf([&] { changes.Write(File("v7_G.img"), Blob("x"), std::nullopt, TImageWriteKind::Insert); }));
    // The same change set is used again below. The refused Write must have left no step in it, or
    // the final Apply would replace "old" with "x".
    fs::remove(temp.PathOf("Images/1/v12"));

    fs::create_directories(Folder());
    std::ofstream(File("v7_G.img")) << "old";
    // A file size limit makes the write itself fail (whoever runs the test).
    std::string insert, update;
    // 5000 bytes against a limit of 1000 fail in the write call itself, which file permissions
    // could not bring about for root. The messages are only collected here and compared
    // afterwards.
    testing_support::WithFileSizeLimit(1000, [&] {
        insert = MessageOf(
            [&] { changes.Write(File("v7_H.img"), Blob(std::string(5000, 'a')), std::nullopt, TImageWriteKind::Insert); });
        update = MessageOf(
            [&] { changes.Write(File("v7_G.img"), Blob(std::string(5000, 'b')), std::nullopt, TImageWriteKind::Update); });
    });
    EXPECT_EQ("Failed saving image file " + File("v7_H.img") + "\r\n\r\nFile too large", insert);
    // The two kinds word the failure differently: an insert names the file before the cause, an
    // update the cause before the file.
    EXPECT_EQ("Unexpected: Error writing image to file: File too large\r\n\r\n" + File("v7_G.img"), update);
    // Neither failed write may leave a step or a partly written pending file, so Apply changes
    // nothing and the folder still holds one name.
    changes.Apply();
    EXPECT_EQ("old", ReadWholeFile(File("v7_G.img")));
    EXPECT_EQ(std::set<std::string>{"v7_G.img"}, Entries(Folder()));
}

TEST_F(ExternalImageFilesTest, AMoveNeverReplacesAFileAndTheOtherStepsStillRun)
{
    const std::string target = temp.PathOf("Images/2/v30");
    fs::create_directories(Folder());
    std::ofstream(File("v7_G.img")) << "image";
    std::ofstream(File("v7_G_lt.img")) << "thumb";
    fs::create_directories(target);
    std::ofstream(target + "/v1_G.img") << "another image";

    TImageFileChanges refused;
    // Move checks the destination as soon as it is called, so a known conflict is raised before
    // the commit. The blank before the line break belongs to the message.
    EXPECT_EQ("Cannot move image file to " + target + "/v1_G.img \r\n\r\nDestination file exists",
              MessageOf([&] { refused.Move(File("v7_G.img"), target + "/v1_G.img"); }));

    // A target that appears between the check and the move is not replaced either.
    TImageFileChanges changes;
    changes.Move(File("v7_G_lt.img"), target + "/v1_G_lt.img");
    changes.Move(File("v7_G.img"), target + "/v2_G.img");
    // This source does not exist. The step creates nothing, and the error Apply raises is still
    // that of the first move.
    changes.Move(File("v9_none.img"), target + "/v9_none.img");
    changes.Write(File("v8_K.img"), Blob("written"), std::nullopt, TImageWriteKind::Insert);
    // The file appears after Move has passed its check, so only the step inside Apply can still
    // notice it.
    std::ofstream(target + "/v1_G_lt.img") << "came meanwhile";
    // Apply reports the failed first move only after running the rest: v2_G.img is moved and
    // v8_K.img put in place. Stopping at the failure would leave files behind that the committed
    // rows already name.
    EXPECT_EQ("Cannot move image file to " + target + "/v1_G_lt.img \r\n\r\nDestination file exists",
              MessageOf([&] { changes.Apply(); }));
    // A refused move loses neither side: the source stays where it was and the newcomer keeps its
    // own bytes.
    EXPECT_EQ("thumb", ReadWholeFile(File("v7_G_lt.img")));
    EXPECT_EQ("came meanwhile", ReadWholeFile(target + "/v1_G_lt.img"));
    EXPECT_EQ("image", ReadWholeFile(target + "/v2_G.img")) << "the later step ran";
    EXPECT_EQ("written", ReadWholeFile(File("v8_K.img")));
    EXPECT_FALSE(fs::exists(target + "/v9_none.img"));
}

TEST_F(ExternalImageFilesTest, AFolderMoveTakesEveryFileAndLetterCaseMakesAnotherFolder)
{
    fs::create_directories(Folder());
    std::ofstream(File("v1_A.img")) << "a";
    std::ofstream(File("v2_B_lt.img")) << "b";
    // "V12" and "v12" are two folders only on a file system that distinguishes letter case, which
    // this test needs.
    const std::string upper = temp.PathOf("Images/1/V12");
    fs::create_directories(upper);
    std::ofstream(upper + "/v1_A.img") << "stale copy";
    TImageFileChanges changes;
    // Unlike Move, a folder move replaces files of the same name: "stale copy" gives way to "a".
    changes.MoveFolderFiles(Folder(), upper);
    // A source folder that does not exist is passed over without an error, as for a patient who
    // has no images.
    changes.MoveFolderFiles(temp.PathOf("Images/1/missing"), upper);
    changes.Apply();
    EXPECT_EQ((std::set<std::string>{"v1_A.img", "v2_B_lt.img"}), Entries(upper));
    EXPECT_EQ("a", ReadWholeFile(upper + "/v1_A.img"));
    // The files are gone but the source folder itself remains; listing a removed folder would
    // raise an exception here.
    EXPECT_TRUE(Entries(Folder()).empty());

    TImageFileChanges removal;
    removal.RemoveFolderTree(upper);
    removal.Apply();
    EXPECT_FALSE(fs::exists(upper));
    EXPECT_TRUE(fs::exists(Folder())) << "only the folder named";
}

// A commit whose answer was lost may have happened or not: the files stay where either outcome
// looks for them.
TEST_F(ExternalImageFilesTest, AfterAnUnansweredCommitTheFilesOfBothOutcomesAreThere)
{
    const std::string target = temp.PathOf("Images/2/v30");
    fs::create_directories(Folder());
    std::ofstream(File("v1_A.img")) << "renamed";
    std::ofstream(File("v2_B.img")) << "moved";
    std::ofstream(File("v3_C.img")) << "removed";
    std::ofstream(File("v4_D.img")) << "in a moved folder";
    TImageFileChanges changes;
    changes.Write(File("v5_E.img"), Blob("new"), std::nullopt, TImageWriteKind::Insert);
    changes.Rename(File("v1_A.img"), File("v1_Z.img"));
    changes.Move(File("v2_B.img"), target + "/v1_B.img");
    changes.Remove(File("v3_C.img"));
    // Steps run in the order they were recorded, so this one already sees v5_E.img and v1_Z.img,
    // which the steps before it made.
    changes.MoveFolderFiles(Folder(), temp.PathOf("Images/1/v13"));
    changes.RemoveFolderTree(temp.PathOf("Images/2"));
    // New names are made beside the old ones and removals are skipped. v1_A.img, for instance,
    // stays next to its new name v1_Z.img, so a row naming either finds its file.
    changes.ApplyKeepingOld();
    // The four original files plus the written v5_E.img and the new name v1_Z.img make six.
    EXPECT_EQ((std::set<std::string>{"v1_A.img", "v1_Z.img", "v2_B.img", "v3_C.img", "v4_D.img", "v5_E.img"}),
              Entries(Folder()));
    EXPECT_EQ("new", ReadWholeFile(File("v5_E.img")));
    EXPECT_EQ("renamed", ReadWholeFile(File("v1_Z.img")));
    // The file is still there although a later step would remove Images/2 with everything in it.
    EXPECT_EQ("moved", ReadWholeFile(target + "/v1_B.img"));
    EXPECT_EQ((std::set<std::string>{"v1_A.img", "v1_Z.img", "v2_B.img", "v3_C.img", "v4_D.img", "v5_E.img"}),
              Entries(temp.PathOf("Images/1/v13")));
    // The steps were used up by ApplyKeepingOld; if the removal were still recorded, v3_C.img
    // would go now.
    changes.Apply();
    EXPECT_EQ("removed", ReadWholeFile(File("v3_C.img"))) << "nothing is left to do";
}

TEST_F(ExternalImageFilesTest, ReadsGiveTheBytesNothingForAMissingFileAndFollowNoLink)
{
    fs::create_directories(Folder());
    const std::string bytes(300000, '\x42');
    std::ofstream(File("v1_A.img"), std::ios::binary) << bytes;
    TDbImageBlob blob;
    // Set by the caller beforehand and checked after the load: LoadImageFile fills in the block
    // and its size but must leave the format alone.
    blob.Format = 4;
    ASSERT_TRUE(LoadImageFile(File("v1_A.img"), blob));
    // The loaded block belongs to the caller; adding the blob to the list has TearDown free it.
    blobs.push_back(blob);
    ASSERT_EQ(static_cast<int32_t>(bytes.size()), blob.Size);
    EXPECT_EQ(0, std::memcmp(bytes.data(), GlobalLock(blob.Handle), bytes.size()));
    GlobalUnlock(blob.Handle);
    EXPECT_EQ(4, blob.Format);

    TDbImageBlob none;
    // A missing file is an ordinary result, reported as false with no block allocated, unlike the
    // refusals below, which raise.
    EXPECT_FALSE(LoadImageFile(File("v2_missing.img"), none));
    EXPECT_EQ(nullptr, none.Handle);

    // The link leads to a readable image in the same folder, so the refusal can only come from its
    // being a link.
    fs::create_symlink(File("v1_A.img"), File("v3_link.img"));
    fs::create_directories(File("v4_folder.img"));
    for (const std::string name : {"v3_link.img", "v4_folder.img"}) {
        SCOPED_TRACE(name);
        TDbImageBlob refused;
        EXPECT_THROW(LoadImageFile(File(name), refused), EObDbException);
        // No block may be left behind by the exception, as the caller would have no reason to free
        // one.
        EXPECT_EQ(nullptr, refused.Handle);
    }
}

TEST_F(ExternalImageFilesTest, TheReplicationChecksumOfAFileIsThatOfItsFirstBytesZeroPadded)
{
    // The checksum function's own vectors, and the padded ones from an independent implementation
    // of the documented algorithm.
    EXPECT_EQ(0x373C5870u, BufferCrc32("123456789", 9, 0));
    // The CRC of no bytes is not 0, so the 0 expected below for an empty file is a case of its own
    // and not the outcome of the calculation.
    EXPECT_EQ(0xC704DD7Bu, BufferCrc32("", 0, 0));
    fs::create_directories(Folder());
    std::ofstream(File("digits.img")) << "123456789";
    std::ofstream(File("long.img")) << std::string(3000, 'x');
    std::ofstream(File("empty.img"));
    // Nine digits are followed by 1992 zero bytes to reach 2001, hence a value other than the
    // 0x373C5870 of the digits alone. File and memory must agree, as partners may store the same
    // image either way.
    EXPECT_EQ(0xB1D1E266u, ReplicationChecksumOfFile(File("digits.img")));
    EXPECT_EQ(0xB1D1E266u, ReplicationImageChecksum("123456789"));
    EXPECT_EQ(0xD98DE068u, ReplicationChecksumOfFile(File("long.img"))) << "only the first 2001 bytes count";
    EXPECT_EQ(0u, ReplicationChecksumOfFile(File("empty.img")));
    EXPECT_EQ(0u, ReplicationChecksumOfFile(File("missing.img")));
}

// The database as a test sets it: the files its rows name, the rows the dead writer's transaction
// left as they are.
struct TFakeRows {
    std::set<std::string> Named;
    std::set<std::string> LeftBy;  // "<token>/<row>"
    int Questions = 0;

    TImageFileRows Rows()
    {
        // The callbacks hold a pointer to this object, so it must outlive each change set that
        // uses them. Later edits of Named and LeftBy take effect at once.
        TImageFileRows rows;
        rows.NamesFile = [this](const std::string& Target) {
            ++Questions;
            return Named.count(Target) != 0;
        };
        rows.LeftBy = [this](const std::string& Token, const std::string& Row) {
            ++Questions;
            // The key "55/3" says that row 3 is still as transaction 55 left it.
            return LeftBy.count(Token + "/" + Row) != 0;
        };
        // A fixed token, so that a test can look for "900" in the journal.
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
    const TDbImageBlob& Blob(const std::string& Bytes) { return blobs.emplace_back(BlobOf(Bytes)); }
    std::string Root() const { return temp.PathOf("Images"); }
    std::string Folder() const { return Root() + "/1/v12"; }
    std::string File(const std::string& Name) const { return Folder() + "/" + Name; }
    // An ofstream creates no folders and reports no failure here, so the folder must exist; SetUp
    // makes it.
    static void Put(const std::string& FileName, const std::string& Bytes) { std::ofstream(FileName) << Bytes; }
    // A journal a dead writer left (no process holds it), with its records.
    void LeaveJournal(const std::string& Writer, const std::vector<TImageFileJournal::TEntry>& Entries,
                      std::optional<std::string> Token)
    {
        fs::create_directories(ImageJournalFolder(Root()));
        std::string bytes;
        for (const TImageFileJournal::TEntry& entry : Entries) bytes += JournalEntryRecord(entry);
        // The commit record comes last and only with a token. Without one the journal is that of a
        // writer that died before it reached its commit.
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
        // Body runs while the depth is still 1, the moment at which the journal must be complete
        // but no file may be in place yet. The depth falls to 0 only afterwards, which tells
        // CommitLevel that the outermost commit went through.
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
    // The rows as they stand after the dead writer's commit: v2_B.img and v5_E.img are named by
    // none, and v7_H.img is the name after the rename.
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
    // FinishDeadWriters needs the root to find the journals and the rows to decide each entry, so
    // SetJournal comes first.
    next.SetJournal(Root(), database.Rows());
    next.FinishDeadWriters();
    EXPECT_EQ("new A", ReadWholeFile(File("v1_A.img")));
    // The target existed before, so its name in a row proves nothing; what counts is that row 3 is
    // still as token 55 left it.
    EXPECT_EQ("new C", ReadWholeFile(File("v3_C.img")));
    // Row 4 is not in LeftBy, so its old file stays and the pending one is dropped, although a row
    // names v4_D.img.
    EXPECT_EQ("old D", ReadWholeFile(File("v4_D.img")));
    EXPECT_EQ("still named", ReadWholeFile(File("v6_F.img")));
    EXPECT_EQ("renamed", ReadWholeFile(File("v7_H.img")));
    // The file of writer 0000a11e is still here: finishing works from journals, and that writer
    // has none. It goes with the next write into the folder.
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
    // The leftover pending file was deleted and not put in place, or its bytes would be here now.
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
                 {{TKind::Put, Pending("v3_C.img", writer), File("v3_C.img"), "3"},
                  {TKind::Remove, File("v5_E.img"), "", ""}},
                 std::nullopt);
    TImageFileChanges next;
    next.SetJournal(Root(), database.Rows());
    next.FinishDeadWriters();
    // v5_E.img stays although no row names it: without a commit token the recorded removal does
    // not count, and neither does the replacement of v3_C.img.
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
    // The single name is the pending file, as v1_A.img itself appears only with the commit. The
    // journal exists from the first Write on, so the pending file is covered from the start.
    ASSERT_EQ(1u, written.size());
    ASSERT_EQ(1u, Entries(ImageJournalFolder(Root())).size());

    // Another writer of this process or another: the live one's journal is locked.
    TImageFileChanges other;
    other.SetJournal(Root(), database.Rows());
    // database names no file, so if the live writer were taken for dead, its pending file would be
    // deleted here. Both writers share one process, so the lock has to keep two holders in the
    // same process apart.
    other.FinishDeadWriters();
    other.Write(File("v2_B.img"), Blob("other B"), std::nullopt, TImageWriteKind::Insert, "2");
    Commit(other);
    // The journal that remains is the live writer's; the other one went when its own commit was
    // finished.
    EXPECT_EQ(1u, Entries(ImageJournalFolder(Root())).size());
    std::set<std::string> expected = written;
    expected.insert("v2_B.img");
    EXPECT_EQ(expected, Entries(Folder()));

    // The live writer can still finish normally after another has cleaned up and committed in the
    // same folder.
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
    // v3_C.img does not exist; the rename is journaled and run as a step all the same, and makes
    // no file.
    changes.Rename(File("v3_C.img"), File("v3_D.img"));
    std::vector<int32_t> steps;
    // The hook is static and so shared by all change sets, and it refers to the local vector. It
    // must be reset before this test returns, or later tests would call into a dead object.
    TImageFileChanges::SetStepHook([&](int32_t Step) { steps.push_back(Step); });
    std::optional<TImageFileJournal> atCommit;
    Commit(changes, [&] {
        const std::set<std::string> journals = Entries(ImageJournalFolder(Root()));
        // A failed ASSERT leaves only this lambda, not the test. atCommit then stays empty, which
        // the check after the commit catches.
        ASSERT_EQ(1u, journals.size());
        const std::string name = *journals.begin();
        // The writer's name is the file name without its ending: "0000dead.journal" would give
        // "0000dead".
        atCommit = ParseImageFileJournal(ReadWholeFile(ImageJournalFolder(Root()) + "/" + name), Root(),
                                         name.substr(0, name.size() - std::string(".journal").size()));
    });
    TImageFileChanges::SetStepHook({});
    ASSERT_TRUE(atCommit);
    EXPECT_EQ("900", atCommit->CommitToken.value_or("none"));
    // Entries keep the order of the calls, Write, Remove, Rename, which is also the order in which
    // a later writer would finish them.
    ASSERT_EQ(3u, atCommit->Entries.size());
    EXPECT_EQ(TKind::Put, atCommit->Entries[0].Kind);
    EXPECT_EQ(File("v1_A.img"), atCommit->Entries[0].To);
    EXPECT_EQ("1", atCommit->Entries[0].Row);
    EXPECT_EQ(TKind::Remove, atCommit->Entries[1].Kind);
    EXPECT_EQ(TKind::Rename, atCommit->Entries[2].Kind);
    // Three recorded changes give five calls of the hook in rising order, so a step skipped,
    // repeated or out of turn shows here.
    EXPECT_EQ((std::vector<int32_t>{-1, 0, 1, 2, 3}), steps);
    EXPECT_EQ("new A", ReadWholeFile(File("v1_A.img")));
    EXPECT_TRUE(Entries(ImageJournalFolder(Root())).empty());

    // A rollback leaves no journal either.
    changes.Write(File("v1_A.img"), Blob("never"), std::nullopt, TImageWriteKind::Update, "1");
    changes.Discard();
    EXPECT_TRUE(Entries(ImageJournalFolder(Root())).empty());
    // v2_B.img went with the commit above, and the discarded write left no pending file, so one
    // name remains.
    EXPECT_EQ((std::set<std::string>{"v1_A.img"}), Entries(Folder()));
}

}  // namespace
}  // namespace orbenta
