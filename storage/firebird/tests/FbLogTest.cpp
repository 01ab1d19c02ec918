// The database log of the Firebird backend against a real schema database: messages written
// through the log procedure and read back from the log view, the filters of the selection, the
// time bounds of deleting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/log/UserDbLog.h"
#include "foundation/util/RecordKeys.h"
#include "model/storage_api/SelectFilters.h"
#include "platform/rtl/Exceptions.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::fbtest {
namespace {

// Every value falls in January 2026 at the same time of day, so two of them differ by whole days
// only. The 250 milliseconds show whether the fraction of a second survives being stored.
TDateTime Day(uint16_t D) { return EncodeDateTime(2026, 1, D, 10, 30, 15, 250); }

// Tests write through the log interface and read back in two ways: Select and Texts go through the
// same interface, while Sql looks at the stored columns themselves. That separates what is stored
// from what the backend makes of it when reading.
class FbLogTest : public FbBackendTest {
protected:
    void SetUp() override
    {
        FbBackendTest::SetUp();
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main')");
        // Patient 5 is the only one this fixture adds. WriteFour also logs patients 6 and 9 and
        // clinic 2 without adding rows for them, so a message has to be accepted and listed even
        // when the records it names are absent.
        Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (5, 1, 'L5')");
        fb = &Open();
        log = connection->GetInterface<IO3DbLogConnection>();
        ASSERT_TRUE(log);
    }
    // The interface goes before the connection that implements it.
    void TearDown() override
    {
        log = nullptr;
        FbBackendTest::TearDown();
    }

    // A message with every field set.
    static TDbLogMessage Full()
    {
        TDbLogMessage m;
        m.Kind = 101;
        m.ClinicId = 1;
        // The key goes in padded, yet the first test reads it back as plain "5": the padding does
        // not survive storage.
        m.PatientKey = PadIdKey30("5");
        m.ImageKey = "77";
        m.ImageNo = 3;
        m.Text = "image opened";
        m.Extra = "mode=2";
        m.State = 2;
        m.ErrorText = "none so far";
        m.VersionText = "5.0.1";
        m.Source = 4;
        m.EffectiveUserName = "bob";
        m.LoginName = "robert";
        m.EffectiveComputerName = "PC1";
        m.ClientName = "TERM7";
        m.Time = Day(2);
        m.ProcessId = 4321;
        m.Reserved = "Surgery A";
        return m;
    }
    // Every row of the selection.
    std::vector<TDbLogMessage> Select(const TDbSelectFilters* Filters = nullptr, int32_t MaxCount = 0)
    {
        // This reference lasts only until the method returns, so a test that goes on to insert,
        // delete or check the transaction depth holds no dataset from here.
        IntfPtr<IObDbDataSet> rows;
        log->SelectLogMessages(Filters, MaxCount, rows);
        std::vector<TDbLogMessage> messages;
        // emplace_back returns the new element and ReadCurrent fills it in place. An empty
        // selection is at Eof at once and gives an empty vector.
        for (; !rows->Eof(); rows->Next()) rows->ReadCurrent(messages.emplace_back());
        return messages;
    }
    // The texts of the selected rows, in their order.
    std::string Texts(const TDbSelectFilters* Filters = nullptr, int32_t MaxCount = 0)
    {
        std::string texts;
        // The comma is added only once something stands before it, so m1 and m2 give "m1,m2".
        // WriteFour writes no empty text, so with its rows an empty result means that nothing was
        // selected.
        for (const TDbLogMessage& m : Select(Filters, MaxCount)) texts += (texts.empty() ? "" : ",") + m.Text;
        return texts;
    }
    // Four messages on four days, written out of order: m1 to m4 by day.
    void WriteFour()
    {
        // Insertion order is m3, m1, m4, m2, so a result of "m1,m2,m3,m4" can only come from
        // sorting by time. Kind, user and computer split the rows into m1,m3 and m2,m4, while the
        // client splits them into m2,m3 and m1,m4; a filter on the wrong column can therefore show
        // up.
        struct {
            const char* Text;
            uint16_t Day;
            int32_t Kind, Clinic;
            const char *Patient, *User, *Computer, *Client;
        } rows[] = {
            {"m3", 3, 1, 2, "9", "bob", "PC1", "C1"},
            {"m1", 1, 1, 1, "5", "bob", "PC1", ""},
            {"m4", 4, 2, 0, "", "ann", "PC2", ""},
            {"m2", 2, 2, 1, "6", "ann", "PC2", "C1"},
        };
        for (const auto& r : rows) {
            TDbLogMessage m;
            m.Text = r.Text;
            m.Time = Day(r.Day);
            m.Kind = r.Kind;
            m.ClinicId = r.Clinic;
            m.PatientKey = r.Patient;
            m.EffectiveUserName = r.User;
            m.EffectiveComputerName = r.Computer;
            m.ClientName = r.Client;
            log->InsertLogMessage(m);
        }
    }

