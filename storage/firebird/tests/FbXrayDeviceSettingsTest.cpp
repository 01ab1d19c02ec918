// The X-ray device configuration of the Firebird backend against a real schema database: device
// connections and their read modes, the category rows of combinations and how a settings-only
// load rebuilds section "inform" from them, button sets with their items, and the assignments
// with their order from the most specific to the most general.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/ObMemIniFile.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::fbtest {
namespace {

// The stored settings text with its line ends as "/" (isql-fb shows one value per line).
const std::string kSettingsLines = "SELECT REPLACE(SETTINGS, ASCII_CHAR(13) || ASCII_CHAR(10), '/')";

// Covers what the backend stores about X-ray devices through one interface: device connections,
// combinations of them, button sets and assignments. A combination keeps its settings text and,
// taken from section "inform" of that text, one category row per device connection; much of the
// testing is about keeping these two in step. Load and update calls take a part selection (dpAll,
// dpAllButSettings, dpSettingsOnly), and the tests check that the parts left out are not touched.
// What was written is checked through the interface and by plain SQL, and TransactionDepth must be
// back at 0 after failed calls as well.
class FbXrayDeviceSettingsTest : public FbBackendTest {
protected:
    void SetUp() override
    {
        FbBackendTest::SetUp();
        fb = &Open();
        mx = connection->GetInterface<IO3DbMxSettingsConnection>();
        // The test body does not run when this fails, so the tests may use mx directly.
        ASSERT_TRUE(mx);
    }
    // The interface goes before the connection that implements it.
    void TearDown() override
    {
        mx = nullptr;
        FbBackendTest::TearDown();
    }

    // A stored device connection; its ID.
    int32_t AddDevice(const std::string& Description, const std::string& Settings = "")
    {
        TDbDeviceConnection device;
        device.ModuleName = "Sensor";
        // The device ID is made from the description, so devices with different descriptions also
        // differ in their ID.
        device.DeviceID = "DEV-" + Description;
        device.Description = Description;
        device.SetLocationID("L1");
        device.SetSettings(Settings);
        mx->InsertDeviceConnection(device);
        // The insert writes the new ID back into the record; 0 means it has none yet.
        EXPECT_NE(0, device.ConnectionID());
        return device.ConnectionID();
    }
    // A stored combination with the given section "inform" lines; its ID.
    int32_t AddCombination(const std::string& Inform, const std::string& Module = "Combo")
    {
        TDbDeviceCombination combination;
        combination.ModuleName = Module;
        // Inform must be whole lines that end with a line break, as Key makes them.
        combination.Settings = "[inform]\r\n" + Inform;
        mx->InsertDeviceCombination(combination);
        EXPECT_NE(0, combination.CombinationID);
        return combination.CombinationID;
    }
    // The category rows of a combination as "MODALITY|CONNECTIONID", by modality.
    std::vector<std::string> CategoryRows(int32_t CombinationID)
    {
        // The fixed order lets the tests compare the rows as a list. An unknown combination gives
        // an empty one.
        return Sql("SELECT MODALITY, CONNECTIONID FROM MXCOMBINATIONCONNECTION WHERE COMBINATIONID = " +
                   std::to_string(CombinationID) + " ORDER BY MODALITY;");
    }
    // Section "inform" of a settings text as "key=value" lines.
    static std::vector<std::string> Inform(const std::string& Settings)
    {
        // Parsing the text with the ini class compares keys and values and not the exact layout of
        // the text.
        TObMemIniFile ini;
        ini.SetText(Settings);
        TStringList lines;
        ini.ReadSectionValues("inform", lines);
        std::vector<std::string> result;
        for (int i = 0; i < lines.Count(); ++i) result.push_back(lines[i]);
        return result;
    }
    static std::string Key(const std::string& Name, int32_t ConnectionID)
    {
        // The line break is included so that several keys can simply be added together.
        return Name + "=" + std::to_string(ConnectionID) + "\r\n";
    }

