// The device command buffer against scripted devices and a clock the test moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "acquisition/commands/DeviceCommandController.h"
#include "acquisition/interfaces/tests/MxStubs.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/CursorStack.h"

namespace orbenta {
namespace {

using T = TDeviceCommandType;
using TJournal = std::vector<std::string>;

// " under the hourglass" while the screen shows it.
std::string UnderCursor() { return GetScreenCursor() == crHourGlass ? " under the hourglass" : ""; }

// Answers come from public fields that a test sets, and the calls that show the course of a run go
// into the journal. The journal is held by reference, so it must outlive the module.
class TFakeModule : public MxTest::TStubModule<TFakeModule, IXRayModule> {
public:
    TFakeModule(std::string Name, TJournal& Journal) : name_(std::move(Name)), journal_(Journal) {}
    std::string GetModuleName() override { return name_; }
    bool IsModuleOpen() override { return open; }
    bool OpenModule() override
    {
        // Reports the value of opens but leaves open alone, so a module can count as open for
        // starting devices and still fail an OpenModule command.
        journal_.push_back(name_ + ".OpenModule");
        return opens;
    }
    void CloseModule() override { journal_.push_back(name_ + ".CloseModule"); }
    void AppOpening() override { journal_.push_back(name_ + ".AppOpening"); }
    uint8_t GetXrayTriggerMode() override { return trigger; }
    // The cursor is read during the call, so the entry shows whether the hourglass was up while
    // the module was being stopped.
    void StopXray() override { journal_.push_back(name_ + ".StopXray" + UnderCursor()); }
    int32_t GetDeviceInstanceCount() override { return static_cast<int32_t>(instances.size()); }
    IntfPtr<IXrayDeviceInstance> GetDeviceInstance(int32_t Index) override { return instances.at(static_cast<size_t>(Index)); }
    // Plain pointers that own nothing here. The fixture's instances_ keeps the objects alive, so
    // an entry has to leave this list before its instance is released.
    std::vector<IXrayDeviceInstance*> instances;
    bool open = true;
    bool opens = true;
    uint8_t trigger = 0;

private:
    std::string name_;
    TJournal& journal_;
};

class TFakeInstance;

// A connection whose state after opening and closing the test chooses; it can simulate an
// exposure (used only while the settings let connections simulate).
class TFakeConnection : public MxTest::TStubDeviceInfo<TFakeConnection, IXRayDeviceInfo, IXRayDeviceSimulation> {
public:
    TFakeConnection(std::string ID, TJournal& Journal) : id_(std::move(ID)), journal_(Journal) {}
    std::string GetDeviceID() override { return id_; }
    std::string GetDescription() override { return id_ + " sensor"; }
    uint8_t GetConnectionState() override { return state; }
    // Moves to the state chosen in afterOpen and reports success for csOpened alone. With
    // csOpening it returns false although nothing has failed yet, which is the case a waiting
    // start needs.
    bool OpenConnection() override
    {
        journal_.push_back(id_ + ".OpenConnection");
        state = afterOpen;
        return state == csOpened;
    }
    void CloseConnection(bool) override
    {
        journal_.push_back(id_ + ".CloseConnection");
        state = afterClose;
    }
    IntfPtr<IXrayDeviceInstance> GetActiveInstance() override;
    void SimulateStartXray(uint8_t, uint8_t) override { journal_.push_back(id_ + ".SimulateStartXray" + UnderCursor()); }
    void SimulateStopXray() override { journal_.push_back(id_ + ".SimulateStopXray" + UnderCursor()); }
    void SimulateExposure() override { journal_.push_back(id_ + ".SimulateExposure" + UnderCursor()); }

