// The datasets of the SQL Server backend over result rows as the driver gives them: each binds
// its columns by name (a required one missing raises when the dataset is made), reads null and
// absent columns as empty, and fills its record; a record of another class is refused.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/log/UserDbLog.h"
#include "model/records/DentistData.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbExceptions.h"
#include "platform/rtl/DateTime.h"
#include "storage/sqlserver/datasets/MsSqlDataSets.h"
#include "storage/sqlserver/tests/MsSqlBackendTestSupport.h"

namespace orbenta::mssqltest {
namespace {

// Feeds hand-written rows straight to the dataset constructors, so the tests depend on how columns
// are bound and read, not on the statements the backend sends.
class MsSqlDataSetsTest : public MsSqlBackendTest {
protected:
    void SetUp() override
    {
        MsSqlBackendTest::SetUp();
        // Open needs the factories that the base SetUp registers, hence the order. The base
        // fixture owns the connection; db only borrows it until TearDown resets it.
        db = &Open();
    }
    template <class D, class... A>
    IntfPtr<IObDbDataSet> Make(A&&... Args)
    {
        // False is OwnsTransaction: no level was started for these datasets, so their release must
        // not commit one.
        return MakeIntf<D>(*db, false, std::forward<A>(Args)...);
    }
    TOb3MsSqlDacBaseConnection* db = nullptr;
};

// Builds one row for each entry of Results, alike in all but LogResult; an empty list gives the
// columns with no row, which is enough to test binding.
odbc::TOdbcRows LogRows(std::vector<odbc::TOdbcValue> Results)
{
    odbc::TOdbcRows rows = Result({"LogID", "FunctionID", "ClinicID", "PatientID", "ImageID", "ComputerName", "UserName",
                                 "ClientName", "LinkUser", "LocationName", "Version", "Message", "Parameters",
                                 "LogSource", "ProcID", "TimeOfMessage", "LogResult"},
                                {});
    for (const odbc::TOdbcValue& result : Results)
        rows.Rows.push_back({"41", "3", "1", "P0000000000000000000000000007", std::nullopt, "WS1", "anna", "", "pms",
                             "Main", "6.0.1", "Patient opened", "a=1", "2", "4711", "2026-12-29 03:04:05.678", result});
    return rows;
}

// The bit column carries three states: null gives State 0, "0" gives 1 and "1" gives 2. Reading it
// through Integer alone would merge the first two, since null reads as 0 there.
TEST_F(MsSqlDataSetsTest, LogRowsTellTheirResultByTheBitColumn)
{
    IntfPtr<IObDbDataSet> rows = Make<TOb3MsSqlLogMessagesDataSet>(LogRows({std::nullopt, "0", "1"}));
    const std::vector<TDbLogMessage> messages = Rows<TDbLogMessage>(rows);
    ASSERT_EQ(3u, messages.size());
    EXPECT_EQ(0, messages[0].State);
    EXPECT_EQ(1, messages[1].State);
    EXPECT_EQ(2, messages[2].State);
    const TDbLogMessage& m = messages[0];
    EXPECT_EQ("41", m.RecordId);
    EXPECT_EQ(3, m.Kind);
    EXPECT_EQ(1, m.ClinicId);
    EXPECT_EQ("P0000000000000000000000000007", m.PatientKey);
    // ImageID is null in the row and reads the same as an empty text.
    EXPECT_EQ("", m.ImageKey);
    EXPECT_EQ("Patient opened", m.Text);
    EXPECT_EQ("a=1", m.Extra);
    EXPECT_EQ("", m.ErrorText);  // no such column
    EXPECT_EQ("6.0.1", m.VersionText);
    EXPECT_EQ(2, m.Source);
    EXPECT_EQ("anna", m.EffectiveUserName);
    EXPECT_EQ("WS1", m.EffectiveComputerName);
    // LinkUser ends up in LoginName and LocationName in Reserved, so the names of column and field
    // are no guide here.
    EXPECT_EQ("pms", m.LoginName);
    EXPECT_EQ("Main", m.Reserved);
    EXPECT_EQ(4711u, m.ProcessId);
    // Formatting back to the driver's form shows that the milliseconds survive the parse.
    EXPECT_EQ("2026-12-29 03:04:05.678", FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", m.Time));
}

TEST_F(MsSqlDataSetsTest, ARequiredColumnMissingRaisesWhenTheDataSetIsMade)
{
    odbc::TOdbcRows rows = LogRows({});
    // Index 14 is ProcID, counting LogID as 0; a column inserted before it in LogRows would make
    // this rename hit another one.
    rows.Columns[14] = "ProcessID";
    try {
        Make<TOb3MsSqlLogMessagesDataSet>(rows);
        FAIL() << "made";
    } catch (const EObDbException& e) {
        EXPECT_STREQ("Field 'ProcID' not found", e.what());
    }
    // There is no row to read, so the error can come only from binding the columns in the
    // constructor.
    EXPECT_THROW(Make<TOb3MsSqlDacWorkstationsDataSet>(Result({"WorkstationID", "WorkstationName"}, {})), EObDbException);
}

TEST_F(MsSqlDataSetsTest, ARecordOfAnotherClassIsRefused)
{
    IntfPtr<IObDbDataSet> rows = Make<TOb3MsSqlDacButtonSetsDataSet>(Result({"ButtonSetID", "Description"}, {{"2", "Set"}}));
    TDbWorkstation wrong;
    // The refused read leaves the dataset on its row, so the read into the right class below still
    // gets button set 2; only Next moves on.
    EXPECT_THROW(rows->ReadCurrent(wrong), EInvalidCast);
    TDbButtonSet set;
    rows->ReadCurrent(set);
    EXPECT_EQ(2, set.ButtonSetID);
    EXPECT_EQ("Set", set.Description);
    rows->Next();
    EXPECT_TRUE(rows->Eof());
    EXPECT_EQ(-1, rows->GetRecordCount());
}

// Each mode is given just the columns it is meant to bind, and both texts of the record start as
// "keep", so a text that still says so afterwards was not written. A header read thus keeps
// Settings, and a settings read keeps ModuleName.
TEST_F(MsSqlDataSetsTest, DeviceRowsReadTheColumnsOfTheirMode)
{
    struct Case {
        TMsSqlDeviceReadMode Mode;
        std::vector<std::string> Columns;
        std::vector<odbc::TOdbcValue> Row;
        int32_t ID;
        std::string Module;
        std::string Settings;
    };
    for (const Case& c : std::vector<Case>{
             {TMsSqlDeviceReadMode::All, {"CombinationID", "ModuleName", "Settings"}, {"5", "MxProbe", "[a]"}, 5, "MxProbe", "[a]"},
             {TMsSqlDeviceReadMode::Header, {"CombinationID", "ModuleName"}, {"5", "MxProbe"}, 5, "MxProbe", "keep"},
             {TMsSqlDeviceReadMode::Settings, {"Settings"}, {"[b]"}, 0, "keep", "[b]"},
         }) {
        IntfPtr<IObDbDataSet> rows = Make<TOb3MsSqlDacDeviceCombinationsDataSet>(c.Mode, Result(c.Columns, {c.Row}));
        TDbDeviceCombination combination;
        combination.ModuleName = "keep";
        combination.Settings = "keep";
        rows->ReadCurrent(combination);
        EXPECT_EQ(c.ID, combination.CombinationID);
        EXPECT_EQ(c.Module, combination.ModuleName);
        EXPECT_EQ(c.Settings, combination.Settings);
    }
    // A header read needs no settings column, an all read does.
    EXPECT_THROW(Make<TOb3MsSqlDacDeviceConnectionsDataSet>(
                     TMsSqlDeviceReadMode::All,
                     Result({"ConnectionID", "ModuleName", "DeviceID", "Description", "LocationID"}, {})),
                 EObDbException);
    // The same five columns that fail under All are enough for Header.
    IntfPtr<IObDbDataSet> connections = Make<TOb3MsSqlDacDeviceConnectionsDataSet>(
        TMsSqlDeviceReadMode::Header, Result({"ConnectionID", "ModuleName", "DeviceID", "Description", "LocationID"},
                                           {{"8", "MxProbe", "dev", "Sensor", "L1"}}));
    TDbDeviceConnection device;
    connections->ReadCurrent(device);
    EXPECT_EQ(8, device.ConnectionID());
    EXPECT_EQ("L1", device.LocationID());
    EXPECT_EQ("Sensor", device.Description);
}

TEST_F(MsSqlDataSetsTest, ClinicWorkstationAndPrinterRowsFillTheirRecords)
{
    // Description is null and must come back as an empty text, while the two UTF-8 bytes of the
    // umlaut must pass through unchanged.
    IntfPtr<IObDbDataSet> clinics = Make<TOb3MsSqlDacClinicsDataSet>(
        Result({"ClinicID", "ClinicName", "Description", "Street", "City", "ZIP", "Country", "Telephone", "Fax", "Email",
              "TransportLog", "LocalDbPath", "LocalFDbPath", "ClinicLocID", "ClinicLocList"},
             {{"3", "Praxis M\xC3\xBCller", std::nullopt, "Hauptstr. 1", "Bern", "3000", "CH", "031", "032", "a@b.ch",
               "log", "C:\\db", "D:\\fdb", "2", "1;2"}}));
    TDbClinic clinic;
    clinics->ReadCurrent(clinic);
    EXPECT_EQ(3, clinic.Data()->ClinicID);
    EXPECT_EQ("Praxis M\xC3\xBCller", clinic.Data()->ClinicName);
    EXPECT_EQ("", clinic.Data()->Description);
    EXPECT_EQ("log", clinic.Data()->TransportLog);
    EXPECT_EQ(2, clinic.Data()->ClinicLocID);
    // The result has no column for a patient counter, and 0 is expected in its place.
    EXPECT_EQ(0, clinic.GetPatientCounter());

    // The second entry has a date without a time and a null patient. Its time stamp is midnight of
    // that day, because the parser leaves hours, minutes and seconds at 0 when the text ends
    // early.
    IntfPtr<IObDbDataSet> entries = Make<TOb3MsSqlDacWorkstationPatientsDataSet>(
        Result({"WorkstationID", "TimeStamp", "CurDentistID", "CurPatientID", "CurPatientDesc"},
             {{"1", "2026-01-02 10:11:12", "3", "P7", "Berg, Anna"}, {"1", "2026-01-02", "3", std::nullopt, ""}}));
    const std::vector<TDbWorkstationPatient> patients = Rows<TDbWorkstationPatient>(entries);
    ASSERT_EQ(2u, patients.size());
    EXPECT_EQ(EncodeDateTime(2026, 1, 2, 10, 11, 12, 0), patients[0].TimeStamp);
    EXPECT_EQ(EncodeDate(2026, 1, 2), patients[1].TimeStamp);
    EXPECT_EQ("P7", patients[0].CurPatientID);
    EXPECT_EQ("", patients[1].CurPatientID);

    IntfPtr<IObDbDataSet> items = Make<TOb3MsSqlDacPrintProfileItemsDataSet>(
        Result({"ProfileID", "SlotID", "SlotType", "Flags", "SlotIndex", "Caption", "Parameter1", "Parameter2",
              "RectLeft", "RectTop", "RectRight", "RectBottom"},
             {{"4", "9", "1", "2", "0", "Slot", "p1", "p2", "0.5", "1.25", "10", "20.75"}}));
    TDbPrinterProfileItem item;
    items->ReadCurrent(item);
    // The item's ID is taken from SlotID (9), not from ProfileID (4).
    EXPECT_EQ(9, item.ItemID);
    EXPECT_DOUBLE_EQ(1.25, item.RectTop);
    EXPECT_DOUBLE_EQ(20.75, item.RectBottom);
}

// A plain TEST without the fixture, as the parser needs neither a connection nor the fake server.
TEST(MsSqlDateTimeTest, TheDriversFormReadsToTheMillisecond)
{
    struct Case {
        std::string Text;
        TDateTime Expected;
    };
    // The seven fraction digits are cut, not rounded: .6789999 stays 678 and does not become 679.
    // The zeros have different causes: 1899-12-30 is day 0 of TDateTime and thus a real date, 30
    // February parses but cannot be encoded, and the last two texts offer no digit to start with.
    // A result of 0 alone does not say which case it was.
    for (const Case& c : std::vector<Case>{
             {"2026-12-29 03:04:05.678", EncodeDateTime(2026, 12, 29, 3, 4, 5, 678)},
             {"2026-12-29 03:04:05.6789999", EncodeDateTime(2026, 12, 29, 3, 4, 5, 678)},
             {"2026-12-29 03:04:05", EncodeDateTime(2026, 12, 29, 3, 4, 5, 0)},
             {"1899-12-30", 0},
             {"2026-02-30 00:00:00", 0},
             {"not a date", 0},
             {"", 0},
         }) {
        EXPECT_EQ(c.Expected, MsSqlDateTimeOf(c.Text)) << c.Text;
    }
    const TDateTime now = EncodeDateTime(2026, 12, 29, 3, 4, 5, 678);
    // Exact equality holds because the text keeps all three millisecond digits, so both values are
    // encoded from the same parts.
    EXPECT_EQ(now, MsSqlDateTimeOf(MsSqlDateTimeText(now)));
}

}  // namespace
}  // namespace orbenta::mssqltest
