/*
 * Runs the X-ray modules for the input form: it holds the modules, a fixed set of form
 * configurations with the devices bound to them, and a queue of device commands. Selecting a form
 * sets currentIndex_, currentBinding_ and currentModule_, and much of the rest works on that
 * selection or does nothing without it. Device starts and stops go through the queue, which a
 * timer tick runs after polling the selected module. Modules report back through event methods
 * that pass the call to the form's sink while one is set. Many calls into modules go through
 * Guarded, which turns exceptions into a message.
 */
#include "acquisition/manager/XRayModuleManager.h"

#include <QTimer>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iterator>

#include "acquisition/tooth/ToothStatus.h"
#include "foundation/base/HvxApp.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/O3DbSettingsConnection.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/system/LockFiles.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/ProgramSound.h"
#include "foundation/util/SystemFolders.h"
#include "imaging/core/ImageData.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr auto dtIntraOral = TXrayDeviceCategory::dtIntraOral;

// A connection that is still opening counts as in use, so pressing its button again stops it and
// does not start it a second time.
bool OpeningOrOpened(uint8_t State) { return State == csOpening || State == csOpened; }

// Compares addresses. StartDevices and StopDevices use it to queue an instance once although it
// fills several slots.
bool IsIn(const std::vector<IXrayDeviceInstance*>& List, IXrayDeviceInstance* Instance)
{
    return std::find(List.begin(), List.end(), Instance) != List.end();
}

// The path of a device's lock file. The modules receive a configuration link that names no lock
// folder, so they keep their locks in the user's private run-time folder, as this does.
std::string DeviceLockPath(const std::string& LockFileName)
{
    if (std::filesystem::path(LockFileName).is_absolute()) return LockFileName;
    return PrivateRuntimeFolder() + "/" + LockFileName;
}

// Where a module's settings go without the settings manager: "<library name>.ini" in Folder, or
// in the user's configuration folder where the modules themselves keep them.
std::string ModuleSettingsFile(const std::string& Folder, const std::string& LibraryFile)
{
    // stem() drops the folder and the extension: "/x/MxAbc.so" gives "MxAbc.ini".
    const std::string name = std::filesystem::path(LibraryFile).stem().string() + ".ini";
    if (!Folder.empty()) return IncludeTrailingPathDelimiter(Folder) + name;
    const std::string folder = SystemFolderPath(TSystemFolder::UserConfig) + "/Orbenta/modules";
    // Throws when the folder cannot be made. SaveModuleConfigsToSettings calls this inside
    // Guarded, so the user sees a message and the other modules are still saved.
    std::filesystem::create_directories(folder);
    return folder + "/" + name;
}

}  // namespace

// Settings may be null, which is tested before its values are used here. Only the pointer is kept,
// so the settings must live as long as the manager. The timer starts last, when every binding
// exists.
TMxXRayModuleManager::TMxXRayModuleManager(const TProgramSettings* Settings)
    : settings_(Settings), commands_(std::make_unique<TDeviceCommandController>(*this)), timer_(std::make_unique<QTimer>())
{
    for (size_t i = 0; i < bindings_.size(); ++i) {
        auto& binding = bindings_[i];
        binding = std::make_unique<TMxInformConfigRunTime>(this, Settings);
        // Both queries are answered at the time of the question, so a DbXraySettings source set
        // after construction is taken into account.
        binding->Config().SetDbXraySettingsQuery([this] { return DbXraySettingsOf() != nullptr; });
        binding->Config().SetToothStatusPrefixQuery([this](int32_t Index) { return ToothStatusPrefix(Index); });
        // Each configuration knows its place, also when its section does not name it.
        binding->Config().Number = static_cast<int32_t>(i) + 1;
    }
    timer_->setInterval(TimerInterval);
    // The lambda holds the bare manager pointer, which is why the destructor stops the timer
    // before anything else.
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { TimerTick(); });
    timer_->start();
}

// Takes things down from the user to the used: the ticks first, then the queued commands, then the
// bindings and the modules last, because commands and bindings refer to modules and their
// instances.
TMxXRayModuleManager::~TMxXRayModuleManager()
{
    timer_->stop();
    simulation_.Reset();
    currentBinding_ = nullptr;
    commands_->Clear();
    for (auto& binding : bindings_) binding->Clear();
    currentModule_.reset();
    modules_.clear();
}

TDeviceCommandSettings TMxXRayModuleManager::CommandSettings()
{
    TDeviceCommandSettings settings;
    // Without program settings the default values of TDeviceCommandSettings stand.
    if (settings_ != nullptr) {
        settings.Simulate = settings_->Simulate;
        settings.DisableDigitalXray = settings_->DisableDigitalXray;
        settings.TimeOut = settings_->MxCommandTimeOut;
    }
    return settings;
}

// Runs one call and tells whether it came through. An exception ends here with a message that
// starts with What, so a failing module does not break the timer tick, a loop over the modules or
// the calling form. Whatever Call did before it threw stays done; callers that need an
// all-or-nothing result must test the return value, as StartAcquisition does.
bool TMxXRayModuleManager::Guarded(const char* What, const std::function<void()>& Call)
{
    try {
        Call();
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(Format("%s: %s", What, std::string(e.what())));
    } catch (...) {
        ShowErrorMsg(Format("%s: unknown exception", What));
    }
    return false;
}

// Gives the first slot that holds Instance, so an instance in slots 1 and 4 yields 1. The answer 0
// stands for slot 0 as well as for null, no selection and an instance in no slot.
uint8_t TMxXRayModuleManager::SlotOf(IXrayDeviceInstance* Instance) const
{
    if (currentBinding_ == nullptr || Instance == nullptr) return 0;
    const TXrayDeviceArray& devices = currentBinding_->Devices();
    for (int slot = 0; slot < XrayDeviceCategoryCount; ++slot)
        if (devices[slot].Instance == Instance) return static_cast<uint8_t>(slot);
    return 0;
}

std::string TMxXRayModuleManager::ModuleLibraryPath()
{
    std::string path;
    // The path stays empty when the module throws.
    if (currentModule_) Guarded("GetModuleFileName", [&] { path = currentModule_->GetModuleFileName(); });
    return path;
}

// ---- the timer ----

void TMxXRayModuleManager::TimerTick()
{
    // One mark for the program: a module that runs a message loop inside a poll must not see
    // the next tick of any manager.
    static bool inTick = false;
    if (inTick) return;
    inTick = true;
    // Clears the mark on every way out of the tick; a mark left set would end polling and queued
    // commands for the rest of the run.
    struct TClearMark {
        ~TClearMark() { inTick = false; }
    } clearMark;
    // The copied pointer keeps the module alive during the poll, even if the poll leads to another
    // selection. Other methods copy currentModule_ for the same reason.
    if (const IntfPtr<IXRayModule> module = currentModule_) {
        Guarded("PollDevices", [&] {
            const uint8_t mode = module->GetPollMode();
            // Mode 1 polls on each tick, mode 2 only while deviceStarted_ is set and mode 3 only
            // while the module is open. With any other value the module is not polled.
            if (mode == 1 || (mode == 3 && module->IsModuleOpen()) || (mode == 2 && deviceStarted_)) module->PollDevices();
        });
    }
    // A guard of its own, so the queue still runs when the poll above threw.
    Guarded("Device commands", [&] { commands_->Run(); });
}

// ---- events of the modules ----

