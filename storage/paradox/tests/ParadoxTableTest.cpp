// The table engine on real files: rows read back field for field after the cursors closed
// (from the files alone), key order and the walks and searches on it, secondary indexes and
// ranges, posting, cancelling and deleting, key violations, row locks between cursors, the
// folder lock, and damaged files refused with a clear error.
#include "storage/paradox/engine/ParadoxTable.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/Format.h"
#include "platform/tests/TestSupport.h"
#include "storage/paradox/engine/ParadoxBlobFile.h"
#include "storage/paradox/engine/ParadoxEngineError.h"
#include "storage/paradox/engine/ParadoxFolderLock.h"
#include "storage/paradox/engine/ParadoxTableFile.h"
#include "storage/paradox/tests/ParadoxTestTables.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using paradox_testing::EveryKindRows;
using paradox_testing::EveryKindTable;
using testing_support::MessageOf;
using testing_support::ReadWholeFile;

// Each test runs on real files in a folder of its own. The helpers split the work: MakeKeyedTable
// lays down a small table with a two-field key, Open points a cursor at a table by name, and Walk
// turns the cursor's view into a list of short row labels, so order, ranges and deletions are all
// checked by comparing such lists.
class ParadoxTableTest : public ::testing::Test {
protected:
    std::string Folder() const { return temp.Path().string(); }
    // The three properties are set before Table.Open(), which needs them to find the table. Holder
    // becomes the name other cursors see in a lock error, so tests with two cursors pass different
    // ones. The same cursor may be opened again after Close.
    void Open(TParadoxTable& Table, const std::string& Name, const std::string& Holder = "test")
    {
        Table.DatabasePath = Folder();
        Table.TableName = Name;
        Table.LockHolder = Holder;
        Table.Open();
    }
    // Values go in by position, so Row must follow the table's field order. When Post throws, the
    // exception leaves this helper with the cursor still in Insert state.
    void AppendRow(TParadoxTable& Table, const std::vector<TParadoxValue>& Row)
    {
        Table.Append();
        for (size_t i = 0; i < Row.size(); ++i) Table.SetValue(static_cast<int>(i), Row[i]);
        Table.Post();
    }
    // Keyed table "keys": DentistID, PatientID (key), Last Name.
    void MakeKeyedTable(const std::vector<std::tuple<int, std::string, std::string>>& Rows)
    {
        // The 2 makes the first two fields the key: rows sort by DentistID, then PatientID, and
        // two rows may share either one but not both.
        WriteParadoxTable(Folder(), {"keys",
                                     2,
                                     {{"DentistID", TParadoxFieldType::LongInt, 0},
                                      {"PatientID", TParadoxFieldType::Alpha, 30},
                                      {"Last Name", TParadoxFieldType::Alpha, 40}}});
        TParadoxTable table;
        Open(table, "keys");
        // Rows may come in any order, since posting puts them in key order. The cursor ends with
        // this method, so a test starts from its own freshly opened one.
        for (const auto& [dentist, patient, last] : Rows) AppendRow(table, {int64_t{dentist}, patient, last});
    }
    // Moves the cursor and leaves it past the end it walked towards. The rows come in the order of
    // the active index and within the active range, if one is set.
    std::vector<std::string> Walk(TParadoxTable& Table, bool Backwards = false)
    {
        std::vector<std::string> seen;
        if (Backwards) {
            for (Table.Last(); !Table.Bof(); Table.Prior()) seen.push_back(Row(Table));
        } else {
            for (Table.First(); !Table.Eof(); Table.Next()) seen.push_back(Row(Table));
        }
        return seen;
    }
    // Labels a row by its first two fields, as in "2/A". Both must hold a value of the expected
    // type: std::get throws on a null or on another kind, so this suits the "keys" table and not
    // tables in general.
    static std::string Row(TParadoxTable& Table)
    {
        return Format("%d/%s", static_cast<int>(std::get<int64_t>(Table.GetValue(0))), std::get<std::string>(Table.GetValue(1)));
    }

    // Cursors are locals of the test bodies, so they are gone before this folder object is
    // destroyed.
    testing_support::TTempFolder temp{"paradox-table"};
};