    // Points to the object Open returned and is not deleted here. The tests use it to check that
    // no transaction level stays open after a call.
    TOb3FirebirdBaseConnection* fb = nullptr;
    IntfPtr<IO3DbLogConnection> log;
};

TEST_F(FbLogTest, AMessageComesBackWithEveryFieldAndItsNamesAreStoredOnce)
{
    TDbLogMessage first = Full();
    log->InsertLogMessage(first);
    // The second message repeats all names of the first, which is what the LOGITEM check below
    // relies on. Its later day also makes it rows[1], since the selection runs oldest first.
    TDbLogMessage second = Full();
    second.Text.clear();
    second.ErrorText.clear();
    second.Time = Day(3);
    log->InsertLogMessage(second);
    EXPECT_EQ(0, fb->TransactionDepth());

    const std::vector<TDbLogMessage> rows = Select();
    ASSERT_EQ(2u, rows.size());
    const TDbLogMessage& m = rows[0];
    EXPECT_FALSE(m.RecordId.empty());
    EXPECT_EQ(101, m.Kind);
    EXPECT_EQ(1, m.ClinicId);
    EXPECT_EQ("5", m.PatientKey);
    // Full never sets PatientId. The value is looked up from the PATIENT row with key 5 when the
    // message is read.
    EXPECT_EQ("L5", m.PatientId) << "the patient's link";
    EXPECT_EQ("77", m.ImageKey);
    EXPECT_EQ(3, m.ImageNo);
    EXPECT_EQ("image opened", m.Text);
    EXPECT_EQ("mode=2", m.Extra);
    EXPECT_EQ(2, m.State);
    EXPECT_EQ("none so far", m.ErrorText);
    EXPECT_EQ("5.0.1", m.VersionText);
    EXPECT_EQ(4, m.Source);
    EXPECT_EQ("bob", m.EffectiveUserName);
    EXPECT_EQ("robert", m.LoginName);
    EXPECT_EQ("PC1", m.EffectiveComputerName);
    EXPECT_EQ("TERM7", m.ClientName);
    EXPECT_EQ("Surgery A", m.Reserved);
    // A TDateTime counts days, so 1e-8 allows a deviation of about 0.86 milliseconds.
    EXPECT_NEAR(Day(2), m.Time, 1e-8);
    EXPECT_EQ(4321u, m.ProcessId);
    EXPECT_EQ("", rows[1].Text);

    // Two messages with six names each leave six rows, not twelve: a value already present under
    // its type is reused. The expected list also pins which ITEMTYPE belongs to which field, for
    // example 2 to the computer and 6 to the login name.
    EXPECT_EQ(Sql("select ITEMTYPE, ITEMVALUE from LOGITEM order by ITEMTYPE;"),
              (std::vector<std::string>{"1|bob", "2|PC1", "3|TERM7", "4|Surgery A", "5|5.0.1", "6|robert"}));
    EXPECT_EQ(Sql("select LOGMESSAGE, ERRORTEXT from LOGMESSAGE order by TIMEOFMESSAGE;")[1], "<null>|<null>")
        << "empty texts are stored as null";
}

TEST_F(FbLogTest, TextsLongerThanTheProcedureTakesAreCutToItsCharactersNotFailed)
{
    // 600 characters of two bytes each: the procedure's parameters hold 500 characters.
    std::string longText;
    // Each pass appends one character of two UTF-8 bytes, 1200 bytes in all. The expected 500
    // characters are therefore the first 1000 bytes; a limit counted in bytes would keep only half
    // of that and fail the comparison.
    for (int i = 0; i < 600; ++i) longText += "\xC3\xA9";
    TDbLogMessage m = Full();
    m.Text = longText;
    m.ErrorText = longText;
    // The user name is stored in LOGITEM and not in the message row, so its cut is checked
    // separately from those of the two texts.
    m.EffectiveUserName = longText;
    ASSERT_NO_THROW(log->InsertLogMessage(m));
    const std::vector<TDbLogMessage> rows = Select();
    ASSERT_EQ(1u, rows.size());
    const std::string cut = longText.substr(0, 1000);
    EXPECT_EQ(cut, rows[0].Text);
    EXPECT_EQ(cut, rows[0].ErrorText);
    EXPECT_EQ(cut, rows[0].EffectiveUserName);
}

TEST_F(FbLogTest, TheResultIsStoredAsFailedOrSucceededAndOtherwiseNull)
{
    // State is shifted by one on its way into LOGRESULT: 1 is stored as 0 and 2 as 1. Both 0 and 3
    // become null and read back as 0, so a state outside 1 and 2 does not survive the round trip.
    struct {
        int32_t State;
        std::string Stored;
        int32_t ReadBack;
    } cases[] = {{0, "<null>", 0}, {1, "0", 1}, {2, "1", 2}, {3, "<null>", 0}};
    for (const auto& c : cases) {
        TDbLogMessage m = Full();
        m.State = c.State;
        log->InsertLogMessage(m);
        ASSERT_EQ(1u, Select().size());
        EXPECT_EQ(c.ReadBack, Select()[0].State) << c.State;
        EXPECT_EQ(Sql("select LOGRESULT from LOGMESSAGE;"), std::vector<std::string>{c.Stored}) << c.State;
        // Two zero bounds delete everything. Without this the next case would find more than one
        // row and stop at the size assertion.
        log->DeleteLogMessages(0, 0);
    }
}

TEST_F(FbLogTest, EmptyKeysAndNumbersAreStoredAsNullAndATimeOfZeroIsNow)
{
    TDbLogMessage m;
    m.Kind = 7;
    const TDateTime before = Now();
    log->InsertLogMessage(m);
    // The clinic is the exception among the unset fields: it is stored as 0, while the others
    // selected here become null.
    EXPECT_EQ(Sql("select CLINICID, PATIENTID, IMAGEID, IMAGEVNUM, LOGSOURCE, PROCID, USERID from LOGMESSAGE;"),
              std::vector<std::string>{"0|<null>|<null>|<null>|<null>|<null>|<null>"});
    const std::vector<TDbLogMessage> rows = Select();
    ASSERT_EQ(1u, rows.size());
    // 1.0 / 86400 is one second in days, so the stored time may lie up to a second before the
    // moment noted ahead of the call. The upper bound has no such slack.
    EXPECT_GE(rows[0].Time, before - 1.0 / 86400);
    EXPECT_LE(rows[0].Time, Now());
}

TEST_F(FbLogTest, WithoutATransactionTheMessageIsOnlyReportedToTheProgramLog)
{
    // With the connection inactive no transaction can start. The insert must then return normally,
    // so that a failing log does not stop the caller, and leave a line in the program log.
    connection->SetActive(false);
    TDbLogMessage m = Full();
    EXPECT_NO_THROW(log->InsertLogMessage(m));
    bool reported = false;
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    // Whatever follows the prefix is left open.
    for (const auto& line : core.Logs())
        reported |= line.Category == 1 && line.Text.rfind("Error starting transaction for logging: ", 0) == 0;
    EXPECT_TRUE(reported);
}

TEST_F(FbLogTest, AKeyThatIsNoNumberRaisesAndEndsTheTransaction)
{
    TDbLogMessage m = Full();
    // Unlike a transaction that cannot start, a malformed key reaches the caller as an exception.
    // The checks after it show that the transaction level was ended and no partial row stayed
    // behind.
    m.ImageKey = "x7";
    EXPECT_THROW(log->InsertLogMessage(m), EConvertError);
    EXPECT_EQ(0, fb->TransactionDepth());
    EXPECT_TRUE(Select().empty());
}

TEST_F(FbLogTest, FiltersRestrictTheMessagesOldestFirst)
{
    WriteFour();
    using TFill = std::function<void(TDbSelectFilters&)>;
    // The factories return functions that run later, in the loop over the cases. They capture by
    // value because the factory's own parameters are gone by then.
    auto span = [](TDateTime From, TDateTime To) -> TFill {
        return [=](TDbSelectFilters& F) { F.Add(std::make_unique<TCreatedDateTimeFilter>(From, To)); };
    };
    auto patient = [](int32_t Clinic, const std::string& ID) -> TFill {
        return [=](TDbSelectFilters& F) { F.Add(std::make_unique<TPatientSelectFilter>(Clinic, ID)); };
    };
    auto user = [](const std::string& Name) -> TFill {
        return [=](TDbSelectFilters& F) { F.Add(std::make_unique<TUserNameFilter>(Name)); };
    };
    // Times form a half-open range in which zero leaves a side open: Day(2) to Day(4) gives m2 and
    // m3, but not m4. Clinic 0 matches any clinic, so patient 9 is found although its message has
    // clinic 2. Different filters must all hold, as bob from Day(2) on leaves only m3. A MaxCount
    // of 0 means no limit; otherwise the oldest matches are kept. Quotes inside a name are
    // compared as plain text.
    struct {
        std::vector<TFill> Filters;
        int32_t MaxCount;
        std::string Expected;
    } cases[] = {
        {{}, 0, "m1,m2,m3,m4"},
        {{}, 2, "m1,m2"},
        {{span(0, 0)}, 0, "m1,m2,m3,m4"},
        {{span(Day(2), 0)}, 0, "m2,m3,m4"},
        {{span(0, Day(2))}, 0, "m1"},
        {{span(Day(2), Day(4))}, 0, "m2,m3"},
        {{patient(1, PadIdKey30("5"))}, 0, "m1"},
        {{patient(0, "9")}, 0, "m3"},
        {{patient(2, "5")}, 0, ""},
        {{[](TDbSelectFilters& F) { F.Add(std::make_unique<TComputerNameFilter>("PC1")); }}, 0, "m1,m3"},
        {{[](TDbSelectFilters& F) { F.Add(std::make_unique<TClientNameFilter>("C1")); }}, 0, "m2,m3"},
        {{[](TDbSelectFilters& F) { F.Add(std::make_unique<TLogFunctionIDFilter>(2)); }}, 0, "m2,m4"},
        {{user("bob")}, 0, "m1,m3"},
        {{user("bob")}, 1, "m1"},
        {{user("bob"), span(Day(2), 0)}, 0, "m3"},
        {{span(Day(2), 0), [](TDbSelectFilters& F) { F.Add(std::make_unique<TLogFunctionIDFilter>(2)); }}, 0,
         "m2,m4"},
        // Two filters of one kind: both conditions, with the values of the last one.
        {{user("ann"), user("bob")}, 0, "m1,m3"},
        {{user("nobody' or 'a'='a")}, 0, ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The list is built anew for each case because it takes ownership of the filters added to
        // it. Its count is compared afterwards to show that selecting removed none.
        TDbSelectFilters filters;
        for (const TFill& fill : cases[i].Filters) fill(filters);
        EXPECT_EQ(cases[i].Expected, Texts(&filters, cases[i].MaxCount)) << "case " << i;
        EXPECT_EQ(static_cast<int32_t>(cases[i].Filters.size()), filters.GetCount()) << "the filters stay the caller's";
    }
    EXPECT_EQ("m1,m2,m3,m4", Texts(nullptr));
    TDbSelectFilters bad;
    // The factory's result is called at once on the list. The key "x" is not a number, so the
    // selection itself must raise, again without leaving a level open.
    patient(1, "x")(bad);
    EXPECT_THROW(Select(&bad), EConvertError);
    EXPECT_EQ(0, fb->TransactionDepth());
}

TEST_F(FbLogTest, DeletingKeepsTheMessagesOutsideItsBounds)
{
    // The start is included and the end is not: Day(2) to Day(4) removes m2 and m3 and leaves m1
    // and m4. Equal bounds therefore delete nothing, while a zero bound is open on its side and
    // two zeros empty the log.
    struct {
        TDateTime Start, End;
        std::string Left;
    } cases[] = {
        {0, Day(3), "m3,m4"},
        {Day(3), 0, "m1,m2"},
        {Day(2), Day(4), "m1,m4"},
        {Day(2), Day(2), "m1,m2,m3,m4"},
        {0, 0, ""},
    };
    for (const auto& c : cases) {
        // Most cases leave rows behind, so the log is emptied before the same four messages are
        // written again.
        log->DeleteLogMessages(0, 0);
        WriteFour();
        log->DeleteLogMessages(c.Start, c.End);
        EXPECT_EQ(c.Left, Texts()) << FormatDateTime("dd hh:nn", c.Start) << " to " << FormatDateTime("dd", c.End);
    }
}

}  // namespace
}  // namespace orbenta::fbtest
