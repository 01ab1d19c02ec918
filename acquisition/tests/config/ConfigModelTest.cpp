// The editing model of the X-ray device configuration over the test module's connection types
// (MxProbe: "PROBE" an intra-oral sensor, "PROBEPAN" a pan, ceph and TMJ unit): connection
// names, how a combination's slots take connections and keep section "inform" in step, the
// location chain connection -> combination -> toolbar -> binding, the scopes of the directory;
// and on a private Firebird server a configuration made, saved, read back as the dialog reads it,
// changed and read back again.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/config/AvailableScopes.h"
#include "acquisition/config/CfgButtonSet.h"
#include "acquisition/config/CfgDeviceCombination.h"
#include "acquisition/config/CfgDeviceConnection.h"
#include "acquisition/tests/config/MxConfigServerTest.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "model/storage_api/ObMemIniFile.h"

namespace orbenta {
namespace {

using TCategory = TXrayDeviceCategory;

// The names the lists show for the test module and its sensor.
std::string ModuleName(const TMxModulesCache& Cache) { return Cache.FindModule("MxProbe")->GetDisplayName(); }
// The name without identifier or description. Module and driver must be in the cache, as both
// results are used unchecked.
std::string SensorName(const TMxModulesCache& Cache)
{
    return ModuleName(Cache) + " - " + Cache.FindModule("MxProbe")->FindDriver("PROBE")->Description;
}

// Section "inform" of a combination's settings as "key=value" lines.
std::vector<std::string> Inform(const TDbDeviceCombination& Combination)
{
    // Parsed from the Settings text and not taken from the slots, so a comparison checks what
    // would be stored, including the order of the keys.
    TObMemIniFile ini;
    ini.SetText(Combination.Settings);
    TStringList lines;
    ini.ReadSectionValues("inform", lines);
    return testing_support::Lines(lines);
}

class ConfigModelTest : public ::testing::Test, protected testing_support::TProbeModuleFolder {
protected:
    void SetUp() override
    {
        // The tests compare shown texts such as "(unassigned)", so the language has to be fixed.
        // It is switched off again in TearDown because the language manager is global.
        testing_support::ActivateEnglishGlobTexts();
        Load();
        // With an empty description the expected and the actual names could agree without the
        // driver's name being in either.
        ASSERT_NE("", cache_.FindModule("MxProbe")->FindDriver("PROBE")->Description);
        // R3 has no name on purpose, for the tests that fall back to the ID.
        std::ofstream(folder_.PathOf("ObLocations.txt")) << "R2;X-ray room 2\nR3\n";
        scopes_.LoadFromFolder(folder_.Path());
    }
    void TearDown() override { GlobalLangManager->SetActive(false); }

    // A connection of the test module with the given ID (as the store gives it).
    TCfgDeviceConnection& Connection(int32_t ID, const std::string& DeviceID, const std::string& Location = "R2",
                                     const std::string& Identifier = "")
    {
        // The connection keeps using the scopes and the cache for its lookups, so both have to
        // outlive it.
        auto connection = std::make_unique<TCfgDeviceConnection>(&scopes_, &cache_);
        connection->ModuleName = "MxProbe";
        connection->DeviceID = DeviceID;
        connection->SetLocationID(Location);
        connection->SetConnectionID(ID);
        // Without an identifier the settings stay untouched, and the display name then has no part
        // in brackets.
        if (!Identifier.empty()) connection->SetSettings("[Settings]\r\nDeviceIdentifier=" + Identifier + "\r\n");
        // The vector holds pointers, so the returned reference stays valid when later connections
        // make it grow.
        return *connections_.emplace_back(std::move(connection));
    }
    std::vector<TCfgDeviceConnection*> All() const
    {
        std::vector<TCfgDeviceConnection*> all;
        for (const auto& c : connections_) all.push_back(c.get());
        return all;
    }

