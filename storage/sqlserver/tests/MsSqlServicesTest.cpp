// Printer profiles, workstations, the database log and the X-ray device configuration of the SQL
// Server backend against the fake server: the statements each operation sends, the identity a new
// row gets back, the recent-patients list, the filters of the log, the category rows of a device
// combination and the order of the assignments.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/settings/O3DbGlb.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbExceptions.h"
#include "model/storage_api/ObMemIniFile.h"
#include "model/storage_api/SelectFilters.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"
#include "storage/sqlserver/datasets/SqlServerDacDbDataSet.h"
#include "storage/sqlserver/tests/MsSqlBackendTestSupport.h"

namespace orbenta::mssqltest {
namespace {

// The batch that inserts into Table and reads the row's own identity back.
std::string IdentityBatch(const std::string& Insert, const std::string& Table, const std::string& Column)
{
    // NOCOUNT suppresses the row count of the insert, so the SELECT is the first result the driver
    // sees. For MxButtonSets the batch ends in "SELECT ButtonSetID AS LastID FROM MxButtonSets
    // WHERE ButtonSetID = SCOPE_IDENTITY(); SET NOCOUNT OFF". The tests compare the whole text,
    // spaces included.
    return "SET NOCOUNT ON; " + Insert + "; SELECT " + Column + " AS LastID FROM " + Table + " WHERE " + Column +
           " = SCOPE_IDENTITY(); SET NOCOUNT OFF";
}

// The fake server records the calls of the backend and answers them through server.Script. A test
// sets a script, runs an operation, then compares the statements, their parameters and the place
// of begin, commit or rollback; ClearCalls separates one operation from the next.
class MsSqlServicesTest : public MsSqlBackendTest {
protected:
    // Every identity batch answers the next number from 41 on.
    void AnswerIdentities()
    {
        // This replaces any script set before, so a test that needs both kinds of answers calls it
        // first and sets its own script later. Statements other than identity batches get nullopt,
        // which leaves them without a scripted answer.
        server.Script = [this](const TOdbcCall& Call) -> std::optional<odbc::TOdbcRows> {
            // The table is not looked at, so one count runs through all tables: a profile takes 41
            // and its two items 42 and 43.
            if (Starts(Call, "SET NOCOUNT ON; insert into")) return Result({"LastID"}, {{std::to_string(nextId++)}});
            return std::nullopt;
        };
    }
    // The parameters of the one call whose statement starts with Sql.
    std::vector<odbc::TOdbcValue> ParamsOf(const std::string& Sql) const
    {
        const std::vector<TOdbcCall> calls = CallsOf(Sql);
        EXPECT_EQ(1u, calls.size()) << Sql;
        // A count other than one is reported without ending the test. The empty list returned when
        // there is no call keeps calls[0] from being read out of range, and the caller's
        // comparison then fails as well.
        return calls.empty() ? std::vector<odbc::TOdbcValue>{} : calls[0].Params;
    }
    // The transaction calls and statements after the opening, parameters left out.
    std::vector<std::string> Outline() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : server.Trace()) lines.push_back(line.substr(0, line.find(" [")));
        return lines;
    }

    // Goes on counting over several inserts of a test, updates that insert rows included. A test
    // that repeats its cases has to set it back itself.
    int nextId = 41;
};

TDbPrinterProfile ProfileWithItems(int32_t Count)
{
    TDbPrinterProfile profile;
    profile.ProfileName = "Bitewings";
    profile.PrinterDescription = "Ward printer";
    profile.Orientation = 1;
    // The items differ in index, caption and left edge, so that a change of their order shows:
    // item 0 has "slot 0" and 0.1, item 1 "slot 1" and 0.2. Fields not set here keep their
    // defaults and appear as "0" or empty text in the expected parameters.
    for (int32_t i = 0; i < Count; ++i) {
        auto item = std::make_unique<TDbPrinterProfileItem>();
        item->SlotType = 2;
        item->SlotIndex = i;
        item->Caption = "slot " + std::to_string(i);
        item->RectLeft = 0.1 * (i + 1);
        item->RectBottom = 0.75;
        // The profile takes over the ownership; item is empty after the move and must not be used
        // again.
        profile.AddItem(std::move(item));
    }
    return profile;
}

