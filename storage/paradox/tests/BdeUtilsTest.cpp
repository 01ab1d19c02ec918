// The helpers around the tables: the retry after a disk-full error only when the disk has room,
// with the filler file toggled; blob streams; copying a row between tables with its blobs; the
// choice of the image-data table; and the question when a row is locked.
#include "storage/paradox/BdeUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"
#include "platform/tests/TestSupport.h"
#include "storage/paradox/ParadoxFolders.h"
#include "storage/paradox/engine/ParadoxEngineError.h"
#include "storage/paradox/engine/ParadoxTableFile.h"
#include "storage/paradox/tests/ParadoxTestTables.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::MessageOf;

uint64_t FiveMillionFree(const std::string&) { return 5000000; }
// 1 << 40 is 1,099,511,627,776 bytes. The shift is done on uint64_t because shifting a 32-bit int
// by 40 places is undefined.
uint64_t PlentyFree(const std::string&) { return uint64_t{1} << 40; }

class BdeUtilsTest : public ::testing::Test {
protected:
    std::string Folder() const { return temp.Path().string(); }
    std::string Filler() const { return Folder() + "/$Filler.dat"; }
    // The three properties are set before the opening, which needs them. Holder is the name
    // another table's user is shown when a row locked by this table is wanted.
    void Open(TParadoxTable& Table, const std::string& Name, const std::string& Holder = "test")
    {
        Table.DatabasePath = Folder();
        Table.TableName = Name;
        Table.LockHolder = Holder;
        OpenDataSetChecked(Table);
    }
    // GoogleTest builds a new fixture for each test, so no test sees another's tables or filler
    // file. Tables are locals of the test bodies and are gone before this folder object is.
    testing_support::TTempFolder temp{"paradox-bde"};
};

// An operation that fails with the engine's error Code the first Failures times.
struct TFailing {
    int Code;
    int Failures;
    // Counts every call, including the ones that throw, so a test can tell a retry (2) from a
    // single attempt (1).
    int Runs = 0;
    void operator()()
    {
        // The old count is compared and then raised. With Failures = 1 the first call compares 0 <
        // 1 and throws, the second compares 1 < 1 and succeeds, leaving Runs at 2.
        if (Runs++ < Failures) throw EDBEngineError(Code, "Insufficient disk space.", "t.db");
    }
};

TEST_F(BdeUtilsTest, ADiskFullErrorIsRetriedOnceOnlyWhenTheDiskHasRoom)
{
    // Little free space: the error is genuine.
    TFailing genuine{kParadoxErrorDiskFull, 1};
    try {
        // std::ref passes the object itself. With a copy, the runs would be counted in the copy
        // and genuine.Runs would stay 0 here.
        RunWithDiskFullRecovery(Folder(), std::ref(genuine), FiveMillionFree);
        FAIL() << "no error";
    } catch (const EDBEngineError& error) {
        EXPECT_EQ(error.FirstErrorCode(), kParadoxErrorDiskFull);
    }
    // One run means that there was no second attempt. The missing filler file below shows that the
    // toggle is not touched either when space is short.
    EXPECT_EQ(genuine.Runs, 1);
    EXPECT_FALSE(fs::exists(Filler()));

    // Room: the filler file appears on the first occurrence and goes on the next.
    TFailing once{kParadoxErrorDiskFull, 1};
    // No exception may escape: the first run fails, the second succeeds, and the caller sees only
    // the success.
    RunWithDiskFullRecovery(Folder(), std::ref(once), PlentyFree);
    EXPECT_EQ(once.Runs, 2);
    ASSERT_TRUE(fs::exists(Filler()));
    EXPECT_EQ(fs::file_size(Filler()), kParadoxFillerBytes);
    TFailing again{kParadoxErrorDiskFull, 1};
    // The filler file left by the call before is the state that carries over: it exists now, so
    // this recovery deletes it instead of writing it.
    RunWithDiskFullRecovery(Folder(), std::ref(again), PlentyFree);
    EXPECT_FALSE(fs::exists(Filler()));

    // A second failure, and every other error, pass on.
    TFailing twice{kParadoxErrorDiskFull, 2};
    EXPECT_THROW(RunWithDiskFullRecovery(Folder(), std::ref(twice), PlentyFree), EDBEngineError);
    // A third run would have succeeded, since Failures is 2. Stopping at 2 proves that the
    // operation is repeated once and not until it works.
    EXPECT_EQ(twice.Runs, 2);
    TFailing other{kParadoxErrorKeyViolation, 1};
    // There is plenty of room here, so it is the error code alone that rules out the retry.
    EXPECT_THROW(RunWithDiskFullRecovery(Folder(), std::ref(other), PlentyFree), EDBEngineError);
    EXPECT_EQ(other.Runs, 1);
}

