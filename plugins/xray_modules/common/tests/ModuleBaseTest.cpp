// The module base inside the test program, with a small vendor module of the test: what only shows
// from inside a library (disposing of modules the host still holds, the routing of message boxes,
// cloning), and the old program ini's settings.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"

namespace orbenta::MxTest {
namespace {

namespace fs = std::filesystem;
using namespace MxModuleBase;

// What the test connections were asked, kept apart from them: they may be gone when it is read.
std::vector<std::string> ConnectionEvents;

// A connection defined wholly by its constructor arguments. It reports each close to
// ConnectionEvents, which can still be read after the module has destroyed it.
class TTestConnection : public TXRayDeviceInfo {
public:
    TTestConnection(TXRayModule* Module, std::string ID, TXrayDeviceCategories Categories, std::string Lock)
        : TXRayDeviceInfo(Module), id_(std::move(ID))
    {
        // These members belong to the base class, so they are assigned in the body and not in the
        // initializer list. An empty LockName means that opening takes no lock file.
        SupportedCategories = Categories;
        LockName = std::move(Lock);
        Description = id_ + " connection";
    }
    std::string ClassDeviceID() const override { return id_; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override
    {
        // Passes on the ID, categories and lock name, so that a cloned module's connection stands
        // for the same device and the same lock file. The open state is not handed over here.
        return std::make_unique<TTestConnection>(Module, id_, SupportedCategories, LockName);
    }
    bool DoCloseConnection(bool Force) override
    {
        // Force shows in the text, so a test can tell a disposal from an ordinary close: "SENSOR
        // closed with force" against "SENSOR closed".
        ConnectionEvents.push_back(id_ + (Force ? " closed with force" : " closed"));
        return true;
    }

private:
    std::string id_;
};

class TTestInstance : public TXRayDeviceInstance {
public:
    // The ID is kept here as well as given to the base, because NewOfSameClass needs it to build
    // the twin.
    TTestInstance(TXRayModule* Module, const std::string& DeviceID)
        : TXRayDeviceInstance(Module, true, DeviceID), deviceID_(DeviceID)
    {
    }
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override
    {
        return std::make_unique<TTestInstance>(Module, deviceID_);
    }
    void InitDefaults() override {}
    // Counts the calls, so a test can tell an instance that was informed once from one that was
    // passed over.
    void DoInformSelected() override { ++InformSelectedCalls; }

    int InformSelectedCalls = 0;

private:
    std::string deviceID_;
};

// The smallest vendor module the tests need: one intra-oral connection with a lock, one panoramic
// connection without, and hooks that record or fail on demand.
class TTestModule : public TXRayModule {
public:
    TTestModule(IMxXRayModuleManager* Host, bool WithConnections = true) : TXRayModule(Host)
    {
        if (!WithConnections) return;
        // The order matters: SENSOR is device info 0, which the clone test reads by index.
        DevicesInfo.Add(std::make_unique<TTestConnection>(this, "SENSOR", CategoryBit(TXrayDeviceCategory::dtIntraOral),
                                                          "TestSensor"));
        DevicesInfo.Add(std::make_unique<TTestConnection>(this, "PAN", CategoryBit(TXrayDeviceCategory::dtPan), ""));
    }
    std::string ModuleName() const override { return "TestModule"; }
    std::string ModuleCode() const override { return "TST"; }
    // WithConnections takes its default here, so the new module comes with both connections.
    TXRayModule* NewOfSameClass(IMxXRayModuleManager* Host) const override { return new TTestModule(Host); }
    std::unique_ptr<TXRayDeviceInstance> MakeDeviceInstance(const std::string& DeviceID) override
    {
        // An ID without a connection gives null in place of an instance that would have no device.
        if (DevicesInfo.FindByDeviceID(DeviceID) == nullptr) return nullptr;
        return std::make_unique<TTestInstance>(this, DeviceID);
    }
    void LoadLegacySettings(IInformConfig*, const TCustomIniFile& Ini, const std::string& OldCode) override
    {
        // Keeps both the code passed in and a value read from the ini, which shows that the vendor
        // hook got the right file: "OLD:Cable A", or "OLD:" when the key is absent.
        LegacyCall = OldCode + ":" + Ini.ReadString("Xray", "Sensor", "");
    }
    bool DoOpen() override
    {
        // Set OpenFailure before OpenModule to make the opening throw that text; left empty, the
        // module opens.
        if (!OpenFailure.empty()) throw Exception(OpenFailure);
        return true;
    }