// Each kind of new row is inserted in one batch with the read of its own identity (SCOPE_IDENTITY,
// not @@IDENTITY, which a trigger's insert would change), and the value goes into the record; a
// batch that answers no identity fails the operation and rolls it back.
TEST_F(MsSqlServicesTest, NewRowsTakeTheIdentityOfTheirOwnInsert)
{
    // Insert runs one kind of insert and returns the ID the caller ends up with, whichever way the
    // backend hands it over. Batch is the single statement the insert may send.
    struct Case {
        const char* Name;
        std::function<int32_t(TOb3MsSqlDacBaseConnection&)> Insert;
        std::string Batch;
    };
    for (const Case& c : std::vector<Case>{
             {"workstation",
              [](TOb3MsSqlDacBaseConnection& Db) {
                  // The workstation's ID comes back through an argument; the other kinds below
                  // carry it in the record.
                  TDbWorkstation workstation;
                  workstation.WorkstationName = "OP-1";
                  int32_t id = 0;
                  Db.InsertWorkstation(workstation, id);
                  return id;
              },
              IdentityBatch("insert into Workstations (WorkstationName,Description) values (?,?)", "Workstations",
                            "WorkstationID")},
             {"device connection",
              [](TOb3MsSqlDacBaseConnection& Db) {
                  TDbDeviceConnection device;
                  device.ModuleName = "MxSens";
                  Db.InsertDeviceConnection(device);
                  return device.ConnectionID();
              },
              IdentityBatch("insert into MxDeviceConnections (ModuleName,DeviceID,Description,LocationID,Settings) "
                            "values (?,?,?,?,?)",
                            "MxDeviceConnections", "ConnectionID")},
             {"device combination",
              [](TOb3MsSqlDacBaseConnection& Db) {
                  // With no settings in the combination there are no category rows to write, so
                  // the identity batch stays the only statement.
                  TDbDeviceCombination combination;
                  Db.InsertDeviceCombination(combination);
                  return combination.CombinationID;
              },
              IdentityBatch("insert into MxCombinations (ModuleName,Settings) values (?,?)", "MxCombinations",
                            "CombinationID")},
             {"button set",
              [](TOb3MsSqlDacBaseConnection& Db) {
                  // A fresh set has no button with a combination and therefore sends no item rows,
                  // which would otherwise follow the batch.
                  TDbButtonSet set;
                  Db.InsertButtonSet(set);
                  return set.ButtonSetID;
              },
              IdentityBatch("insert into MxButtonSets (Description) values (?)", "MxButtonSets", "ButtonSetID")},
             {"assignment",
              [](TOb3MsSqlDacBaseConnection& Db) {
                  TDbAssignment assignment;
                  Db.InsertAssignment(assignment);
                  return assignment.AssignmentID;
              },
              IdentityBatch("insert into MxAssignments (ButtonSetID,LocationID,LocationName,ComputerID,ComputerName,  "
                            "ClientID,ClientName,UserID,UserName,GroupID,GroupName) values (?,?,?,?,?,  ?,?,?,?,?,?)",
                            "MxAssignments", "AssignmentID")},
             {"printer profile",
              [](TOb3MsSqlDacBaseConnection& Db) {
                  // No items, for the same reason: each item would add an identity batch of its
                  // own and draw a further number.
                  TDbPrinterProfile profile = ProfileWithItems(0);
                  Db.InsertPrinterProfile(profile);
                  return profile.ProfileID;
              },
              IdentityBatch("insert into PrintProfList (ProfileName,PrinterDescription,Orientation) values (?,?,?)",
                            "PrintProfList", "ProfileID")},
         }) {
        SCOPED_TRACE(c.Name);
        TOb3MsSqlDacBaseConnection& db = Open();
        // Set back for each case, so that 41 is expected for all of them. Without it the second
        // case would get 42.
        nextId = 41;
        AnswerIdentities();
        EXPECT_EQ(41, c.Insert(db));
        EXPECT_EQ((std::vector<std::string>{c.Batch}), Statements());
        // The commit is looked for from the end of the trace, as its last entry but one, so the
        // check does not depend on how many calls came before.
        EXPECT_EQ("commit", server.Trace().at(server.Trace().size() - 2));

        server.ClearCalls();
        // Without a script the batch runs but brings back no LastID. The backend must not take the
        // insert as done then, for the record would be left without its ID.
        server.Script = nullptr;  // no identity comes back
        try {
            c.Insert(db);
            // Reached only when the insert did not throw. An exception of another class passes the
            // catch below and fails the test too.
            ADD_FAILURE() << "no error";
        } catch (const EObDbException& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("no "));
        }
        EXPECT_EQ("rollback", server.Trace().at(server.Trace().size() - 2));
        EXPECT_FALSE(db.InTransaction());
        // The next case opens a connection of its own, so this one ends here.
        connection.reset();
    }
}

