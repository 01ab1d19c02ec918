// The service datasets on rows of a real database: each reads its record's values.
#include <gtest/gtest.h>

#include "foundation/settings/O3DbGlb.h"
#include "model/storage_api/ConfigRecords.h"
#include "platform/tests/TestSupport.h"
#include "storage/firebird/datasets/FbServiceDataSets.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::fbtest {
namespace {

using testing_support::MessageOf;

class FbServiceDataSetsTest : public FbBackendTest {
protected:
    // The base prepares the database before Open is called. The write transaction started here
    // carries both the inserts of Run and the reads of Rows, so a test sees its own uncommitted
    // rows.
    void SetUp() override
    {
        FbBackendTest::SetUp();
        fb = &Open();
        fb->StartTransaction("test", TDbAccess::ReadWrite);
    }
    void TearDown() override
    {
        // Nothing is committed, so this discards what Run inserted. It comes before the base's
        // teardown, while the transaction on the connection is still open.
        fb->Rollback();
        FbBackendTest::TearDown();
    }
    void Run(const std::string& Sql)
    {
        std::unique_ptr<fb::TFbQuery> query = fb->NewQuery();
        query->SetSQL(Sql);
        query->Execute();
    }
    // A dataset of class D over Sql, on its first row.
    template <class D, class... A>
    IntfPtr<IObDbDataSet> Rows(const std::string& Sql, A... Args)
    {
        // The query is opened before it is handed over, so the dataset is built on a result set
        // that already has its columns and its first row.
        std::unique_ptr<fb::TFbQuery> query = fb->NewQuery();
        query->SetSQL(Sql);
        query->Open();
        // Args land between the connection and the query, which lets one helper serve datasets
        // with an extra mode argument and those without. The query moves into the dataset, so it
        // must not be used here afterwards.
        IntfPtr<IObDbDataSet> rows = MakeIntf<D>(*fb, Args..., std::move(query));
        // A non-fatal check, since the ASSERT macros return without a value and cannot be used in
        // a function that returns one.
        EXPECT_FALSE(rows->Eof());
        return rows;
    }