    uint8_t state = csClosed;
    uint8_t afterOpen = csOpened;
    uint8_t afterClose = csClosed;
    // Set by TFakeInstance::Activate or by the test. CloseConnection leaves it as it is, so a
    // stopped device is still the active instance of its connection when it is started again.
    IXrayDeviceInstance* active = nullptr;

private:
    std::string id_;
    TJournal& journal_;
};

class TFakeInstance : public MxTest::TStubDeviceInstance<TFakeInstance, IXrayDeviceInstance> {
public:
    TFakeInstance(std::string Name, TFakeConnection& Connection, TFakeModule& Module, TJournal& Journal)
        : name_(std::move(Name)), connection_(Connection), module_(Module), journal_(Journal)
    {
    }
    std::string GetInstanceID() override { return name_; }
    std::string GetDescription() override { return name_ + " in room 2"; }
    IntfPtr<IXRayDeviceInfo> GetDeviceInfo() override { return &connection_; }
    IntfPtr<IXRayModule> GetModule() override { return &module_; }
    void Activate() override
    {
        journal_.push_back(name_ + ".Activate");
        connection_.active = this;
    }
    bool OpenDevice() override
    {
        journal_.push_back(name_ + ".OpenDevice");
        // With opensDevice false a start ends at this step, before OpenConnection is reached.
        return opensDevice;
    }
    void SetAcquireState(uint8_t State) override { journal_.push_back(name_ + ".SetAcquireState " + std::to_string(State)); }
    bool opensDevice = true;

private:
    std::string name_;
    TFakeConnection& connection_;
    TFakeModule& module_;
    TJournal& journal_;
};

IntfPtr<IXrayDeviceInstance> TFakeConnection::GetActiveInstance() { return active; }

// Writes its notifications into the same journal as the modules and devices, so one list shows the
// order of calls across all of them.
class TRecordingManager : public MxTest::TStubModuleManager {
public:
    explicit TRecordingManager(TJournal& Journal) : journal_(Journal) {}
    void XrayFinished(IXrayDeviceInstance* Instance) override { journal_.push_back("XrayFinished " + Instance->GetInstanceID()); }
    void XrayStarted(IXrayDeviceInstance* Instance) override { journal_.push_back("XrayStarted " + Instance->GetInstanceID()); }
    void InstanceChanged(IXrayDeviceInstance* Instance) override { journal_.push_back("InstanceChanged " + Instance->GetInstanceID()); }
    bool IsAcquisitionPrepared() override { return prepared; }
    IInformConfig* GetInformDeviceList() override { return config; }
    // The category is ignored: the same instance is assigned to each one asked for.
    IntfPtr<IXrayDeviceInstance> GetAssignedInstance(TXrayDeviceCategory) override { return assigned; }

    // While this is false, stopping an exposure reaches no module or sensor. Tests that queue
    // AddStopXray and leave it false find no StopXray entry in the journal, so they look for the
    // log line instead.
    bool prepared = false;
    IInformConfig* config = nullptr;
    IXrayDeviceInstance* assigned = nullptr;

private:
    TJournal& journal_;
};

// A module manager with one module "Sens" whose devices the tests make.
class DeviceCommandControllerTest : public ::testing::Test, public IDeviceCommandHost {
protected:
    // The fixture is itself the host that the buffer calls back for the manager, the module and
    // the settings.
    IMxXRayModuleManager& Manager() override { return manager_; }
    IntfPtr<IXRayModule> CurrentModule() override { return module_; }
    void SetDeviceStarted(bool Started) override { journal.push_back(Started ? "started" : "not started"); }
    TDeviceCommandSettings CommandSettings() override { return settings; }

    // A device of the module: its connection and its instance.
    TFakeInstance& Device(const std::string& Name)
    {
        // The connection comes first because the instance keeps a reference to it. Both vectors
        // grow together, so back() of each belongs to the same device.
        connections_.emplace_back(new TFakeConnection("DEV-" + Name, journal));
        instances_.emplace_back(new TFakeInstance(Name, *connections_.back(), *module_, journal));
        module_->instances.push_back(instances_.back().get());
        return static_cast<TFakeInstance&>(*instances_.back());
    }
    // The cast holds because TFakeInstance hands out its own TFakeConnection. The reference stays
    // valid after the temporary pointer is gone, as connections_ still holds the object.
    TFakeConnection& ConnectionOf(TFakeInstance& Instance) { return static_cast<TFakeConnection&>(*Instance.GetDeviceInfo()); }
    // The journal entries that contain Part, in order.
    std::vector<std::string> Entries(const std::string& Part) const
    {
        std::vector<std::string> found;
        // Matches any part of an entry, so a search for "started" would also find "not started".
        for (const std::string& entry : journal)
            if (entry.find(Part) != std::string::npos) found.push_back(entry);
        return found;
    }
    bool Logged(const std::string& Line) const
    {
        // The whole text has to match, including an ending such as "(Rolling back)".
        const std::vector<std::string> lines = core_.LogsAt(1);
        return std::find(lines.begin(), lines.end(), Line) != lines.end();
    }