// A profile's items are inserted in list order, each with the profile's new ID and its own slot
// ID; an update without items leaves the slot rows alone, one with items replaces them and gives
// them new slot IDs. A slot row that cannot be read is skipped and the profile loads.
TEST_F(MsSqlServicesTest, APrinterProfileKeepsItsItemsInListOrder)
{
    TOb3MsSqlDacBaseConnection& db = Open();
    AnswerIdentities();
    TDbPrinterProfile profile = ProfileWithItems(2);
    db.InsertPrinterProfile(profile);
    EXPECT_EQ(41, profile.ProfileID);
    ASSERT_EQ(2, profile.GetItemCount());
    // The header draws 41, the items draw 42 and 43. Both items must carry the header's number as
    // their ProfileID, so the header has to be inserted before them.
    EXPECT_EQ((std::vector<int32_t>{41, 41, 42, 43}),
              (std::vector<int32_t>{profile.GetItem(0).ProfileID, profile.GetItem(1).ProfileID,
                                    profile.GetItem(0).ItemID, profile.GetItem(1).ItemID}));
    const std::vector<TOdbcCall> items = CallsOf("SET NOCOUNT ON; insert into PrintProfData");
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ(IdentityBatch("insert into PrintProfData (ProfileID,SlotType,Flags,SlotIndex,Caption,Parameter1,"
                            "Parameter2, RectLeft,RectTop,RectRight,RectBottom) values (?,?,?,?,?,?, ?,?,?,?,?)",
                            "PrintProfData", "SlotID"),
              items[0].Sql);
    // The parameters of the second item: index 1, caption "slot 1", left edge 0.1 * 2. The number
    // is written with 17 significant digits, enough to read back the same double; the top and
    // right edges were not set and go as 0.
    EXPECT_EQ((std::vector<odbc::TOdbcValue>{"41", "2", "0", "1", "slot 1", "", "", "0.20000000000000001", "0", "0",
                                             "0.75"}),
              items[1].Params);
    // The whole transaction: one level named by the interface (none), committed once.
    EXPECT_EQ("begin", server.Trace().front());

    server.ClearCalls();
    // With false the items in the record are ignored: the header's update is the one statement,
    // and the slot IDs 42 and 43 stay valid.
    db.UpdatePrinterProfile(profile, false);
    EXPECT_EQ((std::vector<std::string>{"update PrintProfList set ProfileName=?, PrinterDescription=?, "
                                        "Orientation=? where ProfileID=?"}),
              Statements());
    // Call 0 is the begin of the transaction, so the first statement stands at index 1. The ID
    // comes last because the where clause follows the columns.
    EXPECT_EQ((std::vector<odbc::TOdbcValue>{"Bitewings", "Ward printer", "1", "41"}), server.Session.Calls.at(1).Params);

    server.ClearCalls();
    db.UpdatePrinterProfile(profile, true);
    const std::vector<std::string> statements = Statements();
    // The update of the header, the delete of the old slot rows and one insert for each of the two
    // items.
    ASSERT_EQ(4u, statements.size());
    EXPECT_EQ("delete from PrintProfData where ProfileID=?", statements[1]);
    // The count went on from 43, so the items now hold 44 and 45. Slot IDs kept from before such
    // an update no longer name a row.
    EXPECT_EQ((std::vector<int32_t>{44, 45}), (std::vector<int32_t>{profile.GetItem(0).ItemID, profile.GetItem(1).ItemID}));

    server.ClearCalls();
    db.DeletePrinterProfile(41);
    EXPECT_EQ((std::vector<std::string>{"Delete from PrintProfList where ProfileID=?",
                                        "Delete from PrintProfData where ProfileID=?"}),
              Statements());

    const std::vector<std::string> profileColumns{"ProfileID", "ProfileName", "PrinterDescription", "Orientation"};
    const std::vector<std::string> itemColumns{"ProfileID", "SlotID",     "SlotType", "Flags",    "SlotIndex",
                                               "Caption",   "Parameter1", "Parameter2", "RectLeft", "RectTop",
                                               "RectRight", "RectBottom"};
    // This takes the place of the identity answers. The second slot row has a SlotType that is no
    // number and must be left out, without costing the rows around it.
    server.Script = [&](const TOdbcCall& Call) -> std::optional<odbc::TOdbcRows> {
        if (Starts(Call, "select * from PrintProfList")) return Result(profileColumns, {{"41", "Bitewings", "", "0"}});
        if (Starts(Call, "select * from PrintProfData"))
            return Result(itemColumns, {{"41", "7", "2", "0", "0", "a", "", "", "0.5", "0", "1", "1"},
                                        {"41", "8", "not a number", "0", "1", "b", "", "", "0", "0", "1", "1"},
                                        {"41", "9", "3", "0", "2", "c", "", "", "0", "0.25", "1", "1"}});
        return std::nullopt;
    };
    // The record starts with three items of its own. Two after the load show both that the old
    // ones are dropped and that the unreadable row is not counted.
    TDbPrinterProfile loaded = ProfileWithItems(3);
    db.LoadPrinterProfile(41, true, loaded);
    ASSERT_EQ(2, loaded.GetItemCount());
    // Slot IDs 7 and 9 surround the skipped 8, so the remaining rows keep their order and their
    // own values.
    EXPECT_EQ(7, loaded.GetItem(0).ItemID);
    EXPECT_DOUBLE_EQ(0.5, loaded.GetItem(0).RectLeft);
    EXPECT_EQ(9, loaded.GetItem(1).ItemID);
    EXPECT_DOUBLE_EQ(0.25, loaded.GetItem(1).RectTop);

    // Columns without rows: the query succeeds but finds no profile. The load has to turn that
    // into an error and still end its transaction.
    server.Script = [&](const TOdbcCall&) -> std::optional<odbc::TOdbcRows> { return Result(profileColumns, {}); };
    try {
        db.LoadPrinterProfile(5, false, loaded);
        ADD_FAILURE() << "no error";
    } catch (const EObDbException& e) {
        EXPECT_STREQ("Print profile with ID 5 does not exist", e.what());
    }
    EXPECT_FALSE(db.InTransaction());
}