bool TMxXRayModuleManager::ImportImageFile(HMXBLOCK& Image, int32_t& Format, TDateTime& Date)
{
    // Without a sink the answer is false and the arguments stay as they came.
    return events_ != nullptr && events_->ImportImageFile(Image, Format, Date);
}

void TMxXRayModuleManager::DeviceStateChanged(IXrayDeviceInstance* Instance)
{
    if (Instance == nullptr) return;
    const uint8_t state = Instance->GetAcquireState();
    // Kept for SelectPort, which restarts the device only while this is set. The last state
    // reported by any device counts.
    exposeState_ = state == as_expose;
    if (events_ != nullptr) events_->DeviceStateChanged(SlotOf(Instance), Instance);
    if (state == as_idle) {
        // The stops of the devices that start with each exposure wait for the next tick.
        commands_->SetAutoRun(false);
        // Force is off, so this queues stops only for a module whose device start mode is 1.
        StopDevices(1, false);
    }
}

void TMxXRayModuleManager::DeviceAppearanceChanged(IXrayDeviceInstance* Instance)
{
    if (events_ == nullptr) return;
    const IntfPtr<IXRayDeviceInfo> connection = Instance != nullptr ? Instance->GetDeviceInfo() : nullptr;
    // The appearance may point into the connection, so the pointer above has to live as long as it
    // is used.
    const TButtonAppearance* appearance = connection ? connection->GetButtonAppearance() : nullptr;
    // Style 5: a message that comes with a sound (the image is being read from the device).
    if (appearance != nullptr && appearance->Style == 5 && settings_ != nullptr)
        PlayProgramSound(*settings_, settings_->LoadPhotoSound, false);
    events_->DeviceAppearanceChanged(SlotOf(Instance), Instance);
}

void TMxXRayModuleManager::RequestXray(IXrayDeviceInstance* Instance)
{
    if (events_ != nullptr) events_->RequestXray(Instance);
}

void TMxXRayModuleManager::RequestSaveImage(IXrayDeviceInstance* Instance)
{
    if (events_ != nullptr) events_->RequestSaveImage(Instance);
}

void TMxXRayModuleManager::XrayStarted(IXrayDeviceInstance* Instance)
{
    if (events_ != nullptr) events_->XrayStarted(Instance);
}

void TMxXRayModuleManager::XrayFinished(IXrayDeviceInstance* Instance)
{
    if (events_ != nullptr) events_->XrayFinished(Instance);
}

void TMxXRayModuleManager::DeviceDisplayNameChanged(IXrayDeviceInstance* Instance)
{
    if (events_ != nullptr) events_->DeviceDisplayNameChanged(Instance);
}

void TMxXRayModuleManager::DeviceCategoryChanged(TXrayDeviceCategory Category)
{
    if (events_ != nullptr) events_->DeviceCategoryChanged(Category);
}

void TMxXRayModuleManager::EnableInputForm(bool Enabled)
{
    if (events_ != nullptr) events_->EnableInputForm(Enabled);
}

void TMxXRayModuleManager::LoadLastSavedImages()
{
    if (events_ != nullptr) events_->LoadLastSavedImages();
}

void TMxXRayModuleManager::CancelAutoSave(IXrayDeviceInstance* Instance)
{
    if (events_ != nullptr) events_->CancelAutoSave(Instance);
}

void TMxXRayModuleManager::SetAutoSaveInterval(IXrayDeviceInstance* Instance, int32_t Interval)
{
    if (events_ != nullptr) events_->SetAutoSaveInterval(Instance, Interval);
}

void TMxXRayModuleManager::NewImage(IXrayDeviceInstance* Instance, TMxImageRecord& Record)
{
    if (events_ != nullptr) {
        // With a sink the image block goes along in Record and is not freed here.
        events_->NewImage(Instance, Record);
        return;
    }
    // Nobody takes the image, and the block is ours from this call on: freed once, and the
    // record no longer names it.
    MxBlockFree(Record.Memory);
    Record.Memory = nullptr;
}

bool TMxXRayModuleManager::GetSelectedTeeth(TXrayDeviceCategory& Category, std::string& Teeth)
{
    // Cleared first, so the caller finds no old text beside a false answer. Category is not
    // touched without a sink.
    Teeth.clear();
    return events_ != nullptr && events_->GetSelectedTeeth(Category, Teeth);
}

bool TMxXRayModuleManager::GetImageSequence(std::string& Name, std::string& Steps)
{
    Name.clear();
    Steps.clear();
    return events_ != nullptr && events_->GetImageSequence(Name, Steps);
}

void TMxXRayModuleManager::UpdateAcquireButtons()
{
    if (OnUpdateAcquireButtons) OnUpdateAcquireButtons();
}

void TMxXRayModuleManager::RefreshAcquireButtons()
{
    if (OnRefreshAcquireButtons) OnRefreshAcquireButtons();
}

bool TMxXRayModuleManager::ImportCtRecording(const std::string& CtID, const std::string& Folder)
{
    return CtViewManager != nullptr && CtViewManager->ImportCtRecording(CtID, Folder);
}

bool TMxXRayModuleManager::IsCtRecordingKnown(const std::string& CtID)
{
    return CtViewManager != nullptr && CtViewManager->IsCtRecordingKnown(CtID);
}

// ---- acquisition ----

void TMxXRayModuleManager::StartDevices(uint8_t StartMode)
{
    const IntfPtr<IXRayModule> module = currentModule_;
    // The caller names the moment and the module says which moment is its own: InformOpening
    // passes 0, StartAcquisition passes 1 and 2. If the two differ, nothing is queued.
    if (!module || currentBinding_ == nullptr || StartMode != module->GetDeviceStartMode()) return;
    const TXrayDeviceArray& devices = currentBinding_->Devices();
    const TInformConfig& config = currentBinding_->Config();
    if (module->GetUsesAllDevices()) {
        std::vector<IXrayDeviceInstance*> started;
        for (int slot = 0; slot < XrayDeviceCategoryCount; ++slot) {
            IXrayDeviceInstance* instance = devices[slot].Instance;
            // An instance can fill several slots, for example 0 and 3, and is queued once. A
            // disabled slot is passed over before the instance is noted, so an enabled slot
            // further on still starts it.
            if (instance == nullptr || !config.Entries[slot].Enabled || IsIn(started, instance)) continue;
            started.push_back(instance);
            commands_->AddStartDevice(instance);
        }
        return;
    }
    // A module that does not use all devices gets only the slot of its present category. The
    // category comes from the module, so it is checked before it serves as an array index.
    const int slot = static_cast<int>(module->GetDeviceCategory());
    if (slot < 0 || slot >= XrayDeviceCategoryCount) return;
    if (devices[slot].Instance != nullptr && config.Entries[slot].Enabled) commands_->AddStartDevice(devices[slot].Instance);
}

