// The workstation's X-ray configuration from the database, on a private Firebird server with the
// program's schema reached through the storage controller: the module manager loads it as at
// program start (the binding chosen by place, group bindings only for confirmed members), its
// toolbar becoming the four configurations and the test module's device instances; the selected
// configuration written back into its combination when the input form closes. Rows are read
// back with isql-fb.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/config/StoredBinding.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/tests/config/MxConfigServerTest.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/system/SessionMgrIntf.h"
#include "model/storage_api/ObMemIniFile.h"

namespace orbenta {
namespace {

// The place of the workstation as the session reports it.
class TPlace : public ISessionData {
public:
    std::string Location, Computer, Client, User;

    std::string GetClientIpAddress() override { return {}; }
    std::string GetClientName() override { return Client; }
    std::string GetIpAddress() override { return {}; }
    std::string GetDomainName() override { return {}; }
    bool IsRdpSession() override { return !Client.empty(); }
    std::string GetComputerName() override { return Computer; }
    std::string GetUserName() override { return User; }
    std::string GetLocationId() override { return Location; }
    void SetLocationId(const std::string& Text) override { Location = Text; }
    std::string GetEffectiveDomainName() override { return {}; }
    std::string GetEffectiveComputerName() override { return Computer; }
    std::string GetEffectiveUserName() override { return User; }
    void Refresh() override {}
};

// A workstation's place, and a binding's scope (empty parts mean any).
struct TWhere {
    std::string Location, Computer, Client, User;
};
struct TScope {
    std::string Location, Computer, Client, User, Group;
};

class StoredBindingTest : public testing_support::MxConfigServerTest {
protected:
    void SetUp() override
    {
        MxConfigServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        settings_.MxDriverPath = folder_.PathOf("lib");
        manager_ = std::make_unique<TMxXRayModuleManager>(&settings_);
        manager_->DbXraySettings = [this] { return store_; };
        manager_->ModulesCache = &cache_;
        manager_->Session = &place_;
    }
    void TearDown() override
    {
        if (manager_) manager_->ShutdownXrayModules();
        manager_.reset();
        MxConfigServerTest::TearDown();
    }

    // A device connection of the test module; its ID.
    int32_t AddConnection(const std::string& DeviceID, const std::string& Script, const std::string& Description = "")
    {
        TDbDeviceConnection connection;
        connection.ModuleName = "MxProbe";
        connection.DeviceID = DeviceID;
        connection.Description = Description;
        connection.SetSettings("[Settings]\r\nDeviceIdentifier=SN-" + Script + "\r\nScript=" + Script +
                               "\r\n[MxProbe]\r\nXrayTriggerMode=2\r\n");
        store_->InsertDeviceConnection(connection);
        return connection.ConnectionID();
    }
    // A combination with these lines of section "inform" and the tooth-status sections after them.
    int32_t AddCombination(const std::string& Inform, const std::string& Module = "MxProbe",
                           const std::string& More = "")
    {
        TDbDeviceCombination combination;
        combination.ModuleName = Module;
        combination.Settings = "[inform]\r\n" + Inform + More;
        store_->InsertDeviceCombination(combination);
        return combination.CombinationID;
    }
    int32_t AddButtonSet(const std::string& Description, const std::array<int32_t, 4>& Buttons = {})
    {
        TDbButtonSet set;
        set.Description = Description;
        set.Buttons = Buttons;
        store_->InsertButtonSet(set);
        return set.ButtonSetID;
    }
    void AddBinding(int32_t ButtonSetID, const TScope& Scope)
    {
        TDbAssignment binding;
        binding.ButtonSetID = ButtonSetID;
        binding.LocationID = Scope.Location;
        binding.ComputerID = Scope.Computer;
        binding.ClientID = Scope.Client;
        binding.UserID = Scope.User;
        binding.GroupID = Scope.Group;
        store_->InsertAssignment(binding);
    }
    void At(const TWhere& Place)
    {
        place_.Location = Place.Location;
        place_.Computer = Place.Computer;
        place_.Client = Place.Client;
        place_.User = Place.User;
    }
    // The program's reload of the X-ray configuration.
    void Reload()
    {
        manager_->ShutdownXrayModules();
        manager_->LoadXrayConfiguration();
    }
    // The description of the toolbar the loaded binding applied; "(none)" without one.
    std::string AppliedToolbar()
    {
        const int32_t id = manager_->ButtonSet().ButtonSetID;
        if (id == 0) return "(none)";
        TDbButtonSet set;
        return store_->LoadButtonSet(id, set) ? set.Description : "(unknown)";
    }
    std::vector<std::string> Sections(const TCustomIniFile& Ini) const
    {
        TStringList list;
        Ini.ReadSections(list);
        return testing_support::Lines(list);
    }
    std::vector<std::string> Values(const TCustomIniFile& Ini, const std::string& Section) const
    {
        TStringList list;
        Ini.ReadSectionValues(Section, list);
        return testing_support::Lines(list);
    }
    bool Logged(const std::string& Text) const
    {
        const auto logs = core.Logs();
        return std::any_of(logs.begin(), logs.end(), [&](const auto& call) { return call.Text == Text; });
    }
    // The error messages shown to the user.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> shown;
        for (const auto& call : core.Logs())
            if (call.Category == 0 && call.Level == 3) shown.push_back(call.Text);
        return shown;
    }

