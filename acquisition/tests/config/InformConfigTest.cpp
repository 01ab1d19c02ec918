// Input-form configurations against a module manager that holds one module "Sens" with a few
// configured devices.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "acquisition/config/InformConfig.h"
#include "acquisition/config/InformConfigRunTime.h"
#include "acquisition/interfaces/tests/MxStubs.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/testing/CoreTestDouble.h"
#include "model/tests/ModelTestSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta {
namespace {

using C = TXrayDeviceCategory;

// Folds the list into one mask, one CategoryBit per entry, so an empty list gives 0 and a repeated
// category changes nothing.
TXrayDeviceCategories Bits(std::initializer_list<C> Categories)
{
    TXrayDeviceCategories bits = 0;
    for (C c : Categories) bits |= CategoryBit(c);
    return bits;
}

// A connection stands for the physical unit, and several instances can share one: S1, S2 and S3
// all sit on "INTRA". The constructor values drive the tests: the categories decide which entries
// a device may fill, and sensor selection decides whether more than one intra-oral position is
// usable.
class TConnection : public MxTest::TStubDeviceInfo<TConnection, IXRayDeviceInfo> {
public:
    TConnection(std::string ID, TXrayDeviceCategories Categories, bool SensorSelection)
        : id_(std::move(ID)), categories_(Categories), sensorSelection_(SensorSelection)
    {
    }
    std::string GetDeviceID() override { return id_; }
    TXrayDeviceCategories GetSupportedCategories() override { return categories_; }
    bool SupportsSensorSelection() override { return sensorSelection_; }

private:
    std::string id_;
    TXrayDeviceCategories categories_;
    bool sensorSelection_;
};

// Declared ahead because TInstance keeps a reference to its module, while TModule creates
// TInstance objects.
class TModule;

// Holds its connection and module by plain reference, so both have to outlive it. TModule::Add
// creates the instances and passes itself as the module.
class TInstance : public MxTest::TStubDeviceInstance<TInstance, IXrayDeviceInstance> {
public:
    TInstance(std::string ID, TConnection& Connection, TModule& Module) : id_(std::move(ID)), connection_(Connection), module_(Module) {}
    std::string GetInstanceID() override { return id_; }
    std::string GetDescription() override { return id_ + " device"; }
    IntfPtr<IXRayDeviceInfo> GetDeviceInfo() override { return &connection_; }
    // Defined after TModule, because turning &module_ into an interface pointer needs the complete
    // class.
    IntfPtr<IXRayModule> GetModule() override;

private:
    std::string id_;
    TConnection& connection_;
    TModule& module_;
};

class TModule : public MxTest::TStubModule<TModule, IXRayModule> {
public:
    explicit TModule(std::string Name) : name_(std::move(Name)) {}
    std::string GetModuleName() override { return name_; }
    std::string GetModuleDescription() override { return name_ + " sensors"; }
    // An exact lookup by identifier. An unknown one gives null, which is how a stale identifier
    // such as "X9" shows itself to the configuration.
    IntfPtr<IXrayDeviceInstance> GetDeviceInstanceByID(const std::string& ID) override
    {
        const auto found = instances.find(ID);
        return found == instances.end() ? nullptr : found->second;
    }
    // Counts its calls and reports success, so a test can check how often a binding prepared the
    // module.
    bool PrepareXray() override
    {
        ++prepared;
        return true;
    }
    // Adds an instance on a connection of this module.
    void Add(const std::string& ID, const std::string& DeviceID)
    {
        // The connection must have been added before: at() throws for an unknown DeviceID. Adding
        // an existing ID again replaces the instance stored under it.
        instances[ID] = IntfPtr<IXrayDeviceInstance>(new TInstance(ID, *connections.at(DeviceID), *this));
    }
    // Declared before the instances, so it is destroyed after them. The instances refer to these
    // connections without owning them.
    std::map<std::string, IntfPtr<TConnection>> connections;
    std::map<std::string, IntfPtr<IXrayDeviceInstance>> instances;
    int prepared = 0;

private:
    std::string name_;
};

IntfPtr<IXRayModule> TInstance::GetModule() { return &module_; }

class TManager : public MxTest::TStubModuleManager {
public:
    // Returns the first module in list order whose name matches, or null, which stands for a
    // module that is not loaded.
    IntfPtr<IXRayModule> FindModuleByName(const std::string& Name) override
    {
        for (const auto& module : modules)
            if (SameText(module->GetModuleName(), Name)) return module;
        return nullptr;
    }
    // Index 2 is the one index that can answer, and it does so once a test has set the pointer.
    // That lets GetIndex be tested with a result that is neither -1 nor 0.
    IInformConfig* GetInformDeviceListOf(int32_t Index) override { return Index == 2 ? second : nullptr; }
    std::vector<IntfPtr<TModule>> modules;
    // Not owned: the test that sets it points it at its own local configuration.
    IInformConfig* second = nullptr;
};

// "Sens" with: an intra-oral connection with sensor selection (INTRA: S1, S2, S3), a
// panoramic and cephalometric unit (PANCEPH: P1, P2), a plain intra-oral sensor (PLAIN: L1) and
// a camera (CAM: K1); "Other" with O1 on its own intra-oral connection.
class InformConfigTest : public ::testing::Test {
protected:
    InformConfigTest()
    {
        // The id serves both as the key in the map and as the device ID the connection reports, so
        // Add can find a connection by the same text that later appears in Entries.
        auto add = [](TModule& module, const std::string& id, TXrayDeviceCategories categories, bool selection) {
            module.connections[id] = IntfPtr<TConnection>(new TConnection(id, categories, selection));
        };
        add(*sens, "INTRA", Bits({C::dtIntraOral}), true);
        add(*sens, "PANCEPH", Bits({C::dtPan, C::dtCeph}), false);
        add(*sens, "PLAIN", Bits({C::dtIntraOral}), false);
        add(*sens, "CAM", Bits({C::dtColor}), false);
        // Connections come before instances here, as Add looks the connection up at once.
        for (const char* id : {"S1", "S2", "S3"}) sens->Add(id, "INTRA");
        sens->Add("P1", "PANCEPH");
        sens->Add("P2", "PANCEPH");
        sens->Add("L1", "PLAIN");
        sens->Add("K1", "CAM");
        add(*other, "OTHER", Bits({C::dtIntraOral}), false);
        other->Add("O1", "OTHER");
        manager.modules = {sens, other};
    }
    // Searches "Sens" first and then "Other", where at() throws for an identifier that neither
    // has, so a misspelt one ends the test. The pointer is borrowed from the fixture's modules.
    IXrayDeviceInstance* Instance(const std::string& ID)
    {
        if (auto found = sens->instances.find(ID); found != sens->instances.end()) return found->second.get();
        return other->instances.at(ID).get();
    }
    // "category=instance/device" for every category with an identifier or device, and the
    // intra-oral positions with the current one marked.
    static std::string Describe(const TInformConfig& Config)
    {
        // Builds for example "Sens: Intra=S1/INTRA | S1* S2 S3 -": the module, the filled entries
        // in category order, then the four positions, with "-" for an empty one. An empty
        // configuration whose current index is 0 reads ": | -* - - -".
        std::string text = Config.ModuleName + ":";
        for (int j = 0; j < XrayDeviceCategoryCount; ++j) {
            const TInformConfigEntry& entry = Config.Entries[static_cast<size_t>(j)];
            // Either identifier is enough, so an entry that kept its device but lost its instance
            // still shows, as "Intra=/INTRA".
            if (!entry.InstanceID.empty() || !entry.DeviceID.empty())
                text += " " + ImageKindName(static_cast<uint8_t>(j)) + "=" + entry.InstanceID + "/" + entry.DeviceID +
                        (entry.Enabled ? "" : "(off)");
        }
        text += " |";
        // An index of -1 matches no p, so no star appears when no position is current.
        for (int p = 0; p < 4; ++p)
            text += " " + (Config.IntraOralIDs[static_cast<size_t>(p)].empty() ? "-" : Config.IntraOralIDs[static_cast<size_t>(p)]) +
                    (p == Config.CurrentIntraOralIndex ? "*" : "");
        return text;
    }
    // Turns "key=value" lines into the section "inform;1" of an ini object that has no file name.
    // The first "=" splits a line, so a value may contain more of them, and a line without one is
    // skipped.
    static std::unique_ptr<TMemIniFile> Section(const std::string& Text)
    {
        auto ini = std::make_unique<TMemIniFile>("");
        std::string body = Text;
        size_t start = 0;
        while (start < body.size()) {
            const size_t end = body.find('\n', start);
            const std::string line = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const size_t eq = line.find('=');
            if (eq != std::string::npos) ini->WriteString("inform;1", line.substr(0, eq), line.substr(eq + 1));
            // The last line needs no newline: when find gives npos there is no next start to move
            // to.
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return ini;
    }

    TCoreTestDouble core;
    IntfPtr<TModule> sens{new TModule("Sens")};
    IntfPtr<TModule> other{new TModule("Other")};
    // Declared after the modules, so it is destroyed before them. The constructor body fills its
    // list once all three members exist.
    TManager manager;
};

TEST_F(InformConfigTest, NormalizeMatchesTheStoredIdentifiersToTheModulesInstances)
{
    struct Row {
        const char* name;
        std::string section;
        std::string expected;
        int addedLines;  // "Adding device" log lines
    };
    // Three outcomes are easy to misread. A duplicate position is emptied without moving later
    // ones up, so S1, S1, S2 becomes S1, -, S2. A current index of 3 on an empty position ends as
    // no current position, and the intra-oral entry keeps its device without an instance. When no
    // assignment survives, as with dtDoc=K1 and dtTomo=P1, the module name is cleared too and the
    // current index goes from -1 back to 0.
    const Row rows[] = {
        {"a panoramic unit that also takes cephalometric images fills both",
         "ModuleName=Sens\ndtPan=P1\nCurrentIntraOralIndex=-1", "Sens: Pan=P1/PANCEPH Ceph=P1/PANCEPH | - - - -", 1},
        // Categories are visited in order: the panoramic entry's unit wins.
        {"ceph held by another instance of the unit", "ModuleName=Sens\ndtPan=P1\ndtCeph=P2\nCurrentIntraOralIndex=-1",
         "Sens: Pan=P1/PANCEPH Ceph=P1/PANCEPH | - - - -", 0},
        {"a later duplicate position is emptied",
         "ModuleName=Sens\ndtIntraOral0=S1\ndtIntraOral1=S1\ndtIntraOral2=S2\nCurrentIntraOralIndex=2",
         "Sens: Intra=S2/INTRA | S1 - S2* -", 0},
        {"the current position is empty", "ModuleName=Sens\ndtIntraOral0=S1\ndtIntraOral1=S2\nCurrentIntraOralIndex=3",
         "Sens: Intra=/INTRA | S1 S2 - -", 0},
        {"an instance the module does not have is dropped", "ModuleName=Sens\ndtPan=P1\ndtColor=X9\nCurrentIntraOralIndex=-1",
         "Sens: Pan=P1/PANCEPH Ceph=P1/PANCEPH | - - - -", 1},
        {"a category the connection cannot take is dropped", "ModuleName=Sens\ndtDoc=K1\ndtTomo=P1\nCurrentIntraOralIndex=-1",
         ": | -* - - -", 0},
        {"the camera stays", "ModuleName=Sens\ndtColor=K1\nCurrentIntraOralIndex=-1", "Sens: Color=K1/CAM | - - - -", 0},
        {"no module named", "dtPan=P1", ": | -* - - -", 0},
        {"a module the manager has not loaded", "ModuleName=Missing\ndtPan=P1", ": | -* - - -", 0},
        {"nothing assigned", "ModuleName=Sens", ": | -* - - -", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The log keeps growing from row to row, so each row counts just the lines added after
        // this point.
        const size_t before = core.LogsAt(1).size();
        TInformConfig config(&manager);
        // The last argument true makes loading normalize straight away, which is why the device
        // IDs are already filled in. Loading with false leaves that to a separate Normalize call.
        config.LoadFromIni(*Section(row.section), "inform;1", true);
        EXPECT_EQ(row.expected, Describe(config));
        int added = 0;
        const std::vector<std::string> lines = core.LogsAt(1);
        for (size_t i = before; i < lines.size(); ++i) added += lines[i].starts_with("Adding device") ? 1 : 0;
        EXPECT_EQ(row.addedLines, added);
    }
    const std::vector<std::string> lines = core.LogsAt(1);
    // The two lines come from the rows that give dtPan=P1 and leave dtCeph unset. In the row with
    // dtCeph=P2 the entry is taken over by P1 without such a line.
    EXPECT_EQ(2, std::count(lines.begin(), lines.end(), "Adding device 'P1 device' to category 'Ceph' in profile of module 'Sens'"));
}

TEST_F(InformConfigTest, AssignAndRemoveInstances)
{
    struct Step {
        enum { Assign, Remove, Enable, Disable } kind;
        const char* id;
        // Read for Assign alone; the other kinds find the instance by its identifier and carry 0
        // as a filler. With -1 the configuration picks the position itself.
        int32_t position;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        std::string expected;
        // The expected flag of the whole configuration, which is separate from the flags of its
        // entries: it stays true when every filled entry is off, and is false once the last
        // instance is gone.
        bool enabled;
    };
    using S = Step;
    // Position 0 and the current position matter most here. After S1 and S2, removing S1 at
    // position 0 also drops S2, whereas enabling S2 makes position 1 current and removing it then
    // leaves S1 in place with nothing current. L1 has no sensor selection, so it clears S1 and S2
    // and takes position 0. S3 put at position 3 leaves 1 and 2 empty and the current index at 0.
    const Row rows[] = {
        {"a unit takes every category it supports", {{S::Assign, "P1", -1}}, "Sens: Pan=P1/PANCEPH Ceph=P1/PANCEPH | -* - - -", true},
        {"a unit replaces the holder everywhere", {{S::Assign, "P1", -1}, {S::Assign, "P2", -1}},
         "Sens: Pan=P2/PANCEPH Ceph=P2/PANCEPH | -* - - -", true},
        {"sensors with selection take the first free positions",
         {{S::Assign, "S1", -1}, {S::Assign, "S2", -1}, {S::Assign, "S3", -1}}, "Sens: Intra=S1/INTRA | S1* S2 S3 -", true},
        {"a sensor without selection takes position 0", {{S::Assign, "S1", -1}, {S::Assign, "S2", -1}, {S::Assign, "L1", -1}},
         "Sens: Intra=L1/PLAIN | L1* - - -", true},
        // Entry 0 keeps its device while no position is current.
        {"removing position 0 empties the others", {{S::Assign, "S1", -1}, {S::Assign, "S2", -1}, {S::Assign, "P1", -1}, {S::Remove, "S1", 0}},
         "Sens: Intra=/INTRA Pan=P1/PANCEPH Ceph=P1/PANCEPH | - - - -", true},
        {"removing the current position leaves none current",
         {{S::Assign, "S1", -1}, {S::Assign, "S2", -1}, {S::Enable, "S2", 0}, {S::Remove, "S2", 0}},
         "Sens: Intra=S1/INTRA | S1 - - -", true},
        {"removing the last instance leaves no module", {{S::Assign, "K1", -1}, {S::Remove, "K1", 0}}, ": | -* - - -", false},
        {"an instance of another module starts over", {{S::Assign, "P1", -1}, {S::Assign, "O1", -1}}, "Other: Intra=O1/OTHER | O1* - - -", true},
        {"disabling a position leaves no current one", {{S::Assign, "S1", -1}, {S::Assign, "P1", -1}, {S::Disable, "S1", 0}, {S::Disable, "P1", 0}},
         "Sens: Intra=S1/INTRA(off) Pan=P1/PANCEPH(off) Ceph=P1/PANCEPH(off) | S1 - - -", true},
        {"an explicit position", {{S::Assign, "S1", -1}, {S::Assign, "S3", 3}}, "Sens: Intra=S1/INTRA | S1* - - S3", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new configuration for each row, so assignments do not carry over; the modules and
        // their instances are shared by the rows.
        TInformConfig config(&manager);
        for (const Step& step : row.steps) {
            switch (step.kind) {
            // Assigning takes the device itself, from which its module, connection and categories
            // can be reached. The other steps need just the identifier.
            case S::Assign: config.AssignInstance(Instance(step.id), step.position); break;
            case S::Remove: config.RemoveInstance(step.id); break;
            case S::Enable: config.SetInstanceEnabled(step.id, true); break;
            case S::Disable: config.SetInstanceEnabled(step.id, false); break;
            }
        }
        EXPECT_EQ(row.expected, Describe(config));
        EXPECT_EQ(row.enabled, config.Enabled);
    }
}

TEST_F(InformConfigTest, QueriesOfTheModules)
{
    TInformConfig config(&manager);
    EXPECT_TRUE(config.HasFreeSlotFor(0));
    // The manager still answers null for every index, so the configuration is not found in it.
    EXPECT_EQ(-1, config.GetIndex());
    manager.second = &config;
    EXPECT_EQ(2, config.GetIndex());
    // A configuration built without a manager has nowhere to be listed and also gives -1.
    EXPECT_EQ(-1, TInformConfig().GetIndex());
    config.AssignInstance(Instance("S1"), -1);
    config.AssignInstance(Instance("P1"), -1);
    EXPECT_EQ("INTRA", config.GetCategoryCode(C::dtIntraOral, 0));
    config.AssignInstance(Instance("S2"), -1);
    // The number in the code counts from 1 while positions count from 0, so S2 at position 1 gives
    // "INTRA 2". With S1 alone the code carried no number.
    EXPECT_EQ("INTRA 2", config.GetCategoryCode(C::dtIntraOral, 1));
    EXPECT_EQ("RSP", config.GetCategoryCode(C::dtCeph, 0));
    EXPECT_EQ("", config.GetCategoryCode(C::dtDoc, 0));
    EXPECT_TRUE(config.ContainsDeviceID("PANCEPH"));
    // Unfilled entries have an empty device ID, and an empty search text must not match them.
    EXPECT_FALSE(config.ContainsDeviceID(""));
    // The high bit on top of ordinal 2 must not disturb the lookup: the entry is still the one
    // that holds P1.
    EXPECT_EQ("P1", config.GetInstanceID(static_cast<C>(0x80 | 2)));
    EXPECT_EQ("PANCEPH", config.GetDeviceID(C::dtPan));
    config.SetInstanceEnabled("P1", false);
    // Disabling keeps the assignment. The device is still contained, but no longer counts as
    // enabled.
    EXPECT_TRUE(config.ContainsDeviceID("PANCEPH"));
    EXPECT_FALSE(config.HasEnabledDeviceID("PANCEPH"));
    EXPECT_TRUE(config.HasEnabledDeviceID("INTRA"));
    // P1 occupies the panoramic entry even while it is disabled, so there is no room. For the next
    // mask, intra-oral positions 2 and 3 and the tomo entry are still empty.
    EXPECT_FALSE(config.HasFreeSlotFor(Bits({C::dtPan})));
    EXPECT_TRUE(config.HasFreeSlotFor(Bits({C::dtIntraOral, C::dtTomo})));
    config.AssignInstance(Instance("S3"), 3);
    config.RemoveInstance("S2");
    config.AssignInstance(Instance("S2"), 1);
    // S2 already sits at position 1 when it is assigned to 2. The expectation after this fails
    // just when a free slot is reported while S2 is still found at position 1.
    config.AssignInstance(Instance("S2"), 2);
    EXPECT_FALSE(config.HasFreeSlotFor(Bits({C::dtIntraOral})) && config.IndexOfIntraOralInstance("S2") == 1);
    int32_t position = -1;
    EXPECT_TRUE(config.FindInstance("S3", position));
    EXPECT_EQ(3, position);
    // The output is overwritten on success: the 3 left by S3 becomes 0, the position reported for
    // a device that is not an intra-oral sensor.
    EXPECT_TRUE(config.FindInstance("P1", position));
    EXPECT_EQ(0, position);
    EXPECT_FALSE(config.FindInstance("K1", position));
    // Valid positions are 0 to 3, and one past the end gives an empty text.
    EXPECT_EQ("", config.GetIntraOralInstanceID(4));
    config.SetEnableAutoSave(false);
    EXPECT_EQ(OptionOff, config.EnableAutoSave);
    EXPECT_FALSE(config.GetEnableAutoSave());
    config.SetEnableAutoSave(true);
    EXPECT_TRUE(config.GetEnableAutoSave());
}

TEST_F(InformConfigTest, TheSectionIsReadWithItsDefaultsAndWrittenBack)
{
    TInformConfig config(&manager);
    // Loaded without normalizing, so the fields show what the section and the defaults give. The
    // category name "dtNothing" is unknown on purpose and falls back to dtIntraOral.
    config.LoadFromIni(*Section("ModuleName=Sens\ndtPan=P1\nCurrentCategory=dtNothing\nEnableAutoAcquire=0\nEnableMultiImage=1"),
                       "inform;1", false);
    // The number is one more than the index in the section name: "inform;1" gives 2.
    EXPECT_EQ(2, config.Number);
    // The section has no description, so the module name stands in for it, not the text "Sens
    // sensors" that the module itself would report.
    EXPECT_EQ("Sens", config.ModuleDescription);
    EXPECT_EQ(C::dtIntraOral, config.CurrentCategory);
    // These options have three states: a missing key is OptionNotSet, 0 is OptionOff and 1 is
    // OptionOn.
    EXPECT_EQ(OptionNotSet, config.EnableAutoSave);
    EXPECT_EQ(OptionOff, config.EnableAutoAcquire);
    EXPECT_EQ(OptionOn, config.EnableMultiImage);
    EXPECT_TRUE(config.ViewLargeFilmButtons);
    EXPECT_TRUE(config.IgnoreImageScaleFactor);
    EXPECT_EQ(5000, config.Auto2DImportScanInterval);
    EXPECT_TRUE(config.Entries[3].Enabled);

    // Fills the cephalometric entry from P1, so the section written below carries both categories
    // although the one read had just dtPan.
    config.Normalize();
    config.CurrentCategory = C::dtCeph;
    TMemIniFile written("");
    config.SaveToIni(written, "inform;1");
    TInformConfig back(&manager);
    back.LoadFromIni(written, "inform;1", false);
    // Nothing follows the slashes because this load does not normalize, and the device IDs are
    // then not filled in.
    EXPECT_EQ("Sens: Pan=P1/ Ceph=P1/ | - - - -", Describe(back));
    EXPECT_EQ(C::dtCeph, back.CurrentCategory);
    EXPECT_EQ(OptionOff, back.EnableAutoSave);  // stored as off once written
    EXPECT_EQ(OptionOn, back.EnableMultiImage);

    // While the manager holds no module of that name the assignments stay as the section has them.
    TMemIniFile kept("");
    // The stored P9 has to survive a save by a configuration whose own entries are empty.
    // ModuleName is still written, and ModuleFileName is not.
    kept.WriteString("inform;0", "dtPan", "P9");
    TInformConfig missing(&manager);
    missing.ModuleName = "Missing";
    missing.SaveToIni(kept, "inform;0");
    EXPECT_EQ("P9", kept.ReadString("inform;0", "dtPan", ""));
    EXPECT_EQ("Missing", kept.ReadString("inform;0", "ModuleName", ""));
    EXPECT_FALSE(kept.ValueExists("inform;0", "ModuleFileName"));
}

TEST_F(InformConfigTest, TheBindingResolvesTheConfigurationToTheModulesDevices)
{
    TMxInformConfigRunTime binding(&manager);
    // With nothing assigned there is no module to resolve, so the refresh fails.
    EXPECT_FALSE(binding.Refresh());
    binding.Config().AssignInstance(Instance("S1"), -1);
    binding.Config().AssignInstance(Instance("S2"), -1);
    binding.Config().AssignInstance(Instance("P1"), -1);
    // An assertion, because the checks below dereference the device information that a successful
    // refresh fills in.
    ASSERT_TRUE(binding.Refresh());
    EXPECT_EQ(sens.get(), binding.Module());
    // One preparation for the module, not one for each of the three devices. The refresh that
    // failed before did not add to the count either.
    EXPECT_EQ(1, sens->prepared);
    EXPECT_EQ(Instance("S1"), binding.IntraOral()[0]);
    EXPECT_EQ(Instance("S2"), binding.IntraOral()[1]);
    EXPECT_EQ(nullptr, binding.IntraOral()[2]);
    EXPECT_EQ(Instance("P1"), binding.Devices()[2].Instance);
    EXPECT_EQ("PANCEPH", binding.Devices()[2].DeviceInfo->GetDeviceID());
    EXPECT_EQ(nullptr, binding.Devices()[3].DeviceInfo);

    // Without sensor selection only position 0 counts.
    binding.Reset();
    binding.Config().AssignInstance(Instance("L1"), -1);
    // Takes away the current position on purpose. L1 sits on a connection without sensor
    // selection, so the refresh has to come back to position 0 by itself.
    binding.Config().SetCurrentIntraOralIndex(-1);
    ASSERT_TRUE(binding.Refresh());
    EXPECT_EQ(0, binding.CurrentIntraIndex());
    EXPECT_EQ("PLAIN", binding.Devices()[0].DeviceInfo->GetDeviceID());
    EXPECT_EQ(nullptr, binding.IntraOral()[1]);

    binding.Clear();
    EXPECT_EQ(nullptr, binding.Module());
    EXPECT_EQ(nullptr, binding.Devices()[0].DeviceInfo);
}

// The tooth status of a button travels with its configuration only where the database keeps the
// X-ray settings; it needs the tooth tables.
class InformConfigToothStatusTest : public InformConfigTest {
protected:
    // The texts are activated first because the tooth tables are created from the language
    // manager. TearDown undoes the two steps in reverse order.
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        CreateToothUtilsGlb(*GlobalLangManager);
        // A numbering that names teeth differently from their stored codes, so a test can tell
        // Caption from Code.
        settings.DefToothNumberMode = tnsUniversal;
    }
    void TearDown() override
    {
        FreeToothUtilsGlb();
        GlobalLangManager->SetActive(false);
    }
    // A configuration of the manager whose storage answers Database.
    std::unique_ptr<TInformConfig> Config(bool Database)
    {
        // The configuration receives pointers to the fixture's manager and settings, so it must be
        // gone before the fixture is. The query captures Database by value, as it is called after
        // this function has returned.
        auto config = std::make_unique<TInformConfig>(&manager, &settings);
        config->SetDbXraySettingsQuery([Database] { return Database; });
        return config;
    }
    // The section Name of a configuration of "Sens", nothing else.
    static std::unique_ptr<TMemIniFile> Named(const std::string& Name)
    {
        auto ini = std::make_unique<TMemIniFile>("");
        ini->WriteString(Name, "ModuleName", "Sens");
        return ini;
    }
    static std::string Names(const TCustomIniFile& Ini)
    {
        TStringList names;
        Ini.ReadSections(names);
        std::string text;
        // Each name is followed by a space, the last one too, so a single section reads "inform;1
        // ".
        for (int i = 0; i < names.Count(); ++i) text += names[i] + " ";
        return text;
    }
    TProgramSettings settings;
    testing_support::TTempFolder folder_{"informteeth"};
};

TEST_F(InformConfigToothStatusTest, MissingSectionsGiveTheCategoryScaleFactorsInTheProgramsNumbering)
{
    std::unique_ptr<TInformConfig> config = Config(true);
    // The section holds nothing but the module name, so every tooth record checked below comes
    // from the defaults.
    config->LoadFromIni(*Named("inform;2"), "inform;2", false);
    struct Row {
        int record;
        const char* code;
        double scale;
    };
    // The records lie in one array: tooth 11 at index 0, "bwR1" at 32, then the primary teeth and
    // the other image types from their own first index. Of the rows here, PAN and CEPH alone have
    // a scale factor other than 1.0.
    for (const Row& row : {Row{FirstOtherTypeRecord + 0, "PAN", 1.3}, Row{FirstOtherTypeRecord + 1, "CEPH", 1.05},
                           Row{FirstOtherTypeRecord + 2, "OCCLU", 1.0}, Row{FirstOtherTypeRecord + 3, "OCCLL", 1.0},
                           Row{FirstOtherTypeRecord + 4, "TOMO", 1.0}, Row{FirstOtherTypeRecord + 5, "PAS", 1.0},
                           Row{0, "11", 1.0}, Row{32, "bwR1", 1.0}, Row{FirstPrimaryRecord, "51", 1.0}}) {
        SCOPED_TRACE(row.code);
        const TToothStatusRec& record = config->ToothStatus[size_t(row.record)];
        EXPECT_EQ(row.code, record.Code);
        EXPECT_DOUBLE_EQ(row.scale, record.ScaleFactor);
        EXPECT_EQ(0, record.Rotation);
        EXPECT_EQ(0, record.AcquisitionSource);
    }
    // The other image types default to no acquisition mode; teeth are named in the numbering the
    // program settings choose.
    EXPECT_EQ(1, config->ToothStatus[FirstOtherTypeRecord].AcquisitionMode);
    const std::string universal = ToothUtilsGlb->CodeName(ToothUtilsGlb->FdiIndexOf("11"), tnsUniversal);
    // Without this the caption check would prove nothing: if both numberings named the tooth "11",
    // a caption in the wrong one would pass.
    ASSERT_NE("11", universal);
    EXPECT_EQ(universal, config->ToothStatus[0].Caption);
}

TEST_F(InformConfigToothStatusTest, TheToothStatusIsWrittenUnderTheConfigurationsPrefixAndReadBack)
{
    std::unique_ptr<TInformConfig> config = Config(true);
    config->LoadFromIni(*Named("inform;2"), "inform;2", false);
    // Index 5 is tooth 16 and is stored under the key "Tooth6", as the keys count from 1.
    config->ToothStatus[5].Rotation = 2;
    config->ToothStatus[5].Caption = "Sixth";
    config->ToothStatus[FirstOtherTypeRecord].ScaleFactor = 2.5;
    config->ToothStatus[FirstOtherTypeRecord + 1].AcquisitionMode = 2;
    const std::string file = folder_.PathOf("informs.ini");
    {
        TMemIniFile ini(file);
        config->SaveToIni(ini, "inform;2");
        // Puts the contents on disk. It has to happen before Python and the second TMemIniFile
        // open the same path.
        ini.UpdateFile();
    }
    // A separate parser reads the file, so a mistake that writing and reading share cannot hide.
    // Setting optionxform to str keeps the case of the keys, and without interpolation a percent
    // sign stays plain text.
    const char* script = R"(
import configparser, sys
cp = configparser.ConfigParser(interpolation=None)
cp.optionxform = str
cp.read(sys.argv[1])
print(" ".join(sorted(cp.sections())))
print(cp["inform;2"]["ModuleName"], cp["inform2_AdultTeeth"]["Version"], len(cp["inform2_InfantTeeth"]))
print(cp["inform2_AdultTeeth"]["Tooth6"])
print(cp["inform2_ExtraImageTypes"]["PAN"])
print(cp["inform2_ExtraImageTypes"]["CEPH"])
)";
    const auto python = testing_support::RunToolCapture({"python3", "-c", script, file});
    ASSERT_EQ(0, python.ExitCode) << python.Output;
    // The section "inform;2" gives the prefix "inform2_", without the semicolon. In the record
    // lines the first number is the rotation (2 for tooth 16), the seventh the acquisition mode (1
    // for PAN, 2 for CEPH) and the third from the end the scale factor (2.5 and 1.05). The plain
    // section sorts last because "2" comes before ";".
    EXPECT_EQ("inform2_AdultTeeth inform2_ExtraImageTypes inform2_InfantTeeth inform;2\n"
              "Sens 105 25\n"
              "2 0 50 50 0 85 0 \"16\" \"\" \"Sixth\" 0 1 1 0 0\n"
              "0 0 50 50 0 85 1 \"PAN\" \"\" \"\" 0 1 2.5 0 0\n"
              "0 0 50 50 0 85 2 \"CEPH\" \"\" \"\" 0 1 1.05 0 0\n",
              python.Output);

    TMemIniFile ini(file);
    std::unique_ptr<TInformConfig> back = Config(true);
    back->LoadFromIni(ini, "inform;2", false);
    EXPECT_EQ(3, back->Number);
    EXPECT_EQ(2, back->ToothStatus[5].Rotation);
    EXPECT_EQ("Sixth", back->ToothStatus[5].Caption);
    EXPECT_DOUBLE_EQ(2.5, back->ToothStatus[FirstOtherTypeRecord].ScaleFactor);
    EXPECT_DOUBLE_EQ(1.05, back->ToothStatus[FirstOtherTypeRecord + 1].ScaleFactor);
    EXPECT_EQ(2, back->ToothStatus[FirstOtherTypeRecord + 1].AcquisitionMode);
    // Another configuration's sections are not this one's.
    std::unique_ptr<TInformConfig> other = Config(true);
    // The file has no sections for this configuration, so PAN shows the default 1.3 and not the
    // 2.5 stored for "inform;2".
    other->LoadFromIni(ini, "inform;1", false);
    EXPECT_DOUBLE_EQ(1.3, other->ToothStatus[FirstOtherTypeRecord].ScaleFactor);
}

// Without the database X-ray settings (no query, or a storage without them) the tooth status is
// neither read nor written.
TEST_F(InformConfigToothStatusTest, WithoutDatabaseXraySettingsNoToothStatusIsReadOrWritten)
{
    TMemIniFile stored("");
    stored.WriteString("inform;1", "ModuleName", "Sens");
    stored.WriteString("inform1_ExtraImageTypes", "Version", "105");
    // A valid record with a scale factor of 2.5, so there is something to read if the check for
    // database settings were skipped.
    stored.WriteString("inform1_ExtraImageTypes", "PAN", "0 0 50 50 0 85 1 \"PAN\" \"\" \"\" 0 1 2.5 0 0");
    // False leaves the query unset; true sets one that answers false. Both must behave alike.
    for (const bool query : {false, true}) {
        SCOPED_TRACE(query);
        std::unique_ptr<TInformConfig> config = query ? Config(false) : std::make_unique<TInformConfig>(&manager, &settings);
        config->LoadFromIni(stored, "inform;1", false);
        EXPECT_EQ("Sens", config->ModuleName);
        // Empty and not "PAN": the records are not even filled with defaults, unlike a load with
        // database settings.
        EXPECT_EQ("", config->ToothStatus[FirstOtherTypeRecord].Code);
        TMemIniFile written("");
        config->SaveToIni(written, "inform;1");
        EXPECT_EQ("inform;1 ", Names(written));
    }
}

}  // namespace
}  // namespace orbenta
