#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyTaskQueue.h"

#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyLog.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophySdk.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

std::string Text(const char* Value) { return Value == nullptr ? std::string() : std::string(Value); }

std::unique_ptr<TTrophyTaskQueueDriver>& SharedInstance()
{
    static std::unique_ptr<TTrophyTaskQueueDriver> instance;
    return instance;
}

}  // namespace

struct TTrophyTaskQueueDriver::TEntries {
    TTaskQueueProtcolVersion ProtcolVersion = nullptr;
    void* IsProtcolVersionSupported = nullptr;
    TTaskQueueIsAvailable IsAvailable = nullptr;
    TTaskQueueSuspend Suspend = nullptr;
    TTaskQueueResume Resume = nullptr;
    void* AddTaskVolumizer = nullptr;
    void* AddTaskStitcher = nullptr;
    void* AddTaskSegmentation = nullptr;
    void* AddTaskRegistration = nullptr;
    TTaskQueueAddReconstruction AddReconstruction = nullptr;
    TTaskQueueIsValidTaskId IsValidTaskId = nullptr;
    TTaskQueueGetLastTaskId GetLastTaskId = nullptr;
    TTaskQueueGetTaskProgress GetTaskProgress = nullptr;
    TTaskQueueGetTaskStatus GetTaskStatus = nullptr;
    void* GetTaskType = nullptr;
    void* GetTaskDependentTaskList = nullptr;
    void* GetTaskList = nullptr;
    TTaskQueueGetOutputPath GetOutputPath = nullptr;
};

std::string TaskCodeText(int32_t Code)
{
    switch (Code) {
    case 1:
        return "Task Queue is down";
    case 2:
        return "No video card supporting cuda found";
    default:
        return Format("Unknown task code %d", Code);
    }
}

TTrophyTaskQueueDriver::TTrophyTaskQueueDriver()
    : library_(TrophySdkFolder, TrophyTaskQueueFile), entries_(std::make_unique<TEntries>())
{
}

TTrophyTaskQueueDriver::~TTrophyTaskQueueDriver() = default;

bool TTrophyTaskQueueDriver::CanLoad()
{
    if (library_.IsLoaded()) return true;
    TVendorLibrary probe(TrophySdkFolder, TrophyTaskQueueFile);
    if (!probe.Load({})) return false;
    TrophyLog("Dll loaded: " + probe.Path());
    TrophyLog("Unloading Task Queue library");
    probe.Unload();
    return true;
}

bool TTrophyTaskQueueDriver::Load()
{
    if (library_.IsLoaded()) return true;
    TEntries& e = *entries_;
    struct TNamed {
        const char* Name;
        void** Target;
        bool Required;
    };
    const std::vector<TNamed> table = {
        {"TaskQueueProtcolVersion", reinterpret_cast<void**>(&e.ProtcolVersion), false},
        {"TaskQueueIsProtcolVersionSupported", &e.IsProtcolVersionSupported, false},
        {"TaskQueueIsAvailable", reinterpret_cast<void**>(&e.IsAvailable), true},
        {"TaskQueueSuspend", reinterpret_cast<void**>(&e.Suspend), true},
        {"TaskQueueResume", reinterpret_cast<void**>(&e.Resume), true},
        {"TaskQueueAddTaskVolumizer", &e.AddTaskVolumizer, true},
        {"TaskQueueAddTaskStitcher", &e.AddTaskStitcher, true},
        {"TaskQueueAddTaskSegmentation", &e.AddTaskSegmentation, false},
        {"TaskQueueAddTaskRegistration", &e.AddTaskRegistration, true},
        {"TaskQueueAddReconstruction", reinterpret_cast<void**>(&e.AddReconstruction), true},
        {"TaskQueueIsValidTaskId", reinterpret_cast<void**>(&e.IsValidTaskId), true},
        {"TaskQueueGetLastTaskId", reinterpret_cast<void**>(&e.GetLastTaskId), true},
        {"TaskQueueGetTaskProgress", reinterpret_cast<void**>(&e.GetTaskProgress), true},
        {"TaskQueueGetTaskStatus", reinterpret_cast<void**>(&e.GetTaskStatus), true},
        {"TaskQueueGetTaskType", &e.GetTaskType, true},
        {"TaskQueueGetTaskDependentTaskList", &e.GetTaskDependentTaskList, true},
        {"TaskQueueGetTaskList", &e.GetTaskList, false},
        {"TaskQueueGetOutputPath", reinterpret_cast<void**>(&e.GetOutputPath), true},
    };
    // Bound as optional, so that the first missing required one is named on its own.
    std::vector<TVendorLibrary::TEntry> entries;
    for (const TNamed& named : table) entries.push_back({named.Name, named.Target, false});
    if (!library_.Load(entries)) {
        ShowErrorMsg(std::string("Error loading DLL: ") + TrophyTaskQueueFile + "\r\n\r\n" + library_.Problem());
        return false;
    }
    TrophyLog("Dll loaded: " + library_.Path());
    if (e.ProtcolVersion != nullptr) {
        version_ = e.ProtcolVersion();
        TrophyLog(Format("Task Queue library version: %d.%d.%d", Major(), Minor(), Patch()));
    }
    for (const TNamed& named : table)
        if (named.Required && *named.Target == nullptr) {
            ShowErrorMsg(Format("Entry point %s is missing in DLL %s.", named.Name, TrophyTaskQueueFile));
            Unload();
            return false;
        }
    return true;
}