// Opening a patient already listed refreshes its time stamp (the stored one passed back as the
// server gave it); a new patient is added while fewer than the maximum are listed, else it
// overwrites the oldest entry. An unknown workstation stores nothing and an empty name asks nothing.
TEST_F(MsSqlServicesTest, TheRecentPatientsListRefreshesAddsAndOverwritesTheOldest)
{
    // The statements as the backend sends them, double spaces included. They serve twice: the
    // script recognises a call by its start, and the expected lists are made of them.
    const std::string find = "Select TimeStamp from WorkstationPatients where  WorkstationID=? and  CurDentistID=? "
                             "and  CurPatientID=? and CurPatientDesc=?";
    const std::string count = "Select Count(TimeStamp) as Cnt, MIN(TimeStamp) as OldestDt  from WorkstationPatients "
                              "where  WorkstationID=?";
    const std::string refresh = "Update WorkstationPatients  Set TimeStamp=? where WorkstationID=? and TimeStamp=? and "
                                "CurDentistID=? and CurPatientID=? and CurPatientDesc=?";
    const std::string add = "Insert into WorkstationPatients  (WorkstationID,TimeStamp,CurDentistID,CurPatientID,  "
                            "CurPatientDesc)  values(?,?,?,?,  ?)";
    const std::string overwrite = "Update WorkstationPatients  Set TimeStamp=?, CurDentistID=?, CurPatientID=?,"
                                  "CurPatientDesc=?  where WorkstationID=? and TimeStamp=?";
    const std::string workstation = "Select WorkstationID from Workstations where  WorkstationName=?";
    // Listed decides whether the search finds the patient, Stored is the number of entries the
    // server reports. Fixed and Values belong together: Values holds, in order, what the
    // parameters at the indexes in Fixed must be.
    struct Case {
        const char* Name;
        bool Listed;
        const char* Stored;
        std::vector<std::string> Statements;
        std::vector<size_t> Fixed;  // parameters (by index) of the last statement that are not the new time
        std::vector<odbc::TOdbcValue> Values;
    };
    // The maximum is 10 in all cases. A listed patient is refreshed although the list is full, and
    // the entries are not even counted; with 9 entries a row is added; with 10 the oldest, of
    // 17:45:12.997, is overwritten.
    for (const Case& c : std::vector<Case>{
             {"listed", true, "10", {workstation, find, refresh}, {1, 2, 3, 4, 5},
              {"4", "2026-12-01 08:00:00.003", "3", "v12", "Doe, Jane"}},
             {"room left", false, "9", {workstation, find, count, add}, {0, 2, 3, 4}, {"4", "3", "v12", "Doe, Jane"}},
             {"full", false, "10", {workstation, find, count, overwrite}, {1, 2, 3, 4, 5},
              {"3", "v12", "Doe, Jane", "4", "2026-11-30 17:45:12.997"}},
         }) {
        SCOPED_TRACE(c.Name);
        TOb3MsSqlDacBaseConnection& db = Open();
        // The workstation's name resolves to ID 4, which the later statements must carry. When the
        // patient is not listed, the search falls through to nullopt and the backend goes on to
        // count.
        server.Script = [&](const TOdbcCall& Call) -> std::optional<odbc::TOdbcRows> {
            if (Starts(Call, workstation)) return Result({"WorkstationID"}, {{"4"}});
            if (Starts(Call, find) && c.Listed) return Result({"TimeStamp"}, {{"2026-12-01 08:00:00.003"}});
            if (Starts(Call, count)) return Result({"Cnt", "OldestDt"}, {{c.Stored, "2026-11-30 17:45:12.997"}});
            return std::nullopt;
        };
        // Taken before the call as the reference for the new time stamp, which cannot be foretold
        // exactly.
        const TDateTime before = Now();
        db.SetWorkstationPatient("OP-1", 3, "v12", "Doe, Jane", 10);
        EXPECT_EQ(c.Statements, Statements());
        // All four values take part in the search, so the same patient with another description
        // would count as a new entry.
        EXPECT_EQ((std::vector<odbc::TOdbcValue>{"4", "3", "v12", "Doe, Jane"}), ParamsOf(find));
        const std::vector<odbc::TOdbcValue> last = CallsOf(c.Statements.back()).at(0).Params;
        std::vector<odbc::TOdbcValue> fixed;
        // Picks out the parameters with known values. In the add statement these are 0, 2, 3 and
        // 4, which leaves index 1, the new time stamp, for the loop below.
        for (const size_t index : c.Fixed) fixed.push_back(last.at(index));
        EXPECT_EQ(c.Values, fixed);
        // The one parameter left is the time of now, to the millisecond.
        for (size_t index = 0; index < last.size(); ++index) {
            if (std::find(c.Fixed.begin(), c.Fixed.end(), index) != c.Fixed.end()) continue;
            // Five seconds' tolerance, in days, covers a slow run. A null parameter becomes an
            // empty text here, so that value_or does not throw.
            EXPECT_NEAR(before, MsSqlDateTimeOf(last[index].value_or("")), 5.0 / 86400);
        }
        EXPECT_EQ("commit", server.Trace().at(server.Trace().size() - 2));
        connection.reset();
    }

    TOb3MsSqlDacBaseConnection& db = Open();
    // Without answers the workstation is not found. The backend stops after that one query and
    // still commits, rather than treating the unknown name as an error.
    server.Script = nullptr;
    db.SetWorkstationPatient("OP-9", 3, "v12", "Doe, Jane", 10);
    EXPECT_EQ((std::vector<std::string>{workstation}), Statements());
    EXPECT_EQ("commit", server.Trace().at(server.Trace().size() - 2));
    server.ClearCalls();
    db.SetWorkstationPatient("", 3, "v12", "Doe, Jane", 10);
    // Not even a begin may be sent for an empty name, which is why the raw calls are checked here
    // and not the statements alone.
    EXPECT_TRUE(server.Session.Calls.empty());

    server.ClearCalls();
    // The recent patients go along with their workstation; without the second statement their rows
    // would be left pointing to an ID that no longer exists.
    db.DeleteWorkstation(4);
    EXPECT_EQ((std::vector<std::string>{"Delete from Workstations  where WorkstationID=?",
                                        "Delete from WorkstationPatients  where WorkstationID=?"}),
              Statements());
    server.ClearCalls();
    IntfPtr<IObDbDataSet> entries;
    server.Script = [](const TOdbcCall& Call) -> std::optional<odbc::TOdbcRows> {
        if (Starts(Call, "select * from WorkstationPatients"))
            return Result({"WorkstationID", "TimeStamp", "CurDentistID", "CurPatientID", "CurPatientDesc"},
                          {{"4", "2026-12-01 08:00:00.003", "3", "v12", "Doe, Jane"}});
        return std::nullopt;
    };
    db.SelectWorkstationPatients(4, entries);
    EXPECT_EQ((std::vector<std::string>{"select * from WorkstationPatients where WorkstationID=? order by TimeStamp "
                                        "Desc"}),
              Statements());
    const std::vector<TDbWorkstationPatient> rows = Rows<TDbWorkstationPatient>(entries);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("v12", rows[0].CurPatientID);
    EXPECT_EQ(3, rows[0].CurDentistID);
    // Releasing the dataset ends its transaction; the check below would fail while entries still
    // held it.
    entries = nullptr;
    EXPECT_FALSE(db.InTransaction());

    // The columns are there but no row is, so the error must come from the missing workstation and
    // not from a missing column.
    server.Script = [](const TOdbcCall&) -> std::optional<odbc::TOdbcRows> {
        return Result({"WorkstationID", "WorkstationName", "Description"}, {});
    };
    TDbWorkstation missing;
    try {
        db.SelectWorkstation(7, missing);
        ADD_FAILURE() << "no error";
    } catch (const EObDbException& e) {
        EXPECT_STREQ("Workstation 7 not found", e.what());
    }
}