// Goes by the connection state and not by the Enabled flag that StartDevices looks at, so a device
// whose slot was disabled after the start is still stopped. Force leaves out the comparison of the
// start mode; the module and the binding are needed in any case.
void TMxXRayModuleManager::StopDevices(uint8_t StartMode, bool Force)
{
    const IntfPtr<IXRayModule> module = currentModule_;
    if (!module || currentBinding_ == nullptr) return;
    if (StartMode != module->GetDeviceStartMode() && !Force) return;
    const TXrayDeviceArray& devices = currentBinding_->Devices();
    // Opening and closing connections count as not closed, so a device that is just opening gets
    // its stop too.
    auto notClosed = [](const TInformDevice& Device) {
        return Device.Instance != nullptr && Device.DeviceInfo != nullptr && Device.DeviceInfo->GetConnectionState() != csClosed;
    };
    if (module->GetUsesAllDevices()) {
        std::vector<IXrayDeviceInstance*> stopped;
        for (const TInformDevice& device : devices) {
            if (!notClosed(device) || IsIn(stopped, device.Instance)) continue;
            stopped.push_back(device.Instance);
            commands_->AddStopDevice(device.Instance);
        }
        return;
    }
    const int slot = static_cast<int>(module->GetDeviceCategory());
    if (slot >= 0 && slot < XrayDeviceCategoryCount && notClosed(devices[slot])) commands_->AddStopDevice(devices[slot].Instance);
}

// Puts an exposure into the queue in the order it has to run: open the module where needed, start
// the devices, start the X-ray. PrepareXray is called directly before that, and if it throws
// nothing is queued.
void TMxXRayModuleManager::StartAcquisition(uint8_t XrayMode, uint8_t Option)
{
    const IntfPtr<IXRayModule> module = currentModule_;
    if (!module) return;
    if (!Guarded("PrepareXray", [&] { module->PrepareXray(); })) return;
    // A closed module is acceptable only in open mode 2, where it is opened for the exposure. In
    // every other mode a closed module ends the attempt without a message.
    if (module->GetModuleOpenMode() == 2 && !module->IsModuleOpen()) commands_->AddOpenModule(module.get());
    else if (!module->IsModuleOpen()) return;
    // The module has one start mode, so at most one of these two calls queues anything. Mode 0
    // devices were already started by InformOpening.
    StartDevices(1);
    StartDevices(2);
    commands_->AddStartXray(Option, XrayMode);
}

void TMxXRayModuleManager::StopAcquisition()
{
    const IntfPtr<IXRayModule> module = currentModule_;
    if (!module) return;
    // Named so that it lives to the end of the method; an unnamed temporary would be released at
    // once.
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    // The X-ray stop is queued in any case, the device stops only when devices were started.
    commands_->AddStopXray();
    if (!deviceStarted_) return;
    StopDevices(1, false);
    // Polling in mode 2 depends on this flag, so it is cleared only when the module counts no open
    // connection any more.
    if (module->GetOpenConnectionCount() == 0) deviceStarted_ = false;
}

void TMxXRayModuleManager::TriggerSimulation()
{
    if (settings_ != nullptr && settings_->Simulate && currentModule_) commands_->AddSimulationTrigger();
}

// ---- the selected configuration ----

int32_t TMxXRayModuleManager::GetIntraOralIndex(IXrayDeviceInstance* Instance)
{
    if (currentBinding_ == nullptr || Instance == nullptr) return -1;
    const TIntraOralDeviceArray& intraOral = currentBinding_->IntraOral();
    for (int p = 0; p < 4; ++p)
        if (intraOral[p] == Instance) return p;
    return -1;
}

bool TMxXRayModuleManager::IsInstanceAssigned(IXrayDeviceInstance* Instance)
{
    if (currentBinding_ == nullptr || Instance == nullptr) return false;
    for (const TInformDevice& device : currentBinding_->Devices())
        if (device.Instance == Instance) return true;
    return false;
}

TInformDevice* TMxXRayModuleManager::GetInformDevice(TXrayDeviceCategory Category)
{
    return currentBinding_ != nullptr ? currentBinding_->Slot(static_cast<int>(Category)) : nullptr;
}

void TMxXRayModuleManager::CloseConfigDialogs()
{
    if (events_ != nullptr) events_->FinishDeviceConfigEdit();
    Guarded("CloseConfigDialogs", [&] {
        if (currentModule_ && currentModule_->IsModuleConfigDialogOpen()) currentModule_->CloseModuleConfigDialog();
        if (currentBinding_ != nullptr)
            for (const TInformDevice& device : currentBinding_->Devices())
                if (device.Instance != nullptr && device.Instance->IsConfigDialogOpen()) device.Instance->CloseConfigDialog();
    });
    // Comes last, so that device commands queued while the dialogs were closing are dropped as
    // well.
    commands_->PurgeDeviceCommands();
}

// Binds the devices to the selected form and copies their IDs into its configuration, so that a
// later save writes the devices in use. The IDs are taken from the binding after SetDevices, not
// from the arguments; an empty slot gets empty IDs. The sink is told at the end even when no form
// is selected, so that the input form can show that too.
void TMxXRayModuleManager::SetInformDevices(const TXrayDeviceArray& Devices, const TIntraOralDeviceArray& IntraOral)
{
    // Reset before the check, so a selection without a module does not keep the flag of the form
    // before it. One connection that offers the simulation interface is enough to set it again.
    anySimulation_ = false;
    if (currentModule_ && currentBinding_ != nullptr) {
        Guarded("SetInformDevices", [&] {
            TMxInformConfigRunTime& binding = *currentBinding_;
            binding.SetDevices(Devices, IntraOral);
            const TXrayDeviceArray& devices = binding.Devices();
            const TIntraOralDeviceArray& intraOral = binding.IntraOral();
            // -1 while slot 0 holds none of the intra-oral sensors: then any of them can be picked.
            binding.SetCurrentIntraIndex(GetIntraOralIndex(devices[0].Instance));
            TInformConfig& config = binding.Config();
            for (int p = 0; p < 4; ++p) config.IntraOralIDs[p] = intraOral[p] != nullptr ? intraOral[p]->GetInstanceID() : "";
            for (int slot = 0; slot < XrayDeviceCategoryCount; ++slot) {
                TInformConfigEntry& entry = config.Entries[slot];
                entry.InstanceID = devices[slot].Instance != nullptr ? devices[slot].Instance->GetInstanceID() : "";
                entry.DeviceID = devices[slot].DeviceInfo != nullptr ? devices[slot].DeviceInfo->GetDeviceID() : "";
                if (devices[slot].DeviceInfo != nullptr && Supports<IXRayDeviceSimulation>(devices[slot].DeviceInfo))
                    anySimulation_ = true;
            }
        });
    }
    if (events_ != nullptr) events_->InformDevicesChanged();
}

// Every slot that uses the connection of Instance switches to it: with the connection in slots 0
// and 2, both name Instance afterwards. A change of slot 0 also moves the sensor index, which
// becomes -1 when Instance is none of the four sensors. Slots on other connections stay as they
// are.
void TMxXRayModuleManager::InstanceActivated(IXrayDeviceInstance* Instance)
{
    if (currentBinding_ != nullptr && Instance != nullptr) {
        const IntfPtr<IXRayDeviceInfo> connection = Instance->GetDeviceInfo();
        for (int slot = 0; slot < XrayDeviceCategoryCount; ++slot) {
            if (!connection || currentBinding_->Devices()[slot].DeviceInfo != connection.get()) continue;
            currentBinding_->SetSlotInstance(slot, Instance);
            if (slot == 0) currentBinding_->SetCurrentIntraIndex(GetIntraOralIndex(Instance));
        }
    }
    if (events_ != nullptr) events_->InstanceActivated(Instance);
}