TEST_F(BdeUtilsTest, RowsAreCopiedWithTheirBlobsByFieldName)
{
    // The source has a field more at its end, the destination the same fields in another order.
    TParadoxTableDef wider = paradox_testing::EveryKindTable("source");
    wider.Fields.push_back({"Extra", TParadoxFieldType::LongInt, 0});
    WriteParadoxTable(Folder(), wider);
    TParadoxTableDef destination = paradox_testing::EveryKindTable("target");
    // With fields 1 and 9 exchanged, a copy by position would put values into the wrong fields.
    // The comparison below would then fail.
    std::swap(destination.Fields[1], destination.Fields[9]);
    WriteParadoxTable(Folder(), destination);
    TParadoxTable source, target;
    Open(source, "source");
    Open(target, "target");
    for (const auto& row : paradox_testing::EveryKindRows()) {
        source.Append();
        // Values go in by position. That is why Extra was added at the end: the indexes of the
        // fields before it do not shift.
        for (size_t i = 0; i < row.size(); ++i) source.SetValue(static_cast<int>(i), row[i]);
        PostDataSetChecked(source);
        target.Append();
        // The destination comes first, the source second. The call has to stand between Append and
        // Post, because a target outside edit or insert mode is refused, as tested further down.
        CopyTableFieldValues(target, source);
        PostDataSetChecked(target);
    }
    ASSERT_EQ(target.RecordCount(), 3);
    // Both tables are walked in step, and the count checked before makes sure that the target does
    // not run out first.
    for (source.First(), target.First(); !source.Eof(); source.Next(), target.Next()) {
        for (int f = 0; f < target.FieldCount(); ++f) {
            SCOPED_TRACE(source.Field(f).Name);
            // The target is read by name and the source by index, which pairs the exchanged fields
            // correctly. The loop ends at the target's field count and so does not reach Extra.
            EXPECT_EQ(target.GetValue(source.Field(f).Name), source.GetValue(f));
        }
        EXPECT_EQ(target.FindField("Extra"), -1);
    }
    // A narrower destination takes the fields it has; one without the source's field names it.
    WriteParadoxTable(Folder(), {"narrow", 1, {{"ID", TParadoxFieldType::LongInt, 0}}});
    TParadoxTable narrow;
    Open(narrow, "narrow");
    narrow.Append();
    EXPECT_EQ(MessageOf([&] { CopyTableFieldValues(narrow, source); }), "<no exception>");
    narrow.Cancel();
    WriteParadoxTable(Folder(), {"other", 1, {{"Key", TParadoxFieldType::LongInt, 0}}});
    TParadoxTable other;
    Open(other, "other");
    other.Append();
    // The single field of this table is named Key, so the source's ID finds no place. The message
    // gives the path of the destination, not of the source.
    EXPECT_EQ(MessageOf([&] { CopyTableFieldValues(other, source); }), "Field 'ID' not found\nTable: " + Folder() + "/other.db");
    other.Cancel();
    // The last Post ended the target's insert mode, so there is no record open to copy into.
    EXPECT_EQ(MessageOf([&] { CopyTableFieldValues(target, source); }), "Table 'target' is not in edit or insert mode");
    target.Append();
    source.Close();
    source.TableName = "narrow";
    OpenDataSetChecked(source);
    // The source now has one field while the target has more. Index 0 is read, index 1 is out of
    // range: the copy runs over the destination's number of fields.
    EXPECT_EQ(MessageOf([&] { CopyTableFieldValues(target, source); }), "Field index out of range: 1 in table 'narrow'");
    target.Cancel();
}