    std::string LegacyCall;
    std::string OpenFailure;
};

IntfPtr<IXRayModule> NewTestModule(IMxXRayModuleManager* Host, bool WithConnections = true)
{
    return IntfPtr<IXRayModule>(new TTestModule(Host, WithConnections));
}

// The cast is unchecked, so pass only modules made by NewTestModule or cloned from them. The
// reference is good for as long as some pointer holds the module.
TTestModule& ObjectOf(const IntfPtr<IXRayModule>& Module)
{
    return *static_cast<TTestModule*>(Module->GetModuleObject());
}

// Sets the library up around each test, with a recording link and host in place of the program.
class ModuleBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder_.PathOf("locks"));
        link_.LockFolder = folder_.PathOf("locks");
        InitModuleLibrary(nullptr, &link_, {});
        // The list is global and would otherwise carry events over from the test before.
        ConnectionEvents.clear();
    }
    // Runs after the test's local pointers are gone but before the members below are destroyed, so
    // the library is closed while link_ still exists.
    void TearDown() override { ExitModuleLibrary(); }

    // Declared first because config_ takes its path from it; members are destroyed in reverse, so
    // the variable is restored before the folder object goes.
    testing_support::TTempFolder folder_{"mxbase"};
    testing_support::TScopedEnv config_{"XDG_CONFIG_HOME", folder_.PathOf("config")};
    TRecordingLink link_;
    TRecordingHost host_;
};

TEST_F(ModuleBaseTest, AFreedModuleIsEmptiedButLivesUntilItsLastReference)
{
    IntfPtr<IXRayModule> module = NewTestModule(&host_);
    IntfPtr<IXRayModule> held = module;  // a reference the host still holds
    // Instances are not counted: they go with the module's contents.
    IXrayDeviceInstance* instance = module->CreateDeviceInstance("SENSOR").get();
    instance->Activate();
    // The module has to be open first; a connection of a closed module refuses to open.
    ASSERT_TRUE(module->OpenModule());
    ASSERT_TRUE(instance->GetDeviceInfo()->OpenConnection());
    const std::string lockFile = link_.LockFolder + "/TestSensor.lck";
    ASSERT_TRUE(fs::exists(lockFile));
    // Drops the calls made while opening, so whatever is recorded from here on comes from the
    // disposal.
    host_.Calls.clear();

    // Empties the module at once although two references exist. The object itself remains, which
    // is why ObjectOf can still be used on the next line.
    ObjectOf(module).Free();
    EXPECT_TRUE(ObjectOf(module).Disposed());
    // Just the open connection is asked to close, and with force; PAN was not opened and leaves no
    // event.
    EXPECT_EQ((std::vector<std::string>{"SENSOR closed with force"}), ConnectionEvents);
    EXPECT_FALSE(fs::exists(lockFile)) << "the device lock outlived its module";
    EXPECT_TRUE(host_.Calls.empty()) << "a disposed module still told the host: " << host_.Calls.front();
    // It answers as an empty module and reaches the host no more.
    EXPECT_EQ(0, held->GetDeviceInstanceCount());
    EXPECT_EQ(0, held->GetDeviceInfoCount());
    EXPECT_FALSE(held->IsModuleOpen());
    EXPECT_FALSE(held->GetCurrentDeviceInstance());
    EXPECT_FALSE(held->CreateDeviceInstance("SENSOR"));
    EXPECT_EQ(nullptr, held->GetModuleManager());
    held->SetDeviceCategory(TXrayDeviceCategory::dtPan);
    held->StopAllDevices();
    EXPECT_TRUE(host_.Calls.empty());
    module.reset();
    held.reset();  // the object goes with the last reference
}

TEST_F(ModuleBaseTest, TheLibraryDisposesOfTheModulesTheHostDidNotRelease)
{
    IntfPtr<IXRayModule> module = NewTestModule(&host_);
    module->CreateDeviceInstance("PAN");
    // The local pointer still holds the module here, so its emptying is the library's doing and
    // not that of a last release.
    ExitModuleLibrary();
    EXPECT_TRUE(ObjectOf(module).Disposed());
    EXPECT_EQ(0, module->GetDeviceInstanceCount());
    // TearDown closes the library again, so it is set up once more to keep the calls paired.
    InitModuleLibrary(nullptr, &link_, {});
}

TEST_F(ModuleBaseTest, MessageBoxesGoThroughTheModuleCreatedLast)
{
    auto show = [] { return AppMessageDlg("Sensor cable loose", TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0); };
    IntfPtr<IXRayModule> first = NewTestModule(&host_);
    show();
    EXPECT_EQ((std::vector<std::string>{"Sensor cable loose"}), link_.Messages);
    EXPECT_EQ((std::vector<int32_t>{0}), link_.MessageTypes);
    // The buttons arrive as a bit mask. OK alone is bit 2, so the mask is 1 << 2 = 4.
    EXPECT_EQ((std::vector<TConfigLinkButtons>{1u << 2}), link_.MessageButtons);

    // A module without a host shows the plain dialog; the link hears nothing.
    IntfPtr<IXRayModule> second = NewTestModule(nullptr);
    show();
    // Still one message: the count from the first call has not grown.
    EXPECT_EQ(1u, link_.Messages.size());
    // Freeing the first leaves the hook of the second in place.
    first.reset();
    show();
    EXPECT_EQ(1u, link_.Messages.size());
    second.reset();
    EXPECT_FALSE(MessageDlgHook) << "the last module left its hook behind";
}