// Narrower than InstanceActivated: only slot 0 follows, only while the module works in the
// intra-oral category and only when Instance belongs to the connection already in that slot. The
// sensor index is not set here.
void TMxXRayModuleManager::InstanceChanged(IXrayDeviceInstance* Instance)
{
    if (currentModule_ && currentBinding_ != nullptr && Instance != nullptr &&
        currentModule_->GetDeviceCategory() == dtIntraOral) {
        const IntfPtr<IXRayDeviceInfo> connection = Instance->GetDeviceInfo();
        if (connection && currentBinding_->Devices()[0].DeviceInfo == connection.get())
            currentBinding_->SetSlotInstance(0, Instance);
    }
    if (events_ != nullptr) events_->InstanceChanged(Instance);
}

// Takes the instance out of all forms and not only the selected one, so that no configuration
// keeps its ID and no binding its pointer. It has to run while the instance still exists, because
// the ID and the connection are read from it.
void TMxXRayModuleManager::InstanceDeleted(IXrayDeviceInstance* Instance)
{
    if (Instance == nullptr) return;
    const std::string id = Instance->GetInstanceID();
    const IntfPtr<IXRayDeviceInfo> connection = Instance->GetDeviceInfo();
    const bool intraOral = connection && (connection->GetSupportedCategories() & CategoryBit(dtIntraOral)) != 0;
    for (auto& binding : bindings_) {
        TInformConfig& config = binding->Config();
        // The test for an empty ID matters: it would match the unused entries and wipe their
        // DeviceID as well.
        for (TInformConfigEntry& entry : config.Entries)
            if (!id.empty() && entry.InstanceID == id) {
                entry.InstanceID.clear();
                entry.DeviceID.clear();
            }
        if (intraOral)
            for (std::string& intraOralID : config.IntraOralIDs)
                if (!id.empty() && intraOralID == id) intraOralID.clear();
        binding->RemoveInstance(Instance);
    }
}

IntfPtr<IXrayDeviceInstance> TMxXRayModuleManager::FindAssignedInstanceByDeviceID(const std::string& DeviceID)
{
    if (currentBinding_ == nullptr) return {};
    // When two slots carry the same device ID, the lower slot wins.
    for (const TInformDevice& device : currentBinding_->Devices())
        if (device.DeviceInfo != nullptr && device.Instance != nullptr && device.DeviceInfo->GetDeviceID() == DeviceID)
            return device.Instance;
    return {};
}

IntfPtr<IXrayDeviceInstance> TMxXRayModuleManager::GetAssignedInstance(TXrayDeviceCategory Category)
{
    const TInformDevice* device = GetInformDevice(Category);
    // An instance without its connection counts as not assigned.
    if (device == nullptr || device->DeviceInfo == nullptr) return {};
    return device->Instance;
}

IInformConfig* TMxXRayModuleManager::GetInformDeviceList()
{
    return currentBinding_ != nullptr ? &currentBinding_->Config() : nullptr;
}

IInformConfig* TMxXRayModuleManager::GetInformDeviceListOf(int32_t Index)
{
    return Index >= 0 && Index < InformCount ? &GetInformConfig(Index) : nullptr;
}

TInformConfig* TMxXRayModuleManager::GetCurrentInformConfig()
{
    return currentBinding_ != nullptr ? &currentBinding_->Config() : nullptr;
}

IntfPtr<IXrayDeviceInstance> TMxXRayModuleManager::GetModuleDeviceInstance(const std::string& ModuleName,
                                                                           const std::string& InstanceID)
{
    if (ModuleName.empty() || InstanceID.empty()) return {};
    const IntfPtr<IXRayModule> module = FindModuleByName(ModuleName);
    if (!module) return {};
    IntfPtr<IXrayDeviceInstance> instance = module->GetDeviceInstanceByID(InstanceID);
    // The module's answer is checked: an instance with another ID is treated as not found.
    if (instance && instance->GetInstanceID() != InstanceID) return {};
    return instance;
}

// Compares with exact letter case, unlike the searches by file name and by code. The name has to
// be spelled as the module itself reports it.
IntfPtr<IXRayModule> TMxXRayModuleManager::FindModuleByName(const std::string& Name)
{
    for (const IntfPtr<IXRayModule>& module : modules_)
        if (module->GetModuleName() == Name) return module;
    return {};
}

// Looks for the first form that could take Instance; the result and Position are both -1 when none
// can. A form without a module takes any device at position 0. A form of the same module must have
// a free slot for the device's categories and, for a device with sensor selection, also an empty
// sensor place: with places 0 and 1 taken, Position is 2. Forms are tried in order, so an empty
// form 0 is chosen before a partly filled form 1 of the same module. Nothing is assigned here.
int32_t TMxXRayModuleManager::FindFreeInformSlot(IXrayDeviceInstance* Instance, int32_t& Position)
{
    Position = -1;
    const IntfPtr<IXRayDeviceInfo> connection = Instance != nullptr ? Instance->GetDeviceInfo() : nullptr;
    if (!connection) return -1;
    const IntfPtr<IXRayModule> module = Instance->GetModule();
    const std::string moduleName = module ? module->GetModuleName() : std::string();
    const TXrayDeviceCategories categories = connection->GetSupportedCategories();
    const bool sensorSelection = (categories & CategoryBit(dtIntraOral)) != 0 && connection->SupportsSensorSelection();
    for (int i = 0; i < InformCount; ++i) {
        TInformConfig& config = GetInformConfig(i);
        if (config.ModuleName.empty()) {
            Position = 0;
            return i;
        }
        if (!SameText(config.ModuleName, moduleName) || !config.HasFreeSlotFor(categories)) continue;
        if (!sensorSelection) {
            Position = 0;
            return i;
        }
        for (int p = 0; p < 4; ++p)
            if (config.IntraOralIDs[p].empty()) {
                Position = p;
                return i;
            }
    }
    return -1;
}

void TMxXRayModuleManager::GetInstanceAssignments(IXrayDeviceInstance* Instance, TInstanceAssignments& Assignments)
{
    // Reset first, so a null instance and forms that do not hold it come back as not assigned.
    for (TInstanceAssignment& assignment : Assignments) assignment = {};
    if (Instance == nullptr) return;
    const std::string id = Instance->GetInstanceID();
    for (int i = 0; i < InformCount; ++i) {
        int32_t position = 0;
        if (GetInformConfig(i).FindInstance(id, position)) Assignments[i] = {true, position};
    }
}

// The counterpart of GetInstanceAssignments. Each form is brought in line: an entry that is not
// marked as assigned removes the instance from its form, so the caller must pass the full array
// and not only the changes. Only the configurations are addressed; no binding is refreshed here.
void TMxXRayModuleManager::SetInstanceAssignments(IXrayDeviceInstance* Instance, const TInstanceAssignments& Assignments)
{
    if (Instance == nullptr) return;
    for (int i = 0; i < InformCount; ++i) {
        if (Assignments[i].Assigned) GetInformConfig(i).AssignInstance(Instance, Assignments[i].Position);
        else GetInformConfig(i).RemoveInstance(Instance->GetInstanceID());
    }
}

bool TMxXRayModuleManager::FindInformConfig(const std::string& ModuleName, const std::string& DeviceID, int32_t& Index)
{
    for (int i = 0; i < InformCount; ++i) {
        TInformConfig& config = GetInformConfig(i);
        if (SameText(config.ModuleName, ModuleName) && config.HasEnabledDeviceID(DeviceID)) {
            // Index is written only on success; after false it still has the caller's value.
            Index = i;
            return true;
        }
    }
    return false;
}

// ---- simulation ----