TEST_F(BdeUtilsTest, SavingChangesShowsAFailureAndStillAnswersTrue)
{
    WriteParadoxTable(Folder(), {"rows", 1, {{"ID", TParadoxFieldType::LongInt, 0}}});
    TParadoxTable table;
    EXPECT_TRUE(BdeSaveChanges(table)) << "a closed table has nothing to save";
    Open(table, "rows");
    {
        // The inner block ends this recorder before the next one is made, so the boxes of the two
        // saves are counted apart.
        TMessageBoxRecorder boxes;
        EXPECT_TRUE(BdeSaveChanges(table));
        EXPECT_EQ(boxes.Count(), 0u);
    }
    // The table's file went away under the open table.
    fs::remove(Folder() + "/rows.db");
    TMessageBoxRecorder boxes;
    // The answer is true even though the write failed. The message box is the only sign of the
    // failure, so a caller cannot detect it from the result.
    EXPECT_TRUE(BdeSaveChanges(table));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].DlgType, TMsgDlgType::mtError);
    // rfind with position 0 tests for a prefix. The rest of the text, after the fixed part, is
    // left open.
    EXPECT_EQ(boxes.Boxes()[0].Text.rfind("Unexpected error: Unable to 'SaveChanges' on table rows:\r\nCannot write the table file: ", 0), 0u)
        << boxes.Boxes()[0].Text;
}

TEST_F(BdeUtilsTest, ABlobStreamReadsWritesAndTurnsOtherEngineErrorsIntoPlainOnes)
{
    WriteParadoxTable(Folder(), paradox_testing::EveryKindTable("blobs"));
    TParadoxTable table;
    Open(table, "blobs");
    const int pic = table.FieldByName("Pic");
    table.Append();
    table.SetValue("ID", int64_t{1});
    {
        // The stream is opened while the record is in insert mode, and the braces end its life
        // before the record is posted.
        TBlobStreamEx stream(table.Folder(), table, pic, TBlobStreamMode::bmWrite);
        TMemoryStream source;
        const std::string bytes(9000, 'q');
        source.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        // A count of 0 means the whole source. Its position is at 9000 after the write above, so
        // the copy has to start again from the beginning to reach 9000 bytes.
        EXPECT_EQ(stream.CopyFromStream(source, 0), 9000);
        // A count other than 0 copies from the current position, so the source is rewound first.
        // The blob then holds 9000 + 10 = 9010 bytes.
        source.SetPosition(0);
        EXPECT_EQ(stream.CopyFromStream(source, 10), 10);
    }
    PostDataSetChecked(table);
    {
        TBlobStreamEx stream(table.Folder(), table, pic, TBlobStreamMode::bmRead);
        EXPECT_EQ(stream.Size(), 9010);
        std::string back(9010, '\0');
        stream.ReadBuffer(back.data(), 9010);
        EXPECT_EQ(back, std::string(9010, 'q'));
        EXPECT_THROW(stream.WriteBuffer("x", 1), EStreamError);
    }
    // A damaged blob file: the engine's error reaches the caller as a plain exception.
    fs::resize_file(Folder() + "/blobs.mb", 4096 + 50);
    try {
        TBlobStreamEx stream(table.Folder(), table, pic, TBlobStreamMode::bmRead);
        FAIL() << "a damaged blob was read";
    } catch (const EDBEngineError&) {
        FAIL() << "the engine's error passed unchanged";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message.rfind("Corrupt blob file: ", 0), 0u) << error.Message;
    }
}