// A log row goes to the procedure with the keys unpadded, its result as the bit (none null) and
// its texts of people as Unicode; reading builds the view's conditions from the filters in their
// order; deleting with one bound deletes on that side only.
TEST_F(MsSqlServicesTest, LogMessagesGoThroughTheProcedureAndTheView)
{
    TOb3MsSqlDacBaseConnection& db = Open();
    TDbLogMessage message;
    message.Kind = 12;
    message.ClinicId = 3;
    // The record holds padded keys, the procedure has to get them bare: the parameters expected
    // below are "v12" for the patient and "v7" for the image made from the number 7.
    message.PatientKey = PadIdKey30("v12");
    message.ImageKey = Int64ToIdKey20(7);
    message.Text = WideText;
    message.EffectiveUserName = "anna";
    message.Time = EncodeDate(2026, 12, 1);
    // State has three values and the column is a bit that may be null: 0 goes as null, 1 as "0"
    // and 2 as "1". Passing the state through as it is would shift the meaning by one.
    for (const auto& [state, stored] : std::vector<std::pair<int32_t, odbc::TOdbcValue>>{
             {0, std::nullopt}, {1, "0"}, {2, "1"}}) {
        SCOPED_TRACE(state);
        server.ClearCalls();
        message.State = state;
        db.InsertLogMessage(message);
        const std::vector<TOdbcCall> calls = CallsOf("EXEC InsertLogMessage");
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ("EXEC InsertLogMessage ?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?", calls[0].Sql);
        const std::vector<odbc::TOdbcValue>& p = calls[0].Params;
        EXPECT_EQ((std::vector<odbc::TOdbcValue>{"12", "3", "v12", "v7"}), (std::vector<odbc::TOdbcValue>(p.begin(), p.begin() + 4)));
        EXPECT_EQ("anna", p.at(8));
        EXPECT_EQ(WideText, p.at(12));
        // The type matters as well as the value: sent as plain text, characters outside the
        // server's code page could be lost.
        EXPECT_EQ(odbc::TOdbcParamType::Unicode, calls[0].ParamTypes.at(12));
        EXPECT_EQ(stored, p.at(14));
        EXPECT_EQ("2026-12-01 00:00:00.000", p.at(16));
        // No transaction of its own.
        EXPECT_EQ(1u, server.Session.Calls.size());
    }

    // Fill adds the filters of a case; Sql and Params are what the backend has to make of them. A
    // MaxCount of 0 stands for no limit, so the statement then has no TOP.
    struct Case {
        const char* Name;
        std::function<void(TDbSelectFilters&)> Fill;
        int32_t MaxCount;
        std::string Sql;
        std::vector<odbc::TOdbcValue> Params;
    };
    const TDateTime from = EncodeDate(2026, 11, 1), to = EncodeDate(2026, 12, 1);
    // A start of 0 leaves out the lower bound. Where both bounds are given, the start is included
    // and the end is not, so adjoining periods share no row.
    for (const Case& c : std::vector<Case>{
             {"none", [](TDbSelectFilters&) {}, 0, "select  * from SelectLogMessages Order by TimeOfMessage Asc, LogID Asc", {}},
             {"only the end", [&](TDbSelectFilters& F) { F.Add(std::make_unique<TCreatedDateTimeFilter>(0, to)); }, 50,
              "select TOP 50  * from SelectLogMessages where TimeOfMessage<? Order by TimeOfMessage Asc, LogID Asc",
              {"2026-12-01 00:00:00.000"}},
             {"both ends and a patient",
              [&](TDbSelectFilters& F) {
                  F.Add(std::make_unique<TCreatedDateTimeFilter>(from, to));
                  F.Add(std::make_unique<TPatientSelectFilter>(3, PadIdKey30("v12")));
              },
              0,
              "select  * from SelectLogMessages where TimeOfMessage>=? and TimeOfMessage<? and ClinicID=? and "
              "PatientID=? Order by TimeOfMessage Asc, LogID Asc",
              {"2026-11-01 00:00:00.000", "2026-12-01 00:00:00.000", "3", "v12"}},
             {"names and a function, the last user counts",
              [](TDbSelectFilters& F) {
                  // Every filter adds its condition, so UserName appears twice. Both conditions
                  // draw on one value by name, and the later "ben" replaces "anna"; that is why
                  // the first parameter is "ben" as well.
                  F.Add(std::make_unique<TUserNameFilter>("anna"));
                  F.Add(std::make_unique<TComputerNameFilter>("OP-1"));
                  F.Add(std::make_unique<TLogFunctionIDFilter>(12));
                  F.Add(std::make_unique<TUserNameFilter>("ben"));
              },
              0,
              "select  * from SelectLogMessages where UserName=? and ComputerName=? and FunctionID=? and UserName=? "
              "Order by TimeOfMessage Asc, LogID Asc",
              {"ben", "OP-1", "12", "ben"}},
         }) {
        SCOPED_TRACE(c.Name);
        server.ClearCalls();
        TDbSelectFilters filters;
        c.Fill(filters);
        IntfPtr<IObDbDataSet> rows;
        // An answer with all the view's columns and no rows: the subject here is the statement,
        // not the reading.
        server.Script = [](const TOdbcCall& Call) -> std::optional<odbc::TOdbcRows> {
            if (Starts(Call, "select "))
                return Result({"LogID", "FunctionID", "ClinicID", "PatientID", "ImageID", "ComputerName", "UserName",
                               "ClientName", "LinkUser", "LocationName", "Version", "Message", "Parameters",
                               "LogSource", "ProcID", "ErrorText", "TimeOfMessage", "LogResult"},
                              {});
            return std::nullopt;
        };
        db.SelectLogMessages(&filters, c.MaxCount, rows);
        ASSERT_TRUE(rows);
        EXPECT_EQ((std::vector<std::string>{c.Sql}), Statements());
        EXPECT_EQ(c.Params, server.Session.Calls.at(1).Params);
        // The dataset reads within the transaction of its query, so that transaction stays open as
        // long as rows lives. Releasing it is what ends it, and a caller that keeps the dataset
        // keeps the transaction too.
        EXPECT_TRUE(db.InTransaction());
        rows = nullptr;
        EXPECT_FALSE(db.InTransaction());
    }

    server.Script = nullptr;
    // The bounds work as in the select, 0 meaning none. With both at 0 there is no where clause
    // and the whole log is deleted.
    for (const auto& [start, end, sql] : std::vector<std::tuple<TDateTime, TDateTime, std::string>>{
             {0, 0, "Delete from LogMessages"},
             {0, to, "Delete from LogMessages where TimeOfMessage<?"},
             {from, to, "Delete from LogMessages where TimeOfMessage>=? and TimeOfMessage<?"}}) {
        SCOPED_TRACE(sql);
        server.ClearCalls();
        db.DeleteLogMessages(start, end);
        EXPECT_EQ((std::vector<std::string>{sql}), Statements());
    }
}

