/*
 * Runs X-ray device and module commands one at a time from a buffer. The Add methods append a
 * command unless it is a duplicate, then call Run if automatic running is on. Run executes the
 * command at currentIndex_, whose outcome decides what follows: Next moves on, Rollback undoes
 * earlier commands of the same group, and waiting_ leaves it current for a later Run. A slow
 * device is thus polled by repeated calls under a time-out, without blocking. Finished commands
 * stay in the buffer, where a rollback can find them, until Clear empties it.
 */
#include "acquisition/commands/DeviceCommandController.h"

#include <array>
#include <chrono>
#include <exception>

#include "foundation/base/HvxApp.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

using T = TDeviceCommandType;

void Log(const std::string& Text) { CoreLogMessage(Text, lcDevice, llInfo); }

// A command made without an UndoType keeps ctNone, which Execute answers with a plain Next: a
// rollback steps over it without doing anything.
TDeviceCommand MakeCommand(TDeviceCommandType Type, IXrayDeviceInstance* Instance = nullptr, IXRayModule* Module = nullptr,
                           TDeviceCommandType UndoType = TDeviceCommandType::ctNone)
{
    TDeviceCommand command;
    command.CommandType = Type;
    command.Instance = Instance;
    command.Module = Module;
    command.UndoType = UndoType;
    return command;
}

// GroupID is left out of the comparison on purpose of the duplicate test in Add: the new command
// has no group yet, and the same request in another group is still the same request.
bool SameCommand(const TDeviceCommand& A, const TDeviceCommand& B)
{
    // The module counts too: two modules' open commands are two commands.
    return A.CommandType == B.CommandType && A.Instance == B.Instance && A.Module == B.Module &&
           A.Option == B.Option && A.XrayMode == B.XrayMode && A.UndoType == B.UndoType;
}

std::string ModuleNameOf(IXrayDeviceInstance& Instance)
{
    const IntfPtr<IXRayModule> module = Instance.GetModule();
    return module ? module->GetModuleName() : std::string();
}

bool ModuleIsOpen(IXrayDeviceInstance& Instance)
{
    const IntfPtr<IXRayModule> module = Instance.GetModule();
    return module && module->IsModuleOpen();
}

}  // namespace

// The table is indexed by the numeric value of the type, so its order has to follow the
// enumeration. A value beyond it, such as 12, gives its number as text.
std::string DeviceCommandTypeName(TDeviceCommandType Type)
{
    static constexpr std::array<const char*, 12> names = {
        "ctNone",       "ctStartDevice", "ctStopDevice",    "ctStartXray",     "ctStopXray",
        "ctOpenModule", "ctCloseModule", "ctAppOpening",    "ctAppClosing",    "ctInformOpening",
        "ctInformClosing", "ctSimulationTrigger"};
    const auto index = static_cast<size_t>(Type);
    return index < names.size() ? names[index] : std::to_string(index);
}