TEST_F(BdeUtilsTest, TheImageTableOfANewPatientFavoursSmallBlobFiles)
{
    // The single weights are the steps between the sums: 42, 22 and 2 for sizes 10, 20 and 30. The
    // smallest file gets the largest share of the 66.
    EXPECT_EQ(ParadoxImageTableRunningWeights({10, 20, 30}), (std::vector<int64_t>{42, 64, 66}));
    struct Case {
        std::vector<int64_t> Sizes;
        bool Weighted;
        int Draw;
        int Table;
    };
    // Without weights the smallest size wins, and equal sizes give the lowest index. With weights,
    // the first running sum that reaches the target wins: 22 fits in 42 (table 0), 44 needs 64
    // (table 1), and 66 equals 66 (table 2), so the comparison includes equality.
    for (const Case& c : std::vector<Case>{{{100, 100, 50}, false, 0, 2},
                                           {{0, 0, 0}, false, 0, 0},
                                           {{100, -1, 50}, false, 0, 1},
                                           // Targets 22, 44 and 66 of the running sums 42, 64, 66.
                                           {{10, 20, 30}, true, 0, 0},
                                           {{10, 20, 30}, true, 1, 1},
                                           {{10, 20, 30}, true, 2, 2},
                                           {{0, 0, 0}, true, 1, 1}}) {
        SCOPED_TRACE(::testing::PrintToString(c.Sizes) + (c.Weighted ? " weighted" : "") + " draw " + std::to_string(c.Draw));
        EXPECT_EQ(PickParadoxImageTable(c.Sizes, c.Weighted, c.Draw), c.Table);
    }
    // From the blob files of a folder: table 1 has none, so it counts -1 and is the smallest.
    for (int i = 0; i < 3; ++i)
        if (i != 1) temp.WriteFile(MakeParadoxTableName(i, 3) + (i == 2 ? ".MB" : ".mb"), std::string(static_cast<size_t>(100 - i), 'x'));
    // The sizes seen are 100, -1 and 98.
    EXPECT_EQ(ChooseParadoxImageTable(Folder(), 3, false), 1);
    // The weighted choice draws at random, so only its range can be checked, over twenty draws.
    for (int draw = 0; draw < 20; ++draw) {
        const int table = ChooseParadoxImageTable(Folder(), 3, true);
        EXPECT_TRUE(table >= 0 && table < 3) << table;
    }
    EXPECT_EQ(MessageOf([&] { ChooseParadoxImageTable(Folder(), 0, true); }), "The Paradox database has no image tables");
}

TEST_F(BdeUtilsTest, ALockedRowAsksWhetherToRetryWithItsHolder)
{
    WriteParadoxTable(Folder(), {"rows", 1, {{"ID", TParadoxFieldType::LongInt, 0}, {"Name", TParadoxFieldType::Alpha, 20}}});
    TParadoxTable holder, table;
    Open(holder, "rows", "the front desk");
    holder.Append();
    holder.SetValue("ID", int64_t{1});
    holder.Post();
    // Opened after the holder posted its row, so that there is a row to edit. Its own lock name is
    // the default, "test".
    Open(table, "rows");
    // The row stays locked from here until holder.Cancel() runs inside the dialog provider at the
    // end.
    holder.Edit();

    // Without asking: the lock error at once, no box.
    {
        TMessageBoxRecorder boxes(mrRetry);
        // Each pair has one of the two flags off, which shows that both must be on before the
        // question is asked.
        for (const auto& [interactive, connection] : std::vector<std::pair<bool, bool>>{{false, true}, {true, false}}) {
            try {
                EditWithLockRetry(table, "Patient is set to not editable by: ", interactive, connection);
                FAIL() << "edited a locked row";
            } catch (const EDBEngineError& error) {
                EXPECT_EQ(error.FirstErrorCode(), kParadoxErrorRecordLocked);
            }
        }
        EXPECT_EQ(boxes.Count(), 0u);
    }
    // Cancel raises the lock error.
    {
        TMessageBoxRecorder boxes(mrCancel);
        // With an empty introduction the question falls back to a text that names the table. The
        // last call passes one, which takes the place of that line.
        EXPECT_THROW(EditWithLockRetry(table, "", true, true), EDBEngineError);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].Text, "Table 'rows' is locked by:\r\nUser: the front desk");
    }
    // Retry tries again: the holder lets go while the question is open.
    std::vector<std::string> asked;
    const TMessageDialogProvider previous = SetMessageDialogProvider([&](const TMessageDlgRequest& Request) {
        asked.push_back(Request.Text);
        // The lock is released before Retry is answered, so the second attempt finds the row free
        // and one question is enough.
        holder.Cancel();
        return mrRetry;
    });
    EditWithLockRetry(table, "Patient is set to not editable by: ", true, true);
    // The provider refers to locals of this test, so it must not stay installed after they are
    // gone.
    SetMessageDialogProvider(previous);
    EXPECT_EQ(asked, (std::vector<std::string>{"Patient is set to not editable by: \r\nUser: the front desk"}));
    EXPECT_EQ(table.State(), TParadoxTableState::Edit);
    table.Cancel();
}

}  // namespace
}  // namespace orbenta