TEST_F(ModuleBaseTest, ACloneIsIndependentAndTakesOverTheLock)
{
    IntfPtr<IXRayModule> source = NewTestModule(&host_);
    IXrayDeviceInstance* sensor = source->CreateDeviceInstance("SENSOR").get();
    IXrayDeviceInstance* pan = source->CreateDeviceInstance("PAN").get();
    // The current instance is chosen by its ID. The clone is later asked for the same ID, so
    // cloning has to keep the IDs.
    source->SetCurrentDeviceInstance(pan->GetInstanceID());
    sensor->SetDescription("Sensor 1");
    ASSERT_TRUE(source->OpenModule());
    sensor->Activate();
    ASSERT_TRUE(sensor->GetDeviceInfo()->OpenConnection());
    const std::string lockFile = link_.LockFolder + "/TestSensor.lck";

    // A second host for the clone, so that its module manager can be told from the source's.
    TRecordingHost editing;
    IntfPtr<IXRayModule> clone = source->CloneModule(&editing);
    EXPECT_EQ(&editing, clone->GetModuleManager());
    ASSERT_EQ(2, clone->GetDeviceInstanceCount());
    EXPECT_EQ(pan->GetInstanceID(), clone->GetCurrentDeviceInstance()->GetInstanceID());
    EXPECT_EQ("Sensor 1", clone->GetDeviceInstance(0)->GetDescription());
    // The open state moves with the lock: the clone's sensor connection is open and the source's
    // closed, so at no time do both count as holders.
    EXPECT_EQ(csOpened, clone->GetDeviceInfo(0)->GetConnectionState());
    EXPECT_EQ(csClosed, source->GetDeviceInfo(0)->GetConnectionState());

    IntfPtr<IXrayDeviceInstance> cloned = clone->GetDeviceInstance(0);
    EXPECT_NE(sensor, cloned.get());
    // Removes the sensor's copy, so index 0 in the clone now means the copy of pan, which the next
    // line renames. The source must still have two instances, "Sensor 1" and an unnamed pan.
    clone->DeleteDeviceInstance(cloned);
    clone->GetDeviceInstance(0)->SetDescription("changed in the clone");
    EXPECT_EQ(2, source->GetDeviceInstanceCount());
    EXPECT_EQ("Sensor 1", sensor->GetDescription());
    EXPECT_EQ("", pan->GetDescription());

    // The lock moved: the source lets nothing go, the clone releases it.
    source.reset();
    EXPECT_TRUE(fs::exists(lockFile));
    clone.reset();
    EXPECT_FALSE(fs::exists(lockFile));
}

TEST_F(ModuleBaseTest, DeletingAnInstanceTheModuleDoesNotHoldStillMarksItModified)
{
    IntfPtr<IXRayModule> module = NewTestModule(&host_);
    IntfPtr<IXRayModule> other = NewTestModule(&host_);
    IntfPtr<IXrayDeviceInstance> foreign = other->CreateDeviceInstance("PAN");
    module->SetModified(false);
    // Empties the pointer passed in, even though the instance belongs to the other module, which
    // keeps it.
    module->DeleteDeviceInstance(foreign);
    EXPECT_TRUE(module->IsModified());
    EXPECT_FALSE(foreign);
    EXPECT_EQ(1, other->GetDeviceInstanceCount());
}

TEST_F(ModuleBaseTest, ExtraImageTypesAreAcquiredByXrayOnlyWithAConnectionBeyondIntraOral)
{
    EXPECT_EQ(1, ObjectOf(NewTestModule(&host_, false)).GetDefaultAcquisitionMode());
    // The temporary pointer lives until the end of the full expression, so the reference from
    // ObjectOf is valid during the call. The PAN connection is what raises the mode from 1 to 2.
    EXPECT_EQ(2, ObjectOf(NewTestModule(&host_)).GetDefaultAcquisitionMode());
}

TEST_F(ModuleBaseTest, WhatTheVendorThrowsIsShownWithTheLibrarysName)
{
    IntfPtr<IXRayModule> module = NewTestModule(&host_);
    ObjectOf(module).OpenFailure = "sensor driver missing";
    // The exception does not reach the caller: the opening reports false, and the text goes to the
    // link as one message of type 1.
    EXPECT_FALSE(module->OpenModule());
    EXPECT_FALSE(module->IsModuleOpen());
    EXPECT_EQ((std::vector<std::string>{"Exception occurred in module '" + module->GetModuleFileName() +
                                        "' with message:\r\n\r\nsensor driver missing"}),
              link_.Messages);
    EXPECT_EQ((std::vector<int32_t>{1}), link_.MessageTypes);
    // The module base is linked into the test program here, so the module's file is the running
    // executable itself.
    EXPECT_EQ(fs::canonical("/proc/self/exe").string(), module->GetModuleFileName());
}