// The intra-oral key of number 2 mapped to connection 5 becomes a category row with that key as
// its modality; a load of the settings alone rebuilds section "inform" from the rows, every other
// category key emptied. An update of the header alone leaves the rows; one with the settings
// replaces them. Deleting a connection also takes it out of every combination.
TEST_F(MsSqlServicesTest, DeviceCombinationsKeepTheirCategoryRows)
{
    TOb3MsSqlDacBaseConnection& db = Open();
    AnswerIdentities();
    TDbDeviceCombination combination;
    combination.ModuleName = "MxSens";
    // Of the three keys in "inform" one gives a row: dtIntraOral2 names connection 5, while dtPan
    // is 0 and dtCeph is no number. ParamsOf below also makes sure that there is just the one
    // insert.
    combination.Settings = "[inform]\ndtIntraOral2=5\ndtPan=0\ndtCeph=not a number\n[other]\nkept=1\n";
    db.InsertDeviceCombination(combination);
    EXPECT_EQ(41, combination.CombinationID);
    const std::string categoryRow = "Insert into MxCombinationConnections   (CombinationID,Modality,ConnectionID)  "
                                    "Values(?,?,?)";
    EXPECT_EQ((std::vector<odbc::TOdbcValue>{"41", "dtIntraOral2", "5"}), ParamsOf(categoryRow));

    server.ClearCalls();
    // The header has no answer in this script. Loading the settings alone must get by with the
    // category rows.
    server.Script = [](const TOdbcCall& Call) -> std::optional<odbc::TOdbcRows> {
        if (Starts(Call, "select * from MxCombinationConnections"))
            return Result({"CombinationID", "Modality", "ConnectionID"}, {{"41", "dtIntraOral2", "5"}});
        return std::nullopt;
    };
    TDbDeviceCombination settings;
    // The record starts with a key that no row backs, dtPan=9, and with a section outside
    // "inform". The first must go, the second must stay.
    settings.Settings = "[inform]\ndtPan=9\n[other]\nkept=1\n";
    EXPECT_TRUE(db.LoadDeviceCombination(41, settings, dpSettingsOnly));
    EXPECT_EQ((std::vector<std::string>{"select * from MxCombinationConnections where CombinationID=?"}), Statements());
    TObMemIniFile ini;
    ini.SetText(settings.Settings);
    EXPECT_EQ("5", ini.ReadString("inform", "dtIntraOral2", "?"));
    // The stale key is emptied (an empty value leaves no key in the text).
    TStringList inform;
    ini.ReadSectionValues("inform", inform);
    // ASSERT, because inform[0] is read next. One entry means that dtPan=9 has disappeared and
    // that the other category keys left no trace in the text.
    ASSERT_EQ(1, inform.Count());
    EXPECT_EQ("dtIntraOral2=5", inform[0]);
    EXPECT_EQ("1", ini.ReadString("other", "kept", "?"));

    struct Case {
        uint8_t Parts;
        std::vector<std::string> Statements;
    };
    const std::string removeRows = "Delete from MxCombinationConnections  Where CombinationID=?";
    // The parts choose both the columns and the treatment of the rows: where Settings is written,
    // the old rows are deleted and the one for connection 5 is inserted again. The delete comes
    // first, or it would take the new row along.
    for (const Case& c : std::vector<Case>{
             {dpAllButSettings, {"update MxCombinations set  ModuleName=? Where CombinationID=?"}},
             {dpSettingsOnly, {"update MxCombinations set Settings=? Where CombinationID=?", removeRows, categoryRow}},
             {dpAll, {"update MxCombinations set  ModuleName=?,Settings=? Where CombinationID=?", removeRows, categoryRow}},
         }) {
        SCOPED_TRACE(c.Parts);
        server.ClearCalls();
        db.UpdateDeviceCombination(combination, c.Parts);
        EXPECT_EQ(c.Statements, Statements());
    }
    // 7 is none of the accepted values for the parts, and the backend refuses it instead of
    // updating something by chance.
    EXPECT_THROW(db.UpdateDeviceCombination(combination, 7), EObDbException);

    server.ClearCalls();
    TDbDeviceConnection device;
    device.SetConnectionID(5);
    device.Description = "Sensor";
    // Changes description and location alone; the settings of the connection are not in the
    // statement. Its trace is compared together with that of the delete that follows.
    db.UpdateDeviceConnection(device, dpAllButSettings);
    db.DeleteDeviceConnection(5);
    // The first line is the update, the other two are the delete: the connection itself, then its
    // rows in the combinations, which would otherwise refer to a connection that is gone.
    EXPECT_EQ((std::vector<std::string>{"update MxDeviceConnections set  Description=?,LocationID=? Where ConnectionID=?",
                                        "Delete from MxDeviceConnections  where ConnectionID=?",
                                        "Delete from MxCombinationConnections  where ConnectionID=?"}),
              Statements());
    EXPECT_FALSE(db.InTransaction());
}