TEST_F(ParadoxTableTest, RowsReadBackFieldForFieldFromTheFilesInKeyOrder)
{
    WriteParadoxTable(Folder(), EveryKindTable("every"));
    const auto rows = EveryKindRows();
    {
        TParadoxTable table;
        Open(table, "every");
        for (const auto& row : rows) AppendRow(table, row);
    }
    // No cursor is left: the second one reads the files.
    TParadoxTable table;
    // The name is given in capitals and with its extension, and must still lead to the table
    // written as "every".
    Open(table, "EVERY.DB");
    ASSERT_EQ(table.RecordCount(), 3);
    // Key order: -40, 2, 7.
    const std::vector<size_t> order{2, 1, 0};
    table.First();
    // r counts in key order while order[r] is the place in which the row was appended. Negative
    // keys must sort as signed numbers for -40 to come first.
    for (size_t r = 0; r < order.size(); ++r, table.Next()) {
        SCOPED_TRACE(r);
        ASSERT_FALSE(table.Eof());
        EXPECT_EQ(table.RecNo(), static_cast<int>(r) + 1);
        const auto& expected = rows[order[r]];
        for (size_t f = 0; f < expected.size(); ++f) {
            SCOPED_TRACE(table.Field(static_cast<int>(f)).Name);
            // The engine numbers this field itself in order of appending, so the expected value is
            // not taken from the row. The first row in key order is rows[2], the third one
            // appended, and must hold 3.
            if (table.Field(static_cast<int>(f)).Name == "Serial")
                EXPECT_EQ(table.GetValue(static_cast<int>(f)), TParadoxValue(int64_t(order[r] + 1)));
            else
                EXPECT_EQ(table.GetValue(static_cast<int>(f)), expected[f]);
        }
    }
    EXPECT_TRUE(table.Eof());
    // The long blobs went to the blob file, the short one stayed in its record.
    EXPECT_GT(fs::file_size(Folder() + "/every.mb"), 15000u);
}

TEST_F(ParadoxTableTest, WalksAndSearchesFollowTheActiveIndexAndRange)
{
    MakeKeyedTable({{2, "B", "smith"}, {1, "Z", "Able"}, {2, "A", "Young"}, {1, "C", "baker"}, {3, "A", "Smith"}});
    TParadoxTable table;
    Open(table, "keys");
    EXPECT_EQ(Walk(table), (std::vector<std::string>{"1/C", "1/Z", "2/A", "2/B", "3/A"}));
    EXPECT_EQ(Walk(table, true), (std::vector<std::string>{"3/A", "2/B", "2/A", "1/Z", "1/C"}));

    // Record numbers start at 1 and follow the active order, so 3 is the third label of the walk
    // above.
    table.SetRecNo(3);
    EXPECT_EQ(Row(table), "2/A");
    EXPECT_TRUE(table.FindKey({int64_t{2}, std::string("B")}));
    EXPECT_EQ(table.RecNo(), 4);
    EXPECT_FALSE(table.FindKey({int64_t{2}, std::string("C")}));
    EXPECT_EQ(Row(table), "2/B") << "a failed search keeps the row";
    // No row has this key, so the search stops at the first greater one: 1/C sorts before 1/D, and
    // 1/Z is next. The search below gives just the first key field, which is enough for a nearest
    // match.
    table.FindNearest({int64_t{1}, std::string("D")});
    EXPECT_EQ(Row(table), "1/Z");
    table.FindNearest({int64_t{9}});
    EXPECT_EQ(Row(table), "3/A") << "past the end: the last row";

    // Bounds may name fewer fields than the key has. With 2 at both ends, each row of dentist 2 is
    // inside whatever its PatientID, and RecordCount counts the range instead of the table.
    table.SetRange({int64_t{2}}, {int64_t{2}});
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(Walk(table), (std::vector<std::string>{"2/A", "2/B"}));
    EXPECT_FALSE(table.FindKey({int64_t{3}, std::string("A")})) << "outside the range";
    // Bounds need not exist as rows, and the end is inclusive: 1/D is absent, so the range starts
    // at 1/Z, and it stops with 2/A itself, leaving 2/B out.
    table.SetRange({int64_t{1}, std::string("D")}, {int64_t{2}, std::string("A")});
    EXPECT_EQ(Walk(table), (std::vector<std::string>{"1/Z", "2/A"}));
    table.CancelRange();
    EXPECT_EQ(table.RecordCount(), 5);

    // The first flag ignores case, the second sorts downwards. ByName therefore gives Able, baker,
    // smith, Smith, Young; the two equal names fall back to primary key order, 2/B before 3/A.
    table.AddIndex("ByName", "Last Name", {true, false});
    table.AddIndex("ByNameDown", "Last Name;DentistID", {false, true});
    table.SetIndexName("ByName");
    EXPECT_EQ(Walk(table), (std::vector<std::string>{"1/Z", "1/C", "2/B", "3/A", "2/A"}));
    // The key now means the index's field, not DentistID. Two rows match without regard to case,
    // and the search lands on the first of them.
    EXPECT_TRUE(table.FindKey({std::string("SMITH")}));
    EXPECT_EQ(Row(table), "2/B");
    table.SetRange({std::string("b")}, {std::string("smith")});
    EXPECT_EQ(Walk(table), (std::vector<std::string>{"1/C", "2/B", "3/A"}));
    // Choosing another index also drops the range set on the previous one: the walk below sees all
    // five rows again.
    table.SetIndexName("ByNameDown");
    // Byte order of the names, the last first: small letters after capitals.
    EXPECT_EQ(Walk(table), (std::vector<std::string>{"2/B", "1/C", "2/A", "3/A", "1/Z"}));
    EXPECT_EQ(MessageOf([&] { table.SetIndexName("Missing"); }), "Index 'Missing' does not exist\nTable: " + Folder() + "/keys.db");
}

