/*
 * Pins the exact text and records the user log produces, from expanding a file name pattern and
 * formatting one tab-separated line up to the file, database and event log sinks. The storage
 * tests share the global LogStorage: they install a recording or real sink there, call the free
 * Log functions and compare what arrives. Installing a user log already writes a start entry, so
 * tests either count it, clear it or expect it in the event log. Other process-wide state, such as
 * the COMPUTERNAME variable, Gd and the terminating flag, is put back by the test or fixture that
 * sets it, as later tests run in the same process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/base/HvxApp.h"
#include "foundation/log/EventLog.h"
#include "foundation/log/LogFile.h"
#include "foundation/log/UserDbLog.h"
#include "foundation/log/UserFileLog.h"
#include "foundation/system/GlobalData.h"
#include "foundation/system/SessionData.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

namespace orbenta {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::MessageOf;
using testing_support::ReadWholeFile;
using testing_support::TTempFolder;

// A fixed day keeps the expected names constant; its one-digit month shows the padding, as March
// comes out as 03.
TDateTime March15()
{
    return EncodeDate(2025, 3, 15);
}

// Name expansion reads the computer name from the environment, so the fixture fixes it to PC01,
// replacing a value already there, and removes it afterwards.
class LogFileNameTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("COMPUTERNAME", "PC01", 1); }
    void TearDown() override { ::unsetenv("COMPUTERNAME"); }
};

TEST_F(LogFileNameTest, Patterns)
{
    struct Case {
        const char* pattern;
        const char* caption;
        const char* expected;
    };
    // A bracketed block disappears with its literal text when its variable is empty: "[x
    // %CAPTION%]y" gives "y". With the caption "a/b:c" it stays, and the slash and colon become
    // underscores because they come from a value. A backslash makes the next character literal. An
    // unclosed variable or block is dropped from its opening character on, so "log-[%YEAR%" gives
    // "log-" although the year is known.
    const Case cases[] = {
        {DefaultLogFileNamePattern, "Room 2", "[PC01-Room 2] 2025-03.log"},
        {DefaultLogFileNamePattern, "", "[PC01] 2025-03.log"},
        {"%year%%Month%%DAY%", "", "20250315"},
        {"[x %CAPTION%]y", "", "y"},
        {"[x %CAPTION%]y", "a/b:c", "x a_b_cy"},
        {"100\\%-\\[%YEAR%\\]", "", "100%-[2025]"},
        {"log-%YEAR", "", "log-"},
        {"log-[%YEAR%", "", "log-"},
        {"trail\\", "", "trail"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, ExpandLogFileName(c.pattern, c.caption, March15())) << c.pattern;
}

TEST_F(LogFileNameTest, PatternErrors)
{
    EXPECT_EQ("Variable \"NOPE\" not found", MessageOf([] { ExpandLogFileName("a%NOPE%", "", March15()); }));
    // Positions count from 1, and blocks cannot nest: in "[ab[c]]" the second bracket is the
    // fourth character.
    EXPECT_EQ("Unexpected optional block start '[' (position: 4)",
              MessageOf([] { ExpandLogFileName("[ab[c]]", "", March15()); }));
    EXPECT_EQ("Unexpected optional block end ']' (position: 3)",
              MessageOf([] { ExpandLogFileName("ab]", "", March15()); }));
}

TEST_F(LogFileNameTest, WithoutTheVariableTheComputerIsTheSystemsOwn)
{
    ::unsetenv("COMPUTERNAME");
    EXPECT_EQ("[" + SystemComputerName() + "] 2025-03.log", ExpandLogFileName(DefaultLogFileNamePattern, "", March15()));
}

TEST_F(LogFileNameTest, ABadPatternFallsBackAfterOneReport)
{
    TTempFolder folder("logs");
    TCoreTestDouble core;
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(Now(), year, month, day);
    // The constructor takes no date, so the expected name is built from the current month, padded
    // to two digits as in the default pattern.
    const std::string fallback = Format("[%s] %d-%0.2d.log", SystemComputerName(), year, month);
    // Three ways to get no usable name: an unknown variable, a name that is only dots, and a block
    // that vanishes because the caption is empty. They all end at the same fallback name.
    for (const char* pattern : {"%UNKNOWN%.log", "..", "[%CAPTION%]"}) {
        // Clearing here makes the count of one hold for the current pattern alone, not for the sum
        // of the loop so far.
        core.ClearRecords();
        const TObUserFileLog log(folder.Path().string(), pattern, "");
        EXPECT_EQ(folder.PathOf(fallback), log.FileName()) << pattern;
        ASSERT_EQ(1u, core.LogsAt(3).size()) << pattern;
        EXPECT_THAT(core.LogsAt(3)[0], HasSubstr(std::string("Error expanding Orbenta log filename format (") + pattern));
    }
}

// Fills only the kind and version; the other fields keep their defaults, which the expected lines
// rely on. SRC=1, for example, appears without a test setting the source.
TUserLogRecord Record(int32_t kind)
{
    TUserLogRecord record;
    record.Kind = kind;
    record.VersionText = "Orbenta V7.2";
    return record;
}

// Fixes time, computer, user and process id 42, so the whole line can be compared. A null login
// leaves out the LN field, and so does an empty one.
std::string Line(const TUserLogRecord& record, const std::string* login = nullptr)
{
    return FormatUserLogLine(record, EncodeDate(2025, 3, 15) + EncodeTime(9, 5, 7, 0), "PC01", "anna", login, 42);
}

TEST(UserLogLineTest, FieldsAndTheirOrder)
{
    TUserLogRecord opened = Record(ulkOpenPatient);
    opened.ClinicId = 3;
    opened.PatientKey = "K1";
    opened.PatientId = "100";
    // Clinic 3 and patient 100 join to ID1=3:100. No image number is set, so no ":v" part follows;
    // the image record below, with number 5, ends in ":v5".
    EXPECT_EQ("TS=2025-03-15 09:05:07\tVS=Orbenta V7.2\tCN=PC01\tUN=anna\tPI=42\tOP=OPENPAT\tSRC=1\tID1=3:100",
              Line(opened));

    TUserLogRecord image = opened;
    image.Kind = ulkAddImage;
    image.ImageNo = 5;
    image.Text = "scan";
    image.State = ulsFailed;
    image.ErrorText = "disk full";
    // Extra holds Name=Value lines that become fields of their own at the end. EMPTY has no value
    // and is left out, while the equals sign inside the quoted file name stays part of the value.
    image.Extra = "TP=file\r\nFN=\"a=b.jpg\"\r\nEMPTY=\r\nFLT=1";
    const std::string login = "Dr. Who";
    EXPECT_EQ("TS=2025-03-15 09:05:07\tVS=Orbenta V7.2\tCN=PC01\tUN=anna\tLN=Dr. Who\tPI=42\tOP=ADDIMG\tSRC=1\t"
              "ID1=3:100:v5\tTX=scan\tST=0\tET=disk full\tTP=file\tFN=\"a=b.jpg\"\tFLT=1",
              Line(image, &login));
}

TEST(UserLogLineTest, EmptyValuesAndUnknownKinds)
{
    const std::string line = Line(Record(ulkLinkId));
    // This kind has no operation name in the line format, so its number, 27, is printed instead.
    EXPECT_THAT(line, HasSubstr("\tOP=Unknown 27\t"));
    EXPECT_THAT(line, Not(HasSubstr("TX=")));
    EXPECT_THAT(line, Not(HasSubstr("ID1=")));
    // Two tabs in a row would mean an empty field, and "=" before a tab a name without a value;
    // both must be left out entirely.
    EXPECT_THAT(line, Not(HasSubstr("\t\t")));
    EXPECT_THAT(line, Not(HasSubstr("=\t")));
    const std::string empty;
    EXPECT_THAT(Line(Record(ulkAppStart), &empty), Not(HasSubstr("LN=")));

    TUserLogRecord succeeded = Record(ulkAppStop);
    succeeded.State = ulsSucceeded;
    EXPECT_THAT(Line(succeeded), HasSubstr("\tST=1"));
}

TEST(UserLogLineTest, AValueCannotStartALineOrAFieldOfItsOwn)
{
    TUserLogRecord record = Record(ulkOpenPatient);
    // CR, LF and tab are the separators of lines and fields, so inside a value each turns into one
    // space. CR LF therefore leaves two spaces after "a", and the text stays within TX.
    record.Text = "a\r\nTS=forged\tOP=DELPAT";
    EXPECT_THAT(Line(record), HasSubstr("\tTX=a  TS=forged OP=DELPAT"));
}

// Records what reaches the user-log sink.
class TRecordingUserLog : public THvxInterfacedObject, public IObUserLog {
public:
    // The flag is what LogStorage learns through IsDatabaseLog; it decides whether start and stop
    // reach this sink or the event log.
    explicit TRecordingUserLog(bool database) : database_(database) {}
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IObUserLog>(this, iid, obj); }
    void WriteRecord(const TUserLogRecord& Record) override { records.push_back(Record); }
    bool IsDatabaseLog() override { return database_; }
    std::vector<TUserLogRecord> records;

private:
    bool database_;
};

// Records what reaches the system log.
class TRecordingSink : public TEventLogSink {
public:
    struct Event {
        int priority;
        std::string text;
    };
    // Holds the caller's vector by reference, so "close" can still be read after the sink is gone.
    // The vector must outlive the sink.
    explicit TRecordingSink(std::vector<std::string>& calls, bool fail = false) : calls_(calls), fail_(fail) {}
    void Open(const std::string& Source) override { calls_.push_back("open " + Source); }
    bool Report(int Priority, const std::string& Text) override
    {
        calls_.push_back(Format("%d %s", Priority, Text));
        // Gives a failed report a known system error, which the message box test expects as
        // "Input/output error".
        errno = EIO;
        return !fail_;
    }
    void Close() override { calls_.push_back("close"); }

private:
    std::vector<std::string>& calls_;
    bool fail_;
};

// A fresh storage before and after each test drops installed sinks, so none carries over, and
// replaces the one a test has reset to null.
class LogStorageTest : public ::testing::Test {
protected:
    void SetUp() override { LogStorage = std::make_unique<TObLogStorage>(); }
    void TearDown() override { LogStorage = std::make_unique<TObLogStorage>(); }

    std::vector<std::string> Extras(const TRecordingUserLog& log)
    {
        std::vector<std::string> extras;
        for (const TUserLogRecord& r : log.records) extras.push_back(r.Extra);
        return extras;
    }
};

TEST_F(LogStorageTest, WithoutSinksNothingHappens)
{
    LogPatientOpened(1, {"K", "1"});
    LogProgramClose();
    // With no storage object at all, the logging functions must return quietly; reaching the end
    // is the whole check.
    LogStorage.reset();
    LogPatientOpened(1, {"K", "1"});
    SUCCEED();
}

TEST_F(LogStorageTest, ANilSinkIsRefusedAndThePreviousStays)
{
    auto log = MakeIntf<TRecordingUserLog>(false);
    LogStorage->SetUserLog(log, "V1");
    // The refusal is an exception raised before the current sink is touched: the close logged
    // below still reaches the first log, with version V1.
    EXPECT_EQ("TObLogStorage.SetUserLogIntf: UserLogIntf must be valid",
              MessageOf<EInvalidParameters>([] { LogStorage->SetUserLog(nullptr, "V2"); }));
    EXPECT_EQ("TObLogStorage.SetEventLogIntf: EventLogIntf must be valid",
              MessageOf<EInvalidParameters>([] { LogStorage->SetEventLog(nullptr); }));
    LogPatientClosed(2, {"K2", "7"});
    ASSERT_EQ(2u, log->records.size());
    EXPECT_EQ(ulkAppStart, log->records[0].Kind) << "installing the sink writes the start entry";
    EXPECT_THAT(log->records[0].Extra, ::testing::StartsWith("File=/"));
    EXPECT_EQ("V1", log->records[1].VersionText);
    EXPECT_EQ(1, log->records[1].Source);

    LogStorage->ClearUserLog();
    LogPatientClosed(2, {"K2", "7"});
    EXPECT_EQ(2u, log->records.size());
}

TEST_F(LogStorageTest, WhatEachLoggingFunctionWrites)
{
    auto log = MakeIntf<TRecordingUserLog>(false);
    LogStorage->SetUserLog(log, "V");
    // Drops the start entry written on installation, so index 0 is the first export.
    log->records.clear();
    const TLogPatient patient{"K1", "100"};
    const TLogImage image{"I9", 5};
    LogFileExport(3, patient, image, "C:/x/a.jpg", true);
    // The value 4 appears as singlefiles with FLT=1, and 1 as obd without it. The unknown mode 7
    // is kept visible as "?7?" instead of being lost. The call with 2, 0 and true writes only
    // MD=ctakt, with no FM field.
    LogMailExport(3, patient, image, 4, 1, false);
    LogMailExport(3, patient, image, 1, 7, false);
    LogMailExport(3, patient, image, 2, 0, true);
    LogRotation(3, patient, image, 90);
    LogWiaImport(3, patient, "Scanner", "img-1");
    LogAcquisition(3, patient, "Intra", "Sensor 2");
    LogLinkId(3, patient, "L-77");
    EXPECT_THAT(Extras(*log), ElementsAre("TP=file\r\nFN=\"C:/x/a.jpg\"\r\nFLT=1",
                                          "TP=mail\r\nFM=singlefiles\r\nFLT=1\r\nMD=direct", "TP=mail\r\nFM=obd\r\nMD=?7?",
                                          "TP=mail\r\nMD=ctakt", "TP=Rotation\r\nANG=90",
                                          "TP=wia\r\nSRC=Scanner\r\nID2=img-1", "MOD=Intra\r\nDEV=Sensor 2", "LI=L-77"));
    EXPECT_EQ(ulkExportImage, log->records[0].Kind);
    EXPECT_EQ("I9", log->records[0].ImageKey);
    EXPECT_EQ(5, log->records[0].ImageNo);
    EXPECT_EQ(ulkImportImage, log->records[5].Kind);
    EXPECT_EQ(0, log->records[5].ImageNo);
    EXPECT_EQ(ulkActivated, log->records[6].Kind);

    log->records.clear();
    // A move writes two records, one per side, and each names the opposite side in ID2: the source
    // in clinic 1 points to 2:20:v4, the target in clinic 2 back to 1:10:v3.
    LogMoveImage(1, {"KA", "10"}, {"IA", 3}, 2, {"KB", "20"}, {"IB", 4});
    // The padded key stays as it is in PatientKey, but ID2 shows it without the blanks, so "v
    // 13" becomes 1:v13.
    LogPatientIdChange(1, "v    12", "v    13");
    ASSERT_EQ(4u, log->records.size());
    EXPECT_EQ(ulkMoveFromImage, log->records[0].Kind);
    EXPECT_EQ("ID2=2:20:v4", log->records[0].Extra);
    EXPECT_EQ(ulkMoveToImage, log->records[1].Kind);
    EXPECT_EQ(2, log->records[1].ClinicId);
    EXPECT_EQ("ID2=1:10:v3", log->records[1].Extra);
    EXPECT_EQ("v    12", log->records[2].PatientKey);
    EXPECT_EQ("ID2=1:v13", log->records[2].Extra);
    EXPECT_EQ(ulkPatientIdChangeTo, log->records[3].Kind);
    EXPECT_EQ("ID2=1:v12", log->records[3].Extra);
}

TEST_F(LogStorageTest, WithTheDatabaseLogStartAndStopGoToTheEventLog)
{
    std::vector<std::string> calls;
    IntfPtr<IObEventLog> events = MakeIntf<TObEventLog>(std::make_unique<TRecordingSink>(calls));
    // Must come before SetUserLog, because installing the user log writes the start event at once.
    LogStorage->SetEventLog(events);
    auto log = MakeIntf<TRecordingUserLog>(true);
    LogStorage->SetUserLog(log, "Orbenta V7.2");
    LogProgramClose();
    EXPECT_TRUE(log->records.empty());
    const std::string path = std::filesystem::read_symlink("/proc/self/exe").string();
    // Start carries the version and program path, stop an empty text, hence the trailing blank
    // after the colon.
    EXPECT_THAT(calls, ElementsAre("open Orbenta", Format("%d Event 1001 (category 1): Orbenta V7.2 | %s", LOG_INFO, path),
                                   Format("%d Event 1002 (category 1): ", LOG_INFO)));
    // Gives up the test's own reference, so replacing the storage releases the last one and closes
    // the sink while the calls vector still exists.
    events.reset();
    LogStorage = std::make_unique<TObLogStorage>();
    EXPECT_EQ("close", calls.back());
}

TEST(EventLogTest, AFailedReportIsShown)
{
    std::vector<std::string> calls;
    TMessageBoxRecorder boxes;
    IntfPtr<IObEventLog> events = MakeIntf<TObEventLog>(std::make_unique<TRecordingSink>(calls, true));
    events->WriteEvent("x", etError, 7, 2);
    // Index 0 holds the "open" entry, so the report is at 1.
    EXPECT_EQ(Format("%d Event 7 (category 2): x", LOG_ERR), calls.at(1));
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Unexpected error writing to Windows event log: Input/output error", boxes.Boxes()[0].Text);
}

TEST_F(LogStorageTest, MonthlyFileOnTheServer)
{
    TTempFolder server("server");
    TCoreTestDouble core;
    EXPECT_EQ("No server folder configured", MessageOf<EFileLog>([] { TObUserFileLogBase::CreateOnServer("", "", ""); }));
    EXPECT_EQ("server folder does not exist: " + server.PathOf("gone"),
              MessageOf<EFileLog>([&] { TObUserFileLogBase::CreateOnServer(server.PathOf("gone"), "", ""); }));
    EXPECT_EQ("No log folder set", MessageOf<EFileLog>([] { TObUserFileLog("", "", ""); }));

    // The login in LN comes from this global. It is set before the sink is installed, since the
    // start line must carry it too, and is reset once the lines are written.
    Gd = std::make_unique<TGd>();
    Gd->LoginName = "drwho";
    const IntfPtr<IObUserLog> log = TObUserFileLogBase::CreateOnServer(server.Path().string(), "journal.log", "");
    LogStorage->SetUserLog(log, "V7");
    LogPatientOpened(3, {"K1", "100"});
    Gd.reset();

    const std::string text = ReadWholeFile(server.PathOf("Logs/journal.log"));
    TStringList lines;
    lines.SetText(text);
    // The header of a new file, the start entry from installing the sink, and the opened patient.
    ASSERT_EQ(3, lines.Count());
    EXPECT_THAT(lines[0], ::testing::MatchesRegex("Log file created: [0-9]{4}-[0-9]{2}-[0-9]{2} .*"));
    EXPECT_THAT(lines[1], HasSubstr("\tOP=APPSTART\t"));
    EXPECT_THAT(lines[1], HasSubstr("\tLN=drwho\t"));
    EXPECT_THAT(lines[2], HasSubstr(Format("\tUN=%s\tLN=drwho\tPI=%d\tOP=OPENPAT\tSRC=1\tID1=3:100", SystemUserName(),
                                           static_cast<int32_t>(::getpid()))));
    EXPECT_EQ(std::string::npos, text.find("\n\n"));
    EXPECT_EQ(text.size(), text.rfind("\r\n") + 2) << "every line ends with CR LF";
    EXPECT_TRUE(core.LogsAt(3).empty());
}

TEST_F(LogStorageTest, AFileThatCannotBeWrittenIsReportedUnlessTheProgramEnds)
{
    TTempFolder server("server");
    auto log = MakeIntf<TObUserFileLog>(server.PathOf("Logs"), "a.log", "");
    // The folder goes only after construction has succeeded, so the failure arises in WriteRecord
    // and not in the constructor.
    std::filesystem::remove_all(server.PathOf("Logs"));
    TMessageBoxRecorder boxes;
    log->WriteRecord(Record(ulkAppStop));
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Unexpected error: unable to write to log file:\r\n" + server.PathOf("Logs/a.log") +
                  "\r\n\r\nNo such file or directory",
              boxes.Boxes()[0].Text);
    // While the program ends, the same failure must not open a box, so the count stays at 1. The
    // flag is global and is cleared again right after.
    SetApplicationTerminating(true);
    log->WriteRecord(Record(ulkAppStop));
    SetApplicationTerminating(false);
    EXPECT_EQ(1u, boxes.Count());
}

// Keeps what the backend would store.
class TRecordingLogConnection : public THvxInterfacedObject, public IO3DbLogConnection {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IO3DbLogConnection>(this, iid, obj);
    }
    // Stores a copy of the row, so the test can inspect it after the call.
    void InsertLogMessage(TDbLogMessage& Message) override { messages.push_back(Message); }
    void SelectLogMessages(const TDbSelectFilters*, int32_t, IntfPtr<IObDbDataSet>&) override {}
    void DeleteLogMessages(TDateTime, TDateTime) override {}
    std::vector<TDbLogMessage> messages;
};

TEST_F(LogStorageTest, DatabaseLogFillsTheRowFromTheSession)
{
    EXPECT_EQ("UserDbLog: LogConnection cannot be nil", MessageOf<EDbLog>([] { TObUserDbLog(nullptr); }));
    auto connection = MakeIntf<TRecordingLogConnection>();
    TSessionData session;
    // Three different names, so a mix-up between user, computer and client would show in the row.
    session.SetUserName("anna");
    session.SetComputerName("PC01");
    session.SetClientName("THIN7");
    IntfPtr<IObUserLog> log = MakeIntf<TObUserDbLog>(connection, &session);
    LogStorage->SetUserLog(log, "V7");
    LogImageDeleted(3, {"K1", "100"}, {"I5", 5});
    ASSERT_EQ(1u, connection->messages.size()) << "the start goes to the event log, not to the table";
    const TDbLogMessage& m = connection->messages[0];
    EXPECT_EQ("", m.RecordId);
    EXPECT_EQ(ulkDeleteImage, m.Kind);
    EXPECT_EQ("K1", m.PatientKey);
    EXPECT_EQ("I5", m.ImageKey);
    EXPECT_EQ(5, m.ImageNo);
    EXPECT_EQ("V7", m.VersionText);
    EXPECT_EQ("anna", m.EffectiveUserName);
    EXPECT_EQ("PC01", m.EffectiveComputerName);
    EXPECT_EQ("THIN7", m.ClientName);
    // TDateTime counts in days, so 1.0 / 24 allows a difference of one hour.
    EXPECT_NEAR(Now(), m.Time, 1.0 / 24);
    EXPECT_EQ(static_cast<uint32_t>(::getpid()), m.ProcessId);
}

}  // namespace
}  // namespace orbenta