// Only the buttons with a combination get an item row; loading sets the others to 0 and ignores
// rows of indexes that are no button.
TEST_F(MsSqlServicesTest, ButtonSetsStoreOnlyButtonsWithACombination)
{
    TOb3MsSqlDacBaseConnection& db = Open();
    AnswerIdentities();
    TDbButtonSet set;
    set.Description = "Surgery";
    // The place in the array is the button's index. Buttons 1 and 3 have the combinations 11 and
    // 13 and give the two rows; 0 means none.
    set.Buttons = {0, 11, 0, 13};
    db.InsertButtonSet(set);
    const std::vector<TOdbcCall> items = CallsOf("insert into MxButtonSetItems");
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ((std::vector<odbc::TOdbcValue>{"41", "1", "11"}), items[0].Params);
    EXPECT_EQ((std::vector<odbc::TOdbcValue>{"41", "3", "13"}), items[1].Params);

    server.ClearCalls();
    // The update does not compare old and new buttons: it deletes all item rows of the set and
    // inserts those of buttons 1 and 3 again.
    db.UpdateButtonSet(set);
    EXPECT_EQ((std::vector<std::string>{"update MxButtonSets set  Description=? Where ButtonSetID=?",
                                        "Delete from MxButtonSetItems Where ButtonSetID=?",
                                        "insert into MxButtonSetItems (ButtonSetID,ButtonIndex,CombinationID) values "
                                        "(?,?,?)",
                                        "insert into MxButtonSetItems (ButtonSetID,ButtonIndex,CombinationID) values "
                                        "(?,?,?)"}),
              Statements());

    // The item query is answered by its first parameter, the set's ID: 41 has rows, 42 has none.
    // Index 7 lies outside the four buttons and would write past the array if it were not ignored.
    server.Script = [](const TOdbcCall& Call) -> std::optional<odbc::TOdbcRows> {
        if (Starts(Call, "select * from MxButtonSets"))
            return Result({"ButtonSetID", "Description"}, {{"41", "Surgery"}, {"42", "Lab"}});
        if (Starts(Call, "select ButtonIndex,CombinationID from MxButtonSetItems"))
            return Call.Params.at(0) == "41" ? Result({"ButtonIndex", "CombinationID"}, {{"1", "11"}, {"3", "13"}, {"7", "99"}})
                                             : Result({"ButtonIndex", "CombinationID"}, {});
        return std::nullopt;
    };
    TDbButtonSet loaded;
    // Filled with 5 beforehand, so that the zeros expected for buttons 0 and 2 must have been set
    // by the load.
    loaded.Buttons = {5, 5, 5, 5};
    EXPECT_TRUE(db.LoadButtonSet(41, loaded));
    EXPECT_EQ((std::array<int32_t, 4>{0, 11, 0, 13}), loaded.Buttons);
    TDbButtonSets sets;
    EXPECT_EQ(2, db.GetButtonSets(sets));
    EXPECT_EQ((std::array<int32_t, 4>{0, 11, 0, 13}), sets.GetItem(0).Buttons);
    // A set without item rows still comes back, with four zeros, and does not take over the
    // buttons of the set read before it.
    EXPECT_EQ((std::array<int32_t, 4>{0, 0, 0, 0}), sets.GetItem(1).Buttons);
    EXPECT_FALSE(db.InTransaction());
}