TEST_F(ParadoxTableTest, PostingKeepsKeyOrderRefusesDuplicatesAndCancelLeavesTheRow)
{
    MakeKeyedTable({{1, "A", "one"}, {1, "B", "two"}});
    TParadoxTable table;
    Open(table, "keys");
    table.Append();
    table.SetValue("DentistID", int64_t{1});
    table.SetValue("PatientID", std::string("A"));
    // Caught by hand instead of with a throw macro, because the error code has to be checked as
    // well.
    try {
        table.Post();
        FAIL() << "a duplicate key was posted";
    } catch (const EDBEngineError& error) {
        EXPECT_EQ(error.FirstErrorCode(), kParadoxErrorKeyViolation);
    }
    EXPECT_EQ(table.State(), TParadoxTableState::Insert) << "the caller cancels";
    table.Cancel();
    EXPECT_EQ(table.RecordCount(), 2);

    // A changed key moves the row; the cursor stays on it.
    table.First();
    // The row 1/A becomes 1/C and sorts behind 1/B, so its record number goes from 1 to 2.
    table.Edit();
    table.SetValue("PatientID", std::string("C"));
    table.SetValue("Last Name", std::string("moved"));
    table.Post();
    EXPECT_EQ(Row(table), "1/C");
    EXPECT_EQ(table.RecNo(), 2);
    // The first row is now 1/B with the name "two", which is what Cancel must bring back.
    table.First();
    table.Edit();
    table.SetValue("Last Name", std::string("changed"));
    table.Cancel();
    EXPECT_EQ(table.GetValue("Last Name"), TParadoxValue(std::string("two")));

    table.Delete();
    EXPECT_EQ(Row(table), "1/C") << "the next row becomes current";
    // Closing and opening again shows that the move and the deletion reached the files.
    table.Close();
    Open(table, "keys");
    EXPECT_EQ(Walk(table), (std::vector<std::string>{"1/C"}));
    // The walk has run past the end, yet the cursor still gives the values of the last row.
    EXPECT_EQ(table.GetValue("Last Name"), TParadoxValue(std::string("moved")));
}

TEST_F(ParadoxTableTest, AnEditedRowIsLockedForOtherCursorsUntilPostOrCancel)
{
    MakeKeyedTable({{1, "A", "one"}, {1, "B", "two"}});
    TParadoxTable first, second;
    Open(first, "keys", "first workstation");
    Open(second, "keys", "second workstation");
    // Both cursors stand on the first row after opening, so this lock is on the very row the
    // second one tries to change.
    first.Edit();
    for (const auto& attempt : {std::function<void()>([&] { second.Edit(); }), std::function<void()>([&] { second.Delete(); })}) {
        try {
            attempt();
            FAIL() << "a locked row was changed";
        } catch (const EDBEngineError& error) {
            // An assertion, not an expectation, because the third entry is read below. That entry
            // names the holder given when the locking cursor was opened.
            ASSERT_EQ(error.ErrorCount(), 3);
            EXPECT_EQ(error.FirstErrorCode(), kParadoxErrorRecordLocked);
            EXPECT_EQ(error.Errors[2].Message, "User: first workstation");
        }
    }
    second.Next();
    second.Edit();  // another row is free
    second.Cancel();
    // Back to the row the first cursor still holds; it becomes free with the Post below.
    second.First();
    first.SetValue("Last Name", std::string("by first"));
    first.Post();
    second.Refresh();
    second.Edit();
    EXPECT_EQ(second.GetValue("Last Name"), TParadoxValue(std::string("by first"))) << "cursors share the rows";
    // The cursor is closed in the middle of an edit, without Post or Cancel. If Close kept the
    // lock, the next Edit would throw.
    second.Close();
    first.Edit();  // closing gave the lock back
    first.Cancel();
}

