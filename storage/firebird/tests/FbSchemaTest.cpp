#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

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
    void SetUp() override {
        db_ = base_.Connect();
        db_->StartTransaction();
        Exec("INSERT INTO CLINIC (CLINICID, CLINICNAME) VALUES (1, 'Main')");
    }

    void Exec(const std::string& sql) {
        TFbQuery q(*db_);
        q.SetSQL(sql);
        q.Execute();
    }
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
        q.SetSQL(vnumber ? "INSERT INTO IMAGE (PATIENTID, VNUMBER) VALUES (:P, :V) RETURNING VNUMBER"
                         : "INSERT INTO IMAGE (PATIENTID) VALUES (:P) RETURNING VNUMBER");
        q.SetInteger("P", patient);
        if (vnumber) q.SetInteger("V", vnumber);
        q.Execute();
        return q.AsInteger(0);
    }
    int64_t AddImage(int64_t patient, int64_t vnumber = 0) { return AddImage(*db_, patient, vnumber); }
    // What isql-fb reads after our work is committed. The embedded engine gives a database
    // file to one process at a time, so our attachment steps aside meanwhile.
    std::vector<std::string> IsqlRows(const std::string& select) {
        if (db_->InTransaction()) db_->Commit();
        db_->Disconnect();
        std::vector<std::string> rows = fbtest::IsqlRows(base_.Path(), select);
        db_->Connect();
        db_->StartTransaction();
        return rows;
    }
    // The numbers of a patient's images in order, as isql-fb reads them.
    std::vector<std::string> IsqlNumbers(int64_t patient) {
        return IsqlRows("SELECT VNUMBER FROM IMAGE WHERE PATIENTID = " + std::to_string(patient) + " ORDER BY VNUMBER;");
    }
    std::string ReadSetting(const std::string& proc, const std::vector<std::string>& args) {
        TFbQuery q(*db_);
        std::string sql = "SELECT SETTINGSVALUE FROM " + proc + "(";
        for (size_t i = 0; i < args.size(); ++i) sql += (i ? ", :A" : ":A") + std::to_string(i);
        q.SetSQL(sql + ")");
        Bind(q, args);
        q.Open();
        return q.IsNull(0) ? "<null>" : q.AsString(0);
    }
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
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string name = "A" + std::to_string(i);
            if (args[i] == "~") q.SetNull(name);
            else q.SetString(name, args[i]);
        }
    }

    fbtest::TFbTestDatabase base_;
    std::unique_ptr<TFbDatabase> db_;
};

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
    std::string version = "x";
    utils.ReadVersion(false, version);
    EXPECT_EQ(version, "");
    utils.ReadVersion(true, version);
    EXPECT_EQ(version, "1.0");
    utils.ReadVersion(false, version);
    EXPECT_EQ(version, "1.0");
}

TEST_F(FbSchemaTest, ImageNumbersContinueAfterAGivenNumber) {
    const int64_t p = AddPatient();
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(AddImage(p), i);
    EXPECT_EQ(AddImage(p, 5), 5);
    EXPECT_EQ(AddImage(p), 6);
    // Taken, zero and negative numbers are renumbered at the end.
    EXPECT_EQ(AddImage(p, 2), 7);
    EXPECT_EQ(IsqlNumbers(p), (std::vector<std::string>{"1", "2", "3", "5", "6", "7"}));
}