void TTrophyTaskQueueDriver::Unload()
{
    if (!library_.IsLoaded()) return;
    TrophyLog("Unloading Task Queue library");
    library_.Unload();
    *entries_ = TEntries();
    version_ = 0;
}

void TTrophyTaskQueueDriver::EnsureLoaded()
{
    if (!Load()) throw Exception("Task Queue library not loaded");
}

int32_t TTrophyTaskQueueDriver::TaskQueueIsAvailable()
{
    EnsureLoaded();
    return entries_->IsAvailable();
}

bool TTrophyTaskQueueDriver::TaskQueueSuspend()
{
    EnsureLoaded();
    TrophyLog("TaskQueueSuspend");
    return entries_->Suspend() != 0;
}

bool TTrophyTaskQueueDriver::TaskQueueResume()
{
    EnsureLoaded();
    TrophyLog("TaskQueueResume");
    return entries_->Resume() != 0;
}

std::string TTrophyTaskQueueDriver::TaskQueueAddReconstruction(const std::string& OutputFolder, const std::string& InputFolder)
{
    EnsureLoaded();
    return Text(entries_->AddReconstruction(OutputFolder.c_str(), InputFolder.c_str()));
}

bool TTrophyTaskQueueDriver::TaskQueueIsValidTaskId(const std::string& TaskId)
{
    EnsureLoaded();
    return entries_->IsValidTaskId(TaskId.c_str()) != 0;
}

std::string TTrophyTaskQueueDriver::TaskQueueGetLastTaskId()
{
    EnsureLoaded();
    return Text(entries_->GetLastTaskId());
}

double TTrophyTaskQueueDriver::TaskQueueGetTaskProgress(const std::string& TaskId)
{
    EnsureLoaded();
    return entries_->GetTaskProgress(TaskId.c_str());
}

int32_t TTrophyTaskQueueDriver::TaskQueueGetTaskStatus(const std::string& TaskId)
{
    EnsureLoaded();
    return entries_->GetTaskStatus(TaskId.c_str());
}

std::string TTrophyTaskQueueDriver::TaskQueueGetOutputPath(const std::string& TaskId)
{
    EnsureLoaded();
    return Text(entries_->GetOutputPath(TaskId.c_str()));
}

TTrophyTaskQueueDriver& SharedTrophyTaskQueue()
{
    std::unique_ptr<TTrophyTaskQueueDriver>& instance = SharedInstance();
    if (!instance) instance = std::make_unique<TTrophyTaskQueueDriver>();
    return *instance;
}

void FreeSharedTrophyTaskQueue() { SharedInstance().reset(); }

}  // namespace orbenta::ObDrvAcqKodak