TEST_F(ParadoxTableTest, TheFolderLockKeepsASecondProgramOutAndCleansUp)
{
    const std::string folder = Folder();
    // Lock files of these two names are leftovers that taking the folder lock must clear away.
    for (const char* stale : {"PARADOX.LCK", "PDOXUSRS.LCK"}) temp.WriteFile(stale, "old");
    {
        TParadoxFolderLock lock(folder);
        EXPECT_TRUE(lock.CreatedLockFile());
        EXPECT_TRUE(fs::exists(folder + "/PDOXUSRS.NET"));
        EXPECT_TRUE(fs::is_directory(folder + "/TempNetFileDir"));
        EXPECT_FALSE(fs::exists(folder + "/PARADOX.LCK"));
        EXPECT_FALSE(fs::exists(folder + "/PDOXUSRS.LCK"));
        // The second lock is tried from the same process, so the lock must also exclude a holder
        // within one program. The text after the prefix is the reason for the failure and is not
        // compared.
        const std::string message = MessageOf([&] { TParadoxFolderLock second(folder); });
        EXPECT_EQ(message.rfind("Please close all Orbenta first!!! \r\n\r\nCould not lock '" + folder + "/PDOXUSRS.NET': ", 0), 0u)
            << message;
        EXPECT_TRUE(fs::exists(folder + "/PDOXUSRS.NET")) << "the failed attempt leaves the holder's file";
    }
    EXPECT_FALSE(fs::exists(folder + "/PDOXUSRS.NET")) << "the lock removes the file it made";
    // A file left by a crashed program is taken over and kept.
    temp.WriteFile("PDOXUSRS.NET", "");
    temp.WriteFile("TempNetFileDir/PDOXUSRS.NET", "");
    {
        TParadoxFolderLock lock(folder);
        // Whether the lock made the file decides its end: a file found in place is used, reported
        // as not created, and still there after the lock is gone. The copy in TempNetFileDir is
        // removed all the same.
        EXPECT_FALSE(lock.CreatedLockFile());
        EXPECT_FALSE(fs::exists(folder + "/TempNetFileDir/PDOXUSRS.NET"));
    }
    EXPECT_TRUE(fs::exists(folder + "/PDOXUSRS.NET"));
    EXPECT_EQ(MessageOf([] { TParadoxFolderLock lock("/nonexistent-folder-of-the-test"); }).rfind(
                  "Unable to create files in Orbenta database folder (/nonexistent-folder-of-the-test/PDOXUSRS.NET): ", 0),
              0u);
}