// A host whose selected configuration assigns the second instance to the module's category.
class TSelectingHost : public TRecordingHost {
public:
    // Two separate answers: Assigned decides which instance is told of the selection, Entry which
    // one becomes current. The test gives them different instances to keep the two effects apart.
    bool IsInstanceAssigned(IXrayDeviceInstance* Instance) override { return Instance == Assigned; }
    // Points into the host itself, so the entry can be changed between calls; without an instance
    // the answer is null.
    TInformDevice* GetInformDevice(TXrayDeviceCategory) override { return Entry.Instance ? &Entry : nullptr; }
    IXrayDeviceInstance* Assigned = nullptr;
    TInformDevice Entry;
};

TEST_F(ModuleBaseTest, SelectingAConfigurationTellsItsDevicesAndPicksTheCurrentOne)
{
    TSelectingHost host;
    IntfPtr<IXRayModule> module = NewTestModule(&host);
    IXrayDeviceInstance* first = module->CreateDeviceInstance("SENSOR").get();
    IXrayDeviceInstance* second = module->CreateDeviceInstance("SENSOR").get();
    host.Assigned = first;
    host.Entry.Instance = second;
    module->InformSelected();
    EXPECT_EQ(1, static_cast<TTestInstance*>(first->GetInstanceObject())->InformSelectedCalls);
    // The second instance becomes current without being told, as the host does not call it
    // assigned.
    EXPECT_EQ(0, static_cast<TTestInstance*>(second->GetInstanceObject())->InformSelectedCalls);
    EXPECT_EQ(second, module->GetCurrentDeviceInstance().get());
    // A configuration without a device for the category leaves the module without a current one.
    host.Entry.Instance = nullptr;
    module->InformSelected();
    EXPECT_FALSE(module->GetCurrentDeviceInstance());
}

// An input-form configuration that records what the old settings set.
class TRecordingConfig : public TStubInformConfig {
public:
    // The setters write name and value to one list, so a test sees their order too. A bool is
    // written as 0 or 1.
    void SetEnableAutoSave(bool Value) override { Set.push_back("AutoSave=" + std::to_string(Value)); }
    void SetEnableAutoAcquire(bool Value) override { Set.push_back("AutoAcquire=" + std::to_string(Value)); }
    void SetViewLargeFilmButtons(bool Value) override { Set.push_back("LargeFilm=" + std::to_string(Value)); }
    void SetViewImageSequences(bool Value) override { Set.push_back("Sequences=" + std::to_string(Value)); }
    void SetEnableMultiImage(bool Value) override { Set.push_back("MultiImage=" + std::to_string(Value)); }
    void SetBrightnessOffset(int32_t Value) override { Set.push_back("Offset=" + std::to_string(Value)); }
    std::vector<std::string> Set;
};

TEST_F(ModuleBaseTest, OldProgramIniSettingsGoToTheConfiguration)
{
    struct Row {
        const char* xray;
        std::vector<std::string> set;
    };
    // The first row is an empty section and shows the defaults: image sequences on, auto-save and
    // large buttons off, offset 0. AutoAcquire and MultiImage are missing from it because they are
    // set just when the ini names them.
    const Row rows[] = {
        {"", {"AutoSave=0", "LargeFilm=0", "Sequences=1", "Offset=0"}},
        {"AutoSave=1\r\nEnableAutoAcquire=0\r\nViewLargeFilmButtons=1\r\nViewImageSequences=0\r\n"
         "EnableMultiImage=1\r\nBrightnessOffset=-12\r\nSensor=Cable A\r\n",
         {"AutoSave=1", "AutoAcquire=0", "LargeFilm=1", "Sequences=0", "MultiImage=1", "Offset=-12"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xray);
        const std::string file = folder_.WriteFile("old.ini", std::string("[Xray]\r\n") + row.xray);
        // A fresh module and configuration for each row, so nothing recorded for one row can
        // satisfy the next.
        IntfPtr<IXRayModule> module = NewTestModule(&host_);
        TRecordingConfig config;
        module->LoadXraySettings(&config, file, "OLD");
        EXPECT_EQ(row.set, config.Set);
        // The vendor hook runs for the empty section too, and then reads an empty sensor name.
        EXPECT_EQ(std::string("OLD:") + (*row.xray != '\0' ? "Cable A" : ""), ObjectOf(module).LegacyCall);
    }
}

}  // namespace
}  // namespace orbenta::MxTest