// With only a computer given, the assignments that name that computer or none fit, of those only
// the ones naming no location, client or user; descending order puts those naming the computer
// first. IDs pass as texts, names as Unicode, on insert and update alike; empty ones as null. A
// place already taken gives the error the binding editor knows.
TEST_F(MsSqlServicesTest, AssignmentsOfTheMostSpecificPlaceComeFirst)
{
    TOb3MsSqlDacBaseConnection& db = Open();
    server.Script = [](const TOdbcCall&) -> std::optional<odbc::TOdbcRows> {
        return Result({"AssignmentID", "ButtonSetID", "LocationID", "ComputerID", "ClientID", "UserID", "GroupID",
                       "LocationName", "ComputerName", "ClientName", "UserName", "GroupName"},
                      {});
    };
    IntfPtr<IObDbDataSet> rows;
    // The arguments are location, computer, client and user. An empty one turns into "is NULL"
    // without a parameter, a given one into "=? or is NULL"; so this call has a single parameter.
    db.LoadAssignments("", "WS-7", "", "", rows);
    EXPECT_EQ((std::vector<std::string>{"select * from MxAssignments as a where  a.LocationID is NULL and "
                                        "(a.ComputerID=? or a.ComputerID is NULL) and a.ClientID is NULL and "
                                        "a.UserID is NULL order by a.LocationID desc,a.ComputerID desc, a.ClientID "
                                        "desc, a.UserID desc"}),
              Statements());
    EXPECT_EQ((std::vector<odbc::TOdbcValue>{"WS-7"}), server.Session.Calls.at(1).Params);
    EXPECT_EQ(odbc::TOdbcParamType::Text, server.Session.Calls.at(1).ParamTypes.at(0));
    rows = nullptr;

    server.ClearCalls();
    // With all four given, the order of the sort columns decides: location weighs most, then
    // computer, client and user. SQL Server ranks NULL lowest, so descending order puts rows that
    // name a place before those that leave it open.
    db.LoadAssignments("L1", "WS-7", "C1", "U1", rows);
    EXPECT_EQ((std::vector<std::string>{"select * from MxAssignments as a where  (a.LocationID=? or a.LocationID is "
                                        "NULL) and (a.ComputerID=? or a.ComputerID is NULL) and (a.ClientID=? or "
                                        "a.ClientID is NULL) and (a.UserID=? or a.UserID is NULL) order by a.LocationID "
                                        "desc,a.ComputerID desc, a.ClientID desc, a.UserID desc"}),
              Statements());
    rows = nullptr;

    TDbAssignment assignment;
    assignment.ButtonSetID = 2;
    assignment.ComputerID = "WS-7";
    assignment.UserID = "S-1-5-21";
    assignment.UserName = WideText;
    assignment.GroupName = WideText;
    // Replaces the script with the empty answer, since the insert below needs an identity.
    AnswerIdentities();
    // The insert has to run first: it puts the ID 41 into the record, and the update then works on
    // the same record.
    for (const char* sql : {"SET NOCOUNT ON; insert into MxAssignments", "update MxAssignments"}) {
        SCOPED_TRACE(sql);
        server.ClearCalls();
        if (std::string(sql).rfind("update", 0) == 0)
            db.UpdateAssignment(assignment);
        else
            db.InsertAssignment(assignment);
        const std::vector<TOdbcCall> calls = CallsOf(sql);
        ASSERT_EQ(1u, calls.size());
        // In the order of the columns: button set, then ID and name in turn for location,
        // computer, client, user and group. The computer has an ID and no name, the group a name
        // and no ID; the missing halves must be null, or the search for "is NULL" would not find
        // them.
        const std::vector<odbc::TOdbcValue> expected{"2",      std::nullopt, std::nullopt, "WS-7",   std::nullopt,
                                                     std::nullopt, std::nullopt, "S-1-5-21", WideText, std::nullopt,
                                                     WideText};
        // The first eleven parameters are common to both statements; what may follow them is not
        // compared.
        EXPECT_EQ(expected, std::vector<odbc::TOdbcValue>(calls[0].Params.begin(), calls[0].Params.begin() + 11));
        EXPECT_EQ(odbc::TOdbcParamType::Text, calls[0].ParamTypes.at(3));
        EXPECT_EQ(odbc::TOdbcParamType::Unicode, calls[0].ParamTypes.at(8));
        EXPECT_EQ(odbc::TOdbcParamType::Unicode, calls[0].ParamTypes.at(10));
    }
    EXPECT_EQ(41, assignment.AssignmentID);

    // The server's refusal of a duplicate key: SQLSTATE 23000 stands for a violated constraint.
    // The backend has to translate the driver's exception, so that its caller can go by the type
    // and need not read the text.
    server.Session.Fail = [](const TOdbcCall& Call) {
        if (Call.Sql.rfind("SET NOCOUNT ON; insert into MxAssignments", 0) == 0)
            throw odbc::EOdbcError("[FreeTDS][SQL Server]Cannot insert duplicate key row", "23000");
    };
    try {
        db.InsertAssignment(assignment);
        ADD_FAILURE() << "no error";
    } catch (const EHvxDbException& e) {
        EXPECT_EQ(THvxDbExceptionType::Err_UniqueIndexConstraintViolation, e.ExceptionType);
    }
    // The failed insert must have closed its transaction before the exception reached the caller.
    EXPECT_FALSE(db.InTransaction());
}

}  // namespace
}  // namespace orbenta::mssqltest