TEST_F(FbSchemaTest, NumbersIgnoreTheCacheOfAnotherPatientAndStayGapless) {
    const int64_t a = AddPatient();
    const int64_t b = AddPatient();
    for (int round = 1; round <= 4; ++round) {
        EXPECT_EQ(AddImage(a), round);
        EXPECT_EQ(AddImage(b), round);
    }
    EXPECT_EQ(IsqlNumbers(b), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_F(FbSchemaTest, MovingAnImageRenumbersItAtTheEndOfTheNewPatient) {
    const int64_t a = AddPatient();
    const int64_t b = AddPatient();
    AddImage(a);
    AddImage(a, 9);
    AddImage(b);
    AddImage(b);
    Exec("UPDATE IMAGE SET PATIENTID = " + std::to_string(b) + " WHERE VNUMBER = 9");
    // An update that keeps the patient keeps the number.
    Exec("UPDATE IMAGE SET NOTES = 'x' WHERE PATIENTID = " + std::to_string(a));
    EXPECT_EQ(IsqlNumbers(b), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(IsqlNumbers(a), (std::vector<std::string>{"1"}));
}

TEST_F(FbSchemaTest, PatientLinksFollowTheIdAndSkipTakenOnes) {
    // Ids 1..11 exist; patient 12 would be "v12", which patient 13 took already by hand.
    for (int i = 1; i <= 11; ++i) AddPatient();
    Exec("INSERT INTO PATIENT (PATIENTID, CLINICID, PATIENTLINK) VALUES (40, 1, 'v12')");
    const int64_t twelve = AddPatient();
    ASSERT_EQ(twelve, 12);
    TFbQuery q(*db_);
    q.SetSQL("SELECT PATIENTLINK FROM PATIENT WHERE PATIENTID = 12");
    q.Open();
    EXPECT_EQ(q.AsString(0), "v41");
    EXPECT_EQ(AddPatient("K7"), 13);
    q.SetSQL("SELECT PATIENTLINK FROM PATIENT WHERE PATIENTID = 13");
    q.Open();
    EXPECT_EQ(q.AsString(0), "K7");
}

TEST_F(FbSchemaTest, LinkSearchEndsWhenHoldersPointBackwards) {
    // "v3" belongs to patient 2 and "v4" to patient 1: following holder + 1 alone would cycle.
    Exec("INSERT INTO PATIENT (PATIENTID, CLINICID, PATIENTLINK) VALUES (1, 1, 'v4')");
    Exec("INSERT INTO PATIENT (PATIENTID, CLINICID, PATIENTLINK) VALUES (2, 1, 'v3')");
    Exec("INSERT INTO PATIENT (PATIENTID, CLINICID, PATIENTLINK) VALUES (3, 1, '')");
    EXPECT_EQ(IsqlRows("SELECT PATIENTLINK FROM PATIENT WHERE PATIENTID = 3;"),
              std::vector<std::string>{"v5"});
}

TEST_F(FbSchemaTest, DeletingAPatientRemovesWhatBelongsToIt) {
    const int64_t p = AddPatient();
    AddImage(p);
    Call("P_SAVEPATVETINFO", {std::to_string(p), "n", "", "", "", "dog", ""});
    Exec("INSERT INTO WORKSTATION (WORKSTATIONNAME) VALUES ('W1')");
    Exec("INSERT INTO WORKSTATIONPATIENT (WORKSTATIONID, WKTIMESTAMP, CURPATIENTID) VALUES (1, CURRENT_TIMESTAMP, " +
         std::to_string(p) + ")");
    Exec("DELETE FROM PATIENT WHERE PATIENTID = " + std::to_string(p));
    EXPECT_EQ(IsqlRows("SELECT (SELECT COUNT(*) FROM IMAGE), (SELECT COUNT(*) FROM PATIENTVETINFO), "
                                             "(SELECT COUNT(*) FROM WORKSTATIONPATIENT) FROM RDB$DATABASE;"),
              std::vector<std::string>{"0|0|0"});
    AddPatient();
    EXPECT_THROW(Exec("DELETE FROM CLINIC WHERE CLINICID = 1"), EFirebirdError);
}

TEST_F(FbSchemaTest, VetInfoWithEveryFieldEmptyIsDeleted) {
    const int64_t p = AddPatient();
    const std::string id = std::to_string(p);
    Call("P_SAVEPATVETINFO", {id, "", "chip", "", "", "", ""});
    Call("P_SAVEPATVETINFO", {id, "", "chip2", "", "", "cat", ""});
    EXPECT_EQ(IsqlRows("SELECT CHIPNUMBER, SPECIES FROM PATIENTVETINFO;"),
              std::vector<std::string>{"chip2|cat"});
    Call("P_SAVEPATVETINFO", {id, "", "~", "", "", "", ""});
    EXPECT_TRUE(IsqlRows("SELECT PATIENTID FROM PATIENTVETINFO;").empty());
}

TEST_F(FbSchemaTest, FixedScopeSettingsBindOnlyTheMaskedDimensions) {
    // Mask 1+2: location and computer; the user is not bound.
    Call("P_SETSETTING", {"Key", "v1", "7", "3", "A", "PC1", "~", "bob"});
    EXPECT_EQ(ReadSetting("P_GETSETTING", {"Key", "7", "3", "A", "PC1", "~", "bob"}), "v1");
    EXPECT_EQ(ReadSetting("P_GETSETTING", {"Key", "7", "3", "A", "PC1", "~", "eve"}), "v1");
    EXPECT_EQ(ReadSetting("P_GETSETTING", {"Key", "7", "3", "A", "PC2", "~", "bob"}), "<null>");
    EXPECT_EQ(ReadSetting("P_GETSCOPESETTING", {"Key", "7", "A", "PC1", "~", "~"}), "v1");
    EXPECT_EQ(IsqlRows("SELECT LOCATIONID, COMPUTERNAME, CLIENTNAME, USERNAME FROM SETTINGSSCOPE;"),
              std::vector<std::string>{"A|PC1|<null>|<null>"});
    EXPECT_EQ(IsqlRows("SELECT SETTINGSVALUE FROM P_GETSETTING('Key', 7, 3, 'A', 'PC1', NULL, 'x');"),
              std::vector<std::string>{"v1"});
}

TEST_F(FbSchemaTest, VariableScopeReadsAndWritesTheMostSpecificValue) {
    Call("P_SETSCOPESETTING", {"K", "everybody", "9", "~", "~", "~", "~"});
    Call("P_SETSCOPESETTING", {"K", "at A", "9", "A", "~", "~", "~"});
    // The group does not exist yet: the first write creates it with the caller's mask 16.
    Call("P_SETSETTING", {"K", "at A 2", "9", "16", "A", "PC1", "~", "u"});
    EXPECT_EQ(ReadSetting("P_GETSETTING", {"K", "9", "0", "A", "PC1", "~", "u"}), "at A 2");
    EXPECT_EQ(ReadSetting("P_GETSETTING", {"K", "9", "0", "B", "PC1", "~", "u"}), "everybody");
    Call("P_SETSETTING", {"K", "everybody 2", "9", "3", "B", "PC9", "~", "u"});
    EXPECT_EQ(ReadSetting("P_GETSCOPESETTING", {"K", "9", "~", "~", "~", "~"}), "everybody 2");
    EXPECT_EQ(ReadSetting("P_GETSCOPESETTING", {"K", "9", "A", "~", "~", "~"}), "at A 2");
    // A later write with another mask kept the stored one.
    EXPECT_EQ(IsqlRows("SELECT DEFAULTSCOPE FROM SETTINGSGROUP WHERE SETTINGSGROUPID = 9;"),
              std::vector<std::string>{"16"});
    Call("P_DELETESCOPESETTING", {"K", "9", "A", "~", "~", "~"});
    EXPECT_EQ(ReadSetting("P_GETSETTING", {"K", "9", "0", "A", "PC1", "~", "u"}), "everybody 2");
}

TEST_F(FbSchemaTest, LogKeepsRepeatedTextsOnce) {
    const int64_t p = AddPatient();
    for (int i = 0; i < 2; ++i) {
        TFbQuery q(*db_);
        q.SetSQL("EXECUTE PROCEDURE P_INSERTLOGMESSAGE :F, 1, :P, '', NULL, 0, 0, '5.0', '', 'PC1', 'bob', '', '', 0, "
                 ":M, '', 1, '', CURRENT_TIMESTAMP");
        q.SetInteger("F", 100 + i);
        q.SetInteger("P", p);
        q.SetString("M", i ? "" : "opened");
        q.Execute();
    }
    EXPECT_EQ(IsqlRows("SELECT ITEMTYPE, ITEMVALUE FROM LOGITEM ORDER BY ITEMTYPE;"),
              (std::vector<std::string>{"1|bob", "2|PC1", "5|5.0"}));
    EXPECT_EQ(IsqlRows("SELECT FUNCTIONID, PATIENTLINK, USERNAME, LINKUSER, LOGSOURCE, "
                       "CAST(LOGMESSAGE AS VARCHAR(20)) FROM V_SELECTLOGMESSAGES ORDER BY LOGID;"),
              (std::vector<std::string>{"100|v" + std::to_string(p) + "|bob|<null>|<null>|opened",
                                        "101|v" + std::to_string(p) + "|bob|<null>|<null>|<null>"}));
}

TEST_F(FbSchemaTest, IsqlBuildsTheSameSchemaFromTheScript) {
    testing_support::TTempFolder folder("fbisql");
    const std::string path = folder.PathOf("isql.fdb");
    auto result = testing_support::RunToolCapture(
        {OB_ISQL_FB, "-q", "-bail"}, "CREATE DATABASE '" + path + "' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n");
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    // A scratch database: no forced writes (the script's many commits would each wait on the disk).
    result = testing_support::RunToolCapture({OB_GFIX, "-write", "async", path, "-user", "SYSDBA"});
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    result = testing_support::RunToolCapture(
        {OB_ISQL_FB, "-q", "-bail"}, "CONNECT '" + path + "' USER 'SYSDBA';\n" + std::string(FbCreateSchemaScript()));
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    const std::string objects =
        "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
        "UNION ALL SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0 "
        "UNION ALL SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES "
        "UNION ALL SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1;";
    const auto ours = IsqlRows(objects);
    EXPECT_EQ(fbtest::IsqlRows(path, objects), ours);
    for (const char* name : {"IMAGE_INSERT_UPDATE", "PATIENT_INSERT", "PATIENT_DELETE", "PRINTPROFLIST_DELETE",
                             "P_GETSETTING", "P_SETSETTING", "P_INSERTLOGMESSAGE", "V_SELECTLOGMESSAGES",
                             "I_NC_ASSIGNMENT", "TBLCACHE"})
        EXPECT_NE(std::find(ours.begin(), ours.end(), name), ours.end()) << name;
}

TEST_F(FbSchemaTest, ConcurrentInsertsGetDistinctGaplessNumbers) {
    const int64_t a = AddPatient();
    const int64_t b = AddPatient();
    db_->Commit();
    constexpr int kPerThread = 15;
    // Each thread is a workstation: its own attachment, retrying an insert refused by a lock
    // conflict as the storage controller does.
    auto workstation = [&](int64_t patient) {
        auto db = base_.Connect();
        for (int i = 0; i < kPerThread; ++i) {
            for (int attempt = 0;; ++attempt) {
                db->StartTransaction();
                try {
                    AddImage(*db, patient);
                    db->Commit();
                    break;
                } catch (const EObDbLockError&) {
                    if (db->InTransaction()) db->Rollback();
                    ASSERT_LT(attempt, 200);
                }
            }
        }
    };
    std::thread t1(workstation, a), t2(workstation, a), t3(workstation, b);
    t1.join();
    t2.join();
    t3.join();
    for (int64_t patient : {a, b}) {
        const auto numbers = IsqlRows("SELECT VNUMBER FROM IMAGE WHERE PATIENTID = " +
                                                                std::to_string(patient) + " ORDER BY VNUMBER;");
        const size_t expected = patient == a ? 2 * kPerThread : kPerThread;
        ASSERT_EQ(numbers.size(), expected);
        for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], std::to_string(i + 1));
    }
}

}  // namespace
}  // namespace orbenta::fb