    TCoreTestDouble core_;
    TAvailableScopes scopes_;
    // Declared after scopes_, so the connections are destroyed before the locations they look up.
    std::vector<std::unique_ptr<TCfgDeviceConnection>> connections_;
};

// The description when there is one; otherwise module, driver and device identifier; a module
// that is not cached leaves the DeviceID. Each name follows the change of what it comes from.
TEST_F(ConfigModelTest, AConnectionIsNamedByDescriptionOrByModuleDriverAndIdentifier)
{
    TCfgDeviceConnection& sensor = Connection(1, "PROBE", "R2", "10.0.0.7");
    EXPECT_EQ(SensorName(cache_) + " [10.0.0.7]", sensor.GetDisplayName());
    sensor.Description = "Chair 1";
    EXPECT_EQ("Chair 1", sensor.GetDisplayName());
    // The full name leaves the description out, so it still shows module, driver and identifier.
    EXPECT_EQ(SensorName(cache_) + " [10.0.0.7]", sensor.GetFullName(true));
    sensor.SetSettings("[Settings]\r\nDeviceIdentifier=ABC\r\n");
    EXPECT_EQ(SensorName(cache_) + " [ABC]", sensor.GetFullName(true));
    EXPECT_EQ("X-ray room 2", sensor.GetLocationName());
    // IDs are found without regard to case: "r3" finds R3. The name shown is the ID as set on the
    // connection, the object found keeps the spelling of the file.
    sensor.SetLocationID("r3");
    EXPECT_EQ("r3", sensor.GetLocationName()) << "a location without name is shown by the ID";
    ASSERT_NE(nullptr, sensor.GetLocation());
    EXPECT_EQ("R3", sensor.GetLocation()->ID);
    sensor.SetLocationID("R9");
    EXPECT_EQ(nullptr, sensor.GetLocation());

    // Neither the module nor a driver can be looked up here, so the DeviceID takes the place of
    // both names and the identifier still follows.
    TCfgDeviceConnection& unknown = Connection(2, "PCI", "", "ABC");
    unknown.ModuleName = "Gone";
    EXPECT_EQ("PCI [ABC]", unknown.GetDisplayName());
    EXPECT_EQ(nullptr, unknown.GetDriverInfo());

    // The copy has no scopes and no cache of its own, so it could not work out the name by itself.
    TCfgDeviceConnection copy(nullptr, nullptr);
    copy.AssignFromConfig(sensor);
    EXPECT_EQ(sensor.GetFullName(true), copy.GetFullName(true)) << "what the source looked up comes along";
    EXPECT_EQ(sensor.ConnectionID(), copy.ConnectionID());
}

// A connection alone fills every slot its driver serves; sensors take the first free intra-oral
// slot, replacing sensors of other drivers, or the first slot when all hold sensors of theirs.
TEST_F(ConfigModelTest, AConnectionTakesTheSlotsItsDriverServes)
{
    // This driver serves three categories, so the one connection is written under three keys.
    TCfgDeviceConnection& pan = Connection(7, "PROBEPAN");
    TCfgDeviceCombination combination(&cache_);
    combination.SetFromConnection(pan);
    EXPECT_EQ("MxProbe", combination.ModuleName);
    EXPECT_EQ((std::vector<std::string>{"dtPan=7", "dtCeph=7", "dtTmj=7"}), Inform(combination));

    std::vector<TCfgDeviceConnection*> sensors;
    for (int32_t id = 11; id <= 15; ++id) sensors.push_back(&Connection(id, "PROBE"));
    // IDs 11 to 14 go into slots 0 to 3. The key without a number follows the sensor placed last,
    // so it ends at 14.
    for (int i = 0; i < 4; ++i) combination.SetFromConnection(*sensors[static_cast<size_t>(i)]);
    EXPECT_EQ((std::vector<std::string>{"dtIntraOral=14", "dtIntraOral0=11", "dtIntraOral1=12", "dtIntraOral2=13",
                                        "dtIntraOral3=14", "dtPan=7", "dtCeph=7", "dtTmj=7"}),
              Inform(combination));
    // No slot is free and all four hold sensors of the same driver, so 15 replaces 11 in slot 0
    // and the others stay.
    combination.SetFromConnection(*sensors[4]);
    EXPECT_EQ((std::vector<std::string>{"dtIntraOral=15", "dtIntraOral0=15", "dtIntraOral1=12", "dtIntraOral2=13",
                                        "dtIntraOral3=14", "dtPan=7", "dtCeph=7", "dtTmj=7"}),
              Inform(combination));
    combination.SetFromConnection(*sensors[2]);
    EXPECT_EQ(sensors[2], combination.GetConnection(TCategory::dtIntraOral, 2)) << "placed again where it was free";

    // Another module's connections go when this module's connection comes.
    combination.ModuleName = "Other";
    // The module name was changed to "Other", so the slots filled so far count as another
    // module's. The pan unit goes too, although its connection belongs to MxProbe, and 11 starts
    // again at slot 0.
    combination.SetFromConnection(*sensors[0]);
    EXPECT_EQ((std::vector<std::string>{"dtIntraOral=11", "dtIntraOral0=11"}), Inform(combination));

    // No driver has this ID, so there is no slot to fill and the combination has to stay as it
    // was.
    TCfgDeviceConnection& unknown = Connection(20, "NOPE");
    combination.SetFromConnection(unknown);
    EXPECT_EQ((std::vector<std::string>{"dtIntraOral=11", "dtIntraOral0=11"}), Inform(combination));
    EXPECT_FALSE(combination.ContainsConnection(&unknown));
}

// A slot set by hand writes its key and the view options; freeing the last slot clears the
// combination.
TEST_F(ConfigModelTest, FreeingTheLastSlotClearsTheCombination)
{
    TCfgDeviceConnection& sensor = Connection(3, "PROBE");
    TCfgDeviceConnection& pan = Connection(4, "PROBEPAN");
    TCfgDeviceCombination combination(&cache_);
    combination.SetFromConnection(sensor);
    // -1 means the slot without a number, written as plain "dtPan". Setting a slot this way also
    // writes the view option, which SetFromConnection alone did not.
    combination.SetConnection(TCategory::dtPan, -1, &pan);
    EXPECT_EQ((std::vector<std::string>{"dtIntraOral=3", "dtIntraOral0=3", "dtPan=4", "ViewLargeFilmButtons=1"}),
              Inform(combination));
    // The sensor is in two slots, dtIntraOral and dtIntraOral0, but its name appears once.
    EXPECT_EQ(SensorName(cache_) + "; " + ModuleName(cache_) + " - " +
                  cache_.FindModule("MxProbe")->FindDriver("PROBEPAN")->Description,
              combination.GetDisplayText());
    EXPECT_EQ("X-ray room 2 - " + combination.GetDisplayText(), combination.GetCaption());
    EXPECT_TRUE(combination.UsesConnection(&pan));

    // SetFromConnection filled both the numbered and the plain intra-oral slot, so both have to be
    // freed before the sensor is out of use.
    combination.SetConnection(TCategory::dtIntraOral, 0, nullptr);
    combination.SetConnection(TCategory::dtIntraOral, -1, nullptr);
    EXPECT_EQ((std::vector<std::string>{"dtPan=4", "ViewLargeFilmButtons=1", "EnableMultiImage=1", "ViewImageSequences=1"}),
              Inform(combination));
    EXPECT_FALSE(combination.UsesConnection(&sensor));
    // The last connection takes the module name with it, so a connection of any module can come
    // next. The view options stay in the text.
    combination.SetConnection(TCategory::dtPan, -1, nullptr);
    EXPECT_FALSE(combination.HasConnections());
    EXPECT_EQ("", combination.ModuleName);
    EXPECT_EQ((std::vector<std::string>{"ViewLargeFilmButtons=1", "EnableMultiImage=1", "ViewImageSequences=1"}),
              Inform(combination))
        << "no connection key is left";
    EXPECT_EQ("", combination.GetCaption());
}

// A slot is a free choice on an empty combination, on its only occupied slot, and nowhere else.
TEST_F(ConfigModelTest, ASlotIsAFreeChoiceOnlyWhenNoOtherSlotBindsTheCombination)
{
    TCfgDeviceCombination combination(&cache_);
    EXPECT_TRUE(combination.IsFreeSlotChoice(TCategory::dtPan, -1));
    // Slot 1 is now the only one occupied. It can still be chosen freely, as changing it leaves
    // nothing else to agree with, while the empty slot 0 cannot.
    combination.SetConnection(TCategory::dtIntraOral, 1, &Connection(5, "PROBE"));
    struct Case {
        TCategory category;
        int32_t slot;
        bool free;
    } cases[] = {{TCategory::dtIntraOral, 1, true}, {TCategory::dtIntraOral, 0, false}, {TCategory::dtPan, -1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.free, combination.IsFreeSlotChoice(c.category, c.slot)) << XrayDeviceCategoryName(c.category, c.slot);
    // With the pan unit as a second occupant even slot 1 is bound.
    combination.SetConnection(TCategory::dtPan, -1, &Connection(6, "PROBEPAN"));
    EXPECT_FALSE(combination.IsFreeSlotChoice(TCategory::dtIntraOral, 1));
}

// Keys read back name listed connections only; the text is written back whole, in order.
TEST_F(ConfigModelTest, LoadedConnectionKeysNameKnownConnectionsOnly)
{
    Connection(8, "PROBE");
    Connection(9, "PROBEPAN");
    TCfgDeviceCombination combination(&cache_);
    // One key for each case: 8 and 9 are listed, "x" is no number, 0 means none and 99 is not in
    // the list. So 2 connections come out of 5 keys.
    combination.Settings = "[inform]\r\ndtIntraOral0=8\r\ndtIntraOral1=x\r\ndtIntraOral2=0\r\ndtIntraOral3=99\r\n"
                           "dtPan=9\r\nCurrentIntraOralIndex=oops\r\ndtCephEnabled=0\r\n[AdultTeeth]\r\n11=1\r\n";
    combination.LoadConnections(All());
    ASSERT_EQ(2u, combination.Connections().size());
    EXPECT_EQ(8, combination.GetConnection(TCategory::dtIntraOral, 0)->ConnectionID());
    EXPECT_EQ(9, combination.GetConnection(TCategory::dtPan, -1)->ConnectionID());
    EXPECT_EQ(nullptr, combination.GetConnection(TCategory::dtIntraOral, 3));
    // A value that is not a number reads as 0.
    EXPECT_EQ(0, combination.GetCurrentIntraOralIndex());
    EXPECT_FALSE(combination.IsCategoryEnabled(TCategory::dtCeph));
    // There is no key for the pan category, and without one a category counts as enabled.
    EXPECT_TRUE(combination.IsCategoryEnabled(TCategory::dtPan));
    combination.SetCurrentIntraOralIndex(-1);
    EXPECT_EQ(-1, combination.GetCurrentIntraOralIndex());
    EXPECT_EQ("x", combination.ReadInformValue("dtIntraOral1", "")) << "unchanged until rewritten";
    // Drops the keys that gave no connection and keeps the other values of the section, among them
    // the index -1 set above.
    combination.RewriteConnectionKeys();
    EXPECT_EQ((std::vector<std::string>{"dtIntraOral0=8", "dtPan=9", "CurrentIntraOralIndex=-1", "dtCephEnabled=0"}),
              Inform(combination));
    // Sections other than "inform" have to survive the rewriting.
    TObMemIniFile ini;
    ini.SetText(combination.Settings);
    EXPECT_EQ("1", ini.ReadString("AdultTeeth", "11", ""));
}

// A toolbar is where its first used button's devices are; a binding is where its toolbar is,
// and is written so whatever its own fields say.
TEST_F(ConfigModelTest, TheLocationFollowsTheDevicesUpToTheBinding)
{
    TCfgDeviceCombination r3(&cache_), r2(&cache_);
    r3.CombinationID = 30;
    r2.CombinationID = 20;
    r3.SetFromConnection(Connection(31, "PROBE", "R3"));
    r2.SetFromConnection(Connection(21, "PROBEPAN", "R2"));
    TCfgButtonSets sets;
    sets.Add(sets.CreateItem());
    TCfgButtonSet& set = sets.GetSet(0);
    set.ButtonSetID = 5;
    set.Buttons = {0, 20, 30, 77};
    // Combinations are matched by CombinationID, so their order in this list does not matter:
    // button 1 gets the second one.
    set.ResolveCombinations({&r3, &r2});
    EXPECT_EQ(&r2, set.GetCombination(1));
    EXPECT_EQ(nullptr, set.GetCombination(3)) << "an unknown combination";
    // Button 0 is empty, so the first used button is number 1 with combination 20, and its devices
    // are in R2.
    EXPECT_EQ("R2", set.GetLocationID());
    EXPECT_EQ(r2.GetDisplayText() + ";" + r3.GetDisplayText(), set.GetDisplayName());

    TCfgAssignment binding;
    binding.ButtonSetID = 5;
    // Deliberately wrong: BeforeInsert has to replace it with the location of the toolbar.
    binding.LocationID = "R9";
    binding.ComputerID = "PC7";
    binding.ResolveButtonSet(sets);
    ASSERT_EQ(&set, binding.GetButtonSet());
    binding.BeforeInsert();
    EXPECT_EQ("R2", binding.LocationID);
    EXPECT_EQ("X-ray room 2", binding.LocationName);
    EXPECT_EQ("PC7", binding.GetComputer());

    // Clears the button that held 20 in both the object and the ID list. The unknown 77 stays, so
    // an ID that could not be resolved is not lost.
    EXPECT_TRUE(set.RemoveCombination(&r2));
    EXPECT_EQ((std::array<int32_t, 4>{0, 0, 30, 77}), set.Buttons);
    EXPECT_EQ("R3", set.GetLocationID());
    // The first used button is now number 2, so the location moves on to R3. That location has no
    // name, and the ID is written in its place.
    binding.BeforeUpdate();
    EXPECT_EQ("R3", binding.LocationID);
    EXPECT_EQ("R3", binding.LocationName);
    set.Description = "Room";
    // Description is a plain field, so the set is told of the change before its name is read again
    // through the binding.
    set.Invalidate();
    EXPECT_EQ("Room", binding.GetButtonSetName());

    EXPECT_FALSE(binding.ReleaseButtonSet(nullptr));
    // Clears the ID and the location together. Passing null above changed nothing, although it is
    // not a failure either.
    EXPECT_TRUE(binding.ReleaseButtonSet(&set));
    EXPECT_EQ(0, binding.ButtonSetID);
    EXPECT_EQ("", binding.LocationID);
    EXPECT_EQ("", binding.GetLocationName());
}

// The directory's locations replace the file's; a failure is shown and keeps what was read.
TEST_F(ConfigModelTest, TheDirectorysLocationsAreListedAfterUnassigned)
{
    // The callback fills in "ID=Name" lines and returns 0 for success. The line without an ID is
    // skipped, and "r5" repeats R5 and ends the load, so R6 is not reached.
    scopes_.LoadFromDirectory([](std::string& Lines) {
        Lines = "R5=Room 5\r\n=nameless\r\nA1=\r\nr5=again\r\nR6=Room 6\r\n";
        return 0;
    });
    TStringList list;
    scopes_.FillLocationList(list);
    EXPECT_EQ((std::vector<std::string>{"(unassigned)", "A1", "Room 5"}), testing_support::Lines(list));
    // The first entry stands for no location and carries no object. The others carry theirs, so a
    // choice can be turned back into a location.
    EXPECT_EQ(nullptr, list.Objects(0));
    EXPECT_EQ(scopes_.FindLocation("R5"), list.Objects(2));
    EXPECT_EQ(std::vector<std::string>{"Unable to load locations from Active Directory plugin: \r\n\r\n"
                                       "Duplicate location \"r5\" in Active Directory"},
              core_.LogsAt(3));

    // Forgets the first message, so the count below covers the second load alone.
    core_.ClearRecords();
    scopes_.LoadFromDirectory([](std::string& Lines) {
        Lines = "R7=Room 7";
        // With a result other than 0 the lines are not used, even though the callback filled them
        // in.
        return -5;
    });
    EXPECT_EQ(nullptr, scopes_.FindLocation("R7"));
    EXPECT_EQ(1u, core_.LogsAt(3).size());

    std::ofstream(folder_.PathOf("ObClientNames.txt")) << "TS1\nTS2\n";
    scopes_.LoadFromFolder(folder_.Path());
    // The list still holds the locations from above; it is replaced and not extended.
    scopes_.GetClientNames(list, true);
    EXPECT_EQ((std::vector<std::string>{"(unassigned)", "TS1", "TS2"}), testing_support::Lines(list));
    scopes_.GetClientNames(list, false);
    EXPECT_EQ((std::vector<std::string>{"TS1", "TS2"}), testing_support::Lines(list));
}

// ---- on the server ----

// The configuration as the dialog reads it from the store: connections, combinations with their
// connections, toolbars with their combinations, bindings with their toolbars.
struct TStoredModel {
    // Each member refers to the ones before it, so this order also has the bindings and toolbars
    // destroyed before the combinations and connections they point to.
    std::vector<std::unique_ptr<TCfgDeviceConnection>> Connections;
    std::vector<std::unique_ptr<TCfgDeviceCombination>> Combinations;
    TCfgButtonSets Sets;
    std::vector<std::unique_ptr<TCfgAssignment>> Bindings;

    TCfgDeviceConnection* ConnectionOf(int32_t ID) const
    {
        for (const auto& connection : Connections)
            if (connection->ConnectionID() == ID) return connection.get();
        // Null when no connection with this ID was read.
        return nullptr;
    }

    // The order matters, since each level is resolved against the objects read before it. Rows are
    // added to the lists and not replaced, so a model is meant to be read into once.
    void Read(IO3DbMxSettingsConnection& Store, const TAvailableScopes& Scopes, const TMxModulesCache& Cache)
    {
        IntfPtr<IObDbDataSet> rows;
        Store.GetDeviceConnections(rows);
        std::vector<TCfgDeviceConnection*> connections;
        for (; rows && !rows->Eof(); rows->Next()) {
            auto& connection = *Connections.emplace_back(std::make_unique<TCfgDeviceConnection>(&Scopes, &Cache));
            // The connection is filled before it is listed, because combinations find it by its
            // ID.
            rows->ReadCurrent(connection);
            connections.push_back(&connection);
        }
        Store.GetDeviceCombinations(rows);
        std::vector<TCfgDeviceCombination*> combinations;
        for (; rows && !rows->Eof(); rows->Next()) {
            auto& combination = *Combinations.emplace_back(std::make_unique<TCfgDeviceCombination>(&Cache));
            rows->ReadCurrent(combination);
            // Needs the settings that ReadCurrent has just filled in, as the slots are taken from
            // their keys.
            combination.LoadConnections(connections);
            combinations.push_back(&combination);
        }
        Store.GetButtonSets(Sets);
        for (int32_t i = 0; i < Sets.GetCount(); ++i) Sets.GetSet(i).ResolveCombinations(combinations);
        Store.GetAssignments(rows);
        for (; rows && !rows->Eof(); rows->Next()) {
            auto& binding = *Bindings.emplace_back(std::make_unique<TCfgAssignment>());
            rows->ReadCurrent(binding);
            binding.ResolveButtonSet(Sets);
        }
        rows = nullptr;
    }
};

class ConfigModelOnServerTest : public testing_support::MxConfigServerTest {
protected:
    void SetUp() override
    {
        MxConfigServerTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be checked here before the setup goes on.
        if (IsSkipped() || HasFatalFailure()) return;
        std::ofstream(folder_.PathOf("ObLocations.txt")) << "R2;X-ray room 2\n";
        scopes_.LoadFromFolder(folder_.Path());
    }
    TCfgDeviceConnection& NewConnection(const std::string& DeviceID, const std::string& Identifier)
    {
        auto& connection = *made_.Connections.emplace_back(std::make_unique<TCfgDeviceConnection>(&scopes_, &cache_));
        connection.ModuleName = "MxProbe";
        connection.DeviceID = DeviceID;
        connection.SetLocationID("R2");
        connection.SetSettings("[Settings]\r\nDeviceIdentifier=" + Identifier + "\r\n");
        // Inserted at once: no ID is set here, and a combination writes the ConnectionID into its
        // keys, so the connection has to be stored before it is used in one.
        store_->InsertDeviceConnection(connection);
        return connection;
    }

    TAvailableScopes scopes_;
    // After scopes_, because the connections made here keep pointers to it.
    TStoredModel made_;
};

TEST_F(ConfigModelOnServerTest, AConfigurationReadsBackAsItWasMadeAndChanged)
{
    TCfgDeviceConnection& sensor = NewConnection("PROBE", "SN-1");
    TCfgDeviceConnection& pan = NewConnection("PROBEPAN", "");
    TCfgDeviceCombination& combination = *made_.Combinations.emplace_back(std::make_unique<TCfgDeviceCombination>(&cache_));
    combination.SetFromConnection(sensor);
    combination.SetConnection(TCategory::dtPan, -1, &pan);
    // Stored from the bottom up, connections, combination, toolbar and binding, since each one
    // refers to the ID of the one before.
    store_->InsertDeviceCombination(combination);
    made_.Sets.Add(made_.Sets.CreateItem());
    TCfgButtonSet& set = made_.Sets.GetSet(0);
    set.SetCombination(0, &combination);
    store_->InsertButtonSet(set);
    TCfgAssignment& binding = *made_.Bindings.emplace_back(std::make_unique<TCfgAssignment>());
    binding.SetButtonSet(&set);
    binding.ComputerID = "PC7";
    // R9 must not reach the table: the row below has to show R2, where the sensor and the pan unit
    // are.
    binding.LocationID = "R9";
    store_->InsertAssignment(binding);

    const std::string s = std::to_string(sensor.ConnectionID()), p = std::to_string(pan.ConnectionID());
    EXPECT_EQ(std::vector<std::string>{std::to_string(set.ButtonSetID) + "|R2|X-ray room 2|PC7|<null>"},
              ServerSql("select BUTTONSETID, LOCATIONID, LOCATIONNAME, COMPUTERID, USERID from MXASSIGNMENT;"))
        << "the binding is where its toolbar's devices are";
    const std::string rows = "select MODALITY, CONNECTIONID from MXCOMBINATIONCONNECTION order by MODALITY;";
    // Three rows for two connections, because the sensor is in both the plain and the first
    // numbered slot.
    EXPECT_EQ((std::vector<std::string>{"dtIntraOral|" + s, "dtIntraOral0|" + s, "dtPan|" + p}), ServerSql(rows));

    TStoredModel read;
    read.Read(*store_, scopes_, cache_);
    // These have to be fatal, as the code below takes the first element of each list.
    ASSERT_EQ(1u, read.Combinations.size());
    ASSERT_EQ(1, read.Sets.GetCount());
    ASSERT_EQ(1u, read.Bindings.size());
    TCfgDeviceCombination& stored = *read.Combinations[0];
    EXPECT_EQ(combination.GetCaption(), stored.GetCaption());
    ASSERT_NE(nullptr, read.ConnectionOf(sensor.ConnectionID()));
    EXPECT_EQ(SensorName(cache_) + " [SN-1]", read.ConnectionOf(sensor.ConnectionID())->GetDisplayName());
    // Compares addresses: the toolbar has to point to the combination read along with it, not to
    // an equal copy.
    EXPECT_EQ(&stored, read.Sets.GetSet(0).GetCombination(0));
    EXPECT_EQ(&read.Sets.GetSet(0), read.Bindings[0]->GetButtonSet());
    EXPECT_EQ(combination.GetDisplayText(), read.Bindings[0]->GetButtonSetName());

    // Changes the combination that was read back and not the one first made, so the update starts
    // from stored data as in the dialog.
    stored.SetConnection(TCategory::dtPan, -1, nullptr);
    store_->UpdateDeviceCombination(stored, dpAll);
    EXPECT_EQ((std::vector<std::string>{"dtIntraOral|" + s, "dtIntraOral0|" + s}), ServerSql(rows));
    // A new model, since reading again into the first would add to its lists.
    TStoredModel again;
    again.Read(*store_, scopes_, cache_);
    ASSERT_EQ(1u, again.Combinations.size());
    EXPECT_FALSE(again.Sets.GetSet(0).UsesConnection(again.ConnectionOf(pan.ConnectionID())));
    EXPECT_TRUE(again.Sets.GetSet(0).UsesConnection(again.ConnectionOf(sensor.ConnectionID())));
    EXPECT_EQ(SensorName(cache_) + " [SN-1]", again.Sets.GetSet(0).GetDisplayName());
}

}  // namespace
}  // namespace orbenta