// The steady clock does not jump when the system time is set, so a time-out measured with it stays
// right. Its starting point is arbitrary: only differences between two readings mean anything.
TMillisecondClock SteadyMillisecondClock()
{
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

TDeviceCommandController::TDeviceCommandController(IDeviceCommandHost& Host, TMillisecondClock Clock)
    : host_(Host), clock_(std::move(Clock))
{
}

// ---- adding ----------------------------------------------------------------------------------------

bool TDeviceCommandController::Add(TDeviceCommand Command, bool NewGroup)
{
    // Finished commands are still in the buffer during a run and count as duplicates too, as they
    // do for the limit below.
    for (const TCommandPtr& queued : commands_)
        if (SameCommand(*queued, Command)) return false;
    if (commands_.size() >= MaxCommands) {
        Log("CommandController: Cannot add more commands to the xray commandbuffer, because it is full");
        return false;
    }
    // Without NewGroup the command joins the group added last. From an empty buffer, with nothing
    // run in between, AddOpenModule gets group 0, AddStartDevice group 1, and an AddOpenModule
    // after that group 1 as well.
    if (NewGroup) ++groupCounter_;
    Command.GroupID = groupCounter_;
    auto added = std::make_shared<TDeviceCommand>(std::move(Command));
    commands_.push_back(added);
    std::string line = "CommandController: Command " + GetCommandText(*added) + " added";
    if (added->Instance) line += " (" + added->Instance->GetDescription() + ")";
    Log(line);
    return true;
}

void TDeviceCommandController::RunAfterAdding()
{
    // Called even when Add refused the command. Asking again for a start that is still waiting
    // therefore adds nothing, but gives the waiting command its next step. From inside a running
    // command Run returns at once, and the loop already active reaches the new entry.
    if (autoRun_) Run();
}

void TDeviceCommandController::AddStartDevice(IXrayDeviceInstance* Instance)
{
    if (Instance == nullptr) return;
    Add(MakeCommand(T::ctStartDevice, Instance), true);
    RunAfterAdding();
}

void TDeviceCommandController::AddStopDevice(IXrayDeviceInstance* Instance)
{
    if (Instance == nullptr) return;
    Add(MakeCommand(T::ctStopDevice, Instance), true);
    RunAfterAdding();
}

void TDeviceCommandController::AddStartXray(uint8_t Option, uint8_t XrayMode)
{
    TDeviceCommand command = MakeCommand(T::ctStartXray);
    command.Option = Option;
    command.XrayMode = XrayMode;
    Add(std::move(command), true);
    RunAfterAdding();
}

void TDeviceCommandController::AddStopXray()
{
    Add(MakeCommand(T::ctStopXray), true);
    RunAfterAdding();
}

// Pairs the two commands so that the old device comes back if the new one fails. With A stopped
// and B started in group 1, a rollback of B's start runs the undo of A's stop, which is
// ctStartDevice for A. If no stop was queued, the start opens its own group, so that it is not
// tied to unrelated earlier commands.
void TDeviceCommandController::AddStopAndStartDevice(IXrayDeviceInstance* StopInstance, IXrayDeviceInstance* StartInstance)
{
    bool stopQueued = false;
    if (StopInstance != nullptr)
        stopQueued = Add(MakeCommand(T::ctStopDevice, StopInstance, nullptr, T::ctStartDevice), true);
    if (StartInstance != nullptr) Add(MakeCommand(T::ctStartDevice, StartInstance), !stopQueued);
    RunAfterAdding();
}

void TDeviceCommandController::AddOpenModule(IXRayModule* Module)
{
    Add(MakeCommand(T::ctOpenModule, nullptr, Module), false);
    RunAfterAdding();
}

void TDeviceCommandController::AddCloseModule(IXRayModule* Module)
{
    if (Module == nullptr) return;
    // Devices that are not closed are stopped before their module is. Add is used here and not
    // AddStopDevice, so nothing runs until the close is queued too.
    for (int32_t i = Module->GetDeviceInstanceCount() - 1; i >= 0; --i) {
        const IntfPtr<IXrayDeviceInstance> instance = Module->GetDeviceInstance(i);
        if (!instance) continue;
        const IntfPtr<IXRayDeviceInfo> connection = instance->GetDeviceInfo();
        if (connection && connection->GetConnectionState() != csClosed)
            Add(MakeCommand(T::ctStopDevice, instance.get()), true);
    }
    // Joins the group of the last stop queued above. If that stop fails, its group is skipped and
    // the close with it; a failed stop in an earlier group does not keep the close from running.
    Add(MakeCommand(T::ctCloseModule, nullptr, Module), false);
    RunAfterAdding();
}

void TDeviceCommandController::AddAppOpening(IXRayModule* Module)
{
    Add(MakeCommand(T::ctAppOpening, nullptr, Module), false);
    RunAfterAdding();
}

void TDeviceCommandController::AddAppClosing(IXRayModule* Module)
{
    if (Module == nullptr) return;
    Add(MakeCommand(T::ctAppClosing, nullptr, Module), false);
    RunAfterAdding();
}

void TDeviceCommandController::AddInformOpening(IXRayModule* Module)
{
    Add(MakeCommand(T::ctInformOpening, nullptr, Module), false);
    RunAfterAdding();
}

void TDeviceCommandController::AddInformClosing(IXRayModule* Module)
{
    if (Module == nullptr) return;
    Add(MakeCommand(T::ctInformClosing, nullptr, Module), false);
    RunAfterAdding();
}

void TDeviceCommandController::AddSimulationTrigger()
{
    Add(MakeCommand(T::ctSimulationTrigger), false);
    RunAfterAdding();
}

// ---- the buffer ------------------------------------------------------------------------------------

void TDeviceCommandController::ExecuteCommands()
{
    // Also serves to poll: while a device is opening or closing, Run returns after one step, and
    // the next call here takes another.
    autoRun_ = true;
    Run();
}

void TDeviceCommandController::Clear()
{
    // May happen while a command is running. Run holds that command itself, and its loop ends
    // because the buffer is empty.
    commands_.clear();
    currentIndex_ = -1;
    mode_ = TMode::Idle;
    groupCounter_ = 0;
    waiting_ = false;
    waitingSince_ = -1;
    running_ = false;
    autoRun_ = true;
}

// Drops everything but the opening and closing of modules, and moves the current position along.
// From start A, open M, stop B, close N with stop B current, open M and close N remain and the
// index becomes 1, close N. If nothing is kept after the current command, the index lies one past
// the end, which Run treats as done.
void TDeviceCommandController::PurgeDeviceCommands()
{
    std::vector<TCommandPtr> kept;
    int current = -1;
    for (int i = 0; i < static_cast<int>(commands_.size()); ++i) {
        const TCommandPtr& command = commands_[static_cast<size_t>(i)];
        // The current command's place goes to the next command kept when it is dropped itself.
        if (i == currentIndex_) current = static_cast<int>(kept.size());
        if (command->CommandType == T::ctOpenModule || command->CommandType == T::ctCloseModule) kept.push_back(command);
    }
    commands_ = std::move(kept);
    currentIndex_ = currentIndex_ < 0 ? currentIndex_ : current;
    if (commands_.empty()) {
        currentIndex_ = -1;
        mode_ = TMode::Idle;
        groupCounter_ = 0;
        waiting_ = false;
        waitingSince_ = -1;
        running_ = false;
    }
}

// Takes over the buffer and progress of another controller that may work on a different manager.
// Instances and modules are therefore looked up again by name and ID in this host's manager and
// not shared. waitingSince_ is a reading of the other's clock, so both clocks need the same
// starting point for the time-out to hold.
void TDeviceCommandController::Assign(const TDeviceCommandController& Other)
{
    IMxXRayModuleManager& manager = host_.Manager();
    commands_.clear();
    for (const TCommandPtr& source : Other.commands_) {
        // A copy of its own, because StartDevice may change the type of a queued command, which
        // must not show up in the other buffer.
        auto copy = std::make_shared<TDeviceCommand>(*source);
        if (source->Instance)
            copy->Instance = manager.GetModuleDeviceInstance(ModuleNameOf(*source->Instance), source->Instance->GetInstanceID());
        if (source->Module) copy->Module = manager.FindModuleByName(source->Module->GetModuleName());
        commands_.push_back(std::move(copy));
    }
    currentIndex_ = Other.currentIndex_;
    waiting_ = Other.waiting_;
    waitingSince_ = Other.waitingSince_;
    mode_ = Other.mode_;
    groupCounter_ = Other.groupCounter_;
    rollbackFrom_ = Other.rollbackFrom_;
    rollbackGroup_ = Other.rollbackGroup_;
    running_ = Other.running_;
    autoRun_ = Other.autoRun_;
}

// Names the command's own type even while its undo runs; the suffix, taken from the current mode,
// is what tells the two apart in the log.
std::string TDeviceCommandController::GetCommandText(const TDeviceCommand& Command) const
{
    std::string text = DeviceCommandTypeName(Command.CommandType);
    if ((Command.CommandType == T::ctStartDevice || Command.CommandType == T::ctStopDevice) && Command.Instance) {
        const IntfPtr<IXRayDeviceInfo> connection = Command.Instance->GetDeviceInfo();
        text += " for device " + (connection ? connection->GetDeviceID() : std::string());
    }
    if (mode_ == TMode::RollingBack) text += " (Rolling back)";
    return text;
}

void TDeviceCommandController::Run()
{
    // Execution calls into modules and the host, which may come back here through an Add method;
    // the flag keeps such a call from starting a second loop on the same buffer.
    if (running_ || commands_.empty()) return;
    running_ = true;
    // Read once for each run, so a changed time-out or simulation setting applies from the next
    // one.
    settings_ = host_.CommandSettings();
    try {
        // Only an idle controller starts at 0. In the other modes the index of the earlier run is
        // kept, which is how a waiting command is taken up again.
        if (mode_ == TMode::Idle) {
            mode_ = TMode::Forward;
            currentIndex_ = 0;
        }
        while (!commands_.empty() && currentIndex_ >= 0 && currentIndex_ < static_cast<int>(commands_.size())) {
            // Held here: a command may clear the buffer while it runs.
            const TCommandPtr command = commands_[static_cast<size_t>(currentIndex_)];
            const int64_t started = clock_();
            Execute(mode_ == TMode::RollingBack ? command->UndoType : command->CommandType, command);
            // Without waiting_ the command has finished, or StartDevice has turned it into a stop
            // that the next pass executes. Only commands with an instance can wait.
            if (!command->Instance || !waiting_) continue;
            // The time-out counts from the first step that waited: a device that stays opening
            // or closing keeps each step short and would otherwise be waited for without end.
            if (waitingSince_ < 0) waitingSince_ = started;
            // With a TimeOut of 5000 and a first waiting step begun at 1000, a check at 4000
            // leaves the loop and keeps the command current, while one at 6000 gives up and rolls
            // back.
            if (clock_() - waitingSince_ < settings_.TimeOut) break;
            const IntfPtr<IXRayDeviceInfo> connection = command->Instance->GetDeviceInfo();
            Log(Format("CommandController: Command %s for device %s timed out", DeviceCommandTypeName(command->CommandType),
                       connection ? connection->GetDeviceID() : std::string()));
            Rollback();
        }
    } catch (...) {
        // A command that throws before moving on stays current, so the next Run begins with it
        // again.
        ShowErrorMsg("CommandController: " + ExceptionText(std::current_exception()));
    }
    // Skipping a rolled back group can put the index one past the last command. Next clears the
    // buffer itself when it moves forward from the last one, so that case does not get here.
    if (currentIndex_ == static_cast<int>(commands_.size())) Clear();
    autoRun_ = true;
    running_ = false;
}

void TDeviceCommandController::Next()
{
    const int count = static_cast<int>(commands_.size());
    if (mode_ == TMode::Forward) {
        if (currentIndex_ + 1 < count) ++currentIndex_;
        else Clear();
    } else if (mode_ == TMode::RollingBack) {
        // Take commands 0 and 1 in group 1 and command 2 in group 2. When 1 fails, the index goes
        // to 0, whose undo runs; the next call finds no more of group 1, returns to rollbackFrom_,
        // which is 1, and skips forward to 2. The failed command's own undo is not run, and
        // commands of its group that had not started yet are skipped.
        currentIndex_ = std::max(currentIndex_ - 1, -1);
        if (currentIndex_ < 0 || commands_[static_cast<size_t>(currentIndex_)]->GroupID != rollbackGroup_) {
            mode_ = TMode::Forward;
            currentIndex_ = rollbackFrom_;
            while (currentIndex_ >= 0 && currentIndex_ < count &&
                   commands_[static_cast<size_t>(currentIndex_)]->GroupID == rollbackGroup_)
                ++currentIndex_;
            if (currentIndex_ < 0) Clear();
        }
    } else {
        Clear();
    }
    // The next command begins with its first step and a time-out of its own.
    waiting_ = false;
    waitingSince_ = -1;
    if (currentIndex_ >= 0 && currentIndex_ < static_cast<int>(commands_.size()))
        Log("CommandController: Next Command: " + GetCommandText(*commands_[static_cast<size_t>(currentIndex_)]));
}

void TDeviceCommandController::Rollback()
{
    Log("CommandController: Rolling back");
    // Start and group are noted only for the first failure. An undo that fails in turn just lets
    // Next go one command further back, and the return point stays where it was.
    if (mode_ != TMode::RollingBack && currentIndex_ >= 0 && currentIndex_ < static_cast<int>(commands_.size())) {
        mode_ = TMode::RollingBack;
        rollbackFrom_ = currentIndex_;
        rollbackGroup_ = commands_[static_cast<size_t>(currentIndex_)]->GroupID;
    }
    Next();
}

void TDeviceCommandController::LogExecuting(const TDeviceCommand& Command) const
{
    Log("CommandController: Executing command " + GetCommandText(Command));
}

// An empty result sends the caller down the path for the real device. This happens with simulation
// off, without a connection, or when the connection does not offer the simulation interface.
IntfPtr<IXRayDeviceSimulation> TDeviceCommandController::SimulationOf(IXRayDeviceInfo* Connection)
{
    if (!settings_.Simulate || Connection == nullptr) return {};
    return Supports<IXRayDeviceSimulation>(static_cast<IInterface*>(Connection));
}

// ---- the commands ----------------------------------------------------------------------------------

void TDeviceCommandController::Execute(TDeviceCommandType Type, const TCommandPtr& Command)
{
    // Type is passed apart from the command because a rollback executes the UndoType. Each case
    // has to end in Next or Rollback, set waiting_ or change the command's type; otherwise Run
    // would repeat the same command without end.
    switch (Type) {
    case T::ctStartDevice: StartDevice(Command); return;
    case T::ctStopDevice: StopDevice(Command); return;
    case T::ctStartXray: StartXray(*Command); return;
    case T::ctStopXray:
        LogExecuting(*Command);
        StopXray();
        Next();
        return;
    case T::ctOpenModule:
        LogExecuting(*Command);
        // A missing module counts as a failed opening, and the rest of the group is skipped.
        if (Command->Module && Command->Module->OpenModule()) Next();
        else Rollback();
        return;
    case T::ctCloseModule:
        Log("CommandController: executing command " + GetCommandText(*Command));
        if (Command->Module) Command->Module->CloseModule();
        Next();
        return;
    case T::ctAppOpening:
    case T::ctAppClosing:
    case T::ctInformOpening:
    case T::ctInformClosing:
        LogExecuting(*Command);
        if (IXRayModule* module = Command->Module.get()) {
            if (Type == T::ctAppOpening) module->AppOpening();
            else if (Type == T::ctAppClosing) module->AppClosing();
            else if (Type == T::ctInformOpening) module->InformOpening();
            else module->InformClosing();
        }
        Next();
        return;
    case T::ctSimulationTrigger: {
        LogExecuting(*Command);
        // Advances whatever the trigger throws, so the buffer goes on.
        struct TAdvance {
            TDeviceCommandController& self;
            ~TAdvance() { self.Next(); }
        } advance{*this};
        SimulationTrigger();
        return;
    }
    case T::ctNone: Next(); return;
    }
    // Catches values outside the enumeration, so that such a command cannot hold up the buffer.
    Next();
}

// Runs once for each step: the first one prepares the instance, and those with waiting_ set only
// look at the connection again.
void TDeviceCommandController::StartDevice(const TCommandPtr& Command)
{
    IXrayDeviceInstance* instance = Command->Instance.get();
    const IntfPtr<IXRayDeviceInfo> connection = instance ? instance->GetDeviceInfo() : nullptr;
    if (!connection) {
        Next();
        return;
    }
    IMxXRayModuleManager& manager = host_.Manager();
    // instance is a raw pointer that is still handed to the manager after Next or Rollback, so the
    // step holds a reference of its own.
    const IntfPtr<IXrayDeviceInstance> keep(instance);
    if (!waiting_) {
        LogExecuting(*Command);
        if (!ModuleIsOpen(*instance)) {
            Log(Format("CommandController: Could not start device %s, because module %s is not opened",
                       DeviceInstanceCaption(instance), ModuleNameOf(*instance)));
            // Counts as done and not as failed: there is no rollback, so a device stopped earlier
            // in the group stays stopped.
            Next();
            manager.XrayFinished(instance);
            return;
        }
        host_.SetDeviceStarted(false);
        manager.InstanceActivated(instance);
        // The connection can belong to another instance at this point. It is closed so that the
        // opening below is made for this one.
        if (connection->GetActiveInstance().get() != instance) {
            instance->Activate();
            connection->CloseConnection(false);
        }
        if (!instance->OpenDevice()) {
            Log("CommandController: Could not set SxSettings for device");
            Rollback();
            manager.XrayFinished(instance);
            return;
        }
    }
    // Gives a close in progress one more push; if it ends in csClosed, the opening can follow
    // within the same step.
    if (connection->GetConnectionState() == csClosing) connection->CloseConnection(false);
    // No real connection is opened in simulation; the device is reported as started right away.
    if (SimulationOf(connection.get())) {
        manager.InstanceChanged(instance);
        host_.SetDeviceStarted(true);
        Next();
        return;
    }
    const uint8_t before = connection->GetConnectionState();
    if (before == csClosed || before == csOpening) {
        if (before == csClosed) {
            Log(Format("CommandController: Starting device %s: %s ", DeviceInstanceCaption(instance), ConnectionStateName(before)));
            if (const IntfPtr<IXRayModule> current = host_.CurrentModule()) current->SetCurrentDeviceInstance(instance->GetInstanceID());
        } else {
            Log(Format("CommandController: Waiting for device %s to start...: %s ", DeviceInstanceCaption(instance),
                       ConnectionStateName(before)));
        }
        // Repeated in each waiting step while the connection is opening. With DisableDigitalXray
        // set nothing is opened, so a closed connection is still csClosed below and the command
        // ends there.
        if (!settings_.DisableDigitalXray) connection->OpenConnection();
    }
    // Read again, because the opening may have changed it. Still closed means that the device did
    // not start; the buffer goes on without a rollback.
    switch (connection->GetConnectionState()) {
    case csClosed:
        instance->SetAcquireState(as_idle);
        manager.XrayFinished(instance);
        Next();
        return;
    case csOpening: waiting_ = true; return;
    case csOpened:
        manager.InstanceChanged(instance);
        host_.SetDeviceStarted(true);
        Next();
        return;
    // Which of the two types is rewritten follows the choice made in Run, so the repeated step
    // sees the change.
    default:
        // Closing, Error, and states the interface does not know: the device is stopped instead,
        // in the next step of the loop.
        (mode_ == TMode::RollingBack ? Command->UndoType : Command->CommandType) = T::ctStopDevice;
        return;
    }
}

void TDeviceCommandController::StopDevice(const TCommandPtr& Command)
{
    IXrayDeviceInstance* instance = Command->Instance.get();
    const IntfPtr<IXRayDeviceInfo> connection = instance ? instance->GetDeviceInfo() : nullptr;
    if (!connection) {
        Next();
        return;
    }
    IMxXRayModuleManager& manager = host_.Manager();
    const IntfPtr<IXrayDeviceInstance> keep(instance);
    const std::string caption = DeviceInstanceCaption(instance);
    if (waiting_) {
        Log(Format("CommandController: waiting for device %s to stop", caption));
    } else {
        LogExecuting(*Command);
        // Told on the first step only; the exits below that do not wait all report XrayFinished. A
        // module that is not open is logged, and the connection is closed all the same.
        if (ModuleIsOpen(*instance)) manager.XrayStarted(instance);
        else
            Log(Format("CommandController: Could not stop device %s, because module %s is not opened", caption,
                       ModuleNameOf(*instance)));
    }
    if (SimulationOf(connection.get())) {
        manager.XrayFinished(instance);
        Log(Format("CommandController: device %s stopped", caption));
        Next();
        return;
    }
    // Called in every step, so a connection that is still closing is asked again each time.
    connection->CloseConnection(false);
    switch (connection->GetConnectionState()) {
    case csClosed:
        manager.XrayFinished(instance);
        Log(Format("CommandController: device %s stopped", caption));
        Next();
        return;
    case csClosing: waiting_ = true; return;
    // Any other state after a close is a failure. In a stop and start pair the start shares this
    // group and is skipped, so the new device is not started while the old one could not be
    // stopped.
    default:
        manager.XrayFinished(instance);
        Log(Format("CommandController: error stopping device %s", caption));
        Rollback();
        return;
    }
}

// Chooses the connections by trigger mode: 2 gives that of the assigned instance, if there is one,
// and 3 gives those of the module's devices that Config lists. With three devices of which Config
// lists two, mode 3 returns two. Other modes return none, so the callers' loops do nothing; mode 1
// is handled by the callers through the module itself.
std::vector<IntfPtr<IXRayDeviceInfo>> TDeviceCommandController::TriggeredConnections(IXRayModule& Module, IInformConfig& Config)
{
    std::vector<IntfPtr<IXRayDeviceInfo>> connections;
    if (Module.GetXrayTriggerMode() == 2) {
        if (const IntfPtr<IXrayDeviceInstance> assigned = host_.Manager().GetAssignedInstance(Module.GetDeviceCategory()))
            if (IntfPtr<IXRayDeviceInfo> connection = assigned->GetDeviceInfo()) connections.push_back(std::move(connection));
    } else if (Module.GetXrayTriggerMode() == 3) {
        for (int32_t i = 0; i < Module.GetDeviceInfoCount(); ++i)
            if (IntfPtr<IXRayDeviceInfo> connection = Module.GetDeviceInfo(i); connection && Config.ContainsDeviceID(connection->GetDeviceID()))
                connections.push_back(std::move(connection));
    }
    return connections;
}

void TDeviceCommandController::StartXray(const TDeviceCommand& Command)
{
    LogExecuting(Command);
    const IntfPtr<IXRayModule> module = host_.CurrentModule();
    IInformConfig* config = host_.Manager().GetInformDeviceList();
    if (module && config != nullptr) {
        const auto xrayMode = static_cast<uint8_t>(Command.XrayMode);
        const auto option = static_cast<uint8_t>(Command.Option);
        const uint8_t trigger = module->GetXrayTriggerMode();
        if (trigger == 1) {
            const TXrayDeviceCategory category = module->GetDeviceCategory();
            const IntfPtr<IXrayDeviceInstance> assigned = host_.Manager().GetAssignedInstance(category);
            module->StartXray(xrayMode, category, option, assigned.get());
        }
        for (const IntfPtr<IXRayDeviceInfo>& connection : TriggeredConnections(*module, *config)) {
            // Simulation goes before the state test, since a simulated device was never opened by
            // StartDevice. A real one must be open in mode 2, while mode 3 starts it in whatever
            // state it is.
            if (const IntfPtr<IXRayDeviceSimulation> simulation = SimulationOf(connection.get()))
                simulation->SimulateStartXray(xrayMode, option);
            else if (trigger == 3 || connection->GetConnectionState() == csOpened)
                connection->StartXray(xrayMode, option);
        }
    }
    // Moves on even if nothing was triggered; this command does not roll back.
    Next();
}

// Does not advance the buffer: Execute calls Next after it. The choice of connections matches
// StartXray, so the same devices are addressed as long as assignment and configuration stay the
// same.
void TDeviceCommandController::StopXray()
{
    const IntfPtr<IXRayModule> module = host_.CurrentModule();
    IInformConfig* config = host_.Manager().GetInformDeviceList();
    if (!module || !host_.Manager().IsAcquisitionPrepared() || config == nullptr) return;
    // A device may take its time to stop the exposure.
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    const uint8_t trigger = module->GetXrayTriggerMode();
    if (trigger == 1) module->StopXray();
    for (const IntfPtr<IXRayDeviceInfo>& connection : TriggeredConnections(*module, *config)) {
        if (const IntfPtr<IXRayDeviceSimulation> simulation = SimulationOf(connection.get())) simulation->SimulateStopXray();
        else if (trigger == 3 || connection->GetConnectionState() == csOpened) connection->StopXray();
    }
}

// Reaches only connections that SimulationOf accepts, so with simulation off it has no effect on
// devices. An exception may leave it, as Execute advances the buffer in a destructor.
void TDeviceCommandController::SimulationTrigger()
{
    const IntfPtr<IXRayModule> module = host_.CurrentModule();
    IInformConfig* config = host_.Manager().GetInformDeviceList();
    if (!module || !host_.Manager().IsAcquisitionPrepared() || config == nullptr) return;
    // A simulated exposure reads and converts an image file.
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    for (const IntfPtr<IXRayDeviceInfo>& connection : TriggeredConnections(*module, *config))
        if (const IntfPtr<IXRayDeviceSimulation> simulation = SimulationOf(connection.get())) simulation->SimulateExposure();
}

}  // namespace orbenta