    TProgramSettings settings_;
    TPlace place_;
    std::unique_ptr<TMxXRayModuleManager> manager_;
};

// Any empty part of a binding fits every workstation; a part that names something fits only
// there, and the binding that names the location wins over the one naming the computer, that one
// over the one naming the terminal client, that one over the one naming the user.
TEST_F(StoredBindingTest, TheBindingNamingTheMostSignificantPartOfThePlaceWins)
{
    AddBinding(AddButtonSet("location R2"), {"R2", "", "", "", ""});
    AddBinding(AddButtonSet("computer PC7"), {"", "PC7", "", "", ""});
    AddBinding(AddButtonSet("PC7 for anna"), {"", "PC7", "", "anna", ""});
    AddBinding(AddButtonSet("PC7 from TC1"), {"", "PC7", "TC1", "", ""});
    AddBinding(AddButtonSet("anna"), {"", "", "", "anna", ""});
    AddBinding(AddButtonSet("everybody"), {"", "", "", "", ""});
    AddBinding(AddButtonSet("R3 on PC9"), {"R3", "PC9", "", "", ""});

    struct Case {
        TWhere place;
        const char* toolbar;
    } cases[] = {
        {{"R2", "PC7", "TC1", "anna"}, "location R2"},
        {{"", "PC7", "", "bob"}, "computer PC7"},
        {{"R9", "PC7", "", "bob"}, "computer PC7"},
        {{"", "PC7", "", "anna"}, "PC7 for anna"},
        {{"", "PC7", "TC1", "anna"}, "PC7 from TC1"},
        {{"", "PC7", "TC2", "anna"}, "PC7 for anna"},
        {{"", "PC8", "TC1", "anna"}, "anna"},
        {{"", "PC8", "", "bob"}, "everybody"},
        {{"R3", "PC8", "", "bob"}, "everybody"},
        {{"R3", "PC9", "", "bob"}, "R3 on PC9"},
        {{"", "PC9", "", "bob"}, "everybody"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place.Location + "/" + c.place.Computer + "/" + c.place.Client + "/" + c.place.User);
        At(c.place);
        Reload();
        EXPECT_EQ(c.toolbar, AppliedToolbar());
    }
    EXPECT_TRUE(Logged("LocationID=R3; ComputerID=PC9; ClientName=; UserID=bob"));
    EXPECT_EQ(std::vector<std::string>{}, Shown());
}

// A binding limited to a directory group applies only when the directory confirms that the user
// belongs to it: without a directory check, or when it says no, the next binding wins, and with
// no other binding none applies (logged, not shown).
TEST_F(StoredBindingTest, AGroupBindingAppliesOnlyToConfirmedMembers)
{
    const std::string group = "CN=X-ray staff,OU=Groups,DC=example,DC=com";
    AddBinding(AddButtonSet("staff in R2"), {"R2", "", "", "", group});
    const int32_t everybody = AddButtonSet("everybody");
    AddBinding(everybody, {"", "", "", "", ""});
    At({"R2", "PC7", "", "anna"});

    std::vector<std::string> asked;
    Reload();
    EXPECT_EQ("everybody", AppliedToolbar()) << "without a directory nobody is confirmed";
    manager_->IsUserInGroup = [&](const std::string& Group) {
        asked.push_back(Group);
        return false;
    };
    Reload();
    EXPECT_EQ("everybody", AppliedToolbar());
    EXPECT_EQ(std::vector<std::string>{group}, asked);
    manager_->IsUserInGroup = [&](const std::string& Group) { return Group == group; };
    Reload();
    EXPECT_EQ("staff in R2", AppliedToolbar());

    manager_->IsUserInGroup = nullptr;
    ServerExec("delete from MXASSIGNMENT where GROUPID is null;");
    core.ClearRecords();
    Reload();
    EXPECT_EQ("(none)", AppliedToolbar());
    EXPECT_TRUE(Logged("Error code #3000: No binding found for: LocationID=R2; ComputerID=PC7; ClientName=; UserID=anna"));
    EXPECT_EQ(std::vector<std::string>{}, Shown());

    ServerExec("delete from MXASSIGNMENT;");
    core.ClearRecords();
    Reload();
    EXPECT_TRUE(Logged("No assignments for current location"));
    EXPECT_EQ(std::vector<std::string>{}, core.LogsAt(3));
}

// A binding whose toolbar is gone, or that has none, is shown as an error and configures nothing.
TEST_F(StoredBindingTest, ABindingWithoutItsToolbarIsShownAndConfiguresNothing)
{
    const int32_t connection = AddConnection("PROBE", "state:2");
    const int32_t set = AddButtonSet("gone", {AddCombination("dtIntraOral0=" + std::to_string(connection) + "\r\n"), 0, 0, 0});
    AddBinding(set, {"", "", "", "", ""});
    Reload();
    ASSERT_TRUE(manager_->ConfigIni().SectionExists("inform;0"));
    store_->DeleteButtonSet(set);
    Reload();
    EXPECT_EQ("(none)", AppliedToolbar());
    EXPECT_FALSE(manager_->ConfigIni().SectionExists("inform;0")) << "a reload keeps none of the old configurations";
    EXPECT_FALSE(manager_->IsInformConfigured(0));
    EXPECT_EQ(0, manager_->GetModuleCount());
    const std::string error = "Error code #3003: X-ray toolbar does not exist for binding \"LocationID=; ComputerID=; "
                              "ClientName=; UserID=; ToolBar=" + std::to_string(set) + "\"";
    EXPECT_EQ(std::vector<std::string>{error}, Shown());

    ServerExec("update MXASSIGNMENT set BUTTONSETID = 0;");
    core.ClearRecords();
    Reload();
    EXPECT_EQ(std::vector<std::string>{"Error code #3002: Matched binding doesn't have an toolbar"}, Shown());
}

// The toolbar's buttons become the configurations: section "inform" of the combination with the
// module's entries, its tooth-status sections; buttons without a combination or whose module is
// unknown stay unused. Each module is created once and serves every connection its buttons name,
// once each, in the order first named, as the device instances "MxProbe;<n>".
TEST_F(StoredBindingTest, TheToolbarBecomesTheConfigurationsAndTheModuleItsDeviceInstances)
{
    const int32_t sensor = AddConnection("PROBE", "state:3");
    const int32_t pan = AddConnection("PROBEPAN", "state:2");
    const int32_t second = AddConnection("PROBE", "state:1");
    const std::string s = std::to_string(sensor), p = std::to_string(pan), t = std::to_string(second);
    const int32_t first = AddCombination("dtIntraOral=" + s + "\r\ndtIntraOral0=" + s + "\r\ndtPan=" + p +
                                             "\r\nViewLargeFilmButtons=1\r\n",
                                         "MxProbe",
                                         "[ExtraImageTypes]\r\nPAN=0 0 50 50 0 85 1 \"PAN\" \"\" \"\" 0 1 2.5 0 0\r\n");
    const int32_t third = AddCombination("dtIntraOral0=" + t + "\r\ndtIntraOral1=" + s + "\r\n");
    const int32_t unknown = AddCombination("dtIntraOral0=" + t + "\r\n", "NoSuchModule");
    AddBinding(AddButtonSet("room", {first, 0, third, unknown}), {"R2", "", "", "", ""});
    At({"R2", "PC7", "", "anna"});
    Reload();

    const TObMemIniFile& ini = manager_->ConfigIni();
    const TMxModuleInfo& info = *cache_.FindModule("MxProbe");
    EXPECT_EQ((std::vector<std::string>{"dtIntraOral=" + s, "dtIntraOral0=" + s, "dtPan=" + p, "ViewLargeFilmButtons=1",
                                        "ModuleName=MxProbe", "ModuleFileName=MxProbe.so",
                                        "ModuleDescription=" + info.ModuleDescription, "Enabled=1"}),
              Values(ini, "inform;0"));
    EXPECT_EQ("0 0 50 50 0 85 1 \"PAN\" \"\" \"\" 0 1 2.5 0 0", ini.ReadString("Inform0_ExtraImageTypes", "PAN", ""));
    EXPECT_FALSE(ini.SectionExists("inform;1"));
    EXPECT_EQ(t, ini.ReadString("inform;2", "dtIntraOral0", ""));
    EXPECT_FALSE(ini.SectionExists("inform;3"));
    EXPECT_TRUE(Logged("X-ray button 2 not used"));
    EXPECT_TRUE(Logged("X-ray button 4 not used"));
    EXPECT_TRUE(Logged("Loading X-ray button 3 (module=MxProbe) from combination with ID " + std::to_string(third)));
    EXPECT_TRUE(manager_->IsInformConfigured(0));
    EXPECT_TRUE(manager_->IsInformConfigured(2));
    EXPECT_FALSE(manager_->IsInformConfigured(3));

    ASSERT_EQ(1, manager_->GetModuleCount());
    IXRayModule& module = *manager_->GetModule(0);
    EXPECT_EQ("MxProbe", module.GetModuleName());
    TObMemIniFile read;
    module.SaveConfigToIni(read, true);
    EXPECT_EQ("3", read.ReadString("MxProbe", "InstanceCount", ""));
    EXPECT_EQ(2, module.GetXrayTriggerMode()) << "the module's own section reaches it";
    struct Instance {
        std::string id, device, script;
    } expected[] = {{s, "PROBE", "state:3"}, {p, "PROBEPAN", "state:2"}, {t, "PROBE", "state:1"}};
    for (int n = 0; n < 3; ++n) {
        const std::string section = "MxProbe;" + std::to_string(n);
        SCOPED_TRACE(section);
        EXPECT_EQ(expected[n].id, read.ReadString(section, "InstanceID", ""));
        EXPECT_EQ(expected[n].device, read.ReadString(section, "DeviceID", ""));
        EXPECT_EQ(expected[n].script, read.ReadString(section, "Script", ""));
    }
    EXPECT_EQ(std::vector<std::string>{}, Shown());
}

// A stored line the ini form cannot write again (a key starting with "[", which the reader takes
// as a key) stopped the whole X-ray configuration from loading: it is left out and logged, and the
// buttons load.
TEST_F(StoredBindingTest, ALineOfACombinationThatCannotBeWrittenAgainIsLeftOutAndTheBindingLoads)
{
    const int32_t sensor = AddConnection("PROBE", "state:3");
    const std::string s = std::to_string(sensor);
    const int32_t first = AddCombination("[dtPan=" + s + "\r\ndtIntraOral0=" + s + "\r\n", "MxProbe",
                                         "[AdultTeeth]\r\n[11=1\r\n12=0\r\n");
    const int32_t second = AddCombination("dtIntraOral0=" + s + "\r\n");
    AddBinding(AddButtonSet("room", {first, second, 0, 0}), {"R2", "", "", "", ""});
    At({"R2", "PC7", "", "anna"});
    ASSERT_NO_THROW(Reload());

    const TObMemIniFile& ini = manager_->ConfigIni();
    EXPECT_EQ(s, ini.ReadString("inform;0", "dtIntraOral0", ""));
    EXPECT_EQ("0", ini.ReadString("Inform0_AdultTeeth", "12", ""));
    EXPECT_EQ(s, ini.ReadString("inform;1", "dtIntraOral0", ""));
    EXPECT_TRUE(Logged("Cannot write key \"[dtPan\" of section \"inform;0\": a key cannot hold \"=\" or \";\" or "
                       "start with \"[\" or \"]\""));
    EXPECT_EQ(1, manager_->GetModuleCount());
}

// Closing the input form with the tooth status saved writes the selected configuration into its
// button's combination: exactly its four sections, the module name and the category rows kept
// in step; a button without a combination writes nothing.
TEST_F(StoredBindingTest, TheSelectedConfigurationGoesBackIntoItsCombinationAsFourSections)
{
    const int32_t sensor = AddConnection("PROBE", "state:3");
    const std::string s = std::to_string(sensor);
    const int32_t combination =
        AddCombination("dtIntraOral0=" + s + "\r\n", "MxProbe", "[Notes]\r\nStale=1\r\n");
    AddBinding(AddButtonSet("room", {0, combination, 0, 0}), {"", "", "", "", ""});
    Reload();
    ASSERT_TRUE(manager_->SelectInform(1));
    manager_->GetCurrentInformConfig()->ToothStatus[FirstOtherTypeRecord].ScaleFactor = 2.5;
    manager_->SaveModuleSettings(false, true);
    manager_->InformClosing(true);
    manager_->Commands().ExecuteCommands();

    const std::vector<std::string> stored = ServerSql(
        "select MODULENAME, REPLACE(SETTINGS, ASCII_CHAR(13) || ASCII_CHAR(10), '/') from MXCOMBINATION "
        "where COMBINATIONID = " + std::to_string(combination) + ";");
    ASSERT_EQ(1u, stored.size());
    const std::string settings = stored[0].substr(stored[0].find('|') + 1);
    EXPECT_EQ("MxProbe", stored[0].substr(0, stored[0].find('|')));
    TObMemIniFile ini;
    std::string text = settings;
    std::replace(text.begin(), text.end(), '/', '\n');
    ini.SetText(text);
    EXPECT_EQ((std::vector<std::string>{"AdultTeeth", "ExtraImageTypes", "InfantTeeth", "inform"}), Sections(ini));
    EXPECT_EQ(s, ini.ReadString("inform", "dtIntraOral0", ""));
    EXPECT_EQ("MxProbe", ini.ReadString("inform", "ModuleName", ""));
    EXPECT_NE(std::string::npos, ini.ReadString("ExtraImageTypes", "PAN", "").find(" 2.5 "));
    EXPECT_EQ(std::vector<std::string>{"dtIntraOral0|" + s},
              ServerSql("select MODALITY, CONNECTIONID from MXCOMBINATIONCONNECTION where COMBINATIONID = " +
                        std::to_string(combination) + ";"));

    const std::vector<std::string> before = ServerSql("select SETTINGS from MXCOMBINATION;");
    TDbButtonSet set;
    set.Assign(manager_->ButtonSet());
    StoreBindingCombination(*store_, manager_->ConfigIni(), set, 0, "MxProbe");
    EXPECT_EQ(before, ServerSql("select SETTINGS from MXCOMBINATION;"));
}

}  // namespace
}  // namespace orbenta
