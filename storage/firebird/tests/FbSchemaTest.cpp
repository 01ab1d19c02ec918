/*
 * Runs the triggers, procedures and constraints of the Firebird schema and compares the outcome
 * with fixed expectations, often as isql-fb reads them from the same database file. Each test
 * works through one attachment with an open transaction, in which clinic 1 already exists. Reading
 * through isql-fb commits that transaction, detaches, reads, and then attaches again with a new
 * one, so earlier work can no longer be rolled back. Tests with further attachments must commit
 * the rows these need to see, and detach them before isql-fb reads. The tests of the system tables
 * compare against lists written out here, so a change of the schema needs those lists changed as
 * well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <thread>

#include "model/storage_api/TextColumnLengths.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/ToolRunner.h"
#include "storage/firebird/FbSchema.h"
#include "storage/firebird/Ob3FirebirdUtils.h"
#include "storage/firebird/client/FbQuery.h"
#include "storage/firebird/tests/FbTestSupport.h"

namespace orbenta::fb {
namespace {

using testing_support::MessageOf;

// A fresh schema database with clinic 1, an attachment in a transaction, and small helpers.
class FbSchemaTest : public ::testing::Test {
protected:
    // Runs before each test on a new fixture object and leaves the transaction open, so test
    // bodies can insert at once.
    void SetUp() override {
        db_ = base_.Connect();
        db_->StartTransaction();
        // The id is given by hand because CLINICID is not an identity column; AddPatient inserts
        // with exactly this clinic id.
        Exec("INSERT INTO CLINIC (CLINICID, CLINICNAME) VALUES (1, 'Main')");
    }

    // Works in the current transaction and does not commit. Errors of the statement pass through
    // to the caller, which the test of the refused clinic delete relies on.
    void Exec(const std::string& sql) {
        TFbQuery q(*db_);
        q.SetSQL(sql);
        q.Execute();
    }
    // Answers the id the database assigned, read back with RETURNING. Without an argument the link
    // is sent as an empty string, which makes the schema choose one of the form "v" plus a number.
    int64_t AddPatient(const std::string& link = {}) {
        TFbQuery q(*db_);
        q.SetSQL("INSERT INTO PATIENT (CLINICID, PATIENTLINK) VALUES (1, :L) RETURNING PATIENTID");
        q.SetString("L", link);
        q.Execute();
        return q.AsInteger(0);
    }
    // Inserts an image (vnumber 0: none given) and answers the number the trigger kept.
    int64_t AddImage(TFbDatabase& db, int64_t patient, int64_t vnumber = 0) {
        TFbQuery q(db);
        // With 0 the VNUMBER column is left out of the statement altogether instead of being sent
        // as 0. RETURNING gives the number as stored, which can differ from the one sent: a taken
        // 2 can come back as 7.
        q.SetSQL(vnumber ? "INSERT INTO IMAGE (PATIENTID, VNUMBER) VALUES (:P, :V) RETURNING VNUMBER"
                         : "INSERT INTO IMAGE (PATIENTID) VALUES (:P) RETURNING VNUMBER");
        q.SetInteger("P", patient);
        // The placeholder V stands only in the longer statement, so it is bound under the same
        // condition that chose it.
        if (vnumber) q.SetInteger("V", vnumber);
        q.Execute();
        return q.AsInteger(0);
    }
    int64_t AddImage(int64_t patient, int64_t vnumber = 0) { return AddImage(*db_, patient, vnumber); }
    // What isql-fb reads after our work is committed. The embedded engine gives a database
    // file to one process at a time, so our attachment steps aside meanwhile.
    std::vector<std::string> IsqlRows(const std::string& select) {
        // A test may have committed already and hold no transaction, hence the check. Without the
        // commit, isql-fb would not see the rows, as another attachment reads committed data only.
        if (db_->InTransaction()) db_->Commit();
        db_->Disconnect();
        std::vector<std::string> rows = fbtest::IsqlRows(base_.Path(), select);
        // The same database object attaches again, so references to it that a test holds, such as
        // the one given to TOb3FirebirdUtils, still refer to a live object. The new transaction
        // restores the state that SetUp promised to the helpers.
        db_->Connect();
        db_->StartTransaction();
        return rows;
    }
    // The numbers of a patient's images in order, as isql-fb reads them.
    std::vector<std::string> IsqlNumbers(int64_t patient) {
        // The order is part of the query because callers compare the whole list, element by
        // element.
        return IsqlRows("SELECT VNUMBER FROM IMAGE WHERE PATIENTID = " + std::to_string(patient) + " ORDER BY VNUMBER;");
    }
    // Reads from a procedure that is selected like a table. Arguments go in by position: three of
    // them give "P(:A0, :A1, :A2)", so the caller must list them in the order of the procedure's
    // parameters.
    std::string ReadSetting(const std::string& proc, const std::vector<std::string>& args) {
        TFbQuery q(*db_);
        std::string sql = "SELECT SETTINGSVALUE FROM " + proc + "(";
        for (size_t i = 0; i < args.size(); ++i) sql += (i ? ", :A" : ":A") + std::to_string(i);
        q.SetSQL(sql + ")");
        Bind(q, args);
        q.Open();
        // Null gets a text of its own, so a setting without a value can be told from one that
        // holds an empty text. It is the same text that the expected isql-fb rows use.
        return q.IsNull(0) ? "<null>" : q.AsString(0);
    }
    // Runs a procedure for its effect and reads no result. The arguments follow the name without
    // parentheses, numbered as in ReadSetting, and the changes stay in the open transaction.
    void Call(const std::string& proc, const std::vector<std::string>& args) {
        TFbQuery q(*db_);
        std::string sql = "EXECUTE PROCEDURE " + proc + " ";
        for (size_t i = 0; i < args.size(); ++i) sql += (i ? ", :A" : ":A") + std::to_string(i);
        q.SetSQL(sql);
        Bind(q, args);
        q.Execute();
    }
    // "~" stands for null.
    static void Bind(TFbQuery& q, const std::vector<std::string>& args) {
        // The names A0, A1 and so on must match the placeholders that ReadSetting and Call build.
        // Numbers are bound as text too, so "7" for a group id is converted further down.
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string name = "A" + std::to_string(i);
            // An empty argument stays an empty string and does not become null; the tests of the
            // vet info pass both. A literal "~" cannot be passed as a value.
            if (args[i] == "~") q.SetNull(name);
            else q.SetString(name, args[i]);
        }
    }

    // Must stand before db_: members are destroyed in reverse order, so the attachment goes away
    // before the test database it came from.
    fbtest::TFbTestDatabase base_;
    std::unique_ptr<TFbDatabase> db_;
};

// Reads the version twice, once through the program's own helper and once with isql-fb. The
// literal "1.6" pins the stored value independently of the constant, so raising the schema version
// means changing it here as well.
TEST_F(FbSchemaTest, NewDatabaseHoldsTheCurrentVersion) {
    TOb3FirebirdUtils utils(*db_);
    std::string version;
    utils.ReadVersion(false, version);
    EXPECT_EQ(version, kFbSchemaVersion);
    EXPECT_EQ(IsqlRows("SELECT SETTINGSVALUE FROM SETTING WHERE SETTINGSNAME = 'CurrentVersion';"),
              std::vector<std::string>{"1.6"});
}

TEST_F(FbSchemaTest, ReadVersionCreatesTheDefaultOnlyWhenAsked) {
    Exec("DELETE FROM SETTING");
    TOb3FirebirdUtils utils(*db_);
    // Starts with a text that is no version, so the first check shows that a missing row clears
    // the output instead of leaving it untouched.
    std::string version = "x";
    utils.ReadVersion(false, version);
    EXPECT_EQ(version, "");
    utils.ReadVersion(true, version);
    EXPECT_EQ(version, "1.0");
    // Asking again without permission to create proves that the call before stored "1.0" and did
    // not merely return it.
    utils.ReadVersion(false, version);
    EXPECT_EQ(version, "1.0");
}

TEST_F(FbSchemaTest, ImageNumbersContinueAfterAGivenNumber) {
    const int64_t p = AddPatient();
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(AddImage(p), i);
    // The given 5 leaves 4 unused. The next number is one above the highest, 5 + 1 = 6, so the gap
    // at 4 is not filled later.
    EXPECT_EQ(AddImage(p, 5), 5);
    EXPECT_EQ(AddImage(p), 6);
    // Taken, zero and negative numbers are renumbered at the end.
    EXPECT_EQ(AddImage(p, 2), 7);
    EXPECT_EQ(IsqlNumbers(p), (std::vector<std::string>{"1", "2", "3", "5", "6", "7"}));
}

// Inserts for two patients alternate. A counter shared between them would show in the first round
// already, where b would get 2 instead of 1.
TEST_F(FbSchemaTest, NumbersOfTwoPatientsInTurnStayGapless) {
    const int64_t a = AddPatient();
    const int64_t b = AddPatient();
    for (int round = 1; round <= 4; ++round) {
        EXPECT_EQ(AddImage(a), round);
        EXPECT_EQ(AddImage(b), round);
    }
    EXPECT_EQ(IsqlNumbers(b), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_F(FbSchemaTest, AfterADeleteForGoodTheNextNumberFollowsTheRemainingImages) {
    const int64_t a = AddPatient();
    const int64_t b = AddPatient();
    for (int i = 1; i <= 3; ++i) AddImage(a);
    // The row is really removed, which leaves 2 as the highest number, so 3 is given out a second
    // time.
    Exec("DELETE FROM IMAGE WHERE PATIENTID = " + std::to_string(a) + " AND VNUMBER = 3");
    EXPECT_EQ(AddImage(a), 3);
    // The same whatever another patient did in between.
    Exec("DELETE FROM IMAGE WHERE PATIENTID = " + std::to_string(a) + " AND VNUMBER = 3");
    // An insert for b between the delete and the next insert for a must not change the number that
    // a gets.
    AddImage(b);
    EXPECT_EQ(AddImage(a), 3);
    // Marked images keep their numbers taken.
    Exec("UPDATE IMAGE SET IMAGEDELETED = TRUE WHERE PATIENTID = " + std::to_string(a) + " AND VNUMBER = 3");
    // The marked row is still in the table with number 3, so the next one is 4, unlike after the
    // real deletes above.
    EXPECT_EQ(AddImage(a), 4);
}

// Two workstations store images of two patients at once: neither waits for the other. Of one
// patient, the second waits for the first (and, with the lock time-out of the test attachment,
// gives up), so the two never take the same number.
TEST_F(FbSchemaTest, NumberingLocksOnlyItsOwnPatient) {
    const int64_t a = AddPatient();
    const int64_t b = AddPatient();
    AddImage(a);
    // The second attachment can see the two patients only once they are committed.
    db_->Commit();
    db_->StartTransaction();
    // The open transaction now holds whatever the numbering locks for patient a, until the commit
    // near the end of the test.
    EXPECT_EQ(AddImage(a), 2);  // not committed yet
    TFbDatabase other;
    other.Params = base_.Params();
    // Both attachments run on this one thread, so db_ cannot commit while the other one waits.
    // Without a limit the conflicting insert would wait forever; after one second it fails
    // instead.
    other.Params.LockTimeoutSeconds = 1;
    other.Connect();
    other.StartTransaction();
    // Patient b has no images yet and nobody else is numbering them, so the insert goes through at
    // once and gets 1.
    EXPECT_EQ(AddImage(other, b), 1);
    EXPECT_THROW(AddImage(other, a), EObDbLockError);
    // Gives up the image stored for b too. Then the attachment has to be closed, because
    // IsqlNumbers hands the database file to another process.
    other.Rollback();
    other.Disconnect();
    db_->Commit();
    // Only the two inserts of db_ for a remain; the refused one left neither a row nor a gap.
    EXPECT_EQ(IsqlNumbers(a), (std::vector<std::string>{"1", "2"}));
}

TEST_F(FbSchemaTest, MovingAnImageRenumbersItAtTheEndOfTheNewPatient) {
    const int64_t a = AddPatient();
    const int64_t b = AddPatient();
    AddImage(a);
    // Number 9 marks the image to be moved: no other row in the test has it, so the update below
    // can select by number alone.
    AddImage(a, 9);
    AddImage(b);
    AddImage(b);
    Exec("UPDATE IMAGE SET PATIENTID = " + std::to_string(b) + " WHERE VNUMBER = 9");
    // An update that keeps the patient keeps the number.
    Exec("UPDATE IMAGE SET NOTES = 'x' WHERE PATIENTID = " + std::to_string(a));
    // The moved image loses its 9 and gets 3, one above the highest number that b had, 2.
    EXPECT_EQ(IsqlNumbers(b), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(IsqlNumbers(a), (std::vector<std::string>{"1"}));
}

TEST_F(FbSchemaTest, PatientLinksFollowTheIdAndSkipTakenOnes) {
    // Ids 1..11 exist; patient 12 would be "v12", which patient 13 took already by hand.
    for (int i = 1; i <= 11; ++i) AddPatient();
    // Gives the id by hand as well, which puts the holder of "v12" far away from the ids that the
    // identity column hands out.
    Exec("INSERT INTO PATIENT (PATIENTID, CLINICID, PATIENTLINK) VALUES (40, 1, 'v12')");
    const int64_t twelve = AddPatient();
    ASSERT_EQ(twelve, 12);
    TFbQuery q(*db_);
    q.SetSQL("SELECT PATIENTLINK FROM PATIENT WHERE PATIENTID = 12");
    q.Open();
    // Patient 12 first tries "v12". Its holder has id 40, so the search goes on at 40 + 1 = 41,
    // and "v41" is free.
    EXPECT_EQ(q.AsString(0), "v41");
    // A link given by the caller is kept as it is. The id 13 also shows that the row inserted with
    // id 40 did not move the identity counter.
    EXPECT_EQ(AddPatient("K7"), 13);
    q.SetSQL("SELECT PATIENTLINK FROM PATIENT WHERE PATIENTID = 13");
    q.Open();
    EXPECT_EQ(q.AsString(0), "K7");
}

TEST_F(FbSchemaTest, LinkSearchEndsWhenHoldersPointBackwards) {
    // "v3" belongs to patient 2 and "v4" to patient 1: following holder + 1 alone would cycle.
    Exec("INSERT INTO PATIENT (PATIENTID, CLINICID, PATIENTLINK) VALUES (1, 1, 'v4')");
    Exec("INSERT INTO PATIENT (PATIENTID, CLINICID, PATIENTLINK) VALUES (2, 1, 'v3')");
    // Patient 3 wants "v3", held by patient 2. Holder + 1 is 2 + 1 = 3, which leads straight back
    // to "v3", so the search also has to move upwards to come to an end.
    Exec("INSERT INTO PATIENT (PATIENTID, CLINICID, PATIENTLINK) VALUES (3, 1, '')");
    // Both "v3" and "v4" are taken, so the expected result is the next number above them, 5.
    EXPECT_EQ(IsqlRows("SELECT PATIENTLINK FROM PATIENT WHERE PATIENTID = 3;"),
              std::vector<std::string>{"v5"});
}

TEST_F(FbSchemaTest, DeletingAPatientRemovesWhatBelongsToIt) {
    const int64_t p = AddPatient();
    AddImage(p);
    // After the id come the vet fields in column order, here the first number "n" and the species
    // "dog". At least one must be filled, or no row would be kept and the count below would prove
    // nothing.
    Call("P_SAVEPATVETINFO", {std::to_string(p), "n", "", "", "", "dog", ""});
    Exec("INSERT INTO WORKSTATION (WORKSTATIONNAME) VALUES ('W1')");
    // The workstation was the first row in its table, so its identity value is 1.
    Exec("INSERT INTO WORKSTATIONPATIENT (WORKSTATIONID, WKTIMESTAMP, CURPATIENTID) VALUES (1, CURRENT_TIMESTAMP, " +
         std::to_string(p) + ")");
    Exec("DELETE FROM PATIENT WHERE PATIENTID = " + std::to_string(p));
    // RDB$DATABASE always has exactly one row, which makes the three counts arrive as a single
    // row, "0|0|0" when nothing is left.
    EXPECT_EQ(IsqlRows("SELECT (SELECT COUNT(*) FROM IMAGE), (SELECT COUNT(*) FROM PATIENTVETINFO), "
                                             "(SELECT COUNT(*) FROM WORKSTATIONPATIENT) FROM RDB$DATABASE;"),
              std::vector<std::string>{"0|0|0"});
    // The clinic needs a patient again for the next check. A clinic that still has patients cannot
    // be deleted, whereas deleting a patient takes its dependent rows along.
    AddPatient();
    EXPECT_THROW(Exec("DELETE FROM CLINIC WHERE CLINICID = 1"), EFirebirdError);
}

// The procedure inserts, updates or deletes the one row of a patient, depending on what is there
// and what is passed.
TEST_F(FbSchemaTest, VetInfoWithEveryFieldEmptyIsDeleted) {
    const int64_t p = AddPatient();
    const std::string id = std::to_string(p);
    Call("P_SAVEPATVETINFO", {id, "", "chip", "", "", "", ""});
    Call("P_SAVEPATVETINFO", {id, "", "chip2", "", "", "cat", ""});
    // A single row with the values of the second call shows that saving again replaces the row and
    // does not add another.
    EXPECT_EQ(IsqlRows("SELECT CHIPNUMBER, SPECIES FROM PATIENTVETINFO;"),
              std::vector<std::string>{"chip2|cat"});
    // Null and empty count alike here: with the chip number null and the other fields empty,
    // nothing is left to keep and the row goes.
    Call("P_SAVEPATVETINFO", {id, "", "~", "", "", "", ""});
    EXPECT_TRUE(IsqlRows("SELECT PATIENTID FROM PATIENTVETINFO;").empty());
}

TEST_F(FbSchemaTest, FixedScopeSettingsBindOnlyTheMaskedDimensions) {
    // Mask 1+2: location and computer; the user is not bound.
    Call("P_SETSETTING", {"Key", "v1", "7", "3", "A", "PC1", "~", "bob"});
    EXPECT_EQ(ReadSetting("P_GETSETTING", {"Key", "7", "3", "A", "PC1", "~", "bob"}), "v1");
    // Mask 3 is 1 + 2, location and computer. The user is outside the mask, so "eve" gets the
    // value that was written while "bob" was passed.
    EXPECT_EQ(ReadSetting("P_GETSETTING", {"Key", "7", "3", "A", "PC1", "~", "eve"}), "v1");
    // The computer is inside the mask, so PC2 does not find the value stored for PC1.
    EXPECT_EQ(ReadSetting("P_GETSETTING", {"Key", "7", "3", "A", "PC2", "~", "bob"}), "<null>");
    // The procedure for an explicit scope takes no mask. The caller passes null for each dimension
    // that is not bound, and has to name the very scope that was stored.
    EXPECT_EQ(ReadSetting("P_GETSCOPESETTING", {"Key", "7", "A", "PC1", "~", "~"}), "v1");
    EXPECT_EQ(IsqlRows("SELECT LOCATIONID, COMPUTERNAME, CLIENTNAME, USERNAME FROM SETTINGSSCOPE;"),
              std::vector<std::string>{"A|PC1|<null>|<null>"});
    // The same read from a process of its own, with typed literals in place of bound texts.
    EXPECT_EQ(IsqlRows("SELECT SETTINGSVALUE FROM P_GETSETTING('Key', 7, 3, 'A', 'PC1', NULL, 'x');"),
              std::vector<std::string>{"v1"});
}

TEST_F(FbSchemaTest, VariableScopeReadsAndWritesTheMostSpecificValue) {
    // Four nulls make the scope that binds nothing, the one other places fall back to.
    Call("P_SETSCOPESETTING", {"K", "everybody", "9", "~", "~", "~", "~"});
    Call("P_SETSCOPESETTING", {"K", "at A", "9", "A", "~", "~", "~"});
    // The group does not exist yet: the first write creates it with the caller's mask 16.
    Call("P_SETSETTING", {"K", "at A 2", "9", "16", "A", "PC1", "~", "u"});
    // The write above came from PC1 at A with a user, yet it changed the existing value for A and
    // made no narrower scope. The read finds it although it passes 0 as the mask.
    EXPECT_EQ(ReadSetting("P_GETSETTING", {"K", "9", "0", "A", "PC1", "~", "u"}), "at A 2");
    // Nothing is stored for B, so the value for everybody answers.
    EXPECT_EQ(ReadSetting("P_GETSETTING", {"K", "9", "0", "B", "PC1", "~", "u"}), "everybody");
    // At B the most specific existing value is the one for everybody, so that one is overwritten.
    // Had mask 3 from this call counted, a new value for B and PC9 would have appeared and
    // "everybody" would have stayed.
    Call("P_SETSETTING", {"K", "everybody 2", "9", "3", "B", "PC9", "~", "u"});
    EXPECT_EQ(ReadSetting("P_GETSCOPESETTING", {"K", "9", "~", "~", "~", "~"}), "everybody 2");
    EXPECT_EQ(ReadSetting("P_GETSCOPESETTING", {"K", "9", "A", "~", "~", "~"}), "at A 2");
    // A later write with another mask kept the stored one.
    EXPECT_EQ(IsqlRows("SELECT DEFAULTSCOPE FROM SETTINGSGROUP WHERE SETTINGSGROUPID = 9;"),
              std::vector<std::string>{"16"});
    // Takes away only the value bound to A. The read after it falls back to the value for
    // everybody, in its changed form.
    Call("P_DELETESCOPESETTING", {"K", "9", "A", "~", "~", "~"});
    EXPECT_EQ(ReadSetting("P_GETSETTING", {"K", "9", "0", "A", "PC1", "~", "u"}), "everybody 2");
}

TEST_F(FbSchemaTest, LogKeepsRepeatedTextsOnce) {
    const int64_t p = AddPatient();
    // Two messages with the same user, computer and version. They differ in function number and
    // text, and the second one has an empty text.
    for (int i = 0; i < 2; ++i) {
        TFbQuery q(*db_);
        q.SetSQL("EXECUTE PROCEDURE P_INSERTLOGMESSAGE :F, 1, :P, '', NULL, 0, 0, '5.0', '', 'PC1', 'bob', '', '', 0, "
                 ":M, '', 1, '', CURRENT_TIMESTAMP");
        q.SetInteger("F", 100 + i);
        q.SetInteger("P", p);
        q.SetString("M", i ? "" : "opened");
        q.Execute();
    }
    // Each text is stored once per type although it was logged twice, and the empty texts passed
    // along made no items at all.
    EXPECT_EQ(IsqlRows("SELECT ITEMTYPE, ITEMVALUE FROM LOGITEM ORDER BY ITEMTYPE;"),
              (std::vector<std::string>{"1|bob", "2|PC1", "5|5.0"}));
    // The view puts the texts back in place of the item ids. The second message was passed as an
    // empty string and reads as null. The cast turns the blob into plain text that fits into a row
    // of the output.
    EXPECT_EQ(IsqlRows("SELECT FUNCTIONID, PATIENTLINK, USERNAME, LINKUSER, LOGSOURCE, "
                       "CAST(LOGMESSAGE AS VARCHAR(20)) FROM V_SELECTLOGMESSAGES ORDER BY LOGID;"),
              (std::vector<std::string>{"100|v" + std::to_string(p) + "|bob|<null>|<null>|opened",
                                        "101|v" + std::to_string(p) + "|bob|<null>|<null>|<null>"}));
}

TEST_F(FbSchemaTest, IsqlBuildsTheSameSchemaFromTheScript) {
    testing_support::TTempFolder folder("fbisql");
    const std::string path = folder.PathOf("isql.fdb");
    // With -bail, isql-fb stops at the first error and returns a failure code, so the checks of
    // the exit code catch a broken statement. Creating the file is a run of its own because gfix
    // has to change it before the script runs.
    auto result = testing_support::RunToolCapture(
        {OB_ISQL_FB, "-q", "-bail"}, "CREATE DATABASE '" + path + "' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n");
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    // A scratch database: no forced writes (the script's many commits would each wait on the disk).
    result = testing_support::RunToolCapture({OB_GFIX, "-write", "async", path, "-user", "SYSDBA"});
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    result = testing_support::RunToolCapture(
        {OB_ISQL_FB, "-q", "-bail"}, "CONNECT '" + path + "' USER 'SYSDBA';\n" + std::string(FbCreateSchemaScript()));
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    // Collects the names of tables, views, triggers, procedures and indexes into one sorted list,
    // so the two databases can be compared as a whole.
    const std::string objects =
        "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
        "UNION ALL SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0 "
        "UNION ALL SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES "
        "UNION ALL SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1;";
    const auto ours = IsqlRows(objects);
    // The scratch file is not the one that the fixture is attached to, so it can be read directly,
    // without the detour of detaching first.
    EXPECT_EQ(fbtest::IsqlRows(path, objects), ours);
    // Equal lists alone would also pass if both were empty or lacked the same object. These names
    // show that the query really finds each kind.
    for (const char* name : {"IMAGE_INSERT_UPDATE", "PATIENT_INSERT", "PATIENT_DELETE", "PRINTPROFLIST_DELETE",
                             "P_GETSETTING", "P_SETSETTING", "P_INSERTLOGMESSAGE", "V_SELECTLOGMESSAGES",
                             "I_NC_ASSIGNMENT", "TBLCACHE"})
        EXPECT_NE(std::find(ours.begin(), ours.end(), name), ours.end()) << name;
}

// The columns of every table as the schema description gives them, in column order: type
// (length of texts, sub-type of blobs), character set of texts, "identity", "not null".
const std::vector<std::string> kSchemaColumns = {
    "CLINIC.CLINICID INTEGER not null",
    "CLINIC.CLINICNAME VARCHAR(200) UTF8",
    "CLINIC.DESCRIPTION VARCHAR(80) UTF8",
    "CLINIC.EXT BLOB SUB_TYPE 0 SEGMENT 80",
    "CLINIC.TRANSPORTLOG BLOB SUB_TYPE 1 SEGMENT 80 UTF8",
    "CLINIC.STREET VARCHAR(40) UTF8",
    "CLINIC.CITY VARCHAR(40) UTF8",
    "CLINIC.ZIP VARCHAR(40) UTF8",
    "CLINIC.COUNTRY VARCHAR(40) UTF8",
    "CLINIC.EMAIL VARCHAR(250) UTF8",
    "CLINIC.TELEPHONE VARCHAR(30) UTF8",
    "CLINIC.FAX VARCHAR(30) UTF8",
    "CLINIC.LOCALDBPATH VARCHAR(512) UTF8",
    "CLINIC.LOCALFDBPATH VARCHAR(512) UTF8",
    "CLINIC.LOCALIDBPATH VARCHAR(512) UTF8",
    "CLINIC.CLINICLOCID INTEGER",
    "CLINIC.CLINICLOCLIST VARCHAR(200) UTF8",
    "IMAGE.IMAGEID BIGINT identity not null",
    "IMAGE.PATIENTID INTEGER not null",
    "IMAGE.VNUMBER INTEGER not null",
    "IMAGE.ANNOTATIONS BLOB SUB_TYPE 0 SEGMENT 80",
    "IMAGE.TOOTHCODES VARCHAR(80) UTF8",
    "IMAGE.NOTES BLOB SUB_TYPE 1 SEGMENT 80 UTF8",
    "IMAGE.DIAGNOSE BLOB SUB_TYPE 1 SEGMENT 80 UTF8",
    "IMAGE.DOCTOR VARCHAR(200) UTF8",
    "IMAGE.EXT BLOB SUB_TYPE 0 SEGMENT 80",
    "IMAGE.CREATEDTIME TIMESTAMP",
    "IMAGE.CHANGEDTIME TIMESTAMP",
    "IMAGE.INSERTEDTIME TIMESTAMP default",
    "IMAGE.FLAGS INTEGER",
    "IMAGE.POCKETINDEX INTEGER",
    "IMAGE.STATUSINDEX INTEGER",
    "IMAGE.IMAGEGUID VARCHAR(38) UTF8",
    "IMAGE.IMAGEDELETED BOOLEAN",
    "IMAGE.DELETEDTIME TIMESTAMP",
    "IMAGE.XMUPERD DOUBLE PRECISION",
    "IMAGE.YMUPERD DOUBLE PRECISION",
    "IMAGE.SOURCEID VARCHAR(80) UTF8",
    "IMAGE.THUMB BLOB SUB_TYPE 0 SEGMENT 80",
    "IMAGE.LARGETHUMB BLOB SUB_TYPE 0 SEGMENT 80",
    "IMAGE.LARGETHUMBFMT INTEGER",
    "IMAGE.IMAGEDATA BLOB SUB_TYPE 0 SEGMENT 80",
    "IMAGE.IMAGEFMT INTEGER",
    "IMAGE.POCKETSEQ INTEGER",
    "IMAGE.IMAGEDATACRC BIGINT",
    "IMAGE.THUMBCRC BIGINT",
    "IMAGE.LARGETHUMBCRC BIGINT",
    "LOGITEM.LOGITEMID INTEGER identity not null",
    "LOGITEM.ITEMTYPE INTEGER not null",
    "LOGITEM.ITEMVALUE VARCHAR(500) UTF8",
    "LOGMESSAGE.LOGID BIGINT identity not null",
    "LOGMESSAGE.FUNCTIONID INTEGER not null",
    "LOGMESSAGE.CLINICID INTEGER",
    "LOGMESSAGE.PATIENTID INTEGER",
    "LOGMESSAGE.PATIENTLINK VARCHAR(32) UTF8",
    "LOGMESSAGE.IMAGEID BIGINT",
    "LOGMESSAGE.IMAGEVNUM INTEGER",
    "LOGMESSAGE.LOGSOURCE INTEGER",
    "LOGMESSAGE.COMPUTERID INTEGER",
    "LOGMESSAGE.USERID INTEGER",
    "LOGMESSAGE.LINKUSERID INTEGER",
    "LOGMESSAGE.LOCATIONID INTEGER",
    "LOGMESSAGE.VERSIONID INTEGER",
    "LOGMESSAGE.LOGMESSAGE BLOB SUB_TYPE 1 SEGMENT 80 UTF8",
    "LOGMESSAGE.LOGPARAMETERS BLOB SUB_TYPE 1 SEGMENT 80 UTF8",
    "LOGMESSAGE.PROCID INTEGER",
    "LOGMESSAGE.ERRORTEXT BLOB SUB_TYPE 1 SEGMENT 80 UTF8",
    "LOGMESSAGE.TIMEINSERTED TIMESTAMP default",
    "LOGMESSAGE.TIMEOFMESSAGE TIMESTAMP",
    "LOGMESSAGE.LOGRESULT INTEGER",
    "LOGMESSAGE.CLIENTID INTEGER",
    "PATIENT.PATIENTID INTEGER identity not null",
    "PATIENT.CLINICID INTEGER not null",
    "PATIENT.PATIENTLINK VARCHAR(32) UTF8 not null",
    "PATIENT.SRCPATIENTID VARCHAR(32) UTF8",
    "PATIENT.SSNNUMBER VARCHAR(30) UTF8",
    "PATIENT.FIRST_NAME VARCHAR(40) UTF8",
    "PATIENT.LAST_NAME VARCHAR(40) UTF8",
    "PATIENT.DATEOFBIRTH DATE",
    "PATIENT.GENDER VARCHAR(2) UTF8",
    "PATIENT.NOTES BLOB SUB_TYPE 1 SEGMENT 80 UTF8",
    "PATIENT.DIAGNOSE BLOB SUB_TYPE 1 SEGMENT 80 UTF8",
    "PATIENT.ORDERNUMBER VARCHAR(200) UTF8",
    "PATIENT.EXT BLOB SUB_TYPE 0 SEGMENT 80",
    "PATIENT.CREATEDTIME TIMESTAMP",
    "PATIENT.CHANGEDTIME TIMESTAMP",
    "PATIENT.STATUSINDEX INTEGER",
    "PATIENT.STREET VARCHAR(40) UTF8",
    "PATIENT.CITY VARCHAR(40) UTF8",
    "PATIENT.ZIP VARCHAR(40) UTF8",
    "PATIENT.COUNTRY VARCHAR(40) UTF8",
    "PATIENT.EMAIL VARCHAR(250) UTF8",
    "PATIENT.TELEPHONE VARCHAR(40) UTF8",
    "PATIENT.FAX VARCHAR(40) UTF8",
    "PATIENT.INSERTEDTIME TIMESTAMP default",
    "PATIENTVETINFO.PATIENTID INTEGER not null",
    "PATIENTVETINFO.NHSBNUMBER VARCHAR(40) UTF8",
    "PATIENTVETINFO.CHIPNUMBER VARCHAR(40) UTF8",
    "PATIENTVETINFO.HDNUMBER VARCHAR(40) UTF8",
    "PATIENTVETINFO.GGWNUMBER VARCHAR(40) UTF8",
    "PATIENTVETINFO.SPECIES VARCHAR(80) UTF8",
    "PATIENTVETINFO.VETDOCTOR VARCHAR(80) UTF8",
    "PRINTPROFDATA.PROFILEID INTEGER not null",
    "PRINTPROFDATA.SLOTID INTEGER identity not null",
    "PRINTPROFDATA.FLAGS INTEGER",
    "PRINTPROFDATA.SLOTINDEX INTEGER",
    "PRINTPROFDATA.CAPTION VARCHAR(200) UTF8",
    "PRINTPROFDATA.PARAMETER1 VARCHAR(200) UTF8",
    "PRINTPROFDATA.PARAMETER2 VARCHAR(200) UTF8",
    "PRINTPROFDATA.SLOTTYPE INTEGER",
    "PRINTPROFDATA.RECTLEFT DOUBLE PRECISION",
    "PRINTPROFDATA.RECTTOP DOUBLE PRECISION",
    "PRINTPROFDATA.RECTBOTTOM DOUBLE PRECISION",
    "PRINTPROFDATA.RECTRIGHT DOUBLE PRECISION",
    "PRINTPROFLIST.PROFILEID INTEGER identity not null",
    "PRINTPROFLIST.PROFILENAME VARCHAR(80) UTF8",
    "PRINTPROFLIST.PRINTERDESCRIPTION VARCHAR(128) UTF8",
    "PRINTPROFLIST.ORIENTATION INTEGER",
    "SETTING.SETTINGID INTEGER identity not null",
    "SETTING.SETTINGSGROUPID INTEGER",
    "SETTING.SCOPEID INTEGER",
    "SETTING.SETTINGSNAME VARCHAR(50) UTF8 not null",
    "SETTING.SETTINGSVALUE VARCHAR(8190) UTF8",
    "SETTING.LASTSAVEDTIME TIMESTAMP",
    "SETTINGSGROUP.SETTINGSGROUPID INTEGER identity not null",
    "SETTINGSGROUP.DEFAULTSCOPE INTEGER not null",
    "SETTINGSSCOPE.SCOPEID INTEGER identity not null",
    "SETTINGSSCOPE.COMPUTERNAME VARCHAR(25) UTF8",
    "SETTINGSSCOPE.USERNAME VARCHAR(25) UTF8",
    "SETTINGSSCOPE.LOCATIONID VARCHAR(25) UTF8",
    "SETTINGSSCOPE.CLIENTNAME VARCHAR(25) UTF8",
    "TBLCACHE.CACHEID INTEGER not null",
    "TBLCACHE.CONTEXT BIGINT",
    "TBLCACHE.CACHEVALUE BIGINT",
    "WORKSTATION.WORKSTATIONID INTEGER identity not null",
    "WORKSTATION.WORKSTATIONNAME VARCHAR(40) UTF8 not null",
    "WORKSTATION.DESCRIPTION VARCHAR(80) UTF8",
    "WORKSTATIONPATIENT.WORKSTATIONID INTEGER not null",
    "WORKSTATIONPATIENT.WKTIMESTAMP TIMESTAMP not null",
    "WORKSTATIONPATIENT.CURPATIENTID INTEGER",
    "WORKSTATIONPATIENT.CURPATIENTDESC VARCHAR(200) UTF8",
    "MXASSIGNMENT.ASSIGNMENTID INTEGER identity not null",
    "MXASSIGNMENT.BUTTONSETID INTEGER not null",
    "MXASSIGNMENT.LOCATIONID VARCHAR(50) ISO8859_1",
    "MXASSIGNMENT.COMPUTERID VARCHAR(256) ISO8859_1",
    "MXASSIGNMENT.CLIENTID VARCHAR(256) ISO8859_1",
    "MXASSIGNMENT.USERID VARCHAR(256) ISO8859_1",
    "MXASSIGNMENT.COMPUTERNAME VARCHAR(50) ISO8859_1",
    "MXASSIGNMENT.CLIENTNAME VARCHAR(50) ISO8859_1",
    "MXASSIGNMENT.USERNAME VARCHAR(50) ISO8859_1",
    "MXASSIGNMENT.LOCATIONNAME VARCHAR(50) UTF8",
    "MXASSIGNMENT.GROUPID VARCHAR(256) ISO8859_1",
    "MXASSIGNMENT.GROUPNAME VARCHAR(50) UTF8",
    "MXBUTTONSETITEM.BUTTONSETID INTEGER not null",
    "MXBUTTONSETITEM.BUTTONINDEX INTEGER not null",
    "MXBUTTONSETITEM.COMBINATIONID INTEGER not null",
    "MXBUTTONSET.BUTTONSETID INTEGER identity not null",
    "MXBUTTONSET.DESCRIPTION VARCHAR(50) UTF8",
    "MXCOMBINATIONCONNECTION.COMBINATIONID INTEGER not null",
    "MXCOMBINATIONCONNECTION.MODALITY VARCHAR(15) UTF8 not null",
    "MXCOMBINATIONCONNECTION.CONNECTIONID INTEGER not null",
    "MXCOMBINATION.COMBINATIONID INTEGER identity not null",
    "MXCOMBINATION.MODULENAME VARCHAR(35) UTF8",
    "MXCOMBINATION.SETTINGS VARCHAR(8000) UTF8",
    "MXDEVICECONNECTION.CONNECTIONID INTEGER identity not null",
    "MXDEVICECONNECTION.MODULENAME VARCHAR(35) UTF8 not null",
    "MXDEVICECONNECTION.DEVICEID VARCHAR(35) ISO8859_1 not null",
    "MXDEVICECONNECTION.DESCRIPTION VARCHAR(50) UTF8",
    "MXDEVICECONNECTION.LOCATIONID VARCHAR(50) ISO8859_1",
    "MXDEVICECONNECTION.SETTINGS VARCHAR(8000) UTF8",
};

// Each column of the tables as isql-fb reads the system tables, in the form of kSchemaColumns;
// tables in the order of their creation.
std::vector<std::string> IsqlColumns(const std::function<std::vector<std::string>(const std::string&)>& isqlRows) {
    // The type is kept in RDB$FIELDS, found through the field source of the column. Character sets
    // are joined with a left join, as numbers and dates have none and would otherwise drop out.
    // Views are excluded by their VIEW_BLR, and the relation id gives the order of creation.
    const std::vector<std::string> rows = isqlRows(
        "SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
        "F.RDB$FIELD_SUB_TYPE, F.RDB$CHARACTER_LENGTH, F.RDB$SEGMENT_LENGTH, TRIM(CS.RDB$CHARACTER_SET_NAME), "
        "IIF(RF.RDB$IDENTITY_TYPE IS NULL, 0, 1), IIF(RF.RDB$DEFAULT_SOURCE IS NULL, 0, 1), "
        "COALESCE(RF.RDB$NULL_FLAG, 0) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "LEFT JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
        "WHERE R.RDB$SYSTEM_FLAG = 0 AND R.RDB$VIEW_BLR IS NULL "
        "ORDER BY R.RDB$RELATION_ID, RF.RDB$FIELD_POSITION;");
    std::vector<std::string> columns;
    for (const std::string& row : rows) {
        std::vector<std::string> f;
        std::stringstream fields(row);
        for (std::string field; std::getline(fields, field, '|');) f.push_back(field);
        // A row that does not split into nine fields is returned as the whole result. The
        // comparison then fails with that row in its message, and f is not read beyond its end.
        if (f.size() != 9) return {"unexpected row " + row};
        const int type = std::stoi(f[1]);
        std::string text = f[0] + " ";
        // The numbers are Firebird's codes for field types. A code not listed here stays visible
        // as "type" with its number, so a column of a new kind fails the comparison with a
        // readable text.
        switch (type) {
        case 8: text += "INTEGER"; break;
        case 16: text += "BIGINT"; break;
        case 27: text += "DOUBLE PRECISION"; break;
        case 35: text += "TIMESTAMP"; break;
        case 12: text += "DATE"; break;
        case 23: text += "BOOLEAN"; break;
        // The length is in characters and not in bytes, so a UTF8 column declared with 200 reads
        // as VARCHAR(200).
        case 37: text += "VARCHAR(" + f[3] + ")"; break;
        case 14: text += "CHAR(" + f[3] + ")"; break;
        case 261: text += "BLOB SUB_TYPE " + f[2] + " SEGMENT " + f[4]; break;
        default: text += "type " + f[1];
        }
        // Only texts carry a character set: VARCHAR, CHAR and blobs of sub-type 1. Binary blobs,
        // sub-type 0, get none.
        if (type == 37 || type == 14 || (type == 261 && f[2] == "1")) text += " " + f[5];
        // The three words must come in the order that kSchemaColumns uses. IMAGE.INSERTEDTIME, for
        // example, has type 35 and the flags 0, 1, 0, which gives "IMAGE.INSERTEDTIME TIMESTAMP
        // default".
        if (f[6] == "1") text += " identity";
        if (f[7] == "1") text += " default";
        if (f[8] == "1") text += " not null";
        columns.push_back(text);
    }
    return columns;
}

TEST_F(FbSchemaTest, ColumnsHaveTheDescribedTypesCharacterSetsAndNullability) {
    // IsqlRows is a protected member of the fixture, which a free function cannot call, so it is
    // handed over wrapped in a lambda. Vectors compare in order, so a moved column fails as well
    // as a changed one.
    EXPECT_EQ(IsqlColumns([&](const std::string& select) { return IsqlRows(select); }), kSchemaColumns);
}

// The program limits what its dialogs take with the text column lengths read from the creation
// script when it is built; they must be those of the database the script makes, as isql-fb reads
// them.
TEST_F(FbSchemaTest, TheProgramsTextColumnLengthsAreThoseOfTheDatabase) {
    // Builds the rows in the form isql-fb gives them, such as "PATIENT.GENDER|2". The program's
    // list must therefore hold the columns in the order in which the script creates them.
    std::vector<std::string> ours;
    for (const TTextColumn& column : SchemaTextColumns())
        ours.push_back(std::string(column.Table) + "." + std::string(column.Column) + "|" +
                       std::to_string(column.Length));
    // Type 37 is VARCHAR, so text blobs, which have no declared length, do not take part.
    EXPECT_EQ(IsqlRows("SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME), F.RDB$CHARACTER_LENGTH "
                       "FROM RDB$RELATION_FIELDS RF JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                       "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                       "WHERE R.RDB$SYSTEM_FLAG = 0 AND R.RDB$VIEW_BLR IS NULL AND F.RDB$FIELD_TYPE = 37 "
                       "ORDER BY R.RDB$RELATION_ID, RF.RDB$FIELD_POSITION;"),
              ours);
    EXPECT_EQ(2, GetTextColumnLength("PATIENT", "GENDER"));
    // A column that is no text is refused with an exception instead of a length such as 0.
    EXPECT_THROW(GetTextColumnLength("PATIENT", "DATEOFBIRTH"), Exception);
}

// The order of the parameters matters as much as their types, because callers such as Call and
// ReadSetting pass their arguments by position.
TEST_F(FbSchemaTest, SettingProceduresTakeTheDescribedParameters) {
    // Procedure, inputs or outputs, then name and type of each parameter in order.
    const std::string scope = "LOCATIONID VARCHAR(25),COMPUTERNAME VARCHAR(25),CLIENTNAME VARCHAR(25),"
                              "USERNAME VARCHAR(25)";
    const std::vector<std::string> expected = {
        "P_DELETESCOPESETTING|in|SETTINGSNAME VARCHAR(50),GROUPID INTEGER," + scope,
        "P_GETSCOPESETTING|in|SETTINGSNAME VARCHAR(50),GROUPID INTEGER," + scope,
        "P_GETSCOPESETTING|out|SETTINGSVALUE VARCHAR(8190)",
        "P_GETSETTING|in|SETTINGSNAME VARCHAR(50),GROUPID INTEGER,DEFAULTSCOPEMASK INTEGER," + scope,
        "P_GETSETTING|out|SETTINGSVALUE VARCHAR(8190)",
        "P_SETSCOPESETTING|in|SETTINGSNAME VARCHAR(50),SETTINGSVALUE VARCHAR(8190),GROUPID INTEGER," + scope,
        "P_SETSETTING|in|SETTINGSNAME VARCHAR(50),SETTINGSVALUE VARCHAR(8190),GROUPID INTEGER,"
        "DEFAULTSCOPEMASK INTEGER," + scope,
    };
    // One row per parameter: procedure, 0 (input) or 1 (output), name and type.
    std::vector<std::string> found;
    // The procedure and direction of the entry being built. It starts empty, so the first row
    // always opens an entry.
    std::string current;
    for (const std::string& row : IsqlRows(
             "SELECT TRIM(P.RDB$PROCEDURE_NAME), P.RDB$PARAMETER_TYPE, "
             "TRIM(P.RDB$PARAMETER_NAME) || ' ' || CASE F.RDB$FIELD_TYPE WHEN 8 THEN 'INTEGER' "
             "WHEN 37 THEN 'VARCHAR(' || F.RDB$CHARACTER_LENGTH || ')' ELSE 'type ' || F.RDB$FIELD_TYPE END "
             "FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
             "WHERE P.RDB$PROCEDURE_NAME IN ('P_GETSETTING', 'P_SETSETTING', 'P_GETSCOPESETTING', "
             "'P_SETSCOPESETTING', 'P_DELETESCOPESETTING') "
             "ORDER BY P.RDB$PROCEDURE_NAME, P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER;")) {
        // The row "P_GETSETTING|0|GROUPID INTEGER" splits into the head "P_GETSETTING|in|" and the
        // parameter "GROUPID INTEGER".
        const size_t first = row.find('|');
        const size_t second = row.find('|', first + 1);
        const std::string head = row.substr(0, first) + (row.substr(first + 1, second - first - 1) == "0" ? "|in|" : "|out|");
        const std::string parameter = row.substr(second + 1);
        // Folding rows into one entry works because the query sorts by procedure and direction
        // first: rows with the same head stand together, and found.back() is always the entry they
        // belong to.
        if (head != current) {
            found.push_back(head + parameter);
            current = head;
        } else {
            found.back() += "," + parameter;
        }
    }
    EXPECT_EQ(found, expected);
}

TEST_F(FbSchemaTest, IndexesHaveTheDescribedKeys) {
    // Name, unique, descending, table, key columns.
    const std::vector<std::string> expected = {
        "I_IMAGE_CREATEDTIME|0|1|IMAGE|IMAGEDELETED,CREATEDTIME",
        "I_IMAGE_GUID|0|0|IMAGE|IMAGEGUID",
        "I_IMAGE_PATIENT_VNUM|0|0|IMAGE|IMAGEDELETED,PATIENTID,VNUMBER",
        "I_NC_ASSIGNMENT|1|1|MXASSIGNMENT|LOCATIONID,COMPUTERID,CLIENTID,USERID,GROUPID",
        "I_NC_ASSIGNMENT_SCOPE|1|0|MXASSIGNMENT|<expression>",
        "I_PATIENT_BIRTHDATE|0|0|PATIENT|CLINICID,DATEOFBIRTH",
        "I_PATIENT_CHANGED|0|0|PATIENT|CLINICID,CHANGEDTIME",
        "I_PATIENT_CLINIC|0|0|PATIENT|CLINICID,PATIENTID",
        "I_PATIENT_FIRSTNAME|0|0|PATIENT|CLINICID,FIRST_NAME",
        "I_PATIENT_LASTNAME|0|0|PATIENT|CLINICID,LAST_NAME",
        "I_PATIENT_LINKID|1|0|PATIENT|CLINICID,PATIENTLINK",
        "I_PATIENT_LINKSORT|0|0|PATIENT|<expression>",
        "I_PATIENT_SRCID|0|0|PATIENT|CLINICID,SRCPATIENTID",
        "I_PATIENT_STATUS|0|0|PATIENT|CLINICID,STATUSINDEX",
    };
    // The inner select sorts the segments so that LIST joins the key columns in key order. An
    // index on an expression has no segments; its list is null and becomes "<expression>". Flags
    // may be null and count as 0. The prefix leaves out the indexes that Firebird names itself for
    // keys.
    EXPECT_EQ(IsqlRows("SELECT TRIM(I.RDB$INDEX_NAME), COALESCE(I.RDB$UNIQUE_FLAG, 0), COALESCE(I.RDB$INDEX_TYPE, 0), "
                       "TRIM(I.RDB$RELATION_NAME), COALESCE((SELECT CAST(LIST(TRIM(S.RDB$FIELD_NAME), ',') AS VARCHAR(500)) "
                       "FROM (SELECT * FROM RDB$INDEX_SEGMENTS ORDER BY RDB$FIELD_POSITION) S "
                       "WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME), '<expression>') "
                       "FROM RDB$INDICES I WHERE I.RDB$SYSTEM_FLAG = 0 AND I.RDB$INDEX_NAME STARTING WITH 'I_' "
                       "ORDER BY 1;"),
              expected);
}

TEST_F(FbSchemaTest, ConcurrentInsertsGetDistinctGaplessNumbers) {
    const int64_t a = AddPatient();
    const int64_t b = AddPatient();
    // The threads attach on their own and see the patients only after this commit. It also leaves
    // db_ without a transaction, so it holds no locks while they work.
    db_->Commit();
    constexpr int kPerThread = 15;
    // Each thread is a workstation: its own attachment, retrying an insert refused by a lock
    // conflict as the storage controller does.
    auto workstation = [&](int64_t patient) {
        auto db = base_.Connect();
        for (int i = 0; i < kPerThread; ++i) {
            for (int attempt = 0;; ++attempt) {
                // Each attempt is a transaction of its own: a new one starts from the state that
                // the winner of the conflict has committed, and a successful commit lets the
                // others go on.
                db->StartTransaction();
                try {
                    AddImage(*db, patient);
                    db->Commit();
                    break;
                } catch (const EObDbLockError&) {
                    // A refused insert leaves the transaction open, and it has to end before the
                    // next attempt starts one. The check covers a failure after which none is open
                    // any more.
                    if (db->InTransaction()) db->Rollback();
                    // Keeps a lasting conflict from looping forever. On failure the assertion
                    // returns from the lambda, which ends this thread only; the count of images
                    // below then fails too.
                    ASSERT_LT(attempt, 200);
                }
            }
        }
    };
    // Two threads compete for the numbers of patient a, while the third works on b alone.
    std::thread t1(workstation, a), t2(workstation, a), t3(workstation, b);
    // All threads must be done before isql-fb reads: their attachments close when the lambda
    // returns, and until then the file belongs to this process.
    t1.join();
    t2.join();
    t3.join();
    for (int64_t patient : {a, b}) {
        const auto numbers = IsqlRows("SELECT VNUMBER FROM IMAGE WHERE PATIENTID = " +
                                                                std::to_string(patient) + " ORDER BY VNUMBER;");
        // Two threads with 15 inserts each make 30 images for a, one makes 15 for b. A wrong count
        // stops the test before the numbers are compared.
        const size_t expected = patient == a ? 2 * kPerThread : kPerThread;
        ASSERT_EQ(numbers.size(), expected);
        // The list is sorted, so position i must hold i + 1. A number given twice or left out
        // would shift the rest and fail.
        for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], std::to_string(i + 1));
    }
}

}  // namespace
}  // namespace orbenta::fb