void TMxXRayModuleManager::TellOfEmptySimulationFolder()
{
    // A simulated exposure then brings nothing; the user is told where its images belong.
    const std::string folder = simulation_.TakeEmptyFileFolder();
    // An empty name means there is nothing to report.
    if (folder.empty()) return;
    LogDevice("No simulation file in directory: " + folder, llInfo);
    ShowWarningMsg(Format("No simulated image: the simulation folder %s holds no image file (*.tif, *.dcm).", folder));
}

void* TMxXRayModuleManager::LoadSimulationImage()
{
    if (!currentModule_) return nullptr;
    // release() gives the image away: from here on the caller has to free it.
    void* image = simulation_.LoadNextImage(ModuleLibraryPath()).release();
    TellOfEmptySimulationFolder();
    return image;
}

void* TMxXRayModuleManager::GetSimulationImageData(bool Invert, bool FlipVertical, TMxSimulationImageInfo& Info)
{
    if (!currentModule_) return nullptr;
    void* pixels = simulation_.NextImageData(ModuleLibraryPath(), Invert, FlipVertical, Info);
    TellOfEmptySimulationFolder();
    return pixels;
}

void TMxXRayModuleManager::GetNextSimulationFile(std::string& FileName)
{
    FileName = currentModule_ ? simulation_.NextFile(ModuleLibraryPath()) : std::string();
    TellOfEmptySimulationFolder();
}

void TMxXRayModuleManager::GetNextSimulationCt(std::string& Folder)
{
    Folder = currentModule_ ? simulation_.NextCt(ModuleLibraryPath()) : std::string();
}

// ---- modules ----

void TMxXRayModuleManager::AddModule(const IntfPtr<IXRayModule>& Module, TMxModuleInfo&) { AddModule(Module); }

// A null pointer is dropped, as after a failed clone in Assign. The loops over modules_ call each
// module without a null test and rely on this.
void TMxXRayModuleManager::AddModule(const IntfPtr<IXRayModule>& Module)
{
    if (Module) modules_.push_back(Module);
}

// FileName comes without a folder, so the module's path is cut to its last part before the
// comparison. The result is borrowed from modules_ and must not outlive the entry there.
IXRayModule* TMxXRayModuleManager::FindModuleByFileName(const std::string& FileName) const
{
    for (const IntfPtr<IXRayModule>& module : modules_)
        if (SameText(std::filesystem::path(module->GetModuleFileName()).filename().string(), FileName)) return module.get();
    return nullptr;
}

IXRayModule* TMxXRayModuleManager::FindModuleByCode(const std::string& Code) const
{
    // An empty code would otherwise match a module that reports none.
    if (Code.empty()) return nullptr;
    for (const IntfPtr<IXRayModule>& module : modules_)
        if (SameText(module->GetModuleCode(), Code)) return module.get();
    return nullptr;
}

bool TMxXRayModuleManager::IsAnyModuleModified() const
{
    return std::any_of(modules_.begin(), modules_.end(), [](const IntfPtr<IXRayModule>& m) { return m->IsModified(); });
}

// ---- configurations ----

bool TMxXRayModuleManager::IsInformConfigured(int Index)
{
    if (Index < 0 || Index >= InformCount) return false;
    const TInformConfig& config = GetInformConfig(Index);
    // A disabled form keeps its module name but cannot be selected, so both conditions are needed.
    return config.Enabled && !config.ModuleName.empty();
}

bool TMxXRayModuleManager::IsModuleUsed(IXRayModule* Module)
{
    if (Module == nullptr) return false;
    const std::string name = Module->GetModuleName();
    for (int i = 0; i < InformCount; ++i)
        if (GetInformConfig(i).Enabled && GetInformConfig(i).ModuleName == name) return true;
    return false;
}

// The stored number counts from 1, the result from 0: a stored 3 gives 2. A number out of range, a
// form that is not configured and a missing settings manager all give 0, so the caller cannot
// conclude that form 0 is configured.
int TMxXRayModuleManager::ReadDefaultInformIndex()
{
    if (ObSettingsMgr == nullptr) return 0;
    const std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni("informs", GROUP_MXINFORMS);
    const int32_t value = ini->ReadInteger("Options", "DefaultInformIndex", 1);
    return value >= 1 && value <= InformCount && IsInformConfigured(value - 1) ? value - 1 : 0;
}

void TMxXRayModuleManager::WriteDefaultInformIndex(int Index)
{
    if (ObSettingsMgr == nullptr) return;
    const std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni("informs", GROUP_MXINFORMS);
    // Stored counting from 1, as ReadDefaultInformIndex expects it.
    ini->WriteInteger("Options", "DefaultInformIndex", Index + 1);
    ini->UpdateFile();
}

// Joins the device descriptions of a form with "; ". The text of the instance goes before that of
// its connection, and a text the caption already contains is left out ignoring case: "Pan", "pan"
// and "Ceph" give "Pan; Ceph". A text that is only part of an earlier one is left out too. The
// caption is empty for a form without a bound module, and the module description stands in when no
// device has a text.
std::string TMxXRayModuleManager::GetInformCaption(int Index)
{
    if (Index < 0 || Index >= InformCount) return {};
    TMxInformConfigRunTime& binding = *bindings_[static_cast<size_t>(Index)];
    if (binding.Module() == nullptr) return {};
    std::string caption;
    for (const TInformDevice& device : binding.Devices()) {
        if (device.Instance == nullptr) continue;
        std::string text = device.Instance->GetDescription();
        if (text.empty() && device.DeviceInfo != nullptr) text = device.DeviceInfo->GetDescription();
        if (text.empty() || AnsiUpperCase(caption).find(AnsiUpperCase(text)) != std::string::npos) continue;
        caption += (caption.empty() ? "" : "; ") + text;
    }
    return caption.empty() ? binding.Config().ModuleDescription : caption;
}

// ---- selection and devices ----

bool TMxXRayModuleManager::FindLockedDevice(int Index, std::string& Description, std::string& Owner)
{
    Description.clear();
    Owner.clear();
    if (Index < 0 || Index >= InformCount) return false;
    for (const TInformDevice& device : bindings_[static_cast<size_t>(Index)]->Devices()) {
        // Only instances with the extended interface can name a lock file; the others are passed
        // over.
        const IntfPtr<IXrayDeviceInstanceEx> instance = Supports<IXrayDeviceInstanceEx>(device.Instance);
        if (!instance || device.DeviceInfo == nullptr) continue;
        // Stays false when the module throws, so such a device does not count as locked and the
        // search goes on.
        bool held = false;
        Guarded("FindLockedDevice", [&] {
            const std::string name = instance->GetLockFileName();
            held = !name.empty() && ReadHeldLockOwner(DeviceLockPath(name), true, Owner);
        });
        if (!held) continue;
        Description = device.DeviceInfo->GetDescription();
        return true;
    }
    return false;
}

// Dialogs are closed and device commands purged while the old selection still stands, since both
// refer to its devices. Then index, binding and module change together, the devices are bound, and
// the module hears of it last, when the new devices are in place. An index that is not configured
// is still kept in currentIndex_, but with no binding and no module, and the result is false.
bool TMxXRayModuleManager::SelectInform(int Index)
{
    CloseConfigDialogs();
    currentIndex_ = Index;
    if (IsInformConfigured(Index)) {
        currentBinding_ = bindings_[static_cast<size_t>(Index)].get();
        currentModule_ = FindModuleByName(currentBinding_->Config().ModuleName);
    } else {
        currentBinding_ = nullptr;
        currentModule_.reset();
    }
    simulation_.Reset();
    // SetInformDevices writes into the binding these arrays come from, so it is given copies and
    // not references to what it changes.
    TXrayDeviceArray devices{};
    TIntraOralDeviceArray intraOral{};
    if (currentBinding_ != nullptr) {
        std::copy(std::begin(currentBinding_->Devices()), std::end(currentBinding_->Devices()), std::begin(devices));
        std::copy(std::begin(currentBinding_->IntraOral()), std::end(currentBinding_->IntraOral()), std::begin(intraOral));
    }
    SetInformDevices(devices, intraOral);
    if (const IntfPtr<IXRayModule> module = currentModule_) Guarded("InformSelected", [&] { module->InformSelected(); });
    return IsInformConfigured(Index);
}