    // Borrowed from Open in SetUp; the fixture does not delete it.
    TOb3FirebirdBaseConnection* fb = nullptr;
};

TEST_F(FbServiceDataSetsTest, PrinterProfilesWithTheirItems)
{
    Run("insert into PRINTPROFLIST (PROFILEID, PROFILENAME, PRINTERDESCRIPTION, ORIENTATION) values (4, 'A4', 'Laser', 1)");
    Run("insert into PRINTPROFDATA (PROFILEID, FLAGS, SLOTINDEX, CAPTION, SLOTTYPE, RECTLEFT, RECTTOP, RECTRIGHT, "
        "RECTBOTTOM) values (4, 2, 1, 'Top', 3, 12.5, 1, 2, 3)");
    TDbPrinterProfile profile;
    // The flag true makes the dataset fetch the profile's items as well, found through PROFILEID
    // 4, which both inserts share. The temporary dataset lives until the end of the statement,
    // long enough for ReadCurrent.
    Rows<TOb3DbFbPrintProfiles>("select * from PRINTPROFLIST", true)->ReadCurrent(profile);
    EXPECT_EQ(4, profile.ProfileID);
    EXPECT_EQ("A4", profile.ProfileName);
    EXPECT_EQ("Laser", profile.PrinterDescription);
    EXPECT_EQ(1, profile.Orientation);
    // Fatal, because GetItem(0) below needs an item to exist.
    ASSERT_EQ(1, profile.GetItemCount());
    EXPECT_EQ(12.5, profile.GetItem(0).RectLeft);
    EXPECT_EQ("Top", profile.GetItem(0).Caption);
    EXPECT_EQ(3, profile.GetItem(0).SlotType);

    // Reads into the same record on purpose: the count drops from 1 to 0, so ReadCurrent must also
    // clear the items left by the read before.
    Rows<TOb3DbFbPrintProfiles>("select * from PRINTPROFLIST", false)->ReadCurrent(profile);
    EXPECT_EQ(0, profile.GetItemCount());
    // The row inserted above is still there, so the error comes from the missing columns and not
    // from an empty result. ReadCurrent is not called, so the error has to be raised by the time
    // Rows is done.
    EXPECT_NE("", MessageOf([&] { Rows<TOb3DbFbPrintProfileItems>("select PROFILEID from PRINTPROFDATA"); }))
        << "a required column is missing";
}

TEST_F(FbServiceDataSetsTest, WorkstationsSettingsDevicesAndButtons)
{
    Run("insert into WORKSTATION (WORKSTATIONID, WORKSTATIONNAME, DESCRIPTION) values (2, 'Room 1', 'Chair')");
    TDbWorkstation workstation;
    Rows<TOb3DbFbWorkstations>("select * from WORKSTATION")->ReadCurrent(workstation);
    EXPECT_EQ(2, workstation.WorkstationID);
    EXPECT_EQ("Room 1", workstation.WorkstationName);

    Run("insert into WORKSTATIONPATIENT (WORKSTATIONID, WKTIMESTAMP, CURPATIENTID, CURPATIENTDESC) values "
        "(2, '2024-01-02 03:04:05', 17, 'Berg')");
    TDbWorkstationPatient open;
    // The query supplies CLINICID as the constant 3, and the record returns it as CurDentistID.
    // The patient number 17 comes back as text.
    Rows<TOb3DbFbWorkstationPatients>("select W.*, 3 as CLINICID from WORKSTATIONPATIENT W")->ReadCurrent(open);
    EXPECT_EQ("17", open.CurPatientID);
    EXPECT_EQ(3, open.CurDentistID);
    EXPECT_EQ("Berg", open.CurPatientDesc);

    TDbSettingsScopeValue value;
    // RDB$DATABASE is Firebird's system table with exactly one row, so selecting constants from it
    // gives one made-up row without filling any settings table. The Ω shows that text outside
    // ASCII survives the trip through the connection.
    Rows<TOb3DbFbSettingsScopes>("select 5 as SCOPEID, 'PC' as COMPUTERNAME, 'ann' as USERNAME, 'L' as LOCATIONID, "
                                 "'' as CLIENTNAME, 'Ω' as SETTINGSVALUE from RDB$DATABASE",
                                 true)
        ->ReadCurrent(value);
    EXPECT_EQ(5, value.ScopeID);
    EXPECT_EQ("PC", value.ComputerName);
    EXPECT_EQ("Ω", value.Value);

    TDbSettingsNameGroup name;
    // The cast gives the null column an integer type. The record reports null through a flag of
    // its own, so it can be told apart from a group numbered 0.
    Rows<TOb3DbFbSettingsNameGroups>("select 'N' as SETTINGSNAME, cast(null as integer) as SETTINGSGROUPID from "
                                     "RDB$DATABASE")
        ->ReadCurrent(name);
    EXPECT_TRUE(name.GroupIDIsNull);

    TDbDeviceConnection device;
    const char* deviceRow = "select 9 as CONNECTIONID, 'mod' as MODULENAME, 'dev' as DEVICEID, 'desc' as DESCRIPTION, "
                            "'loc' as LOCATIONID, 'k=v' as SETTINGS from RDB$DATABASE";
    // The row has a SETTINGS column in both reads, so the empty value after the Header read is due
    // to the mode and not to the query.
    Rows<TOb3FbDeviceConnectionsDataSet>(deviceRow, TFbDeviceReadMode::Header)->ReadCurrent(device);
    EXPECT_EQ(9, device.ConnectionID());
    EXPECT_EQ("loc", device.LocationID());
    EXPECT_EQ("", device.Settings()) << "the header columns only";
    // The same record is read again, this time with the mode that fills in the settings.
    Rows<TOb3FbDeviceConnectionsDataSet>(deviceRow, TFbDeviceReadMode::Settings)->ReadCurrent(device);
    EXPECT_EQ("k=v", device.Settings());

    Run("insert into MXBUTTONSET (BUTTONSETID, DESCRIPTION) values (6, 'Foot switch')");
    TDbButtonSet set;
    Rows<TOb3FbButtonSetsDataSet>("select * from MXBUTTONSET")->ReadCurrent(set);
    EXPECT_EQ(6, set.ButtonSetID);
    EXPECT_EQ("Foot switch", set.Description);
    Run("insert into MXASSIGNMENT (BUTTONSETID, COMPUTERID, USERNAME) values (6, 'PC-1', 'ann')");
    TDbAssignment assignment;
    Rows<TOb3FbAssignmentsDataSet>("select * from MXASSIGNMENT")->ReadCurrent(assignment);
    EXPECT_EQ(6, assignment.ButtonSetID);
    EXPECT_EQ("PC-1", assignment.ComputerID);
    EXPECT_EQ("ann", assignment.UserName);
    // GROUPID was left out of the insert, and the record shows it as an empty string.
    EXPECT_EQ("", assignment.GroupID);
}

}  // namespace
}  // namespace orbenta::fbtest