TEST_F(ParadoxTableTest, DamagedFilesAreRefusedWithTheirReason)
{
    WriteParadoxTable(Folder(), EveryKindTable("good"));
    {
        TParadoxTable table;
        Open(table, "good");
        for (const auto& row : EveryKindRows()) AppendRow(table, row);
    }
    // Taken after the cursor's block has ended, so the bytes are those of a closed table. Each
    // case starts from this intact copy.
    const std::string good = ReadWholeFile(Folder() + "/good.db");
    // Overwrites as many bytes as it is given, so the file keeps its length and just the one value
    // is wrong. Values containing a zero byte are passed with an explicit length, since a plain
    // literal would end at the zero.
    auto with = [&](size_t At, std::string Bytes) {
        std::string bad = good;
        bad.replace(At, Bytes.size(), Bytes);
        return bad;
    };
    struct Case {
        std::string Bytes;
        std::string Reason;
    };
    // The header fills 0x800 bytes and the first data block follows. Its first two bytes name the
    // next block, low byte first: writing 1 makes block 1 follow itself, which is the loop case
    // below.
    const size_t firstBlock = 0x800;
    // Numbers in the reasons are decimal: 0x63 is version 99 and 0x42 is type 66. Of the two
    // record sizes, 0xFFFF is refused as such, while 0x0010, 16 bytes, passes that check and fails
    // against the sum of the fields. The cut at 0x900 leaves the header whole and 256 bytes of the
    // first block.
    for (const Case& c : std::vector<Case>{
             {good.substr(0, 0x40), "the header is truncated"},
             {good.substr(0, 0x900), "a block lies beyond the end"},
             {with(0x04, "\x05"), "not a table's data file"},
             {with(0x05, "\x05"), "unknown block size"},
             {with(0x39, "\x63"), "unknown file version 99"},
             {with(0x00, std::string("\xFF\xFF", 2)), "wrong record size"},
             {with(0x00, std::string("\x10\x00", 2)), "the fields do not fill the record"},
             {with(0x21, std::string("\x00\x00", 2)), "wrong field count"},
             {with(0x79, "\x05"), "wrong field size"},
             {with(0x78, "\x42"), "unknown field type 66"},
             {with(firstBlock, std::string("\x01\x00", 2)), "the blocks form a loop"},
             {with(firstBlock + 4, std::string("\x07\x00", 2)), "wrong record count in a block"},
         }) {
        SCOPED_TRACE(c.Reason);
        EXPECT_EQ(MessageOf([&] { ParseParadoxTable(c.Bytes, "t.db"); }), "Corrupt table file: " + c.Reason + "\nTable: t.db");
    }
    // Kept apart from the cases because an encrypted table is reported as unsupported, not as
    // corrupt.
    EXPECT_EQ(MessageOf([&] { ParseParadoxTable(with(0x5C, "\x01"), "t.db"); }), "Encrypted tables are not supported\nTable: t.db");

    // A blob reference that its file does not hold.
    std::string blobs = ReadWholeFile(Folder() + "/good.mb");
    // The table file still refers to blobs beyond this cut. Opening succeeds all the same; the
    // damage shows when a blob is fetched.
    blobs.resize(4096 + 100);
    temp.WriteFile("good.mb", blobs);
    TParadoxTable table;
    Open(table, "good");
    // The last row in key order, key 7, has its Pic in the part that was cut off.
    table.Last();
    EXPECT_EQ(MessageOf([&] { table.GetBlob(table.FieldByName("Pic")); }).rfind("Corrupt blob file: ", 0), 0u);
    TParadoxTable missing;
    EXPECT_EQ(MessageOf([&] { Open(missing, "nothere"); }), "Table does not exist.\nTable: " + Folder() + "/nothere.db");
}

TEST_F(ParadoxTableTest, BlobsOfOtherWritersAreReadFromSingleAndSubAllocatedBlocks)
{
    // The fuzz corpus's two blob files: a reference of 10 bytes, then the file.
    struct Case {
        const char* Seed;
        size_t Length;
        char Byte;
    };
    for (const Case& c : std::vector<Case>{{"single.bin", 420, 's'}, {"suballocated.bin", 37, 'x'}}) {
        SCOPED_TRACE(c.Seed);
        const std::string seed = ReadWholeFile(std::string(OB_PARADOX_BLOB_CORPUS) + "/" + c.Seed);
        // The seed starts with the reference as a record would hold it; the bytes after it are the
        // blob file, written out below under a name of its own.
        const TParadoxBlobRef ref = ReadParadoxBlobRef(std::string_view(seed).substr(0, kParadoxBlobDescriptorBytes));
        const std::string path = temp.WriteFile("other.mb", seed.substr(kParadoxBlobDescriptorBytes));
        const std::string blob = TParadoxBlobFile(path).Read(ref, {});
        EXPECT_EQ(blob.size(), c.Length);
        EXPECT_EQ(blob.front(), c.Byte);
        // A reference that asks for more than its block holds, or a file cut short, is refused.
        TParadoxBlobRef longer = ref;
        // One byte too many is enough: 421 for the first seed, 38 for the second.
        ++longer.Length;
        EXPECT_EQ(MessageOf([&] { TParadoxBlobFile(path).Read(longer, {}); }),
                  "Corrupt blob file: a blob's length does not match its block\nTable: " + path);
        // Replaces the file under the same path, keeping 8 bytes after the first 4096. The
        // original reference is used again, so the refusal comes from the missing bytes. Each read
        // builds a new TParadoxBlobFile and so meets the file as it now is.
        temp.WriteFile("other.mb", seed.substr(kParadoxBlobDescriptorBytes, 4096 + 8));
        EXPECT_EQ(MessageOf([&] { TParadoxBlobFile(path).Read(ref, {}); }).rfind("Corrupt blob file: ", 0), 0u);
    }
}

}  // namespace
}  // namespace orbenta
