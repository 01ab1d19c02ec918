// The device command buffer: opening and closing modules, starting and stopping devices and
// exposures are queued as commands and executed in order by one buffer, which waits for devices
// that are still opening or closing, undoes a failed group of commands and gives up on a command
// whose device keeps it waiting too long. Owned by the module manager; modules reach it through
// IDeviceCommandController (not reference counted). Main thread only; a run started from inside a
// command returns at once, and a command added during a run is reached by that run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/interfaces/MxIntf.h"

namespace orbenta {

enum class TDeviceCommandType : uint8_t {
    ctNone,
    ctStartDevice,
    ctStopDevice,
    ctStartXray,
    ctStopXray,
    ctOpenModule,
    ctCloseModule,
    ctAppOpening,
    ctAppClosing,
    ctInformOpening,
    ctInformClosing,
    ctSimulationTrigger,
};
// "ctStartDevice" ...; the names appear in log lines.
std::string DeviceCommandTypeName(TDeviceCommandType Type);

struct TDeviceCommand {
    int32_t GroupID = 0;
    TDeviceCommandType CommandType = TDeviceCommandType::ctNone;
    IntfPtr<IXrayDeviceInstance> Instance;  // device commands
    IntfPtr<IXRayModule> Module;            // module commands
    int32_t Option = 0;                     // ctStartXray only
    int32_t XrayMode = 0;                   // ctStartXray only
    // Executed instead when a failed group is rolled back; ctNone: nothing to undo.
    TDeviceCommandType UndoType = TDeviceCommandType::ctNone;
};

// The program settings a run reads.
struct TDeviceCommandSettings {
    bool Simulate = false;            // Xray/Simulate: connections that offer it simulate
    bool DisableDigitalXray = false;  // Options/DisableDigitalXray: no connection is opened
    int32_t TimeOut = 30000;          // Xray/MxCommandTimeOut, milliseconds a command may wait
};

// What the buffer needs of the module manager besides the manager interface modules see.
class IDeviceCommandHost {
public:
    virtual IMxXRayModuleManager& Manager() = 0;
    // The module of the selected configuration; nullptr when none.
    virtual IntfPtr<IXRayModule> CurrentModule() = 0;
    // The mark that a device of the current configuration was started.
    virtual void SetDeviceStarted(bool Started) = 0;
    virtual TDeviceCommandSettings CommandSettings() = 0;

protected:
    ~IDeviceCommandHost() = default;
};

// Milliseconds of a steady clock.
using TMillisecondClock = std::function<int64_t()>;
TMillisecondClock SteadyMillisecondClock();

class TDeviceCommandController final : public IDeviceCommandController {
public:
    static constexpr int MaxCommands = 50;
    enum class TMode : uint8_t { Idle, Forward, RollingBack };

    explicit TDeviceCommandController(IDeviceCommandHost& Host, TMillisecondClock Clock = SteadyMillisecondClock());
    TDeviceCommandController(const TDeviceCommandController&) = delete;
    TDeviceCommandController& operator=(const TDeviceCommandController&) = delete;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IDeviceCommandController>(this, iid, obj);
    }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    // IDeviceCommandController: each in a new group; nothing for an empty instance.
    void AddStartDevice(IXrayDeviceInstance* Instance) override;
    void AddStopDevice(IXrayDeviceInstance* Instance) override;
    void AddStartXray(uint8_t Option, uint8_t XrayMode) override;
    void AddStopXray() override;
    bool HasPendingCommands() override { return !commands_.empty(); }
    // Lets adding run the buffer again, and runs it.
    void ExecuteCommands() override;

    // Stops StopInstance (undone by starting it again) and starts StartInstance, both in one
    // group, so that a failed start restarts the stopped device; either may be empty.
    void AddStopAndStartDevice(IXrayDeviceInstance* StopInstance, IXrayDeviceInstance* StartInstance);
    void AddOpenModule(IXRayModule* Module);
    // Stops every instance of the module whose connection is not closed (last first, each in a
    // new group), then closes the module. Nothing for an empty module.
    void AddCloseModule(IXRayModule* Module);
    void AddAppOpening(IXRayModule* Module);
    void AddAppClosing(IXRayModule* Module);
    void AddInformOpening(IXRayModule* Module);
    void AddInformClosing(IXRayModule* Module);
    void AddSimulationTrigger();

    // Executes the queued commands until the buffer is empty or a command waits for its device.
    // Called by the add operations while adding runs the buffer, and by the manager's timer.
    void Run();
    // Drops every command and returns to the idle state.
    void Clear();
    // Drops every command but the opening and closing of modules.
    void PurgeDeviceCommands();
    // A copy of Other, a buffer of another manager: instances and modules are looked up again in
    // this buffer's manager by module name and instance identifier.
    void Assign(const TDeviceCommandController& Other);
    // The type's name; for starting and stopping a device " for device " and its DeviceID; while
    // rolling back " (Rolling back)".
    std::string GetCommandText(const TDeviceCommand& Command) const;

    // Whether adding runs the buffer; the manager clears it to let commands wait for its timer.
    void SetAutoRun(bool Value) { autoRun_ = Value; }
    bool AutoRun() const { return autoRun_; }
    int CommandCount() const { return static_cast<int>(commands_.size()); }
    const TDeviceCommand& Command(int Index) const { return *commands_.at(static_cast<size_t>(Index)); }
    int CurrentIndex() const { return currentIndex_; }
    TMode Mode() const { return mode_; }
    bool Waiting() const { return waiting_; }

private:
    using TCommandPtr = std::shared_ptr<TDeviceCommand>;

    // Queues Command unless the same command is queued or the buffer is full; true when added.
    bool Add(TDeviceCommand Command, bool NewGroup);
    void RunAfterAdding();
    void Execute(TDeviceCommandType Type, const TCommandPtr& Command);
    void StartDevice(const TCommandPtr& Command);
    void StopDevice(const TCommandPtr& Command);
    void StartXray(const TDeviceCommand& Command);
    void StopXray();
    void SimulationTrigger();
    void Next();
    void Rollback();
    void LogExecuting(const TDeviceCommand& Command) const;
    // The connection's simulation when the settings let connections simulate.
    IntfPtr<IXRayDeviceSimulation> SimulationOf(IXRayDeviceInfo* Connection);
    // The connections ctStartXray, ctStopXray and the simulation trigger address: by the module's
    // trigger mode, the connection of its current category (2) or those the configuration lists (3).
    std::vector<IntfPtr<IXRayDeviceInfo>> TriggeredConnections(IXRayModule& Module, IInformConfig& Config);

    IDeviceCommandHost& host_;
    TMillisecondClock clock_;
    std::vector<TCommandPtr> commands_;
    int currentIndex_ = -1;
    bool waiting_ = false;
    // When the current command started waiting for its device (-1: it does not wait).
    int64_t waitingSince_ = -1;
    TMode mode_ = TMode::Idle;
    int32_t groupCounter_ = 0;
    int rollbackFrom_ = -1;
    int32_t rollbackGroup_ = 0;
    bool running_ = false;
    bool autoRun_ = true;
    TDeviceCommandSettings settings_;
};

}  // namespace orbenta