std::vector<std::string> TMxXRayModuleManager::ListDeviceIDs()
{
    std::vector<std::string> ids;
    if (currentBinding_ == nullptr) return ids;
    for (const TInformDevice& device : currentBinding_->Devices()) {
        if (device.DeviceInfo == nullptr) continue;
        const std::string id = device.DeviceInfo->GetDeviceID();
        // A device that fills several slots is listed once, at the place of its first slot.
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    return ids;
}

TXrayDeviceCategory TMxXRayModuleManager::GetModuleCategory()
{
    return currentModule_ ? currentModule_->GetDeviceCategory() : dtIntraOral;
}

void TMxXRayModuleManager::SetModuleCategory(TXrayDeviceCategory Category)
{
    const IntfPtr<IXRayModule> module = currentModule_;
    if (!module || module->GetDeviceCategory() == Category) return;
    // Must come before the change: StopDevices finds the device to stop by the module's present
    // category and would look at the wrong slot afterwards.
    StopAcquisition();
    Guarded("SetDeviceCategory", [&] { module->SetDeviceCategory(Category); });
}

IXrayDeviceInstance* TMxXRayModuleManager::GetCurrentCategoryInstance()
{
    return currentModule_ ? GetSlotInstance(static_cast<int>(currentModule_->GetDeviceCategory())) : nullptr;
}

uint8_t TMxXRayModuleManager::GetCurrentAcquireState()
{
    IXrayDeviceInstance* instance = GetCurrentCategoryInstance();
    // Without a device in the current category the state is idle, so callers need no test of their
    // own.
    return instance != nullptr ? instance->GetAcquireState() : as_idle;
}

IXRayDeviceInfo* TMxXRayModuleManager::GetSlotDeviceInfo(int Slot)
{
    const TInformDevice* device = currentBinding_ != nullptr ? currentBinding_->Slot(Slot) : nullptr;
    return device != nullptr ? device->DeviceInfo : nullptr;
}

IXrayDeviceInstance* TMxXRayModuleManager::GetSlotInstance(int Slot)
{
    const TInformDevice* device = currentBinding_ != nullptr ? currentBinding_->Slot(Slot) : nullptr;
    return device != nullptr ? device->Instance : nullptr;
}

IXrayDeviceInstance* TMxXRayModuleManager::GetIntraOralInstance(int Position)
{
    if (currentBinding_ == nullptr || Position < 0 || Position >= 4) return nullptr;
    return currentBinding_->IntraOral()[Position];
}

IntfPtr<IToothStatus> TMxXRayModuleManager::GetModuleToothStatus()
{
    return currentModule_ ? currentModule_->GetToothStatus() : nullptr;
}

IntfPtr<IXRayDeviceInfo> TMxXRayModuleManager::FindDeviceInfoByNumber(int32_t Number)
{
    return currentModule_ ? currentModule_->GetDeviceInfoByNumber(Number) : nullptr;
}

IXRayDeviceInfo* TMxXRayModuleManager::FindConnectionByDescription(const std::string& Description)
{
    if (currentBinding_ == nullptr) return nullptr;
    for (const TInformDevice& device : currentBinding_->Devices())
        if (device.DeviceInfo != nullptr && device.DeviceInfo->GetDescription() == Description) return device.DeviceInfo;
    return nullptr;
}

void TMxXRayModuleManager::SelectPort(int32_t Port)
{
    const IntfPtr<IXRayModule> module = currentModule_;
    if (!module) return;
    Guarded("SelectPort", [&] { module->SelectPort(Port); });
    // Only while the last reported state was an exposure is the device of slot 0 stopped and
    // started again after the port change. The stop has to enter the queue before the start.
    if (!exposeState_ || currentBinding_ == nullptr) return;
    IXrayDeviceInstance* instance = currentBinding_->Devices()[0].Instance;
    commands_->AddStopDevice(instance);
    commands_->AddStartDevice(instance);
}

void TMxXRayModuleManager::ToothSelected(int32_t Tooth)
{
    if (const IntfPtr<IXRayModule> module = currentModule_) Guarded("ToothSelected", [&] { module->ToothSelected(Tooth); });
}

void TMxXRayModuleManager::SetBrightnessOffset(int32_t Offset)
{
    if (const IntfPtr<IXRayModule> module = currentModule_)
        Guarded("SetBrightnessOffset", [&] { module->SetBrightnessOffset(Offset); });
}

// Index covers two ranges: 0 to 3 are the intra-oral sensor places, and from 4 on it is a device
// number plus 4, so 6 asks for device number 2. A sensor whose connection has no sensor ports is
// ready when it sits in slot 0, whatever the connection state. With ports it must be the active
// instance on a connection that is opening or opened. Device numbers are never ready when the
// module has start mode 1.
bool TMxXRayModuleManager::IsDeviceReady(int Index)
{
    if (!currentModule_ || currentBinding_ == nullptr || Index < 0) return false;
    if (Index < 4) {
        IXrayDeviceInstance* instance = currentBinding_->IntraOral()[Index];
        const IntfPtr<IXRayDeviceInfo> connection = instance != nullptr ? instance->GetDeviceInfo() : nullptr;
        if (!connection) return false;
        if (connection->GetSensorPortCount() == 0) return instance == currentBinding_->Devices()[0].Instance;
        return connection->GetActiveInstance().get() == instance && OpeningOrOpened(connection->GetConnectionState());
    }
    if (currentModule_->GetDeviceStartMode() == 1) return false;
    for (const TInformDevice& device : currentBinding_->Devices())
        if (device.DeviceInfo != nullptr && device.DeviceInfo->GetDeviceNumber() == Index - 4)
            return OpeningOrOpened(device.DeviceInfo->GetConnectionState());
    return false;
}

// Does two different things, depending on the connection. Without sensor ports it chooses the
// sensor at Position and saves the choice; choosing the current one again does nothing. With ports
// it works as a switch: a sensor that is ready is stopped, another one is started, and no choice
// is saved.
void TMxXRayModuleManager::SelectIntraOral(int Position)
{
    if (currentBinding_ == nullptr || Position < 0 || Position >= 4) return;
    IXrayDeviceInstance* instance = currentBinding_->IntraOral()[Position];
    const IntfPtr<IXRayDeviceInfo> connection = instance != nullptr ? instance->GetDeviceInfo() : nullptr;
    if (!connection) return;
    // Keeps the instance alive while the slot and the category change below.
    const IntfPtr<IXrayDeviceInstance> keep(instance);
    IXRayDeviceInfo* slotConnection = currentBinding_->Devices()[0].DeviceInfo;
    // Read before slot 0 is changed, because both ways below decide by the state the slot had on
    // entry.
    const uint8_t slotState = slotConnection != nullptr ? slotConnection->GetConnectionState() : csClosed;
    if (connection->GetSensorPortCount() == 0) {
        if (Position == currentBinding_->CurrentIntraIndex()) return;
        // With the old device closed or closing the slot can be switched at once. Otherwise the
        // stop of the active sensor and the start of the new one go out as one command, and slot 0
        // is not changed here.
        if (slotState == csClosed || slotState == csClosing) {
            currentBinding_->SetCurrentIntraIndex(Position);
            currentBinding_->SetSlotInstance(0, instance);
        } else {
            commands_->AddStopAndStartDevice(connection->GetActiveInstance().get(), instance);
        }
        currentBinding_->Config().SetCurrentIntraOralIndex(Position);
        SaveInformConfigs();
        return;
    }
    SetModuleCategory(dtIntraOral);
    currentBinding_->SetSlotInstance(0, instance);
    // While the connection is between two states nothing is queued; slot 0 names the new sensor
    // all the same.
    if (slotState == csOpening || slotState == csClosing) return;
    const IntfPtr<IXrayDeviceInstance> active = connection->GetActiveInstance();
    if (IsDeviceReady(Position)) {
        if (active.get() == instance) commands_->AddStopDevice(instance);
        else commands_->AddStopAndStartDevice(active.get(), instance);
    } else {
        commands_->AddStartDevice(instance);
    }
}

// Instance and Index must mean the same device: Index decides whether to stop or to start, and the
// command goes to Instance.
void TMxXRayModuleManager::ToggleDevice(IXrayDeviceInstance* Instance, int Index)
{
    if (!currentModule_) return;
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    if (IsDeviceReady(Index)) commands_->AddStopDevice(Instance);
    else commands_->AddStartDevice(Instance);
}

// ---- the input form ----

void TMxXRayModuleManager::SetEventsSink(IModuleManagerEvents* Sink, TObHandle WindowHandle)
{
    // The sink is not owned. It has to stay valid until it is replaced here or cleared by
    // InformClosing or ShutdownXrayModules.
    events_ = Sink;
    inputFormHandle_ = WindowHandle;
}

// Queues the opening of a closed module of open mode 1 first, then the notice that the form opens,
// then the start of devices with start mode 0, so the module is asked to open before its devices
// are used.
void TMxXRayModuleManager::InformOpening()
{
    const IntfPtr<IXRayModule> module = currentModule_;
    if (!module) {
        deviceStarted_ = false;
        return;
    }
    if (!module->IsModuleOpen() && module->GetModuleOpenMode() == 1) commands_->AddOpenModule(module.get());
    commands_->AddInformOpening(module.get());
    StartDevices(0);
}

void TMxXRayModuleManager::InformClosing(bool SaveToothStatus)
{
    if (SaveToothStatus)
        if (const IntfPtr<IO3DbMxSettingsConnection> storage = DbXraySettingsOf()) {
            const TInformConfig* config = GetCurrentInformConfig();
            StoreBindingCombination(*storage, configIni_, buttonSet_, currentIndex_, config ? config->ModuleName : "");
        }
    if (const IntfPtr<IXRayModule> module = currentModule_) {
        if (module->IsModuleOpen()) {
            const uint8_t openMode = module->GetModuleOpenMode();
            // Modules of open mode 1 and 2 are closed together with the form. Any other stays open
            // for later and has its devices stopped instead; Force makes that independent of their
            // start mode.
            if (openMode == 1 || openMode == 2) {
                commands_->AddCloseModule(module.get());
            } else {
                StopDevices(0, true);
                StopDevices(2, true);
            }
        }
        commands_->AddInformClosing(module.get());
    }
    // Cleared after the commands are queued, so events raised up to here still reach the form.
    events_ = nullptr;
}

void TMxXRayModuleManager::InputFormClosed()
{
    inputFormHandle_ = nullptr;
    if (!SessionChanged) return;
    // Cleared before the callback, so that a form opened and closed inside it does not report the
    // same change again.
    SessionChanged = false;
    if (OnSessionChanged) OnSessionChanged();
}

// ---- configuration storage ----

void TMxXRayModuleManager::LoadInformConfigs(const TCustomIniFile& Ini, bool Refresh)
{
    for (int i = 0; i < InformCount; ++i) {
        TMxInformConfigRunTime& binding = *bindings_[static_cast<size_t>(i)];
        const std::string section = InformSection(i);
        // A form without a section name keeps the configuration it has.
        if (section.empty()) continue;
        binding.Config().LoadFromIni(Ini, section, false);
        if (Refresh) binding.Refresh();
    }
}

void TMxXRayModuleManager::SaveInformConfigs(TCustomIniFile& Ini)
{
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    for (int i = 0; i < InformCount; ++i)
        if (const std::string section = InformSection(i); !section.empty()) GetInformConfig(i).SaveToIni(Ini, section);
}

std::string TMxXRayModuleManager::InformSection(int Index) const { return InformSectionName(Index); }

// Matches the start of the tooth sections LoadStoredBinding writes: index 2 gives the "Inform2" of
// "Inform2_AdultTeeth".
std::string TMxXRayModuleManager::ToothStatusPrefix(int Index) const { return Format("Inform%d", Index); }

// The forms are loaded before the loop because IsModuleUsed goes by them: a module that no enabled
// form names gets neither an opening nor a notice.
void TMxXRayModuleManager::ApplyConfiguration(const TCustomIniFile& Ini)
{
    LoadInformConfigs(Ini, true);
    // Runs over a copy, so a change of modules_ during the loop cannot invalidate it, and each
    // module stays alive until the loop ends.
    for (const IntfPtr<IXRayModule>& module : std::vector<IntfPtr<IXRayModule>>(modules_)) {
        if (!IsModuleUsed(module.get())) continue;
        // Modules of open mode 0 stay open while the program runs: they are opened here and closed
        // by ShutdownModules. The opening is queued ahead of the notice, so the module is asked to
        // open first.
        if (module->GetModuleOpenMode() == 0) commands_->AddOpenModule(module.get());
        commands_->AddAppOpening(module.get());
    }
}

void TMxXRayModuleManager::LoadModuleConfig(IXRayModule* Module, const std::string& FileName, IInformConfig* Filter,
                                            bool ClearFirst)
{
    if (Module == nullptr) return;
    // A module that empties its instances first frees them without telling anyone: the bindings
    // let go of them before; the next refresh binds the new ones.
    if (ClearFirst)
        for (auto& binding : bindings_)
            if (binding->Module() == Module) binding->Clear();
    // Module settings and tooth status come from the same file. When the module throws on its
    // settings, the tooth status is not read either.
    Guarded("LoadModuleConfig", [&] {
        Module->LoadConfigFromFile(FileName, true, ClearFirst, Filter);
        if (const IntfPtr<IToothStatus> teeth = Module->GetToothStatus()) teeth->LoadFromFile(FileName);
    });
}

// Each module is emptied first, which also empties the bindings that use it. The forms have no
// devices until their bindings are refreshed, for instance by LoadInformConfigs with Refresh set.
void TMxXRayModuleManager::LoadModuleConfigs(const std::string& FileName)
{
    for (const IntfPtr<IXRayModule>& module : modules_) LoadModuleConfig(module.get(), FileName, nullptr, true);
}

void TMxXRayModuleManager::SaveModuleConfigs(const std::string& FileName)
{
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    for (const IntfPtr<IXRayModule>& module : modules_)
        Guarded("SaveModuleConfigs", [&] {
            module->SaveConfigToFile(FileName, true);
            if (const IntfPtr<IToothStatus> teeth = module->GetToothStatus()) teeth->SaveToFile(FileName);
        });
}

// Writes through the settings manager when there is one and into one ini file per module
// otherwise; Folder matters only in the second case. Each module has its own guard, so one that
// fails does not keep the others from being saved.
void TMxXRayModuleManager::SaveModuleConfigsToSettings(bool OnlyModified, const std::string& Folder)
{
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    for (const IntfPtr<IXRayModule>& module : std::vector<IntfPtr<IXRayModule>>(modules_))
        Guarded("SaveModuleConfigsToSettings", [&] {
            // This return and the one below leave only the lambda; the loop goes on with the next
            // module.
            if (OnlyModified && !module->IsModified()) return;
            const std::string library = module->GetModuleFileName();
            const IntfPtr<IToothStatus> teeth = module->GetToothStatus();
            if (ObSettingsMgr != nullptr) {
                const std::unique_ptr<TCustomIniFile> ini =
                    ObSettingsMgr->OpenDbIni(std::filesystem::path(library).stem().string(), GROUP_MXCONFIGURATIONS);
                module->SaveConfigToIni(*ini, true);
                if (teeth) teeth->SaveToIni(*ini);
                ini->UpdateFile();
                return;
            }
            const std::string file = ModuleSettingsFile(Folder, library);
            module->SaveConfigToFile(file, true);
            if (teeth) teeth->SaveToFile(file);
        });
}

void TMxXRayModuleManager::SaveModuleSettings(bool WithInstances, bool WithToothStatus)
{
    const IntfPtr<IXRayModule> module = currentModule_;
    if (!module) return;
    std::string line = Format("Saving %s settings to inifile.", module->GetModuleName());
    if (WithInstances) line += ", including instance settings";
    if (WithToothStatus) line += ", including tooth status";
    LogDevice(line, llInfo);
    // The tooth status goes into configIni_ only where the database keeps the configuration.
    if (!WithToothStatus || !DbXraySettingsOf()) return;
    if (const TInformConfig* config = GetCurrentInformConfig())
        SaveToothStatus(configIni_, ToothStatusPrefix(currentIndex_), config->ToothStatus, config->ToothNumberingSystem());
}

void TMxXRayModuleManager::ShutdownModules()
{
    for (const IntfPtr<IXRayModule>& module : std::vector<IntfPtr<IXRayModule>>(modules_)) {
        if (module->GetModuleOpenMode() == 0) commands_->AddCloseModule(module.get());
        if (IsModuleUsed(module.get())) commands_->AddAppClosing(module.get());
    }
    // Only the bindings let go here. modules_ stays filled, because the commands queued above
    // still need the modules; ResetCurrentModule(true) drops them later.
    for (auto& binding : bindings_) binding->Reset();
    buttonSet_.Clear();
}

// ---- life cycle ----

void TMxXRayModuleManager::ResetCurrentModule(bool Final)
{
    // Without Final the selection and the modules stay, and only pending device commands are
    // dropped.
    if (!Final) {
        commands_->PurgeDeviceCommands();
        return;
    }
    currentModule_.reset();
    currentBinding_ = nullptr;
    simulation_.Reset();
    for (auto& binding : bindings_) binding->Reset();
    // Before modules_ is emptied, since queued commands can still refer to modules.
    commands_->Clear();
    modules_.clear();
    buttonSet_.Clear();
}

// Makes this manager a copy with modules of its own: they are cloned, not shared, and the forms
// are bound to the clones. What it held before is dropped first. Pointers of Other cannot be taken
// over, so the current module is found again by its name and the binding by its index.
void TMxXRayModuleManager::Assign(TMxXRayModuleManager& Other)
{
    currentBinding_ = nullptr;
    commands_->Clear();
    currentModule_.reset();
    for (auto& binding : bindings_) binding->Clear();
    modules_.clear();
    for (const IntfPtr<IXRayModule>& module : Other.modules_) {
        IntfPtr<IXRayModule> clone;
        // A clone that throws leaves the pointer null, and AddModule then leaves that module out.
        Guarded("CloneModule", [&] { clone = module->CloneModule(this); });
        AddModule(clone);
    }
    if (Other.currentModule_) currentModule_ = FindModuleByName(Other.currentModule_->GetModuleName());
    for (int i = 0; i < InformCount; ++i) {
        GetInformConfig(i).Assign(Other.GetInformConfig(i));
        // Has to follow the cloning, because the refresh binds the form to the modules this
        // manager holds by now.
        bindings_[static_cast<size_t>(i)]->Refresh();
    }
    commands_->Assign(*Other.commands_);
    // The copy stores its configurations where the original does.
    DbXraySettings = Other.DbXraySettings;
    currentIndex_ = Other.currentIndex_;
    if (currentIndex_ >= 0 && currentIndex_ < InformCount) currentBinding_ = bindings_[static_cast<size_t>(currentIndex_)].get();
}

// Null means the database does not keep the X-ray configuration; LoadXrayConfiguration uses this
// to choose between the database and the files.
IntfPtr<IO3DbMxSettingsConnection> TMxXRayModuleManager::DbXraySettingsOf() const
{
    return DbXraySettings ? DbXraySettings() : nullptr;
}

void TMxXRayModuleManager::LoadStoredBinding(IO3DbMxSettingsConnection& Storage)
{
    buttonSet_.Clear();
    IntfPtr<IO3DbSettingsConnection> settings;
    // A storage without the general settings interface, a missing module cache or a missing
    // session ends the load with an empty button set and configIni_ as it was.
    if (!Supports(&Storage, settings) || ModulesCache == nullptr || Session == nullptr) return;
    TStoredBindingSources sources{Storage, *Session, IsUserInGroup, *ModulesCache, *this};
    orbenta::LoadStoredBinding(sources, configIni_, buttonSet_);
}

// Both sources fill configIni_, and ApplyConfiguration then reads the forms from there, so the
// last step is the same for the database and for the files.
void TMxXRayModuleManager::LoadXrayConfiguration()
{
    if (const IntfPtr<IO3DbMxSettingsConnection> storage = DbXraySettingsOf()) LoadStoredBinding(*storage);
    else LoadFileConfiguration();
    ApplyConfiguration(configIni_);
}

void TMxXRayModuleManager::LoadFileConfiguration()
{
    // Cleared before the check, so without a settings manager nothing of an earlier configuration
    // remains in it.
    configIni_.Clear();
    if (ObSettingsMgr == nullptr) return;
    if (const std::unique_ptr<TCustomIniFile> informs = ObSettingsMgr->OpenDbIni("informs", GROUP_MXINFORMS))
        for (int i = 0; i < InformCount; ++i)
            CopyIniSection(*informs, configIni_, InformSectionName(i), true, InformSectionName(i));
    // Comes after the sections are copied, because the modules to create are taken from them;
    // false limits it to the modules the forms name.
    if (ModulesCache != nullptr && settings_ != nullptr) LoadXrayModules(*ModulesCache, false, configIni_, *settings_, *this);
}

// The closing commands are queued, then run at once without waiting for a tick, and only then are
// the modules dropped. Resetting earlier would clear the queue and the modules would never be told
// to close. The sink goes last, so it can still receive events while the commands run.
void TMxXRayModuleManager::ShutdownXrayModules()
{
    ShutdownModules();
    commands_->ExecuteCommands();
    ResetCurrentModule(true);
    events_ = nullptr;
}

}  // namespace orbenta