    TCoreTestDouble core_;
    // Declared before the manager and the module, which take a reference to it when they are
    // constructed.
    TJournal journal;
    TDeviceCommandSettings settings;
    // The buffer's clock, in the same unit as the settings' TimeOut. It moves when a test adds to
    // it, so no test has to sleep.
    int64_t now = 1'000'000;
    TRecordingManager manager_{journal};
    IntfPtr<TFakeModule> module_{new TFakeModule("Sens", journal)};
    std::vector<IntfPtr<TFakeConnection>> connections_;
    std::vector<IntfPtr<IXrayDeviceInstance>> instances_;
    // Last member, so that the host, the settings and the clock it was given exist before it and
    // outlive it.
    TDeviceCommandController buffer{*this, [this] { return now; }};
};

TEST_F(DeviceCommandControllerTest, TheSameCommandIsQueuedOnce)
{
    TFakeInstance& a = Device("A");
    TFakeInstance& b = Device("B");
    IntfPtr<TFakeModule> other(new TFakeModule("Other", journal));
    struct Row {
        const char* name;
        std::function<void()> second;
        // The total in the buffer, with the first stop of A included: 1 means that the second
        // command was dropped, 2 that it was added.
        int count;
    };
    // The first command of every row is: stop A.
    const Row rows[] = {
        {"stop A again", [&] { buffer.AddStopDevice(&a); }, 1},
        {"stop B", [&] { buffer.AddStopDevice(&b); }, 2},
        {"start A", [&] { buffer.AddStartDevice(&a); }, 2},
        {"stop A undone by a start", [&] { buffer.AddStopAndStartDevice(&a, nullptr); }, 2},
        {"open a module", [&] { buffer.AddOpenModule(module_.get()); }, 2},
        {"empty instance", [&] { buffer.AddStopDevice(nullptr); }, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        buffer.Clear();
        // Without this a command runs as it is added and there would be nothing left to count.
        buffer.SetAutoRun(false);
        buffer.AddStopDevice(&a);
        row.second();
        EXPECT_EQ(row.count, buffer.CommandCount());
    }
    buffer.Clear();
    buffer.SetAutoRun(false);
    // A repeat is judged by all its values and against the whole queue: (1,0) and (1,2) both stay,
    // and the second opening of module_ is dropped although the other module came in between. That
    // leaves two starts and two openings, 4 in all.
    buffer.AddStartXray(1, 0);
    buffer.AddStartXray(1, 0);
    buffer.AddStartXray(1, 2);
    buffer.AddOpenModule(module_.get());
    buffer.AddOpenModule(other.get());
    buffer.AddOpenModule(module_.get());
    EXPECT_EQ(4, buffer.CommandCount());
    EXPECT_EQ(std::vector<std::string>{}, journal);
}

TEST_F(DeviceCommandControllerTest, TheFiftyFirstCommandIsRefused)
{
    buffer.SetAutoRun(false);
    // Each option differs, so no command is dropped as a repeat and the buffer holds exactly 50.
    for (int i = 0; i < 50; ++i) buffer.AddStartXray(static_cast<uint8_t>(i), 0);
    EXPECT_FALSE(Logged("CommandController: Cannot add more commands to the xray commandbuffer, because it is full"));
    // 200 is not among the queued options 0 to 49, so the refusal can come from the full buffer
    // alone.
    buffer.AddStartXray(200, 0);
    EXPECT_TRUE(Logged("CommandController: Cannot add more commands to the xray commandbuffer, because it is full"));
    ASSERT_EQ(50, buffer.CommandCount());
    // The index counts from 0 and the groups from 1: the last command has index 49 and group 50,
    // each of these commands having a group of its own.
    EXPECT_EQ(49, buffer.Command(49).Option);
    EXPECT_EQ(50, buffer.Command(49).GroupID);
    EXPECT_TRUE(buffer.HasPendingCommands());
    // Once the buffer has run empty there is room again.
    buffer.ExecuteCommands();
    EXPECT_FALSE(buffer.HasPendingCommands());
    buffer.SetAutoRun(false);
    buffer.AddStartXray(200, 0);
    EXPECT_EQ(1, buffer.CommandCount());
}

// Stopping A to start B is one group: when B does not start, A is started again, and the groups
// after it run as queued.
TEST_F(DeviceCommandControllerTest, AFailedGroupRestartsTheStoppedDevice)
{
    TFakeInstance& a = Device("A");
    TFakeInstance& b = Device("B");
    TFakeInstance& c = Device("C");
    // A has to look started, with an open connection and itself as the active instance, so that
    // there is something to stop and later to restore.
    ConnectionOf(a).state = csOpened;
    ConnectionOf(a).active = &a;
    b.opensDevice = false;
    buffer.SetAutoRun(false);
    buffer.AddStopAndStartDevice(&a, &b);
    buffer.AddStartDevice(&c);
    // Three commands: stop A and start B in one group, start C in the next.
    ASSERT_EQ(3, buffer.CommandCount());
    EXPECT_EQ(buffer.Command(0).GroupID, buffer.Command(1).GroupID);
    EXPECT_NE(buffer.Command(1).GroupID, buffer.Command(2).GroupID);
    buffer.ExecuteCommands();
    // The restart of A has no Activate and no CloseConnection before OpenDevice, unlike the starts
    // of B and C. A is still the active instance of its connection, while theirs had none.
    const std::vector<std::string> expected = {
        "XrayStarted A", "DEV-A.CloseConnection", "XrayFinished A",                              // stop A
        "not started", "B.Activate", "DEV-B.CloseConnection", "B.OpenDevice", "XrayFinished B",  // B fails
        "not started", "A.OpenDevice", "DEV-A.OpenConnection", "InstanceChanged A", "started",   // A again
        "not started", "C.Activate", "DEV-C.CloseConnection", "C.OpenDevice", "DEV-C.OpenConnection",
        "InstanceChanged C", "started"};
    EXPECT_EQ(expected, journal);
    EXPECT_TRUE(Logged("CommandController: Rolling back"));
    // The rollback runs the stop command in reverse, so the log names ctStopDevice although A is
    // being started.
    EXPECT_TRUE(Logged("CommandController: Executing command ctStopDevice for device DEV-A (Rolling back)"));
    EXPECT_FALSE(buffer.HasPendingCommands());
    EXPECT_EQ(TDeviceCommandController::TMode::Idle, buffer.Mode());
}

// A device that stays opening keeps its command: each run tries again and nothing after it runs,
// until the time-out has passed since the command began to wait, however short each step is.
TEST_F(DeviceCommandControllerTest, ACommandStuckOpeningTimesOut)
{
    settings.TimeOut = 30000;
    TFakeInstance& d = Device("D");
    // Each try to open leaves the connection in csOpening, so the start can neither succeed nor
    // fail by itself.
    ConnectionOf(d).afterOpen = csOpening;
    buffer.AddStartDevice(&d);
    buffer.AddStopXray();
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_TRUE(buffer.Waiting());
        EXPECT_EQ(0, buffer.CurrentIndex());
        EXPECT_EQ(2, buffer.CommandCount());
        // The wait began when the command was added at 1000000, so the two passes run the buffer
        // at 1010000 and 1020000. Both lie within the 30000 allowed.
        now += 10000;
        buffer.Run();
    }
    // Adding the second command ran the buffer too.
    EXPECT_EQ(4u, Entries("DEV-D.OpenConnection").size());
    EXPECT_FALSE(Logged("CommandController: Command ctStartDevice for device DEV-D timed out"));
    // This run is at 1029999, 29999 after the wait began, and must still be a plain retry.
    now += 9999;
    buffer.Run();
    EXPECT_FALSE(Logged("CommandController: Command ctStartDevice for device DEV-D timed out"));
    // At 1030000 exactly 30000 have passed. Reaching the limit is enough, it need not be exceeded.
    // Had a retry restarted the count, 1 would have passed and the command would still wait.
    now += 1;
    buffer.Run();
    EXPECT_TRUE(Logged("CommandController: Command ctStartDevice for device DEV-D timed out"));
    // The stuck group is given up, the next one runs.
    EXPECT_TRUE(Logged("CommandController: Executing command ctStopXray"));
    EXPECT_FALSE(buffer.HasPendingCommands());
    EXPECT_FALSE(buffer.Waiting());
}

TEST_F(DeviceCommandControllerTest, AStopThatWaitsForClosingTimesOutFromItsFirstWait)
{
    settings.TimeOut = 5000;
    TFakeInstance& d = Device("D");
    ConnectionOf(d).state = csOpened;
    // Closing leaves the connection in between, so the stop has been sent but is not complete.
    ConnectionOf(d).afterClose = csClosing;
    buffer.AddStopDevice(&d);
    EXPECT_TRUE(buffer.Waiting());
    // The command ran when it was added, so its first wait began there: 4999 is one short of the
    // limit, and the next step reaches 5000.
    now += 4999;
    buffer.Run();
    // The waiting message carries the connection's description, the time-out message below its
    // bare device ID.
    EXPECT_TRUE(Logged("CommandController: waiting for device DEV-D sensor to stop"));
    EXPECT_TRUE(buffer.HasPendingCommands());
    now += 1;
    buffer.Run();
    EXPECT_TRUE(Logged("CommandController: Command ctStopDevice for device DEV-D timed out"));
    EXPECT_FALSE(buffer.HasPendingCommands());
}

TEST_F(DeviceCommandControllerTest, WhatADeviceStartEndsWithByTheConnectionState)
{
    struct Row {
        const char* name;
        uint8_t afterOpen;
        bool moduleOpen;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"opened", csOpened, true,
         {"not started", "X.Activate", "DEV-X.CloseConnection", "X.OpenDevice", "DEV-X.OpenConnection", "InstanceChanged X", "started"}},
        // Closed again after the open: idle, and the acquisition is over.
        {"closed", csClosed, true,
         {"not started", "X.Activate", "DEV-X.CloseConnection", "X.OpenDevice", "DEV-X.OpenConnection", "X.SetAcquireState 0",
          "XrayFinished X"}},
        // An error turns the command into a stop of the device.
        {"error", csError, true,
         {"not started", "X.Activate", "DEV-X.CloseConnection", "X.OpenDevice", "DEV-X.OpenConnection", "XrayStarted X",
          "DEV-X.CloseConnection", "XrayFinished X"}},
        {"module not open", csOpened, false, {"XrayFinished X"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        journal.clear();
        // A new device for each row, so neither the connection state nor the active instance of
        // the row before can change the calls.
        TFakeInstance& x = Device("X");
        ConnectionOf(x).afterOpen = row.afterOpen;
        module_->open = row.moduleOpen;
        buffer.AddStartDevice(&x);
        EXPECT_EQ(row.expected, journal);
        EXPECT_FALSE(buffer.HasPendingCommands());
        // Taken out in the reverse order of Device: first the module's plain pointer, then the
        // instance it points to, then the connection that the instance refers to.
        module_->instances.pop_back();
        instances_.pop_back();
        connections_.pop_back();
    }
    // Comes from the last row, which reports the exposure as finished without touching the device.
    EXPECT_TRUE(Logged("CommandController: Could not start device DEV-X sensor, because module Sens is not opened"));
}

TEST_F(DeviceCommandControllerTest, ExecutingAnEmptyBufferDoesNothing)
{
    buffer.ExecuteCommands();
    EXPECT_EQ(std::vector<std::string>{}, core_.LogsAt(1));
    EXPECT_EQ(TDeviceCommandController::TMode::Idle, buffer.Mode());
    // -1 stands for no current command, since 0 is a valid index.
    EXPECT_EQ(-1, buffer.CurrentIndex());
}

TEST_F(DeviceCommandControllerTest, AModuleThatDoesNotOpenSkipsTheRestOfItsGroup)
{
    TFakeInstance& a = Device("A");
    // The module still answers that it is open, so the start of A can run and the group fails at
    // OpenModule.
    module_->opens = false;
    buffer.SetAutoRun(false);
    buffer.AddStartDevice(&a);     // group 1
    buffer.AddOpenModule(module_.get());  // joins group 1
    buffer.AddAppOpening(module_.get());  // group 1 as well
    buffer.AddStopXray();          // group 2
    buffer.ExecuteCommands();
    // One entry: a module that fails to open is not tried again, unlike a connection that is still
    // opening.
    EXPECT_EQ(1u, Entries("Sens.OpenModule").size());
    EXPECT_EQ(0u, Entries("Sens.AppOpening").size());
    EXPECT_TRUE(Logged("CommandController: Executing command ctStopXray"));
    EXPECT_FALSE(buffer.HasPendingCommands());
}

TEST_F(DeviceCommandControllerTest, PurgingKeepsTheOpeningAndClosingOfModules)
{
    TFakeInstance& a = Device("A");
    ConnectionOf(a).state = csOpened;
    buffer.SetAutoRun(false);
    buffer.AddStartDevice(&a);
    buffer.AddOpenModule(module_.get());
    buffer.AddStopXray();
    buffer.AddCloseModule(module_.get());  // stops A first (its connection is open)
    // Start A, open the module, stop the exposure, then stop A and close the module from the one
    // call above. The added stop is therefore at index 3.
    ASSERT_EQ(5, buffer.CommandCount());
    EXPECT_EQ(T::ctStopDevice, buffer.Command(3).CommandType);
    buffer.PurgeDeviceCommands();
    ASSERT_EQ(2, buffer.CommandCount());
    EXPECT_EQ(T::ctOpenModule, buffer.Command(0).CommandType);
    EXPECT_EQ(T::ctCloseModule, buffer.Command(1).CommandType);
    buffer.ExecuteCommands();
    // No entry of A is left, neither from its start nor from the stop that came with closing the
    // module.
    EXPECT_EQ((std::vector<std::string>{"Sens.OpenModule", "Sens.CloseModule"}), journal);
}

// Stopping an exposure and a simulated exposure wait for the devices under the hourglass, which
// goes again when the step ends; with no exposure prepared there is nothing to wait for.
TEST_F(DeviceCommandControllerTest, ExposuresAreStoppedAndSimulatedUnderTheHourglass)
{
    // The cursors set so far, in order. The last one is what the screen shows, and an empty list
    // reads as crDefault, so UnderCursor works without a real screen.
    std::vector<TCursor> shown;
    const TScreenCursorAccess previous = SetScreenCursorAccess(
        {[&] { return shown.empty() ? crDefault : shown.back(); }, [&](TCursor Cursor) { shown.push_back(Cursor); }});
    settings.Simulate = true;
    TFakeInstance& sensor = Device("S");
    MxTest::TStubInformConfig config;
    // The manager has no device list by default. This test gives it one, and a sensor that is
    // assigned for each category.
    manager_.config = &config;
    manager_.assigned = &sensor;
    struct Row {
        const char* name;
        uint8_t trigger;
        bool prepared;
        bool simulation;  // the simulation trigger, else the stop
        TJournal expected;
    };
    const Row rows[] = {
        {"stopped by the module", 1, true, false, {"Sens.StopXray under the hourglass"}},
        {"stopped by the simulating sensor", 2, true, false, {"DEV-S.SimulateStopXray under the hourglass"}},
        {"a simulated exposure", 2, true, true, {"DEV-S.SimulateExposure under the hourglass"}},
        {"nothing prepared to stop", 1, false, false, {}},
        {"nothing prepared to simulate", 2, false, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The trigger decides who is told to stop: with 1 the module itself, with 2 the connection
        // of the assigned sensor.
        module_->trigger = row.trigger;
        manager_.prepared = row.prepared;
        journal.clear();
        shown.clear();
        // Auto-run is on, so the step has ended by the time the call returns.
        if (row.simulation) buffer.AddSimulationTrigger();
        else buffer.AddStopXray();
        EXPECT_EQ(row.expected, journal);
        // Exactly two changes, up and back down. When nothing is prepared the cursor is not
        // touched at all.
        EXPECT_EQ(row.expected.empty() ? std::vector<TCursor>{} : (std::vector<TCursor>{crHourGlass, crDefault}), shown);
        EXPECT_EQ(0, CursorStackDepth());
        EXPECT_FALSE(buffer.HasPendingCommands());
    }
    // The functions installed above refer to the local list shown, so they have to be replaced
    // before it goes out of scope.
    SetScreenCursorAccess(previous);
}

}  // namespace
}  // namespace orbenta