    TOb3FirebirdBaseConnection* fb = nullptr;
    IntfPtr<IO3DbMxSettingsConnection> mx;
};

// ---- device connections ----

TEST_F(FbXrayDeviceSettingsTest, DeviceConnectionsAreStoredAndReadInTheirModes)
{
    const int32_t id = AddDevice("Pan unit", "[Settings]\r\nPort=3\r\n");
    const int32_t other = AddDevice("Camera");
    EXPECT_NE(id, other);

    // The lambda returns the dataset as a temporary, which is gone at the end of this statement.
    // That ends its level before the depth check below.
    const std::vector<TDbDeviceConnection> all = Rows<TDbDeviceConnection>([&] {
        IntfPtr<IObDbDataSet> rows;
        mx->GetDeviceConnections(rows);
        return rows;
    }());
    ASSERT_EQ(2u, all.size());
    EXPECT_EQ(0, fb->TransactionDepth()) << "the released dataset ended the level";
    // The order of the rows is not relied on, so the record is picked by its ID.
    const TDbDeviceConnection& first = all[0].ConnectionID() == id ? all[0] : all[1];
    EXPECT_EQ("Sensor", first.ModuleName);
    EXPECT_EQ("DEV-Pan unit", first.DeviceID);
    EXPECT_EQ("L1", first.LocationID());
    EXPECT_EQ("[Settings]\r\nPort=3\r\n", first.Settings());

    TDbDeviceConnection header;
    // These settings are not the stored ones, so a header load that wrote them would show.
    header.SetSettings("[Settings]\r\nKeep=1\r\n");
    EXPECT_TRUE(mx->LoadDeviceConnection(id, header, dpAllButSettings));
    EXPECT_EQ("Pan unit", header.Description);
    EXPECT_EQ("[Settings]\r\nKeep=1\r\n", header.Settings()) << "the header mode leaves the settings alone";

    TDbDeviceConnection settings;
    settings.Description = "kept";
    EXPECT_TRUE(mx->LoadDeviceConnection(id, settings, dpSettingsOnly));
    EXPECT_EQ("kept", settings.Description);
    // Not even the ID is filled in by a settings-only load; the caller has to know which
    // connection it asked for.
    EXPECT_EQ(0, settings.ConnectionID());
    EXPECT_EQ("[Settings]\r\nPort=3\r\n", settings.Settings());

    TDbDeviceConnection missing;
    // No device has this ID. Unlike the settings-only load of a combination, a missing connection
    // is reported as false.
    EXPECT_FALSE(mx->LoadDeviceConnection(other + 100, missing, dpAll));
    EXPECT_EQ(0, fb->TransactionDepth());
}

TEST_F(FbXrayDeviceSettingsTest, DeviceUpdatesWriteOnlyTheirParts)
{
    const int32_t id = AddDevice("Old", "[Settings]\r\nPort=1\r\n");
    TDbDeviceConnection device;
    ASSERT_TRUE(mx->LoadDeviceConnection(id, device, dpAll));
    // Every field is changed, so each update below shows by what it leaves alone which parts it
    // wrote.
    device.ModuleName = "Other module";
    device.DeviceID = "OTHER";
    device.Description = "New";
    device.SetLocationID("L2");
    device.SetSettings("[Settings]\r\nPort=2\r\n");

    mx->UpdateDeviceConnection(device, dpAllButSettings);
    const std::string where = " FROM MXDEVICECONNECTION WHERE CONNECTIONID = " + std::to_string(id) + ";";
    EXPECT_EQ(Sql("SELECT MODULENAME, DEVICEID, DESCRIPTION, LOCATIONID" + where),
              std::vector<std::string>{"Sensor|DEV-Old|New|L2"})
        << "module name and device ID are never changed";
    // The new text with port 2 is in the record, but this selection does not write it.
    EXPECT_EQ(Sql(kSettingsLines + where), std::vector<std::string>{"[Settings]/Port=1/"});

    // "Newer" must stay out of the database here and arrive only with the full update below.
    device.Description = "Newer";
    mx->UpdateDeviceConnection(device, dpSettingsOnly);
    EXPECT_EQ(Sql("SELECT DESCRIPTION" + where), std::vector<std::string>{"New"});
    EXPECT_EQ(Sql(kSettingsLines + where), std::vector<std::string>{"[Settings]/Port=2/"});

    mx->UpdateDeviceConnection(device, dpAll);
    EXPECT_EQ(Sql("SELECT DESCRIPTION" + where), std::vector<std::string>{"Newer"});

    EXPECT_THROW(mx->UpdateDeviceConnection(device, 3), EObDbException) << "a selection of no part";
    EXPECT_EQ(0, fb->TransactionDepth());
}

// ---- combinations and their category rows ----

TEST_F(FbXrayDeviceSettingsTest, CategoryRowsHoldTheNonZeroConnectionsOfSectionInform)
{
    std::vector<int32_t> devices;
    for (int i = 0; i < 5; ++i) devices.push_back(AddDevice("d" + std::to_string(i)));
    const int32_t pan = devices[2], intraOral2 = devices[4];
    // Two keys deserve a row. The value 0, the text "abc" and an empty value name no connection.
    // "Other" holds the ID of a real device, so only its key name can keep it out.
    const int32_t id = AddCombination(Key("dtPan", pan) + Key("dtIntraOral2", intraOral2) + "dtCeph=0\r\n" +
                                      "dtTmj=abc\r\ndtTomo=\r\nOther=" + std::to_string(devices[0]) + "\r\n");
    EXPECT_EQ(CategoryRows(id), (std::vector<std::string>{"dtIntraOral2|" + std::to_string(intraOral2),
                                                          "dtPan|" + std::to_string(pan)}))
        << "only category keys with a number other than 0";

    // A settings-only load takes the categories from the rows, whatever the text held.
    TDbDeviceCombination combination;
    // The text disagrees with the rows on purpose: dtPan has another number and dtDoc has no row.
    // After the load dtPan carries the stored ID, dtDoc is gone and dtIntraOral2 has been added,
    // while "Other", which is no category, stays.
    combination.Settings = "[inform]\r\ndtPan=99\r\ndtDoc=7\r\nOther=x\r\n[Window]\r\nLeft=5\r\n";
    EXPECT_TRUE(mx->LoadDeviceCombination(id, combination, dpSettingsOnly));
    EXPECT_EQ(0, combination.CombinationID) << "no combination row is read";
    std::vector<std::string> inform = Inform(combination.Settings);
    // Only the set of keys matters, not the place where the rebuilt ones are put. Upper case sorts
    // first, so "Other" leads.
    std::sort(inform.begin(), inform.end());
    EXPECT_EQ(inform, (std::vector<std::string>{"Other=x", "dtIntraOral2=" + std::to_string(intraOral2),
                                                "dtPan=" + std::to_string(pan)}));
    TObMemIniFile ini;
    ini.SetText(combination.Settings);
    EXPECT_EQ("5", ini.ReadString("Window", "Left", "")) << "other sections stay";

    TDbDeviceCombination none;
    none.Settings = "[inform]\r\ndtPan=3\r\n";
    // A settings-only load looks at category rows alone, so it cannot tell an unknown combination
    // from one without categories. Both answer true and leave no category in the text.
    EXPECT_TRUE(mx->LoadDeviceCombination(id + 100, none, dpSettingsOnly)) << "counts as found";
    EXPECT_TRUE(Inform(none.Settings).empty());
    EXPECT_EQ(0, fb->TransactionDepth());
}

TEST_F(FbXrayDeviceSettingsTest, CombinationUpdatesReplaceTheRowsOnlyWithTheSettings)
{
    const int32_t a = AddDevice("a"), b = AddDevice("b");
    const int32_t id = AddCombination(Key("dtPan", a));

    TDbDeviceCombination combination;
    ASSERT_TRUE(mx->LoadDeviceCombination(id, combination, dpAll));
    EXPECT_EQ("Combo", combination.ModuleName);
    combination.ModuleName = "Renamed";
    // The text now names b under another category. Neither the text nor the rows may follow while
    // the settings are left out of the update.
    combination.Settings = "[inform]\r\n" + Key("dtCeph", b);
    mx->UpdateDeviceCombination(combination, dpAllButSettings);
    const std::string where = " FROM MXCOMBINATION WHERE COMBINATIONID = " + std::to_string(id) + ";";
    EXPECT_EQ(Sql("SELECT MODULENAME" + where), std::vector<std::string>{"Renamed"});
    EXPECT_EQ(Sql(kSettingsLines + where), std::vector<std::string>{"[inform]/dtPan=" + std::to_string(a) + "/"});
    EXPECT_EQ(CategoryRows(id), std::vector<std::string>{"dtPan|" + std::to_string(a)});

    combination.ModuleName = "Not written";
    // The text and its category rows are written together: dtPan goes and dtCeph takes its place,
    // but the new module name is not stored.
    mx->UpdateDeviceCombination(combination, dpSettingsOnly);
    EXPECT_EQ(Sql("SELECT MODULENAME" + where), std::vector<std::string>{"Renamed"});
    EXPECT_EQ(CategoryRows(id), std::vector<std::string>{"dtCeph|" + std::to_string(b)});

    combination.Settings = "[inform]\r\n" + Key("dtPan", b) + Key("dtDoc", a);
    mx->UpdateDeviceCombination(combination, dpAll);
    EXPECT_EQ(Sql("SELECT MODULENAME" + where), std::vector<std::string>{"Not written"});
    // The rows are replaced and not merged, so dtCeph from the update before is gone.
    EXPECT_EQ(CategoryRows(id), (std::vector<std::string>{"dtDoc|" + std::to_string(a), "dtPan|" + std::to_string(b)}));

    TDbDeviceCombination header;
    header.Settings = "kept";
    EXPECT_TRUE(mx->LoadDeviceCombination(id, header, dpAllButSettings));
    EXPECT_EQ(id, header.CombinationID);
    EXPECT_EQ("kept", header.Settings);

    // An unknown combination: nothing changes and no rows appear.
    TDbDeviceCombination unknown;
    unknown.CombinationID = id + 100;
    unknown.Settings = "[inform]\r\n" + Key("dtPan", a);
    mx->UpdateDeviceCombination(unknown, dpAll);
    // The two rows belong to the known combination. Had the update written rows for the missing
    // one, there would be three.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MXCOMBINATIONCONNECTION;"), std::vector<std::string>{"2"});
    EXPECT_FALSE(mx->LoadDeviceCombination(id + 100, unknown, dpAll));
    EXPECT_EQ(0, fb->TransactionDepth());
}

TEST_F(FbXrayDeviceSettingsTest, DeletingAConnectionOrACombinationTakesItsCategoryRows)
{
    const int32_t a = AddDevice("a"), b = AddDevice("b");
    // The first combination uses both devices, the second only a and the third only b, so each
    // deletion below hits some rows and must spare others.
    const int32_t first = AddCombination(Key("dtPan", a) + Key("dtCeph", b));
    const int32_t second = AddCombination(Key("dtIntraOral", a));
    const int32_t third = AddCombination(Key("dtDoc", b));

    mx->DeleteDeviceConnection(a);
    EXPECT_EQ(CategoryRows(first), std::vector<std::string>{"dtCeph|" + std::to_string(b)});
    // The second combination has lost its only category but is still a stored combination, as the
    // list at the end shows.
    EXPECT_TRUE(CategoryRows(second).empty());
    TDbDeviceConnection gone;
    EXPECT_FALSE(mx->LoadDeviceConnection(a, gone, dpAll));

    mx->DeleteDeviceCombination(first);
    EXPECT_TRUE(CategoryRows(first).empty());
    // Deleting the first combination must not take the rows that others hold for the same device
    // b.
    EXPECT_EQ(CategoryRows(third), std::vector<std::string>{"dtDoc|" + std::to_string(b)});
    const std::vector<TDbDeviceCombination> left = Rows<TDbDeviceCombination>([&] {
        IntfPtr<IObDbDataSet> rows;
        mx->GetDeviceCombinations(rows);
        return rows;
    }());
    ASSERT_EQ(2u, left.size());
    // With two of the three combinations left, the sum of their IDs tells which two, whatever
    // their order.
    EXPECT_EQ(second + third, left[0].CombinationID + left[1].CombinationID);
}

TEST_F(FbXrayDeviceSettingsTest, ACombinationNamingAnUnknownConnectionIsNotStored)
{
    // No device has ID 4711, so the category row cannot be stored. The empty table below shows
    // that the combination row does not stay behind without it.
    EXPECT_ANY_THROW(AddCombination("dtPan=4711\r\n"));
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MXCOMBINATION;"), std::vector<std::string>{"0"});
    EXPECT_EQ(0, fb->TransactionDepth());
}

// ---- button sets ----

TEST_F(FbXrayDeviceSettingsTest, ButtonSetsStoreOneItemPerUsedButton)
{
    TDbButtonSet set;
    set.Description = "Surgery 1";
    // The position in the array is the button index and 0 means an unused button, so {0, 11, 0,
    // 13} gives items at index 1 and 3. No combinations 11 and 13 exist here: the items are stored
    // without them.
    set.Buttons = {0, 11, 0, 13};
    mx->InsertButtonSet(set);
    ASSERT_NE(0, set.ButtonSetID);
    const std::string items = "SELECT BUTTONINDEX, COMBINATIONID FROM MXBUTTONSETITEM WHERE BUTTONSETID = " +
                              std::to_string(set.ButtonSetID) + " ORDER BY BUTTONINDEX;";
    EXPECT_EQ(Sql(items), (std::vector<std::string>{"1|11", "3|13"}));

    TDbButtonSet loaded;
    // The nines show that a load also sets the unused buttons to 0 and does not only fill the used
    // ones.
    loaded.Buttons = {9, 9, 9, 9};
    ASSERT_TRUE(mx->LoadButtonSet(set.ButtonSetID, loaded));
    EXPECT_EQ("Surgery 1", loaded.Description);
    EXPECT_EQ((std::array<int32_t, 4>{0, 11, 0, 13}), loaded.Buttons);

    loaded.Description = "Surgery 2";
    loaded.Buttons = {21, 0, 0, 0};
    // The items are replaced as a whole: 11 and 13 go, and one item at index 0 is left.
    mx->UpdateButtonSet(loaded);
    EXPECT_EQ(Sql(items), std::vector<std::string>{"0|21"});
    EXPECT_EQ(Sql("SELECT DESCRIPTION FROM MXBUTTONSET;"), std::vector<std::string>{"Surgery 2"});

    TDbButtonSet unknown;
    unknown.ButtonSetID = set.ButtonSetID + 100;
    unknown.Buttons = {5, 5, 5, 5};
    // Updating a set that does not exist raises no error and changes nothing.
    mx->UpdateButtonSet(unknown);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MXBUTTONSETITEM;"), std::vector<std::string>{"1"})
        << "an unknown set gets no items";
    EXPECT_FALSE(mx->LoadButtonSet(unknown.ButtonSetID, unknown));
    EXPECT_EQ(0, unknown.ButtonSetID) << "the set is cleared first";

    mx->DeleteButtonSet(set.ButtonSetID);
    // RDB$DATABASE has exactly one row, so both counts come back as one line.
    EXPECT_EQ(Sql("SELECT (SELECT COUNT(*) FROM MXBUTTONSET), (SELECT COUNT(*) FROM MXBUTTONSETITEM) "
                  "FROM RDB$DATABASE;"),
              std::vector<std::string>{"0|0"});
    EXPECT_EQ(0, fb->TransactionDepth());
}

TEST_F(FbXrayDeviceSettingsTest, GetButtonSetsAppendsTheStoredSetsWithTheirButtons)
{
    TDbButtonSet first, second;
    first.Description = "A";
    first.Buttons = {1, 2, 3, 4};
    second.Description = "B";
    // The second set is stored without any button; its items come from the two direct inserts
    // below.
    mx->InsertButtonSet(first);
    mx->InsertButtonSet(second);
    // A row of an index outside the four buttons, as another writer may leave it.
    Exec("INSERT INTO MXBUTTONSETITEM VALUES (" + std::to_string(second.ButtonSetID) + ", 7, 70)");
    Exec("INSERT INTO MXBUTTONSETITEM VALUES (" + std::to_string(second.ButtonSetID) + ", 2, 20)");

    TDbButtonSets list;
    auto held = std::make_unique<TDbButtonSet>();
    held->ButtonSetID = first.ButtonSetID;
    // These buttons differ from the stored {1, 2, 3, 4}, so a reload of the held set would show.
    held->Buttons = {9, 0, 0, 9};  // edited, not yet written
    list.Add(std::move(held));
    // The answer is the size of the whole list, not the number added: one held set and two
    // appended ones. The first set is then in the list twice, since held sets are not matched by
    // ID.
    EXPECT_EQ(3, mx->GetButtonSets(list));
    ASSERT_EQ(3, list.GetCount());
    EXPECT_EQ((std::array<int32_t, 4>{9, 0, 0, 9}), list.GetItem(0).Buttons) << "a held set keeps its buttons";
    // The appended sets start at index 1, and their order is not relied on.
    for (int32_t i = 1; i < 3; ++i) {
        const TDbButtonSet& set = list.GetItem(i);
        if (set.ButtonSetID == first.ButtonSetID) {
            EXPECT_EQ("A", set.Description);
            EXPECT_EQ((std::array<int32_t, 4>{1, 2, 3, 4}), set.Buttons);
        } else {
            EXPECT_EQ(second.ButtonSetID, set.ButtonSetID);
            EXPECT_EQ((std::array<int32_t, 4>{0, 0, 20, 0}), set.Buttons) << "index 7 is ignored";
        }
    }
    TDbButtonSets empty;
    mx->DeleteButtonSet(first.ButtonSetID);
    mx->DeleteButtonSet(second.ButtonSetID);
    EXPECT_EQ(0, mx->GetButtonSets(empty));
    EXPECT_EQ(0, fb->TransactionDepth());
}

// ---- assignments ----

// An assignment naming the given parts; its button set ID tells it apart.
TDbAssignment Assignment(int32_t Tag, const std::string& Location, const std::string& Computer,
                         const std::string& Client, const std::string& User)
{
    TDbAssignment a;
    a.ButtonSetID = Tag;
    a.LocationID = Location;
    a.ComputerID = Computer;
    a.ClientID = Client;
    a.UserID = User;
    return a;
}

TEST_F(FbXrayDeviceSettingsTest, AssignmentsThatFitAPlaceComeMostSpecificFirst)
{
    // The loop works on copies because the insert takes a record it can write the new ID into, and
    // the elements of a braced list are constant.
    for (TDbAssignment a : {Assignment(1, "", "", "", ""), Assignment(2, "", "PC1", "", ""),
                            Assignment(3, "", "PC2", "", ""), Assignment(4, "L1", "", "", ""),
                            Assignment(5, "L1", "PC1", "", ""), Assignment(6, "", "", "", "anna"),
                            Assignment(7, "", "PC1", "", "anna"), Assignment(8, "", "", "TS1", ""),
                            Assignment(9, "L1", "PC1", "TS1", "anna"), Assignment(10, "L2", "", "", "")})
        mx->InsertAssignment(a);

    // An assignment fits when each part it names equals that part of the place. Location weighs
    // most, then computer, client and user, and the number of named parts does not decide: for
    // L1/PC1/TS1/anna, tag 4 (location alone) comes before tag 7 (computer and user). For PC2 and
    // anna, tag 7 is missing because it names PC1.
    const struct {
        const char *Location, *Computer, *Client, *User;
        std::vector<int32_t> Expected;
    } cases[] = {
        {"", "", "", "", {1}},
        {"", "PC1", "", "", {2, 1}},
        {"", "PC3", "", "", {1}},
        {"L1", "PC1", "", "", {5, 4, 2, 1}},
        {"", "PC2", "", "anna", {3, 6, 1}},
        {"L1", "PC1", "TS1", "anna", {9, 5, 4, 7, 2, 8, 6, 1}},
        {"L2", "PC1", "TS1", "", {10, 2, 8, 1}},
        {"l1", "", "", "", {1}},  // identifiers compare exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Location) + "/" + c.Computer + "/" + c.Client + "/" + c.User);
        IntfPtr<IObDbDataSet> rows;
        mx->LoadAssignments(c.Location, c.Computer, c.Client, c.User, rows);
        std::vector<int32_t> tags;
        // The dataset is handed over, so it is released once the rows are read and the depth check
        // below sees its level closed.
        for (const TDbAssignment& a : Rows<TDbAssignment>(std::move(rows))) tags.push_back(a.ButtonSetID);
        EXPECT_EQ(c.Expected, tags);
        EXPECT_EQ(0, fb->TransactionDepth());
    }
}

TEST_F(FbXrayDeviceSettingsTest, AssignmentsAreWrittenWithNullsForEmptyPartsAndRefusedWhenRepeated)
{
    TDbAssignment a = Assignment(3, "L1", "PC1", "", "anna");
    a.LocationName = "Main practice";
    a.GroupID = "G1";
    mx->InsertAssignment(a);
    ASSERT_NE(0, a.AssignmentID);
    const std::string columns = "SELECT BUTTONSETID, LOCATIONID, LOCATIONNAME, COMPUTERID, COMPUTERNAME, CLIENTID, "
                                "USERID, GROUPID, GROUPNAME FROM MXASSIGNMENT;";
    // Every part left empty in the record is stored as null, the client ID and the missing names
    // alike.
    EXPECT_EQ(Sql(columns), std::vector<std::string>{"3|L1|Main practice|PC1|<null>|<null>|anna|G1|<null>"});

    TDbAssignment same = Assignment(4, "L1", "PC1", "TS1", "anna");
    same.GroupID = "G1";
    // This differs from the first assignment in the client alone, and that is enough to be stored.
    mx->InsertAssignment(same);
    EXPECT_THROW(mx->InsertAssignment(same), Exception) << "the same five identifiers";
    EXPECT_EQ(0, fb->TransactionDepth());

    a.ButtonSetID = 5;
    // The update has to write null over a value that was there, and clear the name along with the
    // ID.
    a.LocationID.clear();
    a.LocationName.clear();
    a.ClientID = "TS2";
    a.ClientName = "Terminal 2";
    mx->UpdateAssignment(a);
    const std::vector<TDbAssignment> stored = Rows<TDbAssignment>([&] {
        IntfPtr<IObDbDataSet> rows;
        mx->GetAssignments(rows);
        return rows;
    }());
    ASSERT_EQ(2u, stored.size());
    // The row is found by its ID, which the update must keep.
    const TDbAssignment& updated = stored[0].AssignmentID == a.AssignmentID ? stored[0] : stored[1];
    EXPECT_EQ(5, updated.ButtonSetID);
    // The null reads back as an empty string, so a loaded record can be written again unchanged.
    EXPECT_EQ("", updated.LocationID);
    EXPECT_EQ("TS2", updated.ClientID);
    EXPECT_EQ("Terminal 2", updated.ClientName);

    mx->DeleteAssignment(a.AssignmentID);
    EXPECT_EQ(Sql("SELECT BUTTONSETID FROM MXASSIGNMENT;"), std::vector<std::string>{"4"});
}

TEST_F(FbXrayDeviceSettingsTest, ASecondAssignmentForEverybodyIsRefused)
{
    TDbAssignment everybody = Assignment(1, "", "", "", "");
    mx->InsertAssignment(everybody);
    TDbAssignment again = Assignment(2, "", "", "", "");
    // The button set differs but the place is the same. All its parts are null, and a SQL unique
    // key over such columns lets rows of nulls repeat, so this case needs its own check.
    EXPECT_THROW(mx->InsertAssignment(again), Exception);
    // Nor may another assignment become one for everybody.
    TDbAssignment pc1 = Assignment(3, "", "PC1", "", "");
    mx->InsertAssignment(pc1);
    // Without its computer the record names no part at all, which is the place already taken by
    // the first assignment.
    pc1.ComputerID.clear();
    EXPECT_THROW(mx->UpdateAssignment(pc1), Exception);
    EXPECT_EQ(0, fb->TransactionDepth());
    // The refused update leaves the row as it was, with PC1 still in it.
    EXPECT_EQ(Sql("SELECT BUTTONSETID, COMPUTERID FROM MXASSIGNMENT ORDER BY BUTTONSETID;"),
              (std::vector<std::string>{"1|<null>", "3|PC1"}));
}

// An empty part means "any", so two assignments that leave out the same parts and agree on the
// others are one binding twice, whichever parts they leave out.
TEST_F(FbXrayDeviceSettingsTest, AnAssignmentForAPlaceAlreadyBoundIsRefusedWhateverItLeavesOut)
{
    auto grouped = [](int32_t Tag, const std::string& Location, const std::string& User, const std::string& Group) {
        TDbAssignment a = Assignment(Tag, Location, "", "", User);
        a.GroupID = Group;
        return a;
    };
    // The two records of a case have different button set IDs, which shows that the button set is
    // no part of the binding: only the five identifiers decide.
    const struct {
        TDbAssignment First, Second;
        bool Refused;
    } cases[] = {
        {Assignment(1, "L1", "", "", ""), Assignment(2, "L1", "", "", ""), true},
        {Assignment(1, "", "PC1", "", "anna"), Assignment(2, "", "PC1", "", "anna"), true},
        {Assignment(1, "", "", "TS1", ""), Assignment(2, "", "", "TS1", ""), true},
        {grouped(1, "", "", "CN=Xray,DC=example"), grouped(2, "", "", "CN=Xray,DC=example"), true},
        {grouped(1, "L1", "anna", "G1"), grouped(2, "L1", "anna", "G1"), true},
        {Assignment(1, "L1", "", "", ""), Assignment(2, "L1", "PC1", "", ""), false},
        {grouped(1, "", "", "G1"), grouped(2, "", "", "G2"), false},
        {grouped(1, "L1", "", ""), grouped(2, "L1", "", "G1"), false},
        // The parts are kept apart: "ab" + "c" is not "a" + "bc".
        {Assignment(1, "ab", "c", "", ""), Assignment(2, "a", "bc", "", ""), false},
        {Assignment(1, "", "PC1", "", ""), Assignment(2, "", "", "PC1", ""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Second.LocationID + "/" + c.Second.ComputerID + "/" + c.Second.ClientID + "/" +
                     c.Second.UserID + "/" + c.Second.GroupID);
        // Each case starts from an empty table, or rows of the case before could cause the
        // refusal.
        Exec("DELETE FROM MXASSIGNMENT");
        // The inserts need records they can write to, and the table of cases is constant.
        TDbAssignment first = c.First, second = c.Second;
        mx->InsertAssignment(first);
        if (c.Refused) {
            EXPECT_THROW(mx->InsertAssignment(second), Exception);
        } else {
            EXPECT_NO_THROW(mx->InsertAssignment(second));
        }
        EXPECT_EQ(0, fb->TransactionDepth());
        // The first assignment stays in either case; a refused second one leaves no row.
        EXPECT_EQ(Sql("SELECT COUNT(*) FROM MXASSIGNMENT;"), std::vector<std::string>{c.Refused ? "1" : "2"});
    }
    // Nor may an update make one assignment another's twin.
    Exec("DELETE FROM MXASSIGNMENT");
    TDbAssignment l1 = Assignment(1, "L1", "", "", ""), pc1 = Assignment(2, "L1", "PC1", "", "");
    mx->InsertAssignment(l1);
    mx->InsertAssignment(pc1);
    // Without the computer it names only L1, exactly like the first assignment. Both rows must
    // then still be as they were inserted.
    pc1.ComputerID.clear();
    EXPECT_THROW(mx->UpdateAssignment(pc1), Exception);
    EXPECT_EQ(Sql("SELECT BUTTONSETID, LOCATIONID, COMPUTERID FROM MXASSIGNMENT ORDER BY BUTTONSETID;"),
              (std::vector<std::string>{"1|L1|<null>", "2|L1|PC1"}));
}

// ---- texts outside Latin-1 ----

TEST_F(FbXrayDeviceSettingsTest, UnicodeNamesSurviveAndLatin1ColumnsRefuseWhatTheyCannotHold)
{
    TDbAssignment a = Assignment(1, "", "PC1", "", "jürgen");
    // The location and group names hold Cyrillic and Japanese letters, which their columns must
    // take as Unicode, unlike the column of the user name below.
    a.LocationName = "Клиника Север";
    a.GroupName = "放射線科 Ärzte";
    a.UserName = "Jürgen Groß";  // Latin-1 fits its column
    mx->InsertAssignment(a);
    // isql-fb shows each column in its own character set: UTF-8, then Latin-1 bytes.
    EXPECT_EQ(Sql("SELECT LOCATIONNAME, GROUPNAME, USERNAME, USERID FROM MXASSIGNMENT;"),
              std::vector<std::string>{"Клиника Север|放射線科 Ärzte|J\xFCrgen Gro\xDF|j\xFCrgen"});
    IntfPtr<IObDbDataSet> rows;
    // The user ID of the search must be converted like the stored one, or "jürgen" would not find
    // its row.
    mx->LoadAssignments("", "PC1", "", "jürgen", rows);
    const std::vector<TDbAssignment> read = Rows<TDbAssignment>(std::move(rows));
    ASSERT_EQ(1u, read.size());
    EXPECT_EQ("Клиника Север", read[0].LocationName);
    EXPECT_EQ("放射線科 Ärzte", read[0].GroupName);
    EXPECT_EQ("Jürgen Groß", read[0].UserName);
    EXPECT_EQ("jürgen", read[0].UserID);

    // User, computer and client names live in Latin-1 columns: the database refuses other
    // characters instead of storing a replacement.
    const struct {
        // A pointer to the field lets one loop put a bad value into a different field each time,
        // with the rest of the record valid.
        std::string TDbAssignment::*Field;
        const char* Value;
        const char* Param;
    } refused[] = {{&TDbAssignment::UserName, "Łukasz", "USERNAME"},
                   {&TDbAssignment::ComputerName, "ПК-1", "COMPUTERNAME"},
                   {&TDbAssignment::ClientName, "终端", "CLIENTNAME"},
                   {&TDbAssignment::UserID, "ǅ", "USERID"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.Value);
        // PC2 is not bound yet, so a refusal can come only from the characters and not from a
        // repeated place.
        TDbAssignment b = Assignment(2, "", "PC2", "", "");
        b.*r.Field = r.Value;
        try {
            mx->InsertAssignment(b);
            ADD_FAILURE() << "stored";
        } catch (const Exception& e) {
            // The error names the parameter, so a user can tell which entry to correct. The line
            // break in the search text ends the name, so a longer parameter name would not match.
            EXPECT_NE(std::string::npos,
                      e.Message.find(std::string("Characters outside ISO8859_1 (Latin-1) in parameter ") + r.Param +
                                     "\n"))
                << e.Message;
        }
    }
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM MXASSIGNMENT;"), std::vector<std::string>{"1"});

    TDbDeviceConnection device;
    // The module name fits Latin-1, while the description and the settings need Unicode. All three
    // must come back unchanged from the same row.
    device.ModuleName = "Sensör";
    device.DeviceID = "S-1";
    device.Description = "Датчик 放射";
    device.SetSettings("[Settings]\r\nName=Датчик\r\n");
    mx->InsertDeviceConnection(device);
    TDbDeviceConnection loaded;
    ASSERT_TRUE(mx->LoadDeviceConnection(device.ConnectionID(), loaded, dpAll));
    EXPECT_EQ("Sensör", loaded.ModuleName);
    EXPECT_EQ("Датчик 放射", loaded.Description);
    EXPECT_EQ("[Settings]\r\nName=Датчик\r\n", loaded.Settings());

    // Only the device ID is changed, so the record that was stored a moment ago is refused because
    // of this field.
    device.DeviceID = "Датчик";
    EXPECT_THROW(mx->InsertDeviceConnection(device), Exception) << "device IDs are Latin-1";
    EXPECT_EQ(0, fb->TransactionDepth());
}

}  // namespace
}  // namespace orbenta::fbtest
